// Closing a drawn run into a face: the face and counts it reports, the local edits that leave
// every other face as it was, the refusals in their order, snapping and orientation, and the
// ring routines shared with the freehand closing.
#include "core/edit/close_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

std::uint32_t add_rect(Mesh& m, float x0, float y0, float x1, float y1, float z = 0.0f) {
    return m
        .add_ngon({m.add_vertex({x0, y0, z}), m.add_vertex({x1, y0, z}), m.add_vertex({x1, y1, z}),
                   m.add_vertex({x0, y1, z})})
        .value_or(kNoId);
}

TEST(CloseRun, ClosesACornerOfASquareAndLeavesOtherFacesAlone) {
    Mesh m;
    const std::uint32_t square = add_rect(m, 0, 0, 2, 2);
    const std::uint32_t other = add_rect(m, 5, 0, 6, 1);
    m.set_face_material(square, 4);
    FaceExtras extras;
    extras.back_material = 9;
    m.set_face_extras(other, extras);
    const std::uint32_t h = m.faces()[other].first_half_edge;
    m.set_corner_uv(h, 0.25f, 0.75f);
    const std::uint32_t hidden = m.find_edge_at({5.5f, 0, 0}, 1e-3f);
    m.set_edge_visible(hidden, 0);
    const Face other_before = m.faces()[other];

    const CloseRunResult r = close_run_into_face(m, {{0, 1.5f, 0}, {0.5f, 1.5f, 0}, {0.5f, 2, 0}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.path_edges, 2);
    EXPECT_EQ(r.split_faces, 2);
    EXPECT_NEAR(r.area, 0.25f, 1e-6f);
    ASSERT_GE(r.face, 0);
    EXPECT_NEAR(m.face_area(std::uint32_t(r.face)), 0.25f, 1e-6f);
    EXPECT_EQ(m.faces()[r.face].material, 4);
    EXPECT_GT(m.faces()[r.face].normal.z, 0.99f);
    // The face elsewhere: same id, record, UV and hidden edge.
    EXPECT_TRUE(m.faces()[other].alive);
    EXPECT_EQ(m.faces()[other].extras.back_material, 9);
    EXPECT_EQ(m.faces()[other].first_half_edge, other_before.first_half_edge);
    float u = 0, v = 0;
    ASSERT_TRUE(m.get_corner_uv(h, u, v));
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(m.edges()[hidden].visible, 0);
    EXPECT_TRUE(m.edges()[hidden].alive);
    // The square became a six-cornered face holding both end vertices.
    EXPECT_FALSE(m.faces()[square].alive);
    int six = 0;
    for (std::uint32_t f : m.alive_faces()) six += m.face_vertices(f).size() == 6 ? 1 : 0;
    EXPECT_EQ(six, 1);
}

TEST(CloseRun, EitherDirectionGivesTheSameOrientation) {
    for (bool reversed : {false, true}) {
        Mesh m;
        add_rect(m, 0, 0, 2, 2);
        std::vector<Vec3> run{{0, 1.5f, 0}, {0.5f, 1.5f, 0}, {0.5f, 2, 0}};
        if (reversed) std::reverse(run.begin(), run.end());
        const CloseRunResult r = close_run_into_face(m, run);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_GT(m.faces()[r.face].normal.z, 0.99f) << reversed;
    }
}

TEST(CloseRun, EndsAtVerticesSplitNothing) {
    Mesh m;
    add_rect(m, 0, 0, 2, 2);
    // From corner (0, 2) to corner (2, 0) bending through the inside: two rings are possible,
    // the shorter chain wins.
    const CloseRunResult r = close_run_into_face(m, {{0, 2, 0}, {1.5f, 1.5f, 0}, {2, 0, 0}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.split_faces, 0);
    EXPECT_EQ(r.path_edges, 2);
}

TEST(CloseRun, ChainsAroundFaceCentresAreBannedUntilNoneIsLeft) {
    // A small face lies in the corner that the shortest chain closes; the longer chain around
    // the other side encloses the square's own centre, and then no chain is left.
    Mesh m;
    add_rect(m, 0, 0, 2, 2);
    add_rect(m, 0.1f, 1.7f, 0.3f, 1.9f);
    const std::uint64_t faces = m.faces().size();
    const CloseRunResult r = close_run_into_face(m, {{0, 1.5f, 0}, {0.5f, 1.5f, 0}, {0.5f, 2, 0}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "no ring of edges closes that run");
    EXPECT_EQ(m.faces().size(), faces);
    EXPECT_EQ(m.count_alive_faces(), 2u);
}

struct RefusalCase {
    const char* name;
    std::vector<Vec3> run;
    const char* message;
};

TEST(CloseRun, RefusalsLeaveFacesUntouched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RefusalCase cases[] = {
        {"all points together", {{0, 1, 0}, {0.00005f, 1, 0}}, "the run is too short to close anything"},
        {"straight run in empty space", {{10, 10, 0}, {11, 10, 0}},
         "an end of the run is not on an edge"},
        {"not flat", {{0, 1, 0}, {1, 1, 0.5f}, {1, 2, 0}, {1.5f, 2, 0.2f}},
         "the run is not flat, so it encloses nothing"},
        {"end off the edges", {{0.5f, 1, 0}, {1, 1.5f, 0}, {1, 2, 0}},
         "an end of the run is not on an edge"},
        {"same ends", {{0, 1, 0}, {1, 1.5f, 0}, {0, 1.00005f, 0}},
         "both ends of the run are the same point"},
        {"not a number", {{0, 1, 0}, {nan, 1, 0}}, "a point of the run is not a number"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        add_rect(m, 0, 0, 2, 2);
        const Mesh before = m;
        const CloseRunResult r = close_run_into_face(m, c.run);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.face, -1);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(m.faces().size(), before.faces().size());
        EXPECT_EQ(m.count_alive_faces(), 1u);
    }
}

TEST(CloseRun, AnEndCloseToAVertexOfALongEdgeIsNotOnTheEdge) {
    Mesh m;
    add_rect(m, 0, 0, 10, 10);
    // 0.5 mm from (0, 0) along the bottom edge: neither a vertex snap nor inside the edge's
    // parameter window.
    const CloseRunResult r =
        close_run_into_face(m, {{0.0005f, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "an end of the run is not on an edge");
}

TEST(CloseRun, PointKeysRoundHalvesAwayAndSaturate) {
    EXPECT_EQ(PointKey::of({0.00005f, -0.00005f, 1.0f}).z, 10000);
    EXPECT_EQ(PointKey::of({0.25f, 0, 0}).x, 2500);
    EXPECT_EQ(PointKey::of({-0.25f, 0, 0}).x, -2500);
    const PointKey huge = PointKey::of({3e38f, -3e38f, 0});
    EXPECT_EQ(huge.x, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(huge.y, std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(PointKey::of({0, 0, 1}) < PointKey::of({0, 1, 0}));
    EXPECT_FLOAT_EQ(PointKey::of({1.23456f, 0, 0}).position().x, 1.2346f);
}

TEST(CloseRun, RingRoutines) {
    float t = -1;
    EXPECT_FLOAT_EQ(point_segment_distance({1, 1, 0}, {0, 0, 0}, {2, 0, 0}, &t), 1.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(point_segment_distance({-3, 0, 0}, {0, 0, 0}, {2, 0, 0}, &t), 3.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(point_segment_distance({0, 4, 0}, {1, 1, 1}, {1, 1, 1}, &t), std::sqrt(11.0f));
    const std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_TRUE(point_in_polygon(square, {0.5f, 0.5f}));
    EXPECT_FALSE(point_in_polygon(square, {1.5f, 0.5f}));
    EXPECT_FALSE(point_in_polygon({}, {0, 0}));
    const Vec3 n = newell_normal({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    EXPECT_EQ(length(newell_normal({{0, 0, 0}, {1, 0, 0}})), 0.0f);
}

}  // namespace
}  // namespace zelkor
