// The triangulation with a fan fallback that face builders use when a ring must become
// triangles whatever its shape: the ear clipper first, the fan when it finds no triangle
// (a ring with no usable plane, or one folded onto itself). Linear beyond the triangulator.
#include "core/geometry/polygon2d.h"

namespace zelkor {

std::vector<TriangleIndices> fan_triangles(std::size_t count) {
    std::vector<TriangleIndices> out;
    fan_triangles_into(count, out);
    return out;
}

void fan_triangles_into(std::size_t count, std::vector<TriangleIndices>& out) {
    out.clear();
    if (count < 3) return;
    out.reserve(count - 2);
    for (std::size_t i = 2; i < count; ++i) {
        out.push_back(TriangleIndices{0u, static_cast<std::uint32_t>(i - 1),
                                      static_cast<std::uint32_t>(i)});
    }
}

std::vector<TriangleIndices> triangulate_or_fan(const std::vector<Vec3>& points) {
    std::vector<TriangleIndices> out = triangulate_polygon3d(points, {}, nullptr);
    if (out.empty()) out = fan_triangles(points.size());
    return out;
}

}  // namespace zelkor
