// Box and ring extrusion: closed prisms between two elevations from a plan outline with holes,
// and oriented rectangular blocks. Every call makes a separate solid from its own vertices; all
// checks run before the mesh is touched. Linear in the ring points apart from the cap
// triangulation.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

class Mesh;

struct ExtrudeOptions {
    std::uint32_t material = 0;
    std::uint32_t layer = 0;
    bool convex_ngon_caps = true;  // a single convex ring gets one polygon per cap
    bool caps = true;              // clear: an open tube of side quads
};

struct ExtrudeResult {
    bool ok = false;
    const char* message = "";  // a constant text, empty when ok
    std::vector<std::uint32_t> faces;  // every face made, in creation order
    std::uint64_t side_faces = 0;
    std::uint64_t cap_faces = 0;
    std::uint64_t ngon_caps = 0;  // caps tried as one polygon (0 or 2)
    float area = 0.0f;            // outer area less the holes
    float volume = 0.0f;          // area times height
};

// rings[0] is the outer boundary, the others holes; either orientation is accepted.
ExtrudeResult extrude_rings(Mesh& mesh, const std::vector<std::vector<Vec2>>& rings, float base_z,
                            float height, const ExtrudeOptions& options);
ExtrudeResult extrude_ring(Mesh& mesh, const std::vector<Vec2>& ring, float base_z, float height,
                           const ExtrudeOptions& options);
// A width x depth x height block; width runs along direction ((1, 0) when it is shorter than
// 1e-6), base_centre is the centre of the bottom face.
ExtrudeResult build_box(Mesh& mesh, Vec3 base_centre, Vec2 direction, float width, float depth,
                        float height, const ExtrudeOptions& options);

// Checks that extrude_rings would make before any change: the first refusal, or null.
const char* check_extrusion(const std::vector<std::vector<Vec2>>& rings, float base_z,
                            float height);

}  // namespace zelkor
