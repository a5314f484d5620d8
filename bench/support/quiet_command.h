// Runs a console command once per benchmark iteration with its standard output going nowhere;
// a command that fails marks the benchmark as failed, and the first line it printed becomes
// the benchmark's label.
#pragma once
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>

namespace zelkor::bench {

template <typename Run>
void run_quietly(benchmark::State& state, Run run) {
    std::ostringstream sink;
    for (auto _ : state) {
        sink.str("");
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        const int code = run();
        std::cout.rdbuf(old);
        if (code != 0) state.SkipWithError("command failed");
    }
    state.SetLabel(sink.str().substr(0, sink.str().find('\n')));
}

}  // namespace zelkor::bench
