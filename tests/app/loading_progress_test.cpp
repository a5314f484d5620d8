// The loading progress in the status line while the GPU scene prepares its chunks: the
// rounded percentage, the status text from before the first progress put back at the end,
// and no change when nothing was pending.
#include <gtest/gtest.h>

#include <cmath>

#include "app/viewport_presentation.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

class LoadingProgress : public testing::ShellTest {};

TEST_F(LoadingProgress, ShowsTheRoundedPercentageAndThenThePreviousStatus) {
    state_.status_text = "Select objects.";
    struct Step {
        float fraction;
        const char* shown;
    };
    const Step steps[] = {{0.0f, "Loading model\u2026 0%"},   {0.125f, "Loading model\u2026 13%"},
                          {0.375f, "Loading model\u2026 38%"}, {0.5f, "Loading model\u2026 50%"},
                          {1.0f, "Loading model\u2026 100%"}};
    for (const Step& s : steps) {
        show_loading_progress(state_, true, s.fraction);
        EXPECT_EQ(state_.status_text, s.shown);
        EXPECT_TRUE(state_.chunks_pending);
    }
    show_loading_progress(state_, false, 1.0f);
    EXPECT_EQ(state_.status_text, "Select objects.");
    EXPECT_FALSE(state_.chunks_pending);
    // Nothing pending and no progress showing: the status line is left alone.
    state_.status_text = "Line drawn.";
    show_loading_progress(state_, false, 1.0f);
    EXPECT_EQ(state_.status_text, "Line drawn.");
    // A fraction that is not a number shows 0%.
    show_loading_progress(state_, true, std::nanf(""));
    EXPECT_EQ(state_.status_text, "Loading model\u2026 0%");
}

}  // namespace
}  // namespace zelkor
