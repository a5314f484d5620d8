// The loading progress in the status line while the GPU scene prepares its chunks: the
// rounded percentage, the status text from before the first progress put back at the end,
// and no change when nothing was pending; and which paint draws the view while it fills in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/chrome/chrome_layout.h"
#include "app/shell/chrome_services.h"
#include "app/view/viewport_presentation.h"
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

// A status written while the progress shows (the view leaving direct present, a tool's hint)
// is newer than the one the progress covered: it is the one that comes back, whether it was
// written between two progress frames or after the last one.
TEST_F(LoadingProgress, AStatusWrittenMeanwhileComesBackInsteadOfTheCoveredOne) {
    const std::string notice = "Direct present unavailable (SwapBuffers failed) \u2014 using the readback path";
    for (const bool between : {true, false}) {
        SCOPED_TRACE(between ? "between two progress frames" : "after the last progress frame");
        state_.status_text = "Loaded house.zelk";
        show_loading_progress(state_, true, 0.25f);
        if (between) {
            state_.status_text = notice;
            show_loading_progress(state_, true, 0.5f);
            EXPECT_EQ(state_.status_text, "Loading model\u2026 50%");
        }
        show_loading_progress(state_, true, 0.75f);
        if (!between) state_.status_text = notice;
        show_loading_progress(state_, false, 1.0f);
        EXPECT_EQ(state_.status_text, notice);
        EXPECT_FALSE(state_.loading_progress_shown);
        // The next load covers and puts back what shows then.
        state_.status_text = "Line drawn.";
        show_loading_progress(state_, true, 0.5f);
        show_loading_progress(state_, false, 1.0f);
        EXPECT_EQ(state_.status_text, "Line drawn.");
    }
}

// While a model fills in, the next paint repaints the status row alone (one more sync, the
// held view kept), however long ago the view was last drawn; once the model is complete and
// pieces arrived since that draw, the whole window, and that paint draws the view.
TEST_F(LoadingProgress, TheViewIsRedrawnOnlyWhenTheModelIsComplete) {
    state_.main_window = create_main_window();
    const int row_top = toolbar_area_height() + state_.view_height;
    const std::string status_row = "invalidate_rect 0," + std::to_string(row_top) + "," +
                                   std::to_string(chrome_client_width()) + "," +
                                   std::to_string(row_top + status_bar_height());
    struct Case {
        const char* what;
        bool pending;
        bool undrawn;
        bool view_due;
        bool status_row_only;
    };
    const Case cases[] = {
        {"preparing, nothing new", true, false, false, true},
        {"preparing with new pieces", true, true, false, true},
        {"complete with new pieces", false, true, true, false},
        {"complete, all drawn", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend_.clear_calls();
        state_.chunks_pending = c.pending;
        state_.loading_pieces_undrawn = c.undrawn;
        state_.loading_draw_due = false;
        schedule_loading_paint(state_);
        EXPECT_EQ(state_.loading_draw_due, c.view_due);
        std::vector<std::string> rects;
        for (const std::string& call : backend_.calls())
            if (call.rfind("invalidate_rect", 0) == 0) rects.push_back(call);
        if (c.status_row_only) {
            EXPECT_EQ(rects, std::vector<std::string>{status_row});
        } else {
            EXPECT_TRUE(rects.empty());
        }
    }
}

// The status from before the load ("Loaded <name>") comes back only with the paint that draws
// the complete model: the sync that completes it leaves the held frame on screen, and until
// the next paint draws the view the line keeps the progress at 100%. A status written in
// between still wins.
TEST_F(LoadingProgress, TheLoadedStatusComesBackOnceTheCompleteModelIsDrawn) {
    state_.main_window = create_main_window();
    for (const bool notice : {false, true}) {
        SCOPED_TRACE(notice ? "a notice written before the draw" : "nothing written");
        state_.status_text = "Loaded house.zelk";
        show_loading_progress(state_, true, 0.4f);
        state_.loading_pieces_undrawn = true;
        schedule_loading_paint(state_);
        EXPECT_EQ(state_.status_text, "Loading model\u2026 40%");
        // The sync that completes the model, then the paint's decision to draw it next time.
        show_loading_progress(state_, false, 1.0f);
        schedule_loading_paint(state_);
        EXPECT_TRUE(state_.loading_draw_due);
        EXPECT_EQ(state_.status_text, "Loading model\u2026 100%");
        if (notice) state_.status_text = "GPU viewport produced no frame";
        note_loading_view_drawn(state_);
        EXPECT_FALSE(state_.loading_draw_due);
        EXPECT_FALSE(state_.loading_pieces_undrawn);
        EXPECT_FALSE(state_.loading_progress_shown);
        EXPECT_EQ(state_.status_text,
                  notice ? "GPU viewport produced no frame" : "Loaded house.zelk");
    }
    // A draw while pieces are still to come keeps the progress and asks for the next paint.
    state_.status_text = "Loaded house.zelk";
    show_loading_progress(state_, true, 0.5f);
    note_loading_view_drawn(state_);
    EXPECT_EQ(state_.status_text, "Loading model\u2026 50%");
    EXPECT_TRUE(state_.chunks_pending);
}

}  // namespace
}  // namespace zelkor
