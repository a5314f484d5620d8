// The main of every benchmark program: Google Benchmark's own steps, then the scenes the
// benchmarks made are ended before the program's statics (see scene.h).
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/support/scene.h"

namespace zelkor::bench {
namespace {

std::vector<std::function<void()>>& ends() {
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

void at_end_of_run(std::function<void()> end) { ends().push_back(std::move(end)); }

void end_run() {
    auto& list = ends();
    while (!list.empty()) {
        std::function<void()> end = std::move(list.back());
        list.pop_back();
        end();
    }
}

}  // namespace zelkor::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zelkor::bench::end_run();
    return 0;
}
