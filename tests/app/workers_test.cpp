/*
 * Starts real threads through a worker registry and checks how they end: on their own, by
 * cancellation, while held, when the window closes, and when the owning state is destroyed. The
 * endless workers call background::checkpoint() on every turn, which is their only way out. Those
 * tests first spin on an atomic the worker sets, so the stop meets a body already running.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "app/services/workers.h"
#include "core/foundation/background.h"
#include "shell_fixture.h"

using namespace zelkor;

TEST(WorkerRegistry, FinishedWorkersAreReapedAndNamesKept) {
    WorkerRegistry r;
    std::atomic<int> ran{0};
    ASSERT_TRUE(r.start("one", platform::ThreadPriority::Lowest, [&] { ++ran; }));
    ASSERT_TRUE(r.start("two", platform::ThreadPriority::BelowNormal, [&] { ++ran; }));
    // Nothing waits for the bodies before this, so a count of 2 also requires that an early cancel
    // does not skip a body that has yet to begin.
    r.cancel_and_join_all();
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(r.started_names(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(r.running(), 0u);
    // A closed registry starts nothing more.
    EXPECT_FALSE(r.start("three", platform::ThreadPriority::Normal, [&] { ++ran; }));
}

TEST(WorkerRegistry, CancelStopsWorkersAtTheirSafePoints) {
    WorkerRegistry r;
    std::atomic<bool> started{false};
    std::atomic<bool> finished_normally{false};
    ASSERT_TRUE(r.start("spin", platform::ThreadPriority::Lowest, [&] {
        started = true;
        for (;;) background::checkpoint();  // ends only by cancellation
        finished_normally = true;
    }));
    while (!started) std::this_thread::yield();
    EXPECT_EQ(r.running(), 1u);
    r.cancel_and_join_all();
    EXPECT_FALSE(finished_normally.load());
    EXPECT_EQ(r.running(), 0u);
}

TEST(WorkerRegistry, HeldWorkersAreReleasedToStop) {
    WorkerRegistry r;
    std::atomic<bool> started{false};
    // Set before the start so that the worker meets the hold from its first checkpoint.
    background::set_held(true);
    ASSERT_TRUE(r.start("held", platform::ThreadPriority::Lowest, [&] {
        started = true;
        for (;;) background::checkpoint();
    }));
    while (!started) std::this_thread::yield();
    r.cancel_and_join_all();
    EXPECT_FALSE(background::is_held());
}

class WorkersAtClose : public zelkor::testing::ShellTest {};

TEST_F(WorkersAtClose, ClosingTheWindowJoinsWorkersThatStillRun) {
    const gui::WindowId w = create_main_window();
    // The workers write this local by reference while the registry belongs to the fixture, so they
    // must be joined before the test body returns.
    std::atomic<int> running{0};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(shell_.workers.start("table", platform::ThreadPriority::Lowest, [&] {
            ++running;
            std::vector<int> work(1000, 1);  // reads its own data only
            for (;;) {
                background::checkpoint();
                work[0] += work[1];
            }
        }));
    while (running.load() < 3) std::this_thread::yield();
    backend_.send_message(w, gui::WM_CLOSE, 0, 0);
    EXPECT_FALSE(backend_.is_window(w));
    EXPECT_EQ(shell_.workers.running(), 0u);
    EXPECT_FALSE(shell_.workers.start("late", platform::ThreadPriority::Normal, [] {}));
}

TEST_F(WorkersAtClose, AnOwnerGoingAwayJoinsItsWorkers) {
    // Declared outside the block so that it outlives the worker that writes to it.
    std::atomic<bool> started{false};
    {
        ShellState local;
        ASSERT_TRUE(local.workers.start("spin", platform::ThreadPriority::Lowest, [&] {
            started = true;
            for (;;) background::checkpoint();
        }));
        while (!started) std::this_thread::yield();
    }  // destroyed with the worker running: cancelled and joined, nothing left behind
    // Reaching this line is the check, as a join that never returned would hang at the brace
    // above.
    SUCCEED();
}
