// What a sync needs to know before it rebuilds chunks: which face and edge chunks the mesh's
// changed 64-element blocks touch (from the block stamps), the selection highlight levels and
// per-chunk highlight bytes, the vertex corners used for smoothing, and the sync's small
// helpers (chunk lists, cache-key hash, deadline). Marking costs one stamp compare per 64
// elements plus work in the touched blocks only.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "render/chunks/face_chunk_builder.h"
#include "render/chunks/gpu_records.h"

namespace zelkor::gpu {

inline constexpr std::uint32_t kEmptyBlockSlot = 0xFFFFFFFFu;
inline constexpr std::uint32_t kChainedBlockSlot = 0xFFFFFFFEu;

// A chain entry of block references.
struct BlockLink {
    std::uint32_t block = 0;
    std::uint32_t next = 0xFFFFFFFFu;
};

// The chunks a vertex appears in: two inline slots per kind, switching to a chain in the
// links list (slot A the head, slot B the chain marker) at the third distinct chunk.
struct VertexBlockRefs {
    std::uint32_t face_a = kEmptyBlockSlot;
    std::uint32_t face_b = kEmptyBlockSlot;
    std::uint32_t edge_a = kEmptyBlockSlot;
    std::uint32_t edge_b = kEmptyBlockSlot;
};

// Adds `block` to a slot pair (nothing when it is already there).
void add_block_ref(std::uint32_t& slot_a, std::uint32_t& slot_b, std::vector<BlockLink>& links,
                   std::uint32_t block);
// Calls visit(block) for every block of a slot pair.
template <class Visit>
void for_each_block_ref(std::uint32_t slot_a, std::uint32_t slot_b,
                        const std::vector<BlockLink>& links, Visit&& visit) {
    if (slot_b == kChainedBlockSlot) {
        std::uint32_t at = slot_a;
        // Entries only point at earlier ones, so a walk ends within the list's length.
        for (std::uint64_t steps = 0; at < links.size() && steps <= links.size(); ++steps) {
            visit(links[at].block);
            at = links[at].next;
        }
        return;
    }
    if (slot_a != kEmptyBlockSlot) visit(slot_a);
    if (slot_b != kEmptyBlockSlot) visit(slot_b);
}

// Per face chunk: the edge chunks holding an edge of its faces (no duplicates) and the
// material ids its faces use (filled by the face builder).
struct FaceBlockRefs {
    std::vector<std::uint32_t> edge_blocks;
    std::vector<std::int32_t> materials;
};

// The chunk references of a mesh's chunks, kept by the sync.
struct ChunkRefTables {
    std::vector<VertexBlockRefs> vertex_refs;  // one per vertex
    std::vector<BlockLink> face_block_links;
    std::vector<BlockLink> edge_block_links;
    std::vector<FaceBlockRefs> face_block_refs;  // one per face chunk
};

// The change marks of one sync: a flag byte per face chunk and per edge chunk (values 3 and 7
// ORed in), a touched byte per 64 faces and per 64 edges, and an optional list of the
// vertices met.
struct ChangeMarks {
    std::vector<std::uint8_t> face_chunk_flags;
    std::vector<std::uint8_t> edge_chunk_flags;
    std::vector<std::uint8_t> face_group_touched;
    std::vector<std::uint8_t> edge_group_touched;
    std::vector<std::uint32_t>* collected_vertices = nullptr;

    // Sizes every list for the mesh's counts, flags and touched bytes cleared.
    void reset_for(const Mesh& mesh);
};

// Marks from the faces, half-edges and vertices whose 64-element block carries a stamp of at
// least `since`.
void mark_changed_faces(const Mesh& mesh, std::uint32_t since, const ChunkRefTables& refs,
                        ChangeMarks& marks);
void mark_changed_half_edges(const Mesh& mesh, std::uint32_t since, ChangeMarks& marks);
// Corner UVs are kept per half-edge: a changed one re-emits its face's chunk.
void mark_changed_corner_uvs(const Mesh& mesh, std::uint32_t since, ChangeMarks& marks);
void mark_changed_edges(const Mesh& mesh, std::uint32_t since, ChangeMarks& marks);
void mark_changed_vertices(const Mesh& mesh, std::uint32_t since, const ChunkRefTables& refs,
                           ChangeMarks& marks);

// Every listed face below the level count gets level 128 and flags its face chunk (when it
// exists) for a highlight rebuild; -1 entries and stale ids are skipped. Lists over 32768
// entries run in parallel blocks. Returns whether any entry was marked.
bool mark_selected_faces(const std::vector<std::uint32_t>& faces,
                         std::vector<std::uint8_t>& levels,
                         std::vector<std::uint8_t>& highlight_flags);

// Rebuilds a face chunk's per-vertex highlight bytes from the face levels; the buffer and a
// fresh highlight stamp replace the old ones only when the bytes changed. True when replaced.
bool build_highlight_buffer(ChunkBlock& block, const std::vector<std::uint8_t>& levels);

// Appends (face, previous, next) at the first ring position of every ring vertex in the set.
void collect_vertex_corners(std::uint32_t face, const std::vector<std::uint32_t>& ring,
                            const std::unordered_set<std::uint32_t>& vertices,
                            VertexCornerMap& corners);

// Appends the chunk index when it is below the chunk count and not listed yet.
void add_chunk_once(std::uint32_t index, std::uint64_t chunk_count,
                    std::vector<std::uint32_t>& list);

struct ChunkCacheKey {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint32_t c = 0;
    std::uint8_t d = 0;
    std::uint8_t e = 0;
};
std::uint64_t chunk_cache_key_hash(const ChunkCacheKey& key);

// The steady clock in milliseconds.
double steady_clock_ms();
// True when the check is on, the deadline (steady-clock milliseconds) is above 0, at least
// one batch has completed and the clock reads later than the deadline.
bool past_deadline(bool enabled, double deadline_ms, std::uint64_t batches_done);

}  // namespace zelkor::gpu
