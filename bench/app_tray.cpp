// The tray on a model of 1,000,000 faces: a paint with nothing changed (title bars, rows
// and the Instructor copied from their caches), a paint with every panel open, the Model
// Info text on a hit and after an in-place edit, the Outliner text over 100,000 nodes, and
// one option row found in its cache against one painted afresh.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/chrome/model_info_texts.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/chrome_mouse.h"
#include "app/shell/main_window.h"
#include "app/services/shell_state.h"
#include "bench/grid_fixture.h"
#include "bench/support/scene.h"
#include "platform/gui/headless.h"

using namespace zelkor;

namespace {

struct TrayScene {
    gui::HeadlessBackend backend;
    AppState state;
    ShellState shell;
    ScopedAppState app_guard{state};
    ScopedShellState shell_guard{shell};
    gui::WindowId window = 0;
    gui::ImagePaintSurface surface{1440, 900};
    TrayScene() {
        shell.backend = &backend;
        state.gl_enabled = false;
        window = backend.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, false}, traced_window_proc);
        *state.root_mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
        for (int i = 0; i < 1000; ++i) state.document.create_group(state.document.root(), "G" + std::to_string(i));
        reset_chrome_input();
    }
    // The window's close ends what the paints started (the Solid Check scan of the Model
    // Info text, its snapshot of the mesh) before the model goes.
    ~TrayScene() { backend.destroy_window(window); }
};

TrayScene& scene() {
    return bench::scene<TrayScene>();
}

void open_panels(bool all) {
    for (int p = 0; p < kTrayPanelCount; ++p) tray_panel_open_flag(p) = all || p < 2;
}

void BM_TrayPaintUnchanged(benchmark::State& st) {
    TrayScene& s = scene();
    open_panels(false);
    paint_tray(s.surface);
    paint_tray(s.surface);
    for (auto _ : st) paint_tray(s.surface);
    st.counters["areas"] = static_cast<double>(tray_state().tray_hit_areas.size());
}
BENCHMARK(BM_TrayPaintUnchanged)->Unit(benchmark::kMicrosecond);

void BM_TrayPaintEveryPanelOpen(benchmark::State& st) {
    TrayScene& s = scene();
    open_panels(true);
    paint_tray(s.surface);
    for (auto _ : st) paint_tray(s.surface);
    st.counters["content_px"] = tray_state().content_height;
    open_panels(false);
}
BENCHMARK(BM_TrayPaintEveryPanelOpen)->Unit(benchmark::kMicrosecond);

void BM_ModelInfoTextHit(benchmark::State& st) {
    scene();
    model_info_text();
    for (auto _ : st) benchmark::DoNotOptimize(model_info_text());
}
BENCHMARK(BM_ModelInfoTextHit)->Unit(benchmark::kMicrosecond);

void BM_ModelInfoTextAfterInPlaceEdit(benchmark::State& st) {
    TrayScene& s = scene();
    std::int32_t material = 0;
    for (auto _ : st) {
        s.state.root_mesh->faces().write(0).material = ++material & 7;  // keeps every count
        benchmark::DoNotOptimize(model_info_text());
    }
}
BENCHMARK(BM_ModelInfoTextAfterInPlaceEdit)->Unit(benchmark::kMillisecond);

void BM_OutlinerText100kNodes(benchmark::State& st) {
    TrayScene& s = scene();
    SceneNode* root = s.state.document.root();
    for (int i = 0; i < 99000; ++i) s.state.document.create_group(root, "N");
    for (auto _ : st) benchmark::DoNotOptimize(build_outliner_text());
    root->children.erase(root->children.begin() + 1000, root->children.end());
}
BENCHMARK(BM_OutlinerText100kNodes)->Unit(benchmark::kMillisecond);

void BM_OptionRowHit(benchmark::State& st) {
    TrayScene& s = scene();
    OptionRow row;
    row.rect = {1204, 300, 1436, 322};
    row.box_width = 24;
    row.radio = true;
    row.label = "Medium";
    paint_option_row(s.surface, row);
    for (auto _ : st) paint_option_row(s.surface, row);
}
BENCHMARK(BM_OptionRowHit)->Unit(benchmark::kMicrosecond);

void BM_OptionRowMiss(benchmark::State& st) {
    TrayScene& s = scene();
    OptionRow row;
    row.rect = {1204, 300, 1436, 322};
    row.box_width = 24;
    row.radio = true;
    std::uint64_t n = 0;
    std::string label;
    for (auto _ : st) {
        label = "Row " + std::to_string(n++);  // a new key every time: painted afresh
        row.label = label.c_str();
        paint_option_row(s.surface, row);
    }
}
BENCHMARK(BM_OptionRowMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
