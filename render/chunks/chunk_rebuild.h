// Incremental rebuild of one mesh chunk: which face blocks (1024 faces) and edge blocks (2048
// edges) an edit touched, from the mesh's per-64-element block stamps, the material changes
// and the reference tables kept here (vertex to blocks, soft keys, coincident edges); then
// the marked blocks are emitted in parallel, never-built blocks spread over syncs when a
// deadline is given. Cost: one stamp compare per 64 elements plus work in touched blocks.
#pragma once
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/chunks/chunk_marks.h"
#include "render/chunks/edge_chunk_builder.h"
#include "render/chunks/gpu_records.h"

namespace zelkor::gpu {

struct MeshChunk;
struct SceneSyncStats;

// What a chunk's rebuild keeps between syncs.
struct ChunkBuildState {
    bool dirty = true;
    std::uint32_t build_stamp = 0;
    std::vector<std::uint64_t> layer_bits;
    std::uint64_t layer_bit_count = 0;
    // Flags (bit 1 emit, 2 refresh references / rescan, 4 all elements), group-changed bytes,
    // vertex references and per-face-block records.
    ChangeMarks marks;
    ChunkRefTables refs;
    std::vector<std::uint32_t> moved_vertices;
    std::vector<std::uint32_t> soft_touched;
    // Soft-edge bookkeeping: the key each edge recorded, edges per key, keys per vertex.
    std::vector<std::uint64_t> soft_keys;
    SoftKeySet soft_key_counts;
    std::unordered_map<std::uint32_t, std::uint32_t> soft_vertex_counts;
    // Coincident-edge adjacency.
    PositionKeyTable position_keys;
    std::vector<AdjacencyEntry> adjacency_entries;
    std::int32_t free_adjacency_entry = -1;
    std::vector<std::uint64_t> edge_position_keys;
    std::uint64_t loose_curves_hash = 0;
    bool curves_built = false;
    bool presize_keys = false;
    std::uint64_t pending = 0;
    // A budgeted rebuild put off some of its preparation (references, edge keys) for later.
    bool preparation_left = false;
    // Options and material hashes of the last build, to catch changes made while retired.
    std::uint64_t built_options_hash = 0;
    bool built_options_valid = false;
    std::vector<std::uint64_t> built_material_hashes;

    // Empties every list and table; dirty set, no free entry, curves not built, nothing pending.
    void reset();
};

// Sizes the chunk's block lists and the state's tables to the mesh's counts: new blocks empty
// and not built with flag byte 7, extra ones dropped; new vertex references empty; new
// group bytes and keys 0.
void resize_build_state(MeshChunk& chunk, ChunkBuildState& state, const Mesh& mesh,
                        const MeshBuildOptions& options);

// The hash of a mesh's curves (and whether adjacency is built) that keys the loose block.
std::uint64_t curves_hash(const Mesh& mesh, bool adjacency);
// Segments of the alive, unbound curves of two or more points (closed ones closed), each
// with two adjacency records marking no face on either side.
void emit_curve_segments(const Mesh& mesh, std::vector<Vec3>& positions,
                         std::vector<EdgeAdjacency>* adjacency, const Mat4* transform = nullptr);

// The reference upkeep steps of a rebuild (exposed for tests).
// The face refresh returns the vertices the faces it walked are expected to emit (three per
// triangle of each ring on a shown layer, twice with a back material).
std::uint64_t refresh_face_block_refs(const Mesh& mesh, ChunkBuildState& state,
                                      std::uint32_t block);
void merge_edge_key_records(ChunkBuildState& state, std::uint32_t block,
                            const std::vector<EdgeKeyRecord>& records, bool adjacency,
                            std::uint64_t edge_block_count);
void propagate_soft_keys(const Mesh& mesh, ChunkBuildState& state);
// The corners around the soft vertices of the faces about to be emitted.
void collect_corner_fans(const Mesh& mesh, const ChunkBuildState& state, VertexCornerMap& fans);

// Goes on with the preparation a budgeted rebuild put off (face-block references, edge keys
// and soft keys, in the order the rebuild takes them) until STOP is set, when every block never
// built has its plan. It reads the mesh and writes only STATE, never a block: the upload of the
// chunk's built blocks may run on another thread meanwhile. True while some is left.
bool continue_chunk_preparation(MeshChunk& chunk, ChunkBuildState& state, const MeshBuildOptions& options,
                                const std::atomic<bool>& stop, SceneSyncStats& stats);

// Brings the chunk up to date with its mesh (see the file comment). `material_changes` holds a
// byte per material id (may be empty); `deadline_ms` is steady-clock milliseconds, 0 none.
void rebuild_chunk(MeshChunk& chunk, ChunkBuildState& state, const MeshBuildOptions& options,
                   const std::vector<std::uint8_t>& material_changes, double deadline_ms,
                   SceneSyncStats& stats);

}  // namespace zelkor::gpu
