// The menu bar of the real window driven by its keys, as a user would: every top menu opens
// by its Alt letter, left to right from File to Help; File's greyed placeholder for no
// recent files is passed over by the keys; Edit's first item undoes the last
// command by name; opening View changes no display mode; the General Modelling workspace
// leaves eight menus and is saved; Help reaches Connect AI apps; two opened models are the
// File menu's recent files 1 and 2. Runs on a private Xvfb with synthetic input (xdotool);
// the letters are read from the bar the program builds; every wait is a bounded retry.
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/chrome/menu_bar.h"
#include "app/chrome/menu_mnemonics.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using gui::MenuItem;

using testing::access_key;
using testing::item_named;

struct Box {
    int x = -1, y = -1;
};

class MenuBarWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // No welcome window: the walk starts in the main window.
        const fs::path config = root_ / "config" / "zelkor";
        fs::create_directories(config);
        ::chmod((root_ / "config").c_str(), 0700);
        ::chmod(config.c_str(), 0700);
        std::ofstream(config / "settings.json") << "{\"show_welcome\": false}\n";
    }
    // Starts the program untitled and focuses its main window once it paints.
    void open_untitled(const std::vector<std::string>& env) {
        model_.clear();
        start({}, env);
        for (int i = 0; i < 100 && (window_ = main_window_id()).empty(); ++i) ::usleep(100 * 1000);
        ASSERT_FALSE(window_.empty());
        ASSERT_NE(paint(1), "capture failed");
        xdo("windowfocus --sync " + window_);
    }
    std::string title() {
        std::string t = testing::run_output("DISPLAY=" + display_ + " xdotool getwindowname " + window_ + " 2>/dev/null");
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    }
    // The shown pop-up menus and boxes of the program (its main window has another class).
    std::vector<std::string> popups() {
        std::istringstream lines(testing::run_output("DISPLAY=" + display_ +
                                                     " xdotool search --onlyvisible --classname '^zelkor_win32$' 2>/dev/null"));
        std::vector<std::string> ids;
        for (std::string id; std::getline(lines, id);)
            if (!id.empty()) ids.push_back(id);
        return ids;
    }
    Box box_of(const std::string& id) {
        std::istringstream lines(
            testing::run_output("DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        Box b;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("X=", 0) == 0) b.x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) b.y = std::stoi(line.substr(2));
        }
        return b;
    }
    // Esc until no menu is shown.
    void close_menus() {
        for (int i = 0; i < 20 && !popups().empty(); ++i) {
            xdo("key --clearmodifiers Escape");
            ::usleep(50 * 1000);
        }
    }
    // Opens the top menu of LETTER with Alt and returns where its pop-up shows (x -1: none).
    Box open_top(const std::string& letter) {
        close_menus();
        xdo("key --clearmodifiers alt+" + letter);
        std::vector<std::string> shown;
        for (int i = 0; i < 100 && (shown = popups()).empty(); ++i) ::usleep(50 * 1000);
        return shown.empty() ? Box{} : box_of(shown.front());
    }
    // Every top menu of BAR opened by its letter: their pop-ups, left to right.
    void expect_menus_open_in_order(const std::vector<MenuItem>& bar) {
        int last_x = -1;
        for (const MenuItem& top : bar) {
            const std::string key = access_key(top.label);
            ASSERT_FALSE(key.empty()) << top.label;
            const Box b = open_top(key);
            EXPECT_GT(b.x, last_x) << top.label;
            // Below the bar, or moved up to the screen's top when it is taller than the room below.
            EXPECT_GE(b.y, 0) << top.label;
            EXPECT_LT(b.y, 80) << top.label;
            last_x = b.x;
        }
        close_menus();
    }
    std::string key_of(const std::vector<MenuItem>& items, const std::string& name) {
        const MenuItem* m = item_named(items, name);
        EXPECT_NE(m, nullptr) << name;
        return m ? access_key(m->label) : "";
    }
    std::string top_key(const std::vector<MenuItem>& bar, const std::string& name) { return key_of(bar, name); }
    const std::vector<MenuItem>& children(const std::vector<MenuItem>& items, const std::string& name) {
        static const std::vector<MenuItem> none;
        const MenuItem* m = item_named(items, name);
        return m ? m->children : none;
    }
};

TEST_F(MenuBarWalk, TheMenusOpenByTheirLettersAndRunTheirCommands) {
    fs::create_directories(root_ / "ai");
    open_untitled({"ZELKOR_AI_HOME=" + (root_ / "ai").string()});
    if (HasFatalFailure()) return;

    // File to Help, each opened by Alt and its letter, left to right below the bar.
    MenuBarInputs all;
    const std::vector<MenuItem> bar = build_menu_bar(all);
    ASSERT_EQ(bar.size(), 10u);
    expect_menus_open_in_order(bar);

    // File with no recent files: its placeholder is greyed, so the keys pass over it. Up from
    // New wraps to Exit; Up again reaches Export (its submenu opens with Right), not the
    // placeholder between them.
    ASSERT_GE(open_top(top_key(bar, "File")).x, 0);
    xdo("key --clearmodifiers Up Up Right");
    std::size_t shown = 0;
    for (int i = 0; i < 40 && (shown = popups().size()) < 2; ++i) ::usleep(50 * 1000);
    EXPECT_EQ(shown, 2u);
    close_menus();

    // A rectangle drawn; Edit's first item (Enter on the opened menu) undoes it: Select All
    // then finds what it found before the rectangle.
    const auto select_all = [this] {
        const std::string before = paint(1);
        xdo("key --clearmodifiers ctrl+a");
        return status_once([&](const std::string& s) { return s != before; });
    };
    xdo("key --clearmodifiers Escape");
    const std::string empty = select_all();
    xdo("key --clearmodifiers r");
    xdo("mousemove --window " + window_ + " 600 450 click 1");
    xdo("mousemove --window " + window_ + " 820 620 click 1");
    std::string t;
    for (int i = 0; i < 100 && (t = title()) != "*Untitled - Zelkor"; ++i) ::usleep(100 * 1000);
    ASSERT_EQ(t, "*Untitled - Zelkor");
    const std::string drawn = select_all();
    EXPECT_NE(drawn, empty);
    ASSERT_GE(open_top(top_key(bar, "Edit")).x, 0);
    xdo("key --clearmodifiers Return");
    for (int i = 0; i < 50 && !popups().empty(); ++i) ::usleep(50 * 1000);
    EXPECT_EQ(select_all(), empty);

    // View > X-ray turns it on; opening View again and leaving it changes no display mode
    // (each mode's switch would write its own status).
    const std::vector<MenuItem>& view = children(bar, "View");
    ASSERT_GE(open_top(top_key(bar, "View")).x, 0);
    xdo("key --clearmodifiers " + key_of(view, "X-ray"));
    const std::string xray = "X-ray — faces translucent";
    EXPECT_EQ(status_once([&](const std::string& s) { return s == xray; }), xray);
    ASSERT_GE(open_top(top_key(bar, "View")).x, 0);
    close_menus();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(paint(1), xray);

    // Window > Workspace > General Modelling: its status, eight menus, and the setting saved.
    const std::vector<MenuItem>& window_menu = children(bar, "Window");
    ASSERT_GE(open_top(top_key(bar, "Window")).x, 0);
    xdo("key --clearmodifiers " + key_of(window_menu, "Workspace"));
    ::usleep(200 * 1000);
    xdo("key --clearmodifiers " + key_of(children(window_menu, "Workspace"), "General Modelling"));
    const std::string want = "Workspace: General Modelling — " + describe_workspace_menus(3, " ▸ ");
    EXPECT_EQ(status_once([&](const std::string& s) { return s == want; }), want);
    std::string saved;
    for (int i = 0; i < 50 && saved.find("\"workspace\": \"modelling\"") == std::string::npos; ++i) {
        saved = testing::read_file_text(root_ / "config" / "zelkor" / "settings.json");
        ::usleep(100 * 1000);
    }
    EXPECT_NE(saved.find("\"workspace\": \"modelling\""), std::string::npos) << saved;
    MenuBarInputs modelling;
    modelling.workspace = 3;
    const std::vector<MenuItem> eight = build_menu_bar(modelling);
    ASSERT_EQ(eight.size(), 8u);
    expect_menus_open_in_order(eight);

    // Help > Connect AI apps reaches its handler: its box shows (no AI app in this home).
    ASSERT_GE(open_top(top_key(eight, "Help")).x, 0);
    xdo("key --clearmodifiers " + key_of(children(eight, "Help"), "Connect AI apps"));
    EXPECT_TRUE(window_titled_shown("Connect AI apps"));
    // The drawn and undone model would ask to be saved: the program is ended here.
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

TEST_F(MenuBarWalk, TwoOpenedModelsAreTheFileMenusFirstAndSecondRecentFiles) {
    for (const char* name : {"a.zelk", "b.zelk"})
        ASSERT_EQ(test::run_cli_in(root_, {"new", "--out", (root_ / name).string()}).code, 0) << name;
    model_ = "a.zelk";
    open_model();
    if (HasFatalFailure()) return;
    stop_program();
    model_ = "b.zelk";
    open_model();
    if (HasFatalFailure()) return;

    // b was opened last: it is 1, a is 2. Each opens from the File menu by its number.
    const std::string file = access_key(build_menu_bar(MenuBarInputs{}).front().label);
    for (const char* expected : {"a.zelk", "b.zelk"}) {
        ASSERT_GE(open_top(file).x, 0);
        xdo("key --clearmodifiers 2");
        const std::string loaded = std::string("Loaded ") + expected;
        EXPECT_EQ(status_once([&](const std::string& s) { return s.rfind(loaded, 0) == 0; }).rfind(loaded, 0), 0u);
        std::string t;
        for (int i = 0; i < 50 && (t = title()) != std::string(expected) + " - Zelkor"; ++i) ::usleep(100 * 1000);
        EXPECT_EQ(t, std::string(expected) + " - Zelkor");
    }
}

}  // namespace
}  // namespace zelkor
