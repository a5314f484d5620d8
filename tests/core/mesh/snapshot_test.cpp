// Mesh snapshots: the completed copy is the mesh as it was when the snapshot was taken,
// whatever the writer does meanwhile (chunk states, preserved chunks, growth, destruction of
// the live mesh), sealing snapshots go stale on the first write, and a writer and a worker
// running at once agree (these tests also run under ThreadSanitizer).
#include "core/mesh/snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "core/foundation/background.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::same_elements;

using testing_fixtures::make_cubes;

std::vector<std::uint8_t> states(const ArraySnapshot<Vertex>& s) {
    std::vector<std::uint8_t> out;
    for (std::uint64_t k = 0; k < s.chunk_count; ++k) out.push_back(s.chunk_states[k].load());
    return out;
}

TEST(MeshSnapshot, UnwrittenMeshIsCopiedFromTheLiveArrays) {
    Mesh live = make_cubes(30);  // 240 vertices: 4 chunks
    MeshSnapshot snap(live, false);
    EXPECT_TRUE(snap.mesh().vertices().empty());  // nothing copied on the writer's side
    EXPECT_EQ(snap.mesh().curves().size(), 1u);   // the small parts are copied at once
    EXPECT_EQ(snap.mesh().guides().size(), 1u);
    EXPECT_EQ(snap.mesh().valid_uv_count(), 1u);
    EXPECT_TRUE(snap.mesh().layer_bits() == live.layer_bits());
    EXPECT_EQ(snap.mesh().caches().spatial_index, live.caches().spatial_index);
    EXPECT_EQ(live.vertices().snapshot_chain(), &snap.vertex_copy());
    snap.complete();
    EXPECT_EQ(states(snap.vertex_copy()), std::vector<std::uint8_t>(4, kChunkCopied));
    EXPECT_EQ(snap.preserved_chunk_count(), 0u);
    EXPECT_FALSE(snap.was_sealed());
    EXPECT_TRUE(same_elements(snap.mesh(), live));
    EXPECT_NE(snap.mesh().serial(), live.serial());
    EXPECT_NE(snap.mesh().revision(), live.revision());
}

TEST(MeshSnapshot, WritesBeforeTheWorkerArePreservedAndAppendsAreNotSeen) {
    Mesh live = make_cubes(30);
    const Mesh before(live);
    MeshSnapshot snap(live, false);
    live.vertices().write(130).x = 99.0f;  // chunk 2
    live.vertices().write(131).y = 98.0f;  // same chunk: nothing more saved
    live.add_vertex({5, 5, 5});            // beyond the snapshot's chunks
    live.faces().write(0).material = 7;
    EXPECT_EQ(states(snap.vertex_copy()),
              (std::vector<std::uint8_t>{kChunkUntouched, kChunkUntouched, kChunkPreserved,
                                         kChunkUntouched}));
    EXPECT_EQ(snap.preserved_chunk_count(), 2u);
    snap.complete();
    EXPECT_TRUE(same_elements(snap.mesh(), before));
    EXPECT_EQ(live.vertices()[130].x, 99.0f);
    // After completion a write finds the chunk copied and saves nothing.
    live.vertices().write(10).x = 1.0f;
    EXPECT_EQ(snap.preserved_chunk_count(), 2u);
    EXPECT_EQ(snap.mesh().vertices()[10].x, before.vertices()[10].x);
}

TEST(MeshSnapshot, GrowthAndDestructionOfTheLiveMeshKeepTheCopyWhole) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "live mesh destroyed" : "live mesh grown");
        auto live = std::make_unique<Mesh>(make_cubes(30));
        const Mesh before(*live);
        MeshSnapshot snap(*live, false);
        if (destroy) {
            live.reset();
        } else {
            // Appending past the capacity moves the storage: every chunk is saved first.
            live->vertices().reserve(live->vertices().size());
            for (int i = 0; i < 1000; ++i) live->add_vertex({1, 2, 3});
            for (std::uint64_t k = 0; k < snap.vertex_copy().chunk_count; ++k) {
                EXPECT_EQ(snap.vertex_copy().chunk_states[k].load(), kChunkPreserved);
            }
        }
        snap.complete();
        EXPECT_TRUE(same_elements(snap.mesh(), before));
        snap.detach();  // finds nothing to unlink when the live mesh is gone
    }
}

TEST(MeshSnapshot, SealingSnapshotGoesStaleOnTheFirstWrite) {
    {
        Mesh live = make_cubes(4);
        MeshSnapshot snap(live, true);
        live.edges().write(0).soft = 1;
        EXPECT_TRUE(snap.was_sealed());
        EXPECT_EQ(snap.edge_copy().chunk_states[0].load(), kChunkSealed);
        EXPECT_EQ(snap.preserved_chunk_count(), 0u);  // sealing costs the writer no copy
        snap.complete();
        EXPECT_TRUE(snap.mesh().vertices().empty());
        EXPECT_TRUE(snap.mesh().faces().empty());
    }
    {
        Mesh live = make_cubes(4);
        const Mesh before(live);
        MeshSnapshot snap(live, true);
        snap.complete();
        EXPECT_FALSE(snap.was_sealed());
        live.vertices().write(0).x = 4.0f;  // after completion: stale, copy untouched
        EXPECT_TRUE(snap.was_sealed());
        EXPECT_TRUE(same_elements(snap.mesh(), before));
    }
}

TEST(MeshSnapshot, DetachUnlinksOnlyItselfAndOnlyOnce) {
    Mesh live = make_cubes(2);
    auto a = std::make_unique<MeshSnapshot>(live, false);
    MeshSnapshot b(live, false);
    auto c = std::make_unique<MeshSnapshot>(live, true);
    // Chain: c -> b -> a. Taking the middle one out keeps the others linked.
    b.detach();
    b.detach();
    EXPECT_EQ(live.faces().snapshot_chain(), &c->face_copy());
    EXPECT_EQ(c->face_copy().next, &a->face_copy());
    EXPECT_EQ(b.face_copy().owner, nullptr);
    c.reset();
    EXPECT_EQ(live.faces().snapshot_chain(), &a->face_copy());
    a->detach();
    a.reset();  // destructor after an explicit detach unlinks nothing
    EXPECT_FALSE(live.faces().has_snapshots());
    EXPECT_FALSE(live.corner_uvs().has_snapshots());
}

TEST(MeshSnapshot, EmptyMeshHasNoChunks) {
    Mesh live;
    MeshSnapshot snap(live, false);
    EXPECT_EQ(snap.vertex_copy().chunk_count, 0u);
    const std::uint64_t rev = snap.mesh().revision();
    snap.complete();
    EXPECT_TRUE(snap.mesh().vertices().empty());
    EXPECT_GT(snap.mesh().revision(), rev);
}

TEST(MeshSnapshot, HeadroomIsReservedInTheCopy) {
    Mesh live = make_cubes(10);
    MeshSnapshot snap(live, false);
    snap.reserve_headroom(1 << 16);
    snap.complete();
    EXPECT_GE(snap.mesh().vertices().capacity(), 2 * live.vertices().size());
    EXPECT_GE(snap.mesh().faces().capacity(), 2 * live.faces().size());
    EXPECT_TRUE(same_elements(snap.mesh(), live));
}

bool always_cancel(void*) {
    return true;
}

TEST(MeshSnapshot, CancelledWorkerLeavesTheCopyUnfinished) {
    Mesh live = make_cubes(10);
    const Mesh before(live);
    MeshSnapshot snap(live, false);
    bool cancelled = false;
    std::thread worker([&] {
        background::enter_worker(false, always_cancel, nullptr);
        try {
            snap.complete();
        } catch (background::Cancelled) {
            cancelled = true;
        }
        background::leave_worker();
    });
    worker.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(snap.mesh().vertices().empty());
    EXPECT_TRUE(same_elements(live, before));
}

// Writer and worker at once: the writer edits and grows the live mesh while the worker
// completes; the copy must be the mesh at the moment the snapshot was taken.
TEST(MeshSnapshot, ConcurrentWriterAndWorkerAgree) {
    // Odd rounds also destroy the live mesh while the worker is still copying.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        auto live = std::make_unique<Mesh>(make_cubes(400));  // 3200 vertices, 19200 half-edges
        const Mesh before(*live);
        MeshSnapshot snap(*live, false);
        std::atomic<bool> started{false};
        std::thread worker([&] {
            started.store(true);
            snap.complete();
        });
        while (!started.load()) std::this_thread::yield();
        const std::uint64_t nv = live->vertices().size();
        const std::uint64_t nh = live->half_edges().size();
        for (std::uint64_t i = 0; i < 4000; ++i) {
            const std::uint64_t k = (i * 2654435761u + std::uint64_t(round)) % nv;
            live->vertices().write(k).z += 1.0f;
            live->half_edges().write((k * 7) % nh).alive = 0;
            if (i % 500 == 0) live->add_vertex({float(i), 0, 0});
            if (round % 2 == 1 && i == 100) {
                live.reset();
                break;
            }
        }
        worker.join();
        snap.detach();
        EXPECT_TRUE(same_elements(snap.mesh(), before));
    }
}

TEST(MeshSnapshot, ConcurrentSealingEitherCompletesOrGoesStale) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Mesh live = make_cubes(400);
        const Mesh before(live);
        MeshSnapshot snap(live, true);
        std::atomic<bool> started{false};
        bool cancelled = false;
        std::thread worker([&] {
            background::enter_worker(
                false, [](void* s) { return static_cast<MeshSnapshot*>(s)->was_sealed(); }, &snap);
            started.store(true);
            try {
                snap.complete();
            } catch (background::Cancelled) {
                cancelled = true;
            }
            background::leave_worker();
        });
        while (!started.load()) std::this_thread::yield();
        if (round % 2 == 1) live.faces().write(round).material = 5;
        worker.join();
        snap.detach();
        if (!snap.was_sealed()) {
            EXPECT_FALSE(cancelled);
            EXPECT_TRUE(same_elements(snap.mesh(), before));
        } else {
            EXPECT_EQ(round % 2, 1);
        }
    }
}

}  // namespace
}  // namespace zelkor
