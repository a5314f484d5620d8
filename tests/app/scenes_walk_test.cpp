// Scenes, a section plane and lights in the real window on a 20 m model opened from a file:
// Ctrl+Shift+comma from two views adds two scenes, F3 and F4 step between them and the
// picture follows, Play Animation from the menu plays to the last scene, Ctrl+Alt+Backspace
// asks and Yes leaves one scene (read back by the console's `scenes` after Ctrl+S),
// Ctrl+Alt+Shift+Backspace deletes a section plane, and the Lights menu adds a 4 m ceiling
// panel while Toggle All and one Ctrl+Z leave every light as it was. Runs on a private Xvfb
// with synthetic input; every wait is a bounded retry on a visible condition.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/chrome/menu_bar.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::keys_to;

class ScenesWalk : public testing::DrivenDisplayProgram {
  protected:
    // The listing of the console's COMMAND on the saved model once it holds WANT, after
    // Ctrl+S (the save runs in the background); the last listing read.
    std::string save_and_list(const std::string& command, const std::string& want) {
        std::string out;
        for (int i = 0; i < 100; ++i) {
            // Saving again is harmless: the key is sent again when its save has not shown.
            if (i % 20 == 0) xdo("key --clearmodifiers ctrl+s");
            out = cli({command, "--in", file()}).out;
            if (out.find(want) != std::string::npos) break;
            ::usleep(100 * 1000);
        }
        return out;
    }
    static int differing(const Image& a, const Image& b) { return middle_differing(a, b); }
    // Shots until one matches REFERENCE within a few hundred pixels (the view eases there);
    // whether one did within about ten seconds.
    bool picture_reaches(const Image& reference, const std::string& name) {
        for (int i = 0; i < 40; ++i) {
            if (differing(reference, shoot(root_ / name)) < 300) return true;
            paint(1);
        }
        if (const char* keep = std::getenv("ZELKOR_WALK_KEEP")) {
            std::filesystem::copy_file(root_ / name, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
            for (const char* f : {"first.png", "second.png", "zoomed.png"})
                std::filesystem::copy_file(root_ / f, std::filesystem::path(keep) / f,
                                           std::filesystem::copy_options::overwrite_existing);
        }
        return false;
    }
    // The menu item ID chosen by its access keys (the top menu with Alt).
    void choose(int id) {
        std::vector<std::string> keys;
        ASSERT_TRUE(keys_to(build_menu_bar(MenuBarInputs{}), id, keys)) << id;
        for (const std::string& k : keys) ASSERT_FALSE(k.empty()) << id;
        xdo("key --clearmodifiers alt+" + keys[0]);
        ASSERT_TRUE(windows_shown(2));
        std::string rest;
        for (std::size_t i = 1; i < keys.size(); ++i) rest += " " + keys[i];
        xdo("key --delay 80" + rest);
    }
};

TEST_F(ScenesWalk, ScenesStepPlayAndDeleteAndSectionsAndLightsFollowTheCommands) {
    model_ = "hall.zelk";
    ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
    ASSERT_EQ(cli({"create-rect", "--at", "0,0,0", "--width", "20", "--depth", "6", "--in", file(), "--out", file()})
                  .code,
              0);
    const test::Run up = cli({"face-pushpull", "--face", "0", "--distance", "3", "--in", file(), "--out", file()});
    ASSERT_EQ(up.code, 0) << up.out << up.err;
    for (const char* name : {"Cut A", "Cut B"})
        ASSERT_EQ(cli({"sections", "--in", file(), "--add", "--name", name, "--out", file()}).code, 0);
    for (const char* name : {"Lamp", "Spare"})
        ASSERT_EQ(cli({"lights", "--in", file(), "--add", "--name", name, "--out", file()}).code, 0);
    ASSERT_EQ(cli({"lights", "--in", file(), "--name", "Spare", "--enabled", "0", "--out", file()}).code, 0);
    const std::string lights_before = cli({"lights", "--in", file()}).out;
    ASSERT_NE(lights_before.find("lights=2\n"), std::string::npos) << lights_before;
    open_model();
    if (HasFatalFailure()) return;

    // Two scenes from two views, the pointer resting on the tray (no face hovered).
    xdo("mousemove --window " + window_ + " 1300 700");
    xdo("key --clearmodifiers ctrl+shift+comma");
    ASSERT_EQ(status_once(is("Added Scene 1 (1/1)")), "Added Scene 1 (1/1)");
    const Image first = shoot(root_ / "first.png");
    xdo("mousemove --window " + window_ + " 700 450");
    Image zoomed;
    for (int i = 0; i < 10; ++i) {
        xdo("click --repeat 3 4");
        paint(1);
        zoomed = shoot(root_ / "zoomed.png");
        if (differing(first, zoomed) > 5000) break;
    }
    ASSERT_GT(differing(first, zoomed), 5000) << "the wheel did not move the view";
    xdo("mousemove --window " + window_ + " 1300 700");
    xdo("key --clearmodifiers ctrl+shift+comma");
    ASSERT_EQ(status_once(is("Added Scene 2 (2/2)")), "Added Scene 2 (2/2)");
    const Image second = shoot(root_ / "second.png");

    // F3 and F4 step between them; the picture follows.
    xdo("key --clearmodifiers F3");
    EXPECT_EQ(status_once(is("Scene 1 (1/2)")), "Scene 1 (1/2)");
    EXPECT_TRUE(picture_reaches(first, "at_first.png"));
    xdo("key --clearmodifiers F4");
    EXPECT_EQ(status_once(is("Scene 2 (2/2)")), "Scene 2 (2/2)");
    EXPECT_TRUE(picture_reaches(second, "at_second.png"));

    // Play Animation from the menu: from the first scene to the last, then that scene's text.
    choose(1507);
    if (HasFatalFailure()) return;
    EXPECT_EQ(status_once(starts("Playing")).rfind("Playing", 0), 0u);
    EXPECT_EQ(status_once(is("Scene 2 (2/2)")), "Scene 2 (2/2)");
    EXPECT_TRUE(picture_reaches(second, "played.png"));

    // Delete the current scene: the question, then Yes (sent again while it still shows).
    xdo("key --clearmodifiers ctrl+alt+BackSpace");
    ASSERT_TRUE(window_titled_shown("Delete Scene"));
    for (int i = 0; i < 5 && visible_windows() > 1; ++i) {
        xdo("key --clearmodifiers alt+y");
        for (int k = 0; k < 20 && visible_windows() > 1; ++k) ::usleep(100 * 1000);
    }
    EXPECT_EQ(status_once(is("Scene deleted. Now on Scene 1 (1/1).")), "Scene deleted. Now on Scene 1 (1/1).");
    // The box kept the releases of Ctrl and Alt: Ctrl+S right after it saves (it is no
    // Ctrl+Alt+S).
    xdo("key --clearmodifiers ctrl+s");
    EXPECT_EQ(status_once(starts("Saved")).rfind("Saved", 0), 0u);
    const std::string scenes = save_and_list("scenes", "scenes=1\n");
    EXPECT_NE(scenes.find("scenes=1\n"), std::string::npos) << scenes;
    EXPECT_NE(scenes.find("0  Scene 1  eye=("), std::string::npos) << scenes;

    // A section plane deleted by its key: the first one, the cut being off.
    xdo("key --clearmodifiers ctrl+alt+shift+BackSpace");
    EXPECT_EQ(status_once(is("Section plane deleted.")), "Section plane deleted.");
    const std::string sections = save_and_list("sections", "sections=1\n");
    EXPECT_NE(sections.find("sections=1\n"), std::string::npos) << sections;
    EXPECT_NE(sections.find("0  Cut B  "), std::string::npos) << sections;

    // A ceiling panel over the 20 m model, then Toggle All undone in one step.
    choose(1845);
    if (HasFatalFailure()) return;
    const std::string panel = "Added rect light 2 (4.0 x 2.0 m at z=2.90 m) \xe2\x80\x94 visible in the F6 still";
    EXPECT_EQ(status_once(is(panel)), panel);
    const std::string with_panel = save_and_list("lights", "lights=3\n");
    ASSERT_NE(with_panel.find("lights=3\n"), std::string::npos) << with_panel;
    EXPECT_NE(with_panel.find("2  Ceiling Panel  kind=rect  pos=(10,3,2.9"), std::string::npos) << with_panel;
    EXPECT_NE(with_panel.find("size=4x1.98"), std::string::npos) << with_panel;
    choose(1847);
    if (HasFatalFailure()) return;
    EXPECT_EQ(status_once(is("3 light(s) turned off")), "3 light(s) turned off");
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(status_once(starts("Undo")).rfind("Undo", 0), 0u);
    const std::string after = save_and_list("lights", "lights=3\n");
    EXPECT_EQ(after, with_panel);
}

}  // namespace
}  // namespace zelkor
