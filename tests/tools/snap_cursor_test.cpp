// The tools' snap call, the direction lock queries and the hover dwell, and the two arc
// constructions.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {
namespace {

// The tolerance applies to each component by itself, not to the distance between the points.
void expect_snap_near(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(SnapCursor, ExactPointsAndMissingEnginePassThrough) {
    Mesh mesh;
    const std::uint32_t v = mesh.add_vertex({2, 2, 0});
    const std::uint32_t w = mesh.add_vertex({4, 2, 0});
    const std::uint32_t u = mesh.add_vertex({4, 4, 0});
    ASSERT_TRUE(mesh.add_triangle(v, w, u).has_value());
    InferenceEngine engine;
    // The index is built from the mesh, so this has to come after the vertices and the triangle
    // are in.
    rebuild_inference_with_index(engine, mesh);
    ToolContext context;
    context.inference = &engine;
    // The cursor is 0.14 from the vertex (2, 2, 0) and also lies right on the edge to (4, 2, 0).
    // The vertex wins; an edge snap would have left x at 2.14.
    expect_snap_near(snap_cursor(context, {2.14f, 2, 0}, false), Vec3{2, 2, 0});
    // The call above made the vertex sticky. Without this reset the next cursor, 0.16 away, would
    // be held by it and the check would fail.
    engine.clear_sticky_snap();
    // 0.16 away: no snap unless it is the sticky one.
    expect_snap_near(snap_cursor(context, {1.84f, 2, 0}, false), Vec3{1.84f, 2, 0});
    // At 0.1 the vertex is within ordinary reach again, and snapping to it makes it sticky.
    expect_snap_near(snap_cursor(context, {2.1f, 2, 0}, false), Vec3{2, 2, 0});
    // The same cursor that passed through unsnapped two calls earlier now snaps: a sticky point
    // holds on further out than it first catches.
    expect_snap_near(snap_cursor(context, {1.84f, 2, 0}, false), Vec3{2, 2, 0});
    // An exact point is returned as given, although 0.01 is well within reach of the vertex.
    context.exact_point = true;
    expect_snap_near(snap_cursor(context, {2.01f, 2, 0}, false), Vec3{2.01f, 2, 0});
    context.exact_point = false;
    context.inference = nullptr;
    expect_snap_near(snap_cursor(context, {2.01f, 2, 0}, true), Vec3{2.01f, 2, 0});
}

TEST(DirectionLock, LockedAxisAndTheDirectionDownLocks) {
    InferenceEngine e;
    // 0 stands for no axis: no lock at all, or, as in the diagonal case below, a lock along none
    // of the axes. 1, 2 and 3 are x, y and z, whatever the sign.
    EXPECT_EQ(e.locked_axis(), 0);
    struct AxisCase {
        Vec3 d;
        int axis;
    };
    for (const AxisCase c : {AxisCase{{0, -1, 0}, 2}, AxisCase{{0.7071f, 0.7071f, 0}, 0},
                             AxisCase{{-1, 0, 0}, 1}, AxisCase{{0, 0, 1}, 3}}) {
        e.locked_dir = c.d;
        EXPECT_EQ(e.locked_axis(), c.axis);
    }
    // Starts as true so that the check below proves the call writes false even when it has no
    // direction to give.
    bool perpendicular = true;
    EXPECT_FALSE(e.inference_direction({1, 1, 0}, perpendicular).has_value());
    EXPECT_FALSE(perpendicular);
    e.last_edge_dir = Vec3{1, 0, 0};
    e.anchor = Vec3{0, 0, 0};
    struct DirCase {
        Vec3 cursor;
        Vec3 answer;
        bool perpendicular;
    };
    // The anchor is the origin and the edge runs along x. (2, 1) lies more along the edge than
    // across it, so the answer is the edge direction; (-2, 1) turns it towards the cursor; (1, 2)
    // lies more across, so the perpendicular wins. A cursor on the anchor gets the edge direction
    // unchanged.
    for (const DirCase c : {DirCase{{2, 1, 0}, {1, 0, 0}, false}, DirCase{{-2, 1, 0}, {-1, 0, 0}, false},
                            DirCase{{1, 2, 0}, {0, 1, 0}, true}, DirCase{{0, 0, 0}, {1, 0, 0}, false}}) {
        const auto d = e.inference_direction(c.cursor, perpendicular);
        ASSERT_TRUE(d.has_value());
        expect_snap_near(*d, c.answer);
        EXPECT_EQ(perpendicular, c.perpendicular);
    }
}

SnapResult point_snap(Vec3 p) {
    SnapResult r;
    r.kind = 1;
    r.position = p;
    r.text = "Endpoint";
    return r;
}

TEST(HoverDwell, TheTenthTickAfterTheFirstAcquiresAPoint) {
    InferenceEngine e;
    const SnapResult r = point_snap({1, 2, 3});
    EXPECT_FALSE(e.update_hover_dwell(r, 0.1f));  // stores it
    // The first call only stores the point and counts no time. These nine add up to about 0.9, and
    // the tenth brings the count to 1.0 and acquires.
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(e.update_hover_dwell(r, 0.1f)) << i;
    EXPECT_TRUE(e.update_hover_dwell(r, 0.1f));
    ASSERT_TRUE(e.from_point.has_value());
    expect_snap_near(*e.from_point, Vec3{1, 2, 3});
    // True is returned just on the tick that acquires, so a caller can react to it once.
    EXPECT_FALSE(e.update_hover_dwell(r, 0.1f));  // already acquired
    // A move of less than 0.001 keeps counting; 0.001 or more restarts.
    InferenceEngine f;
    f.update_hover_dwell(point_snap({0, 0, 0}), 0.1f);
    for (int i = 0; i < 5; ++i) f.update_hover_dwell(point_snap({0.0009f, 0, 0}), 0.1f);
    // The point jumps 0.0016 from the last one and 0.0025 from the first, so the time gathered by
    // the five small moves is dropped.
    f.update_hover_dwell(point_snap({0.0025f, 0, 0}), 0.1f);
    EXPECT_FLOAT_EQ(f.dwell, 0.0f);
    // A negative time counts as nothing.
    f.update_hover_dwell(point_snap({0.0025f, 0, 0}), -5.0f);
    // If the negative time were added, the count would fall to -5 and the point would take far
    // longer to acquire.
    EXPECT_FLOAT_EQ(f.dwell, 0.0f);
}

TEST(HoverDwell, EdgeDirectionsAreFlippedAndKindsAreNotMixed) {
    InferenceEngine e;
    SnapResult edge;
    edge.kind = 3;
    edge.direction = Vec3{0, -1, 0};
    edge.text = "On Edge";
    // One storing call and nine counted ones, the same timing as for a point.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(e.update_hover_dwell(edge, 0.1f));
    EXPECT_TRUE(e.update_hover_dwell(edge, 0.1f));
    // (0, -1, 0) is stored as (0, 1, 0), so both senses of an edge give one direction. It goes to
    // the parallel lock and to the last edge alike.
    expect_snap_near(*e.parallel_dir, Vec3{0, 1, 0});
    expect_snap_near(*e.last_edge_dir, Vec3{0, 1, 0});
    // A point at the place a stored direction would name, or the reverse, restarts the
    // count: the hover keeps its kind.
    InferenceEngine g;
    SnapResult along;
    along.kind = 3;
    along.direction = Vec3{1, 0, 0};
    g.update_hover_dwell(along, 0.1f);
    // The point has the same numbers as the stored direction. Comparing the vectors alone would
    // take it for the same hover and add 0.5 to the count.
    EXPECT_FALSE(g.update_hover_dwell(point_snap({1, 0, 0}), 0.5f));
    EXPECT_FLOAT_EQ(g.dwell, 0.0f);
    EXPECT_FALSE(g.hover_is_direction);
    // Changing back is a restart too, so this 0.5 is not counted; the two calls further down
    // supply the 1.0.
    EXPECT_FALSE(g.update_hover_dwell(along, 0.5f));
    EXPECT_FLOAT_EQ(g.dwell, 0.0f);
    EXPECT_TRUE(g.hover_is_direction);
    EXPECT_FALSE(g.update_hover_dwell(along, 0.5f));
    EXPECT_TRUE(g.update_hover_dwell(along, 0.5f));
    // On Face clears the hover and the count.
    SnapResult face;
    face.kind = 4;
    g.update_hover_dwell(face, 0.1f);
    EXPECT_FALSE(g.hover.has_value());
    EXPECT_FLOAT_EQ(g.dwell, 0.0f);
}

TEST(ArcConstructions, ChordAndBulge) {
    ArcDef arc;
    // Half the chord is 1 and the bulge is 1, so the radius is (1 + 1) / (2 * 1) = 1: a half
    // circle centred on the chord, kept at the chord's height z = 2.
    ASSERT_TRUE(arc_from_chord_and_bulge({0, 0, 2}, {2, 0, 2}, 1.0f, &arc));
    expect_snap_near(arc.centre, Vec3{1, 0, 2});
    expect_snap_near(arc.start, Vec3{2, 0, 2});
    EXPECT_NEAR(arc.radius, 1.0f, 1e-6f);
    EXPECT_NEAR(arc.sweep, 3.14159265f, 1e-5f);
    ASSERT_TRUE(arc_from_chord_and_bulge({0, 0, 2}, {2, 0, 2}, -1.0f, &arc));
    expect_snap_near(arc.centre, Vec3{1, 0, 2});
    // A negative bulge puts the arc on the other side. The centre of a half circle stays put, but
    // the start moves to the other end of the chord.
    expect_snap_near(arc.start, Vec3{0, 0, 2});
    ASSERT_TRUE(arc_from_chord_and_bulge({0, 0, 0}, {2, 0, 0}, 3.0f, &arc));
    // (1 + 3 * 3) / (2 * 3) = 10 / 6. The bulge is larger than the radius, so the arc is more than
    // half a circle.
    EXPECT_NEAR(arc.radius, 10.0f / 6.0f, 1e-5f);
    EXPECT_GT(arc.sweep, 3.1416f);
    // Three refusals: a bulge too flat, a chord too short to give a direction, and no place for
    // the result.
    EXPECT_FALSE(arc_from_chord_and_bulge({0, 0, 0}, {2, 0, 0}, 0.0009f, &arc));
    EXPECT_FALSE(arc_from_chord_and_bulge({0, 0, 0}, {5e-7f, 0, 0}, 1.0f, &arc));
    EXPECT_FALSE(arc_from_chord_and_bulge({0, 0, 0}, {2, 0, 0}, 1.0f, nullptr));
}

TEST(ArcConstructions, ThroughThreePoints) {
    ArcDef arc;
    ASSERT_TRUE(arc_through_three_points({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, &arc));
    expect_snap_near(arc.centre, Vec3{0, 0, 0});
    expect_snap_near(arc.start, Vec3{1, 0, 0});
    EXPECT_NEAR(arc.radius, 1.0f, 1e-6f);
    EXPECT_NEAR(arc.sweep, 3.14159265f, 1e-5f);
    ASSERT_TRUE(arc_through_three_points({1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, &arc));
    // Passing through (0, -1, 0) instead swaps the ends: the arc starts at the third point, so the
    // sweep stays positive.
    expect_snap_near(arc.start, Vec3{-1, 0, 0});
    EXPECT_NEAR(arc.sweep, 3.14159265f, 1e-5f);
    EXPECT_FALSE(arc_through_three_points({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, &arc));
    // These points are not in line; they lie on a circle of radius 2e6 about the origin, and it is
    // refused all the same.
    EXPECT_FALSE(arc_through_three_points({-2e6f, 0, 0}, {0, 2e6f, 0}, {2e6f, 0, 0}, &arc));
    EXPECT_FALSE(arc_through_three_points({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, nullptr));
}

}  // namespace
}  // namespace zelkor
