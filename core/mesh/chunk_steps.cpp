// Chunk steps of the bulk scans, the edge vertex keys and the visible-face listing. Every
// step costs O(items of its range) plus the rings it walks; flags that several chunks may
// raise together are stored through atomic references.
#include "core/mesh/chunk_steps.h"

#include <algorithm>
#include <atomic>

#include "core/mesh/parallel_ranges.h"

namespace zelkor {

namespace {

// Raises a flag byte that other chunks may raise at the same moment.
inline void raise_flag(std::vector<std::uint8_t>& flags, std::uint64_t i) {
    // Chunks that meet on one byte all store the same 1, so relaxed order is enough. The store is
    // atomic because two plain writes to one byte from different threads would be a data race.
    // Code that reads the flags must run after the chunks have finished.
    std::atomic_ref<std::uint8_t>(flags[i]).store(1, std::memory_order_relaxed);
}

// Corner count of a face ring by the step rule of the bulk duplication (0: dropped).
std::uint32_t ring_length(const Mesh& mesh, std::uint32_t face) {
    const auto& faces = mesh.faces();
    const auto& hes = mesh.half_edges();
    if (face >= faces.size() || !faces[face].alive) return 0;
    const std::uint32_t start = faces[face].first_half_edge;
    if (start >= hes.size() || !hes[start].alive) return 0;
    // A sound ring visits each half-edge at most once, so a walk longer than the whole array must
    // be circling without ever reaching its start.
    const std::uint64_t limit = hes.size() + 1;
    std::uint64_t j = 0;
    std::uint32_t cur = start;
    for (;;) {
        cur = hes[cur].next;
        ++j;
        // j counts the start as well. For a ring a, b, c the walk steps to b (1), c (2) and back
        // to a (3), giving 3. A chain that breaks off also ends here and keeps its count: a, b and
        // then a missing link gives j = 2, which is under three corners and returns 0.
        if (cur == start || cur == kNoId || cur >= hes.size()) {
            return j < 3 ? 0 : static_cast<std::uint32_t>(j);
        }
        if (j > limit) return 0;
    }
}

}  // namespace

// Fills `out` with the half-edge ids of the ring in `next` order, starting at the face's first
// half-edge. A false result always leaves `out` empty, so callers may ignore it and simply loop
// over the ring, and one buffer can serve many faces. A ring that ends at a broken link still
// returns true with the part walked so far. Only the first half-edge is checked for being alive.
bool walk_face_ring(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& out) {
    out.clear();
    const auto& faces = mesh.faces();
    const auto& hes = mesh.half_edges();
    if (face >= faces.size() || !faces[face].alive) return false;
    const std::uint32_t start = faces[face].first_half_edge;
    if (start >= hes.size() || !hes[start].alive) return false;
    const std::uint64_t limit = hes.size() + 1;
    std::uint32_t cur = start;
    do {
        out.push_back(cur);
        if (out.size() > limit) {
            out.clear();
            return false;
        }
        cur = hes[cur].next;
    } while (cur != start && cur != kNoId && cur < hes.size());
    return true;
}

// Appends in ascending id order. `last` is clamped to the edge count, so a final partial range may
// be passed at full length. `out` is appended to without locking, so concurrent chunks each need
// their own.
void collect_naked_edges_in_range(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                  std::vector<std::uint32_t>& out) {
    last = std::min<std::uint64_t>(last, mesh.edges().size());
    for (std::uint64_t e = first; e < last; ++e) {
        if (mesh.is_naked_edge(static_cast<std::uint32_t>(e))) {
            out.push_back(static_cast<std::uint32_t>(e));
        }
    }
}

void count_visible_faces_in_chunk(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                  std::uint64_t chunk, std::vector<std::uint64_t>& counts) {
    std::uint64_t n = 0;
    for (std::uint64_t f = first; f < last; ++f) {
        if (mesh.is_face_visible(static_cast<std::uint32_t>(f))) ++n;
    }
    // Storing at chunk + 1 leaves slot 0 at zero, so a running sum in place turns the counts into
    // start offsets. `counts` therefore needs one entry more than there are chunks.
    counts[chunk + 1] = n;
}

// Writes the ids that count_visible_faces_in_chunk counted, starting at this chunk's offset.
// Visibility must not change between the two passes, because one extra visible face would spill
// into the next chunk's slots or past the end of `out`.
void fill_visible_faces_in_chunk(const Mesh& mesh, std::uint64_t first, std::uint64_t last,
                                 std::uint64_t chunk, const std::vector<std::uint64_t>& offsets,
                                 std::vector<std::uint32_t>& out) {
    std::uint64_t pos = offsets[chunk];
    for (std::uint64_t f = first; f < last; ++f) {
        if (mesh.is_face_visible(static_cast<std::uint32_t>(f))) {
            out[pos++] = static_cast<std::uint32_t>(f);
        }
    }
}

// Counting pass for shown edges, with the range derived from the chunk number: chunk 2 of size 100
// over 250 edges covers 200 to 249. The result goes one slot up, ready for the running sum.
void count_shown_edges_in_chunk(const Mesh& mesh, std::uint64_t chunk, std::uint64_t chunk_size,
                                std::uint64_t edge_count, std::vector<std::uint64_t>& counts) {
    const std::uint64_t first = chunk * chunk_size;
    const std::uint64_t last = std::min(first + chunk_size, edge_count);
    std::uint64_t n = 0;
    for (std::uint64_t e = first; e < last; ++e) {
        if (mesh.is_edge_shown(static_cast<std::uint32_t>(e))) ++n;
    }
    counts[chunk + 1] = n;
}

// Must be given the same chunk size and edge count as the counting pass, or the offsets no longer
// match the ranges.
void fill_shown_edges_in_chunk(const Mesh& mesh, std::uint64_t chunk, std::uint64_t chunk_size,
                               std::uint64_t edge_count, const std::vector<std::uint64_t>& offsets,
                               std::vector<std::uint32_t>& out) {
    const std::uint64_t first = chunk * chunk_size;
    const std::uint64_t last = std::min(first + chunk_size, edge_count);
    std::uint64_t pos = offsets[chunk];
    for (std::uint64_t e = first; e < last; ++e) {
        if (mesh.is_edge_shown(static_cast<std::uint32_t>(e))) {
            out[pos++] = static_cast<std::uint32_t>(e);
        }
    }
}

// Places each item index in its bucket's slots. On entry cursors[b] is the bucket's first free
// slot, and on return it has moved past the items placed. With cursors {0, 1} and bucket_of {1, 0,
// 1}, a single chunk yields out {1, 0, 2} and cursors {1, 3}.
void scatter_into_buckets(std::uint64_t chunk, std::uint64_t chunk_size, std::uint64_t count,
                          const std::vector<std::uint32_t>& bucket_of,
                          std::vector<std::uint32_t>& cursors, std::vector<std::uint32_t>& out) {
    const std::uint64_t first = chunk * chunk_size;
    const std::uint64_t last = std::min(first + chunk_size, count);
    for (std::uint64_t i = first; i < last; ++i) {
        const std::uint32_t b = bucket_of[i];
        if (b == kNoId) continue;
        // The atomic increment hands every item a slot of its own even when chunks share a bucket.
        // Order inside a bucket then depends on thread timing, so a caller that needs a fixed
        // order has to sort.
        const std::uint32_t slot =
            std::atomic_ref<std::uint32_t>(cursors[b]).fetch_add(1, std::memory_order_relaxed);
        out[slot] = static_cast<std::uint32_t>(i);
    }
}

// Combines the vertices of the edge's two half-edges into one key. All bits set marks an edge that
// is out of range, dead or lacking a usable half-edge or twin.
std::uint64_t Mesh::edge_vertex_key(std::uint32_t edge) const {
    if (edge >= edges_.size() || !edges_[edge].alive) return ~std::uint64_t(0);
    const std::uint32_t h = edges_[edge].half_edge;
    if (h >= half_edges_.size()) return ~std::uint64_t(0);
    const std::uint32_t t = half_edges_[h].twin;
    if (t >= half_edges_.size()) return ~std::uint64_t(0);
    return vertex_pair_key(half_edges_[h].vertex, half_edges_[t].vertex);
}

// For edges already known to have a half-edge and twin in range; a bad id here reads outside the
// arrays.
std::uint64_t Mesh::edge_vertex_key_unchecked(std::uint32_t edge) const {
    const std::uint32_t h = edges_[edge].half_edge;
    return vertex_pair_key(half_edges_[h].vertex, half_edges_[half_edges_[h].twin].vertex);
}

std::vector<std::uint32_t> Mesh::visible_faces() const {
    constexpr std::uint64_t kChunk = 65536;
    const std::uint64_t n = faces_.size();
    // Rounds up: 65,537 faces make 2 chunks. With no faces there are 0 chunks, `offsets` holds a
    // single 0 and the result is empty.
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<std::uint64_t> offsets(chunks + 1, 0);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 count_visible_faces_in_chunk(*this, first, last, k, offsets);
                             });
    // Turns counts into start offsets: {0, 3, 0, 2} becomes {0, 3, 3, 5}, where the last entry is
    // the total. The result is in ascending face order however the chunks were scheduled.
    for (std::uint64_t k = 0; k < chunks; ++k) offsets[k + 1] += offsets[k];
    std::vector<std::uint32_t> out(offsets[chunks]);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 fill_visible_faces_in_chunk(*this, first, last, k, offsets, out);
                             });
    return out;
}

// Detaches the listed faces from their half-edges and marks them dead. Writes go through raw
// pointers, and the two flag arrays report which blocks were touched. Face ids are not
// range-checked, and a face must not be listed in two chunks that run together.
void erase_faces_chunk(Mesh& mesh, const std::vector<std::uint32_t>& faces, std::uint64_t first,
                       std::vector<std::uint8_t>& half_edge_blocks,
                       std::vector<std::uint8_t>& face_blocks) {
    HalfEdge* hes = mesh.half_edges().raw_data();
    Face* fs = mesh.faces().raw_data();
    const std::uint64_t nh = mesh.half_edges().size();
    const std::uint64_t last = std::min<std::uint64_t>(first + kEraseFacesStep, faces.size());
    std::vector<std::uint32_t> ring;
    for (std::uint64_t p = first; p < last; ++p) {
        const std::uint32_t f = faces[p];
        const std::uint32_t start = fs[f].first_half_edge;
        if (start < nh && hes[start].alive) {
            walk_face_ring(mesh, f, ring);
            for (std::uint32_t h : ring) {
                // A damaged ring can lead into half-edges of another face; those keep their owner.
                if (hes[h].face != f) continue;
                hes[h].face = kNoId;
                raise_flag(half_edge_blocks, h / kBlockSize);
            }
        }
        // Cleared only after the walk, since walk_face_ring returns an empty ring for a dead face
        // and the half-edges would stay attached.
        fs[f].alive = 0;
        raise_flag(face_blocks, f / kBlockSize);
    }
}

// Kills every listed edge with no face on either side, together with its half-edges. Edge ids must
// be in range and listed once.
void retire_faceless_edges_chunk(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                 std::uint64_t first, std::vector<std::uint8_t>& removed,
                                 std::vector<std::uint8_t>& half_edge_blocks,
                                 std::vector<std::uint8_t>& edge_blocks,
                                 std::vector<std::uint8_t>& face_blocks) {
    HalfEdge* hes = mesh.half_edges().raw_data();
    Edge* es = mesh.edges().raw_data();
    const std::uint64_t nh = mesh.half_edges().size();
    const std::uint64_t nf = mesh.faces().size();
    const std::uint64_t last = std::min<std::uint64_t>(first + kRetireEdgesStep, edges.size());
    for (std::uint64_t p = first; p < last; ++p) {
        const std::uint32_t e = edges[p];
        const std::uint32_t h = es[e].half_edge;
        const std::uint32_t t = h < nh ? hes[h].twin : kNoId;
        if ((h < nh && mesh.half_edge_has_face(h)) || (t < nh && mesh.half_edge_has_face(t))) {
            continue;
        }
        // Indexed by list position, not edge id, so each chunk writes its own bytes and needs no
        // atomic store. Kept edges are not written, so the caller supplies zeros.
        removed[p] = 1;
        // A half-edge reported as having no face may still store a face id in range; that face's
        // block is flagged too.
        const std::uint32_t fh = h < nh ? hes[h].face : kNoId;
        const std::uint32_t ft = t < nh ? hes[t].face : kNoId;
        if (fh < nf) raise_flag(face_blocks, fh / kBlockSize);
        if (ft < nf && ft != fh) raise_flag(face_blocks, ft / kBlockSize);
        if (h < nh) {
            hes[h].alive = 0;
            raise_flag(half_edge_blocks, h / kBlockSize);
        }
        if (t < nh) {
            hes[t].alive = 0;
            raise_flag(half_edge_blocks, t / kBlockSize);
        }
        es[e].alive = 0;
        raise_flag(edge_blocks, e / kBlockSize);
    }
}

// counts[p] belongs to faces[p], and 0 means the face is dropped.
void ring_lengths_chunk(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                        std::uint64_t first, std::vector<std::uint32_t>& counts) {
    const std::uint64_t last = std::min<std::uint64_t>(first + kRingLengthsStep, faces.size());
    for (std::uint64_t p = first; p < last; ++p) counts[p] = ring_length(mesh, faces[p]);
}

// `keys` must be sorted ascending by key. Each position is the first entry not below the wanted
// key, which is not proof of a match: with keys 5, 8, 8, 12, wanting 8 gives 1, 9 gives 3 and 20
// gives 4, the end. The caller has to compare the entry itself.
void find_twin_key_positions_chunk(std::span<const TwinCandidate> candidates,
                                   std::span<const TwinKey> keys, std::uint64_t first,
                                   std::span<std::uint64_t> positions) {
    const std::uint64_t last = std::min<std::uint64_t>(first + kTwinSearchStep, candidates.size());
    for (std::uint64_t i = first; i < last; ++i) {
        const std::uint64_t want = candidates[i].reversed_key();
        const auto it =
            std::lower_bound(keys.begin(), keys.end(), want,
                             [](const TwinKey& entry, std::uint64_t k) { return entry.key < k; });
        positions[i] = static_cast<std::uint64_t>(it - keys.begin());
    }
}

// `flags` is indexed by face id, so a face listed more than once, even in different chunks, ends
// as a single mark.
void mark_alive_listed_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                             std::uint64_t first, std::uint64_t last,
                             std::vector<std::uint8_t>& flags) {
    const auto& fs = mesh.faces();
    for (std::uint64_t p = first; p < last; ++p) {
        const std::uint32_t f = faces[p];
        if (f < fs.size() && fs[f].alive) raise_flag(flags, f);
    }
}

// Each chunk appends to its own list, so no locking is needed. An edge with flagged faces on both
// sides is pushed once from each side, so the lists can hold repeats.
void gather_soft_edge_keys(const Mesh& mesh, const std::vector<std::uint8_t>& flags,
                           std::uint64_t first, std::uint64_t last, std::uint64_t chunk,
                           std::vector<std::vector<std::uint64_t>>& lists) {
    const auto& hes = mesh.half_edges();
    const auto& es = mesh.edges();
    std::vector<std::uint32_t> ring;
    std::vector<std::uint64_t>& out = lists[chunk];
    for (std::uint64_t f = first; f < last; ++f) {
        if (!flags[f]) continue;
        walk_face_ring(mesh, static_cast<std::uint32_t>(f), ring);
        for (std::uint32_t h : ring) {
            const std::uint32_t e = hes[h].edge;
            if (e >= es.size() || !es[e].alive || !(es[e].soft || es[e].seam)) continue;
            const std::uint32_t n = hes[h].next;
            // A ring that stopped at a broken link has no far end for its last side.
            if (n >= hes.size()) continue;
            out.push_back(vertex_pair_key(hes[h].vertex, hes[n].vertex));
        }
    }
}

// `flags` holds one byte per edge. Neighbouring faces in different chunks can reach the same edge,
// hence the atomic raise.
void mark_face_ring_edges(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                          std::uint64_t first, std::uint64_t last, bool skip_seams,
                          std::vector<std::uint8_t>& flags) {
    const auto& hes = mesh.half_edges();
    const auto& es = mesh.edges();
    std::vector<std::uint32_t> ring;
    for (std::uint64_t p = first; p < last; ++p) {
        if (!walk_face_ring(mesh, faces[p], ring)) continue;
        for (std::uint32_t h : ring) {
            const std::uint32_t e = hes[h].edge;
            if (e >= es.size()) continue;
            if (skip_seams && es[e].seam) continue;
            raise_flag(flags, e);
        }
    }
}

// Turns marks into ascending ids without repeats. Joining the outputs of consecutive ranges in
// order keeps the whole list sorted.
void gather_marked_ids(const std::vector<std::uint8_t>& flags, std::uint64_t first,
                       std::uint64_t last, std::vector<std::uint32_t>& out) {
    for (std::uint64_t i = first; i < last; ++i) {
        if (flags[i]) out.push_back(static_cast<std::uint32_t>(i));
    }
}

}  // namespace zelkor
