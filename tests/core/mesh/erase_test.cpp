// Erasing: one face (ring released, revision only when something died), many faces in the
// serial and the bulk parallel form (same result), edges with the faces on both sides,
// curves and guides, and the adoption of caches built on a snapshot.
#include "core/mesh/erase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/spatial/spatial_index.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

// Erases faces, edges, curves and guides and checks what dies with them, what survives and whether
// the mesh revision moves. The bulk and serial ways of erasing faces run on two copies of one mesh
// and must leave identical bytes. The last test hands caches built on a snapshot back to the live
// mesh, which works only if nothing was written to the receiving mesh since the block epoch opened
// before the snapshot. Such stamps therefore have to be taken before the step they guard.
TEST(EraseFace, ReleasesTheRingAndKeepsEdges) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    const std::uint64_t edges = m.count_alive_edges();
    const std::uint64_t rev = m.revision();
    ASSERT_TRUE(m.erase_face(f));
    EXPECT_GT(m.revision(), rev);
    EXPECT_EQ(m.count_alive_faces(), 0u);
    EXPECT_EQ(m.count_alive_edges(), edges);
    std::uint32_t ring_alive = 0;
    // The square has eight half-edges, four inside and four twins. After the erase none of them
    // names a face, yet all eight are still alive, and so are the edges.
    for (const HalfEdge& h : m.half_edges()) {
        EXPECT_EQ(h.face, kNoId);
        ring_alive += h.alive;
    }
    EXPECT_EQ(ring_alive, 8u);
    const std::uint64_t after = m.revision();
    // A second erase and an id out of range both fail without starting a revision.
    EXPECT_FALSE(m.erase_face(f));
    EXPECT_FALSE(m.erase_face(99));
    EXPECT_EQ(m.revision(), after);
}

TEST(EraseFaces, RepeatsDeadAndEmpty) {
    struct Case {
        std::vector<std::uint32_t> list;
        bool kill_seven;
        std::uint64_t erased;
    };
    // In the first case the repeated 4 counts once, giving 2. With face 7 already dead only 4 is
    // left, giving 1. Id 100 lies past the eight faces, so only 7 counts in the last case.
    const Case cases[] = {
        {{4, 4, 7}, false, 2}, {{4, 4, 7}, true, 1}, {{}, false, 0}, {{100, 7}, false, 1}};
    for (const Case& c : cases) {
        Mesh m;
        for (int i = 0; i < 8; ++i) add_unit_square(m, 0.0f, 2.0f * i);
        if (c.kill_seven) m.erase_face(7);
        // Read after the optional kill, so that erase does not pass for a change made by the list.
        const std::uint64_t rev = m.revision();
        EXPECT_EQ(m.erase_faces(c.list), c.erased);
        EXPECT_EQ(m.revision() != rev, c.erased > 0);
    }
}

TEST(EraseFaces, BulkFormMatchesSerialForm) {
    Mesh bulk;
    for (int i = 0; i < 40000; ++i) add_unit_square(bulk, 0.0f, 2.0f * i);
    // Copied before any erase, so both forms start from the same records.
    Mesh serial(bulk);
    std::vector<std::uint32_t> list;
    // 7919 shares no factor with 40000, so the list names every face exactly once in scattered
    // order. The extra 3 must not raise the count above 40000.
    for (std::uint32_t f = 0; f < 40000; f += 1) list.push_back((f * 7919u) % 40000u);
    list.push_back(3);  // a repeat
    // The epoch opens before the erase, so a stamp at or above this value proves that the bulk
    // form marked what it wrote.
    const std::uint32_t stamp = open_block_epoch();
    EXPECT_EQ(bulk.erase_faces(list), 40000u);
    EXPECT_GE(bulk.faces().array_stamp(), stamp);
    EXPECT_GE(bulk.half_edges().block_stamps()[100], stamp);
    // The serial form is chosen while a change log watches the face array.
    BlockLog<Face> log;
    log.count = serial.faces().size();
    // The log needs one cleared flag per block before it is attached to the array.
    log.logged.assign(block_count_for(log.count), 0);
    serial.faces().log_chain() = &log;
    EXPECT_EQ(serial.erase_faces(list), 40000u);
    // The log is a local that is destroyed before the mesh, so the pointer to it must not stay
    // behind.
    serial.faces().log_chain() = nullptr;
    // Each block is logged once, although the scattered list comes back to the same blocks many
    // times.
    EXPECT_EQ(log.block_ids.size(), block_count_for(40000));
    // Records hold no padding of their own: byte equality is record equality.
    ASSERT_EQ(bulk.faces().size(), serial.faces().size());
    ASSERT_EQ(bulk.half_edges().size(), serial.half_edges().size());
    EXPECT_EQ(
        std::memcmp(bulk.faces().data(), serial.faces().data(), bulk.faces().size() * sizeof(Face)),
        0);
    EXPECT_EQ(std::memcmp(bulk.half_edges().data(), serial.half_edges().data(),
                          bulk.half_edges().size() * sizeof(HalfEdge)),
              0);
}

TEST(EraseEdge, ErasesTheFacesOnBothSides) {
    Mesh m;
    add_unit_cube(m);
    m.link_shared_edges();
    std::uint32_t shared = kNoId;
    for (std::uint32_t e = 0; e < m.edges().size() && shared == kNoId; ++e) {
        if (m.edges()[e].alive && m.edge_faces(e).size() == 2) shared = e;
    }
    ASSERT_NE(shared, kNoId);
    const std::vector<std::uint32_t> sides = m.edge_faces(shared);
    // Read before the erase, because erasing a face clears the face id on its half-edges.
    const std::uint32_t first_side = m.half_edges()[m.edges()[shared].half_edge].face;
    std::vector<std::uint32_t> erased;
    ASSERT_TRUE(m.erase_edge(shared, &erased));
    ASSERT_EQ(erased.size(), 2u);
    EXPECT_EQ(erased[0], first_side);  // the face of the edge's own half-edge first
    std::vector<std::uint32_t> sorted = erased;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, sides);
    EXPECT_EQ(m.count_alive_faces(), 4u);
    EXPECT_FALSE(m.erase_edge(shared));
    EXPECT_FALSE(m.erase_edge(1000));

    // A naked edge of a lone square: one face.
    Mesh s;
    add_unit_square(s);
    // Emptied so that the comparison below depends on this call alone.
    erased.clear();
    EXPECT_TRUE(s.erase_edge(0, &erased));
    EXPECT_EQ(erased, (std::vector<std::uint32_t>{0}));
    // Unlike erase_face, which leaves edges alive, erase_edge also kills the edge and its
    // half-edge.
    EXPECT_FALSE(s.edges()[0].alive);
    EXPECT_FALSE(s.half_edges()[s.edges()[0].half_edge].alive);
}

TEST(EraseEdge, BothSidesInOneFaceEraseItOnce) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    const std::uint32_t h = m.edges()[0].half_edge;
    // The twin is made to name the same face, so both sides of the edge lead to f. It must be
    // erased and reported once.
    m.half_edges().write(m.half_edges()[h].twin).face = f;
    std::vector<std::uint32_t> erased;
    EXPECT_TRUE(m.erase_edge(0, &erased));
    EXPECT_EQ(erased, (std::vector<std::uint32_t>{f}));
}

TEST(EraseCurvesAndGuides, IndexRules) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    for (int i = 0; i < 3; ++i) m.add_guide({float(i), 0, 0}, {float(i), 1, 0}, 0);
    const std::uint64_t rev = m.revision();
    const std::uint32_t stamp = current_block_stamp();
    // A curve is only marked dead and keeps its slot, so erasing index 0 again still succeeds.
    EXPECT_TRUE(m.erase_curve(0));
    EXPECT_FALSE(m.curves()[0].alive);
    EXPECT_TRUE(m.erase_curve(0));
    EXPECT_FALSE(m.erase_curve(1));
    // A guide is removed from the array and the later ones move down: those at x = 1 and x = 2
    // become 0 and 1, and index 2 is then out of range.
    EXPECT_TRUE(m.erase_guide(0));
    ASSERT_EQ(m.guides().size(), 2u);
    EXPECT_EQ(m.guides()[0].a.x, 1.0f);
    EXPECT_EQ(m.guides()[1].a.x, 2.0f);
    EXPECT_FALSE(m.erase_guide(2));
    EXPECT_EQ(m.revision(), rev);  // neither starts a revision
    EXPECT_EQ(current_block_stamp(), stamp);
}

TEST(AdoptCaches, TakesCachesOnlyFromAnUnchangedMesh) {
    Mesh live;
    add_unit_cube(live);
    const std::uint32_t stamp = open_block_epoch();
    Mesh snap(live);
    snap.prepare_caches(1e-5f, false);
    const MeshCacheSet set = snap.shared_caches();
    ASSERT_NE(set.spatial_index, nullptr);

    Mesh written(live);
    written.vertices().write(0);  // a write, even one that changes nothing
    EXPECT_FALSE(adopt_caches(written, set, stamp));
    // The refused mesh still has the rings it got when it was copied. The check has to come before
    // live adopts the set, since live's own caches change there.
    EXPECT_EQ(written.caches().face_rings, live.caches().face_rings);

    ASSERT_TRUE(adopt_caches(live, set, stamp));
    EXPECT_EQ(live.caches().spatial_index, set.spatial_index);
    // The hashes were built on the snapshot, so their owner has to become the mesh that adopts
    // them.
    EXPECT_EQ(live.caches().hash_owner, &live);
    EXPECT_EQ(live.caches().face_rings, set.face_rings);
    EXPECT_NE(live.caches().position_sets, set.position_sets);  // a private copy
    EXPECT_EQ(live.caches().position_sets->build_stamp, stamp);
    EXPECT_EQ(live.spatial_index(), set.spatial_index);  // current without a rebuild

    // Hashes without an index: the other caches are taken, those two are not.
    Mesh other;
    add_unit_cube(other);
    // Opened after the cube is built, so that building it does not count as a change.
    const std::uint32_t s2 = open_block_epoch();
    // Works on a copy, since the full set is still needed for the comparison at the end.
    MeshCacheSet partial = set;
    partial.spatial_index = nullptr;
    ASSERT_TRUE(adopt_caches(other, partial, s2));
    EXPECT_EQ(other.caches().block_hashes, nullptr);
    EXPECT_EQ(other.caches().spatial_index, nullptr);
    EXPECT_EQ(other.caches().edge_vertex_pairs, set.edge_vertex_pairs);
}

}  // namespace
}  // namespace zelkor
