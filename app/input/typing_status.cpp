// The status texts while a value is typed: the typed prompt's, the field of view's and each
// tool's; and the record of the last typed commit.
#include "app/input/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/tool_measures.h"
#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/toolsets/divodavu_start.h"
#include "app/input/typing_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/selection_bounds.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/input/typed_value_internal.h"
#include "app/input/window_input.h"
#include "app/document/wide_texts.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "platform/gui/messages.h"
#include "tools/annotation_tools.h"
#include "tools/arc_tools.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/measure_tool.h"
#include "tools/move_tool.h"
#include "tools/opening_tools.h"
#include "tools/protractor_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"
#include "tools/tape_tool.h"
#include "tools/wall_tool.h"

namespace zelkor {

using namespace typing_detail;

// --- the typed prompt (its status; opening and applying it are in typed_prompt.cpp) ----

void cancel_typed_prompt() {
    AppState& s = app();
    TypedPrompt& prompt = s.typing.prompt;
    // Kind 0 means no prompt is open, so a repeated cancel leaves the status text and the dirty
    // flag alone.
    if (prompt.kind == 0) return;
    // Read before the next line zeroes the kind. Kind 26 closes without the "Cancelled" text,
    // though the scene is still marked dirty.
    const bool silent = prompt.kind == 26;
    prompt.kind = 0;
    prompt.text.clear();
    if (!silent) s.status_text = "Cancelled";
    s.scene_dirty = true;
}

// An empty buffer shows the camera's own value instead of typed text. snprintf stops at the size
// of buf, so a very long entry shortens the message and cannot overrun it.
void update_fov_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::FieldOfView);
    char buf[128];
    if (!t.empty())
        std::snprintf(buf, sizeof buf, "Field of view %s_. Press Enter to set it.", t.c_str());
    else
        std::snprintf(buf, sizeof buf, "Field of view %s\xc2\xb0. Drag up or down, or type a value (60, or 35mm).",
                      format_fixed(s.view_camera.fov, 1).c_str());
    s.status_text = buf;
}

// --- status texts while typing ------------------------------------------------------------

void update_line_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Line);
    std::string text = t.empty() ? prompt_of_active_tool() : "Length " + t + "_. Press Enter to place the point.";
    if (const auto* line = active_as<LineTool>(kToolLine); line && line->drawing) {
        // A known direction is noted even with nothing typed; the request to point along an axis
        // appears only when text is waiting and no direction was found.
        if (const auto d = typed_length_direction(line->start))
            text = end_sentence(text) + along_axis_note(*d);
        else if (!t.empty())
            text = end_sentence(text) + " Point along an axis first, or lock one with an arrow key.";
    }
    s.status_text = text;
}

// Builds the line in layers: base text, then the copy note, then the direction note or hint.
// clear_move_typed_value calls it with the buffer just emptied, which selects the prompt.
void update_move_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Move);
    std::string text = t.empty() ? prompt_of_active_tool() : "Distance " + t + "_. Press Enter to move; Esc clears it.";
    const auto* mv = active_as<MoveTool>(kToolMove);
    const int mode = input_state().copy_toggle;
    // Toggle modes 1 and 2 show even before the move starts, while a held Ctrl counts only once it
    // has. With mode 0, Ctrl down and no start, nothing is added.
    if (mode == 1 || mode == 2 || (ctrl_modifier_active() && mv && mv->started)) {
        text = end_sentence(text) + (mode == 2   ? " Stamp: each click drops a copy; Esc ends it."
                                     : mode == 1 ? " Copy is on; tap Ctrl for Stamp."
                                                 : " Copy (Ctrl).");
    }
    const std::optional<Vec3> d = mv && mv->started ? typed_length_direction(mv->start) : std::nullopt;
    if (d) {
        text = end_sentence(text) + along_axis_note(*d);
    } else if (!t.empty() && t.front() != '/' && t.find_first_of("xX") == std::string::npos && mv && mv->started) {
        // Reached by a plain entry such as "2.5" when no direction is known. "/3" and "3x" are
        // excluded by their slash or x, so they do not ask for an axis.
        text = end_sentence(text) + " Point along an axis first, or lock one with an arrow key.";
    }
    s.status_text = text;
}

void update_rotate_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Rotate);
    std::string text = t.empty() ? prompt_of_active_tool() : "Angle " + t + "_\xc2\xb0. Press Enter to rotate.";
    const auto* rt = active_as<RotateTool>(kToolRotate);
    // Any non-zero toggle reads the same here, unlike Move, where 1 and 2 have separate texts. The
    // toggle also wins over a held Ctrl.
    if (rt && rt->started && (input_state().copy_toggle != 0 || ctrl_modifier_active()))
        text = end_sentence(text) + (input_state().copy_toggle != 0 ? " Copy is on; tap Ctrl to turn it off." : " Copy (Ctrl).");
    Vec3 hint;
    // Only the returned bool matters; the vector in hint is not read afterwards. The locked
    // direction is consulted only when the hint call finds nothing.
    const bool axis = rotate_axis_hint(hint) || s.inference.locked_dir.has_value();
    if (s.inference.locked_axis() != 0)
        text = end_sentence(text);
    else if (!axis && !t.empty())
        text = end_sentence(text) + " Hover a face or lock an axis with an arrow key first.";
    s.status_text = text;
}

// Three sources in falling priority: an active drag, typed text, the tool's prompt. Early returns
// keep them apart, so moving a block changes which one wins.
void update_pushpull_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::PushPull);
    // The drag under way wins over typed text: its distance is what a click applies.
    if (const PushPullDrag& drag = push_pull_drag(); drag.active && s.active_tool_kind == kToolPushPull) {
        s.status_text = "Push/Pull \xe2\x80\x94 " + wide_length_text(drag.distance) +
                        (ctrl_modifier_active() ? " (new face, Ctrl)" : "") +
                        ". Click or release to apply, or type a distance. Esc cancels.";
        return;
    }
    if (!t.empty()) {
        s.status_text = "Distance " + t + "_. Press Enter to apply it; Esc clears it.";
        return;
    }
    std::string text = prompt_of_active_tool();
    if (ctrl_modifier_active()) text = end_sentence(text) + " Ctrl: a new face is made at the start.";
    s.status_text = text;
}

void update_offset_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Offset);
    // Asking for the tool as well keeps an offset drag from showing while another tool is active;
    // the typed text or prompt is then used.
    if (const OffsetDrag& drag = offset_drag(); drag.active && s.active_tool_kind == kToolOffset) {
        s.status_text = "Offset \xe2\x80\x94 " + wide_length_text(drag.distance) +
                        ". Click or release to apply, or type a distance and press Enter. Esc cancels.";
        return;
    }
    s.status_text = t.empty() ? prompt_of_active_tool() : "Distance " + t + "_. Press Enter to apply it; Esc clears it.";
}

// Typed text comes first, then a size already armed, then the prompt, so typing over an armed size
// shows the new entry and not the old size.
void update_rectangle_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Rectangle);
    if (!t.empty()) {
        const bool both = std::any_of(t.begin(), t.end(), is_size_separator);
        // A separator anywhere means both sizes, even with a width pending. Otherwise a width held
        // above zero makes this entry the height: pending_width 1.5 and "2" typed give "Height
        // 2_".
        const std::string label = both ? "Width \xc3\x97 height" : s.typing.pending_width > 0.0f ? "Height" : "Width";
        s.status_text = label + " " + t + "_. Press Enter to apply; Esc clears it.";
        return;
    }
    if (s.typing.rectangle_size_armed) {
        const float sizes[2] = {s.typing.rectangle_width, s.typing.rectangle_height};
        s.status_text = "Size " + format_length_list(sizes, s.document.length_unit) + " is set. Click a corner to place it.";
        return;
    }
    std::string text = end_sentence(prompt_of_active_tool()) + " Or type the width and height.";
    if (ctrl_modifier_active()) text = end_sentence(text) + " Ctrl: drawing from the center.";
    s.status_text = text;
}

void update_radius_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Circle);
    s.status_text = t.empty() ? prompt_of_active_tool() : "Radius " + t + "_. Press Enter to apply it; Esc clears it.";
}

void update_polygon_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Polygon);
    s.status_text = t.empty() ? prompt_of_active_tool()
                              : "Radius " + t + "_ (" + std::to_string(s.typing.polygon_sides) +
                                    " sides). Press Enter to apply it; Esc clears it.";
}

void update_array_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Array);
    s.status_text = t.empty() ? prompt_of_active_tool() : "Copies " + t + "_. Press Enter to apply; Esc clears it.";
}

// Serves five tools through one Arc buffer, choosing the label by tool kind first and by drawing
// phase second.
void update_arc_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Arc);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    // Kinds with their own wording are tested first, so the angle phase is asked only for the
    // rest. There, "45" typed in a Pie is followed by a degree sign in the angle phase and by the
    // length unit otherwise.
    const ToolKind k = s.active_tool_kind;
    const std::string unit(length_unit_symbol(s.document.length_unit));
    if (k == kToolRotatedRectangle || k == kToolThreePointArc)
        s.status_text = "Value " + t + "_. Press Enter to apply it; Esc clears it.";
    else if (k == kToolTwoPointArc)
        s.status_text = "2 Point Arc \xe2\x80\x94 typing " + t + "_ " + unit +
                        (two_point_arc_bulge_phase() ? " bulge" : " chord") + " \xe2\x86\x92 Enter \xc2\xb7 Esc clear";
    else if (arc_tool_angle_phase())
        s.status_text = std::string(k == kToolPie ? "Pie" : "Arc") + " \xe2\x80\x94 typing " + t +
                        "_ \xc2\xb0 \xe2\x86\x92 Enter apply \xc2\xb7 Esc clear";
    else
        s.status_text = std::string(k == kToolPie ? "Pie" : "Arc") + " \xe2\x80\x94 typing " + t + "_ " + unit +
                        " \xe2\x86\x92 Enter \xc2\xb7 Esc clear";
}

void update_tape_entry_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolTape) return;
    const std::string& t = typed_buffer(TypedBuffer::Tape);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    const auto* tape = active_as<TapeTool>(kToolTape);
    // Resizing needs a finished measurement of usable length: measured with distance 2.0 gives the
    // resize text, while a tape still started, or a distance of 1e-6 or less, gives the guide
    // text.
    const bool resize = tape && !tape->started && tape->measured && tape->distance > 1e-6f;
    s.status_text = "Tape \xe2\x80\x94 typing " + t +
                    (resize ? "_ \xe2\x86\x92 Enter resizes the model to it" : "_ \xe2\x86\x92 Enter lays the guide");
}

void update_scale_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Scale);
    // Typed text wins even over an active drag, the reverse of Push/Pull and Offset.
    if (!t.empty()) {
        s.status_text = "Scale \xe2\x80\x94 typing " + t +
                        "_ \xe2\x86\x92 Enter applies (a factor 1.5, one per axis 1.5,1,1, or a length 2m)";
        return;
    }
    const ScaleGripDrag& drag = scale_grip_drag();
    const bool toggle = drag.uniform_toggle != 0, about_centre = drag.about_centre != 0;
    if (drag.active) {
        s.status_text = scale_grip_label(drag.grip, toggle, about_centre, drag.box_min, drag.box_max) +
                        ". Move and click (or release) to finish, or type a value; Esc cancels. Ctrl = about "
                        "center, Shift = uniform on/off.";
        return;
    }
    Aabb box;
    if (!selection_bounds(box)) {
        // Keep the space after the last hex escape: such an escape takes in every hex digit that
        // follows, so the c of "click" would become part of it.
        s.status_text = "Scale \xe2\x80\x94 click the entity to scale (or select it first).";
    } else if (drag.hovered_grip < 0 || drag.hovered_grip > 25) {
        // Grips count as hovered from 0 to 25; -1 or 26 lands here, which keeps an index outside
        // that range from scale_grip_label.
        s.status_text = "Scale \xe2\x80\x94 pick a grip on the box. Ctrl = about center, Shift = uniform on/off; click "
                        "another entity to scale that instead.";
    } else {
        s.status_text = scale_grip_label(drag.hovered_grip, toggle, about_centre, box.min, box.max) +
                        ". Click the grip, move, click again (or drag). Ctrl = about center, Shift = uniform on/off.";
    }
}

void update_section_typing_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolSectionPlane || !s.active_tool) return;
    const std::string& t = typed_buffer(TypedBuffer::Section);
    s.status_text = t.empty() ? prompt_of_active_tool()
                              : "Section \xe2\x80\x94 typing " + t + "_ \xe2\x86\x92 Enter pushes the cut into the model";
}

void update_wall_typing_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolWall) return;
    const std::string& t = typed_buffer(TypedBuffer::Wall);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    const auto* wall = active_as<WallTool>(kToolWall);
    // The null test must come first, as it guards points. With no points yet, "0.2" reads
    // "Thickness; height 0.2_"; later it is a bulge if a curved wall has its arc pending, and a
    // length if not.
    const std::string label = !wall || wall->points.empty() ? "Thickness; height "
                              : wall->curved && wall->arc_pending ? "Bulge "
                                                                       : "Length ";
    s.status_text = label + t + "_. Press Enter to apply it; Esc clears it.";
}

// Has no tool guard, and an empty buffer leaves the status alone rather than showing a prompt.
// update_active_typing_status does not reach it, so it has to be called directly.
void update_soften_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Soften);
    if (t.empty()) return;
    char buf[96];
    // Only the fixed tail goes into buf; the typed text is joined outside it, so its length cannot
    // cut the message. %g drops trailing zeros, showing 20 and not 20.000000.
    std::snprintf(buf, sizeof buf, "_\xc2\xb0. Press Ctrl+Shift+F to soften; Esc clears it (default %g\xc2\xb0).",
                  static_cast<double>(s.soften_angle_deg));
    s.status_text = "Soften angle " + t + buf;
}

void update_opening_typing_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolOpening) return;
    const std::string& t = typed_buffer(TypedBuffer::Opening);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    const auto* tool = active_as<OpeningTool>(kToolOpening);
    const TypedValueState& ty = s.typing;
    const char* name = tool && tool->opening_kind == 1 ? "Window" : "Door";
    // Field 1 is height and 2 is depth; other values fall to width. A window with field 1 and
    // "2.1" typed begins "Opening Window", then names the height.
    const char* field = ty.opening_field == 1 ? "height" : ty.opening_field == 2 ? "depth" : "width";
    const float sizes[2] = {ty.opening_width, ty.opening_height};
    std::string active = format_length_list(sizes, s.document.length_unit);
    // A depth of 1e-4 or less is left out, so the active sizes then list width and height alone.
    if (ty.opening_depth > 1e-4f) active += " d=" + wide_length_text(ty.opening_depth);
    s.status_text = std::string("Opening ") + name + " \xe2\x80\x94 typing " + field + " " + t +
                    "_ \xe2\x86\x92 Enter \xc2\xb7 Esc clear \xc2\xb7 active " + active;
}

// Routes to the text of the active tool; kinds not listed leave the status unchanged. The
// field-of-view and soften texts are not tied to a tool kind and have no case here.
void update_active_typing_status() {
    switch (app().active_tool_kind) {
        case kToolLine: update_line_typing_status(); break;
        case kToolRectangle: update_rectangle_typing_status(); break;
        case kToolPushPull: update_pushpull_typing_status(); break;
        case kToolMove: update_move_typing_status(); break;
        case kToolRotate: update_rotate_typing_status(); break;
        case kToolOffset: update_offset_typing_status(); break;
        case kToolTape: update_tape_entry_status(); break;
        case kToolArray: update_array_typing_status(); break;
        case kToolCircle: update_radius_typing_status(); break;
        case kToolPolygon: update_polygon_typing_status(); break;
        // These five kinds fall through to one call because they share the Arc buffer.
        case kToolPie:
        case kToolCenterArc:
        case kToolTwoPointArc:
        case kToolRotatedRectangle:
        case kToolThreePointArc: update_arc_typing_status(); break;
        case kToolScale: update_scale_typing_status(); break;
        case kToolWall: update_wall_typing_status(); break;
        case kToolSectionPlane: update_section_typing_status(); break;
        case kToolOpening: update_opening_typing_status(); break;
        default: break;
    }
}

// --- the last typed commit --------------------------------------------------------------

void remember_tool_commit() {
    // Pairs the tool with the history stamp of the moment. Call it after the commit has reached
    // the history: a stamp taken earlier stops matching in last_commit_is_tool once the history's
    // stamp changes.
    AppState& s = app();
    s.typing.last_commit.kind = s.active_tool_kind;
    s.typing.last_commit.stamp = s.history.stamp();
}

bool last_commit_is_tool(ToolKind kind) {
    const AppState& s = app();
    // If Array was recorded at stamp 12 and the current stamp is 13, the answer is false; a
    // history index of 0 also gives false, even with matching kind and stamp.
    return s.typing.last_commit.kind == kind && s.typing.last_commit.stamp == s.history.stamp() &&
           s.history.index() != 0;
}

bool line_tool_mid_draw() {
    // active_as gives null for another tool or none, so both cases answer false.
    const auto* line = active_as<LineTool>(kToolLine);
    return line && line->drawing;
}

}  // namespace zelkor
