// The main window's input: mouse routing to the chrome, the sessions and the active
// tool; the navigation drags, the wheel and the view history; the keyboard cases with
// their shortcut tables; and the WM_COMMAND dispatch with the commands the window
// carries out itself. Also the view and selection services the tools and the
// dispatch rely on. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/view_camera.h"
#include "app/commands/command_table.h"
#include "app/document/run_command.h"
#include "app/actions/tool.h"
#include "app/selection/screen_picking.h"
#include "tools/inference.h"
#include "core/document/document.h"
#include "core/math/vec.h"
#include "platform/gui/backend.h"

namespace zelkor {

class Command;
class Mesh;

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
// A fresh state (tests; the program starts with one).
void reset_input_state();

// The input cases of the window procedure: mouse, wheel, keys, characters and
// WM_COMMAND. Empty for any other message (WM_KILLFOCUS is noted and left to the caller).
std::optional<gui::LRESULT> window_input_proc(gui::WindowId window, std::uint32_t message, gui::WPARAM wparam,
                                              gui::LPARAM lparam);

// --- services of the view, the picking and the history -----------------------------

// Client point to viewport point (the viewport begins right of the palette, below the
// toolbar area).
std::array<std::int32_t, 2> client_to_viewport(std::int32_t x, std::int32_t y);
bool inside_viewport(std::array<std::int32_t, 2> p);

// A tool that is drawing on a plane keeps its shape in that plane: the crossing of the view
// ray through the viewport pixel with the plane through the tool's working point, whose
// normal is the arrow-key lock (tools that draw on a plane) or, with no face hovered, the
// tool's working normal. POINT unchanged without such a plane, for a ray along the plane or a
// crossing behind the eye.
Vec3 cursor_on_drawing_plane(std::int32_t x, std::int32_t y, Vec3 point);
// Line, Rectangle, Move, Rotate, Offset, Tape, Dimensions, Circle, Pie, Arc, 2 Point Arc,
// Mirror and Wall: the current snap replaces their cursor point, and the hover timer and
// mouse moves refresh the snap only for them.
bool tool_uses_snap_point(ToolKind kind);
// CONDITION holds and none of Shift, Ctrl and Alt is held: a plain click of the Erase tool
// on selected faces erases them.
bool plain_click_applies(bool condition, bool shift, bool ctrl, bool alt);
// The selected section plane's index while the document still has it; else the selection's
// index is reset and -1 returned.
std::int32_t selected_section_index();
// The direction the snap implies (its own, or the axis of an axis snap) becomes the
// remembered last direction; nothing for a snap along nothing.
void remember_snap_direction(const SnapResult& snap);
// The node selection becomes NODE alone, or empty for none.
void select_single_node(SceneNode* node);

void push_view_history();
// When an orbit, pan or zoom drag starts: outside Walk and with no view kept yet, the orbit
// camera is kept; the view history later drops it when the view did not move.
void remember_view_before_drag();
void commit_view_history_entry();
void go_to_previous_view();
void go_to_next_view();
void walk_step(float forward, float sideways, float speed);

void set_selection(std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges);
void clear_selection();
// One hash of what the window shows of the tool, the selection, the hover and the scene.
std::uint64_t ui_state_fingerprint();

// The handlers that have landed, by name (the dispatch and the key tables call them);
// a name without one acts as a gap.
using CommandHandler = std::function<void(gui::WindowId, const std::string& argument)>;
const CommandHandler* find_handler(const std::string& name);
// WM_COMMAND: 0 when handled; otherwise the default handling's result.
gui::LRESULT on_command(gui::WindowId window, CommandId id);

// The tool context filled for a tool call that is not a click (a typed value): the
// edited mesh, the services and the selection, Ctrl set to COPY (or the Move tool's
// copy mode), Alt as held; returns it.
ToolContext& fill_tool_context_for_typing(bool copy);

// The tool object of a kind (null for a number outside the table).
std::unique_ptr<Tool> make_tool(ToolKind kind);

}  // namespace zelkor
