/*
 * Runs window messages through the tracing wrapper and compares the log text it writes, character
 * for character in most tests. Time comes from a fake clock that moves only when a handler or test
 * adds to it, so every duration and time stamp is exact. The log is a temporary file that the
 * tests read back whole. The trace state, the log, the clock and the background hold are global,
 * so the fixture sets them before each test and releases its hooks afterwards.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "app/services/perf_trace.h"
#include "app/hud/hud_frame.h"
#include "core/foundation/background.h"
#include "platform/gui/headless.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::gui;

namespace {

// Milliseconds. The clock hook is a plain function pointer that cannot capture a fixture member,
// so the time lives at namespace scope.
double g_now = 0;
double fake_clock() { return g_now; }

class Trace : public ::testing::Test {
  protected:
    Trace() {
        file_ = std::tmpfile();
        set_perf_log_for_testing(file_);
        set_perf_clock_for_testing(&fake_clock);
        set_shell_tick_for_testing(&ticks);
        // Depth, phase text, startup times and the last input tick would otherwise carry over from
        // the test before.
        perf_trace() = PerfTrace{};
        g_now = 1000;
        tick_ = 50;
        background::set_held(false);
        window_ = backend_.create_window({"C", "t", 100, 100, false},
                                         [](WindowId, std::uint32_t, WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    ~Trace() override {
        // The hooks go before the file is closed, so nothing can write to a closed log.
        set_perf_log_for_testing(nullptr);
        set_perf_clock_for_testing(nullptr);
        set_shell_tick_for_testing(nullptr);
        std::fclose(file_);
        background::set_held(false);
    }
    // Runs a message through the wrapper; the handler takes COST ms.
    LRESULT run(std::uint32_t msg, WPARAM wp = 0, LPARAM lp = 0, double cost = 0, LRESULT result = 5) {
        // The clock advances inside the handler, so the logged duration is COST, and the line is
        // stamped with the time before the handler ran.
        return traced_dispatch(
            backend_,
            [&](WindowId, std::uint32_t, WPARAM, LPARAM) {
                ++inner_calls_;
                g_now += cost;
                return result;
            },
            window_, msg, wp, lp);
    }
    // Returns everything logged since the test began, not just what is new. Reading on to the end
    // of the file also lets the next log write follow directly, which C streams allow only after
    // end of file or a reposition.
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, file_)) s.append(buf, n);
        return s;
    }
    // Static for the same reason as the clock: the tick hook takes a plain function pointer.
    static std::uint64_t ticks() { return tick_; }
    static inline std::uint64_t tick_ = 0;

    std::FILE* file_ = nullptr;
    HeadlessBackend backend_;
    WindowId window_ = 0;
    int inner_calls_ = 0;
};

}  // namespace

TEST_F(Trace, InputLinesAreWrittenForEveryInputMessage) {
    EXPECT_EQ(run(WM_LBUTTONDOWN, 1, 0, 0.01), 5);
    run(WM_KEYDOWN, 0x41, 0, 2.5);
    // Messages are printed in decimal: 513 is WM_LBUTTONDOWN and 256 is WM_KEYDOWN. The second
    // line starts at 1000.010 because the first handler used 0.01 ms.
    EXPECT_EQ(text(), "1000.000 input 0.01 msg 513 tool 0\n1000.010 input 2.50 msg 256 tool 0\n");
}

TEST_F(Trace, LinesNameTheToolActiveAfterTheHandler) {
    AppState state;
    ScopedAppState guard(state);
    traced_dispatch(
        backend_,
        [&](WindowId, std::uint32_t, WPARAM, LPARAM) -> LRESULT {
            state.active_tool_kind = 3;  // the key switched to Push/Pull
            return 0;
        },
        window_, WM_KEYDOWN, 'P', 0);
    // The tool was set inside the handler, so a 3 here shows that it is read after the handler
    // returns.
    EXPECT_EQ(text(), "1000.000 input 0.00 msg 256 tool 3\n");
}

// The limit is exclusive: exactly 8.0 ms logs nothing. That silent message still moves the clock,
// so the next line is stamped 1008.000. Slow lines give the message in hexadecimal, and 0x0113 is
// WM_TIMER.
TEST_F(Trace, SlowMessagesAreThoseOverEightMilliseconds) {
    run(WM_TIMER, 2, 0, 8.0);
    EXPECT_EQ(text(), "");
    run(WM_TIMER, 2, 0, 8.01);
    EXPECT_EQ(text(), "1008.000 slowmsg 8.01 msg 0x0113 wparam 2 tool 0\n");
}

TEST_F(Trace, SpansJoinTheOutermostLineAndAreCapped) {
    traced_dispatch(
        backend_,
        [&](WindowId, std::uint32_t, WPARAM, LPARAM) -> LRESULT {
            {
                // The span is recorded when the timer goes out of scope, so the inner block ends
                // it before the nested message starts.
                PhaseTimer t("exec");
                g_now += 1.25;
            }
            // A nested key-down writes its line without phase text.
            run(WM_KEYDOWN, 0, 0, 0.5);
            g_now += 0.25;
            return 0;
        },
        window_, WM_LBUTTONUP, 0, 0);
    // The nested line comes first because its handler finishes first. The outer time includes it:
    // 1.25 + 0.5 + 0.25 = 2.00. The span goes to the outermost line only, and the phase text is
    // emptied once that line is written.
    EXPECT_EQ(text(),
              "1001.250 input 0.50 msg 256 tool 0\n"
              "1000.000 input 2.00 msg 514 tool 0 || exec 1.25\n");
    EXPECT_TRUE(perf_trace().phase_line.empty());
    EXPECT_EQ(perf_trace().trace_depth, 0);
    perf_trace().phase_line = std::string(481, 'x');
    {
        PhaseTimer t("dropped");
    }
    // With 481 characters already collected, a further span is dropped whole rather than cut
    // short.
    EXPECT_EQ(perf_trace().phase_line.size(), 481u);
}

// If the depth stayed raised after a throw, later messages would count as nested and lose their
// phase text.
TEST_F(Trace, AnExceptionLeavesTheDepthBalanced) {
    EXPECT_THROW(traced_dispatch(
                     backend_, [](WindowId, std::uint32_t, WPARAM, LPARAM) -> LRESULT { throw std::runtime_error("x"); },
                     window_, WM_KEYDOWN, 0, 0),
                 std::runtime_error);
    EXPECT_EQ(perf_trace().trace_depth, 0);
}

TEST_F(Trace, AMoveFollowedByAMoveWithTheSameButtonsIsDropped) {
    // The move waiting in the queue makes the one being dispatched redundant. The dropped move
    // returns 0 instead of the handler's 5 and still leaves a line marked coalesced.
    backend_.post_message(window_, WM_MOUSEMOVE, MK_LBUTTON, make_lparam(5, 5));
    EXPECT_EQ(run(WM_MOUSEMOVE, MK_LBUTTON, make_lparam(4, 4)), 0);
    EXPECT_EQ(inner_calls_, 0);
    EXPECT_EQ(text(), "1000.000 move 0.00 tool 0 coalesced\n");
    // A different button state: both handled.
    run(WM_MOUSEMOVE, 0, make_lparam(4, 4), 0.5);
    // The queued move still carries MK_LBUTTON, so a move without buttons does not match it and
    // reaches the handler.
    EXPECT_EQ(inner_calls_, 1);
    EXPECT_NE(text().find("1000.000 move 0.50 tool 0\n"), std::string::npos);
}

TEST_F(Trace, TheSameMoveAgainNeitherRefreshesTheInputTimeNorHolds) {
    run(WM_MOUSEMOVE, 0, make_lparam(1, 2));
    EXPECT_EQ(perf_trace().last_input_tick, 50u);
    EXPECT_TRUE(background::is_held());
    // Cleared by hand so that the check after the repeated move shows whether it set the hold
    // again.
    background::set_held(false);
    tick_ = 80;
    run(WM_MOUSEMOVE, 0, make_lparam(1, 2));
    EXPECT_EQ(perf_trace().last_input_tick, 50u);
    EXPECT_FALSE(background::is_held());
    // A command does count as input and takes the new tick, 80.
    run(WM_COMMAND, 1001, 0);
    EXPECT_EQ(perf_trace().last_input_tick, 80u);
}

TEST_F(Trace, PaintLinesAndTheFirstPaintTimes) {
    perf_trace().paint.gpu_ms = -1;
    run(WM_PAINT, 0, 0, 3.0);
    EXPECT_EQ(text(),
              "1000.000 paint 3.00 | view 0.00 (gl draw 0.00 read 0.00 build 0.00) dib 0.00 overlays 0.00 tray "
              "0.00 status 0.00 blit 0.00 gl 0 present 0.00 swap 0.00 ovrec 0.00 ovdraw 0.00 pace 0.00 direct 0 "
              "gpu -1.00 kept 0 of 0 vout 0.00 glinit 0.00\n");
    EXPECT_EQ(perf_trace().startup.paint0, 1000.0);
    EXPECT_EQ(perf_trace().startup.paint0_end, 1003.0);
    run(WM_PAINT, 0, 0, 1.0);
    // The second paint began at 1003, yet the first paint's start is kept.
    EXPECT_EQ(perf_trace().startup.paint0, 1000.0);
}

TEST_F(Trace, WithTheTraceOffMessagesPassStraightThrough) {
    // A null log is the off switch. The fixture still owns file_, so text() can show that nothing
    // was written.
    set_perf_log_for_testing(nullptr);
    EXPECT_EQ(run(WM_KEYDOWN, 0, 0, 20), 5);
    EXPECT_EQ(run(WM_PAINT, 0, 0, 20), 5);
    EXPECT_EQ(run(WM_MOUSEMOVE, 0, make_lparam(9, 9)), 5);
    EXPECT_EQ(inner_calls_, 3);
    EXPECT_EQ(perf_trace().startup.paint0_end, 0.0);
    EXPECT_EQ(text(), "");
    // Spans do not read the clock while the trace is off.
    { PhaseTimer t("x"); }
    EXPECT_TRUE(perf_trace().phase_line.empty());
}

TEST_F(Trace, SlowOverlayLinesListTheThreeSlowest) {
    // The overlay timings are one shared record, filled here as a drawn frame would leave it. Of
    // the five stages, 3.0, 2.0 and 1.0 are listed in falling order, and 0.5 and 0.25 are left
    // out.
    HudStageTiming& t = hud_stage_timing();
    const char* names[] = {"a", "b", "c", "d", "e"};
    const double ms[] = {0.5, 2.0, 1.0, 3.0, 0.25};
    for (int i = 0; i < 5; ++i) {
        t.labels[i] = names[i];
        t.times[i] = ms[i];
    }
    t.count = 5;
    log_slow_overlay(file_, 3.99);
    EXPECT_EQ(text(), "");
    // The limit is inclusive: 4.0 is logged where 3.99 was not.
    log_slow_overlay(file_, 4.0);
    EXPECT_EQ(text(), "1000.000 ovslow 4.00 tool 0 | d 3.00 b 2.00 c 1.00\n");
    log_slow_overlay(nullptr, 9.0);
    t.count = 0;
    log_slow_overlay(file_, 9.0);  // nothing timed: no line
    EXPECT_EQ(text(), "1000.000 ovslow 4.00 tool 0 | d 3.00 b 2.00 c 1.00\n");
}

TEST_F(Trace, TheStartupLinePrintsMinusOneForPointsNeverReached) {
    perf_trace().startup.main = 990;
    write_startup_line(1200);
    const std::string s = text();
    // The search starts at position 20 and goes backwards, so the tag has to begin within the
    // first 21 characters, just after the time stamp.
    ASSERT_EQ(s.rfind(" startup idle ", 20) != std::string::npos, true) << s;
    EXPECT_NE(s.find(" settings -1.00 gdiplus -1.00 "), std::string::npos) << s;
    EXPECT_NE(s.find(" cpu_first 0 "), std::string::npos);
    EXPECT_EQ(s.back(), '\n');
}

TEST(TraceFile, AnEmptyOrOverlongPathTurnsTheTraceOff) {
    const auto dir = zelkor::testing::make_private_temp("zelkor-trace");
    EXPECT_EQ(open_perf_log(std::nullopt), nullptr);
    EXPECT_EQ(open_perf_log(std::string()), nullptr);
    std::string long_path = dir.string() + "/";
    // Pads the whole path to exactly 260 characters; this needs the folder's own path to be
    // shorter than that.
    long_path += std::string(260 - long_path.size(), 'a');
    EXPECT_EQ(open_perf_log(long_path), nullptr);
    EXPECT_EQ(open_perf_log((dir / "missing" / "x.log").string()), nullptr);
    std::FILE* f = open_perf_log((dir / "perf.log").string());
    ASSERT_NE(f, nullptr);
    // Close-on-exec, so started children do not hold the log.
    EXPECT_TRUE(::fcntl(::fileno(f), F_GETFD) & FD_CLOEXEC);
    std::fclose(f);
    std::filesystem::remove_all(dir);
}
