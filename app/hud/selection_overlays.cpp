// The HUD's selection stages: the selected curves, edges and vertices; the box of each
// selected group or component; the box and label of the group open for editing; what the
// cursor would act on for the Push/Pull, Erase, Paint and Scale tools; and the lasso. Each
// costs one projection per point it draws (the selected elements, eight box corners, the
// hovered face's ring, the lasso's points).
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/selection/hover_pick.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_frame.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/node_names.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/screen_picking.h"
#include "app/selection/selection_bounds.h"
#include "app/selection/window_selection.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/input/window_input.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

// Rounds to the nearest pixel with halves away from zero: at scale 1.25, 2 becomes 3 (from 2.5)
// and 5 becomes 6 (from 6.25).
std::int32_t overlay_px(float n) {
    return static_cast<std::int32_t>(std::lround(n * g_ui_scale));
}

// The corners of a box: 0 to 3 around the bottom (min x min y, max x min y, max x max y,
// min x max y), 4 to 7 the same at the top; and its twelve edges in drawing order.
std::array<Vec3, 8> box_corners(const Aabb& b) {
    return {Vec3{b.min.x, b.min.y, b.min.z}, Vec3{b.max.x, b.min.y, b.min.z},
            Vec3{b.max.x, b.max.y, b.min.z}, Vec3{b.min.x, b.max.y, b.min.z},
            Vec3{b.min.x, b.min.y, b.max.z}, Vec3{b.max.x, b.min.y, b.max.z},
            Vec3{b.max.x, b.max.y, b.max.z}, Vec3{b.min.x, b.max.y, b.max.z}};
}
// The bottom ring, the top ring, then the four uprights, each joining a corner i to i + 4. The
// indices depend on the order in box_corners.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Every corner of the box through WORLD projected, or false: a box with a corner behind the
// eye would mislead, so it is drawn whole or not at all.
bool project_box(const ViewFrame& frame, const Aabb& box, const Mat4& world,
                 std::array<gui::Point, 8>& out) {
    const std::array<Vec3, 8> corners = box_corners(box);
    // On false, the corners before the failing one are already written, so a caller must not draw
    // from the array.
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (!frame.project(world.transform_point(corners[i]), out[i].x, out[i].y)) return false;
    return true;
}

// Draws with whatever pen and background mode are current, so callers select theirs first and put
// the old ones back afterwards.
void stroke_box(GdiOverlay& p, const std::array<gui::Point, 8>& px8) {
    for (const auto& e : kBoxEdges) {
        p.move_to(px8[static_cast<std::size_t>(e[0])].x, px8[static_cast<std::size_t>(e[0])].y);
        p.line_to(px8[static_cast<std::size_t>(e[1])].x, px8[static_cast<std::size_t>(e[1])].y);
    }
}

// Guards against ids that lie past the end or name a vertex no longer alive. In both cases the
// result is false and the output stays untouched.
bool vertex_position(const Mesh& mesh, std::uint32_t v, Vec3& out) {
    if (v >= mesh.vertices().size() || !mesh.vertices()[v].alive) return false;
    out = mesh.vertices()[v].position();
    return true;
}

}  // namespace

// While true, the curve and edge lines are left out of the overlay so that they are not drawn a
// second time.
bool gpu_drew_selection = false;

void GdiOverlay::draw_selection_overlay() {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    const std::vector<std::uint64_t> curves =
        gpu_drew_selection ? std::vector<std::uint64_t>{} : selected_curves(s);
    const std::vector<std::uint32_t> edges =
        gpu_drew_selection ? std::vector<std::uint32_t>{} : s.selected_edges;
    // Returns before a pen is made when there is nothing to draw. With the GPU lines on, selected
    // vertices alone decide.
    if (edges.empty() && s.selected_vertices.empty() && curves.empty()) return;
    const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, overlay_px(2), rgb_ref(0, 220, 255)));
    const GdiObject old_brush = select_object(stock_object(gdi::NULL_BRUSH));
    {
        ViewCameraScope scope;
        const ViewFrame frame;
        // A segment with an end that does not project is dropped whole; it is not clipped at the
        // eye.
        auto segment = [&](Vec3 a, Vec3 b) {
            gui::Point pa, pb;
            if (!frame.project(a, pa.x, pa.y) || !frame.project(b, pb.x, pb.y)) return;
            move_to(pa.x, pa.y);
            line_to(pb.x, pb.y);
        };
        for (const std::uint64_t id : curves) {
            // Selected ids are checked against the current mesh, and one past its end is passed
            // over.
            if (id >= mesh.curves().size()) continue;
            const Curve& c = mesh.curves()[static_cast<std::size_t>(id)];
            const std::size_t n = c.points.size();
            if (n < 2) continue;
            for (std::size_t i = 0; i + 1 < n; ++i) segment(c.points[i], c.points[i + 1]);
            // A closed curve does not repeat its first point: four points give the segments 0-1,
            // 1-2 and 2-3, and this line adds 3-0.
            if (c.closed) segment(c.points[n - 1], c.points[0]);
        }
        for (const std::uint32_t e : edges) {
            std::uint32_t a = kNoId, b = kNoId;
            Vec3 pa, pb;
            // The order matters: the end ids are valid only once edge_endpoints has succeeded, and
            // the positions only once both vertices are found alive.
            if (!mesh.edge_endpoints(e, a, b) || !vertex_position(mesh, a, pa) ||
                !vertex_position(mesh, b, pb))
                continue;
            segment(pa, pb);
        }
        // The vertex boxes are the HUD's also when the GPU frame drew the lines.
        const std::vector<std::uint32_t> vertices = s.selected_vertices;
        for (const std::uint32_t v : vertices) {
            Vec3 p;
            gui::Point q;
            if (!vertex_position(mesh, v, p) || !frame.project(p, q.x, q.y)) continue;
            // GDI leaves out the right and bottom edge of a rectangle, so +5 against -4 centres
            // the box on the vertex: 9 pixels a side at scale 1.
            rectangle(q.x - overlay_px(4), q.y - overlay_px(4), q.x + overlay_px(5), q.y + overlay_px(5));
        }
    }
    select_object(old_brush);
    select_object(old_pen);
}

// The bounds are in the node's own coordinates and go through its world transform corner by
// corner, so the box turns with the node and does not stay aligned with the world axes. Without
// bounds, a transform or all eight corners on screen, nothing is drawn.
void GdiOverlay::draw_selected_node_box(const SceneNode* node, std::int32_t line_width) {
    Aabb own;
    Mat4 world;
    if (!node_subtree_bounds(node, own) || !app().document.node_world_transform(node, world))
        return;
    std::array<gui::Point, 8> corners;
    if (!project_box(ViewFrame{}, own, world, corners)) return;
    const GdiObject old_pen =
        select_object(create_pen(gdi::PS_SOLID, line_width, rgb_ref(40, 120, 255)));
    stroke_box(*this, corners);
    select_object(old_pen);
}

namespace {
// Any tool other than Select has to be left first, so its hint names Space before Esc. The text is
// put together as UTF-8 and converted for text_out.
std::u16string open_container_label(const Document& document, const SceneNode& node,
                                    ToolKind tool) {
    std::string text = "\xe2\x96\xb8 Editing \xc2\xab" + node_display_name(document, node) +
                       "\xc2\xbb \xe2\x80\x94 ";
    text += tool == kToolSelect ? "Esc closes it" : "Space then Esc closes it";
    return utf8_to_utf16(text);
}
}  // namespace

void GdiOverlay::draw_open_container_overlay() {
    AppState& s = app();
    const SceneNode* node = s.open_node;
    if (!node) return;
    Aabb box;
    std::array<gui::Point, 8> corners;
    // These bounds are already in world terms, hence the identity matrix. If the box is missing or
    // does not project, the label below is still drawn.
    if (s.document.node_world_bounds(node, box) && project_box(ViewFrame{}, box, Mat4{}, corners)) {
        const GdiObject old_pen = select_object(make_dotted_pen(rgb_ref(90, 90, 90), g_ui_scale));
        // With an opaque background GDI would paint the gaps of the dotted pen; transparent mode
        // leaves the model visible in them.
        const int old_mode = set_bk_mode(gdi::TRANSPARENT);
        stroke_box(*this, corners);
        set_bk_mode(old_mode);
        select_object(old_pen);
    }
    const std::u16string label = open_container_label(s.document, *node, s.active_tool_kind);
    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    const ColorRef old_colour = set_text_color(rgb_ref(40, 120, 255));
    // At scale 1 the label starts 12 pixels from the left, or 60 with the large tool set, and 10
    // pixels under the toolbar area.
    text_out(overlay_px(12) + (s.large_tool_set ? overlay_px(48) : 0), toolbar_area_height() + overlay_px(10), label,
             static_cast<int>(label.size()));
    set_text_color(old_colour);
    set_bk_mode(old_mode);
}

void GdiOverlay::draw_hover_highlight() {
    AppState& s = app();
    // While a button is dragging or a face is being pushed, the highlight would follow a pick that
    // the drag no longer acts on.
    if (s.left_drag || s.middle_drag || push_pull_drag().active) return;
    const ToolKind tool = s.active_tool_kind;
    bool object_mode = false;
    if (tool == kToolScale) {
        Aabb box;
        // For Scale the highlight appears only while no grip is dragged and the selection has no
        // bounds, that is, while a click would still choose what to scale.
        if (scale_grip_drag().active || selection_bounds(box)) return;
        object_mode = true;
    } else if (tool != kToolPushPull && tool != kToolErase && tool != kToolPaint) {
        return;
    }
    const int mx = s.last_mouse[0], my = s.last_mouse[1];
    // The last mouse position can lie outside the view; the right and bottom limits are exclusive.
    if (mx < 0 || my < 0 || mx >= s.view_width || my >= s.view_height) return;
    const HoverPick& pick = current_hover_pick();
    const float sc = g_ui_scale;
    const std::uint32_t blue = 0xFF285AE6u;
    // With Scale and no node under the cursor, control goes on to the face highlight at the end of
    // the method.
    if (object_mode && pick.node) {
        Aabb box;
        Mat4 world;
        if (!s.document.node_local_bounds(pick.node, box) ||
            !s.document.node_world_transform(pick.node, world))
            return;
        // The stage's camera speaks the open group's coordinates while one is installed.
        if (active_camera) world = edit_context_frame(s).to_local(world);
        const std::array<Vec3, 8> corners = box_corners(box);
        GdiplusSurface surface(*this);
        GdiplusPen pen;
        pen.width = 2 * sc;
        pen.argb = blue;
        // Unlike project_box, this loop tests each edge by itself, so a box partly behind the eye
        // still shows the edges that project.
        for (const auto& e : kBoxEdges) {
            float x0, y0, x1, y1;
            if (!world_to_screen(world.transform_point(corners[static_cast<std::size_t>(e[0])]), x0,
                                 y0) ||
                !world_to_screen(world.transform_point(corners[static_cast<std::size_t>(e[1])]), x1,
                                 y1))
                continue;
            surface.draw_line(pen, x0, y0, x1, y1);
        }
        return;
    }
    const Mesh& mesh = active_mesh(s);
    if (tool == kToolErase) {
        std::uint32_t a = kNoId, b = kNoId;
        Vec3 pa, pb;
        float x0, y0, x1, y1;
        // The sign is tested before the cast, because a negative pick would turn into a huge
        // unsigned edge id.
        if (pick.erase_edge < 0 ||
            !mesh.edge_endpoints(static_cast<std::uint32_t>(pick.erase_edge), a, b) ||
            !vertex_position(mesh, a, pa) || !vertex_position(mesh, b, pb) ||
            !world_to_screen(pa, x0, y0) || !world_to_screen(pb, x1, y1))
            return;
        GdiplusSurface surface(*this);
        GdiplusPen pen;
        pen.width = 3 * sc;
        pen.argb = blue;
        pen.start_cap = pen.end_cap = GdiplusCap::Round;
        surface.draw_line(pen, x0, y0, x1, y1);
        return;
    }
    const std::int32_t face = pick.face;
    // A negative face means no pick. The range and alive tests keep a pick made on an earlier
    // state of the mesh from reading a face that is gone.
    if (face < 0 || static_cast<std::size_t>(face) >= mesh.faces().size() ||
        !mesh.faces()[static_cast<std::size_t>(face)].alive)
        return;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(static_cast<std::uint32_t>(face));
    std::vector<GdiplusPointF> points;
    points.reserve(ring.size());
    for (const std::uint32_t v : ring) {
        Vec3 p;
        GdiplusPointF q;
        // One vertex that is dead or does not project cancels the whole highlight, as a ring
        // without it would show a wrong shape.
        if (!vertex_position(mesh, v, p) || !world_to_screen(p, q.x, q.y)) return;
        points.push_back(q);
    }
    if (points.size() < 3) return;
    GdiplusSurface surface(*this);
    // The same blue as above with alpha 110 for the hatch and 200 for the outline, so the face
    // shows through and its border stays clear.
    const GdiplusBrush hatch{GdiplusBrushType::Hatch, 0x6E285AE6u, 0};
    GdiplusPen outline;
    outline.width = 1.5f * sc;
    outline.argb = 0xC8285AE6u;
    surface.fill_polygon(&hatch, points.data(), static_cast<int>(points.size()));
    surface.draw_polygon(outline, points.data(), static_cast<int>(points.size()));
}

void GdiOverlay::draw_select_lasso() {
    const WindowInputState& in = input_state();
    // A lasso needs two points before there is a line to show.
    if (!in.marquee_active || !in.lasso_mode || in.lasso_points.size() < 2) return;
    const GdiObject old_pen = select_object(make_dotted_pen(rgb_ref(50, 160, 255), g_ui_scale));
    const auto& pts = in.lasso_points;
    move_to(pts[0][0], pts[0][1]);
    for (const auto& p : pts) line_to(p[0], p[1]);
    // Joins the last point to the first, so the user sees the closed area. The points are drawn as
    // stored, with no projection.
    line_to(pts[0][0], pts[0][1]);
    select_object(old_pen);
}

}  // namespace zelkor
