// The toolbars' buttons and widths, the palette, the command buttons' table and actions,
// the buttons' states, the band's bitmap cache, and the painters of the scene tabs and
// the status bar.
#include "app/chrome/toolbars.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/scene_playback.h"
#include "app/chrome/scene_tabs.h"
#include "app/chrome/status_bar.h"
#include "app/chrome/instructor_panel.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/shell/chrome_services.h"
#include "app/services/ui_scale.h"
#include "core/foundation/utf8.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Sets the global interface scale for one block and puts it back to 1, also when a failed ASSERT
// leaves the block early. It does not remember the scale it found, so an inner scope would leave
// the outer one at 1.
struct ScaleScope {
    explicit ScaleScope(float s) { g_ui_scale = s; }
    ~ScaleScope() { g_ui_scale = 1.0f; }
};

// Works out a toolbar's width from its buttons alone: the furthest right edge plus a scaled margin
// of 11. For a split button that edge is the arrow part's. A toolbar with one plain 32 wide button
// gives 32 + 11 = 43; one without buttons gives 0, with no margin.
std::int32_t own_width(std::int32_t id) {
    std::int32_t right = 0;
    for (const ToolbarButton& b : toolbar_buttons_of(id))
        right = std::max(right, b.dropdown_rect.right > 0 ? b.dropdown_rect.right : b.rect.right);
    return right > 0 ? right + ui_scaled(11) : 0;
}

// Drives the chrome of a headless window. The button source and the band's cache live outside the
// fixture, so the destructor resets both; otherwise the next test would start with this one's
// buttons and bitmap.
class Toolbars : public WindowInput {
  protected:
    ~Toolbars() override {
        set_toolbar_buttons_source(nullptr);
        reset_toolbar_cache();
    }
    // The source is set before the resize, so a layout made for the new size already finds the
    // buttons.
    void show_toolbars(int width = 1440) {
        set_toolbar_buttons_source(toolbar_buttons_of);
        backend_.resize_client(window_, width, 900);
    }
    // Presses a command button the way the dispatch does: the handler is looked up by name and
    // gets the id as decimal text. A failed ASSERT returns from this helper only, so the calling
    // test still goes on to its own checks.
    void run(std::int32_t id) {
        const CommandHandler* h = find_handler("run_toolbar_command");
        ASSERT_NE(h, nullptr);
        (*h)(window_, std::to_string(id));
    }
};

TEST(ToolbarButtonsOf, WidthsAndSplitButtonsAtEachScale) {
    const int widths[16] = {180, 228, 117, 154, 117, 80, 265, 228, 154, 80, 191, 117, 43, 154, 265, 43};
    for (int id = 0; id < 16; ++id) EXPECT_EQ(own_width(id), widths[id]) << id;
    EXPECT_TRUE(toolbar_buttons_of(-1).empty());
    EXPECT_TRUE(toolbar_buttons_of(16).empty());
    // The Principal toolbar: Select, Erase, then the two split buttons with their groups' tools.
    const std::vector<ToolbarButton> p = toolbar_buttons_of(0);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].tool_kind, 0);
    EXPECT_EQ(p[1].tool_kind, 7);
    EXPECT_EQ(p[2].group, kLineGroup);
    EXPECT_EQ(p[2].tool_kind, 1);
    EXPECT_EQ(p[3].group, kShapeGroup);
    EXPECT_EQ(p[3].tool_kind, 2);
    EXPECT_EQ(p[0].rect.top, 6);
    EXPECT_EQ(p[2].dropdown_rect.left, p[2].rect.right);
    EXPECT_EQ(p[2].dropdown_rect.right, p[2].rect.right + 13);
    // A right edge of 0 marks a button without an arrow part; own_width relies on the same mark.
    EXPECT_EQ(p[0].dropdown_rect.right, 0);
    // Icon, arrow and gap are rounded one by one, not as a sum. At scale 1 the advance is 32 + 13
    // + 5 = 50; at 1.5 it is 48 + 20 + 8 = 76, where scaling the 50 at once would give 75.
    struct Case {
        float scale;
        int icon, drop, advance;
    } cases[] = {{1.0f, 32, 13, 50}, {1.25f, 40, 16, 62}, {1.5f, 48, 20, 76}};
    for (const Case& c : cases) {
        const ScaleScope scope(c.scale);
        const std::vector<ToolbarButton> b = toolbar_buttons_of(0);
        EXPECT_EQ(b[2].rect.width(), c.icon) << c.scale;
        EXPECT_EQ(b[2].dropdown_rect.width(), c.drop) << c.scale;
        EXPECT_EQ(b[3].rect.left - b[2].rect.left, c.advance) << c.scale;
    }
    // The Camera toolbar's order: Orbit, Pan, Zoom, then Zoom Extents.
    std::vector<std::int32_t> camera;
    for (const ToolbarButton& b : toolbar_buttons_of(3)) camera.push_back(b.command_id);
    EXPECT_EQ(camera, (std::vector<std::int32_t>{2006, 2007, 2009, 2008}));
}

TEST_F(Toolbars, TheShownToolbarsWrapAsTheFlowExampleSays) {
    show_toolbars(1424);
    ASSERT_EQ(chrome_client_width(), 1424);
    // Each x is the previous x plus that toolbar's width plus a gap of 14: 0 + 180 + 14 = 194,
    // then 194 + 228 + 14 = 436. Toolbar 13 ends at 1202 + 154 = 1356, so toolbar 14, 265 wide,
    // would end at 1635, beyond the window, and starts the second row.
    struct Placed {
        std::int32_t id, row, x;
    } expected[] = {{0, 0, 0},     {1, 0, 194},   {2, 0, 436},   {3, 0, 567}, {6, 0, 735},
                    {11, 0, 1014}, {12, 0, 1145}, {13, 0, 1202}, {14, 1, 0},  {15, 1, 279}};
    const std::vector<ToolbarPlacement>& rows = toolbar_rows_layout();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].row, expected[i].row) << i;
        EXPECT_EQ(rows[i].x, expected[i].x) << i;
    }
    // Two rows of 44 each.
    EXPECT_EQ(toolbar_area_height(), 88);
    // Every toolbar hidden: no placements, but the band is still one row.
    for (int id = 0; id < 16; ++id) state_.toolbar_layout.set_visible(id, false);
    EXPECT_TRUE(toolbar_rows_layout().empty());
    EXPECT_EQ(toolbar_area_height(), 44);
    // A fresh layout supplies the default flags, so only visibility is restored and the order is
    // left as it is.
    for (int id = 0; id < 16; ++id) state_.toolbar_layout.set_visible(id, ToolbarLayout().is_visible(id));
    // A narrow window (no tray, 200 wide, 192 available): a toolbar wider than that sits
    // alone on its row, and a later one that fits behind the previous one joins its row.
    state_.tray_docked = false;
    backend_.resize_client(window_, 200, 400);
    ASSERT_EQ(chrome_client_width(), 200);
    const std::vector<ToolbarPlacement>& narrow = toolbar_rows_layout();
    ASSERT_EQ(narrow.size(), 10u);
    EXPECT_EQ(narrow[0].row, 0);
    EXPECT_EQ(narrow[0].x, 0);
    for (std::size_t i = 1; i < narrow.size(); ++i) {
        const ToolbarPlacement& p = narrow[i];
        const ToolbarPlacement& q = narrow[i - 1];
        // Both branches check the wrapping rule: a toolbar that shares a row must fit within 192,
        // and one that starts a row must be one that would not have fitted behind its neighbour. A
        // wrap made too early fails the second branch.
        if (p.row == q.row) {
            EXPECT_EQ(p.x, q.x + q.width + 14) << i;
            EXPECT_LE(p.x + p.width, 192) << i;
        } else {
            EXPECT_EQ(p.row, q.row + 1) << i;
            EXPECT_EQ(p.x, 0) << i;
            EXPECT_GT(q.x + q.width + 14 + p.width, 192) << i;
        }
    }
    EXPECT_EQ(narrow[1].row, 1);  // Modify, 228 wide, alone
    // Modify alone is already wider than 192, so nothing can join it and the next toolbar opens
    // row 2.
    EXPECT_EQ(narrow[2].row, 2);
    // The wide window comes back first, because the drop positions below are measured against the
    // x values of the table above.
    state_.tray_docked = true;
    backend_.resize_client(window_, 1424, 900);
    // The drop index: far left is 0, past every centre the number of the other ids.
    EXPECT_EQ(toolbar_drop_index(-32768, 6), 0u);
    EXPECT_EQ(toolbar_drop_index(32767, 6), 15u);
    // The x is 194 + 114 = 308, exactly the centre of Modify. A centre that is reached counts as
    // passed, so Principal and Modify lie before the drop and the index is 2. The dragged toolbar
    // itself is not counted, which is why the far right gives 15 and not 16.
    EXPECT_EQ(toolbar_drop_index(194 + 228 / 2, 6), 2u);
}

// A menu id of 0 means that the button has no menu command of its own, as for Orbit; an unknown id
// is told apart by its empty tooltip. Two commands may share a text, as 2211 and 2212 do, so the
// text cannot serve as a key.
TEST(CommandTooltip, TheTableWithItsTextsAndMenus) {
    struct Case {
        std::int32_t id;
        const char* tooltip;
        std::int32_t menu;
    } cases[] = {
        {2001, "New (Ctrl+N)", 0},
        {2006, "Orbit (O) \u2014 drag in the view, or hold the scroll wheel", 0},
        {2008, "Zoom Extents (Shift+Z)", 0},
        {2101, "Iso view", 1601},
        {2116, "Perspective", 1610},
        {2145, "Flip edge", 1820},
        {2152, "Xoay \u0111\u1ed1i t\u01b0\u1ee3ng theo tr\u1ee5c", 3306},
        {2191, "Didov Ovazov - Select a shape to bend first", 3530},
        {2204, "KelvoScale - Box Stretching", 3553},
        {2211, "Joined Push Pull", 3600},
        {2212, "Joined Push Pull", 3601},
        {2217, "Follow Push Pull", 3606},
        {2000, "", 0},
        {2010, "", 0},
        {-1, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command_tooltip(c.id), utf8_to_utf16(c.tooltip)) << c.id;
        EXPECT_EQ(toolbar_command_menu_id(c.id), c.menu) << c.id;
    }
    // Every command button of the toolbars has a tooltip.
    for (int id = 0; id < 16; ++id)
        for (const ToolbarButton& b : toolbar_buttons_of(id))
            if (b.is_command == 1) {
                EXPECT_FALSE(command_tooltip(b.command_id).empty()) << b.command_id;
            }
}

TEST_F(Toolbars, CommandButtonsActAndSendTheirMenuCommands) {
    run(2006);
    EXPECT_EQ(state_.nav_mode, NavMode::Orbit);
    EXPECT_EQ(state_.status_text, "Drag to orbit. Hold the scroll wheel to orbit from any tool.");
    run(2007);
    EXPECT_EQ(state_.nav_mode, NavMode::Pan);
    EXPECT_EQ(state_.status_text, "Drag to pan. Hold Shift and the scroll wheel to pan from any tool.");
    run(2009);
    EXPECT_EQ(state_.nav_mode, NavMode::Zoom);
    EXPECT_EQ(state_.status_text,
              "Drag up or down to zoom. Roll the scroll wheel to zoom from any tool. Shift = Field of View.");
    // Zoom was left on by the step before, so this also shows that Zoom Extents ends a running
    // navigation mode.
    run(2008);
    EXPECT_EQ(state_.nav_mode, NavMode::None);
    // A menu button: the Styles toolbar's beauty shading flips the flag as its menu item does.
    const bool beauty = state_.beauty;
    run(2111);
    EXPECT_EQ(state_.beauty, !beauty);
    run(2114);
    EXPECT_FALSE(state_.show_edges);
    // Unknown ids do nothing.
    const std::string before = state_.status_text;
    run(2010);
    run(99999);
    EXPECT_EQ(state_.status_text, before);
}

TEST_F(Toolbars, ButtonStatesFollowTheToolTheNavigationAndTheFlags) {
    // The buttons are built by hand: the state depends on what a button stands for, not on its
    // place in a toolbar.
    ToolbarButton erase;
    erase.tool_kind = 7;
    const PaletteButton palette_erase{7, {}};
    state_.active_tool_kind = 7;
    EXPECT_TRUE(toolbar_button_state(erase).active);
    EXPECT_TRUE(palette_button_state(palette_erase).active);
    // During Orbit the Orbit button is active and the tool's toolbar button is not; the palette's still is.
    state_.nav_mode = NavMode::Orbit;
    ToolbarButton orbit;
    orbit.is_command = 1;
    orbit.command_id = 2006;
    EXPECT_TRUE(toolbar_button_state(orbit).active);
    EXPECT_FALSE(toolbar_button_state(erase).active);
    EXPECT_TRUE(palette_button_state(palette_erase).active);
    state_.nav_mode = NavMode::None;
    ToolbarButton parallel, perspective;
    parallel.is_command = perspective.is_command = 1;
    parallel.command_id = 2115;
    perspective.command_id = 2116;
    state_.view_camera.ortho = false;
    EXPECT_FALSE(toolbar_button_state(parallel).active);
    EXPECT_TRUE(toolbar_button_state(perspective).active);
    // The camera is still in perspective here, yet the Perspective button goes out, because the
    // two-point variant takes precedence over it.
    input_state().two_point_perspective = true;
    EXPECT_FALSE(toolbar_button_state(perspective).active);
    input_state().two_point_perspective = false;
    state_.view_camera.ortho = true;
    EXPECT_TRUE(toolbar_button_state(parallel).active);
    // Hover: a command by its id, a tool by a tool hover of its kind.
    state_.hover_command = 2006;
    EXPECT_TRUE(toolbar_button_state(orbit).hovered);
    EXPECT_FALSE(toolbar_button_state(erase).hovered);
    // The two kinds of hover are held in separate fields, so the command hover is cleared before
    // the tool hover is set; otherwise Orbit would still count as hovered.
    state_.hover_command = 0;
    state_.hover_is_tool = true;
    state_.hover_tool_kind = 7;
    EXPECT_TRUE(toolbar_button_state(erase).hovered);
    EXPECT_FALSE(toolbar_button_state(orbit).hovered);
}

TEST_F(Toolbars, ThePaletteHoldsTwentyFourToolsInSixGroups) {
    // Without the large tool set there is no palette at all, so the list is empty and not merely
    // hidden.
    EXPECT_TRUE(palette_buttons().empty());
    state_.large_tool_set = true;
    backend_.resize_client(window_, 1440, 900);
    const std::vector<PaletteButton> p = palette_buttons();
    ASSERT_EQ(p.size(), 24u);
    EXPECT_EQ(p[0].tool, 0);
    // The place in the palette is not the tool's number: index 23 holds tool 24, and index 3 below
    // holds tool 1.
    EXPECT_EQ(p[23].tool, 24);
    const std::int32_t top = toolbar_area_height() + 4;
    EXPECT_EQ(p[0].rect.top, top);
    EXPECT_EQ(p[0].rect.left, 9);
    EXPECT_EQ(p[0].rect.width(), 30);
    // Select, Erase, Paint; a gap of 7 before Line.
    EXPECT_EQ(p[2].rect.top, top + 64);
    EXPECT_EQ(p[3].tool, 1);
    EXPECT_EQ(p[3].rect.top, top + 96 + 7);
    int gaps = 0;
    // Inside a group the tops are 32 apart and across a gap 32 + 7 = 39. Five such steps separate
    // six groups.
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].rect.top - p[i - 1].rect.top == 39) ++gaps;
    EXPECT_EQ(gaps, 5);
}

TEST_F(Toolbars, AnUnchangedBandIsCopiedFromTheCacheAndAChangeRepaintsIt) {
    show_toolbars(1440);
    gui::ImagePaintSurface dc(chrome_client_width(), toolbar_area_height() + state_.view_height + 24);
    // Hits are compared with this starting count, not with zero. The first paint must leave it
    // unchanged, because nothing is stored yet.
    const std::uint64_t hits = toolbar_cache_hits();
    paint_toolbars(dc);
    EXPECT_EQ(toolbar_cache_hits(), hits);
    // The gradient's top colour at the band's top, the border line above the band's bottom.
    EXPECT_EQ(dc.pixel(700, 0) & 0xFFFFFF, 0xFBFAF8u);
    // The band is two rows of 44, so 87 is its last pixel row. The mask drops the alpha byte
    // before the colours are compared.
    EXPECT_EQ(dc.pixel(2, 87) & 0xFFFFFF, 0xDDE1E7u);
    const std::uint64_t fp = toolbar_paint_fingerprint();
    gui::ImagePaintSurface again(dc.width(), dc.height());
    paint_toolbars(again);
    EXPECT_EQ(toolbar_cache_hits(), hits + 1);
    // The copied band must match the painted one, sampled from both toolbar rows.
    for (int x : {0, 40, 300, 1000})
        for (int y : {0, 20, 60, 87}) EXPECT_EQ(again.pixel(x, y), dc.pixel(x, y)) << x << "," << y;
    // A hover changes the fingerprint, and the next paint paints again.
    state_.hover_is_tool = true;
    state_.hover_tool_kind = 7;
    EXPECT_NE(toolbar_paint_fingerprint(), fp);
    paint_toolbars(again);
    EXPECT_EQ(toolbar_cache_hits(), hits + 1);
    // A dragged toolbar always paints directly.
    state_.dragged_toolbar = 6;
    paint_toolbars(again);
    paint_toolbars(again);
    EXPECT_EQ(toolbar_cache_hits(), hits + 1);
}

TEST(GpuStatusLine, LongAndShortFormsAndOddFigures) {
    EXPECT_EQ(gpu_status_line(3.456, 1.2, 0.5, 0.25, 1234, ""),
              "GPU 3.46 ms  (build 1.20 + up 0.50 + read 0.25)  1234 tri");
    // A build time of zero selects the short form: the upload figure is dropped too, although it
    // is 0.5 here. The suffix is appended as given and so brings its own leading blank.
    EXPECT_EQ(gpu_status_line(3.456, 0.0, 0.5, 0.25, 12, " cut Z -1.2m"), "GPU 3.46 ms  (read 0.25)  12 tri cut Z -1.2m");
    // In fixed notation 1e300 alone needs over three hundred digits, and the suffix adds five
    // hundred characters. The line must be cut to length and still begin as usual.
    const std::string odd = gpu_status_line(NAN, INFINITY, -INFINITY, 1e300, UINT64_MAX, std::string(500, 'x'));
    EXPECT_LE(odd.size(), 159u);
    EXPECT_EQ(odd.substr(0, 4), "GPU ");
}

TEST_F(Toolbars, TheGpuLineNamesTheCutOnlyWhenTheFrameWasCut) {
    SectionPlane plane;
    plane.point = {0, 0, 1.2f};
    plane.normal = {0, 0, -1};
    plane.active = true;
    state_.document.sections.push_back(plane);
    struct Case {
        bool cut_on, clipped;
        bool named;
    };
    // The cut is named only when it is switched on and the frame was really clipped; either one
    // alone is not enough.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        state_.section_cut_on = c.cut_on;
        state_.section_clip_in_frame = c.clipped;
        const std::string suffix = section_cut_suffix();
        EXPECT_EQ(suffix.rfind(" cut Z ", 0) == 0, c.named) << c.cut_on << c.clipped << suffix;
    }
    state_.section_cut_on = false;
    state_.section_clip_in_frame = false;
}

TEST_F(Toolbars, StatusLineShowsTheNavigationInstructionWhileOrbiting) {
    state_.status_text = "Line: click the first point";
    EXPECT_EQ(status_line_source(), "Line: click the first point");
    state_.nav_mode = NavMode::Orbit;
    InstructorTexts help;
    ASSERT_TRUE(navigation_help_texts(help));
    // Comparing a string with a null pointer is undefined, so the test stops here if there is no
    // instruction.
    ASSERT_NE(help.instruction, nullptr);
    EXPECT_EQ(status_line_source(), help.instruction);
    // Orbit is still the navigation mode, but walking takes precedence and the tool's own text
    // returns.
    input_state().walk_mode = true;
    EXPECT_EQ(status_line_source(), "Line: click the first point");
    input_state().walk_mode = false;
    state_.nav_mode = NavMode::None;
}

TEST_F(Toolbars, TheStatusRowAndTheMeasurementBoxArePainted) {
    const std::int32_t top = toolbar_area_height() + state_.view_height;
    gui::ImagePaintSurface dc(chrome_client_width(), top + 24);
    // A megabyte of blanks tries a very long status text while leaving no ink, so the row's
    // background can still be sampled at x 700.
    state_.status_text = std::string(1 << 20, ' ');
    paint_status_bar(dc);
    EXPECT_EQ(dc.pixel(700, top) & 0xFFFFFF, 0xDDE1E7u);
    EXPECT_EQ(dc.pixel(700, top + 12) & 0xFFFFFF, 0xFFFFFFu);
    const gui::Rect box = measurement_box_rect();
    EXPECT_EQ(box.width(), 150);
    EXPECT_EQ(box.height(), 16);
    // The box's outline, #C6C2BC when not typing, on its left edge.
    const gui::Argb edge = dc.pixel(box.left, (box.top + box.bottom) / 2);
    EXPECT_NE(edge & 0xFFFFFF, 0xFFFFFFu);
    // A narrow window: a box narrower than 80 is not painted.
    backend_.resize_client(window_, 200, 200);
    EXPECT_LT(measurement_box_rect().width(), 200);
    gui::ImagePaintSurface small(std::max(1, chrome_client_width()), toolbar_area_height() + state_.view_height + 24);
    // No pixel is checked for the narrow window; the paint only has to get through.
    paint_status_bar(small);
}

TEST_F(Toolbars, SceneTabsWidthsCurrentAndHoveredAndTheirHits) {
    for (const std::string& name : {std::string("A"), std::string(), std::string(10000, 'W')}) {
        Scene scene;
        scene.name = name;
        state_.document.scenes.push_back(scene);
    }
    Scene broken;
    // The bytes FF and FE never occur in UTF-8, and C2 announces a second byte that does not come.
    // The name must still get a tab, which the count of four below confirms.
    broken.name = "\xFF\xFE\xC2";
    state_.document.scenes.push_back(broken);
    backend_.resize_client(window_, 1440, 900);
    chrome_input().current_scene_index = 1;
    gui::ImagePaintSurface dc(chrome_client_width(), toolbar_area_height() + 1);
    paint_scene_tabs(dc);
    const std::vector<SceneTabHit>& hits = scene_tab_hits();
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].rect.width(), 58);   // a one-letter name still gets 58
    EXPECT_EQ(hits[2].rect.width(), 190);  // a very long one 190
    EXPECT_EQ(hits[0].rect.left, 9);
    // Margin 9, the first tab's 58 and a gap of 2 put the second tab at 69.
    EXPECT_EQ(hits[1].rect.left, 9 + 58 + 2);
    EXPECT_EQ(hits[0].rect.top, 4);
    EXPECT_EQ(hits[0].rect.bottom, 4 + 15);
    // The current tab is white with its outline; the others sit on the grey strip.
    EXPECT_EQ(dc.pixel(hits[1].rect.left + 30, hits[1].rect.top + 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dc.pixel(hits[0].rect.left + 30, hits[0].rect.top + 2) & 0xFFFFFF, 0xEDEFF2u);
    EXPECT_EQ(scene_tab_at(hits[3].rect.left + 1, hits[3].rect.top + 1), 3);
    // Hidden tabs: the next paint empties the hits, and no tab is found.
    state_.scene_tabs = false;
    paint_scene_tabs(dc);
    EXPECT_TRUE(scene_tab_hits().empty());
    EXPECT_EQ(scene_tab_at(20, 10), -1);
}

TEST_F(Toolbars, TenThousandScenesStopAtTheFirstTabThatDoesNotFit) {
    for (int i = 0; i < 10000; ++i) state_.document.scenes.push_back(Scene{});
    backend_.resize_client(window_, 400, 300);
    gui::ImagePaintSurface dc(std::max(1, chrome_client_width()), toolbar_area_height() + 1);
    paint_scene_tabs(dc);
    // With no tabs at all the loop below would pass without checking anything.
    ASSERT_FALSE(scene_tab_hits().empty());
    for (const SceneTabHit& hit : scene_tab_hits()) EXPECT_LE(hit.rect.right + 9, chrome_client_width() - 6);
}

}  // namespace
}  // namespace zelkor::testing

namespace zelkor::testing {
namespace {

TEST_F(Toolbars, TheUiFingerprintFollowsTheStateTheChromeShows) {
    std::uint64_t last = ui_state_fingerprint();
    // Tells whether the fingerprint has moved since the previous call and remembers the new value.
    // It must therefore be called after each single change; a skipped call would let the next one
    // answer for both.
    auto changed = [&] {
        const std::uint64_t now = ui_state_fingerprint();
        const bool differs = now != last;
        last = now;
        return differs;
    };
    EXPECT_FALSE(changed());
    input_state().walk_mode = true;
    EXPECT_TRUE(changed());
    input_state().walk_mode = false;
    EXPECT_TRUE(changed());
    input_state().two_point_perspective = true;
    EXPECT_TRUE(changed());
    state_.plan.plan_view = true;
    EXPECT_TRUE(changed());
    scene_playback().scene_playing = true;
    EXPECT_TRUE(changed());
    state_.selected_vertices = {3};
    EXPECT_TRUE(changed());
    // The node lives on the stack while the fixture's state points to it, so the selection and the
    // open node are cleared before the test ends.
    SceneNode node;
    state_.node_selection = {&node};
    EXPECT_TRUE(changed());
    chrome_input().current_scene_index = 1;
    EXPECT_TRUE(changed());
    state_.open_node = &node;
    EXPECT_TRUE(changed());
    state_.open_node = nullptr;
    state_.node_selection.clear();
    scene_playback().scene_playing = false;
    input_state().two_point_perspective = false;
    state_.plan.plan_view = false;
    // This call takes in the resets above and its answer is not checked; the next one then proves
    // that an unchanged state gives an unchanged value.
    changed();
    EXPECT_FALSE(changed());
}

}  // namespace
}  // namespace zelkor::testing
