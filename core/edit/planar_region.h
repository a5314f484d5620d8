// The result of the planar region rebuild (Mesh::rebuild_planar_region, and its seed-face entry
// Mesh::imprint_coplanar_face), both declared in mesh.h and defined in planar_region.cpp. The
// rebuild costs the arrangement of the region's sides plus a read of the faces near the region
// (from a caller's source, else the spatial index, else every face).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

struct PlanarRegionResult {
    bool ok = false;                          // the region was rebuilt
    std::uint64_t faces_removed = 0;          // listed faces, plus the seed when it was alive
    std::vector<std::uint32_t> new_faces;     // the faces made, in creation order
    std::vector<std::uint32_t> inside_faces;  // those of new_faces inside the outline
    std::uint64_t curves_added = 0;           // two-point curves from dangling sides
};

// A caller's own source of the faces near a box, for loops of rebuilds that keep one current
// between edits instead of the mesh's spatial index (which would be brought up to date after
// every edit): it appends every alive face with a ring vertex inside the box (inclusive), in
// any order; repeats and extra faces are harmless.
using FacesNearBox = std::function<void(const Aabb& box, std::vector<std::uint32_t>& out)>;

// The same source asked for the faces whose ring holds one vertex: it appends every alive one,
// in any order; repeats are harmless.
using FacesAtVertex = std::function<void(std::uint32_t vertex, std::vector<std::uint32_t>& out)>;

// While one lives, the planar region rebuilds of `mesh` on this thread take the faces near the
// region from `source` instead of the spatial index or a pass over every face; the result is
// the same. A scope that also has `at_vertex` answers the edge and surface walks' questions for
// the faces round a vertex too (faces on a vertex pair, flat surfaces, relinking round
// vertices). Scopes nest, the innermost one of a mesh wins; each ends on its own thread.
class FacesNearBoxScope {
  public:
    FacesNearBoxScope(const Mesh& mesh, const FacesNearBox& source,
                      const FacesAtVertex* at_vertex = nullptr);
    ~FacesNearBoxScope();
    FacesNearBoxScope(const FacesNearBoxScope&) = delete;
    FacesNearBoxScope& operator=(const FacesNearBoxScope&) = delete;

    // The source of the innermost live scope of the mesh on this thread, or null.
    static const FacesNearBox* find(const Mesh& mesh);
    // The vertex source of the innermost live scope of the mesh on this thread, or null (also
    // when that scope has none).
    static const FacesAtVertex* find_at_vertex(const Mesh& mesh);

  private:
    const Mesh* mesh_;
    const FacesNearBox* source_;
    const FacesAtVertex* at_vertex_;
    FacesNearBoxScope* outer_;
};

}  // namespace zelkor
