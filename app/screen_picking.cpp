#include "app/screen_picking.h"

#include <cmath>

#include "app/app_state.h"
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

}  // namespace zelkor
