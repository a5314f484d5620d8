// Edge fans and vertex fans: whether the faces around a vertex pair used by three or more
// faces pair up into separate solid wedges (two solids touching), and whether the face
// corners at a vertex form one proper fan, or, with contact edges split into their wedges,
// use every edge at most twice. Both answer false rather than fail.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/math/vec.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

// One face around an edge: its angle about the edge axis in [0, 2 pi) and its direction.
struct FanEntry {
    std::uint64_t face = 0;
    float angle = 0.0f;
    std::uint8_t forward = 0;
};

// Working record of vertex_fan_ok: an edge key and the contact pair (sheet) of its face.
struct FanEdgeNode {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    std::int32_t sheet = -1;
};

// Reusable scratch of vertex_fan_ok.
struct VertexFanScratch {
    std::vector<FanEdgeNode> nodes;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> parents;
};

// The Newell vector of a vertex-id ring (not normalised); zero below three vertices or
// when an id is not a vertex of the mesh.
Vec3 ring_newell_normal(const Mesh& mesh, std::span<const std::uint32_t> ring);

// Orders the faces on the pair (lo, hi) by angle and pairs them into wedges; true when the
// fan resolves (then pairs holds half as many pairs as faces).
bool resolve_edge_fan(const Mesh& mesh, std::uint32_t lo, std::uint32_t hi,
                      std::span<const std::uint64_t> faces, const PackedRings& rings,
                      std::vector<FacePair>& pairs);

// Whether the corners of one vertex pass: every edge used at most twice and, without
// split, all corners in one connected fan.
bool vertex_fan_ok(const VertexCorner* corners, std::size_t count, bool split,
                   const SolidContactMap& contacts, VertexFanScratch& scratch);

}  // namespace zelkor
