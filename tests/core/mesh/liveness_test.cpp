// Undo and redo by alive flags: marks over appended ranges (ids the edit retired itself
// stay dead on redo), curves, face restoration, and the parallel erase of face-less edges
// with its refusals and its cancellation.
#include <gtest/gtest.h>

#include <thread>

#include "core/foundation/background.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_unit_square;

TEST(LivenessTest, MarksFlipAppendedElementsOnly) {
    Mesh m;
    const std::uint32_t base = add_unit_square(m);
    AppendedRanges r;
    m.take_marks(r);
    add_unit_square(m, 1);
    add_unit_square(m, 2);
    m.close_marks(r);
    const std::uint64_t rev = m.revision();
    m.set_alive_since_marks(r, false);
    EXPECT_GT(m.revision(), rev);
    EXPECT_EQ(m.count_alive_faces(), 1u);
    EXPECT_EQ(m.count_alive_vertices(), 4u);
    EXPECT_EQ(m.count_alive_edges(), 4u);
    EXPECT_TRUE(m.faces()[base].alive);
    for (std::uint64_t h = 8; h < m.half_edges().size(); ++h) EXPECT_EQ(m.half_edges()[h].alive, 0);
    m.set_alive_since_marks(r, true);
    EXPECT_EQ(m.count_alive_faces(), 3u);
    EXPECT_EQ(m.face_vertices(2), (std::vector<std::uint32_t>{8, 9, 10, 11}));
}

TEST(LivenessTest, RedoKeepsIdsTheEditRetiredItself) {
    Mesh m;
    AppendedRanges r;
    m.take_marks(r);
    const std::uint32_t a = add_unit_square(m);
    const std::uint32_t b = add_unit_square(m, 1);
    // The edit itself erased one of its own faces and one vertex.
    m.faces().write(a).alive = 0;
    m.vertices().write(2).alive = 0;
    m.close_marks(r);
    EXPECT_EQ(r.dead_faces, std::vector<std::uint32_t>{a});
    EXPECT_EQ(r.dead_vertices, std::vector<std::uint32_t>{2});
    m.set_alive_since_marks(r, false);
    m.set_alive_since_marks(r, true);
    EXPECT_EQ(m.faces()[a].alive, 0);
    EXPECT_EQ(m.faces()[b].alive, 1);
    EXPECT_EQ(m.vertices()[2].alive, 0);
    EXPECT_EQ(m.vertices()[3].alive, 1);
}

// A whole-mesh edit appends millions of records, whose dead ones are listed in parallel
// parts: the same ascending ids as one pass, after ids the marks did not cover, on one thread
// and on eight.
TEST(LivenessTest, LongAppendedRangesListTheirDeadIdsInOrder) {
    Mesh source;
    for (std::uint32_t v = 0; v < 1000; ++v) source.add_vertex({float(v), 0.0f, 0.0f});
    AppendedRanges r;
    source.take_marks(r);
    const std::uint64_t added = 700001;
    source.reserve_more(added, 0, 0, 0);
    std::vector<std::uint32_t> expected;
    for (std::uint64_t i = 0; i < added; ++i) {
        const std::uint32_t v = source.add_vertex({float(i), 1.0f, 0.0f});
        if (i % 7 == 3 || i % 65536 == 0 || i + 1 == added) {
            source.vertices().write(v).alive = 0;
            expected.push_back(v);
        }
    }
    source.vertices().write(5).alive = 0;  // before the marks: not listed
    for (const std::size_t threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        ParallelThreadLimit limit(threads);
        AppendedRanges marks = r;
        source.close_marks(marks);
        EXPECT_EQ(marks.dead_vertices, expected);
        EXPECT_TRUE(marks.dead_faces.empty());
    }
}

TEST(LivenessTest, RangesPastTheEndAreCutAndEmptyRangesStillTouch) {
    Mesh m;
    add_unit_square(m);
    AppendedRanges r;
    r.faces = {0, 100};
    r.vertices = {2, 50};
    m.set_alive_since_marks(r, false);
    EXPECT_EQ(m.faces()[0].alive, 0);
    EXPECT_EQ(m.count_alive_vertices(), 2u);
    const std::uint64_t rev = m.revision();
    m.set_alive_since_marks(AppendedRanges{}, true);
    EXPECT_GT(m.revision(), rev);
}

TEST(LivenessTest, CurvesAlive) {
    Mesh m;
    for (int i = 0; i < 3; ++i) m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    const std::uint64_t rev = m.revision();
    m.set_curves_alive(1, 10, false);
    EXPECT_EQ(m.count_alive_curves(), 1u);
    EXPECT_EQ(m.revision(), rev);
    m.set_curves_alive(0, 2, true);
    EXPECT_EQ(m.count_alive_curves(), 2u);
}

TEST(LivenessTest, RestoreFace) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    EXPECT_FALSE(m.restore_face(5));
    // Erased: face ids cleared on the ring, alive cleared.
    for (std::uint32_t h = 0; h < 4; ++h) m.half_edges().write(h).face = kNoId;
    m.half_edges().write(2).face = 77;  // names another face: left alone
    m.faces().write(f).alive = 0;
    const std::uint64_t rev = m.revision();
    EXPECT_TRUE(m.restore_face(f));
    EXPECT_GT(m.revision(), rev);
    EXPECT_EQ(m.faces()[f].alive, 1);
    EXPECT_EQ(m.half_edges()[0].face, f);
    EXPECT_EQ(m.half_edges()[2].face, 77u);
    EXPECT_EQ(m.half_edges()[4].face, kNoId);  // outer ring not on the walk
    // First half-edge killed: only the alive flag comes back.
    Mesh k;
    const std::uint32_t g = add_unit_square(k);
    k.half_edges().write(0).alive = 0;
    k.half_edges().write(1).face = kNoId;
    k.faces().write(g).alive = 0;
    EXPECT_TRUE(k.restore_face(g));
    EXPECT_EQ(k.half_edges()[1].face, kNoId);
    EXPECT_EQ(k.faces()[g].alive, 1);
}

// n lone squares whose faces are erased for the even ones: their four edges are face-less.
Mesh squares_with_erased_faces(std::uint32_t n, std::vector<std::uint32_t>& ids) {
    Mesh m;
    for (std::uint32_t i = 0; i < n; ++i) add_unit_square(m, 0, float(i));
    for (std::uint32_t i = 0; i < n; i += 2) m.faces().write(i).alive = 0;
    ids.clear();
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) ids.push_back(e);
    return m;
}

TEST(LivenessTest, EraseFacelessEdgesParallel) {
    std::vector<std::uint32_t> ids;
    Mesh m = squares_with_erased_faces(10000, ids);  // 40000 edges
    ids.push_back(0);                                // a repeat
    std::vector<std::uint32_t> erased;
    const std::uint64_t rev = m.revision();
    const std::uint32_t epoch = open_block_epoch();
    ASSERT_TRUE(m.erase_faceless_edges_parallel(ids, erased));
    EXPECT_EQ(erased.size(), 20000u);
    EXPECT_EQ(erased[0], 0u);
    EXPECT_EQ(erased[4], 8u);
    EXPECT_TRUE(std::is_sorted(erased.begin(), erased.end()));
    EXPECT_GT(m.revision(), rev);
    EXPECT_EQ(m.edges()[0].alive, 0);
    EXPECT_EQ(m.half_edges()[0].alive, 0);
    EXPECT_EQ(m.half_edges()[4].alive, 0);
    EXPECT_EQ(m.edges()[4].alive, 1);
    EXPECT_EQ(m.half_edges()[8].alive, 1);
    EXPECT_EQ(m.edges().block_stamps()[0], epoch);
    EXPECT_EQ(m.half_edges().block_stamps()[0], epoch);
    EXPECT_EQ(m.faces().block_stamps()[0], epoch);
    EXPECT_EQ(m.edges().array_stamp(), epoch);
}

TEST(LivenessTest, EraseFacelessEdgesRefusals) {
    std::vector<std::uint32_t> ids;
    Mesh m = squares_with_erased_faces(10000, ids);
    std::vector<std::uint32_t> erased;
    const std::vector<std::uint32_t> few(ids.begin(), ids.begin() + 32767);
    EXPECT_FALSE(m.erase_faceless_edges_parallel(few, erased));
    BlockLog<Edge> log;
    log.count = m.edges().size();
    log.logged.assign(block_count_for(log.count), 0);
    m.edges().log_chain() = &log;
    EXPECT_FALSE(m.erase_faceless_edges_parallel(ids, erased));
    m.edges().log_chain() = nullptr;
    EXPECT_TRUE(erased.empty());
    EXPECT_EQ(m.count_alive_edges(), 40000u);
}

TEST(LivenessTest, EraseFacelessEdgesOnWorkerMatchesAndCancelStampsWork) {
    std::vector<std::uint32_t> ids;
    Mesh serial = squares_with_erased_faces(10000, ids);
    std::vector<std::uint32_t> erased_serial;
    std::thread t([&] {
        background::enter_worker(false, nullptr, nullptr);
        serial.erase_faceless_edges_parallel(ids, erased_serial);
        background::leave_worker();
    });
    t.join();
    Mesh par = squares_with_erased_faces(10000, ids);
    std::vector<std::uint32_t> erased_par;
    par.erase_faceless_edges_parallel(ids, erased_par);
    EXPECT_EQ(erased_serial, erased_par);
    EXPECT_EQ(
        std::memcmp(serial.edges().data(), par.edges().data(), par.edges().size() * sizeof(Edge)),
        0);

    // Cancelled after the first chunk: the cleared flags are stamped and the revision moved.
    Mesh c = squares_with_erased_faces(10000, ids);
    static int calls;
    calls = 0;
    const std::uint64_t rev = c.revision();
    const std::uint32_t epoch = open_block_epoch();
    bool cancelled = false;
    std::vector<std::uint32_t> erased;
    std::thread w([&] {
        background::enter_worker(
            false, [](void*) { return ++calls > 1; }, nullptr);
        try {
            c.erase_faceless_edges_parallel(ids, erased);
        } catch (const background::Cancelled&) {
            cancelled = true;
        }
        background::leave_worker();
    });
    w.join();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(c.edges()[0].alive, 0);
    EXPECT_EQ(c.edges().block_stamps()[0], epoch);
    EXPECT_EQ(c.half_edges().block_stamps()[0], epoch);
    EXPECT_GT(c.revision(), rev);
    EXPECT_EQ(c.edges()[c.edges().size() - 4].alive, 1);  // the last chunk never ran
}

}  // namespace
}  // namespace zelkor
