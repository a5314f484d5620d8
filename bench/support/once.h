// The test command runs every benchmark once (bench/run_once.sh sets ZELKOR_BENCH_ONCE): a
// benchmark's fixed round count, rounds(N), is then one round, and a scene's size,
// scene_size(FULL, SMALL), the small one, so that the run checks each benchmark without
// timing it or building the scene a timed run needs; a benchmark's own shortest time,
// min_time(S), and its repetitions, repeats(N), are then the least Google Benchmark takes.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace zelkor::bench {

inline bool running_once() {
    static const bool once = std::getenv("ZELKOR_BENCH_ONCE") != nullptr;
    return once;
}

inline benchmark::IterationCount rounds(benchmark::IterationCount n) {
    return running_once() ? 1 : n;
}

template <class T>
T scene_size(T full, T small) {
    return running_once() ? small : full;
}

// (Google Benchmark takes no shortest time of zero; any round outlasts a nanosecond.)
inline double min_time(double seconds) { return running_once() ? 1e-9 : seconds; }

inline int repeats(int n) { return running_once() ? 1 : n; }

}  // namespace zelkor::bench
