// Soften edges by angle and the coplanar soft merge: linked and coincident unlinked edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;

// Two unit quads sharing the side x = 1; the second is folded up by fold degrees. With
// shared_ids the shared corners are the same vertices; with link the sides are twin-linked.
Mesh two_quads(float fold_degrees, bool link) {
    Mesh mesh;
    const float r = fold_degrees * 3.14159265f / 180.0f;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0}), d = mesh.add_vertex({0, 1, 0});
    const std::uint32_t e = mesh.add_vertex({1 + std::cos(r), 0, std::sin(r)});
    const std::uint32_t g = mesh.add_vertex({1 + std::cos(r), 1, std::sin(r)});
    mesh.add_quad(a, b, c, d);
    mesh.add_quad(b, e, g, c);
    if (link) mesh.link_shared_edges();
    return mesh;
}

std::uint64_t soft_count(const Mesh& mesh) {
    return mesh.soft_edge_count();
}

TEST(MergeCoplanar, LinkedAndUnlinkedEdges) {
    Mesh linked = two_quads(0.0f, true);
    EXPECT_EQ(linked.merge_coplanar_faces(0.999f), 1u);
    EXPECT_EQ(linked.merge_coplanar_faces(0.999f), 0u);
    Mesh unlinked = two_quads(0.0f, false);
    EXPECT_EQ(unlinked.merge_coplanar_faces(0.999f), 2u);
    Mesh right = two_quads(90.0f, true);
    EXPECT_EQ(right.merge_coplanar_faces(0.999f), 0u);
}

TEST(MergeCoplanar, ThresholdsAndFaceList) {
    Mesh mesh = two_quads(0.0f, true);
    EXPECT_EQ(mesh.merge_coplanar_faces(1.01f), 0u);
    Mesh folded = two_quads(90.0f, false);
    EXPECT_EQ(folded.merge_coplanar_faces(-1.0f), 2u);
    Mesh listed = two_quads(0.0f, true);
    EXPECT_EQ(listed.merge_coplanar_faces({0}, 0.999f), 0u);  // the neighbour is not listed
    EXPECT_EQ(listed.merge_coplanar_faces({1, 0}, 0.999f), 1u);
}

TEST(MergeCoplanar, SameFaceOnBothSidesJoinsCoincidentCopy) {
    Mesh mesh = two_quads(0.0f, false);
    // The first quad's shared side (b, c) names face 0 on both of its half-edges.
    std::uint32_t side = kNoId;
    for (std::uint32_t h : mesh.face_half_edges(0)) {
        if (mesh.half_edges()[h].vertex == 1) side = h;
    }
    ASSERT_NE(side, kNoId);
    mesh.half_edges().write(mesh.half_edges()[side].twin).face = 0;
    EXPECT_EQ(mesh.merge_coplanar_faces(0.999f), 2u);
}

// A grid of SIDE x SIDE unit quads from (x0, 0), flat up to column CREASE and rising past it;
// with link its sides are twin-linked, else each inner side is two coincident copies.
void add_grid(Mesh& mesh, std::uint32_t side, float x0, std::uint32_t crease, bool link) {
    const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices().size());
    for (std::uint32_t j = 0; j <= side; ++j) {
        for (std::uint32_t i = 0; i <= side; ++i) {
            const float rise = i > crease ? 0.5f * static_cast<float>(i - crease) : 0.0f;
            mesh.add_vertex({x0 + static_cast<float>(i), static_cast<float>(j), rise});
        }
    }
    for (std::uint32_t j = 0; j < side; ++j) {
        for (std::uint32_t i = 0; i < side; ++i) {
            const std::uint32_t a = base + j * (side + 1) + i;
            mesh.add_quad(a, a + 1, a + side + 2, a + side + 1);
        }
    }
    if (link) mesh.link_shared_edges();
}

// More edges than one pass of the merge reads at a time, with coincident copies across the
// passes' bounds: the same edges soften on one thread and on many, and as many as the grids
// have inner sides (less the crease's, which is no coplanar join).
TEST(MergeCoplanar, LargeMeshSoftensTheSameEdgesOnAnyThreadCount) {
    Mesh grids;
    add_grid(grids, 130, 0.0f, 65, true);
    add_grid(grids, 40, 300.0f, 1000, false);
    ASSERT_GT(grids.edges().size(), 2u * 16384u);
    const std::uint32_t linked_inner = 2 * 129 * 130 - 130;
    const std::uint32_t copied_inner = 2 * (2 * 39 * 40);
    std::vector<std::uint8_t> soft[2];
    for (int run = 0; run < 2; ++run) {
        Mesh mesh = grids;
        ParallelThreadLimit limit(run == 0 ? 1 : 8);
        EXPECT_EQ(mesh.merge_coplanar_faces(0.999f), linked_inner + copied_inner);
        EXPECT_EQ(mesh.merge_coplanar_faces(0.999f), 0u);
        for (const Edge& e : mesh.edges()) soft[run].push_back(e.soft);
    }
    EXPECT_EQ(soft[0], soft[1]);
}

TEST(SoftenByAngle, ThresholdsOnLinkedAndCoincidentEdges) {
    struct Case {
        float fold;
        bool link;
        float angle;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0.0f, true, 0.0f, 1},     {0.0f, false, 0.0f, 2},  {90.0f, true, 180.0f, 1},
        {90.0f, false, 180.0f, 2}, {15.0f, true, 20.0f, 1}, {25.0f, true, 20.0f, 0},
    };
    for (const Case& c : cases) {
        Mesh mesh = two_quads(c.fold, c.link);
        EXPECT_EQ(mesh.soften_edges_by_angle(c.angle), c.expected) << c.fold << " " << c.angle;
        EXPECT_EQ(soft_count(mesh), static_cast<std::uint64_t>(c.expected));
    }
}

TEST(SoftenByAngle, CubeHardensEverything) {
    Mesh mesh;
    add_cube(mesh, 1.0f);
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) mesh.set_edge_soft(e, 1);
    EXPECT_EQ(mesh.soften_edges_by_angle(30.0f), 0);
    EXPECT_EQ(soft_count(mesh), 0u);
}

TEST(SoftenByAngle, IslandCylinderSeams) {
    Mesh mesh;
    const int n = 24;
    std::vector<std::uint32_t> bottom, top;
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * 3.14159265f * i / n;
        bottom.push_back(mesh.add_vertex({std::cos(a), std::sin(a), 0}));
        top.push_back(mesh.add_vertex({std::cos(a), std::sin(a), 1}));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        mesh.add_quad(bottom[i], bottom[j], top[j], top[i]);
    }
    EXPECT_EQ(mesh.soften_edges_by_angle(20.0f), 2 * n);
}

TEST(SoftenByAngle, DeadOrMissingFacesAreNotCollected) {
    Mesh mesh = two_quads(0.0f, false);
    mesh.faces().write(1).alive = 0;
    EXPECT_EQ(mesh.soften_edges_by_angle(180.0f), 0);
}

TEST(SoftenByAngle, ThreeCoincidentCopies) {
    Mesh mesh = two_quads(0.0f, false);
    // A third face folded down at 90 degrees on the same side (b, c).
    const std::uint32_t p = mesh.add_vertex({1, 0, -1}), q = mesh.add_vertex({1, 1, -1});
    mesh.add_quad(2, 1, p, q);
    EXPECT_EQ(mesh.soften_edges_by_angle(10.0f), 2);
    std::vector<std::uint32_t> soft;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (mesh.edges()[e].soft) soft.push_back(e);
    }
    ASSERT_EQ(soft.size(), 2u);
    for (std::uint32_t e : soft) EXPECT_LT(e, 8u);  // edges of the two coplanar quads
}

}  // namespace
}  // namespace zelkor
