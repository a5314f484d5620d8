// The performance trace: an opt-in text log (ZELKOR_PERF_LOG names the file) of
// how long messages, paints and start-up take. Every line starts with "%.3f "
// milliseconds of the performance clock and a tag. The window-procedure wrapper
// also drops redundant mouse moves and notes the time of the last input, with
// the trace on or off. Cost with the trace off: a null test, two compares and,
// for mouse moves, one queue peek per message.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/gui/backend.h"

namespace zelkor {

// The trace file, opened on the first call (mode "w"); null when the variable is
// unset, empty, 260 bytes or longer, or the file cannot be opened. Close-on-exec.
std::FILE* perf_log_file();
// Milliseconds of the monotonic clock; any thread.
double perf_clock_ms();
// The rule behind perf_log_file for a given value of the variable.
std::FILE* open_perf_log(const std::optional<std::string>& path);

// Start-up time points (milliseconds of perf_clock_ms; 0 = not reached) and the
// durations the start-up line prints.
struct StartupTimes {
    double main = 0, settings = 0, gdiplus = 0, class_registered = 0, created = 0, shown = 0;
    double paint0 = 0, paint0_end = 0, frame0 = 0, glinit = 0, prep = 0, ready = 0;
    double gl_setup_ms[7] = {0, 0, 0, 0, 0, 0, 0};  // wgl window pf ctx fn prog rest
    double overlay_build_ms = 0;
    bool gl_wait_skipped = false;
    double prep_timings[6] = {0, 0, 0, 0, 0, 0};  // pwgl pwindow ppf pctx pfn pprog
};

// Per-paint figures that the paint handler and the renderer fill.
struct PaintFigures {
    double stamps[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double draw_ms = 0, read_ms = 0, build_ms = 0;
    bool frame_produced = false;
    double swap_ms = 0, overlay_record_ms = 0, overlay_draw_ms = 0, pace_ms = 0, present_ms = 0;
    bool direct_present_active = false;
    double gpu_ms = -1;
    std::size_t drawn_pieces = 0, total_pieces = 0;
    double ensure_ms = 0;
};

// Process-wide trace state (UI thread).
struct PerfTrace {
    std::string phase_line;
    int trace_depth = 0;
    gui::WPARAM last_move_wparam = 0;
    gui::LPARAM last_move_lparam = 0;
    std::uint64_t last_input_tick = 0;
    StartupTimes startup;
    PaintFigures paint;
};
PerfTrace& perf_trace();

// A named timing step; appends " label ms" to the phase line on destruction.
class PhaseTimer {
  public:
    explicit PhaseTimer(const char* label);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

  private:
    const char* label_;
    double start_;
};

// The wrapper every message of the main window goes through: INNER decides what
// the message does, TOOL_KIND is read for the trace lines.
gui::LRESULT traced_dispatch(gui::Backend& backend,
                             const std::function<gui::LRESULT(gui::WindowId, std::uint32_t,
                                                              gui::WPARAM, gui::LPARAM)>& inner,
                             gui::WindowId window, std::uint32_t message, gui::WPARAM wparam,
                             gui::LPARAM lparam);

// The start-up line, once, at the first idle moment after the first paint.
void write_startup_line(double idle_ms);
// One entry per stage that ran in the last HUD pass, while the performance log was open
// (the HUD fills it, the slow-overlay line reads it).
struct HudStageTiming {
    static constexpr int kMaxEntries = 40;
    std::int32_t count = 0;
    const char* labels[kMaxEntries] = {};
    double times[kMaxEntries] = {};
};
HudStageTiming& hud_stage_timing();

// The slow-overlay line (4 ms or more), the three slowest HUD stages of the last pass
// first.
void log_slow_overlay(std::FILE* file, double total_ms);

// Where the trace lines read the active tool kind: the application object's code sets it,
// so the lines name the tool of whichever object is current; without a source they say 0.
void set_perf_tool_kind_source(int (*source)());

// Test hooks: use FILE as the trace file (null: trace off) and CLOCK as the
// performance clock (null: the steady clock); the tick source of input times.
void set_perf_log_for_testing(std::FILE* file);
void set_perf_clock_for_testing(double (*clock)());
// Tick counter of the shell (GetTickCount on the steady clock); replaceable.
std::uint64_t shell_tick_ms();
void set_shell_tick_for_testing(std::uint64_t (*ticks)());

}  // namespace zelkor
