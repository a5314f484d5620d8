// Cache preparation: the spatial-only path, position sets kept when current and rebuilt when
// the tolerance or the mesh changed, and the packed set that keeps caches alive on its own.
#include <gtest/gtest.h>

#include "core/foundation/background.h"
#include "core/mesh/caches.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_unit_cube;

TEST(CachePrep, SpatialOnlyBuildsJustTheIndex) {
    Mesh m;
    add_unit_cube(m);
    m.prepare_caches(1e-5f, true);
    // Read through caches(), since accessors such as face_rings() build on demand and would hide
    // what prepare_caches skipped.
    EXPECT_NE(m.caches().spatial_index, nullptr);
    EXPECT_EQ(m.caches().position_sets, nullptr);
    EXPECT_EQ(m.caches().face_rings, nullptr);
}

TEST(CachePrep, PositionSetsKeptWhileCurrent) {
    Mesh m;
    add_unit_cube(m);
    m.prepare_caches(0.0f, false);  // a tolerance of 0 means 1e-5
    // Holding this pointer keeps the first object alive, so a rebuilt one can't reuse its address
    // and the comparisons below stay meaningful.
    const auto sets = m.caches().position_sets;
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->tolerance, 1e-5f);
    EXPECT_NE(m.caches().edge_vertex_pairs, nullptr);
    EXPECT_NE(m.caches().face_rings, nullptr);
    EXPECT_NE(m.caches().spatial_index, nullptr);
    // The 0 above was stored as 1e-5, so this request matches and the same object stays.
    m.prepare_caches(1e-5f, false);
    EXPECT_EQ(m.caches().position_sets, sets);
    m.prepare_caches(1e-3f, false);
    EXPECT_NE(m.caches().position_sets, sets);
    const auto other = m.caches().position_sets;
    // The tolerance stays at 1e-3 here, so only the vertex write can make the sets stale.
    m.vertices().write(0).x = -1.0f;
    m.prepare_caches(1e-3f, false);
    EXPECT_NE(m.caches().position_sets, other);
}

TEST(CachePrep, SharedSetOutlivesTheSnapshotMesh) {
    // Declared outside the block so that it outlives the mesh.
    MeshCacheSet set;
    {
        Mesh m;
        add_unit_cube(m);
        m.prepare_caches(1e-5f, false);
        set = m.shared_caches();
        EXPECT_EQ(set.block_hashes, m.caches().block_hashes);
        EXPECT_EQ(set.edge_pair_vertex_count, 8u);
    }
    ASSERT_NE(set.spatial_index, nullptr);
    EXPECT_EQ(set.face_count, 6u);
    EXPECT_EQ(set.vertex_count, 8u);
    // Six faces need seven offsets: ring i runs from offsets[i] to offsets[i + 1].
    EXPECT_EQ(set.face_rings->offsets.size(), 7u);
    EXPECT_EQ(set.position_sets->face_components.size(), 6u);
}

// Answers yes at every poll, so the first check cancels the work.
struct Cancel {
    static bool now(void*) { return true; }
};

TEST(CachePrep, CancellationLeavesEarlierCaches) {
    Mesh m;
    for (int i = 0; i < 300; ++i) add_unit_cube(m, {2.0f * i, 0, 0});
    background::enter_worker(false, &Cancel::now, nullptr);
    // EXPECT_THROW, unlike ASSERT_THROW, carries on after a failure, so leave_worker still runs.
    EXPECT_THROW(m.prepare_caches(1e-5f, false), background::Cancelled);
    background::leave_worker();
    // Nothing was prepared before the cancelled call, so the earlier state is null.
    EXPECT_EQ(m.caches().position_sets, nullptr);
    EXPECT_EQ(m.caches().spatial_index, nullptr);
}

}  // namespace
}  // namespace zelkor
