// The window's pointer, navigation and key state, and the small helpers the input
// files share (modifier reads, the inference refresh, the camera update).
#include "app/input/window_input.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "app/actions/scene_playback.h"
#include "app/app_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/update/connect_ai_apps.h"
#include "app/chrome/context_menus.h"
#include "app/toolsets/divodavu_start.h"
#include "app/services/gui_services.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/selection/marquee_selection.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/open_container.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/dialogs/preferences_dialog.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/input/session_routing.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/dialogs/shortcuts_window.h"
#include "app/toolsets/stairs_placement.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/document/update_settings.h"
#include "app/update/update_ui.h"
#include "app/view/view_frame.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/repair_commands.h"
#include "core/commands/solid_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/undo_state.h"
#include "core/edit/make_planar.h"
#include "core/edit/thicken.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "core/view/camera.h"
#include "core/view/scene_pick.h"
#include "generators/site_commands.h"
#include "generators/terrain/subdivide_command.h"
#include "tools/arc_tools.h"
#include "tools/edit_tools.h"
#include "tools/freehand_tool.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/select_tool.h"

namespace zelkor {

using namespace gui;
using namespace input_detail;

namespace input_detail {

// Keeps one input record for the window and offers the small reads and updates that the key and
// pointer code builds on. The modifier reads combine the key table, which note_key fills, with
// what the mouse click or message reported. The mesh and camera helpers act on the application
// state, and reset_input_state puts the record and the related session, chrome and playback state
// back to their defaults together.
WindowInputState g_input;

// Codes from 256 up read as not held, which keeps the index inside the table; note_key drops the
// same codes when it writes.
bool key_held(std::uint32_t vk) { return vk < 256 && g_input.keys_down[vk]; }
// With ctrl_at_click set this stays true even when the key table already shows Ctrl as up.
bool ctrl_down() { return g_input.ctrl_at_click || key_held(VK_CONTROL); }
bool shift_from(WPARAM w) { return (w & MK_SHIFT) != 0 || key_held(VK_SHIFT); }

std::array<std::int32_t, 2> lparam_point(LPARAM lp) { return {get_x_lparam(lp), get_y_lparam(lp)}; }

// The value is passed as unsigned long long, so fmt needs a matching conversion such as %llu. Text
// past 255 characters is cut.
std::string format(const char* fmt, std::uint64_t a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned long long>(a));
    return buf;
}

// With no container open the result refers into root_mesh, which therefore has to be set.
Mesh& active_mesh_of(AppState& s) { return s.open_node ? s.open_node->mesh : *s.root_mesh; }

// The mesh is looked up at each call, so the inference data matches the open container as of the
// last refresh.
void refresh_inference() {
    AppState& s = app();
    rebuild_inference_with_index(s.inference, active_mesh_of(s));
}

void camera_changed() {
    update_camera_from_orbit();
    app().scene_dirty = true;
}

void set_nav_mode(NavMode mode) { app().nav_mode = mode; }

std::string toggle_text(bool on, const char* yes, const char* no) { return on ? yes : no; }

}  // namespace input_detail

WindowInputState& input_state() { return g_input; }

void reset_input_state() {
    // Held keys are forgotten too: a key still physically down reads as up until its next press
    // message is noted.
    g_input = WindowInputState{};
    scene_pick_cache() = ScenePickCache{};
    reset_session_state();
    reset_chrome_input();
    scene_playback() = ScenePlayback{};
}

}  // namespace zelkor
