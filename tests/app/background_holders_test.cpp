// The window's snapshot and undo-group holders and the background analysis' cancel test:
// what each holder frees or closes, and when an analysis stops at its safe point.
#include "app/services/background_holders.h"

#include <gtest/gtest.h>

#include "app/chrome/solid_cache.h"
#include "core/commands/command.h"
#include "core/foundation/background.h"
#include "support/box_mesh.h"

using namespace zelkor;

namespace {

Mesh boxes(int count) {
    Mesh m;
    for (int i = 0; i < count; ++i) zelkor::test::add_box(m, {2.0f * i, 0, 0}, {2.0f * i + 1, 1, 1});
    return m;
}

// A command that only counts its runs.
struct CountingCommand : Command {
    explicit CountingCommand(int& runs) : runs(runs) {}
    std::string label() const override { return "Count"; }
    void redo() override { ++runs; }
    void undo() override { --runs; }
    bool is_noop() const override { return false; }
    int& runs;
};

}  // namespace

TEST(SnapshotHolder, ResetDestroysThePreviousSnapshotSoTheLiveMeshIsFreeOfIt) {
    Mesh live = boxes(3);
    const std::uint64_t faces = live.count_alive_faces();
    {
        SnapshotHolder holder;
        EXPECT_FALSE(holder);
        holder.reset(std::make_unique<MeshSnapshot>(live, false));
        MeshSnapshot* first = holder.get();
        ASSERT_NE(first, nullptr);
        holder.reset(std::make_unique<MeshSnapshot>(live, false));
        EXPECT_NE(holder.get(), nullptr);
        // The held snapshot still sees the mesh as it was when taken, after an edit.
        ASSERT_TRUE(live.erase_face(0));
        holder->complete();
        EXPECT_EQ(holder->mesh().count_alive_faces(), faces);
        holder.reset();
        EXPECT_FALSE(holder);
        holder.reset(std::make_unique<MeshSnapshot>(live, true));
    }
    // The holder's end detached its snapshot: edits of the live mesh touch nothing freed.
    ASSERT_TRUE(live.erase_face(1));
    zelkor::test::add_box(live, {10, 0, 0}, {11, 1, 1});
    EXPECT_EQ(live.count_alive_faces(), faces - 2 + 6);
}

TEST(GroupScopeHolder, TheHeldGroupIsEndedOnceOnEveryWayOut) {
    struct Case {
        const char* name;
        bool replace;           // a second record replaces the first
        bool closed_by_caller;  // the caller ended the group itself and cleared the flag
    };
    const Case cases[] = {{"the holder's end", false, false},
                          {"replaced by a new record", true, false},
                          {"already closed by the caller", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHistory history;
        int runs = 0;
        history.begin_group("Outer");
        {
            GroupScopeHolder holder;
            holder.reset(std::make_unique<CommandGroupScope>(history, "Union"));
            history.execute(std::make_unique<CountingCommand>(runs));
            history.execute(std::make_unique<CountingCommand>(runs));
            EXPECT_EQ(history.open_group_count(), 2u);
            if (c.closed_by_caller) {
                holder.get()->active = false;
                history.end_group();
            }
            if (c.replace) {
                holder.reset(std::make_unique<CommandGroupScope>(history, "Trim"));
                EXPECT_EQ(history.open_group_count(), 2u);  // the first ended, the second open
                history.execute(std::make_unique<CountingCommand>(runs));
            }
        }
        // Only the outer group is left open: nothing ended it twice.
        EXPECT_EQ(history.open_group_count(), 1u);
        history.end_group();
        EXPECT_EQ(history.size(), 1u);
        history.undo();
        EXPECT_EQ(runs, 0);
    }
}

TEST(AnalysisCancel, ClosingOrAWriteUnderASealingSnapshotStopsTheAnalysis) {
    struct Case {
        const char* name;
        bool sealing;
        bool write;
        int shutdown;  // -1: no flag
        bool cancel;
    };
    const Case cases[] = {
        {"quiet", true, false, 0, false},         {"no flag", true, false, -1, false},
        {"closing", true, false, 1, true},        {"written under a seal", true, true, 0, true},
        {"written, not sealing", false, true, 0, false}, {"closing, not sealing", false, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh live = boxes(2);
        MeshSnapshot snapshot(live, c.sealing);
        if (c.write) {
            ASSERT_TRUE(live.erase_face(0));
        }
        std::atomic<int> flag{c.shutdown < 0 ? 0 : c.shutdown};
        EXPECT_EQ(analysis_cancel_requested(snapshot, c.shutdown < 0 ? nullptr : &flag), c.cancel);
    }
}

TEST(AnalysisCancel, TheSolidAnalysisStopsAtItsSafePointWhenTheWindowCloses) {
    for (const int closing : {0, 1}) {
        SCOPED_TRACE(closing);
        SolidInfoCache cache;
        SolidAnalysisJob job;
        std::atomic<int> flag{0};
        job.shutdown = &flag;
        std::function<void()> held;
        Mesh big = boxes(700);  // past the background threshold
        EXPECT_FALSE(cached_solid_info(cache, job, big, [&held](std::function<void()> body) {
            held = std::move(body);
            return true;
        }));
        ASSERT_TRUE(held);
        flag.store(closing);
        held();
        // The body's registration is gone again: this thread is no worker.
        EXPECT_FALSE(background::worker_record().is_worker);
        std::lock_guard<std::mutex> lock(job.mutex);
        EXPECT_TRUE(job.done);
        EXPECT_EQ(job.is_solid, closing == 0);  // a stopped analysis leaves no result
    }
}
