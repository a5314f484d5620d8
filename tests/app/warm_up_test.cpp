// The idle warm-up: when it runs, its order of steps, and its end.
#include "app/warm_up.h"

#include "core/foundation/utf8.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {

class WarmUp : public ShellTest {
  protected:
    WarmUp() {
        warm_up_state() = WarmUpState{};
        window_ = create_main_window();
        state_.main_window = window_;
        backend_.pump();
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

TEST(WarmUpFonts, TheWorkerBodyDrawsBothFontsWithoutADisplay) {
    warm_ui_fonts({"Sans", 12.0, 400}, {"Sans", 12.0, 600});
    warm_ui_fonts({"No Such Face", 0.0, 0}, {"", -3.0, 900});  // odd descriptions draw nothing harmful
}
