// Linework read from the selection and the model: the plan segments of guides, curves and
// target faces with their counts, the segments of the selected edges and curves, and the
// walk of a road centerline from its smaller end. Nothing here changes the model.
#include "app/actions/selection_linework.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/app_state.h"
#include "app/selection/window_selection.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

class SelectionLinework : public ::testing::Test {
  protected:
    SelectionLinework() : guard_(state_) {}
    Mesh& root() { return *state_.root_mesh; }
    AppState state_;
    ScopedAppState guard_;
};

bool same(const LineworkSegment& s, Vec2 a, Vec2 b) {
    return s.a.x == a.x && s.a.y == a.y && s.b.x == b.x && s.b.y == b.y;
}

TEST_F(SelectionLinework, PlanSegmentsComeFromSegmentGuidesCurvesAndTargetFacesInThatOrder) {
    Mesh& m = root();
    m.add_guide({0, 0, 5}, {1, 0, 5}, 0);
    m.add_guide({0, 0, 0}, {0, 9, 0}, 1);       // a guide line of another kind is no linework
    m.add_curve({{2, 0, 1}, {3, 0, 1}}, true);  // a closed curve of two points: both ways
    m.add_curve({{4, 0, 0}, {5, 0, 0}, {5, 1, 0}}, false);
    const std::uint32_t dead = m.add_curve({{7, 7, 0}, {8, 8, 0}}, false);
    ASSERT_TRUE(m.erase_curve(dead));
    m.add_curve({{9, 9, 0}}, true);  // a lone point gives nothing
    const std::uint32_t a = m.add_vertex({10, 0, 2}), b = m.add_vertex({11, 0, 2});
    const std::uint32_t c = m.add_vertex({11, 1, 2}), d = m.add_vertex({10, 1, 2});
    const std::uint32_t face = *m.add_quad(a, b, c, d);
    state_.selected_faces = {face, 999};  // an id past the mesh is passed over

    SiteLineworkCounts counts;
    const std::vector<LineworkSegment> out = site_linework(state_, counts);
    EXPECT_EQ(counts.guides, 1u);
    EXPECT_EQ(counts.curves, 4u);
    EXPECT_EQ(counts.face_rings, 4u);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_TRUE(same(out[0], {0, 0}, {1, 0}));
    EXPECT_TRUE(same(out[1], {2, 0}, {3, 0}));
    EXPECT_TRUE(same(out[2], {3, 0}, {2, 0}));
    EXPECT_TRUE(same(out[3], {4, 0}, {5, 0}));
    EXPECT_TRUE(same(out[4], {5, 0}, {5, 1}));
    // The face's ring, each vertex to the next and the last back to the first.
    const std::vector<std::uint32_t> ring = m.face_vertices(face);
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3 p = m.vertices()[ring[i]].position(),
                   q = m.vertices()[ring[(i + 1) % 4]].position();
        EXPECT_TRUE(same(out[5 + i], {p.x, p.y}, {q.x, q.y})) << i;
    }
    // Without target faces only guides and curves remain; the counts start again from zero.
    state_.selected_faces.clear();
    EXPECT_EQ(site_linework(state_, counts).size(), 5u);
    EXPECT_EQ(counts.face_rings, 0u);
}

TEST_F(SelectionLinework, SelectedSegmentsCloseOnlyCurvesOfMoreThanTwoPoints) {
    Mesh& m = root();
    const std::uint32_t two = m.add_curve({{0, 0, 0}, {1, 0, 0}}, true);
    const std::uint32_t three = m.add_curve({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, true);
    const std::uint32_t a = m.add_vertex({5, 5, 0}), b = m.add_vertex({6, 5, 0}),
                        c = m.add_vertex({6, 6, 0});
    const std::uint32_t tri = *m.add_triangle(a, b, c);
    const std::vector<std::uint32_t> edges = m.face_edges(tri);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> edges;
        std::vector<std::uint64_t> curves;
        std::size_t segments;
    };
    const Case cases[] = {
        {"closed curve of two points", {}, {two}, 1},
        {"closed curve of three points", {}, {three}, 3},
        {"edges first, then curves", {edges[0], edges[1]}, {two}, 3},
        {"an edge past the mesh", {edges[0], 100000}, {}, 1},
    };
    for (const Case& k : cases) {
        state_.selected_edges = k.edges;
        state_.selected_curve_ids = k.curves;
        EXPECT_EQ(selected_segments(state_, m).size(), k.segments) << k.what;
    }
    state_.selected_edges = {edges[0]};
    state_.selected_curve_ids = {three};
    const std::vector<std::array<Vec3, 2>> out = selected_segments(state_, m);
    ASSERT_EQ(out.size(), 4u);
    std::uint32_t u = 0, v = 0;
    ASSERT_TRUE(m.edge_endpoints(edges[0], u, v));
    EXPECT_EQ(out[0][0], m.vertices()[u].position());  // in the edge's own order
    EXPECT_EQ(out[3][0], (Vec3{1, 1, 1}));             // the closing segment last
    EXPECT_EQ(out[3][1], (Vec3{0, 0, 1}));
}

TEST_F(SelectionLinework, ARoadRunStartsAtItsEndWithTheSmallerVertexId) {
    // A run of three edges over vertices added out of order: the end with the smaller id is
    // the far one in space, whatever order the edges were selected in.
    Mesh& m = root();
    const std::uint32_t v0 = m.add_vertex({3, 0, 0});  // an end
    const std::uint32_t v1 = m.add_vertex({1, 0, 0});
    const std::uint32_t v2 = m.add_vertex({0, 0, 0});  // the other end
    const std::uint32_t v3 = m.add_vertex({2, 0, 0});
    // Each link is a side of its own triangle, whose apexes come later.
    const auto link = [&](std::uint32_t u, std::uint32_t v) {
        const std::uint32_t apex = m.add_vertex(m.vertices()[u].position() + Vec3{0, 1, 0});
        const std::uint32_t tri = *m.add_triangle(u, v, apex);
        for (std::uint32_t e : m.face_edges(tri)) {
            std::uint32_t a = 0, b = 0;
            if (m.edge_endpoints(e, a, b) && ((a == u && b == v) || (a == v && b == u))) return e;
        }
        ADD_FAILURE() << "no side " << u << "-" << v;
        return 0u;
    };
    const std::uint32_t e1 = link(v2, v1), e2 = link(v1, v3), e3 = link(v3, v0);
    for (const std::vector<std::uint32_t>& order :
         {std::vector<std::uint32_t>{e1, e2, e3}, {e3, e2, e1}, {e2, e3, e1}}) {
        state_.selected_edges = order;
        std::vector<Vec3> points;
        std::string error;
        ASSERT_TRUE(road_centerline_from_selection(state_, points, error)) << error;
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(points[0], (Vec3{3, 0, 0}));
        EXPECT_EQ(points[1], (Vec3{2, 0, 0}));
        EXPECT_EQ(points[3], (Vec3{0, 0, 0}));
    }
}

}  // namespace
}  // namespace zelkor
