// The main window's input costs on the headless backend: a mouse move with a
// hover-inference tool (Line) over a 1,000,000-face model, the erase drag over one fast
// 2,000-pixel move, and the command-id dispatch (a sorted table, no scan per message).
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/shell/chrome_services.h"
#include "app/input/command_table.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "app/input/window_input.h"
#include "grid_window.h"
#include "platform/gui/headless.h"
#include "tools/inference.h"

namespace {

using namespace zelkor;
using namespace zelkor::gui;

using bench::GridWindow;

void BM_HoverMoveLineOnMillionFaces(benchmark::State& state) {
    GridWindow g(1440);
    traced_window_proc(g.window, WM_COMMAND, 1101, 0);
    int i = 0;
    for (auto _ : state) {
        const int x = 400 + (i * 7) % 600;
        const int y = 200 + (i * 13) % 400;
        benchmark::DoNotOptimize(traced_window_proc(g.window, WM_MOUSEMOVE, 0, make_lparam(x, y)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EraseDragFast2000PixelMove(benchmark::State& state) {
    GridWindow g(2400);
    std::uint64_t erases = 0;
    for (auto _ : state) {
        state.PauseTiming();
        traced_window_proc(g.window, WM_COMMAND, 1202, 0);
        traced_window_proc(g.window, WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(100, 300));
        const std::uint64_t steps = g.app_state.history.size();
        state.ResumeTiming();
        traced_window_proc(g.window, WM_MOUSEMOVE, MK_LBUTTON, make_lparam(2100, 300));
        state.PauseTiming();
        erases += g.app_state.history.size() - steps;
        traced_window_proc(g.window, WM_LBUTTONUP, 0, make_lparam(2100, 300));
        state.ResumeTiming();
    }
    state.counters["samples"] = 500;
    // Undo steps the drags recorded, per drag.
    state.counters["erases"] =
        benchmark::Counter(static_cast<double>(erases), benchmark::Counter::kAvgIterations);
}

void BM_CommandIdLookup(benchmark::State& state) {
    const auto& table = command_table();
    std::size_t i = 0;
    for (auto _ : state) {
        // Ids across the whole range, handled ones and gaps alike.
        const CommandId id = static_cast<CommandId>(1000 + (i * 2654435761u) % 3000);
        benchmark::DoNotOptimize(find_command(id));
        ++i;
    }
    state.counters["table_ids"] = static_cast<double>(table.size());
}

}  // namespace

BENCHMARK(BM_HoverMoveLineOnMillionFaces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EraseDragFast2000PixelMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandIdLookup);
