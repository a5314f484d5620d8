// Shared records of the mesh repair passes: the work item naming the mesh to repair, an
// ordered vertex-id pair keying edges by their ends, a snapshot of which faces and edge records
// sit on which pairs, a 1 mm cell hash snapping points to vertices, and the ring helpers (curve
// contact, Newell plane, canonical rotation). Everything but the work item is a plain value
// built from the mesh as it is now (linear in its faces, edges and vertices) and never kept
// across edits.
#pragma once
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;
class Document;
struct SceneNode;
struct Curve;

// Two vertex ids, the smaller first; the same id may appear twice. Ordered by first, then
// second.
struct VertexPair {
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    // The pair of an edge or ring step from a to b (either direction gives the same pair).
    static VertexPair of(std::uint32_t a, std::uint32_t b) {
        return a < b ? VertexPair{a, b} : VertexPair{b, a};
    }
    friend bool operator==(const VertexPair&, const VertexPair&) = default;
    friend std::strong_ordering operator<=>(const VertexPair&, const VertexPair&) = default;
};

// (first << 32) | second, used unchanged as the bucket hash.
struct VertexPairHash {
    std::size_t operator()(const VertexPair& p) const {
        return static_cast<std::size_t>((std::uint64_t(p.first) << 32) | p.second);
    }
};

using VertexPairSet = std::unordered_set<VertexPair, VertexPairHash>;

bool contains_pair(const VertexPairSet& set, VertexPair pair);
// Inserts the pair; true when it was not in the set before.
bool insert_pair(VertexPairSet& set, VertexPair pair);

// One mesh to repair, optionally limited to listed elements. Plans move it, never copy it.
struct RepairTarget {
    Mesh* mesh = nullptr;       // a mesh named directly (not owned)
    SceneNode* node = nullptr;  // a node whose shown mesh is meant (not owned)
    std::string definition_id;  // a definition whose mesh is meant; empty when not used
    bool restricted = false;    // the repair is limited to the lists below
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> curves;  // curve indices

    RepairTarget() = default;
    RepairTarget(RepairTarget&& other) noexcept = default;
    RepairTarget& operator=(RepairTarget&& other) noexcept = default;
    RepairTarget(const RepairTarget&) = delete;
    RepairTarget& operator=(const RepairTarget&) = delete;
    ~RepairTarget() = default;

    // The mesh meant, first rule that applies: a node's shown mesh (the definition's mesh for
    // a component instance when a document is given, else the node's own); with no
    // definition id the mesh pointer; with no document null; else the mesh of the first
    // definition in list order with that id, null when none has it.
    Mesh* resolve(Document* document) const;
};

// Which valid faces and alive edge records sit on which vertex pairs, as the mesh was when
// built.
struct MeshTopologyIndex {
    using PairFaces = std::unordered_map<VertexPair, std::vector<std::uint64_t>, VertexPairHash>;
    using PairEdges = std::unordered_map<VertexPair, std::vector<std::uint32_t>, VertexPairHash>;

    // Alive faces with a ring of three or more vertices, none repeated; ascending id.
    std::vector<std::uint32_t> faces;
    // The ring of each valid face, at the same position as in `faces`.
    std::vector<std::vector<std::uint32_t>> rings;
    // For each ring step of a valid face, the positions in `faces` having it, ascending.
    PairFaces pair_faces;
    // Alive edge records with two different ends, by their ends; ids ascending.
    PairEdges pair_edges;
    // Ring steps of alive faces of exactly two vertices or with a repeated vertex.
    VertexPairSet degenerate_pairs;

    MeshTopologyIndex();
    ~MeshTopologyIndex();
    // Replaces the contents with the index of the mesh.
    void build(const Mesh& mesh);
};

// A 1 mm cell hash of the vertices that faces or edge records use. Cells are computed in
// 32-bit float and wrap at 21 bits per axis, so far points share cells; the distance test
// keeps results right.
struct VertexGrid {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr float kCellSize = 0.001f;

    const Mesh* mesh = nullptr;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;

    // The cell of one coordinate: floor(coordinate / 1 mm) in float, converted saturating (NaN
    // to 0, beyond the 64-bit range clamped), so a hostile coordinate is never undefined.
    static std::int64_t cell_coordinate(float coordinate);
    // The 63-bit key of the cell (cx, cy, cz), each wrapped to its low 21 bits.
    static std::uint64_t cell_key(std::int64_t cx, std::int64_t cy, std::int64_t cz);
    static std::uint64_t cell_key(Vec3 position);

    // Fills the grid with the ends of every pair of the index (ascending vertex id order).
    void build(const Mesh& mesh, const MeshTopologyIndex& index);
    // Starts an empty grid for the mesh and appends single vertices (a narrower vertex set).
    void reset(const Mesh& mesh);
    void add_vertex(std::uint32_t vertex);
    // The vertex within the tolerance of the point searched over the 27 cells around it;
    // the tolerance itself is accepted and of equal distances the later visited wins; kNone
    // when there is none. A vertex with a non-finite position is never found.
    std::uint32_t nearest_vertex(Vec3 point, float tolerance) const;
};

// True when some segment of the curve snaps (0.2 mm) at both ends to two different vertices
// whose pair a valid face has as a ring step.
bool curve_touches_faces(const Curve& curve, const VertexGrid& grid,
                         const MeshTopologyIndex& index);

// The keys of a pair-keyed map, sorted by pair.
template <class Map>
std::vector<VertexPair> sorted_pair_keys(const Map& map) {
    std::vector<VertexPair> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The segments a curve draws: 0 below two points, the point count for a closed curve of three
// or more, else one less.
std::uint64_t curve_segment_count(const Curve& curve);

// The unit Newell normal and the centroid of a ring, summed in double.
struct RingPlane {
    bool ok = false;
    std::array<double, 3> normal{};
    std::array<double, 3> centroid{};
};

// Fails below three ids, for an id that is not a vertex of the mesh, and for a normal shorter
// than 1e-12 (or not finite).
RingPlane ring_newell_plane(const Mesh& mesh, std::span<const std::uint32_t> ring);
// Every vertex of the ring lies within the tolerance of the plane (distances in double from
// the single-precision positions).
bool ring_within_plane(const Mesh& mesh, std::span<const std::uint32_t> ring,
                       const RingPlane& plane, double tolerance);

// The lexicographically smallest rotation of the ring (so it starts at its smallest id); never
// reversed, so the opposite winding gives a different ring. Linear in the ring's length.
std::vector<std::uint32_t> canonical_ring(std::span<const std::uint32_t> ring);

}  // namespace zelkor
