// Tile pattern names, indexed by pattern number. The hopscotch numbers are not
// in name order (5, 8, 6, 7 for hopscotch1..4): the numbers are fixed by saved
// models and scripts, so the table follows the numbers.
#include "generators/tile_pattern_name.h"

#include <array>

namespace zelkor {

std::string_view tile_pattern_name(std::int32_t pattern) {
    static constexpr std::array<std::string_view, kTilePatternCount> kNames = {
        "stack",      "running_bond", "herringbone", "chevron", "basketweave", "hopscotch1",
        "hopscotch3", "hopscotch4",   "hopscotch2",  "wedge",   "tweed",       "wood",
        "hexagon",    "octagon",      "diamonds",    "i_block", "irregular"};
    return pattern >= 0 && pattern < kTilePatternCount ? kNames[static_cast<std::size_t>(pattern)]
                                                       : "unknown";
}

}  // namespace zelkor
