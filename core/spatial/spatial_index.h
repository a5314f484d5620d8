// MeshSpatialIndex: the chunked box index over the vertices, edges and faces of one Mesh. One
// chunk per 1,024-element block, each with its own Bvh (its nodes built as walks reach them); the
// chunks of each kind sit in a persistent tree (ChunkTree) whose entries carry the boxes and
// read blocks of the chunks below. After an edit only chunks whose block (or a block they read)
// changed are rebuilt and only the tree nodes above them copied; the rest are shared. Queries
// append in chunk order (within a chunk in its tree's order) and allocate only their output.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/caches.h"
#include "core/spatial/bvh.h"
#include "core/spatial/chunk_tree.h"

namespace zelkor {

class Mesh;

// A ray candidate: entry parameter into the face's padded box (may be negative), face id.
struct FaceRayCandidate {
    float t0 = 0.0f;
    std::uint32_t face = 0;
};

// One corner of one face: key = (face id << 24) | ring position.
struct FaceCorner {
    std::uint64_t key = 0;
    std::uint32_t face = 0;
    Vec3 position;
};

// A half-space n . p <= d.
struct QueryPlane {
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float d = 0.0f;
};

// A snap target of the index. Kinds: 0 vertex (id = vertex), 1 edge midpoint (id = edge),
// 2 face centroid and 3 regular-face centre (id = face, point = the chunk's centroid).
struct SnapPoint {
    std::uint8_t kind = 0;
    std::uint32_t id = 0;
    Vec3 point;
};

// A pickable edge as its chunk stores it.
struct EdgeSegment {
    std::uint32_t edge = 0;
    Vec3 first;
    Vec3 second;
};

// A face with a usable plane: its stored normal (not normalised) and its ring positions
// inside the chunk (valid while the caller holds the index).
struct PlaneFace {
    std::uint32_t face = 0;
    Vec3 normal;
    const Vec3* ring = nullptr;
    std::uint32_t ring_length = 0;
};

// A segment candidate of the snapping engine; a segment of the engine's own list has its
// list position with kEngineSegmentKeyBit set as its key.
struct SegmentCandidate {
    std::uint64_t key = 0;
    Vec3 first;
    Vec3 second;
};
inline constexpr std::uint64_t kEngineSegmentKeyBit = std::uint64_t(1) << 60;

// True when the box lies wholly outside at least one plane of the list.
bool box_outside_planes(const Aabb& box, const QueryPlane* planes, std::uint32_t count);

class MeshSpatialIndex {
  public:
    struct VertexChunk {
        std::uint64_t block_hash = 0;
        std::vector<std::uint32_t> vertex_ids;  // alive vertices, ascending
        std::vector<Vec3> positions;
        LazyBvh tree;  // over the point boxes; item i is vertex_ids[i]
        Aabb box;
        // The box of each run of kScanRun points in list order (the last run may be
        // shorter): a question that wants the vertices as a set, or that a scan may answer,
        // tests these and then only the points of the runs it meets, without the hierarchy.
        std::vector<Aabb> run_boxes;
    };
    static constexpr std::uint32_t kScanRun = 64;

    struct EdgeChunk {
        std::uint64_t block_hash = 0;
        std::vector<std::uint32_t> half_edge_blocks;  // dependencies, ascending, unique
        std::vector<std::uint32_t> vertex_blocks;
        std::vector<std::uint32_t> edge_ids;
        std::vector<Vec3> first_endpoints;
        std::vector<Vec3> second_endpoints;
        std::vector<std::uint8_t> pickable;  // 0 for a seam edge
        LazyBvh tree;                        // over the padded segment boxes
        Aabb box;
        std::vector<Aabb> run_boxes;  // of the padded segment boxes, as for a vertex chunk
        // 1 when every end vertex read was a valid id of an alive vertex: such a chunk only
        // changes with its vertex blocks when one of the vertices it read moved or died.
        std::uint8_t read_alive_vertices = 1;
        // 1 when every half-edge id read (but -1) was below the count: appending half-edges
        // then leaves what the chunk read as it was.
        std::uint8_t read_valid_half_edges = 1;
    };

    struct FaceChunk {
        std::uint64_t block_hash = 0;
        std::vector<std::uint32_t> half_edge_blocks;
        std::vector<std::uint32_t> vertex_blocks;
        std::vector<std::uint32_t> face_ids;
        std::vector<std::uint32_t> ring_offsets;  // faces + 1 entries
        std::vector<std::uint32_t> ring_vertex_ids;
        std::vector<Vec3> ring_positions;  // (0, 0, 0) for an invalid id
        std::vector<Vec3> centroids;
        std::vector<Vec3> normals;  // as stored in the face records
        std::vector<std::uint8_t> has_plane;
        std::vector<std::uint8_t> regular;
        std::vector<std::uint32_t> boxed_faces;  // tree item i is local face boxed_faces[i]
        LazyBvh tree;
        std::vector<std::uint32_t> unboxed_faces;
        float plane_deviation = 0.0f;
        std::uint8_t rings_valid = 1;  // every ring vertex id below the vertex count
        std::uint8_t read_alive_vertices = 1;  // and every ring vertex alive (as for an edge chunk)
        std::uint8_t read_valid_half_edges = 1;  // as for an edge chunk
        Aabb box_a;
        Aabb box_b;
    };

    // The range of block numbers a set of chunks read (empty: lo above hi).
    struct BlockRange {
        std::uint32_t lo = ~std::uint32_t{0};
        std::uint32_t hi = 0;
        // Widened to the first and last of an ascending list.
        void take(const std::vector<std::uint32_t>& ascending) {
            if (ascending.empty()) return;
            lo = std::min(lo, ascending.front());
            hi = std::max(hi, ascending.back());
        }
        void merge(const BlockRange& o) {
            lo = std::min(lo, o.lo);
            hi = std::max(hi, o.hi);
        }
        // Some block of the ascending list lies in the range.
        bool meets(const std::vector<std::uint32_t>& ascending) const;
    };

    // What the chunk trees keep per entry of the chunks below it.
    struct VertexSummary {
        Aabb box;
        static VertexSummary of(const VertexChunk& c);
        void merge(const VertexSummary& o);
    };
    struct EdgeSummary {
        Aabb box;
        BlockRange half_edge_blocks;
        BlockRange vertex_blocks;
        static EdgeSummary of(const EdgeChunk& c);
        void merge(const EdgeSummary& o);
    };
    struct FaceSummary {
        Aabb box_a;
        Aabb box_b;
        BlockRange half_edge_blocks;
        BlockRange vertex_blocks;
        float plane_deviation = 0.0f;
        std::uint64_t unboxed_faces = 0;
        static FaceSummary of(const FaceChunk& c);
        void merge(const FaceSummary& o);
    };
    using VertexChunks = ChunkTree<VertexChunk, VertexSummary>;
    using EdgeChunks = ChunkTree<EdgeChunk, EdgeSummary>;
    using FaceChunks = ChunkTree<FaceChunk, FaceSummary>;

    // The block hashes the index was built for (shared with the mesh's).
    BlockHashList vertex_hashes;
    BlockHashList half_edge_hashes;
    BlockHashList edge_hashes;
    BlockHashList face_hashes;
    std::uint64_t vertex_count = 0;
    std::uint64_t half_edge_count = 0;
    std::uint64_t edge_count = 0;
    std::uint64_t face_count = 0;
    // One slot per block; walks over them skip entries by their summaries' boxes.
    VertexChunks vertex_chunks;
    EdgeChunks edge_chunks;
    FaceChunks face_chunks;
    float max_plane_deviation = 0.0f;
    std::uint64_t chunks_built = 0;
    std::vector<std::uint32_t> vertex_face_count_table;
    std::uint8_t vertex_face_counts_ready = 0;

    // The face ids of the faces without a box (fewer than three corners or none readable),
    // appended in chunk order; only the chunks that hold some are visited.
    void unboxed_face_ids(std::vector<std::uint32_t>& out) const;

    // ---- queries (spatial_queries.cpp); each appends and never clears ----
    void edges_in_box(const Aabb& box, std::vector<std::uint32_t>& out) const;
    // The edges edges_in_box gives, ascending without repeats (appended): a chunk whose
    // hierarchy no walk has prepared is answered by testing its edges in turn, its first few
    // times, instead of opening its nodes.
    void edges_in_box_ascending(const Aabb& box, std::vector<std::uint32_t>& out) const;
    void faces_in_box(const Aabb& box, std::vector<std::uint32_t>& out) const;
    void faces_on_ray(Vec3 origin, Vec3 direction, float t_max,
                      std::vector<FaceRayCandidate>& out) const;
    void faces_at_vertex(std::uint32_t vertex, Vec3 position,
                         std::vector<std::uint32_t>& out) const;
    // The faces faces_at_vertex gives for the vertex at the position the index holds for it,
    // ascending without repeats (appended); at another position at least those. A chunk whose
    // hierarchy no walk has prepared is answered by reading its rings, its first few times,
    // instead of opening its nodes.
    void faces_at_vertex_ascending(std::uint32_t vertex, Vec3 position,
                                   std::vector<std::uint32_t>& out) const;
    void face_corners_in_box(const Aabb& box, std::vector<FaceCorner>& out) const;
    void face_corners_in_planes(const QueryPlane* planes, std::uint32_t count,
                                std::vector<FaceCorner>& out) const;
    // Snap targets (snap_queries.cpp): vertices, pickable edge midpoints and face centroids
    // (kind 3 after kind 2 for a regular face) inside the box, inclusive.
    void snap_points_in_box(const Aabb& box, std::vector<SnapPoint>& out) const;
    // The vertices (kind 0) snap_points_in_box gives, ascending (appended), for a caller that
    // wants the set: each chunk reached is answered from its run boxes and the points of the
    // runs they meet, so no hierarchy is prepared or opened.
    void vertices_in_box_ascending(const Aabb& box, std::vector<std::uint32_t>& out) const;
    // Pickable edge midpoints and regular face centres inside every plane of the list.
    void snap_points_in_planes(const QueryPlane* planes, std::uint32_t count,
                               std::vector<SnapPoint>& out) const;
    // Pickable edges whose padded segment box overlaps the box.
    void pickable_edges_in_box(const Aabb& box, std::vector<EdgeSegment>& out) const;
    // Faces with a usable plane in the leaves reached by the box grown by the reach, the
    // plane deviation and a tolerance scaled with the coordinates.
    void plane_faces_near_box(const Aabb& box, float reach, std::vector<PlaneFace>& out) const;
    bool face_bounds(Aabb& out) const;
    Aabb bounds() const;
    // Filled on the first call without a lock: only the thread owning the document asks.
    const std::vector<std::uint32_t>& vertex_face_counts();
};

// The engine's segments (a Bvh over their unpadded point boxes) whose box overlaps the query
// box, keyed by list position with kEngineSegmentKeyBit set; traversal order.
void segments_in_box(const Bvh& tree, const Aabb& box,
                     const std::vector<std::pair<Vec3, Vec3>>& segments,
                     std::vector<SegmentCandidate>& out);
// The centre of the circle through the first, middle and last points; false (centre left
// alone) for fewer than three points, collinear points or a centre 1e4 or more away.
bool three_point_circle_center(const std::vector<Vec3>& points, Vec3& centre);

// Builds a new index from the mesh, sharing every chunk of `previous` whose block and
// dependency blocks are unchanged. On a registered worker a cancellation propagates and
// nothing of the mesh changes.
std::shared_ptr<MeshSpatialIndex> build_spatial_index(const Mesh& mesh,
                                                      const MeshSpatialIndex* previous,
                                                      const MeshBlockHashes& hashes);

// A chunk job: kind 0 vertex, 1 edge, 2 face; block number.
struct ChunkJob {
    std::uint8_t kind = 0;
    std::uint32_t block = 0;
};
// Builds the jobs' chunks, job i's into built[i] (sized to the jobs): serially with a safe
// point before each job on a registered worker, else as one parallel for-each. `previous`
// (may be null) is the index the new one replaces.
void build_chunk_jobs(const std::vector<ChunkJob>& jobs, const Mesh& mesh,
                      const MeshBlockHashes& hashes, const MeshSpatialIndex* previous,
                      std::vector<std::shared_ptr<const void>>& built);

// ---- chunk builders (spatial_chunks.cpp) ----
std::shared_ptr<MeshSpatialIndex::VertexChunk> build_vertex_chunk(const Mesh& mesh,
                                                                  std::uint32_t block,
                                                                  std::uint64_t hash);
// `replaced`, when given, is the chunk of the same block that the new one replaces: its tree
// is taken over when the new item boxes are the same.
std::shared_ptr<MeshSpatialIndex::EdgeChunk> build_edge_chunk(
    const Mesh& mesh, std::uint32_t block, std::uint64_t hash,
    const MeshSpatialIndex::EdgeChunk* replaced = nullptr);
std::shared_ptr<MeshSpatialIndex::FaceChunk> build_face_chunk(
    const Mesh& mesh, std::uint32_t block, std::uint64_t hash,
    const MeshSpatialIndex::FaceChunk* replaced = nullptr);
inline constexpr float kSegmentPad = 0.001f;
// Per axis the smaller and larger coordinate, lowered and raised by 0.001. Inline: the edge
// queries that test a chunk's edges in turn make one per edge.
inline Aabb padded_segment_box(Vec3 a, Vec3 b) {
    Aabb box;
    box.min = {std::min(a.x, b.x) - kSegmentPad, std::min(a.y, b.y) - kSegmentPad,
               std::min(a.z, b.z) - kSegmentPad};
    box.max = {std::max(a.x, b.x) + kSegmentPad, std::max(a.y, b.y) + kSegmentPad,
               std::max(a.z, b.z) + kSegmentPad};
    return box;
}
// boxes_overlap(query, padded_segment_box(a, b)), one axis at a time: most of a chunk's edges
// lie off the query along the first axis tested, and their other sides are not worked out.
inline bool overlaps_padded_segment(const Aabb& query, Vec3 a, Vec3 b) {
    return query.max.x >= std::min(a.x, b.x) - kSegmentPad &&
           std::max(a.x, b.x) + kSegmentPad >= query.min.x &&
           query.max.y >= std::min(a.y, b.y) - kSegmentPad &&
           std::max(a.y, b.y) + kSegmentPad >= query.min.y &&
           query.max.z >= std::min(a.z, b.z) - kSegmentPad &&
           std::max(a.z, b.z) + kSegmentPad >= query.min.z;
}
// Sorts ascending, drops repeats and shrinks the capacity.
void sort_unique_ids(std::vector<std::uint32_t>& ids);
// A closed ring of more than four points that is a near-regular polygon; writes its centre.
bool is_regular_polygon(const Vec3* points, std::uint32_t count, Vec3& centre);

}  // namespace zelkor
