// The first frame of the 1,000 x 1,000 quad grid (1,000,000 faces) after the window opens it
// from the command line, by phase, read from the real program's performance log under a
// display: the load (read, adopt, index), then the first paint of the model (GL set-up, the
// scene's arrays built and uploaded with the buffer growths, the draw) and how long after the
// load that frame is done, and when the paint that completes the model ends; and whether the
// window says "Opening" and keeps painting while it reads. Needs an X display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" scripts/bench.sh app_first_frame
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/services/shell_state.h"
#include "bench/support/once.h"
#include "core/persist/native_file.h"
#include "platform/gui/channel.h"
#include "grid_model_file.h"
#include "scratch_folder.h"
#include "window_program.h"

namespace {

using namespace zelkor;
namespace fs = std::filesystem;

// The number after WORD in LINE (-1 when the word is not there).
double figure(const std::string& line, const std::string& word) {
    const std::size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1.0 : std::strtod(line.c_str() + at + word.size() + 2, nullptr);
}

// The log's first line whose second word is KIND and whose stamp (its start, in ms) is at
// least FROM.
std::string first_line(const std::string& log, const std::string& kind, double from = -1.0) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string stamp, word;
        words >> stamp >> word;
        if (word == kind && std::strtod(stamp.c_str(), nullptr) >= from) return line;
    }
    return {};
}

double stamp_of(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

// The paint that drew the whole model: from the first "gpuup" line stamped at least FROM
// whose sync left nothing pending, the first "paint" line that produced a frame ("gl 1"; the
// paint line is written when its paint ends, after the upload lines of that paint). A paint
// that only uploaded the last pieces, drawing nothing, is not it: the frame that shows them
// comes with the next paint. Empty until there.
std::string model_complete_paint(const std::string& log, double from) {
    std::ifstream in(log);
    std::string line;
    bool done = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string stamp, word;
        words >> stamp >> word;
        if (!done && word == "gpuup" && std::strtod(stamp.c_str(), nullptr) >= from &&
            figure(line, "pending") == 0 && figure(line, "fchunks") + figure(line, "echunks") > 0)
            done = true;
        else if (done && word == "paint" && figure(line, "gl") == 1)
            return line;
    }
    return {};
}

void BM_FirstFrameOfTheMillionQuadGrid(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    const std::string model = bench::saved_quad_grid_model();
    std::map<std::string, double> sums;
    double slowest = 0;
    int runs = 0;
    for (auto _ : state) {
        // Each run in a home of its own: the window ended by the run before leaves its
        // recovery copy, which the next one would open first instead of the grid.
        const fs::path root = bench::scratch_folder() / ("home-" + std::to_string(runs));
        const fs::path log = root / "perf.log";
        const pid_t pid = bench::start_window_program(root, log, {model});
        if (pid < 0) {
            state.SkipWithError("zelkor_win32 could not be started");
            break;
        }
        // The window paints while the model is read; the first frame of the model is the
        // first paint that starts once the load (its "open" line) has ended.
        // The model then fills in over the next frames; the paint that completes it ends the
        // black (or partly drawn) view.
        std::string open, paint, complete;
        double load_end = 0;
        for (int i = 0; i < 4800 && complete.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (open.empty()) open = first_line(log.string(), "open");
            if (open.empty()) continue;
            load_end = stamp_of(open) + figure(open, "open");
            if (paint.empty()) paint = first_line(log.string(), "paint", load_end);
            complete = model_complete_paint(log.string(), load_end);
        }
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        const std::string upload = first_line(log.string(), "gpuup", load_end);
        if (open.empty() || paint.empty() || complete.empty()) {
            state.SkipWithError("the performance log has no open line, or no paint after it");
            break;
        }
        const double drawn = stamp_of(complete) + figure(complete, "paint") - load_end;
        sums["model_drawn_after_load_ms"] += drawn;
        slowest = std::max(slowest, drawn);
        sums["load_ms"] += figure(open, "open");
        sums["read_ms"] += figure(open, "read");
        sums["index_ms"] += figure(open, "index");
        sums["first_frame_after_load_ms"] += stamp_of(paint) + figure(paint, "paint") - load_end;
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
    state.counters["model_drawn_after_load_max_ms"] = slowest;
}
BENCHMARK(BM_FirstFrameOfTheMillionQuadGrid)->Iterations(zelkor::bench::rounds(2))->Unit(benchmark::kMillisecond)->UseRealTime();

// What the window says while it reads the grid: captures asked through the per-user channel
// (each paints the window and writes its status line) from the start until the model is in.
// opening_shown is 1 when a capture during the read said "Opening grid.zelk...", and
// paints_during_load counts the captures the window answered while reading: it keeps
// painting. Kept apart from the timed run above, whose first paint these captures would move.
void BM_OpeningIsShownWhileTheGridLoads(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    const std::string model = bench::saved_quad_grid_model();
    const fs::path root = bench::scratch_folder() / "home-opening";
    for (auto _ : state) {
        const fs::path log = root / "perf.log";
        const pid_t pid = bench::start_window_program(root, log, {model}, {"ZELKOR_CAPTURE=1"});
        if (pid < 0) {
            state.SkipWithError("zelkor_win32 could not be started");
            break;
        }
        const fs::path sock = root / "run" / "zelkor" / ("window-" + std::to_string(pid) + ".sock");
        for (int i = 0; i < 2400 && !fs::exists(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        int opening = 0, during = 0, loaded = 0;
        for (int i = 0; i < 600 && !loaded; ++i) {
            const std::string base = (root / ("cap" + std::to_string(i))).string();
            const auto reply = gui::channel_send(sock, {kMsgCapture, 0, 0, base}, 20000);
            if (!reply || *reply != 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            std::ifstream in(base + ".txt");
            std::string line;
            std::getline(in, line);
            if (line.rfind("status\tOpening grid.zelk...", 0) == 0) {
                opening = 1;
                ++during;
            } else if (line.rfind("status\tLoaded grid.zelk", 0) == 0) {
                loaded = 1;
            }
        }
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        state.counters["opening_shown"] = opening;
        state.counters["paints_during_load"] = during;
        state.counters["loaded_shown"] = loaded;
    }
}
BENCHMARK(BM_OpeningIsShownWhileTheGridLoads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
