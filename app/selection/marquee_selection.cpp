/*
 * Turns a dragged rectangle or lasso into a change of selection, and a zoom box into a camera
 * move. Both selecting gestures take their mode from the drag direction, gather faces, edges,
 * curves and nodes into one result, then apply the nodes and after them the elements under the
 * same modifier keys. Faces and edges are tested in the edited mesh's coordinates, node boxes in
 * world coordinates. The zoom works on the orbit values and derives the camera from them again.
 */
#include "app/selection/marquee_selection.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "app/app_state.h"
#include "app/selection/curve_picking.h"
#include "app/document/run_command.h"
#include "app/selection/screen_picking.h"
#include "app/selection/screen_hit_tests.h"
#include "app/selection/window_selection.h"
#include "app/selection/selection_summary.h"
#include "app/selection/vertex_projection.h"
#include "app/view/view_frame.h"
#include "app/view/view_camera.h"
#include "app/services/window_input_state.h"
#include "core/document/element_selection.h"
#include "core/geometry/polygon2d.h"
#include "core/view/camera.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

struct MarqueeBounds {
    float left, top, right, bottom;
};

// The pixel box of some points; empty when none of them projects (all behind the eye).
struct PixelBox {
    // The box starts inside out, so the first projected point sets all four sides: (10, 40) then
    // (30, 20) gives x 10 to 30 and y 20 to 40.
    float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
    bool any = false;
    void add(const ScreenProjection& sp, Vec3 p) {
        float x = 0, y = 0, depth = 0;
        // A point that does not project is left out, so a box partly behind the eye is judged by
        // its remaining corners.
        if (!sp.project(p, x, y, depth)) return;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        any = true;
    }
};

// Crossing needs only an overlap, otherwise the box must lie wholly inside; touching sides count
// in both. With the rectangle at x 100 to 200 and a box at x 180 to 250 that fits in height,
// crossing catches it, and the other mode does not because 250 is beyond 200.
bool box_caught(const PixelBox& b, const MarqueeBounds& r, bool crossing) {
    if (!b.any) return false;
    if (crossing) return b.x1 >= r.left && b.x0 <= r.right && b.y1 >= r.top && b.y0 <= r.bottom;
    return b.x0 >= r.left && b.x1 <= r.right && b.y0 >= r.top && b.y1 <= r.bottom;
}

// Curves and nodes by the rectangle (curves are tested by their own module).
void add_curves_and_nodes(const MarqueeRect& rect, MarqueeMode mode, MarqueeResult& out) {
    out.curves = curves_in_marquee(rect.left, rect.top, rect.right, rect.bottom, mode != 0 ? 1 : 0);
    out.nodes = nodes_in_marquee(rect, mode);
}

}  // namespace

std::vector<std::uint32_t> faces_in_marquee(const MarqueeRect& rect, MarqueeMode mode) {
    Mesh& mesh = active_mesh(app());
    // The edited mesh is read in its own coordinates: the camera goes there too.
    const ViewCameraScope scope;
    return marquee_select_faces(mesh, project_mesh_vertices(mesh), rect, mode != 0);
}

std::vector<std::uint32_t> edges_in_marquee(const MarqueeRect& rect, MarqueeMode mode) {
    Mesh& mesh = active_mesh(app());
    const ViewCameraScope scope;
    return marquee_select_edges(mesh, project_mesh_vertices(mesh), rect, mode != 0);
}

std::vector<std::uint32_t> faces_in_lasso(const std::vector<std::array<std::int32_t, 2>>& polygon, MarqueeMode mode) {
    // Fewer than three points enclose no area, so nothing is caught.
    if (polygon.size() < 3) return {};
    std::vector<Vec2> lasso;
    lasso.reserve(polygon.size());
    for (const auto& p : polygon) lasso.push_back({static_cast<float>(p[0]), static_cast<float>(p[1])});
    Mesh& mesh = active_mesh(app());
    const ViewCameraScope scope;
    return lasso_select_faces(mesh, project_mesh_vertices(mesh), lasso, mode != 0);
}

// Tests the parts of the open context by their bounding boxes. A part without bounds is passed
// over, and so is one whose box the section cuts away.
std::vector<SceneNode*> nodes_in_marquee(const MarqueeRect& rect, MarqueeMode mode) {
    AppState& s = app();
    // Node boxes are in world coordinates: the view camera, whatever context is open.
    const MarqueeBounds r{static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                 static_cast<float>(rect.bottom)};
    const ScreenProjection world = make_screen_projection(s.view_camera, s.view_width, s.view_height);
    const std::optional<CutAwayPlane> cut = section_cut_away(s);
    std::vector<SceneNode*> out;
    for (SceneNode* node : context_parts(s)) {
        Aabb box;
        if (!s.document.node_world_bounds(node, box)) continue;
        if (cut && box_cut_away(box, *cut)) continue;
        PixelBox b;
        // The three low bits of i choose min or max on x, y and z: i = 5, binary 101, is the
        // corner max x, min y, max z.
        for (int i = 0; i < 8; ++i)
            b.add(world, {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                          (i & 4) ? box.max.z : box.min.z});
        // The pixel box surrounds the projected corners and can be larger than the shape itself,
        // so a crossing drag may catch a node whose geometry lies outside the rectangle.
        if (box_caught(b, r, mode != 0)) out.push_back(node);
    }
    return out;
}

// With {A, B} selected and {B, C} caught, no key gives {B, C}, Ctrl gives {A, B, C}, Shift gives
// {A, C}, and both together give {A}. Without a key the list is cleared even when nothing was
// caught.
void apply_marquee_nodes(AppState& s, const std::vector<SceneNode*>& nodes, bool shift, bool ctrl) {
    NodeList& list = s.node_selection;
    if (!shift && !ctrl) list.clear();
    for (SceneNode* n : nodes) {
        if (shift && ctrl)
            remove_node(list, n);
        else if (shift)
            toggle_node(list, n);
        else
            add_node_unique(list, n);
    }
}

// Applies the same key rules to faces, edges and curves. Unless the Select tool is active it
// changes nothing, although the caller has already applied the nodes.
void apply_marquee_elements(AppState& s, MarqueeResult result, bool shift, bool ctrl) {
    auto* select = dynamic_cast<SelectTool*>(s.active_tool.get());
    if (!select) return;
    if (!shift && !ctrl) {
        select->set_selection(std::move(result.faces), std::move(result.edges));
        s.selected_curve_ids = std::move(result.curves);
    } else {
        ElementSelection picked = ElementSelection::from_faces(result.faces);
        picked.edges = std::move(result.edges);
        picked.curves = std::move(result.curves);
        // The current selection is put together from two owners: faces and edges from the tool,
        // curves from the state. The results go back to the same places.
        ElementSelection current;
        current.faces = select->faces;
        current.edges = select->edges;
        current.curves = s.selected_curve_ids;
        if (shift && ctrl)
            current.subtract(picked);
        else if (shift)
            current.toggle(picked);
        else
            current.add(picked);
        s.selected_curve_ids = std::move(current.curves);
        select->set_selection(std::move(current.faces), std::move(current.edges));
    }
    // The tool's lists have just changed, so the state is synchronised from them before the
    // summary is updated.
    sync_selection_from_select_tool(s);
    update_selection_summary(s);
    s.scene_dirty = true;
}

void select_in_marquee(AppState& s, std::array<std::int32_t, 2> start, std::array<std::int32_t, 2> end, bool shift,
                       bool ctrl) {
    // A drag that ends left of its start is a crossing one; a purely vertical drag is not. From
    // (300, 50) to (120, 200) the mode is 1 and the rectangle runs from (120, 50) to (300, 200).
    const MarqueeMode mode = end[0] < start[0] ? 1 : 0;
    const MarqueeRect rect{std::min(start[0], end[0]), std::min(start[1], end[1]), std::max(start[0], end[0]),
                           std::max(start[1], end[1])};
    MarqueeResult result;
    result.faces = faces_in_marquee(rect, mode);
    result.edges = edges_in_marquee(rect, mode);
    add_curves_and_nodes(rect, mode, result);
    // The nodes have to be applied first, because the next call moves the whole result away.
    apply_marquee_nodes(s, result.nodes, shift, ctrl);
    apply_marquee_elements(s, std::move(result), shift, ctrl);
}

void select_in_lasso(AppState& s, const std::vector<std::array<std::int32_t, 2>>& points, bool shift, bool ctrl) {
    if (points.size() < 3) return;
    // Only the first and last points decide the mode, whatever path the lasso took between them.
    const MarqueeMode mode = points.back()[0] < points.front()[0] ? 1 : 0;
    MarqueeRect bounds{points[0][0], points[0][1], points[0][0], points[0][1]};
    for (const auto& p : points)
        bounds = {std::min(bounds.left, p[0]), std::min(bounds.top, p[1]), std::max(bounds.right, p[0]),
                  std::max(bounds.bottom, p[1])};
    MarqueeResult result;
    // Faces are tested against the outline itself, so one in a corner of the bounds but outside
    // the lasso is not caught.
    result.faces = faces_in_lasso(points, mode);
    // Edges, like curves and nodes, go by the lasso's bounds.
    result.edges = edges_in_marquee(bounds, mode);
    add_curves_and_nodes(bounds, mode, result);
    apply_marquee_nodes(s, result.nodes, shift, ctrl);
    apply_marquee_elements(s, std::move(result), shift, ctrl);
}

}  // namespace zelkor

namespace zelkor {

// Moves the orbit target to what lies under the middle of the box and scales the orbit distance,
// or the orthographic height, by the share of the view that the box covers.
void finish_zoom_window(std::array<std::int32_t, 2> corner_a, std::array<std::int32_t, 2> corner_b) {
    AppState& s = app();
    const std::int32_t width = std::abs(corner_b[0] - corner_a[0]);
    const std::int32_t height = std::abs(corner_b[1] - corner_a[1]);
    // Returning here, before the history push, means a click or a tiny drag adds no view history
    // entry. The height test also protects the division below.
    if (width < 8 || height < 8 || s.view_height <= 0) {
        s.status_text = "Zoom Window: drag a box around what you want to fill the view";
        return;
    }
    push_view_history();
    // The eye and target are read below, so the camera is first brought in line with the orbit
    // values.
    update_camera_from_orbit();
    const float view_w = s.view_width < 2 ? 1.0f : static_cast<float>(s.view_width);
    // The larger share wins so that the whole box fits: 400 by 150 pixels in a 1600 by 900 view
    // gives 0.25 and about 0.17, so fill is 0.25.
    const float fill = std::max(static_cast<float>(width) / view_w,
                                static_cast<float>(height) / static_cast<float>(s.view_height));
    Camera& cam = s.view_camera;
    const Vec3 f = normalize(cam.target - cam.eye);
    const std::int32_t cx = (corner_a[0] + corner_b[0]) / 2, cy = (corner_a[1] + corner_b[1]) / 2;
    const Ray ray = screen_ray(cx, cy);
    const Vec3 p = pick_at_screen(cx, cy).point;
    float depth = dot(p - cam.eye, f);
    // Written as a negated comparison so that a NaN depth is caught too, along with a point at or
    // behind the eye. The current orbit target's depth is used instead.
    if (!(depth > 0.001f)) depth = dot(s.orbit_target - cam.eye, f);
    if (cam.ortho) {
        const Vec3 r = normalize(cross(f, cam.up));
        const Vec3 u = normalize(cross(r, f));
        const Vec3 to_p = p - s.orbit_target;
        // Only the parts of the offset along the view's right and up directions are added, so the
        // target slides across the view without changing its depth.
        s.orbit_target = s.orbit_target + dot(to_p, r) * r + dot(to_p, u) * u;
        cam.ortho_height = std::max(fill * cam.ortho_height, 0.001f);
    } else {
        const float along = dot(ray.direction, f);
        // The depth is measured along the view direction but the ray runs at an angle, hence the
        // division: depth 10 with along 0.8 means going 12.5 along the ray. A ray almost square to
        // the view direction falls back to the picked point.
        s.orbit_target = along > 1e-6f ? ray.origin + ray.direction * (depth / along) : p;
        // At depth 10 and fill 0.25 the new distance is 2.5; the lower limit keeps the eye off the
        // target.
        s.orbit_distance = std::max(fill * depth, 0.01f);
    }
    input_state().walk_mode = false;
    s.nav_mode = NavMode::None;
    update_camera_from_orbit();
    s.scene_dirty = true;
    s.status_text = "Zoom Window";
}

}  // namespace zelkor
