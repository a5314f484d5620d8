// Geometric adjacency for meshes whose faces were built apart: two faces share an edge when
// their ring sides run between the same two points on a 0.0001 grid, whatever their twin
// links say. The map is filled lazily from spatial-index box queries and built whole only
// after many lookups; walks over it collect connected faces, test closure and looseness,
// and trace the outline of a patch of faces.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// Both ends on a grid of 0.0001 (x 10000, halves away from zero, saturating), the
// lexicographically smaller end first. A key from a non-finite point is not valid and
// matches nothing.
struct PositionEdgeKey {
    std::int64_t v[6] = {0, 0, 0, 0, 0, 0};
    bool valid = false;
    bool operator==(const PositionEdgeKey& o) const;
};
struct PositionEdgeKeyHash {
    std::size_t operator()(const PositionEdgeKey& k) const noexcept;
};
PositionEdgeKey make_position_edge_key(Vec3 a, Vec3 b);

class EdgeFaceMap {
  public:
    // The mesh must outlive the map; excluded faces are never entered.
    EdgeFaceMap(Mesh& mesh, std::vector<std::uint32_t> excluded, std::uint64_t lookup_threshold);

    // The faces having the edge a-b (a face once per matching ring side), or null.
    const std::vector<std::uint32_t>* faces_on(Vec3 a, Vec3 b);
    // Enters every alive, not excluded face.
    void build_all();

    std::uint64_t lookups() const { return lookups_; }
    bool complete() const { return complete_; }

  private:
    bool is_excluded(std::uint32_t face) const;
    template <class Visit>
    void for_each_side(std::uint32_t face, Visit visit) const;

    Mesh* mesh_;
    std::vector<std::uint32_t> excluded_;
    std::vector<std::uint32_t> excluded_sorted_;
    std::uint64_t threshold_;
    std::unordered_map<PositionEdgeKey, std::vector<std::uint32_t>, PositionEdgeKeyHash> entries_;
    std::uint64_t lookups_ = 0;
    bool complete_ = false;
};

// Depth-first walk over shared edges from the start face (always included); limit 0 means
// none; the flag (when given) tells whether the limit cut the walk short. Sorted ascending.
std::vector<std::uint32_t> collect_connected_faces(const Mesh& mesh, std::uint32_t start,
                                                   EdgeFaceMap& map, std::uint64_t limit,
                                                   bool* truncated = nullptr);
// Every ring side of every listed face is had by exactly two faces.
bool faces_closed_in(const Mesh& mesh, const std::vector<std::uint32_t>& faces, EdgeFaceMap& map);
// No ring side of the face is had by another face.
bool face_is_loose(const Mesh& mesh, std::uint32_t face, EdgeFaceMap& map);
// The single boundary loop of the faces, following their winding; empty when there is not
// exactly one.
std::vector<Vec3> patch_outline(const Mesh& mesh, const std::vector<std::uint32_t>& faces);
// The outline of the solid faces lying in the host's plane and facing its way (two or more
// of them, outline area matching theirs); fills their list. Empty when refused.
std::vector<Vec3> coplanar_patch_outline(const Mesh& mesh, const std::vector<std::uint32_t>& solid,
                                         std::uint32_t host, std::vector<std::uint32_t>& patch);

}  // namespace zelkor
