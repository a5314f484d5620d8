// Snapshots under a failed allocation: the failing allocation is swept over taking a
// preserving snapshot, writing to several blocks of the live mesh and completing the copy.
// A failure never leaves a chunk claimed ("saving"), so later writes and the completion
// finish, and the completed copy is the mesh as it was when the snapshot was taken.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "core/mesh/snapshot.h"
#include "support/failing_new.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::make_cubes;
using testing_fixtures::same_elements;

// One write in every block of the vertex and face arrays.
void write_every_block(Mesh& m) {
    for (std::uint64_t i = 0; i < m.vertices().size(); i += kBlockSize) {
        m.vertices().write(i).set_position({-1, -1, -1});
    }
    for (std::uint64_t i = 0; i < m.faces().size(); i += kBlockSize) {
        m.faces().write(i).visible = 0;
    }
}

TEST(SnapshotAllocationFailure, EveryRunFinishesWithTheMeshAsItWas) {
    const Mesh original = make_cubes(40);  // 320 vertices: five chunks
    Mesh written = original;
    write_every_block(written);
    Mesh live;
    std::unique_ptr<MeshSnapshot> snap;
    bool completing = false;
    std::uint64_t failures = 0;
    const std::uint64_t total = testing::sweep_allocation_failures(
        [&] {
            snap.reset();
            live = original;
            completing = false;
        },
        [&] {
            snap = std::make_unique<MeshSnapshot>(live, false);
            write_every_block(live);
            completing = true;
            snap->complete();
        },
        [&](const testing::AllocationSweepRun& run) {
            if (run.threw) ++failures;
            if (!run.threw) {
                ASSERT_TRUE(same_elements(snap->mesh(), original));
                snap.reset();
            } else if (snap && completing) {
                // A failed completion is given up (the worker reports it); the writer goes
                // on without waiting for a chunk that nobody will release.
                write_every_block(live);
                snap.reset();
            } else if (snap) {
                // The writes that remain and the completion must finish (no chunk left
                // claimed), and the copy holds the mesh of the moment it was taken.
                write_every_block(live);
                snap->complete();
                ASSERT_TRUE(same_elements(snap->mesh(), original)) << "allocation " << run.n;
                snap.reset();
            } else {
                EXPECT_TRUE(run.threw);
                EXPECT_FALSE(live.vertices().has_snapshots() || live.faces().has_snapshots() ||
                             live.half_edges().has_snapshots() ||
                             live.edges().has_snapshots() || live.corner_uvs().has_snapshots())
                    << "a half-built snapshot stayed linked at allocation " << run.n;
                write_every_block(live);
            }
            ASSERT_TRUE(same_elements(live, written)) << "allocation " << run.n;
        });
    EXPECT_GT(total, 10u);
    EXPECT_GT(failures, 10u);
}

}  // namespace
}  // namespace zelkor
