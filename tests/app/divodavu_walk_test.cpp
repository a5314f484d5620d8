// DivoDavu in the real window, as a user starts it: a group right-clicked and the viewport's
// menu walked with the keyboard to "DivoDavu", the session's prompt on the status line; and
// two groups selected with DivoDavu chosen from the Tools menu, which answers with a message
// box and opens no session. Runs on a private Xvfb with synthetic input (xdotool); every wait
// is a bounded retry on a condition.
#include <string>

#include "app/context_menus.h"
#include "app/menu_bar.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

constexpr const char* kSessionPrompt = "Pick a handle to start bending the instance.";
constexpr std::uint32_t kStartDivoDavu = 3520;

// Keyboard steps from a menu's top to the item with ID (separators are skipped by the
// arrows), or -1 when the menu does not hold it.
int downs_to(const std::vector<gui::MenuItem>& items, int id) {
    int steps = 0;
    for (const gui::MenuItem& item : items) {
        if (item.id == 0 && item.label.empty()) continue;
        ++steps;
        if (item.id == id) return steps;
    }
    return -1;
}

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
    // Two boxes in groups: "Beam" over the viewport's middle, "Post" beside it, seen from
    // above in a parallel view 8 m tall.
    void write_model() {
        Document doc;
        SceneNode* beam = doc.create_group(doc.root(), "Beam");
        test::add_box(beam->mesh, {-1.5f, -0.5f, 0}, {1.5f, 0.5f, 0.5f});
        beam->mesh.link_shared_edges();
        SceneNode* post = doc.create_group(doc.root(), "Post");
        test::add_box(post->mesh, {2.5f, -0.5f, 0}, {3.0f, 0.5f, 2.0f});
        post->mesh.link_shared_edges();
        testing::look_from_above(doc, 8);
        MaterialLibrary materials;
        materials.add(Material{});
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
    EXPECT_EQ(status_once([](const std::string& s) { return s == kSessionPrompt; }), kSessionPrompt);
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

}  // namespace
}  // namespace zelkor
