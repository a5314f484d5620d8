// Axis and alignment-mode names: every named number and the fallbacks.
#include "core/document/align_names.h"

#include <gtest/gtest.h>

namespace zelkor {
namespace {

// An axis outside 0 to 2, whether 3, 255 or -1, reads as "x", so the name alone cannot show that a
// number was out of range.
TEST(AlignNames, AxisNamesWithXForAnyOtherNumber) {
    struct Case {
        std::int32_t axis;
        std::string_view name;
    };
    const Case cases[] = {{0, "x"}, {1, "y"}, {2, "z"}, {3, "x"}, {-1, "x"}, {255, "x"}};
    for (const Case& c : cases) EXPECT_EQ(axis_name(c.axis), c.name) << c.axis;
}

// Mode 3, "distribute", is the last named one; 4 and -1 fall back to "min", the same text as mode
// 0.
TEST(AlignNames, ModeNamesWithMinForAnyOtherNumber) {
    struct Case {
        std::int32_t mode;
        std::string_view name;
    };
    const Case cases[] = {{0, "min"},        {1, "centre"}, {2, "max"},
                          {3, "distribute"}, {4, "min"},    {-1, "min"}};
    for (const Case& c : cases) EXPECT_EQ(align_mode_name(c.mode), c.name) << c.mode;
}

}  // namespace
}  // namespace zelkor
