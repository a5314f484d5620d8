// What the measurement box shows: its label and text for the active tool, the typing in
// progress and the Select tool's reading.
#include "app/input/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/tool_measures.h"
#include "app/app_state.h"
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

MeasurementBoxContent typed_box(std::string label, const std::string& text) {
    MeasurementBoxContent box{std::move(label), {}, false};
    typed_text_with_cursor(text, box);
    return box;
}

}  // namespace

void typed_text_with_cursor(const std::string& typed, MeasurementBoxContent& box) {
    box.typing = true;
    box.value = typed + "_";
}

// The Select tool's reading: the first selected vertex, else the first selected edge's
// length, else the selected faces' area.
MeasurementBoxContent selection_box_text(AppState& s) {
    MeasurementBoxContent box;
    const Mesh& mesh = active_mesh(s);
    if (!s.selected_vertices.empty()) {
        box.label = "Vertex";
        if (const std::uint32_t v = s.selected_vertices.front(); v < mesh.vertices().size())
            box.value = wide_coordinates_text(mesh.vertices()[v].position());
    } else if (!s.selected_edges.empty()) {
        box.label = "Length";
        if (const std::uint32_t e = s.selected_edges.front(); e < mesh.edges().size())
            box.value = wide_length_text(mesh.edge_length(e));
    } else if (!s.selected_faces.empty()) {
        box.label = "Area";
        double area = 0.0;
        for (std::uint32_t f : s.selected_faces)
            if (f < mesh.faces().size() && mesh.faces()[f].alive) area += mesh.face_area(f);
        box.value = format_area(area, s.document.length_unit);
    }
    return box;
}

MeasurementBoxContent measurement_box_text() {
    AppState& s = app();
    MeasurementBoxContent box;
    const TypedPrompt& prompt = s.typing.prompt;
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
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g",
                          static_cast<double>(modal_prompt_default(prompt.kind, prompt.argument)));
            box.value = buf;
        }
        return box;
    }
    const std::string& soften = typed_buffer(TypedBuffer::Soften);
    if (!soften.empty() && !tool_takes_typed_value()) return typed_box("Soften \xc2\xb0", soften);
    if (s.nav_mode == NavMode::FieldOfView) {
        const std::string& fov = typed_buffer(TypedBuffer::FieldOfView);
        if (!fov.empty()) return typed_box("Field of View", fov);
        return {"Field of View", format_fixed(s.view_camera.fov, 1) + "\xc2\xb0", false};
    }
    if (s.nav_mode != NavMode::None) return box;
    const ToolKind k = s.active_tool_kind;
    const WindowInputState& in = input_state();
    const auto cursor_distance = [&](Vec3 from) { return in.hover_valid ? wide_length_text(distance(from, in.hover_point)) : ""; };
    if (k == kToolSelect) return selection_box_text(s);
    if (k == kToolMeasure) {
        const auto* m = active_as<MeasureTool>(kToolMeasure);
        box.label = m && m->circle_mode ? (m->diameter ? "Diameter" : "Radius") : m && m->angle_mode ? "Angle" : "Length";
        if (m && !m->circle_mode && !m->angle_mode) {
            if (m->has_first && !m->has_second)
                box.value = cursor_distance(m->a);
            else if (m->length > 0.0f)
                box.value = wide_length_text(m->length);
        }
        return box;
    }
    switch (k) {
        case kToolLine: box.label = "Length"; break;
        case kToolRectangle: box.label = "Dimensions"; break;
        case kToolPushPull:
        case kToolMove:
        case kToolOffset:
        case kToolSectionPlane: box.label = "Distance"; break;
        case kToolRotate:
        case kToolProtractor: box.label = "Angle"; break;
        case kToolTape: box.label = "Length"; break;
        case kToolArray: box.label = "Count"; break;
        case kToolCircle:
        case kToolPolygon: box.label = "Radius"; break;
        case kToolPie:
        case kToolCenterArc: box.label = arc_tool_angle_phase() ? "Angle" : "Radius"; break;
        case kToolTwoPointArc: box.label = two_point_arc_bulge_phase() ? "Bulge" : "Length"; break;
        case kToolScale: box.label = "Scale"; break;
        case kToolWall: {
            const auto* wall = active_as<WallTool>(kToolWall);
            box.label = !wall || wall->points.empty() ? "Thickness; Height"
                        : wall->curved && wall->arc_pending ? "Bulge"
                                                             : "Length";
            break;
        }
        case kToolRotatedRectangle: box.label = "Length"; break;
        case kToolThreePointArc: box.label = "Length"; break;
        default: return box;
    }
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
                if (r->has_corner && in.hover_valid && r->current_size(in.hover_point, w, h)) {
                    const float sizes[2] = {std::fabs(w), std::fabs(h)};
                    box.value = format_length_list(sizes, s.document.length_unit);
                } else if (s.typing.rectangle_size_armed) {
                    const float sizes[2] = {s.typing.rectangle_width, s.typing.rectangle_height};
                    box.value = format_length_list(sizes, s.document.length_unit);
                }
            }
            break;
        case kToolPushPull:
            if (s.typing.push_distance_set) box.value = wide_length_text(s.typing.push_distance);
            break;
        case kToolOffset:
            if (s.typing.offset_distance_set) box.value = wide_length_text(s.typing.offset_distance);
            break;
        case kToolScale:
            // A grip drag: the scaled axes and their factors.
            if (const ScaleGripDrag& d = scale_grip_drag(); d.active) {
                const bool toggle = d.uniform_toggle != 0;
                box.label = scale_box_label(d.grip, toggle, d.box_min, d.box_max);
                box.value = scale_box_value(d.grip, toggle, d.scale.x, d.scale.y, d.scale.z, d.box_min, d.box_max);
            }
            break;
        case kToolCircle:
        case kToolPolygon:
            if (const auto* ring = static_cast<const RingTool*>(s.active_tool.get()); ring && ring->has_centre)
                box.value = cursor_distance(ring->centre);
            break;
        case kToolTape:
            if (const auto* tape = active_as<TapeTool>(kToolTape)) {
                if (tape->started)
                    box.value = cursor_distance(tape->start);
                else if (tape->distance > 0.0f)
                    box.value = wide_length_text(tape->distance);
            }
            break;
        case kToolRotate:
        case kToolProtractor: {
            RotationFrame frame;
            if (!in.hover_valid) break;
            if (rotate_tool_measure(frame) && frame.has_start) {
                const double degrees = frame.angle * 57.29577951308232;
                box.value = format_degrees(k == kToolProtractor ? std::fabs(degrees) : degrees);
            }
            break;
        }
        case kToolWall: {
            const char* label = nullptr;
            float value = 0.0f;
            if (in.hover_valid && wall_tool_measure(label, value)) box.value = wide_length_text(value);
            break;
        }
        default: break;
    }
    return box;
}

}  // namespace zelkor
