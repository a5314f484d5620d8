// The chrome's pointer state (scene tabs, grouped buttons, shadow sliders, the tray's
// panels) and the current scene and tag, beside the application object. The chrome's mouse
// files own and reset it; the actions and documents that read the current tag or scene go
// through chrome_input(). UI thread only.
#pragma once
#include <array>
#include <cstdint>

#include "platform/gui/backend.h"

namespace zelkor {

// The chrome's pointer state beside the application object's toolbar drag and hover.
struct ChromeInputState {
    std::int32_t hovered_scene_tab = -1;
    std::array<std::int32_t, 2> last_client_mouse{-1, -1};
    std::int32_t pressed_group_button = -1;  // index in placed_toolbar_buttons, -1 none
    bool shadow_slider_drag = false;
    std::int32_t slider_kind = 0;
    gui::Rect slider_track;
    bool tags_focused = false;  // the Tags panel has the keyboard (a tag row was clicked)
    std::int32_t current_scene_index = 0;
    std::int32_t current_tag = 0;
    std::int32_t selected_defect_row = -1;
    bool inspector_result_shown = false;
    bool inspector_scan_requested = false;
    bool advanced_attributes_open = false;
};

ChromeInputState& chrome_input();

}  // namespace zelkor
