// The shared caches of a Mesh: block hashes over 1,024-element blocks, face rings, edge-vertex
// pairs and position sets, with the hash function, the incremental rehash and the two plain
// queries beside them (unique_edge_mask, the content fingerprint is a Mesh member). A refresh
// costs the blocks whose stamps moved; a published cache object is never modified.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/spatial/block_hash_list.h"

namespace zelkor {

// Elements per hashed block (16 of the arrays' 64-element stamp blocks).
inline constexpr std::uint64_t kHashBlockSize = 1024;

// One 64-bit hash per 1,024-element block of the vertex, half-edge, edge and face arrays,
// then the four element counts.
struct MeshBlockHashes {
    BlockHashList vertices;
    BlockHashList half_edges;
    BlockHashList edges;
    BlockHashList faces;
    std::uint64_t vertex_count = 0;
    std::uint64_t half_edge_count = 0;
    std::uint64_t edge_count = 0;
    std::uint64_t face_count = 0;
};

// The vertex rings of all faces: the ring of face f is vertex_ids[offsets[f] .. offsets[f+1]).
struct Mesh::FaceRings {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> vertex_ids;
};

// Connected components of faces by shared or neighbouring positions at a tolerance.
struct Mesh::PositionSets {
    float tolerance = 0.0f;
    std::uint64_t vertex_count = 0;
    std::uint32_t build_stamp = 0;
    // Per face: the smallest vertex id of its component, or kNoId.
    std::vector<std::uint32_t> face_components;
};

// Working record of the position-set build.
struct PositionRecord {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
    std::uint32_t vertex = 0;
};

// The block hash: four lanes over 32-byte stripes, the tail bytes folded into lane 0.
std::uint64_t hash_block_bytes(const void* data, std::size_t n);

// Rehashes the 1,024-element blocks of an array into `hashes` (resized to the block count):
// every block when not incremental; otherwise the last block, blocks past the old length and
// blocks with a 64-element stamp at or above `threshold`, found through the array's run
// stamps. Returns the number of blocks hashed.
template <class T>
std::uint64_t rebuild_block_hashes(const StampedArray<T>& array, BlockHashList& hashes,
                                   std::uint32_t threshold, bool incremental);

// Blocks hashed by block-hash refreshes since the process started (all threads); lets
// callers see how much work a refresh did.
std::uint64_t rehashed_block_total();

// Caches built for a snapshot of a mesh, with the counts they were built for. Handed from a
// background worker to the mesh's owner (adopt_caches) and packed by Mesh::shared_caches.
struct MeshCacheSet {
    std::shared_ptr<Mesh::PositionSets> position_sets;
    std::shared_ptr<std::vector<std::uint64_t>> edge_vertex_pairs;
    std::uint64_t edge_pair_vertex_count = 0;
    std::shared_ptr<Mesh::FaceRings> face_rings;
    std::shared_ptr<MeshSpatialIndex> spatial_index;
    std::shared_ptr<MeshBlockHashes> block_hashes;
    std::uint64_t vertex_count = 0;
    std::uint64_t half_edge_count = 0;
    std::uint64_t edge_count = 0;
    std::uint64_t face_count = 0;
};
using PrecomputedCaches = MeshCacheSet;

// Cell of one coordinate at a tolerance: the single-precision quotient p / t rounded half away
// from zero (in double), clamped to +-9e18 (NaN to 0), as the position-set build uses.
std::int64_t cell_coordinate(float p, float t);

// True when the mesh's position sets exist and are current for tolerance t: built at exactly
// t, one entry per face, the vertex count unchanged and no vertex, half-edge or face write
// since their build.
bool position_sets_current(const Mesh& mesh, float t);

// One byte per listed edge: 1 at the first list position of each distinct unordered pair of
// end vertices, 0 elsewhere and for edges that cannot be resolved.
std::vector<std::uint8_t> unique_edge_mask(Mesh& mesh, const std::vector<std::uint32_t>& edges);

}  // namespace zelkor
