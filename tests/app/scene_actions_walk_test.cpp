// The scene actions in the real window on the townhouse the console generates: Ctrl+Alt+Q
// duplicates the current scene, Ctrl+Alt+comma renames it in the text prompt and
// Ctrl+Alt+period updates it (read back by the console's `scenes` after Ctrl+S), the
// Scenes menu sets a 1 s transition, and a click on a scene tab then eases the view to that
// scene (a picture between the two views half-way) before it settles on the scene's picture.
// Runs on a private Xvfb with synthetic input and the program's animation clock held (the
// walk steps it); every wait is a bounded retry on a visible condition, never a measured time.
#include <cstdlib>
#include <string>
#include <vector>

#include "display_program_fixture.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

class SceneActionsWalk : public testing::DrivenDisplayProgram {
  protected:
    static int differing(const Image& a, const Image& b) { return middle_differing(a, b); }
    // Shots until two in a row show the same picture, one unlike AWAY_FROM (in more than
    // AWAY pixels) when given: the view has left it; every shot taken, the settled one last.
    std::vector<Image> shots_until_settled(const std::string& prefix, const Image* away_from = nullptr,
                                           int away = 5000) {
        std::vector<Image> shots{shoot(root_ / (prefix + "0.png"))};
        for (int i = 1; i < 60; ++i) {
            shots.push_back(shoot(root_ / (prefix + std::to_string(i) + ".png")));
            const Image& last = shots.back();
            const bool left = !away_from || differing(*away_from, last) > away;
            if (last.width > 0 && left && differing(shots[shots.size() - 2], last) == 0) break;
        }
        return shots;
    }
    // A click on the scene tab at client x TAB_X until the capture names scene INDEX current.
    bool click_tab(int tab_x, int index) {
        const std::string want = std::to_string(index);
        for (int send = 0; send < 4; ++send) {
            xdo("mousemove --sync " + std::to_string(ox_ + tab_x) + " " + std::to_string(oy_ + 88 + 11) +
                " click 1");
            for (int attempt = 0; attempt < 12; ++attempt) {
                if (capture_field("scene") == want) return true;
                ::usleep(250 * 1000);
            }
        }
        return false;
    }

    int ox_ = 0, oy_ = 0;
};

TEST_F(SceneActionsWalk, CtrlAltQAddsASceneAndATabClickEasesTheViewToItsScene) {
    model_ = "town.zelk";
    const test::Run made = cli({"gen-townhouse", "--out", file()});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    // Short names, so that the tabs stand where the strip's layout puts "Front" and "Back".
    const char* names[] = {"Front", "Back", "Corner"};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(cli({"scenes", "--in", file(), "--index", std::to_string(i), "--rename", names[i], "--out", file()})
                      .code,
                  0);
    // The animation clock stands still but for the walk's own steps: the frames of a
    // transition are the same however busy the machine is.
    open_model({}, {"ZELKOR_ANIMATION_STEP_MS=0"});
    if (HasFatalFailure()) return;
    xdo("mousemove --window " + window_ + " 1300 700");

    // Ctrl+Alt+Q: a copy of the current (first) scene, made current. The key is sent again
    // only while its status has not shown (a key taken adds exactly one scene).
    const std::string duplicated = "Scene duplicated: Front copy (4/4).";
    EXPECT_EQ(key_until("ctrl+alt+q", is(duplicated)), duplicated);
    xdo("key --clearmodifiers ctrl+s");
    std::string listed;
    for (int i = 0; i < 100; ++i) {
        if (i % 20 == 19) xdo("key --clearmodifiers ctrl+s");
        listed = cli({"scenes", "--in", file()}).out;
        if (listed.find("scenes=4\n") != std::string::npos) break;
        ::usleep(100 * 1000);
    }
    EXPECT_NE(listed.find("scenes=4\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("3  Front copy  eye=(14,-18,9)  target=(2.5,6,3.3)"), std::string::npos) << listed;

    // Ctrl+Alt+comma: the rename prompt; the name typed over the offered one. Then
    // Ctrl+Alt+period puts the view into the renamed scene (taken twice it changes nothing).
    for (int send = 0; send < 3 && visible_windows() < 2; ++send) {
        xdo("key --clearmodifiers ctrl+alt+comma");
        for (int i = 0; i < 30 && visible_windows() < 2; ++i) ::usleep(100 * 1000);
    }
    ASSERT_TRUE(window_titled_shown("Rename Scene"));
    xdo("type --delay 40 Garden");
    xdo("key Return");
    const std::string renamed = "Scene renamed: Garden (4/4).";
    EXPECT_EQ(status_once(is(renamed)), renamed);
    const std::string updated = "Scene updated: Garden (4/4).";
    EXPECT_EQ(key_until("ctrl+alt+period", is(updated)), updated);
    for (int i = 0; i < 100; ++i) {
        if (i % 20 == 0) xdo("key --clearmodifiers ctrl+s");
        listed = cli({"scenes", "--in", file()}).out;
        if (listed.find("3  Garden  eye=(") != std::string::npos) break;
        ::usleep(100 * 1000);
    }
    EXPECT_NE(listed.find("scenes=4\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("3  Garden  eye=("), std::string::npos) << listed;

    // A 1 s transition from Scenes ▸ Animation Settings.
    choose_menu_item(1511);
    if (HasFatalFailure()) return;
    const std::string set = "Scene transitions 1 s, delay 0 s, loop off.";
    ASSERT_EQ(status_once(is(set)), set);
    ASSERT_TRUE(find_client_origin(ox_, oy_)) << "no toolbar grip on the screen";

    // A click on the "Back" tab (the second, from x 69) eases the view there: half-way
    // through the transition a picture unlike both ends shows, and at its end the scene's.
    // Then the "Front" tab eases it back the same way.
    struct Round {
        int tab_x;
        int index;
    };
    const Round rounds[] = {{69 + 20, 1}, {9 + 20, 0}};
    for (const Round& round : rounds) {
        const std::string name = std::to_string(round.index);
        const Image start = shots_until_settled("before" + name + "_").back();
        ASSERT_TRUE(click_tab(round.tab_x, round.index)) << "the tab click had no effect";
        ASSERT_TRUE(animation_step(500));
        paint(1);
        const Image middle = shots_until_settled("middle" + name + "_", &start, 1000).back();
        ASSERT_TRUE(animation_step(600));
        const Image end = shots_until_settled("after" + name + "_", &middle, 1000).back();
        ASSERT_GT(differing(start, end), 5000) << "the view did not move to the scene";
        EXPECT_GT(differing(start, middle), 1000) << "no picture between the two scenes";
        EXPECT_GT(differing(end, middle), 1000) << "no picture between the two scenes";
        const std::string line = round.index == 1 ? "Back (2/4)" : "Front (1/4)";
        EXPECT_EQ(status_once(is(line)), line);
    }
}

}  // namespace
}  // namespace zelkor
