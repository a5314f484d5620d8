// Tile pattern names: every number, the out-of-order hopscotch numbers, and
// "unknown" outside 0..16 (negative numbers included).
#include "generators/tile_pattern_name.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelkor {
namespace {

TEST(TilePatternName, NamesEveryNumber) {
    // The index is the pattern number, so the order matters: hopscotch2 is 8, after hopscotch3 and
    // hopscotch4 at 6 and 7.
    const std::string_view names[] = {
        "stack",      "running_bond", "herringbone", "chevron", "basketweave", "hopscotch1",
        "hopscotch3", "hopscotch4",   "hopscotch2",  "wedge",   "tweed",       "wood",
        "hexagon",    "octagon",      "diamonds",    "i_block", "irregular"};
    // Comes before the loop, which would otherwise read past the array if a pattern were added
    // without a name here.
    ASSERT_EQ(std::size(names), static_cast<std::size_t>(kTilePatternCount));
    for (std::int32_t n = 0; n < kTilePatternCount; ++n) {
        EXPECT_EQ(tile_pattern_name(n), names[n]) << n;
    }
    EXPECT_EQ(tile_pattern_name(8), "hopscotch2");
    EXPECT_EQ(tile_pattern_name(6), "hopscotch3");
}

TEST(TilePatternName, OtherNumbersAreUnknown) {
    // 17 is the first number past the last pattern, and -1 the first below zero.
    for (std::int32_t n : {17, -1, 1000, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(tile_pattern_name(n), "unknown") << n;
    }
}

}  // namespace
}  // namespace zelkor
