// Path tracer settings and render lights.
#include "render/cpu/path_trace_settings.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

namespace {

// Prepares document lights for the tracer: lights that could add nothing are dropped, directions
// become unit vectors, and cone angles become cosines. build_render_lights drives this and calls
// rect_light_axes for rectangles; both take their direction from light_direction, so the emitting
// side and the edges agree.
constexpr float kPi = 3.1415927f;

Vec3 light_direction(const Light& light) {
    const Vec3 n = normalize(light.direction);
    // A unit vector has squared length 1, so a failed normalisation falls through to straight
    // down.
    return dot(n, n) > 0.5f ? n : Vec3{0.0f, 0.0f, -1.0f};
}

}  // namespace

PathTraceSettings::PathTraceSettings(std::int32_t w, std::int32_t h)
    : width(w >= 2 ? w : 1), height(h >= 2 ? h : 1) {}

std::pair<Vec3, Vec3> rect_light_axes(const Light& light) {
    const Vec3 n = light_direction(light);
    Vec3 up = light.up - n * dot(light.up, n);
    if (dot(up, up) < 1e-10f) {
        // Replaces an up vector parallel to the normal with a world axis that is well away from
        // it, so the projection below cannot vanish.
        const Vec3 r = std::fabs(n.z) < 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
        up = r - n * dot(r, n);
    }
    up = normalize(up);
    const Vec3 u = normalize(cross(up, n));
    return {u * (light.size[0] * 0.5f), up * (light.size[1] * 0.5f)};
}

std::vector<RenderLight> build_render_lights(const std::vector<Light>* lights) {
    std::vector<RenderLight> out;
    if (lights == nullptr) return out;
    for (const Light& l : *lights) {
        if (!l.enabled) continue;
        if (!(l.intensity > 0.0f)) continue;
        if (!(l.colour[0] > 0.0f) && !(l.colour[1] > 0.0f) && !(l.colour[2] > 0.0f)) continue;
        const float area = std::max(0.0f, l.size[1]) * std::max(0.0f, l.size[0]);
        if (l.kind == kLightRect && !(area > 0.0f)) continue;
        RenderLight r;
        r.kind = l.kind;
        r.position = l.position;
        r.colour = l.colour;
        r.intensity = l.intensity;
        r.direction = light_direction(l);
        if (l.kind == kLightRect) {
            r.area = area;
            const auto [u, v] = rect_light_axes(l);
            r.half_axis_u = u;
            r.half_axis_v = v;
        }
        if (l.kind == kLightSpot) {
            const float outer = std::clamp(l.cone_outer, 0.0f, 89.9f);
            // Capping inner at outer keeps cos_inner at or above cos_outer: 40 inside 30 becomes
            // 30.
            const float inner = std::clamp(l.cone_inner, 0.0f, outer);
            r.cos_outer = std::cos(outer * kPi / 180.0f);
            r.cos_inner = std::cos(inner * kPi / 180.0f);
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace zelkor
