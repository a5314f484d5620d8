// Loop drivers: chunk ranges, serial order and safe points on a background worker, and
// the two-pass ascending gather.
#include "core/mesh/parallel_ranges.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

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

}  // namespace
}  // namespace zelkor
