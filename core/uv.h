// Texture coordinates projected along a normal's dominant axis, and the procedural checker
// and brick tints. Shared by the path tracer, the GPU face builder and the bake command, so
// a baked face looks exactly like a projected one. Pure value functions: no allocation.
#pragma once
#include <cstdint>

#include "core/math/vec.h"

namespace zelkor {

struct Material;

// The projection frame of a normal: axis 0 x, 1 y, 2 z (the dominant one).
struct UvBasis {
    Vec3 u_axis{1.0f, 0.0f, 0.0f};
    Vec3 v_axis{0.0f, 1.0f, 0.0f};
    std::int32_t axis = 2;
};

struct ProjectedUv {
    float u = 0.0f;
    float v = 0.0f;
};

// Tint factor by which a pattern multiplies the albedo.
struct PatternTint {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
};

// Dominant axis (ties to the earlier axis), the normal flipped onto that axis' positive side,
// v towards world up (towards +y on floors), u = v x n; the default basis for a zero normal.
UvBasis uv_projection_basis(Vec3 normal);
// The point's coordinates in the basis, turned by the material's rotation, divided by its tile
// size (a size not above 0 counts as 1) and shifted by its offset in tiles.
ProjectedUv projected_uv(Vec3 point, Vec3 normal, const Material& material);
// Both finite with magnitude below 1e7: only such values may be floored to integers.
bool uv_is_usable(float u, float v);
// 0 none, 1 checker (odd cells 0.45), 2 brick (mortar 0.55); anything else, or unusable
// coordinates, (1, 1, 1).
PatternTint pattern_tint(std::uint8_t pattern, float u, float v);

}  // namespace zelkor
