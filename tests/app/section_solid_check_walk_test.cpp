// Section Cut and Solid Check in the real window, as a new user drives them: Ctrl+Shift+X
// on an empty model adds and activates the first section plane and a second press turns
// the cut off (read back by the console's `sections` after Ctrl+S); Solid Check chosen from
// the menu bar on a box with its bottom erased reports the open rim once the background
// scan ends, and File > Exit chosen while a large model is being scanned ends the program
// with success. Runs on a private Xvfb with synthetic input (xdotool); every wait is a bounded
// retry on a condition.
#include <string>
#include <vector>

#include "app/chrome/menu_bar.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::keys_to;

class SectionSolidWalk : public testing::DrivenDisplayProgram {
  protected:
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }
    std::string file() const { return (root_ / model_).string(); }
    std::function<bool(const std::string&)> starts(const std::string& prefix) {
        return [prefix](const std::string& s) { return s.rfind(prefix, 0) == 0; };
    }
    // Ctrl+S, then the console's `sections` listing once it holds WANT (up to about ten
    // seconds: the save runs in the background); the last listing read.
    std::string save_and_list_sections(const std::string& want) {
        xdo("key --clearmodifiers ctrl+s");
        std::string out;
        for (int i = 0; i < 100; ++i) {
            out = cli({"sections", "--in", file()}).out;
            if (out.find(want) != std::string::npos) break;
            ::usleep(100 * 1000);
        }
        return out;
    }
    // Solid Check from the menu bar, by the keyboard.
    void choose_solid_check() {
        // The Tools menu has more items than letters, and Solid Check is left without one:
        // the menu opens by its letter, End takes its last item and Up climbs back to Solid
        // Check (separators are skipped by the arrows).
        const std::vector<gui::MenuItem> bar = build_menu_bar(MenuBarInputs{});
        std::vector<std::string> keys;
        ASSERT_TRUE(keys_to(bar, 1817, keys));
        ASSERT_EQ(keys.size(), 2u);
        ASSERT_FALSE(keys[0].empty());
        const gui::MenuItem* tools = testing::item_named(bar, "Tools");
        ASSERT_NE(tools, nullptr);
        std::string ups;
        for (auto it = tools->children.rbegin(); it != tools->children.rend() && it->id != 1817; ++it)
            if (!it->label.empty()) ups += " Up";
        xdo("key --clearmodifiers alt+" + keys[0]);
        ASSERT_TRUE(windows_shown(2));
        xdo("key --delay 50 End" + ups + " Return");
    }
};

TEST_F(SectionSolidWalk, SectionCutKeyAddsTheFirstPlaneThenTurnsTheCutOff) {
    model_ = "empty.zelk";
    ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
    open_model();
    if (HasFatalFailure()) return;

    xdo("key --clearmodifiers ctrl+shift+x");
    const std::string on = "Section ON \xc2\xb7 Section 1 \xc2\xb7 offset ";
    EXPECT_EQ(status_once(starts(on)).rfind(on, 0), 0u);
    std::string listed = save_and_list_sections("active=1");
    EXPECT_NE(listed.find("sections=1\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("0  Section 1  point=("), std::string::npos) << listed;
    EXPECT_NE(listed.find("active=1\n"), std::string::npos) << listed;

    xdo("key --clearmodifiers ctrl+shift+x");
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Section OFF"; }), "Section OFF");
    listed = save_and_list_sections("active=0");
    // The plane stays; only the cut is off.
    EXPECT_NE(listed.find("sections=1\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("0  Section 1  point=("), std::string::npos) << listed;
    EXPECT_NE(listed.find("active=0\n"), std::string::npos) << listed;
}

TEST_F(SectionSolidWalk, SolidCheckFromTheMenuReportsTheOpenRimOfABox) {
    model_ = "open_box.zelk";
    ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
    ASSERT_EQ(cli({"create-rect", "--at", "0,0,0", "--width", "2", "--depth", "3", "--in", file(), "--out", file()})
                  .code,
              0);
    const test::Run up = cli({"face-pushpull", "--face", "0", "--distance", "1", "--in", file(), "--out", file()});
    ASSERT_EQ(up.code, 0) << up.out << up.err;
    const test::Run erased = cli({"faces-erase", "--faces", "0", "--in", file(), "--out", file()});
    ASSERT_EQ(erased.code, 0) << erased.out << erased.err;
    open_model();
    if (HasFatalFailure()) return;

    choose_solid_check();
    if (HasFatalFailure()) return;

    // The rim of the missing face: four edges, each used by one face only.
    const std::string done =
        "Solid Check: 4 defect(s) in 1 class(es). Click a row to select it, or Fix to repair.";
    const std::string scanning = "Solid Check: scanning\xe2\x80\xa6";
    // The first status read after the command is the scan's or its result, never another.
    const std::string first = status_once(starts("Solid Check: "));
    EXPECT_TRUE(first == scanning || first == done) << first;
    EXPECT_EQ(status_once([&](const std::string& s) { return s == done; }), done);
}

TEST_F(SectionSolidWalk, ExitDuringAScanOfALargeModelEndsTheProgramCleanly) {
    model_ = "many.zelk";
    ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
    ASSERT_EQ(cli({"create-rect", "--at", "0,0,0", "--width", "1", "--depth", "1", "--in", file(), "--out", file()})
                  .code,
              0);
    const test::Run copies =
        cli({"faces-array", "--face", "0", "--count", "100000", "--step", "2,0,0", "--in", file(), "--out", file()});
    ASSERT_EQ(copies.code, 0) << copies.out << copies.err;
    open_model();
    if (HasFatalFailure()) return;

    choose_solid_check();
    if (HasFatalFailure()) return;
    // File > Exit at once, while the scan of the 100,001 faces is still running (or just
    // ended): the scan is cancelled and joined and the program ends with success.
    std::vector<std::string> keys;
    ASSERT_TRUE(keys_to(build_menu_bar(MenuBarInputs{}), 1005, keys));
    ASSERT_EQ(keys.size(), 2u);
    xdo("key --clearmodifiers alt+" + keys[0]);
    ASSERT_TRUE(windows_shown(2));
    xdo("key --delay 50 " + keys[1]);
    int status = -1;
    pid_t ended = 0;
    for (int i = 0; i < 200 && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i) ::usleep(100 * 1000);
    ASSERT_EQ(ended, pid_) << "the program did not end";
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zelkor
