// Edge chunks: the edges [2048 k, 2048 k + 2048) of a mesh as drawn segments (with side
// normals for the edge styles that need them) and hidden-edge segments, and the edge key
// records from which the soft-edge set and the coincident-edge table are kept. A chunk job
// runs either a face chunk or an edge chunk. Cost: linear in the chunk's edges.
#pragma once
#include <cstdint>
#include <vector>

#include "render/chunks/face_chunk_builder.h"
#include "render/chunks/gpu_records.h"

namespace zelkor::gpu {

// The side of an edge as the edge builder sees it.
struct FaceSide {
    bool shown = false;   // valid, alive, on a visible layer, visible flag set
    Vec3 normal;          // the face normal when shown
    bool hidden = false;  // alive on a visible layer with the visible flag cleared
    bool present = false;  // an alive face, whether shown, hidden or on a hidden layer
};
FaceSide face_normal_if_shown(const Mesh& mesh, std::uint32_t face);

// The entries of the coincident-edge table: a segment's position key leads to a chain of
// sides of the edges lying on that segment.
struct CoincidentEdges {
    const PositionKeyTable* keys = nullptr;
    const std::vector<AdjacencyEntry>* entries = nullptr;
};

// Appends the segments of edges [first, end) to the block's edge lists: drawn edges (with two
// adjacency records each when options.edge_adjacency is set) and, with hidden geometry
// shown, hidden edges. A visible edge is drawn when a face beside it is shown, or when no
// face lies on either side (loose linework, such as what an erase leaves of a rectangle); an
// edge whose faces are all hidden or on hidden layers is not. A side without a shown face
// borrows the normal of a coincident edge's side from the table.
void build_chunk_edges(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t first,
                       std::uint32_t end, ChunkBlock& block, const CoincidentEdges& table);

// One edge as recorded for the soft set and the coincident table.
struct EdgeKeyRecord {
    std::uint32_t edge = 0;
    std::uint8_t alive = 0;
    std::uint32_t vertex_a = 0xFFFFFFFFu;  // origin of the edge's half-edge
    std::uint32_t vertex_b = 0xFFFFFFFFu;  // origin of its twin
    std::uint64_t soft_key = 0;
    std::uint64_t segment_hash = 0;  // 0 when the record has no sides
    std::uint8_t side_count = 0;
    AdjacencyEntry sides[2];
    bool operator==(const EdgeKeyRecord&) const = default;
};
EdgeKeyRecord build_edge_key_record(const Mesh& mesh, const MeshBuildOptions& options,
                                    std::uint32_t edge);
// Rebuilds the records of edge chunk k: only the 64-edge groups whose touched byte is set,
// unless the whole chunk is to be rebuilt.
void build_edge_chunk_keys(const Mesh& mesh, const MeshBuildOptions& options, std::uint32_t k,
                           const std::vector<std::uint8_t>& edge_group_touched, bool whole_chunk,
                           std::vector<EdgeKeyRecord>& out);

// One unit of chunk work: face chunk or edge chunk `index`.
struct ChunkJob {
    bool edges = false;
    std::uint32_t index = 0;
};
// Everything a job reads and the per-chunk lists it writes (each job only its own entry).
struct ChunkJobContext {
    const Mesh* mesh = nullptr;
    const MeshBuildOptions* options = nullptr;
    FaceBuildParams params;
    const SmoothingContext* smoothing = nullptr;
    std::vector<ChunkBlock>* face_chunks = nullptr;
    std::vector<std::vector<std::int32_t>>* used_materials = nullptr;  // per face chunk
    std::vector<ChunkBlock>* edge_chunks = nullptr;
    CoincidentEdges coincident;
};
void run_chunk_job(const ChunkJobContext& context, const ChunkJob& job);

}  // namespace zelkor::gpu
