// Incremental build of the spatial index: chunks whose block hash and dependency blocks are
// unchanged are shared with the previous index, the others are built (inline below four jobs,
// else in parallel or, on a registered worker, serially with safe points); then the four
// top-level trees over the chunk boxes. Cost: proportional to the changed blocks.
#include "core/spatial/spatial_index.h"

#include <algorithm>
#include <cstring>

#include "core/foundation/background.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// A dependency block flagged as changed (numbers past the flags do not count).
bool any_flagged(const std::vector<std::uint32_t>& blocks, const std::vector<std::uint8_t>& flags) {
    for (std::uint32_t d : blocks) {
        if (d < flags.size() && flags[d] != 0) return true;
    }
    return false;
}

template <class Chunk>
bool reusable(const std::vector<std::shared_ptr<const Chunk>>* old, std::uint32_t b,
              std::uint64_t hash, const std::vector<std::uint8_t>& he_flags,
              const std::vector<std::uint8_t>& v_flags) {
    if (old == nullptr || b >= old->size() || (*old)[b] == nullptr) return false;
    const Chunk& c = *(*old)[b];
    return c.block_hash == hash && !any_flagged(c.half_edge_blocks, he_flags) &&
           !any_flagged(c.vertex_blocks, v_flags);
}

// The chunk of the block in the previous index, or null.
template <class Chunk>
const Chunk* replaced_chunk(const std::vector<std::shared_ptr<const Chunk>>* old, std::uint32_t b) {
    return old != nullptr && b < old->size() ? (*old)[b].get() : nullptr;
}

void build_one_job(const ChunkJob& job, const Mesh& mesh, const MeshBlockHashes& hashes,
                   const MeshSpatialIndex* previous, MeshSpatialIndex& index) {
    switch (job.kind) {
        case 0:
            index.vertex_chunks[job.block] =
                build_vertex_chunk(mesh, job.block, hashes.vertices[job.block]);
            break;
        case 1:
            index.edge_chunks[job.block] = build_edge_chunk(
                mesh, job.block, hashes.edges[job.block],
                replaced_chunk(previous ? &previous->edge_chunks : nullptr, job.block));
            break;
        default:
            index.face_chunks[job.block] = build_face_chunk(
                mesh, job.block, hashes.faces[job.block],
                replaced_chunk(previous ? &previous->face_chunks : nullptr, job.block));
            break;
    }
}

// The same bytes in both lists.
template <class T>
bool same_index_items(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Boxes and chunk numbers of the non-empty chunk boxes, then the tree over them (a copy of
// the previous tree when its boxes and numbers are the same).
template <class Chunk, class BoxOf>
void tree_over_chunks(const std::vector<std::shared_ptr<const Chunk>>& chunks, BoxOf box_of,
                      std::vector<Aabb>& boxes, std::vector<std::uint32_t>& numbers, Bvh& tree,
                      const std::vector<Aabb>* previous_boxes,
                      const std::vector<std::uint32_t>* previous_numbers, const Bvh* previous) {
    boxes.clear();
    numbers.clear();
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        if (chunks[c] == nullptr) continue;
        const Aabb& box = box_of(*chunks[c]);
        if (box.is_empty()) continue;
        boxes.push_back(box);
        numbers.push_back(static_cast<std::uint32_t>(c));
    }
    if (previous != nullptr && same_index_items(boxes, *previous_boxes) &&
        same_index_items(numbers, *previous_numbers)) {
        tree = *previous;
        return;
    }
    bvh_build(tree, boxes.data(), static_cast<std::uint32_t>(boxes.size()));
}

}  // namespace

std::vector<std::uint8_t> block_change_flags(const std::vector<std::uint64_t>& new_hashes,
                                             const std::vector<std::uint64_t>* old_hashes) {
    const std::size_t old_n = old_hashes != nullptr ? old_hashes->size() : 0;
    std::vector<std::uint8_t> flags(std::max(new_hashes.size(), old_n), 1);
    if (old_hashes == nullptr) return flags;
    const std::size_t both = std::min(new_hashes.size(), old_n);
    for (std::size_t b = 0; b < both; ++b) flags[b] = new_hashes[b] != (*old_hashes)[b] ? 1 : 0;
    return flags;
}

void build_chunk_jobs(const std::vector<ChunkJob>& jobs, const Mesh& mesh,
                      const MeshBlockHashes& hashes, const MeshSpatialIndex* previous,
                      MeshSpatialIndex& index) {
    if (background::is_worker()) {
        for (const ChunkJob& job : jobs) {
            background::checkpoint();
            build_one_job(job, mesh, hashes, previous, index);
        }
        return;
    }
    parallel_for_each(jobs.begin(), jobs.end(), [&](const ChunkJob& job) {
        build_one_job(job, mesh, hashes, previous, index);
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

    const auto he_flags = block_change_flags(
        hashes.half_edges, previous != nullptr ? &previous->half_edge_hashes : nullptr);
    const auto v_flags = block_change_flags(
        hashes.vertices, previous != nullptr ? &previous->vertex_hashes : nullptr);

    index->vertex_chunks.resize(hashes.vertices.size());
    index->edge_chunks.resize(hashes.edges.size());
    index->face_chunks.resize(hashes.faces.size());

    std::vector<ChunkJob> jobs;
    for (std::uint32_t b = 0; b < hashes.vertices.size(); ++b) {
        if (previous != nullptr && b < previous->vertex_chunks.size() &&
            previous->vertex_chunks[b] != nullptr &&
            previous->vertex_chunks[b]->block_hash == hashes.vertices[b]) {
            index->vertex_chunks[b] = previous->vertex_chunks[b];
        } else {
            jobs.push_back(ChunkJob{0, b});
        }
    }
    const auto* old_edges = previous != nullptr ? &previous->edge_chunks : nullptr;
    for (std::uint32_t b = 0; b < hashes.edges.size(); ++b) {
        if (reusable(old_edges, b, hashes.edges[b], he_flags, v_flags)) {
            index->edge_chunks[b] = (*old_edges)[b];
        } else {
            jobs.push_back(ChunkJob{1, b});
        }
    }
    const auto* old_faces = previous != nullptr ? &previous->face_chunks : nullptr;
    for (std::uint32_t b = 0; b < hashes.faces.size(); ++b) {
        if (reusable(old_faces, b, hashes.faces[b], he_flags, v_flags)) {
            index->face_chunks[b] = (*old_faces)[b];
        } else {
            jobs.push_back(ChunkJob{2, b});
        }
    }

    if (jobs.size() < 4) {
        for (const ChunkJob& job : jobs) build_one_job(job, mesh, hashes, previous, *index);
    } else {
        build_chunk_jobs(jobs, mesh, hashes, previous, *index);
    }
    index->chunks_built = jobs.size();
    index->rebuild_chunk_trees(previous);
    return index;
}

void MeshSpatialIndex::rebuild_chunk_trees(const MeshSpatialIndex* previous) {
    const MeshSpatialIndex* p = previous;
    tree_over_chunks(
        vertex_chunks, [](const VertexChunk& c) -> const Aabb& { return c.box; }, vertex_tree_boxes,
        vertex_tree_chunks, vertex_tree, p ? &p->vertex_tree_boxes : nullptr,
        p ? &p->vertex_tree_chunks : nullptr, p ? &p->vertex_tree : nullptr);
    tree_over_chunks(
        edge_chunks, [](const EdgeChunk& c) -> const Aabb& { return c.box; }, edge_tree_boxes,
        edge_tree_chunks, edge_tree, p ? &p->edge_tree_boxes : nullptr,
        p ? &p->edge_tree_chunks : nullptr, p ? &p->edge_tree : nullptr);
    tree_over_chunks(
        face_chunks, [](const FaceChunk& c) -> const Aabb& { return c.box_a; }, face_tree_a_boxes,
        face_tree_a_chunks, face_tree_a, p ? &p->face_tree_a_boxes : nullptr,
        p ? &p->face_tree_a_chunks : nullptr, p ? &p->face_tree_a : nullptr);
    tree_over_chunks(
        face_chunks, [](const FaceChunk& c) -> const Aabb& { return c.box_b; }, face_tree_b_boxes,
        face_tree_b_chunks, face_tree_b, p ? &p->face_tree_b_boxes : nullptr,
        p ? &p->face_tree_b_chunks : nullptr, p ? &p->face_tree_b : nullptr);
    max_plane_deviation = 0.0f;
    for (const auto& c : face_chunks) {
        if (c != nullptr) max_plane_deviation = std::max(max_plane_deviation, c->plane_deviation);
    }
}

}  // namespace zelkor
