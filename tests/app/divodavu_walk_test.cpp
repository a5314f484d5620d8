// DivoDavu in the real window, as a user starts it: a group right-clicked and the viewport's
// menu walked with the keyboard to "DivoDavu", the session's prompt on the status line; and
// two groups selected with DivoDavu chosen from the Tools menu, which answers with a message
// box and opens no session. Runs on a private Xvfb with synthetic input (xdotool); every wait
// is a bounded retry on a condition.
#include <string>

#include "app/chrome/context_menus.h"
#include "app/chrome/menu_bar.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

constexpr const char* kSessionPrompt = "Pick a handle to start bending the instance.";
constexpr std::uint32_t kStartDivoDavu = 3520;

using testing::downs_to;

// The viewport menu of one selected group, as the program builds it.
int downs_to_context_divodavu() {
    AppState state;
    ScopedAppState guard{state};
    SceneNode* g = state.document.create_group(state.document.root(), "Beam");
    test::add_box(g->mesh, {-1.5f, -0.5f, 0}, {1.5f, 0.5f, 0.5f});
    state.node_selection = {g};
    return downs_to(viewport_context_menu_items(state), kStartDivoDavu);
}

int downs_to_tools_divodavu() {
    for (const gui::MenuItem& top : build_menu_bar(MenuBarInputs{})) {
        if (top.label == "&Tools") return downs_to(top.children, kStartDivoDavu);
    }
    return -1;
}

class DivoDavuWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "bend.zelk";
        write_model();
        if (HasFatalFailure()) return;
        open_model();
    }
    // Two boxes in groups: "Beam" (magenta, so a screenshot finds it) over the viewport's
    // middle, "Post" beside it, seen from above in a parallel view 8 m tall.
    void write_model() {
        Document doc;
        SceneNode* beam = doc.create_group(doc.root(), "Beam");
        test::add_box(beam->mesh, {-1.5f, -0.5f, 0}, {1.5f, 0.5f, 0.5f});
        beam->mesh.link_shared_edges();
        for (std::uint32_t f : beam->mesh.alive_faces()) beam->mesh.faces().write(f).material = 1;
        SceneNode* post = doc.create_group(doc.root(), "Post");
        test::add_box(post->mesh, {2.5f, -0.5f, 0}, {3.0f, 0.5f, 2.0f});
        post->mesh.link_shared_edges();
        testing::look_from_above(doc, 8);
        MaterialLibrary materials;
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(Material{});
        materials.add(magenta);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
    }
    void press_down(int times) {
        std::string keys;
        for (int i = 0; i < times; ++i) keys += " Down";
        if (!keys.empty()) xdo("key --delay 50" + keys);
    }
};

TEST_F(DivoDavuWalk, TheRightClickOnAGroupStartsASession) {
    if (HasFatalFailure()) return;
    const int downs = downs_to_context_divodavu();
    ASSERT_GT(downs, 0);
    // The right click selects the group under the cursor and opens the menu on it. The
    // pointer is moved first and the window painted, so the click lands on a settled view.
    xdo("mousemove --window " + window_ + " 600 450");
    status_once([](const std::string&) { return true; });
    xdo("click 3");
    ASSERT_TRUE(windows_shown(2));
    press_down(downs);
    xdo("key Return");
    EXPECT_EQ(status_once([](const std::string& s) { return s == kSessionPrompt; }),
              kSessionPrompt);
}

TEST_F(DivoDavuWalk, TwoSelectedGroupsGetTheBoxAndNoSession) {
    if (HasFatalFailure()) return;
    const int downs = downs_to_tools_divodavu();
    ASSERT_GT(downs, 0);
    xdo("mousemove --window " + window_ + " 600 450");
    xdo("key --clearmodifiers ctrl+a");
    xdo("key --clearmodifiers alt+t");
    ASSERT_TRUE(windows_shown(2));
    // The Tools menu opens with its first item highlighted.
    press_down(downs - 1);
    xdo("key Return");
    EXPECT_TRUE(window_titled_shown("Zelkor"));
    xdo("key Return");
    EXPECT_TRUE(windows_shown(1, true));
    EXPECT_NE(status_once([](const std::string&) { return true; }), kSessionPrompt);
}

// The handle dragged down the screen bends the beam in the preview only; 10deg typed with
// Enter sets the angle, a second Enter commits "Bend" (the same beam as the console's bend of
// 10 degrees), and Ctrl+Z gives the straight beam back.
TEST_F(DivoDavuWalk, TheHandleDragThenATypedAngleBendsTheGroupAndUndoStraightensIt) {
    if (HasFatalFailure()) return;
    const int downs = downs_to_context_divodavu();
    ASSERT_GT(downs, 0);
    const std::string straight = saved_stats(model_);
    ASSERT_FALSE(straight.empty());
    const std::string twin = (root_ / "twin.zelk").string();
    const test::Run reference =
        test::run_cli_in(root_, {"divodavu", "--in", (root_ / model_).string(), "--out", twin,
                                 "--name", "Beam", "--bend", "10deg"});
    ASSERT_EQ(reference.code, 0) << reference.out << reference.err;
    const std::string bent = saved_stats("twin.zelk");
    ASSERT_NE(bent, straight);

    const testing::PixelBox beam = settled_magenta("before.png");
    ASSERT_GT(beam.width(), 20);
    const int cx = (beam.left + beam.right) / 2;
    xdo("mousemove --sync " + std::to_string(cx) + " " +
        std::to_string((beam.top + beam.bottom) / 2));
    status_once([](const std::string&) { return true; });
    xdo("click 3");
    ASSERT_TRUE(windows_shown(2));
    press_down(downs);
    xdo("key Return");
    ASSERT_EQ(status_once([](const std::string& s) { return s == kSessionPrompt; }),
              kSessionPrompt);

    // The arrow leaves the middle of the beam's near side (its bottom edge in this view) and
    // runs 50 pixels down the screen; the press lands 20 pixels along it.
    const int y0 = beam.bottom + 20;
    xdo("mousemove --sync " + std::to_string(cx) + " " + std::to_string(y0));
    paint(1);
    xdo("mousedown 1");
    const std::string dragging = "Drag to adjust the amount of bend.";
    EXPECT_EQ(status_once([&](const std::string& s) { return s == dragging; }), dragging);
    xdo("mousemove --sync " + std::to_string(cx) + " " + std::to_string(y0 + 15));
    xdo("mousemove --sync " + std::to_string(cx) + " " + std::to_string(y0 + 30));
    xdo("mouseup 1");
    EXPECT_EQ(status_once([](const std::string& s) { return s == kSessionPrompt; }),
              kSessionPrompt);
    // The drag bends only the preview: the saved model is still straight.
    EXPECT_EQ(save_and_read_stats(straight), straight);

    xdo("type --delay 50 10deg");
    xdo("key Return");
    EXPECT_EQ(status_once([](const std::string& s) { return s == kSessionPrompt; }),
              kSessionPrompt);
    xdo("key Return");
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Bend"; }), "Bend");
    EXPECT_EQ(save_and_read_stats(bent), bent);

    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(save_and_read_stats(straight), straight);
}

}  // namespace
}  // namespace zelkor
