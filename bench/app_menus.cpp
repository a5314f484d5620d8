// The menu bar's costs on the headless backend: the whole bar built with both mnemonic
// passes, the state set as View and Edit open, the File menu's nine recent files, and
// the two mnemonic passes over 1,000 labels.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/shell/main_window.h"
#include "app/chrome/menu_bar.h"
#include "app/chrome/menu_mnemonics.h"
#include "app/chrome/menu_state.h"
#include "app/services/perf_trace.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/input/window_input.h"
#include "platform/gui/headless.h"

namespace {

using namespace zelkor;
using namespace zelkor::gui;

// A headless main window with its menu bar set.
struct MenuWindow {
    HeadlessBackend backend;
    AppState app_state;
    ShellState shell_state;
    ScopedAppState a{app_state};
    ScopedShellState s{shell_state};
    WindowId window = 0;

    MenuWindow() {
        set_perf_log_for_testing(nullptr);
        shell_state.backend = &backend;
        app_state.gl_enabled = false;
        reset_input_state();
        window = backend.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, false}, traced_window_proc);
        app_state.main_window = window;
        backend.set_menu_bar(window, create_menu_bar());
    }
    ~MenuWindow() {
        backend.destroy_window(window);
        reset_input_state();
    }
};

std::size_t count_items(const std::vector<MenuItem>& items) {
    std::size_t n = items.size();
    for (const MenuItem& m : items) n += count_items(m.children);
    return n;
}

void BM_CreateMenuBar(benchmark::State& state) {
    MenuWindow w;
    std::size_t items = 0;
    for (auto _ : state) {
        std::vector<MenuItem> bar = create_menu_bar();
        items = count_items(bar);
        benchmark::DoNotOptimize(bar.data());
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_CreateMenuBar)->Unit(benchmark::kMicrosecond);

// The popup opening as the window sees it: WM_INITMENUPOPUP, then the check marks, greyed
// items, Undo/Redo labels and the recent-file pass (which leaves View and Edit alone).
void BM_OpenPopup(benchmark::State& state, const char* menu) {
    MenuWindow w;
    for (auto _ : state) benchmark::DoNotOptimize(w.backend.open_menu_popup(w.window, {menu}));
}
BENCHMARK_CAPTURE(BM_OpenPopup, View, "View")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenPopup, Edit, "Edit")->Unit(benchmark::kMicrosecond);

void BM_UpdateMenuState(benchmark::State& state, const char* menu) {
    MenuWindow w;
    const MenuHandle popup = w.backend.open_menu_popup(w.window, {menu});
    for (auto _ : state) update_menu_state(popup);
}
BENCHMARK_CAPTURE(BM_UpdateMenuState, View, "View")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdateMenuState, Edit, "Edit")->Unit(benchmark::kMicrosecond);

// Nine recent files: the old items deleted and nine inserted above Exit's separator.
void BM_RecentFilesNine(benchmark::State& state) {
    MenuWindow w;
    std::vector<std::string>& recent = recent_files();
    recent.clear();
    for (int i = 0; i < 12; ++i) recent.push_back("/home/user/models/R&D house " + std::to_string(i) + ".zelk");
    const MenuHandle file = w.backend.open_menu_popup(w.window, {"File"});
    for (auto _ : state) refresh_recent_files_menu(file);
    recent.clear();
}
BENCHMARK(BM_RecentFilesNine)->Unit(benchmark::kMicrosecond);

std::vector<std::string> thousand_labels() {
    std::vector<std::string> labels;
    for (int i = 0; i < 1000; ++i) {
        std::string label = i % 3 == 0 ? "&Paste Item " : i % 3 == 1 ? "Select Đường " : "Hide &Selected ";
        labels.push_back(label + std::to_string(i) + "...\tCtrl+" + std::to_string(i % 10));
    }
    return labels;
}

void BM_UniquePassThousandLabels(benchmark::State& state) {
    const std::vector<std::string> labels = thousand_labels();
    for (auto _ : state) benchmark::DoNotOptimize(unique_mnemonics(labels, true).data());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}
BENCHMARK(BM_UniquePassThousandLabels)->Unit(benchmark::kMicrosecond);

void BM_PriorityPassThousandLabels(benchmark::State& state) {
    const std::vector<std::string> labels = thousand_labels();
    const std::vector<std::string>& names = menu_priority_names("Edit");
    for (auto _ : state) benchmark::DoNotOptimize(priority_mnemonics(labels, names).data());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}
BENCHMARK(BM_PriorityPassThousandLabels)->Unit(benchmark::kMicrosecond);

// Both passes over a bar whose Edit menu holds 1,000 items (the copy is part of each step).
void BM_BothPassesThousandItemMenu(benchmark::State& state) {
    std::vector<MenuItem> bar(1);
    bar[0].label = "&Edit";
    for (const std::string& label : thousand_labels()) bar[0].children.push_back(MenuItem{1000, label});
    for (auto _ : state) {
        std::vector<MenuItem> copy = bar;
        apply_menu_priorities(copy);
        assign_menu_access_keys(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BothPassesThousandItemMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
