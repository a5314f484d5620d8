// Which quad a face stands for: a native four-sided face, or two triangles
// joined across their one soft edge; the diagonals of a four-sided face; the
// ring edges of a face and the valence of a vertex. Read-only; each query costs
// a walk of one or two face rings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

struct QuadDiagonals {
    std::uint32_t diagonal0_first = kNoId;   // ring vertex 0
    std::uint32_t diagonal0_second = kNoId;  // ring vertex 2
    std::uint32_t diagonal1_first = kNoId;   // ring vertex 1
    std::uint32_t diagonal1_second = kNoId;  // ring vertex 3
    float length0 = 0.0f;
    float length1 = 0.0f;
    bool first_not_longer = false;  // length0 <= length1
    bool valid = false;
};

struct QuadInfo {
    std::uint32_t corners[4] = {kNoId, kNoId, kNoId, kNoId};  // in the asked face's winding
    std::uint32_t face0 = kNoId;                              // the asked face
    std::uint32_t face1 = kNoId;          // the triangle across the diagonal; kNoId when native
    std::uint32_t diagonal_edge = kNoId;  // the soft diagonal; kNoId when native
    bool native = false;
    bool valid = false;
};

// The edges of the face's ring walked from its first half-edge: edge i joins
// ring vertex i to ring vertex i + 1. Empty for a dead or unknown face.
std::vector<std::uint32_t> face_edges(const Mesh& mesh, std::uint32_t face);

bool is_quad(const Mesh& mesh, std::uint32_t face);
QuadDiagonals quad_diagonal(const Mesh& mesh, std::uint32_t face);
QuadInfo quad_at(const Mesh& mesh, std::uint32_t face);
// The number of edges around the vertex; 0 for a dead or unknown vertex.
std::size_t vertex_valence(const Mesh& mesh, std::uint32_t vertex);

}  // namespace zelkor
