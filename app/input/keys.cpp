// The keyboard: key presses through the shortcut tables and the keys' own rules (Esc, Enter,
// arrows, segments), key releases, system keys and characters.
#include "app/actions/door_window_placement.h"
#include "app/actions/material_actions.h"
#include "app/actions/material_layers.h"
#include "app/actions/tamix_mirror.h"
#include "app/input/window_input.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "app/actions/scene_playback.h"
#include "app/actions/tool_switching.h"
#include "app/actions/tool_values.h"
#include "app/actions/face_drag_starts.h"
#include "app/app_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/document/document_files.h"
#include "app/actions/path_trace_export.h"
#include "app/actions/path_trace_samples.h"
#include "app/update/connect_ai_apps.h"
#include "app/chrome/context_menus.h"
#include "app/toolsets/divodavu_start.h"
#include "app/actions/delete_actions.h"
#include "app/actions/place_definition_commands.h"
#include "app/actions/component_replacement.h"
#include "app/services/gui_services.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/selection/edit_selection.h"
#include "app/selection/marquee_selection.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/open_container.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/dialogs/preferences_dialog.h"
#include "app/document/run_command.h"
#include "app/toolsets/scale_grip_drag.h"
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
#include "tools/mirror_tool.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/select_tool.h"

namespace zelkor {

using namespace gui;
using namespace input_detail;

namespace input_detail {

// Turns key messages into tool, camera and document actions. key_down tries its steps in a fixed
// order, with running sessions first and the shortcut table last, and the step that takes a key
// ends the message through finish_key. A table cell either names a handler, which run_cell runs,
// or says "rule", which sends the key to key_rule. Modifier state comes from the table that
// note_key fills, so key messages have to pass through note_key as well. Two flags in the shell
// state tie presses to releases: ctrl_tapped lets key_up act on a bare Ctrl tap, and
// shift_lock_held marks a direction lock that lasts while Shift is down.
enum class KeyEnd { Handled, Consumed, Passed };

// Handled repaints and stops the message, Consumed stops it without a repaint, and Passed gives it
// to the default window procedure, whose result becomes the answer.
LRESULT finish_key(WindowId window, KeyEnd end, std::uint32_t message, WPARAM key, LPARAM lparam) {
    switch (end) {
        case KeyEnd::Handled: backend().invalidate(window); return 0;
        case KeyEnd::Consumed: return 0;
        case KeyEnd::Passed: return backend().def_window_proc(window, message, key, lparam);
    }
    return 0;
}

// Bit 30 of a key press message tells whether the key was already down. An lparam of 0x40000001
// gives 1, a repeat, and 0x00000001 gives 0, a first press. The test is meant for presses, as the
// bit is set on releases too.
bool is_repeat(LPARAM lparam) { return (static_cast<std::uint64_t>(lparam) >> 30) & 1; }

// The key's cell of a table, run; false when the cell is a dash or its handler has not landed.
bool run_cell(WindowId window, const KeyCell& cell) {
    // A "rule" cell counts as not run here because key_rule carries it out. sys_key_down takes
    // false as unhandled and passes the key to the default procedure.
    if (cell.empty() || cell.handler == "rule") return false;
    const CommandHandler* h = find_handler(cell.handler);
    if (!h) return false;
    // This has to be a named local so that it lives until the handler has returned; a bare
    // temporary would end before the call.
    const CommandSelectionScope settle_selection(app());
    (*h)(window, cell.argument);
    return true;
}

// Two counts are kept apart: shape_segments for Circle and Pie, and arc_segments for the arc
// tools. The new count is stored in the application state and copied into the live tool, if there
// is one, so both agree on the next point drawn.
void set_segments(int delta) {
    AppState& s = app();
    Tool* t = s.active_tool.get();
    const bool circle = s.active_tool_kind == kToolCircle || s.active_tool_kind == kToolPie;
    char buf[64];
    if (circle) {
        // The clamp makes a step past either end do nothing: 3 with a delta of -1 stays 3, and 999
        // with +1 stays 999.
        s.shape_segments = std::clamp(s.shape_segments + delta, 3, 999);
        // The static_cast is valid because the tool kind is tested first; a new kind needs its own
        // test and its own cast.
        if (s.active_tool_kind == kToolCircle && t) static_cast<RingTool*>(t)->sides = s.shape_segments;
        if (s.active_tool_kind == kToolPie && t) static_cast<CentreArcBase*>(t)->segment_count = s.shape_segments;
        std::snprintf(buf, sizeof buf, "Segments: %d", s.shape_segments);
    } else {
        s.arc_segments = std::clamp(s.arc_segments + delta, 2, 999);
        // The stored setting may go down to 2, but the tool is given at least 3. From 3, a delta
        // of -1 stores 2 and hands on 3.
        const std::int32_t n = std::max(3, s.arc_segments);
        if (t && s.active_tool_kind == kToolCenterArc) static_cast<CentreArcBase*>(t)->segment_count = n;
        if (t && (s.active_tool_kind == kToolTwoPointArc || s.active_tool_kind == kToolThreePointArc))
            static_cast<EndPointArcBase*>(t)->segment_count = n;
        std::snprintf(buf, sizeof buf, "Arc sides: %d", s.arc_segments);
    }
    s.status_text = buf;
}

// Esc: the first thing that can be left is left.
void escape_key() {
    AppState& s = app();
    // The hover goes on each Esc. After that a branch that has left something returns, so the
    // order of the tests decides what one press gives up.
    s.inference.clear_hover();
    if (cancel_component_replacement()) return;
    if (cancel_replace_material()) return;
    if (scene_playback().scene_playing) {
        stop_scene_animation();
        return;
    }
    if (cancel_stairs_placement()) return;
    if (jpp_escape()) return;
    // A first Esc clears typed text only; the next resets the tool.
    const bool typed = any_typed_value_pending();
    // The pending state is read before this clear; read afterwards it would be false, and the same
    // Esc would go on to drop the drag or the half-drawn shape as well.
    clear_typed_values();
    if (!typed && cancel_scale_grip_drag()) {
        update_scale_typing_status();
        return;
    }
    if (!typed && (push_pull_drag().active || offset_drag().active)) {
        cancel_tool_drags();
        // A drag can end with no active tool, in which case the status line is emptied.
        s.status_text = s.active_tool ? s.active_tool->prompt() : std::string();
        return;
    }
    if (!typed && s.active_tool && s.active_tool->is_busy()) {
        // The lock and the anchor go together with the shape. An anchor left behind would still be
        // used by lock_direction_at_cursor, which measures the edge direction from it.
        s.active_tool->reset();
        release_inference_lock();
        s.inference.anchor.reset();
        s.status_text = s.active_tool->prompt();
        return;
    }
    if (release_inference_lock()) {
        s.status_text = "Inference lock released";
        return;
    }
    // Walking is tested ahead of the general camera mode test, so it is ended by its own call and
    // gets its own message.
    if (end_walk()) {
        set_nav_mode(NavMode::None);
        s.status_text = "Walk ended.";
        return;
    }
    if (s.nav_mode != NavMode::None) {
        set_nav_mode(NavMode::None);
        g_input.look_around = false;
        s.status_text = "Camera tool cancelled";
        return;
    }
    // Place component says "Esc or Space ends": Esc leaves it for the Select tool as Space does.
    if (s.active_tool_kind == kToolPlaceComponent) {
        activate_tool(kToolSelect);
        return;
    }
    // Closing the open container comes last and needs the Select tool, so Esc under a drawing tool
    // leaves the container open.
    if (s.active_tool_kind == kToolSelect && s.open_node) close_open_container(s);
}

// Enter: the Text tool's text is placed; any other tool applies the measurement box.
void enter_key() {
    AppState& s = app();
    if (s.active_tool_kind == kToolText) {
        commit_text_tool();
        return;
    }
    // The stamp is taken before the value is applied, because afterwards the history may have
    // moved on and there would be nothing to compare with.
    const std::uint64_t stamp = s.history.stamp();
    apply_typed_value();
    note_history_change(stamp);
}

// Down or Shift with nothing locked: along or across the edge under the cursor when the
// rubber band has an anchor, else the direction under the cursor; the status says which, or
// that there is nothing to lock. True when a direction was locked.
bool lock_direction_at_cursor(bool shift) {
    AppState& s = app();
    // The edge the marker stands on (a Midpoint or On Edge snap of this pixel), seen from the
    // anchor: the rubber band along it locks the edge, across it the perpendicular.
    const bool on_edge = !shift && s.inference.anchor && g_input.hover_snap_valid &&
                         (s.hover_snap.kind == 2 || s.hover_snap.kind == 3);
    // Filled in by inference_direction, and read after it to choose between the two labels. The
    // call is skipped when the cursor is not on an edge, and the empty optional then leads to the
    // fallback below.
    bool perpendicular = false;
    if (const std::optional<Vec3> d =
            on_edge ? s.inference.inference_direction(s.hover_snap.position, perpendicular) : std::nullopt) {
        set_inference_lock(*d);
        // The label has to be set before the status line is built, since that line reads
        // lock_label back.
        s.inference.set_lock_label(perpendicular ? "Perpendicular to Edge" : "Parallel to Edge");
        s.status_text = "Locked " + s.inference.lock_label + ". Press Down again to release it.";
        return true;
    }
    Vec3 direction;
    // Shift comes straight here, as on_edge is false for it. Down comes here too when there is no
    // usable edge or the edge gives no direction.
    if (direction_under_cursor(direction)) {
        set_inference_lock(direction);
        return true;
    }
    s.status_text = shift ? "Nothing to lock yet — draw out a direction first, then hold Shift"
                          : "Nothing to lock yet — draw out a direction first, then press Down";
    return false;
}

// What an arrow means depends on the tool: it locks the drawing plane, or it locks an axis or
// direction, or, for the remaining tools, Left goes back to the previous view. Pressing the arrow
// of the current lock again releases it.
void arrow_key(WindowId window, std::uint32_t key) {
    AppState& s = app();
    const ToolKind k = s.active_tool_kind;
    if (tool_draws_on_plane(k)) {
        ToolContext& c = s.tool_context;
        Vec3 n;
        const char* name = nullptr;
        if (key == VK_RIGHT) n = {1, 0, 0}, name = "red (vertical, facing X)";
        if (key == VK_LEFT) n = {0, 1, 0}, name = "green (vertical, facing Y)";
        if (key == VK_UP) n = {0, 0, 1}, name = "blue (level)";
        const bool protractor = k == kToolProtractor;
        // Only Down leaves name null, so Down unlocks in any case. Otherwise a lock within about 8
        // degrees of the arrow's normal (dot above 0.99) counts as the same plane. Locked to red,
        // Right gives a dot of 1 and unlocks, while Left gives 0 and changes the lock to green.
        // plane_locked comes first, so an unset lock is not normalised.
        if (!name || (c.plane_locked() && dot(normalize(c.plane_lock), n) > 0.99f)) {
            c.plane_lock = Vec3{};
            s.status_text = protractor ? "Rotation plane unlocked" : "Drawing plane unlocked — shapes follow the face you click";
        } else {
            c.plane_lock = n;
            s.status_text = std::string(protractor ? "Rotation plane locked to " : "Drawing plane locked to ") + name +
                            ". Press the same arrow or Down to unlock it.";
        }
        // A key press brings no mouse move, so the hover is worked out again here to take up the
        // new plane.
        refresh_tool_hover();
        return;
    }
    if (tool_takes_direction_lock(k) || k == kToolRotate) {
        // The arrow takes the lock over. With the flag cleared, the lock no longer counts as one
        // that Shift is holding when key_up calls end_shift_lock.
        shell().shift_lock_held = false;
        if (key == VK_DOWN) {
            // A Rotate tool that takes no direction lock has just an axis to clear, so Down sets
            // axis 0. For the other tools Down toggles: it frees a locked direction, or tries to
            // lock the one at the cursor.
            if (k == kToolRotate && !tool_takes_direction_lock(k)) {
                set_axis_lock(0);
            } else if (s.inference.locked_dir) {
                set_inference_lock(std::nullopt);
            } else {
                lock_direction_at_cursor(false);
            }
            refresh_tool_hover();
            return;
        }
        // Down has already returned, so the last case, 3, is Up.
        const int axis = key == VK_RIGHT ? 1 : key == VK_LEFT ? 2 : 3;
        // Axis 0 means no lock. With axis 1 locked, Right asks for 1 again and gets 0, while Left
        // asks for 2 and replaces the lock.
        set_axis_lock(s.inference.locked_axis() == axis ? 0 : axis);
        refresh_tool_hover();
        return;
    }
    if (key == VK_LEFT) go_to_previous_view();
    (void)window;
}

LRESULT sys_key_down(WindowId window, WPARAM key, LPARAM lparam);

// The key's own rules of the plain table; false when nothing happens.
bool key_rule(WindowId window, std::uint32_t key, bool shift, bool ctrl) {
    // key_down does not use the result and ends the key as handled either way, so false here does
    // not pass the key on.
    AppState& s = app();
    switch (key) {
        case VK_ESCAPE: escape_key(); return true;
        case VK_DELETE: delete_key(); return true;
        // The bracket keys step one of three things, tested in this order: the path trace samples
        // while that mode is armed, the Paint tool's material, then the definition being placed.
        // VK_OEM_6 steps forward and VK_OEM_4 back.
        case VK_OEM_4: case VK_OEM_6:
            if (s.path_trace_mode) {
                step_path_trace_samples(key == VK_OEM_6 ? 1 : -1);
                return true;
            }
            if (s.active_tool_kind == kToolPaint) {
                step_current_material(key == VK_OEM_6 ? 1 : -1);
                return true;
            }
            if (s.active_tool_kind != kToolPlaceComponent) return false;
            step_place_definition(key == VK_OEM_6 ? 1 : -1);
            return true;
        case 'I':
            if (s.active_tool_kind != kToolPaint || shift || ctrl) return false;
            step_current_material(1);
            return true;
        case VK_RETURN: enter_key(); return true;
        case VK_TAB: {
            // Tamix Mirror switches between the object's axes and the global axes.
            if (ctrl || s.active_tool_kind != kToolMirror || !s.active_tool) return false;
            auto& mirror = static_cast<MirrorTool&>(*s.active_tool);
            // The axes switch applies to the ObjectMirror mode alone; in another mode Tab does
            // nothing and global_axes keeps its value.
            if (mirror.mode != MirrorTool::ObjectMirror) return false;
            mirror.global_axes = !mirror.global_axes;
            s.status_text = mirror.prompt();
            return true;
        }
        case VK_SPACE:
            if (typed_text_pending()) return false;  // typing, not the Select shortcut
            activate_tool(kToolSelect);
            // The lasso follows Shift on each press, so a plain Space also turns an earlier lasso
            // off. The old points are dropped in both cases, so that a new loop starts empty.
            g_input.lasso_mode = shift;
            g_input.lasso_points.clear();
            if (shift)
                s.status_text = "Drag a loop around what you want to select. Shift = Add/Subtract. Ctrl = Add.";
            return true;
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
            if (shift || ctrl) return false;
            // Stairs being placed get the arrow first; only when they do not take it does it reach
            // the tool locks.
            if (turn_stairs_placement(key)) return true;
            arrow_key(window, key);
            return true;
        // The virtual key codes of the digits equal their characters, so the code can be typed as
        // a char, and key - '0' gives the number: '7' is 55, and 55 - 48 = 7.
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            // Shift+digit types the soften angle while no tool takes typed values; a plain digit
            // chooses the Paint tool's material by number.
            if (!ctrl && !tool_takes_typed_value()) {
                if (shift)
                    type_soften_angle_digit(static_cast<char>(key));
                else if (s.active_tool_kind == kToolPaint)
                    select_material_index(key - '0');
            }
            return true;
        case 'K':
            s.back_edges = !s.back_edges;
            s.status_text = toggle_text(s.back_edges, "Back Edges — hidden edges drawn dashed", "Back Edges off");
            // The edges are part of the drawn scene, so changing the flag alone would leave the
            // old picture in place.
            s.scene_dirty = true;
            return true;
        case 'T':
            // Ctrl+T is Select None: groups, components and curves go too, so that the next
            // Delete finds nothing left selected.
            select_none();
            return true;
        case 'W':
            set_nav_mode(NavMode::ZoomWindow);
            s.status_text = "Zoom Window: drag a box around what you want to fill the view";
            return true;
        case 'Y':
            choose_door_or_window(shift ? 1 : 0);
            activate_tool(kToolPlaceComponent);
            return true;
        case VK_F1:
            // Posted, not called, so the command runs from the message queue after this key press
            // has been dealt with.
            backend().post_message(window, WM_COMMAND, 1018, 0);
            return true;
        // Function key codes are consecutive, so VK_F1 + 1 is F2 and VK_F1 + 5 is F6.
        case VK_F1 + 1:
            activate_tool(kToolSplitEdge);
            return true;
        case VK_F1 + 5:
            // The first F6 arms the path trace; F6 while armed renders and writes the file.
            if (s.path_trace_mode) {
                do_path_trace();
            } else {
                s.path_trace_mode = true;
                show_path_trace_ready();
            }
            return true;
        case VK_OEM_COMMA:
            // The previous scene, unless the comma belongs to a value being typed.
            if (ctrl || typed_value_is_coordinate() || (shift && line_or_move_typed_value_empty()) ||
                (s.active_tool_kind == kToolWall && !typed_buffer(TypedBuffer::Wall).empty()))
                return false;
            step_scene(window, -1);
            return true;
        case VK_OEM_PERIOD:
            // Three cases share this key: without Ctrl it steps to the next scene, Ctrl alone does
            // nothing, and Ctrl+Shift changes the exposure.
            if (!ctrl) {
                // The next scene, unless the point belongs to a value being typed.
                if (typed_value_is_coordinate() || tool_takes_typed_value()) return false;
                step_scene(window, 1);
                return true;
            }
            if (!shift) return false;
            // Steps through 1, 1.5, 2, 0.5 and round again. The limits lie halfway between the
            // steps, so no exact float comparison is needed: 1.0 is below 1.25 and becomes 1.5,
            // and anything from 1.75 up wraps to 0.5.
            if (s.exposure < 0.75f) {
                s.exposure = 1.0f;
                s.status_text = "Exposure 1× (Ctrl+Shift+.) — beauty/path-trace";
            } else if (s.exposure < 1.25f) {
                s.exposure = 1.5f;
                s.status_text = "Exposure 1.5× (Ctrl+Shift+.) — beauty/path-trace";
            } else if (s.exposure < 1.75f) {
                s.exposure = 2.0f;
                s.status_text = "Exposure 2× (Ctrl+Shift+.) — beauty/path-trace";
            } else {
                s.exposure = 0.5f;
                s.status_text = "Exposure 0.5× (Ctrl+Shift+.) — beauty/path-trace";
            }
            s.scene_dirty = true;
            return true;
        default: return false;
    }
}

LRESULT key_down(WindowId window, WPARAM wkey, LPARAM lparam) {
    AppState& s = app();
    ShellState& sh = shell();
    const std::uint32_t key = static_cast<std::uint32_t>(wkey);
    // Stays alive until the function returns, so the steps below, including handlers run from the
    // table, happen inside it.
    ViewCameraScope camera_scope;
    const bool ctrl = key_held(VK_CONTROL);
    const bool shift = key_held(VK_SHIFT);
    const bool alt = key_held(VK_MENU);
    const bool repeat = is_repeat(lparam);
    // 1. Any other key while Ctrl is held spoils the tap.
    if (key != VK_CONTROL && ctrl) sh.ctrl_tapped = false;
    // 2-6. The running sessions.
    switch (session_key_down(window, key, ctrl, alt, repeat)) {
        // A session that takes the key also decides how the message ends; None alone lets the key
        // go on to the later steps.
        case SessionKeyEnd::Handled: return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        case SessionKeyEnd::Consumed: return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
        case SessionKeyEnd::Passed: return finish_key(window, KeyEnd::Passed, WM_KEYDOWN, wkey, lparam);
        case SessionKeyEnd::None: break;
    }
    // 7. Keys that type into the Text tool or the measurement box arrive as characters.
    if (!ctrl && !alt && key_types_text(key))
        return finish_key(window, KeyEnd::Passed, WM_KEYDOWN, wkey, lparam);
    // 8. The quick-rotate prompt's axis keys.
    if (!ctrl && !alt && quick_rotate_key(key)) return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
    // 9. Ctrl itself.
    if (key == VK_CONTROL) {
        // Repeats stop here, before the flag is set. Otherwise a held Ctrl could arm again a tap
        // that another key has already spoiled.
        if (repeat) return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
        sh.ctrl_tapped = true;
        if (tool_ctrl_down()) return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        // The switch between corner and centre happens on the press and only while a rectangle is
        // being drawn. Move and Rotate wait for the release in key_up, where a tap can be told
        // from a shortcut.
        if (s.active_tool_kind == kToolRectangle && s.active_tool && s.active_tool->is_busy()) {
            auto* r = static_cast<RectangleTool*>(s.active_tool.get());
            r->from_centre = !r->from_centre;
            update_rectangle_typing_status();
            return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        }
        return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
    }
    // 10. Shift itself: the Scale tool's modifier, else the direction lock while it is held.
    if (key == VK_SHIFT && s.active_tool_kind == kToolScale)
        return finish_key(window, !repeat && scale_shift_changed(true) ? KeyEnd::Handled : KeyEnd::Consumed, WM_KEYDOWN,
                          wkey, lparam);
    if (key == VK_SHIFT) {
        if (!repeat && tool_uses_inference_lock(s.active_tool_kind) && !sh.shift_lock_held) {
            // A lock that is already there was not made by this press, so shift_lock_held stays
            // false and the release of Shift does not claim it.
            if (s.inference.locked_dir) {
                s.status_text = "Already locked — press the arrow that set it (or ↓) to free it";
            } else if (lock_direction_at_cursor(true)) {
                sh.shift_lock_held = true;
                refresh_tool_hover();
            }
            return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        }
        return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
    }
    // 11. Ctrl+Alt keys are the system table's.
    if (ctrl && alt) {
        // The result is not used: Ctrl+Alt keys end with 0 here even when sys_key_down has passed
        // them to the default procedure.
        sys_key_down(window, wkey, lparam);
        return 0;
    }
    // 12. Segment counts of the round tools.
    if (ctrl && !alt &&
        (key == VK_OEM_PLUS || key == VK_ADD || key == VK_OEM_MINUS || key == VK_SUBTRACT) &&
        (s.active_tool_kind == kToolCircle || s.active_tool_kind == kToolPie || s.active_tool_kind == kToolCenterArc ||
         s.active_tool_kind == kToolTwoPointArc || s.active_tool_kind == kToolThreePointArc)) {
        set_segments(key == VK_OEM_PLUS || key == VK_ADD ? 1 : -1);
        return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
    }
    // 13. Walking keys.
    if (g_input.walk_mode && !shift && !alt && (key == 'W' || key == 'S' || key == 'D' || key == 'A') &&
        !(ctrl && key == 'S')) {
        // Ctrl triples the speed, so Ctrl+W calls walk_step with 1, 0 and 3. Ctrl+S is kept out by
        // the condition above and goes on to the shortcut table.
        const float speed = ctrl ? 3.0f : 1.0f;
        walk_step(key == 'W' ? 1.0f : key == 'S' ? -1.0f : 0.0f, key == 'D' ? 1.0f : key == 'A' ? -1.0f : 0.0f, speed);
        s.status_text = ctrl ? "Running. Esc ends Walk." : "W A S D move you; hold Ctrl to run. Esc ends Walk.";
        return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
    }
    // 14. A unit letter after a typed number.
    if (!ctrl && !alt && key_is_typed_unit(key)) return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
    // 15. The shortcut table; every key that reaches it invalidates.
    const int column = (shift ? 1 : 0) + (ctrl ? 2 : 0);
    // The column adds 1 for Shift and 2 for Ctrl, so a plain key reads column 0 and Ctrl+Shift
    // reads column 3.
    const KeyCell cell = shortcut_cell(key, column);
    // A new document runs after the save question is agreed to. The last branch has to exclude it
    // by name, or a refusal would fall through and run the cell anyway.
    if (cell.handler == "rule")
        key_rule(window, key, shift, ctrl);
    else if (cell.handler == "do_new_document" && confirm_save_changes(window))
        run_cell(window, cell);
    else if (cell.handler != "do_new_document")
        run_cell(window, cell);
    return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
}

// Serves Alt keys and the Ctrl+Alt keys that key_down hands over. Its columns differ from those of
// key_down: 0 without Ctrl, 1 with Ctrl, 2 with Ctrl+Shift. Shift without Ctrl has no column of
// its own and reads column 0.
LRESULT sys_key_down(WindowId window, WPARAM wkey, LPARAM lparam) {
    const std::uint32_t key = static_cast<std::uint32_t>(wkey);
    const bool ctrl = key_held(VK_CONTROL);
    const bool shift = key_held(VK_SHIFT);
    const int column = ctrl ? (shift ? 2 : 1) : 0;
    // Alt+Left and Alt+Right go through the history only with Shift up.
    if (column == 0 && shift && (key == VK_LEFT || key == VK_RIGHT))
        return backend().def_window_proc(window, WM_SYSKEYDOWN, wkey, lparam);
    const KeyCell cell = system_key_cell(key, column);
    // A key without a runnable cell goes to the default procedure, which keeps the system's own
    // Alt keys working.
    if (!run_cell(window, cell)) return backend().def_window_proc(window, WM_SYSKEYDOWN, wkey, lparam);
    if (column == 0 && key == VK_F1) return 0;
    backend().invalidate(window);
    return 0;
}

LRESULT key_up(WindowId window, WPARAM wkey, LPARAM) {
    AppState& s = app();
    ShellState& sh = shell();
    const std::uint32_t key = static_cast<std::uint32_t>(wkey);
    if (key == VK_CONTROL) {
        // Copied because the flag is cleared further down, before scale_ctrl_released is told
        // whether this was a tap.
        const bool tapped = sh.ctrl_tapped;
        if (tapped) {
            // The quick-rotate prompt has first claim on a tap; when it takes one, the Move and
            // Rotate toggles stay as they are.
            if (quick_rotate_ctrl_tap()) {
                sh.ctrl_tapped = false;
                backend().invalidate(window);
                return 0;
            }
            if (s.active_tool_kind == kToolMove) {
                // Move goes through three states, 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0.
                // Rotate has two, and a 2 left over from Move becomes 0 on its first tap.
                g_input.copy_toggle = (g_input.copy_toggle + 1) % 3;
                update_move_typing_status();
                backend().invalidate(window);
            } else if (s.active_tool_kind == kToolRotate) {
                g_input.copy_toggle = g_input.copy_toggle == 0 ? 1 : 0;
                update_rotate_typing_status();
                backend().invalidate(window);
            }
        }
        sh.ctrl_tapped = false;
        // The Scale tool hears of each Ctrl release that gets here, tapped or not, because it also
        // uses Ctrl as a held modifier.
        if (s.active_tool_kind == kToolScale) {
            scale_ctrl_released(tapped);
            backend().invalidate(window);
        }
        return 0;
    }
    if (key == VK_SHIFT) {
        // Runs for any tool, so a lock taken with Shift does not outlast the key when the tool has
        // changed in between.
        end_shift_lock(window);
        if (scale_shift_changed(false)) backend().invalidate(window);
        return 0;
    }
    return 0;
}

// Alt combinations arrive as system messages, so both kinds of press count as down, and any other
// message marks the key up. A release that is not passed in here leaves the key reading as held.
void note_key(std::uint32_t message, WPARAM key) {
    if (key >= 256) return;
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    g_input.keys_down[key] = down;
}

LRESULT on_char(WindowId window, WPARAM wch) {
    ViewCameraScope camera_scope;
    // Keeps one UTF-16 unit. A character above U+FFFF comes as two messages and so passes through
    // here in two halves.
    const char32_t ch = static_cast<char32_t>(wch & 0xFFFF);
    // Import Image and Match Photo first; then the Text tool and the measurement box, a
    // Backspace going to a DivoDavu or Kelvo Scale text before the measurement box.
    if (!session_char(ch) && (text_tool_is_typing() || ch != VK_BACK || !session_backspace()))
        typed_character(static_cast<std::uint32_t>(ch));
    // Repaints whether a session or the typed text took the character.
    backend().invalidate(window);
    return 0;
}

}  // namespace input_detail

}  // namespace zelkor
