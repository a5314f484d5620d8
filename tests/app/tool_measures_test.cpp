// The tool's cursor point (frozen while the view moves, snapped for the snapping kinds) and
// what the window derives from it: the wall measure in plan, the direction toward the cursor,
// the Rotate axis hint, the remembered snap direction; the copy count retyped after a Move
// copy; the one-mark rule of typed numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/actions/tool_measures.h"
#include "app/actions/tool_switching.h"
#include "app/document/autosave.h"
#include "app/input/typed_value.h"
#include "core/foundation/decimal.h"
#include "support/box_mesh.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/rotate_tool.h"
#include "tools/wall_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

class ToolMeasures : public WindowInput {
  protected:
    void snap_at(Vec3 p, SnapKind kind = 1) {
        state_.hover_snap = SnapResult{};
        state_.hover_snap.kind = kind;
        state_.hover_snap.position = p;
    }
    void lock(Vec3 d) { state_.inference.locked_dir = d; }
    WallTool& wall_from(Vec3 p) {
        activate_tool(kToolWall);
        auto& w = static_cast<WallTool&>(*state_.active_tool);
        w.points = {p};
        return w;
    }
};

TEST_F(ToolMeasures, TheCursorPointIsFrozenWhileTheViewMoves) {
    activate_tool(kToolMove);
    state_.last_mouse[0] = 500;
    state_.last_mouse[1] = 400;
    const Vec3 first = tool_cursor_point();
    state_.last_mouse[0] = 300;
    state_.middle_drag = true;  // orbiting
    EXPECT_EQ(tool_cursor_point(), first);
    state_.middle_drag = false;
    state_.left_drag = true;  // a left drag in a navigation mode
    state_.nav_mode = NavMode::Orbit;
    EXPECT_EQ(tool_cursor_point(), first);
    state_.left_drag = false;
    state_.nav_mode = NavMode::None;
    EXPECT_NE(tool_cursor_point(), first);
}

TEST_F(ToolMeasures, OnlyTheSnappingKindsTakeTheSnap) {
    state_.last_mouse[0] = 500;
    state_.last_mouse[1] = 400;
    const Vec3 endpoint{7.0f, 8.0f, 9.0f};
    struct Case {
        ToolKind kind;
        bool snapped;
    };
    const Case cases[] = {{kToolLine, true},      {kToolMove, true},      {kToolWall, true},
                          {kToolMirror, true},    {kToolPlaceComponent, true}, {kToolPushPull, false},
                          {kToolSelect, false},   {kToolPolygon, false}};
    // The Mirror tool needs something to mirror, else it hands over to the Select tool.
    state_.node_selection = {state_.document.create_group(state_.document.root(), "Held")};
    for (const Case& c : cases) {
        activate_tool(c.kind);
        ASSERT_EQ(state_.active_tool_kind, c.kind);
        snap_at(endpoint);
        EXPECT_EQ(tool_cursor_point() == endpoint, c.snapped) << c.kind;
        EXPECT_EQ(tool_uses_snap_point(c.kind), c.snapped) << c.kind;
    }
    // No snap: the picked point.
    activate_tool(kToolLine);
    state_.hover_snap = SnapResult{};
    EXPECT_NE(tool_cursor_point(), endpoint);
}

// The Rectangle's second corner on a level plane is pulled onto a square (both sides the
// longer) or a golden rectangle (the shorter side the longer / 1.618034), signs kept, and the
// shape marker says which; elsewhere, before the first corner, on a wall's plane, under a real
// snap or for another tool, the point stays and the marker is 0.
TEST_F(ToolMeasures, TheRectanglesSecondCornerIsPulledOntoASquareOrAGoldenRectangle) {
    activate_tool(kToolRectangle);
    auto& r = static_cast<RectangleTool&>(*state_.active_tool);
    state_.shape_marker = 7;
    EXPECT_EQ(snap_rectangle_corner({3, 3.05f, 0}), (Vec3{3, 3.05f, 0}));  // no first corner yet
    EXPECT_EQ(state_.shape_marker, 0);
    r.has_corner = true;
    r.corner = {1, 1, 0};
    struct Case {
        Vec3 point, pulled;
        std::int32_t marker;
    };
    const Case cases[] = {
        {{2.0f, 2.03f, 0.5f}, {2.03f, 2.03f, 0.5f}, 1},            // 1 x 1.03: a square, z kept
        {{-1.0f, 3.06f, 0}, {-1.06f, 3.06f, 0}, 1},                // the same on the negative side
        {{2.0f, -0.03f, 0}, {2.03f, -0.03f, 0}, 1},                // and below the first corner
        {{2.0f, 2.6f, 0}, {1 + 1.6f / 1.618034f, 2.6f, 0}, 2},     // 1 x 1.6: golden, about 0.989
        {{5.0f, 3.5f, 0}, {5.0f, 1 + 4 / 1.618034f, 0}, 2},        // 4 x 2.5: golden the other way
        {{2.0f, 2.3f, 0}, {2.0f, 2.3f, 0}, 0},                     // 1 x 1.3: left as it is
        {{3.0f, 2.0f, 0}, {3.0f, 2.0f, 0}, 0},                     // 2 x 1
        {{5.0f, 1.00005f, 0}, {5.0f, 1.00005f, 0}, 0},             // a side under 1e-4
    };
    for (const Case& c : cases) {
        state_.shape_marker = 7;
        const Vec3 got = snap_rectangle_corner(c.point);
        EXPECT_LT(length(got - c.pulled), 1e-4f) << c.point.x << "," << c.point.y;
        EXPECT_EQ(state_.shape_marker, c.marker) << c.point.x << "," << c.point.y;
    }
    // The cursor point of the Rectangle takes the pull while the hover snap is none or On Face.
    state_.hover_snap = SnapResult{};
    state_.hover_snap.kind = 4;
    state_.hover_snap.position = {2.0f, 2.03f, 0};
    EXPECT_LT(length(tool_cursor_point() - Vec3{2.03f, 2.03f, 0}), 1e-4f);
    // An Endpoint snap is kept exactly where it is.
    state_.hover_snap.kind = 1;
    EXPECT_EQ(snap_rectangle_corner({2.0f, 2.03f, 0}), (Vec3{2.0f, 2.03f, 0}));
    EXPECT_EQ(state_.shape_marker, 0);
    state_.hover_snap = SnapResult{};
    // On a wall's plane nothing is pulled.
    r.plane.normal = {0, -1, 0};
    r.plane.custom = true;
    EXPECT_EQ(snap_rectangle_corner({3, 0, 3.05f}), (Vec3{3, 0, 3.05f}));
    EXPECT_EQ(state_.shape_marker, 0);
    activate_tool(kToolLine);
    EXPECT_EQ(snap_rectangle_corner({3, 3.05f, 0}), (Vec3{3, 3.05f, 0}));
}

// Through the window: a Rectangle whose sides the drag leaves 3% apart is placed as a square.
TEST_F(ToolMeasures, ARectangleDraggedNearASquareIsPlacedAsOne) {
    state_.view_camera.eye = {1.5f, 1.5f, 10};
    state_.view_camera.target = {1.5f, 1.5f, 0};
    state_.view_camera.up = {0, 1, 0};
    activate_tool(kToolRectangle);
    const auto a = pixel_of({0, 0, 0});
    const auto b = pixel_of({3.0f, 3.09f, 0});  // 3 x 3.09: 3% apart
    move(a[0], a[1]);
    press(a[0], a[1]);
    release(a[0], a[1]);
    move(b[0], b[1]);
    EXPECT_TRUE(state_.hover_snap.kind == 0 || state_.hover_snap.kind == 4) << state_.hover_snap.text;
    press(b[0], b[1]);
    release(b[0], b[1]);
    const Mesh& mesh = *state_.root_mesh;
    ASSERT_EQ(mesh.count_alive_faces(), 1u);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (std::uint32_t v : mesh.face_vertices(mesh.alive_faces().front())) {
        const Vec3 p = mesh.vertices()[v].position();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), 0};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), 0};
    }
    EXPECT_NEAR(hi.x - lo.x, hi.y - lo.y, 1e-5f);
    EXPECT_NEAR(hi.y - lo.y, 3.09f, 0.03f);
    EXPECT_EQ(state_.shape_marker, 1);
}

TEST_F(ToolMeasures, TheWallMeasureIsTakenInPlan) {
    const char* label = nullptr;
    float value = -1.0f;
    // No Wall tool, or no point placed: nothing.
    activate_tool(kToolLine);
    EXPECT_FALSE(wall_tool_measure(label, value));
    activate_tool(kToolWall);
    EXPECT_FALSE(wall_tool_measure(label, value));

    WallTool& wall = wall_from({1.0f, 1.0f, 0.0f});
    snap_at({1.0f, 1.0f, 3.0f});  // 3 m straight above: no length in plan
    ASSERT_TRUE(wall_tool_measure(label, value));
    EXPECT_STREQ(label, "Length");
    EXPECT_FLOAT_EQ(value, 0.0f);
    snap_at({4.0f, 5.0f, 2.0f});
    ASSERT_TRUE(wall_tool_measure(label, value));
    EXPECT_FLOAT_EQ(value, 5.0f);
    // A curved wall waiting for its bulge: the distance from the chord.
    wall.curved = true;
    wall.arc_pending = true;
    wall.arc_end = {5.0f, 1.0f, 0.0f};
    snap_at({3.0f, -2.0f, 7.0f});
    ASSERT_TRUE(wall_tool_measure(label, value));
    EXPECT_STREQ(label, "Bulge");
    EXPECT_FLOAT_EQ(value, 3.0f);
    wall.arc_end = {1.0f, 1.0f, 4.0f};  // a chord of no length in plan
    EXPECT_FALSE(wall_tool_measure(label, value));
}

TEST_F(ToolMeasures, DirectionsTowardTheCursorAndTheRotateAxisHint) {
    activate_tool(kToolLine);
    snap_at({-3.0f, 1.0f, 0.0f});
    Vec3 d;
    // The red axis locked, the cursor on its negative side.
    lock({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(cursor_direction_from({0, 0, 0}, d));
    EXPECT_EQ(d, (Vec3{-1.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(rotate_axis_hint(d));
    EXPECT_EQ(d, (Vec3{1.0f, 0.0f, 0.0f}));
    // Unlocked: toward the cursor; none from the cursor itself.
    state_.inference.locked_dir.reset();
    ASSERT_TRUE(cursor_direction_from({-3.0f, -2.0f, 0.0f}, d));
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);
    EXPECT_FALSE(cursor_direction_from({-3.0f, 1.0f, 0.0f}, d));

    // The hint: the snap's own direction, an axis snap's axis, the remembered direction, none.
    state_.hover_snap.direction = {0.0f, 0.0f, 2.0f};
    ASSERT_TRUE(rotate_axis_hint(d));
    EXPECT_EQ(d, (Vec3{0.0f, 0.0f, 1.0f}));
    snap_at({0, 0, 0}, 8);  // On Green Axis
    ASSERT_TRUE(rotate_axis_hint(d));
    EXPECT_EQ(d, (Vec3{0.0f, 1.0f, 0.0f}));
    state_.hover_snap = SnapResult{};
    state_.typing.last_direction_valid = false;
    EXPECT_FALSE(rotate_axis_hint(d));
    state_.typing.last_direction = {0.6f, 0.8f, 0.0f};
    state_.typing.last_direction_valid = true;
    ASSERT_TRUE(rotate_axis_hint(d));
    EXPECT_EQ(d, (Vec3{0.6f, 0.8f, 0.0f}));
}

TEST_F(ToolMeasures, TheRememberedSnapDirection) {
    state_.typing.last_direction_valid = false;
    SnapResult green;
    green.kind = 8;
    remember_snap_direction(green);
    ASSERT_TRUE(state_.typing.last_direction_valid);
    EXPECT_EQ(state_.typing.last_direction, (Vec3{0.0f, 1.0f, 0.0f}));
    // A snap along nothing leaves the remembered direction alone.
    SnapResult endpoint;
    endpoint.kind = 1;
    remember_snap_direction(endpoint);
    EXPECT_EQ(state_.typing.last_direction, (Vec3{0.0f, 1.0f, 0.0f}));
    SnapResult parallel;
    parallel.kind = 5;
    parallel.direction = {0.0f, 0.0f, -4.0f};
    remember_snap_direction(parallel);
    EXPECT_EQ(state_.typing.last_direction, (Vec3{0.0f, 0.0f, -1.0f}));
}

TEST_F(ToolMeasures, TheRotationMeasureNeedsTheRotateToolStarted) {
    RotationFrame frame;
    activate_tool(kToolSelect);
    EXPECT_FALSE(rotate_tool_measure(frame));
    activate_tool(kToolRotate);
    EXPECT_FALSE(rotate_tool_measure(frame));
    auto& rotate = static_cast<RotateTool&>(*state_.active_tool);
    rotate.started = true;
    rotate.centre = {0, 0, 0};
    rotate.axis = {0, 0, 3};
    rotate.has_ray = true;
    rotate.start_ray = {1, 0, 0};
    snap_at({0.0f, 2.0f, 0.0f});
    ASSERT_TRUE(rotate_tool_measure(frame));
    EXPECT_EQ(frame.axis, (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(frame.has_start);
    EXPECT_NEAR(frame.angle, 1.5707963f, 1e-5f);
}

TEST(TypedNumberMark, OneMarkPerNumber) {
    set_decimal_mark(kDecimalPoint);
    EXPECT_TRUE(typed_number_has_mark("2.5", '.'));
    EXPECT_FALSE(typed_number_has_mark("25", '.'));
    EXPECT_FALSE(typed_number_has_mark("", '.'));
    EXPECT_FALSE(typed_number_has_mark("2,5", ','));  // a comma is no mark here
    set_decimal_mark(kDecimalComma);
    EXPECT_TRUE(typed_number_has_mark("2,5", ','));
    set_decimal_mark(kDecimalPoint);
}

TEST_F(ToolMeasures, ACopyCountRetypedAfterAMoveCopyBecomesOneArrayStep) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    activate_tool(kToolMove);
    // Nothing copied yet: refused, nothing changes.
    EXPECT_FALSE(retype_move_copies(3, false));
    EXPECT_EQ(state_.history.size(), 0u);

    // Select all, Move copy by 2 m along X (Ctrl+1 locks X, a Ctrl tap turns copying on).
    key(VK_CONTROL);
    tap('A');
    key(VK_CONTROL, false);
    activate_tool(kToolMove);
    key(VK_CONTROL);
    tap('1');
    key(VK_CONTROL, false);
    tap(VK_CONTROL);
    for (char c : std::string("2")) {
        key(static_cast<std::uint32_t>(c));
        send(WM_CHAR, static_cast<WPARAM>(c));
        key(static_cast<std::uint32_t>(c), false);
    }
    tap(VK_RETURN);
    auto& move = static_cast<MoveTool&>(*state_.active_tool);
    ASSERT_TRUE(move.repeatable) << state_.status_text;
    const std::uint64_t steps = state_.history.size();
    const std::uint64_t faces = state_.root_mesh->count_alive_faces();
    ASSERT_EQ(faces, 12u);
    const std::int64_t revision = document_revision;

    // Counts outside 2..9999 are refused.
    EXPECT_FALSE(retype_move_copies(1, false));
    EXPECT_FALSE(retype_move_copies(10000, false));
    EXPECT_EQ(state_.history.size(), steps);

    ASSERT_TRUE(retype_move_copies(3, false));
    EXPECT_EQ(state_.history.size(), steps);  // the copy became the one "Array" step
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 24u);
    EXPECT_GT(document_revision, revision);
    EXPECT_TRUE(state_.modified);
    // Retyped again: still one step, now divided.
    ASSERT_TRUE(retype_move_copies(4, true));
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 30u);
    EXPECT_EQ(state_.history.size(), steps);

    // After another command the count no longer applies.
    state_.history.undo();
    EXPECT_FALSE(retype_move_copies(3, false));
}

}  // namespace
}  // namespace zelkor
