// The chamfer and round engine: a whole set of edges of a solid whose endpoints are 3-edge
// corners is cut back by a setback (the distance each face retreats inside its own plane)
// to one flat quad per edge (chamfer) or to a strip of quads on a circular arc (round), with
// a triangular cap where three chamfered edges meet. The stages fill a BevelContext and touch
// nothing; only commit_bevel writes the mesh, so every refusal (a status with the element to
// blame and the number against its limit) leaves the mesh exactly as it was. One call is
// linear in the total ring length plus the corners at the endpoints, then one face rebuild.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"
#include "core/mesh/face_records.h"

namespace zelkor {

class Mesh;

enum class BevelStatus : std::int32_t {
    kOk = 0,
    kNoEdges = 1,
    kBadEdge = 2,
    kDuplicateEdge = 3,
    kEdgeNotTwoFaces = 4,
    kEndpointNotValence3 = 5,
    kCoplanarFaces = 6,
    kSetbackTooLarge = 7,
    kCornerPairMismatch = 8,
    kReflexCorner = 9,
    kParallelCornerEdges = 10,
    kRingCollapsed = 11,
    kRoundNeedsSeparateEdges = 12,
    kRoundTangentMismatch = 13,
    kRoundSegmentsOutOfRange = 14,
};

struct BevelResult {
    BevelStatus status = BevelStatus::kNoEdges;
    std::int32_t edge = -1;    // the edge to blame
    std::int32_t vertex = -1;  // the vertex to blame
    std::int32_t face = -1;    // the face to blame
    float measured = 0.0f;
    float limit = 0.0f;
    // Largest disagreement between two faces placing the same point (also on success).
    float worst_corner_gap = 0.0f;
    float worst_corner_gap_limit = 0.0f;
    std::uint64_t edges_beveled = 0;
    std::uint64_t corner_caps = 0;
    std::uint64_t vertices_retired = 0;
    std::uint64_t strip_faces = 0;
    std::uint64_t faces_before = 0;
    std::uint64_t faces_after = 0;
    std::uint64_t vertices_before = 0;
    std::uint64_t vertices_after = 0;
    std::uint64_t edges_before = 0;
    std::uint64_t edges_after = 0;
    std::uint64_t naked_after = 0;
    float volume_before = 0.0f;
    float volume_after = 0.0f;
    float radius_min = 0.0f;  // round only
    float radius_max = 0.0f;
};

// The working state of one engine call. Keys: edge pairs by edge_key; a corner point by
// (corner vertex << 32 | neighbour); a face corner by (vertex << 32 | record).
struct BevelContext {
    Mesh* mesh = nullptr;
    float setback = 0.0f;
    std::uint32_t segments = 1;
    bool round = false;
    float extent = 0.0f;  // diagonal of the alive vertices' box

    std::vector<FaceRecord> records;
    std::vector<std::uint32_t> face_ids;
    std::vector<Plane> planes;  // Newell mean point and unit normal per record
    std::vector<PlaneFrame> frames;
    std::vector<float> orientation;  // +1 when the ring's area in its frame is >= 0, else -1
    std::vector<Vec3> points;        // every vertex position, by id

    std::vector<std::uint32_t> edges;                                 // selected, input order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> endpoints;   // (first, second)
    std::unordered_map<std::uint64_t, std::uint32_t> selected_pairs;  // key -> list position
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edge_pair_records;
    std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>>
        corners;                                 // vertex -> (record, ring position)
    std::vector<std::uint32_t> corner_vertices;  // endpoints of the selected edges, ascending

    std::vector<Vec3> new_points;
    // Points slid along an unselected side from a corner: (distance, point index).
    std::unordered_map<std::uint64_t, std::pair<float, std::uint32_t>> corner_registry;
    std::unordered_map<std::uint64_t, std::uint32_t> interior_points;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> corner_lists;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> arcs;  // round profiles
    std::unordered_map<std::uint32_t, std::uint64_t> arc_starts;

    // Cut rings: entries below V = points.size() are vertex ids, V + i is new point i.
    std::vector<std::vector<std::uint32_t>> cut_rings;
    std::vector<std::vector<std::uint8_t>> cut_flags;
    std::vector<std::vector<std::uint32_t>> new_faces;               // point indices
    std::vector<std::pair<std::int32_t, std::int32_t>> new_origins;  // (edge, vertex)

    BevelResult result;
};

BevelResult chamfer_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback);
BevelResult round_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback,
                        std::uint32_t segments);
// The same chains up to and including the build, without touching the mesh.
BevelStatus check_chamfer_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback);
BevelStatus check_round_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback,
                              std::uint32_t segments);
const char* bevel_error_text(BevelStatus status);
// The enumerator's own name ("kOk", "kNoEdges", ...), as status lines print it; "unknown"
// for a value outside the enumeration.
const char* bevel_status_name(BevelStatus status);

// The stages, in pipeline order.
BevelStatus gather_bevel_input(BevelContext& context, Mesh& mesh,
                               const std::vector<std::uint32_t>& edges);
BevelStatus check_bevel_corners(BevelContext& context);
BevelStatus place_setback_points(BevelContext& context);
BevelStatus build_round_arcs(BevelContext& context);
BevelStatus bevel_edges(BevelContext& context);
void commit_bevel(BevelContext& context, Mesh& mesh);

// Registers a point slid from the corner towards the neighbour at the distance; a second
// registration of the pair compares distances instead of adding a point.
BevelStatus add_corner_point(BevelContext& context, std::uint32_t corner, std::uint32_t neighbour,
                             float distance, Vec3 position);
// Whether a rebuilt 2-D ring is acceptable against the ring it replaces (reference may be
// empty, flags may be empty; orientation +1, -1 or 0 for none); measured and limit explain a
// refusal.
bool check_bevel_ring(const std::vector<Vec2>& ring, const std::vector<Vec2>& reference,
                      const std::vector<std::uint8_t>& flags, float orientation, float& measured,
                      float& limit);
// Distance from the point to the ring's sides, and even-odd inside.
float ring_distance_and_inside(const std::vector<Vec2>& ring, Vec2 point, bool& inside);

}  // namespace zelkor
