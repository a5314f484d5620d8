// Flat surfaces: counting surfaces in a selection, the region within candidates, coplanarity
// and the ring side keys they share.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

// Two unit quads side by side sharing vertices 1 and 4 (ids 0..5), the second tilted or
// lifted as asked; linked, shared edge flagged.
struct Pair {
    Mesh m;
    std::uint32_t a = 0, b = 1, shared = kNoId;
};

Pair quad_pair(bool soft, Vec3 far_left = {2, 0, 0}, Vec3 far_right = {2, 1, 0}) {
    Pair p;
    const std::uint32_t v0 = p.m.add_vertex({0, 0, 0});
    const std::uint32_t v1 = p.m.add_vertex({1, 0, 0});
    const std::uint32_t v2 = p.m.add_vertex(far_left);
    const std::uint32_t v3 = p.m.add_vertex({0, 1, 0});
    const std::uint32_t v4 = p.m.add_vertex({1, 1, 0});
    const std::uint32_t v5 = p.m.add_vertex(far_right);
    p.a = *p.m.add_quad(v0, v1, v4, v3);
    p.b = *p.m.add_quad(v1, v2, v5, v4);
    p.m.link_shared_edges();
    for (std::uint32_t e = 0; e < p.m.edges().size(); ++e) {
        std::uint32_t x, y;
        if (p.m.edges()[e].alive && p.m.edge_endpoints(e, x, y) && std::min(x, y) == v1 &&
            std::max(x, y) == v4) {
            p.shared = e;
        }
    }
    if (soft) p.m.set_edge_soft(p.shared, 1);
    return p;
}

TEST(CountSurfaces, SelectionsOfJoinedAndSeparateFaces) {
    struct Case {
        const char* name;
        Pair pair;
        std::vector<std::uint32_t> faces;
        std::uint64_t count;
    };
    std::vector<Case> cases;
    cases.push_back({"empty selection", quad_pair(true), {}, 0});
    cases.push_back({"one face", quad_pair(true), {0}, 1});
    cases.push_back({"one face twice, dead and bad ids", quad_pair(true), {0, 0, 77, kNoId}, 1});
    cases.push_back({"soft coplanar pair", quad_pair(true), {1, 0}, 1});
    cases.push_back({"hard coplanar pair", quad_pair(false), {0, 1}, 2});
    cases.push_back(
        {"soft pair at right angles", quad_pair(true, {1, 0, 1}, {1, 1, 1}), {0, 1}, 2});
    cases.push_back(
        {"soft pair lifted by 2e-4", quad_pair(true, {2, 0, 2e-4f}, {2, 1, 2e-4f}), {0, 1}, 2});
    // The flags a side joins by: a seam as well as a soft edge, never an erased edge.
    Pair seam = quad_pair(false);
    seam.m.edges().write(seam.shared).seam = 1;
    cases.push_back({"seam coplanar pair", std::move(seam), {0, 1}, 1});
    Pair erased = quad_pair(true);
    erased.m.edges().write(erased.shared).alive = 0;
    cases.push_back({"soft side erased", std::move(erased), {0, 1}, 2});
    // A soft edge elsewhere in the mesh, off the selected faces.
    Pair elsewhere = quad_pair(false);
    const std::uint32_t c0 = elsewhere.m.add_vertex({5, 0, 0});
    const std::uint32_t c1 = elsewhere.m.add_vertex({6, 0, 0});
    const std::uint32_t c2 = elsewhere.m.add_vertex({6, 1, 0});
    elsewhere.m.add_triangle(c0, c1, c2);
    elsewhere.m.set_edge_soft(static_cast<std::uint32_t>(elsewhere.m.edges().size() - 1), 1);
    cases.push_back({"hard pair, a soft edge elsewhere", std::move(elsewhere), {0, 1}, 2});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pair.m.count_surfaces(c.faces), c.count);
    }
    // A quad 2e-4 above its neighbour's plane with the normals equal.
    Mesh island;
    const std::uint32_t f0 = testing::add_face(island, testing::square(0, 0, 1));
    const std::uint32_t f1 = testing::add_face(island, testing::square(0, 0, 1, 2e-4f));
    EXPECT_FALSE(island.are_faces_coplanar(f0, f1));
    EXPECT_TRUE(island.are_faces_coplanar(f0, f0));
    EXPECT_FALSE(island.are_faces_coplanar(f0, 99));
}

TEST(CountSurfaces, UnlinkedDuplicatesWithOneHardSideCountTwo) {
    // Two coplanar quads as islands: the shared segment is soft in one ring and hard in the
    // other's record.
    Mesh m;
    const std::uint32_t a = testing::add_face(m, testing::square(0, 0, 1));
    const std::vector<std::uint32_t> ra = m.face_vertices(a);
    const std::uint32_t v2 = m.add_vertex({2, 0, 0});
    const std::uint32_t v5 = m.add_vertex({2, 1, 0});
    const std::uint32_t b = *m.add_quad(ra[1], v2, v5, ra[2]);
    auto side_edge = [&](std::uint32_t face, std::uint32_t x, std::uint32_t y) {
        for (std::uint32_t h : m.face_half_edges(face)) {
            const HalfEdge& he = m.half_edges()[h];
            if (edge_key(he.vertex, m.half_edges()[he.next].vertex) == edge_key(x, y))
                return he.edge;
        }
        return kNoId;
    };
    m.set_edge_soft(side_edge(a, ra[1], ra[2]), 1);
    EXPECT_EQ(m.count_surfaces({a, b}), 2u);
    m.set_edge_soft(side_edge(b, ra[1], ra[2]), 1);
    EXPECT_EQ(m.count_surfaces({a, b}), 1u);
}

TEST(FaceEdgeKeys, TriangleKeysPutTheSmallerIdHigh) {
    Mesh m;
    m.add_vertex({0, 0, 0});
    const std::uint32_t f = testing::add_face(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<std::uint64_t> keys{9};
    std::vector<std::uint8_t> flags{9};
    m.face_edge_keys(f, keys, flags);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (std::uint64_t(1) << 32) | 2u);
    EXPECT_EQ(keys[1], (std::uint64_t(2) << 32) | 3u);
    EXPECT_EQ(keys[2], (std::uint64_t(1) << 32) | 3u);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 0, 0}));
    m.face_edge_keys(77, keys, flags);
    EXPECT_TRUE(keys.empty() && flags.empty());
}

TEST(SurfaceRegionWithin, SeedFirstAndNeverThroughANonCandidate) {
    // Three soft-joined coplanar quads in a row: 0 - 1 - 2.
    Mesh m;
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 4; ++i) v.push_back(m.add_vertex({float(i), 0, 0}));
    for (int i = 0; i < 4; ++i) v.push_back(m.add_vertex({float(i), 1, 0}));
    for (int i = 0; i < 3; ++i) m.add_quad(v[i], v[i + 1], v[i + 5], v[i + 4]);
    m.link_shared_edges();
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edge_faces(e).size() == 2) m.set_edge_soft(e, 1);
    }
    EXPECT_EQ(m.surface_region_within(0, {0, 1, 2}), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.surface_region_within(0, {1, 2}), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.surface_region_within(0, {2}), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(m.surface_region_within(1, {0, 2, 2}), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(m.surface_region_within(9, {0, 1, 2}).empty());
    EXPECT_EQ(m.flat_surface_faces(2), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.count_surfaces({0, 2}), 2u);  // the joining face is not selected
    EXPECT_EQ(m.count_surfaces({0, 1, 2}), 1u);
}

// The region by a plain flood: from the seed across every side whose holders among the
// candidates (and the seed) all join there, to faces coplanar with the seed.
std::vector<std::uint32_t> flooded_region(const Mesh& m, std::uint32_t seed,
                                          const std::vector<std::uint32_t>& candidates) {
    std::vector<std::uint8_t> in(m.faces().size(), 0);
    for (std::uint32_t f : candidates) in[f] = 1;
    in[seed] = 1;
    std::vector<std::uint32_t> out{seed};
    std::vector<std::uint8_t> seen(m.faces().size(), 0);
    seen[seed] = 1;
    std::vector<std::uint64_t> keys, other;
    std::vector<std::uint8_t> flags, other_flags;
    for (std::size_t q = 0; q < out.size(); ++q) {
        m.face_edge_keys(out[q], keys, flags);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!flags[i]) continue;
            std::vector<std::uint32_t> holders;
            bool blocked = false;
            for (std::uint32_t g = 0; g < m.faces().size(); ++g) {
                if (!in[g]) continue;
                m.face_edge_keys(g, other, other_flags);
                bool holds = false;
                for (std::size_t j = 0; j < other.size(); ++j) {
                    if (other[j] != keys[i]) continue;
                    holds = true;
                    blocked = blocked || !other_flags[j];
                }
                if (holds) holders.push_back(g);
            }
            if (blocked) continue;
            for (std::uint32_t g : holders) {
                if (!seen[g] && m.are_faces_coplanar(seed, g)) {
                    seen[g] = 1;
                    out.push_back(g);
                }
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Grids of quads whose inner sides are soft or hard at random, one of them carrying a fin
// (a third face on a soft side, hard or soft itself), with random candidate lists: the
// region is the flood's, whatever corners the sides share.
TEST(SurfaceRegionWithin, IsTheFloodAcrossJoiningSides) {
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        const std::uint32_t n = 3 + round % 5;
        Mesh m;
        for (std::uint32_t r = 0; r <= n; ++r)
            for (std::uint32_t c = 0; c <= n; ++c) m.add_vertex({float(c), float(r), 0});
        for (std::uint32_t r = 0; r < n; ++r)
            for (std::uint32_t c = 0; c < n; ++c) {
                const std::uint32_t a = r * (n + 1) + c;
                m.add_quad(a, a + 1, a + n + 2, a + n + 1);
            }
        const std::uint32_t fin_top = m.add_vertex({1, 0, 1});
        const std::uint32_t fin_top2 = m.add_vertex({1, 1, 1});
        const std::uint32_t fin = *m.add_quad(1, n + 2, fin_top2, fin_top);
        m.link_shared_edges();
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) m.set_edge_soft(e, next() % 4 != 0);
        if (round % 2) m.set_edge_soft(m.half_edges()[m.faces()[fin].first_half_edge].edge, 0);
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t f = 0; f < m.faces().size(); ++f)
            if (next() % 5 != 0) candidates.push_back(f);
        const std::uint32_t from = next() % (n * n);
        EXPECT_EQ(m.surface_region_within(from, candidates), flooded_region(m, from, candidates))
            << "round " << round;
    }
}

}  // namespace
}  // namespace zelkor
