// Safe points: registration, cancellation and holding of background workers.
#include "core/foundation/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace bg = zelkor::background;

namespace {

// Every test leaves the calling thread unregistered and the hold released.
class BackgroundTest : public ::testing::Test {
  protected:
    // The tests run on one thread and share the hold flag, so a registration and a hold left
    // behind by one test would make a later checkpoint wait with nobody to release it. Both calls
    // also run after tests that have already left or released.
    void TearDown() override {
        bg::leave_worker();
        bg::set_held(false);
    }
};

bool always_cancel(void*) {
    return true;
}
bool never_cancel(void*) {
    return false;
}
// The context must point to a live std::atomic<bool> at each safe point. It is atomic because
// another thread sets it while the held worker keeps testing it.
bool flag_cancel(void* ctx) {
    return static_cast<std::atomic<bool>*>(ctx)->load();
}

struct CountingPredicate {
    int calls = 0;
    int release_on_call = 0;  // which call clears the hold flag (0: none)
};

// The count rises before it is compared, so release_on_call counts from 1. The answer stays false
// even on the releasing call, so a wait that ends here ended through the hold flag and not through
// cancellation.
bool counting_cancel(void* ctx) {
    auto* p = static_cast<CountingPredicate*>(ctx);
    ++p->calls;
    if (p->release_on_call != 0 && p->calls == p->release_on_call) bg::set_held(false);
    return false;
}

}  // namespace

TEST_F(BackgroundTest, UnregisteredThreadPassesAtOnceEvenWhenHeld) {
    bg::set_held(true);
    // Hold counts are compared with a reading taken inside the test, so waits counted by earlier
    // tests do not matter.
    const auto before = bg::hold_count();
    EXPECT_FALSE(bg::is_worker());
    EXPECT_NO_THROW(bg::checkpoint());
    EXPECT_EQ(bg::hold_count(), before);
}

TEST_F(BackgroundTest, EnterAndLeaveSetAndClearTheRecordOfThisThreadOnly) {
    int context = 0;
    bg::enter_worker(true, never_cancel, &context);
    // The reference is kept across leave_worker, so the checks at the end see the same record
    // being cleared, not a fresh one.
    const bg::WorkerRecord& r = bg::worker_record();
    EXPECT_TRUE(r.is_worker);
    EXPECT_TRUE(r.may_hold);
    EXPECT_EQ(r.cancel, &never_cancel);
    EXPECT_EQ(r.context, &context);
    EXPECT_TRUE(bg::is_worker());

    // Starts as true so that a false must have come from the new thread. The join orders that
    // write before the read, so a plain bool is enough.
    bool other_is_worker = true;
    std::thread([&] { other_is_worker = bg::is_worker(); }).join();
    EXPECT_FALSE(other_is_worker);

    bg::leave_worker();
    EXPECT_FALSE(r.is_worker);
    EXPECT_FALSE(r.may_hold);
    EXPECT_EQ(r.cancel, nullptr);
    EXPECT_EQ(r.context, nullptr);
}

TEST_F(BackgroundTest, CancelPredicateDecidesAtEverySafePoint) {
    struct Case {
        bool may_hold;
        bool held;
        bg::CancelPredicate cancel;
        bool throws;
    };
    // No row combines may_hold and held with a predicate that stays false or is null: on this
    // single thread nothing would release the hold and the checkpoint would not return.
    const Case cases[] = {
        {false, false, always_cancel, true},
        {false, true, always_cancel, true},  // never held, still cancelled
        {true, false, always_cancel, true},
        {true, true, always_cancel, true},   // cancellation wins before any wait
        {false, true, never_cancel, false},  // may not hold: passes although held
        {true, false, never_cancel, false},
        {true, false, nullptr, false},
        {false, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "may_hold=" << c.may_hold << " held=" << c.held
                                          << " cancel=" << (c.cancel == always_cancel));
        bg::enter_worker(c.may_hold, c.cancel, nullptr);
        bg::set_held(c.held);
        const auto before = bg::hold_count();
        if (c.throws) {
            EXPECT_THROW(bg::checkpoint(), bg::Cancelled);
        } else {
            EXPECT_NO_THROW(bg::checkpoint());
        }
        EXPECT_EQ(bg::hold_count(), before);
        bg::leave_worker();
        bg::set_held(false);
    }
}

TEST_F(BackgroundTest, HeldWorkerWaitsUntilTheHoldIsReleased) {
    bg::set_held(true);
    bg::enter_worker(true, never_cancel, nullptr);
    const auto before = bg::hold_count();
    std::atomic<bool> released{false};
    // The clock starts before the releasing thread exists, so the 40 ms it
    // sleeps all fall inside the measured wait, however the threads run.
    const auto start = std::chrono::steady_clock::now();
    std::thread ui([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // Set before the hold is released, so a checkpoint that returns because of the release
        // finds it true.
        released = true;
        bg::set_held(false);
    });
    EXPECT_NO_THROW(bg::checkpoint());
    // Read before the join, since after it the flag is true no matter when the wait ended.
    const bool released_at_return = released.load();
    const auto waited = std::chrono::steady_clock::now() - start;
    ui.join();
    EXPECT_TRUE(released_at_return) << "the wait ended before the hold was released";
    EXPECT_GE(waited, std::chrono::milliseconds(40));
    // The whole wait adds one to the count, however often the flag was polled during the 40 ms.
    EXPECT_EQ(bg::hold_count(), before + 1);
}

TEST_F(BackgroundTest, HeldWorkerWithoutPredicateWaitsForTheRelease) {
    bg::set_held(true);
    bg::enter_worker(true, nullptr, nullptr);
    std::atomic<bool> released{false};
    std::thread ui([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released = true;
        bg::set_held(false);
    });
    EXPECT_NO_THROW(bg::checkpoint());
    ui.join();
    EXPECT_TRUE(released.load());
}

TEST_F(BackgroundTest, HeldWorkerIsCancelledWhenItsPredicateTurnsTrue) {
    std::atomic<bool> stop{false};
    bg::set_held(true);
    bg::enter_worker(true, flag_cancel, &stop);
    const auto before = bg::hold_count();
    std::thread ui([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;  // the hold stays set: only the predicate ends the wait
    });
    EXPECT_THROW(bg::checkpoint(), bg::Cancelled);
    ui.join();
    EXPECT_TRUE(bg::is_held());
    // The wait was counted although it ended in an exception, and the hold flag above is still
    // set: cancelling one worker does not release the others.
    EXPECT_EQ(bg::hold_count(), before + 1);
}

TEST_F(BackgroundTest, ReleasedHoldReturnsWithoutAFurtherPredicateTest) {
    // Call 1 is the entry test; call 2 follows the first 5 ms sleep and
    // releases the hold. The wait must then end without a third call.
    CountingPredicate pred;
    pred.release_on_call = 2;
    bg::set_held(true);
    bg::enter_worker(true, counting_cancel, &pred);
    EXPECT_NO_THROW(bg::checkpoint());
    EXPECT_EQ(pred.calls, 2);
    EXPECT_FALSE(bg::is_held());
}

TEST_F(BackgroundTest, HoldCountCountsWaitsOfAllWorkers) {
    bg::set_held(true);
    const auto before = bg::hold_count();
    constexpr int kWorkers = 4;
    std::atomic<int> waiting{0};
    std::thread workers[kWorkers];
    for (auto& t : workers) {
        t = std::thread([&] {
            // Each thread registers itself, because the worker record belongs to the calling
            // thread.
            bg::enter_worker(true, nullptr, nullptr);
            ++waiting;
            bg::checkpoint();
            bg::leave_worker();
        });
    }
    // A worker raises waiting before it reaches the checkpoint, so that counter alone does not
    // show that it is held. Releasing before hold_count has risen by four could let a late worker
    // pass without a wait and leave the final count short.
    while (waiting.load() < kWorkers || bg::hold_count() < before + kWorkers)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bg::set_held(false);
    for (auto& t : workers) t.join();
    EXPECT_EQ(bg::hold_count(), before + kWorkers);
}
