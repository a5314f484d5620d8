// The Joined Push Pull prompt: opening it from its commands, the click on empty space with the Select tool, and Esc.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/chrome_services.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/document/run_command.h"
#include "core/commands/annotation_commands.h"
#include "core/foundation/units.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// --- the prompt in the window ------------------------------------------------------------

class JppPrompt : public WindowInput {
  protected:
    JppPrompt() {
        state_.main_window = window_;
        zelkor::test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
        activate_tool(kToolLine);
    }
    void click(int x, int y) {
        press(x, y);
        release(x, y);
    }
    int prompt_kind() const { return state_.typing.prompt.kind; }
};

TEST_F(JppPrompt, ItsCommandsOpenThePromptWithTheSelectToolOnTheTargetFaces) {
    const std::uint32_t top = state_.root_mesh->alive_faces().front();
    state_.selected_faces = {top};
    command(3601);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(jpp_session().state.mode, 1u);
    EXPECT_EQ(jpp_session().state.faces, (std::vector<std::uint32_t>{top}));
    EXPECT_EQ(state_.status_text, jpp_prompt_status());
    EXPECT_EQ(state_.status_text.rfind("JOINT: Hover faces", 0), 0u);
    // Quick Launcher: the seven modes at the cursor; the chosen one starts.
    backend_.script_popup(3604);
    command(3607);
    ASSERT_EQ(backend_.popups().size(), 1u);
    const std::vector<MenuItem>& items = backend_.popups().back().items;
    const char* const labels[7] = {"Thickener",        "Joined Push Pull",  "Round Push Pull", "Vector Push Pull",
                                   "Normal Push Pull", "Extrude Push Pull", "Follow Push Pull"};
    ASSERT_EQ(items.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[i].id, 3600 + i);
        EXPECT_EQ(items[i].label, labels[i]);
    }
    EXPECT_EQ(jpp_session().state.mode, 4u);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    // Dismissed: nothing changes.
    command(3607);
    EXPECT_EQ(jpp_session().state.mode, 4u);
}

TEST_F(JppPrompt, AClickOnEmptySpaceTakesTheFacesAndRunsOrEndsThePrompt) {
    struct Case {
        std::int32_t mode;
        bool faces;
        int kind_after;
        std::string status;  // empty: the prompt's own text
        std::uint64_t history;
    };
    const Case cases[] = {
        // Joint with faces pushes them by its default offset; the click spends the repeat.
        {1, true, kJppPromptKind, "", 1},
        // Round has no default offset, but the Joint mode's is remembered: it runs too.
        {2, true, kJppPromptKind, "", 2},
        // Thicken's click ends the prompt; with nothing to push the shortcuts come back.
        {0, false, 0, kShortcutSummary, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A pushed face of the box is erased (the faces made extend the box), so each case
        // takes the first face that is alive.
        const std::uint32_t top = state_.root_mesh->alive_faces().front();
        state_.selected_faces.clear();
        state_.hovered_face = -1;
        state_.primary_face = -1;  // no face left primary by the case before
        start_jpp(c.mode);
        state_.status_text.clear();
        if (c.faces) state_.selected_faces = {top};
        click(5, 5);  // the sky
        EXPECT_EQ(prompt_kind(), c.kind_after);
        EXPECT_EQ(state_.status_text, c.status.empty() ? jpp_prompt_status() : c.status);
        EXPECT_EQ(jpp_session().state.faces, c.faces ? std::vector<std::uint32_t>{top} : std::vector<std::uint32_t>{});
        EXPECT_FALSE(input_state().marquee_active);
        EXPECT_FALSE(jpp_session().state.armed);
        EXPECT_EQ(state_.history.size(), c.history);
    }
    EXPECT_EQ(state_.history.command_at(0)->label(), "Joined Push Pull");
    EXPECT_EQ(state_.history.command_at(1)->label(), "Round Push Pull");
    // With nothing remembered, Round has no offset to repeat: the click runs nothing.
    reset_jpp_session();
    start_jpp(2);
    state_.selected_faces = {state_.root_mesh->alive_faces().front()};
    click(5, 5);
    EXPECT_EQ(state_.history.size(), 2u);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
}

TEST_F(JppPrompt, ClicksOnTheModelOrWithAnotherToolAreNotThePrompts) {
    start_jpp(1);
    const auto face = pixel_of({0.0f, 0.0f, 2.0f});
    click(face[0], face[1]);  // the Select tool selects the face
    EXPECT_EQ(state_.selected_faces.size(), 1u);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    EXPECT_TRUE(jpp_session().state.faces.empty());
    // Another tool: the click is that tool's.
    state_.typing.prompt.kind = kJppPromptKind;
    activate_tool(kToolLine);
    state_.typing.prompt.kind = kJppPromptKind;
    press(5, 5);
    EXPECT_TRUE(state_.active_tool->is_busy());
    EXPECT_TRUE(jpp_session().state.faces.empty());
    tap(VK_ESCAPE);
}

TEST_F(JppPrompt, EnterPushesTheTypedOffsetOrSaysWhatIsMissing) {
    start_jpp(1);
    // Nothing targeted.
    for (char c : std::string("20")) send(WM_CHAR, static_cast<unsigned char>(c));
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "JOINT: select the faces first, then type the offset");
    EXPECT_TRUE(state_.typing.prompt.text.empty());
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    // A zero offset is refused with a beep; text that does not read is dropped.
    backend_.clear_calls();
    for (char c : std::string("0")) send(WM_CHAR, static_cast<unsigned char>(c));
    tap(VK_RETURN);
    EXPECT_TRUE(backend_.called("message_beep"));
    state_.status_text.clear();
    for (char c : std::string("abc")) send(WM_CHAR, static_cast<unsigned char>(c));
    tap(VK_RETURN);
    EXPECT_TRUE(state_.status_text.empty());
    // With faces: the top of the box (z 2) goes up by the typed millimetres.
    const std::uint32_t top = state_.root_mesh->alive_faces()[1];
    state_.selected_faces = {top};
    const auto top_z = [&] {
        float z = 0.0f;
        for (std::uint32_t f : state_.root_mesh->alive_faces()) z = std::max(z, state_.root_mesh->face_center(f).z);
        return z;
    };
    for (char c : std::string("500")) send(WM_CHAR, static_cast<unsigned char>(c));
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text,
              "JOINT: Modify parameters applicable to generated geometry or Select faces or click in empty space to exit");
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    EXPECT_NEAR(top_z(), 2.5f, 1e-5f);
    EXPECT_EQ(jpp_session().state.faces, std::vector<std::uint32_t>{top});
    EXPECT_TRUE(jpp_session().last.has_offset);
    // A second value replaces the push: still one history entry.
    for (char c : std::string("200")) send(WM_CHAR, static_cast<unsigned char>(c));
    tap(VK_RETURN);
    EXPECT_EQ(state_.history.size(), 1u);
    EXPECT_EQ(state_.history.index(), 1u);
    EXPECT_NEAR(top_z(), 2.2f, 1e-5f);
    // Esc takes it back; the prompt stays for another value.
    tap(VK_ESCAPE);
    EXPECT_EQ(state_.history.index(), 0u);
    EXPECT_NEAR(top_z(), 2.0f, 1e-5f);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    // A refusal names the mode and the engine's reason, and the history keeps no entry.
    state_.selected_faces = {4294967295u};
    for (char c : std::string("20")) send(WM_CHAR, static_cast<unsigned char>(c));
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "JOINT: no face to push-pull");
    EXPECT_EQ(state_.history.index(), 0u);
}

TEST_F(JppPrompt, APushDropsDeadFacesFromTheSelection) {
    // Two squares sharing an edge, away from the box: pushed alone in Normal mode, one of
    // them cannot slide (its neighbour faces the same way), so it is extruded and its base,
    // which belonged to a larger surface, is erased.
    Mesh& mesh = *state_.root_mesh;
    std::vector<std::uint32_t> v;
    for (Vec3 p : {Vec3{5, 0, 0}, Vec3{6, 0, 0}, Vec3{7, 0, 0}, Vec3{5, 1, 0}, Vec3{6, 1, 0}, Vec3{7, 1, 0}})
        v.push_back(mesh.add_vertex(p));
    const std::uint32_t pushed = *mesh.add_quad(v[0], v[1], v[4], v[3]);
    mesh.add_quad(v[1], v[2], v[5], v[4]);
    mesh.link_shared_edges();
    activate_tool(kToolSelect);
    const std::uint32_t top = mesh.alive_faces()[1];
    state_.selected_faces = {pushed, top};
    state_.primary_face = static_cast<std::int32_t>(pushed);
    JppParams p;
    p.mode = 4;
    p.offset = 0.3;
    ASSERT_TRUE(commit_jpp(p, {pushed}));
    EXPECT_FALSE(mesh.faces()[pushed].alive);
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{top});
    EXPECT_EQ(state_.primary_face, static_cast<std::int32_t>(top));
    EXPECT_TRUE(jpp_session().state.armed);
    EXPECT_EQ(jpp_session().state.faces, std::vector<std::uint32_t>{pushed});
    EXPECT_EQ(jpp_session().commit_stamp, state_.history.stamp());
    EXPECT_EQ(state_.history.command_at(state_.history.index() - 1)->label(), "Normal Push Pull");
}

TEST_F(JppPrompt, EscClearsTheTextThenTakesTheLastPushBackThenCloses) {
    start_jpp(1);
    state_.typing.prompt.text = "25";
    tap(VK_ESCAPE);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    EXPECT_TRUE(state_.typing.prompt.text.empty());
    // An armed push that is still the newest history entry is undone, and the prompt stays.
    run_command(std::make_unique<AddGuideCommand>(state_.root_mesh, Vec3{5, 5, 0}, Vec3{6, 5, 0}, 0));
    ASSERT_EQ(state_.root_mesh->guides().size(), 1u);
    JppSession& j = jpp_session();
    j.state.armed = true;
    j.commit_stamp = state_.history.stamp();
    tap(VK_ESCAPE);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    EXPECT_FALSE(j.state.armed);
    EXPECT_EQ(state_.history.index(), 0u);
    EXPECT_TRUE(state_.root_mesh->guides().empty());
    // Armed, but another command came after: nothing is undone.
    state_.history.redo();
    j.state.armed = true;
    j.commit_stamp = state_.history.stamp() + 1;
    tap(VK_ESCAPE);
    EXPECT_EQ(state_.history.index(), 1u);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
    // Nothing typed and nothing armed: the prompt closes quietly.
    tap(VK_ESCAPE);
    EXPECT_EQ(prompt_kind(), 0);
    EXPECT_EQ(state_.status_text, kShortcutSummary);
}

TEST_F(JppPrompt, UndoAndRedoDisarmTheRepeat) {
    start_jpp(1);
    for (const char* name : {"do_undo", "do_redo"}) {
        SCOPED_TRACE(name);
        jpp_session().state.armed = true;
        const CommandHandler* h = find_handler(name);
        ASSERT_NE(h, nullptr);
        (*h)(window_, "");
        EXPECT_FALSE(jpp_session().state.armed);
    }
}

}  // namespace
}  // namespace zelkor
