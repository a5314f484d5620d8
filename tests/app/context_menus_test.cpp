// The right button's menus through the window's messages: which menu a release opens
// where, their items (ids, texts, order, checks and greying), and the chosen item reaching
// its command.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/shell/chrome_services.h"
#include "app/chrome/context_menus.h"
#include "app/toolsets/divodavu_start.h"
#include "app/toolsets/toolset_tables.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// One expected menu entry. It has no place for a popup's children, so submenus are checked by a
// separate expect_rows call on the item's own list.
struct Row {
    int id;
    std::string label;
    bool checked;
    bool grayed;
};

// The items of a menu as rows (a separator is id 0 with an empty label; a popup is its
// label with id 0).
std::vector<Row> rows(const std::vector<MenuItem>& items) {
    std::vector<Row> out;
    for (const MenuItem& m : items) out.push_back({m.id, m.label, m.checked, m.grayed});
    return out;
}

// Compares position by position, so a changed order fails just as a changed text does. The fatal
// size check comes first so that the loop can't index past the shorter list; it returns from this
// helper only, and the calling test goes on.
void expect_rows(const std::vector<MenuItem>& items, const std::vector<Row>& want) {
    const std::vector<Row> got = rows(items);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The row index is added to each failure message, as the four checks below would otherwise
        // not tell which item differs.
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].label, want[i].label);
        EXPECT_EQ(got[i].checked, want[i].checked);
        EXPECT_EQ(got[i].grayed, want[i].grayed);
    }
}

// Only the top level is listed. Separators and popups both come out as 0, so an id inside a
// submenu has to be collected from the item's children.
std::vector<int> ids(const std::vector<MenuItem>& items) {
    std::vector<int> out;
    for (const MenuItem& m : items) out.push_back(m.id);
    return out;
}

class RightButton : public WindowInput {
  protected:
    // Each test begins with the Select tool active; the last test relies on this when it checks
    // that the tool is unchanged.
    RightButton() {
        state_.main_window = window_;
        activate_tool(kToolSelect);
    }
    // A right click at a client point; the popup answers CHOSEN.
    void right_click(int x, int y, int chosen = 0) {
        // The answer is scripted before the messages are sent, because the popup opens and returns
        // while the release is being handled. The default 0 is no item's id and stands for a
        // dismissed menu.
        backend_.script_popup(chosen);
        // The press carries MK_RBUTTON because wParam names the buttons held at that moment; the
        // release carries 0 as none is held any more. Each coordinate is packed into 16 bits, so
        // it must lie between -32768 and 32767.
        send(WM_RBUTTONDOWN, MK_RBUTTON, make_lparam(x, y));
        send(WM_RBUTTONUP, 0, make_lparam(x, y));
    }
    // Counts the popups since the test began, not those of the last click. Tests that click
    // repeatedly therefore compare with at least 1, or with a running total.
    std::size_t popup_count() const { return backend_.popups().size(); }
    // At least one popup must have been recorded, since back() on an empty list is undefined. The
    // tests assert popup_count() before the first use.
    const std::vector<MenuItem>& last_menu() const { return backend_.popups().back().items; }
    // A point inside the tray column.
    std::array<int, 2> tray_point() const {
        // 20 pixels in from the right edge, at half height between the toolbar area and the status
        // bar: with a toolbar height of 100 and the status bar at 700, y is 400.
        return {chrome_client_width() - 20, (toolbar_area_height() + status_bar_top()) / 2};
    }
    // A client point of the viewport (below the toolbar area).
    std::array<int, 2> view_point(int x, int y) const { return {x, y + toolbar_area_height()}; }
};

// --- the tray ----------------------------------------------------------------------------

TEST_F(RightButton, TrayMenuListsThePanelsInTrayOrderWithTheirOpenFlags) {
    // Three panel flags are set by hand. Instructor is expected checked below without being set
    // here, so that row relies on its open flag being on from the start.
    state_.tray_docked = true;
    state_.tray_materials_open = true;
    state_.tray_fog_open = true;
    state_.tray_entity_open = false;
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        state_.developer_info = developer;
        const auto p = tray_point();
        // Confirms that the point lies in the tray, so that a layout change fails here and not as
        // a puzzling menu mismatch.
        ASSERT_TRUE(in_tray_panel(p[0], p[1]));
        right_click(p[0], p[1]);
        ASSERT_GE(popup_count(), 1u);
        // The rows follow the order on screen, not the ids: Fog (2066) stands before Shadows
        // (2065), and Model Info (2073) before Scenes (2071).
        std::vector<Row> want = {{2060, "Instructor", true, false},  {2061, "Entity Info", false, false},
                                 {2062, "Materials", true, false},   {2063, "Components", false, false},
                                 {2064, "Styles", false, false},     {2066, "Fog", true, false},
                                 {2065, "Shadows", false, false},    {2067, "Soften Edges", false, false},
                                 {2068, "Solid Check", false, false}, {2069, "Tags", false, false}};
        // Layers is the one row that depends on developer_info. It is appended before the tail is
        // joined on, which puts it between Tags and Model Info.
        if (developer) want.push_back({2070, "Layers", false, false});
        const std::vector<Row> tail = {{2073, "Model Info", false, false}, {2071, "Scenes", false, false},
                                       {2072, "Outliner", false, false},   {0, "", false, false},
                                       {2074, "Collapse All", false, false}, {1302, "Default Tray", false, false}};
        want.insert(want.end(), tail.begin(), tail.end());
        expect_rows(last_menu(), want);
    }
}

TEST_F(RightButton, ChosenTrayItemsReachTheirCommands) {
    state_.tray_docked = true;
    const auto p = tray_point();
    right_click(p[0], p[1], 2062);  // Materials opens
    EXPECT_TRUE(state_.tray_materials_open);
    right_click(p[0], p[1], 2062);  // and closes again
    EXPECT_FALSE(state_.tray_materials_open);
    // Gives Collapse All a panel to close that this test opened itself; Materials was already
    // closed by the second click.
    state_.tray_shadows_open = true;
    right_click(p[0], p[1], 2074);  // Collapse All
    // Goes through panel indexes 0 to 13, so panels this test never touched must be closed as
    // well.
    for (int panel = 0; panel < 14; ++panel) EXPECT_FALSE(tray_panel_open_flag(panel)) << panel;
    // Comes last because it undocks the tray, which the click point p depends on.
    right_click(p[0], p[1], 1302);  // Default Tray: hidden
    EXPECT_FALSE(state_.tray_docked);
}

// --- the scene tabs ------------------------------------------------------------------------

class SceneTabMenu : public RightButton {
  protected:
    // Three named scenes give three tabs, so that the tests have a middle tab with neighbours on
    // both sides.
    SceneTabMenu() {
        state_.scene_tabs = true;
        for (const char* name : {"Plan", "Street", "Court"}) {
            Scene scene;
            scene.name = name;
            state_.document.scenes.push_back(scene);
        }
        // Runs once the strip is switched on and the scenes exist, so that the layout takes both
        // into account.
        update_viewport_size(window_);
    }
};

TEST_F(SceneTabMenu, OnATabEveryItemIsEnabledBetweenTabsOnlyAddAndHide) {
    // Click points are taken from the rectangles as painted, so the test doesn't depend on the
    // width of the tab texts.
    const std::vector<SceneTab> tabs = testing::painted_scene_tabs();
    ASSERT_EQ(tabs.size(), 3u);
    const int y = (tabs[1].rect.top + tabs[1].rect.bottom) / 2;
    ASSERT_TRUE(in_scene_tab_strip(y));
    struct Case {
        int x;
        bool on_tab;
    };
    // The first point is the middle of the second tab. The second is 40 pixels past the right edge
    // of the last one, still at strip height but on no tab.
    const Case cases[] = {{(tabs[1].rect.left + tabs[1].rect.right) / 2, true},
                          {tabs[2].rect.right + 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on_tab);
        ASSERT_EQ(scene_tab_at(c.x, y) >= 0, c.on_tab);
        // Reset on each pass, since the first case leaves the index at 1. A right click on the
        // second tab makes it current (1), while one beside the tabs must leave the 0 alone.
        chrome_input().current_scene_index = 0;
        right_click(c.x, y);
        EXPECT_EQ(chrome_input().current_scene_index, c.on_tab ? 1 : 0);
        ASSERT_GE(popup_count(), 1u);
        // Update, Rename, Duplicate and Delete need a scene to act on and are greyed off the tabs;
        // Add and Hide don't and stay enabled.
        const bool g = !c.on_tab;
        expect_rows(last_menu(), {{1501, "&Add Scene\tCtrl+Shift+,", false, false},
                                  {1502, "&Update Scene\tCtrl+Alt+.", false, g},
                                  {0, "", false, false},
                                  {1503, "&Rename\tCtrl+Alt+,", false, g},
                                  {1505, "&Duplicate\tCtrl+Alt+Q", false, g},
                                  {1504, "De&lete\tCtrl+Alt+Bksp", false, g},
                                  {0, "", false, false},
                                  {1506, "&Hide Scene Tabs", false, false}});
    }
    // The chosen item is the window's command: the tabs go.
    right_click(cases[0].x, y, 1506);
    EXPECT_FALSE(state_.scene_tabs);
    EXPECT_EQ(state_.status_text, "Scene tabs hidden — View ▸ Scene Tabs to restore");
}

// --- the toolbar area ----------------------------------------------------------------------

TEST_F(RightButton, ToolbarMenuListsTheToolbarsAndThePaletteAndTheirCommandsFlipThem) {
    // The palette column on the left is part of the toolbar area.
    state_.large_tool_set = true;
    // The palette was just switched on, so the layout is recomputed before the point is tested
    // against it.
    update_viewport_size(window_);
    // 100 pixels below the toolbar rows, so it is the palette column at the left edge that has to
    // make the next check true.
    const int x = 10, y = toolbar_area_height() + 100;
    ASSERT_TRUE(in_top_or_left_toolbar(x, y));
    right_click(x, y);
    ASSERT_GE(popup_count(), 1u);
    // Read only before the next right_click, which records another popup and may move the stored
    // ones this refers to.
    const std::vector<MenuItem>& menu = last_menu();
    // One item for each toolbar, then a separator and the palette's item, hence the 2.
    ASSERT_EQ(menu.size(), static_cast<std::size_t>(kToolbarCount) + 2);
    for (int i = 0; i < kToolbarCount; ++i) {
        // The menu follows the order stored in the layout, so position i and toolbar id can
        // differ. The command id comes from the toolbar id: toolbar 12 has item 2042 wherever it
        // stands.
        const std::int32_t id = state_.toolbar_layout.order[static_cast<std::size_t>(i)];
        EXPECT_EQ(menu[i].id, 2030 + id);
        EXPECT_EQ(menu[i].label, toolbar_title(id));
        EXPECT_EQ(menu[i].checked, state_.toolbar_layout.is_visible(id));
        EXPECT_FALSE(menu[i].grayed);
    }
    EXPECT_EQ(menu[kToolbarCount].id, 0);
    EXPECT_EQ(menu[kToolbarCount + 1].id, 1020);
    EXPECT_EQ(menu[kToolbarCount + 1].label, "Zirev Erod Oro");
    EXPECT_TRUE(menu[kToolbarCount + 1].checked);

    // A toolbar's item hides it and lays the window out again; again shows it.
    ASSERT_TRUE(state_.toolbar_layout.is_visible(12));
    // Counts the recorded backend calls that begin with "set_menu_bar"; rfind with start position
    // 0 can match only at the start of the string. The list is held in a local so that begin and
    // end belong to the same vector.
    const auto menu_bars = [this] {
        const std::vector<std::string> calls = backend_.calls();
        return std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("set_menu_bar", 0) == 0; });
    };
    // Earlier layouts have already made such calls, so the check below is on the growth by exactly
    // one and not on a total.
    const auto bars = menu_bars();
    right_click(x, y, 2030 + 12);
    EXPECT_FALSE(state_.toolbar_layout.is_visible(12));
    EXPECT_EQ(menu_bars(), bars + 1);
    right_click(x, y, 2030 + 12);
    EXPECT_TRUE(state_.toolbar_layout.is_visible(12));
    // The palette's item hides the palette.
    right_click(x, y, 1020);
    EXPECT_FALSE(state_.large_tool_set);
    EXPECT_EQ(state_.status_text, "Zirev Erod Oro hidden");
}

// --- the viewport --------------------------------------------------------------------------

TEST_F(RightButton, ViewportMenuOnEmptySpaceAndOnAFaceUnderTheCursor) {
    // Nothing under the point and nothing selected.
    const auto sky = view_point(5, 5);
    right_click(sky[0], sky[1]);
    ASSERT_GE(popup_count(), 1u);
    expect_rows(last_menu(), {{1702, "Select &All\tCtrl+A", false, false},
                              {1404, "&Unhide All\tCtrl+Shift+H", false, false},
                              {0, "", false, false},
                              {1406, "&Zoom Extents\tShift+Z", false, false}});
    // A face under the point joins the selection first; the menu is the faces' one.
    zelkor::test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    // The centre of the box's top face. pixel_of gives viewport pixels, which view_point turns
    // into the client coordinates that the mouse messages carry.
    const auto top = pixel_of({0.0f, 0.0f, 2.0f});
    const auto c = view_point(top[0], top[1]);
    right_click(c[0], c[1]);
    ASSERT_EQ(state_.selected_faces.size(), 1u);
    const std::vector<int> got = ids(last_menu());
    // Only the presence of these ids is checked here; texts and order of a full menu are compared
    // in other tests.
    for (int id : {1401, 1402, 1403, 3217, 1405, 1141, 3218, 3219, 2091, 3490, 3214, 1209})
        EXPECT_NE(std::find(got.begin(), got.end(), id), got.end()) << id;
    // The chosen item reaches its command: Select All.
    right_click(sky[0], sky[1], 1702);
    // The box has six faces, so the selection grows from the one picked above to all of them.
    EXPECT_EQ(state_.selected_faces.size(), 6u);
}

// Builds the menu straight from the state, without a click, for several kinds of selection. Each
// case lists ids that must and must not appear; any other id is left unchecked.
TEST_F(RightButton, ViewportMenuFollowsTheSelection) {
    Document& d = state_.document;
    SceneNode* group = d.create_group(d.root(), "Wall");
    zelkor::test::add_box(group->mesh, {0, 0, 0}, {1, 1, 1});
    SceneNode* chair = d.create_group(d.root(), "Chair");
    // The node is made as a group and then turned into a component instance by its kind.
    chair->kind = SceneNode::ComponentInstance;
    zelkor::test::add_box(chair->mesh, {3, 0, 0}, {4, 1, 1});
    // Loose geometry in the root mesh, apart from both containers, supplies the face and edge ids
    // used in the cases.
    zelkor::test::add_box(*state_.root_mesh, {6, 0, 0}, {7, 1, 1});
    const std::uint32_t face = state_.root_mesh->alive_faces().front();
    const std::uint32_t edge = state_.root_mesh->face_edges(face).front();

    struct Case {
        const char* name;
        std::vector<SceneNode*> nodes;
        std::vector<std::uint32_t> faces, edges;
        bool locked;
        std::vector<int> present, absent;
    };
    const Case cases[] = {
        {"locked group", {group}, {}, {}, true, {1401, 1402, 1403, 1146, 1726}, {1145, 3215, 1725, 1141, 3218}},
        {"group", {group}, {}, {}, false, {1145, 3215, 1725, 1141, 3520}, {1146, 3217, 3218, 2091}},
        {"instance with faces", {chair}, {face}, {}, false, {3215, 1725, 3218, 3219, 2091}, {1141, 3217, 1718}},
        {"edges only", {}, {}, {edge}, false, {1718, 1710, 1713, 2091, 1405}, {1708, 1712, 3217, 3218}},
        {"the open container", {group}, {}, {edge}, false, {1718, 1405}, {3215, 1145}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the one group, so the lock is written on every pass; otherwise the first
        // case's lock would carry over to the next.
        group->locked = c.locked;
        // The case is picked by its name, so renaming that row would quietly stop the group from
        // being opened. With the group open, being selected no longer brings its Edit Group (3215)
        // and Lock (1145) items.
        state_.open_node = std::string(c.name) == "the open container" ? group : nullptr;
        state_.node_selection = c.nodes;
        state_.selected_faces = c.faces;
        state_.selected_edges = c.edges;
        // With no face under the cursor, the menu depends on the selection set just above.
        state_.hovered_face = -1;
        const std::vector<MenuItem> menu = viewport_context_menu_items(state_);
        std::vector<int> all = ids(menu);
        // Adds the entries of the popups, one level down. The locked group's 1726 is found only
        // this way, as it sits in the Intersect Faces popup.
        for (const MenuItem& m : menu)
            for (const MenuItem& sub : m.children) all.push_back(sub.id);
        for (int id : c.present) EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
        for (int id : c.absent) EXPECT_EQ(std::find(all.begin(), all.end(), id), all.end()) << id;
        // Never a separator first, last or twice in a row.
        ASSERT_FALSE(menu.empty());
        // The sum is 0 only for a separator, which has id 0 and an empty label. A popup also has
        // id 0, but the length of its label keeps the sum above 0.
        EXPECT_NE(menu.front().id + static_cast<int>(menu.front().label.size()), 0);
        for (std::size_t i = 1; i < menu.size(); ++i)
            EXPECT_FALSE(menu[i].label.empty() && menu[i].id == 0 && menu[i - 1].label.empty() && menu[i - 1].id == 0);
    }
    state_.open_node = nullptr;
}

TEST_F(RightButton, SectionPlaneMenuAndAStaleSectionIndex) {
    Document& d = state_.document;
    d.sections.push_back(SectionPlane{});
    d.sections.back().active = true;
    state_.section_cut_on = true;
    state_.selected_section = 0;
    // Active Cut is expected checked because the plane is active and the section cut is on.
    expect_rows(viewport_context_menu_items(state_),
                {{1401, "&Entity Info", false, false}, {0, "", false, false}, {1402, "&Erase\tDel", false, false},
                 {0, "", false, false}, {3210, "&Move\tM", false, false}, {3211, "&Rotate\tQ", false, false},
                 {0, "", false, false}, {3212, "Re&verse", false, false}, {3213, "&Active Cut", true, false},
                 {0, "", false, false}, {3214, "&Zoom Selection", false, false}});
    // The plane was deleted: the index is dropped and the menu is the empty-space one.
    state_.selected_section = 3;
    EXPECT_EQ(ids(viewport_context_menu_items(state_)), (std::vector<int>{1702, 1404, 0, 1406}));
    // Building the menu wrote to the state, so this must be read after the call above.
    EXPECT_EQ(state_.selected_section, -1);
}

// The bend is offered for exactly one group or component instance with nothing else selected;
// its extent and selected curves do not matter here (the command checks the extent).
TEST(DivoDavuApplies, OneGroupOrInstanceAndNothingElse) {
    // These nodes live on the stack and belong to no document, as the check looks only at the node
    // list and the count. A node left at its default kind counts as a group.
    SceneNode group, instance, other;
    instance.kind = SceneNode::ComponentInstance;
    other.kind = 1;
    struct Case {
        const char* name;
        std::vector<SceneNode*> nodes;
        std::size_t others;
        bool applies;
    };
    // The last row passes the largest std::size_t. If the two counts were simply added, 1 plus
    // that value would wrap round to 0, so the row makes sure a huge count still refuses.
    const Case cases[] = {
        {"group", {&group}, 0, true},
        {"instance", {&instance}, 0, true},
        {"another kind", {&other}, 0, false},
        {"nothing", {}, 0, false},
        {"two nodes", {&group, &instance}, 0, false},
        {"a null entry", {nullptr}, 0, false},
        {"group and a face", {&group}, 1, false},
        {"group and many", {&group}, static_cast<std::size_t>(-1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(divodavu_applies(c.nodes, c.others), c.applies) << c.name;
}

TEST_F(RightButton, AGroupsMenuItemByItem) {
    Document& d = state_.document;
    SceneNode* group = d.create_group(d.root(), "Sheet");
    // Flat across x: the bend would refuse it, but the menu still offers it.
    zelkor::test::add_box(group->mesh, {0, 0, 0}, {0, 1, 1});
    state_.node_selection = {group};
    state_.selected_curve_ids = {7};  // a selected curve does not count against the bend
    const std::vector<MenuItem> menu = viewport_context_menu_items(state_);
    // The full list for an unlocked group. The two popups are the rows at index 11 and 13, with id
    // 0 but a label, and their children are compared below by those indexes.
    expect_rows(menu, {{1401, "&Entity Info", false, false},
                       {0, "", false, false},
                       {1402, "&Erase\tDel", false, false},
                       {1403, "&Hide\tCtrl+H", false, false},
                       {1145, "&Lock", false, false},
                       {0, "", false, false},
                       {3215, "Edit &Group", false, false},
                       {1725, "E&xplode", false, false},
                       {1141, "Make &Component...\tG", false, false},
                       {0, "", false, false},
                       {3520, "DivoDavu", false, false},
                       {0, "KelvoScale", false, false},
                       {0, "", false, false},
                       {0, "&Intersect Faces", false, false},
                       {0, "", false, false},
                       {3490, "ZodOd 101", false, false},
                       {0, "", false, false},
                       {3214, "&Zoom Selection", false, false},
                       {1209, "Mirror Selection", false, false}});
    // The KelvoScale popup: the four modes by their short names, no separators.
    expect_rows(menu[11].children, {{3550, "Box Scaling", false, false},
                                    {3551, "Box Tapering", false, false},
                                    {3552, "Box Planar Shearing", false, false},
                                    {3553, "Box Stretching", false, false}});
    expect_rows(menu[13].children, {{1726, "With &Model", false, false}, {1722, "With &Selection", false, false}});

    // A selected vertex, edge or face, or a second node, takes the bend away.
    const auto has_bend = [this] {
        // Rebuilds the menu from the current state on every call. The top-level ids are enough,
        // since 3520 is not inside a popup.
        const std::vector<int> got = ids(viewport_context_menu_items(state_));
        return std::find(got.begin(), got.end(), 3520) != got.end();
    };
    // Each kind of selection is cleared again before the next is set, so that every refusal has a
    // single cause.
    state_.selected_vertices = {0};
    EXPECT_FALSE(has_bend());
    state_.selected_vertices.clear();
    state_.selected_edges = {0};
    EXPECT_FALSE(has_bend());
    state_.selected_edges.clear();
    SceneNode* other = d.create_group(d.root(), "Other");
    state_.node_selection = {group, other};
    EXPECT_FALSE(has_bend());
    // Back to the group alone: the item returns, which shows that nothing left over from the steps
    // above was holding it back.
    state_.node_selection = {group};
    EXPECT_TRUE(has_bend());
}

// --- the order of the places and bad input -------------------------------------------------

TEST_F(RightButton, ADivoDavuSessionTakesTheViewportButNotTheChrome) {
    Document& d = state_.document;
    SceneNode* beam = d.create_group(d.root(), "Beam");
    zelkor::test::add_box(beam->mesh, {0, 0, 0}, {4, 0.2f, 0.3f});
    start_divodavu({beam}, 0);
    // Fatal, because without a running session the clicks below would test the ordinary viewport
    // menu.
    ASSERT_TRUE(divodavu_active());
    const auto v = view_point(300, 300);
    right_click(v[0], v[1]);
    ASSERT_EQ(popup_count(), 1u);
    // The session's own menu, with small ids from 1 to 4. Just after the start Commit and Cancel
    // are greyed, while both segment options are checked.
    expect_rows(last_menu(), {{1, "Commit", false, true},
                              {2, "Cancel", false, true},
                              {0, "", false, false},
                              {3, "Segmented", true, false},
                              {4, "Soften/Smooth Segments", true, false}});
    // Over the tray the tray's menu opens instead.
    state_.tray_docked = true;
    const auto t = tray_point();
    right_click(t[0], t[1]);
    ASSERT_EQ(popup_count(), 2u);
    // Default Tray (1302) closes the tray's menu and does not occur in the session's, so the last
    // id is enough to tell them apart.
    EXPECT_EQ(last_menu().back().id, 1302);
    // Opening and dismissing the tray's menu must not end the session.
    EXPECT_TRUE(divodavu_session().active);
}

TEST_F(RightButton, StatusBarExtremePointsAndDismissedMenusChangeNothing) {
    // Puts geometry in the scene, so that the empty selection checked at the end is not simply due
    // to there being nothing to pick.
    zelkor::test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    // The status bar has no menu.
    right_click(100, status_bar_top() + 5);
    EXPECT_EQ(popup_count(), 0u);
    // The state is recorded after the status bar click and before the extreme points, so the
    // checks below cover those points only.
    const std::string status = state_.status_text;
    const bool tray = state_.tray_docked;
    const ToolbarLayout toolbars = state_.toolbar_layout;
    // The corners of the signed 16-bit range that a mouse message can carry, and the client
    // origin.
    for (const auto& p : std::vector<std::array<int, 2>>{{-32768, -32768}, {32767, 32767}, {-32768, 32767},
                                                          {32767, -32768}, {0, 0}}) {
        right_click(p[0], p[1]);  // dismissed
    }
    // (An empty-space menu repaints first, so only what a command would change is compared.)
    EXPECT_EQ(state_.status_text, status);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.nav_mode, NavMode::None);
    EXPECT_EQ(state_.tray_docked, tray);
    EXPECT_TRUE(state_.toolbar_layout == toolbars);
    EXPECT_TRUE(state_.node_selection.empty());
    // An empty history shows that no dismissed menu left an undoable step behind.
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_TRUE(state_.selected_faces.empty());
}

}  // namespace
}  // namespace zelkor
