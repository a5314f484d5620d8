// Incremental build of the spatial index: chunks whose block hash and dependency blocks are
// unchanged are shared with the previous index, the others are built (inline below four jobs,
// else in parallel or, on a registered worker, serially with safe points) and put into copies
// of the paths of the chunk trees above them. The chunks that read a changed block are found
// through the trees' read-block ranges; one that read a changed vertex block is shared when it
// read only alive vertices and none of those that moved or died (told by the previous index's
// vertex chunks). The changed blocks come from the persistent hash lists, which share what did
// not change. Cost: the changed blocks times the trees' depth.
#include "core/spatial/spatial_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/foundation/background.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Some dependency block is in the ascending list of changed blocks (other than `except`).
bool any_changed(const std::vector<std::uint32_t>& blocks,
                 const std::vector<std::uint32_t>& changed,
                 std::uint32_t except = ~std::uint32_t{0}) {
    for (std::uint32_t d : blocks) {
        if (d != except && std::binary_search(changed.begin(), changed.end(), d)) return true;
    }
    return false;
}

// The chunk of the block in the previous index, or null.
template <class Tree>
auto replaced_chunk(const Tree* old, std::uint32_t b) {
    return old != nullptr ? (*old)[b].get() : nullptr;
}

std::shared_ptr<const void> build_one_job(const ChunkJob& job, const Mesh& mesh,
                                          const MeshBlockHashes& hashes,
                                          const MeshSpatialIndex* previous) {
    switch (job.kind) {
        case 0:
            return build_vertex_chunk(mesh, job.block, hashes.vertices[job.block]);
        case 1:
            return build_edge_chunk(
                mesh, job.block, hashes.edges[job.block],
                replaced_chunk(previous ? &previous->edge_chunks : nullptr, job.block));
        default:
            return build_face_chunk(
                mesh, job.block, hashes.faces[job.block],
                replaced_chunk(previous ? &previous->face_chunks : nullptr, job.block));
    }
}

// The blocks below the new count whose own hash is new or differs from the previous index's.
std::vector<std::uint32_t> blocks_with_new_hashes(const BlockHashList& hashes,
                                                  const BlockHashList* old) {
    std::vector<std::uint32_t> out = hashes.blocks_differing_from(old);
    out.erase(std::lower_bound(out.begin(), out.end(), hashes.size()), out.end());
    return out;
}

// The vertices of the changed vertex blocks as the previous index held them that are no longer
// so: those of its vertex chunks (the alive vertices) that are dead, gone or elsewhere now,
// each with the position it had. A chunk that read only alive vertices read them as they stood
// in the previous index (it was built from them, or shared because none of them had changed),
// so it is out of date through its vertex blocks only when it read one of these. A vertex
// block the previous index has no chunk for, or more moved vertices than are worth looking
// for, leave every chunk that read a changed block to be rebuilt.
struct MovedVertices {
    bool known = false;
    std::vector<std::uint32_t> ids;  // ascending
    std::vector<Vec3> positions;     // as the previous index held them
};

constexpr std::size_t kMovedVerticesLooked = 64;

// The elements of a block, as the chunks and the block hashes count them.
constexpr std::uint32_t kBlockSize = 1024;

bool same_position(Vec3 a, Vec3 b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

MovedVertices moved_vertices(const Mesh& mesh, const MeshSpatialIndex& previous,
                             const std::vector<std::uint32_t>& v_changed) {
    MovedVertices out;
    const auto& vs = mesh.vertices();
    for (const std::uint32_t b : v_changed) {
        const MeshSpatialIndex::VertexChunk* chunk =
            b < previous.vertex_chunks.size() ? previous.vertex_chunks[b].get() : nullptr;
        if (chunk == nullptr) return out;
        for (std::size_t i = 0; i < chunk->vertex_ids.size(); ++i) {
            const std::uint32_t v = chunk->vertex_ids[i];
            if (v < vs.size() && vs[v].alive && same_position(vs[v].position(), chunk->positions[i])) {
                continue;
            }
            if (out.ids.size() == kMovedVerticesLooked) return out;
            out.ids.push_back(v);
            out.positions.push_back(chunk->positions[i]);
        }
    }
    out.known = true;
    return out;
}

// The previous index's last half-edge block when it changed only by records appended after
// the previous count (the records below it hash as they did), else none: a chunk that read
// only ids below the count it was built at read nothing that changed in it.
std::uint32_t half_edge_block_only_grown(const Mesh& mesh, const MeshSpatialIndex& previous,
                                         const std::vector<std::uint32_t>& he_changed) {
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    const std::uint64_t old_count = previous.half_edge_count;
    const auto& hs = mesh.half_edges();
    if (old_count == 0 || hs.size() < old_count) return kNone;
    const auto b = static_cast<std::uint32_t>((old_count - 1) / kBlockSize);
    if (b >= previous.half_edge_hashes.size() ||
        !std::binary_search(he_changed.begin(), he_changed.end(), b)) {
        return kNone;
    }
    const std::uint64_t from = std::uint64_t(b) * kBlockSize;
    const std::uint64_t hash = hash_block_bytes(hs.data() + from, (old_count - from) * sizeof(HalfEdge));
    return hash == previous.half_edge_hashes[b] ? b : kNone;
}

// Whether the chunk read a moved vertex: a face chunk lists the ids it read; an edge chunk
// keeps the end positions, and one that read a moved vertex holds that vertex's old position
// (a vertex elsewhere at the same spot only makes the chunk look stale).
bool reads_moved(const MeshSpatialIndex::FaceChunk& c, const MovedVertices& moved) {
    for (const std::uint32_t v : c.ring_vertex_ids) {
        if (std::binary_search(moved.ids.begin(), moved.ids.end(), v)) return true;
    }
    return false;
}

bool reads_moved(const MeshSpatialIndex::EdgeChunk& c, const MovedVertices& moved) {
    for (std::size_t i = 0; i < moved.ids.size(); ++i) {
        if (!std::binary_search(c.vertex_blocks.begin(), c.vertex_blocks.end(),
                                moved.ids[i] / kBlockSize)) {
            continue;
        }
        const Vec3 p = moved.positions[i];
        for (std::size_t j = 0; j < c.edge_ids.size(); ++j) {
            if (same_position(c.first_endpoints[j], p) || same_position(c.second_endpoints[j], p)) {
                return true;
            }
        }
    }
    return false;
}

// The blocks to rebuild of a kind whose chunks read half-edge and vertex blocks: those whose
// own hash changed, those of the previous index that read a changed half-edge block, and
// those that read a changed vertex block and in it a moved vertex (or a dead or missing one).
// The tree's summaries keep the walk to the entries whose read ranges meet a changed block.
template <class Tree>
std::vector<std::uint32_t> reader_blocks_to_rebuild(const Tree* old, std::vector<std::uint32_t> own,
                                             std::uint64_t count,
                                             const std::vector<std::uint32_t>& he_changed,
                                             const std::vector<std::uint32_t>& v_changed,
                                             const MovedVertices& moved,
                                             std::uint32_t he_grown) {
    if (old != nullptr && (!he_changed.empty() || !v_changed.empty())) {
        old->walk(
            [&](const auto& s) {
                return s.half_edge_blocks.meets(he_changed) || s.vertex_blocks.meets(v_changed);
            },
            [&](std::uint32_t b, const auto& chunk) {
                if (b >= count) return;
                if (any_changed(chunk.half_edge_blocks, he_changed,
                                chunk.read_valid_half_edges ? he_grown : ~std::uint32_t{0}) ||
                    (any_changed(chunk.vertex_blocks, v_changed) &&
                     (!moved.known || !chunk.read_alive_vertices || reads_moved(chunk, moved)))) {
                    own.push_back(b);
                }
            });
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
    }
    return own;
}

// The new tree of one kind: the previous one (or none) with the built chunks of that kind
// (jobs[first, last), ascending blocks) put in and the slots from `count` on dropped.
template <class Tree>
Tree chunk_tree_with_built(const Tree* old, std::uint64_t count, const std::vector<ChunkJob>& jobs,
                     const std::vector<std::shared_ptr<const void>>& built, std::size_t first,
                     std::size_t last) {
    using Chunk = typename Tree::ChunkPtr::element_type;
    std::vector<typename Tree::Change> changes;
    changes.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        changes.emplace_back(jobs[i].block, std::static_pointer_cast<Chunk>(built[i]));
    }
    return (old != nullptr ? *old : Tree{}).with_changes(count, changes);
}

void expand_by_nonempty_box(Aabb& box, const Aabb& other) {
    if (!other.is_empty()) box.expand(other);
}

}  // namespace

bool MeshSpatialIndex::BlockRange::meets(const std::vector<std::uint32_t>& ascending) const {
    if (lo > hi) return false;
    const auto it = std::lower_bound(ascending.begin(), ascending.end(), lo);
    return it != ascending.end() && *it <= hi;
}

MeshSpatialIndex::VertexSummary MeshSpatialIndex::VertexSummary::of(const MeshSpatialIndex::VertexChunk& c) {
    return VertexSummary{c.box};
}

void MeshSpatialIndex::VertexSummary::merge(const VertexSummary& o) {
    expand_by_nonempty_box(box, o.box);
}

MeshSpatialIndex::EdgeSummary MeshSpatialIndex::EdgeSummary::of(const MeshSpatialIndex::EdgeChunk& c) {
    EdgeSummary s;
    s.box = c.box;
    s.half_edge_blocks.take(c.half_edge_blocks);
    s.vertex_blocks.take(c.vertex_blocks);
    return s;
}

void MeshSpatialIndex::EdgeSummary::merge(const EdgeSummary& o) {
    expand_by_nonempty_box(box, o.box);
    half_edge_blocks.merge(o.half_edge_blocks);
    vertex_blocks.merge(o.vertex_blocks);
}

MeshSpatialIndex::FaceSummary MeshSpatialIndex::FaceSummary::of(const MeshSpatialIndex::FaceChunk& c) {
    FaceSummary s;
    s.box_a = c.box_a;
    s.box_b = c.box_b;
    s.half_edge_blocks.take(c.half_edge_blocks);
    s.vertex_blocks.take(c.vertex_blocks);
    s.plane_deviation = c.plane_deviation;
    s.unboxed_faces = c.unboxed_faces.size();
    return s;
}

void MeshSpatialIndex::FaceSummary::merge(const FaceSummary& o) {
    expand_by_nonempty_box(box_a, o.box_a);
    expand_by_nonempty_box(box_b, o.box_b);
    half_edge_blocks.merge(o.half_edge_blocks);
    vertex_blocks.merge(o.vertex_blocks);
    plane_deviation = std::max(plane_deviation, o.plane_deviation);
    unboxed_faces += o.unboxed_faces;
}

void build_chunk_jobs(const std::vector<ChunkJob>& jobs, const Mesh& mesh,
                      const MeshBlockHashes& hashes, const MeshSpatialIndex* previous,
                      std::vector<std::shared_ptr<const void>>& built) {
    built.resize(jobs.size());
    if (background::is_worker()) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            background::checkpoint();
            built[i] = build_one_job(jobs[i], mesh, hashes, previous);
        }
        return;
    }
    // Face chunks, the costliest to build, come last in the list: taken from the end, they
    // start first and do not leave one thread finishing them after the others are done.
    parallel_for_each(jobs.rbegin(), jobs.rend(), [&](const ChunkJob& job) {
        built[static_cast<std::size_t>(&job - jobs.data())] =
            build_one_job(job, mesh, hashes, previous);
    });
}

std::shared_ptr<MeshSpatialIndex> build_spatial_index(const Mesh& mesh,
                                                      const MeshSpatialIndex* previous,
                                                      const MeshBlockHashes& hashes) {
    auto index = std::make_shared<MeshSpatialIndex>();
    index->vertex_hashes = hashes.vertices;
    index->half_edge_hashes = hashes.half_edges;
    index->edge_hashes = hashes.edges;
    index->face_hashes = hashes.faces;
    index->vertex_count = hashes.vertex_count;
    index->half_edge_count = hashes.half_edge_count;
    index->edge_count = hashes.edge_count;
    index->face_count = hashes.face_count;

    const MeshSpatialIndex* p = previous;
    // Changed half-edge and vertex blocks, those that are gone included (chunks that read
    // them must be rebuilt); only needed to find the dependents of a previous index.
    std::vector<std::uint32_t> he_changed;
    std::vector<std::uint32_t> v_changed;
    MovedVertices moved;
    std::uint32_t he_grown = ~std::uint32_t{0};
    if (p != nullptr) {
        he_changed = hashes.half_edges.blocks_differing_from(&p->half_edge_hashes);
        v_changed = hashes.vertices.blocks_differing_from(&p->vertex_hashes);
        moved = moved_vertices(mesh, *p, v_changed);
        he_grown = half_edge_block_only_grown(mesh, *p, he_changed);
    }

    // Jobs by kind, each kind's blocks ascending: the built chunks go into the trees in order.
    std::vector<ChunkJob> jobs;
    for (std::uint32_t b : blocks_with_new_hashes(hashes.vertices, p ? &p->vertex_hashes : nullptr)) {
        jobs.push_back(ChunkJob{0, b});
    }
    const std::size_t edges_from = jobs.size();
    for (std::uint32_t b : reader_blocks_to_rebuild(p ? &p->edge_chunks : nullptr,
                                             blocks_with_new_hashes(hashes.edges, p ? &p->edge_hashes : nullptr),
                                             hashes.edges.size(), he_changed, v_changed, moved,
                                             he_grown)) {
        jobs.push_back(ChunkJob{1, b});
    }
    const std::size_t faces_from = jobs.size();
    for (std::uint32_t b : reader_blocks_to_rebuild(p ? &p->face_chunks : nullptr,
                                             blocks_with_new_hashes(hashes.faces, p ? &p->face_hashes : nullptr),
                                             hashes.faces.size(), he_changed, v_changed, moved,
                                             he_grown)) {
        jobs.push_back(ChunkJob{2, b});
    }

    std::vector<std::shared_ptr<const void>> built(jobs.size());
    if (jobs.size() < 4) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            built[i] = build_one_job(jobs[i], mesh, hashes, previous);
        }
    } else {
        build_chunk_jobs(jobs, mesh, hashes, previous, built);
    }
    index->chunks_built = jobs.size();
    index->vertex_chunks = chunk_tree_with_built(p ? &p->vertex_chunks : nullptr, hashes.vertices.size(),
                                           jobs, built, 0, edges_from);
    index->edge_chunks = chunk_tree_with_built(p ? &p->edge_chunks : nullptr, hashes.edges.size(), jobs,
                                         built, edges_from, faces_from);
    index->face_chunks = chunk_tree_with_built(p ? &p->face_chunks : nullptr, hashes.faces.size(), jobs,
                                         built, faces_from, jobs.size());
    index->max_plane_deviation = index->face_chunks.summary().plane_deviation;
    return index;
}

}  // namespace zelkor
