// The window's open of the 1,000 x 1,000 quad grid (1,000,000 faces) as far as it runs
// without a display, beside the console's load of the same file, the two interleaved round by
// round (each round starts with the other): the console reads the file and links it as its
// commands do; the window reads it on its loading thread and adopts it on the UI thread (the
// time is the open to the end of the adoption, with the read, adopt and index spans of its
// performance log's "open" line), then builds the viewport's draw data of the whole model
// (the scene chunks, as a paint does, without a budget and without GL: the face blocks'
// references, the edge keys and the emission of the records).
// window_over_console is the open's time over the console's load, worst_round_ratio the
// largest of that ratio in one round.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/document/model_load.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "app/shell/main_window.h"
#include "app/view/viewport_presentation.h"
#include "bench/grid_model_file.h"
#include "bench/scratch_folder.h"
#include "cli/model_io.h"
#include "platform/gui/headless.h"
#include "render/chunks/scene_chunks.h"

namespace zelkor {
namespace {

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The per-user folders of the adoption (recent files, autosave) in the scratch folder.
void use_scratch_user_folders() {
    static const bool done = [] {
        const std::filesystem::path root = bench::scratch_folder() / "user";
        std::filesystem::create_directories(root / "run");
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        return true;
    }();
    (void)done;
}

// A headless main window with an empty model, its performance log in a temporary file.
struct HeadlessWindow {
    gui::HeadlessBackend backend;
    AppState app_state;
    ShellState shell_state;
    ScopedAppState a{app_state};
    ScopedShellState s{shell_state};
    std::FILE* log = std::tmpfile();

    HeadlessWindow() {
        set_perf_log_for_testing(log);
        shell_state.backend = &backend;
        app_state.gl_enabled = false;
        app_state.main_window =
            backend.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, false}, traced_window_proc);
    }
    ~HeadlessWindow() {
        join_model_load();
        backend.destroy_window(app_state.main_window);
        set_perf_log_for_testing(nullptr);
        if (log) std::fclose(log);
    }
    // The number after WORD in the log's "open" line (-1 when absent).
    double open_figure(const std::string& word) const {
        if (!log) return -1;
        std::rewind(log);
        char line[512];
        while (std::fgets(line, sizeof line, log)) {
            const std::string text = line;
            if (text.find(" open ") == std::string::npos) continue;
            const std::size_t at = text.find(" " + word + " ");
            if (at != std::string::npos) return std::strtod(text.c_str() + at + word.size() + 2, nullptr);
        }
        return -1;
    }
};

void BM_WindowOpenBesideConsoleLoad(benchmark::State& state) {
    use_scratch_user_folders();
    const std::string& path = bench::saved_quad_grid_model();
    double console = 0, open = 0, read = 0, adopt = 0, index = 0, draw_data = 0;
    double face_refs = 0, edge_keys = 0, emit = 0;
    double worst_ratio = 0;
    int rounds = 0;
    for (auto _ : state) {
        double round_console = 0, round_open = 0;
        const auto console_load = [&] {
            Document doc;
            MaterialLibrary materials;
            Mesh mesh;
            const double t0 = now_ms();
            if (!load_model_or_default(path, doc, materials, mesh)) state.SkipWithError("the console's load failed");
            round_console = now_ms() - t0;
            console += round_console;
        };
        if (rounds % 2 == 0) console_load();
        {
            HeadlessWindow window;
            const double t0 = now_ms();
            open_model_file_in_background(path);
            wait_for_model_load();
            const double t1 = now_ms();
            round_open = t1 - t0;
            open += round_open;
            if (window.app_state.root_mesh->faces().empty()) state.SkipWithError("the window's open failed");
            gpu::SceneChunks chunks;
            const gpu::SceneSyncStats built =
                chunks.sync(window.app_state.document, window.app_state.root_mesh, viewport_build_options(nullptr, -1), 0);
            draw_data += now_ms() - t1;
            face_refs += built.prep_faces_ms;
            edge_keys += built.prep_edges_ms;
            emit += built.emit_ms;
            if (built.pending != 0) state.SkipWithError("the draw data was left unfinished");
            read += window.open_figure("read");
            adopt += window.open_figure("adopt");
            index += window.open_figure("index");
        }
        if (rounds % 2 == 1) console_load();
        if (round_console > 0) worst_ratio = std::max(worst_ratio, round_open / round_console);
        ++rounds;
    }
    const double n = rounds > 0 ? rounds : 1;
    state.counters["console_load_ms"] = console / n;
    state.counters["window_open_ms"] = open / n;
    state.counters["read_ms"] = read / n;
    state.counters["adopt_ms"] = adopt / n;
    state.counters["index_ms"] = index / n;
    state.counters["draw_data_ms"] = draw_data / n;
    state.counters["draw_face_refs_ms"] = face_refs / n;
    state.counters["draw_edge_keys_ms"] = edge_keys / n;
    state.counters["draw_emit_ms"] = emit / n;
    state.counters["window_over_console"] = console > 0 ? open / console : 0;
    state.counters["worst_round_ratio"] = worst_ratio;
}
BENCHMARK(BM_WindowOpenBesideConsoleLoad)
    ->Iterations(bench::rounds(6))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelkor
