// The annotation layer over the view: a cross at every guide point of the shown model, the
// selected and the hovered guide of the edit context redrawn in highlight colours, and for
// every dimension its end marks, the leader of a radius or diameter and its value in a boxed
// label. The lines themselves are the renderer's. Linear in the guides and dimensions.
#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/selection/hover_pick.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_frame.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/screen_hit_tests.h"
#include "app/selection/screen_picking.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/foundation/utf8.h"
#include "core/mesh/dimension.h"
#include "core/view/scene_pick.h"
#include "tools/tool.h"

namespace zelkor {

namespace {

// A camera set in active_camera takes precedence over the application's view camera, so depth
// tests and dimension layouts here follow the camera being drawn with.
const Camera& hud_camera() { return active_camera ? *active_camera : app().view_camera; }

void draw_guide_crosses(GdiplusSurface& surface, GdiplusPen& pen, const ViewFrame& frame, const Mesh& mesh,
                        const Mat4& world) {
    const float h = 4.0f * g_ui_scale;
    for (const Guide& g : mesh.guides()) {
        // Infinite guides get no cross. For the others it sits at b, with arms reaching 4 scaled
        // pixels each way, and a point that does not project skips just its own cross.
        if (g.infinite != 0) continue;
        int px, py;
        if (!frame.project(world.transform_point(g.b), px, py)) continue;
        const float x = static_cast<float>(px), y = static_cast<float>(py);
        surface.draw_line(pen, x - h, y - h, x + h, y + h);
        surface.draw_line(pen, x - h, y + h, x + h, y - h);
    }
}

}  // namespace

void GdiOverlay::draw_guide_points() {
    AppState& s = app();
    if (!s.guides_visible) return;
    const std::vector<VisibleMesh>& items = scene_pick_cache().items(s.document, s.root_mesh);
    // Looks for a first guide anywhere before a surface is set up, so a model without guides costs
    // just this scan.
    bool any = s.root_mesh && !s.root_mesh->guides().empty();
    for (std::size_t i = 0; i < items.size() && !any; ++i)
        any = items[i].mesh && !items[i].mesh->guides().empty();
    if (!any) return;
    GdiplusPen pen;
    pen.width = 1.5f * g_ui_scale;
    pen.argb = 0xFF587096u;
    GdiplusSurface surface(*this);
    const ViewFrame frame;
    // The root mesh is drawn once with the identity transform, and the loop below passes over it
    // so its crosses are not doubled. Another mesh is drawn once per item that holds it, with that
    // item's transform.
    if (s.root_mesh) draw_guide_crosses(surface, pen, frame, *s.root_mesh, Mat4{});
    for (const VisibleMesh& item : items)
        if (item.mesh && item.mesh != s.root_mesh) draw_guide_crosses(surface, pen, frame, *item.mesh, item.world);
}

namespace {

void draw_one_guide(GdiplusSurface& surface, const Guide& guide, const Mat4& world, std::uint32_t argb,
                    float width) {
    const AppState& s = app();
    Vec3 a = world.transform_point(guide.a), b = world.transform_point(guide.b);
    if (guide.infinite != 0) {
        // Two coinciding points give no direction, and normalizing their difference would divide
        // by zero. An infinite guide otherwise becomes a segment reaching 1000 units either way
        // from its midpoint.
        if (length_squared(b - a) < 1e-12f) return;
        const Vec3 m = (a + b) * 0.5f, e = normalize(b - a);
        a = m - 1000.0f * e;
        b = m + 1000.0f * e;
    }
    const Camera& cam = hud_camera();
    const Vec3 f = normalize(cam.target - cam.eye);
    // Signed depths along the view direction. An end behind the eye has no usable projection, so
    // the segment is cut at depth 0.05 first; if neither end reaches that depth, nothing is drawn.
    // The negated tests also turn away NaN.
    const float da = dot(a - cam.eye, f), db = dot(b - cam.eye, f);
    if (!(da >= 0.05f) && !(db >= 0.05f)) return;
    // Linear interpolation to the cutting plane: depths -0.95 and 1.05 give (0.05 + 0.95) / 2 =
    // 0.5, so a moves halfway to b. At most one of these two lines acts, since one end is known to
    // be deep enough, and that also keeps the divisor from being zero.
    if (da < 0.05f) a = a + (b - a) * ((0.05f - da) / (db - da));
    if (db < 0.05f) b = b + (a - b) * ((0.05f - db) / (da - db));
    Vec2 p0, p1;
    if (!world_to_screen(a, p0.x, p0.y) || !world_to_screen(b, p1.x, p1.y)) return;
    // A long guide can project far outside the view. The cut keeps the coordinates small, and the
    // 40 pixel margin keeps the cut ends out of sight.
    if (!clip_segment_to_rect(p0, p1, -40.0f, static_cast<float>(s.view_width) + 40.0f, -40.0f,
                              static_cast<float>(s.view_height) + 40.0f))
        return;
    GdiplusPen pen;
    pen.width = width;
    pen.argb = argb;
    surface.draw_line(pen, p0.x, p0.y, p1.x, p1.y);
}

}  // namespace

void GdiOverlay::draw_guide_highlights() {
    AppState& s = app();
    if (!s.guides_visible) return;
    if (!s.root_mesh) return;
    const Mesh* mesh = &active_mesh(s);
    // Guide points are stored in their mesh's own space, so an open node's world transform is
    // needed to place them; without an open node the identity serves.
    const Mat4 world = s.open_node ? s.document.node_world_transform_or(s.open_node, Mat4{}) : Mat4{};
    const std::vector<Guide>& guides = mesh->guides();
    const std::int64_t count = static_cast<std::int64_t>(guides.size());
    // An index outside the current list counts as no selection, which keeps the vector accesses
    // below in range.
    const std::int64_t selected = s.selected_guide >= 0 && s.selected_guide < count ? s.selected_guide : -1;
    std::int64_t hovered = -1;
    // The hover is shown with the select tool alone and not while the left button drags. A hovered
    // guide that is also selected keeps just the selection's colour.
    if (s.active_tool_kind == kToolSelect && !s.left_drag) {
        const std::int64_t h = current_hover_pick().guide;
        if (h >= 0 && h < count && h != selected) hovered = h;
    }
    if (selected < 0 && hovered < 0) return;
    GdiplusSurface surface(*this);
    const float sc = g_ui_scale;
    // Drawn before the selected guide, so the selection lies on top where the two cross.
    if (hovered >= 0)
        draw_one_guide(surface, guides[static_cast<std::size_t>(hovered)], world, 0xBE4696FFu, 2.0f * sc);
    if (selected >= 0)
        draw_one_guide(surface, guides[static_cast<std::size_t>(selected)], world, 0xFF145AFFu, 2.5f * sc);
}

namespace {

bool gpu_viewport_in_use(const AppState& s) {
    return s.gl_enabled && s.gpu_viewport.gl_enabled && !s.gpu_viewport.cpu_fallback;
}

bool project_point(const ViewFrame& frame, Vec3 p, Vec2& out) {
    int x, y;
    if (!frame.project(p, x, y)) return false;
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// BACK is a unit vector in the direction the arrow points; the base lies 9 scaled pixels against
// it and is 7 wide. At scale 1, a tip at (100, 50) with BACK (1, 0) gives base corners (91, 53.5)
// and (91, 46.5).
void fill_arrow(GdiplusSurface& surface, const GdiplusBrush& brush, Vec2 tip, Vec2 back) {
    const float sc = g_ui_scale;
    const Vec2 side{-back.y * 3.5f * sc, back.x * 3.5f * sc};
    const GdiplusPointF tri[3] = {{tip.x, tip.y},
                                  {tip.x - 9.0f * sc * back.x + side.x, tip.y - 9.0f * sc * back.y + side.y},
                                  {tip.x - 9.0f * sc * back.x - side.x, tip.y - 9.0f * sc * back.y - side.y}};
    surface.fill_polygon(&brush, tri, 3);
}

}  // namespace

void GdiOverlay::draw_dimension_labels() {
    AppState& s = app();
    if (!s.dims_visible || !s.root_mesh || s.root_mesh->dimensions().empty()) return;
    // The ray-caster draws the marks of its own frames.
    const bool marks = gpu_viewport_in_use(s) && !hud_over_raycast_frame;
    const Camera& cam = hud_camera();
    const Vec3 view_dir = normalize(cam.target - cam.eye);
    const float sc = g_ui_scale;
    const ViewFrame frame;
    GdiplusSurface surface(*this);
    GdiplusPen mark_pen;
    mark_pen.width = 1.5f * sc;
    mark_pen.argb = 0xFF28282Cu;
    const GdiplusBrush mark_brush{GdiplusBrushType::Solid, 0xFF28282Cu, 0};
    // The old mode and text colour are put back after the loop. Inside the loop a dimension is
    // skipped with continue, not return, so the restore is reached.
    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    const ColorRef old_text = set_text_color(rgb_ref(30, 30, 34));

    const DimensionSet& dims = s.root_mesh->dimensions();
    for (std::size_t i = 0; i < dims.size(); ++i) {
        const Dimension& dim = dims[i];
        const DimensionLayout layout = dim.layout(view_dir);
        if (!layout.valid) continue;
        Vec2 p0, p1;
        // The second end is projected only if the first one was. The linear marks and both kinds
        // of leader require this flag.
        const bool both = project_point(frame, layout.line_start, p0) && project_point(frame, layout.line_end, p1);
        if (marks) {
            const bool linear = dim.kind != kDimAngle;
            const float dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::sqrt(dx * dx + dy * dy);
            // A line of a pixel or less on screen has no dependable direction, and dividing by its
            // length could divide by zero.
            if (linear && both && len > 1.0f) {
                const Vec2 u{dx / len, dy / len};
                const bool arrow = dim.end_mark == 1 || dim.kind == kDimRadius;
                // The sign turns u, which runs from p0 to p1, outwards at either end: -1 at p0 and
                // 1 at p1. Arrows thus have their tips on the ends and their bodies inside the
                // line.
                const auto mark = [&](Vec2 q, float sign) {
                    if (arrow) {
                        fill_arrow(surface, mark_brush, q, {sign * u.x, sign * u.y});
                        return;
                    }
                    if (dim.end_mark == 3) return;
                    // d is u turned by 45 degrees with length 5 scaled pixels: for u = (1, 0) at
                    // scale 1 it is about (3.54, 3.54), a slash 10 pixels long through q. The sign
                    // does not matter for a slash.
                    const float k = 5.0f * sc / std::sqrt(2.0f);
                    const Vec2 d{k * (u.x - u.y), k * (u.x + u.y)};
                    surface.draw_line(mark_pen, q.x - d.x, q.y - d.y, q.x + d.x, q.y + d.y);
                };
                // A radius gets a mark at p1 alone, and that mark is an arrow whatever its
                // end_mark says.
                if (dim.kind != kDimRadius) mark(p0, -1.0f);
                mark(p1, 1.0f);
            } else if (!linear) {
                const std::vector<Vec3> arc = angular_arc_points(layout, dim.centre, 32);
                const auto arc_end = [&](Vec3 inner, Vec3 end) {
                    Vec2 a, b;
                    if (!project_point(frame, inner, a) || !project_point(frame, end, b)) return;
                    const float ex = b.x - a.x, ey = b.y - a.y, el = std::sqrt(ex * ex + ey * ey);
                    if (!(el >= 0.5f)) return;
                    fill_arrow(surface, mark_brush, b, {ex / el, ey / el});
                };
                if (arc.size() >= 3) {
                    // The direction comes from the point two steps inside the arc, a longer and
                    // steadier chord than one step gives. Both ends use the same rule, so at least
                    // three points are needed.
                    arc_end(arc[2], arc[0]);
                    arc_end(arc[arc.size() - 3], arc[arc.size() - 1]);
                }
            }
        }
        Vec2 t;
        // The label needs only its own anchor on screen: it is drawn even if a line end failed to
        // project, and marks already drawn stay when the anchor fails.
        if (!project_point(frame, layout.text_pos, t)) continue;
        GdiplusPen leader;
        leader.width = sc;
        leader.argb = 0xFF14C8D2u;
        if (dim.kind == kDimDiameter && both && length_squared(dim.direction) > 1e-12f) {
            const Vec3 along = normalize(dim.b - dim.a), d = normalize(dim.direction);
            // For unit vectors the cross product's length is the sine of the angle between them,
            // so the leader appears only when the direction lies within about 0.06 degrees of the
            // diameter, either way round.
            if (length(cross(along, d)) < 0.001f) {
                // Picks the end on the side the direction points to, so the leader does not run
                // back across the circle.
                const Vec2 from = dot(dim.direction, dim.b - dim.a) >= 0.0f ? p1 : p0;
                surface.draw_line(leader, from.x, from.y, t.x, t.y);
            }
        } else if (dim.kind == kDimRadius && both) {
            surface.draw_line(leader, p1.x, p1.y, t.x, t.y);
        }

        const std::u16string text = utf8_to_utf16(dim.display_text(static_cast<std::int32_t>(s.document.length_unit)));
        GdiplusFont font{font_handle, 0};
        TextSize e;
        surface.font_index(font, text, e);
        const float w = static_cast<float>(e.cx), h = static_cast<float>(e.cy);
        // Centres the box on the anchor with padding of 4 at the sides and 1.5 above and below:
        // text of 40 by 14 at scale 1 gets a box of 48 by 17. The box is filled after the leader
        // and so covers its end.
        const float left = t.x - w / 2.0f - 4.0f * sc, top = t.y - h / 2.0f - 1.5f * sc;
        const float bw = w + 8.0f * sc, bh = h + 3.0f * sc;
        const GdiplusBrush box_fill{GdiplusBrushType::Solid, 0xF0FCFCFAu, 0};
        surface.fill_rectangle(&box_fill, left, top, bw, bh);
        GdiplusPen box_pen;
        box_pen.width = sc;
        box_pen.argb = 0xC896969Cu;
        surface.draw_rectangle(box_pen, left, top, bw, bh);
        const GdiplusStringFormat centred{1, 1};
        const GdiplusBrush text_brush{GdiplusBrushType::Solid, 0xFF1E1E22u, 0};
        surface.draw_string_in_rect(text, -1, font, GdiplusRectF{left, top, bw, bh}, &centred, &text_brush);
    }
    set_text_color(old_text);
    set_bk_mode(old_mode);
}

}  // namespace zelkor
