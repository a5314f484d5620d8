// The big-block cache's bookkeeping on its own: best fit, eviction order,
// wrapping ticks and idle trimming, over fake block addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/alloc/big_block.h"

using zelkor::BigBlockCache;
using zelkor::BigBlockList;
using zelkor::BigBlockSlot;

namespace {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB;

struct Block {
    std::uintptr_t base;
    std::uint64_t size;
    std::uint32_t tick;
};

// Fills a cache with a big enough budget, slot i holding blocks[i].
void fill(BigBlockCache& cache, const std::vector<Block>& blocks, std::uint64_t budget = 1 << 30) {
    cache.set_budget(budget);
    for (const Block& b : blocks) {
        BigBlockList evicted;
        ASSERT_TRUE(cache.put(b.base, b.size, b.tick, evicted));
        // An eviction here would break the match between slot i and blocks[i] that the tests on
        // slot order rely on.
        ASSERT_EQ(evicted.count, 0);
    }
}

std::vector<std::uintptr_t> bases(const BigBlockCache& cache) {
    std::vector<std::uintptr_t> out;
    for (int i = 0; i < cache.count(); ++i) out.push_back(cache.slot(i).base);
    return out;
}

std::vector<std::uintptr_t> bases(const BigBlockList& list) {
    std::vector<std::uintptr_t> out;
    for (int i = 0; i < list.count; ++i) out.push_back(list.blocks[i].base);
    return out;
}

}  // namespace

TEST(BigBlockSize, RoundsRequestPlusHeaderUpTo64KiB) {
    struct Case {
        std::uint64_t n, size;
    };
    // A block needs 64 bytes beyond the request, rounded up to a multiple of 65536: 524288 becomes
    // 524352, a little over eight units, hence nine. The last row is the smallest request that
    // wraps: 2^64 - 65599 + 64 + 65535 is exactly 2^64, which is 0 in 64 bits.
    const Case cases[] = {
        {524288, 589824},  // nine 64 KiB units
        {65536 - 64, 65536},
        {65536 - 63, 131072},
        {1048576 - 64, 1048576},
        {0xFFFFFFFFFFFFFFFFull, 0},  // would wrap: refused
        {0xFFFFFFFFFFFFFFFFull - 65598, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(zelkor::big_block_size(c.n), c.size) << c.n;
}

TEST(BigBlockCacheTake, BestFitWithinTwiceTheBlockSize) {
    const std::uint64_t S = 589824;  // the block of a 512 KiB request
    struct Case {
        const char* what;
        std::vector<Block> cached;
        std::uintptr_t taken;  // 0: nothing fits
    };
    // S is nine units of 64 KiB, so the upper limit is 18 units, 1179648 bytes; 1245184 is 19
    // units and misses by one. The 512 KiB block matches the request but has no room for the extra
    // 64 bytes.
    const Case cases[] = {
        {"larger block within twice", {{0x10000, 1 * MiB, 1}}, 0x10000},
        {"more than twice", {{0x10000, 1245184, 1}}, 0},
        {"exactly the size", {{0x10000, S, 1}}, 0x10000},
        {"exactly twice", {{0x10000, 2 * S, 1}}, 0x10000},
        {"smaller block", {{0x10000, 512 * KiB, 1}}, 0},
        {"smallest fitting wins", {{0x10000, 1 * MiB, 1}, {0x20000, 640 * KiB, 2}}, 0x20000},
        {"equal sizes: lowest slot",
         {{0x10000, 1 * MiB, 1}, {0x20000, 704 * KiB, 2}, {0x30000, 704 * KiB, 3}},
         0x20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BigBlockCache cache;
        fill(cache, c.cached);
        const std::uint64_t before = cache.cached_bytes();
        const BigBlockSlot got = cache.take(S);
        EXPECT_EQ(got.base, c.taken);
        EXPECT_EQ(cache.count(), static_cast<int>(c.cached.size()) - (c.taken ? 1 : 0));
        // On a miss this holds only if the returned slot has size 0 as well as base 0.
        EXPECT_EQ(cache.cached_bytes(), before - got.size);
    }
}

TEST(BigBlockCacheTake, LastSlotMovesIntoTheTakenPlace) {
    BigBlockCache cache;
    fill(cache, {{0x10000, 4 * MiB, 1},
                 {0x20000, 1 * MiB, 2},
                 {0x30000, 8 * MiB, 3},
                 {0x40000, 16 * MiB, 4}});
    // Slot order is not kept: the hole at slot 1 is filled with the last slot, 0x40000. Position
    // therefore says nothing about age, and eviction has to go by tick.
    EXPECT_EQ(cache.take(1 * MiB).base, 0x20000u);
    EXPECT_EQ(bases(cache), (std::vector<std::uintptr_t>{0x10000, 0x40000, 0x30000}));
}

TEST(BigBlockCachePut, RefusesWhenOffOrTheBlockExceedsTheBudget) {
    struct Case {
        std::uint64_t budget, size;
        bool cached;
    };
    const Case cases[] = {
        {0, 1 * MiB, false},
        {1 * MiB - 1, 1 * MiB, false},  // refused even with an empty cache
        {1 * MiB, 1 * MiB, true},
    };
    for (const Case& c : cases) {
        BigBlockCache cache;
        cache.set_budget(c.budget);
        BigBlockList evicted;
        EXPECT_EQ(cache.put(0x10000, c.size, 7, evicted), c.cached);
        EXPECT_EQ(evicted.count, 0);
        EXPECT_EQ(cache.count(), c.cached ? 1 : 0);
        EXPECT_EQ(cache.cached_bytes(), c.cached ? c.size : 0);
    }
}

TEST(BigBlockCachePut, EvictsOldestUntilTheBlockFitsTheBudget) {
    BigBlockCache cache;
    fill(cache, {{0x10000, 1 * MiB, 30}, {0x20000, 1 * MiB, 10}, {0x30000, 1 * MiB, 20}}, 3 * MiB);
    BigBlockList evicted;
    // The budget of 3 MiB is full, so 2 MiB more needs two blocks out: ticks 10 and 20 go, 30
    // stays. Removing slot 1 moves 0x30000 there, removing that frees the slot again, and the new
    // block lands in it.
    ASSERT_TRUE(cache.put(0x40000, 2 * MiB, 40, evicted));
    EXPECT_EQ(bases(evicted), (std::vector<std::uintptr_t>{0x20000, 0x30000}));
    EXPECT_EQ(cache.cached_bytes(), 3 * MiB);
    EXPECT_EQ(bases(cache), (std::vector<std::uintptr_t>{0x10000, 0x40000}));
    EXPECT_EQ(cache.slot(1).tick, 40u);
}

TEST(BigBlockCachePut, EvictionOrderFollowsWrappingTicksThenSlotIndex) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> ticks;
        std::uintptr_t first_evicted;
    };
    // From 0xFFFFFFF0 to 0x5 is 0x15 steps forward, so the former is older despite its larger
    // value. In the first row tick 50 lies after the put's own tick, 0x20 or 32; an unsigned age
    // of 32 - 50 would be huge and pick the wrong block.
    const Case cases[] = {
        {"plain order", {50, 20, 30}, 0x20000},
        {"equal ticks: lowest slot", {50, 20, 20}, 0x20000},
        {"before the wrap is older", {0x10, 0xFFFFFFF0u, 0x5}, 0x20000},
        {"all after the wrap", {0x5, 0x10, 0x3}, 0x30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BigBlockCache cache;
        std::vector<Block> blocks;
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            blocks.push_back({0x10000 * (i + 1), 1 * MiB, c.ticks[i]});
        fill(cache, blocks, 3 * MiB);
        BigBlockList evicted;
        ASSERT_TRUE(cache.put(0x90000, 1 * MiB, 0x20, evicted));
        EXPECT_EQ(bases(evicted), std::vector<std::uintptr_t>{c.first_evicted});
    }
}

TEST(BigBlockCachePut, FullSlotsEvictTheOldestEvenUnderBudget) {
    BigBlockCache cache;
    std::vector<Block> blocks;
    // Ticks fall as the slot number rises, so the oldest block sits in slot 255 with 1000 - 255 =
    // 745. The budget of 1024 MiB leaves ample room, so the slot count alone forces the eviction.
    for (int i = 0; i < BigBlockCache::kSlots; ++i)
        blocks.push_back({0x10000u * (i + 1), 1 * MiB, static_cast<std::uint32_t>(1000 - i)});
    fill(cache, blocks, 1024 * MiB);
    ASSERT_EQ(cache.count(), 256);
    BigBlockList evicted;
    ASSERT_TRUE(cache.put(0x9990000, 1 * MiB, 2000, evicted));
    EXPECT_EQ(bases(evicted), std::vector<std::uintptr_t>{0x10000u * 256});  // tick 745
    EXPECT_EQ(cache.count(), 256);
    EXPECT_EQ(cache.cached_bytes(), 256 * MiB);
}

TEST(BigBlockCachePut, LoweredBudgetEvictsOnlyAtTheNextPut) {
    BigBlockCache cache;
    fill(cache, {{0x10000, 1 * MiB, 1}, {0x20000, 1 * MiB, 2}, {0x30000, 1 * MiB, 3}}, 3 * MiB);
    // set_budget has no list through which to hand back evicted blocks, so the cache stays over
    // budget for now. With 1 MiB allowed, the next block fits only after all three old ones go.
    cache.set_budget(1 * MiB);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.cached_bytes(), 3 * MiB);
    BigBlockList evicted;
    ASSERT_TRUE(cache.put(0x40000, 1 * MiB, 4, evicted));
    EXPECT_EQ(bases(evicted), (std::vector<std::uintptr_t>{0x10000, 0x20000, 0x30000}));
    EXPECT_EQ(bases(cache), std::vector<std::uintptr_t>{0x40000});
}

TEST(BigBlockCacheTrim, RemovesBlocksIdleLongerThanTheLimit) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> ticks;
        std::uint32_t now, idle;
        std::vector<std::uintptr_t> kept;
    };
    // Age is now minus tick modulo 2^32 and must exceed the limit: 400 - 100 = 300 stays, 400 - 99
    // = 301 goes. Across the wrap, 0x100 - 0xFFFFFF00 is 0x200 and goes, while 0x100 - 0xFFFFFFF0
    // is 0x110 and stays. In the second row, removing slot 0 brings tick 3 into it, so a loop that
    // moved on at once would miss that block.
    const Case cases[] = {
        {"age must exceed the limit", {100, 99, 101}, 400, 300, {0x10000, 0x30000}},
        {"moved-in slot is examined too", {1, 500, 2, 3}, 600, 100, {0x20000}},
        {"age across the wrap", {0xFFFFFF00u, 0xFFFFFFF0u}, 0x100, 0x1FF, {0x20000}},
        {"nothing idle", {10, 20}, 20, 10, {0x10000, 0x20000}},
        {"zero idle keeps only this tick", {5, 6}, 6, 0, {0x20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BigBlockCache cache;
        std::vector<Block> blocks;
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            blocks.push_back({0x10000 * (i + 1), (i + 1) * MiB, c.ticks[i]});
        fill(cache, blocks);
        std::uint64_t expected_bytes = 0;
        for (const Block& b : blocks) {
            bool kept = false;
            for (auto k : c.kept) kept |= k == b.base;
            if (!kept) expected_bytes += b.size;
        }
        BigBlockList removed;
        EXPECT_EQ(cache.trim(c.now, c.idle, removed), expected_bytes);
        EXPECT_EQ(removed.count, static_cast<int>(blocks.size() - c.kept.size()));
        auto left = bases(cache);
        // Removals can reorder the slots, so the bases are sorted to match kept, which is listed
        // in ascending order.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.kept);
    }
}
