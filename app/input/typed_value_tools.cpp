// Enter for the arc tools, Rotated Rectangle, Wall, Tape, Protractor, Section Plane, Scale,
// Array and Opening: each reads its text, hands the value to its tool and reports the
// outcome or the refusal in the status line.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/input/typed_value.h"
#include "app/input/typed_value_internal.h"
#include "app/document/wide_texts.h"
#include "app/input/window_input.h"
#include "app/services/shell_state.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/repair_commands.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "tools/arc_tools.h"
#include "tools/array_tool.h"
#include "tools/opening_tools.h"
#include "tools/protractor_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/section_plane_tool.h"
#include "tools/tape_tool.h"
#include "tools/transform_ops.h"
#include "tools/wall_tool.h"

namespace zelkor {

namespace {

void typed_set_status(std::string text) { app().status_text = std::move(text); }

// The C reading of a number: leading blanks, sign, digits, '.', exponent; the rest ignored.
std::optional<double> typed_plain_number(const std::string& text) {
    // The count of characters used is dropped, so text after the number is no error here: "45 deg"
    // reads as 45. The result is empty when no number could be read, and the callers test for that
    // before they use it.
    std::size_t used = 0;
    return read_c_double(text, used);
}

// The active tool as a T, or null when another kind is active or no tool exists. The cast is
// static and the kind is the only check made, so T and KIND must belong together at each call. The
// pointer is borrowed: app state goes on owning the tool.
template <class T>
T* active_tool_as(ToolKind kind) {
    AppState& s = app();
    return s.active_tool_kind == kind && s.active_tool ? static_cast<T*>(s.active_tool.get()) : nullptr;
}

// Empty while the hover is not valid. The typed values that take their direction from the cursor
// must test this first, since the old hover point could aim them anywhere.
std::optional<Vec3> cursor_point() {
    const WindowInputState& in = input_state();
    if (!in.hover_valid) return std::nullopt;
    return in.hover_point;
}

std::string two_decimals(double v) { return format_fixed(v, 2); }

}  // namespace

// --- the arc family ------------------------------------------------------------------------

bool apply_typed_arc_family() {
    // Returning false means the Enter was not for these tools or nothing was typed. Once a text is
    // being handled the function returns true, for a refusal as well, because the status line has
    // then already answered the key. The steps differ in whether a refused text stays in the
    // buffer for correction or is cleared at once.
    AppState& s = app();
    const ToolKind k = s.active_tool_kind;
    if (k != kToolPie && k != kToolCenterArc && k != kToolTwoPointArc && k != kToolRotatedRectangle &&
        k != kToolThreePointArc)
        return false;
    std::string& text = typed_buffer(TypedBuffer::Arc);
    if (text.empty() || !s.active_tool) return false;
    // The segment count is looked for before the text is read as a length or an angle, in whatever
    // phase the tool is. A count of 1 enters this branch only to be refused by the range test,
    // while a result below 1 falls through to the readings further down. The text is cleared
    // before the range test, so a refused count is gone too.
    if (const std::int32_t n = parse_sides_suffix(text); n >= 1) {
        text.clear();
        if (n < 2 || n > 999) {
            typed_set_status("Arc \xe2\x80\x94 segments must be 2 to 999 (Esc clear)");
            return true;
        }
        // The shared setting takes N as typed, while the live tool may take more: with 2 typed, a
        // Pie gets 2 segments and the two arc tools below get 3. The 3 Point Arc has no line of
        // its own here, so for it only the shared setting changes.
        s.arc_segments = n;
        if (k == kToolPie) static_cast<CentreArcBase&>(*s.active_tool).segment_count = n;
        if (k == kToolCenterArc) static_cast<CentreArcBase&>(*s.active_tool).segment_count = std::max(n, 3);
        if (k == kToolTwoPointArc) static_cast<EndPointArcBase&>(*s.active_tool).segment_count = std::max(n, 3);
        typed_set_status(std::string(k == kToolPie ? "Pie" : "Arc") + " \xe2\x80\x94 " + std::to_string(n) + " segments");
        return true;
    }
    const std::optional<Vec3> cursor = cursor_point();
    if (k == kToolThreePointArc) {
        auto& tool = static_cast<ThreePointArcTool&>(*s.active_tool);
        // TEXT is a reference to the shared buffer, so the words are copied out before it is
        // cleared. The parsing and the status below work on the copy, and a refused entry has to
        // be typed again.
        const std::string typed = text;
        text.clear();
        if (!tool.has_start) {
            typed_set_status("3 Point Arc \xe2\x80\x94 click the start first, then type the length");
        } else if (!tool.has_second) {
            float d = 0.0f;
            const bool read = parse_typed_length(typed, d);
            ToolContext& c = prepare_typing_context(false);
            if (read && cursor && tool.place_typed_second(c, d, *cursor)) {
                // A redraw is enough here, as the second point is only a step within the tool. The
                // fuller refresh_typed_commit waits until the arc itself is placed.
                s.scene_dirty = true;
                typed_set_status("Second point placed " + wide_length_text(d) + " away. Click the end, or type the angle.");
            } else {
                typed_set_status("3 Point Arc \xe2\x80\x94 move the cursor toward the second point, then type its distance");
            }
            // The context comes back by reference and outlives this call, so its event fields are
            // cleared on the refused path as well as the good one. The same pairing holds in the
            // rest of the file: each path that calls prepare_typing_context also reaches
            // clear_event_fields. A new early return between the two would break it.
            c.clear_event_fields();
        } else {
            const std::optional<double> a = typed_plain_number(typed);
            ToolContext& c = prepare_typing_context(false);
            // The tests run left to right, so the tool is not called without both a number and a
            // cursor point. The range of the angle is not tested here; a false from the tool leads
            // to the message about 0 to 360.
            const bool placed = a && cursor && tool.place_typed_angle(c, static_cast<float>(*a), *cursor);
            c.clear_event_fields();
            if (placed) {
                refresh_typed_commit();
                typed_set_status("Arc placed: " + typed + "\xc2\xb0. Click a start point for the next one.");
            } else {
                typed_set_status("3 Point Arc \xe2\x80\x94 type an angle between 0 and 360 (Esc clear)");
            }
        }
        return true;
    }
    if (k == kToolRotatedRectangle) {
        auto& tool = static_cast<RotatedRectangleTool&>(*s.active_tool);
        // The entry has the form length;angle with either part optional. "3;45" gives the length
        // part "3" and the angle 45. Without a semicolon the position is npos, so substr takes the
        // whole text as the length and the angle stays empty.
        const std::size_t semi = text.find(';');
        const std::string length_part = text.substr(0, semi);
        std::optional<double> angle;
        if (semi != std::string::npos) angle = typed_plain_number(text.substr(semi + 1));
        float typed = 0.0f;  // stays 0 when the length part does not read
        (void)parse_typed_length(length_part, typed);
        text.clear();
        if (!tool.has_first) {
            typed_set_status("Rotated Rectangle \xe2\x80\x94 click the first corner, then type the length");
            return true;
        }
        // M is the size to build. A length part that is not blank always decides it, so "abc;30"
        // leaves 0 and is refused further down instead of falling back to the pointer. With only
        // an angle, as in ";30", the size is the one the pointer shows: the signed width once the
        // first side exists, else the distance from the first corner.
        float m = 0.0f;
        if (length_part.find_first_not_of(" \t") != std::string::npos) {
            m = typed;
        } else if (angle) {
            if (cursor) m = tool.has_edge ? tool.signed_width(*cursor) : distance(tool.first, *cursor);
            // With no cursor point M is still 0, so that case is answered here too.
            if (std::fabs(m) <= 1e-4f) {
                typed_set_status("Rotated Rectangle: move the pointer out to show the size first, or type it before the angle.");
                return true;
            }
        }
        if (std::fabs(m) <= 1e-4f) {
            typed_set_status("Rotated Rectangle \xe2\x80\x94 invalid length (Esc clear)");
            return true;
        }
        ToolContext& c = prepare_typing_context(false);
        if (tool.has_edge) {
            // The cursor picks the side of the edge and the typed sign is dropped: 2 and -2 both
            // build a width of -2 while the cursor is on the negative side. Without a cursor the
            // positive side is used.
            const float side = cursor && tool.signed_width(*cursor) < 0.0f ? -1.0f : 1.0f;
            const float width = side * std::fabs(m);
            const bool placed = angle ? tool.apply_typed_width_angle(c, width, static_cast<float>(*angle))
                                      : tool.apply_typed_width(c, width);
            c.clear_event_fields();
            if (placed) {
                refresh_typed_commit();
                typed_set_status("Rotated Rectangle \xe2\x80\x94 width " + wide_length_text(std::fabs(m)) + " placed");
            } else {
                typed_set_status("Rotated Rectangle \xe2\x80\x94 could not build that width");
            }
            return true;
        }
        // The first side runs from the first corner toward the cursor. A typed angle replaces that
        // direction when the cursor gives none or lies nearly level with the corner. For a cursor
        // 4 away the limit is (4 + 1) * 0.001 = 0.005: a height difference of 0.002 lets the angle
        // rule, one of 0.5 keeps the cursor's direction.
        Vec3 d = cursor ? *cursor - tool.first : Vec3{};
        if (angle && (length(d) < 1e-6f || (length(d) + 1.0f) * 0.001f > std::fabs(d.z))) {
            // The angle is measured in the XY plane from +X toward +Y, so 90 gives (0, 1, 0)
            // within rounding.
            const double a = *angle * 3.14159265358979323846 / 180.0;
            d = Vec3{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f};
        }
        // This must come before normalize, which has no direction to work from in a vector of
        // almost no length.
        if (length(d) < 1e-6f) {
            c.clear_event_fields();
            typed_set_status("Rotated Rectangle \xe2\x80\x94 move the cursor along the first side, then type its length");
            return true;
        }
        // The typed side goes through the same on_click as a mouse click, at a computed point:
        // from a first corner (1, 0, 0) along +X with length 3 the click lands at (4, 0, 0). The
        // flag has to be set before the call, because the tool receives it through the context.
        c.exact_point = true;
        tool.on_click(c, tool.first + normalize(d) * std::fabs(m));
        c.clear_event_fields();
        s.scene_dirty = true;
        typed_set_status("Side " + wide_length_text(std::fabs(m)) + ". Click to set the width, or type it.");
        return true;
    }
    // From here on the text is kept on a refusal and cleared only when the value is taken. The
    // same number serves as a length or an angle depending on the tool's phase. Lengths are
    // divided by the document's units per metre: at 1000 units, 250 becomes 0.25.
    const std::optional<double> v = typed_plain_number(text);
    const double per_metre = units_per_metre(s.document.length_unit);
    if (k == kToolTwoPointArc) {
        auto& tool = static_cast<TwoPointArcTool&>(*s.active_tool);
        const bool bulge_phase = tool.has_end;
        if (!v) {
            typed_set_status(bulge_phase ? "2 Point Arc \xe2\x80\x94 invalid bulge (Esc clear)"
                                   : "2 Point Arc \xe2\x80\x94 invalid length (Esc clear)");
            return true;
        }
        const float a = static_cast<float>(*v / per_metre);
        ToolContext& c = prepare_typing_context(false);
        if (bulge_phase) {
            // A bulge may be negative, so its magnitude is tested and the signed value goes to the
            // tool. The chord below has to be positive, as its direction comes from elsewhere.
            if (std::fabs(a) <= 1e-5f) {
                typed_set_status("2 Point Arc \xe2\x80\x94 bulge too small (that is a straight line; Esc clear)");
            } else if (!tool.place_typed_bulge(c, a)) {
                typed_set_status("2 Point Arc \xe2\x80\x94 could not apply bulge");
            } else {
                text.clear();
                refresh_typed_commit();
                typed_set_status("2 Point Arc \xe2\x80\x94 bulge " + wide_length_text(std::fabs(a)) +
                           " \xc2\xb7 click a start for the next one");
            }
        } else if (a <= 1e-4f) {
            typed_set_status("2 Point Arc \xe2\x80\x94 invalid length (need > 0; Esc clear)");
        } else if (!tool.place_typed_chord(c, a)) {
            typed_set_status("2 Point Arc \xe2\x80\x94 move the cursor first, so the length has a direction");
        } else {
            text.clear();
            typed_set_status("2 Point Arc \xe2\x80\x94 chord " + wide_length_text(a) +
                       " \xc2\xb7 move to bulge, or type one and press Enter");
        }
        c.clear_event_fields();
        return true;
    }
    // Only Pie and the center arc are left at this point, since the other kinds returned above.
    // Both are handled through their common base, and a new kind added to the first test needs its
    // own branch before this cast.
    auto& tool = static_cast<CentreArcBase&>(*s.active_tool);
    const bool pie = k == kToolPie;
    const char* name = pie ? "Pie" : "Arc (Center)";
    if (!v) {
        typed_set_status(std::string("Pie/Arc \xe2\x80\x94 ") + (tool.has_start ? "invalid angle (Esc clear)" : "invalid radius (Esc clear)"));
        return true;
    }
    if (!tool.has_start) {
        const float r = static_cast<float>(*v / per_metre);
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // values.
        if (!(r > 1e-4f)) {
            typed_set_status(std::string(name) + " \xe2\x80\x94 invalid radius (need > 0; Esc clear)");
            return true;
        }
        text.clear();
        ToolContext& c = prepare_typing_context(false);
        // The radius is used at once when the center is already there. If there is no center, or
        // the tool declines, arm_radius hands it the value instead, so a radius can be typed
        // before the first click. The text is cleared in both cases.
        const bool started = tool.has_centre && tool.set_typed_radius(c, r);
        c.clear_event_fields();
        if (!started) tool.arm_radius(r);
        if (started)
            typed_set_status("Radius " + wide_length_text(r) + ". Type the angle and press Enter, or click the end.");
        else if (pie)
            update_arc_typing_status();
        else
            typed_set_status("Radius " + wide_length_text(r) + " is set. Click the center.");
        return true;
    }
    // Read before the sweep is placed, so the status does not depend on what the commit leaves in
    // the tool's center and start.
    const float radius = distance(tool.centre, tool.start);
    // The magnitude is tested, so a negative angle passes on to the tool with its sign.
    if (std::fabs(*v) <= 1e-4) {
        typed_set_status(pie ? "Pie \xe2\x80\x94 angle too small (Esc clear)"
                       : "Arc (Center) \xe2\x80\x94 angle too small or nothing to sweep (Esc clear)");
        return true;
    }
    ToolContext& c = prepare_typing_context(false);
    const bool placed = tool.place_typed_angle(c, static_cast<float>(*v));
    c.clear_event_fields();
    if (!placed) {
        typed_set_status(pie ? "Pie \xe2\x80\x94 could not apply sweep"
                       : "Arc (Center) \xe2\x80\x94 angle too small or nothing to sweep (Esc clear)");
        return true;
    }
    text.clear();
    refresh_typed_commit();
    typed_set_status(std::string(pie ? "Pie" : "Arc") + " placed: " + two_decimals(*v) + "\xc2\xb0, radius " +
               wide_length_text(radius) + ". Click a center for the next one.");
    return true;
}

// --- Wall ----------------------------------------------------------------------------------

bool apply_typed_wall() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Wall);
    auto* wall = active_tool_as<WallTool>(kToolWall);
    if (!wall || text.empty()) return false;
    // With no point placed the text sets the wall's thickness and height; once a run has begun it
    // is the length of the next piece.
    if (wall->points.empty()) {
        const std::size_t semi = text.find(';');
        const std::string t = text.substr(0, semi);
        const std::string h = semi == std::string::npos ? std::string() : text.substr(semi + 1);
        // Each non-empty part must be a length above 0, and one part at least is given.
        float thickness = 0.0f, height = 0.0f;
        // An empty part passes and leaves its value at 0, which below means "not given". "200mm;"
        // therefore changes only the thickness and ";3.3" only the height, while "0;3" is refused
        // as a whole. Both parts are judged before either is stored, so a bad height cannot leave
        // a new thickness behind.
        const auto read = [](const std::string& part, float& out) {
            if (part.empty()) return true;
            if (!parse_typed_length(part, out)) out = 0.0f;
            return out > 0.0f;
        };
        const bool ok = read(t, thickness) && read(h, height) && (thickness > 0.0f || height > 0.0f);
        if (!ok) {
            typed_set_status(to_display_decimal(
                "Wall \xe2\x80\x94 type the thickness, or thickness; height (e.g. 200mm; 3.3) (Esc clears)"));
            return true;
        }
        if (thickness > 0.0f) {
            // A thickness typed by hand no longer matches a chosen style, so the style is dropped
            // both in the tool and in the input state. The value is also written to app state,
            // which must agree with the tool. A height typed alone leaves the style as it is.
            wall->thickness = thickness;
            wall->has_style = false;
            input_state().wall_style = -1;
            app().wall_thickness = thickness;
        }
        if (height > 0.0f) {
            wall->height = height;
            app().wall_height = height;
        }
        text.clear();
        typed_set_status("Wall thickness " + wide_length_text(wall->thickness) + ", height " + wide_length_text(wall->height) +
                   ". Click the first corner.");
        return true;
    }
    float a = 0.0f;
    if (!parse_typed_length(text, a) || a <= 0.0f) {
        typed_set_status("Wall \xe2\x80\x94 type a length, e.g. 6 or 4500mm (Esc clears)");
        return true;
    }
    const std::optional<Vec3> cursor = cursor_point();
    ToolContext& c = prepare_typing_context(false);
    // The stamp has to be taken before the tool acts, because note_history_change is given the
    // earlier state of the history. Taken afterwards, it would already include the new wall.
    const std::uint64_t stamp = s.history.stamp();
    const bool placed = cursor && wall->apply_typed_length(c, a, *cursor);
    c.clear_event_fields();
    if (!placed) {
        typed_set_status("Wall \xe2\x80\x94 point the rubber band the way the wall goes, then type its length");
        return true;
    }
    text.clear();
    note_history_change(stamp);
    refresh_typed_commit();
    // No points left after a placed length means that this piece ended the run, so the result of
    // the whole run is reported, refusal included. Otherwise the run goes on and the tool's next
    // prompt follows the length.
    if (wall->points.empty()) {
        const WallRunResult& r = wall->last_result;
        char buf[160];
        std::snprintf(buf, sizeof buf, "Wall run: %zu loop(s), %zu faces, %.2f m2 (Ctrl+Z undoes)",
                      static_cast<std::size_t>(r.bands_built), r.faces.size(), static_cast<double>(r.footprint_area));
        typed_set_status(r.ok ? std::string(buf) : std::string("Wall run refused: ") + r.message);
    } else {
        typed_set_status("Wall placed: " + wide_length_text(a) + ". " + wall->prompt());
    }
    return true;
}

bool finish_wall_run_on_enter() {
    AppState& s = app();
    auto* wall = active_tool_as<WallTool>(kToolWall);
    // Two points make the shortest run that can be built. With fewer, the Enter is left for the
    // caller to use otherwise.
    if (!wall || wall->points.size() < 2) return false;
    const std::uint64_t stamp = s.history.stamp();
    ToolContext& c = prepare_typing_context(false);
    const bool ok = wall->build_run(c, false);
    c.clear_event_fields();
    // The run is dropped whether or not it could be built, so a refused run does not stay open.
    // last_result is read after this call, so reset must leave it untouched.
    wall->reset();
    note_history_change(stamp);
    refresh_typed_commit();
    if (ok) {
        const WallRunResult& r = wall->last_result;
        char buf[200];
        std::snprintf(buf, sizeof buf, "Wall run: %zu loop(s), %zu faces, %zu naked edges, %.2f m2",
                      static_cast<std::size_t>(r.bands_built), r.faces.size(),
                      static_cast<std::size_t>(s.root_mesh->count_naked_edges()), static_cast<double>(r.footprint_area));
        typed_set_status(buf);
    } else {
        typed_set_status(std::string("Wall run refused: ") + wall->last_result.message);
    }
    return true;
}

// --- Tape, Protractor, Section Plane ---------------------------------------------------------

bool apply_typed_tape() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Tape);
    if (s.active_tool_kind != kToolTape || text.empty()) return false;
    auto* tape = active_tool_as<TapeTool>(kToolTape);
    // A measurement in progress comes first: the text is then the distance of a guide. Only when
    // none is in progress can the text mean a new size for the distance already measured.
    if (tape && tape->started) {
        float d = 0.0f;
        if (!parse_typed_length(text, d) || d <= 0.0f) {
            typed_set_status("Tape \xe2\x80\x94 invalid distance (Esc clear)");
            return true;
        }
        ToolContext& c = prepare_typing_context(false);
        // The tool is first brought up to the present cursor point, so that the guide takes its
        // direction from there and not from the last mouse event. Without a cursor point the tool
        // keeps the direction it had.
        if (const std::optional<Vec3> cursor = cursor_point()) tape->on_move(c, *cursor);
        // Replaces the Ctrl value set by prepare_typing_context with the state of the key at this
        // moment. It comes after on_move, so only the commit sees it.
        c.ctrl = key_down_now(gui::VK_CONTROL);
        // Saved before the commit because the status needs it afterwards, when the tool may have
        // moved on.
        const bool from_edge = tape->parallel;
        const bool laid = tape->apply_typed_length(c, d);
        c.clear_event_fields();
        if (!laid) {
            typed_set_status("Tape \xe2\x80\x94 move the cursor first, so the distance has a direction");
            return true;
        }
        text.clear();
        refresh_typed_commit();
        typed_set_status(from_edge ? "Tape \xe2\x80\x94 guide laid " + wide_length_text(d) + " off the edge, parallel to it"
                             : "Tape \xe2\x80\x94 guide to " + wide_length_text(d));
        return true;
    }
    if (tape && tape->measured && tape->distance > 1e-6f) {
        float l = 0.0f;
        if (!parse_typed_length(text, l) || l <= 0.0f) {
            typed_set_status("Tape \xe2\x80\x94 invalid length (Esc clear)");
            return true;
        }
        // Cleared before the question is asked, so a cancelled resize leaves no text behind. The
        // result can be dropped, as both the cancelled and the finished resize write their own
        // status.
        text.clear();
        do_resize_by_measurement(*tape, l);
        return true;
    }
    typed_set_status("Tape \xe2\x80\x94 click a point or an edge first, then type the distance");
    return true;
}

bool apply_typed_protractor() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Rotate);
    if (s.active_tool_kind != kToolProtractor || text.empty()) return false;
    auto* tool = active_tool_as<ProtractorTool>(kToolProtractor);
    const std::optional<double> a = parse_display_number(text);
    if (!a || !tool) {
        typed_set_status("Protractor \xe2\x80\x94 invalid angle (Esc clear)");
        return true;
    }
    ToolContext& c = prepare_typing_context(false);
    // Overrides the false passed to prepare_typing_context just above, so that the copy modifier
    // counts for a typed angle too.
    c.ctrl = copy_modifier_active();
    const bool laid = tool->apply_typed_angle(c, static_cast<float>(*a));
    c.clear_event_fields();
    // Cleared before the outcome is known, unlike a guide distance of the Tape, which stays in the
    // buffer when refused.
    text.clear();
    if (!laid) {
        typed_set_status("Protractor \xe2\x80\x94 click a center and a start ray first (Esc clear)");
        return true;
    }
    refresh_typed_commit();
    typed_set_status("Protractor \xe2\x80\x94 " + format_number(tool->last_angle, 2) + "\xc2\xb0");
    return true;
}

bool apply_typed_section_push() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Section);
    if (s.active_tool_kind != kToolSectionPlane || text.empty()) return false;
    auto* tool = active_tool_as<SectionPlaneTool>(kToolSectionPlane);
    float d = 0.0f;
    // Zero and negative distances are refused, so a typed push goes one way only.
    if (!tool || !parse_typed_length(text, d) || d <= 0.0f) {
        typed_set_status("Section \xe2\x80\x94 invalid distance (Esc clear)");
        return true;
    }
    ToolContext& c = prepare_typing_context(false);
    const bool pushed = tool->offset_by(c, d);
    c.clear_event_fields();
    if (!pushed) {
        typed_set_status("Section \xe2\x80\x94 click a face to place a section first, then type how far to push it");
        return true;
    }
    text.clear();
    // The cut is switched on so that the pushed plane shows its effect even if cutting was off. No
    // refresh_typed_commit follows, only a redraw.
    s.section_cut_on = true;
    s.scene_dirty = true;
    typed_set_status("Section \xe2\x80\x94 cut pushed " + wide_length_text(d) + " into the model (Ctrl+Z undoes)");
    return true;
}

// --- Scale, Array, Opening ------------------------------------------------------------------

void show_scale_entry_hint() {
    // When the comma is the decimal mark it cannot also separate the axis values: "1,5,1" would
    // have two readings. The hint for that mode therefore offers only the semicolon.
    typed_set_status(decimal_mark_mode() == kDecimalComma
                   ? "Scale \xe2\x80\x94 type a factor (1,5), one per axis (1,5;1;1) or a length (2m); ',' is the decimal mark, ';' separates. Enter (Esc clear)"
                   : "Scale \xe2\x80\x94 type a factor (1.5), one per axis (1.5,1,1) or a length (2m); '.' is the decimal point, ',' or ';' separates. Enter (Esc clear)");
}

void refuse_scale_without_grip() {
    AppState& s = app();
    typed_buffer(TypedBuffer::Scale).clear();
    const bool selection = !s.selected_faces.empty() || !s.selected_edges.empty() || !s.node_selection.empty() ||
                           !s.selected_curve_ids.empty();
    typed_set_status(selection ? "Scale \xe2\x80\x94 pick a grip first, then type the value and press Enter."
                         : "Scale \xe2\x80\x94 click the entity to scale first, then pick a grip and type the value.");
}

bool apply_typed_array() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Array);
    if (s.active_tool_kind != kToolArray || text.empty()) return false;
    long n = 0;
    bool digit = false;
    // Only the leading digits count: "12x" gives 12 and "x12" is refused. The cap at each step
    // keeps the product in range for a 32-bit long, since the largest value ever formed is 1000000
    // * 10 + 9. The stored count is then limited to 9999, so 25000 becomes 9999.
    for (char ch : text) {
        if (ch < '0' || ch > '9') break;
        digit = true;
        n = std::min<long>(n * 10 + (ch - '0'), 1000000);
    }
    if (!digit || n < 1) {
        typed_set_status("Array \xe2\x80\x94 invalid count (need integer \xe2\x89\xa5 1; Esc clear)");
        return true;
    }
    s.typing.array_copies = static_cast<std::int32_t>(std::min<long>(n, 9999));
    if (auto* tool = active_tool_as<ArrayTool>(kToolArray)) tool->copies = std::max(1, s.typing.array_copies);
    text.clear();
    update_array_typing_status();
    return true;
}

bool apply_typed_opening() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Opening);
    if (s.active_tool_kind != kToolOpening || text.empty()) return false;
    float v = 0.0f;
    if (!parse_typed_length(text, v)) {
        typed_set_status("Opening \xe2\x80\x94 invalid number (Esc clear)");
        return true;
    }
    TypedValueState& t = s.typing;
    // One buffer fills three fields in turn, and each accepted value moves on to the next: typing
    // 0.9, 2.1 and 0 with Enter after each sets width, height and depth and returns to the width.
    // A refusal returns from inside the switch, so the field and the text both stay for another
    // try.
    switch (t.opening_field) {
        case 0:
            if (v <= 1e-4f) {
                typed_set_status("Opening \xe2\x80\x94 width must be > 0 (Esc clear)");
                return true;
            }
            t.opening_width = v;
            t.opening_field = 1;
            break;
        case 1:
            if (v <= 1e-4f) {
                typed_set_status("Opening \xe2\x80\x94 height must be > 0 (Esc clear)");
                return true;
            }
            t.opening_height = v;
            t.opening_field = 2;
            break;
        default:
            if (v < 0.0f) {
                typed_set_status("Opening \xe2\x80\x94 depth must be \xe2\x89\xa5 0 (Esc clear)");
                return true;
            }
            // Depth is the one field that may be 0, and values up to 0.0001 are stored as exactly
            // 0.
            t.opening_depth = v <= 1e-4f ? 0.0f : v;
            t.opening_field = 0;
            break;
    }
    text.clear();
    if (auto* tool = active_tool_as<OpeningTool>(kToolOpening)) give_opening_settings(*tool, t);
    update_opening_typing_status();
    return true;
}

}  // namespace zelkor

namespace zelkor {

bool do_resize_by_measurement(TapeTool& tape, float typed) {
    AppState& s = app();
    const float measured = tape.distance;
    // Guards the division below and, being negated, turns a NaN away as well. The measured
    // distance is copied first because the tape is reset before the last message uses it.
    if (!(measured > 1e-6f) || !(typed > 1e-6f)) return false;
    // A measured 2 that is to become 3 gives 1.5.
    const float factor = typed / measured;
    const char* what = s.open_node ? "open group" : "model";
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "Resize the %s?\n\nThe distance you measured, %s, becomes %s \xe2\x80\x94 everything is scaled by %.4f about the origin.",
                  what, wide_length_text(measured).c_str(), wide_length_text(typed).c_str(), static_cast<double>(factor));
    // The question comes before the first change, so leaving here needs no undo.
    if (backend().message_box(s.main_window, buf, "Zelkor", gui::MB_YESNO | gui::MB_ICONQUESTION) != gui::IDYES) {
        typed_set_status("Tape \xe2\x80\x94 resize cancelled; the model is unchanged");
        return false;
    }
    Mesh& mesh = active_mesh(s);
    {
        // The mesh and each child get commands of their own; the group joins them into one undo
        // step. The inner block closes the group before the tape is reset and the view refreshed.
        CommandGroupScope group(s.history, "Resize Model");
        // The scaling is done on a copy, so the live mesh changes only through the command and
        // undo can bring the old one back.
        Mesh scaled(mesh);
        scaled.scale_uniform_about(Vec3{0, 0, 0}, factor);
        run_command(std::make_unique<ReplaceMeshCommand>(&mesh, std::move(scaled), nullptr));
        SceneNode* parent = s.open_node ? s.open_node : s.document.root();
        // The scale stands to the left of the child's transform, so it acts in the parent's space
        // and moves the child as well as enlarging it: one at x = 2 goes to x = 3 with a factor of
        // 1.5. Only direct children are changed. Scaling deeper nodes too would apply the factor
        // twice to them, as they already follow their parent.
        const Mat4 scale = Mat4::scale({factor, factor, factor});
        for (const SceneNodePtr& child : parent->children) {
            if (!child) continue;
            run_command(std::make_unique<SetNodeTransformCommand>(&s.document, child.get(), scale * child->transform));
        }
    }
    // The held distance belongs to the old size. Kept, it would make the next typed length scale
    // from 2 although the same stretch now measures 3.
    tape.reset();
    refresh_typed_commit();
    std::snprintf(buf, sizeof buf, "Resized the %s \xc3\x97%.4f: %s is now %s (Ctrl+Z undoes)", what,
                  static_cast<double>(factor), wide_length_text(measured).c_str(), wide_length_text(typed).c_str());
    typed_set_status(buf);
    return true;
}

}  // namespace zelkor
