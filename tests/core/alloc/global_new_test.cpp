// The replaced global allocation functions and the process-wide big-block
// cache: heap or block by size, block headers and alignment, reuse, budget,
// trimming, pre-warming with safe points, the start-up budget and threads.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/alloc/big_block.h"
#include "core/foundation/background.h"
#include "platform/env.h"

using namespace zelkor;

namespace {

constexpr std::uint64_t kKiB = 1024, kMiB = 1024 * kKiB;

// The address of P, hidden from the compiler's object tracking: the tests read
// the header in front of a block on purpose, also after it went to the cache.
std::uintptr_t address(const void* p) {
    volatile std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    return a;
}

std::uintptr_t block_start(const void* p) {
    return address(p) - 64;
}

const BigBlockHeader* header_of(const void* p) {
    return reinterpret_cast<const BigBlockHeader*>(block_start(p));
}

// Whether the page at ADDR is still mapped.
bool mapped(std::uintptr_t addr) {
    unsigned char v = 0;
    return ::mincore(reinterpret_cast<void*>(addr), 4096, &v) == 0;
}

// How many pages of [ADDR, ADDR + SIZE) are resident.
std::size_t resident_pages(std::uintptr_t addr, std::uint64_t size) {
    std::vector<unsigned char> v(size / 4096);
    if (::mincore(reinterpret_cast<void*>(addr), size, v.data()) != 0) return 0;
    std::size_t n = 0;
    for (unsigned char c : v) n += c & 1;
    return n;
}

// Each test starts and ends with the process-wide cache off and empty.
class GlobalAllocTest : public ::testing::Test {
  protected:
    void SetUp() override { drain(); }
    void TearDown() override {
        background::leave_worker();
        background::set_held(false);
        drain();
    }
    static void drain() {
        set_big_block_budget(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        trim_big_blocks(0);
        ASSERT_EQ(big_block_cache().count(), 0);
    }
};

}  // namespace

TEST_F(GlobalAllocTest, RequestSizeChoosesHeapOrBigBlock) {
    struct Case {
        std::size_t n;
        bool big;
        std::uint64_t block;
    };
    const Case cases[] = {
        {0, false, 0},
        {1, false, 0},
        {524287, false, 0},
        {524288, true, 589824},
        {1048576 - 64, true, 1048576},
        {1048576 - 63, true, 1114112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        void* p = ::operator new(c.n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(is_big_block_pointer(p), c.big);
        if (c.big) {
            EXPECT_EQ(address(p) & 0xFFFF, 64u);
            EXPECT_EQ(header_of(p)->magic, kBigBlockMagic);
            EXPECT_EQ(header_of(p)->self, block_start(p));
            EXPECT_EQ(header_of(p)->size, c.block);
            std::memset(p, 0xAB, c.n);  // the whole request is usable
        }
        ::operator delete(p);
    }
    int* zero = new int[0];
    EXPECT_NE(zero, nullptr);
    delete[] zero;
}

TEST_F(GlobalAllocTest, BudgetZeroGivesFreedBlocksBackAtOnce) {
    void* p = ::operator new(1 * kMiB);
    const std::uintptr_t start = block_start(p);
    ASSERT_TRUE(mapped(start));
    ::operator delete(p);
    EXPECT_EQ(big_block_cache().count(), 0);
    EXPECT_FALSE(mapped(start));
}

TEST_F(GlobalAllocTest, CachedBlockServesRequestsUpToHalfItsSize) {
    set_big_block_budget(kDefaultBigBlockBudget);
    // A 1 MiB block serves the 589,824-byte block of a 512 KiB request and keeps its size.
    void* big = ::operator new(1 * kMiB - 64);
    const std::uintptr_t big_start = block_start(big);
    ::operator delete(big);
    EXPECT_EQ(header_of(big)->magic, 0u);  // released blocks lose their magic
    ASSERT_EQ(big_block_cache().count(), 1);
    void* reuse = ::operator new(524288);
    EXPECT_EQ(block_start(reuse), big_start);
    EXPECT_EQ(header_of(reuse)->size, 1 * kMiB);
    EXPECT_EQ(big_block_cache().count(), 0);
    ::operator delete(reuse);
    ASSERT_EQ(big_block_cache().count(), 1);
    EXPECT_EQ(big_block_cache().slot(0).size, 1 * kMiB);

    // A block of 1,245,184 bytes is more than twice as large: a fresh block is taken.
    void* reuse2 = ::operator new(524288);  // takes the 1 MiB block again
    void* larger = ::operator new(1245184 - 64);
    const std::uintptr_t larger_start = block_start(larger);
    ::operator delete(larger);
    void* fresh = ::operator new(524288);
    EXPECT_NE(block_start(fresh), larger_start);
    EXPECT_EQ(header_of(fresh)->size, 589824u);
    EXPECT_EQ(big_block_cache().count(), 1);
    ::operator delete(fresh);
    ::operator delete(reuse2);
}

TEST_F(GlobalAllocTest, BlockLargerThanTheBudgetIsNeverCached) {
    set_big_block_budget(1 * kMiB);
    void* p = ::operator new(1 * kMiB);  // its block is 1 MiB + 64 KiB
    const std::uintptr_t start = block_start(p);
    ::operator delete(p);
    EXPECT_EQ(big_block_cache().count(), 0);
    EXPECT_FALSE(mapped(start));
}

TEST_F(GlobalAllocTest, TrimReleasesOnlyIdleBlocks) {
    set_big_block_budget(kDefaultBigBlockBudget);
    void* a = ::operator new(2 * kMiB);
    const std::uintptr_t start = block_start(a);
    const std::uint64_t size = header_of(a)->size;
    ::operator delete(a);
    EXPECT_EQ(trim_big_blocks(kBigBlockIdleTrimMs), 0u);
    EXPECT_EQ(big_block_cache().count(), 1);
    EXPECT_TRUE(mapped(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(trim_big_blocks(1), size);
    EXPECT_EQ(big_block_cache().count(), 0);
    EXPECT_EQ(big_block_cache().cached_bytes(), 0u);
    EXPECT_FALSE(mapped(start));
}

TEST_F(GlobalAllocTest, OnlyAHeaderInFrontMakesABigBlockPointer) {
    void* buf = std::aligned_alloc(65536, 3 * 65536);
    ASSERT_NE(buf, nullptr);
    std::memset(buf, 0, 3 * 65536);
    auto* start = static_cast<char*>(buf) + 65536;
    auto* h = reinterpret_cast<BigBlockHeader*>(start);
    const auto addr = reinterpret_cast<std::uintptr_t>(start);
    struct Case {
        const char* what;
        std::uint64_t magic, self;
        std::size_t offset;
        bool big;
    };
    const Case cases[] = {
        {"magic and self", kBigBlockMagic, addr, 64, true},
        {"no magic", 0, addr, 64, false},
        {"wrong self", kBigBlockMagic, addr + 65536, 64, false},
        {"low bits not 64", kBigBlockMagic, addr, 128, false},
    };
    for (const Case& c : cases) {
        h->magic = c.magic;
        h->self = c.self;
        EXPECT_EQ(is_big_block_pointer(start + c.offset), c.big) << c.what;
    }
    EXPECT_FALSE(is_big_block_pointer(nullptr));
    std::free(buf);
}

namespace {

// Builds a heap pointer whose low 16 bits are 64 (the mark of a big block's
// pointer) and deletes it; 0 when it went to the heap and the heap is sound.
// Run on a new thread of a fresh process, the C heap gives the thread an arena
// of its own that hands out chunks one after another from its top: 48-byte
// requests take 64 bytes each, so after one pad chunk that sets the phase, a
// run of them reaches an address ending in 0x0040 within 1024 steps.
int delete_heap_pointer_with_low_bits_64() {
    constexpr std::size_t kRequest = 48;  // a 64-byte chunk
    constexpr std::uintptr_t kStride = 64;
    std::vector<void*> held;
    held.reserve(4096);
    auto low_bits = [](const void* p) { return address(p) & 0xFFFF; };
    void* first = ::operator new(kRequest);
    held.push_back(first);
    // The next chunk's pointer is one stride on; a pad of 32, 48 or 80 bytes
    // (chunk sizes) puts the run on addresses that are multiples of 64.
    const std::uintptr_t phase = (address(first) + kStride) % kStride;
    if (phase != 0) {
        const std::size_t pad_chunk = phase == 48 ? 80 : kStride - phase;
        held.push_back(::operator new(pad_chunk - 8));
    }
    void* target = nullptr;
    for (int i = 0; i < 2048 && target == nullptr; ++i) {
        void* p = ::operator new(kRequest);
        if (low_bits(p) == kStride) {
            target = p;
        } else {
            held.push_back(p);
        }
    }
    if (target == nullptr) return 2;
    set_big_block_budget(kDefaultBigBlockBudget);
    ::operator delete(target);
    const int cached = big_block_cache().count();
    for (void* p : held) ::operator delete(p);
    void* again = ::operator new(kRequest);  // the heap is still sound
    ::operator delete(again);
    return cached == 0 ? 0 : 3;
}

}  // namespace

TEST_F(GlobalAllocTest, HeapPointerWithLowBits64StillReachesFree) {
    // "threadsafe" runs the case in a freshly started copy of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int result = 1;
            std::thread worker([&result] { result = delete_heap_pointer_with_low_bits_64(); });
            worker.join();
            std::_Exit(result);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GlobalAllocTest, UnservableRequestsThrowOrReturnNull) {
    const std::size_t sizes[] = {std::numeric_limits<std::size_t>::max(),
                                 std::numeric_limits<std::size_t>::max() - 70000,
                                 std::numeric_limits<std::size_t>::max() / 2};
    for (std::size_t n : sizes) {
        EXPECT_THROW(static_cast<void>(::operator new(n)), std::bad_alloc) << n;
        EXPECT_THROW(static_cast<void>(::operator new[](n)), std::bad_alloc) << n;
        EXPECT_EQ(::operator new(n, std::nothrow), nullptr) << n;
        EXPECT_EQ(::operator new[](n, std::nothrow), nullptr) << n;
    }
}

TEST_F(GlobalAllocTest, HeapFailureCallsTheNewHandlerUntilItSucceedsOrThereIsNone) {
    // A child process with a capped address space, so that the heap does fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static void* reserve = std::malloc(32 * kMiB);
            static int calls = 0;
            std::memset(reserve, 1, 32 * kMiB);
            rlimit lim{};
            ::getrlimit(RLIMIT_AS, &lim);
            std::string maps;
            // Cap at what is mapped now plus a little.
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            lim.rlim_cur = static_cast<rlim_t>(pages) * 4096 + 16 * kMiB;
            if (::setrlimit(RLIMIT_AS, &lim) != 0) std::_Exit(3);
            std::set_new_handler([] {
                ++calls;
                std::free(reserve);  // gives the heap room once
                reserve = nullptr;
                std::set_new_handler(nullptr);
            });
            std::vector<void*> kept;
            kept.reserve(200000);
            try {
                for (;;) kept.push_back(::operator new(100000));
            } catch (const std::bad_alloc&) {
                std::_Exit(calls == 1 && reserve == nullptr ? 0 : 2);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GlobalAllocTest, PrewarmFillsTheCacheWithTouchedBlocks) {
    set_big_block_budget(kDefaultBigBlockBudget);
    const std::uint64_t sizes[] = {100, 524287, 524288, 4 * kMiB};
    prewarm_big_blocks(sizes, 4);
    ASSERT_EQ(big_block_cache().count(), 2);
    EXPECT_EQ(big_block_cache().slot(0).size, 589824u);
    const BigBlockSlot big = big_block_cache().slot(1);
    EXPECT_EQ(big.size, big_block_size(4 * kMiB));
    EXPECT_EQ(resident_pages(big.base, big.size), big.size / 4096);

    // With the cache off, the blocks come and go again.
    drain();
    prewarm_big_blocks(sizes, 4);
    EXPECT_EQ(big_block_cache().count(), 0);
}

TEST_F(GlobalAllocTest, CancelledPrewarmGivesBackTheBlockInHand) {
    struct Counter {
        int calls = 0;
        int cancel_at = 0;
    } counter{0, 2};
    auto pred = [](void* ctx) {
        auto* c = static_cast<Counter*>(ctx);
        return ++c->calls >= c->cancel_at;
    };
    set_big_block_budget(kDefaultBigBlockBudget);
    background::enter_worker(true, pred, &counter);
    const std::uint64_t sizes[] = {3 * kMiB, 4 * kMiB};
    // Safe points before the pages at 64 and 1 MiB + 64: the second cancels.
    EXPECT_THROW(prewarm_big_blocks(sizes, 2), background::Cancelled);
    EXPECT_EQ(counter.calls, 2);
    ASSERT_EQ(big_block_cache().count(), 1);
    const BigBlockSlot block = big_block_cache().slot(0);
    EXPECT_EQ(block.size, big_block_size(3 * kMiB));
    EXPECT_EQ(resident_pages(block.base, block.size), 256u);  // the first 1 MiB only

    // Off the worker, no safe point is passed at all.
    drain();
    set_big_block_budget(kDefaultBigBlockBudget);
    background::leave_worker();
    background::set_held(true);
    prewarm_big_blocks(sizes, 2);
    EXPECT_EQ(big_block_cache().count(), 2);
}

TEST_F(GlobalAllocTest, StartUpBudgetFollowsTheBigmemVariable) {
    const auto saved = platform::get_env("ZELKOR_BIGMEM");
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const Case cases[] = {
        {std::nullopt, true},
        {std::string(""), true},
        {std::string("0"), false},
        {std::string("0000000"), false},
        {std::string("00000000"), true},
        {std::string("1"), true},
        {std::string("off"), true},
        {std::string(" 0"), true},
        {"0" + smile + smile + smile, false},       // seven units
        {"0" + smile + smile + smile + "x", true},  // eight: too long for the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        if (c.value)
            platform::set_env("ZELKOR_BIGMEM", *c.value);
        else
            platform::unset_env("ZELKOR_BIGMEM");
        set_big_block_budget(0);
        EXPECT_EQ(init_big_block_budget(), c.on);
        EXPECT_EQ(big_block_cache().budget(), c.on ? kDefaultBigBlockBudget : 0u);
    }
    if (saved)
        platform::set_env("ZELKOR_BIGMEM", *saved);
    else
        platform::unset_env("ZELKOR_BIGMEM");
}

TEST_F(GlobalAllocTest, ManyThreadsAllocateFreeAndTrimSafely) {
    set_big_block_budget(16 * kMiB);
    constexpr int kThreads = 8, kRounds = 300;
    const std::size_t sizes[] = {524288, 700000, 1 * kMiB, 1536 * kKiB, 3 * kMiB, 100, 4000};
    std::atomic<int> bad{0};
    std::atomic<bool> done{false};
    std::thread steward([&] {
        std::uint64_t budgets[] = {16 * kMiB, 4 * kMiB, 0, 64 * kMiB};
        for (int i = 0; !done.load(); ++i) {
            set_big_block_budget(budgets[i % 4]);
            trim_big_blocks(static_cast<std::uint32_t>(i % 3));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937 rng(t);
            std::vector<std::pair<unsigned char*, std::size_t>> live;
            for (int r = 0; r < kRounds; ++r) {
                const std::size_t n = sizes[rng() % std::size(sizes)];
                auto* p = static_cast<unsigned char*>(::operator new(n));
                const auto mark = static_cast<unsigned char>(t * 31 + r);
                p[0] = mark;
                p[n / 2] = mark;
                p[n - 1] = mark;
                live.emplace_back(p, n);
                if (live.size() > 3 || rng() % 2) {
                    auto [q, m] = live.front();
                    live.erase(live.begin());
                    if (q[0] != q[m / 2] || q[0] != q[m - 1]) ++bad;
                    ::operator delete(q);
                }
            }
            for (auto [q, m] : live) {
                if (q[0] != q[m / 2] || q[0] != q[m - 1]) ++bad;
                ::operator delete(q);
            }
        });
    }
    for (auto& w : workers) w.join();
    done = true;
    steward.join();
    EXPECT_EQ(bad.load(), 0);
    const BigBlockCache& cache = big_block_cache();
    std::uint64_t sum = 0;
    for (int i = 0; i < cache.count(); ++i) {
        const BigBlockSlot s = cache.slot(i);
        sum += s.size;
        EXPECT_TRUE(mapped(s.base));
        EXPECT_EQ(s.base % 65536, 0u);
    }
    EXPECT_EQ(sum, cache.cached_bytes());
    EXPECT_LE(cache.count(), BigBlockCache::kSlots);
}
