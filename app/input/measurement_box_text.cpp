// What the measurement box shows: its label and text for the active tool, the typing in
// progress and the Select tool's reading.
#include "app/input/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/actions/tool_measures.h"
#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/chrome/entity_info_panel.h"
#include "app/selection/selection_bounds.h"
#include "app/toolsets/scale_grip_drag.h"
#include "app/toolsets/divodavu_start.h"
#include "app/input/typing_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/document/run_command.h"
#include "app/toolsets/scale_grips.h"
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

namespace {

// Builds the label and value shown in the measurement box. measurement_box_text asks its sources
// in a fixed order (the two sessions, an open prompt, the soften angle, the camera mode, then the
// active tool), and the first that applies supplies the box. Within a source, typed text takes the
// place of the reading and sets the typing flag. Live lengths go through one cursor function that
// gives nothing without a valid hover, which leaves the label with an empty value. Apart from
// ending a DivoDavu session whose objects are gone, the code here reads state and does not change
// it. measurement_box_display is the last step and adapts the decimals of finished readings.
MeasurementBoxContent typed_box(std::string label, const std::string& text) {
    MeasurementBoxContent box{std::move(label), {}, false};
    typed_text_with_cursor(text, box);
    return box;
}

}  // namespace

// The underscore stands for the text cursor: "12.5" is shown as "12.5_". The flag tells
// measurement_box_display to leave the text as it was typed.
void typed_text_with_cursor(const std::string& typed, MeasurementBoxContent& box) {
    box.typing = true;
    box.value = typed + "_";
}

// The Select tool's reading: the first selected vertex, else the first selected edge's
// length, else the selected faces' area.
MeasurementBoxContent selection_box_text(AppState& s) {
    // Vertices win over the rest. Edges are read only while no face is selected, so a face
    // selected together with its edges shows the area and not a length.
    MeasurementBoxContent box;
    const Mesh& mesh = active_mesh(s);
    if (!s.selected_vertices.empty()) {
        box.label = "Vertex";
        // The selection holds indices, so one that no longer fits the mesh leaves the label with
        // an empty value instead of reading past the end.
        if (const std::uint32_t v = s.selected_vertices.front(); v < mesh.vertices().size()) {
            const Vec3 p = mesh.vertices()[v].position();
            const float xyz[3] = {p.x, p.y, p.z};
            box.value = wide_point_text(xyz);
        }
    } else if (!s.selected_edges.empty() && s.selected_faces.empty()) {
        // The distinct edges' total, as Entity Info gives it (one edge: its length).
        box.label = "Length";
        box.value = wide_length_text(static_cast<float>(unique_edge_length(active_mesh(s), s.selected_edges)));
    } else if (!s.selected_faces.empty()) {
        box.label = "Area";
        // Summed in double so that many small faces still count beside a large one. Faces out of
        // range or no longer alive are skipped and add nothing.
        double area = 0.0;
        for (std::uint32_t f : s.selected_faces)
            if (f < mesh.faces().size() && mesh.faces()[f].alive) area += mesh.face_area(f);
        box.value = format_area(area, s.document.length_unit);
    }
    return box;
}

namespace {

using CursorPoint = std::function<std::optional<Vec3>()>;

// Tape and Dimensions: the typed Tape text; the length while a first point is placed, else
// the last measured one; the Dimensions tool's angle (both legs, or the live leg), radius or
// diameter.
MeasurementBoxContent tape_box_text(AppState&, ToolKind k, const CursorPoint& cursor) {
    MeasurementBoxContent box{"Length", {}, false};
    if (k == kToolTape) {
        if (const std::string* text = tool_typed_value(k); text && !text->empty()) return typed_box(box.label, *text);
        if (const auto* tape = active_as<TapeTool>(kToolTape)) {
            // While a measurement is under way the value follows the cursor, and without a cursor
            // it stays empty; the previous distance comes back only when nothing is started.
            const std::optional<Vec3> c = tape->started ? cursor() : std::nullopt;
            if (c)
                box.value = wide_length_text(distance(tape->start, *c));
            else if (!tape->started && tape->distance > 0.0f)
                box.value = wide_length_text(tape->distance);
        }
        return box;
    }
    const auto* m = active_as<MeasureTool>(kToolMeasure);
    // Without an active Measure tool the box keeps its "Length" label and an empty value.
    if (!m) return box;
    if (m->angle_active) {
        box.label = "Angle";
        // From step 2 on the tool supplies the angle itself. At step 1 only the first leg is
        // fixed, so the angle is worked out against the cursor.
        if (m->angle_step >= 2) {
            box.value = format_degrees(m->current_angle());
        } else if (m->angle_step == 1) {
            const std::optional<Vec3> c = cursor();
            if (!c) return box;
            // A normalised leg has a squared length near 1, so the 0.5 test drops a leg without a
            // direction. The clamp matters because rounding can push the dot slightly past 1,
            // where acos gives NaN. The factor 57.29578 turns radians into degrees: legs at right
            // angles give a dot of 0, an acos of 1.5708, and so 90.
            const Vec3 u1 = normalize(m->a - m->corner), u2 = normalize(*c - m->corner);
            if (length_squared(u1) > 0.5f && length_squared(u2) > 0.5f)
                box.value = format_degrees(std::acos(std::clamp(dot(u1, u2), -1.0f, 1.0f)) * 57.29578f);
        }
        return box;
    }
    if (m->circle_mode) {
        box.label = m->diameter ? "Diameter" : "Radius";
        if (m->length > 0.0f) box.value = wide_length_text(m->length);
        return box;
    }
    // With just the first point placed the value is live, and it is empty without a cursor; the
    // stored length is shown in the other states once it is above zero.
    if (m->has_first && !m->has_second) {
        if (const std::optional<Vec3> c = cursor()) box.value = wide_length_text(distance(m->a, *c));
    } else if (m->length > 0.0f) {
        box.value = wide_length_text(m->length);
    }
    return box;
}

// Circle and Polygon: the radius while a centre is placed (typed, at the cursor, or the typed
// one remembered), the radius of the circle just placed while its commit is the newest
// entry, else the side count of new shapes.
MeasurementBoxContent ring_box_text(AppState& s, ToolKind k, const CursorPoint& cursor) {
    MeasurementBoxContent box;
    const std::string* text = tool_typed_value(k);
    const bool typed = text && !text->empty();
    // Null unless the active tool is of kind k, which makes the cast valid. The branches below
    // test ring before using it.
    const auto* ring = s.active_tool && s.active_tool_kind == k ? static_cast<const RingTool*>(s.active_tool.get()) : nullptr;
    if (ring && ring->has_centre) {
        box.label = "Radius";
        if (typed) return typed_box(box.label, *text);
        float radius = 0.0f;
        const std::optional<Vec3> c = cursor();
        // The cursor's radius comes first. The remembered typed radius fills in when there is no
        // cursor or radius_to gives none, and for Circle alone.
        if (c && ring->radius_to(*c, radius))
            box.value = wide_length_text(radius);
        else if (k == kToolCircle && s.typing.circle_radius_typed)
            box.value = wide_length_text(s.typing.circle_radius);
        return box;
    }
    // Equal stamps mean that the history has not changed since the circle was committed, so its
    // radius can still be shown and typed over. After another command or an undo the box falls
    // through to the side count.
    if (k == kToolCircle && ring && ring->has_last && s.ring_commit_stamp == s.history.stamp() &&
        s.history.index() != 0) {
        box.label = "Radius";
        if (typed) return typed_box(box.label, *text);
        box.value = wide_length_text(ring->last_radius);
        return box;
    }
    box.label = "Sides";
    if (typed) return typed_box(box.label, *text);
    // Polygon reads the typed side count from the application state, and Circle reads the tool's
    // own; 24 stands in when there is no ring tool to ask.
    box.value = std::to_string(k == kToolPolygon ? s.typing.polygon_sides : ring ? ring->sides : 24);
    return box;
}

// Scale: the grip of the drag under way, of the last grip scale while it is the newest entry,
// or the hovered one, with its label and reading; "Scale" alone without a grip.
MeasurementBoxContent scale_box_text(AppState& s) {
    MeasurementBoxContent box{"Scale", {}, false};
    const std::string* text = tool_typed_value(kToolScale);
    const bool typed = text && !text->empty();
    const ScaleGripDrag& d = scale_grip_drag();
    const LastGripScale& last = last_grip_scale();
    Aabb bounds;
    // A drag under way has its own factors and box. It is tested first so that the previous scale
    // or a hovered grip cannot hide the live reading.
    if (d.active) {
        const bool toggle = d.uniform_toggle != 0;
        box.label = scale_box_label(d.grip, toggle, d.box_min, d.box_max);
        box.value = scale_box_value(d.grip, toggle, d.scale.x, d.scale.y, d.scale.z, d.box_min, d.box_max);
    } else if (last.ready && last.stamp == s.history.stamp() && last.grip >= 0 && last.grip <= 25) {
        // The label code wants to know whether the grip's natural behaviour was switched, while
        // the record keeps how it was in fact scaled. The two are compared: a grip that is uniform
        // by nature and was scaled uniformly gives false, and one scaled the other way gives true.
        const bool toggle = grip_is_uniform(last.grip, false) != (last.uniform != 0);
        box.label = scale_box_label(last.grip, toggle, last.box_min, last.box_max);
        box.value = scale_box_value(last.grip, toggle, last.factors.x, last.factors.y, last.factors.z, last.box_min,
                                    last.box_max);
    } else if (d.hovered_grip >= 0 && d.hovered_grip <= 25 && selection_bounds(bounds)) {
        // Nothing has been scaled yet at a hovered grip, so the value is a factor of 1 with the
        // label taken from the current selection's bounds.
        box.label = scale_box_label(d.hovered_grip, d.uniform_toggle != 0, bounds.min, bounds.max);
        box.value = format_number(1.0, 2);
    }
    // Tested last because typed text replaces the value but keeps the label worked out above.
    if (typed) return typed_box(box.label, *text);
    return box;
}

}  // namespace

MeasurementBoxContent measurement_box_text() {
    AppState& s = app();
    MeasurementBoxContent box;
    // 1. A DivoDavu session; one whose objects went is ended on the way.
    if (DivoDavuSession& bend = divodavu_session(); bend.active) {
        // The pointers are tested before the document is asked about the node, and the node has to
        // belong to the document still before the session's state is read for display.
        if (bend.node && bend.state && bend.preview && s.document.contains_node(bend.node)) {
            box.label = bend.state->measure_label();
            if (!bend.typed_text.empty()) return typed_box(box.label, bend.typed_text);
            box.value = bend.state->measure_value();
            return box;
        }
        // The session is ended and the search goes on, so the same call still fills the box from
        // the next source that applies.
        end_divodavu_session();
    }
    // 2. A Kelvo Scale session.
    if (kelvo_scale_session_valid()) {
        const KelvoScaleSession& k = kelvo_scale_session();
        // Ctrl counts if it was down at the click or is down now. It affects the label, while
        // Shift, read further down, affects the value.
        const bool ctrl = input_state().ctrl_at_click || key_down_now(gui::VK_CONTROL);
        box.label = k.box->measure_label(ctrl);
        if (!k.typed_text.empty()) return typed_box(box.label, k.typed_text);
        box.value = k.box->measure_value(key_down_now(gui::VK_SHIFT));
        return box;
    }
    const TypedPrompt& prompt = s.typing.prompt;
    // Kind 0 means that no prompt is open. An open one hides the tool's reading, and without typed
    // text it shows its measured or default value.
    if (prompt.kind != 0) {
        box.label = modal_prompt_label();
        if (!prompt.text.empty()) return typed_box(box.label, prompt.text);
        if (prompt.kind == kJppPromptKind) {
            const JppSession& j = jpp_session();
            box.value = j.state.measurement_text(j.last);
        } else if (prompt.kind == 24) {
            box.value =
                format_millimetres(prompt.push_face_thickness);  // the prompt reads millimetres
        } else {
            // %g drops trailing zeros, so a default of 2.50 is shown as 2.5.
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g",
                          static_cast<double>(modal_prompt_default(prompt.kind, prompt.argument)));
            box.value = buf;
        }
        return box;
    }
    const std::string& soften = typed_buffer(TypedBuffer::Soften);
    // The soften angle shows only while no tool takes typed values, the same condition under which
    // key_rule accepts its digits. The two escaped bytes are the degree sign in UTF-8.
    if (!soften.empty() && !tool_takes_typed_value()) return typed_box("Soften \xc2\xb0", soften);
    if (s.nav_mode == NavMode::FieldOfView) {
        const std::string& fov = typed_buffer(TypedBuffer::FieldOfView);
        if (!fov.empty()) return typed_box("Field of View", fov);
        // One decimal is kept even for whole numbers, so a field of view of 35 reads 35.0 with the
        // degree sign.
        return {"Field of View", format_fixed(s.view_camera.fov, 1) + "\xc2\xb0", false};
    }
    // The other camera modes have nothing to measure, so the box stays empty, label included,
    // until the mode ends.
    if (s.nav_mode != NavMode::None) return box;
    const ToolKind k = s.active_tool_kind;
    const WindowInputState& in = input_state();
    // The live readings measure to the tool's cursor point: the point the marker shows.
    const auto cursor = [&]() -> std::optional<Vec3> {
        // The tool's cursor point is asked for only while the hover is valid; with no hover the
        // readings turn blank instead of keeping an old position.
        if (!in.hover_valid) return std::nullopt;
        return tool_cursor_point();
    };
    const auto cursor_distance = [&](Vec3 from) -> std::string {
        const std::optional<Vec3> c = cursor();
        return c ? wide_length_text(distance(from, *c)) : "";
    };
    // Select, Measure and Tape build their whole box in a helper. The other tools get a label from
    // the first switch, then typed text if there is some, and otherwise a value from the second
    // switch. A new tool therefore needs an entry in both.
    if (k == kToolSelect) return selection_box_text(s);
    if (k == kToolMeasure || k == kToolTape) return tape_box_text(s, k, cursor);
    switch (k) {
        case kToolLine: box.label = "Length"; break;
        case kToolRectangle: box.label = "Dimensions"; break;
        case kToolPushPull:
        case kToolMove:
        case kToolOffset:
        case kToolSectionPlane: box.label = "Distance"; break;
        case kToolRotate:
        case kToolProtractor: box.label = "Angle"; break;
        case kToolArray: box.label = "Count"; break;
        case kToolCircle:
        case kToolPolygon: return ring_box_text(s, k, cursor);
        case kToolOpening: {
            const std::int32_t field = s.typing.opening_field;
            // Fields other than 1 and 2 read as the width here, and the value switch below makes
            // the same choice; the two have to stay in step.
            box.label = field == 1 ? "Height" : field == 2 ? "Depth" : "Width";
            break;
        }
        case kToolPie:
        case kToolCenterArc: box.label = arc_tool_angle_phase() ? "Angle" : "Radius"; break;
        case kToolTwoPointArc: box.label = two_point_arc_bulge_phase() ? "Bulge" : "Length"; break;
        case kToolScale: box.label = "Scale"; break;
        case kToolWall: {
            const auto* wall = active_as<WallTool>(kToolWall);
            // Before the first point the box takes both wall sizes. After it the label is the
            // length of the next piece, or the bulge while a curved piece waits for its arc.
            box.label = !wall || wall->points.empty() ? "Thickness; Height"
                        : wall->curved && wall->arc_pending ? "Bulge"
                                                             : "Length";
            break;
        }
        case kToolRotatedRectangle: {
            const auto* r = active_as<RotatedRectangleTool>(kToolRotatedRectangle);
            box.label = r && r->has_edge ? "Width" : "Length";
            break;
        }
        case kToolThreePointArc: {
            const auto* a = active_as<ThreePointArcTool>(kToolThreePointArc);
            box.label = a && a->has_second ? "Angle" : "Length";
            break;
        }
        default: return box;
    }
    // Returns ahead of the typed text test, since scale_box_text handles typed text itself with a
    // label that depends on the grip.
    if (k == kToolScale) return scale_box_text(s);
    if (const std::string* text = tool_typed_value(k); text && !text->empty()) return typed_box(box.label, *text);
    switch (k) {
        case kToolLine:
            if (const auto* line = active_as<LineTool>(kToolLine); line && line->drawing) box.value = cursor_distance(line->start);
            break;
        case kToolMove:
            if (const auto* mv = active_as<MoveTool>(kToolMove); mv && mv->started) box.value = cursor_distance(mv->start);
            break;
        case kToolRectangle:
            if (const auto* r = active_as<RectangleTool>(kToolRectangle)) {
                float w = 0.0f, h = 0.0f;
                // The cursor is asked for only once a corner exists, so before that c is empty and
                // the armed typed size, if set, is shown instead.
                const std::optional<Vec3> c = r->has_corner ? cursor() : std::nullopt;
                if (c && r->current_size(*c, w, h)) {
                    // The sizes carry a sign for the drag direction, which the box leaves out: a
                    // drag to -2 by 3 reads 2 and 3.
                    const float sizes[2] = {std::fabs(w), std::fabs(h)};
                    box.value = format_length_list(sizes, s.document.length_unit);
                } else if (s.typing.rectangle_size_armed) {
                    const float sizes[2] = {s.typing.rectangle_width, s.typing.rectangle_height};
                    box.value = format_length_list(sizes, s.document.length_unit);
                }
            }
            break;
        case kToolPushPull:
            // A live drag shows its current distance. Without one the stored distance is shown if
            // it has been set, and otherwise the value stays empty.
            if (push_pull_drag().active)
                box.value = wide_length_text(push_pull_drag().distance);
            else if (s.typing.push_distance_set)
                box.value = wide_length_text(s.typing.push_distance);
            break;
        case kToolOffset:
            if (offset_drag().active)
                box.value = wide_length_text(offset_drag().distance);
            else if (s.typing.offset_distance_set)
                box.value = wide_length_text(s.typing.offset_distance);
            break;
        case kToolArray: box.value = std::to_string(s.typing.array_copies); break;
        case kToolOpening: {
            const std::int32_t field = s.typing.opening_field;
            box.value = wide_length_text(field == 1   ? s.typing.opening_height
                                         : field == 2 ? s.typing.opening_depth
                                                      : s.typing.opening_width);
            break;
        }
        case kToolPie:
        case kToolCenterArc:
            // In the angle phase the value is left empty, as a distance from the centre would not
            // fit the "Angle" label.
            if (arc_tool_angle_phase() || !s.active_tool) break;
            if (const std::optional<Vec3> centre = s.active_tool->plane_point()) box.value = cursor_distance(*centre);
            break;
        case kToolTwoPointArc:
            if (const auto* arc = active_as<TwoPointArcTool>(kToolTwoPointArc); arc && arc->has_start) {
                const std::optional<Vec3> c = cursor();
                if (!c) break;
                if (!arc->has_end) {
                    box.value = wide_length_text(distance(arc->start, *c));
                } else if (const float chord = distance(arc->start, arc->end); chord > 1e-6f) {
                    // The bulge is the cursor's distance from the line through the chord: the
                    // length of the cross product divided by the chord. With a chord of (4, 0, 0)
                    // and the cursor at (1, 3, 0) from the start, that is 12 / 4 = 3. A chord of
                    // 1e-6 or less is skipped, which avoids dividing by zero.
                    box.value = wide_length_text(length(cross(arc->end - arc->start, *c - arc->start)) / chord);
                }
            }
            break;
        case kToolRotatedRectangle:
            if (const auto* r = active_as<RotatedRectangleTool>(kToolRotatedRectangle)) {
                const std::optional<Vec3> c = cursor();
                // has_edge is tested before has_first: once the edge is fixed the reading is the
                // width across it, no longer the distance from the first point. fabs drops the
                // side on which the cursor lies.
                if (c && r->has_edge)
                    box.value = wide_length_text(std::fabs(r->signed_width(*c)));
                else if (c && r->has_first)
                    box.value = wide_length_text(distance(r->first, *c));
            }
            break;
        case kToolThreePointArc:
            // Once the second point is placed the label has become "Angle", so no distance is
            // shown with it.
            if (const auto* a = active_as<ThreePointArcTool>(kToolThreePointArc); a && a->has_start && !a->has_second)
                box.value = cursor_distance(a->start);
            break;
        case kToolRotate:
        case kToolProtractor: {
            RotationFrame frame;
            if (!in.hover_valid) break;
            // The reading needs a start direction, without which there is no angle yet. Rotate
            // keeps the sign of the angle, while Protractor drops it, so a turn of -30 degrees
            // reads 30 there.
            if (rotate_tool_measure(frame) && frame.has_start)
                box.value = format_radians(k == kToolProtractor ? std::fabs(frame.angle) : frame.angle);
            break;
        }
        case kToolWall: {
            const auto* wall = active_as<WallTool>(kToolWall);
            if (!wall) break;
            if (wall->points.empty()) {
                // Both sizes are joined in the order the label names them, thickness before
                // height.
                box.value = wide_length_text(wall->thickness) + "; " + wide_length_text(wall->height);
                break;
            }
            // wall_tool_measure also returns a label, which is not used here; the box keeps the
            // one chosen in the first switch.
            const char* label = nullptr;
            float value = 0.0f;
            if (in.hover_valid && wall_tool_measure(label, value)) box.value = wide_length_text(value);
            break;
        }
        default: break;
    }
    return box;
}

MeasurementBoxContent measurement_box_display() {
    MeasurementBoxContent box = measurement_box_text();
    // Typed text is left alone so that the box shows the characters as they were entered; only
    // finished readings get the display's decimal form.
    if (!box.typing) box.value = to_display_decimal(box.value);
    return box;
}

}  // namespace zelkor
