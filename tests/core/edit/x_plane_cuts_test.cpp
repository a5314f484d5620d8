// Cuts by several planes x = constant at once: the same vertices, faces and edge flags as
// successive whole-mesh splits, for sorted and unsorted plane lists.
#include "core/edit/x_plane_cuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/edit/plane_cuts.h"
#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;

// A cube, a hexagon spanning past it, a soft edge and a hidden face: faces that the planes
// cross once, several times, on a corner, or not at all.
Mesh fixture() {
    Mesh m;
    add_cube(m, 4.0f);
    add_face(m, {{-1, 6, 0}, {2, 5, 0}, {5, 6, 0}, {5.5f, 8, 1}, {2, 9, 1}, {-1.5f, 8, 0}});
    const std::uint32_t f = add_face(m, {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}});
    m.set_face_visible(f, false);
    m.set_edge_soft(0, 1);
    return m;
}

void expect_same(const Mesh& a, const Mesh& b) {
    ASSERT_EQ(a.vertices().size(), b.vertices().size());
    for (std::uint64_t v = 0; v < a.vertices().size(); ++v) {
        EXPECT_EQ(a.vertices()[v].position(), b.vertices()[v].position()) << v;
    }
    ASSERT_EQ(a.faces().size(), b.faces().size());
    for (std::uint32_t f = 0; f < a.faces().size(); ++f) {
        EXPECT_EQ(a.face_vertices(f), b.face_vertices(f)) << f;
        EXPECT_EQ(a.faces()[f].visible, b.faces()[f].visible) << f;
    }
    ASSERT_EQ(a.edges().size(), b.edges().size());
    for (std::uint32_t e = 0; e < a.edges().size(); ++e) {
        EXPECT_EQ(a.edges()[e].soft, b.edges()[e].soft) << e;
        EXPECT_EQ(a.edges()[e].visible, b.edges()[e].visible) << e;
    }
}

TEST(XPlaneCuts, MatchSuccessiveWholeMeshSplits) {
    const std::vector<std::vector<float>> lists = {
        {0.5f, 1.0f, 2.3f, 3.9f, 4.0f, 7.0f},  // 4 lies on the cube's side: no cut there
        {-0.5f, 0.0f, 2.0f, 2.0f, 5.25f},      // a repeated plane cuts nothing more
        {2.0f},
        {3.0f, 1.0f},                          // unsorted: plane by plane
        {20.0f, 30.0f},                        // past everything
    };
    for (const auto& xs : lists) {
        SCOPED_TRACE(xs.size());
        Mesh batched = fixture();
        Mesh successive = fixture();
        split_by_x_planes(batched, xs);
        for (float x : xs) successive.split_by_plane({x, 0, 0}, {1, 0, 0});
        expect_same(batched, successive);
    }
}

// Many planes over faces that each plane crosses more than once (a comb whose teeth point
// along y, a zig-zag strip) or that lie far from the origin, where the planes stand closer
// than a float step of the coordinates: each piece must be cut exactly as plane-by-plane
// splits cut it, also after it stopped reaching past the planes.
TEST(XPlaneCuts, ManyPlanesOverFacesCrossedSeveralTimes) {
    Mesh base;
    std::vector<Vec3> comb;
    for (int t = 0; t < 6; ++t) {
        comb.push_back({float(2 * t), 0, 0});
        comb.push_back({float(2 * t), 5, 0});
        comb.push_back({float(2 * t) + 1, 5, 0});
        comb.push_back({float(2 * t) + 1, 1, 0});
    }
    comb.push_back({12, 1, 0});
    comb.push_back({12, 0, 0});
    add_face(base, comb);
    std::vector<Vec3> zigzag;
    for (int i = 0; i <= 8; ++i) zigzag.push_back({1.5f * float(i), 7.0f + float(i % 2), 0});
    for (int i = 8; i >= 0; --i) zigzag.push_back({1.5f * float(i), 7.5f + float(i % 2), 0});
    add_face(base, zigzag);
    add_face(base, {{4096, 0, 0}, {4100, 0, 0}, {4100, 1, 1}, {4096, 1, 1}});
    add_face(base, {{-3, -2, 0}, {14, -2, 0}, {14, -1, 0}, {-3, -1, 0}});

    std::vector<float> dense, far;
    for (int i = 0; i < 150; ++i) dense.push_back(-2.0f + 0.1f * float(i));
    float x = 4097.0f;
    for (int i = 0; i < 12; ++i) {
        far.push_back(x);
        x = std::nextafter(x, 5000.0f);
    }
    far.push_back(4098.5f);
    far.push_back(4098.5f);
    std::vector<float> both = dense;
    both.insert(both.end(), far.begin(), far.end());
    const struct {
        const char* name;
        std::vector<float> xs;
    } rows[] = {
        {"150 planes 0.1 apart", dense},
        {"adjacent floats far out", far},
        {"both", both},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh batched = base;
        Mesh successive = base;
        split_by_x_planes(batched, row.xs);
        for (float p : row.xs) successive.split_by_plane({p, 0, 0}, {1, 0, 0});
        EXPECT_GT(batched.count_alive_faces(), base.count_alive_faces());
        expect_same(batched, successive);
    }
}

TEST(XPlaneCuts, EveryCrossedFaceIsCutAndTheSolidStaysClosed) {
    Mesh m;
    add_cube(m, 4.0f);
    split_by_x_planes(m, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(m.count_alive_faces(), 2u + 4u * 4u);
    EXPECT_EQ(m.count_naked_edges(), 0u);
    split_by_x_planes(m, {});
    EXPECT_EQ(m.count_alive_faces(), 18u);
}

}  // namespace
}  // namespace zelkor
