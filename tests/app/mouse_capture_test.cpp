// Losing the mouse capture in the middle of a Select marquee: with the button still down
// the box is dropped, with it already up (the release went to another window) it is
// applied as the release would have applied it.
#include <gtest/gtest.h>

#include "app/shell/chrome_services.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

TEST_F(WindowInput, CaptureLossCancelsAHeldMarqueeAndAppliesAReleasedOne) {
    state_.main_window = window_;
    zelkor::test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    activate_tool(kToolSelect);
    const auto top = pixel_of({0.0f, 0.0f, 2.0f});
    struct Case {
        const char* name;
        bool dragged;
        bool button_down;
        bool selects;
    };
    const Case cases[] = {
        {"box, button held", true, true, false},
        {"box, button up", true, false, true},
        {"click, button held", false, true, false},
        {"click, button up", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_selection();
        if (c.dragged) {
            press(2, 2);
            move(state_.view_width - 3, state_.view_height - 3, MK_LBUTTON);
            ASSERT_TRUE(input_state().marquee_dragged);
        } else {
            press(top[0], top[1]);
        }
        ASSERT_TRUE(input_state().marquee_active);
        // The release reached another window: only the button state knows it is up.
        if (!c.button_down) input_state().keys_down[VK_LBUTTON] = false;
        send(WM_CAPTURECHANGED, 0, 0);
        EXPECT_FALSE(input_state().marquee_active);
        EXPECT_FALSE(input_state().marquee_dragged);
        EXPECT_FALSE(state_.left_drag);
        EXPECT_EQ(!state_.selected_faces.empty(), c.selects);
        input_state().keys_down[VK_LBUTTON] = false;
    }
}

}  // namespace
}  // namespace zelkor
