/*
 * Times messages, paints, start-up and slow overlays and prints them to one log that is opened on
 * first use. traced_dispatch wraps the message handler: log or no log, it notes input times and
 * drops superseded mouse moves, and with a log it also times the inner call. During that call
 * PhaseTimer objects append to the shared phase line and the paint figures are filled in; the
 * wrapper prints both after the handler returns. The state is held in plain globals without locks.
 */
#include "app/services/perf_trace.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>

#include "core/foundation/background.h"
#include "core/foundation/utf8.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/process_info.h"

namespace zelkor {
namespace {

std::FILE* g_file = nullptr;
// Set before the open is tried, so an unset variable or a failed open is not tried again on every
// message; g_file then stays null and the trace is off.
bool g_open_attempted = false;
double (*g_clock)() = nullptr;
std::uint64_t (*g_ticks)() = nullptr;

int (*g_tool_kind_source)() = nullptr;

// The active tool kind, read after the handler ran.
int tool_kind() { return g_tool_kind_source ? g_tool_kind_source() : 0; }


}  // namespace

// Mode "w" empties an existing file, so a log holds one run only.
std::FILE* open_perf_log(const std::optional<std::string>& path) {
    // 1 to 259 UTF-16 units, as the system's path buffer allows.
    if (!path || path->empty() || utf16_length(*path) >= 260) return nullptr;
    // "w" with close-on-exec: children started later do not inherit it.
    return std::fopen(path->c_str(), "we");
}

std::FILE* perf_log_file() {
    if (!g_open_attempted) {
        g_open_attempted = true;
        g_file = open_perf_log(platform::get_env("ZELKOR_PERF_LOG"));
    }
    return g_file;
}

// The steady clock counts from an arbitrary point, so single readings mean little and only
// differences between them are durations.
double perf_clock_ms() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::uint64_t shell_tick_ms() { return g_ticks ? g_ticks() : platform::tick_ms(); }

// Marking the open as attempted makes a null FILE stick: otherwise the next perf_log_file call
// would read the environment and could turn the trace on. The stream in use before is not closed
// here.
void set_perf_log_for_testing(std::FILE* file) {
    g_open_attempted = true;
    g_file = file;
}
void set_perf_clock_for_testing(double (*clock)()) { g_clock = clock; }
void set_shell_tick_for_testing(std::uint64_t (*ticks)()) { g_ticks = ticks; }

PerfTrace& perf_trace() {
    static PerfTrace trace;
    return trace;
}

// A start of -1 marks a timer made while no log was open; its destructor then does nothing. The
// label is kept as a pointer, so its text must outlive the timer.
PhaseTimer::PhaseTimer(const char* label)
    : label_(label), start_(perf_log_file() ? perf_clock_ms() : -1.0) {}

PhaseTimer::~PhaseTimer() {
    if (start_ < 0) return;
    std::string& line = perf_trace().phase_line;
    // The limit is tested before appending, so the line can pass it by one entry: at 480 bytes up
    // to 63 more are added, and at 481 nothing is.
    if (line.size() > 480) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s %.2f", label_, perf_clock_ms() - start_);
    line += buf;
}

namespace {

// " ||" and the phase line when TOP and it is not empty.
void phase_suffix(bool top, const char*& sep, const char*& text) {
    sep = "";
    text = "";
    if (top && !perf_trace().phase_line.empty()) {
        sep = " ||";
        // Points into the shared string, so callers must print it before they clear the phase
        // line.
        text = perf_trace().phase_line.c_str();
    }
}

void write_paint_line(std::FILE* f, double t0, double t1, bool top) {
    const PaintFigures& p = perf_trace().paint;
    const double* s = p.stamps;
    const char* sep;
    const char* text;
    phase_suffix(top, sep, text);
    // Held at zero when stamp 7 lies behind stamp 6: with s[6] = 120 and s[7] = 0 the line shows
    // 0.00, not -120.00.
    const double present = s[7] - s[6] > 0 ? s[7] - s[6] : 0.0;
    std::fprintf(f,
                 "%.3f paint %.2f | view %.2f (gl draw %.2f read %.2f build %.2f) dib %.2f overlays "
                 "%.2f tray %.2f status %.2f blit %.2f gl %d present %.2f swap %.2f ovrec %.2f ovdraw "
                 "%.2f pace %.2f direct %d gpu %.2f kept %zu of %zu vout %.2f glinit %.2f%s%s\n",
                 t0, t1 - t0, s[1] - s[0], p.draw_ms, p.read_ms, p.build_ms, s[2] - s[1], s[3] - s[2],
                 s[4] - s[3], s[5] - s[4], s[6] - s[5], p.frame_produced ? 1 : 0, present, p.swap_ms,
                 p.overlay_record_ms, p.overlay_draw_ms, p.pace_ms, p.direct_present_active ? 1 : 0,
                 p.gpu_ms, p.drawn_pieces, p.total_pieces, p.present_ms, p.ensure_ms, sep, text);
}

}  // namespace

gui::LRESULT traced_dispatch(gui::Backend& backend,
                             const std::function<gui::LRESULT(gui::WindowId, std::uint32_t,
                                                              gui::WPARAM, gui::LPARAM)>& inner,
                             gui::WindowId window, std::uint32_t message, gui::WPARAM wparam,
                             gui::LPARAM lparam) {
    using namespace gui;
    PerfTrace& t = perf_trace();
    // 1. Same move.
    bool same_move = false;
    if (message == WM_MOUSEMOVE) {
        // Windows can send a move although the pointer stayed put. Such a repeat is still
        // dispatched, but it must not count as input, or it would refresh the input time and hold
        // the workers while the user is idle.
        same_move = wparam == t.last_move_wparam && lparam == t.last_move_lparam;
        t.last_move_wparam = wparam;
        t.last_move_lparam = lparam;
    }
    // 2. Input time and the hold of background workers.
    if (!same_move && (is_mouse_message(message) || is_keyboard_message(message) || message == WM_COMMAND)) {
        t.last_input_tick = shell_tick_ms();
        // This function sets the hold and never lifts it.
        background::set_held(true);
    }
    std::FILE* f = perf_log_file();
    // 5. A move followed by another move with the same buttons is dropped.
    if (message == WM_MOUSEMOVE) {
        Message next;
        // Equal wparam means equal button and modifier state, so a move that carries a change of
        // these still reaches the handler. The input time was noted above, so a dropped move
        // counts as input too.
        if (backend.peek_message(window, next) && next.window == window && next.message == WM_MOUSEMOVE &&
            next.wparam == wparam) {
            if (f) {
                std::fprintf(f, "%.3f move 0.00 tool %d coalesced\n", perf_clock_ms(), tool_kind());
                std::fflush(f);
            }
            return 0;
        }
        if (!f) return inner(window, message, wparam, lparam);
    } else if (!f) {
        return inner(window, message, wparam, lparam);
    }

    if (message == WM_MOUSEMOVE || message == WM_PAINT) {
        // 6. Paint and move timing: the depth is not counted.
        const bool top = t.trace_depth == 0;
        const double t0 = perf_clock_ms();
        // A move or paint inside a counted message leaves the line alone, because the outer
        // message is still gathering its phases there.
        if (top) t.phase_line.clear();
        const LRESULT r = inner(window, message, wparam, lparam);
        const double t1 = perf_clock_ms();
        if (message == WM_MOUSEMOVE) {
            std::fprintf(f, "%.3f move %.2f tool %d\n", t0, t1 - t0, tool_kind());
        } else {
            write_paint_line(f, t0, t1, top);
            StartupTimes& st = t.startup;
            if (t.paint.ensure_ms > 0) st.glinit = t.paint.ensure_ms;
            // Only the first traced paint sets these two points; a non-zero end marks them as
            // taken.
            if (st.paint0_end == 0) {
                st.paint0 = t0;
                st.paint0_end = t1;
            }
            // Fixed by the first paint that reports a present time: a start of 200 and a
            // present_ms of 35 give 235.
            if (st.frame0 == 0 && t.paint.present_ms > 0) st.frame0 = t0 + t.paint.present_ms;
            // Cleared once used, so a later paint that does not set it prints 0 and leaves glinit
            // as it is.
            t.paint.ensure_ms = 0;
        }
        if (top) t.phase_line.clear();
        std::fflush(f);
        return r;
    }

    const bool input = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_KEYDOWN;
    t.trace_depth += 1;
    // Lowers the depth on every way out, an exception from the handler included. A depth left too
    // high would make top false for all later messages, and their phases would go unprinted.
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { depth -= 1; }
    } guard{t.trace_depth};
    // The depth already includes this message, hence 1 here against 0 in the branch above.
    const bool top = t.trace_depth == 1;
    const double t0 = perf_clock_ms();
    if (top) t.phase_line.clear();
    const LRESULT r = inner(window, message, wparam, lparam);
    const double dt = perf_clock_ms() - t0;
    const char* sep;
    const char* text;
    phase_suffix(top, sep, text);
    if (input) {
        std::fprintf(f, "%.3f input %.2f msg %u tool %d%s%s\n", t0, dt, message, tool_kind(), sep, text);
        // Flushed line by line, so that lines written before a crash reach the file.
        std::fflush(f);
    } else if (dt > 8.0) {
        std::fprintf(f, "%.3f slowmsg %.2f msg 0x%04X wparam %llu tool %d%s%s\n", t0, dt, message,
                     static_cast<unsigned long long>(wparam), tool_kind(), sep, text);
        std::fflush(f);
    }
    if (top) t.phase_line.clear();
    return r;
}

void write_startup_line(double idle_ms) {
    std::FILE* f = perf_log_file();
    if (!f) return;
    const StartupTimes& s = perf_trace().startup;
    // The process start on the performance clock.
    double base = 0;
    // With the clock at 5000 and a process age of 800 the base is 4200, and a point at 4250 prints
    // as 50. Without an age the base stays 0 and points print as raw clock readings.
    if (const auto age = platform::process_age_ms()) base = perf_clock_ms() - *age;
    // A point never reached is 0 and prints as -1, which keeps it apart from a real time.
    auto rel = [&](double p) { return p > 0 ? p - base : -1.0; };
    std::fprintf(f,
                 "%.3f startup idle %.2f | main %.2f settings %.2f gdiplus %.2f class %.2f created %.2f "
                 "shown %.2f paint0 %.2f frame0 %.2f paint0_end %.2f || glinit %.2f wgl %.2f window %.2f "
                 "pf %.2f ctx %.2f fn %.2f prog %.2f rest %.2f overlay %.2f || prep %.2f ready %.2f "
                 "cpu_first %d pwgl %.2f pwindow %.2f ppf %.2f pctx %.2f pfn %.2f pprog %.2f\n",
                 base, rel(idle_ms), rel(s.main), rel(s.settings), rel(s.gdiplus), rel(s.class_registered),
                 rel(s.created), rel(s.shown), rel(s.paint0), rel(s.frame0), rel(s.paint0_end), s.glinit,
                 s.gl_setup_ms[0], s.gl_setup_ms[1], s.gl_setup_ms[2], s.gl_setup_ms[3], s.gl_setup_ms[4],
                 s.gl_setup_ms[5], s.gl_setup_ms[6], s.overlay_build_ms, s.prep, rel(s.ready),
                 s.gl_wait_skipped ? 1 : 0, s.prep_timings[0], s.prep_timings[1], s.prep_timings[2],
                 s.prep_timings[3], s.prep_timings[4], s.prep_timings[5]);
    std::fflush(f);
}

void set_perf_tool_kind_source(int (*source)()) { g_tool_kind_source = source; }

HudStageTiming& hud_stage_timing() {
    static HudStageTiming timing;
    return timing;
}

void log_slow_overlay(std::FILE* file, double total_ms) {
    const HudStageTiming& t = hud_stage_timing();
    if (!file || total_ms < 4.0 || t.count <= 0) return;
    // The count is capped at the array size, so a larger one cannot lead to reads past the arrays.
    const int n = std::min(t.count, HudStageTiming::kMaxEntries);
    int order[HudStageTiming::kMaxEntries];
    std::iota(order, order + n, 0);
    // Sorts indices, leaving the record untouched: times 1, 5, 3 give the order 1, 2, 0. Equal
    // times keep the order in which they were recorded.
    std::stable_sort(order, order + n, [&](int a, int b) { return t.times[a] > t.times[b]; });
    std::fprintf(file, "%.3f ovslow %.2f tool %d |", perf_clock_ms(), total_ms, tool_kind());
    for (int i = 0; i < std::min(n, 3); ++i)
        std::fprintf(file, " %s %.2f", t.labels[order[i]] ? t.labels[order[i]] : "", t.times[order[i]]);
    std::fprintf(file, "\n");
}

}  // namespace zelkor
