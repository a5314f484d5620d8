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

#include "app/actions/tool_factory.h"
#include "app/actions/tool_measures.h"
#include "app/view/view_camera.h"
#include "app/input/command_table.h"
#include "app/document/run_command.h"
#include "app/actions/tool.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/services/window_input_state.h"
#include "tools/inference.h"
#include "core/document/document.h"
#include "core/math/vec.h"
#include "platform/gui/backend.h"

namespace zelkor {

class Command;
class Mesh;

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
// CONDITION holds and none of Shift, Ctrl and Alt is held: a plain click of the Erase tool
// on selected faces erases them.
bool plain_click_applies(bool condition, bool shift, bool ctrl, bool alt);
// The direction the snap implies (its own, or the axis of an axis snap) becomes the
// remembered last direction; nothing for a snap along nothing.
void remember_snap_direction(const SnapResult& snap);

// One hash of what the window shows of the tool, the selection, the hover and the scene.
std::uint64_t ui_state_fingerprint();

// The handlers that have landed, by name (the dispatch and the key tables call them);
// a name without one acts as a gap.
using CommandHandler = std::function<void(gui::WindowId, const std::string& argument)>;
const CommandHandler* find_handler(const std::string& name);
// WM_COMMAND: 0 when handled; otherwise the default handling's result.
gui::LRESULT on_command(gui::WindowId window, CommandId id);
// The handler table and the WM_COMMAND dispatch are the commands' (above the input), which
// hand them down through these routes; they are set where the application object is
// defined, so every program and test that has one reaches the same handlers. Without them
// no name has a handler and a command gets the default handling.
struct CommandRoutes {
    const CommandHandler* (*find)(const std::string& name) = nullptr;
    gui::LRESULT (*dispatch)(gui::WindowId window, CommandId id) = nullptr;
};
void set_command_routes(const CommandRoutes& routes);

// The tool context filled for a tool call that is not a click (a typed value): the
// edited mesh, the services and the selection, Ctrl set to COPY (or the Move tool's
// copy mode), Alt as held; returns it.
ToolContext& fill_tool_context_for_typing(bool copy);

}  // namespace zelkor
