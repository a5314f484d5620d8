// The palette order, the toolbar button layout over doubles of the chrome's
// rows and buttons, and where the toolbar tooltip opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/chrome/toolbar_buttons.h"

using namespace zelkor;

namespace {

// Two buttons per toolbar kind: a tool (the kind itself) and a split command button.
std::vector<ToolbarButton> two_buttons(std::int32_t kind) {
    ToolbarButton tool;
    tool.is_command = 0;
    tool.tool_kind = kind;
    // Rectangles are relative to the toolbar's own origin. No dropdown_rect is set here, so the
    // layout test can check that an absent drop-down part is not shifted.
    tool.rect = {0, 6, 32, 38};
    tool.group = 7;
    ToolbarButton cmd;
    cmd.is_command = 1;
    // The id carries the toolbar kind, so toolbar 3 yields command 2003, which the tooltip cases
    // look up.
    cmd.command_id = 2000 + kind;
    cmd.rect = {37, 6, 69, 38};
    cmd.dropdown_rect = {69, 6, 82, 38};
    return {tool, cmd};
}

}  // namespace

TEST(ToolPalette, OrderFromSelectToPlaceComponent) {
    const std::vector<ToolKind> order = tool_palette_order();
    // There are 24 entries but the last kind is 24, so a kind is not its position in the palette.
    ASSERT_EQ(order.size(), 24u);
    EXPECT_EQ(order.front(), 0);
    EXPECT_EQ(order.back(), 24);
    const auto tape = std::find(order.begin(), order.end(), 8);
    // The next entry is dereferenced below, so the search must have succeeded first.
    ASSERT_NE(tape, order.end());
    EXPECT_EQ(*(tape + 1), 9);  // Dimensions follows Tape
}

TEST(ToolbarLayout, ButtonsMoveWithTheirToolbarRow) {
    EXPECT_TRUE(placed_toolbar_buttons({}, two_buttons, 1.0).empty());
    for (double scale : {1.0, 1.5}) {
        // Each placement is a toolbar kind, a row and an x offset. The result holds two buttons
        // per placement in the same order, so b[2] starts the toolbar at x 100 and b[4] the one on
        // the second row.
        const std::vector<ToolbarPlacement> rows = {{3, 0, 0}, {5, 0, 100}, {3, 1, 0}};
        const std::vector<ToolbarButton> b = placed_toolbar_buttons(rows, two_buttons, scale);
        ASSERT_EQ(b.size(), 6u);
        // At scale 1.5 the grip is 16.5, rounded to 17, and a row is 66. The button double ignores
        // the scale, so only these offsets change: the drop-down's left edge goes from 80 to 86.
        const int grip = static_cast<int>(std::lround(11 * scale));
        const int row = static_cast<int>(std::lround(44 * scale));
        EXPECT_EQ(b[0].rect.left, grip);
        EXPECT_TRUE(b[0].first_in_toolbar);
        EXPECT_FALSE(b[1].first_in_toolbar);
        EXPECT_EQ(b[0].group, 7u);
        EXPECT_EQ(b[1].dropdown_rect.left, 69 + grip);
        EXPECT_EQ(b[0].dropdown_rect.right, 0);  // no drop-down part: left alone
        EXPECT_EQ(b[2].rect.left, 100 + grip);
        // The same toolbar on the second row: every rectangle one row lower.
        EXPECT_EQ(b[4].rect.top - b[0].rect.top, row);
        EXPECT_EQ(b[5].dropdown_rect.bottom - b[1].dropdown_rect.bottom, row);
        // The flag is set per placement, so a repeated kind gets it again.
        EXPECT_TRUE(b[4].first_in_toolbar);
    }
}

TEST(ToolbarTooltip, WhereTheTipOpens) {
    const std::vector<ToolbarButton> toolbar = placed_toolbar_buttons({{3, 0, 0}}, two_buttons, 1.0);
    // Kind 3 is in both layouts and kind 12 only in the palette, which lets the cases tell which
    // layout wins.
    const std::vector<PaletteButton> palette = {{3, {0, 100, 40, 140}}, {12, {0, 140, 40, 180}}};
    auto command_tip = [](std::int32_t id) { return id == 2003 ? std::string("Save (Ctrl+S)") : std::string(); };
    auto tool_tip = [](ToolKind k) { return k == 99 ? std::string() : "tool " + std::to_string(k); };
    struct Case {
        const char* what;
        ChromeHover hover;
        bool shown;
        bool hide;
        std::string text;
        gui::Point anchor;
    };
    // The hover holds a command id (0 for none), whether a tool is hovered, and its kind. The
    // command's anchor x is 37 plus the grip of 11, 48; its y is 44, 6 below the button's bottom.
    // The palette's tip opens 6 right of the button, at 46, level with its top. Kind 99 is in
    // neither layout yet hides the tip, while kind 30, which has text, leaves it unchanged:
    // missing text decides before the lookup does.
    const Case cases[] = {
        {"command below the toolbar", {2003, false, 0}, true, false, "Save (Ctrl+S)", {48, 44}},
        {"command first, over a hovered tool", {2003, true, 12}, true, false, "Save (Ctrl+S)", {48, 44}},
        {"tool in both: the toolbar wins", {0, true, 3}, true, false, "tool 3", {11, 44}},
        {"palette tool to the right", {0, true, 12}, true, false, "tool 12", {46, 140}},
        {"in neither layout: unchanged", {0, true, 30}, false, false, "", {}},
        {"nothing hovered: hidden", {0, false, 0}, false, true, "", {}},
        {"no text: hidden", {2005, false, 0}, false, true, "", {}},
        {"tool without text: hidden", {0, true, 99}, false, true, "", {}},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a call that leaves the flag untouched reads as not hiding.
        bool hide = false;
        const auto tip = toolbar_tooltip_placement(c.hover, toolbar, palette, command_tip, tool_tip, 1.0, hide);
        EXPECT_EQ(tip.has_value(), c.shown) << c.what;
        EXPECT_EQ(hide, c.hide) << c.what;
        if (tip) {
            EXPECT_EQ(tip->text, c.text) << c.what;
            EXPECT_EQ(tip->anchor.x, c.anchor.x) << c.what;
            EXPECT_EQ(tip->anchor.y, c.anchor.y) << c.what;
        }
    }
}
