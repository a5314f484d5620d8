// Curves and their edges: the edges on a circle (closing edge included) and on an arc, the
// curve found through an edge, neighbours through the index, circles recognised in a regular
// face or a closed ring of loose edges (and not in a square ring or past a T-junction), and
// the bound curve that selecting such an edge adds.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/curve_measure.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

constexpr float kPi = 3.1415927f;

std::vector<Vec3> ring(Vec3 c, float r, int n) {
    std::vector<Vec3> pts;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * float(i) / float(n);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
    }
    return pts;
}

std::vector<std::uint32_t> add_vertices(Mesh& m, const std::vector<Vec3>& pts) {
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : pts) ids.push_back(m.add_vertex(p));
    return ids;
}

// A ring of edges with no face.
std::vector<std::uint32_t> add_loose_ring(Mesh& m, const std::vector<Vec3>& pts) {
    const std::vector<std::uint32_t> ids = add_vertices(m, pts);
    m.erase_face(*m.add_ngon(ids));
    return ids;
}

std::uint64_t add_circle_curve(Mesh& m, const std::vector<Vec3>& pts) {
    const std::uint64_t c = m.add_curve(pts, true);
    m.curves()[c].bound = 1;
    return c;
}

TEST(CurveEdges, CircleAndArc) {
    Mesh m;
    const std::vector<Vec3> pts = ring({0, 0, 0}, 2, 24);
    m.add_ngon(add_vertices(m, pts));
    const std::uint64_t circle = add_circle_curve(m, pts);
    std::vector<Vec3> arc_pts;
    for (int i = 0; i <= 8; ++i) {
        const float a = kPi / 2 * float(i) / 8.0f;
        arc_pts.push_back({10 + std::cos(a), std::sin(a), 0});
    }
    std::vector<std::uint32_t> ids = add_vertices(m, arc_pts);
    ids.push_back(m.add_vertex({10, 0, 0}));
    m.add_ngon(ids);
    const std::uint64_t arc = m.add_curve(arc_pts, false);
    m.curves()[arc].arc = 1;

    const std::vector<std::uint32_t> circle_edges = m.curve_edges(circle);
    EXPECT_EQ(circle_edges.size(), 24u);  // the closing edge too
    EXPECT_TRUE(std::is_sorted(circle_edges.begin(), circle_edges.end()));
    EXPECT_EQ(circle_edges.back(), 23u);
    EXPECT_EQ(m.curve_edges(arc).size(), 8u);
    EXPECT_TRUE(m.curve_edges(99).empty());
    m.curves()[arc].alive = 0;
    EXPECT_TRUE(m.curve_edges(arc).empty());
}

TEST(FindCurveWithSegment, ArcsAndClosedBoundCurvesOnly) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);  // a plain polyline
    const std::vector<Vec3> pts = ring({0, 0, 0}, 1, 6);
    const std::uint64_t circle = add_circle_curve(m, pts);
    EXPECT_FALSE(m.find_curve_with_segment({0, 0, 0}, {1, 0, 0}).has_value());
    EXPECT_EQ(m.find_curve_with_segment(pts[2], pts[1]), std::optional<std::uint64_t>(circle));
    EXPECT_EQ(m.find_curve_with_segment(pts[5], pts[0] + Vec3{5e-5f, 0, 0}),
              std::optional<std::uint64_t>(circle));  // the closing pair, within 1e-4
    EXPECT_FALSE(m.find_curve_with_segment(pts[0], pts[2]).has_value());
    m.curves()[0].arc = 1;
    EXPECT_EQ(m.find_curve_with_segment({2, 0, 0}, {1, 0, 0}), std::optional<std::uint64_t>(0));
}

TEST(VertexNeighbours, ThroughTheIndex) {
    Mesh m;
    const std::vector<std::uint32_t> v =
        add_vertices(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0.0001f}});
    m.add_triangle(v[0], v[1], v[2]);
    m.add_triangle(v[0], v[2], v[3]);
    m.add_triangle(v[4], v[1], v[2]);  // a coincident-ish corner that is not v[0]
    EXPECT_EQ(m.vertex_neighbours_indexed(v[0]), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(m.vertex_neighbours_indexed(v[4]), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(m.vertex_neighbours_indexed(99).empty());
}

TEST(RecogniseCircle, FacesAndLooseRings) {
    // A regular 12-gon of loose edges is recognised at any of its edges.
    Mesh loose;
    add_loose_ring(loose, ring({0, 0, 0}, 2, 12));
    const auto points = loose.recognise_circle_at_edge(5);
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(points->size(), 12u);
    EXPECT_TRUE(measure_circle(*points).ok);
    // A regular hexagon face.
    Mesh face;
    face.add_ngon(add_vertices(face, ring({0, 0, 0}, 1, 6)));
    EXPECT_EQ(face.recognise_circle_at_edge(0)->size(), 6u);
    // Not recognised: a square ring, a pentagon that is not regular, a T-junction.
    Mesh square;
    add_loose_ring(square, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_FALSE(square.recognise_circle_at_edge(0).has_value());
    Mesh bent;
    std::vector<Vec3> irregular = ring({0, 0, 0}, 1, 5);
    irregular[2] = irregular[2] * 1.3f;
    add_loose_ring(bent, irregular);
    EXPECT_FALSE(bent.recognise_circle_at_edge(0).has_value());
    Mesh tee;
    const std::vector<std::uint32_t> ids = add_loose_ring(tee, ring({0, 0, 0}, 2, 12));
    const std::uint32_t spur = tee.add_vertex({0, 0, 0});
    tee.erase_face(*tee.add_triangle(ids[6], spur, tee.add_vertex({0, -1, 0})));
    EXPECT_FALSE(tee.recognise_circle_at_edge(0).has_value());
    EXPECT_FALSE(tee.recognise_circle_at_edge(999).has_value());
}

TEST(RecogniseCircle, LooseChainsGiveUpPastTheLimit) {
    struct Case {
        int corners;
        bool recognised;
    };
    const Case cases[] = {{1024, true}, {1025, false}};
    for (const Case& c : cases) {
        Mesh m;
        add_loose_ring(m, ring({0, 0, 0}, 100, c.corners));
        const auto points = m.recognise_circle_at_edge(0);
        EXPECT_EQ(points.has_value(), c.recognised) << c.corners;
        if (points) {
            EXPECT_EQ(points->size(), std::size_t(c.corners));
        }
    }
}

TEST(CurveForEdge, ExistingCurveOrNewBoundCurve) {
    Mesh m;
    const std::vector<Vec3> pts = ring({0, 0, 0}, 2, 12);
    add_loose_ring(m, pts);
    ASSERT_TRUE(m.curves().empty());
    const auto made = m.curve_for_edge(3);
    ASSERT_EQ(made, std::optional<std::uint64_t>(0));
    ASSERT_EQ(m.curves().size(), 1u);
    EXPECT_TRUE(m.curves()[0].is_closed_bound());
    EXPECT_EQ(m.curve_edges(0).size(), 12u);
    // Asked again, the curve it made is found and nothing is added.
    EXPECT_EQ(m.curve_for_edge(7), std::optional<std::uint64_t>(0));
    EXPECT_EQ(m.curves().size(), 1u);
    // A plain square ring: nothing.
    Mesh sq;
    add_loose_ring(sq, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_FALSE(sq.curve_for_edge(0).has_value());
    EXPECT_TRUE(sq.curves().empty());
}

}  // namespace
}  // namespace zelkor
