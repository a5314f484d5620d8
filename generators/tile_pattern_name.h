// Names of the tile patterns (TilePattern numbers 0..16), as the tile command's
// result line, prompts and status texts print them. Constant time.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor {

// The number of named tile patterns; numbers 0..kTilePatternCount-1 are named.
inline constexpr std::int32_t kTilePatternCount = 17;

// 0 "stack", 1 "running_bond", 2 "herringbone", 3 "chevron", 4 "basketweave",
// 5 "hopscotch1", 6 "hopscotch3", 7 "hopscotch4", 8 "hopscotch2", 9 "wedge",
// 10 "tweed", 11 "wood", 12 "hexagon", 13 "octagon", 14 "diamonds",
// 15 "i_block", 16 "irregular"; any other number "unknown".
std::string_view tile_pattern_name(std::int32_t pattern);

}  // namespace zelkor
