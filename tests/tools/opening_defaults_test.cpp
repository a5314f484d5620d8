// The Opening tool's kind defaults: sizes and the two joinery flags, the rest kept.
#include <gtest/gtest.h>

#include "tools/opening_tools.h"

namespace zelkor {
namespace {

TEST(OpeningKindDefaults, WindowAndDoor) {
    OpeningTool tool;
    tool.opening_kind = 1;
    tool.joinery.glazed = false;
    tool.joinery.sill = false;
    tool.apply_kind_defaults();
    EXPECT_EQ(tool.width, 1.2f);
    EXPECT_EQ(tool.height, 1.4f);
    EXPECT_EQ(tool.sill, 0.9f);
    EXPECT_TRUE(tool.joinery.glazed);
    EXPECT_TRUE(tool.joinery.sill);
    tool.opening_kind = 0;
    tool.apply_kind_defaults();
    EXPECT_EQ(tool.width, 0.9f);
    EXPECT_EQ(tool.height, 2.1f);
    EXPECT_EQ(tool.sill, 0.0f);
    EXPECT_FALSE(tool.joinery.glazed);
    EXPECT_FALSE(tool.joinery.sill);
    EXPECT_EQ(tool.joinery.frame_width, 0.06f);  // the rest of the joinery stays
}

}  // namespace
}  // namespace zelkor
