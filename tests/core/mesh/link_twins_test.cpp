// Linking twins: which pairs are joined (orientation, three faces on one side, faces that
// meet themselves, coincident but separate vertices), what happens to the records of a
// linked pair, and that the dense, parallel, fast and sparse strategies pick the same pairs.
#include "core/mesh/link_twins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/foundation/background.h"
#include "core/mesh/journal.h"
#include "core/mesh/snapshot.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;

// Debian's oneTBB is not built with ThreadSanitizer, which then reports the pool's own
// hand-offs as races. Under it the test thread registers as a background worker, so the
// mesh core's loops run serially on it and the pool is never started.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

struct SerialLoopsUnderThreadSanitizer {
    SerialLoopsUnderThreadSanitizer() {
        if (kThreadSanitizer) background::enter_worker(false, nullptr, nullptr);
    }
    ~SerialLoopsUnderThreadSanitizer() {
        if (kThreadSanitizer) background::leave_worker();
    }
};

// The edge between vertices a and b that the face's ring runs a -> b along.
std::uint32_t side_edge(const Mesh& m, std::uint32_t face, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t h : m.face_half_edges(face)) {
        const HalfEdge& he = m.half_edges()[h];
        if (he.vertex == a && m.half_edges()[he.next].vertex == b) return he.edge;
    }
    return kNoId;
}

using testing_fixtures::same_elements;

// A grid of nx by ny island quads over shared vertex ids (each quad its own island).
// With `messy`, every 97th cell gets a third face on one of its sides, every 89th cell is
// wound the other way and every 53rd cell's first side is soft; cell 5 also gets a face that
// runs along one of its own sides both ways.
void add_island_grid(Mesh& m, std::uint32_t nx, std::uint32_t ny, bool messy) {
    const std::uint32_t base = static_cast<std::uint32_t>(m.vertices().size());
    for (std::uint32_t j = 0; j <= ny; ++j) {
        for (std::uint32_t i = 0; i <= nx; ++i) m.add_vertex({float(i), float(j), 0.0f});
    }
    auto at = [&](std::uint32_t i, std::uint32_t j) { return base + j * (nx + 1) + i; };
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    std::uint32_t cell = 0;
    for (std::uint32_t j = 0; j < ny; ++j) {
        for (std::uint32_t i = 0; i < nx; ++i, ++cell) {
            std::uint32_t q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            if (messy && cell % 89 == 3) std::swap(q[1], q[3]);
            ids.insert(ids.end(), q, q + 4);
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            if (messy && cell % 97 == 7) {
                // A fin on the side (i+1, j) -> (i+1, j+1), wound to pair with the cell's
                // right-hand neighbour as well.
                const std::uint32_t apex = m.add_vertex({float(i) + 1.0f, float(j), 1.0f});
                const std::uint32_t t[3] = {at(i + 1, j + 1), at(i + 1, j), apex};
                ids.insert(ids.end(), t, t + 3);
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            }
            if (messy && cell == 5) {
                const std::uint32_t t[4] = {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j)};
                ids.insert(ids.end(), t, t + 4);
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            }
        }
    }
    std::vector<std::uint32_t> faces;
    ASSERT_TRUE(m.add_faces_from_rings(ids, offsets, faces));
    if (messy) {
        for (std::uint32_t f = 0; f < faces.size(); f += 53) {
            m.edges().write(m.half_edges()[m.faces()[faces[f]].first_half_edge].edge).soft = 1;
        }
    }
}

// The triangles of an nx by ny grid, each on three vertices of its own (as a triangle
// soup is read), welded: two in three vertex slots end dead, and the grid's border stays
// open. With `repeats`, every 50th triangle is added twice, so its sides repeat a direction.
void add_welded_soup(Mesh& m, std::uint32_t nx, std::uint32_t ny, bool repeats) {
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    std::uint32_t triangle = 0;
    auto add = [&](Vec3 a, Vec3 b, Vec3 c) {
        for (int copy = 0; copy < (repeats && triangle % 50 == 0 ? 2 : 1); ++copy) {
            for (const Vec3& p : {a, b, c}) ids.push_back(m.add_vertex(p));
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
        ++triangle;
    };
    for (std::uint32_t j = 0; j < ny; ++j) {
        for (std::uint32_t i = 0; i < nx; ++i) {
            const Vec3 p00{float(i), float(j), 0.0f};
            const Vec3 p10{float(i + 1), float(j), 0.0f};
            const Vec3 p11{float(i + 1), float(j + 1), 0.0f};
            const Vec3 p01{float(i), float(j + 1), 0.0f};
            add(p00, p10, p11);
            add(p00, p11, p01);
        }
    }
    std::vector<std::uint32_t> faces;
    ASSERT_TRUE(m.add_faces_from_rings(ids, offsets, faces));
    ASSERT_GT(m.weld_vertices(1e-4f), 0u);
}

// A closed fan of `spokes` triangles round a centre added before anything else, so that
// every spoke's side has the lowest vertex id of the mesh.
void add_fan(Mesh& m, std::uint32_t spokes) {
    const std::uint32_t centre = m.add_vertex({0.0f, 0.0f, 1.0f});
    std::vector<std::uint32_t> rim;
    for (std::uint32_t k = 0; k < spokes; ++k) {
        const float a = 6.2831853f * float(k) / float(spokes);
        rim.push_back(m.add_vertex({std::cos(a), std::sin(a), 0.0f}));
    }
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    for (std::uint32_t k = 0; k < spokes; ++k) {
        ids.insert(ids.end(), {centre, rim[k], rim[(k + 1) % spokes]});
        offsets.push_back(static_cast<std::uint32_t>(ids.size()));
    }
    std::vector<std::uint32_t> faces;
    ASSERT_TRUE(m.add_faces_from_rings(ids, offsets, faces));
}

void add_unused_vertices(Mesh& m, std::uint32_t count) {
    m.reserve_more(count, 0, 0, 0);
    for (std::uint32_t i = 0; i < count; ++i) m.add_vertex({float(i), -1.0f, 0.0f});
}

// What linking writes, folded into one number: every half-edge's twin, edge and life, every
// edge's half-edge, life and flags (FNV-1a).
std::uint64_t link_digest(const Mesh& m) {
    std::uint64_t d = 1469598103934665603ull;
    auto mix = [&d](std::uint64_t v) {
        for (int b = 0; b < 8; ++b) {
            d ^= (v >> (8 * b)) & 0xFF;
            d *= 1099511628211ull;
        }
    };
    for (const HalfEdge& h : m.half_edges()) mix(h.twin), mix(h.edge), mix(h.alive);
    for (const Edge& e : m.edges()) mix(e.half_edge), mix(e.alive), mix(e.soft), mix(e.seam);
    return d;
}

TEST(LinkTwins, LinkedFixturesKeepTheirKnownPairs) {
    SerialLoopsUnderThreadSanitizer serial_loops;
    // The digests were taken from the linker before its fast path found partners through
    // a pair table: every strategy must still give these records exactly. `fast` and
    // `table`: how the parallel dense strategy gets there (direct writes; their partners
    // from the pair table, else from the buckets).
    struct Case {
        const char* name;
        void (*build)(Mesh&);
        std::uint64_t digest;
        bool fast;
        bool table;
    };
    const std::vector<Case> cases = {
        {"clean island grid", [](Mesh& m) { add_island_grid(m, 160, 160, false); },
         14746359154140500886ull, true, true},
        {"grid with fins, flips and a self-meeting face",
         [](Mesh& m) { add_island_grid(m, 160, 160, true); }, 2008682251246959047ull, false, false},
        {"welded soup with open borders", [](Mesh& m) { add_welded_soup(m, 130, 130, false); },
         4812616857049068336ull, true, true},
        {"welded soup with repeated triangles",
         [](Mesh& m) { add_welded_soup(m, 130, 130, true); }, 2797971304055475490ull, false, false},
        // A block read into a large mesh: its vertex ids start far up, and the mesh has
        // more than 16 vertices per candidate (ids of the half-edges and edges unchanged,
        // so the digests are those of the grids alone).
        {"clean island grid after many unused vertices",
         [](Mesh& m) {
             add_unused_vertices(m, 1700000);
             add_island_grid(m, 160, 160, false);
         },
         14746359154140500886ull, true, true},
        {"grid with fins after many unused vertices",
         [](Mesh& m) {
             add_unused_vertices(m, 1700000);
             add_island_grid(m, 160, 160, true);
         },
         2008682251246959047ull, false, false},
        {"fan on the lowest vertex before a grid",
         [](Mesh& m) {
             add_fan(m, 100);
             add_island_grid(m, 160, 160, false);
         },
         13046452928231041682ull, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh source;
        c.build(source);
        const std::vector<std::uint32_t> naked = source.naked_edges();
        ASSERT_GT(naked.size(), 65535u);
        for (TwinLinkStrategy s : {TwinLinkStrategy::automatic, TwinLinkStrategy::dense_serial,
                                   TwinLinkStrategy::dense_parallel, TwinLinkStrategy::sparse}) {
            Mesh m(source);
            TwinLinkReport report;
            link_naked_edges_with(m, naked, s, &report);
            EXPECT_EQ(link_digest(m), c.digest) << "strategy " << int(s);
            if (s == TwinLinkStrategy::dense_parallel) {
                EXPECT_EQ(report.fast_path, c.fast);
                EXPECT_EQ(report.pair_table, c.table);
            }
        }
        // Linking every naked edge takes each edge's candidate during its scan.
        Mesh whole(source);
        whole.link_shared_edges();
        EXPECT_EQ(link_digest(whole), c.digest);
    }
}

TEST(LinkTwins, TwoQuadsOnSharedVerticesBecomeNeighbours) {
    Mesh m;
    const auto v =
        add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
    const std::uint32_t f0 = *m.add_quad(v[0], v[1], v[2], v[3]);
    const std::uint32_t f1 = *m.add_quad(v[1], v[4], v[5], v[2]);
    const std::uint32_t e0 = side_edge(m, f0, v[1], v[2]);
    const std::uint32_t e1 = side_edge(m, f1, v[2], v[1]);
    ASSERT_LT(e0, e1);
    m.edges().write(e1).soft = 1;
    m.edges().write(e1).visible = 0;
    const std::uint32_t h0 = m.edges()[e0].half_edge;
    const std::uint32_t h1 = m.edges()[e1].half_edge;
    const std::uint32_t t0 = m.half_edges()[h0].twin;
    const std::uint32_t t1 = m.half_edges()[h1].twin;
    const std::uint64_t naked_before = m.naked_edge_count();

    EXPECT_EQ(m.link_shared_edges(), 1u);
    EXPECT_EQ(m.half_edges()[h0].twin, h1);
    EXPECT_EQ(m.half_edges()[h1].twin, h0);
    EXPECT_EQ(m.half_edges()[h1].edge, e0);  // the lower edge id survives
    EXPECT_EQ(m.half_edges()[t0].alive, 0);
    EXPECT_EQ(m.half_edges()[t1].alive, 0);
    EXPECT_EQ(m.edges()[e1].alive, 0);
    EXPECT_EQ(m.edges()[e0].soft, 1);     // soft joined
    EXPECT_EQ(m.edges()[e0].visible, 1);  // the kept record's own visible flag
    EXPECT_EQ(m.naked_edge_count(), naked_before - 2);
    EXPECT_EQ(m.adjacent_faces(f0), std::vector<std::uint32_t>{f1});

    const std::uint64_t rev = m.revision();
    EXPECT_EQ(m.link_shared_edges(), 0u);
    EXPECT_EQ(m.revision(), rev);  // nothing to link starts no revision
}

struct PairCase {
    const char* name;
    std::vector<std::vector<std::uint32_t>> rings;  // over vertices 0..5 of the fixture
    std::uint64_t linked;
    std::uint64_t naked_after;
};

TEST(LinkTwins, OnlyOppositeSidesOfDifferentFacesPair) {
    // Vertices: 0 (0,0) 1 (1,0) 2 (1,1) 3 (0,1) 4 (2,0) 5 (1,-1); 6 sits on 1 but is separate.
    const std::vector<PairCase> cases = {
        {"opposite", {{0, 1, 2, 3}, {1, 4, 2}}, 1, 5},
        {"same direction", {{0, 1, 2, 3}, {2, 4, 1}}, 0, 7},
        {"three faces on one side", {{0, 1, 2, 3}, {1, 4, 2}, {1, 5, 2}}, 1, 8},
        {"a face meeting itself", {{0, 1, 2, 1}}, 0, 4},
        {"coincident separate vertices", {{0, 1, 2, 3}, {6, 4, 2}}, 0, 7},
        {"no faces", {}, 0, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        add_points(m,
                   {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {1, -1, 0}, {1, 0, 0}});
        for (const auto& r : c.rings) ASSERT_TRUE(m.add_ngon(r).has_value());
        for (TwinLinkStrategy s : {TwinLinkStrategy::dense_serial, TwinLinkStrategy::dense_parallel,
                                   TwinLinkStrategy::sparse}) {
            Mesh copy(m);
            EXPECT_EQ(link_naked_edges_with(copy, copy.naked_edges(), s), c.linked);
            EXPECT_EQ(copy.naked_edge_count(), c.naked_after);
        }
    }
}

TEST(LinkTwins, ThirdFaceTakesNoPartnerOnceTheFirstTwoAreLinked) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, -1, 0}});
    const std::uint32_t a = *m.add_triangle(v[0], v[1], v[2]);  // runs 1 -> 2
    const std::uint32_t b = *m.add_triangle(v[2], v[1], v[3]);  // runs 2 -> 1
    const std::uint32_t c = *m.add_triangle(v[2], v[1], v[4]);  // runs 2 -> 1 as well
    EXPECT_EQ(m.link_shared_edges(), 1u);
    EXPECT_EQ(m.adjacent_faces(a), std::vector<std::uint32_t>{b});
    EXPECT_TRUE(m.adjacent_faces(c).empty());
}

TEST(LinkTwins, StrategiesGiveTheSamePairs) {
    SerialLoopsUnderThreadSanitizer serial_loops;
    // 160 x 160 cells: more than 65535 naked edges, so the dense strategy runs in parallel
    // and the sparse one searches its keys in parallel.
    for (bool messy : {false, true}) {
        SCOPED_TRACE(messy ? "messy grid" : "clean grid");
        Mesh source;
        add_island_grid(source, 160, 160, messy);
        const std::vector<std::uint32_t> naked = source.naked_edges();
        ASSERT_GT(naked.size(), 65535u);

        Mesh serial(source);
        TwinLinkReport serial_report;
        const std::uint64_t n_serial =
            link_naked_edges_with(serial, naked, TwinLinkStrategy::dense_serial, &serial_report);
        ASSERT_GT(n_serial, 0u);

        Mesh parallel(source);
        TwinLinkReport parallel_report;
        EXPECT_EQ(link_naked_edges_with(parallel, naked, TwinLinkStrategy::dense_parallel,
                                        &parallel_report),
                  n_serial);
        // The clean grid takes the direct-write path; a fin or a self-meeting face stops it.
        EXPECT_EQ(parallel_report.fast_path, !messy);
        EXPECT_TRUE(same_elements(serial, parallel));

        Mesh watched(source);
        {
            // A journal watching the arrays forbids direct writes: the serial pass runs.
            MeshEditJournal journal;
            journal.begin(watched);
            TwinLinkReport report;
            EXPECT_EQ(
                link_naked_edges_with(watched, naked, TwinLinkStrategy::dense_parallel, &report),
                n_serial);
            EXPECT_FALSE(report.fast_path);
            journal.finish(watched);
        }
        EXPECT_TRUE(same_elements(serial, watched));

        Mesh sparse(source);
        EXPECT_EQ(link_naked_edges_with(sparse, naked, TwinLinkStrategy::sparse), n_serial);
        EXPECT_TRUE(same_elements(serial, sparse));

        // A short list on this many vertices: the automatic choice is the sparse strategy.
        const std::vector<std::uint32_t> few(naked.begin(), naked.begin() + 1500);
        ASSERT_LT(16 * few.size(), source.vertices().size());
        Mesh automatic(source);
        Mesh few_dense(source);
        const std::uint64_t n_few = automatic.link_naked_edges(few);
        EXPECT_GT(n_few, 0u);
        EXPECT_EQ(link_naked_edges_with(few_dense, few, TwinLinkStrategy::dense_serial), n_few);
        EXPECT_TRUE(same_elements(automatic, few_dense));

        // A list that names some edges twice: the repeats stop the direct-write path, and
        // the serial pass gives the serial strategy's pairs.
        std::vector<std::uint32_t> twice = naked;
        twice.insert(twice.end(), naked.begin(), naked.begin() + 100);
        Mesh twice_serial(source);
        Mesh twice_parallel(source);
        TwinLinkReport twice_report;
        EXPECT_EQ(link_naked_edges_with(twice_parallel, twice, TwinLinkStrategy::dense_parallel,
                                        &twice_report),
                  link_naked_edges_with(twice_serial, twice, TwinLinkStrategy::dense_serial));
        EXPECT_FALSE(twice_report.fast_path);
        EXPECT_TRUE(same_elements(twice_serial, twice_parallel));
    }
}

TEST(LinkTwins, FastPathStampsTheBlocksItWrote) {
    SerialLoopsUnderThreadSanitizer serial_loops;
    Mesh m;
    add_island_grid(m, 160, 160, false);
    const Mesh before(m);
    const std::uint32_t epoch = open_block_epoch();
    const std::uint64_t rev = m.revision();
    TwinLinkReport report;
    ASSERT_GT(link_naked_edges_with(m, m.naked_edges(), TwinLinkStrategy::dense_parallel, &report),
              0u);
    ASSERT_TRUE(report.fast_path);
    EXPECT_GT(m.revision(), rev);
    EXPECT_GE(m.half_edges().array_stamp(), epoch);
    EXPECT_GE(m.edges().array_stamp(), epoch);
    EXPECT_LT(m.vertices().array_stamp(), epoch);
    // Every block with a changed record carries the new epoch.
    auto check = [&](const auto& now, const auto& old) {
        using T = std::decay_t<decltype(now[0])>;
        for (std::uint64_t i = 0; i < now.size(); ++i) {
            if (std::memcmp(&now[i], &old[i], sizeof(T)) != 0) {
                ASSERT_GE(now.block_stamps()[i / kBlockSize], epoch) << i;
            }
        }
    };
    check(m.half_edges(), before.half_edges());
    check(m.edges(), before.edges());
}

// Counts safe points; answers true (cancel) from call number `cancel_at` on.
struct SafePointCounter {
    int calls = 0;
    int cancel_at = 1 << 30;
    static bool check(void* self) {
        auto* c = static_cast<SafePointCounter*>(self);
        return ++c->calls >= c->cancel_at;
    }
};

TEST(LinkTwins, CancelledBackgroundLinkStampsWhatItWrote) {
    SerialLoopsUnderThreadSanitizer serial_loops;
    Mesh source;
    add_island_grid(source, 160, 160, false);
    const std::vector<std::uint32_t> naked = source.naked_edges();
    SafePointCounter counter;
    {
        // On a registered worker every loop runs serially with a safe point per chunk.
        Mesh m(source);
        background::enter_worker(false, SafePointCounter::check, &counter);
        TwinLinkReport report;
        link_naked_edges_with(m, naked, TwinLinkStrategy::dense_parallel, &report);
        background::leave_worker();
        ASSERT_TRUE(report.fast_path);
    }
    // Cancel three chunks before the end: inside the writing loop of the fast path.
    const int total = counter.calls;
    counter = SafePointCounter{0, total - 2};
    Mesh m(source);
    const std::uint32_t epoch = open_block_epoch();
    const std::uint64_t rev = m.revision();
    bool cancelled = false;
    background::enter_worker(false, SafePointCounter::check, &counter);
    try {
        link_naked_edges_with(m, naked, TwinLinkStrategy::dense_parallel);
    } catch (background::Cancelled) {
        cancelled = true;
    }
    background::leave_worker();
    ASSERT_TRUE(cancelled);
    EXPECT_GT(m.revision(), rev);
    std::uint64_t changed = 0;
    for (std::uint64_t i = 0; i < m.half_edges().size(); ++i) {
        if (std::memcmp(&m.half_edges()[i], &source.half_edges()[i], sizeof(HalfEdge)) != 0) {
            ++changed;
            ASSERT_GE(m.half_edges().block_stamps()[i / kBlockSize], epoch) << i;
        }
    }
    EXPECT_GT(changed, 0u);
}

TEST(LinkTwins, LinkingUnderASnapshotKeepsTheSnapshotsView) {
    SerialLoopsUnderThreadSanitizer serial_loops;
    Mesh m;
    add_island_grid(m, 160, 160, false);
    const Mesh before(m);
    MeshSnapshot snap(m, false);
    EXPECT_GT(m.link_shared_edges(), 0u);
    snap.complete();
    EXPECT_TRUE(same_elements(snap.mesh(), before));
    EXPECT_FALSE(same_elements(m, before));
}

TEST(LinkTwins, FaceBoundaryLinkingJoinsListedFacesOnly) {
    Mesh m;
    const auto v =
        add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {1, -1, 0}});
    const std::uint32_t a = *m.add_quad(v[0], v[1], v[2], v[3]);
    const std::uint32_t b = *m.add_triangle(v[1], v[4], v[2]);
    const std::uint32_t c = *m.add_triangle(v[0], v[5], v[1]);

    // Only a and c listed: the side 0-1 joins; b stays an island.
    EXPECT_EQ(m.link_face_boundary_edges({a, c, 12345}), 1u);
    EXPECT_EQ(m.adjacent_faces(c), std::vector<std::uint32_t>{a});
    EXPECT_TRUE(m.adjacent_faces(b).empty());
    // Listing a face twice, or again, links nothing more.
    EXPECT_EQ(m.link_face_boundary_edges({a, a, c}), 0u);
    EXPECT_EQ(m.link_face_boundary_edges({b, a}), 1u);
    EXPECT_EQ(m.naked_edge_count(), 6u);
}

TEST(LinkTwins, FaceBoundaryLinkingPassesOverSidesOfTheSameFace) {
    // Face s runs along 1-2 both ways (1 -> 2 and 2 -> 1); face t runs 2 -> 1. s registers
    // the side 2 -> 1 first, so s's own 1 -> 2 finds a side of its own face and is passed
    // over; t's 2 -> 1 then finds s's 1 -> 2.
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}});
    const std::uint32_t s = *m.add_ngon({v[0], v[1], v[2], v[1]});
    const std::uint32_t t = *m.add_triangle(v[2], v[1], v[3]);
    EXPECT_EQ(m.link_face_boundary_edges({s, t}), 1u);
    EXPECT_EQ(m.adjacent_faces(t), std::vector<std::uint32_t>{s});
}

}  // namespace
}  // namespace zelkor
