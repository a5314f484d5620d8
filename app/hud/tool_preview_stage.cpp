// The HUD stage of the active tool's preview: asks the tool once per frame what a click
// would do and paints the record (rubber bands, the segment along the inferred axis in its
// colour, triangle outlines, markers and the refusal beside the cursor); around it the ghost
// of a transform, the Rectangle's square or golden hint and the protractor. An ordinary
// component being placed shows its wireframe instead (at most 20,000 drawn edges), a door or
// window the box of the instance the click will place. Cost:
// linear in the preview record, plus the tool's own preview.
#include <cmath>
#include <exception>

#include "app/actions/chrome_queries.h"
#include "app/actions/placement_queries.h"
#include "app/actions/tool_measures.h"
#include "app/app_state.h"
#include "app/actions/definition_actions.h"
#include "app/actions/door_window_placement.h"
#include "app/selection/hover_pick.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_labels.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/input/window_input.h"
#include "core/foundation/utf8.h"
#include "tools/rectangle_tools.h"

namespace zelkor {

namespace {

std::uint32_t preview_argb(int a, ColorRef c) {
    return (static_cast<std::uint32_t>(a) << 24) | ((c & 0xFFu) << 16) | (c & 0xFF00u) |
           ((c >> 16) & 0xFFu);
}

// Puts the preview's event fields of the tool context back however the preview ends.
class PreviewContextScope {
  public:
    PreviewContextScope(ToolContext& c, bool section) : c_(c), section_(section) {}
    ~PreviewContextScope() {
        c_.selected_curves.clear();
        c_.has_hover = false;
        c_.hover_face = -1;
        c_.cut.reset();
        if (section_) c_.has_hover_plane = false;
    }
    PreviewContextScope(const PreviewContextScope&) = delete;
    PreviewContextScope& operator=(const PreviewContextScope&) = delete;

  private:
    ToolContext& c_;
    bool section_;
};

}  // namespace

// The drawn-edge limit of the placement wireframe.
inline constexpr std::size_t kPlacementEdgeLimit = 20000;

void GdiOverlay::draw_tool_preview() {
    AppState& s = app();
    if (s.typing.prompt.kind != 0) {
        draw_preview(modal_prompt_preview());
        return;
    }
    if (!s.active_tool) return;
    const ToolKind kind = s.active_tool_kind;
    if (kind == kToolPlaceComponent) {
        const ComponentDefinition* definition = current_definition(s);
        if (is_plain_component(definition)) {
            draw_placement_wireframe(*definition);
            return;
        }
        // The door or window where the click will put it: the click's own placement.
        const ScreenPick pick = pick_at_screen(s.last_mouse[0], s.last_mouse[1]);
        ToolPreview ghost;
        if (door_window_ghost(tool_cursor_point(), pick.face,
                              place_click_ray(s.last_mouse[0], s.last_mouse[1], pick), ghost)) {
            draw_preview(ghost);
            return;
        }
    }
    draw_transform_ghost();
    ToolPreview preview;
    if (kind != kToolSelect) {
        ToolContext& c = s.tool_context;
        c.mesh = &active_mesh(s);
        c.inference = &s.inference;
        c.history = &s.history;
        c.document = &s.document;
        const bool section = kind == kToolSectionPlane;
        PreviewContextScope restore(c, section);
        c.selected_curves = selected_curves(s);
        // A preview passes over what the section cuts away, as the click it shows does.
        c.cut = section_cut_in_edited_mesh(s);
        // The Opening tool previews on the face under the cursor, as its click cuts it: the
        // wall face whose centre is nearest (a jamb of an opening already there) is only the
        // fall-back off any face.
        if (kind == kToolPlaceComponent || kind == kToolOpening || section) {
            const std::int32_t face = current_hover_pick().face;
            c.has_hover = true;
            c.hover_face = face;
            if (section) update_section_plane_hover(s.last_mouse[0], s.last_mouse[1], face);
        }
        try {
            // A wall of a closed group under the cursor: the Opening tool previews its cut in
            // the group's own mesh, as its click makes it.
            const HoverPick& hover = current_hover_pick();
            if (kind != kToolOpening || hover.face >= 0 || !hover.node ||
                !opening_preview_on_grouped_wall(*s.active_tool, c,
                                                 pick_at_screen(s.last_mouse[0], s.last_mouse[1]),
                                                 tool_cursor_point(), preview))
                preview = s.active_tool->preview(c, tool_cursor_point());
        } catch (const std::exception&) {
            // A paint never lets a tool's failure out: this frame shows no preview.
            preview = ToolPreview{};
        }
    }
    draw_preview(preview);
    draw_rectangle_ratio_hint(preview);
    draw_protractor();
}

void GdiOverlay::draw_preview(const ToolPreview& preview) {
    if (preview.segments.empty() && preview.triangles.empty() && preview.markers.empty() &&
        (preview.ok || preview.message.empty()))
        return;
    AppState& s = app();
    const float sc = g_ui_scale;
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    InferenceDirectionStyle style;
    if (preview.ok) style = inference_direction_style();
    const ColorRef base = preview.ok ? rgb_ref(28, 28, 32) : rgb_ref(200, 40, 40);
    GdiplusPen base_pen;
    base_pen.width = (preview.ok ? 1.5f : 1.0f) * sc;
    base_pen.argb = preview_argb(255, base);
    base_pen.start_cap = base_pen.end_cap = GdiplusCap::Round;
    GdiplusPen axis_pen = base_pen;
    axis_pen.width = style.width * sc;
    axis_pen.argb = preview_argb(255, style.colour);
    const Vec3 cursor = tool_cursor_point();
    const Vec3 axis = style.direction;
    for (const auto& seg : preview.segments) {
        float x0, y0, x1, y1;
        if (!world_to_screen(seg[0], x0, y0) || !world_to_screen(seg[1], x1, y1)) continue;
        bool along = false;
        if (style.shown) {
            const bool touches =
                length(seg[0] - cursor) <= 1e-4f || length(seg[1] - cursor) <= 1e-4f;
            const Vec3 d = seg[1] - seg[0];
            const float len = length(d);
            along = touches && len > 1e-6f && std::fabs(dot(d, axis)) / len > 0.999f;
        }
        surface.draw_line(along ? axis_pen : base_pen, x0, y0, x1, y1);
    }
    GdiplusPen triangle_pen;
    triangle_pen.width = sc;
    triangle_pen.argb = preview_argb(200, base);
    for (const auto& tri : preview.triangles) {
        GdiplusPointF p[3];
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i)
            ok = world_to_screen(tri[static_cast<std::size_t>(i)], p[i].x, p[i].y);
        if (ok) surface.draw_polygon(triangle_pen, p, 3);
    }
    GdiplusPen marker_pen;
    marker_pen.width = 1.5f * sc;
    marker_pen.argb = preview_argb(255, base);
    const GdiplusBrush base_brush{GdiplusBrushType::Solid, preview_argb(255, base), 0};
    const GdiplusBrush white{GdiplusBrushType::Solid, 0xFFFFFFFFu, 0};
    for (const PreviewMarker& m : preview.markers) {
        float x, y;
        if (!world_to_screen(m.point, x, y)) continue;
        switch (m.kind) {
            case 1: {
                const float h = 3.5f * sc;
                surface.fill_rectangle(&base_brush, x - h, y - h, 2 * h, 2 * h);
                break;
            }
            case 2: {
                const float r = 5.5f * sc;
                surface.draw_ellipse(marker_pen, x - r, y - r, 2 * r, 2 * r);
                break;
            }
            case 3: {
                const float c = 5 * sc;
                surface.draw_line(marker_pen, x - c, y - c, x + c, y + c);
                surface.draw_line(marker_pen, x + c, y - c, x - c, y + c);
                break;
            }
            default: {
                const float h = 3 * sc;
                surface.fill_rectangle(&white, x - h, y - h, 2 * h, 2 * h);
                surface.draw_rectangle(marker_pen, x - h, y - h, 2 * h, 2 * h);
                break;
            }
        }
    }
    if (!preview.ok && !preview.message.empty()) {
        GdiplusFont font{font_handle, 0};
        const GdiplusBrush refusal{GdiplusBrushType::Solid, 0xFFC82828u, 0};
        surface.draw_string(utf8_to_utf16(preview.message), -1, font,
                            {static_cast<float>(s.last_mouse[0]) + 14 * sc,
                             static_cast<float>(s.last_mouse[1]) + 32 * sc},
                            &refusal);
    }
}

void GdiOverlay::draw_rectangle_ratio_hint(const ToolPreview& preview) {
    AppState& s = app();
    if (s.active_tool_kind != kToolRectangle || !s.active_tool || s.shape_marker == 0 ||
        !preview.ok)
        return;
    const auto& tool = static_cast<const RectangleTool&>(*s.active_tool);
    if (!tool.has_corner) return;
    Vec3 a = tool.corner;
    const Vec3 c = tool_cursor_point();
    for (const PreviewMarker& m : preview.markers)
        if (m.kind == 2 && length(m.point - a) <= 1e-5f) a = 2.0f * a - c;
    float ax, ay, cx, cy;
    if (!world_to_screen(a, ax, ay) || !world_to_screen(c, cx, cy)) return;
    GdiplusSurface surface(*this);
    draw_styled_line(surface, rgb_ref(28, 28, 32), ax, ay, cx, cy, 1.3f * g_ui_scale, 1);
    draw_hint_label(surface, *this, cx, cy,
                    s.shape_marker == 1 ? u"Square" : u"Golden Section", s.view_width,
                    s.view_height);
}

void GdiOverlay::draw_placement_wireframe(const ComponentDefinition& definition) {
    const WindowInputState& in = input_state();
    if (!in.hover_valid) return;
    const Mat4 t = placement_transform(definition, in.hover_point);
    const Mesh& mesh = definition.mesh;
    const ViewFrame frame;
    const GdiObject old_pen = select_object(create_pen(
        gdi::PS_SOLID, static_cast<std::int32_t>(std::lround(g_ui_scale)), rgb_ref(184, 92, 46)));
    std::size_t drawn = 0;
    const std::size_t vertex_count = mesh.vertices().size();
    for (std::uint32_t e = 0; e < mesh.edges().size() && drawn < kPlacementEdgeLimit; ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(e, a, b) || a >= vertex_count || b >= vertex_count) continue;
        gui::Point pa, pb;
        if (!frame.project(t.transform_point(mesh.vertices()[a].position()), pa.x, pa.y) ||
            !frame.project(t.transform_point(mesh.vertices()[b].position()), pb.x, pb.y))
            continue;
        move_to(pa.x, pa.y);
        line_to(pb.x, pb.y);
        ++drawn;
    }
    select_object(old_pen);
}

}  // namespace zelkor
