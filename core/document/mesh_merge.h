// Adding a vertex ring as triangles (the kernel that merging and mirroring
// use for rings they do not add whole). Mesh::merge_mesh and the mirror
// copies (Mesh::mirror_faces), declared with the mesh, are defined beside it
// in mesh_merge.cpp. Cost: one triangulation per ring.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// Triangulates the ring's positions (a fan when that yields nothing) and adds
// each triangle; the action gets every face built.
void add_ring_as_triangles(Mesh& mesh, const std::vector<std::uint32_t>& ring,
                           const std::function<void(std::uint32_t)>& action);
// The same; the action also gets the triangle's three ring-corner indices.
void add_ring_as_triangles_with_corners(
    Mesh& mesh, const std::vector<std::uint32_t>& ring,
    const std::function<void(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)>& action);

}  // namespace zelkor
