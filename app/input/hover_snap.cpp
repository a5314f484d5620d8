// Hover snapping: the engine's snap, the screen-space refinements and the increments.
#include "app/input/hover_snap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "app/app_state.h"
#include "app/input/window_input.h"
#include "app/selection/inference_refresh.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/screen_hit_tests.h"
#include "app/selection/screen_picking.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/document/wide_texts.h"
#include "core/mesh/mesh.h"
#include "core/view/camera.h"
#include "tools/rotate_tool.h"

namespace zelkor {

namespace {

// The installed camera wins over the window's own. Distances and pixel sizes have to come from the
// camera whose coordinates the cursor point is in.
const Camera& current_camera(const AppState& s) {
    return active_camera ? *active_camera : s.view_camera;
}

// Takes tool kinds as well as snap kinds: snap_hover_point passes its tool through here too.
bool kind_in(SnapKind kind, std::initializer_list<SnapKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Endpoint, Midpoint, On Edge, Center, Intersection, Origin, and the perpendicular to an edge.
bool strong_snap(const SnapResult& c) {
    // The text is part of the test: kind 6 with any other wording is not strong, so rewording that
    // label changes which snap wins.
    return kind_in(c.kind, {1, 2, 3, 12, 13, 14}) ||
           (c.kind == 6 && c.text == "Perpendicular to Edge");
}

// A Midpoint within 0.05 of the exact middle of the edge under it moves onto that middle.
void exact_midpoint(const AppState& s, Mesh& mesh, SnapResult& c) {
    // Ten UI-scaled pixels turned into model units at the snap, so the edge search covers the same
    // distance on screen at any zoom.
    const float reach =
        pixel_world_size(current_camera(s), c.position, s.view_height, 10.0f * g_ui_scale);
    const std::uint32_t edge = mesh.find_edge_at(c.position, reach, s.inference.cut_away());
    Vec3 middle;
    // An index past the edge list means no edge was found; the snap then stays where the engine
    // put it.
    if (edge >= mesh.edges().size() || !mesh.edge_midpoint(edge, middle)) return;
    if (length(middle - c.position) <= 0.05f) c.position = middle;
}

// The nearest vertex of the edited mesh (or point of a loose curve) on screen within R of the
// cursor and no deeper than the cursor point: through the pick frustum, else every visible face;
// a point the section cuts away is passed over, as the view shows nothing there.
bool screen_vertex(AppState& s, Mesh& mesh, Vec3 point, std::int32_t x, std::int32_t y, Vec3& out) {
    const ViewFrame frame;
    const InferenceEngine& engine = s.inference;
    const auto offer = [&](Vec3 p, VertexSnapState& state) {
        if (!engine.cuts_away(p)) offer_vertex_snap(p, frame, state);
    };
    VertexSnapState state;
    state.limit = length(point - current_camera(s).eye);
    state.cursor_x = static_cast<float>(x);
    state.cursor_y = static_cast<float>(y);
    state.best = 10.0f * g_ui_scale;
    // Slightly past the cursor point, so that a vertex at the same depth is not lost to rounding:
    // a distance of 100 gives 102.001.
    const float depth_limit = state.limit * 1.02f + 0.001f;
    QueryPlane planes[5];
    const std::int32_t count = pick_frustum(x, y, state.best + 3.0f, depth_limit, planes);
    if (count > 0) {
        std::vector<FaceCorner> corners;
        if (const std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index())
            index->face_corners_in_planes(planes, static_cast<std::uint32_t>(count), corners);
        // A fixed order by key, then face, keeps the choice between equally near corners
        // independent of the order in which the index returns them.
        std::stable_sort(corners.begin(), corners.end(),
                         [](const FaceCorner& a, const FaceCorner& b) {
                             return a.key != b.key ? a.key < b.key : a.face < b.face;
                         });
        for (const FaceCorner& corner : corners)
            if (mesh.is_face_visible(corner.face)) offer(corner.position, state);
    } else {
        // Without frustum planes every visible face is walked; a vertex shared by several faces is
        // simply offered again.
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            if (!mesh.is_face_visible(f)) continue;
            for (std::uint32_t v : mesh.face_vertices(f))
                offer(mesh.vertices()[v].position(), state);
        }
    }
    for (const Curve& curve : mesh.curves()) {
        if (!curve.alive || curve.bound) continue;
        for (const Vec3& p : curve.points) offer(p, state);
    }
    // OUT is written only on success; on false the caller's point is untouched.
    if (state.found) out = state.best_point;
    return state.found;
}

}  // namespace

// Candidates are tried in falling priority, and the first hit returns: strong engine snap (or the
// screen candidate replacing it), screen vertex, screen candidate, locked line, guide with a
// nonzero part, axis lines, any other guide, then the engine's own result. Moving a block changes
// what the user snaps to.
SnapResult snap_hover_point(Vec3 point, std::int32_t x, std::int32_t y) {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    InferenceEngine& engine = s.inference;
    const float tolerance = pick_radius_at(point);
    sync_inference_other_meshes(s);
    const ToolKind tool = s.active_tool ? s.active_tool_kind : -1;
    const bool lock_tool = tool_uses_inference_lock(tool);
    SnapResult c = lock_tool ? infer_along_direction(engine, point, tolerance)
                             : infer_point(engine, point, tolerance);
    if (c.kind == 2) exact_midpoint(s, mesh, c);
    const bool strong = strong_snap(c);
    // True only when both optionals hold a value; the dereferences in the locked-line branch rely
    // on it.
    const bool locked_line = lock_tool && engine.anchor && engine.locked_dir;
    SnapResult screen;
    // On Edge (3) is missing from this list although it is strong, so a candidate found on screen
    // can still replace it. In plan view no search is made and the engine's result stands.
    const bool screen_found = !kind_in(c.kind, {1, 2, 12, 13, 14}) && !s.plan.plan_view &&
                              !locked_line && snap_candidate_at_screen(point, x, y, screen);
    if (strong || s.plan.plan_view) return screen_found ? screen : c;
    Vec3 vertex;
    if (screen_vertex(s, mesh, point, x, y, vertex)) {
        SnapResult r;
        r.kind = 1;
        r.text = "Endpoint";
        r.position = vertex;
        return r;
    }
    if (screen_found) return screen;
    const Ray ray = screen_ray(x, y);
    // The point slides along the locked line to where it passes closest to the cursor ray.
    // Rectangle is exempt and goes on to the guides and axes.
    if (locked_line && tool != kToolRectangle) {
        Vec3 on_line;
        if (ray_closest_point_on_line(ray, *engine.anchor, *engine.locked_dir, on_line))
            c.position = on_line;
        return c;
    }
    GuideScreenHit guide;
    const bool guide_hit = guide_at_screen(gui::Point{x, y}, guide);
    if (guide_hit && guide.part != 0) return guide_hit_to_snap(guide);
    const ViewFrame frame;
    AxisSnapState axes;
    axes.ray = ray;
    axes.cursor_x = static_cast<float>(x);
    axes.cursor_y = static_cast<float>(y);
    axes.best = 10.0f * g_ui_scale;
    const bool anchored_tool =
        kind_in(tool, {kToolLine, kToolMove, kToolTape, kToolMeasure, kToolTwoPointArc});
    // Both calls share one state, so lines through the anchor and through the from-point compete
    // for the same result.
    if (anchored_tool && engine.anchor) offer_axis_snaps(*engine.anchor, 5, 1, frame, axes);
    if (engine.from_point) offer_axis_snaps(*engine.from_point, 10, 0, frame, axes);
    if (axes.result.kind != 0) return axes.result;
    if (guide_hit) return guide_hit_to_snap(guide);
    return c;
}

SnapResult snap_hover_point_with_increments(Vec3 point, std::int32_t x, std::int32_t y) {
    AppState& s = app();
    SnapResult r = snap_hover_point(point, x, y);
    // Origin (14) is not listed, so unlike in strong_snap it can still be moved by the steps
    // below.
    if (kind_in(r.kind, {1, 2, 3, 12, 13}) || s.plan.plan_view) return r;
    const Document& doc = s.document;
    // The kind and the pointer are both tested before the static_cast to RotateTool.
    if (doc.angle_snap_on && doc.angle_snap > 0.0f && s.active_tool_kind == kToolRotate &&
        s.active_tool) {
        const auto& rotate = static_cast<const RotateTool&>(*s.active_tool);
        if (rotate.started && rotate.has_ray) {
            const Vec3 a = normalize(rotate.axis), start = normalize(rotate.start_ray);
            Vec3 v = r.position - rotate.centre;
            // Removes the part along the axis, leaving the offset in the plane of rotation; its
            // length is the radius kept below.
            v = v - dot(v, a) * a;
            const float d = length(v);
            // A unit vector has squared length 1, so the 0.5 tests reject an axis or start ray
            // that could not be normalized.
            if (d > 1e-6f && length_squared(a) > 0.5f && length_squared(start) > 0.5f) {
                const Vec3 n = v * (1.0f / d);
                // Signed angle from the start ray to the cursor about the axis, in -pi to pi.
                const float theta = std::atan2(dot(cross(start, n), a), dot(start, n));
                const float step = doc.angle_snap * 3.14159265358979323846f / 180.0f;
                // With a 15 degree step, 37 degrees gives 2.47, rounds to 2 and becomes 30
                // degrees.
                const float snapped = std::round(theta / step) * step;
                r.position = rotate.centre +
                             d * (start * std::cos(snapped) + cross(a, start) * std::sin(snapped));
            }
            // Returns even when the angle could not be computed, so the length step never acts on
            // a rotation under way.
            return r;
        }
    }
    const std::optional<Vec3>& anchor = s.inference.anchor;
    if (doc.length_snap_on && doc.length_snap > 1e-6f && anchor) {
        const Vec3 offset = r.position - *anchor;
        const float d = length(offset);
        const float n = std::round(d / doc.length_snap);
        // With a step of 0.5, a distance of 1.3 becomes 1.5 in the same direction. A distance of
        // 0.2 rounds to zero steps and is left alone, as it would otherwise collapse onto the
        // anchor.
        if (d > 1e-6f && n * doc.length_snap > 0.0f)
            r.position = *anchor + offset * (n * doc.length_snap / d);
    }
    return r;
}

void show_hover_snap(Vec3 point, std::int32_t x, std::int32_t y) {
    AppState& s = app();
    WindowInputState& in = input_state();
    if (!s.active_tool || !tool_uses_snap_point(s.active_tool_kind)) {
        clear_hover_snap();
        return;
    }
    s.hover_snap = snap_hover_point_with_increments(point, x, y);
    in.hover_snap_valid = true;
    // shown_snap_point compares this pixel to decide whether the stored snap can be reused.
    in.hover_snap_pixel = {x, y};
    const ToolKind k = s.active_tool_kind;
    if (k == kToolMove || k == kToolRotate || k == kToolLine) remember_snap_direction(s.hover_snap);
}

Vec3 shown_snap_point(Vec3 point, std::int32_t x, std::int32_t y) {
    const AppState& s = app();
    const WindowInputState& in = input_state();
    const std::array<std::int32_t, 2> pixel{x, y};
    if (!in.hover_snap_valid || in.hover_snap_pixel != pixel) show_hover_snap(point, x, y);
    // Read after the possible refresh above, which writes the same AppState. Kind 0 means no snap,
    // also after a tool that takes none had it cleared.
    return s.hover_snap.kind != 0 ? s.hover_snap.position : point;
}

void clear_hover_snap() {
    app().hover_snap = SnapResult{};
    // Without this, a later call at the same pixel would reuse the emptied snap instead of
    // searching again.
    input_state().hover_snap_valid = false;
}

void append_edge_length_info(std::string& text, std::int32_t edge) {
    if (edge == -1) return;
    const Mesh& mesh = active_mesh(app());
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (edge < 0 || static_cast<std::size_t>(edge) >= mesh.edges().size()) return;
    append_length_info(text, mesh.edge_length(static_cast<std::uint32_t>(edge)));
}

void append_length_info(std::string& text, float length) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // lengths.
    if (!app().developer_info || !(length > 0.0f)) return;
    text += " len=" + wide_length_text(length);
}

}  // namespace zelkor
