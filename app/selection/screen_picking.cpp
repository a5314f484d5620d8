#include "app/selection/screen_picking.h"

#include <cmath>
#include <vector>

#include "app/app_state.h"
#include "app/selection/screen_hit_tests.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/mesh/mesh.h"
#include "core/view/camera.h"

namespace zelkor {

namespace {

const Camera& current_camera() { return active_camera ? *active_camera : app().view_camera; }

// The ray through the centre of pixel (x, y) (the projection adds the half pixel).
Ray ray_of(const Camera& camera, float x, float y) {
    const AppState& s = app();
    return ray_through_pixel(camera, s.view_width, s.view_height, x, y);
}

}  // namespace

ScenePickCache& scene_pick_cache() {
    static ScenePickCache cache;
    return cache;
}

ScreenPick pick_at_screen(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    ScreenPick out;
    const Ray screen = screen_ray(x, y);
    // The pick cache works in world coordinates: under an override the view camera's ray.
    const Ray pick_ray = active_camera ? view_screen_ray(x, y) : screen;
    const DocumentFaceHit hit = scene_pick_cache().pick(s.document, pick_ray, s.root_mesh);
    if (hit.found) {
        out.hit = true;
        out.point = to_context_space(hit.point);
        if (s.open_node ? hit.node == s.open_node : hit.in_root) out.face = hit.face;
        out.hit_node = hit.node;
        out.hit_mesh = hit.mesh;
        out.hit_face = hit.face;
        const SceneNode* from = s.open_node ? s.open_node : s.document.root();
        if (hit.node) out.node = s.document.child_toward(from, hit.node);
        return out;
    }
    // The fall-backs come from the active camera's ray, already in its coordinates.
    Vec3 d = screen.direction;
    d = length(d) <= 1e-9f ? Vec3{0, 0, -1} : normalize(d);
    const Ray ray{screen.origin, d};
    const bool ortho = s.view_camera.ortho;
    if (!ortho || std::fabs(d.z) >= 0.05f) {
        if (hit_ground(ray, &out.point)) return out;
    }
    if (ortho) {
        const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        const Vec3 n = ax >= ay && ax >= az ? Vec3{1, 0, 0} : ay >= ax && ay >= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        const float along = dot(n, d);
        if (std::fabs(along) > 1e-6f) {
            out.point = ray.origin + d * (-dot(n, ray.origin) / along);
            return out;
        }
    }
    if (hit_ground(ray, &out.point)) return out;
    out.point = to_context_space(s.orbit_target);
    return out;
}

Vec3 pick_point_at_screen(std::int32_t x, std::int32_t y) { return pick_at_screen(x, y).point; }

float pick_radius_at(Vec3 point) {
    const AppState& s = app();
    return pixel_world_size(current_camera(), point, s.view_height, 10.0f * g_ui_scale);
}

Ray screen_ray(std::int32_t x, std::int32_t y) {
    return ray_of(current_camera(), static_cast<float>(x), static_cast<float>(y));
}

Ray view_screen_ray(std::int32_t x, std::int32_t y) {
    return ray_of(app().view_camera, static_cast<float>(x), static_cast<float>(y));
}

Vec3 to_context_space(Vec3 point) {
    const AppState& s = app();
    if (!active_camera || s.edit_frame.is_identity) return point;
    return s.edit_frame.inverse.transform_point(point);
}

bool world_to_screen(Vec3 point, float& x, float& y, float* depth) {
    const AppState& s = app();
    if (s.view_width <= 0 || s.view_height <= 0) return false;
    const ScreenProjection p = make_screen_projection(current_camera(), s.view_width, s.view_height);
    float px = 0, py = 0, d = 0;
    if (!p.project(point, px, py, d)) return false;  // the half pixel is already taken off
    x = px;
    y = py;
    if (depth) *depth = d;
    return true;
}

std::int32_t pick_frustum(std::int32_t x, std::int32_t y, float s, float depth_limit, QueryPlane planes[5]) {
    const AppState& st = app();
    if (st.view_width <= 0 || st.view_height <= 0) return 0;
    const Camera& camera = current_camera();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const Ray centre = ray_of(camera, fx, fy);
    const Ray corners[4] = {ray_of(camera, fx - s, fy - s), ray_of(camera, fx + s, fy - s),
                            ray_of(camera, fx + s, fy + s), ray_of(camera, fx - s, fy + s)};
    const Vec3 inside = centre.origin + centre.direction;
    for (int i = 0; i < 4; ++i) {
        const Ray& a = corners[i];
        const Ray& b = corners[(i + 1) % 4];
        Vec3 n = cross(a.direction, (b.origin + b.direction) - a.origin);
        if (dot(n, n) < 1e-20f) return 0;
        float d = dot(n, a.origin);
        if (dot(n, inside) > d) {
            n = n * -1.0f;
            d = -d;
        }
        planes[i] = {n.x, n.y, n.z, d};
    }
    const Vec3 forward = normalize(centre.direction);
    planes[4] = {forward.x, forward.y, forward.z, dot(forward, camera.eye) + depth_limit};
    return 5;
}

bool snap_candidate_at_screen(Vec3 reference, std::int32_t x, std::int32_t y, SnapResult& out) {
    AppState& s = app();
    const Vec3 eye = current_camera().eye;
    const float limit = 1.02f * length(reference - eye) + 0.001f;
    QueryPlane planes[5];
    const std::int32_t count = pick_frustum(x, y, 10.0f * g_ui_scale + 3.0f, limit, planes);
    if (count == 0) return false;
    static std::vector<RegionPoint> candidates;
    candidates.clear();
    s.inference.points_in_frustum(planes, static_cast<std::uint32_t>(count), candidates);
    const ViewFrame frame;
    const float reach = 10.0f * g_ui_scale + 0.5f;
    const RegionPoint* best = nullptr;
    int best_rank = 0;
    float best_pixels = 0.0f;
    float best_depth = 0.0f;
    for (const RegionPoint& c : candidates) {
        const float depth = length(c.position - eye);
        if (depth > limit) continue;
        int column = 0, row = 0;
        if (!frame.project(c.position, column, row)) continue;
        const float pixels = std::hypot(static_cast<float>(column - x), static_cast<float>(row - y));
        if (pixels > reach) continue;
        const int rank = c.kind == 12 ? 2 : 1;
        bool wins = best == nullptr || rank > best_rank;
        if (!wins && rank == best_rank) {
            wins = pixels < best_pixels - 0.5f || (std::fabs(pixels - best_pixels) <= 0.5f && depth < best_depth);
        }
        if (!wins) continue;
        best = &c;
        best_rank = rank;
        best_pixels = pixels;
        best_depth = depth;
    }
    if (best == nullptr) return false;
    out = SnapResult{};
    out.kind = best->kind;
    out.position = best->position;
    out.text = best->text ? best->text : "";
    return true;
}

bool guide_at_screen(gui::Point pixel, GuideScreenHit& out) {
    AppState& s = app();
    if (!s.guides_visible || s.view_width <= 0 || s.view_height <= 0) return false;
    const Mesh& mesh = s.open_node ? s.document.node_mesh(s.open_node) : *s.root_mesh;
    if (mesh.guides().empty()) return false;
    // An installed override already works in the open group's coordinates.
    Mat4 transform;
    if (s.open_node && !active_camera) transform = s.document.node_world_transform_or(s.open_node, Mat4{});
    const Camera& view = s.view_camera;
    const Vec3 forward = normalize(view.target - view.eye);
    // A guide point counts only when no shown face lies in front of it. The points come in
    // the open group's coordinates while an override camera works in them.
    const bool in_context = active_camera != nullptr;
    auto visible = [&](Vec3 p) { return guide_point_visible(p, in_context, forward); };
    return pick_guide(mesh.guides(), transform, current_camera(), s.view_width, s.view_height,
                      static_cast<float>(pixel.x), static_cast<float>(pixel.y), 10.0f * g_ui_scale, visible, out);
}

}  // namespace zelkor
