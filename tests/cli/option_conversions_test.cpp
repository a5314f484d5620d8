// The board options of the console become the board box the panel commands work on.
#include <gtest/gtest.h>

#include "cli/cli_options.h"
#include "cli/option_records.h"

namespace zelkor {
namespace {

TEST(OptionConversions, DefaultBoardOptionsGiveTheDefaultBox) {
    const PanelBox box = PanelBoxOptions().to_panel_box();
    const PanelBox want;
    EXPECT_EQ(box.origin, want.origin);
    EXPECT_EQ(box.x_axis, want.x_axis);
    EXPECT_EQ(box.y_axis, want.y_axis);
    EXPECT_EQ(box.z_axis, want.z_axis);
    // The frame above is compared with a default PanelBox, but the sizes are pinned as literals,
    // so changing the size defaults of box and options together still fails here.
    EXPECT_EQ(box.length, 0.6f);
    EXPECT_EQ(box.width, 0.4f);
    EXPECT_EQ(box.thickness, 0.018f);
    EXPECT_TRUE(box.is_valid(1e-4f));
}

TEST(OptionConversions, BoardOptionsCarryOriginAndSizesWithTheIdentityFrame) {
    PanelBoxOptions o;
    o.origin = {1.5f, -2.0f, 0.75f};
    o.length = 2.4f;
    o.width = 0.3f;
    o.thickness = 0.025f;
    // No command line is parsed here, so the flag that accompanies the length is set by hand.
    o.length_given = true;
    const PanelBox box = o.to_panel_box();
    EXPECT_EQ(box.origin, Vec3(1.5f, -2.0f, 0.75f));
    EXPECT_EQ(box.x_axis, Vec3(1, 0, 0));
    EXPECT_EQ(box.y_axis, Vec3(0, 1, 0));
    EXPECT_EQ(box.z_axis, Vec3(0, 0, 1));
    // Extents 0, 1 and 2 are length, width and thickness; the three sizes differ, so a swapped
    // pair would show.
    EXPECT_EQ(box.extent(0), 2.4f);
    EXPECT_EQ(box.extent(1), 0.3f);
    EXPECT_EQ(box.extent(2), 0.025f);
}

TEST(OptionConversions, BadSizesPassThroughForTheGeneratorsToRefuse) {
    // The conversion checks nothing: a zero thickness reaches the box, which is then invalid.
    PanelBoxOptions o;
    // Length and width keep the defaults that passed is_valid at this same tolerance, so only the
    // thickness can cause the refusal.
    o.thickness = 0.0f;
    EXPECT_FALSE(o.to_panel_box().is_valid(1e-4f));
}

TEST(OptionConversions, BothBoardsOfTheOptionRecordConvertOnTheirOwn) {
    CliOptions options;
    // Only panel_b changes, before either conversion: panel_a must still give width 0.4 while
    // panel_b gives 0.5.
    options.panel_b.origin = {0, 0, 1};
    options.panel_b.width = 0.5f;
    const PanelBox a = options.panel_a.to_panel_box();
    const PanelBox b = options.panel_b.to_panel_box();
    EXPECT_EQ(a.origin, Vec3(0, 0, 0));
    EXPECT_EQ(a.width, 0.4f);
    EXPECT_EQ(b.origin, Vec3(0, 0, 1));
    EXPECT_EQ(b.width, 0.5f);
}

}  // namespace
}  // namespace zelkor
