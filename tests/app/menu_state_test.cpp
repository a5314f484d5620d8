// The menu bar on the main window: marks, greyed items and labels set as a popup opens
// (WM_INITMENUPOPUP), the recent files of the File menu, the workspace switch, and the
// wall style library that each build reloads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/actions/plan_view.h"
#include "app/actions/tool_switching.h"
#include "app/commands/file_menu_handlers.h"
#include "app/chrome/menu_bar.h"
#include "app/chrome/menu_state.h"
#include "app/document/settings_store.h"
#include "core/commands/command.h"
#include "tools/wall_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// A command that changes nothing but carries a label.
class Labelled : public Command {
  public:
    // The text is moved in, so a test can pass a very long or malformed label at no extra cost.
    explicit Labelled(std::string text) : text_(std::move(text)) {}
    std::string label() const override { return text_; }
    // Undo and redo do nothing because the tests look only at which label the history offers, not
    // at any change to the model.
    void redo() override {}
    void undo() override {}

  private:
    std::string text_;
};

// Builds a real bar over a test window. A test writes the application state directly, then opens a
// popup, since the marks, greying and labels are worked out at that moment. What it reads back is
// a copy of the bar as it stood then, so each later state change needs another opening.
class MenuBarWindow : public WindowInput {
  protected:
    MenuBarWindow() {
        state_.main_window = window_;
        // The path is kept as a member so that a test can rewrite or delete the file and then
        // build the bar again from it.
        styles_file_ = root_ / "wall_styles.json";
        write_styles({"A", "B", "C"});
        EXPECT_TRUE(backend_.set_menu_bar(window_, create_menu_bar(styles_file_.string())));
    }
    void write_styles(const std::vector<std::string>& names) {
        // Opening the stream truncates the file, so a second call replaces the whole library. The
        // stream closes on return, so the text is on disk before the next build reads it.
        std::ofstream out(styles_file_);
        out << "{\"styles\": [";
        // Each name serves as both id and name and goes in unescaped, so it must hold no quote or
        // backslash. One layer is enough to make a style.
        for (std::size_t i = 0; i < names.size(); ++i)
            out << (i ? "," : "") << "{\"id\": \"" << names[i] << "\", \"name\": \"" << names[i]
                << "\", \"layers\": [{\"id\": \"l\", \"thickness\": 0.1}]}";
        out << "]}";
    }
    // Opens the popup at PATH as the bar does and returns the bar as it then reads.
    std::vector<MenuItem> open(const std::vector<std::string>& path) {
        // The path uses the shown words without '&' or shortcut, for example "Edit" then "Align".
        // A zero handle means no such popup; the check is not fatal, so the bar is still returned.
        EXPECT_NE(backend_.open_menu_popup(window_, path), 0u);
        return backend_.menu_bar_items(window_);
    }
    // Depth-first search for a command. The result points into the vector passed in, so that
    // vector must outlive it.
    static const MenuItem* find(const std::vector<MenuItem>& items, int id) {
        for (const MenuItem& m : items) {
            // Only items without children match. A popup is searched through but never returned,
            // even when the id is the one it carries.
            if (m.children.empty() && m.id == id) return &m;
            if (const MenuItem* f = find(m.children, id)) return f;
        }
        return nullptr;
    }
    // The bar is kept while its item is read (the item lives in it).
    bool checked(const std::vector<std::string>& path, int id) {
        const std::vector<MenuItem> bar = open(path);
        const MenuItem* m = find(bar, id);
        // A missing item fails the test here and then reads as unchecked, so the false half of a
        // check cannot pass by its absence.
        EXPECT_NE(m, nullptr) << id;
        return m && m->checked;
    }
    bool grayed(const std::vector<std::string>& path, int id) {
        const std::vector<MenuItem> bar = open(path);
        const MenuItem* m = find(bar, id);
        EXPECT_NE(m, nullptr) << id;
        return m && m->grayed;
    }
    // Compares the raw label, marker included, so callers pass "&Window" where open() takes
    // "Window".
    const MenuItem& top(const std::vector<MenuItem>& bar, const std::string& label) {
        for (const MenuItem& m : bar)
            if (m.label == label) return m;
        // Static so that the returned reference stays valid when nothing matches; the caller then
        // sees an item with no children.
        static const MenuItem none;
        ADD_FAILURE() << label;
        return none;
    }
    std::filesystem::path styles_file_;
};

TEST_F(MenuBarWindow, CheckMarksFollowTheStateEachTimeAPopupOpens) {
    struct Case {
        std::vector<std::string> path;
        int id;
        // Puts the state into the form that should check the item (true) or uncheck it (false).
        std::function<void(bool)> set;
    };
    AppState& s = state_;
    WindowInputState& in = input_state();
    // Several rows use near misses to pin the comparison. Fonts match by exact case. The
    // transition item 1511 is checked at 1.0005 s but not at 1.002 s, and the delay item 1514 at
    // -0.0005 s but not at 0.0015 s, so times are matched within a small tolerance and not by
    // equality.
    const Case cases[] = {
        {{"View"}, 1008, [&](bool on) { s.beauty = on; }},
        {{"View"}, 1009, [&](bool on) { s.ssaa = on ? 2 : 1; }},
        {{"View"}, 2023, [&](bool on) { s.xray = on; }},
        {{"View"}, 2050, [&](bool on) { s.depth_cue = on; }},
        {{"View"}, 3301, [&](bool on) { s.fog = on ? 0.3f : 0.0f; }},
        {{"View"}, 1025, [&](bool on) { s.gl_enabled = on; }},
        {{"View"}, 1023, [&](bool on) { s.scene_tabs = on; }},
        {{"View"}, 1036, [&](bool on) { plan_state().plan_view = on; }},
        {{"View"}, 3309, [&](bool on) { s.section_planes_shown = on; }},
        {{"Edit", "Align"}, 1934, [&](bool on) { s.align_axis = on ? 1 : 0; }},
        {{"Camera"}, 1609, [&](bool on) { s.view_camera.ortho = on; }},
        {{"Camera"}, 1615, [&](bool on) { in.two_point_perspective = on; }},
        {{"Camera"}, 1618, [&](bool on) { in.walk_mode = on; }},
        {{"Tools"}, 1643, [&](bool on) { s.text3d_font = on ? "Courier New" : "courier new"; }},
        {{"Tools", "3D Text Font"}, 1640, [&](bool on) { s.text3d_font = on ? "Arial" : "arial"; }},
        {{"Tools", "3D Text Align"}, 1647, [&](bool on) { s.text3d_align = on ? 2 : 1; }},
        {{"Tools"}, 1649, [&](bool on) { in.text3d_extruded = on; }},
        {{"Window"}, 1508, [&](bool on) { s.scene_loop = on; }},
        {{"Window"}, 1511, [&](bool on) { s.scene_transition_s = on ? 1.0005f : 1.002f; }},
        {{"Window"}, 1514, [&](bool on) { s.scene_delay_s = on ? -0.0005f : 0.0015f; }},
        {{"Window"}, 1302, [&](bool on) { s.tray_docked = on; }},
        {{"Window", "Workspace"}, 1962, [&](bool on) { s.workspace = static_cast<Workspace>(on ? 2 : 1); }},
        {{"Help"}, 1043, [&](bool on) { update_settings().report_crashes = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // On comes before off for the same item, which shows that an opening clears an old mark as
        // well as setting a new one.
        c.set(true);
        EXPECT_TRUE(checked(c.path, c.id));
        c.set(false);
        EXPECT_FALSE(checked(c.path, c.id));
    }
}

TEST_F(MenuBarWindow, GroupsOfMarksCheckOneItemOrNone) {
    // Perspective is checked only while neither parallel nor two-point is on.
    state_.view_camera.ortho = false;
    EXPECT_TRUE(checked({"Camera"}, 1610));
    // Ortho is still false, so the lost mark can come only from two-point perspective.
    input_state().two_point_perspective = true;
    EXPECT_FALSE(checked({"Camera"}, 1610));
    // A transition of 1.002 s is none of the four; 2 s is the third.
    state_.scene_transition_s = 1.002f;
    std::vector<MenuItem> bar = open({"Window"});
    for (int id = 1510; id <= 1513; ++id) EXPECT_FALSE(find(bar, id)->checked) << id;
    state_.scene_transition_s = 2.0f;
    // The bar is read again because the earlier copy still holds the marks for 1.002 s.
    bar = open({"Window"});
    EXPECT_TRUE(find(bar, 1512)->checked);
    EXPECT_FALSE(find(bar, 1511)->checked);
    // A font spelled in lower case checks no font; a workspace outside 0-3 no workspace.
    state_.text3d_font = "tahoma";
    // The cast makes a value that no menu command gives; the marks must cope with it by checking
    // nothing.
    state_.workspace = static_cast<Workspace>(-1);
    bar = open({"Tools"});
    for (int id = 1640; id <= 1644; ++id) EXPECT_FALSE(find(bar, id)->checked) << id;
    bar = open({"Window"});
    for (int id = 1960; id <= 1963; ++id) EXPECT_FALSE(find(bar, id)->checked) << id;
    // The alignment axis checks its one item of the three.
    for (std::int32_t axis = 0; axis < 3; ++axis) {
        state_.align_axis = axis;
        bar = open({"Edit", "Align"});
        // With axis 1, 1934 - 1933 = 1 is checked, while 1933 gives 0 and 1935 gives 2, so both
        // stay clear.
        for (int id = 1933; id <= 1935; ++id) EXPECT_EQ(find(bar, id)->checked, id - 1933 == axis) << id;
    }
}

TEST_F(MenuBarWindow, OpeningAPopupSetsMarksWithoutRunningTheirCommands) {
    // One mode on and one off, so a command run by mistake would show in either direction.
    state_.xray = true;
    state_.beauty = false;
    open({"View"});
    open({"View"});
    EXPECT_TRUE(state_.xray);
    EXPECT_FALSE(state_.beauty);
    // Reads the bar without opening it again, so this is the mark that the second opening left.
    EXPECT_TRUE(find(backend_.menu_bar_items(window_), 2023)->checked);
}

TEST_F(MenuBarWindow, ItemsAreGreyedWhileTheyHaveNothingToActOn) {
    // Nothing selected, no clipboard, no history of views, no section plane, no open context.
    std::vector<MenuItem> bar = open({"Edit"});
    // This list is checked again below once a face is selected; 1137, 1138 and 1143 are then left
    // out, as that test says nothing of them.
    for (int id : {1701, 1703, 1705, 1707, 1141, 1135, 1136, 1137, 1138, 1725, 1143})
        EXPECT_TRUE(find(bar, id)->grayed) << id;
    // 1702 works without a selection, so it stays enabled even here.
    EXPECT_FALSE(find(bar, 1702)->grayed);
    bar = open({"Camera"});
    EXPECT_TRUE(find(bar, 1608)->grayed);
    EXPECT_TRUE(find(bar, 1612)->grayed);
    EXPECT_TRUE(grayed({"Tools"}, 1624));

    // A selected face enables the selection commands and the face commands.
    state_.selected_faces = {0};
    bar = open({"Edit"});
    for (int id : {1701, 1703, 1705, 1707, 1141, 1135, 1136}) EXPECT_FALSE(find(bar, id)->grayed) << id;
    EXPECT_TRUE(find(bar, 1725)->grayed);  // Explode wants a node
    // A selected edge alone enables Delete but not Cut.
    state_.selected_faces.clear();
    state_.selected_edges = {3};
    bar = open({"Edit"});
    EXPECT_FALSE(find(bar, 1701)->grayed);
    EXPECT_TRUE(find(bar, 1135)->grayed);

    // A previous view enables Previous only.
    input_state().previous_views.emplace_back();
    bar = open({"Camera"});
    EXPECT_FALSE(find(bar, 1608)->grayed);
    EXPECT_TRUE(find(bar, 1612)->grayed);

    // The GPU item is greyed while the GPU viewport cannot run here.
    state_.gl_failed = true;
    // Each call opens View anew, so the flag is seen both when it is raised and when it is
    // lowered.
    EXPECT_TRUE(grayed({"View"}, 1025));
    state_.gl_failed = false;
    EXPECT_FALSE(grayed({"View"}, 1025));
}

TEST_F(MenuBarWindow, UndoAndRedoNameTheirCommands) {
    std::vector<MenuItem> bar = open({"Edit"});
    EXPECT_EQ(find(bar, 1006)->label, "&Undo\tCtrl+Z");
    EXPECT_TRUE(find(bar, 1006)->grayed);
    EXPECT_EQ(find(bar, 1007)->label, "&Redo\tCtrl+Y");
    EXPECT_TRUE(find(bar, 1007)->grayed);

    // The history takes ownership of the command and runs its empty redo; the label is all that
    // reaches the menu.
    state_.history.execute(std::make_unique<Labelled>("Isolate"));
    bar = open({"Edit"});
    EXPECT_EQ(find(bar, 1006)->label, "&Undo Isolate\tCtrl+Z");
    EXPECT_FALSE(find(bar, 1006)->grayed);
    EXPECT_TRUE(find(bar, 1007)->grayed);

    // The undone command moves to the redo side and takes its label along, so Undo returns to its
    // plain, greyed form.
    state_.history.undo();
    bar = open({"Edit"});
    EXPECT_EQ(find(bar, 1006)->label, "&Undo\tCtrl+Z");
    EXPECT_TRUE(find(bar, 1006)->grayed);
    EXPECT_EQ(find(bar, 1007)->label, "&Redo Isolate\tCtrl+Y");
    EXPECT_FALSE(find(bar, 1007)->grayed);
}

TEST_F(MenuBarWindow, HistoryLabelsAreInsertedAsTheyAreButBounded) {
    state_.history.execute(std::make_unique<Labelled>("R&D"));
    // The bar returned by open() is a temporary that lives to the end of this statement, so the
    // item found in it can be read here but not kept.
    EXPECT_EQ(find(open({"Edit"}), 1006)->label, "&Undo R&D\tCtrl+Z");  // '&' not doubled
    state_.history.execute(std::make_unique<Labelled>(std::string(100000, 'L') + "\xff"));
    const std::vector<MenuItem> bar = open({"Edit"});
    // A reference into the bar, which is why the bar is held in a named variable.
    const std::string& label = find(bar, 1006)->label;
    EXPECT_LE(label.size(), 255u);
    // The shortcut part is 7 bytes, tab included. It must survive the cut, so at most 255 - 7 =
    // 248 bytes remain for "&Undo " and the command's label.
    EXPECT_EQ(label.substr(label.size() - 7), "\tCtrl+Z");
    EXPECT_EQ(label.find('\xff'), std::string::npos);
    // An empty label leaves the plain word.
    state_.history.execute(std::make_unique<Labelled>(""));
    // The space before the name goes too: the text is "&Undo" followed directly by the tab.
    EXPECT_EQ(find(open({"Edit"}), 1006)->label, "&Undo\tCtrl+Z");
}

// The File menu's labels from the item before Export's separator to Exit.
std::vector<std::string> recent_tail(const std::vector<MenuItem>& bar) {
    // Each entry is the id, a '*' when greyed, a space and the label, so a separator reads "0 ".
    // File must be the first menu of the bar.
    std::vector<std::string> out;
    const std::vector<MenuItem>& file = bar.front().children;
    std::size_t exit = 0;
    while (exit < file.size() && file[exit].id != 1005) ++exit;
    // Yields up to five entries ending at Exit: with Exit at index 20, items 16 to 20. A shorter
    // menu starts at 0, and the size test ends the loop if Exit is not found.
    for (std::size_t i = exit >= 4 ? exit - 4 : 0; i <= exit && i < file.size(); ++i)
        out.push_back(std::to_string(file[i].id) + (file[i].grayed ? "*" : "") + " " + file[i].label);
    return out;
}

TEST_F(MenuBarWindow, RecentFilesStandAboveExitsSeparator) {
    // None: the greyed placeholder between the two separators above Exit.
    EXPECT_EQ(recent_tail(open({"File"})),
              (std::vector<std::string>{"0 &Export", "0 ", "3289* (no recent files)", "0 ", "1005 E&xit"}));

    // The list mixes both path separators, an '&', an empty entry and a bare name. The empty entry
    // is skipped without using up a number, so plain.zelk is third, with id 3282.
    recent_files() = {"/home/u/plans/a.zelk", "C:\\jobs\\R&D house.zelk", "", "plain.zelk"};
    std::vector<MenuItem> bar = open({"File"});
    bar = open({"File"});  // a second opening adds nothing
    std::vector<std::string> tail = recent_tail(bar);
    const std::vector<MenuItem>& file = bar.front().children;
    std::vector<std::string> labels;
    for (const MenuItem& m : file)
        if (m.id >= 3280 && m.id <= 3289) labels.push_back(std::to_string(m.id) + " " + m.label);
    // The range collected includes 3289, so this also shows that the placeholder is gone once
    // there are files.
    EXPECT_EQ(labels, (std::vector<std::string>{"3280 &1 a.zelk", "3281 &2 R&&D house.zelk", "3282 &3 plain.zelk"}));
    EXPECT_EQ(tail.back(), "1005 E&xit");
    EXPECT_EQ(tail[tail.size() - 2], "0 ");
    EXPECT_EQ(tail[tail.size() - 3], "3282 &3 plain.zelk");

    // Twelve files list nine.
    recent_files().clear();
    for (int i = 0; i < 12; ++i) recent_files().push_back("/m/" + std::to_string(i) + ".zelk");
    bar = open({"File"});
    int count = 0;
    for (const MenuItem& m : bar.front().children) count += m.id >= 3280 && m.id <= 3289;
    // Nine files take the ids 3280 to 3288 and the digits 1 to 9, which leaves 3289 to the
    // placeholder alone.
    EXPECT_EQ(count, 9);
    EXPECT_NE(find(bar, 3288), nullptr);
    EXPECT_EQ(find(bar, 3289), nullptr);

    // Another popup leaves them alone, even with no recent file left.
    recent_files().clear();
    bar = open({"Edit"});
    EXPECT_NE(find(bar, 3288), nullptr);
    // Back to none: the placeholder again, once.
    bar = open({"File"});
    EXPECT_EQ(find(bar, 3280), nullptr);
    EXPECT_NE(find(bar, 3289), nullptr);
}

TEST(RecentFileLabels, NameOnlyWithAmpersandsDoubledAndBounded) {
    // The index counts from 0 and the shown number from 1. The '&' before the number marks the
    // access key; those in the name are doubled so that they show as text.
    EXPECT_EQ(recent_file_menu_label(0, "/a/b/R&D house.zelk"), "&1 R&&D house.zelk");
    // Three ampersands in the name become six; the part up to the last backslash is dropped.
    EXPECT_EQ(recent_file_menu_label(8, "C:\\x\\&&&.zelk"), "&9 &&&&&&.zelk");
    EXPECT_EQ(recent_file_menu_label(1, "noslash"), "&2 noslash");
    // Nothing follows the last slash, so the name is empty and only the number and its space
    // remain.
    EXPECT_EQ(recent_file_menu_label(2, "/ends/with/"), "&3 ");
    const std::string big = recent_file_menu_label(0, std::string(1 << 20, 'm'));
    // "&1 " takes 3 of these bytes, leaving 272 for the name, however long the path is.
    EXPECT_EQ(big.size(), 275u);
    // A lone \xe9 is not valid UTF-8 and must not reach the label.
    EXPECT_EQ(recent_file_menu_label(0, "/x/\xe9t\xe9.zelk").find('\xe9'), std::string::npos);
}

TEST_F(MenuBarWindow, SetMenuItemLabelChangesOnlyAnExistingItem) {
    // The handle limits the search to this popup and its submenus.
    const MenuHandle edit = backend_.open_menu_popup(window_, {"Edit"});
    // The last argument enables the item: Undo was greyed by the empty history and becomes
    // available, while false greys the item below.
    set_menu_item_label(edit, 1006, "&Undo Thing\tCtrl+Z", true);
    set_menu_item_label(edit, 1005, "Exit elsewhere", true);  // File's item: not in Edit
    set_menu_item_label(edit, 1709, "S&hrink more", false);   // in Edit's Select submenu
    // Read directly and not through open(), because another opening of Edit would work out the
    // Undo label again and overwrite the one set here.
    const std::vector<MenuItem> bar = backend_.menu_bar_items(window_);
    EXPECT_EQ(find(bar, 1006)->label, "&Undo Thing\tCtrl+Z");
    EXPECT_FALSE(find(bar, 1006)->grayed);
    EXPECT_EQ(find(bar, 1005)->label, "E&xit");
    EXPECT_EQ(find(bar, 1709)->label, "S&hrink more");
    EXPECT_TRUE(find(bar, 1709)->grayed);
}

TEST_F(MenuBarWindow, WorkspaceSwitchRebuildsTheBarReportsAndSaves) {
    struct Case {
        int command;
        std::size_t menus;
        const char* status;
    };
    // The rows run in order and depend on it: the second repeats the first command to get the
    // "(unchanged)" status. The counts are the ten menus less the hidden ones, so General
    // Modelling leaves 10 - 2 = 8.
    const Case cases[] = {
        {1963, 8, "Workspace: General Modelling \u2014 Site and Panel moved to Window \u25b8 Site Menu / Panel Menu"},
        {1963, 8,
         "Workspace: General Modelling \u2014 Site and Panel moved to Window \u25b8 Site Menu / Panel Menu (unchanged)"},
        {1961, 9, "Workspace: Architecture \u2014 Panel moved to Window \u25b8 Panel Menu"},
        {1962, 9, "Workspace: Interior / Furniture \u2014 Site moved to Window \u25b8 Site Menu"},
        {1960, 10, "Workspace: All Tools \u2014 every menu is on the bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        command(static_cast<CommandId>(c.command));
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(backend_.menu_bar_items(window_).size(), c.menus);
        // The command ids follow the workspace values from 1960, so 1963 gives workspace 3.
        EXPECT_EQ(static_cast<int>(state_.workspace), c.command - 1960);
    }
    // The last row left All Tools active, so the workspace is switched once more before the saved
    // file is read. The setting is stored as a word, not as a number.
    command(1963);
    EXPECT_NE(testing::read_file_text(settings_file()).find("\"workspace\": \"modelling\""), std::string::npos);
    // The Window menu ends with both hidden menus, Site first, and the item is checked.
    const std::vector<MenuItem> bar = open({"Window"});
    const MenuItem& window = top(bar, "&Window");
    ASSERT_GE(window.children.size(), 2u);
    EXPECT_EQ(window.children[window.children.size() - 2].label, "Si&te Menu (hidden by workspace)");
    EXPECT_EQ(window.children.back().label, "Pane&l Menu (hidden by workspace)");
    EXPECT_TRUE(find(bar, 1963)->checked);
    EXPECT_FALSE(find(bar, 1960)->checked);
}

TEST_F(MenuBarWindow, WorkspaceSwitchKeepsTheOldBarWhenTheNewCannotBeSet) {
    // Starts from a workspace with nine menus, so that keeping the old bar can be told from
    // falling back to All Tools with ten.
    command(1961);
    // From here the backend refuses a new bar.
    backend_.set_menu_bar_result(false);
    command(1963);
    EXPECT_EQ(state_.status_text, "Workspace unchanged \u2014 the menu bar could not be rebuilt");
    // State and bar must stay in step: a stored 3 beside a nine-menu bar would check the wrong
    // workspace item.
    EXPECT_EQ(static_cast<int>(state_.workspace), 1);
    EXPECT_EQ(backend_.menu_bar_items(window_).size(), 9u);
}

TEST_F(MenuBarWindow, OutOfRangeWorkspacesShowEveryMenu) {
    for (std::int32_t ws : {-1, 4, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(ws);
        // Called directly because the menu commands give only 0 to 3. Successive values differ, so
        // no pass ends in "(unchanged)".
        set_workspace(window_, ws);
        EXPECT_EQ(backend_.menu_bar_items(window_).size(), 10u);
        EXPECT_EQ(state_.status_text, "Workspace: All Tools \u2014 every menu is on the bar");
    }
}

TEST_F(MenuBarWindow, AWallStyleItemNamesItsStyle) {
    // 1210 is the plain wall and 1211 + i names style i. So 1213 is index 2, "C", while 1214 is
    // index 3, past the end, and falls back to plain.
    const struct {
        int id;
        const char* status;
    } cases[] = {{1210, "Wall style: plain thickness"},
                 {1211, "Wall style: A"},
                 {1213, "Wall style: C"},
                 {1214, "Wall style: plain thickness"}};  // past the three loaded styles
    for (const auto& c : cases) {
        command(c.id);
        // Choosing a style also switches to the Wall tool, even from another tool.
        EXPECT_EQ(state_.active_tool_kind, kToolWall) << c.id;
        EXPECT_EQ(state_.status_text, c.status) << c.id;
    }
}

TEST_F(MenuBarWindow, AWallStyleLeftOutByAnEditedFileFallsBackToPlainThickness) {
    ASSERT_EQ(state_.wall_styles.size(), 3u);
    command(1213);  // the third style
    // The state owns the tool, so this pointer is good only until another tool is activated; it is
    // fetched again below.
    auto* wall = dynamic_cast<WallTool*>(state_.active_tool.get());
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->has_style);
    EXPECT_EQ(wall->style.name, "C");

    // The file loses two styles; the next build reloads it.
    write_styles({"A"});
    // Building the bar also reloads the styles held in the state, so the library shrinks here even
    // though the Wall tool is still active.
    ASSERT_TRUE(backend_.set_menu_bar(window_, create_menu_bar(styles_file_.string())));
    EXPECT_EQ(state_.wall_styles.size(), 1u);
    // Leaves the Wall tool so that the next command starts it anew and looks the remembered style
    // up in the reloaded library.
    activate_tool(kToolSelect);
    command(1110);  // the Wall tool again, with the remembered third style
    wall = dynamic_cast<WallTool*>(state_.active_tool.get());
    ASSERT_NE(wall, nullptr);
    // The remembered index 2 is past the single style left, so the tool draws with plain thickness
    // and not with a style that no longer exists.
    EXPECT_FALSE(wall->has_style);

    // A file that cannot be read empties the library: the popup holds Plain thickness only.
    std::filesystem::remove(styles_file_);
    // An unreadable file does not stop the build: the bar is still set, only without style items.
    ASSERT_TRUE(backend_.set_menu_bar(window_, create_menu_bar(styles_file_.string())));
    EXPECT_TRUE(state_.wall_styles.empty());
    EXPECT_EQ(find(backend_.menu_bar_items(window_), 1211), nullptr);
    EXPECT_NE(find(backend_.menu_bar_items(window_), 1210), nullptr);
}

}  // namespace
}  // namespace zelkor
