// Wall slab through the mesh's own push-pull.
#include "cli/commands/wall_slab.h"

#include <cmath>

namespace zelkor {

Mesh make_wall_slab_mesh(float length, float height, float thickness) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0.0f, 0.0f, 0.0f});
    const std::uint32_t b = mesh.add_vertex({length, 0.0f, 0.0f});
    const std::uint32_t c = mesh.add_vertex({length, 0.0f, height});
    const std::uint32_t d = mesh.add_vertex({0.0f, 0.0f, height});
    const std::optional<std::uint32_t> quad = mesh.add_quad(a, b, c, d);
    // A distance this small is no push-pull, and one that is not a number or infinite would
    // put vertices at no place: the quad stays alone.
    if (quad && std::isfinite(thickness) && std::fabs(thickness) > 1e-6f) {
        mesh.push_pull(*quad, thickness);
    }
    return mesh;
}

}  // namespace zelkor
