// Meshes for the spatial index tests: rows of separate unit squares and small hand-built
// rings, plus the raw record edits that make damaged topology.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/caches.h"
#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor::spatial_fixtures {

// n separate unit squares, square i at x = 2 i (4 vertices, 4 edges, 1 face each).
inline void add_square_row(Mesh& m, std::uint32_t n, float z = 0.0f) {
    for (std::uint32_t i = 0; i < n; ++i) testing_fixtures::add_unit_square(m, z, 2.0f * i);
}

// A closed ring of points as one face.
inline std::uint32_t add_ring_face(Mesh& m, const std::vector<Vec3>& pts) {
    return *m.add_ngon(testing_fixtures::add_points(m, pts));
}

}  // namespace zelkor::spatial_fixtures
