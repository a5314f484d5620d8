// The Rotate, Scale, Array and Mirror tools driven through recorded input: the turn's sign
// and axis, rotated copies and their polar array, the Scale tool object's idle clicks, face
// and component arrays, and the axis-offset and face-plane mirrors with their prompts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/array_tool.h"
#include "tools/mirror_tool.h"
#include "tools/move_tool.h"
#include "tools/rotate_tool.h"
#include "tools/scale_tool.h"

namespace zelkor {
namespace {

using test::InputEvent;
using test::InputType;
using test::ToolReplay;

constexpr float kTurnPi = 3.14159265f;

// A hover of -1 means no face under the cursor, and ctrl asks the Rotate and Move tools for a copy
// instead of a change in place.
InputEvent turn_press(Vec3 p, std::int32_t hover = -1, bool ctrl = false) {
    return test::exact_press(p, hover, ctrl);
}

using test::add_square;

// The tolerance holds for each coordinate by itself, not for the distance between the points.
void expect_tool_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// As the cast is unchecked, T must be the very tool class the replay was built with.
template <class T>
T& tool_of(ToolReplay& replay) {
    return static_cast<T&>(*replay.tool);
}

// ------------------------------------------------------------------ Rotate

TEST(RotateTool, ThreeClicksTurnBySignedAngleAboutTheDefaultAxis) {
    struct Case {
        Vec3 end;
        Vec3 moved_corner;  // where (1, 0, 0) goes
    };
    // The turn starts along +X and the default axis is +Z, so ending on +Y is a quarter turn
    // counter-clockwise (+pi/2) and ending on -Y the same turn clockwise (-pi/2).
    const Case cases[] = {{{0, 1, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, -1, 0}}};
    for (const Case& c : cases) {
        ToolReplay replay(std::make_unique<RotateTool>());
        RotateTool& tool = tool_of<RotateTool>(replay);
        const std::uint32_t face = add_square(replay.mesh(), Vec3{0, 0, 0});
        tool.sel_faces = {face};
        EXPECT_EQ(tool.prompt(), "Click the center to turn about");
        replay.handle(turn_press({0, 0, 0}));
        EXPECT_EQ(replay.status, "Click where the turn starts from");
        replay.handle(turn_press({1, 0, 0}));
        EXPECT_EQ(replay.status, "Click where the turn ends \xe2\x80\x94 or type an angle and press Enter");
        RotationFrame frame;
        // The frame is asked for before the last press, while the centre and the start ray are
        // still held; that press ends the gesture.
        ASSERT_TRUE(tool.rotation_frame(c.end, frame));
        EXPECT_NEAR(frame.angle, c.end.y > 0 ? kTurnPi / 2 : -kTurnPi / 2, 1e-5f);
        replay.handle(turn_press(c.end));
        EXPECT_FALSE(tool.is_busy());
        ASSERT_EQ(replay.history.size(), 1u);
        EXPECT_NE(dynamic_cast<RotateVerticesCommand*>(replay.history.command_at(0)), nullptr);
        // Vertex 1 is the square's (1, 0, 0) corner, one unit from the centre, so it lands exactly
        // on the clicked end point.
        expect_tool_near(replay.mesh().vertices()[1].position(), c.moved_corner);
    }
}

TEST(RotateTool, AxisComesFromTheHoveredFaceUnlessLocked) {
    ToolReplay replay(std::make_unique<RotateTool>());
    RotateTool& tool = tool_of<RotateTool>(replay);
    const std::vector<std::uint32_t> faces = test::add_box(replay.mesh(), {0, 0, 0}, {1, 1, 1});
    tool.sel_faces = {faces[5]};  // the +X side
    replay.handle(turn_press({1, 0.5f, 0.5f}, std::int32_t(faces[5])));
    expect_tool_near(tool.axis, {1, 0, 0});
    // Escape drops the started turn, so the next press is a centre click again and would choose
    // the axis anew if it were not locked.
    replay.handle(key(InputType::Escape));
    tool.axis = {0, 0, 1};
    tool.axis_locked = true;
    replay.handle(turn_press({1, 0.5f, 0.5f}, std::int32_t(faces[5])));
    expect_tool_near(tool.axis, {0, 0, 1});
}

TEST(RotateTool, ClicksOnTheAxisOrAtZeroAngleAreIgnored) {
    ToolReplay replay(std::make_unique<RotateTool>());
    RotateTool& tool = tool_of<RotateTool>(replay);
    tool.sel_faces = {add_square(replay.mesh(), Vec3{0, 0, 0})};
    replay.handle(turn_press({0, 0, 0}));
    // This point is straight above the centre, on the Z axis. It has no direction across the axis
    // to measure an angle from, so the tool stays at the same step and asks again.
    replay.handle(turn_press({0, 0, 3}));
    EXPECT_FALSE(tool.has_ray);
    EXPECT_EQ(replay.status, "Click where the turn starts from");
    replay.handle(turn_press({1, 0, 0}));
    // (2, 0, 0) lies in the same direction as the start ray, only farther out, so the angle is
    // zero. The start ray is kept and another end point can still be clicked.
    replay.handle(turn_press({2, 0, 0}));
    EXPECT_TRUE(tool.has_ray);
    EXPECT_EQ(replay.history.size(), 0u);
    // An axis lock that turns the axis onto the start ray makes the preview fail.
    tool.axis = {1, 0, 0};
    const ToolPreview p = tool.preview(replay.context, {0, 1, 0});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, "Rotate: reference direction lies along the axis");
}

TEST(RotateTool, GroupAndFaceTurnInOneRotateGroup) {
    ToolReplay replay(std::make_unique<RotateTool>());
    RotateTool& tool = tool_of<RotateTool>(replay);
    tool.sel_faces = {add_square(replay.mesh(), Vec3{0, 0, 0})};
    SceneNode* group = replay.document.create_group(replay.document.root(), "g");
    group->transform = Mat4::translation({2, 0, 0});
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}) {
        // The selection is written before each press, so all three presses of the gesture see the
        // group as selected.
        replay.context.selected_nodes = {group};
        replay.handle(turn_press(p));
    }
    ASSERT_EQ(replay.history.size(), 1u);
    auto* compound = dynamic_cast<CompoundCommand*>(replay.history.command_at(0));
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->label(), "Rotate");
    // The node's transform and the turned face vertices share one compound, so a single undo takes
    // back both. The node comes first.
    ASSERT_EQ(compound->children.size(), 2u);
    EXPECT_EQ(compound->children[0]->label(), "Transform");
    EXPECT_EQ(compound->children[1]->label(), "Rotate");
    // The group's origin goes a quarter turn about the world origin, from (2, 0, 0) to (0, 2, 0).
    expect_tool_near(group->transform.transform_point({}), {0, 2, 0});
}

TEST(RotateTool, CopiedGroupRepeatsAsAPolarArrayUndoneOneByOne) {
    ToolReplay replay(std::make_unique<RotateTool>());
    RotateTool& tool = tool_of<RotateTool>(replay);
    SceneNode* group = replay.document.create_group(replay.document.root(), "g");
    group->transform = Mat4::translation({1, 0, 0});
    // The step is 30 degrees. The array repeats the angle of the copy just made, so its spacing
    // follows from this value.
    const float step = kTurnPi / 6;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{std::cos(step), std::sin(step), 0}}) {
        replay.context.first_selected_node = group;
        replay.handle(turn_press(p, -1, true));
    }
    ASSERT_TRUE(tool.repeatable);
    EXPECT_EQ(tool.copy_node, group);
    EXPECT_EQ(replay.document.root()->children.size(), 2u);
    replay.context.ctrl = true;
    // The count includes the copy that already exists: asking for 6 adds five more, which with the
    // original makes seven children.
    ASSERT_TRUE(tool.make_polar_array(replay.context, 6));
    // Making the array uses up the repeatable copy, so a second call in a row must not pile
    // further copies on the same places.
    EXPECT_FALSE(tool.make_polar_array(replay.context, 6)) << "needs a new copy";
    const auto& children = replay.document.root()->children;
    ASSERT_EQ(children.size(), 7u);
    // Child 0 is the original and child 1 the first copy, so child i stands at i times 30 degrees;
    // the last one, i = 6, is at 180 degrees, at (-1, 0, 0).
    for (int i = 2; i <= 6; ++i) {
        const Vec3 at = children[std::size_t(i)]->transform.transform_point({});
        expect_tool_near(at, {std::cos(float(i) * step), std::sin(float(i) * step), 0});
    }
    EXPECT_EQ(replay.history.size(), 6u) << "the copy and five single steps";
    // Each undo removes exactly one copy: the first leaves 6 children and the fourth leaves 3.
    for (int left = 6; left > 2; --left) {
        replay.history.undo();
        EXPECT_EQ(replay.document.root()->children.size(), std::size_t(left));
    }
}

TEST(RotateTool, TypedAnglesAndTheArcPreview) {
    ToolReplay replay(std::make_unique<RotateTool>());
    RotateTool& tool = tool_of<RotateTool>(replay);
    tool.sel_faces = {add_square(replay.mesh(), Vec3{0, 0, 0})};
    EXPECT_FALSE(tool.apply_typed_angle(replay.context, 90, {0, 0, 1})) << "no centre";
    replay.handle(turn_press({0, 0, 0}));
    // A zero vector as the last argument is refused, and the centre is kept for the next try. In
    // the call after it (0, 0, 2) gives a plain 90 degree turn, so a length other than 1 does not
    // alter the angle.
    EXPECT_FALSE(tool.apply_typed_angle(replay.context, 90, {0, 0, 0}));
    ASSERT_TRUE(tool.apply_typed_angle(replay.context, 90, {0, 0, 2}));
    expect_tool_near(replay.mesh().vertices()[1].position(), {0, 1, 0});
    // A retyped angle replaces the last plain turn (the caller undoes it first).
    replay.history.undo();
    // With the first turn undone the corner is back at (1, 0, 0), and 180 degrees takes it to (-1,
    // 0, 0). Were the undo left out, the turns would add up to 270 degrees and end at (0, -1, 0).
    ASSERT_TRUE(tool.reapply_last(replay.context, 180));
    expect_tool_near(replay.mesh().vertices()[1].position(), {-1, 0, 0});
    // Preview arcs: 24 segments for a half turn, 2 for one degree.
    struct Case {
        float degrees;
        std::size_t arc_segments;
    };
    for (const Case& c : {Case{180, 24}, Case{1, 2}}) {
        // The gesture's state is written straight into the tool, so the preview can be asked about
        // any angle without clicks that would commit a turn.
        tool.started = true;
        tool.has_ray = true;
        tool.centre = {0, 0, 0};
        tool.start_ray = {1, 0, 0};
        const float a = c.degrees * kTurnPi / 180.0f;
        // The sine of a float pi is not exactly zero, and its sign is a matter of rounding. The
        // nudge of 1e-6 puts the cursor on the positive side, so the half turn does not flip
        // between +180 and -180 degrees.
        const Vec3 cursor{std::cos(a), std::sin(a) + (c.degrees == 180 ? 1e-6f : 0.0f), 0};
        const ToolPreview p = tool.preview(replay.context, cursor);
        // start ray, the arc, the closing ray
        EXPECT_EQ(p.segments.size(), 1 + c.arc_segments + 1) << c.degrees;
    }
}

// ------------------------------------------------------------------ Scale

// The Scale tool object has no gesture of its own: the window's grip handling takes every
// press, so a press on the object, on a face or on empty ground, changes nothing.
TEST(ScaleTool, ItsClicksChangeNothingAndLeaveItIdle) {
    ToolReplay replay(std::make_unique<ScaleTool>());
    ScaleTool& tool = tool_of<ScaleTool>(replay);
    add_square(replay.mesh(), Vec3{1, 1, 0});
    for (Vec3 p : {Vec3{5, 5, 0}, Vec3{7, 5, 0}, Vec3{0, 0, 0}, Vec3{2, 0, 0}})
        replay.handle(turn_press(p));
    EXPECT_FALSE(tool.is_busy());
    EXPECT_EQ(tool.prompt(), "");
    EXPECT_EQ(replay.history.size(), 0u);
    // The unit square starts at (1, 1, 0), so vertex 2 is its far corner. The comparison is exact
    // because no press may touch it, not even by a rounding error.
    EXPECT_EQ(replay.mesh().vertices()[2].position(), (Vec3{2, 2, 0}));
}

// ------------------------------------------------------------------ Array

TEST(ArrayTool, CopiesSpaceAlongTheRunWithAndWithoutAHistory) {
    struct Case {
        std::int32_t copies;
        Vec3 end;
        bool history;
        int corners;
    };
    // The cases cover a single copy, runs with no history, a five-sided face, and a run of zero
    // length. The last still makes its two copies, right on top of the original, and takes one
    // undo step.
    const Case cases[] = {{3, {3, 0, 0}, true, 4}, {1, {2, 0, 0}, true, 4}, {3, {3, 0, 0}, false, 4},
                          {2, {0, 2, 0}, false, 5}, {2, {0, 0, 0}, true, 4}};
    for (const Case& c : cases) {
        ToolReplay replay(std::make_unique<ArrayTool>());
        ArrayTool& tool = tool_of<ArrayTool>(replay);
        Mesh& mesh = replay.mesh();
        std::vector<std::uint32_t> ring;
        for (int i = 0; i < c.corners; ++i) {
            // The corners sit on a unit circle about the origin, so the original's centre is (0,
            // 0, 0) and a copy's centre is simply its offset along the run.
            const float t = 6.2831853f * float(i) / float(c.corners);
            ring.push_back(mesh.add_vertex({std::cos(t), std::sin(t), 0}));
        }
        mesh.add_ngon(ring);
        if (!c.history) replay.context.history = nullptr;
        tool.copies = c.copies;
        replay.handle(turn_press({0, 0, 0}));
        EXPECT_EQ(replay.status, "Click the end of the run \xe2\x80\x94 " + std::to_string(c.copies) +
                                     " copies space along it");
        replay.handle(turn_press(c.end));
        EXPECT_FALSE(tool.is_busy());
        // Nothing was selected or hovered, yet the tool has settled on face 0, the only face in
        // the mesh.
        EXPECT_EQ(tool.face, 0);
        ASSERT_EQ(mesh.count_alive_faces(), std::uint64_t(c.copies) + 1) << c.corners;
        // The original keeps id 0 and the copies take 1 upwards in order along the run. Copy i
        // stands at i / copies of the way: three copies over 3 units are at 1, 2 and 3, so the
        // last is at the clicked end and not one step short of it.
        for (std::int32_t i = 1; i <= c.copies; ++i) {
            EXPECT_EQ(mesh.face_side_count(std::uint32_t(i)), std::uint32_t(c.corners));
            expect_tool_near(mesh.face_center(std::uint32_t(i)), c.end * (float(i) / float(c.copies)));
        }
        EXPECT_EQ(replay.history.size(), c.history ? 1u : 0u);
    }
}

TEST(ArrayTool, NoFaceKeepsTheRunStartedAndComponentsArrayAsInstances) {
    ToolReplay replay(std::make_unique<ArrayTool>());
    ArrayTool& tool = tool_of<ArrayTool>(replay);
    replay.handle(turn_press({0, 0, 0}));
    // There is neither a face nor a component to repeat, so this click builds nothing and the
    // start at the origin is kept. That is why the single click at (4, 0, 0) further down is
    // enough to finish the run.
    replay.handle(turn_press({1, 0, 0}));
    EXPECT_TRUE(tool.is_busy()) << "no alive face";
    ComponentDefinition definition;
    definition.id = "chair";
    definition.name = "Chair";
    add_square(definition.mesh, Vec3{0, 0, 0});
    replay.document.add_definition(std::move(definition));
    tool.definition = "chair";
    tool.copies = 2;
    replay.handle(turn_press({4, 0, 0}));
    EXPECT_FALSE(tool.is_busy());
    // This is a reference to the live child list, so the check after the second run sees the nodes
    // added later.
    const auto& children = replay.document.root()->children;
    ASSERT_EQ(children.size(), 2u);
    // Two copies over a run of 4 stand at 2 and 4, and the second is the one at the end.
    expect_tool_near(children[1]->transform.transform_point({}), {4, 0, 0});
    EXPECT_EQ(replay.history.command_at(0)->label(), "Array");
    // Without a history the instances must still be added to the document, two more beside the
    // first two.
    replay.context.history = nullptr;
    replay.handle(turn_press({0, 0, 0}));
    replay.handle(turn_press({0, 2, 0}));
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[3]->name, "Array");
}

// ------------------------------------------------------------------ what copies select

// A turned copy, its polar array and an array run hand what they made to the select callback
// (the window makes it the selection, so a Delete takes the copies and never the originals);
// a plain turn, which makes nothing, calls nothing.
TEST(TransformTools, CopiesAndArraysSelectWhatTheyMade) {
    // The call count is kept beside the lists because a callback that never came would leave the
    // lists as they were, which looks the same as being handed the same result again.
    struct Made {
        std::vector<SceneNode*> nodes;
        std::vector<std::uint32_t> faces;
        int calls = 0;
    };
    // The callback keeps a reference to its Made, so that object has to outlive every
    // select_result call. The third list the tool passes is ignored.
    const auto recorder = [](Made& made) {
        return [&made](const std::vector<SceneNode*>& nodes,
                       const std::vector<std::uint32_t>& faces, const std::vector<std::uint64_t>&) {
            made.nodes = nodes;
            made.faces = faces;
            ++made.calls;
        };
    };
    const float step = kTurnPi / 2;
    const Vec3 turn[] = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{std::cos(step), std::sin(step), 0}};
    {
        SCOPED_TRACE("a turned copy of a face, then a plain turn");
        ToolReplay replay(std::make_unique<RotateTool>());
        RotateTool& tool = tool_of<RotateTool>(replay);
        const std::uint32_t face = add_square(replay.mesh(), Vec3{2, 0, 0});
        tool.sel_faces = {face};
        Made made;
        tool.select = recorder(made);
        for (Vec3 p : turn) replay.handle(turn_press(p, -1, true));
        tool.select_result(replay.context);
        ASSERT_EQ(made.calls, 1);
        ASSERT_EQ(made.faces.size(), 1u);
        EXPECT_NE(made.faces[0], face);
        // The square spans x 2 to 3 and y 0 to 1, so its centre is (2.5, 0.5). A quarter turn
        // sends (x, y) to (-y, x), which gives (-0.5, 2.5).
        expect_tool_near(replay.mesh().face_center(made.faces[0]), {-0.5f, 2.5f, 0});
        for (Vec3 p : turn) replay.handle(turn_press(p));
        // The earlier copy must not be reported again after a turn that made nothing, or the
        // user's selection would jump back to it.
        tool.select_result(replay.context);
        EXPECT_EQ(made.calls, 1) << "a plain turn makes nothing";
    }
    {
        SCOPED_TRACE("a turned copy of a group and its polar array");
        ToolReplay replay(std::make_unique<RotateTool>());
        RotateTool& tool = tool_of<RotateTool>(replay);
        SceneNode* group = replay.document.create_group(replay.document.root(), "g");
        group->transform = Mat4::translation({1, 0, 0});
        Made made;
        tool.select = recorder(made);
        for (Vec3 p : turn) {
            replay.context.first_selected_node = group;
            replay.handle(turn_press(p, -1, true));
        }
        tool.select_result(replay.context);
        ASSERT_EQ(made.nodes.size(), 1u);
        EXPECT_NE(made.nodes[0], group);
        replay.context.ctrl = true;
        ASSERT_TRUE(tool.make_polar_array(replay.context, 4));
        tool.select_result(replay.context);
        // The array reports the first copy along with its own three, so the whole set is selected
        // as one; the original group is left out.
        EXPECT_EQ(made.nodes.size(), 4u) << "the copy and the three the array added";
        for (SceneNode* node : made.nodes) EXPECT_NE(node, group);
    }
    {
        SCOPED_TRACE("a face array and a component array");
        ToolReplay replay(std::make_unique<ArrayTool>());
        ArrayTool& tool = tool_of<ArrayTool>(replay);
        add_square(replay.mesh(), Vec3{0, 0, 0});
        Made made;
        tool.select = recorder(made);
        tool.copies = 3;
        replay.handle(turn_press({0, 0, 0}));
        replay.handle(turn_press({3, 0, 0}));
        tool.select_result(replay.context);
        // The original square is face 0, so the three copies get the ids 1, 2 and 3.
        EXPECT_EQ(made.faces, (std::vector<std::uint32_t>{1, 2, 3}));
        ComponentDefinition definition;
        definition.id = "chair";
        add_square(definition.mesh, Vec3{0, 0, 0});
        replay.document.add_definition(std::move(definition));
        tool.definition = "chair";
        tool.copies = 2;
        replay.handle(turn_press({0, 0, 0}));
        replay.handle(turn_press({4, 0, 0}));
        tool.select_result(replay.context);
        // The component run hands over an empty face list. The faces from the run before must not
        // linger in the result, or a Delete would take them as well.
        EXPECT_TRUE(made.faces.empty());
        ASSERT_EQ(made.nodes.size(), 2u);
        EXPECT_EQ(made.nodes[1], replay.document.root()->children[1].get());
    }
}

// ------------------------------------------------------------------ Mirror

TEST(MirrorTool, AxisOffsetMirrorsAcrossThePlaneOfTheDominantOffset) {
    struct Case {
        const char* what;
        Vec3 click;
        std::int32_t axis_lock;
        Vec3 normal;
        const char* prompt;
    };
    // The plane is chosen by the largest part of the offset from the face centre (0.5, 0.5, 0).
    // For the first case that offset is (2.5, 0.1, 0.7), so X wins. A click on the centre has no
    // offset and falls back to the face's normal, and a lock of 3 forces Z although the click lies
    // 2.5 along X.
    const Case cases[] = {
        {"+X click", {3, 0.6f, 0.7f}, 0, {1, 0, 0}, "Mirror: plane YZ (axis X) \xe2\x80\x94 click offset again"},
        {"ties go to X", {2, 1.5f, 0}, 0, {1, 0, 0}, "Mirror: plane YZ (axis X) \xe2\x80\x94 click offset again"},
        {"Y wins", {0.5f, 3, 0.6f}, 0, {0, 1, 0}, "Mirror: plane XZ (axis Y) \xe2\x80\x94 click offset again"},
        {"centre click: face normal", {0.5f, 0.5f, 0}, 0, {0, 0, 1},
         "Mirror: plane XY (axis Z) \xe2\x80\x94 click offset again"},
        {"axis lock Z", {3, 0, 0}, 3, {0, 0, 1}, "Mirror: plane XY (axis Z) \xe2\x80\x94 click offset again"},
    };
    for (const Case& c : cases) {
        ToolReplay replay(std::make_unique<MirrorTool>());
        MirrorTool& tool = tool_of<MirrorTool>(replay);
        const std::uint32_t face = add_square(replay.mesh(), Vec3{0, 0, 0});
        tool.face = std::int32_t(face);
        tool.axis_lock = c.axis_lock;
        // With an axis lock the plane is known before the click, so the prompt names it instead of
        // listing the choices.
        if (c.axis_lock == 0) {
            EXPECT_EQ(tool.prompt(), "Mirror: click offset for plane (X\xe2\x86\x92YZ \xc2\xb7 Y\xe2\x86\x92XZ \xc2\xb7 Z\xe2\x86\x92XY)");
        } else {
            EXPECT_EQ(tool.prompt(), "Mirror: click offset \xc2\xb7 plane XY (axis Z)");
        }
        replay.handle(turn_press(c.click));
        expect_tool_near(tool.mirror_normal, c.normal);
        // The plane passes through the face centre and not through the click; the click only
        // chooses its direction.
        expect_tool_near(tool.mirror_point, {0.5f, 0.5f, 0});
        EXPECT_EQ(replay.status, c.prompt) << c.what;
        // A level square mirrored across its own plane moves no vertex: no undo step.
        const bool moves = !(c.normal == Vec3{0, 0, 1});
        ASSERT_EQ(replay.history.size(), moves ? 1u : 0u) << c.what;
        // A run that changes nothing leaves the undo list alone, but the history still hands it
        // out through last_noop, so the command can be examined in both cases.
        const Command* run = moves ? replay.history.command_at(0) : replay.history.last_noop();
        auto* mirror = dynamic_cast<const MirrorVerticesCommand*>(run);
        ASSERT_NE(mirror, nullptr);
        EXPECT_FALSE(mirror->reverse_faces);
        const Vec3 before{0, 0, 0};
        const Vec3 after = replay.mesh().vertices()[0].position();
        // This is the usual reflection: move along the normal by twice the distance to the plane.
        // For the X plane at 0.5 the corner (0, 0, 0) moves by 2 * 0.5 and lands on (1, 0, 0).
        expect_tool_near(after, before + c.normal * (2.0f * dot(Vec3{0.5f, 0.5f, 0} - before, c.normal)));
    }
}

TEST(MirrorTool, AxisOffsetWithoutTargetPicksTheFaceFirst) {
    ToolReplay replay(std::make_unique<MirrorTool>());
    MirrorTool& tool = tool_of<MirrorTool>(replay);
    const std::uint32_t face = add_square(replay.mesh(), Vec3{0, 0, 0});
    EXPECT_EQ(tool.prompt(), "Mirror: click face");
    // With no target yet, the first press only picks the face and puts the anchor at its centre;
    // the plane is left to the second press.
    replay.handle(turn_press({0.5f, 0.5f, 0}, std::int32_t(face)));
    EXPECT_EQ(tool.face, std::int32_t(face));
    EXPECT_EQ(replay.history.size(), 0u);
    expect_tool_near(*replay.inference.anchor, {0.5f, 0.5f, 0});
    // The press is 3 straight below the face centre, so Z is the only part of the offset and the
    // mirror plane is the face's own, z = 0.
    replay.handle(turn_press({0.5f, 0.5f, -3}));
    // A level face mirrored across z = 0 moves nothing, so the run takes no undo step.
    EXPECT_EQ(replay.history.size(), 0u);
    EXPECT_NE(dynamic_cast<const MirrorVerticesCommand*>(replay.history.last_noop()), nullptr);
    EXPECT_NEAR(replay.mesh().vertices()[0].z, 0.0f, 1e-6f) << "a level face mirrored across z = 0";
    // reset forgets the picked face too, so the tool asks for a face again and not for an offset.
    tool.reset();
    EXPECT_EQ(tool.prompt(), "Mirror: click face");
}

TEST(MirrorTool, FacePlaneFoldsTheWholeMeshAndReversesFaces) {
    ToolReplay replay(std::make_unique<MirrorTool>());
    MirrorTool& tool = tool_of<MirrorTool>(replay);
    tool.mode = MirrorTool::FacePlane;
    const std::vector<std::uint32_t> faces = test::add_box(replay.mesh(), {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(tool.prompt(),
              "Mirror about face plane: click the face to fold across \xc2\xb7 any slope, not just XY/XZ/YZ");
    replay.handle(turn_press({1, 0.5f, 0.5f}, -1));  // no hovered face: nothing
    EXPECT_EQ(replay.history.size(), 0u);
    // Face 5 is the side at x = 1, so the whole box is reflected in that plane: the corner at x =
    // 0 goes to x = 2.
    replay.handle(turn_press({1, 0.5f, 0.5f}, std::int32_t(faces[5])));
    ASSERT_EQ(replay.history.size(), 1u);
    auto* mirror = dynamic_cast<MirrorVerticesCommand*>(replay.history.command_at(0));
    ASSERT_NE(mirror, nullptr);
    // Mirroring turns the winding of every face round. Without reversing the faces the box would
    // be inside out and the signed volume below would be negative.
    EXPECT_TRUE(mirror->reverse_faces);
    // All eight corners are in the command although only one face with four corners was clicked.
    EXPECT_EQ(mirror->vertices.size(), 8u);
    expect_tool_near(replay.mesh().vertices()[0].position(), {2, 0, 0});
    EXPECT_GT(replay.mesh().signed_volume(), 0.0f) << "faces still face outwards";
    EXPECT_EQ(replay.status, "Mirror about face plane \xe2\x80\x94 click another face");
}

TEST(MirrorTool, ModesComeFromTheSwitchesAndTheLaterModesOnlyPrompt) {
    // The switches have a fixed priority: the first one on wins over those after it, giving 3, 1
    // or 0 in turn, and with none on the mode is 2.
    EXPECT_EQ(MirrorTool::mode_from_switches(true, true, true), 3);
    EXPECT_EQ(MirrorTool::mode_from_switches(false, true, true), 1);
    EXPECT_EQ(MirrorTool::mode_from_switches(false, false, true), 0);
    EXPECT_EQ(MirrorTool::mode_from_switches(false, false, false), 2);
    ToolReplay replay(std::make_unique<MirrorTool>());
    MirrorTool& tool = tool_of<MirrorTool>(replay);
    add_square(replay.mesh(), Vec3{0, 0, 0});
    tool.mode = MirrorTool::ObjectMirror;
    tool.global_axes = true;
    EXPECT_EQ(tool.prompt(), "Pick edge or face or point + drag to mirror, Ctrl = Copy, Tab = Global Axes");
    replay.handle(turn_press({0.5f, 0.5f, 0}, 0));
    EXPECT_EQ(replay.history.size(), 0u);
    EXPECT_FALSE(tool.finish(replay.context));
}

// ------------------------------------------------------------------ stale selections

TEST(TransformTools, StaleSelectionIdsAreSkippedWithoutHarm) {
    // Both ids are far beyond the vertices and faces made here. The second is also above the
    // largest signed 32-bit value, so it would turn negative if it were stored as a signed id.
    const std::vector<std::uint32_t> stale = {99999, 4000000000u};
    {
        ToolReplay replay(std::make_unique<MoveTool>());
        const std::uint32_t face = add_square(replay.mesh(), Vec3{0, 0, 0});
        MoveTool& tool = tool_of<MoveTool>(replay);
        // The live id stands between two stale ones, so skipping must carry on to the rest of the
        // list. The Ctrl move then copies exactly one face.
        tool.sel_faces = {stale[0], face, stale[1]};
        tool.sel_edges = stale;
        replay.context.selected_curves = {7, 8};
        replay.handle(turn_press({0, 0, 0}));
        replay.handle(turn_press({0, 0, 1}, -1, true));
        EXPECT_EQ(tool.made_faces.size(), 1u);
        tool.sel_faces.clear();
        tool.sel_vertices = stale;
        // A selection made only of stale vertices still counts as applied and returns true, but no
        // vertex moves.
        EXPECT_TRUE(tool.apply_typed_distance(replay.context, 1.0f, {1, 0, 0}));
        EXPECT_EQ(replay.mesh().vertices()[0].position(), (Vec3{0, 0, 0}));
    }
    {
        ToolReplay replay(std::make_unique<RotateTool>());
        add_square(replay.mesh(), Vec3{0, 0, 0});
        tool_of<RotateTool>(replay).sel_faces = stale;
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}})
            replay.handle(turn_press(p, -1, true));
        // The Ctrl turn had nothing valid to copy, so the one face present is still the original
        // square.
        EXPECT_EQ(replay.mesh().count_alive_faces(), 1u);
    }
    {
        ToolReplay replay(std::make_unique<MirrorTool>());
        add_square(replay.mesh(), Vec3{0, 0, 0});
        MirrorTool& tool = tool_of<MirrorTool>(replay);
        tool.sel_vertices = stale;
        // Both the vertex selection and the target face are stale, so the click must leave the
        // live square where it is.
        tool.face = 99999;
        replay.handle(turn_press({3, 0, 0}));
        EXPECT_EQ(replay.mesh().vertices()[1].position(), (Vec3{1, 0, 0}));
    }
}

}  // namespace
}  // namespace zelkor
