/*
 * Maps a surface point to pattern coordinates and turns those into a tint. projected_uv takes its
 * frame from uv_projection_basis, then rotates, scales and shifts the point's two coordinates.
 * pattern_tint floors coordinates only after uv_is_usable accepts them. Nothing is kept between
 * calls.
 */
#include "core/uv.h"

#include <cmath>

#include "core/document/material.h"

namespace zelkor {

UvBasis uv_projection_basis(Vec3 normal) {
    UvBasis basis;
    const float len = length(normal);
    // The negated test also sends a NaN length to the default basis.
    if (!(len >= 1e-12f)) return basis;
    Vec3 n = normal * (1.0f / len);
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    std::int32_t axis = 2;
    if (ax >= ay && ax >= az) {
        axis = 0;
    } else if (ay >= az) {
        axis = 1;
    }
    basis.axis = axis;
    const float along = axis == 0 ? n.x : (axis == 1 ? n.y : n.z);
    // Opposite faces project alike: the normal always points along the positive axis.
    if (along < 0.0f) n = -n;
    const Vec3 r = axis == 2 ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    // Removing the part of r along n leaves the in-plane direction nearest to r, so v stays
    // upright on sloping faces.
    const Vec3 vp = r - n * dot(r, n);
    const float vlen = length(vp);
    if (vlen < 1e-6f) return basis;
    basis.v_axis = vp * (1.0f / vlen);
    basis.u_axis = cross(basis.v_axis, n);
    return basis;
}

ProjectedUv projected_uv(Vec3 point, Vec3 normal, const Material& material) {
    const UvBasis basis = uv_projection_basis(normal);
    const float s = dot(point, basis.u_axis);
    const float t = dot(point, basis.v_axis);
    const float theta = material.uv_rotation * 0.017453292f;
    const float w = material.uv_scale[0] > 0.0f ? material.uv_scale[0] : 1.0f;
    const float h = material.uv_scale[1] > 0.0f ? material.uv_scale[1] : 1.0f;
    const float c = std::cos(theta);
    const float sn = std::sin(theta);
    ProjectedUv out;
    // At 90 degrees c is 0 and sn is 1, so u follows t and v follows -s.
    out.u = (s * c + t * sn) / w + material.uv_offset[0];
    out.v = (t * c - s * sn) / h + material.uv_offset[1];
    return out;
}

bool uv_is_usable(float u, float v) {
    return std::isfinite(u) && std::isfinite(v) && std::fabs(u) < 1e7f && std::fabs(v) < 1e7f;
}

PatternTint pattern_tint(std::uint8_t pattern, float u, float v) {
    if (pattern == 0 || !uv_is_usable(u, v)) return {};
    if (pattern == 1) {
        // The floors are converted only now that both values are known to be in range.
        const std::int32_t c = static_cast<std::int32_t>(std::floor(u)) +
                               static_cast<std::int32_t>(std::floor(v));
        // The remainder of a negative odd sum is -1, so the test is against 0, not 1.
        if (c % 2 != 0) return {0.45f, 0.45f, 0.45f};
        return {};
    }
    if (pattern == 2) {
        const std::int32_t row = static_cast<std::int32_t>(std::floor(v));
        // Odd rows shift by half a brick: u = 0.52, v = 1.5 gives e = 1.02, whose fraction 0.02 is
        // mortar.
        const float e = row % 2 != 0 ? u + 0.5f : u;
        const bool mortar = std::isfinite(e) && std::fabs(e) < 1e7f &&
                            (e - std::floor(e) < 0.05f || v - std::floor(v) < 0.1f);
        if (mortar) return {0.55f, 0.55f, 0.55f};
        return {};
    }
    return {};
}

}  // namespace zelkor
