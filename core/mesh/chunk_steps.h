// Chunk steps of the mesh core's bulk scans: the bodies that the chunked loops of
// core/mesh/parallel_ranges.h run once per range of ids. Each step reads the mesh and writes
// only outputs of its own range, chunk or listed elements; each costs O(items of its range).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// Vertex-pair key: (smaller vertex id) * 2^32 + (larger vertex id).
inline std::uint64_t vertex_pair_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

// The face side of a naked edge: its half-edge, from vertex (the half-edge's) and to vertex
// (the next half-edge's). Its direction key is from * 2^32 + to.
struct TwinCandidate {
    std::uint32_t half_edge = kNoId;
    std::uint32_t from = kNoId;
    std::uint32_t to = kNoId;

    std::uint64_t key() const { return (std::uint64_t(from) << 32) | to; }
    std::uint64_t reversed_key() const { return (std::uint64_t(to) << 32) | from; }
};

// One entry of the sorted key table of the sparse twin search: sorted by (key, candidate).
struct TwinKey {
    std::uint64_t key = 0;
    std::uint32_t candidate = 0;
};

// Appends, in id order, the naked edges of [first, last): alive, half-edge and twin inside
// the half-edge array, and at least one of the two without a live face.
void collect_naked_edges_in_range(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                  std::vector<std::uint32_t>& out);

// Two passes of the visible-face listing over faces [first, last) as chunk k: the count goes
// to counts[k + 1]; after the running sums the ids go to out from offsets[k] on.
void count_visible_faces_in_chunk(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                  std::uint64_t chunk, std::vector<std::uint64_t>& counts);
void fill_visible_faces_in_chunk(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                 std::uint64_t chunk, const std::vector<std::uint64_t>& offsets,
                                 std::vector<std::uint32_t>& out);

// Two passes of the shown-edge listing over edges [k*c, min((k+1)*c, n)).
void count_shown_edges_in_chunk(const Mesh& mesh, std::uint64_t chunk, std::uint64_t chunk_size,
                                std::uint64_t edge_count, std::vector<std::uint64_t>& counts);
void fill_shown_edges_in_chunk(const Mesh& mesh, std::uint64_t chunk, std::uint64_t chunk_size,
                               std::uint64_t edge_count, const std::vector<std::uint64_t>& offsets,
                               std::vector<std::uint32_t>& out);

// Places each element i of [k*c, min((k+1)*c, n)) whose bucket_of[i] is not kNoId into its
// bucket's next slot: slot = atomic fetch-add on cursors[bucket]; out[slot] = i. Order within
// a bucket is not defined.
void scatter_into_buckets(std::uint64_t chunk, std::uint64_t chunk_size, std::uint64_t count,
                          const std::vector<std::uint32_t>& bucket_of,
                          std::vector<std::uint32_t>& cursors, std::vector<std::uint32_t>& out);

// Erases up to 8192 listed faces from list position `first` by writing the records
// directly: ring half-edges of the face lose it, the face dies; the blocks written get their
// flag raised (one byte per 64 records). The driver passes distinct alive faces, runs it only
// while nothing watches the half-edge and face arrays, and stamps the flagged blocks after.
inline constexpr std::uint64_t kEraseFacesStep = 8192;
void erase_faces_chunk(Mesh& mesh, const std::vector<std::uint32_t>& faces, std::uint64_t first,
                       std::vector<std::uint8_t>& half_edge_blocks,
                       std::vector<std::uint8_t>& face_blocks);

// Kills up to 8192 listed stray edges (no live face on either side) from list position
// `first` directly, raising removed[p] for each one killed and the change flags of the
// half-edge, edge and face blocks concerned. Same rules for the driver as erase_faces_chunk.
inline constexpr std::uint64_t kRetireEdgesStep = 8192;
void retire_faceless_edges_chunk(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                 std::uint64_t first, std::vector<std::uint8_t>& removed,
                                 std::vector<std::uint8_t>& half_edge_blocks,
                                 std::vector<std::uint8_t>& edge_blocks,
                                 std::vector<std::uint8_t>& face_blocks);

// Corner counts of up to 4096 listed faces from list position `first` into counts[p]: 0 for a
// face that cannot be read, whose ring does not close or has fewer than three corners.
inline constexpr std::uint64_t kRingLengthsStep = 4096;
void ring_lengths_chunk(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                        std::uint64_t first, std::vector<std::uint32_t>& counts);

// Search positions of up to 8192 candidates from `first`: the first entry of the sorted
// key table whose key is not below the candidate's reversed key (the table size if none).
inline constexpr std::uint64_t kTwinSearchStep = 8192;
void find_twin_key_positions_chunk(std::span<const TwinCandidate> candidates,
                                   std::span<const TwinKey> keys, std::uint64_t first,
                                   std::span<std::uint64_t> positions);

// Raises flags[face] for each listed face of positions [first, last) that is inside the face
// array and alive. Chunks may raise one flag together (repeated ids); stores are atomic.
void mark_alive_listed_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                             std::uint64_t first, std::uint64_t last,
                             std::vector<std::uint8_t>& flags);

// For each flagged face of [first, last), in order, appends to lists[chunk] the vertex-pair
// keys of its sides whose edge is inside the edge array, alive, and soft or a seam.
void gather_soft_edge_keys(const Mesh& mesh, const std::vector<std::uint8_t>& flags,
                           std::uint64_t first, std::uint64_t last, std::uint64_t chunk,
                           std::vector<std::vector<std::uint64_t>>& lists);

// Pass 1 of the edges of a face list: for the listed faces of positions [first, last) whose
// ring closes within (half-edge count + 1) steps, raises the flag of every ring edge inside
// the edge array (seams left out with skip_seams). Stores are atomic.
void mark_face_ring_edges(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                          std::uint64_t first, std::uint64_t last, bool skip_seams,
                          std::vector<std::uint8_t>& flags);
// Pass 2: appends the positions of the raised flags of [first, last), ascending.
void gather_marked_ids(const std::vector<std::uint8_t>& flags, std::uint64_t first,
                       std::uint64_t last, std::vector<std::uint32_t>& out);

// Bounded ring walk: the half-edges reached from the face's first half-edge by next, when
// the face is inside, alive and its first half-edge inside and alive; stops back at the
// start, at kNoId or an id beyond the array; emptied when more than (half-edge count + 1)
// half-edges were visited. `out` is cleared first. True when the ring could be read.
bool walk_face_ring(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& out);

}  // namespace zelkor
