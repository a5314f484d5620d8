// The Joined Push Pull prompt: the tool state's steps, opening the prompt from its
// commands, the click on empty space with the Select tool, and Esc.
#include <gtest/gtest.h>

#include "app/chrome_services.h"
#include "app/joined_push_pull_prompt.h"
#include "app/run_command.h"
#include "core/commands/annotation_commands.h"
#include "core/foundation/units.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// --- the tool state ----------------------------------------------------------------------

TEST(JppToolState, AClickOnEmptySpaceRunsOnlyModesWithAnOffsetAndThickenEndsThePrompt) {
    struct Case {
        std::uint32_t mode;
        bool run;
        double offset;
        bool exit;
    };
    const Case cases[] = {{0, true, -0.1, true}, {1, true, 0.1, false}, {2, false, 0, false}, {3, false, 0, false},
                          {4, false, 0, false},  {5, false, 0, false},  {6, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        JppToolState s;
        JppLastParams last;
        s.begin(c.mode, {4, 7});
        const JppEmptyClick click = s.click_empty_space(last);
        EXPECT_EQ(click.run, c.run);
        EXPECT_EQ(click.exit, c.exit);
        if (c.run) {
            EXPECT_EQ(click.params.mode, static_cast<std::int32_t>(c.mode));
            EXPECT_DOUBLE_EQ(click.params.offset, c.offset);
            EXPECT_EQ(click.params.segments, 6);
        }
    }
    // No faces, or an armed repeat: nothing runs, and the click disarms.
    JppToolState s;
    JppLastParams last;
    s.begin(1, {});
    EXPECT_FALSE(s.click_empty_space(last).run);
    s.begin(1, {3});
    JppParams p;
    p.offset = 0.25;
    p.segments = 9;
    s.remember(p, last);
    EXPECT_FALSE(s.click_empty_space(last).run);
    EXPECT_FALSE(s.armed);
    // The remembered offset and segments serve the next click, whatever the mode's default.
    s.mode = 3;
    const JppEmptyClick again = s.click_empty_space(last);
    EXPECT_TRUE(again.run);
    EXPECT_DOUBLE_EQ(again.params.offset, 0.25);
    EXPECT_EQ(again.params.segments, 9);
}

TEST(JppToolState, TheRepeatArmIsTakenOnceAndThePromptFollowsIt) {
    JppToolState s;
    JppLastParams last;
    s.begin(1, {1});
    EXPECT_FALSE(s.take_repeat_armed());
    EXPECT_EQ(s.prompt(last), jpp_status_text(1, format_length_approx(0.1f, kUnitMillimetres)));
    JppParams p;
    s.remember(p, last);
    EXPECT_EQ(s.prompt(last),
              "JOINT: Modify parameters applicable to generated geometry or Select faces or click in empty space to exit");
    EXPECT_TRUE(s.take_repeat_armed());
    EXPECT_FALSE(s.take_repeat_armed());
    // Only Vector mode tells about Shift; an unknown mode reads as Joint.
    for (std::int32_t mode = 0; mode < 7; ++mode)
        EXPECT_EQ(jpp_status_text(mode, "x").find("Shift to lock") != std::string::npos, mode == 3) << mode;
    EXPECT_EQ(jpp_status_text(1, "100mm"),
              "JOINT: Hover faces and ClickDown-Drag-Release or Click-Release-Drag-Click to push-pull them - TAB to "
              "cycle through selection modes [Surface] - Double-click to repeat push pull [100mm]");
    EXPECT_STREQ(jpp_mode(7).code, "JOINT");
    EXPECT_STREQ(jpp_mode(-1).code, "JOINT");
    EXPECT_STREQ(jpp_vcb_label(2), "Offset ; seg");
    EXPECT_STREQ(jpp_vcb_label(0), "Offset");
}

TEST(JppToolState, TypedTexts) {
    struct Case {
        const char* text;
        std::uint32_t mode;
        LengthUnit unit;
        std::int32_t kind;
        double offset;
        std::int32_t segments;
    };
    const LengthUnit mm = jpp_default_unit(kUnitMetres);
    const Case cases[] = {
        {"100", 1, mm, 2, 0.1, 6},
        {"10cm", 1, mm, 2, 0.1, 6},
        {"3\"", 1, mm, 2, 0.0762, 6},
        {"2ft", 1, mm, 2, 2 / 3.280839895013123, 6},
        {"-20", 0, mm, 2, -0.02, 6},
        {"1,5", 1, kUnitMetres, 2, 1.5, 6},
        {"5 ; 7", 1, mm, 2, 0.007, 6},
        {"100;3", 1, mm, 2, 0.003, 6},
        {"100;4s", 2, mm, 2, 0.1, 4},
        {"4s", 2, mm, 2, 0.0, 4},  // the remembered offset: Round's default 0
        {"0s", 2, mm, 0, 0, 0},
        {"12345s", 2, mm, 0, 0, 0},
        {"4s", 1, mm, 0, 0, 0},
        {"0", 1, mm, 1, 0, 0},
        {"0mm", 1, mm, 1, 0, 0},
        {"-0.0000000001", 1, kUnitMetres, 1, 0, 0},
        {"abc", 1, mm, 0, 0, 0},
        {"1 m", 1, mm, 0, 0, 0},
        {"", 1, mm, 0, 0, 0},
        {"  ", 1, mm, 0, 0, 0},
        {"-", 1, mm, 0, 0, 0},
        {"1e3", 1, mm, 0, 0, 0},
        {"1.2.3", 1, mm, 0, 0, 0},
        {"20", 1, jpp_default_unit(kUnitCentimetres), 2, 0.2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JppToolState s;
        s.begin(c.mode, {});
        const JppTypedResult r = s.parse_typed(c.text, c.unit, JppLastParams{});
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == 2) {
            EXPECT_NEAR(r.params.offset, c.offset, 1e-12);
            EXPECT_EQ(r.params.segments, c.segments);
            EXPECT_EQ(r.params.mode, static_cast<std::int32_t>(c.mode));
        }
    }
    EXPECT_EQ(jpp_default_unit(kUnitMetres), kUnitMillimetres);
    EXPECT_EQ(jpp_default_unit(kUnitInches), kUnitInches);
}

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
    const std::uint32_t top = state_.root_mesh->alive_faces().front();
    struct Case {
        std::int32_t mode;
        bool faces;
        int kind_after;
        std::string status;  // empty: the prompt's own text
    };
    const Case cases[] = {
        // Joint with faces runs; the push itself is not available here and says so.
        {1, true, kJppPromptKind, "JOINT: the push-pull engine is not available yet"},
        // Round has no offset to repeat: nothing runs, the prompt is rewritten.
        {2, true, kJppPromptKind, ""},
        // Thicken's click ends the prompt; with nothing to push the shortcuts come back.
        {0, false, 0, kShortcutSummary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        state_.selected_faces.clear();
        state_.hovered_face = -1;
        begin_joined_push_pull(c.mode);
        state_.status_text.clear();
        if (c.faces) state_.selected_faces = {top};
        click(5, 5);  // the sky
        EXPECT_EQ(prompt_kind(), c.kind_after);
        EXPECT_EQ(state_.status_text, c.status.empty() ? jpp_prompt_status() : c.status);
        EXPECT_EQ(jpp_session().state.faces, c.faces ? std::vector<std::uint32_t>{top} : std::vector<std::uint32_t>{});
        EXPECT_FALSE(input_state().marquee_active);
        EXPECT_EQ(state_.history.size(), 0u);
    }
}

TEST_F(JppPrompt, ClicksOnTheModelOrWithAnotherToolAreNotThePrompts) {
    begin_joined_push_pull(1);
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
    begin_joined_push_pull(1);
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
    // With faces: the push runs (here: reports that it is not available) and nothing changes.
    state_.selected_faces = {state_.root_mesh->alive_faces().front()};
    for (char c : std::string("20")) send(WM_CHAR, static_cast<unsigned char>(c));
    tap(VK_RETURN);
    EXPECT_EQ(state_.status_text, "JOINT: the push-pull engine is not available yet");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_EQ(prompt_kind(), kJppPromptKind);
}

TEST_F(JppPrompt, EscClearsTheTextThenTakesTheLastPushBackThenCloses) {
    begin_joined_push_pull(1);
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
    begin_joined_push_pull(1);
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
