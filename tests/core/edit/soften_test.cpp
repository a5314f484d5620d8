// Soften edges by angle and the coplanar soft merge: linked and coincident unlinked edges.
#include <gtest/gtest.h>

#include <cmath>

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
