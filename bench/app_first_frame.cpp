// The first frame of the 1,000 x 1,000 quad grid (1,000,000 faces) after the window opens it
// from the command line, by phase, read from the real program's performance log under a
// display: the load (read, adopt, index), then the first paint (GL set-up, the scene's
// arrays built and uploaded with the buffer growths, the draw) and how long after the load
// the first frame is done. Needs an X display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" scripts/bench.sh app_first_frame
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/persist/native_file.h"
#include "grid_fixture.h"
#include "scratch_folder.h"
#include "window_program.h"

namespace {

using namespace zelkor;
namespace fs = std::filesystem;

const std::string& grid_file() {
    static const std::string path = [] {
        Mesh mesh = bench::island_quad_grid(1000, 1000);
        mesh.link_shared_edges();
        Document doc;
        const std::string p = (bench::scratch_folder() / "grid.zelk").string();
        if (!save_native_model(p, doc, default_material_library(), &mesh)) std::abort();
        return p;
    }();
    return path;
}

// The number after WORD in LINE (-1 when the word is not there).
double figure(const std::string& line, const std::string& word) {
    const std::size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1.0 : std::strtod(line.c_str() + at + word.size() + 2, nullptr);
}

// The log's first line whose second word is KIND.
std::string first_line(const std::string& log, const std::string& kind) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string stamp, word;
        words >> stamp >> word;
        if (word == kind) return line;
    }
    return {};
}

void BM_FirstFrameOfTheMillionQuadGrid(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    const std::string model = grid_file();
    const fs::path root = bench::scratch_folder() / "home";
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state) {
        const fs::path log = root / ("perf-" + std::to_string(runs) + ".log");
        const pid_t pid = bench::start_window_program(root, log, {model});
        if (pid < 0) {
            state.SkipWithError("zelkor_win32 could not be started");
            break;
        }
        std::string startup;
        for (int i = 0; i < 4800 && (startup = first_line(log.string(), "startup")).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        const std::string open = first_line(log.string(), "open");
        const std::string paint = first_line(log.string(), "paint");
        const std::string upload = first_line(log.string(), "gpuup");
        if (startup.empty() || open.empty() || paint.empty()) {
            state.SkipWithError("the performance log has no start-up, open or paint line");
            break;
        }
        // Absolute clock: the process start is the start-up line's stamp, the load's start the
        // open line's.
        const double started = std::strtod(startup.c_str(), nullptr);
        const double load_end = std::strtod(open.c_str(), nullptr) + figure(open, "open");
        sums["load_ms"] += figure(open, "open");
        sums["read_ms"] += figure(open, "read");
        sums["index_ms"] += figure(open, "index");
        sums["first_frame_after_load_ms"] += started + figure(startup, "paint0_end") - load_end;
        sums["paint_glinit_ms"] += figure(paint, "glinit");
        sums["paint_upload_ms"] += figure(paint, "upload");
        sums["paint_gldraw_ms"] += figure(paint, "gldraw");
        sums["paint_status_ms"] += figure(paint, "status");
        if (!upload.empty()) {
            sums["arrays_ms"] += figure(upload, "sync");
            sums["gl_upload_ms"] += figure(upload, "up");
            sums["growths"] += figure(upload, "grows");
        }
        ++runs;
    }
    for (const auto& [name, sum] : sums) state.counters[name] = runs > 0 ? sum / runs : 0;
}
BENCHMARK(BM_FirstFrameOfTheMillionQuadGrid)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
