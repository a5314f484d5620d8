// The chunked parallel loop: a bulk per-item pass over 16M items in chunks of
// 32,768 at several thread counts, and the cost of a loop that fits one chunk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/foundation/parallel.h"

namespace {

constexpr std::uint64_t kChunk = 32768;

void BM_ParallelChunksBulk(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    const std::uint64_t n = 16u << 20;
    std::vector<float> in(n), out(n);
    for (std::uint64_t i = 0; i < n; ++i) in[i] = static_cast<float>(i % 1000) * 0.001f;
    zelkor::ParallelThreadLimit limit(threads);
    for (auto _ : state) {
        zelkor::parallel_chunks(n, kChunk,
                                [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                    for (std::uint64_t i = first; i < last; ++i)
                                        out[i] = std::sqrt(in[i] * in[i] + 1.0f);
                                });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ParallelChunksBulk)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A loop of one chunk runs inline: this is the whole overhead of such a call.
void BM_ParallelChunksSingleChunk(benchmark::State& state) {
    std::vector<std::uint32_t> out(1000);
    for (auto _ : state) {
        zelkor::parallel_chunks(out.size(), kChunk,
                                [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                    for (std::uint64_t i = first; i < last; ++i)
                                        out[i] = static_cast<std::uint32_t>(i);
                                });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ParallelChunksSingleChunk);

// Two chunks: the smallest loop that goes through the thread pool.
void BM_ParallelChunksTwoChunks(benchmark::State& state) {
    std::vector<std::uint32_t> out(kChunk + 1);
    for (auto _ : state) {
        zelkor::parallel_chunks(out.size(), kChunk,
                                [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                    for (std::uint64_t i = first; i < last; ++i)
                                        out[i] = static_cast<std::uint32_t>(i);
                                });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ParallelChunksTwoChunks);

}  // namespace
