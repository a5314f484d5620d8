// Tool switching: which typed texts survive a switch, the settings each new tool takes from
// what the window remembers, the kinds outside the table, the lock notes of the prompt, the
// Opening tool's door and window start, and the status line following the tool on every
// road (keys, menu commands, the switch itself).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/actions/tool_switching.h"
#include "app/commands/edit_commands.h"
#include "app/input/tool_prompts.h"
#include "app/input/typed_value.h"
#include "app/toolsets/divodavu_start.h"
#include "app/toolsets/toolset_sessions.h"
#include "tools/arc_tools.h"
#include "tools/array_tool.h"
#include "tools/mirror_tool.h"
#include "tools/move_tool.h"
#include "tools/opening_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"
#include "tools/follow_me_tool.h"
#include "tools/select_tool.h"
#include "tools/wall_tool.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

class ToolSwitching : public WindowInput {
  protected:
    std::string& text_of(TypedBuffer b) { return state_.typing.buffers[static_cast<std::size_t>(b)]; }
    bool ends_with(const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(ToolSwitching, OnlyTheNewKindsTypedTextSurvives) {
    struct Case {
        ToolKind from;
        TypedBuffer buffer;
        ToolKind to;
        bool kept;
    };
    const Case cases[] = {
        {kToolLine, TypedBuffer::Line, kToolPushPull, false},
        {kToolPushPull, TypedBuffer::PushPull, kToolPushPull, true},
        {kToolPushPull, TypedBuffer::PushPull, kToolMove, false},
        {kToolCenterArc, TypedBuffer::Arc, kToolPie, true},
        {kToolCenterArc, TypedBuffer::Arc, kToolCircle, false},
        {kToolRotatedRectangle, TypedBuffer::Arc, kToolThreePointArc, true},
        {kToolOpening, TypedBuffer::Opening, kToolOpening, true},
        {kToolWall, TypedBuffer::Wall, kToolSelect, false},
    };
    for (const Case& c : cases) {
        activate_tool(c.from);
        text_of(c.buffer) = "2";
        activate_tool(c.to);
        EXPECT_EQ(text_of(c.buffer), c.kept ? "2" : "") << c.from << " -> " << c.to;
    }
    // Typed into Line, switched to Push/Pull and back: the Line text is gone.
    activate_tool(kToolLine);
    text_of(TypedBuffer::Line) = "2";
    activate_tool(kToolPushPull);
    activate_tool(kToolLine);
    EXPECT_EQ(text_of(TypedBuffer::Line), "");
    // The field-of-view text survives only a switch to the same kind.
    text_of(TypedBuffer::FieldOfView) = "35";
    activate_tool(kToolLine);
    EXPECT_EQ(text_of(TypedBuffer::FieldOfView), "35");
    activate_tool(kToolMove);
    EXPECT_EQ(text_of(TypedBuffer::FieldOfView), "");
}

TEST_F(ToolSwitching, KindsOutsideTheTableGiveTheRectangleTool) {
    for (ToolKind k : {-1, 36, 40, INT_MAX, INT_MIN}) {
        activate_tool(kToolLine);
        activate_tool(k);
        ASSERT_TRUE(state_.active_tool) << k;
        EXPECT_EQ(state_.active_tool_kind, kToolRectangle) << k;
        EXPECT_EQ(state_.active_tool->kind(), kToolRectangle) << k;
    }
}

TEST_F(ToolSwitching, NewToolsTakeTheRememberedSettingsWithinTheirLimits) {
    struct Sides {
        std::int32_t remembered;
        std::int32_t sides;
    };
    for (const Sides c : {Sides{0, 3}, Sides{1, 3}, Sides{1000, 256}, Sides{7, 7}, Sides{-5, 3}}) {
        state_.typing.polygon_sides = c.remembered;
        activate_tool(kToolPolygon);
        EXPECT_EQ(static_cast<RingTool&>(*state_.active_tool).sides, c.sides) << c.remembered;
    }
    state_.arc_segments = 2;
    activate_tool(kToolCenterArc);
    EXPECT_EQ(static_cast<CentreArcBase&>(*state_.active_tool).segment_count, 3);
    activate_tool(kToolPie);
    EXPECT_EQ(static_cast<CentreArcBase&>(*state_.active_tool).segment_count, 2);
    activate_tool(kToolTwoPointArc);
    EXPECT_EQ(static_cast<EndPointArcBase&>(*state_.active_tool).segment_count, 3);
    // Select takes the selected faces, its current face the first of them.
    state_.selected_faces = {4, 2};
    activate_tool(kToolSelect);
    const auto& select = static_cast<SelectTool&>(*state_.active_tool);
    EXPECT_EQ(select.faces, (std::vector<std::uint32_t>{4, 2}));
    EXPECT_EQ(select.primary_face, 4);
}

// A remembered wall style is handed over only while its index lies in the style list; the
// style's layers then set the thickness.
TEST_F(ToolSwitching, TheWallToolTakesAStyleOnlyByAValidIndex) {
    WallStyle layered;
    layered.id = "brick";
    layered.layers = {{"a", "a", 0.1f, ""}, {"b", "b", 0.15f, ""}};
    state_.wall_styles = {layered};
    state_.wall_thickness = 0.2f;
    for (std::int32_t index : {-1, 1, 5, 1000000}) {
        input_state().wall_style = index;
        activate_tool(kToolWall);
        const auto& wall = static_cast<WallTool&>(*state_.active_tool);
        EXPECT_FALSE(wall.has_style) << index;
        EXPECT_FLOAT_EQ(wall.thickness, 0.2f) << index;
    }
    input_state().wall_style = 0;
    activate_tool(kToolWall);
    const auto& wall = static_cast<WallTool&>(*state_.active_tool);
    EXPECT_TRUE(wall.has_style);
    EXPECT_FLOAT_EQ(wall.thickness, 0.25f);
}

// The Follow Me path: the selected edges when they chain into one path; a branching edge set
// falls back to the primary face's outline, closed; with neither the tool starts empty.
TEST_F(ToolSwitching, FollowMeTakesAChainedPathOrFallsBackToThePrimaryFace) {
    Mesh& mesh = *state_.root_mesh;
    const std::vector<std::uint32_t> square = test::add_box(mesh, {5, 5, 0}, {6, 6, 1});
    mesh.link_shared_edges();
    // The three edges that meet at the box's first vertex.
    std::vector<std::uint32_t> at_corner;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (mesh.edges()[e].alive && mesh.edge_endpoints(e, a, b) && (a == 0 || b == 0)) at_corner.push_back(e);
    }
    ASSERT_EQ(at_corner.size(), 3u);
    const std::uint32_t ab = at_corner[0], bc = at_corner[1];
    state_.selected_edges = {ab, bc};
    activate_tool(kToolFollowMe);
    const auto* follow = static_cast<FollowMeTool*>(state_.active_tool.get());
    ASSERT_EQ(follow->preset_path.size(), 3u);
    EXPECT_FALSE(follow->preset_closed);
    // Three edges meeting at one vertex make no path.
    state_.selected_edges = at_corner;
    activate_tool(kToolFollowMe);
    EXPECT_TRUE(static_cast<FollowMeTool*>(state_.active_tool.get())->preset_path.empty());
    state_.primary_face = static_cast<std::int32_t>(square[0]);
    activate_tool(kToolFollowMe);
    follow = static_cast<FollowMeTool*>(state_.active_tool.get());
    EXPECT_EQ(follow->preset_path.size(), mesh.face_vertices(square[0]).size());
    EXPECT_TRUE(follow->preset_closed);
    // A primary face that is not a face of the mesh gives no path.
    state_.primary_face = 1 << 30;
    activate_tool(kToolFollowMe);
    EXPECT_TRUE(static_cast<FollowMeTool*>(state_.active_tool.get())->preset_path.empty());
}

// Move takes the selected vertices, faces and edges; Array arrays the definition just placed
// only when it follows the Place component tool, and faces after any other tool.
TEST_F(ToolSwitching, MoveTakesTheSelectionAndArrayTheDefinitionJustPlaced) {
    state_.selected_vertices = {1, 2};
    state_.selected_faces = {3};
    state_.selected_edges = {4, 5};
    activate_tool(kToolMove);
    const auto& move = static_cast<MoveTool&>(*state_.active_tool);
    EXPECT_EQ(move.sel_vertices, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(move.sel_faces, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(move.sel_edges, (std::vector<std::uint32_t>{4, 5}));
    ComponentDefinition chair;
    chair.id = "chair";
    chair.name = "Chair";
    state_.document.add_definition(std::move(chair));
    const ComponentDefinition* placed = current_definition(state_);
    ASSERT_NE(placed, nullptr);
    activate_tool(kToolPlaceComponent);
    activate_tool(kToolArray);
    EXPECT_EQ(static_cast<ArrayTool&>(*state_.active_tool).definition, placed->name);
    activate_tool(kToolLine);
    activate_tool(kToolArray);
    EXPECT_TRUE(static_cast<ArrayTool&>(*state_.active_tool).definition.empty());
}

TEST_F(ToolSwitching, RotateFixesItsAxisOnlyUnderAHeldAxisLock) {
    set_inference_lock(Vec3{0, 1, 0});
    activate_tool(kToolRotate);
    auto* rotate = static_cast<RotateTool*>(state_.active_tool.get());
    EXPECT_TRUE(rotate->axis_locked);
    EXPECT_EQ(rotate->axis, (Vec3{0, 1, 0}));
    activate_tool(kToolRotate);
    rotate = static_cast<RotateTool*>(state_.active_tool.get());
    EXPECT_FALSE(rotate->axis_locked);
    EXPECT_EQ(rotate->axis, (Vec3{0, 0, 1}));
}

TEST_F(ToolSwitching, LeavingMirrorResetsItsModeFlags) {
    input_state().mirror_face_plane = true;
    activate_tool(kToolMirror);
    EXPECT_EQ(static_cast<MirrorTool&>(*state_.active_tool).mode, MirrorTool::FacePlane);
    activate_tool(kToolMirror);  // the same kind keeps them
    EXPECT_EQ(static_cast<MirrorTool&>(*state_.active_tool).mode, MirrorTool::FacePlane);
    activate_tool(kToolLine);
    // Something to mirror, or the selection mode hands over to the Select tool at once.
    state_.node_selection = {state_.document.create_group(state_.document.root(), "g")};
    activate_tool(kToolMirror);
    ASSERT_EQ(state_.active_tool_kind, kToolMirror);
    EXPECT_EQ(static_cast<MirrorTool&>(*state_.active_tool).mode, MirrorTool::MirrorSelection);
}

// The object-mirror switch from the menu: the other two modes cleared, the Mirror tool in
// its object mode with the prompt for global axes; the same command again clears the switch.
TEST_F(ToolSwitching, TheObjectMirrorSwitchClearsTheOtherModesAndPromptsForGlobalAxes) {
    input_state().mirror_face_plane = true;
    input_state().mirror_axis_offset = true;
    command(3910);
    EXPECT_TRUE(input_state().mirror_tamix);
    EXPECT_FALSE(input_state().mirror_face_plane);
    EXPECT_FALSE(input_state().mirror_axis_offset);
    ASSERT_EQ(state_.active_tool_kind, kToolMirror);
    EXPECT_EQ(static_cast<MirrorTool&>(*state_.active_tool).mode, MirrorTool::ObjectMirror);
    EXPECT_EQ(state_.status_text, "Pick edge or face or point + drag to mirror, Ctrl = Copy, Tab = Object Axes");
    command(3910);
    EXPECT_FALSE(input_state().mirror_tamix);
}

TEST_F(ToolSwitching, MirrorAtAPickedPointCopiesTheSelectedGroupInOneUndoableStep) {
    SceneNode* g = state_.document.create_group(state_.document.root(), "g");
    g->transform = Mat4::translation({3, 0, 0});
    state_.node_selection = {g};
    activate_tool(kToolMirror);
    auto& tool = static_cast<MirrorTool&>(*state_.active_tool);
    ASSERT_EQ(tool.mode, MirrorTool::MirrorSelection);
    EXPECT_EQ(tool.prompt(), "Mirror:  Pick First Point");
    press(600, 500);
    release(600, 500);
    EXPECT_TRUE(tool.is_busy());
    backend_.script_message_box(IDNO);  // the source stays
    tap(VK_RETURN);
    ASSERT_EQ(state_.document.root()->children.size(), 2u);
    EXPECT_EQ(state_.document.root()->children[1]->name, "g");
    // The copy is selected and the Select tool takes over.
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.status_text, "Mirror at Point");
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{state_.document.root()->children[1].get()});
    command(1006);  // Undo
    EXPECT_EQ(state_.document.root()->children.size(), 1u);
    EXPECT_EQ(state_.document.root()->children[0].get(), g);
}

TEST_F(ToolSwitching, AToolChosenWhileWalkingEndsTheWalk) {
    input_state().walk_mode = true;
    activate_tool(kToolLine);
    EXPECT_FALSE(input_state().walk_mode);
}

TEST_F(ToolSwitching, ASwitchEndsTheTypedPromptAndTheSessionsAndThenWritesTheNewToolsStatus) {
    state_.typing.prompt.kind = 3;
    state_.typing.prompt.text = "12";
    divodavu_session().active = true;
    divodavu_session().typed_text = "5";
    kelvo_scale_session().active = true;
    didovovazov_gesture().active = true;
    activate_tool(kToolLine);
    EXPECT_EQ(state_.typing.prompt.kind, 0);
    EXPECT_TRUE(state_.typing.prompt.text.empty());
    EXPECT_FALSE(divodavu_session().active);
    EXPECT_TRUE(divodavu_session().typed_text.empty());
    EXPECT_FALSE(kelvo_scale_session().active);
    EXPECT_FALSE(didovovazov_gesture().active);
    // The prompt's "Cancelled" gives way to the Line tool's typing status.
    const std::string after_switch = state_.status_text;
    EXPECT_NE(after_switch, "Cancelled");
    update_line_typing_status();
    EXPECT_EQ(state_.status_text, after_switch);
}

TEST_F(ToolSwitching, ThePromptCarriesTheNoteOfAHeldLock) {
    struct Case {
        ToolKind kind;
        const char* tail;  // empty: no note
    };
    const Case cases[] = {
        {kToolLine, " Locked to the blue axis."},
        {kToolRectangle, " The lock is held, but Rectangle draws corner to corner."},
        {kToolSelect, " The lock is held for the next tool that draws a point."},
        {kToolRotate, ""},
    };
    for (const Case& c : cases) {
        activate_tool(c.kind);
        set_inference_lock(Vec3{0, 0, 1});
        refresh_tool_prompt(0);
        if (*c.tail)
            EXPECT_TRUE(ends_with(state_.status_text, c.tail)) << c.kind << ": " << state_.status_text;
        else
            EXPECT_EQ(state_.status_text.find("ock"), std::string::npos) << state_.status_text;
        set_inference_lock(std::nullopt);
    }
    // The Up arrow locks the blue axis while the Line tool is active.
    activate_tool(kToolLine);
    tap(VK_UP);
    EXPECT_TRUE(ends_with(state_.status_text, " Locked to the blue axis.")) << state_.status_text;
}

TEST_F(ToolSwitching, DoorAndWindowKeysStartTheOpeningToolWithTheKindsSizes) {
    tap('D');
    ASSERT_EQ(state_.active_tool_kind, kToolOpening);
    auto* door = static_cast<OpeningTool*>(state_.active_tool.get());
    EXPECT_EQ(door->opening_kind, 0);
    EXPECT_FLOAT_EQ(door->width, 0.9f);
    EXPECT_FLOAT_EQ(door->height, 2.1f);
    EXPECT_FLOAT_EQ(door->sill, 0.0f);
    tap('W');
    auto* window = static_cast<OpeningTool*>(state_.active_tool.get());
    EXPECT_EQ(window->opening_kind, 1);
    EXPECT_FLOAT_EQ(window->width, 1.2f);
    EXPECT_FLOAT_EQ(window->height, 1.4f);
    EXPECT_FLOAT_EQ(window->sill, 0.9f);
    // Window again keeps a size edited in between; a change of kind resets it.
    state_.typing.opening_width = 2.0f;
    start_opening_tool(1);
    EXPECT_FLOAT_EQ(static_cast<OpeningTool&>(*state_.active_tool).width, 2.0f);
    start_opening_tool(0);
    EXPECT_FLOAT_EQ(static_cast<OpeningTool&>(*state_.active_tool).width, 0.9f);
}

TEST_F(ToolSwitching, TheStatusLineAndTheBoxLabelFollowTheToolOnEveryRoad) {
    // Keys, then menu commands: after each the status speaks for the new tool.
    struct Road {
        std::uint32_t key;      // 0: a command
        CommandId command;
        ToolKind kind;
    };
    const Road roads[] = {
        {VK_SPACE, 0, kToolSelect}, {'B', 0, kToolPaint}, {'L', 0, kToolLine}, {'M', 0, kToolMove},
        {'E', 0, kToolErase},       {0, 1103, kToolRectangle}, {0, 1201, kToolSelect}, {0, 1204, kToolMove},
        {0, 1208, kToolMeasure},    {'T', 0, kToolTape},
    };
    for (const Road& r : roads) {
        activate_tool(kToolTape);
        state_.status_text = "stale";
        if (r.key) tap(r.key);
        else command(r.command);
        ASSERT_EQ(state_.active_tool_kind, r.kind);
        EXPECT_NE(state_.status_text, "stale") << r.kind;
        EXPECT_FALSE(state_.status_text.empty()) << r.kind;
        // The tool's own prompt, before the pointer has moved over the view.
        if (r.kind == kToolMeasure) {
            EXPECT_EQ(state_.status_text, state_.active_tool->prompt());
        }
    }
    // The box's label is the new tool's: Line shows a length, Select shows none of Line's.
    activate_tool(kToolLine);
    const std::string line_label = measurement_box_text().label;
    tap(VK_SPACE);
    EXPECT_NE(measurement_box_text().label, line_label);
    // A kind without a prompt of its own falls back to the orbit hint.
    activate_tool(kToolInteract);
    EXPECT_FALSE(state_.status_text.empty());
}

TEST_F(ToolSwitching, HomeShiftZAndTheSceneKeysDoWhatTheShortcutListSays) {
    zelkor::test::add_box(*state_.root_mesh, {10, 20, 0}, {14, 22, 3});
    // Home and Shift+Z frame the model: the view turns about the box's centre.
    for (bool shift : {false, true}) {
        state_.orbit_target = {-50, -50, -50};
        state_.orbit_distance = 150.0f;
        if (shift) {
            key(VK_SHIFT);
            tap('Z');
            key(VK_SHIFT, false);
        } else {
            tap(VK_HOME);
        }
        EXPECT_LT(length(state_.orbit_target - Vec3{12, 21, 1.5f}), 1e-4f) << shift;
        EXPECT_LT(state_.orbit_distance, 150.0f) << shift;
    }
    // "," and "." step through the scenes, wrapping; without scenes they say so. With no
    // transition time the view jumps to each scene at once.
    state_.scene_transition_s = 0.0f;
    tap(VK_OEM_PERIOD);
    EXPECT_EQ(state_.status_text, "No scenes");
    Scene a, b;
    a.eye = {0, -10, 5};
    a.target = {0, 0, 0};
    b.eye = {30, 0, 5};
    b.target = {20, 0, 0};
    state_.document.scenes = {a, b};
    tap(VK_OEM_PERIOD);
    EXPECT_LT(length(state_.orbit_target - b.target), 1e-4f);
    tap(VK_OEM_PERIOD);
    EXPECT_LT(length(state_.orbit_target - a.target), 1e-4f);
    tap(VK_OEM_COMMA);
    EXPECT_LT(length(state_.orbit_target - b.target), 1e-4f);
}

}  // namespace
}  // namespace zelkor
