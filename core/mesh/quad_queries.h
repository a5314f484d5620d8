// Which quad a face stands for: a native four-sided face, or two triangles
// joined across their one soft edge; the diagonals of a four-sided face; and
// the quads on the face loops through an edge. Read-only; each face query walks
// one or two face rings, the quad loop costs the face loops it follows.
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

// True for a live face whose ring has four vertices.
bool is_quad(const Mesh& mesh, std::uint32_t face);
// The two diagonals of a live four-sided face; not valid for any other face.
QuadDiagonals quad_diagonal(const Mesh& mesh, std::uint32_t face);
// The quad the face stands for: itself when four-sided, or with the triangle
// across its only soft edge when that triangle's ring is a triangle too.
QuadInfo quad_at(const Mesh& mesh, std::uint32_t face);
// The four-sided faces on the face loops through EDGE from each face beside
// it, ascending and without repeats; empty for a dead or unknown edge.
std::vector<std::uint32_t> quad_loop_faces(const Mesh& mesh, std::uint32_t edge);

}  // namespace zelkor
