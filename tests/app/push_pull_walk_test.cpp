// Joined Push Pull in the real window, as a user drives it: a box made by the console, its
// top clicked, the viewport's right-click menu walked with the keyboard to the Joint mode,
// offsets typed into the prompt, and the saved file read back by the console. The Push Face
// prompt opened from the menu bar by its letters takes a typed thickness in millimetres.
// Runs on a private Xvfb with synthetic input (xdotool); every wait is a bounded retry on a
// condition.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/chrome/menu_bar.h"
#include "app/chrome/menu_mnemonics.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::keys_to;

// The menu the right click opens on selected loose faces, in keyboard steps: Entity Info,
// Erase, Hide, Select, Area, Make Group, Make Component, Intersect Faces, Reverse Faces,
// Orient Faces, then the push-pull modes' submenu (separators are skipped by the arrows).
constexpr int kDownsToModesMenu = 11;
// In that submenu Thickener comes first, then Joined Push Pull.
constexpr int kDownsToJointMode = 1;

constexpr const char* kJointModeStatus =
    "JOINT: Modify parameters applicable to generated geometry or Select faces or click in empty "
    "space to exit";

class PushPullWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "box.zelk";
    }
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }

    // A 2 x 3 x 1 m box made by the console (a rectangle pushed up 1 m), then seen from
    // straight above in a parallel view 4 m tall, so the top face covers the viewport's middle.
    void make_box() {
        const std::string file = (root_ / model_).string();
        ASSERT_EQ(cli({"new", "--out", file}).code, 0);
        ASSERT_EQ(cli({"create-rect", "--at", "0,0,0", "--width", "2", "--depth", "3", "--in", file,
                       "--out", file})
                      .code,
                  0);
        const test::Run up =
            cli({"face-pushpull", "--face", "0", "--distance", "1", "--in", file, "--out", file});
        ASSERT_EQ(up.code, 0) << up.out << up.err;
        ASSERT_NEAR(top_z(), 1.0, 1e-4);
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file, true)) << model.message;
        Document& doc = model.document;
        doc.view_saved = true;
        doc.view.eye = {1, 1.5f, 30};
        doc.view.target = {1, 1.5f, 0};
        doc.view.up = {0, 1, 0};
        doc.view.ortho = true;
        doc.view.ortho_height = 4;
        ASSERT_TRUE(model.save_to(file));
    }
    // The top of the saved model's box, as `zelkor_cli stats` reports it (NaN when unread).
    double top_z() {
        const test::Run r = cli({"stats", "--in", (root_ / model_).string()});
        const auto at = r.out.find("bbox=min=(");
        if (r.code != 0 || at == std::string::npos) return std::nan("");
        const auto max = r.out.find("max=(", at + 9);
        const auto close = r.out.find(')', max);
        if (max == std::string::npos || close == std::string::npos) return std::nan("");
        const std::string xyz = r.out.substr(max + 5, close - max - 5);
        return std::strtod(xyz.substr(xyz.rfind(',') + 1).c_str(), nullptr);
    }
    // Ctrl+S, then the saved top once it reads WANT (up to about ten seconds: the save runs
    // in the background); the last one read.
    double save_and_read_top(double want) {
        xdo("key --clearmodifiers ctrl+s");
        double z = std::nan("");
        for (int i = 0; i < 100; ++i) {
            z = top_z();
            if (std::fabs(z - want) < 1e-4) break;
            ::usleep(100 * 1000);
        }
        return z;
    }
    // A click with the Select tool on the viewport's middle (the top face), then the right
    // click there and the Joint mode from its menu.
    void choose_joint_on_top() {
        xdo("mousemove --window " + window_ + " 600 450 click 1");
        const std::string summary = "1 face selected \xc2\xb7 Area ";
        ASSERT_EQ(status_once([&](const std::string& s) { return s.rfind(summary, 0) == 0; }).substr(0, summary.size()),
                  summary);
        xdo("click 3");
        // The menu opens in a nested loop of the window: wait for its window to show.
        ASSERT_TRUE(windows_shown(2));
        std::string keys;
        for (int i = 0; i < kDownsToModesMenu; ++i) keys += " Down";
        keys += " Right";
        for (int i = 0; i < kDownsToJointMode; ++i) keys += " Down";
        xdo("key --delay 50" + keys);
        xdo("key Return");
    }
    // The measurement box of one paint: its value, and whether it shows typing.
    std::pair<std::string, bool> box_value() {
        paint(1);
        const std::string text = testing::read_file_text(root_ / "cap0.txt");
        const auto field = [&](const std::string& name) {
            const auto at = text.find(name + "\t");
            if (at == std::string::npos) return std::string();
            const auto from = at + name.size() + 1;
            return text.substr(from, text.find('\n', from) - from);
        };
        return {field("vcb_value"), field("vcb_typing") == "1"};
    }
    // Types TEXT into the open prompt and presses Enter.
    void enter(const std::string& text) {
        xdo("type --delay 30 " + text);
        xdo("key Return");
    }
};

TEST_F(PushPullWalk, TypedOffsetsPushTheTopAndAreReplacedUndoneAndTakenBack) {
    make_box();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    choose_joint_on_top();
    EXPECT_EQ(status_once([](const std::string& s) {
                  return s.rfind("JOINT: ", 0) == 0;
              }).rfind("JOINT: ", 0),
              0u);

    // 500 mm out along the top's normal.
    enter("500");
    EXPECT_EQ(status_once([](const std::string& s) { return s == kJointModeStatus; }),
              kJointModeStatus);
    EXPECT_NEAR(save_and_read_top(1.5), 1.5, 1e-4);

    // A second value replaces the push rather than adding to it; one undo takes the
    // replaced push away as a whole.
    enter("200");
    EXPECT_NEAR(save_and_read_top(1.2), 1.2, 1e-4);
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_NEAR(save_and_read_top(1.0), 1.0, 1e-4);

    // Esc right after a push takes it back. The undo cleared the face selection: the top is
    // picked again first.
    xdo("mousemove --window " + window_ + " 600 450 click 1");
    enter("300");
    EXPECT_NEAR(save_and_read_top(1.3), 1.3, 1e-4);
    xdo("key Escape");
    EXPECT_NEAR(save_and_read_top(1.0), 1.0, 1e-4);
}

TEST_F(PushPullWalk, TypingFiveInThePushFacePromptProposesFiveMillimetres) {
    make_box();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    xdo("mousemove --window " + window_ + " 600 450 click 1");
    const std::string summary = "1 face selected \xc2\xb7 Area ";
    ASSERT_EQ(status_once([&](const std::string& s) { return s.rfind(summary, 0) == 0; }).substr(0, summary.size()),
              summary);

    std::vector<std::string> keys;
    ASSERT_TRUE(keys_to(build_menu_bar(MenuBarInputs{}), 3302, keys));
    ASSERT_EQ(keys.size(), 2u);
    for (const std::string& k : keys) ASSERT_FALSE(k.empty());
    xdo("key --clearmodifiers alt+" + keys[0]);
    ASSERT_TRUE(windows_shown(2));
    xdo("key --clearmodifiers " + keys[1]);

    const std::string opened =
        "Push Face \xe2\x80\x94 \xc4\x90\xe1\xbb\x99 d\xc3\xa0y 17.5 mm \xe2\x80\x94";
    const auto starts = [](const std::string& prefix) {
        return [prefix](const std::string& s) { return s.rfind(prefix, 0) == 0; };
    };
    EXPECT_EQ(status_once(starts(opened)).rfind(opened, 0), 0u);
    EXPECT_EQ(box_value(), (std::pair<std::string, bool>{"17.5 mm", false}));

    xdo("type --delay 30 5");
    EXPECT_EQ(status_once(starts("Push Face \xe2\x80\x94 \xc4\x90\xe1\xbb\x99 d\xc3\xa0y 5_"))
                  .rfind("Push Face \xe2\x80\x94 \xc4\x90\xe1\xbb\x99 d\xc3\xa0y 5_", 0),
              0u);
    EXPECT_EQ(box_value(), (std::pair<std::string, bool>{"5_", true}));
    xdo("key Return");
    const std::string proposed =
        "Push Face \xe2\x80\x94 \xc4\x90\xe1\xbb\x99 d\xc3\xa0y 5 mm \xe2\x80\x94";
    EXPECT_EQ(status_once(starts(proposed)).rfind(proposed, 0), 0u);
    EXPECT_EQ(box_value(), (std::pair<std::string, bool>{"5 mm", false}));
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// The Push/Pull tool itself: a press on the top picks it, a typed 0.5 and Enter pushes it
// there; 2 and Enter right after replaces that push; one Ctrl+Z takes it back.
TEST_F(PushPullWalk, ThePushPullToolTakesAPressThenTypedDistances) {
    make_box();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    xdo("mousemove --window " + window_ + " 600 450");
    xdo("key p");
    xdo("click 1");
    enter("0.5");
    EXPECT_NEAR(save_and_read_top(1.5), 1.5, 1e-4);
    enter("2");
    EXPECT_NEAR(save_and_read_top(3.0), 3.0, 1e-4);
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_NEAR(save_and_read_top(1.0), 1.0, 1e-4);
}

// Undo and Redo say what they did, and that there is nothing to step.
TEST_F(PushPullWalk, UndoWithNothingDoneSaysSo) {
    make_box();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Nothing to undo"; }), "Nothing to undo");
    xdo("key --clearmodifiers ctrl+y");
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Nothing to redo"; }), "Nothing to redo");
}

// Zoom Window: Ctrl+Shift+W and a drag over half the view changes the picture and says so.
TEST_F(PushPullWalk, ZoomWindowFillsTheViewWithTheDraggedBox) {
    make_box();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    paint(1);
    const fs::path before = root_ / "before.png", after = root_ / "after.png";
    shoot(before);
    xdo("key --clearmodifiers ctrl+shift+w");
    xdo("mousemove --window " + window_ + " 450 350 mousedown 1");
    xdo("mousemove --window " + window_ + " 600 450");
    xdo("mousemove --window " + window_ + " 750 550 mouseup 1");
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Zoom Window"; }), "Zoom Window");
    paint(1);
    shoot(after);
    const std::string ae = testing::run_output("compare -metric AE " + before.string() + " " + after.string() + " " +
                                               (root_ / "diff.png").string() + " 2>&1");
    EXPECT_GT(std::atof(ae.c_str()), 1000.0) << ae;
}

}  // namespace
}  // namespace zelkor
