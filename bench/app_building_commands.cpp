// The costs of the building commands on large inputs (headless backend): whole-model
// Auto-Dimension of a 1,000,000-face grid up to its 200-span refusal (a count, no dimension
// made), Tile Face with 300 mm tiles on a 20 x 20 m face through the prompt, and a railing
// round a 1,000-corner face.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/commands/building_commands.h"
#include "app/dialogs/dialogs.h"
#include "bench/support/scene.h"
#include "grid_window.h"
#include "platform/gui/headless_dialogs.h"

namespace {

using namespace zelkor;

bench::GridWindow& grid() {
    return bench::scene<bench::GridWindow>();
}

void BM_AutoDimensionWholeMillionFaceModel(benchmark::State& state) {
    AppState& s = grid().app_state;
    s.selected_faces.clear();
    s.hovered_face = -1;
    for (auto _ : state) {
        do_auto_dimension({1.0f, 0.0f, 0.0f});
        if (s.status_text.find("too many to read") == std::string::npos)
            state.SkipWithError("not refused");
    }
    state.counters["faces"] = static_cast<double>(s.root_mesh->count_alive_faces());
}

// A small window of its own: the grid's million faces would only slow the inference refresh
// that follows every build.
struct SmallWindow {
    gui::HeadlessBackend backend;
    AppState app_state;
    ShellState shell_state;
    ScopedAppState a{app_state};
    ScopedShellState s{shell_state};
    gui::HeadlessDialogHost* host = nullptr;
    SmallWindow() {
        shell_state.backend = &backend;
        app_state.gl_enabled = false;
        auto h = std::make_unique<gui::HeadlessDialogHost>();
        host = h.get();
        set_dialog_host(std::move(h));
    }
    ~SmallWindow() { set_dialog_host(nullptr); }
};

void BM_TileFace20mWith300mmTiles(benchmark::State& state) {
    SmallWindow w;
    Mesh& m = *w.app_state.root_mesh;
    std::uint64_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.clear();
        w.app_state.history.clear();
        const auto face = m.add_quad(m.add_vertex({0, 0, 0}), m.add_vertex({20, 0, 0}),
                                     m.add_vertex({20, 20, 0}), m.add_vertex({0, 20, 0}));
        w.app_state.selected_faces = {*face};
        w.host->script([](gui::HeadlessDialog& d) { d.press_enter(); });
        const std::uint64_t before = m.count_alive_faces();
        state.ResumeTiming();
        do_tile_face(0);
        tiles = m.count_alive_faces() - before;
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}

void BM_RailingRoundThousandCornerFace(benchmark::State& state) {
    SmallWindow w;
    Mesh& m = *w.app_state.root_mesh;
    std::uint64_t posts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.clear();
        w.app_state.history.clear();
        std::vector<std::uint32_t> ring;
        for (int i = 0; i < 1000; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / 1000.0;
            ring.push_back(m.add_vertex({static_cast<float>(30.0 * std::cos(a)),
                                         static_cast<float>(30.0 * std::sin(a)), 0}));
        }
        w.app_state.selected_faces = {*m.add_ngon(ring)};
        state.ResumeTiming();
        do_railing_round_face(1);
        posts = m.count_alive_faces();
    }
    state.counters["faces"] = static_cast<double>(posts);
}

}  // namespace

BENCHMARK(BM_AutoDimensionWholeMillionFaceModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileFace20mWith300mmTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RailingRoundThousandCornerFace)->Unit(benchmark::kMillisecond);
