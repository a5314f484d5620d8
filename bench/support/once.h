// The test command runs every benchmark once (bench/run_once.sh sets ZELKOR_BENCH_ONCE): a
// benchmark's fixed round count, rounds(N), is then one round, so that the run checks each
// benchmark without timing it.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace zelkor::bench {

inline benchmark::IterationCount rounds(benchmark::IterationCount n) {
    static const bool once = std::getenv("ZELKOR_BENCH_ONCE") != nullptr;
    return once ? 1 : n;
}

}  // namespace zelkor::bench
