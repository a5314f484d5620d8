// Loop drivers: chunk ranges, serial order and safe points on a background worker, the
// two-pass ascending gather, and the word claims of the tables that chunks fill together.
#include "core/mesh/parallel_ranges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zelkor {
namespace {

struct Call {
    std::uint64_t first, last, chunk;
    bool operator==(const Call&) const = default;
};

// Runs f on a registered worker that counts its safe points.
template <class F>
std::uint64_t on_worker(F&& f) {
    static thread_local std::uint64_t checks;
    std::uint64_t result = 0;
    std::thread t([&] {
        checks = 0;
        background::enter_worker(
            false,
            [](void*) {
                ++checks;
                return false;
            },
            nullptr);
        f();
        background::leave_worker();
        result = checks;
    });
    t.join();
    return result;
}

TEST(ParallelRangesTest, WorkerRunsChunksInOrderWithOneSafePointEach) {
    std::vector<Call> calls;
    const std::uint64_t checks = on_worker([&] {
        parallel_chunks_yielding(10, 4, [&](std::uint64_t a, std::uint64_t b, std::uint64_t k) {
            calls.push_back({a, b, k});
        });
    });
    EXPECT_EQ(calls, (std::vector<Call>{{0, 4, 0}, {4, 8, 1}, {8, 10, 2}}));
    EXPECT_EQ(checks, 3u);
}

TEST(ParallelRangesTest, WorkerSmallAndEmptyLoopsPassOneSafePoint) {
    std::vector<Call> calls;
    auto body = [&](std::uint64_t a, std::uint64_t b, std::uint64_t k) {
        calls.push_back({a, b, k});
    };
    EXPECT_EQ(on_worker([&] { parallel_chunks_yielding(0, 4, body); }), 1u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(on_worker([&] { parallel_chunks_yielding(4, 4, body); }), 1u);
    EXPECT_EQ(calls, (std::vector<Call>{{0, 4, 0}}));
}

TEST(ParallelRangesTest, PoolCoversEveryItemOnce) {
    std::vector<std::uint8_t> seen(100000, 0);
    parallel_chunks_yielding(seen.size(), 4096,
                             [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                 for (std::uint64_t i = a; i < b; ++i) ++seen[i];
                             });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 100000);
    std::mutex mu;
    std::vector<std::uint64_t> starts;
    parallel_ranges_yielding(range_starts(10000, 4096), [&](std::uint64_t s) {
        std::lock_guard<std::mutex> lock(mu);
        starts.push_back(s);
    });
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 4096, 8192}));
    std::vector<std::uint64_t> ordered;
    const std::uint64_t checks = on_worker([&] {
        parallel_ranges_yielding(range_starts(10000, 4096),
                                 [&](std::uint64_t s) { ordered.push_back(s); });
    });
    EXPECT_EQ(ordered, (std::vector<std::uint64_t>{0, 4096, 8192}));
    EXPECT_EQ(checks, 3u);
}

TEST(ParallelRangesTest, GatherIdsAscending) {
    std::vector<std::uint32_t> out{1, 2};
    gather_ids_parallel(0, out, [](std::uint32_t) { return true; });
    EXPECT_TRUE(out.empty());
    gather_ids_parallel(5, out, [](std::uint32_t) { return true; });
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    const std::uint64_t n = 300000;
    gather_ids_parallel(n, out, [](std::uint32_t i) { return i % 7 == 3; });
    std::vector<std::uint32_t> expect;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i % 7 == 3) expect.push_back(i);
    }
    EXPECT_EQ(out, expect);
    std::vector<std::uint32_t> serial;
    on_worker([&] { gather_ids_parallel(n, serial, [](std::uint32_t i) { return i % 7 == 3; }); });
    EXPECT_EQ(serial, expect);
}

// claim_word sets the word only when it holds the expected value, and otherwise reports the
// value it holds, in its plain form and its atomic form alike (for 32- and 64-bit words).
TEST(ParallelRangesTest, ClaimWordSetsOnlyAnExpectedWordAndReportsTheOther) {
    struct Case {
        std::uint64_t word, expected, desired;
        bool claimed;
        std::uint64_t word_after, expected_after;
    };
    const Case cases[] = {
        {0, 0, 7, true, 7, 0},   // a free word is taken
        {5, 0, 7, false, 5, 5},  // a taken word stays and is reported
        {5, 5, 9, true, 9, 5},   // an expected non-zero word is replaced
        {0, 3, 7, false, 0, 0},  // a free word that was not expected stays free
        {~0ull, 0, 1, false, ~0ull, ~0ull},
    };
    for (const Case& c : cases) {
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.word << " " << c.expected << " " << alone);
            std::uint64_t word = c.word, expected = c.expected;
            EXPECT_EQ(claim_word(word, expected, c.desired, alone), c.claimed);
            EXPECT_EQ(word, c.word_after);
            EXPECT_EQ(expected, c.expected_after);
            auto narrow = static_cast<std::uint32_t>(c.word);
            auto narrow_expected = static_cast<std::uint32_t>(c.expected);
            EXPECT_EQ(
                claim_word(narrow, narrow_expected, static_cast<std::uint32_t>(c.desired), alone),
                c.claimed);
            EXPECT_EQ(narrow, static_cast<std::uint32_t>(c.word_after));
            EXPECT_EQ(narrow_expected, static_cast<std::uint32_t>(c.expected_after));
        }
    }
}

// Of threads claiming one free word, exactly one wins; every other one learns the winner.
TEST(ParallelRangesTest, ClaimWordHasOneWinnerAmongThreads) {
    for (int round = 0; round < 20; ++round) {
        std::uint32_t word = 0;
        std::vector<std::uint32_t> seen(8, 0);
        std::vector<int> won(8, 0);
        std::vector<std::thread> threads;
        for (std::uint32_t t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                std::uint32_t expected = 0;
                won[t] = claim_word(word, expected, t + 1, false) ? 1 : 0;
                seen[t] = expected;
            });
        }
        for (std::thread& t : threads) t.join();
        int winners = 0;
        for (std::uint32_t t = 0; t < 8; ++t) {
            winners += won[t];
            if (!won[t]) {
                EXPECT_EQ(seen[t], word);
            }
        }
        EXPECT_EQ(winners, 1);
        EXPECT_NE(word, 0u);
    }
}

}  // namespace
}  // namespace zelkor
