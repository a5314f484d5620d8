// The idle warm-up: when it runs, its order of steps, and its end.
#include "app/shell/warm_up.h"

#include "core/foundation/utf8.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {

class WarmUp : public ShellTest {
  protected:
    WarmUp() {
        window_ = create_main_window();
        state_.main_window = window_;
        backend_.pump();
        // The first paint has started the warm-up; each test starts from before it.
        warm_up_state() = WarmUpState{};
    }
    ~WarmUp() override {
        shell_.workers.cancel_and_join_all();
        warm_up_state() = WarmUpState{};
    }
    gui::WindowId window_ = 0;
};

}  // namespace

TEST(WarmGlyphs, TheSetHas121Characters) {
    EXPECT_EQ(std::u16string(kWarmGlyphSet).size(), static_cast<std::size_t>(kWarmGlyphCount));
    EXPECT_EQ(kWarmGlyphSet[0], u' ');
    EXPECT_EQ(kWarmGlyphSet[94], u'~');
}

TEST_F(WarmUp, WaitsForTheTimerIdleQueuesAndNoDrag) {
    warm_up_step();
    EXPECT_EQ(warm_up_state().step_index, 0);  // timer 9 not started
    warm_up_state().timer_started = true;
    state_.left_drag = true;
    warm_up_step();
    EXPECT_EQ(warm_up_state().step_index, 0);
    state_.left_drag = false;
    backend_.post_message(window_, gui::WM_MOUSEMOVE, 0, 0);
    warm_up_step();
    EXPECT_EQ(warm_up_state().step_index, 0);  // input waits
    backend_.pump();
    warm_up_step();
    EXPECT_EQ(warm_up_state().step_index, 1);
    EXPECT_EQ(shell_.workers.started_names(), (std::vector<std::string>{"warm fonts"}));
}

TEST_F(WarmUp, WithoutDirectPresentItEndsAfterTheTooltip) {
    warm_up_state().timer_started = true;
    state_.tooltip_window = true;
    int steps = 0;
    while (warm_up_state().step_index >= 0 && steps < 100) {
        warm_up_step();
        ++steps;
    }
    // Font worker, 16 cursors, the tooltip, then the end (no GL direct present).
    EXPECT_EQ(steps, 19);
    EXPECT_EQ(warm_up_state().step_index, -1);
    EXPECT_TRUE(warm_up_state().tooltip_warmed);
    EXPECT_TRUE(backend_.called("show_tooltip"));
    warm_up_step();
    EXPECT_EQ(warm_up_state().step_index, -1);
}

TEST_F(WarmUp, TheFirstPaintStartsTimerNineWhichStepsWhenIdleAndStopsAtTheEnd) {
    shell_.first_paint_done = false;
    warm_up_state() = WarmUpState{};
    backend_.invalidate(window_);
    backend_.pump();
    ASSERT_TRUE(warm_up_state().timer_started);
    ASSERT_EQ(backend_.timers(window_).at(9), 15u);
    // A tick while input waits, or during a drag, does nothing and keeps the timer.
    backend_.post_message(window_, gui::WM_MOUSEMOVE, 0, 0);
    backend_.send_message(window_, gui::WM_TIMER, 9, 0);
    EXPECT_EQ(warm_up_state().step_index, 0);
    backend_.pump();
    state_.middle_drag = true;
    backend_.send_message(window_, gui::WM_TIMER, 9, 0);
    EXPECT_EQ(warm_up_state().step_index, 0);
    EXPECT_EQ(backend_.timers(window_).count(9), 1u);
    state_.middle_drag = false;
    // Idle ticks carry the steps through to the end (without direct present: font worker,
    // cursors, tooltip), and the timer goes with it.
    for (int tick = 0; tick < 1000 && backend_.timers(window_).count(9) != 0; ++tick) backend_.advance(15);
    EXPECT_EQ(warm_up_state().step_index, -1);
    EXPECT_EQ(backend_.timers(window_).count(9), 0u);
    EXPECT_EQ(warm_up_state().cursors_made, 16);
}

TEST(WarmUpFonts, TheWorkerBodyDrawsBothFontsWithoutADisplay) {
    warm_ui_fonts({"Sans", 12.0, 400}, {"Sans", 12.0, 600});
    warm_ui_fonts({"No Such Face", 0.0, 0}, {"", -3.0, 900});  // odd descriptions draw nothing harmful
}
