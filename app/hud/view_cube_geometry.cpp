/*
 * Projects the view cube into its corner of the viewport and turns a pixel there back into a view.
 * Face and patch corners are built from a face's direction and its two cross axes and go through
 * one projection, so the drawn cube and the click test agree as long as the orbit angles, view
 * width and UI scale stay the same between them. A click runs from the face under the pixel to the
 * patch on that face and then to new view angles. The row in the table of standard views
 * identifies a face throughout.
 */
#include "app/hud/view_cube_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_state.h"
#include "app/services/ui_scale.h"
#include "app/view/view_camera.h"

namespace zelkor {

namespace {
Vec3 unit_or_zero(Vec3 v) {
    const float l = length(v);
    return l < 1e-12f ? Vec3{} : v * (1.0f / l);
}
}  // namespace

// The row order is the face number used by hover, hits and patches, so it must not change alone.
// TOP and BOTTOM stop at about 89 degrees, short of the pole where the view direction would be
// parallel to Z.
const StandardView kStandardViews[6] = {
    {{1, 0, 0}, 0.0f, 0.0f, 0.0f, "RIGHT"},      {{-1, 0, 0}, 3.14159f, 0.0f, 0.0f, "LEFT"},
    {{0, 1, 0}, 1.5708f, 0.0f, 0.0f, "BACK"},    {{0, -1, 0}, -1.5708f, 0.0f, 0.0f, "FRONT"},
    {{0, 0, 1}, -1.5708f, 1.5533f, 0.0f, "TOP"}, {{0, 0, -1}, -1.5708f, -1.5533f, 0.0f, "BOTTOM"},
};

void StandardView::cross_axes(Vec3& u, Vec3& v) const {
    // h is chosen so that it is never parallel to a face's direction. For these six axes v comes
    // out as -h: RIGHT gives u = (0, -1, 0) and v = (0, 0, -1), so v runs down the side faces.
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
    // Looking straight up or down, f x Z vanishes. The fallback is what the normalised product
    // tends to there, so the cube does not jump.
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
    // b to c is the span along u and f to e the span along v: -1 covers -1 to -0.6, 0 covers -0.6
    // to 0.6, and 1 covers 0.6 to 1. The 0.6 must match band in view_cube_hit, or the lit patch
    // differs from the one clicked.
    const float b = sx < 0 ? -1.0f : sx > 0 ? 0.6f : -0.6f;
    const float c = sx < 0 ? -0.6f : sx > 0 ? 1.0f : 0.6f;
    const float e = sy < 0 ? -0.6f : sy > 0 ? 1.0f : 0.6f;
    const float f = sy < 0 ? -1.0f : sy > 0 ? 0.6f : -0.6f;
    const Vec3 d = view.direction;
    const Vec3 q[4] = {d + b * u + f * v, d + c * u + f * v, d + c * u + e * v, d + b * u + e * v};
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = view_cube_point(q[i].x, q[i].y, q[i].z);
}

std::int32_t view_cube_face_at(std::int32_t x, std::int32_t y) {
    const ViewCubeRect r = view_cube_rect();
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return -1;
    const AppState& s = app();
    const Vec3 dir = orbit_direction(s);
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    for (std::int32_t row = 0; row < 6; ++row) {
        const StandardView& view = kStandardViews[row];
        if (!(dot(view.direction, dir) > 0.02f)) continue;
        const std::array<std::array<float, 2>, 4> c = view.face_quad();
        int sign = 0;
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
            const std::array<float, 2>& a = c[k];
            const std::array<float, 2>& b = c[(k + 1) % 4];
            // The sign tells on which side of the edge the pixel centre lies; inside a convex quad
            // it is the same for all four edges, whichever way they wind. A value near zero counts
            // as on the edge and rules nothing out.
            const float value = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
            if (std::fabs(value) < 1e-4f) continue;
            const int here = value > 0.0f ? 1 : -1;
            if (sign == 0)
                sign = here;
            else if (here != sign)
                inside = false;
        }
        if (inside) return row;
    }
    return -1;
}

ViewCubeHit view_cube_hit(std::int32_t x, std::int32_t y) {
    ViewCubeHit hit;
    hit.row = view_cube_face_at(x, y);
    if (hit.row < 0) return hit;
    const std::array<std::array<float, 2>, 4> c = kStandardViews[hit.row].face_quad();
    const float ax = c[1][0] - c[0][0], ay = c[1][1] - c[0][1];
    const float bx = c[3][0] - c[0][0], by = c[3][1] - c[0][1];
    const float det = ax * by - ay * bx;
    // A face squeezed to a line cannot be solved for a and b, so the hit stays on its middle
    // patch.
    if (std::fabs(det) < 1e-6f) return hit;
    const float px = static_cast<float>(x) + 0.5f - c[0][0],
                py = static_cast<float>(y) + 0.5f - c[0][1];
    // Solves pixel = corner 0 + a * u edge + b * v edge, with a and b from 0 to 1 across the face.
    // In band, 0.9 becomes 0.8 and gives 1, while 0.5 becomes 0 and gives 0.
    const float a = (px * by - py * bx) / det;
    const float b = (ax * py - ay * px) / det;
    auto band = [](float t) {
        return 2.0f * t - 1.0f > 0.6f ? 1 : 2.0f * t - 1.0f < -0.6f ? -1 : 0;
    };
    hit.u = band(a);
    hit.v = band(b);
    return hit;
}

bool do_standard_view(std::int32_t x, std::int32_t y) {
    const ViewCubeHit hit = view_cube_hit(x, y);
    if (hit.row < 0) return false;
    const StandardView& view = kStandardViews[hit.row];
    if (hit.u == 0 && hit.v == 0) {
        set_view_angles(view.yaw, view.pitch, view.name);
        return true;
    }
    Vec3 u, v;
    view.cross_axes(u, v);
    // Adding the cross axes leans the view to an edge or corner: RIGHT with u = 1, v = 0 gives
    // (0.71, -0.71, 0), a yaw of -45 degrees named FRONT-RIGHT.
    const Vec3 d =
        normalize(view.direction + static_cast<float>(hit.u) * u + static_cast<float>(hit.v) * v);
    const float yaw = std::atan2(d.y, d.x);
    // The inner clamp keeps rounding from pushing asin out of its domain; the outer one holds the
    // pitch to the limits of TOP and BOTTOM.
    const float pitch = std::clamp(std::asin(std::clamp(d.z, -1.0f, 1.0f)), -1.5533f, 1.5533f);
    std::string name;
    auto part = [&](bool on, const char* text) {
        if (!on) return;
        if (!name.empty()) name += "-";
        name += text;
    };
    part(d.z > 0.3f, "TOP");
    part(d.z < -0.3f, "BOTTOM");
    part(d.y < -0.3f, "FRONT");
    part(d.y > 0.3f, "BACK");
    part(d.x < -0.3f, "LEFT");
    part(d.x > 0.3f, "RIGHT");
    set_view_angles(yaw, pitch, name.c_str());
    return true;
}

}  // namespace zelkor
