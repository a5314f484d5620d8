// The block cache behind large element arrays: size classes, reuse within the budget,
// release by budget, trim and shortage, records over reused storage, and injected
// allocation failures reaching cached and fresh blocks alike.
#include "core/mesh/record_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>

#include "core/mesh/record_storage.h"
#include "core/mesh/records.h"
#include "support/failing_new.h"

namespace zelkor {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// Each test runs on its own budget over an empty cache and leaves the default behind.
class RecordBlocks : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = record_block_budget();
        trim_record_blocks(0);
        set_record_block_budget(64 * kMiB);
    }
    void TearDown() override {
        trim_record_blocks(0);
        set_record_block_budget(saved_);
    }

  private:
    std::uint64_t saved_ = 0;
};

// Records making an array of about BYTES bytes.
template <class T>
std::size_t records_for(std::uint64_t bytes) {
    return static_cast<std::size_t>(bytes / sizeof(T));
}

TEST_F(RecordBlocks, SizeClassesRoundToASixteenthOfThePowerOfTwo) {
    const struct {
        std::uint64_t bytes, size;
    } cases[] = {
        {0, 65536},
        {1, 65536},
        {65536, 65536},
        {65537, 131072},
        {kMiB, kMiB},
        {kMiB + 1, kMiB + 65536},
        {17 * kMiB, 17 * kMiB},
        {17 * kMiB + 1, 18 * kMiB},
        {(std::uint64_t(1) << 40) + 1, (std::uint64_t(1) << 40) + (std::uint64_t(1) << 36)},
        {std::numeric_limits<std::uint64_t>::max(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(record_block_size(c.bytes), c.size) << c.bytes;
}

TEST_F(RecordBlocks, ReleasedArraysWaitForTheNextArrayOfTheirClass) {
    const std::size_t n = records_for<HalfEdge>(3 * kMiB);
    const std::uint64_t block = record_block_size(n * sizeof(HalfEdge));
    {
        RecordVector<HalfEdge> a(n);
        EXPECT_EQ(cached_record_block_bytes(), 0u);
    }
    EXPECT_EQ(cached_record_block_bytes(), block);
    {
        // Small arrays and other classes leave the cached block alone.
        RecordVector<HalfEdge> small(records_for<HalfEdge>(kMiB / 2));
        RecordVector<HalfEdge> other(records_for<HalfEdge>(6 * kMiB));
        EXPECT_EQ(cached_record_block_bytes(), block);
        // A slightly shorter array of the same class takes it.
        RecordVector<HalfEdge> same(n - 100);
        EXPECT_EQ(cached_record_block_bytes(), 0u);
    }
    // Both large ones are back; the small one went to the heap.
    EXPECT_EQ(cached_record_block_bytes(),
              block + record_block_size(records_for<HalfEdge>(6 * kMiB) * sizeof(HalfEdge)));
    const std::uint64_t held = cached_record_block_bytes();
    EXPECT_EQ(trim_record_blocks(0), held);
    EXPECT_EQ(cached_record_block_bytes(), 0u);
}

TEST_F(RecordBlocks, TheBudgetBoundsWhatIsKept) {
    const std::size_t n = records_for<Edge>(4 * kMiB);
    const std::uint64_t block = record_block_size(n * sizeof(Edge));
    set_record_block_budget(block + block / 2);
    { RecordVector<Edge> a(n); }
    { RecordVector<Edge> b(n); }  // took a's block and gave it back
    EXPECT_EQ(cached_record_block_bytes(), block);
    {
        RecordVector<Edge> c(n);
        RecordVector<Edge> d(n);
    }
    // The second release pushed the oldest block out.
    EXPECT_EQ(cached_record_block_bytes(), block);
    { RecordVector<Edge> too_big(2 * n); }  // larger than the whole budget: not kept
    EXPECT_EQ(cached_record_block_bytes(), block);
    set_record_block_budget(0);  // off: everything goes back at once
    EXPECT_EQ(cached_record_block_bytes(), 0u);
    { RecordVector<Edge> e(n); }
    EXPECT_EQ(cached_record_block_bytes(), 0u);
    set_record_block_budget(64 * kMiB);
    { RecordVector<Edge> f(n); }
    EXPECT_EQ(trim_record_blocks(kRecordBlockIdleMs), 0u);  // not idle yet
    EXPECT_EQ(trim_record_blocks(0), block);
    EXPECT_EQ(cached_record_block_bytes(), 0u);
}

// Scratch room takes the smallest cached block that holds it and is at most twice its class,
// and otherwise a fresh block of its class; given back with the size it was given, the block
// is cached again whole.
TEST_F(RecordBlocks, ScratchRoomTakesTheSmallestCachedBlockWithinTwiceItsClass) {
    const std::uint64_t cached[] = {3 * kMiB, 5 * kMiB, 9 * kMiB};
    const struct {
        std::uint64_t bytes;
        std::uint64_t size;  // the block given
        bool reused;
    } cases[] = {
        {3 * kMiB, 3 * kMiB, true},           // its own class
        {2 * kMiB, 3 * kMiB, true},           // the smallest that holds it
        {3 * kMiB + 1, 5 * kMiB, true},       // 3 MiB is too small, 9 MiB not the smallest
        {5 * kMiB, 5 * kMiB, true},
        {6 * kMiB, 9 * kMiB, true},
        {kMiB, record_block_size(kMiB), false},   // every cached block is over twice its class
        {10 * kMiB, 10 * kMiB, false},            // none holds it
    };
    for (const auto& c : cases) {
        trim_record_blocks(0);
        for (const std::uint64_t s : cached) {
            detail::give_record_block_of_size(::operator new(s), s);
        }
        const std::uint64_t before = cached_record_block_bytes();
        ASSERT_EQ(before, 17 * kMiB);
        std::uint64_t size = 0;
        void* p = detail::take_record_block_at_least(c.bytes, size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(size, c.size) << c.bytes;
        EXPECT_EQ(cached_record_block_bytes(), c.reused ? before - c.size : before) << c.bytes;
        std::memset(p, 0x5A, c.bytes);  // the whole request is there to be written
        detail::give_record_block_of_size(p, size);
        EXPECT_EQ(cached_record_block_bytes(), c.reused ? before : before + c.size) << c.bytes;
    }
}

// Growth over a reused block gives what growth over fresh memory gives: value-initialised
// records for ordinary growth, whatever the block held before.
TEST_F(RecordBlocks, ReusedBlocksGiveTheRecordsOfFreshOnes) {
    const std::size_t n = records_for<Face>(2 * kMiB);
    {
        RecordVector<Face> soiled(n);
        std::memset(static_cast<void*>(soiled.data()), 0xA5, n * sizeof(Face));
    }
    ASSERT_GT(cached_record_block_bytes(), 0u);
    RecordVector<Face> reused;
    reused.resize(n);
    EXPECT_EQ(cached_record_block_bytes(), 0u);  // it landed on the soiled block
    const std::vector<Face> fresh(n);
    EXPECT_EQ(std::memcmp(reused.data(), fresh.data(), n * sizeof(Face)), 0);
}

// A cached block is only handed out after operator new agreed to one more allocation, so
// an injected failure fails a reused block as it fails a fresh one, at the same count; a
// failed fresh allocation gives the cache's blocks back.
TEST_F(RecordBlocks, InjectedFailuresReachCachedAndFreshBlocks) {
    const std::size_t n = records_for<Vertex>(2 * kMiB);
    const std::uint64_t block = record_block_size(n * sizeof(Vertex));
    const struct {
        const char* what;
        std::size_t records;
        std::uint64_t cached_after;
    } cases[] = {
        {"cached block", n, block},  // the refused block stays cached
        {"fresh block", 4 * n, 0},   // shortage: the cache is emptied
    };
    for (const auto& c : cases) {
        trim_record_blocks(0);
        { RecordVector<Vertex> warm(n); }
        ASSERT_EQ(cached_record_block_bytes(), block) << c.what;
        testing::fail_allocation_at(1);
        bool threw = false;
        try {
            RecordVector<Vertex> v(c.records);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_EQ(testing::stop_failing_allocations(), 1u) << c.what;
        EXPECT_TRUE(threw) << c.what;
        EXPECT_EQ(cached_record_block_bytes(), c.cached_after) << c.what;
        // Unarmed, each allocation asks operator new once, hit or miss.
        testing::fail_allocation_at(1000);
        { RecordVector<Vertex> v(c.records); }
        EXPECT_EQ(testing::stop_failing_allocations(), 1u) << c.what;
    }
}

}  // namespace
}  // namespace zelkor
