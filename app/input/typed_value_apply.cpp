// Enter in the measurement box: the typed text goes to the handler of the field-of-view
// drag, the typed prompt or the active tool, which applies it or refuses it with one
// status line. A value typed again right after a typed commit replaces that commit.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/actions/tool_measures.h"
#include "app/actions/tamix_mirror.h"
#include "app/actions/tool_switching.h"
#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/input/typed_value.h"
#include "app/toolsets/scale_grip_drag.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/input/typed_value_internal.h"
#include "app/document/run_command.h"
#include "app/document/wide_texts.h"
#include "app/input/window_input.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "tools/cut_tools.h"
#include "tools/face_tools.h"
#include "tools/follow_me_tool.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/mirror_tool.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"

namespace zelkor {

namespace {

LengthUnit unit() { return app().document.length_unit; }

void set_status(std::string text) { app().status_text = std::move(text); }

// A whole number that uses the whole text (base 10); no value otherwise.
std::optional<long> whole_number(const std::string& text) {
    // Empty text is no number. strtol takes leading blanks and a sign, so "+12" gives 12, while
    // "12s" and "2.5" fail because the parse must stop at the terminator. A number too large for a
    // long comes back clamped, not refused, so the caller still has to check the range.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return std::nullopt;
    return v;
}

// Any axis number outside 1..3 gives the zero vector, which is no direction, so callers check the
// range first.
Vec3 axis_vector(int axis) { return {axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f}; }

// The direction a typed distance without a start point takes: the locked axis, the
// locked direction, else the last typed direction.
std::optional<Vec3> move_axis_direction() {
    AppState& s = app();
    // A locked axis wins over a locked direction, and both win over the remembered one. Axis 0
    // means no lock and falls through to the next source.
    if (const int axis = s.inference.locked_axis(); axis >= 1 && axis <= 3) return axis_vector(axis);
    if (s.inference.locked_dir) return *s.inference.locked_dir;
    if (s.typing.last_direction_valid) return s.typing.last_direction;
    return std::nullopt;
}

// Call this only once the typed step has succeeded: it may release the inference lock that
// supplied the direction, and a refused entry still needs that lock for the next Enter. A lock
// held by Shift stays, since it ends with the key.
void remember_direction(Vec3 d) {
    AppState& s = app();
    s.typing.last_direction = normalize(d);
    s.typing.last_direction_valid = true;
    if (!shell().shift_lock_held) release_inference_lock();
}

// --- Line --------------------------------------------------------------------------------

bool apply_typed_line() {
    // Like the other handlers here, this returns false only when the entry is not its own (another
    // tool is active or the text is empty), so that apply_typed_value tries the next one. A
    // refused entry also returns true. Its text mostly stays in the buffer, so the user can
    // correct it or fix the cause and press Enter again.
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Line);
    if (s.active_tool_kind != kToolLine || text.empty()) return false;
    auto* line = static_cast<LineTool*>(s.active_tool.get());
    if (!line) {
        set_status("Line \xe2\x80\x94 click start first, then type length");
        return true;
    }
    ToolContext& c = prepare_typing_context(false);
    if (text.front() == '[' || text.front() == '<') {
        const std::optional<CoordinateText> p = parse_point_text(text, unit());
        // A relative point is an offset from the line's start, so without a start it has no
        // meaning and is refused, while an absolute point can itself become the start.
        if (!p || (p->relative && !line->drawing)) {
            set_status(!line->drawing && text.front() == '<'
                           ? "Line \xe2\x80\x94 <x,y,z> is relative: click the start first, or type [x,y,z]"
                           : "Line \xe2\x80\x94 type [x, y, z] or <x, y, z>, three lengths (Esc clear)");
            return true;
        }
        Vec3 target{static_cast<float>(p->x), static_cast<float>(p->y), static_cast<float>(p->z)};
        // With the start at (1, 2, 0), a relative 3, 0, 0 becomes the target (4, 2, 0). The
        // segment then has length 3 and the direction (3, 0, 0), which is handed on without being
        // normalised.
        if (p->relative) target = line->start + target;
        if (line->drawing) {
            const float a = distance(line->start, target);
            // A target within 1e-5 of the start gives no usable direction, so it is refused before
            // the tool is asked.
            if (a > 1e-5f && line->apply_typed_length(c, a, target - line->start)) {
                text.clear();
                refresh_typed_commit();
                set_status("Line \xe2\x80\x94 to " + wide_coordinates_text(target) + " (" + wide_length_text(a) + ")");
            } else {
                set_status("Line \xe2\x80\x94 that point is where the line already is (Esc clear)");
            }
        } else {
            // The flag is raised for this one click and lowered at once, because the context is
            // held by reference and outlives the call; left on, it would also apply to later
            // clicks.
            c.exact_point = true;
            line->on_click(c, target);
            c.exact_point = false;
            text.clear();
            s.scene_dirty = true;
            set_status("Line started at " + wide_coordinates_text(target) + ". Click or type the next point.");
        }
        return true;
    }
    if (!line->drawing) {
        set_status("Line \xe2\x80\x94 click start first, then type length");
        return true;
    }
    float d = 0.0f;
    if (!parse_typed_length(text, d)) {
        set_status("Line \xe2\x80\x94 invalid length (Esc clear)");
        return true;
    }
    // The direction is looked up only after the length has parsed, so a bad number is reported
    // before a missing axis. On a missing axis the text is kept: lock an axis, press Enter again
    // and the same length is used.
    const std::optional<Vec3> dir = typed_length_direction(line->start);
    if (!dir) {
        set_status("Line \xe2\x80\x94 no axis (Ctrl+1/2/3 or aim along inference, then Enter)");
        return true;
    }
    if (!line->apply_typed_length(c, d, *dir)) {
        set_status("Line \xe2\x80\x94 could not place (length too small?)");
        return true;
    }
    remember_direction(*dir);
    text.clear();
    refresh_typed_commit();
    set_status("Line \xe2\x80\x94 placed " + wide_length_text(d) + " along " + axis_direction_label(*dir));
    return true;
}

// --- Move ----------------------------------------------------------------------------------

std::string move_failure(const MoveTool& mv) {
    // Meaningful only right after a failed move, since it reads the flag that the attempt left in
    // the tool.
    return mv.locked_skipped ? "Move \xe2\x80\x94 that group is locked; unlock it first (right-click \xe2\x96\xb8 Unlock)"
                             : "Move \xe2\x80\x94 nothing to move";
}

// Moves what the tool holds by D along DIR (copying with the copy modifier).
bool move_by(MoveTool& mv, float d, Vec3 dir, bool copy) {
    AppState& s = app();
    ToolContext& c = prepare_typing_context(copy);
    // Before the first click the tool holds no selection of its own for this move, so it takes the
    // faces and edges selected in the application. A started move keeps what it already holds.
    if (!mv.started) {
        mv.sel_faces = s.selected_faces;
        mv.sel_edges = s.selected_edges;
    }
    const bool moved = mv.apply_typed_distance(c, d, dir);
    // Cleared after success and failure alike, so the copy state set up for this typed step does
    // not reach the next mouse event.
    c.clear_event_fields();
    return moved;
}

// The order matters: the tool first selects its result through the tool context, and only then is
// the application's selection brought in line with it.
void move_done(MoveTool& mv) {
    mv.select_result(app().tool_context);
    sync_selection_from_select_tool(app());
}

bool apply_typed_move() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Move);
    if (s.active_tool_kind != kToolMove || text.empty()) return false;
    auto* mv = static_cast<MoveTool*>(s.active_tool.get());
    const bool copy = copy_modifier_active();
    if (text.front() == '[' || text.front() == '<') {
        // Both coordinate forms need a started move: the typed point is where the clicked start
        // goes, so without that start there is no distance to derive.
        if (!mv || !mv->started) {
            set_status("Move \xe2\x80\x94 click the point to move from first, then type [x,y,z] or <x,y,z>");
            return true;
        }
        const std::optional<CoordinateText> p = parse_point_text(text, unit());
        if (!p) {
            set_status("Move \xe2\x80\x94 type [x, y, z] or <x, y, z>, three lengths (Esc clear)");
            return true;
        }
        Vec3 target{static_cast<float>(p->x), static_cast<float>(p->y), static_cast<float>(p->z)};
        // With the start at (2, 0, 0), an absolute 5, 0, 0 moves by 3, while a relative 5, 0, 0
        // moves by 5 and ends at (7, 0, 0).
        if (p->relative) target = mv->start + target;
        const float m = distance(mv->start, target);
        if (m <= 1e-6f) {
            set_status("Move \xe2\x80\x94 already there (Esc clear)");
            return true;
        }
        if (!move_by(*mv, m, target - mv->start, copy)) {
            set_status(move_failure(*mv));
            return true;
        }
        move_done(*mv);
        text.clear();
        refresh_typed_commit();
        set_status("Move \xe2\x80\x94 moved " + wide_length_text(m) + " to " + wide_coordinates_text(target));
        return true;
    }
    // An x anywhere makes the text a repeat count, a leading slash makes it a divide count, and
    // anything else is a distance. So "3x" repeats, "/4" divides and "2.5" moves.
    const bool repeat = text.find_first_of("xX") != std::string::npos;
    if (!repeat && text.front() != '/') {
        float d = 0.0f;
        if (!parse_typed_length(text, d)) {
            set_status("Move \xe2\x80\x94 invalid distance (Esc clear)");
            return true;
        }
        if (!mv) return true;
        std::optional<Vec3> dir;
        if (mv->started) {
            // No move is in progress, but the newest history entry is this tool's own typed or
            // remembered move: the number replaces its distance. After a move of 2, typing 5 ends
            // 5 from the original place, not 7.
            dir = typed_length_direction(mv->start);
        } else if (mv->last_move_valid && length(mv->last_move) > 1e-6f && last_commit_is_tool(kToolMove)) {
            // The vector is copied before the undo and the new move, since both may change the
            // tool's record of its last move. The undo keeps the selection because move_by takes
            // it as the thing to move. Copying is off here, even with Ctrl held.
            const Vec3 last = mv->last_move;
            undo_keeping_selection();
            const bool moved = move_by(*mv, d, last, false);
            // Cleared even when the new move fails: the old move is already undone, so a second
            // Enter on the same text would no longer mean a replacement.
            text.clear();
            refresh_typed_commit();
            if (moved) {
                move_done(*mv);
                remember_tool_commit();
                set_status("Move \xe2\x80\x94 now " + wide_length_text(d) + " (type again to change it)");
            } else {
                set_status("Move \xe2\x80\x94 nothing to move");
            }
            return true;
        } else {
            dir = move_axis_direction();
        }
        if (!dir) {
            set_status("Move \xe2\x80\x94 no axis (Ctrl+1/2/3 or drag along inference, then Enter)");
            return true;
        }
        if (!move_by(*mv, d, *dir, copy)) {
            set_status(move_failure(*mv));
            return true;
        }
        move_done(*mv);
        // Only a move that made no nodes or faces is remembered as replaceable. A copy is left
        // out, so the next typed distance does not undo it; counts such as "3x" build on copies
        // instead.
        if (mv->made_nodes.empty() && mv->made_faces.empty()) remember_tool_commit();
        remember_direction(*dir);
        text.clear();
        refresh_typed_commit();
        set_status("Move \xe2\x80\x94 applied " + wide_length_text(d) + " along " + axis_direction_label(*dir));
        return true;
    }
    const bool divide = !repeat;
    std::uint32_t n = 0;
    if (divide) {
        // Reads the digits after the slash: "/12" goes through 1 to 12. A foreign character or a
        // lone slash leaves 0, which the range check below refuses. The loop stops once n passes
        // 9999, so n never exceeds 99999 and cannot overflow.
        for (std::size_t i = 1; i < text.size() && n <= 9999; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                n = 0;
                break;
            }
            n = n * 10 + static_cast<std::uint32_t>(text[i] - '0');
        }
    } else {
        n = multiplier_count(text);
    }
    // The copy can be repeated only while the history still stands exactly where that copy left
    // it. Any later edit or undo changes the stamp, and undoing would then hit the wrong step.
    // retype_move_copies repeats this test for its other callers.
    const bool copy_ready = mv && mv->repeatable && mv->has_result_position && mv->result_position == s.history.stamp();
    if (!copy_ready) {
        set_status(divide ? "Move \xe2\x80\x94 nothing to divide: make one copy with Ctrl first (Esc clear)"
                          : "Move \xe2\x80\x94 nothing to repeat: make one copy with Ctrl first (Esc clear)");
        return true;
    }
    if (n < 2 || n > 9999) {
        set_status(divide ? "Move \xe2\x80\x94 /3 means three equal gaps; type a whole count above 1 (Esc clear)"
                          : "Move \xe2\x80\x94 3x means three copies; type a whole count above 1 (Esc clear)");
        return true;
    }
    const bool made = retype_move_copies(static_cast<std::int32_t>(n), divide);
    text.clear();
    // This writes the status too, so it has to run before the result text below, which is meant to
    // stay on screen.
    update_move_typing_status();
    refresh_typed_commit();
    if (made)
        set_status(divide ? "Move \xe2\x80\x94 span divided (Ctrl+Z undoes the whole array)"
                          : "Move \xe2\x80\x94 array placed (Ctrl+Z undoes the whole array; type /n to divide instead)");
    else
        set_status(divide ? "Move \xe2\x80\x94 nothing to divide" : "Move \xe2\x80\x94 nothing to repeat");
    return true;
}

// --- Rotate --------------------------------------------------------------------------------

bool apply_typed_rotate() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Rotate);
    if (s.active_tool_kind != kToolRotate || text.empty()) return false;
    auto* rt = static_cast<RotateTool*>(s.active_tool.get());
    char buf[160];
    if (text.find_first_of("xX") == std::string::npos) {
        std::size_t used = 0;
        // Only the leading number counts: the used length is not compared with the text, so
        // "45deg" turns by 45 degrees.
        const std::optional<double> a = read_c_double(text, used);
        if (!a) {
            set_status("Rotate \xe2\x80\x94 invalid angle (Esc clear)");
            return true;
        }
        if (!rt) return true;
        const float angle = static_cast<float>(*a);
        if (rt->started && rt->has_ray) {
            const bool copy = copy_modifier_active();
            // The axis is copied before the turn because the status below still needs it and
            // applying the angle may reset the tool.
            const Vec3 axis = rt->axis;
            ToolContext& c = prepare_typing_context(copy);
            const bool turned = rt->apply_typed_angle(c, angle, axis);
            c.clear_event_fields();
            if (!turned) {
                set_status("Rotate \xe2\x80\x94 nothing to rotate");
                return true;
            }
            rt->select_result(c);
            // A turned copy is not remembered as replaceable, so a second typed angle does not
            // undo it; x6 is the way to go on from a copy.
            if (!copy) remember_tool_commit();
            text.clear();
            refresh_typed_commit();
            std::snprintf(buf, sizeof buf, "Rotate \xe2\x80\x94 applied %s\xc2\xb0 about %s", format_fixed(angle, 2).c_str(),
                          axis_direction_label(axis).c_str());
            set_status(buf);
            return true;
        }
        // Right after a plain turn a new angle replaces it: 30 followed by 45 leaves the selection
        // at 45 degrees, not 75. This needs the turn to be the newest history entry, or the undo
        // would remove something else.
        if (rt->last_plain && last_commit_is_tool(kToolRotate)) {
            undo_keeping_selection();
            ToolContext& c = prepare_typing_context(false);
            rt->reapply_last(c, angle);
            c.clear_event_fields();
            text.clear();
            refresh_typed_commit();
            remember_tool_commit();
            std::snprintf(buf, sizeof buf, "Rotate \xe2\x80\x94 now %s\xc2\xb0 (type again to change it)",
                          format_fixed(angle, 2).c_str());
            set_status(buf);
            return true;
        }
        set_status("Rotate \xe2\x80\x94 click pivot first, then type angle and Enter");
        return true;
    }
    const std::uint32_t n = multiplier_count(text);
    if (!rt || !rt->repeatable) {
        set_status("Rotate \xe2\x80\x94 nothing to repeat: make one turned copy with Ctrl first (Esc clear)");
        return true;
    }
    if (n < 2 || n > 9999) {
        set_status("Rotate \xe2\x80\x94 x6 means six round the center; type a whole count above 1 (Esc clear)");
        return true;
    }
    // The context is prepared for copying whatever the state of Ctrl, because a polar array
    // consists of copies.
    ToolContext& c = prepare_typing_context(true);
    const bool made = rt->make_polar_array(c, static_cast<std::int32_t>(n));
    c.clear_event_fields();
    if (made) rt->select_result(c);
    text.clear();
    sync_selection_from_select_tool(s);
    s.scene_dirty = true;
    std::snprintf(buf, sizeof buf, "Rotate \xe2\x80\x94 %u round the center (Ctrl+Z undoes a copy at a time)", n);
    set_status(made ? std::string(buf) : std::string("Rotate \xe2\x80\x94 nothing to repeat"));
    return true;
}

// --- Circle and Polygon ------------------------------------------------------------------

bool apply_typed_ring(bool polygon) {
    AppState& s = app();
    const ToolKind kind = polygon ? kToolPolygon : kToolCircle;
    std::string& text = typed_buffer(polygon ? TypedBuffer::Polygon : TypedBuffer::Circle);
    if (s.active_tool_kind != kind || text.empty()) return false;
    auto* tool = static_cast<RingTool*>(s.active_tool.get());
    const char* name = polygon ? "Polygon" : "Circle";
    const std::int32_t max_sides = polygon ? 256 : 999;
    // A reference, so a typed side count changes the stored setting and also serves the shapes
    // drawn later. Circle and Polygon keep separate settings and separate upper limits.
    std::int32_t& default_sides = polygon ? s.typing.polygon_sides : s.shape_segments;
    // Changes the ring placed last, through the function that belongs to its tool. False means
    // there was nothing to change, and the callers then read the entry in another way.
    const auto amend = [&](float radius, std::int32_t sides) {
        return polygon ? amend_last_polygon(s, static_cast<PolygonTool&>(*tool), radius, sides)
                       : amend_last_circle(s, static_cast<CircleTool&>(*tool), radius, sides);
    };
    const std::string sides_refusal = std::string(name) + " \xe2\x80\x94 sides must be 3 to " +
                                      std::to_string(max_sides) + " (Esc clear)";
    // A count with the side suffix, such as "8s", is tried before any length. Zero means no such
    // suffix; "2s" does enter, to be refused with the allowed range. The text is cleared before
    // the check, so a refused count has to be typed afresh.
    if (const std::int32_t n = tool ? parse_sides_suffix(text) : 0; n >= 1) {
        text.clear();
        if (n < 3 || n > max_sides) {
            set_status(sides_refusal);
            return true;
        }
        default_sides = n;
        tool->sides = n;
        // With a center already placed, the count belongs to the ring being drawn. Only without
        // one may it reshape the ring placed last.
        if (!tool->has_centre && amend(tool->last_radius, n)) {
            set_status(std::string(name) + " \xe2\x80\x94 now " + std::to_string(n) + " sides (type again to change)");
        } else {
            set_status(polygon ? tool->prompt() : "Circle \xe2\x80\x94 " + std::to_string(n) + " sides");
        }
        return true;
    }
    // Once a center is placed a plain number can only be the radius. Without a tool the radius of
    // a circle is still stored, and the entry ends there.
    if (!tool || tool->has_centre) {
        float r = 0.0f;
        if (!parse_typed_length(text, r) || r <= 1e-4f) {
            set_status(std::string(name) + " \xe2\x80\x94 invalid radius (need > 0; Esc clear)");
            return true;
        }
        if (!polygon) {
            s.typing.circle_radius = r;
            s.typing.circle_radius_typed = true;
        }
        text.clear();
        if (!tool) return true;
        // The radius is armed before the attempt, so it stays set if the ring cannot be placed
        // yet. After a successful placement it is reset to 0, otherwise the next ring would
        // inherit it.
        tool->arm_radius(r);
        ToolContext& c = prepare_typing_context(false);
        const bool placed = tool->commit_typed_radius(c, r);
        c.clear_event_fields();
        if (placed) {
            tool->arm_radius(0.0f);
            // Taken after the commit, so the stamp marks the history position that includes this
            // ring.
            s.ring_commit_stamp = s.history.stamp();
            refresh_typed_commit();
            set_status(polygon ? "Polygon placed: radius " + wide_length_text(r) + ", " + std::to_string(default_sides) +
                                     " sides. Click a center for the next one."
                               : "Circle placed: radius " + wide_length_text(r) + ". Type again to change it.");
        } else if (polygon) {
            update_polygon_typing_status();
        } else {
            update_radius_typing_status();
        }
        return true;
    }
    // Without a center a plain number is first a new radius for the last ring, then a side count.
    // "12" right after a circle sets the radius to 12; when there is no ring to amend, it sets 12
    // sides. The amend call comes last in the condition because it changes the model.
    if (float r = 0.0f; parse_typed_length(text, r) && r > 1e-4f && amend(r, tool->sides)) {
        text.clear();
        set_status(std::string(name) + " \xe2\x80\x94 radius now " + wide_length_text(r) + " (type again to change)");
        return true;
    }
    // Read before the text is cleared. "2.5" is no whole number and ends in the hint to click the
    // center.
    const std::optional<long> k = whole_number(text);
    text.clear();
    if (k && *k >= 3 && *k <= max_sides) {
        default_sides = static_cast<std::int32_t>(*k);
        tool->sides = default_sides;
        set_status(polygon ? tool->prompt()
                           : "Sides: " + std::to_string(*k) + ". Click the center, then the rim, or type the radius.");
    } else {
        set_status(std::string(name) + " \xe2\x80\x94 click the center first, then type the radius (or <n>s for sides)");
    }
    return true;
}

// --- Rectangle -------------------------------------------------------------------------------

bool apply_rectangle_size(float w, float h) {
    AppState& s = app();
    // Written as a negated comparison so that NaN is refused along with zero, negative and tiny
    // sizes.
    if (!(w > 1e-4f) || !(h > 1e-4f)) {
        set_status("Rect \xe2\x80\x94 invalid size (need W>0 and H>0; Esc clear)");
        return true;
    }
    // The size is armed before any placing, so one typed ahead of the first corner waits for it.
    // Clearing the pending width makes the next single number a new width; w itself arrived by
    // value and is not affected.
    s.typing.rectangle_width = w;
    s.typing.rectangle_height = h;
    s.typing.rectangle_size_armed = true;
    s.typing.pending_width = 0.0f;
    typed_buffer(TypedBuffer::Rectangle).clear();
    auto* tool = s.active_tool_kind == kToolRectangle ? static_cast<RectangleTool*>(s.active_tool.get()) : nullptr;
    if (!tool) {
        update_rectangle_typing_status();
        return true;
    }
    const float sizes[2] = {w, h};
    const std::string both = format_length_list(sizes, unit());
    // With no corner down and the last rectangle still the newest commit, the new size replaces
    // that rectangle. The size is disarmed first so it does not carry over to the next one, then
    // the old rectangle is undone and drawn again.
    if (!tool->has_corner && tool->has_last && last_commit_is_tool(kToolRectangle)) {
        s.typing.rectangle_size_armed = false;
        do_undo();
        ToolContext& c = prepare_typing_context(false);
        const bool placed = tool->redraw_last(c, w, h);
        c.clear_event_fields();
        if (placed) {
            remember_tool_commit();
            refresh_typed_commit();
        }
        set_status("Rect \xe2\x80\x94 now " + both + " (type again to change it)");
        return true;
    }
    tool->arm_size(w, h);
    if (!tool->has_corner) {
        update_rectangle_typing_status();
        return true;
    }
    ToolContext& c = prepare_typing_context(false);
    const bool placed = tool->apply_typed_size(c, w, h);
    c.clear_event_fields();
    if (!placed) {
        update_rectangle_typing_status();
        return true;
    }
    remember_tool_commit();
    // Both the application and the tool hold an armed flag, and both must drop it, or the next
    // rectangle would be forced to this size. When placing fails they stay armed.
    s.typing.rectangle_size_armed = false;
    tool->size_armed = false;
    refresh_typed_commit();
    set_status("Rectangle placed: " + both + ". Click to start another.");
    return true;
}

bool apply_typed_rectangle() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Rectangle);
    if (s.active_tool_kind != kToolRectangle || text.empty()) return false;
    std::size_t sep = std::string::npos;
    // Stops at the first separator: "3x2" splits at index 1 into "3" and "2". A second separator
    // stays in the height and is left for the length parser to judge.
    for (std::size_t i = 0; i < text.size() && sep == std::string::npos; ++i)
        if (text[i] == 'x' || text[i] == 'X' || text[i] == '*' || is_list_separator_char(text[i])) sep = i;
    if (sep == std::string::npos) {
        float v = 0.0f;
        if (!parse_typed_length(text, v) || v <= 1e-4f) {
            set_status("Rect \xe2\x80\x94 invalid value (need > 0; Esc clear)");
            return true;
        }
        // Two single numbers make one size: "3" and Enter stores the width, "2" and Enter then
        // draws 3 by 2. Zero stands for no stored width, which works because only values above
        // 1e-4 are stored.
        if (s.typing.pending_width > 0.0f) return apply_rectangle_size(s.typing.pending_width, v);
        s.typing.pending_width = v;
        text.clear();
        set_status("Width " + wide_length_text(v) + ". Now type the height and press Enter.");
        return true;
    }
    const std::string w = text.substr(0, sep), h = text.substr(sep + 1);
    if (w.empty() || h.empty()) {
        const std::string sc(1, list_separator_char());
        set_status("Rect \xe2\x80\x94 type W" + sc + "H e.g. 3" + sc + "2 (Esc clear)");
        return true;
    }
    float wv = 0.0f;
    float hv = 0.0f;
    if (!parse_typed_length(w, wv) || !parse_typed_length(h, hv)) {
        set_status("Rect \xe2\x80\x94 invalid WxH (Esc clear)");
        return true;
    }
    // Only the reading of the two lengths is checked above; zero and negative sizes are refused
    // inside apply_rectangle_size.
    return apply_rectangle_size(wv, hv);
}

// --- the field of view --------------------------------------------------------------------

bool apply_typed_field_of_view() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::FieldOfView);
    if (s.nav_mode != NavMode::FieldOfView || text.empty()) return false;
    // The parser may fill fov and still return false for an angle out of range, so it writes to a
    // local and the camera changes only on success. Here a refused text is cleared too, after the
    // status has quoted it.
    if (float fov = 0.0f; parse_typed_field_of_view(text, fov)) {
        s.view_camera.fov = fov;
        text.clear();
        s.scene_dirty = true;
        update_fov_typing_status();
    } else {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "Field of View: \"%s\" is not an angle between 5\xc2\xb0 and 120\xc2\xb0 (or a focal length like 35mm)",
                      text.c_str());
        set_status(buf);
        text.clear();
    }
    return true;
}

}  // namespace

bool retype_move_copies(std::int32_t count, bool divide) {
    AppState& s = app();
    // All refusals stand before the undo, so a wrong tool, a stale copy or a bad count leaves the
    // document untouched. An index of 0 means there is no step to undo.
    if (s.active_tool_kind != kToolMove || !s.active_tool || s.history.index() == 0) return false;
    auto& move = static_cast<MoveTool&>(*s.active_tool);
    if (!move.repeatable || !move.has_result_position || move.result_position != s.history.stamp()) return false;
    if (count < 2 || count > 9999) return false;
    s.history.undo();
    // Undoing the copy can leave pointers to nodes that are gone. They are dropped here, and the
    // context's own selection is emptied below, before the array is built from what the tool
    // remembers.
    drop_stale_nodes(s);
    ToolContext& c = prepare_typing_context(true);
    c.first_selected_node = nullptr;
    c.selected_nodes.clear();
    c.selected_curves.clear();
    const bool made = move.make_array(c, count, divide);
    mark_document_modified(s);
    move.select_result(c);
    c.clear_event_fields();
    sync_selection_from_select_tool(s);
    s.scene_dirty = true;
    return made;
}

bool parse_typed_field_of_view(const std::string& typed, float& out) {
    std::string text = typed;
    for (char& c : text)
        if (c == ',') c = '.';
    // At least one character must precede the unit, so "mm" alone is not taken as a focal length.
    // "35mm" becomes 35 and gives 2 * atan(12 / 35), about 37.8 degrees.
    const bool focal = text.size() >= 3 && text.compare(text.size() - 2, 2, "mm") == 0;
    if (focal) text.resize(text.size() - 2);
    std::size_t used = 0;
    const std::optional<double> v = read_c_double(text, used);
    // The number must use the whole text, unlike a typed rotation angle. The negated comparison
    // also refuses NaN.
    if (!v || used != text.size() || !(*v > 0.0)) return false;
    const double degrees = focal ? 2.0 * std::atan(12.0 / *v) * 57.29577951308232 : *v;
    if (!std::isfinite(static_cast<float>(degrees))) return false;  // beyond a float: no angle at all
    // Written before the range test: "200" sets out to 200 and returns false, so callers must
    // check the result before using it.
    out = static_cast<float>(degrees);
    return degrees >= 5.0 && degrees <= 120.0;
}

// Enter finishes the clicked path of Follow Me (a sweep) and of the Knife (a cut) once it has
// two points; true when the tool finished.
bool finish_path_on_enter() {
    AppState& s = app();
    if (!s.active_tool) return false;
    // Taken before the tool finishes, so that note_history_change gets the position from before
    // the sweep or cut to compare with.
    const std::uint64_t stamp = s.history.stamp();
    bool finished = false;
    if (s.active_tool_kind == kToolFollowMe) {
        auto& follow = static_cast<FollowMeTool&>(*s.active_tool);
        // A path with fewer than two points is not finished, and the false result lets Enter go on
        // to the other handlers.
        if (follow.clicked_path.size() < 2) return false;
        finished = follow.finish_path(prepare_typing_context(false));
        s.tool_context.clear_event_fields();
        note_history_change(stamp);
        refresh_typed_commit();
        show_follow_me_prompt();
    } else if (s.active_tool_kind == kToolKnife) {
        auto& knife = static_cast<KnifeTool&>(*s.active_tool);
        if (knife.points.size() < 2) return false;
        finished = knife.finish(prepare_typing_context(false));
        s.tool_context.clear_event_fields();
        note_history_change(stamp);
        refresh_typed_commit();
        if (finished) s.status_text = knife.prompt();
    }
    return finished;
}

namespace {

// Enter mirrors the plain Mirror tool's selection at its picked point or line; true when it
// mirrored. It comes after the typed prompt, so a value typed into an open prompt is applied
// rather than dropped by a mirror.
bool finish_mirror_on_enter() {
    AppState& s = app();
    if (s.active_tool_kind != kToolMirror || !s.active_tool) return false;
    auto& mirror = static_cast<MirrorTool&>(*s.active_tool);
    if (!mirror.finish(s.tool_context)) return false;
    // The mirror may have changed the mesh, so the snapping data is rebuilt from it before the
    // next pointer move.
    if (s.tool_context.mesh) rebuild_inference_with_index(s.inference, *s.tool_context.mesh);
    s.scene_dirty = true;
    // The prompt is read before the call below, because that call may end the tool that the
    // reference points to.
    s.status_text = mirror.prompt();
    select_tamix_mirror_result();  // may end the Mirror tool
    return true;
}

}  // namespace

// Offers Enter to the handlers in turn, and the first to return true ends the search. The
// field-of-view drag comes first because it can run while a tool is active, and the open prompt
// comes before the tools' own texts. Most of the tool handlers shown here match one tool kind
// each, so their order among themselves matters less than their place after the prompt.
void apply_typed_value() {
    AppState& s = app();
    if (apply_typed_field_of_view()) return;
    if (apply_typed_wall() || finish_wall_run_on_enter() || apply_typed_prompt()) return;
    if (finish_path_on_enter() || finish_mirror_on_enter()) return;
    if (apply_typed_push_pull() || apply_typed_offset() || apply_typed_move() || apply_typed_line() ||
        apply_typed_tape() || apply_typed_section_push() || apply_typed_rotate() || apply_typed_protractor())
        return;
    // With text typed, Scale takes Enter in either case: if the value cannot be applied, the
    // refusal is shown and no later handler sees the key.
    if (s.active_tool_kind == kToolScale && !typed_buffer(TypedBuffer::Scale).empty()) {
        if (!apply_typed_scale())
            refuse_scale_without_grip();
        return;
    }
    if (apply_typed_array()) return;
    if (apply_typed_ring(false) || apply_typed_ring(true) || apply_typed_rectangle()) return;
    if (apply_typed_opening()) return;
    // Last in line, so its result is not needed: nothing is left to try.
    apply_typed_arc_family();
}

}  // namespace zelkor
