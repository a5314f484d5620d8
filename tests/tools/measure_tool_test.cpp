// The Dimension tool: linear dimensions from points and edges (fastened to the vertices),
// radius and diameter dimensions of arcs and circles, and angle dimensions in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/shape_commands.h"
#include "core/mesh/mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/measure_tool.h"

namespace zelkor {
namespace {

using test::exact_press;
using test::ToolReplay;

// The reference points into the replay, so it must not outlive it. As the cast is unchecked, the
// replay has to hold a MeasureTool.
MeasureTool& measure_tool_of(ToolReplay& replay) {
    return static_cast<MeasureTool&>(*replay.tool);
}

// Edges (0,0,0)-(4,0,0) and (0,0,0)-(0,3,0) of one triangle.
void add_corner(Mesh& mesh) {
    // The order of these calls matters: in an empty mesh the corner gets vertex 0 and the end on
    // the x axis vertex 1, and the anchor checks below compare against those numbers.
    const std::uint32_t o = mesh.add_vertex({0, 0, 0});
    const std::uint32_t x = mesh.add_vertex({4, 0, 0});
    const std::uint32_t y = mesh.add_vertex({0, 3, 0});
    mesh.add_triangle(o, x, y);
}

void expect_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MeasureTool, AnEdgeAndAPlacingClickGiveAFastenedDimension) {
    ToolReplay replay(std::make_unique<MeasureTool>());
    add_corner(replay.mesh());
    EXPECT_EQ(replay.tool->prompt(), "Click an edge, a point, or an arc or circle");
    // A quarter of the way along the edge is clear of both its ends and its midpoint at (2, 0, 0).
    // Pressing at one of those would pick a point instead and lead to a different second step.
    replay.handle(exact_press({1, 0, 0}));
    EXPECT_EQ(replay.status,
              "Move out to where the dimension line goes, and click, or click an edge that meets it for the angle");
    // The offset is the distance from the measured line, not from the picked point. The edge lies
    // on y = 0, so (2, 1, 0) gives offset 1 with the side pointing along +y.
    replay.handle(exact_press({2, 1, 0}));
    ASSERT_EQ(replay.mesh().dimension_count(), 1u);
    const Dimension& d = replay.mesh().dimensions()[0];
    EXPECT_EQ(d.kind, kDimAligned);
    EXPECT_NEAR(d.value, 4.0f, 1e-5f);
    EXPECT_NEAR(d.offset, 1.0f, 1e-5f);
    expect_near(d.side, {0, 1, 0});
    EXPECT_EQ(d.anchor_a.kind, kAnchorVertex);
    EXPECT_EQ(d.anchor_a.element, 0u);
    EXPECT_EQ(d.anchor_b.kind, kAnchorVertex);
    EXPECT_EQ(d.anchor_b.element, 1u);
    EXPECT_EQ(replay.history.command_at(0)->label(), "Measure");
    EXPECT_FALSE(replay.tool->is_busy());
}

TEST(MeasureTool, FreePointsAndAMidpointClickMeasureBetweenPoints) {
    ToolReplay replay(std::make_unique<MeasureTool>());
    add_corner(replay.mesh());
    replay.handle(exact_press({2, 0, 0}));  // the edge's midpoint: a point
    EXPECT_EQ(replay.status, "Click the point to measure to");
    replay.handle(exact_press({2, 0, 0}));  // the same point again: ignored
    EXPECT_FALSE(measure_tool_of(replay).has_second);
    replay.handle(exact_press({2, 5, 0}));
    EXPECT_EQ(replay.status, "Move out to where the dimension line goes, and click");
    // The measured line runs along x = 2 from y = 0 to y = 5, so this click has no distance from
    // it. The offset is then exactly 0 and the side stays the zero vector, since there is no
    // direction to normalise.
    replay.handle(exact_press({2, 2, 0}));  // on the measured line
    ASSERT_EQ(replay.mesh().dimension_count(), 1u);
    const Dimension& d = replay.mesh().dimensions()[0];
    EXPECT_NEAR(d.value, 5.0f, 1e-5f);
    EXPECT_EQ(d.offset, 0.0f);
    EXPECT_EQ(d.side, Vec3{});
    // A midpoint is not a vertex, so the end keeps its coordinates as a free anchor instead of an
    // element number.
    EXPECT_EQ(d.anchor_a.kind, kAnchorFree);
    EXPECT_EQ(d.anchor_a.point, (Vec3{2, 0, 0}));
    EXPECT_EQ(d.anchor_b.point, (Vec3{2, 5, 0}));
    // Without a history the dimension goes straight into the mesh.
    replay.context.history = nullptr;
    // These three points lie at z = 5, well off the triangle in z = 0, and are taken as free
    // points: two ends and a placing click.
    replay.handle(exact_press({0, 0, 5}));
    replay.handle(exact_press({1, 0, 5}));
    replay.handle(exact_press({1, 0, 6}));
    EXPECT_EQ(replay.mesh().dimension_count(), 2u);
    EXPECT_EQ(replay.history.size(), 1u);
}

TEST(MeasureTool, CirclesGiveDiametersArcsRadiiAndCtrlSwaps) {
    struct Case {
        const char* what;
        bool circle;
        bool swap;
        std::uint8_t kind;
    };
    const Case cases[] = {{"circle", true, false, kDimDiameter},
                          {"circle, swapped", true, true, kDimRadius},
                          {"quarter arc", false, false, kDimRadius}};
    for (const Case& c : cases) {
        ToolReplay replay(std::make_unique<MeasureTool>());
        Mesh& mesh = replay.mesh();
        if (c.circle) {
            CreateCircleCommand circle(&mesh, Vec3{0, 0, 0}, 2.0f, 24);
            // The command is run directly and never enters the replay's history; it serves just to
            // build the geometry.
            circle.redo();
        } else {
            // A pie slice whose rim carries a drawn arc of six pieces.
            const std::uint32_t face = mesh.create_arc_xy(Vec3{0, 0, 0}, Vec3{2, 0, 0}, 1.5707964f, 6, true);
            ASSERT_NE(face, kNoId);
            std::vector<Vec3> rim;
            for (std::uint32_t v : mesh.face_vertices(face)) {
                const Vec3 q = mesh.vertices()[v].position();
                // The centre sits at the origin and the rim at distance 2, so this threshold drops
                // the centre alone. The ring order is kept, so the result is one unbroken arc only
                // when the centre comes first or last in the ring.
                if (length(q) > 1.0f) rim.push_back(q);
            }
            // The rim is made to run from the low y end to the high one, whichever way the face
            // ring goes round.
            if (rim.front().y > rim.back().y) std::reverse(rim.begin(), rim.end());
            // Six pieces have seven points. A different count would mean that the filter above
            // lost or gained a vertex.
            ASSERT_EQ(rim.size(), 7u);
            mesh.curves()[mesh.add_curve(rim, false)].arc = 1;
        }
        // A point on the first rim edge, away from its ends and middle.
        std::uint32_t v0 = 0;
        std::uint32_t v1 = 0;
        // On the pie slice two edges are within reach. The first rim piece passes about 0.007 from
        // this probe, while the straight side along y = 0 is 0.05 away, so the rim piece is the
        // nearer one.
        const std::uint32_t edge = mesh.find_edge_at({2, 0.05f, 0}, 0.2f);
        ASSERT_NE(edge, kNoId) << c.what;
        mesh.edge_endpoints(edge, v0, v1);
        const Vec3 p0 = mesh.vertices()[v0].position();
        const Vec3 p1 = mesh.vertices()[v1].position();
        const Vec3 on_edge = p0 + (p1 - p0) * 0.3f;
        replay.handle(exact_press(on_edge));
        ASSERT_TRUE(measure_tool_of(replay).circle_mode) << c.what;
        // In circle mode this member holds the radius, for a circle and for an arc alike.
        EXPECT_NEAR(measure_tool_of(replay).length, 2.0f, 1e-3f);
        // The flag is flipped between the two clicks, so the placing click has to read its current
        // value rather than one fixed at the pick.
        if (c.swap) measure_tool_of(replay).diameter = !measure_tool_of(replay).diameter;
        // Scaling about the origin moves the point straight out from the centre, to nearly twice
        // the radius, which is outside the circle.
        replay.handle(exact_press(on_edge * 2.0f));
        ASSERT_EQ(mesh.dimension_count(), 1u) << c.what;
        const Dimension& d = mesh.dimensions()[0];
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.end_mark, 1);
        // The picked point lies on a chord, about 1.986 from the centre at three tenths of a 15
        // degree piece. The tolerance is tighter than that gap, so the end must have been put on
        // the true circle.
        EXPECT_NEAR(distance(d.a, Vec3{}), 2.0f, 1e-3f);
        if (c.kind == kDimRadius) {
            // A radius dimension carries the same rim point in both ends, so code that takes the
            // distance between a and b would get 0 for it.
            EXPECT_EQ(d.a, d.b);
        } else {
            EXPECT_NEAR(d.value, 4.0f, 1e-3f);
        }
    }
}

TEST(MeasureTool, AnglesFromCornerAndSidesOrFromMeetingEdges) {
    {
        ToolReplay replay(std::make_unique<MeasureTool>());
        measure_tool_of(replay).set_mode(1);
        EXPECT_EQ(replay.tool->prompt(), "Click the corner of the angle, or one of its edges");
        replay.handle(exact_press({10, 0, 0}));
        replay.handle(exact_press({11, 0, 0}));
        // Seen from the corner, (12, 0, 0) lies in the same direction as (11, 0, 0) and gives no
        // angle. The step stays at 1, so the second side can still be clicked.
        replay.handle(exact_press({12, 0, 0}));  // collinear: ignored
        EXPECT_EQ(measure_tool_of(replay).angle_step, 1);
        // This click does two jobs. It fixes the second side, at 90 degrees to the first, and its
        // distance of 2 from the corner becomes the offset, so no separate placing click follows.
        replay.handle(exact_press({10, 2, 0}));
        ASSERT_EQ(replay.mesh().dimension_count(), 1u);
        const Dimension& d = replay.mesh().dimensions()[0];
        EXPECT_EQ(d.kind, kDimAngle);
        EXPECT_NEAR(d.value, 90.0f, 1e-3f);
        EXPECT_NEAR(d.offset, 2.0f, 1e-5f);
        EXPECT_TRUE(measure_tool_of(replay).angle_mode) << "kept after the placement";
    }
    {
        // Ordinary mode: edge A, then edge B sharing its end turns into an angle at step 2.
        ToolReplay replay(std::make_unique<MeasureTool>());
        add_corner(replay.mesh());
        replay.handle(exact_press({1, 0, 0}));
        // The first edge alone has already set up a linear dimension. A press on an edge that
        // shares the corner (0, 0, 0) changes it into an angle instead of placing it, and the pick
        // stays clear of that edge's midpoint at y = 1.5.
        replay.handle(exact_press({0, 1, 0}));
        MeasureTool& tool = measure_tool_of(replay);
        ASSERT_TRUE(tool.angle_active);
        EXPECT_EQ(tool.angle_step, 2);
        EXPECT_NEAR(tool.current_angle(), 90.0f, 1e-3f);
        EXPECT_EQ(replay.status, "Move out to where the arc goes, and click");
        const ToolPreview p = tool.preview(replay.context, {1, 1, 0});
        EXPECT_EQ(p.segments.size(), 2u + 24u);
        replay.handle(exact_press({1, 1, 0}));
        ASSERT_EQ(replay.mesh().dimension_count(), 1u);
        // The offset of an angle is the distance from the corner to the placing click: (1, 1, 0)
        // is sqrt(2) away from the origin.
        EXPECT_NEAR(replay.mesh().dimensions()[0].offset, std::sqrt(2.0f), 1e-5f);
        EXPECT_NEAR(replay.mesh().dimensions()[0].value, 90.0f, 1e-3f);
    }
    {
        // Angle mode: two meeting edges, then the arc.
        ToolReplay replay(std::make_unique<MeasureTool>());
        add_corner(replay.mesh());
        measure_tool_of(replay).set_mode(1);
        replay.handle(exact_press({1, 0, 0}));
        EXPECT_EQ(replay.status, "Click a second edge that meets the first");
        replay.handle(exact_press({0, 1, 0}));
        EXPECT_EQ(measure_tool_of(replay).angle_step, 2);
        // The placing click may land on the triangle itself. At step 2 it sets the arc and does
        // not start a new pick.
        replay.handle(exact_press({0.5f, 0.5f, 0}));
        EXPECT_EQ(replay.mesh().dimension_count(), 1u);
    }
}

// What the view shows between the clicks: nothing before the first; from a free first point a
// line to the cursor, marked at both ends; from an edge the dimension line at the cursor's
// offset with its two extension lines.
TEST(MeasureTool, ThePreviewRunsFromTheFirstPointToTheCursor) {
    ToolReplay replay(std::make_unique<MeasureTool>());
    add_corner(replay.mesh());
    MeasureTool& tool = measure_tool_of(replay);
    const Vec3 cursor{3, 2, 0};
    EXPECT_TRUE(tool.preview(replay.context, cursor).segments.empty());
    // This point is inside the triangle but half a unit from the nearer edges, so it counts as a
    // free point and a second one is still awaited.
    replay.handle(exact_press({0.5f, 0.5f, 0}));
    ASSERT_TRUE(tool.has_first);
    ASSERT_FALSE(tool.has_second);
    ToolPreview p = tool.preview(replay.context, cursor);
    EXPECT_TRUE(p.ok);
    ASSERT_EQ(p.segments.size(), 1u);
    expect_near(p.segments[0][0], {0.5f, 0.5f, 0});
    expect_near(p.segments[0][1], cursor);
    ASSERT_EQ(p.markers.size(), 2u);
    expect_near(p.markers[0].point, {0.5f, 0.5f, 0});
    EXPECT_EQ(p.markers[0].kind, 1);
    expect_near(p.markers[1].point, cursor);
    EXPECT_EQ(p.markers[1].kind, 0);
    // Without the reset the next press would be taken as the second point of the pending
    // measurement.
    tool.reset();

    replay.handle(exact_press({1, 0, 0}));
    // One press on an edge supplies both ends at once, so the tool is already waiting for the
    // placing click.
    ASSERT_TRUE(tool.has_second);
    p = tool.preview(replay.context, cursor);
    // The cursor (3, 2, 0) contributes just its distance of 2 from the edge. The dimension line
    // still spans the whole edge, from x = 0 to x = 4, and comes after the two extension lines.
    ASSERT_EQ(p.segments.size(), 3u);
    expect_near(p.segments[0][0], {0, 0, 0});
    expect_near(p.segments[0][1], {0, 2, 0});
    expect_near(p.segments[1][0], {4, 0, 0});
    expect_near(p.segments[1][1], {4, 2, 0});
    expect_near(p.segments[2][0], {0, 2, 0});
    expect_near(p.segments[2][1], {4, 2, 0});
}

}  // namespace
}  // namespace zelkor
