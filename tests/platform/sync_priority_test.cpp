/*
 * Exercises the manual-reset event, the priority setters and the process start-time parser.
 * Threads hand data to each other through atomics and events: a worker publishes its id, the main
 * thread changes that worker's priority and then sets an event, and the worker reads its nice
 * value after that. Threads set to the lowest level are short-lived ones, because an ordinary user
 * may not be able to raise the priority again.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/event.h"
#include "platform/priority.h"
#include "platform/process_info.h"

using namespace zelkor::platform;

TEST(ManualResetEvent, StaysSetUntilResetAndLateWaitersReturnAtOnce) {
    ManualResetEvent e;
    EXPECT_FALSE(e.is_set());
    e.set();
    EXPECT_TRUE(e.is_set());
    e.wait();  // returns at once
    e.wait();
    e.reset();
    EXPECT_FALSE(e.is_set());
}

TEST(ManualResetEvent, WaitAnyGivesTheFirstSetEvent) {
    ManualResetEvent a, b, c;
    b.set();
    c.set();
    // Both b and c are set, and the lowest index wins, so the answer is 1 and not 2.
    EXPECT_EQ(wait_any({&a, &b, &c}), 1u);
    // An empty list returns 0 at once instead of blocking.
    EXPECT_EQ(wait_any({}), 0u);
}

TEST(ManualResetEvent, WaitAnyWakesWhenAnotherThreadSets) {
    ManualResetEvent loaded, ready;
    std::thread t([&] { ready.set(); });
    EXPECT_EQ(wait_any({&loaded, &ready}), 1u);
    t.join();
    std::thread t2([&] { loaded.set(); });
    t2.join();
    // ready is still set from the first half, so two events are set and index 0 wins.
    EXPECT_EQ(wait_any({&loaded, &ready}), 0u);
}

TEST(ManualResetEvent, ManyWaitersAllWake) {
    ManualResetEvent go;
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) waiters.emplace_back([&] {
        // Nothing sets this event, so a result of 1 shows that go woke the waiter.
        ManualResetEvent never;
        if (wait_any({&never, &go}) == 1) ++woke;
    });
    go.set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woke.load(), 4);
}

TEST(Priority, LevelsMapToNiceOffsets) {
    EXPECT_EQ(nice_offset(ProcessPriority::Normal), 0);
    EXPECT_EQ(nice_offset(ProcessPriority::AboveNormal), -5);
    EXPECT_EQ(nice_offset(ThreadPriority::Normal), 0);
    EXPECT_EQ(nice_offset(ThreadPriority::BelowNormal), 5);
    EXPECT_EQ(nice_offset(ThreadPriority::Lowest), 10);
}

TEST(Priority, ARefusedRaiseKeepsTheRequestedLevel) {
    // Whether or not the system grants it (an ordinary user may not raise),
    // the bookkeeping records the request.
    set_process_priority(ProcessPriority::AboveNormal);
    EXPECT_EQ(requested_process_priority(), ProcessPriority::AboveNormal);
    EXPECT_TRUE(set_process_priority(ProcessPriority::Normal));
    EXPECT_EQ(requested_process_priority(), ProcessPriority::Normal);
    std::thread t([] { EXPECT_TRUE(set_current_thread_priority(ThreadPriority::Lowest)); });
    t.join();
}

TEST(Priority, AnotherThreadsPriorityIsSetByItsId) {
    std::atomic<long> id{0};
    ManualResetEvent set, done;
    int seen = -100;
    std::thread t([&] {
        // 0 stands for not yet published; the main thread spins until this store.
        id.store(current_thread_id());
        set.wait();
        errno = 0;
        seen = getpriority(PRIO_PROCESS, static_cast<id_t>(current_thread_id()));
        done.set();
    });
    while (id.load() == 0) std::this_thread::yield();
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, 0);
    // Lowering is always allowed; the thread sees its own nice value move.
    EXPECT_TRUE(set_thread_priority(id.load(), ThreadPriority::Lowest));
    set.set();
    done.wait();
    t.join();
    // Nice values stop at 19: a base of 0 gives 10, a base of 12 gives 19.
    EXPECT_EQ(seen, std::min(base + 10, 19));
    EXPECT_FALSE(set_thread_priority(0, ThreadPriority::Normal));
    EXPECT_FALSE(set_thread_priority(-1, ThreadPriority::Normal));
}

TEST(ProcessInfo, StartTicksAreField22AfterTheCommandName) {
    const char* stat =
        "1234 (my prog) S 1 1234 1234 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 987654 1000 10";
    // The state letter after the closing parenthesis is field 3, which makes 987654 field 22.
    EXPECT_EQ(parse_stat_start_ticks(stat).value(), 987654u);
    // A name with ") " inside: the last ')' ends it.
    const char* tricky = "7 (a) b) R 1 7 7 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 42 0 0";
    EXPECT_EQ(parse_stat_start_ticks(tricky).value(), 42u);
    // This line ends at field 5, long before the start time.
    EXPECT_FALSE(parse_stat_start_ticks("12 (x) S 1 2").has_value());
    EXPECT_FALSE(parse_stat_start_ticks("no parens").has_value());
    EXPECT_FALSE(parse_stat_start_ticks(nullptr).has_value());
    const auto age = process_age_ms();
    ASSERT_TRUE(age.has_value());
    EXPECT_GE(*age, 0.0);
}
