// Entity Info with 100,000 selected faces (the memoised counts, area and surface test after
// the first paint, and the first paint itself), the Materials panel with 400 materials, the
// Components panel with 2,000 definitions, and the spare mesh for a million vertices.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/chrome/entity_info_panel.h"
#include "app/chrome/list_panels.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/chrome_mouse.h"
#include "app/shell/idle_workers.h"
#include "app/shell/main_window.h"
#include "app/services/shell_state.h"
#include "bench/grid_fixture.h"
#include "bench/support/scene.h"
#include "platform/gui/headless.h"

using namespace zelkor;

namespace {

// Holds the window and the model that the tray benchmarks paint. Members are destroyed in reverse
// order, so each guard, declared after the state it refers to, goes before that state; keep this
// order when adding members.
struct ListScene {
    gui::HeadlessBackend backend;
    AppState state;
    ShellState shell;
    ScopedAppState app_guard{state};
    ScopedShellState shell_guard{shell};
    gui::WindowId window = 0;
    gui::ImagePaintSurface surface{400, 900};
    ListScene() {
        shell.backend = &backend;
        state.gl_enabled = false;
        window = backend.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, false},
                                       traced_window_proc);
        *state.root_mesh = bench::island_quad_grid(400, 250);  // 100,000 faces
        // Taken after the grid is in place, so the selection is the grid's 100,000 faces and not
        // those of the mesh it replaced.
        state.selected_faces = state.root_mesh->alive_faces();
        for (int i = 0; i < 400; ++i) {
            Material m;
            m.id = "bench" + std::to_string(i);
            m.name = "Bench " + std::to_string(i);
            // Odd numbers go to Wood and even ones to Stone, so each collection gets 200 of the
            // 400 materials.
            m.collection = i % 2 ? "Wood" : "Stone";
            state.materials.add(m);
        }
        for (int i = 0; i < 2000; ++i) {
            ComponentDefinition d;
            d.id = "def" + std::to_string(i);
            d.name = "Definition " + std::to_string(i);
            d.category = "Bench";
            state.document.definitions.push_back(std::move(d));
        }
        reset_chrome_input();
    }
};

ListScene& scene() {
    return bench::scene<ListScene>();
}

void BM_EntityInfoHundredThousandFacesMemoised(benchmark::State& st) {
    ListScene& s = scene();
    // An untimed paint that fills the memoised results, so that the timed paints can reuse them.
    paint_entity_info(s.surface, 8, 232, 0);
    for (auto _ : st) {
        tray_state().tray_hit_areas.clear();
        benchmark::DoNotOptimize(paint_entity_info(s.surface, 8, 232, 0));
    }
}
BENCHMARK(BM_EntityInfoHundredThousandFacesMemoised)->Unit(benchmark::kMicrosecond);

void BM_EntityInfoHundredThousandFacesFirstPaint(benchmark::State& st) {
    ListScene& s = scene();
    std::int32_t material = 0;
    for (auto _ : st) {
        st.PauseTiming();
        // The increment comes before the mask, so the values run 1, 2 and on to 7, then 0, 1: two
        // rounds in a row never write the same material.
        s.state.root_mesh->faces().write(0).material = ++material & 7;  // every cache misses
        tray_state().tray_hit_areas.clear();
        st.ResumeTiming();
        benchmark::DoNotOptimize(paint_entity_info(s.surface, 8, 232, 0));
    }
}
BENCHMARK(BM_EntityInfoHundredThousandFacesFirstPaint)->Unit(benchmark::kMillisecond);

void BM_MaterialsPanelFourHundred(benchmark::State& st) {
    ListScene& s = scene();
    for (auto _ : st) {
        tray_state().tray_hit_areas.clear();
        // A fresh cursor puts each round back at the top. The height of 200,000 leaves 500 pixels
        // for each of the 400 materials.
        PanelCursor p{s.surface, {0, 0, 240, 200000}, 0};
        paint_materials_panel(p);
        benchmark::DoNotOptimize(p.y);
    }
}
BENCHMARK(BM_MaterialsPanelFourHundred)->Unit(benchmark::kMicrosecond);

void BM_ComponentsPanelTwoThousand(benchmark::State& st) {
    ListScene& s = scene();
    tray_state().content_rect = {0, 0, 240, 900};  // the rows in view of a tray 900 pixels tall
    for (auto _ : st) {
        tray_state().tray_hit_areas.clear();
        PanelCursor p{s.surface, {0, 0, 240, 200000}, 0};
        paint_components_panel(p);
        benchmark::DoNotOptimize(p.y);
    }
    // The list is cleared at the start of each round, so this is the count from the last paint
    // alone and not a sum.
    st.counters["rows"] = static_cast<double>(tray_state().tray_hit_areas.size());
    // The tray state outlives this benchmark, so the rectangle is emptied again for whatever
    // paints next.
    tray_state().content_rect = {};
}
BENCHMARK(BM_ComponentsPanelTwoThousand)->Unit(benchmark::kMillisecond);

void BM_SpareMeshMillionVertices(benchmark::State& st) {
    SpareMeshSlot slot;
    WorkerControls controls;
    for (auto _ : st) prepare_spare_mesh({1000000, 500000, true}, slot, controls);
    // The rounds share one slot, so this is the figure it holds after the last of them, not an
    // average made here.
    st.counters["cpu_ms"] = slot.cpu_ms;
}
BENCHMARK(BM_SpareMeshMillionVertices)->Unit(benchmark::kMillisecond);

}  // namespace
