// The typed prompts' vocabulary: the number a prompt applies (a plain number typed, else the
// prompt's proposal; a reading that is not finite, or not finite as a float, counts as
// unreadable, so it never reaches an applier as infinity), the proposals, the labels, the
// deform parameters, the previews, the field-of-view parser, the commands Enter reaches and
// the commit tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/actions/tool_switching.h"
#include "app/input/typed_prompt_appliers.h"
#include "app/input/typed_value.h"
#include "core/commands/annotation_commands.h"
#include "core/geometry/polygon2d.h"
#include "core/view/tool_preview.h"
#include "generators/deform.h"
#include "support/box_mesh.h"
#include "tools/line_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using testing::WindowInput;

class ModalPromptValue : public WindowInput {};

TEST_F(ModalPromptValue, NonFiniteReadingsFallBackToTheProposal) {
    struct Case {
        const char* typed;
        float stored;  // the cap height after Enter (proposal 0.25)
    };
    const Case cases[] = {
        {"0.4", 0.4f}, {"inf", 0.25f}, {"-inf", 0.25f}, {"1e999", 0.25f}, {"1e300", 0.25f},
        {"nan", 0.25f}, {"", 0.25f},   {"0.3 m", 0.3f}, {"abc", 0.25f},
    };
    for (const Case& c : cases) {
        state_.typing.prompt.text_height = 0.25f;
        open_typed_prompt(17, 0);
        state_.typing.prompt.text = c.typed;
        apply_typed_value();
        EXPECT_TRUE(std::isfinite(state_.typing.prompt.text_height)) << c.typed;
        EXPECT_FLOAT_EQ(state_.typing.prompt.text_height, c.stored) << c.typed;
        EXPECT_EQ(state_.typing.prompt.kind, 0) << c.typed;
    }
    // A thousand characters of digits read as one huge number: refused, the proposal stays.
    state_.typing.prompt.text_height = 0.25f;
    open_typed_prompt(17, 0);
    state_.typing.prompt.text = std::string(1000, '9');
    apply_typed_value();
    EXPECT_FLOAT_EQ(state_.typing.prompt.text_height, 0.25f);
}

TEST_F(ModalPromptValue, EachKindReadsTheTypedTextItsOwnWay) {
    struct Case {
        std::int32_t kind;
        std::int32_t subkind;
        const char* typed;
        float value;
    };
    const Case cases[] = {
        {24, 0, "5", 0.005f},        // Push Face: a bare number is millimetres
        {24, 0, "5cm", 0.05f},       // a unit suffix is honoured
        {24, 0, "abc", 0.0f},        // unreadable: 0, which the applier refuses
        {24, 0, "1e999", 0.0f},
        {9, 0, "5", 5.0f},           // Board thickness: a plain number (metres)
        {9, 0, "0.02 trailing", 0.02f},
        {9, 0, "", 0.018f},          // nothing typed: the proposal
        {1, 0, "x", 0.1f},
        {2, kDeformTaper, "", -0.5f},
        {2, kDeformShear, "", 1.0f},
        {2, kDeformBend, "", 45.0f},
        {2, kDeformRadialBend, "", 45.0f},
        {2, kDeformTwist, "30", 30.0f},
    };
    for (const Case& c : cases) {
        open_typed_prompt(c.kind, c.subkind);
        state_.typing.prompt.text = c.typed;
        EXPECT_FLOAT_EQ(modal_prompt_value(), c.value) << c.kind << " '" << c.typed << "'";
        cancel_typed_prompt();
    }
    // 1,000 characters of digits never read as infinity.
    open_typed_prompt(24, 0);
    state_.typing.prompt.text = std::string(1000, '9');
    EXPECT_TRUE(std::isfinite(modal_prompt_value()));
    cancel_typed_prompt();
}

TEST_F(ModalPromptValue, ProposalsThatDependOnTheDocument) {
    // The brightness prompt proposes 1 without lights, else the first light's brightness.
    EXPECT_FLOAT_EQ(modal_prompt_default(19, 0), 1.0f);
    state_.document.lights.emplace_back();
    state_.document.lights.back().intensity = 2.5f;
    state_.document.lights.emplace_back();
    EXPECT_FLOAT_EQ(modal_prompt_default(19, 0), 2.5f);

    // The own-frame prompt: 1 with nothing measurable, else the full extent along the axis.
    OrientedBox frame;
    EXPECT_FALSE(selection_frame_extents(frame));
    EXPECT_FLOAT_EQ(modal_prompt_default(3, 0), 1.0f);
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {4, 2, 1});
    ASSERT_TRUE(selection_frame_extents(frame));
    const float expected[3] = {4.0f, 2.0f, 1.0f};  // the frame's axes run longest first
    for (std::int32_t axis = 0; axis < 3; ++axis) {
        state_.typing.prompt.dimension = axis;
        EXPECT_NEAR(modal_prompt_default(3, 0), expected[axis], 1e-4f) << axis;
    }
}

// The own-frame size: the chosen full extent becomes the value, the other two stay, as one
// undoable step; nothing measurable and a value not above 0 are refused.
TEST_F(ModalPromptValue, TheOwnFrameSizeScalesOneExtentOfTheFrame) {
    open_typed_prompt(3, 0);
    apply_typed_value();
    EXPECT_EQ(state_.status_text, "Scale: nothing with an oriented frame selected");
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {4, 2, 1});
    for (const char* refused : {"0", "-2"}) {
        open_typed_prompt(3, 0);
        state_.typing.prompt.text = refused;
        apply_typed_value();
        EXPECT_EQ(state_.status_text, "Scale: a dimension has to be positive") << refused;
    }
    const std::uint64_t stamp = state_.history.stamp();
    state_.typing.prompt.dimension = 1;  // width, 2 m
    open_typed_prompt(3, 0);
    state_.typing.prompt.text = "5";
    apply_typed_value();
    EXPECT_EQ(state_.typing.prompt.kind, 0);
    EXPECT_NE(state_.history.stamp(), stamp);
    OrientedBox frame;
    ASSERT_TRUE(selection_frame_extents(frame));
    const float extents[3] = {2 * frame.half_extents.x, 2 * frame.half_extents.y, 2 * frame.half_extents.z};
    EXPECT_NEAR(extents[0], 5.0f, 1e-4f);  // now the longest
    EXPECT_NEAR(extents[1], 4.0f, 1e-4f);
    EXPECT_NEAR(extents[2], 1.0f, 1e-4f);
    EXPECT_EQ(state_.status_text, "Width (own frame) \xe2\x86\x92 5.000 m (8 vertices; frame 5.000 \xc3\x97 4.000 \xc3\x97 1.000)");
}

TEST_F(ModalPromptValue, LabelsFollowTheOpenPrompt) {
    struct Case {
        std::int32_t kind;
        std::int32_t subkind;
        std::int32_t variant;
        const char* label;
    };
    const Case cases[] = {
        {1, 0, 0, "Thicken"},
        {2, kDeformRadialTwist, 0, "Radial Twist"},
        {2, 9, 0, "Deform"},
        {10, 0, 1, "Groove offset from the near edge (sliding-door-track)"},
        {12, 0, 7, "Tenon projection, mong cho thickness"},  // the variant is read clamped
        {13, 0, -3, "Mortise depth, mong cho length"},
        {40, kDeformShear, 0, "Shear"},  // a kind without a row: the deform name
    };
    for (const Case& c : cases) {
        state_.typing.prompt.joinery = c.variant;
        open_typed_prompt(c.kind, c.subkind);
        EXPECT_EQ(modal_prompt_label(), c.label) << c.kind;
        cancel_typed_prompt();
    }
}

TEST_F(ModalPromptValue, DeformParametersAndPreviews) {
    // Nothing in the model: no deform, and its preview says so.
    open_typed_prompt(2, kDeformBend);
    DeformSpec spec;
    EXPECT_FALSE(modal_deform_params(spec));
    const ToolPreview none = modal_prompt_preview();
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "Deform: nothing to deform");
    cancel_typed_prompt();

    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {4, 1, 1});
    // Degrees become radians except for Taper and Shear.
    struct Case {
        std::int32_t subkind;
        const char* typed;
        float amount;
    };
    const Case cases[] = {
        {kDeformBend, "90", 1.5707963f},
        {kDeformTaper, "0.3", 0.3f},
        {kDeformShear, "", 1.0f},
        {kDeformTwist, "", 45.0f * 0.017453292f},
    };
    for (const Case& c : cases) {
        open_typed_prompt(2, c.subkind);
        state_.typing.prompt.text = c.typed;
        DeformSpec params;
        ASSERT_TRUE(modal_deform_params(params)) << c.subkind;
        EXPECT_EQ(params.kind, c.subkind);
        EXPECT_NEAR(params.amount, c.amount, 1e-6f) << c.subkind;
        EXPECT_TRUE(modal_prompt_preview().ok);
        EXPECT_FALSE(modal_prompt_preview().segments.empty());
        cancel_typed_prompt();
    }
    // The thicken preview draws something; a kind without a preview draws nothing.
    open_typed_prompt(1, 0);
    EXPECT_FALSE(modal_prompt_preview().segments.empty());
    cancel_typed_prompt();
    open_typed_prompt(9, 0);
    const ToolPreview empty = modal_prompt_preview();
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.segments.empty() && empty.triangles.empty());
    cancel_typed_prompt();
    // No prompt open: an empty preview with its ok flag set.
    EXPECT_TRUE(modal_prompt_preview().ok);
}

TEST(TypedFieldOfView, DegreesOrFocalLengths) {
    struct Case {
        const char* text;
        bool accepted;
        bool written;
        float degrees;
    };
    const Case cases[] = {
        {"35mm", true, true, 37.8493f}, {"60", true, true, 60.0f},     {"12,5", true, true, 12.5f},
        {"5", true, true, 5.0f},        {"120", true, true, 120.0f},   {"4mm", false, true, 143.13f},
        {"121", false, true, 121.0f},   {"mm", false, false, 0.0f},    {"0", false, false, 0.0f},
        {"0mm", false, false, 0.0f},    {"-10", false, false, 0.0f},   {"10x", false, false, 0.0f},
        {"", false, false, 0.0f},       {"1e999", false, false, 0.0f}, {"35MM", false, false, 0.0f},
    };
    for (const Case& c : cases) {
        float out = -1.0f;
        EXPECT_EQ(parse_typed_field_of_view(c.text, out), c.accepted) << c.text;
        if (c.written)
            EXPECT_NEAR(out, c.degrees, 0.01f) << c.text;
        else
            EXPECT_EQ(out, -1.0f) << c.text;
    }
}

// Enter reaches the command of every kind a menu command opens, from the program's start:
// the commands' appliers are in place before any prompt opens, also one opened by setting its
// kind. The prompt's own kinds (the own-frame size, the settings it keeps, the light
// brightness, the turn angle, the joined push) are applied by the prompt and have none.
TEST_F(ModalPromptValue, EnterReachesTheCommandOfEachKind) {
    for (const std::int32_t kind : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 20, 22, 23, 24})
        EXPECT_NE(typed_prompt_applier(kind), nullptr) << kind;
    for (const std::int32_t kind : {0, 3, 15, 17, 18, 19, 21, 25, 26, 27})
        EXPECT_EQ(typed_prompt_applier(kind), nullptr) << kind;

    struct Case {
        std::int32_t kind;
        const char* typed;
        const char* status_starts;  // what the command wrote
    };
    const Case cases[] = {
        {1, "", "Thicken: nothing selected and nothing in the model"},
        {2, "", "Deform: nothing selected and nothing in the model"},
        {4, "2", "Move to Z: select the geometry to lift first"},
        {9, "-1", "New board: the thickness has to be positive"},
        {22, "", "Chamfer: pick one or more edges first"},
    };
    for (const Case& c : cases) {
        state_.status_text.clear();
        state_.typing.prompt.kind = c.kind;  // opened without open_typed_prompt
        state_.typing.prompt.argument = 0;
        state_.typing.prompt.text = c.typed;
        apply_typed_value();
        EXPECT_EQ(state_.typing.prompt.kind, 0) << c.kind;
        EXPECT_EQ(state_.status_text.rfind(c.status_starts, 0), 0u) << c.kind << ": " << state_.status_text;
        EXPECT_EQ(state_.history.size(), 0u) << c.kind;
    }

    // A kind nobody applies closes the prompt and changes nothing else.
    state_.status_text = "before";
    state_.typing.prompt.kind = 99;
    state_.typing.prompt.text = "1";
    apply_typed_value();
    EXPECT_EQ(state_.typing.prompt.kind, 0);
    EXPECT_EQ(state_.status_text, "before");
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(ModalPromptValue, CommitAndMidDrawTests) {
    // The Line tool holds a start point only after its first click.
    activate_tool(kToolLine);
    EXPECT_FALSE(line_tool_mid_draw());
    static_cast<LineTool&>(*state_.active_tool).drawing = true;
    EXPECT_TRUE(line_tool_mid_draw());
    activate_tool(kToolSelect);
    EXPECT_FALSE(line_tool_mid_draw());

    // No history: never the last commit, whatever was remembered.
    state_.typing.last_commit.kind = kToolSelect;
    state_.typing.last_commit.stamp = state_.history.stamp();
    EXPECT_FALSE(last_commit_is_tool(kToolSelect));

    // A tool's commit stays the last one until the history moves on, by any road.
    const auto add_guide = [&] {
        state_.history.execute(
            std::make_unique<AddGuideCommand>(state_.root_mesh, Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0));
    };
    activate_tool(kToolRectangle);
    add_guide();
    remember_tool_commit();
    EXPECT_TRUE(last_commit_is_tool(kToolRectangle));
    EXPECT_FALSE(last_commit_is_tool(kToolPushPull));
    add_guide();  // another edit
    EXPECT_FALSE(last_commit_is_tool(kToolRectangle));
    remember_tool_commit();
    state_.history.undo();  // undone
    EXPECT_FALSE(last_commit_is_tool(kToolRectangle));
    state_.history.redo();  // redone, it is the newest entry again
    EXPECT_TRUE(last_commit_is_tool(kToolRectangle));
}

}  // namespace
}  // namespace zelkor
