// The left button and the hover over the chrome, as message sequences through the
// window: scene tabs, toolbar grips, buttons and grouped buttons, the measurement
// box, the tray's scrollbar, regions and shadow sliders.
#include "app/chrome/chrome_mouse.h"

#include <gtest/gtest.h>

#include "app/actions/scene_playback.h"
#include "app/chrome/chrome_layout.h"
#include "app/shell/chrome_services.h"
#include "app/dialogs/dialogs.h"
#include "app/document/settings_store.h"
#include "platform/gui/headless_dialogs.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Every toolbar: a tool button of its own kind, a command button (2006 Orbit on the
// Camera toolbar, else 2001) and, on the Principal toolbar, a grouped Line button.
std::vector<ToolbarButton> test_toolbars(std::int32_t kind) {
    // Kinds outside 0 to 15 have no buttons.
    if (kind < 0 || kind >= 16) return {};
    std::vector<ToolbarButton> out;
    ToolbarButton tool;
    // Erase appears on toolbar 0 alone, so a search for its button has just one match. The other
    // fifteen toolbars share Tape.
    tool.tool_kind = kind == 0 ? kToolErase : kToolTape;
    tool.rect = {0, 6, 32, 38};
    out.push_back(tool);
    ToolbarButton command;
    command.is_command = 1;
    // Only toolbar 3 carries 2006, so the tests that look through the placed buttons for that
    // command press or hover a single button.
    command.command_id = kind == 3 ? 2006 : 2001;
    command.rect = {37, 6, 69, 38};
    out.push_back(command);
    if (kind == 0) {
        ToolbarButton group;
        group.tool_kind = kToolLine;
        group.group = 1;
        group.rect = {74, 6, 106, 38};
        // The drop-down part starts at 106, where the button's own rectangle ends, while separate
        // buttons are 5 pixels apart (32 to 37, 69 to 74).
        group.dropdown_rect = {106, 6, 119, 38};
        out.push_back(group);
    }
    return out;
}

// Swaps in a headless dialog host for the length of a test and offers lookups from toolbar and
// tool kinds to placed positions, so that tests aim at the current layout and not at fixed pixels.
class ChromeMouse : public WindowInput {
  protected:
    ChromeMouse() {
        auto host = std::make_unique<HeadlessDialogHost>();
        // The raw pointer is taken before the move gives the host away. It serves to script
        // dialogs and must not be used once the destructor has replaced the host.
        dialogs_ = host.get();
        set_dialog_host(std::move(host));
    }
    ~ChromeMouse() override {
        // The button source and the dialog host are set outside the fixture object, so both are
        // reset here, or the next test would start with this one's toolbars.
        set_toolbar_buttons_source(nullptr);
        set_dialog_host(nullptr);
    }
    HeadlessDialogHost* dialogs_ = nullptr;

    void relayout() { backend_.resize_client(window_, 1440, 900); }
    void with_toolbars() {
        // The source goes in before the resize, so that the resize lays the window out with the
        // toolbars in place.
        set_toolbar_buttons_source(test_toolbars);
        relayout();
    }
    // Clears the invalid flag so that a step's own repaint shows.
    void settle() { backend_.pump(); }
    void add_scenes(int n) {
        for (int i = 0; i < n; ++i) {
            Scene scene;
            scene.name = "Scene view " + std::to_string(i);
            // Targets are 10 apart along x and the eye keeps the same offset from each, so the
            // target's x tells which scene is shown: scene 2 has 20.
            scene.target = {static_cast<float>(i) * 10.0f, 0.0f, 0.0f};
            scene.eye = scene.target + Vec3{5.0f, -5.0f, 3.0f};
            state_.document.scenes.push_back(scene);
        }
        relayout();
    }
    // The client x of a toolbar's left edge on row 0.
    int toolbar_x(std::int32_t kind) {
        for (const ToolbarPlacement& r : toolbar_rows_layout())
            if (r.id == kind) return r.x;
        // A toolbar that is not placed fails the test but does not stop it; the caller goes on
        // with 0.
        ADD_FAILURE() << "toolbar " << kind << " not placed";
        return 0;
    }
    // Gives the position in the placed list, which is also what pressed_group_button holds.
    // Command buttons are passed over, as their tool_kind means nothing here, and -1 says that no
    // button has the tool.
    int button_index(std::int32_t tool) {
        const auto buttons = placed_toolbar_buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].is_command == 0 && buttons[i].tool_kind == tool) return static_cast<int>(i);
        return -1;
    }
    // Only for a tool that has a placed button: the index is used without a check for -1.
    ToolbarButton button(std::int32_t tool) { return placed_toolbar_buttons()[static_cast<std::size_t>(button_index(tool))]; }
    static int mid_x(const gui::Rect& r) { return (r.left + r.right) / 2; }
    static int mid_y(const gui::Rect& r) { return (r.top + r.bottom) / 2; }
};

// --- scene tabs ---------------------------------------------------------------------

TEST_F(ChromeMouse, AClickOnATabGoesToItsSceneAndBetweenTabsDoesNothing) {
    add_scenes(3);
    const std::vector<SceneTab> tabs = painted_scene_tabs();
    ASSERT_EQ(tabs.size(), 3u);
    // A whole animation runs; going to a scene without a transition moves there at once.
    state_.scene_transition_s = 0.0f;
    scene_playback().scene_playing = true;
    // Timer 3 is started by hand beside the playing flag, so that the test can see the click end
    // both.
    backend_.set_timer(window_, 3, 33);
    // Clears the repaint request left by the setup; otherwise the is_invalid check below would
    // pass without the click doing anything.
    settle();
    press(mid_x(tabs[2].rect), mid_y(tabs[2].rect));
    release(mid_x(tabs[2].rect), mid_y(tabs[2].rect));
    EXPECT_EQ(chrome_input().current_scene_index, 2);
    // Scene 2's target: 2 x 10.
    EXPECT_NEAR(state_.orbit_target.x, 20.0f, 1e-4f);
    EXPECT_FALSE(scene_playback().scene_playing);  // playback stops
    EXPECT_EQ(backend_.timers(window_).count(3), 0u);
    EXPECT_TRUE(backend_.is_invalid(window_));
    // A press on a tab must not also begin a drag in the viewport.
    EXPECT_FALSE(state_.left_drag);

    // Between two tabs: nothing changes and nothing repaints.
    settle();
    const Camera before = state_.view_camera;
    // A rectangle's right edge is exclusive, so this x is the first pixel of the gap after tab 0.
    press(tabs[0].rect.right, mid_y(tabs[0].rect));
    EXPECT_EQ(chrome_input().current_scene_index, 2);
    EXPECT_EQ(state_.view_camera.eye, before.eye);
    EXPECT_FALSE(backend_.is_invalid(window_));
    EXPECT_EQ(backend_.get_capture(), 0u);
    // Scenes out of range are refused.
    go_to_scene(window_, 3);
    // With three scenes the valid indices are 0 to 2, so 3 and -1 are the nearest ones on either
    // side.
    go_to_scene(window_, -1);
    EXPECT_EQ(chrome_input().current_scene_index, 2);
}

TEST_F(ChromeMouse, HoverFollowsTheSceneTabUnderThePointer) {
    add_scenes(2);
    const std::vector<SceneTab> tabs = painted_scene_tabs();
    ASSERT_EQ(tabs.size(), 2u);
    settle();
    move(mid_x(tabs[1].rect), mid_y(tabs[1].rect));
    EXPECT_EQ(chrome_input().hovered_scene_tab, 1);
    EXPECT_TRUE(backend_.is_invalid(window_));
    settle();
    // One pixel further is still the same tab. Repaints follow a change of the hovered tab, not
    // each move.
    move(mid_x(tabs[1].rect) + 1, mid_y(tabs[1].rect));
    EXPECT_FALSE(backend_.is_invalid(window_));  // the same tab: no repaint
    move(400, 400);
    EXPECT_EQ(chrome_input().hovered_scene_tab, -1);
}

// --- toolbars -----------------------------------------------------------------------

TEST_F(ChromeMouse, AGripPressDragsTheToolbarAndTheDropReordersTheLayout) {
    with_toolbars();
    // Both positions are read before the drag, since the drop changes them.
    const int views = toolbar_x(6);
    const int camera = toolbar_x(3);
    // The grip is the toolbar's first 11 pixels.
    press(camera + 4, 20);
    EXPECT_EQ(state_.dragged_toolbar, 3);
    EXPECT_EQ(state_.toolbar_grab_offset, 4);
    EXPECT_EQ(backend_.get_capture(), window_);
    // The ghost's left edge (pointer x less the grab offset) just past Views' centre.
    const int x = views + toolbar_width(6) / 2 + 4 + 10;
    move(x, 30, MK_LBUTTON);
    EXPECT_EQ(state_.dragged_toolbar, 3);
    EXPECT_EQ(state_.toolbar_drag_x, x);
    // Forgets earlier calls, so that the set_menu_bar found below can only come from the drop.
    backend_.clear_calls();
    release(x, 30);
    EXPECT_EQ(state_.dragged_toolbar, -1);
    EXPECT_EQ(backend_.get_capture(), 0u);
    // Behind Views and the hidden toolbars that follow it, before Panel.
    EXPECT_EQ(state_.toolbar_layout.to_text(),
              "principal:1,modify:1,construction:1,file:0,edit:0,views:1,styles:0,solid:0,sections:0,sandbox:0,"
              "camera:1,panel:1,divodavu:1,kelvoscale:1,vorizuzeradoz:1,didovovazov:1");
    // Positions are looked up afresh, which shows that the placed toolbars follow the new order
    // and not just its text form.
    EXPECT_GT(toolbar_x(3), toolbar_x(6));
    EXPECT_LT(toolbar_x(3), toolbar_x(11));
    EXPECT_TRUE(backend_.called("set_menu_bar"));
    // The drop also saves: the settings file holds the same text as the layout in memory.
    EXPECT_NE(read_file_text(settings_path()).find(state_.toolbar_layout.to_text()), std::string::npos);
}

TEST_F(ChromeMouse, TheDropPositionCountsTheOtherToolbarsLeftOfTheGhost) {
    with_toolbars();
    // Set by hand, without a press, so that the drop index can be checked on its own for a drag of
    // toolbar 3.
    state_.dragged_toolbar = 3;  // Camera
    const int principal = toolbar_x(0), modify = toolbar_x(1);
    const int w0 = toolbar_width(0), w1 = toolbar_width(1);
    // A toolbar counts as passed from its centre on, the centre included: one pixel before
    // Principal's centre gives 0, the centre itself gives 1, and Modify's centre gives 2. The last
    // index is 15 because sixteen toolbars less the dragged one remain. The outer x values are the
    // ends of the signed 16-bit range that mouse messages carry.
    struct Case {
        int x;
        std::size_t index;
    } cases[] = {
        {-32768, 0},
        {principal + w0 / 2 - 1, 0},
        {principal + w0 / 2, 1},
        {modify + w1 / 2, 2},
        {32767, 15},  // past every shown toolbar: after all the other ids, hidden ones too
    };
    for (const Case& c : cases) EXPECT_EQ(toolbar_drop_index(c.x, state_.dragged_toolbar), c.index) << c.x;
    // A drop where the toolbar already stands changes nothing and saves nothing.
    state_.dragged_toolbar = -1;
    const std::string before = state_.toolbar_layout.to_text();
    press(toolbar_x(0) + 2, 20);
    EXPECT_EQ(state_.dragged_toolbar, 0);
    backend_.clear_calls();
    // Released where it was pressed, Principal has no other toolbar's centre to its left, so its
    // index is 0, the place it already has.
    release(toolbar_x(0) + 2, 20);
    EXPECT_EQ(state_.toolbar_layout.to_text(), before);
    EXPECT_FALSE(backend_.called("set_menu_bar"));
}

TEST_F(ChromeMouse, AButtonPressRunsItsToolOrCommandAndEmptyBandDoesNothing) {
    with_toolbars();
    const int principal = toolbar_x(0);
    // The tool button: 11 pixels right of the toolbar's x (its grown rectangle starts at 8).
    press(principal + 11, 22);
    release(principal + 11, 22);
    EXPECT_EQ(state_.active_tool_kind, kToolErase);
    // The Camera toolbar's Orbit command button.
    for (const ToolbarButton& b : placed_toolbar_buttons())
        if (b.command_id == 2006) {
            press(mid_x(b.rect), mid_y(b.rect));
            release(mid_x(b.rect), mid_y(b.rect));
        }
    EXPECT_EQ(state_.nav_mode, NavMode::Orbit);
    // Empty band space: no tool change, no capture, no repaint.
    settle();
    const ToolKind tool = state_.active_tool_kind;
    // Inside the toolbar band but right of the last button.
    press(1430, 40);
    EXPECT_EQ(state_.active_tool_kind, tool);
    EXPECT_EQ(backend_.get_capture(), 0u);
    EXPECT_FALSE(backend_.is_invalid(window_));
    release(1430, 40);
}

TEST_F(ChromeMouse, AGroupedButtonReleasedEarlyActivatesItsTool) {
    with_toolbars();
    // The rectangle is copied before the press, so the release aims at the same point whatever the
    // press does to the buttons.
    const ToolbarButton group = button(kToolLine);
    press(mid_x(group.rect), mid_y(group.rect));
    EXPECT_EQ(chrome_input().pressed_group_button, button_index(kToolLine));
    // Pressing a grouped button arms timer 6 for 400 ms and takes the capture, and leaves the tool
    // alone: whether the button is let go before or after the timer decides between activating the
    // tool and opening the menu.
    EXPECT_EQ(backend_.timers(window_).at(6), 400u);
    EXPECT_EQ(backend_.get_capture(), window_);
    EXPECT_NE(state_.active_tool_kind, kToolLine);
    release(mid_x(group.rect), mid_y(group.rect));
    EXPECT_EQ(state_.active_tool_kind, kToolLine);
    EXPECT_EQ(chrome_input().pressed_group_button, -1);
    // The release has to stop the timer as well, or the menu would open after the tool was already
    // chosen.
    EXPECT_EQ(backend_.timers(window_).count(6), 0u);
    EXPECT_EQ(backend_.get_capture(), 0u);
}

// Each item of a group menu shows its tool's icon: a square of 24 pixels at 96 dpi, scaled
// with the window's resolution (24 when it is unknown), premultiplied (no channel above its
// alpha), ink in the middle and clear corners, and each tool's picture its own.
TEST_F(ChromeMouse, TheGroupMenusItemsCarryTheirToolsIconsSizedByTheWindowsResolution) {
    with_toolbars();
    struct Case {
        unsigned dpi;
        int side;
    };
    // The side is 24 x dpi / 96: 144 gives 36 and 192 gives 48. A resolution of 0 stands for
    // unknown and is treated as 96.
    for (const Case c : {Case{96, 24}, Case{144, 36}, Case{192, 48}, Case{0, 24}}) {
        backend_.set_dpi(c.dpi);
        const ToolbarButton group = button(kToolLine);
        // The drop-down part opens the menu at once, so no timer message is needed here.
        press(mid_x(group.dropdown_rect), mid_y(group.dropdown_rect));
        release(mid_x(group.dropdown_rect), mid_y(group.dropdown_rect));
        ASSERT_FALSE(backend_.popups().empty());
        // The backend keeps the popups of the earlier passes too; the last one belongs to this
        // resolution.
        const HeadlessBackend::Popup& menu = backend_.popups().back();
        ASSERT_EQ(menu.items.size(), 6u) << c.dpi;
        for (const MenuItem& item : menu.items) {
            ASSERT_EQ(item.image_width, c.side) << c.dpi << " " << item.label;
            ASSERT_EQ(item.image_height, c.side) << c.dpi << " " << item.label;
            // One 32-bit value per pixel, with alpha in the top byte and the three colour channels
            // below it.
            ASSERT_EQ(item.image.size(), static_cast<std::size_t>(c.side * c.side)) << item.label;
            int inked = 0;
            for (std::uint32_t p : item.image) {
                const std::uint32_t a = p >> 24;
                inked += a > 0;
                // Premultiplied colour has already been multiplied by alpha, so a channel above
                // its alpha is not a valid pixel.
                EXPECT_LE((p >> 16) & 0xFF, a);
                EXPECT_LE((p >> 8) & 0xFF, a);
                EXPECT_LE(p & 0xFF, a);
            }
            // More inked pixels than one row holds, so more than 24 of the 576 at 96 dpi. A blank
            // picture or a few stray dots would fail.
            EXPECT_GT(inked, c.side) << c.dpi << " " << item.label;
            // The first pixel is a corner and has to be fully transparent.
            EXPECT_EQ(item.image.front() >> 24, 0u) << item.label;
        }
        EXPECT_NE(menu.items[0].image, menu.items[2].image) << c.dpi;  // Line against Arc
    }
    // A button of no group opens nothing.
    EXPECT_TRUE(tool_group_tools(0).empty());
    EXPECT_TRUE(tool_group_tools(3).empty());
    const std::vector<ToolbarButton> buttons = placed_toolbar_buttons();
    std::int32_t plain = -1;
    for (std::size_t i = 0; i < buttons.size() && plain < 0; ++i)
        if (buttons[i].group == 0) plain = static_cast<std::int32_t>(i);
    // Without a plain button the index would still be -1 and the check below would prove nothing.
    ASSERT_GE(plain, 0);
    backend_.clear_calls();
    show_tool_group_menu(window_, plain);
    // The two calls ruled out match the sizes of the two groups, four and six tools.
    EXPECT_FALSE(backend_.called("track_popup_menu 4"));
    EXPECT_FALSE(backend_.called("track_popup_menu 6"));
}

TEST_F(ChromeMouse, AGroupedButtonHeldOpensItsMenuAndTheDropDownOpensItAtOnce) {
    with_toolbars();
    const ToolbarButton group = button(kToolLine);
    // The choice has to be scripted before the menu opens, because the menu is answered inside the
    // timer message.
    backend_.script_popup(3);  // the third tool of the line group: Arc
    press(mid_x(group.rect), mid_y(group.rect));
    backend_.clear_calls();
    // The timer message is sent by hand in place of waiting 400 ms.
    send(WM_TIMER, 6, 0);
    EXPECT_TRUE(backend_.called("track_popup_menu 6"));
    // The group's tools by name under the button, the one it shows checked.
    ASSERT_FALSE(backend_.popups().empty());
    const HeadlessBackend::Popup& menu = backend_.popups().back();
    EXPECT_EQ(menu.client.x, group.rect.left);
    // The menu opens 2 pixels below the button and is aligned with its left edge.
    EXPECT_EQ(menu.client.y, group.rect.bottom + 2);
    const std::vector<ToolKind> tools = tool_group_tools(1);
    ASSERT_EQ(menu.items.size(), tools.size());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(menu.items[i].label, tool_display_name(tools[i])) << i;
        // The button shows Line, the first tool of its group, so only the first item is checked.
        EXPECT_EQ(menu.items[i].checked, i == 0) << i;
        EXPECT_FALSE(menu.items[i].grayed) << i;
    }
    EXPECT_EQ(state_.active_tool_kind, kToolCenterArc);
    // Opening the menu ends the hold. If the index stayed set, the release that follows would
    // activate the button's own tool over the one just picked.
    EXPECT_EQ(chrome_input().pressed_group_button, -1);
    EXPECT_EQ(backend_.timers(window_).count(6), 0u);
    // The release after the menu activates nothing more.
    release(mid_x(group.rect), mid_y(group.rect));
    EXPECT_EQ(state_.active_tool_kind, kToolCenterArc);
    // The drop-down part opens the menu without waiting; a dismissed menu changes nothing.
    backend_.clear_calls();
    // No choice is scripted this time, so the menu closes without one and the arc stays active.
    press(mid_x(group.dropdown_rect), mid_y(group.dropdown_rect));
    EXPECT_TRUE(backend_.called("track_popup_menu 6"));
    EXPECT_EQ(chrome_input().pressed_group_button, -1);
    EXPECT_EQ(state_.active_tool_kind, kToolCenterArc);
    release(mid_x(group.dropdown_rect), mid_y(group.dropdown_rect));
    // Timer 6 with nothing held only stops itself.
    send(WM_TIMER, 6, 0);
    EXPECT_EQ(state_.active_tool_kind, kToolCenterArc);
    // The order matters as well as the contents: choice 3 in the scripted menu above stands for
    // the third entry, the centre arc.
    EXPECT_EQ(tool_group_tools(1), (std::vector<ToolKind>{kToolLine, kToolFreehand, kToolCenterArc,
                                                         kToolTwoPointArc, kToolThreePointArc, kToolPie}));
    EXPECT_EQ(tool_group_tools(2),
              (std::vector<ToolKind>{kToolRectangle, kToolRotatedRectangle, kToolCircle, kToolPolygon}));
}

TEST_F(ChromeMouse, HoverTracksTheToolbarButtonAndClearsOutsideTheBand) {
    with_toolbars();
    const ToolbarButton erase = button(kToolErase);
    settle();
    move(mid_x(erase.rect), mid_y(erase.rect));
    // A hovered button is described in one of two ways: hover_is_tool with a tool kind, or
    // hover_command with a non-zero id. Moving from one sort of button to the other has to clear
    // the first.
    EXPECT_TRUE(state_.hover_is_tool);
    EXPECT_EQ(state_.hover_tool_kind, kToolErase);
    EXPECT_EQ(state_.hover_command, 0);
    EXPECT_TRUE(backend_.is_invalid(window_));
    // The tool's tooltip ("Erase (E)") starts timer 7.
    EXPECT_EQ(backend_.timers(window_).count(7), 1u);
    settle();
    move(mid_x(erase.rect) + 1, mid_y(erase.rect));
    // Still the same button, so nothing needs painting again.
    EXPECT_FALSE(backend_.is_invalid(window_));
    for (const ToolbarButton& b : placed_toolbar_buttons())
        if (b.command_id == 2006) move(mid_x(b.rect), mid_y(b.rect));
    EXPECT_FALSE(state_.hover_is_tool);
    EXPECT_EQ(state_.hover_command, 2006);
    // Into the viewport: the hover is forgotten.
    move(600, 400);
    EXPECT_EQ(state_.hover_command, 0);
    EXPECT_FALSE(state_.hover_is_tool);
    // During a toolbar drag a move only follows x.
    press(toolbar_x(1) + 3, 10);
    move(900, 500, MK_LBUTTON);
    // The y of 500 is far below the band and plays no part: while a toolbar is dragged, only the
    // pointer's x is recorded, and hover is not updated.
    EXPECT_EQ(state_.toolbar_drag_x, 900);
    EXPECT_FALSE(state_.hover_is_tool);
    release(900, 500);
}

// --- status bar ---------------------------------------------------------------------

TEST_F(ChromeMouse, TheMeasurementBoxCapturesAPressAndTheRestOfTheStatusBarIgnoresIt) {
    // The client area is 1440 x 900 with a 24-pixel status bar. The box is 150 wide and ends 10
    // before the right edge (1440 - 10 = 1430), with 4 pixels free above and below (876 + 4 = 880,
    // 900 - 4 = 896).
    const gui::Rect box = measurement_box_rect();
    EXPECT_EQ(box.right, 1430);
    EXPECT_EQ(box.left, 1280);
    EXPECT_EQ(box.top, 880);
    EXPECT_EQ(box.bottom, 896);
    settle();
    press(box.left + 5, box.top + 5);
    EXPECT_EQ(backend_.get_capture(), window_);
    // The capture belongs to the box; no viewport drag may start along with it.
    EXPECT_FALSE(state_.left_drag);
    release(box.left + 5, box.top + 5);
    EXPECT_EQ(backend_.get_capture(), 0u);
    settle();
    const std::string status = state_.status_text;
    press(100, 890);
    EXPECT_EQ(backend_.get_capture(), 0u);
    EXPECT_FALSE(backend_.is_invalid(window_));
    EXPECT_EQ(state_.status_text, status);
    release(100, 890);
}

// --- tray ---------------------------------------------------------------------------

TEST_F(ChromeMouse, TrayRegionsActOnTheFirstThatHoldsTheClick) {
    TrayState& tray = tray_state();
    // The areas are filled in by hand, so the test knows each rectangle without relying on what a
    // paint would place. They are searched in list order, which is why the two equal titles can
    // show that the first wins.
    tray.tray_hit_areas = {
        {tray_hit::panel_title, {1200, 30, 1440, 54}, 5},
        {tray_hit::panel_title, {1200, 30, 1440, 54}, 6},  // overlapped: the first wins
        {tray_hit::tag_row, {1200, 60, 1440, 80}, 1},
        {tray_hit::shadows_toggle, {1200, 90, 1440, 110}, 0},
        {tray_hit::fog_level, {1200, 120, 1440, 140}, 2},
        {tray_hit::component_page_arrow, {1200, 150, 1300, 170}, 0},
    };
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    // Both flags are noted first, as the test relies on a change and not on a starting value.
    const bool shadows = state_.tray_shadows_open, fog = state_.tray_fog_open;
    press(1300, 40);
    release(1300, 40);
    EXPECT_NE(state_.tray_shadows_open, shadows);
    // Panel 6, the second of the overlapping titles, must stay as it was.
    EXPECT_EQ(state_.tray_fog_open, fog);
    EXPECT_TRUE(backend_.is_invalid(window_));
    press(1300, 70);
    EXPECT_EQ(chrome_input().current_tag, 1);
    EXPECT_EQ(state_.status_text, "Active tag: Walls. Double-click or press F2 to rename it.");
    press(1300, 100);
    EXPECT_TRUE(state_.shadows_on);
    EXPECT_EQ(state_.status_text, "Shadows on");
    press(1300, 100);
    EXPECT_EQ(state_.status_text, "Shadows off");
    press(1300, 130);
    // The last number of a hit area is its argument: level 2 of the fog row sets 0.55.
    EXPECT_FLOAT_EQ(state_.fog, 0.55f);
    press(1250, 160);
    // The arrow with argument 0 pages back, and the page is already the first.
    EXPECT_EQ(tray.component_page, 0);  // never below 0
    // The header and empty tray space take the click and change nothing.
    const std::string status = state_.status_text;
    // The content starts at y 26, so 5 and 25 lie in the header, while 500 is below all the areas
    // listed above.
    for (int y : {5, 25, 500}) {
        press(1300, y);
        release(1300, y);
    }
    EXPECT_EQ(state_.status_text, status);
    EXPECT_EQ(backend_.get_capture(), 0u);
    EXPECT_FALSE(state_.left_drag);
    EXPECT_EQ(tray_panel_name(6), "Fog");
    EXPECT_EQ(tray_panel_name(14), "");
    // The function returns a reference and so needs a flag to refer to even for an unknown panel;
    // it falls back to the entity panel's.
    EXPECT_EQ(&tray_panel_open_flag(99), &state_.tray_entity_open);
}

TEST_F(ChromeMouse, AShadowSliderFollowsThePointerUntilTheRelease) {
    // Track 1208..1416: inset 4 on each end, 200 pixels of travel.
    tray_state().tray_hit_areas = {{tray_hit::shadow_time_slider, {1208, 300, 1416, 310}, 0},
                                   {tray_hit::shadow_date_slider, {1208, 320, 1416, 330}, 0}};
    press(1212, 305);
    EXPECT_TRUE(chrome_input().shadow_slider_drag);
    // 1212 is the start of the travel, which stands for 300 minutes, 05:00. The far end, 1412,
    // stands for 1140, 19:00.
    EXPECT_EQ(state_.shadow_minute, 300);
    EXPECT_TRUE(state_.shadows_on);
    // Day 312 of a 365-day year is 8 November: October ends on day 304. Pressing the slider also
    // switches the shadows on.
    EXPECT_EQ(state_.status_text, "Shadows: 05:00, 8 Nov.");
    EXPECT_EQ(backend_.get_capture(), window_);
    move(1412, 700, MK_LBUTTON);  // anywhere: the drag follows x
    EXPECT_EQ(state_.shadow_minute, 1140);
    move(1312, 305, MK_LBUTTON);
    // Halfway, 100 of 200 pixels: 300 + 840 / 2 = 720, which is noon.
    EXPECT_EQ(state_.shadow_minute, 720);
    release(1312, 305);
    EXPECT_FALSE(chrome_input().shadow_slider_drag);
    EXPECT_EQ(backend_.get_capture(), 0u);
    // The second area is the date slider. Its far end is day 365, and the time stays at the 12:00
    // set by the first drag.
    press(1412, 325);
    EXPECT_EQ(state_.shadow_day, 365);
    EXPECT_EQ(state_.status_text, "Shadows: 12:00, 31 Dec.");
    release(1412, 325);
}

TEST_F(ChromeMouse, ShadowSliderValuesCoverTheTrackAndANarrowTrack) {
    // The position is (x - left - 4) over the width less 8, held between 0 and 1. At x 105 the
    // plain proportion would be 300 + 840 x 101 / 200 = 724, yet 720 is expected, so the time is
    // not the raw proportion. On the 5-pixel track the divisor would be 5 - 8 = -3; taken as 1, x
    // 4 gives day 1 and x 5 already gives day 365.
    struct Case {
        std::int32_t kind;
        gui::Rect track;
        int x;
        std::int32_t minute, day;
    } cases[] = {
        {tray_hit::shadow_time_slider, {0, 0, 208, 10}, 4, 300, 312},
        {tray_hit::shadow_time_slider, {0, 0, 208, 10}, -32768, 300, 312},
        {tray_hit::shadow_time_slider, {0, 0, 208, 10}, 204, 1140, 312},
        {tray_hit::shadow_time_slider, {0, 0, 208, 10}, 32767, 1140, 312},
        {tray_hit::shadow_time_slider, {0, 0, 208, 10}, 105, 720, 312},
        {tray_hit::shadow_date_slider, {0, 0, 208, 10}, 4, 810, 1},
        {tray_hit::shadow_date_slider, {0, 0, 208, 10}, 204, 810, 365},
        {tray_hit::shadow_date_slider, {0, 0, 5, 10}, 4, 810, 1},  // narrower than 9: divides by 1
        {tray_hit::shadow_date_slider, {0, 0, 5, 10}, 5, 810, 365},
    };
    for (const Case& c : cases) {
        // Both values are set again for each case, so a slider that touched the other one's value
        // would show.
        state_.shadow_minute = 810;
        state_.shadow_day = 312;
        drag_shadow_slider(c.kind, c.track, c.x);
        EXPECT_EQ(state_.shadow_minute, c.minute) << c.x;
        EXPECT_EQ(state_.shadow_day, c.day) << c.x;
    }
}

TEST_F(ChromeMouse, TheTrayScrollbarPagesAndDragsByItsFormula) {
    TrayState& tray = tray_state();
    // The content 850 high (26 .. 876); 3400 of panels: a thumb of 846 x 850 / 3400 = 211.
    tray.content_height = 3400;
    // The track is the content height less 2 at each end, 850 - 4 = 846, and 846 x 850 / 3400 =
    // 211.5 is cut to 211. The thumb starts 2 below the top of the content, 26 + 2 = 28.
    const gui::Rect thumb = tray_scroll_thumb_rect();
    EXPECT_EQ(thumb.left, 1433);
    EXPECT_EQ(thumb.right, 1438);
    EXPECT_EQ(thumb.top, 28);
    EXPECT_EQ(thumb.bottom, 28 + 211);
    // Below the thumb (up to 2 pixels left of it): a page down of 850 x 9 / 10.
    press(1431, 600);
    EXPECT_EQ(tray.scroll_offset, 765);
    // After the page down the thumb has moved below y 30, so this press is above it and pages up,
    // with the result held at 0.
    press(1431, 30);
    EXPECT_EQ(tray.scroll_offset, 0);
    // On the thumb: the drag keeps its grab offset.
    press(1435, 40);
    EXPECT_TRUE(tray.thumb_dragging);
    // 40 - 28: the distance from the thumb's top to the pointer. It can only be 12 because the
    // page up brought the offset back to 0.
    EXPECT_EQ(tray.thumb_grab_offset, 12);
    EXPECT_EQ(backend_.get_capture(), window_);
    // travel = 850 - 211 - 4 = 635; (y - 26 - 12 - 2) x (3400 - 850) / 635.
    move(1435, 140, MK_LBUTTON);
    // With y 140 the thumb has moved 140 - 26 - 12 - 2 = 100 pixels, and 100 x 2550 / 635 gives
    // 401 in integer division.
    EXPECT_EQ(tray.scroll_offset, 100 * 2550 / 635);
    move(1435, 32767, MK_LBUTTON);
    // The range ends at the content height less the visible height, 3400 - 850.
    EXPECT_EQ(tray.scroll_offset, 2550);  // clamped to the range
    move(1435, -32768, MK_LBUTTON);
    EXPECT_EQ(tray.scroll_offset, 0);
    release(1435, 0);
    EXPECT_FALSE(tray.thumb_dragging);
    EXPECT_EQ(backend_.get_capture(), 0u);
    // A content that fits shows no thumb and clamps the offset to 0.
    tray.content_height = 850;
    // A right edge of 0 marks the empty rectangle that stands for no thumb.
    EXPECT_EQ(tray_scroll_thumb_rect().right, 0);
    tray.scroll_offset = 40;
    // The result tells whether the offset had to change, so the second call, with the offset
    // already at 0, returns false.
    EXPECT_TRUE(clamp_tray_scroll());
    EXPECT_EQ(tray.scroll_offset, 0);
    EXPECT_FALSE(clamp_tray_scroll());
}

TEST_F(ChromeMouse, HoverOverTheTrayNamesTheRowTheThumbOrTheListRow) {
    TrayState& tray = tray_state();
    // The rows end at 1420, which leaves the thumb at x 1435 free of them.
    tray.tray_hit_areas = {{tray_hit::panel_title, {1200, 30, 1420, 54}, 0},
                           {tray_hit::panel_title, {1200, 54, 1420, 78}, 1}};
    tray.outliner_rect = {1200, 100, 1420, 300};
    tray.outliner_line_height = 20;
    tray.content_height = 3400;
    // One number covers three sorts of target: small values for the panel rows, 100000 for the
    // thumb, and 200000 plus the row for the list. At y 145 the list row is (145 - 100) / 20 = 2,
    // hence 200002. Points on none of them give -1.
    struct Case {
        int x, y;
        std::int32_t hovered;
    } cases[] = {
        {1300, 40, 0}, {1300, 60, 1}, {1435, 50, 100000}, {1300, 100, 200000}, {1300, 145, 200002},
        {1300, 400, -1}, {1300, 10, -1},
    };
    for (const Case& c : cases) {
        move(c.x, c.y);
        EXPECT_EQ(state_.hovered_chrome, c.hovered) << c.y;
        EXPECT_EQ(chrome_input().last_client_mouse[1], c.y);
    }
    // The row is found by dividing by the line height, so 0 must not reach the division. Read as
    // 1, y 105 gives row 5.
    tray.outliner_line_height = 0;  // read as 1
    move(1300, 105);
    EXPECT_EQ(state_.hovered_chrome, 200005);
    settle();
    move(600, 400);
    EXPECT_EQ(state_.hovered_chrome, -1);
    // Both the hovered row and the remembered client point go back to -1 once the pointer is over
    // the viewport.
    EXPECT_EQ(chrome_input().last_client_mouse[0], -1);
    EXPECT_TRUE(backend_.is_invalid(window_));
    // With the left button dragging, the chrome hover stays as it was.
    tray.outliner_line_height = 20;
    // The drag flag is set directly. The move then goes over the first title row, which would
    // otherwise give 0.
    state_.left_drag = true;
    move(1300, 40, MK_LBUTTON);
    EXPECT_EQ(state_.hovered_chrome, -1);
    state_.left_drag = false;
}

TEST_F(ChromeMouse, LeavingTheClientAreaForgetsTheChromeHoverButNotTheViewportPoint) {
    with_toolbars();
    tray_state().tray_hit_areas = {{tray_hit::panel_title, {1200, 60, 1420, 84}, 0}};
    move(1300, 70);
    ASSERT_EQ(state_.hovered_chrome, 0);
    const ToolbarButton erase = button(kToolErase);
    move(mid_x(erase.rect), mid_y(erase.rect));
    ASSERT_TRUE(state_.hover_is_tool);
    // Noted after the moves and just before the pointer leaves, since last_mouse has to come
    // through that message unchanged.
    const std::array<std::int32_t, 2> reference{state_.last_mouse[0], state_.last_mouse[1]};
    settle();
    // Windows sends this message when the pointer moves over the window's frame, outside the
    // client area.
    send(WM_NCMOUSEMOVE, 0, 0);
    EXPECT_EQ(state_.hovered_chrome, -1);
    EXPECT_EQ(chrome_input().last_client_mouse, (std::array<std::int32_t, 2>{-1, -1}));
    EXPECT_FALSE(state_.hover_is_tool);
    EXPECT_TRUE(backend_.is_invalid(window_));
    EXPECT_EQ(state_.last_mouse[0], reference[0]);
    EXPECT_EQ(state_.last_mouse[1], reference[1]);
}

TEST_F(ChromeMouse, ADoubleClickOnATagRowRenamesItsTagElsewhereItClicks) {
    tray_state().tray_hit_areas = {{tray_hit::tag_row, {1200, 60, 1440, 80}, 1},
                                   {tray_hit::panel_title, {1200, 90, 1440, 110}, 9}};
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    // The dialog is scripted before the double click, because the prompt opens and closes within
    // that message. 101 is the field that the name is typed into.
    dialogs_->script([](HeadlessDialog& d) {
        d.type(101, "Outer walls");
        d.press_enter();
    });
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(1300, 70));
    EXPECT_EQ(chrome_input().current_tag, 1);
    EXPECT_TRUE(chrome_input().tags_focused);
    EXPECT_EQ(state_.document.tags[1].name, "Outer walls");
    EXPECT_EQ(state_.status_text, "Tag renamed to “Outer walls”.");
    // The rename makes one entry in the history.
    EXPECT_EQ(state_.history.size(), 1u);
    // A press in the viewport ends the rename state.
    press(600, 400);
    release(600, 400);
    EXPECT_FALSE(chrome_input().tags_focused);
    // Elsewhere in the tray the double click is a click.
    const bool tags = state_.tray_tags_open;
    // The title row carries panel 9, so the second click of the pair toggles the tags panel as a
    // single click would.
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(1300, 100));
    EXPECT_NE(state_.tray_tags_open, tags);
    // A cancelled prompt renames nothing; an empty tag list gets Layer0 first.
    dialogs_->script([](HeadlessDialog& d) { d.press_escape(); });
    state_.document.tags.clear();
    // An index past the end of the list, here of an empty one. The row that is clicked also asks
    // for tag 1, which does not exist once Layer0 is the only tag, so the current tag ends up as
    // 0.
    chrome_input().current_tag = 7;
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(1300, 70));
    ASSERT_EQ(state_.document.tags.size(), 1u);
    EXPECT_EQ(state_.document.tags[0].name, "Layer0");
    EXPECT_EQ(chrome_input().current_tag, 0);
    EXPECT_EQ(state_.status_text, "Rename tag cancelled");
    // Ctrl+Shift+R renames the current tag too.
    dialogs_->script([](HeadlessDialog& d) {
        d.type(101, "Base");
        d.press_enter();
    });
    // The modifiers have to be down when R arrives and are let go afterwards, so that they do not
    // stay pressed.
    key(VK_CONTROL);
    key(VK_SHIFT);
    tap('R');
    key(VK_SHIFT, false);
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.document.tags[0].name, "Base");
    EXPECT_EQ(state_.status_text, "Tag renamed to “Base”.");
}

// --- bad input ----------------------------------------------------------------------

TEST_F(ChromeMouse, ExtremeCoordinatesAndEmptyChromeChangeNothing) {
    // Toolbars and scene tabs are both present, so the points below can meet each part of the top
    // area.
    with_toolbars();
    add_scenes(2);
    const std::string layout = state_.toolbar_layout.to_text();
    const ToolKind tool = state_.active_tool_kind;
    const Camera camera = state_.view_camera;
    // The four corners of the signed 16-bit range that a mouse message can carry, then the client
    // area's first and last pixel, a point in the tray column and one just left of the window.
    const std::int32_t points[][2] = {{-32768, -32768}, {32767, -32768}, {-32768, 32767}, {32767, 32767},
                                      {0, 0},           {1439, 899},     {1300, 500},     {-1, 400}};
    for (const auto& p : points) {
        move(p[0], p[1]);
        // Each point goes through a whole press, drag and release, then a double click with its
        // own release, so whatever a point starts is also ended there.
        press(p[0], p[1]);
        move(p[0], p[1], MK_LBUTTON);
        release(p[0], p[1]);
        send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(p[0], p[1]));
        release(p[0], p[1]);
    }
    EXPECT_EQ(state_.toolbar_layout.to_text(), layout);
    EXPECT_EQ(state_.active_tool_kind, tool);
    EXPECT_EQ(state_.view_camera.eye, camera.eye);
    // The remaining checks make sure that no gesture is left half open: no toolbar, group button,
    // slider or thumb is still held, and the capture is free.
    EXPECT_EQ(state_.dragged_toolbar, -1);
    EXPECT_EQ(chrome_input().pressed_group_button, -1);
    EXPECT_FALSE(chrome_input().shadow_slider_drag);
    EXPECT_FALSE(tray_state().thumb_dragging);
    EXPECT_EQ(backend_.get_capture(), 0u);
}

}  // namespace
}  // namespace zelkor::testing
