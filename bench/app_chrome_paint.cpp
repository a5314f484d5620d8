// The window chrome's painting at 1920 x 1080: a paint whose region is only the status row
// (the view's frame reused, the row painted and copied), the toolbar band unchanged (its
// fingerprint and two copies from the cache) and painted in full with warm icons, the
// toolbar hover of one mouse move, the status line's polish per paint, and the scene tabs
// of a model with 1,000 scenes.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/chrome/scene_tabs.h"
#include "app/services/status_texts.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/shell/chrome_services.h"
#include "app/shell/main_window.h"
#include "app/services/shell_state.h"
#include "bench/grid_fixture.h"
#include "bench/support/scene.h"
#include "platform/gui/headless.h"

using namespace zelkor;

namespace {

// Members are built in the order written: the states exist before the guards that take them, and
// the guards are undone before the states go.
struct ChromeScene {
    gui::HeadlessBackend backend;
    AppState state;
    ShellState shell;
    ScopedAppState app_guard{state};
    ScopedShellState shell_guard{shell};
    gui::WindowId window = 0;
    ChromeScene() {
        // The backend must be in the shell state before the window exists, since window messages
        // may reach code that looks for it there.
        shell.backend = &backend;
        state.gl_enabled = false;
        // (The single checking run's window is smaller: its first paint ray-casts the view.)
        const int width = bench::scene_size(1920, 960), height = bench::scene_size(1080, 540);
        window = backend.create_window({kMainWindowClass, "Untitled - Zelkor", width, height, false}, traced_window_proc);
        backend.show_window(window, true);
        *state.root_mesh = bench::island_quad_grid(100, 100);
        reset_chrome_input();
        set_toolbar_buttons_source(toolbar_buttons_of);
        backend.resize_client(window, width, height);
        state.status_text = "Click an edge or face to erase it — Shift+click hides an edge · Ctrl+Z undoes";
        // The first full paint happens here, during set-up, so the timed loops start from a window
        // that has already been drawn.
        backend.invalidate(window);
        backend.pump();
    }
};

// The benchmarks below share this window, so one that changes its tool set or its scenes has to
// put them back before it returns.
ChromeScene& scene() {
    return bench::scene<ChromeScene>();
}

gui::Rect status_row() {
    const int top = status_bar_top();
    return {0, top, chrome_client_width(), top + status_bar_height()};
}

void BM_StatusRowOnlyRepaint1920x1080(benchmark::State& st) {
    ChromeScene& s = scene();
    const gui::Rect row = status_row();
    std::int64_t painted = 0;
    for (auto _ : st) {
        // Only the row is marked for repainting, so the pump has no reason to paint the rest of
        // the window.
        s.backend.invalidate_rect(s.window, row);
        painted += s.backend.pump();
    }
    // Each round should add at least one paint: 1,000 rounds with 999 paints would report an error
    // instead of a time that measured nothing.
    if (painted < st.iterations()) st.SkipWithError("the status row was not painted");
    st.counters["row_px"] = static_cast<double>(row.width()) * row.height();
}
BENCHMARK(BM_StatusRowOnlyRepaint1920x1080)->Unit(benchmark::kMicrosecond);

void BM_ToolbarBandUnchanged(benchmark::State& st) {
    // Called for its effect: the window has to be laid out before the chrome's sizes are read for
    // the surface.
    scene();
    gui::ImagePaintSurface dc(chrome_client_width(), status_bar_top() + status_bar_height());
    // This untimed paint fills the cache, so every pass of the loop finds the band unchanged.
    paint_toolbars(dc);
    for (auto _ : st) paint_toolbars(dc);
    st.counters["buttons"] = static_cast<double>(placed_toolbar_buttons().size());
}
BENCHMARK(BM_ToolbarBandUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ToolbarBandFullPaintWarmIcons(benchmark::State& st) {
    scene();
    // The layout is updated after the switch to the large tool set and before the surface is made,
    // so its size and the painting agree with the new layout.
    app().large_tool_set = true;
    update_viewport_size(scene().window);
    gui::ImagePaintSurface dc(chrome_client_width(), status_bar_top() + status_bar_height());
    // Paints once outside the timing so that the icons are warm when the loop starts.
    paint_toolbars_now(dc);
    for (auto _ : st) paint_toolbars_now(dc);
    app().large_tool_set = false;
    update_viewport_size(scene().window);
}
BENCHMARK(BM_ToolbarBandFullPaintWarmIcons)->Unit(benchmark::kMicrosecond);

void BM_ToolbarHoverPerMouseMove(benchmark::State& st) {
    scene();
    int x = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(toolbar_hover(x, 20));
        // Steps 7 pixels a move and wraps at 1900, as from 1897 to 4. Since 7 and 1900 share no
        // factor, all 1,900 columns are visited before one repeats, which spreads the hovers over
        // buttons and gaps.
        x = (x + 7) % 1900;
    }
}
BENCHMARK(BM_ToolbarHoverPerMouseMove)->Unit(benchmark::kNanosecond);

void BM_ComposeToolHintPerPaint(benchmark::State& st) {
    // Built once outside the loop, so the string's own construction is not timed.
    const std::string text =
        "Click to measure the angle — or type one and press Enter · leaves a guide (Ctrl: measure only)";
    for (auto _ : st) benchmark::DoNotOptimize(compose_tool_hint(text));
}
BENCHMARK(BM_ComposeToolHintPerPaint)->Unit(benchmark::kNanosecond);

void BM_SceneTabsOf1000Scenes(benchmark::State& st) {
    ChromeScene& s = scene();
    for (int i = 0; i < 1000; ++i) {
        Scene scene;
        scene.name = "Scene view " + std::to_string(i);
        s.state.document.scenes.push_back(scene);
    }
    // The layout is refreshed once the scenes are in, because the surface below takes its height
    // from the toolbar area.
    update_viewport_size(s.window);
    gui::ImagePaintSurface dc(chrome_client_width(), toolbar_area_height() + 1);
    for (auto _ : st) paint_scene_tabs(dc);
    st.counters["tabs"] = static_cast<double>(scene_tab_hits().size());
    // The scenes are removed and the layout refreshed again, or later users of the shared window
    // would still carry the 1,000 tabs.
    s.state.document.scenes.clear();
    update_viewport_size(s.window);
}
BENCHMARK(BM_SceneTabsOf1000Scenes)->Unit(benchmark::kMicrosecond);

}  // namespace
