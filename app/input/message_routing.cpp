// The window procedure's input messages, each sent to its mouse, key or command handler, and
// the routes to the commands' handler table and dispatch.
#include "app/input/window_input.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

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

namespace {
// Both routes start null, and every use below tests for null first, so commands can arrive before
// set_command_routes has run. Constant initialization means no start-up order between source files
// can reset routes that were already installed.
constinit CommandRoutes g_command_routes{};
}  // namespace

// Replaces both routes together. A null member in the new value brings back the fallback for that
// route.
void set_command_routes(const CommandRoutes& routes) { g_command_routes = routes; }

// Null has two meanings a caller can't tell apart: no find route is installed, or the installed
// one returned null for this name.
const CommandHandler* find_handler(const std::string& name) {
    return g_command_routes.find ? g_command_routes.find(name) : nullptr;
}

LRESULT on_command(WindowId window, CommandId id) {
    if (g_command_routes.dispatch) return g_command_routes.dispatch(window, id);
    // With no dispatch route the command goes to the default procedure, rebuilt from the id alone:
    // the notification code and the control handle are passed as zero.
    return backend().def_window_proc(window, WM_COMMAND, id, 0);
}

// A value is the finished result of the message; nullopt tells the caller it was not consumed
// here. Button entries in keys_down are written before the handler runs, so code reached from the
// handler sees the new state.
std::optional<LRESULT> window_input_proc(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            g_input.keys_down[VK_LBUTTON] = true;
            left_down(window, wparam, lparam);
            return 0;
        case WM_LBUTTONUP:
            g_input.keys_down[VK_LBUTTON] = false;
            left_up(window, wparam, lparam);
            return 0;
        // Windows sends this in place of the second WM_LBUTTONDOWN, so the button has to be marked
        // as held here too.
        case WM_LBUTTONDBLCLK:
            g_input.keys_down[VK_LBUTTON] = true;
            left_double(window, wparam, lparam);
            return 0;
        case WM_MOUSEMOVE: mouse_move(window, wparam, lparam); return 0;
        // The press only records its viewport position, from which mouse_move measures its next dx
        // and dy.
        case WM_RBUTTONDOWN: {
            const auto client = lparam_point(lparam);
            const auto p = client_to_viewport(client[0], client[1]);
            app().last_mouse[0] = p[0];
            app().last_mouse[1] = p[1];
            return 0;
        }
        case WM_RBUTTONUP: right_button_up(window, lparam_point(lparam)); return 0;
        // Windows also sends this when a window gives up its own capture, so it can arrive in the
        // middle of a release. left_up therefore clears marquee_active before its final release();
        // otherwise capture_changed would still find a marquee to settle.
        case WM_CAPTURECHANGED: capture_changed(window); return 0;
        // The last argument makes middle_down remember the view before the drag; middle_double
        // passes false.
        case WM_MBUTTONDOWN: middle_down(window, wparam, lparam, true); return 0;
        case WM_MBUTTONUP:
            commit_view_history_entry();
            // Cleared here because capture_changed resets only left_drag; left set, later moves
            // would go on navigating.
            app().middle_drag = false;
            backend().release_capture();
            backend().invalidate(window);
            return 0;
        case WM_MBUTTONDBLCLK: middle_double(window, wparam, lparam); return 0;
        // Unlike the other mouse messages, the wheel carries screen coordinates, which wheel()
        // converts itself.
        case WM_MOUSEWHEEL: wheel(window, wparam, lparam); return 0;
        case WM_KEYDOWN:
            note_key(message, wparam);
            return key_down(window, wparam, lparam);
        case WM_SYSKEYDOWN:
            note_key(message, wparam);
            return sys_key_down(window, wparam, lparam);
        case WM_KEYUP:
            note_key(message, wparam);
            return key_up(window, wparam, lparam);
        case WM_SYSKEYUP:
            note_key(message, wparam);
            // While Alt is down, a Shift release comes as WM_SYSKEYUP and not WM_KEYUP, so the
            // lock has to end here as well.
            if (wparam == VK_SHIFT) end_shift_lock(window);
            if (wparam == VK_MENU) g_input.keys_down[VK_MENU] = false;
            // Still passed on, since the default procedure handles the menu activation by Alt.
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_CHAR: return on_char(window, wparam);
        // Only the low word is the id: a wparam of 0x00010065 gives command 0x65, or 101. The high
        // word tells the source or notification and is dropped.
        case WM_COMMAND: return on_command(window, static_cast<CommandId>(loword(static_cast<std::uint64_t>(wparam))));
        case WM_KILLFOCUS:
        // A menu opened from the keyboard takes the key releases made while it is open (the
        // Alt of Alt+letter among them): what the table says is held is no longer known.
        case WM_EXITMENULOOP:
            // Mouse button entries are cleared along with the keys. Returning nullopt leaves the
            // message open for the caller to handle further.
            g_input.keys_down.fill(false);
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace zelkor
