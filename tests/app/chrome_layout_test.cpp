// Where the chrome sits in the client area and which part of it a point lies in.
#include "app/chrome/chrome_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/chrome_services.h"
#include "app/chrome/toolbar_buttons.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// One button per toolbar whose placed width is the toolbar's width at scale 1.
std::vector<ToolbarButton> one_button_toolbars(std::int32_t kind) {
    static const int kWidths[16] = {180, 228, 117, 154, 117, 80, 265, 228, 154, 80, 191, 117, 43, 154, 265, 43};
    if (kind < 0 || kind >= 16) return {};
    ToolbarButton b;
    b.tool_kind = kind;
    b.rect = {0, 6, kWidths[kind] - 11, 38};
    return {b};
}

class ChromeLayout : public WindowInput {
  protected:
    ~ChromeLayout() override { set_toolbar_buttons_source(nullptr); }
    void relayout() { backend_.resize_client(window_, 1440, 900); }
    void add_scenes(int n) {
        for (int i = 0; i < n; ++i) {
            Scene scene;
            scene.name = i == 1 ? "" : "View " + std::to_string(i);
            state_.document.scenes.push_back(scene);
        }
    }
};

// Which hit tests claim a point; a point none claims belongs to the viewport.
struct Where {
    int x, y;
    bool toolbars, status, tray, tabs;
};

void expect_regions(const std::vector<Where>& table) {
    for (const Where& w : table) {
        EXPECT_EQ(in_top_or_left_toolbar(w.x, w.y), w.toolbars) << w.x << "," << w.y;
        EXPECT_EQ(in_status_bar(w.y), w.status) << w.x << "," << w.y;
        EXPECT_EQ(in_tray_panel(w.x, w.y), w.tray) << w.x << "," << w.y;
        EXPECT_EQ(in_scene_tab_strip(w.y), w.tabs) << w.x << "," << w.y;
    }
}

TEST_F(ChromeLayout, TheDockedTrayTakesItsColumnFromTheViewport) {
    // 1440 x 900: the tray's 240 on the right, the 24-pixel status bar below.
    EXPECT_EQ(state_.view_width, 1200);
    EXPECT_EQ(state_.view_height, 876);
    EXPECT_EQ(chrome_client_width(), 1440);
    const gui::Rect tray = tray_rect();
    EXPECT_EQ(tray.left, 1200);
    EXPECT_EQ(tray.top, 0);
    EXPECT_EQ(tray.right, 1440);
    EXPECT_EQ(tray.bottom, 876);
    EXPECT_EQ(tray_content_rect().top, 26);
    expect_regions({
        {0, 0, false, false, false, false},
        {1199, 875, false, false, false, false},
        {1200, 0, false, false, true, false},
        {1439, 875, false, false, true, false},
        {1200, 876, false, true, false, false},
        {0, 876, false, true, false, false},
        {1439, 899, false, true, false, false},
        {600, -1, true, false, false, false},
        // Signed 16-bit extremes of a captured drag.
        {-32768, -32768, true, false, false, false},
        {32767, 32767, false, true, false, false},
        {32767, 400, false, false, false, false},
    });
    // Clicks right of the viewport no longer reach it.
    EXPECT_FALSE(inside_viewport(client_to_viewport(1200, 400)));
    EXPECT_TRUE(inside_viewport(client_to_viewport(1199, 400)));
}

TEST_F(ChromeLayout, PaletteSceneTabsAndAHiddenTrayMoveTheBorders) {
    state_.large_tool_set = true;
    state_.tray_docked = false;
    add_scenes(2);
    relayout();
    // 23 for the tab band, 48 for the palette, no tray.
    EXPECT_EQ(toolbar_area_height(), 23);
    EXPECT_EQ(state_.view_width, 1440 - 48);
    EXPECT_EQ(state_.view_height, 900 - 24 - 23);
    EXPECT_EQ(status_bar_top(), 876);
    EXPECT_EQ(tray_rect().right, 0);
    expect_regions({
        {700, 0, true, false, false, true},
        {700, 22, true, false, false, true},
        {700, 23, false, false, false, false},
        {47, 23, true, false, false, false},
        {47, 875, true, false, false, false},
        {48, 875, false, false, false, false},
        {47, 876, false, true, false, false},
        {1439, 400, false, false, false, false},
    });
    const auto v = client_to_viewport(48 + 10, 23 + 5);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 5);
    // A middle press on the palette or the tray column turns no view.
    for (const auto& at : {std::array<int, 2>{20, 400}, std::array<int, 2>{700, 10}}) {
        send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(at[0], at[1]));
        EXPECT_FALSE(state_.middle_drag) << at[0] << "," << at[1];
        send(WM_MBUTTONUP, 0, make_lparam(at[0], at[1]));
    }
    send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(700, 400));
    EXPECT_TRUE(state_.middle_drag);
    send(WM_MBUTTONUP, 0, make_lparam(700, 400));
    // Hiding the tabs gives the band back to the viewport, and the tabs the last paint placed
    // are found no more, before the next paint too.
    ASSERT_FALSE(painted_scene_tabs().empty());
    EXPECT_EQ(scene_tab_at(20, 10), 0);
    state_.scene_tabs = false;
    relayout();
    EXPECT_EQ(toolbar_area_height(), 0);
    EXPECT_FALSE(in_scene_tab_strip(5));
    EXPECT_EQ(scene_tab_at(20, 10), -1);
}

TEST_F(ChromeLayout, ToolbarsWrapIntoRowsThatMakeTheBand) {
    EXPECT_TRUE(toolbar_rows_layout().empty());  // the window draws no toolbars yet
    set_toolbar_buttons_source(one_button_toolbars);
    backend_.resize_client(window_, 1424, 900);
    ASSERT_EQ(chrome_client_width(), 1424);
    struct Placed {
        std::int32_t kind, row, x;
    } expected[] = {{0, 0, 0},     {1, 0, 194},   {2, 0, 436},   {3, 0, 567}, {6, 0, 735},
                    {11, 0, 1014}, {12, 0, 1145}, {13, 0, 1202}, {14, 1, 0},  {15, 1, 279}};
    const std::vector<ToolbarPlacement> rows = toolbar_rows_layout();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].kind) << i;
        EXPECT_EQ(rows[i].row, expected[i].row) << i;
        EXPECT_EQ(rows[i].x, expected[i].x) << i;
    }
    EXPECT_EQ(toolbar_area_height(), 88);
    EXPECT_EQ(state_.view_height, 900 - 24 - 88);
    // The rows follow a change of visibility and of the window's width.
    state_.toolbar_layout.set_visible(1, false);
    EXPECT_EQ(toolbar_rows_layout()[1].id, 2);
    EXPECT_EQ(toolbar_rows_layout()[1].x, 194);
    state_.toolbar_layout.set_visible(1, true);
    backend_.resize_client(window_, 3000, 900);
    EXPECT_EQ(toolbar_area_height(), 44);
    backend_.resize_client(window_, 1424, 900);
    add_scenes(1);
    EXPECT_EQ(toolbar_area_height(), 88 + 23);
    expect_regions({
        {700, 87, true, false, false, false},
        {700, 88, true, false, false, true},
        {700, 110, true, false, false, true},
    });
}

TEST_F(ChromeLayout, SizesScaleEachLengthOnItsOwn) {
    g_ui_scale = 1.5f;
    state_.large_tool_set = true;
    add_scenes(1);
    relayout();
    EXPECT_EQ(palette_width(), 72);
    EXPECT_EQ(tray_width(), 360);
    EXPECT_EQ(status_bar_height(), 36);
    EXPECT_EQ(toolbar_area_height(), 35);  // lround(34.5)
    EXPECT_EQ(state_.view_width, 1440 - 72 - 360);
    EXPECT_EQ(state_.view_height, 900 - 36 - 35);
    EXPECT_EQ(tray_content_rect().top, 35 + 39);
    g_ui_scale = 1.0f;
}

TEST_F(ChromeLayout, AtScaleOneAndAHalfTwoRowsAndTheTabsMakeTheTopArea) {
    struct Scale {
        Scale() { g_ui_scale = 1.5f; }
        ~Scale() { g_ui_scale = 1.0f; }
    } scale;
    state_.large_tool_set = true;
    add_scenes(1);
    set_toolbar_buttons_source(one_button_toolbars);
    // A width at which the toolbars wrap into exactly two rows.
    std::int32_t rows = 0;
    for (std::int32_t w = 1200; w <= 4000 && rows != 2; w += 8) {
        backend_.resize_client(window_, w, 900);
        rows = 0;
        for (const ToolbarPlacement& r : toolbar_rows_layout()) rows = std::max(rows, r.row + 1);
    }
    ASSERT_EQ(rows, 2);
    // 66 per row (44 x 1.5) and 35 for the tabs (23 x 1.5 = 34.5, rounded), each rounded on
    // its own: the tab strip covers 132 to 166 and the viewport starts at 167.
    EXPECT_EQ(toolbar_area_height(), 167);
    const std::int32_t bottom = status_bar_top();
    EXPECT_EQ(bottom, 167 + state_.view_height);
    expect_regions({
        {400, 131, true, false, false, false},
        {400, 132, true, false, false, true},
        {400, 166, true, false, false, true},
        {400, 167, false, false, false, false},
        // The palette column is 72 wide (48 x 1.5) down to the status bar.
        {71, 167, true, false, false, false},
        {71, bottom - 1, true, false, false, false},
        {72, bottom - 1, false, false, false, false},
        {71, bottom, false, true, false, false},
    });
}

TEST_F(ChromeLayout, SceneTabsAreLaidOutLeftToRightUntilOneDoesNotFit) {
    auto measure = [](const std::string& s) { return static_cast<std::int32_t>(s.size()) * 10; };
    // "A" is lifted to 58, a 30-letter label capped at 190, 2 apart from x = 9.
    const std::vector<SceneTab> tabs = scene_tab_layout({"A", std::string(30, 'x'), "Hall"}, 0, 1440, measure);
    ASSERT_EQ(tabs.size(), 3u);
    struct Row {
        int left, right;
    } rows[] = {{9, 67}, {69, 259}, {261, 325}};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i].rect.left, rows[i].left) << i;
        EXPECT_EQ(tabs[i].rect.right, rows[i].right) << i;
        EXPECT_EQ(tabs[i].rect.top, 4);
        EXPECT_EQ(tabs[i].rect.bottom, 19);
        EXPECT_EQ(tabs[i].scene, static_cast<std::int32_t>(i));
    }
    // The first tab that would pass W - 6 ends the row; a narrower later one is not shown.
    const std::vector<std::string> labels = {std::string(20, 'a'), std::string(20, 'b'), "c"};
    EXPECT_EQ(scene_tab_layout(labels, 0, 380, measure).size(), 1u);
    EXPECT_EQ(scene_tab_layout(labels, 0, 400, measure).size(), 2u);  // ends exactly at 394
    EXPECT_EQ(scene_tab_layout(labels, 0, 461, measure).size(), 3u);
    EXPECT_TRUE(scene_tab_layout({}, 0, 1440, measure).empty());
    EXPECT_EQ(scene_tab_label("", 2), "Scene 3");
    EXPECT_EQ(scene_tab_label("Garden", 0), "Garden");
}

TEST_F(ChromeLayout, SceneTabAtFindsTheTabUnderThePoint) {
    EXPECT_EQ(scene_tab_at(20, 10), -1);  // no scenes: no band
    add_scenes(3);
    relayout();
    const std::vector<SceneTab> tabs = painted_scene_tabs();
    ASSERT_EQ(tabs.size(), 3u);
    for (const SceneTab& t : tabs) {
        EXPECT_EQ(scene_tab_at((t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2), t.scene);
        EXPECT_EQ(scene_tab_at(t.rect.left, t.rect.top), t.scene);
        EXPECT_EQ(scene_tab_at(t.rect.right, t.rect.top), -1);  // the gap after the tab
        EXPECT_EQ(scene_tab_at(t.rect.left, t.rect.top - 1), -1);  // the band above the tab
    }
    EXPECT_EQ(scene_tab_at(tabs.back().rect.right + 40, 10), -1);
    EXPECT_EQ(scene_tab_at(tabs[0].rect.left + 2, 30), -1);  // the viewport
}

}  // namespace
}  // namespace zelkor::testing
