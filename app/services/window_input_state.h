// The window's pointer, navigation and key state beside the application object, and the
// view history entries it keeps. The input files own and reset it; the actions, selections
// and documents that read or end a drag, a walk or a hover go through input_state(). UI
// thread only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// The whole state of the orbit camera, as the view history keeps it: angles in radians,
// the distance in metres and the orbit target in model space.
struct ViewHistoryEntry {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
    Vec3 target;
};
static_assert(sizeof(ViewHistoryEntry) == 24);

// The window's pointer, navigation and key state beside the application object.
struct WindowInputState {
    // Pointer.
    bool ctrl_at_click = false;
    bool hover_valid = false;
    Vec3 hover_point;
    // The viewport pixel whose hover the shown snap (AppState::hover_snap) was found for.
    bool hover_snap_valid = false;
    std::array<std::int32_t, 2> hover_snap_pixel{0, 0};
    bool marquee_active = false;
    bool marquee_dragged = false;
    bool lasso_mode = false;
    std::array<std::int32_t, 2> marquee_start{0, 0};
    std::array<std::int32_t, 2> marquee_current{0, 0};
    std::vector<std::array<std::int32_t, 2>> lasso_points;
    bool second_click_armed = false;
    std::uint64_t armed_time = 0;
    std::array<std::int32_t, 2> armed_point{0, 0};

    // Navigation.
    bool look_around = false;
    bool walk_mode = false;
    bool walk_drag = false;
    bool zoom_window_drag = false;
    std::array<std::int32_t, 2> zoom_corner_a{0, 0};
    std::array<std::int32_t, 2> zoom_corner_b{0, 0};
    bool two_point_perspective = false;
    bool view_change_open = false;
    ViewHistoryEntry view_change_start;
    std::vector<ViewHistoryEntry> previous_views;
    std::vector<ViewHistoryEntry> next_views;
    bool wheel_seen = false;
    std::uint64_t last_wheel_tick = 0;

    // Keys: the virtual keys down as the window's messages tell them (GetKeyState).
    std::array<bool, 256> keys_down{};
    std::int32_t copy_toggle = 0;

    // Commands written in the window procedure.
    float remembered_fog = 0.55f;
    std::int32_t wall_style = -1;
    bool mirror_face_plane = false;
    bool mirror_axis_offset = false;
    bool mirror_tamix = false;
    bool text3d = false;
    bool text3d_filled = true;
    bool text3d_extruded = true;
    std::int32_t size_axis = 0;

    // The tool's cursor point as last computed (kept while the view moves).
    bool cursor_point_valid = false;
    Vec3 cursor_point;
};

WindowInputState& input_state();

}  // namespace zelkor
