// Shape builders: corner positions and order, the face normal, segment counts of circles
// and arcs, the clamped and reversed sweeps, the vertical ribbon, and refusals that add
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The positions come out in the order face_vertices walks the ring, so callers can check the
// starting corner and the winding as well as the set of points.
std::vector<Vec3> ring_positions(const Mesh& m, std::uint32_t face) {
    std::vector<Vec3> out;
    for (std::uint32_t v : m.face_vertices(face)) out.push_back(m.vertices()[v].position());
    return out;
}

void expect_near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-6f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6f) << what;
}

// Everything a shape builder adds is one island: its own vertices, 2n half-edges, n edges.
void expect_island(const Mesh& m, std::uint32_t face, std::size_t corners) {
    // A failed ASSERT leaves only this helper, not the test that called it. The exact counts below
    // hold only for a mesh that was empty before the builder ran.
    ASSERT_NE(face, kNoId);
    EXPECT_EQ(m.face_vertices(face).size(), corners);
    EXPECT_EQ(m.vertices().size(), corners);
    EXPECT_EQ(m.half_edges().size(), 2 * corners);
    EXPECT_EQ(m.count_alive_edges(), corners);
    EXPECT_EQ(m.count_alive_faces(), 1u);
}

TEST(ShapeBuilders, RectangleCornersAtHeightFacingUp) {
    Mesh m;
    // The z of the corner point, 9, is ignored: the last argument sets the height, here 0. Width
    // and depth then give x = 1 + 3 = 4 and y = 2 + 0.5 = 2.5.
    const std::uint32_t f = m.create_rectangle({1, 2, 9}, 3.0f, 0.5f, 0.0f);
    expect_island(m, f, 4);
    const std::vector<Vec3> want{{1, 2, 0}, {4, 2, 0}, {4, 2.5f, 0}, {1, 2.5f, 0}};
    const std::vector<Vec3> got = ring_positions(m, f);
    ASSERT_EQ(got.size(), 4u);
    // Exact comparison works because each of these coordinates has an exact float value; the
    // normal is compared with a tolerance.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << i;
    expect_near(m.faces()[f].normal, {0, 0, 1}, "normal");
}

TEST(ShapeBuilders, RefusalsAddNothing) {
    struct Case {
        const char* name;
        std::uint32_t (*build)(Mesh&);
    };
    // The cases sit on the limit: a size of exactly 1e-4 is already refused, not just smaller
    // ones. The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"rectangle width 1e-4", [](Mesh& m) { return m.create_rectangle({}, 1e-4f, 1, 0); }},
        {"rectangle depth 0", [](Mesh& m) { return m.create_rectangle({}, 1, 0, 0); }},
        {"rectangle negative", [](Mesh& m) { return m.create_rectangle({}, -2, 1, 0); }},
        {"rectangle NaN",
         [](Mesh& m) {
             // Comparisons such as NaN <= limit are false, so a size test written that way would
             // let NaN through; this case pins the refusal.
             return m.create_rectangle({}, std::numeric_limits<float>::quiet_NaN(), 1, 0);
         }},
        {"circle radius 1e-4", [](Mesh& m) { return m.create_circle_xy({}, 1e-4f, 12); }},
        {"circle NaN radius",
         [](Mesh& m) {
             return m.create_circle_xy({}, std::numeric_limits<float>::quiet_NaN(), 12);
         }},
        {"arc start on centre",
         [](Mesh& m) {
             // The radius is the distance from centre to start, so equal points give radius 0.
             return m.create_arc_xy({1, 1, 0}, {1, 1, 0}, 1.0f, 12, false);
         }},
        {"arc tiny sweep",
         [](Mesh& m) {
             // A negative sweep is valid in itself; this one is refused because its magnitude is
             // too small.
             return m.create_arc_xy({}, {1, 0, 0}, -1e-4f, 12, false);
         }},
        {"ribbon width 1e-4",
         [](Mesh& m) {
             return m.create_line_ribbon({}, {1, 0, 0}, 1e-4f);
         }},
        {"ribbon short",
         [](Mesh& m) {
             return m.create_line_ribbon({}, {1e-4f, 0, 0}, 0.2f);
         }},
    };
    for (const Case& c : cases) {
        Mesh m;
        const std::uint64_t rev = m.revision();
        EXPECT_EQ(c.build(m), kNoId) << c.name;
        EXPECT_EQ(m.vertices().size(), 0u) << c.name;
        EXPECT_EQ(m.faces().size(), 0u) << c.name;
        // An unchanged revision shows that a refused build does not count as an edit, beyond
        // leaving the arrays empty.
        EXPECT_EQ(m.revision(), rev) << c.name;
    }
}

TEST(ShapeBuilders, CircleSegmentsAndRim) {
    struct Case {
        std::int32_t segments;
        std::size_t corners;
    };
    // Counts below three, negative ones included, are raised to three, the fewest corners a face
    // can have.
    for (const Case c : {Case{2, 3}, Case{-5, 3}, Case{3, 3}, Case{24, 24}}) {
        Mesh m;
        const Vec3 centre{1, -2, 0.5f};
        const std::uint32_t f = m.create_circle_xy(centre, 2.0f, c.segments);
        expect_island(m, f, c.corners);
        const std::vector<Vec3> pts = ring_positions(m, f);
        for (const Vec3& p : pts) {
            EXPECT_NEAR(distance(p, centre), 2.0f, 1e-5f);
            // The height is compared exactly since a flat rim takes the z of its centre, while the
            // radius needs a tolerance for rounding in x and y.
            EXPECT_EQ(p.z, 0.5f);
        }
        expect_near(pts[0], {3, -2, 0.5f}, "first rim point at angle 0");
        expect_near(m.faces()[f].normal, {0, 0, 1}, "normal");
    }
}

TEST(ShapeBuilders, ArcSegmentCounts) {
    const float quarter = 1.5707964f;
    struct Case {
        const char* name;
        float sweep;
        std::int32_t segments;
        // When false, segments is the count for a full turn and the arc gets its share, 24 / 4 = 6
        // for a quarter. When true, the arc itself gets that many.
        bool exact;
        std::size_t corners;
    };
    // An open arc of s segments has s + 1 rim points and the centre, s + 2 corners: 6 gives 8, 24
    // gives 26, and the minimum of 2 gives 4. In a full turn the last rim point would repeat the
    // first, so 12 segments give 12 corners and the centre is dropped.
    const Case cases[] = {
        {"quarter, 24 per turn", quarter, 24, false, 8},  // 6 segments: centre + 7 rim
        {"quarter, exactly 24", quarter, 24, true, 26},   // centre + 25 rim
        {"quarter, 1 per turn", quarter, 1, false, 4},    // at least 2 segments
        {"exact 0 segments", quarter, 0, true, 4},
        {"full turn", 6.2831855f, 12, false, 12},  // no centre
        {"above a turn is clamped", 7.0f, 12, false, 12},
        {"below minus a turn", -7.0f, 12, true, 12},
    };
    for (const Case& c : cases) {
        Mesh m;
        const std::uint32_t f = m.create_arc_xy({0, 0, 0}, {1, 0, 0}, c.sweep, c.segments, c.exact);
        expect_island(m, f, c.corners);
        // The fatal check in expect_island returns here even when f is kNoId, which must not index
        // faces(). HasFailure looks at the whole test so far, so one failed case also skips the
        // normal check of later cases.
        if (!HasFailure()) expect_near(m.faces()[f].normal, {0, 0, 1}, c.name);
    }
}

TEST(ShapeBuilders, ArcPieOrderForBothSweeps) {
    const float quarter = 1.5707964f;
    Mesh ccw;
    // Two segments over a quarter turn put the middle point at 45 degrees, where x = y = 2 cos 45°
    // = sqrt(2).
    const std::uint32_t a = ccw.create_arc_xy({0, 0, 0}, {2, 0, 0}, quarter, 2, true);
    const std::vector<Vec3> p = ring_positions(ccw, a);
    ASSERT_EQ(p.size(), 4u);
    expect_near(p[0], {0, 0, 0}, "centre first");
    expect_near(p[1], {2, 0, 0}, "start");
    expect_near(p[2], {std::sqrt(2.0f), std::sqrt(2.0f), 0}, "middle");
    expect_near(p[3], {0, 2, 0}, "end");

    // Clockwise from the same start: the list is reversed, the centre last, still facing +Z.
    Mesh cw;
    const std::uint32_t b = cw.create_arc_xy({0, 0, 0}, {2, 0, 0}, -quarter, 2, true);
    const std::vector<Vec3> q = ring_positions(cw, b);
    ASSERT_EQ(q.size(), 4u);
    expect_near(q[0], {0, -2, 0}, "end first");
    expect_near(q[1], {std::sqrt(2.0f), -std::sqrt(2.0f), 0}, "middle");
    expect_near(q[2], {2, 0, 0}, "start");
    expect_near(q[3], {0, 0, 0}, "centre last");
    expect_near(cw.faces()[b].normal, {0, 0, 1}, "normal");
}

TEST(ShapeBuilders, ArcRadiusCountsHeightAndRimStaysAtCentreHeight) {
    Mesh m;
    // Start straight above the centre: radius 1, start angle atan2(0, 0) = 0.
    const std::uint32_t f = m.create_arc_xy({0, 0, 0}, {0, 0, 1}, 6.2831855f, 4, true);
    // The full turn in four steps puts rim points 90 degrees apart and leaves out the centre. The
    // start point is not on the rim: it gives only the radius and the angle.
    const std::vector<Vec3> p = ring_positions(m, f);
    ASSERT_EQ(p.size(), 4u);
    expect_near(p[0], {1, 0, 0}, "rim 0");
    expect_near(p[1], {0, 1, 0}, "rim 1");
    for (const Vec3& v : p) EXPECT_EQ(v.z, 0.0f);
}

TEST(ShapeBuilders, RibbonCorners) {
    struct Case {
        const char* name;
        Vec3 a, b;
        float width;
        Vec3 corners[4];
    };
    // Each ring runs left of a, right of a, right of b, left of b, half the width to either side.
    // Left is horizontal, at right angles to the direction: for the slope (0, 3, 4) it is -x, so
    // the first corner is at x = -0.5. A vertical line has no such direction, and its ribbon is
    // widened along y.
    const Case cases[] = {
        {"along +x",
         {0, 0, 0},
         {2, 0, 0},
         0.2f,
         {{0, 0.1f, 0}, {0, -0.1f, 0}, {2, -0.1f, 0}, {2, 0.1f, 0}}},
        {"vertical",
         {0, 0, 0},
         {0, 0, 2},
         0.2f,
         {{0, -0.1f, 0}, {0, 0.1f, 0}, {0, 0.1f, 2}, {0, -0.1f, 2}}},
        {"sloped keeps a horizontal side",
         {0, 0, 0},
         {0, 3, 4},
         1.0f,
         {{-0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 3, 4}, {-0.5f, 3, 4}}},
    };
    for (const Case& c : cases) {
        Mesh m;
        const std::uint32_t f = m.create_line_ribbon(c.a, c.b, c.width);
        expect_island(m, f, 4);
        const std::vector<Vec3> p = ring_positions(m, f);
        ASSERT_EQ(p.size(), 4u) << c.name;
        for (std::size_t i = 0; i < 4; ++i) expect_near(p[i], c.corners[i], c.name);
    }
}

TEST(ShapeBuilders, NeverReuseExistingVertices) {
    Mesh m;
    // Both rectangles lie at the same place, yet each brings its own four vertices and four edges,
    // 8 of each in all. Equal positions alone make no neighbours, so adjacent_faces stays empty.
    const std::uint32_t first = m.create_rectangle({0, 0, 0}, 1, 1, 0);
    const std::uint32_t second = m.create_rectangle({0, 0, 0}, 1, 1, 0);
    ASSERT_NE(first, kNoId);
    ASSERT_NE(second, kNoId);
    EXPECT_EQ(m.vertices().size(), 8u);
    EXPECT_EQ(m.count_alive_edges(), 8u);
    EXPECT_TRUE(m.adjacent_faces(first).empty());
}

}  // namespace
}  // namespace zelkor
