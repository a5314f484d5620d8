// Local topology operators around one edge: dissolve (two coplanar faces become one, every id
// kept), collapse (an edge contracted to a vertex, the faces through it replaced from their
// records in their own slots), turn (the diagonal between two triangles flipped by relinking
// in place), and the small queries they share. Each comes as a plan, a dry run returning the
// failure kind, and the edit, which writes nothing when it refuses. Costs: dissolve and turn
// are local (the turn's duplicate test scans the edge pair cache once); collapse scans that
// cache for the few vertices its checks visit and then replaces only the faces through the
// removed vertex.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/records.h"

namespace zelkor {

class Mesh;

// The two sides of an edge: its half-edge, the twin and the faces they bound.
struct EdgeFacePair {
    std::uint32_t half_edge = kNoId;
    std::uint32_t twin = kNoId;
    std::uint32_t face = kNoId;
    std::uint32_t twin_face = kNoId;
};

enum class DissolveFailure : std::uint32_t {
    kOk = 0,
    kInvalidEdge = 1,
    kNakedEdge = 2,
    kNotCoplanar = 3,
    kSharedTwice = 4,
    kDegenerate = 5,
};

struct DissolvePlan {
    std::uint32_t kept_half_edge = kNoId;
    std::uint32_t removed_half_edge = kNoId;
    std::uint32_t kept_face = kNoId;
    std::uint32_t removed_face = kNoId;
    std::vector<std::uint32_t> kept_ring;     // half-edges of the kept face
    std::vector<std::uint32_t> removed_ring;  // half-edges of the removed face
    std::uint64_t merged_ring_size = 0;
    float deviation = 0.0f;
};

struct DissolveResult {
    DissolveFailure kind = DissolveFailure::kOk;
    std::uint32_t kept_face = kNoId;
    std::uint32_t removed_face = kNoId;
    std::uint64_t merged_ring_size = 0;
    float deviation = 0.0f;
    float area_before = 0.0f;
    float area_after = 0.0f;
};

enum class CollapseFailure : std::uint32_t {
    kOk = 0,
    kInvalidEdge = 1,
    kNoFace = 2,
    kLinkCondition = 3,
    kBoundaryPinch = 4,
    kTooFewVertices = 5,
    kDegenerate = 6,
    // A target that is none of midpoint, first and second: refused before anything is
    // written (its name reads "unknown").
    kBadTarget = 7,
};

// Where the surviving vertex lands.
enum class CollapseTarget : std::uint32_t {
    kMidpoint = 0,
    kFirst = 1,   // the endpoint with the lower id
    kSecond = 2,  // the endpoint with the higher id
};

struct CollapseResult {
    CollapseFailure kind = CollapseFailure::kOk;
    std::uint32_t kept_vertex = kNoId;
    std::uint32_t removed_vertex = kNoId;
    Vec3 new_position{0.0f, 0.0f, 0.0f};
    std::uint64_t faces_before = 0;
    std::uint64_t faces_after = 0;
    std::uint64_t faces_dropped = 0;
    std::uint64_t shared = 0;
    std::uint64_t expected = 0;
};

enum class TurnEdgeFailure : std::uint32_t {
    kOk = 0,
    kInvalidEdge = 1,
    kNakedEdge = 2,
    kNotTriangles = 3,
    kNonPlanar = 4,
    kNonConvex = 5,
    kDuplicateEdge = 6,
    kDegenerate = 7,
};

struct TurnEdgePlan {
    std::uint32_t h = kNoId;
    std::uint32_t h_next = kNoId;
    std::uint32_t h_prev = kNoId;
    std::uint32_t t = kNoId;
    std::uint32_t t_next = kNoId;
    std::uint32_t t_prev = kNoId;
    std::uint32_t first_face = kNoId;
    std::uint32_t second_face = kNoId;
    std::uint32_t u = kNoId;  // origin of h
    std::uint32_t v = kNoId;  // origin of t
    std::uint32_t a = kNoId;  // first triangle's corner opposite the edge
    std::uint32_t b = kNoId;  // second triangle's corner opposite the edge
    float deviation = 0.0f;
};

struct TurnEdgeResult {
    TurnEdgeFailure kind = TurnEdgeFailure::kOk;
    std::uint32_t first_face = kNoId;
    std::uint32_t second_face = kNoId;
    std::uint32_t u = kNoId;
    std::uint32_t v = kNoId;
    std::uint32_t a = kNoId;
    std::uint32_t b = kNoId;
    float deviation = 0.0f;
    float area_before = 0.0f;
    float area_after = 0.0f;
};

// The half-edges of a face's ring from its first half-edge; empty for a bad face or a ring
// that does not close within the half-edge count plus one steps.
std::vector<std::uint32_t> face_half_edge_ring(const Mesh& mesh, std::uint32_t face);
// Drops a vertex equal to the one kept before it and a tail equal to the first; replaces
// the ring and returns true only when at least three ids remain and all are distinct.
bool clean_ring(std::vector<std::uint32_t>& ring);

DissolveResult dissolve_edge(Mesh& mesh, std::uint32_t edge, float tolerance);
// What a dissolve writes: both rings' half-edges (sorted, unique), the two faces (sorted) and
// the edge. False (lists empty, edge kNoId) when the dissolve is refused.
bool dissolve_edge_footprint(const Mesh& mesh, std::uint32_t edge,
                             std::vector<std::uint32_t>& half_edges,
                             std::vector<std::uint32_t>& faces, std::uint32_t& edge_out,
                             float tolerance);
const char* dissolve_failure_name(DissolveFailure kind);

CollapseResult collapse_edge(Mesh& mesh, std::uint32_t edge, CollapseTarget target);
const char* collapse_failure_name(CollapseFailure kind);

TurnEdgeResult turn_edge(Mesh& mesh, std::uint32_t edge, float tolerance);
const char* turn_edge_failure_name(TurnEdgeFailure kind);

}  // namespace zelkor
