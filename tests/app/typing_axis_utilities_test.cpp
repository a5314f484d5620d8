// The axis names of the lock texts, emptying the Move text, the rebuild-cancel flag and the
// bottom of the status strip.
#include "app/input/typing_axis_utilities.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tool_switching.h"
#include "app/shell/chrome_services.h"
#include "app/input/typed_value.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

class TypingAxisUtilities : public testing::WindowInput {};

TEST_F(TypingAxisUtilities, AxesAreNamedXYZAndAnythingElseNone) {
    struct Case {
        int axis;
        const char* name;
    };
    // Only 1, 2 and 3 name an axis; 0, the value that releases the lock, shares "None" with
    // out-of-range numbers on both sides.
    for (const Case c : {Case{1, "X"}, Case{2, "Y"}, Case{3, "Z"}, Case{0, "None"}, Case{4, "None"},
                         Case{-1, "None"}})
        EXPECT_EQ(axis_lock_name(c.axis), c.name) << c.axis;
    EXPECT_EQ(&axis_lock_name(2), &axis_lock_name(2));  // one text for the life of the process
    activate_tool(kToolSelect);
    set_axis_lock(3);
    // rfind with position 0 is a prefix test, so more text may follow the axis name here, while
    // the release text below must match whole.
    EXPECT_EQ(state_.status_text.rfind("Axis lock: Z", 0), 0u) << state_.status_text;
    set_axis_lock(0);
    EXPECT_EQ(state_.status_text, "Axis lock: None");
}

TEST_F(TypingAxisUtilities, ClearingTheMoveTextRewritesItsStatusOnlyForMove) {
    activate_tool(kToolMove);
    typed_buffer(TypedBuffer::Move) = "5";
    // "old" is a sentinel: a changed text shows that the call wrote the status, an unchanged one
    // that it left it alone.
    state_.status_text = "old";
    clear_move_typed_value();
    EXPECT_TRUE(typed_buffer(TypedBuffer::Move).empty());
    EXPECT_NE(state_.status_text, "old");
    activate_tool(kToolLine);
    // The first call emptied the buffer, so it is filled again. With Line active the text must
    // still go, but the status stays.
    typed_buffer(TypedBuffer::Move) = "5";
    state_.status_text = "old";
    clear_move_typed_value();
    EXPECT_TRUE(typed_buffer(TypedBuffer::Move).empty());
    EXPECT_EQ(state_.status_text, "old");
    std::string text = "abc";
    clear_wide_text(text);
    EXPECT_TRUE(text.empty());
}

TEST_F(TypingAxisUtilities, TheCancelFlagAndTheStatusStrip) {
    EXPECT_FALSE(rebuild_cancel_requested());
    // exchange returns the previous value, so the 0 also proves that the flag was clear before it
    // was raised.
    EXPECT_EQ(rebuild_cancel_flag().exchange(1), 0);
    EXPECT_TRUE(rebuild_cancel_requested());
    rebuild_cancel_flag().store(0);
    EXPECT_FALSE(rebuild_cancel_requested());
    // The window's close stops the background builds through the same flag.
    shell().table_workers_stop.exchange(1);
    EXPECT_TRUE(rebuild_cancel_requested());
    shell().table_workers_stop.store(0);
    // The scale is a global, so it is saved here and put back after the loop.
    const float scale = g_ui_scale;
    for (const float s : {1.0f, 1.5f, 1.25f}) {
        g_ui_scale = s;
        // The strip adds 24 units at scale 1, rounded to whole pixels: 36 at 1.5 and 30 at 1.25.
        // The toolbar height is asked for again on each pass, under the same scale.
        EXPECT_EQ(status_bar_bottom(), toolbar_area_height() + state_.view_height +
                                           static_cast<std::int32_t>(std::lround(24.0f * s)))
            << s;
    }
    g_ui_scale = scale;
}

}  // namespace
}  // namespace zelkor
