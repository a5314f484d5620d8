#include "app/hud/view_cube_geometry.h"

#include <cmath>

#include "app/app_state.h"
#include "app/services/ui_scale.h"

namespace zelkor {

namespace {
Vec3 unit_or_zero(Vec3 v) {
    const float l = length(v);
    return l < 1e-12f ? Vec3{} : v * (1.0f / l);
}
}  // namespace

const StandardView kStandardViews[6] = {
    {{1, 0, 0}, 0.0f, 0.0f, 0.0f, "RIGHT"},      {{-1, 0, 0}, 3.14159f, 0.0f, 0.0f, "LEFT"},
    {{0, 1, 0}, 1.5708f, 0.0f, 0.0f, "BACK"},    {{0, -1, 0}, -1.5708f, 0.0f, 0.0f, "FRONT"},
    {{0, 0, 1}, -1.5708f, 1.5533f, 0.0f, "TOP"}, {{0, 0, -1}, -1.5708f, -1.5533f, 0.0f, "BOTTOM"},
};

void StandardView::cross_axes(Vec3& u, Vec3& v) const {
    const Vec3 h = std::fabs(direction.z) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    u = unit_or_zero(cross(direction, h));
    v = unit_or_zero(cross(direction, u));
}

ViewCubeRect view_cube_rect() {
    const AppState& s = app();
    const std::int32_t side = ui_scaled(78), inset = ui_scaled(18);
    return {s.view_width - side - inset, inset, s.view_width - inset, inset + side};
}

std::array<float, 2> view_cube_point(float x, float y, float z) {
    const AppState& s = app();
    const float cy = std::cos(s.orbit_yaw), sy = std::sin(s.orbit_yaw);
    const float cp = std::cos(s.orbit_pitch), sp = std::sin(s.orbit_pitch);
    const Vec3 f{-cy * cp, -sy * cp, -sp};
    const Vec3 fz = cross(f, Vec3{0, 0, 1});
    const Vec3 r = length(fz) < 1e-4f ? Vec3{-sy, cy, 0.0f} : unit_or_zero(fz);
    const Vec3 up = unit_or_zero(cross(r, f));
    const ViewCubeRect rect = view_cube_rect();
    const float k = static_cast<float>(ui_scaled(78)) * 0.3f;
    const float cx = 0.5f * static_cast<float>(rect.left + rect.right);
    const float cyy = 0.5f * static_cast<float>(rect.top + rect.bottom);
    const Vec3 p{x, y, z};
    return {cx + dot(p, r) * k, cyy - dot(p, up) * k};
}

void ViewCubePatch::corners(std::array<std::array<float, 2>, 4>& out) const {
    const StandardView& view = kStandardViews[face < 0 || face > 5 ? 0 : face];
    Vec3 u, v;
    view.cross_axes(u, v);
    const float b = sx < 0 ? -1.0f : sx > 0 ? 0.6f : -0.6f;
    const float c = sx < 0 ? -0.6f : sx > 0 ? 1.0f : 0.6f;
    const float e = sy < 0 ? -0.6f : sy > 0 ? 1.0f : 0.6f;
    const float f = sy < 0 ? -1.0f : sy > 0 ? 0.6f : -0.6f;
    const Vec3 d = view.direction;
    const Vec3 q[4] = {d + b * u + f * v, d + c * u + f * v, d + c * u + e * v, d + b * u + e * v};
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = view_cube_point(q[i].x, q[i].y, q[i].z);
}

}  // namespace zelkor
