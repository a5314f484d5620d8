// One sweep of the split-edge repairs: every vertex that only splits a straight edge in two
// (exactly two neighbours, on the line between them within 1e-4) is retired and the faces round
// it are rebuilt without it, keeping material, layer, visibility and face extras. A face
// rebuilt in a sweep is not touched again in it. Cost: one index build (unless given) and one
// pass over the vertices.
#pragma once
#include <cstdint>
#include <functional>

#include "generators/mesh_repair_index.h"

namespace zelkor {

class Mesh;

struct SplitVertexRules {
    // Both pairs of a vertex must be in scope.
    std::function<bool(VertexPair)> in_scope;
    // The vertex must lie on a valid face.
    bool need_face = false;
    // The two halves must agree on soft (some record soft) and visible (every record visible),
    // and the joined edge takes the halves' soft and visible flags when soft or hidden.
    bool flags_agree = false;
    // Told of each retired vertex.
    std::function<void(std::uint32_t vertex)> on_retired;
};

// Runs one sweep; returns the number of vertices retired. GIVEN, when not null, is an index of
// the mesh as it is now.
std::uint64_t retire_split_vertices(Mesh& mesh, const SplitVertexRules& rules,
                                    const MeshTopologyIndex* given = nullptr);

}  // namespace zelkor
