/*
 * Turns viewport pixels into rays, picked points and selection planes, and points back into
 * pixels. The camera is the installed override when there is one, otherwise the application's view
 * camera, and rays and projected points are in the coordinates of that camera. Scene picking is
 * the exception: its shared cache works in world space, so it gets the view camera's ray and its
 * hit is taken back through to_context_space.
 */
#include "app/screen_picking.h"

#include <cmath>

#include "app/app_state.h"
#include "app/ui_scale.h"
#include "app/view_frame.h"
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

// Built on the first call and shared by every caller from then on.
ScenePickCache& scene_pick_cache() {
    static ScenePickCache cache;
    return cache;
}

// The point is filled in whichever way the pick ends, but hit is set only for a face of the model.
// The fall-backs leave the face and node as they were initialised.
ScreenPick pick_at_screen(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    ScreenPick out;
    const Ray screen = screen_ray(x, y);
    // The pick cache works in world coordinates: under an override the view camera's ray.
    const Ray pick_ray = active_camera ? view_screen_ray(x, y) : screen;
    const DocumentFaceHit hit = scene_pick_cache().pick(s.document, pick_ray);
    if (hit.found) {
        out.hit = true;
        out.point = to_context_space(hit.point);
        // A face index means something only within its own mesh, so it is reported just for the
        // open node, or for the root when nothing is open.
        if (s.open_node ? hit.node == s.open_node : hit.in_root) out.face = hit.face;
        const SceneNode* from = s.open_node ? s.open_node : s.document.root();
        if (hit.node) out.node = s.document.child_toward(from, hit.node);
        return out;
    }
    // The fall-backs come from the active camera's ray, already in its coordinates.
    Vec3 d = screen.direction;
    // A direction too short to normalize is replaced by straight down.
    d = length(d) <= 1e-9f ? Vec3{0, 0, -1} : normalize(d);
    const Ray ray{screen.origin, d};
    const bool ortho = s.view_camera.ortho;
    // A parallel view almost level with the ground would meet it far away: at a slope of 0.05, one
    // unit of height is 20 units along the ray.
    if (!ortho || std::fabs(d.z) >= 0.05f) {
        if (hit_ground(ray, &out.point)) return out;
    }
    if (ortho) {
        const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        // Takes the coordinate plane through the origin that faces the ray most squarely; ties go
        // to x, then y. From (3, -10, 2) along (0, 1, 0) the plane is y = 0 and the point (3, 0,
        // 2).
        const Vec3 n = ax >= ay && ax >= az ? Vec3{1, 0, 0} : ay >= ax && ay >= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        const float along = dot(n, d);
        if (std::fabs(along) > 1e-6f) {
            out.point = ray.origin + d * (-dot(n, ray.origin) / along);
            return out;
        }
    }
    if (hit_ground(ray, &out.point)) return out;
    // The other fall-back points are already in the active camera's coordinates; the orbit target
    // has to be converted.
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

// Without an override camera the callers already work in world coordinates, so the point passes
// through unchanged.
Vec3 to_context_space(Vec3 point) {
    const AppState& s = app();
    if (!active_camera || s.edit_frame.is_identity) return point;
    return s.edit_frame.inverse.transform_point(point);
}

// X, Y and DEPTH are written only on success.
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

// Builds four side planes through the square of half-size S pixels around the pixel, and one far
// plane. A point is inside when n.p <= d for each. Returns 5, or 0 when no volume can be built, in
// which case PLANES may be partly filled.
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
        // Uses a point on the next ray, not its direction: in a parallel view the directions are
        // equal and their cross product would vanish.
        Vec3 n = cross(a.direction, (b.origin + b.direction) - a.origin);
        if (dot(n, n) < 1e-20f) return 0;
        float d = dot(n, a.origin);
        // Flips the normal where needed, so that the centre ray lies on the inner side.
        if (dot(n, inside) > d) {
            n = n * -1.0f;
            d = -d;
        }
        planes[i] = {n.x, n.y, n.z, d};
    }
    const Vec3 forward = normalize(centre.direction);
    // The limit is measured from the eye along the unit view direction, not from the ray's origin.
    planes[4] = {forward.x, forward.y, forward.z, dot(forward, camera.eye) + depth_limit};
    return 5;
}

}  // namespace zelkor
