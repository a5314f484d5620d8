// Welding vertices, splitting edges at T-junctions, stitching naked edges and splitting one
// edge: the pairwise-scan results (checked against a literal scan on random clouds), the
// links and flags each operation leaves, and the inputs they skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/edit/reach_grid.h"
#include "core/edit/weld_search.h"
#include "core/foundation/parallel.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/edit/repeated_corners.h"
#include "tests/core/edit/t_junction_lattice.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;
using testing::t_junction_lattice;

// Applies a weld's outcome: each vertex k with target[k] != k dies, alive half-edges on it
// move to its target and the faces they bound get their normals again. Returns the count.
std::uint64_t apply_weld_targets(Mesh& m, const std::vector<std::uint32_t>& target) {
    std::uint64_t count = 0;
    for (std::uint64_t k = 0; k < target.size(); ++k) {
        if (target[k] == k) continue;
        m.vertices().write(k).alive = 0;
        ++count;
    }
    std::vector<std::uint32_t> touched;
    for (std::uint64_t h = 0; h < m.half_edges().size(); ++h) {
        const HalfEdge& he = m.half_edges()[h];
        if (!he.alive || he.vertex >= target.size() || target[he.vertex] == he.vertex) continue;
        m.half_edges().write(h).vertex = target[he.vertex];
        if (he.face != kNoId) touched.push_back(he.face);
    }
    for (std::uint32_t f : touched) {
        if (f < m.faces().size() && m.faces()[f].alive) m.update_face_normal(f);
    }
    return count;
}

bool within_tolerance(const Vertex& a, const Vertex& b, float t2) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= t2;
}

// The weld as the literal all-pairs scan in id order, on a copy: the reference result.
std::uint64_t weld_by_pairwise_scan(Mesh& m, float tolerance) {
    const float t2 = tolerance * tolerance;
    const auto& vs = m.vertices();
    std::vector<std::uint32_t> target(vs.size());
    for (std::uint64_t k = 0; k < vs.size(); ++k) target[k] = static_cast<std::uint32_t>(k);
    std::vector<std::uint8_t> alive(vs.size());
    for (std::uint64_t k = 0; k < vs.size(); ++k) alive[k] = vs[k].alive;
    for (std::uint64_t i = 0; i < vs.size(); ++i) {
        if (!alive[i]) continue;
        for (std::uint64_t k = i + 1; k < vs.size(); ++k) {
            if (!alive[k] || !within_tolerance(vs[k], vs[i], t2)) continue;
            target[k] = static_cast<std::uint32_t>(i);
            alive[k] = 0;
        }
    }
    return apply_weld_targets(m, target);
}

// The cube of weld_by_cube_map as a hash key (a hash map: an ordered one spent most of the
// test's time comparing keys).
struct WeldCubeHash {
    std::size_t operator()(const std::array<std::int64_t, 3>& c) const {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        for (const std::int64_t v : c) {
            h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
        }
        return static_cast<std::size_t>(h ^ (h >> 33));
    }
};

// The same scan for large clouds at a positive tolerance: survivors are kept in a map of
// cubes four tolerances wide, and each vertex, in id order, looks through the 27 cubes
// around its own for the lowest survivor within the tolerance.
std::uint64_t weld_by_cube_map(Mesh& m, float tolerance) {
    const float t2 = tolerance * tolerance;
    const double side = 4.0 * double(tolerance);
    const auto& vs = m.vertices();
    std::unordered_map<std::array<std::int64_t, 3>, std::vector<std::uint32_t>, WeldCubeHash>
        survivors;
    survivors.reserve(vs.size());
    std::vector<std::uint32_t> target(vs.size());
    for (std::uint64_t k = 0; k < vs.size(); ++k) {
        target[k] = static_cast<std::uint32_t>(k);
        const Vertex& v = vs[k];
        if (!v.alive || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            continue;
        }
        const std::array<std::int64_t, 3> cube = {std::int64_t(std::floor(v.x / side)),
                                                  std::int64_t(std::floor(v.y / side)),
                                                  std::int64_t(std::floor(v.z / side))};
        std::uint32_t best = kNoId;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = survivors.find({cube[0] + dx, cube[1] + dy, cube[2] + dz});
                    if (it == survivors.end()) continue;
                    for (std::uint32_t i : it->second) {
                        if (i < best && within_tolerance(v, vs[i], t2)) best = i;
                    }
                }
            }
        }
        if (best != kNoId) {
            target[k] = best;
        } else {
            survivors[cube].push_back(static_cast<std::uint32_t>(k));
        }
    }
    return apply_weld_targets(m, target);
}

// ---------------------------------------------------------------------------------------
// Weld

// The weld's searches, each of which the result tests below hold it to in turn.
constexpr WeldSearch kSearches[] = {WeldSearch::serial, WeldSearch::parallel, WeldSearch::sieved,
                                    WeldSearch::copies_first};

const char* search_name(WeldSearch s) {
    return s == WeldSearch::serial     ? "serial search"
           : s == WeldSearch::parallel ? "parallel search"
           : s == WeldSearch::sieved   ? "sieved search"
                                       : "copies first";
}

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
         {{0, 0, 0}, {0.6f, 0, 0}, {1.2f, 0, 0}},
         {},
         1.0f,
         1,
         {1, 0, 1}},
        {"chain with the middle first",
         {{0.6f, 0, 0}, {0, 0, 0}, {1.2f, 0, 0}},
         {},
         1.0f,
         2,
         {1, 0, 0}},
        {"merged vertex is never compared again",
         {{0, 0, 0}, {0.9f, 0, 0}, {1.8f, 0, 0}, {2.7f, 0, 0}},
         {},
         1.0f,
         2,
         {1, 0, 1, 0}},
        {"dead vertices ignored", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0}, 1e-4f, 1, {0, 1, 0}},
        {"dead vertex between two outside",
         {{0, 0, 0}, {0.8f, 0, 0}, {1.6f, 0, 0}},
         {1},
         1.0f,
         0,
         {1, 0, 1}},
        {"minus zero is a copy of zero",
         {{0, 1, 0}, {-0.0f, 1, -0.0f}, {0, 1, 0}, {0, -1, 0}},
         {},
         0.0f,
         2,
         {1, 0, 0, 1}},
        {"copies of a joined vertex join its survivor",
         {{0.6f, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1.2f, 0, 0}, {0, 0, 0}},
         {},
         1.0f,
         4,
         {1, 0, 0, 0, 0}},
        {"zero tolerance merges exact copies only",
         {{1, 2, 3}, {1, 2, 3.0000002f}, {1, 2, 3}},
         {},
         0.0f,
         1,
         {1, 1, 0}},
        {"negative tolerance counts by its square",
         {{0, 0, 0}, {0.5f, 0, 0}},
         {},
         -1.0f,
         1,
         {1, 0}},
        {"nan tolerance merges nothing", {{0, 0, 0}, {0, 0, 0}}, {}, nan, 0, {1, 1}},
        {"nan coordinate never merges",
         {{nan, 0, 0}, {nan, 0, 0}, {0, 0, 0}},
         {},
         1.0f,
         0,
         {1, 1, 1}},
        {"infinite coordinate never merges at a finite tolerance",
         {{inf, 0, 0}, {inf, 0, 0}, {0, 0, 0}},
         {},
         1e15f,
         0,
         {1, 1, 1}},
        {"infinite tolerance merges every comparable pair",
         {{0, 0, 0}, {1e30f, 0, 0}, {inf, 0, 0}, {nan, 0, 0}},
         {},
         inf,
         2,
         {1, 0, 0, 1}},
        {"far from the origin",
         {{1e4f, 1e4f, 1e4f}, {1e4f, 1e4f, 1.00000010e4f}},
         {},
         1e-2f,
         1,
         {1, 0}},
        {"across a cell border",
         {{-0.00001f, 0, 0}, {0.00001f, 0, 0}, {0.00019f, 0, 0}},
         {},
         1e-4f,
         1,
         {1, 0, 1}},
    };
    for (const WeldSearch search : kSearches) {
        SCOPED_TRACE(search_name(search));
        const WeldSearchOverride hold(search);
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
            EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
        }
    }
}

// Two survivors at exactly the tolerance from a later vertex, in cells on either side of
// it: the later vertex joins the lower id, whichever side that lies on.
TEST(WeldVertices, TieGoesToTheLowerSurvivorOnEitherSearch) {
    for (const WeldSearch search : kSearches) {
        SCOPED_TRACE(search_name(search));
        const WeldSearchOverride hold(search);
        for (const float side : {1.0f, -1.0f}) {
            Mesh m;
            m.add_vertex({side, 0, 0});
            m.add_vertex({-side, 0, 0});
            m.add_vertex({0, 0, 0});
            m.add_vertex({0, 5, 0});
            m.add_vertex({5, 5, 0});
            const std::uint32_t f = *m.add_triangle(2, 3, 4);
            EXPECT_EQ(m.weld_vertices(1.0f), 1u);
            EXPECT_EQ(m.face_vertices(f), (std::vector<std::uint32_t>{0, 3, 4}));
        }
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
        const Mesh source = random_cloud(c.seed, 3000, c.spacing, c.jitter, c.offset);
        Mesh reference = source;
        const std::uint64_t expected = weld_by_pairwise_scan(reference, c.tolerance);
        EXPECT_GT(expected, 0u);
        for (const WeldSearch search : kSearches) {
            SCOPED_TRACE(search_name(search));
            const WeldSearchOverride hold(search);
            Mesh m = source;
            EXPECT_EQ(m.weld_vertices(c.tolerance), expected);
            EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
        }
    }
}

// Large clouds (several hundred thousand vertices, so that the weld's parallel chunks and
// cell buckets are many) mixing exact copies, points at the tolerance along an axis, jitter
// of the order of the tolerance (chains and near misses), points that sit on cell borders,
// dead vertices and non-finite ones, with triangles over them.
Mesh large_weld_cloud(std::uint32_t seed, std::uint32_t count, float tolerance) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> lattice(0, 199);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<float> noise(-1.5f * tolerance, 1.5f * tolerance);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Lattice spacing of 5 tolerances: neighbours chain through jittered points now and then.
    const float spacing = 5.0f * tolerance;
    Mesh m;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Vec3 base = {float(lattice(rng)) * spacing, float(lattice(rng)) * spacing,
                           float(lattice(rng) % 4) * spacing};
        Vec3 p = base;
        switch (kind(rng)) {
            case 0:  // a copy of an earlier vertex
                if (i > 0) {
                    std::uniform_int_distribution<std::uint32_t> earlier(0, i - 1);
                    p = m.vertices()[earlier(rng)].position();
                }
                break;
            case 1:  // at the tolerance from the lattice point
                p.x += (kind(rng) % 2 == 0 ? tolerance : -tolerance);
                break;
            case 2:  // on a border of the weld's cells (eight tolerances wide and more)
                p.y = float(lattice(rng)) * 8.0f * tolerance;
                break;
            case 3:
                p.z = kind(rng) == 0 ? nan : (kind(rng) < 5 ? inf : p.z);
                break;
            default:
                p = {p.x + noise(rng), p.y + noise(rng), p.z + noise(rng)};
        }
        m.add_vertex(p);
    }
    std::uniform_int_distribution<std::uint32_t> pick(0, count - 1);
    for (std::uint32_t i = 0; i < count / 3; ++i) m.add_triangle(pick(rng), pick(rng), pick(rng));
    for (std::uint32_t i = 0; i < count / 20; ++i) m.vertices().write(pick(rng)).alive = 0;
    return m;
}

// Welds a copy of SOURCE by each of SEARCHES on one thread and on eight: each merges EXPECTED
// vertices and leaves REFERENCE's records.
void expect_every_search_gives(const Mesh& source, float tolerance, std::uint64_t expected,
                               const Mesh& reference, const std::vector<WeldSearch>& searches) {
    for (const WeldSearch search : searches) {
        SCOPED_TRACE(search_name(search));
        const WeldSearchOverride hold(search);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            SCOPED_TRACE(threads);
            ParallelThreadLimit limit(threads);
            Mesh m = source;
            EXPECT_EQ(m.weld_vertices(tolerance), expected);
            EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
        }
    }
}

TEST(WeldVertices, LargeCloudsGiveTheScanResultOnOneThreadAndOnMany) {
    struct Cloud {
        std::uint32_t seed, count;
        float tolerance;
    };
    const std::vector<Cloud> clouds = {
        {11, 300000, 1e-4f}, {12, 150000, 0.01f}, {13, 70000, 1e-3f}};
    for (const Cloud& c : clouds) {
        SCOPED_TRACE(c.seed);
        const Mesh source = large_weld_cloud(c.seed, c.count, c.tolerance);
        Mesh reference = source;
        const std::uint64_t expected = weld_by_cube_map(reference, c.tolerance);
        EXPECT_GT(expected, c.count / 10);
        expect_every_search_gives(
            source, c.tolerance, expected, reference,
            std::vector<WeldSearch>(std::begin(kSearches), std::end(kSearches)));
    }
}

// The triangles of repeated_corners.h as an importer adds them, with a triangle on two NaN
// corners besides: the sieve must leave the same mesh as the whole weld.
Mesh shared_and_repeated_grid(std::uint32_t side, float spacing, bool unindexed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const testing_fixtures::ListedTriangles t =
        testing_fixtures::shared_and_repeated_triangles(side, spacing, unindexed);
    Mesh m;
    for (const Vec3& p : t.points) m.add_vertex(p);
    std::vector<std::uint32_t> ids, offsets{0}, faces;
    for (const auto& tri : t.triangles) {
        ids.insert(ids.end(), tri.begin(), tri.end());
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
    }
    const std::uint32_t n0 = m.add_vertex({nan, 0, 0});
    const std::uint32_t n1 = m.add_vertex({nan, 0, 0});
    ids.insert(ids.end(), {n0, n1, 0});
    offsets.push_back(static_cast<std::uint32_t>(ids.size()));
    m.add_faces_from_rings(ids, offsets, faces);
    return m;
}

TEST(WeldVertices, SievedWeldLeavesWhatTheWholeWeldLeavesOnSharedAndRepeatedCorners) {
    for (const bool unindexed : {false, true}) {
        for (const float spacing : {0.25f, 3e-4f}) {
            SCOPED_TRACE(spacing);
            SCOPED_TRACE(unindexed);
            const Mesh source = shared_and_repeated_grid(230, spacing, unindexed);
            Mesh whole = source;
            std::uint64_t expected = 0;
            {
                const WeldSearchOverride hold(WeldSearch::serial);
                expected = whole.weld_vertices(1e-4f);
            }
            EXPECT_GT(expected, 1000u);
            expect_every_search_gives(source, 1e-4f, expected, whole,
                                      {WeldSearch::sieved, WeldSearch::by_size});
        }
    }
}

// Pairs within reach among a lattice of vertices far apart (no cell of the sieve filed twice
// but the pairs'): the sieve must find each pair wherever it lies against the cells (its
// middle swept through more than a cell in steps of 1e-5, apart on one axis or on all three,
// as exact copies) and list nothing when the two are just beyond reach; the first of each
// pair comes before the lattice and the second after it. Every search leaves what the serial
// one leaves.
TEST(WeldVertices, SieveFindsPairsWhereverTheyLieAgainstTheCells) {
    struct Pairs {
        const char* name;
        Vec3 apart;  // the second of a pair is the first plus this
        std::uint64_t joins;
    };
    const std::vector<Pairs> cases = {
        {"apart on x", {6e-5f, 0, 0}, 120},
        {"apart on all axes", {5e-5f, 5e-5f, 5e-5f}, 120},
        {"exact copies", {0, 0, 0}, 120},
        {"just beyond reach", {1.2e-4f, 0, 0}, 0},
    };
    for (const Pairs& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec3> firsts;
        for (int i = 0; i < 120; ++i) {
            const float t = 1e-5f * float(i);
            firsts.push_back({t, t - 5.0f - float(i), t + 3.0f});
        }
        Mesh source;
        for (const Vec3& p : firsts) source.add_vertex(p);
        for (int i = 0; i < 300; ++i) {
            for (int j = 0; j < 300; ++j)
                source.add_vertex({1.0f + 0.25f * i, 1.0f + 0.25f * j, 0});
        }
        for (const Vec3& p : firsts) source.add_vertex(p + c.apart);
        Mesh reference = source;
        {
            const WeldSearchOverride hold(WeldSearch::serial);
            EXPECT_EQ(reference.weld_vertices(1e-4f), c.joins);
        }
        expect_every_search_gives(
            source, 1e-4f, c.joins, reference,
            std::vector<WeldSearch>(std::begin(kSearches), std::end(kSearches)));
    }
}

// The quick proof that a weld joins nothing says so only where the weld's own plan joins
// nothing: a pair within reach is found wherever it lies against the proof's cells (swept
// along the diagonal of a lattice through more than a cell in steps of 2e-5, so that it
// straddles the sides of one, two and three axes at once; apart on x, on every axis, with
// one axis going down, or as exact copies; the later vertex of the pair on either side),
// and a pair just beyond reach, dead vertices and vertices that are not finite stand apart.
TEST(WeldVertices, TheQuickProofOfNoJoinFindsEveryPairWithinReach) {
    struct Pairs {
        const char* name;
        Vec3 apart;  // the second of the pair is the first plus this
        bool within;
    };
    const Pairs cases[] = {
        {"apart on x", {6e-5f, 0, 0}, true},
        {"apart on all axes", {3.4e-5f, 3.4e-5f, 3.4e-5f}, true},
        {"down on y", {3.4e-5f, -3.4e-5f, 3.4e-5f}, true},
        {"exact copies", {0, 0, 0}, true},
        {"just beyond reach", {1.2e-4f, 0, 0}, false},
    };
    constexpr float kTolerance = 1e-4f;
    Mesh lattice;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) lattice.add_vertex({float(i), float(j), float(k)});
        }
    }
    EXPECT_TRUE(weld_joins_nothing(lattice, kTolerance));
    const std::uint32_t a = lattice.add_vertex({0, 0, 0});
    const std::uint32_t b = lattice.add_vertex({0, 0, 0});
    for (const Pairs& c : cases) {
        for (const bool later_first : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (later_first ? ", the moved one first" : ""));
            std::uint64_t wrong = 0;
            for (int step = 0; step < 20000; ++step) {
                const float s = 0.3f + 2e-5f * float(step);
                const Vec3 p{s, s, s};
                lattice.vertices().write(later_first ? b : a).set_position(p);
                lattice.vertices().write(later_first ? a : b).set_position(p + c.apart);
                const bool none = weld_joins_nothing(lattice, kTolerance);
                if (none == c.within) ++wrong;
                if (none && plan_weld(lattice, kTolerance, 0).joins != 0) ++wrong;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }

    // A dead copy of a vertex and vertices that are not finite are never within reach.
    lattice.vertices().write(a).set_position({1, 2, 3});
    lattice.vertices().write(a).alive = 0;
    lattice.vertices().write(b).set_position({std::numeric_limits<float>::quiet_NaN(), 1, 1});
    lattice.add_vertex({2, std::numeric_limits<float>::infinity(), 1});
    EXPECT_TRUE(weld_joins_nothing(lattice, kTolerance));
    EXPECT_EQ(plan_weld(lattice, kTolerance, 0).joins, 0u);
}

// On several threads the proof files the vertices of many chunks at once: a pair within reach
// is found whichever of the two is filed first (the one among the first ids, the other among
// the last, the pair swept across a few of the proof's cells), and a lattice with no pair, or
// a pair just beyond reach, is proven apart, as on one thread.
TEST(WeldVertices, TheQuickProofOnManyThreadsFindsPairsAcrossChunks) {
    constexpr float kTolerance = 1e-4f;
    const struct {
        const char* name;
        bool pair;
        Vec3 apart;
        bool within;
    } cases[] = {
        {"no pair", false, {}, false},
        {"apart on x", true, {6e-5f, 0, 0}, true},
        {"apart on all axes", true, {3.4e-5f, -3.4e-5f, 3.4e-5f}, true},
        {"just beyond reach", true, {1.2e-4f, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t wrong = 0;
        for (int step = 0; step < 40; ++step) {
            // Lattice points 2 apart, at least 0.25 from the pair.
            const Vec3 first{7.0f + 0.11f * float(step), 3.0f, 1.0f};
            Mesh m;
            if (c.pair) m.add_vertex(first);
            for (int i = 0; i < 50; ++i) {
                for (int j = 0; j < 50; ++j) {
                    for (int k = 0; k < 10; ++k) {
                        m.add_vertex({2.0f * float(i), 2.0f * float(j) + 0.5f, 2.0f * float(k)});
                    }
                }
            }
            if (c.pair) m.add_vertex(first + c.apart);
            for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
                ParallelThreadLimit limit(threads);
                if (weld_joins_nothing(m, kTolerance) == c.within) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u);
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
        list.push_back(
            {f, m.vertices()[hes[f].vertex].position(), m.vertices()[hes[nx].vertex].position()});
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
        {"within tolerance", {{1.00005f, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.00005f, 1, 0}}, 1e-4f, 1},
        {"outside tolerance", {{1.0002f, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.0002f, 1, 0}}, 1e-4f, 0},
        {"one end off", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.0002f, 1, 0}}, 1e-4f, 0},
        {"same direction never pairs", {{1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}}, 1e-4f, 0},
        {"nan tolerance", square(1, 0, 1), std::numeric_limits<float>::quiet_NaN(), 0},
        {"huge tolerance pairs every side with the other face", square(5, 5, 1), 1e30f, 4},
        {"shorter side does not pair",
         {{1, 0, 0}, {2, 0, 0}, {2, 0.5f, 0}, {1, 0.5f, 0}},
         1e-4f,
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
        EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
    }
}

TEST(StitchNakedEdges, SidesOfOneFaceNeverPair) {
    Mesh m;
    // The ring goes out along y = 0 and back along it through copies of its corners.
    const std::uint32_t f = add_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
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
        // A huge tolerance makes every side a partner of every other face's side.
        for (float tolerance : {1e-4f, 1e30f}) {
            Mesh stitched = m;
            Mesh reference = m;
            const std::uint64_t pairs = stitched.stitch_naked_edges(tolerance);
            EXPECT_GT(pairs, 0u);
            EXPECT_EQ(stitch_by_pairwise_scan(reference, tolerance), pairs);
            EXPECT_TRUE(testing_fixtures::same_elements(stitched, reference));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Split edge

// The edge whose two end vertices are a and b (either way round), or kNoId.
std::uint32_t weld_edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        if (m.edges()[e].alive && m.edge_endpoints(e, p, q) &&
            ((p == a && q == b) || (p == b && q == a)) && !m.edge_faces(e).empty()) {
            return e;
        }
    }
    return kNoId;
}

TEST(SplitEdge, InteriorEdgeOfABoxRebuildsBothFaces) {
    Mesh m;
    testing::add_cube(m, 1.0f);
    const std::uint32_t e = weld_edge_between(m, 0, 1);
    ASSERT_NE(e, kNoId);
    std::uint32_t a = 0, b = 0;
    ASSERT_TRUE(m.edge_endpoints(e, a, b));
    const std::vector<std::uint32_t> faces = m.edge_faces(e);
    ASSERT_EQ(faces.size(), 2u);
    FaceExtras extras;
    extras.back_material = 7;
    extras.casts_shadows = 0;
    m.set_face_material(faces[0], 3);
    m.set_face_layer(faces[0], 5);
    m.set_face_extras(faces[0], extras);
    m.hide_face(faces[1]);
    m.set_edge_soft(e, 1);
    m.set_edge_seam(e, 1);
    const std::uint64_t face_count = m.faces().size();

    const Mesh::SplitResult r = m.split_edge(e, 0.25f);

    ASSERT_EQ(r.ok, 1);
    const Vec3 pa = m.vertices()[a].position();
    const Vec3 pb = m.vertices()[b].position();
    const Vec3 pm = m.vertices()[r.id].position();
    const Vec3 expect = pa + 0.25f * (pb - pa);
    EXPECT_TRUE(pm.x == expect.x && pm.y == expect.y && pm.z == expect.z);
    EXPECT_FALSE(m.faces()[faces[0]].alive);
    EXPECT_FALSE(m.faces()[faces[1]].alive);
    ASSERT_EQ(m.faces().size(), face_count + 2);
    const std::uint32_t first = static_cast<std::uint32_t>(face_count);
    const std::uint32_t second = first + 1;
    EXPECT_EQ(m.face_vertices(first).size(), 5u);
    EXPECT_EQ(m.face_vertices(second).size(), 5u);
    EXPECT_EQ(m.faces()[first].material, 3);
    EXPECT_EQ(m.faces()[first].layer, 5);
    EXPECT_TRUE(m.faces()[first].extras == extras);
    EXPECT_EQ(m.faces()[first].visible, 1);
    EXPECT_EQ(m.faces()[second].visible, 0);
    for (std::uint32_t f : {first, second}) {
        for (std::uint32_t h : m.face_half_edges(f)) {
            const HalfEdge& he = m.half_edges()[h];
            const std::uint32_t to = m.half_edges()[he.next].vertex;
            const Edge& edge = m.edges()[he.edge];
            EXPECT_TRUE(m.is_naked_edge(he.edge));
            if (he.vertex == r.id || to == r.id) {
                EXPECT_EQ(edge.soft, 1);
                EXPECT_EQ(edge.seam, 1);
            } else {
                EXPECT_EQ(edge.soft, 0);
            }
        }
    }
    // The old edge stays alive with no face on either side.
    EXPECT_TRUE(m.edges()[e].alive);
    EXPECT_TRUE(m.edge_faces(e).empty());
}

TEST(SplitEdge, NakedEdgeRebuildsItsOneFace) {
    Mesh m;
    const std::uint32_t f = add_face(m, square(0, 0, 1));
    const std::uint32_t e = weld_edge_between(m, 0, 1);
    m.set_edge_soft(weld_edge_between(m, 1, 2), 1);
    const std::uint64_t faces_before = m.faces().size();
    const Mesh::SplitResult r = m.split_edge(e, 0.5f);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(m.faces().size(), faces_before + 1);
    EXPECT_FALSE(m.faces()[f].alive);
    EXPECT_EQ(m.face_vertices(static_cast<std::uint32_t>(faces_before)),
              (std::vector<std::uint32_t>{0, r.id, 1, 2, 3}));
    // The other sides keep their flags by vertex pair.
    EXPECT_EQ(m.edges()[weld_edge_between(m, 1, 2)].soft, 1);
}

TEST(SplitEdge, RefusalsChangeNothing) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    const std::uint32_t e = weld_edge_between(m, 0, 1);
    const std::uint64_t revision = m.revision();
    const std::uint64_t vertices = m.vertices().size();
    for (float t : {0.0f, 1.0f, -0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(m.split_edge(e, t).ok, 0) << t;
    }
    EXPECT_EQ(m.split_edge(static_cast<std::uint32_t>(m.edges().size()), 0.5f).ok, 0);
    Mesh dead = m;
    dead.edges().write(e).alive = 0;
    EXPECT_EQ(dead.split_edge(e, 0.5f).ok, 0);
    Mesh faceless = m;
    faceless.erase_face(0);
    const std::uint64_t faceless_revision = faceless.revision();
    EXPECT_EQ(faceless.split_edge(e, 0.5f).ok, 0);
    EXPECT_EQ(faceless.revision(), faceless_revision);
    EXPECT_EQ(m.revision(), revision);
    EXPECT_EQ(m.vertices().size(), vertices);
    // An edge whose far end is no longer the next corner of its face (stale records): there
    // is no side to split, so no vertex is made and nothing is reported as split.
    Mesh stale = m;
    const std::uint32_t elsewhere = stale.add_vertex({0.5f, -1, 0});
    const std::uint32_t twin = stale.half_edges()[stale.edges()[e].half_edge].twin;
    stale.half_edges().write(twin).vertex = elsewhere;
    const std::uint64_t stale_vertices = stale.vertices().size();
    const std::uint64_t stale_revision = stale.revision();
    EXPECT_EQ(stale.split_edge(e, 0.5f).ok, 0);
    EXPECT_EQ(stale.vertices().size(), stale_vertices);
    EXPECT_EQ(stale.revision(), stale_revision);
    EXPECT_EQ(stale.face_vertices(0).size(), 4u);
}

// ---------------------------------------------------------------------------------------
// T-junctions

// The T-junction split as the literal pass-and-restart scan: the reference result.
std::uint64_t split_t_junctions_by_scan(Mesh& m, float tolerance, std::uint64_t budget) {
    if (!(tolerance > 0.0f)) return 0;
    const float t2 = tolerance * tolerance;
    std::uint64_t count = 0;
    while (count < budget) {
        if (m.edges().empty()) break;
        bool split = false;
        for (std::uint32_t e = 0; e < m.edges().size() && !split; ++e) {
            const Edge& edge = m.edges()[e];
            if (!edge.alive) continue;
            const auto& hes = m.half_edges();
            if (edge.half_edge >= hes.size() || hes[edge.half_edge].twin >= hes.size()) continue;
            const std::uint32_t a = hes[edge.half_edge].vertex;
            const std::uint32_t b = hes[hes[edge.half_edge].twin].vertex;
            const auto& vs = m.vertices();
            if (a >= vs.size() || b >= vs.size() || !vs[a].alive || !vs[b].alive) continue;
            const Vec3 pa = vs[a].position();
            const Vec3 ab = vs[b].position() - pa;
            const float len2 = dot(ab, ab);
            if (!(len2 > t2)) continue;
            float best = t2;
            std::uint32_t best_k = kNoId;
            float best_s = 0.0f;
            for (std::uint32_t k = 0; k < vs.size(); ++k) {
                if (!vs[k].alive || k == a || k == b) continue;
                const Vec3 pk = vs[k].position();
                const float s = dot(pk - pa, ab) / len2;
                if (!(s > 0.0f && s < 1.0f)) continue;
                const Vec3 foot = pa + s * ab;
                const float d2 = length_squared(pk - foot);
                if (d2 < best && length_squared(foot - pa) > t2 &&
                    length_squared(foot - vs[b].position()) > t2) {
                    best = d2;
                    best_k = k;
                    best_s = s;
                }
            }
            if (best_k == kNoId) continue;
            if (m.split_edge(e, best_s).ok) {
                ++count;
                split = true;
            }
        }
        if (!split) break;
    }
    return count;
}

TEST(SplitTJunctions, LongEdgeSplitAtTheFootOfANearVertex) {
    struct Case {
        const char* name;
        float t_x, t_y;  // where the two upper quads meet on the lower quad's long edge
        std::uint64_t splits;
    };
    const std::vector<Case> cases = {
        {"near the midpoint", 1.0f, 0.00005f, 1},
        {"within the tolerance of an end", 1.99995f, 0.00001f, 0},
        {"too far off the edge", 1.0f, 0.0002f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        add_face(m, {{0, 0, 0}, {0, -1, 0}, {2, -1, 0}, {2, 0, 0}});
        add_face(m, {{0, 0, 0}, {c.t_x, c.t_y, 0}, {c.t_x, 1, 0}, {0, 1, 0}});
        add_face(m, {{c.t_x, c.t_y, 0}, {2, 0, 0}, {2, 1, 0}, {c.t_x, 1, 0}});
        const std::uint64_t vertices = m.vertices().size();
        Mesh reference = m;
        EXPECT_EQ(m.split_edges_at_t_junctions(1e-4f, 100000), c.splits);
        EXPECT_EQ(split_t_junctions_by_scan(reference, 1e-4f, 100000), c.splits);
        EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
        if (c.splits == 1) {
            ASSERT_EQ(m.vertices().size(), vertices + 1);
            const Vec3 p = m.vertices()[vertices].position();
            EXPECT_EQ(p.x, 1.0f);
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_EQ(m.count_alive_faces(), 3u);
            // The lower face now has five corners with the foot point between its ends.
            EXPECT_EQ(m.face_vertices(3).size(), 5u);
        }
    }
}

TEST(SplitTJunctions, NewVertexGivesAnEarlierEdgeASplit) {
    // Alone, and beside a field of small quads far off, so that the first face's edges are
    // long against the mesh's typical edge.
    for (const bool beside_small_quads : {false, true}) {
        SCOPED_TRACE(beside_small_quads ? "beside small quads" : "alone");
        Mesh m;
        // The first face's top edge runs 0.9 tolerance below the second face's top edge; the
        // corner of the upper quads stands 0.5 tolerance above that, so only the vertex made
        // by the second face's split lies within the tolerance of the first face's edge.
        add_face(m, {{0, -1, 0}, {2, -1, 0}, {2, -0.00009f, 0}, {0, -0.00009f, 0}});
        add_face(m, {{0, 0, 0}, {0.5f, -0.5f, 0}, {1.5f, -0.5f, 0}, {2, 0, 0}});
        add_face(m, {{0, 0, 0}, {1, 0.00005f, 0}, {1, 1, 0}, {0, 1, 0}});
        add_face(m, {{1, 0.00005f, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
        if (beside_small_quads) {
            for (int r = 0; r < 30; ++r) {
                for (int c = 0; c < 30; ++c) {
                    const float x = 0.05f * float(c), y = 0.05f * float(r);
                    add_face(m, {{x, y, 5},
                                 {x + 0.05f, y, 5},
                                 {x + 0.05f, y + 0.05f, 5},
                                 {x, y + 0.05f, 5}});
                }
            }
        }
        const std::uint64_t made_at = m.vertices().size();
        Mesh reference = m;
        EXPECT_EQ(m.split_edges_at_t_junctions(1e-4f, 100000), 2u);
        EXPECT_EQ(split_t_junctions_by_scan(reference, 1e-4f, 100000), 2u);
        EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
        ASSERT_EQ(m.vertices().size(), made_at + 2);
        EXPECT_EQ(m.vertices()[made_at].position().y, 0.0f);
        EXPECT_EQ(m.vertices()[made_at + 1].position().x, 1.0f);
        EXPECT_EQ(m.vertices()[made_at + 1].position().y, -0.00009f);
    }
}

// The edges a split makes are looked at again when a later split's vertex lands on them: the
// first triangle's split (at (1, 1)) copies its bottom side C, the second's (at the middle of
// its first side) copies its side X, and X's copy, split at the foot of (2.5, -1.5e-4), puts
// its vertex within the tolerance of C's copy, which the scan had passed with nothing on it.
// X crosses C, its ends and (2.5, -1.5e-4) lie beyond the tolerance of C.
TEST(SplitTJunctions, SplitVertexGivesAnEdgeOfAnEarlierSplitASplit) {
    Mesh m;
    add_face(m, {{2, 2, 0}, {0, 0, 0}, {4, 0, 0}});
    const Vec3 first_side_end{1, 0.00015f, 0};
    add_face(m, {{2, -1, 0}, first_side_end, {3, -0.00015f, 0}});
    m.add_vertex({1, 1, 0});
    m.add_vertex(Vec3{2, -1, 0} + 0.5f * (first_side_end - Vec3{2, -1, 0}));
    m.add_vertex({2.5f, -0.00015f, 0});
    Mesh reference = m;
    EXPECT_EQ(m.split_edges_at_t_junctions(1e-4f, 100000), 4u);
    EXPECT_EQ(split_t_junctions_by_scan(reference, 1e-4f, 100000), 4u);
    EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
}

// A stale edge (its twin names a corner its face does not have next) with a vertex on its
// interior: the split is refused, so the scan moves on instead of making a vertex on no
// face beside the last one until the budget runs out.
TEST(SplitTJunctions, StaleEdgeIsNotSplitAgainAndAgain) {
    Mesh m;
    add_face(m, {{0, 0, 0}, {0, -1, 0}, {2, -1, 0}, {2, 0, 0}});
    const std::uint32_t e = weld_edge_between(m, 3, 0);
    const std::uint32_t twin = m.half_edges()[m.edges()[e].half_edge].twin;
    const std::uint32_t far_end = m.half_edges()[twin].vertex;
    const std::uint32_t elsewhere = m.add_vertex(m.vertices()[far_end].position());
    m.half_edges().write(twin).vertex = elsewhere;
    m.add_vertex({1, 0.00005f, 0});  // lies on the stale edge's interior
    const std::uint64_t vertices = m.vertices().size();
    Mesh reference = m;
    EXPECT_EQ(m.split_edges_at_t_junctions(1e-4f, 1000), 0u);
    EXPECT_EQ(split_t_junctions_by_scan(reference, 1e-4f, 1000), 0u);
    EXPECT_EQ(m.vertices().size(), vertices);
    EXPECT_EQ(m.face_vertices(0).size(), 4u);
}

TEST(SplitTJunctions, NonPositiveToleranceAndZeroBudgetChangeNothing) {
    Mesh m;
    add_face(m, {{0, 0, 0}, {0, -1, 0}, {2, -1, 0}, {2, 0, 0}});
    add_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const std::uint64_t revision = m.revision();
    for (float t : {0.0f, -1e-4f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(m.split_edges_at_t_junctions(t, 100000), 0u) << t;
    }
    EXPECT_EQ(m.split_edges_at_t_junctions(1e-4f, 0), 0u);
    EXPECT_EQ(m.revision(), revision);
    EXPECT_EQ(m.split_edges_at_t_junctions(1e-4f, 100000), 1u);
    EXPECT_NE(m.revision(), revision);
}

TEST(SplitTJunctions, SameResultAsTheRestartingScan) {
    // (Seed 24 is a larger lattice, where splits send earlier edges back for another look.
    // Seed 25 lays a long triangle over it whose sides cross the lattice: they span many
    // cells of the lattice's scale, run through corners and make vertices on short edges.)
    for (std::uint32_t seed : {21u, 22u, 23u, 24u, 25u}) {
        for (std::uint64_t budget : {std::uint64_t{3}, std::uint64_t{100000}}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " budget " << budget);
            Mesh m = t_junction_lattice(seed, seed >= 24u ? 9 : 5);
            if (seed == 25u) add_face(m, {{0, 0.5f, 0}, {9, 9.5f, 0}, {0, 9.5f, 0}});
            Mesh reference = m;
            const std::uint64_t splits = m.split_edges_at_t_junctions(1e-4f, budget);
            EXPECT_GT(splits, 0u);
            EXPECT_LE(splits, budget);
            EXPECT_EQ(split_t_junctions_by_scan(reference, 1e-4f, budget), splits);
            EXPECT_TRUE(testing_fixtures::same_elements(m, reference));
        }
    }
}

TEST(SplitTJunctions, RepairSequenceClosesAHalvedNeighbour) {
    Mesh m = t_junction_lattice(31, 4);
    m.weld_vertices(1e-4f);
    m.split_edges_at_t_junctions(1e-4f, 100000);
    m.weld_vertices(1e-4f);
    m.link_shared_edges();
    m.stitch_naked_edges(1e-4f);
    // Only the lattice's outer border stays naked: 4 sides of 4 cells, some halved.
    for (std::uint32_t e : m.naked_edges()) {
        if (m.edge_faces(e).empty()) continue;
        Vec3 mid;
        ASSERT_TRUE(m.edge_midpoint(e, mid));
        const bool border =
            mid.x < 1e-3f || mid.y < 1e-3f || mid.x > 4 - 1e-3f || mid.y > 4 - 1e-3f;
        EXPECT_TRUE(border) << "edge " << e << " at " << mid.x << ", " << mid.y;
    }
}

// ---------------------------------------------------------------------------------------
// Undo through the edit journal: every record change goes through the write access, so the
// journal's block images bring back the mesh as it was, and redo brings back the repair.

TEST(RepairOperations, JournalUndoesAndRedoesEachOperation) {
    struct Step {
        const char* name;
        std::uint64_t (*run)(Mesh&);
    };
    const std::vector<Step> steps = {
        {"weld", [](Mesh& m) { return m.weld_vertices(1e-4f); }},
        {"t-junctions", [](Mesh& m) { return m.split_edges_at_t_junctions(1e-4f, 100000); }},
        {"stitch", [](Mesh& m) { return m.stitch_naked_edges(1e-4f); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Mesh m = t_junction_lattice(41, 4);
        const Mesh before = m;
        MeshEditJournal journal;
        journal.begin(m);
        ASSERT_GT(step.run(m), 0u);
        journal.finish(m);
        const Mesh after = m;
        journal.undo(m);
        EXPECT_TRUE(testing_fixtures::same_elements(m, before));
        journal.redo(m);
        EXPECT_TRUE(testing_fixtures::same_elements(m, after));
    }
}

// The grids' own rounding down gives the library's floor over the range of cell coordinates,
// on both sides of zero and at whole numbers.
TEST(ReachCells, CellCoordinatesRoundDownAsFloorDoes) {
    const double big = std::ldexp(1.0, 36);
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             1.0,
                             -1.0,
                             2.5,
                             -2.5,
                             1e-300,
                             -1e-300,
                             big,
                             -big,
                             big + 0.5,
                             -big - 0.5,
                             std::nextafter(-3.0, 0.0),
                             std::nextafter(3.0, 0.0)};
    for (const double x : values) {
        EXPECT_EQ(ReachCells::floor_of(x), static_cast<std::int64_t>(std::floor(x))) << x;
    }
    // A point's key and the keys near it use the same rounding.
    const ReachCells cells(0.25, 10.0);
    const ReachCells::Key k = cells.key_of({-0.1f, 0.1f, -2.0f});
    EXPECT_EQ(k, (ReachCells::Key{-1, 0, -1}));
}

}  // namespace
}  // namespace zelkor
