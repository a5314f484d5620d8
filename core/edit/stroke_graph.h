// The planar graph through which a freehand stroke is closed: nodes merged within 2e-4 (found
// through a grid of 1 mm cells), edges along existing mesh edges, along the mesh's loose
// curves and along new stroke segments. Nodes are expanded lazily, pulling in the mesh edges
// (from the spatial index) and curve segments that touch them, so the work follows the
// linework near the stroke. The graph only reads the mesh.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;
class MeshSpatialIndex;

class StrokeGraph {
  public:
    struct Edge {
        std::int32_t a = -1;
        std::int32_t b = -1;
        std::vector<std::uint32_t> mesh_edges;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> curve_segments;
        std::uint8_t superseded = 0;
    };
    struct CurveSegment {
        std::uint64_t curve = 0;
        std::uint64_t segment = 0;
        Vec3 start;
        Vec3 end;
    };
    struct EndOnEdge {
        std::int32_t node = -1;
        std::uint32_t edge = 0;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
    };

    StrokeGraph(Mesh& mesh, bool include_curves);

    // The nearest node within 2e-4 (of equally near nodes the last met), or -1.
    std::int32_t find_node(Vec3 p) const;
    std::int32_t find_or_add_node(Vec3 p);
    std::int32_t find_edge(std::int32_t a, std::int32_t b) const;
    std::int32_t find_or_add_edge(std::int32_t a, std::int32_t b);
    // Expands the node first; the list is the node's own (it grows as edges are linked).
    const std::vector<std::int32_t>& adjacent_edges(std::int32_t node);
    const std::vector<std::int32_t>& edges_at(std::int32_t node) const { return node_edges_[node]; }
    std::int32_t other_end(std::int32_t edge, std::int32_t node) const;
    Vec3 node_position(std::int32_t node) const { return positions_[node]; }
    std::size_t node_count() const { return positions_.size(); }
    void expand_node(std::int32_t node);
    // Records the first usable mesh edge that the stroke end lies inside.
    void mark_end_on_edge(Vec3 p);

    Edge& edge(std::int32_t id) { return edges_[id]; }
    const Edge& edge(std::int32_t id) const { return edges_[id]; }
    const std::vector<EndOnEdge>& ends_on_edges() const { return ends_; }
    const std::map<std::uint64_t, std::uint64_t>& curve_segment_counts() const {
        return curve_counts_;
    }

    // The grid cell key of a point (floor of coordinate / 0.001, saturated, hashed by wrapping
    // 64-bit products), with the cell offsets added before combining.
    static std::uint64_t cell_key(Vec3 p, int di = 0, int dj = 0, int dk = 0);

  private:
    std::vector<std::uint32_t> edges_near(Vec3 p) const;
    void insert_mesh_edge(std::uint32_t edge, Vec3 p0, Vec3 p1, std::int32_t x);
    void index_curves();
    bool usable_edge(std::uint32_t edge, Vec3& p0, Vec3& p1, std::uint32_t& a,
                     std::uint32_t& b) const;

    bool curves_indexed_ = false;
    Mesh& mesh_;
    std::shared_ptr<MeshSpatialIndex> index_;
    bool include_curves_;
    std::vector<Vec3> positions_;
    std::vector<std::vector<std::int32_t>> node_edges_;
    std::vector<std::uint8_t> expanded_;
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> node_grid_;
    std::vector<Edge> edges_;
    std::unordered_map<std::uint64_t, std::int32_t> edge_lookup_;
    std::vector<CurveSegment> curve_segments_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> curve_grid_;
    std::map<std::uint64_t, std::uint64_t> curve_counts_;
    std::vector<EndOnEdge> ends_;
};

// True when the segment a-b runs along existing mesh edges from vertex to vertex (one edge,
// or a straight chain that overshoots by at most 4e-4).
bool segment_covered_by_edges(Mesh& mesh, Vec3 a, Vec3 b);

}  // namespace zelkor
