// The chunked parallel loop: chunk ranges, inline single chunks, coverage, and
// identical results for any thread count; the parallel sort and for-each, and the
// thread cap.
#include "core/foundation/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using zelkor::parallel_chunks;
using zelkor::ParallelThreadLimit;

namespace {

using Call = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

// Runs the loop and returns its calls sorted by chunk number.
std::vector<Call> record_calls(std::uint64_t n, std::uint64_t c) {
    std::mutex m;
    std::vector<Call> calls;
    parallel_chunks(n, c, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        std::lock_guard<std::mutex> lock(m);
        calls.emplace_back(first, last, k);
    });
    std::sort(calls.begin(), calls.end(),
              [](const Call& a, const Call& b) { return std::get<2>(a) < std::get<2>(b); });
    return calls;
}

}  // namespace

TEST(ParallelChunks, ChunkRangesFollowSizeAndCount) {
    struct Case {
        std::uint64_t n, c;
        std::vector<Call> expected;
    };
    const Case cases[] = {
        {0, 4, {}},
        {1, 4, {{0, 1, 0}}},
        {4, 4, {{0, 4, 0}}},
        {5, 4, {{0, 4, 0}, {4, 5, 1}}},
        {8, 4, {{0, 4, 0}, {4, 8, 1}}},
        {10, 3, {{0, 3, 0}, {3, 6, 1}, {6, 9, 2}, {9, 10, 3}}},
        {3, 1, {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}}},
        {7, 0, {{0, 7, 0}}},  // a zero chunk size never divides by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " c=" << c.c);
        EXPECT_EQ(record_calls(c.n, c.c), c.expected);
    }
}

TEST(ParallelChunks, SingleChunkRunsOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    for (std::uint64_t n : {std::uint64_t{1}, std::uint64_t{32768}}) {
        int calls = 0;
        std::thread::id ran_on;
        parallel_chunks(n, 32768, [&](std::uint64_t, std::uint64_t, std::uint64_t) {
            ++calls;
            ran_on = std::this_thread::get_id();
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(ran_on, caller);
    }
}

TEST(ParallelChunks, EveryItemIsCoveredExactlyOnce) {
    const std::uint64_t n = 1'000'003, c = 4096;
    std::vector<std::atomic<int>> hits(n);
    std::vector<std::atomic<int>> chunk_runs(n / c + 1);
    parallel_chunks(n, c, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        ASSERT_LT(first, last);
        ASSERT_EQ(first, k * c);
        chunk_runs[k].fetch_add(1);
        for (std::uint64_t i = first; i < last; ++i) hits[i].fetch_add(1);
    });
    for (std::uint64_t i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << "item " << i;
    for (auto& r : chunk_runs) EXPECT_EQ(r.load(), 1);
}

TEST(ParallelChunks, ResultsAreIdenticalForAnyThreadCount) {
    // Per-chunk partial sums of floats, combined in chunk order afterwards: the
    // bits must not depend on how many threads ran the chunks.
    const std::uint64_t n = 300'001, c = 1000;
    auto run = [&] {
        std::vector<float> partial(n / c + 1, 0.0f);
        parallel_chunks(n, c, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
            float s = 0.0f;
            for (std::uint64_t i = first; i < last; ++i) s += std::sin(static_cast<float>(i));
            partial[k] = s;
        });
        float total = 0.0f;
        for (float p : partial) total += p;
        return std::make_pair(partial, total);
    };
    const auto reference = [&] {
        ParallelThreadLimit serial(1);
        return run();
    }();
    for (std::size_t threads : {2u, 3u, 8u, 64u}) {
        ParallelThreadLimit limit(threads);
        const auto got = run();
        EXPECT_EQ(got.first, reference.first) << threads << " threads";
        EXPECT_EQ(got.second, reference.second) << threads << " threads";
    }
}

TEST(ParallelChunks, ThreadLimitOfOneKeepsEveryChunkOnTheCallingThread) {
    ParallelThreadLimit serial(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex m;
    std::set<std::thread::id> threads;
    parallel_chunks(100'000, 100, [&](std::uint64_t, std::uint64_t, std::uint64_t) {
        std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
    });
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(*threads.begin(), caller);
}

TEST(ParallelChunks, ThreadLimitCapsConcurrency) {
    ParallelThreadLimit limit(2);
    std::atomic<int> running{0}, peak{0};
    parallel_chunks(64, 1, [&](std::uint64_t, std::uint64_t, std::uint64_t) {
        const int now = running.fetch_add(1) + 1;
        int p = peak.load();
        while (now > p && !peak.compare_exchange_weak(p, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running.fetch_sub(1);
    });
    EXPECT_GE(peak.load(), 1);
    EXPECT_LE(peak.load(), 2);
}

TEST(ParallelSort, SortsLikeTheSerialSortForAnyThreadCount) {
    // Pairs of a key with few distinct values and the item's index: the order
    // breaks ties by index, so there is exactly one sorted result.
    using Item = std::pair<std::uint32_t, std::uint32_t>;
    for (std::size_t n : {0u, 1u, 2u, 3u, 7u, 1000u, 100'003u}) {
        std::vector<Item> items(n);
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            items[i] = {state >> 28, static_cast<std::uint32_t>(i)};
        }
        std::vector<Item> expected = items;
        std::sort(expected.begin(), expected.end());
        for (std::size_t threads : {1u, 2u, 3u, 4u, 8u}) {
            SCOPED_TRACE(::testing::Message() << n << " items, " << threads << " threads");
            ParallelThreadLimit limit(threads);
            std::vector<Item> got = items;
            zelkor::parallel_sort(got.begin(), got.end(),
                                  [](const Item& a, const Item& b) { return a < b; });
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(ParallelForEach, VisitsEveryItemExactlyOnce) {
    for (std::size_t threads : {1u, 2u, 8u}) {
        ParallelThreadLimit limit(threads);
        std::vector<std::uint64_t> ids(10'007);
        std::iota(ids.begin(), ids.end(), std::uint64_t{0});
        std::vector<std::atomic<int>> hits(ids.size());
        zelkor::parallel_for_each(ids.begin(), ids.end(), [&](std::uint64_t i) { hits[i]++; });
        for (std::size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ(hits[i].load(), 1) << "item " << i << ", " << threads << " threads";
    }
}

TEST(ParallelThreadCount, FollowsTheSmallestLimitInForce) {
    ParallelThreadLimit outer(3);
    EXPECT_EQ(zelkor::parallel_thread_count(), 3u);
    {
        ParallelThreadLimit inner(2);
        EXPECT_EQ(zelkor::parallel_thread_count(), 2u);
        ParallelThreadLimit wider(6);
        EXPECT_EQ(zelkor::parallel_thread_count(), 2u);
    }
    EXPECT_EQ(zelkor::parallel_thread_count(), 3u);
}

#if defined(ZELKOR_THREAD_SANITIZER)
// The sanitizer build runs the loops on its own workers, which the sanitizer
// sees: each of k chunks waits until all k have started, which ends only when k
// distinct threads hold one chunk each.
TEST(ParallelChunks, SanitizerBuildRunsAsManyThreadsAsTheLimit) {
    for (std::size_t threads : {2u, 4u, 8u}) {
        ParallelThreadLimit limit(threads);
        std::atomic<std::size_t> started{0};
        std::mutex m;
        std::set<std::thread::id> ids;
        parallel_chunks(threads, 1, [&](std::uint64_t, std::uint64_t, std::uint64_t) {
            {
                std::lock_guard<std::mutex> lock(m);
                ids.insert(std::this_thread::get_id());
            }
            started.fetch_add(1);
            while (started.load() < threads) std::this_thread::yield();
        });
        EXPECT_EQ(ids.size(), threads);
    }
}

// A short loop whose chunks take no time still runs on every worker: no worker
// can take the others' chunks before they start, which would hide a race
// between chunks from the sanitizer.
TEST(ParallelChunks, SanitizerBuildGivesEveryWorkerItsShareOfAShortLoop) {
    for (std::size_t threads : {2u, 4u, 8u}) {
        ParallelThreadLimit limit(threads);
        std::vector<std::thread::id> ran_on(1000);
        parallel_chunks(ran_on.size(), 1, [&](std::uint64_t i, std::uint64_t, std::uint64_t) {
            ran_on[i] = std::this_thread::get_id();
        });
        EXPECT_EQ(ran_on[0], std::this_thread::get_id());
        for (std::size_t i = threads; i < ran_on.size(); ++i)
            ASSERT_EQ(ran_on[i], ran_on[i - threads]) << "chunk " << i;
        EXPECT_EQ(std::set<std::thread::id>(ran_on.begin(), ran_on.end()).size(), threads);
    }
}

TEST(ParallelChunks, SanitizerBuildRethrowsAChunksExceptionAfterAllJoined) {
    ParallelThreadLimit limit(4);
    std::atomic<int> running{0};
    EXPECT_THROW(parallel_chunks(64, 1,
                                 [&](std::uint64_t, std::uint64_t, std::uint64_t k) {
                                     running.fetch_add(1);
                                     if (k == 5) {
                                         running.fetch_sub(1);
                                         throw std::runtime_error("chunk 5");
                                     }
                                     running.fetch_sub(1);
                                 }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0);
}
#endif

// A worker that runs out of memory hands the failure to the caller, whatever the thread
// count and whichever loop it is: every loop returns (nothing ends the process), the first
// exception is the one thrown, and the chunks after the failure are skipped.
TEST(ParallelLoops, AWorkersBadAllocReachesTheCallerForAnyThreadCount) {
    for (std::size_t threads : {1u, 2u, 4u, 8u}) {
        ParallelThreadLimit limit(threads);
        std::atomic<std::uint64_t> ran{0};
        EXPECT_THROW(parallel_chunks(10'000, 1,
                                     [&](std::uint64_t, std::uint64_t, std::uint64_t k) {
                                         ran.fetch_add(1);
                                         if (k % 97 == 3) throw std::bad_alloc();
                                     }),
                     std::bad_alloc)
            << threads << " threads";
        EXPECT_LT(ran.load(), 10'000u) << threads << " threads";

        std::vector<std::uint64_t> ids(5'000);
        std::iota(ids.begin(), ids.end(), std::uint64_t{0});
        EXPECT_THROW(zelkor::parallel_for_each(ids.begin(), ids.end(),
                                               [&](std::uint64_t i) {
                                                   if (i == 4'321) throw std::bad_alloc();
                                               }),
                     std::bad_alloc)
            << threads << " threads";

        // The kind of the first failure is kept (not turned into another exception).
        try {
            parallel_chunks(64, 1, [&](std::uint64_t, std::uint64_t, std::uint64_t k) {
                if (k == 7) throw std::length_error("chunk 7");
            });
            ADD_FAILURE() << "no exception, " << threads << " threads";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "chunk 7");
        }
        // A loop after a failed one runs whole.
        std::atomic<std::uint64_t> after{0};
        parallel_chunks(1'000, 10, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            after.fetch_add(b - a);
        });
        EXPECT_EQ(after.load(), 1'000u);
    }
}
