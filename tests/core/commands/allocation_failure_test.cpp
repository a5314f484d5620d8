// Edits under a failed allocation: the allocation that fails is swept over every N (sampled
// outside the address-sanitizer build) of a journaled edit, of its undo and redo, and of the
// first runs of the copy-and-keep and appended-ranges schemes. Each run either completes
// with the full result or leaves the mesh as it was, and the journal usable.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "command_harness.h"
#include "core/commands/undo_state.h"
#include "support/failing_new.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using testing::sweep_allocation_failures;
using testing::sweep_stride;
using testing_fixtures::same_elements;

// A free square with a guide, a curve and a dimension-free annotation set, so the
// auxiliary state is copied too.
void build_base(Mesh& mesh) {
    const auto a = mesh.add_vertex({0, 0, 0});
    const auto b = mesh.add_vertex({1, 0, 0});
    const auto c = mesh.add_vertex({1, 1, 0});
    const auto d = mesh.add_vertex({0, 1, 0});
    mesh.add_quad(a, b, c, d);
    mesh.add_guide({0, 0, 0}, {1, 0, 0}, 0);
    mesh.add_curve({{0, 0, 0}, {2, 0, 0}}, false);
}

// Forty push-pulls of the newest top face: the arrays grow through several 64-record
// blocks and existing records are rewritten on the way.
bool forty_pulls(Mesh& mesh) {
    std::uint32_t face = 0;
    for (int i = 0; i < 40; ++i) {
        const auto top = mesh.push_pull(face, 0.25f);
        if (!top) return false;
        face = *top;
    }
    mesh.add_curve({{0, 0, 1}, {2, 0, 1}}, false);
    return true;
}

void expect_mesh(const Mesh& actual, const Mesh& expected, std::uint64_t n, const char* what) {
    ASSERT_TRUE(same_elements(actual, expected)) << what << " at allocation " << n;
    testing::expect_same_annotations(actual, expected);
}

Mesh edited_copy(const std::function<bool(Mesh&)>& edit) {
    Mesh mesh;
    build_base(mesh);
    EXPECT_TRUE(edit(mesh));
    return mesh;
}

TEST(AllocationFailure, JournaledFirstRunCompletesOrLeavesMeshAsBefore) {
    Mesh before;
    build_base(before);
    const Mesh after = edited_copy(forty_pulls);
    Mesh mesh;
    MeshEditJournal journal;
    std::uint64_t failures = 0;
    const std::uint64_t total = sweep_allocation_failures(
        [&] {
            mesh = Mesh();
            build_base(mesh);
            journal.~MeshEditJournal();
            new (&journal) MeshEditJournal();
        },
        [&] { journal_first_run(journal, mesh, [&] { return forty_pulls(mesh); }); },
        [&](const testing::AllocationSweepRun& run) {
            EXPECT_EQ(journal.attached_mesh(), nullptr) << run.n;
            EXPECT_FALSE(mesh.vertices().has_logs() || mesh.half_edges().has_logs() ||
                         mesh.edges().has_logs() || mesh.faces().has_logs() ||
                         mesh.corner_uvs().has_logs())
                << "a log stayed linked at allocation " << run.n;
            if (run.threw) {
                ++failures;
                EXPECT_FALSE(journal.recorded());
                expect_mesh(mesh, before, run.n, "after the failed run");
                // The same journal records the next edit (a log left linked would loop).
                ASSERT_TRUE(journal_first_run(journal, mesh, [&] { return forty_pulls(mesh); }));
                expect_mesh(mesh, after, run.n, "after the repeated run");
            } else {
                expect_mesh(mesh, after, run.n, "after the completed run");
            }
            ASSERT_TRUE(journal.recorded());
            journal.undo(mesh);
            expect_mesh(mesh, before, run.n, "after undo");
            journal.redo(mesh);
            expect_mesh(mesh, after, run.n, "after redo");
        },
        sweep_stride(23));
    EXPECT_GT(total, 100u);
    EXPECT_GT(failures, 30u);

}

TEST(AllocationFailure, JournalUndoAndRedoCompleteOrChangeNothing) {
    Mesh before;
    build_base(before);
    const Mesh after = edited_copy(forty_pulls);
    for (const bool undoing : {true, false}) {
        SCOPED_TRACE(undoing ? "undo" : "redo");
        Mesh mesh;
        MeshEditJournal journal;
        const std::uint64_t total = sweep_allocation_failures(
            [&] {
                mesh = Mesh();
                build_base(mesh);
                journal.~MeshEditJournal();
                new (&journal) MeshEditJournal();
                journal_first_run(journal, mesh, [&] { return forty_pulls(mesh); });
                if (!undoing) journal.undo(mesh);
                // Room the replay would otherwise have from the edit itself.
                mesh.vertices().raw_records().shrink_to_fit();
            },
            [&] { undoing ? journal.undo(mesh) : journal.redo(mesh); },
            [&](const testing::AllocationSweepRun& run) {
                const Mesh& start = undoing ? after : before;
                const Mesh& end = undoing ? before : after;
                expect_mesh(mesh, run.threw ? start : end, run.n, "after the replay");
                undoing ? journal.redo(mesh) : journal.undo(mesh);
                expect_mesh(mesh, start, run.n, "after the replay back");
            });
        EXPECT_GT(total, 2u);
    }
}

TEST(AllocationFailure, CopyAndKeepFirstRunCompletesOrLeavesMeshAsBefore) {
    Mesh before;
    build_base(before);
    const Mesh after = edited_copy(forty_pulls);
    Mesh mesh;
    std::unique_ptr<CopyAndKeepState> state;
    const std::uint64_t total = sweep_allocation_failures(
        [&] {
            mesh = Mesh();
            build_base(mesh);
            state = std::make_unique<CopyAndKeepState>();
        },
        [&] { state->first_run(mesh, [&] { return forty_pulls(mesh); }); },
        [&](const testing::AllocationSweepRun& run) {
            EXPECT_EQ(state->executed, !run.threw) << run.n;
            expect_mesh(mesh, run.threw ? before : after, run.n, "after the first run");
            if (!state->executed) return;
            state->undo(mesh);
            expect_mesh(mesh, before, run.n, "after undo");
            state->redo(mesh);
            expect_mesh(mesh, after, run.n, "after redo");
        },
        sweep_stride(5));
    EXPECT_GT(total, 100u);
}

// Appends a strip of triangles sharing edges with the base and relinks them.
bool append_strip(Mesh& mesh) {
    std::uint32_t prev_a = 1, prev_b = 2;
    for (int i = 0; i < 30; ++i) {
        const auto v = mesh.add_vertex({2.0f + 0.1f * i, 0.5f, 0});
        if (!mesh.add_triangle(prev_a, v, prev_b)) return false;
        prev_a = prev_b;
        prev_b = v;
    }
    mesh.link_shared_edges();
    return true;
}

TEST(AllocationFailure, AppendedRangesFirstRunCompletesOrKillsWhatItAdded) {
    Mesh before;
    build_base(before);
    const Mesh after = edited_copy(append_strip);
    Mesh mesh;
    std::unique_ptr<LinkedAppendLog> log;
    std::uint64_t failures = 0;
    const std::uint64_t total = sweep_allocation_failures(
        [&] {
            mesh = Mesh();
            build_base(mesh);
            log = std::make_unique<LinkedAppendLog>();
        },
        [&] { log->first_run(mesh, [&] { return append_strip(mesh); }); },
        [&](const testing::AllocationSweepRun& run) {
            EXPECT_EQ(log->executed, !run.threw) << run.n;
            if (run.threw) {
                ++failures;
                SCOPED_TRACE("allocation " + std::to_string(run.n));
                testing::expect_restored(mesh, before, testing::UndoCompare::KeepSlots);
                return;
            }
            expect_mesh(mesh, after, run.n, "after the first run");
            log->undo(mesh);
            testing::expect_restored(mesh, before, testing::UndoCompare::KeepSlots);
            log->replay(mesh);
            expect_mesh(mesh, after, run.n, "after redo");
        },
        1);
    EXPECT_GT(total, 30u);
    EXPECT_GT(failures, 10u);
}

}  // namespace
}  // namespace zelkor
