// Picking and measuring: nearest vertex, curve and guide with their tie rules, point-segment
// distance, point in face (edge, centre, off-plane, concave notch), perimeter of face sets,
// indexed bounds and faces touching a box.
#include "core/mesh/pick_queries.h"

#include <gtest/gtest.h>

#include "core/math/cut_away_plane.h"
#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_square;

TEST(PickQueries, NearestVertexTiesAndBounds) {
    Mesh m;
    add_points(m, {{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}, {5, 0, 0}});
    m.vertices().write(2).alive = 0;
    EXPECT_EQ(m.nearest_vertex({0, 0, 0}, 2.0f), 1u);  // equal distances: the higher id
    EXPECT_EQ(m.nearest_vertex({0, 0, 0}, 0.9f), kNoId);
    EXPECT_EQ(m.nearest_vertex({5, 0.1f, 0}, 1.0f), 3u);
}

TEST(PickQueries, NearestCurveClosingSegmentAndBoundCurves) {
    Mesh m;
    const std::vector<Vec3> l = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    m.add_curve(l, false);
    m.add_curve({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, true);
    std::uint64_t idx = 99;
    // The closing side (1,1)-(0,0) of the open curve does not exist.
    EXPECT_FALSE(m.nearest_curve({0.3f, 0.3f, 0}, 0.1f, idx, false));
    EXPECT_TRUE(m.nearest_curve({0.3f, 0.3f, 5}, 0.1f, idx, false));
    EXPECT_EQ(idx, 1u);
    m.curves()[1].bound = 1;
    EXPECT_FALSE(m.nearest_curve({0.3f, 0.3f, 5}, 0.1f, idx, false));
    EXPECT_TRUE(m.nearest_curve({0.3f, 0.3f, 5}, 0.1f, idx, true));
    // A tie goes to the later curve.
    m.add_curve(l, false);
    EXPECT_TRUE(m.nearest_curve({0.5f, 0, 0}, 0.1f, idx, false));
    EXPECT_EQ(idx, 2u);
}

// A section's cut takes part of the model away from the view, and the picks pass over it:
// the vertex, the edge and the curve nearest the point are those of the kept side (an
// element the cut only partly takes is found where it shows), and a face under the ray
// whose hit the cut takes away lets the ray go on to the one behind it.
TEST(PickQueries, APassOverWhatTheCutTakesAway) {
    Mesh m;
    // Two squares stacked at z = 0 and z = 1, and a loose edge and a curve crossing x = 0.5.
    for (float z : {0.0f, 1.0f}) {
        const std::uint32_t a = m.add_vertex({0, 0, z}), b = m.add_vertex({1, 0, z}),
                            c = m.add_vertex({1, 1, z}), d = m.add_vertex({0, 1, z});
        ASSERT_TRUE(m.add_quad(a, b, c, d));
    }
    m.add_curve({{0, 3, 0}, {1, 3, 0}}, false);
    const CutAwayPlane above{{0, 0, 0.5f}, {0, 0, 1}};  // takes the upper square away
    const CutAwayPlane right{{0.5f, 0, 0}, {1, 0, 0}};  // takes x above 0.5 away
    // Vertices: the upper corner is passed over for the lower one.
    EXPECT_EQ(m.nearest_vertex({1, 0, 0.6f}, 1.0f), 5u);
    EXPECT_EQ(m.nearest_vertex({1, 0, 0.6f}, 1.0f, &above), 1u);
    EXPECT_EQ(m.nearest_vertex({1, 0, 0.6f}, 1.0f, &right), kNoId);
    // Edges: the upper square's side goes; the lower one's side from x = 0 to 1 is found at
    // x = 0.2 but not at x = 0.8.
    const std::uint32_t upper = m.find_edge_at({0.2f, 0, 0.9f}, 0.2f);
    ASSERT_NE(upper, kNoId);
    EXPECT_EQ(m.find_edge_at({0.2f, 0, 0.9f}, 0.2f, &above), kNoId);
    EXPECT_NE(m.find_edge_at({0.2f, 0, 0.1f}, 0.2f, &right), kNoId);
    EXPECT_EQ(m.find_edge_at({0.8f, -0.05f, 0.0f}, 0.2f, &right), kNoId);
    // Curves, as edges.
    std::uint64_t curve = 9;
    EXPECT_TRUE(m.nearest_curve({0.2f, 3, 0}, 0.1f, curve, false, &right));
    EXPECT_EQ(curve, 0u);
    EXPECT_FALSE(m.nearest_curve({0.8f, 3, 0}, 0.1f, curve, false, &right));
    // Faces: straight down onto the upper square, then past it.
    float t = 0;
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, 5}, {0, 0, -1}, &t), 1u);
    EXPECT_EQ(m.pick_face({0.5f, 0.5f, 5}, {0, 0, -1}, &t, &above), 0u);
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_EQ(m.pick_face({0.7f, 0.5f, 5}, {0, 0, -1}, &t, &right), kNoId);
    EXPECT_EQ(m.pick_face({0.3f, 0.5f, 5}, {0, 0, -1}, &t, &right), 1u);
}

TEST(PickQueries, NearestGuideLinesReachFar) {
    Mesh m;
    m.add_guide({0, 0, 0}, {1, 0, 0}, 1);
    std::uint64_t idx = 9;
    EXPECT_TRUE(m.nearest_guide({500, 0.1f, 0}, 0.2f, idx));
    EXPECT_EQ(idx, 0u);
    Mesh s;
    s.add_guide({0, 0, 0}, {1, 0, 0}, 0);
    EXPECT_FALSE(s.nearest_guide({500, 0.1f, 0}, 0.2f, idx));
}

TEST(PickQueries, PointSegmentDistance) {
    EXPECT_FLOAT_EQ(point_segment_distance({3, 0, 0}, {0, 0, 0}, {1, 0, 0}), 2.0f);
    EXPECT_FLOAT_EQ(point_segment_distance({0.5f, 2, 0}, {0, 0, 0}, {1, 0, 0}), 2.0f);
    EXPECT_FLOAT_EQ(point_segment_distance({0, 3, 4}, {0, 0, 0}, {0, 0, 0}), 5.0f);
}

TEST(PickQueries, FaceContainsPoint) {
    Mesh m;
    const std::uint32_t sq = add_unit_square(m);
    struct Case {
        Vec3 p;
        bool inside;
    };
    const Case cases[] = {{{0.5f, 0.5f, 0}, true},
                          {{1.0f, 0.5f, 0}, true},
                          {{0.5f, 0.5f, 2e-4f}, false},
                          {{1.5f, 0.5f, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(m.face_contains_point(sq, c.p, 1e-4f), c.inside);
    // L shape: the notch is outside.
    const auto v =
        add_points(m, {{0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}, {1, 2, 1}, {0, 2, 1}});
    const std::uint32_t l = *m.add_ngon(v);
    EXPECT_TRUE(m.face_contains_point(l, {0.5f, 0.5f, 1}, 1e-4f));
    EXPECT_FALSE(m.face_contains_point(l, {1.5f, 1.5f, 1}, 1e-4f));
    m.erase_face(sq);
    EXPECT_FALSE(m.face_contains_point(sq, {0.5f, 0.5f, 0}, 1e-4f));
}

TEST(PickQueries, PerimeterOfFaceSets) {
    Mesh linked;
    const auto v =
        add_points(linked, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    const std::uint32_t a = *linked.add_quad(v[0], v[1], v[4], v[3]);
    const std::uint32_t b = *linked.add_quad(v[1], v[2], v[5], v[4]);
    linked.link_shared_edges();
    EXPECT_FLOAT_EQ(linked.perimeter_of_faces({a, b}), 6.0f);
    EXPECT_FLOAT_EQ(linked.perimeter_of_faces({a, b, a, 77}), 6.0f);
    EXPECT_FLOAT_EQ(linked.perimeter_of_faces({a}), 4.0f);
    EXPECT_FLOAT_EQ(linked.perimeter_of_faces({}), 0.0f);

    Mesh apart;
    add_unit_square(apart, 0.0f, 0.0f);
    add_unit_square(apart, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(apart.perimeter_of_faces({0, 1}), 8.0f);
}

TEST(PickQueries, IndexedBoundsAndFacesTouchingABox) {
    Mesh m;
    Aabb box;
    EXPECT_FALSE(m.indexed_bounds(box));
    add_unit_square(m, 0.0f, 0.0f);
    add_unit_square(m, 0.0f, 3.0f);
    ASSERT_TRUE(m.indexed_bounds(box));
    EXPECT_FLOAT_EQ(box.max.x, 4.001f);
    EXPECT_EQ(m.faces_touching_aabb(Aabb{{0.5f, 0.5f, 0}, {3.5f, 0.5f, 0}}),
              (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(m.faces_touching_aabb(Aabb{{3.5f, 0.5f, 0}, {3.5f, 0.5f, 0}}),
              (std::vector<std::uint32_t>{1}));
    // An inverted box answers nothing and does not build the index.
    Mesh fresh;
    add_unit_square(fresh);
    EXPECT_TRUE(fresh.faces_touching_aabb(Aabb{{1, 0, 0}, {0, 1, 1}}).empty());
    EXPECT_EQ(fresh.caches().spatial_index, nullptr);
}

}  // namespace
}  // namespace zelkor
