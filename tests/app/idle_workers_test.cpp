// The idle-time worker bodies: the spare mesh's reserve, its warmed block sizes, what a stop
// in each step publishes, the cache warming of a snapshot (kept, freed, sealed, stopped), and
// both bodies run on the shell's registry and stopped by closing it.
#include "app/shell/idle_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

#include "app/services/workers.h"
#include "core/foundation/background.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

TEST(SparePrewarm, SizesAreKeptInOrderUnderSixtyFourMebibytes) {
    const std::vector<std::uint64_t> big = spare_prewarm_sizes(1000000, 500000);
    EXPECT_EQ(big, (std::vector<std::uint64_t>{12000000, 8000000, 14000000, 4000000, 4000000,
                                               4000000, 4000000, 4000000, 4000000, 8000000}));
    EXPECT_EQ(std::accumulate(big.begin(), big.end(), std::uint64_t{0}), 66000000u);
    // A later, smaller size is still kept when a larger one was skipped.
    EXPECT_EQ(spare_prewarm_sizes(10000000, 10000000),
              (std::vector<std::uint64_t>{40000000, 20000000}));
    EXPECT_EQ(spare_prewarm_sizes(0, 0).size(), 17u);
}

struct Controls {
    std::atomic<int> stop_after{-1};  // -1: never; else the number of safe points to pass
    std::atomic<int> calls{0};
    std::atomic<int> posts{0};
    WorkerControls make() {
        WorkerControls c;
        c.shutting_down = [this] {
            const int n = calls.fetch_add(1);
            const int limit = stop_after.load();
            return limit >= 0 && n >= limit;
        };
        c.post = [this] { posts.fetch_add(1); };
        return c;
    }
};

TEST(SpareMesh, PublishesAMeshWithTheReserveAndReplacesTheLastOne) {
    SpareMeshSlot slot;
    Controls c;
    const WorkerControls controls = c.make();
    prepare_spare_mesh({1000, 500, true}, slot, controls);
    ASSERT_TRUE(slot.mesh);
    EXPECT_GE(slot.mesh->vertices().capacity(), 1000u);
    EXPECT_GE(slot.mesh->half_edges().capacity(), 2000u);
    EXPECT_GE(slot.mesh->edges().capacity(), 1000u);
    EXPECT_GE(slot.mesh->faces().capacity(), 500u);
    EXPECT_EQ(slot.mesh->faces().size(), 0u);
    EXPECT_EQ(c.posts.load(), 1);
    EXPECT_GE(slot.cpu_ms, 0.0);
    const Mesh* first = slot.mesh.get();
    prepare_spare_mesh({2000, 100, false}, slot, controls);
    EXPECT_NE(slot.mesh.get(), first);
    EXPECT_EQ(slot.runs_published, 2u);
    EXPECT_FALSE(background::is_worker());  // the registration ends with the body
}

TEST(SpareMesh, AStopWhileReservingPublishesNothingButStillPosts) {
    SpareMeshSlot slot;
    Controls c;
    c.stop_after = 0;
    prepare_spare_mesh({100000, 50000, true}, slot, c.make());
    EXPECT_FALSE(slot.mesh);
    EXPECT_EQ(slot.runs_published, 0u);
    EXPECT_EQ(c.posts.load(), 1);
    EXPECT_FALSE(background::is_worker());
}

TEST(SpareMesh, AStopWhileWarmingStillPublishes) {
#ifndef ZELKOR_REPLACED_ALLOCATOR
    GTEST_SKIP() << "no block cache to warm without the replacement allocator";
#endif
    SpareMeshSlot slot;
    Controls c;
    // No vertices; 20,000 faces fill less than a mebibyte (one safe point), and the warming
    // holds one size of at least 512 KiB (28 F): the stop falls there.
    c.stop_after = 1;
    prepare_spare_mesh({0, 20000, true}, slot, c.make());
    EXPECT_TRUE(slot.mesh);
    EXPECT_EQ(c.posts.load(), 1);
    EXPECT_GE(c.calls.load(), 2);
}

class Warming : public ::testing::Test {
  protected:
    Warming() {
        test::add_box(live_, {0, 0, 0}, {1, 1, 1});
        live_.link_shared_edges();
    }
    Mesh live_;
    Controls c_;
};

TEST_F(Warming, BuildsTheSnapshotsCachesAndKeepsItsMeshWhenAsked) {
    AnalysisRun run;
    run.snapshot = std::make_unique<MeshSnapshot>(live_, true);
    run.keep_mesh = true;
    warm_snapshot_caches(run, c_.make());
    EXPECT_FALSE(run.cancelled);
    EXPECT_TRUE(run.handles.spatial_index);
    EXPECT_TRUE(run.handles.face_rings);
    EXPECT_TRUE(run.handles.position_sets);
    EXPECT_TRUE(run.handles.edge_vertex_pairs);
    EXPECT_EQ(run.handles.face_count, 6u);
    EXPECT_EQ(run.snapshot->mesh().faces().size(), 6u);
    EXPECT_EQ(c_.posts.load(), 1);
}

TEST_F(Warming, WithoutKeepingTheMeshIsFreedAndTheHandlesStay) {
    AnalysisRun run;
    run.snapshot = std::make_unique<MeshSnapshot>(live_, true);
    run.index_only = true;
    warm_snapshot_caches(run, c_.make());
    EXPECT_TRUE(run.handles.spatial_index);
    EXPECT_FALSE(run.handles.position_sets);  // the index alone
    EXPECT_EQ(run.snapshot->mesh().faces().size(), 0u);
    EXPECT_EQ(c_.posts.load(), 1);
}

TEST_F(Warming, ASealedSnapshotBuildsNothingAndIsFreed) {
    AnalysisRun run;
    run.snapshot = std::make_unique<MeshSnapshot>(live_, true);
    run.keep_mesh = true;
    live_.add_vertex({5, 5, 5});  // an edit after the snapshot seals it
    ASSERT_TRUE(run.snapshot->was_sealed());
    warm_snapshot_caches(run, c_.make());
    EXPECT_FALSE(run.handles.spatial_index);
    EXPECT_EQ(run.snapshot->mesh().faces().size(), 0u);
    EXPECT_EQ(c_.posts.load(), 1);
}

TEST_F(Warming, ClosingTheWindowLeavesTheCancelledFlagAndEmptyHandles) {
    AnalysisRun run;
    run.snapshot = std::make_unique<MeshSnapshot>(live_, true);
    run.keep_mesh = true;
    c_.stop_after = 0;
    warm_snapshot_caches(run, c_.make());
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.handles.spatial_index);
    EXPECT_EQ(run.handles.face_count, 0u);
    EXPECT_EQ(run.snapshot->mesh().faces().size(), 0u);
    EXPECT_EQ(c_.posts.load(), 1);
}

TEST(IdleWorkers, ClosingTheRegistryStopsAndJoinsBothBodies) {
    // A large mesh so that the bodies are still at work when the registry closes.
    Mesh live;
    for (int i = 0; i < 40; ++i)
        test::add_box(live, {float(i) * 2, 0, 0}, {float(i) * 2 + 1, 1, 1});
    live.link_shared_edges();
    auto slot = std::make_unique<SpareMeshSlot>();
    auto run = std::make_unique<AnalysisRun>();
    run->snapshot = std::make_unique<MeshSnapshot>(live, true);
    std::atomic<int> posts{0};
    {
        WorkerRegistry registry;
        WorkerControls controls;
        controls.shutting_down = [&registry] { return registry.cancel_requested(); };
        controls.post = [&posts] { posts.fetch_add(1); };
        ASSERT_TRUE(registry.start("spare mesh", platform::ThreadPriority::Lowest, [&] {
            prepare_spare_mesh({2000000, 1000000, true}, *slot, controls);
        }));
        ASSERT_TRUE(registry.start("warm caches", platform::ThreadPriority::Lowest,
                                   [&] { warm_snapshot_caches(*run, controls); }));
        registry.cancel_and_join_all();
        EXPECT_EQ(registry.running(), 0u);
    }
    // Each body answered once, whether it finished or stopped.
    EXPECT_EQ(posts.load(), 2);
    if (run->cancelled) {
        EXPECT_FALSE(run->handles.spatial_index);
    }
}

}  // namespace
}  // namespace zelkor
