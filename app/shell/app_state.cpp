#include "app/app_state.h"

#include "app/actions/tool_switching.h"
#include "app/chrome/chrome_layout.h"
#include "app/commands/handler_groups.h"
#include "app/commands/mesh_edit_commands.h"
#include "app/commands/site_board_commands.h"
#include "app/input/tool_prompts.h"
#include "app/services/perf_trace.h"
#include "app/view/viewport_placement.h"

namespace zelkor {

AppState::AppState() {
    root_mesh = &document.model_mesh();
    // The document's default camera moved to the program's own first view.
    view_camera = default_view_camera();
    view_camera.eye = {16.0f, -22.0f, 12.0f};
    view_camera.target = {2.5f, 6.0f, 3.0f};
    view_camera.fov = 42.0f;
    tool_context.material = -1;
    tool_context.hover_face = -1;
    tool_context.hover_edge = -1;
    tool_context.pick_radius = 0.2f;
    playback_scene.eye = {8.0f, -12.0f, 6.0f};
    playback_scene.target = {0.0f, 0.0f, 2.0f};
    playback_scene.up = {0.0f, 0.0f, 1.0f};
    playback_scene.fov = 45.0f;
}

// Members go in reverse order of declaration; the active tool through its
// virtual destructor, the document last.
AppState::~AppState() = default;

namespace {
AppState* g_current_app = nullptr;

// The performance trace's lines name the active tool of the current application object.
const bool g_trace_reads_active_tool =
    (set_perf_tool_kind_source([] { return static_cast<int>(app().active_tool_kind); }), true);

// Enter in a menu command's typed prompt reaches the command through these appliers. They are
// in place wherever an application object is, also for a prompt opened by setting its kind.
const bool g_typed_prompts_reach_commands = (add_mesh_edit_prompt_appliers(), add_site_board_prompt_appliers(), true);

// A tool switch ends the typed prompt and the sessions and writes the typing status of the
// new tool through the input's own functions (the switch sits below the input).
const bool g_tool_switch_reaches_input =
    (set_tool_switch_hooks({end_typing_and_sessions, write_tool_switch_prompt}), true);

// The viewport's top, the status row's repaint and the refit after the scene tab band changed
// are the chrome layout's answers (the view and the scene commands sit below the chrome).
const bool g_view_reads_chrome_layout =
    (set_viewport_placement_source({toolbar_area_height, invalidate_status_row, update_viewport_size}), true);

// The key tables, the toolbar and the window procedure's WM_COMMAND reach the commands'
// handler table and dispatch through the input's routes (the commands sit above the input).
const bool g_input_reaches_commands =
    (set_command_routes({find_command_handler, dispatch_menu_command}), true);
}  // namespace

AppState& app() {
    // Built on first use; destroyed at exit after main returns.
    static AppState program_state;
    return g_current_app ? *g_current_app : program_state;
}

ScopedAppState::ScopedAppState(AppState& state) : previous_(g_current_app) { g_current_app = &state; }
ScopedAppState::~ScopedAppState() { g_current_app = previous_; }

}  // namespace zelkor
