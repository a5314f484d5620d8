// Soft move: handle vertices move by the full delta and every other vertex within a radius of
// the nearest handle by the delta times a falloff weight, the distance measured along the
// faces' edges (surface) or in straight lines (space). The surface search is a shortest-path
// search that never expands past the radius; straight-line distances and the coincidence
// count go through point grids, so the cost follows the vertices near the handles plus one
// pass over the mesh (graph build and face normals).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// Falloff curves (any other value acts as linear) and distance metrics.
enum SoftFalloff : std::uint8_t {
    kSoftLinear = 0,
    kSoftSmooth = 1,
    kSoftSharp = 2,
    kSoftConstant = 3,
};
enum SoftMetric : std::uint8_t {
    kSoftSurface = 0,
    kSoftSpace = 1,
};

struct SoftMoveOptions {
    float radius = 1.0f;
    std::uint8_t falloff = kSoftSmooth;  // a SoftFalloff
    std::uint8_t metric = kSoftSurface;  // a SoftMetric
    // An unreached vertex this close to a reached one counts as coincident; never a link.
    float weld_tolerance = 0.0001f;
    // A displacement not longer than this is not applied.
    float move_eps = 1e-9f;
};

// Adjacency along face edges: per vertex its neighbours (ascending ids, one entry each)
// with the edge length, stored as one packed list with offsets.
struct VertexGraph {
    struct Link {
        std::uint32_t neighbour = 0;
        float length = 0.0f;
    };
    std::vector<std::uint64_t> offsets;  // vertex count + 1 entries
    std::vector<Link> links;
    std::uint64_t vertex_count = 0;  // alive vertices with at least one neighbour
    std::uint64_t edge_count = 0;    // undirected links

    const Link* begin_of(std::uint32_t v) const { return links.data() + offsets[v]; }
    const Link* end_of(std::uint32_t v) const { return links.data() + offsets[v + 1]; }
};

struct SoftMoveWeight {
    std::uint32_t vertex = 0;
    float distance = 0.0f;
    float weight = 0.0f;
};

struct SoftMovePlan {
    bool ok = false;
    std::string message;
    std::vector<SoftMoveWeight> weights;  // ascending vertex ids
    std::uint64_t handles = 0;
    std::uint64_t graph_vertices = 0;
    std::uint64_t graph_edges = 0;
    std::uint64_t space_only = 0;
    std::uint64_t coincident_unreached = 0;
    float largest_distance = 0.0f;
};

struct SoftMoveResult {
    bool ok = false;
    std::string message;
    std::uint64_t handles = 0;
    std::uint64_t considered = 0;
    std::uint64_t moved = 0;
    std::uint64_t space_only = 0;
    std::uint64_t coincident_unreached = 0;
    float max_move = 0.0f;
    float total_move = 0.0f;
    float farthest_moved = 0.0f;
};

VertexGraph build_vertex_graph(const Mesh& mesh);
// Checks the options and handles and computes each vertex's weight; changes nothing. The
// surface metric needs the graph.
SoftMovePlan plan_soft_move(const Mesh& mesh, const VertexGraph* graph,
                            const std::vector<std::uint32_t>& handles,
                            const SoftMoveOptions& options);
SoftMoveResult soft_move_vertices(Mesh& mesh, const std::vector<std::uint32_t>& handles, Vec3 delta,
                                  const SoftMoveOptions& options);

}  // namespace zelkor
