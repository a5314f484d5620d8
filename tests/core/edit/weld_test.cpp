// Welding vertices, splitting edges at T-junctions, stitching naked edges and splitting one
// edge: the pairwise-scan results (checked against a literal scan on random clouds), the
// links and flags each operation leaves, and the inputs they skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

// The weld as the literal all-pairs scan in id order, on a copy: the reference result.
std::uint64_t weld_by_pairwise_scan(Mesh& m, float tolerance) {
    const float t2 = tolerance * tolerance;
    auto& vs = m.vertices();
    std::uint64_t count = 0;
    std::vector<std::uint32_t> touched;
    for (std::uint64_t i = 0; i < vs.size(); ++i) {
        if (!vs[i].alive) continue;
        for (std::uint64_t k = i + 1; k < vs.size(); ++k) {
            if (!vs[k].alive) continue;
            const float dx = vs[k].x - vs[i].x;
            const float dy = vs[k].y - vs[i].y;
            const float dz = vs[k].z - vs[i].z;
            if (!(dx * dx + dy * dy + dz * dz <= t2)) continue;
            for (std::uint64_t h = 0; h < m.half_edges().size(); ++h) {
                const HalfEdge& he = m.half_edges()[h];
                if (!he.alive || he.vertex != k) continue;
                m.half_edges().write(h).vertex = static_cast<std::uint32_t>(i);
                if (he.face != kNoId) touched.push_back(he.face);
            }
            vs.write(k).alive = 0;
            ++count;
        }
    }
    for (std::uint32_t f : touched) {
        if (f < m.faces().size() && m.faces()[f].alive) m.update_face_normal(f);
    }
    return count;
}

void expect_same_weld(const Mesh& a, const Mesh& b) {
    ASSERT_EQ(a.vertices().size(), b.vertices().size());
    for (std::uint64_t v = 0; v < a.vertices().size(); ++v) {
        ASSERT_EQ(a.vertices()[v].alive, b.vertices()[v].alive) << "vertex " << v;
    }
    ASSERT_EQ(a.half_edges().size(), b.half_edges().size());
    for (std::uint64_t h = 0; h < a.half_edges().size(); ++h) {
        ASSERT_EQ(a.half_edges()[h].vertex, b.half_edges()[h].vertex) << "half-edge " << h;
    }
    for (std::uint64_t f = 0; f < a.faces().size(); ++f) {
        const Vec3 na = a.faces()[f].normal;
        const Vec3 nb = b.faces()[f].normal;
        ASSERT_TRUE(na.x == nb.x && na.y == nb.y && na.z == nb.z) << "face " << f;
    }
}

// ---------------------------------------------------------------------------------------
// Weld

struct WeldCase {
    const char* name;
    std::vector<Vec3> points;
    std::vector<std::uint32_t> dead;  // vertices cleared before the weld
    float tolerance;
    std::uint64_t merged;
    std::vector<std::uint8_t> alive_after;
};

TEST(WeldVertices, TableOfPointSets) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<WeldCase> cases = {
        {"within tolerance", {{0, 0, 0}, {0.00005f, 0, 0}}, {}, 1e-4f, 1, {1, 0}},
        {"outside tolerance", {{0, 0, 0}, {0.00015f, 0, 0}}, {}, 1e-4f, 0, {1, 1}},
        {"at the tolerance", {{0, 0, 0}, {0, 1, 0}}, {}, 1.0f, 1, {1, 0}},
        {"diagonal just outside", {{0, 0, 0}, {0.6f, 0.6f, 0.6f}}, {}, 1.0f, 0, {1, 1}},
        {"earlier id survives", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {}, 1e-4f, 2, {1, 0, 0}},
        {"chain merges only the middle",
         {{0, 0, 0}, {0.6f, 0, 0}, {1.2f, 0, 0}}, {}, 1.0f, 1, {1, 0, 1}},
        {"chain with the middle first",
         {{0.6f, 0, 0}, {0, 0, 0}, {1.2f, 0, 0}}, {}, 1.0f, 2, {1, 0, 0}},
        {"merged vertex is never compared again",
         {{0, 0, 0}, {0.9f, 0, 0}, {1.8f, 0, 0}, {2.7f, 0, 0}}, {}, 1.0f, 2, {1, 0, 1, 0}},
        {"dead vertices ignored", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0}, 1e-4f, 1, {0, 1, 0}},
        {"dead vertex between two outside", {{0, 0, 0}, {0.8f, 0, 0}, {1.6f, 0, 0}}, {1}, 1.0f,
         0, {1, 0, 1}},
        {"zero tolerance merges exact copies only",
         {{1, 2, 3}, {1, 2, 3.0000002f}, {1, 2, 3}}, {}, 0.0f, 1, {1, 1, 0}},
        {"negative tolerance counts by its square", {{0, 0, 0}, {0.5f, 0, 0}}, {}, -1.0f, 1,
         {1, 0}},
        {"nan tolerance merges nothing", {{0, 0, 0}, {0, 0, 0}}, {}, nan, 0, {1, 1}},
        {"nan coordinate never merges", {{nan, 0, 0}, {nan, 0, 0}, {0, 0, 0}}, {}, 1.0f, 0,
         {1, 1, 1}},
        {"infinite coordinate never merges at a finite tolerance",
         {{inf, 0, 0}, {inf, 0, 0}, {0, 0, 0}}, {}, 1e15f, 0, {1, 1, 1}},
        {"infinite tolerance merges every comparable pair",
         {{0, 0, 0}, {1e30f, 0, 0}, {inf, 0, 0}, {nan, 0, 0}}, {}, inf, 2, {1, 0, 0, 1}},
        {"far from the origin", {{1e4f, 1e4f, 1e4f}, {1e4f, 1e4f, 1.00000010e4f}}, {}, 1e-2f,
         1, {1, 0}},
        {"across a cell border",
         {{-0.00001f, 0, 0}, {0.00001f, 0, 0}, {0.00019f, 0, 0}}, {}, 1e-4f, 1, {1, 0, 1}},
    };
    for (const WeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        for (Vec3 p : c.points) m.add_vertex(p);
        for (std::uint32_t d : c.dead) m.vertices().write(d).alive = 0;
        Mesh reference = m;
        EXPECT_EQ(m.weld_vertices(c.tolerance), c.merged);
        std::vector<std::uint8_t> alive;
        for (const Vertex& v : m.vertices()) alive.push_back(v.alive);
        EXPECT_EQ(alive, c.alive_after);
        EXPECT_EQ(weld_by_pairwise_scan(reference, c.tolerance), c.merged);
        expect_same_weld(m, reference);
    }
}

TEST(WeldVertices, CoincidentPairRedirectsHalfEdgesAndRecomputesNormals) {
    Mesh m;
    // Vertices 0..3 carry a square in the xy plane; 4..7 a square whose corner 7 lies on 3.
    const std::uint32_t a = add_face(m, square(0, 0, 1));
    const std::uint32_t b = add_face(m, {{5, 5, 0}, {6, 5, 0}, {6, 6, 1}, {0, 1, 0}});
    const Vec3 normal_before = m.faces()[b].normal;
    std::vector<std::uint32_t> of_seven;
    for (std::uint64_t h = 0; h < m.half_edges().size(); ++h) {
        if (m.half_edges()[h].vertex == 7) of_seven.push_back(static_cast<std::uint32_t>(h));
    }
    ASSERT_FALSE(of_seven.empty());
    const std::uint64_t revision = m.revision();

    EXPECT_EQ(m.weld_vertices(1e-4f), 1u);

    EXPECT_FALSE(m.vertices()[7].alive);
    for (std::uint32_t h : of_seven) EXPECT_EQ(m.half_edges()[h].vertex, 3u);
    for (const HalfEdge& he : m.half_edges()) EXPECT_NE(he.vertex, 7u);
    EXPECT_NE(m.revision(), revision);
    EXPECT_EQ(m.dirty_bits(), kDirtyAll);
    // The position of the survivor never moves; the face's ring now ends at (0, 1, 0).
    EXPECT_EQ(m.vertices()[3].position().y, 1.0f);
    EXPECT_EQ(m.face_vertices(b), (std::vector<std::uint32_t>{4, 5, 6, 3}));
    const Vec3 n = m.faces()[b].normal;
    EXPECT_TRUE(n.x == normal_before.x && n.y == normal_before.y && n.z == normal_before.z);
    EXPECT_EQ(m.face_vertices(a), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(WeldVertices, NormalOfAMovedCornerFaceIsRecomputed) {
    Mesh m;
    m.add_vertex({0, 0, 0});  // 0: the survivor, far from the face's own corner 3
    const std::uint32_t f = add_face(m, {{10, 0, 0}, {11, 0, 0}, {0, 0, 0.00001f}});
    const Vec3 before = m.faces()[f].normal;
    EXPECT_EQ(m.weld_vertices(1e-4f), 1u);
    EXPECT_EQ(m.face_vertices(f), (std::vector<std::uint32_t>{1, 2, 0}));
    const Vec3 after = m.faces()[f].normal;
    EXPECT_FALSE(after.x == before.x && after.y == before.y && after.z == before.z);
    Mesh expect = m;
    expect.update_face_normal(f);
    EXPECT_EQ(expect.faces()[f].normal.y, after.y);
}

TEST(WeldVertices, NothingWithinToleranceLeavesTheRevision) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    add_face(m, square(2, 0, 1));
    const std::uint64_t revision = m.revision();
    const std::vector<HalfEdge> before(m.half_edges().begin(), m.half_edges().end());
    EXPECT_EQ(m.weld_vertices(1e-4f), 0u);
    EXPECT_EQ(m.revision(), revision);
    for (std::uint64_t h = 0; h < before.size(); ++h) {
        EXPECT_EQ(m.half_edges()[h].vertex, before[h].vertex);
    }
}

TEST(WeldVertices, IslandFacesShareIdsAndStillNeedLinking) {
    Mesh m;
    const std::uint32_t a = add_face(m, square(0, 0, 1));
    const std::uint32_t b = add_face(m, square(1, 0, 1));
    const std::uint64_t naked_before = m.naked_edge_count();
    EXPECT_EQ(m.weld_vertices(1e-4f), 2u);
    EXPECT_EQ(m.face_vertices(b), (std::vector<std::uint32_t>{1, 5, 6, 2}));
    // Weld changes ids only: the two sides along x = 1 are still separate naked edges.
    EXPECT_EQ(m.naked_edge_count(), naked_before);
    EXPECT_EQ(m.link_shared_edges(), 1u);
    EXPECT_EQ(m.naked_edge_count(), naked_before - 2);
    EXPECT_TRUE(m.faces()[a].alive);
}

TEST(WeldVertices, DeadHalfEdgesKeepTheirVertex) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    const std::uint32_t b = add_face(m, square(1, 0, 1));
    const std::uint32_t dead_he = m.faces()[b].first_half_edge;  // leaves vertex 4 at (1,0,0)
    ASSERT_EQ(m.half_edges()[dead_he].vertex, 4u);
    m.half_edges().write(dead_he).alive = 0;
    EXPECT_EQ(m.weld_vertices(1e-4f), 2u);
    EXPECT_EQ(m.half_edges()[dead_he].vertex, 4u);
    EXPECT_FALSE(m.vertices()[4].alive);
}

TEST(WeldVertices, CollapsedFaceStaysWithARepeatedCorner) {
    Mesh m;
    const std::uint32_t f = add_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 0.00002f, 0}, {0, 1, 0}});
    EXPECT_EQ(m.weld_vertices(1e-4f), 1u);
    EXPECT_TRUE(m.faces()[f].alive);
    EXPECT_EQ(m.face_vertices(f), (std::vector<std::uint32_t>{0, 1, 1, 3}));
    const std::uint32_t t = add_face(m, {{5, 0, 0}, {5.00001f, 0, 0}, {5, 0.00001f, 0}});
    EXPECT_EQ(m.weld_vertices(1e-4f), 2u);
    EXPECT_TRUE(m.faces()[t].alive);
    const Vec3 n = m.faces()[t].normal;
    EXPECT_TRUE(n.x == 0.0f && n.y == 0.0f && n.z == 0.0f);
}

// Random clouds on a coarse lattice with jitter of the order of the tolerance, so that
// clusters, chains and near misses across cell borders all occur, with triangles over them.
Mesh random_cloud(std::uint32_t seed, std::uint32_t count, float spacing, float jitter,
                  Vec3 offset) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> cell(0, 9);
    std::uniform_real_distribution<float> noise(-jitter, jitter);
    Mesh m;
    for (std::uint32_t i = 0; i < count; ++i) {
        m.add_vertex({offset.x + float(cell(rng)) * spacing + noise(rng),
                      offset.y + float(cell(rng)) * spacing + noise(rng),
                      offset.z + float(cell(rng) % 3) * spacing + noise(rng)});
    }
    std::uniform_int_distribution<std::uint32_t> pick(0, count - 1);
    for (std::uint32_t i = 0; i < count / 3; ++i) {
        m.add_triangle(pick(rng), pick(rng), pick(rng));
    }
    for (std::uint32_t i = 0; i < count / 20; ++i) m.vertices().write(pick(rng)).alive = 0;
    return m;
}

TEST(WeldVertices, SameResultAsThePairwiseScanOnRandomClouds) {
    struct Cloud {
        std::uint32_t seed;
        float spacing, jitter, tolerance;
        Vec3 offset;
    };
    const std::vector<Cloud> clouds = {
        {1, 1.0f, 1e-4f, 1e-4f, {0, 0, 0}},
        {2, 1.0f, 3e-4f, 1e-4f, {0, 0, 0}},
        {3, 0.01f, 0.004f, 0.003f, {-0.05f, -0.05f, 0}},
        {4, 1.0f, 1e-3f, 1e-3f, {5000, -3000, 12}},
        {5, 1.0f, 0.0f, 0.0f, {0, 0, 0}},
        {6, 0.5f, 0.4f, 0.3f, {0, 0, 0}},
    };
    for (const Cloud& c : clouds) {
        SCOPED_TRACE(c.seed);
        Mesh m = random_cloud(c.seed, 3000, c.spacing, c.jitter, c.offset);
        Mesh reference = m;
        const std::uint64_t merged = m.weld_vertices(c.tolerance);
        EXPECT_GT(merged, 0u);
        EXPECT_EQ(weld_by_pairwise_scan(reference, c.tolerance), merged);
        expect_same_weld(m, reference);
    }
}

// ---------------------------------------------------------------------------------------
// Stitch

// The stitch as the literal pairwise scan over the naked edges: the reference result.
std::uint64_t stitch_by_pairwise_scan(Mesh& m, float tolerance) {
    const float reach = std::max(tolerance, 0.0f);
    struct Candidate {
        std::uint32_t f;
        Vec3 o, e;
    };
    std::vector<Candidate> list;
    const auto& hes = m.half_edges();
    const std::uint64_t hc = hes.size();
    for (std::uint32_t e : m.naked_edges()) {
        const std::uint32_t d = m.edges()[e].half_edge;
        if (d >= hc || !hes[d].alive) continue;
        const std::uint32_t t = hes[d].twin;
        if (t >= hc || !hes[t].alive) continue;
        if (m.half_edge_has_face(d) == m.half_edge_has_face(t)) continue;
        const std::uint32_t f = m.half_edge_has_face(d) ? d : t;
        const std::uint32_t nx = hes[f].next;
        if (nx >= hc || !hes[nx].alive) continue;
        list.push_back({f, m.vertices()[hes[f].vertex].position(),
                        m.vertices()[hes[nx].vertex].position()});
    }
    std::vector<char> used(list.size(), 0);
    std::uint64_t count = 0;
    for (std::size_t a = 0; a < list.size(); ++a) {
        if (used[a]) continue;
        for (std::size_t b = a + 1; b < list.size(); ++b) {
            if (used[b]) continue;
            const std::uint32_t c = list[a].f, g = list[b].f;
            if (hes[c].face == hes[g].face) continue;
            if (!(distance(list[a].o, list[b].e) <= reach)) continue;
            if (!(distance(list[a].e, list[b].o) <= reach)) continue;
            const std::uint32_t c_old = hes[c].twin, g_old = hes[g].twin;
            const std::uint32_t ec = hes[c].edge, eg = hes[g].edge;
            m.half_edges().write(c).twin = g;
            m.half_edges().write(g).twin = c;
            m.half_edges().write(c_old).alive = 0;
            m.half_edges().write(g_old).alive = 0;
            m.half_edges().write(g).edge = ec;
            if (!hes[m.edges()[ec].half_edge].alive) m.edges().write(ec).half_edge = c;
            const Edge other = m.edges()[eg];
            m.edges().write(ec).soft |= other.soft;
            m.edges().write(ec).seam |= other.seam;
            m.edges().write(eg).alive = 0;
            used[a] = used[b] = 1;
            ++count;
            break;
        }
    }
    return count;
}

template <class T>
void expect_same_records(const StampedArray<T>& a, const StampedArray<T>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::uint64_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << what << " " << i;
    }
}

TEST(StitchNakedEdges, SquaresSideBySideShareOneEdge) {
    Mesh m;
    const std::uint32_t a = add_face(m, square(0, 0, 1));
    const std::uint32_t b = add_face(m, square(1, 0, 1));
    // a's side 1 -> 2 runs x = 1 upwards, b's side 7 -> 4 downwards.
    std::uint32_t ha = kNoId, hb = kNoId;
    for (std::uint32_t h : m.face_half_edges(a)) {
        if (m.half_edges()[h].vertex == 1) ha = h;
    }
    for (std::uint32_t h : m.face_half_edges(b)) {
        if (m.half_edges()[h].vertex == 7) hb = h;
    }
    const std::uint32_t ha_old = m.half_edges()[ha].twin;
    const std::uint32_t hb_old = m.half_edges()[hb].twin;
    const std::uint32_t edge_a = m.half_edges()[ha].edge;
    const std::uint32_t edge_b = m.half_edges()[hb].edge;
    m.set_edge_soft(edge_b, 1);
    m.set_edge_seam(edge_a, 1);
    const std::uint64_t revision = m.revision();

    EXPECT_EQ(m.stitch_naked_edges(1e-4f), 1u);

    EXPECT_EQ(m.half_edges()[ha].twin, hb);
    EXPECT_EQ(m.half_edges()[hb].twin, ha);
    EXPECT_FALSE(m.half_edges()[ha_old].alive);
    EXPECT_FALSE(m.half_edges()[hb_old].alive);
    EXPECT_EQ(m.half_edges()[hb].edge, edge_a);
    EXPECT_EQ(m.edges()[edge_a].half_edge, ha);  // its stored half-edge had died
    EXPECT_TRUE(m.edges()[edge_a].alive);
    EXPECT_FALSE(m.edges()[edge_b].alive);
    EXPECT_EQ(m.edges()[edge_a].soft, 1);
    EXPECT_EQ(m.edges()[edge_a].seam, 1);
    EXPECT_EQ(m.count_alive_vertices(), 8u);
    EXPECT_EQ(m.naked_edge_count(), 6u);
    EXPECT_NE(m.revision(), revision);
    EXPECT_EQ(m.adjacent_faces(a), (std::vector<std::uint32_t>{b}));
    // Stitched again, nothing is left to pair and nothing changes.
    const std::uint64_t after = m.revision();
    EXPECT_EQ(m.stitch_naked_edges(1e-4f), 0u);
    EXPECT_EQ(m.revision(), after);
}

TEST(StitchNakedEdges, TableOfToleranceAndDirection) {
    struct Case {
        const char* name;
        std::vector<Vec3> second;  // the second face; the first is the unit square at 0
        float tolerance;
        std::uint64_t pairs;
    };
    const std::vector<Case> cases = {
        {"exact copy, zero tolerance", square(1, 0, 1), 0.0f, 1},
        {"exact copy, negative tolerance", square(1, 0, 1), -1.0f, 1},
        {"within tolerance", {{1.00005f, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.00005f, 1, 0}}, 1e-4f,
         1},
        {"outside tolerance", {{1.0002f, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.0002f, 1, 0}}, 1e-4f,
         0},
        {"one end off", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.0002f, 1, 0}}, 1e-4f, 0},
        {"same direction never pairs",
         {{1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}}, 1e-4f, 0},
        {"nan tolerance", square(1, 0, 1), std::numeric_limits<float>::quiet_NaN(), 0},
        {"shorter side does not pair", {{1, 0, 0}, {2, 0, 0}, {2, 0.5f, 0}, {1, 0.5f, 0}}, 1e-4f,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        add_face(m, square(0, 0, 1));
        add_face(m, c.second);
        Mesh reference = m;
        EXPECT_EQ(m.stitch_naked_edges(c.tolerance), c.pairs);
        EXPECT_EQ(stitch_by_pairwise_scan(reference, c.tolerance), c.pairs);
        expect_same_records(m.half_edges(), reference.half_edges(), "half-edge");
        expect_same_records(m.edges(), reference.edges(), "edge");
    }
}

TEST(StitchNakedEdges, SidesOfOneFaceNeverPair) {
    Mesh m;
    // The ring goes out along y = 0 and back along it through copies of its corners.
    const std::uint32_t f =
        add_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    EXPECT_TRUE(m.faces()[f].alive);
    EXPECT_EQ(m.stitch_naked_edges(1e-4f), 0u);
}

TEST(StitchNakedEdges, FirstLaterPartnerInNakedEdgeOrderWins) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    const std::uint32_t b = add_face(m, square(1, 0, 1));
    const std::uint32_t c = add_face(m, square(1, 0, 1, 0.0f));
    EXPECT_EQ(m.stitch_naked_edges(1e-4f), 1u);
    // b's side along x = 1 is the earlier candidate, so it wins; c's stays naked.
    const std::vector<std::uint32_t> first = m.adjacent_faces(0);
    EXPECT_EQ(first, (std::vector<std::uint32_t>{b}));
    EXPECT_TRUE(m.adjacent_faces(c).empty());
}

TEST(StitchNakedEdges, LinkedAndFacelessEdgesAreIgnored) {
    Mesh m;
    testing::add_cube(m, 1.0f);
    ASSERT_EQ(m.naked_edge_count(), 0u);
    EXPECT_EQ(m.stitch_naked_edges(1e-4f), 0u);
    // An erased face leaves faceless edges on its own sides: nothing to stitch there.
    Mesh n;
    const std::uint32_t a = add_face(n, square(0, 0, 1));
    add_face(n, square(1, 0, 1));
    n.erase_face(a);
    EXPECT_EQ(n.stitch_naked_edges(1e-4f), 0u);
}

TEST(StitchNakedEdges, SameResultAsThePairwiseScanOnRandomIslands) {
    for (std::uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> coin(0, 3);
        std::uniform_real_distribution<float> noise(-1.5e-4f, 1.5e-4f);
        Mesh m;
        // Islands on a 12 x 12 lattice, some doubled and some flipped, corners jittered
        // across the tolerance so that near misses and rival partners occur.
        for (int r = 0; r < 12; ++r) {
            for (int c = 0; c < 12; ++c) {
                const int copies = coin(rng) == 0 ? 2 : 1;
                for (int k = 0; k < copies; ++k) {
                    std::vector<Vec3> pts = square(float(c), float(r), 1.0f);
                    for (Vec3& p : pts) {
                        p.x += noise(rng);
                        p.y += noise(rng);
                    }
                    if (coin(rng) == 0) std::reverse(pts.begin(), pts.end());
                    add_face(m, pts);
                }
            }
        }
        Mesh reference = m;
        const std::uint64_t pairs = m.stitch_naked_edges(1e-4f);
        EXPECT_GT(pairs, 0u);
        EXPECT_EQ(stitch_by_pairwise_scan(reference, 1e-4f), pairs);
        expect_same_records(m.half_edges(), reference.half_edges(), "half-edge");
        expect_same_records(m.edges(), reference.edges(), "edge");
    }
}

}  // namespace
}  // namespace zelkor
