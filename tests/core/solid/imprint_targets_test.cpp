/*
 * Checks the queries that find where a drawn shape or a push acts on a solid: the face under a
 * loose ring, the face beside it, the depth behind it, and whether a push goes right through. The
 * tests build a closed box, add rings to it and compare the returned face id or distance, where -1
 * or 0 stands for no answer. Face ids follow the order of adding: in a full box the bottom is 0,
 * the top 1 and the front 2, and the first ring added after it is 6.
 */
#include "core/solid/imprint_targets.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/mesh/mesh.h"
#include "core/solid/edge_face_map.h"
#include "solid_fixtures.h"

namespace zelkor {
namespace {

using test::add_box;

// Adds new vertices even where the solid already has a corner, so a ring meets the solid by
// position and not by vertex id. The points must form a ring that add_ngon accepts, since its
// result is dereferenced at once.
std::uint32_t add_ring(Mesh& m, const std::vector<Vec3>& points) {
    std::vector<std::uint32_t> ring;
    for (const Vec3& p : points) ring.push_back(m.add_vertex(p));
    return *m.add_ngon(ring);
}

// With x0 < x1 and y0 < y1 the corners run counter-clockwise seen from +z, so the face looks up;
// the reversed list looks down.
std::vector<Vec3> square(float x0, float y0, float x1, float y1, float z) {
    return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

TEST(ImprintTargets, HostFaceOfALooseShape) {
    struct Case {
        const char* name;
        std::vector<Vec3> shape;
        std::uint32_t skip_mask;
        std::int32_t host;
    };
    std::vector<Vec3> reversed = square(0.3f, 0.3f, 0.7f, 0.7f, 1);
    std::reverse(reversed.begin(), reversed.end());
    // The overhanging shape passes the side x = 1 by 0.2, and a lift of 0.01 is enough to leave
    // the top's plane. Bit 0 leaves out the bottom, and a shell that is open gives no host.
    const Case cases[] = {
        {"on top", square(0.3f, 0.3f, 0.7f, 0.7f, 1), 0, 1},
        {"on top, other winding", reversed, 0, 1},
        {"overhanging", square(0.6f, 0.3f, 1.2f, 0.7f, 1), 0, -1},
        {"open box", square(0.3f, 0.3f, 0.7f, 0.7f, 1), 1u << 0, -1},
        {"above the top", square(0.3f, 0.3f, 0.7f, 0.7f, 1.01f), 0, -1},
        {"on the bottom face", square(0.3f, 0.3f, 0.7f, 0.7f, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        add_box(m, {0, 0, 0}, {1, 1, 1}, 0, c.skip_mask);
        const std::uint32_t shape = add_ring(m, c.shape);
        const std::int32_t host = find_host_face(m, shape);
        if (c.host < 0) {
            EXPECT_EQ(host, -1);
        } else {
            // The rows use the ids of a full box; without the bottom the top is added first and
            // has id 0.
            EXPECT_EQ(host, c.host == 1 && c.skip_mask ? 0 : c.host);
        }
    }
    Mesh m;
    add_box(m, {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(find_host_face(m, 1), -1);  // a solid face is not loose
    EXPECT_EQ(find_host_face(m, 77), -1);
}

TEST(ImprintTargets, HostAmongCoplanarTopFaces) {
    // A 2 x 1 x 1 box whose top is two unit quads sharing the edge x = 1.
    auto plate = [] {
        Mesh m;
        auto v = [&](float x, float y, float z) { return m.find_or_add_vertex({x, y, z}, 1e-6f); };
        m.add_ngon({v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1)});  // 0: left top, area 1
        m.add_ngon({v(1, 0, 1), v(2, 0, 1), v(2, 1, 1), v(1, 1, 1)});  // 1: right top
        m.add_ngon({v(0, 0, 0), v(0, 1, 0), v(2, 1, 0), v(2, 0, 0)});
        // Front and back carry the point at x = 1 as a fifth corner. With four corners their long
        // upper side would not pair with the two short sides of the top quads, and the box would
        // not be closed.
        m.add_ngon({v(0, 0, 0), v(2, 0, 0), v(2, 0, 1), v(1, 0, 1), v(0, 0, 1)});
        m.add_ngon({v(2, 0, 0), v(2, 1, 0), v(2, 1, 1), v(2, 0, 1)});
        m.add_ngon({v(2, 1, 0), v(0, 1, 0), v(0, 1, 1), v(1, 1, 1), v(2, 1, 1)});
        m.add_ngon({v(0, 1, 0), v(0, 0, 0), v(0, 0, 1), v(0, 1, 1)});
        m.link_shared_edges();
        return m;
    };
    // Each query gets a plate of its own, as the drawn ring stays in the mesh. The first ring
    // spans x 0.8..1.6 with its centre at 1.2, the second 0.8..1.2 with its centre at 1.0.
    Mesh m = plate();
    // Centre on the right face, corners on both faces.
    EXPECT_EQ(find_host_face(m, add_ring(m, square(0.8f, 0.4f, 1.6f, 0.6f, 1))), 1);
    // A centre on the shared edge lies on both equal faces: the first keeps it.
    Mesh n = plate();
    EXPECT_EQ(find_host_face(n, add_ring(n, square(0.8f, 0.4f, 1.2f, 0.6f, 1))), 0);
}

TEST(ImprintTargets, PushedThroughAndCanImprint) {
    Mesh m;
    add_box(m, {0, 0, 0}, {1, 1, 1});
    struct Case {
        float distance;
        bool through;
    };
    // Negative distances go into the solid. The box is 1 deep: stopping 0.0009 short still counts
    // as through, 0.01 short does not.
    for (const Case& c : {Case{-1.0f, true}, Case{-0.9991f, true}, Case{-0.99f, false},
                          Case{1.0f, false}, Case{0.0f, false}}) {
        EXPECT_EQ(is_face_pushed_through(m, 1, c.distance), c.through) << c.distance;
    }
    EXPECT_FALSE(is_face_pushed_through(m, 42, -1.0f));
    const std::uint32_t drawn = add_ring(m, square(0.3f, 0.3f, 0.7f, 0.7f, 1));
    EXPECT_FALSE(can_imprint_push_pull(m, {}, -1.0f));
    EXPECT_FALSE(can_imprint_push_pull(m, {drawn}, 0.00001f));
    EXPECT_TRUE(can_imprint_push_pull(m, {drawn}, 0.0000101f));  // a pull of a drawn shape
    EXPECT_TRUE(can_imprint_push_pull(m, {1}, -1.0f));
    EXPECT_FALSE(can_imprint_push_pull(m, {1}, -0.5f));
    EXPECT_FALSE(can_imprint_push_pull(m, {1, 2}, 1.0f));  // several faces need a push
    // Bottom and top have no side in common, so even a push of the full depth is refused.
    EXPECT_FALSE(can_imprint_push_pull(m, {0, 1}, -1.0f));  // two outlines, not one patch
    // NaN compares false with every number, so a test such as distance < limit would not catch it
    // by itself.
    EXPECT_FALSE(can_imprint_push_pull(m, {drawn}, std::numeric_limits<float>::quiet_NaN()));
}

TEST(ImprintTargets, ExtensionHost) {
    Mesh m;
    add_box(m, {0, 0, 0}, {1, 1, 1});
    const std::uint32_t beside = add_ring(m, square(1, 0, 1.5f, 1, 1));
    m.link_shared_edges();
    EXPECT_EQ(find_extension_host(m, beside), 1);
    // Lies wholly within the top and touches none of its sides, so there is no face for it to
    // extend.
    const std::uint32_t inside = add_ring(m, square(0.2f, 0.2f, 0.8f, 0.8f, 1));
    EXPECT_EQ(find_extension_host(m, inside), -1);
    // The same shape a little above the top's plane, and one facing down.
    Mesh n;
    add_box(n, {0, 0, 0}, {1, 1, 1});
    std::vector<Vec3> down = square(1, 0, 1.5f, 1, 1);
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(find_extension_host(n, add_ring(n, down)), -1);
}

TEST(ImprintTargets, ThroughThickness) {
    Mesh m;
    add_box(m, {0, 0, 0}, {1, 1, 2});
    EXPECT_NEAR(through_thickness(m, 1), 2.0f, 1e-6f);  // the top face of the box
    EXPECT_NEAR(through_thickness(m, 2), 1.0f, 1e-6f);  // front face: 1 deep
    // A loose ring on the top is measured through the solid below it, so it gets the same 2 as the
    // top face.
    const std::uint32_t drawn = add_ring(m, square(0.3f, 0.3f, 0.7f, 0.7f, 2));
    EXPECT_NEAR(through_thickness(m, drawn), 2.0f, 1e-6f);
    const std::uint32_t floating = add_ring(m, square(5, 5, 6, 6, 0));
    EXPECT_EQ(through_thickness(m, floating), 0.0f);
    EXPECT_EQ(through_thickness(m, 1234), 0.0f);

    // A closed box whose top is an n x n grid: the walk gives up beyond 20,000 faces.
    auto grid_box = [](int kN) {
        Mesh big;
        std::vector<std::uint32_t> top_ids;
        for (int j = 0; j <= kN; ++j) {
            for (int i = 0; i <= kN; ++i) top_ids.push_back(big.add_vertex({float(i) / kN, float(j) / kN, 1}));
        }
        std::uint32_t low[4];
        // Bit 0 of the index picks x and bit 1 picks y, the same numbering that v uses for its
        // lower corners. For z = 0, v is meant for the four corners alone: any other i, j would
        // also yield one of them.
        for (int c = 0; c < 4; ++c) low[c] = big.add_vertex({float(c & 1), float(c >> 1), 0});
        auto v = [&](int i, int j, float z) {
            return z > 0.5f ? top_ids[std::size_t(j) * (kN + 1) + std::size_t(i)]
                            : low[(i == kN ? 1 : 0) + (j == kN ? 2 : 0)];
        };
        for (int j = 0; j < kN; ++j) {
            for (int i = 0; i < kN; ++i) big.add_ngon({v(i, j, 1), v(i + 1, j, 1), v(i + 1, j + 1, 1), v(i, j + 1, 1)});
        }
        std::vector<std::uint32_t> sides[4];
        // The four runs go round the top's border counter-clockwise from above, each with both its
        // end corners, so kN + 1 points.
        for (int i = 0; i <= kN; ++i) {
            sides[0].push_back(v(i, 0, 1));
            sides[1].push_back(v(kN, i, 1));
            sides[2].push_back(v(kN - i, kN, 1));
            sides[3].push_back(v(0, kN - i, 1));
        }
        big.add_ngon({v(0, 0, 0), v(0, kN, 0), v(kN, kN, 0), v(kN, 0, 0)});
        const std::uint32_t corner_ids[4][2] = {{v(kN, 0, 0), v(0, 0, 0)}, {v(kN, kN, 0), v(kN, 0, 0)},
                                                {v(0, kN, 0), v(kN, kN, 0)}, {v(0, 0, 0), v(0, kN, 0)}};
        for (int s = 0; s < 4; ++s) {
            // The run is appended backwards, against the direction of the top quads, so the shared
            // sides are run both ways and the wall faces outward.
            std::vector<std::uint32_t> ring{corner_ids[s][1], corner_ids[s][0]};
            ring.insert(ring.end(), sides[s].rbegin(), sides[s].rend());
            big.add_ngon(ring);
        }
        big.link_shared_edges();
        return big;
    };
    Mesh small = grid_box(50);
    EXPECT_EQ(small.naked_edge_count(), 0u);
    EXPECT_NEAR(through_thickness(small, 0), 1.0f, 1e-5f);
    // 150 x 150 top quads and five other faces make 22,505, while the small box has 2,505.
    Mesh big = grid_box(150);
    ASSERT_GT(big.count_alive_faces(), 20000u);
    // With no naked edges the box is closed, so the 0 below comes from the face limit and not from
    // an open shell.
    EXPECT_EQ(big.naked_edge_count(), 0u);
    EXPECT_EQ(through_thickness(big, 0), 0.0f);
}

}  // namespace
}  // namespace zelkor
