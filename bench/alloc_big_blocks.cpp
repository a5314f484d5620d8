// Big blocks of the global allocator: a cache hit against a fresh mapping for
// each request, against the C heap, and the cache's locked scan with all 256
// slots in use. This program links the allocator library, as the interactive
// program does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "core/alloc/big_block.h"

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

void touch_first_page(void* p) {
    static_cast<volatile char*>(p)[0] = 1;
}

void BM_BigBlockCacheHit(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0) * MiB);
    zelkor::set_big_block_budget(zelkor::kDefaultBigBlockBudget);
    for (auto _ : state) {
        void* p = zelkor::big_block_alloc(n);
        touch_first_page(p);
        zelkor::big_block_release(
            reinterpret_cast<zelkor::BigBlockHeader*>(static_cast<char*>(p) - 64));
    }
    zelkor::set_big_block_budget(0);
    zelkor::trim_big_blocks(0);
}
BENCHMARK(BM_BigBlockCacheHit)->Arg(1)->Arg(16)->Arg(64);

void BM_BigBlockFreshMapping(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0) * MiB);
    zelkor::set_big_block_budget(0);
    for (auto _ : state) {
        void* p = zelkor::big_block_alloc(n);
        touch_first_page(p);
        zelkor::big_block_release(
            reinterpret_cast<zelkor::BigBlockHeader*>(static_cast<char*>(p) - 64));
    }
}
BENCHMARK(BM_BigBlockFreshMapping)->Arg(1)->Arg(16)->Arg(64);

void BM_CHeapLargeBlock(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0) * MiB);
    for (auto _ : state) {
        void* p = std::malloc(n);
        touch_first_page(p);
        std::free(p);
    }
}
BENCHMARK(BM_CHeapLargeBlock)->Arg(1)->Arg(16)->Arg(64);

// Worst case of the lock: 255 slots in use that do not fit, one that does.
void BM_BigBlockCacheFullScan(benchmark::State& state) {
    zelkor::BigBlockCache cache;
    cache.set_budget(~std::uint64_t{0});
    zelkor::BigBlockList evicted;
    for (int i = 0; i < 255; ++i)
        cache.put(0x10000u * (i + 1), 64 * MiB + 65536u * i, static_cast<std::uint32_t>(i),
                  evicted);
    cache.put(0x9990000, 1 * MiB, 255, evicted);
    std::uint32_t tick = 256;
    for (auto _ : state) {
        const zelkor::BigBlockSlot s = cache.take(1 * MiB);
        cache.put(s.base, s.size, ++tick, evicted);
        benchmark::DoNotOptimize(s.base);
    }
}
BENCHMARK(BM_BigBlockCacheFullScan);

}  // namespace
