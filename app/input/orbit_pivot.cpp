// Orbiting about the point under the cursor, or the middle of the model in view.
#include "app/input/orbit_pivot.h"

#include <array>
#include <cmath>
#include <vector>

#include "app/app_state.h"
#include "app/input/window_input.h"

namespace zelkor {

namespace {

struct Frame {
    Vec3 forward, right, up;
};

// The camera's axes for an orbit pose: it looks along -dir with +Z as up.
Frame frame_of(float yaw, float pitch) {
    const Vec3 dir{std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
    Frame f;
    f.forward = -dir;
    f.right = normalize(cross(f.forward, Vec3{0.0f, 0.0f, 1.0f}));
    if (length_squared(f.right) < 1e-12f) f.right = {-std::sin(yaw), std::cos(yaw), 0.0f};
    f.up = cross(f.right, f.forward);
    return f;
}

// A point in the old frame's coordinates about PIVOT, placed again with the new frame.
Vec3 carry(Vec3 p, Vec3 pivot, const Frame& from, const Frame& to) {
    const Vec3 d = p - pivot;
    return pivot + dot(d, from.right) * to.right + dot(d, from.up) * to.up + dot(d, from.forward) * to.forward;
}

using Polygon = std::vector<Vec3>;

// Keeps the part of POLY where the linear function SIDE is at least 0.
template <class Side>
Polygon clip(const Polygon& poly, Side side) {
    Polygon out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec3 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float sa = side(a), sb = side(b);
        if (sa >= 0.0f) out.push_back(a);
        if ((sa >= 0.0f) != (sb >= 0.0f)) out.push_back(a + (sa / (sa - sb)) * (b - a));
    }
    return out;
}

}  // namespace

OrbitPose turn_about_pivot(const OrbitPose& pose, Vec3 pivot, float yaw, float pitch) {
    const Frame from = frame_of(pose.yaw, pose.pitch);
    const Frame to = frame_of(yaw, pitch);
    OrbitPose out = pose;
    out.target = carry(pose.target, pivot, from, to);
    out.yaw = yaw;
    out.pitch = pitch;
    return out;
}

bool box_in_view(const ViewFrame& frame, const Aabb& box, Aabb& out) {
    if (!frame.valid || box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return false;
    const Vec3 lo = box.min, hi = box.max;
    const std::array<Vec3, 8> c = {Vec3{lo.x, lo.y, lo.z}, Vec3{hi.x, lo.y, lo.z}, Vec3{hi.x, hi.y, lo.z},
                                   Vec3{lo.x, hi.y, lo.z}, Vec3{lo.x, lo.y, hi.z}, Vec3{hi.x, lo.y, hi.z},
                                   Vec3{hi.x, hi.y, hi.z}, Vec3{lo.x, hi.y, hi.z}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // Lateral extent allowed at a point: a fixed half size in a parallel view, growing with
    // the depth in a perspective one.
    auto depth = [&](Vec3 p) { return dot(p - frame.eye, frame.forward); };
    auto half_w = [&](Vec3 p) { return frame.ortho ? frame.half_width : depth(p) * frame.aspect * frame.tan_half_fov; };
    auto half_h = [&](Vec3 p) { return frame.ortho ? frame.half_height : depth(p) * frame.tan_half_fov; };
    bool any = false;
    for (const auto& face : faces) {
        Polygon poly = {c[face[0]], c[face[1]], c[face[2]], c[face[3]]};
        poly = clip(poly, [&](Vec3 p) { return depth(p) - 1e-4f; });
        poly = clip(poly, [&](Vec3 p) { return half_w(p) - dot(p - frame.eye, frame.right); });
        poly = clip(poly, [&](Vec3 p) { return half_w(p) + dot(p - frame.eye, frame.right); });
        poly = clip(poly, [&](Vec3 p) { return half_h(p) - dot(p - frame.eye, frame.up); });
        poly = clip(poly, [&](Vec3 p) { return half_h(p) + dot(p - frame.eye, frame.up); });
        for (const Vec3& p : poly) {
            if (!any) out.min = out.max = p;
            out.include_point(p);
            any = true;
        }
    }
    return any;
}

Vec3 orbit_pivot_at(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    update_camera_from_orbit();
    const ScreenPick pick = pick_at_screen(x, y);
    if (pick.hit) return pick.point;
    Aabb box, seen;
    // A box that lies wholly inside the view is its own visible part.
    if (s.document.world_bounds(box) && box_in_view(ViewFrame(), box, seen)) return 0.5f * (seen.min + seen.max);
    return s.orbit_target;
}

namespace {

// The pivot of the orbit drag in progress (UI thread only).
Vec3 g_drag_pivot;
bool g_drag_pivot_set = false;

}  // namespace

void begin_orbit_drag(std::int32_t x, std::int32_t y) {
    g_drag_pivot = orbit_pivot_at(x, y);
    g_drag_pivot_set = true;
}

void orbit_drag_to(float yaw, float pitch) {
    AppState& s = app();
    orbit_window_about(g_drag_pivot_set ? g_drag_pivot : s.orbit_target, yaw, pitch);
}

void orbit_window_about(Vec3 pivot, float yaw, float pitch) {
    AppState& s = app();
    const OrbitPose pose = turn_about_pivot({s.orbit_target, s.orbit_yaw, s.orbit_pitch, s.orbit_distance}, pivot, yaw, pitch);
    s.orbit_target = pose.target;
    s.orbit_yaw = pose.yaw;
    s.orbit_pitch = pose.pitch;
}

}  // namespace zelkor
