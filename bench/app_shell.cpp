// The shell's per-message cost with the trace off (1e6 mouse moves through the
// class procedure on the headless backend), the list hash over 1e6 ids, and
// start-up to the first paint and to the first idle moment of the real program
// under a display (Xvfb), read from its performance log.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app_state.h"
#include "app/services/gui_services.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "bench/support/once.h"
#include "platform/gui/headless.h"
#include "window_program.h"

namespace {

using namespace zelkor;
using namespace zelkor::gui;

void BM_TracedMouseMovesTraceOff(benchmark::State& state) {
    set_perf_log_for_testing(nullptr);
    HeadlessBackend backend;
    AppState app_state;
    ShellState shell_state;
    ScopedAppState a(app_state);
    ScopedShellState s(shell_state);
    shell_state.backend = &backend;
    const WindowId w = backend.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, false},
                                             traced_window_proc);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(traced_window_proc(w, WM_MOUSEMOVE, 0, make_lparam(i & 1023, i >> 10)));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_msg"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    backend.destroy_window(w);
}
BENCHMARK(BM_TracedMouseMovesTraceOff)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ListHash(benchmark::State& state) {
    std::vector<std::uint32_t> ids(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::uint32_t>(i * 2654435761u);
    for (auto _ : state) benchmark::DoNotOptimize(hash_u32_list(0, ids));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListHash)->Arg(4096)->Arg(1000000);

// Milliseconds after the process start of the first paint's end and of the
// first idle moment, from the start-up line.
bool startup_figures(const std::string& log, double& paint_end, double& idle) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(" startup idle ");
        if (at == std::string::npos) continue;
        idle = std::strtod(line.c_str() + at + 14, nullptr);
        const auto p = line.find(" paint0_end ");
        paint_end = p == std::string::npos ? -1 : std::strtod(line.c_str() + p + 12, nullptr);
        return true;
    }
    return false;
}

void BM_StartupToFirstPaintAndIdle(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "zelkor-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    double paint_sum = 0, idle_sum = 0;
    int runs = 0;
    for (auto _ : state) {
        const fs::path log = root / ("perf-" + std::to_string(runs) + ".log");
        // The first start of a fresh profile would wait in the welcome window, before the
        // message loop whose first idle moment is measured.
        const pid_t pid = zelkor::bench::start_window_program(root, log, {}, {"ZELKOR_NO_WELCOME=1"});
        if (pid < 0) {
            state.SkipWithError("zelkor_win32 could not be started");
            break;
        }
        double paint_end = -1, idle = -1;
        for (int i = 0; i < 400 && !startup_figures(log.string(), paint_end, idle); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        if (idle < 0 || paint_end < 0) {
            state.SkipWithError("no start-up line in the performance log");
            break;
        }
        paint_sum += paint_end;
        idle_sum += idle;
        ++runs;
    }
    if (runs > 0) {
        state.counters["first_paint_ms"] = paint_sum / runs;
        state.counters["startup_idle_ms"] = idle_sum / runs;
    }
    fs::remove_all(root);
}
BENCHMARK(BM_StartupToFirstPaintAndIdle)->Iterations(zelkor::bench::rounds(5))->Unit(benchmark::kMillisecond);

}  // namespace
