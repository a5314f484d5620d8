// Undo and redo by alive flags: switching what a command appended on or off by its marks,
// the same for curves, bringing an erased face back, and the parallel erase of many
// face-less edges. Costs are linear in the ranges or lists given.
#include <algorithm>
#include <atomic>
#include <exception>

#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

namespace {

// Writes the alive byte of [first, min(end, size)); on revival the ids listed in `dead`
// (ascending) stay dead.
template <class T>
void set_range_alive(StampedArray<T>& arr, const IdRange& r, bool alive,
                     const std::vector<std::uint32_t>& dead) {
    // The end is cut to the current array size, so a range reaching past the array writes only
    // what exists, and one starting at or beyond that end writes nothing.
    const std::uint64_t end = std::min<std::uint64_t>(r.end, arr.size());
    // Merge walk: the cursor only moves forward, which is why the dead list must ascend. Reviving
    // [10, 15) with dead ids 11 and 13 writes 10, 12 and 14. Switching off ignores the list and
    // clears the whole range.
    auto skip = dead.begin();
    for (std::uint64_t i = r.first; i < end; ++i) {
        if (alive) {
            while (skip != dead.end() && *skip < i) ++skip;
            if (skip != dead.end() && *skip == i) continue;
        }
        arr.write(i).alive = alive ? 1 : 0;
    }
}

}  // namespace

// The dead lists are the ones close_marks gathers: appended records that were already dead when
// the marks were closed. Without them a redo would revive elements the command itself had
// discarded.
void Mesh::set_alive_since_marks(const AppendedRanges& r, bool alive) {
    touch(kDirtyAll);
    set_range_alive(faces_, r.faces, alive, r.dead_faces);
    set_range_alive(edges_, r.edges, alive, r.dead_edges);
    set_range_alive(half_edges_, r.half_edges, alive, r.dead_half_edges);
    set_range_alive(vertices_, r.vertices, alive, r.dead_vertices);
}

// Curves have no dead list here, so reviving switches on every curve in the range, even one that
// was dead before.
void Mesh::set_curves_alive(std::uint64_t first, std::uint64_t end, bool alive) {
    const std::uint64_t stop = std::min<std::uint64_t>(end, curves_.size());
    for (std::uint64_t i = first; i < stop; ++i) curves_[i].alive = alive ? 1 : 0;
}

// Half-edges that already name a face keep it; only those without one are given to this face.
// Returns false only for an id out of range, so a face that is already alive also gives true.
bool Mesh::restore_face(std::uint32_t face) {
    if (face >= faces_.size()) return false;
    touch(kDirtyAll);
    const std::uint64_t hc = half_edges_.size();
    const std::uint32_t first = faces_[face].first_half_edge;
    if (first < hc && half_edges_[first].alive) {
        std::uint32_t h = first;
        // The step cap ends the walk when the next links never lead back to the first half-edge,
        // as in 4, 7, 5, 7, 5.
        for (std::uint64_t steps = 0; steps <= hc; ++steps) {
            if (half_edges_[h].face == kNoId) half_edges_.write(h).face = face;
            h = half_edges_[h].next;
            if (h == first || h >= hc) break;
        }
    }
    faces_.write(face).alive = 1;
    return true;
}

// Returns false before changing anything when the list is short or an array has logs or snapshots,
// since the chunks write through raw pointers instead of write(). True means the list was handled,
// even if no edge qualified.
bool Mesh::erase_faceless_edges_parallel(const std::vector<std::uint32_t>& ids,
                                         std::vector<std::uint32_t>& erased) {
    constexpr std::uint64_t kMinIds = 32768;
    constexpr std::uint64_t kChunk = 8192;
    if (ids.size() < kMinIds) return false;
    if (half_edges_.has_logs() || half_edges_.has_snapshots() || edges_.has_logs() ||
        edges_.has_snapshots() || faces_.has_logs() || faces_.has_snapshots()) {
        return false;
    }
    const std::uint64_t ec = edges_.size();
    const std::uint64_t hc = half_edges_.size();
    const std::uint64_t fc = faces_.size();

    std::vector<std::uint32_t> kept;
    {
        // Duplicates must go before the split: each kept edge then has one slot and one chunk that
        // writes it. Live edges listed as 5, 9, 5 become 5, 9.
        std::vector<std::uint8_t> seen(ec, 0);
        for (std::uint32_t e : ids) {
            if (e >= ec || !edges_[e].alive || seen[e]) continue;
            seen[e] = 1;
            kept.push_back(e);
        }
    }

    // Per-block touched flags, set with atomic stores by the chunks.
    std::vector<std::atomic<std::uint8_t>> he_blocks(block_count_for(hc));
    std::vector<std::atomic<std::uint8_t>> edge_blocks(block_count_for(ec));
    std::vector<std::atomic<std::uint8_t>> face_blocks(block_count_for(fc));
    std::vector<std::uint8_t> removed(kept.size(), 0);
    HalfEdge* he = half_edges_.raw_data();
    Edge* ed = edges_.raw_data();
    const Face* fa = faces_.data();
    // Different chunks can mark the same block, as edges 3 and 40 do with 64-element blocks, hence
    // the atomics. Relaxed order is enough because the flags only go from 0 to 1 and are read
    // after the chunks.
    auto note = [](std::vector<std::atomic<std::uint8_t>>& blocks, std::uint64_t id) {
        blocks[id / kBlockSize].store(1, std::memory_order_relaxed);
    };
    auto live_face = [&](std::uint32_t f) { return f != kNoId && f < fc && fa[f].alive; };

    auto body = [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t p = first; p < last; ++p) {
            const std::uint32_t e = kept[p];
            const std::uint32_t h = ed[e].half_edge;
            std::uint32_t t = kNoId;
            // An edge without a valid half-edge has no face to check, so only its own record dies.
            if (h < hc) {
                t = he[h].twin;
                if (live_face(he[h].face)) continue;
                if (t < hc && live_face(he[t].face)) continue;
            }
            removed[p] = 1;
            ed[e].alive = 0;
            note(edge_blocks, e);
            for (std::uint32_t x : {h, t}) {
                if (x >= hc) continue;
                he[x].alive = 0;
                note(he_blocks, x);
                const std::uint32_t f = he[x].face;
                if (f != kNoId && f < fc) note(face_blocks, f);
            }
        }
    };

    // A cancellation between chunks must not leave cleared flags unstamped and without a
    // revision: the blocks already written are stamped and the revision started before
    // the cancellation goes on.
    auto settle = [&](bool any_removed) {
        // A call that removes nothing starts no new revision.
        if (any_removed) touch(kDirtyAll);
        const std::uint32_t s = current_block_stamp();
        auto stamp = [s](auto& arr, std::vector<std::atomic<std::uint8_t>>& blocks) {
            bool any = false;
            for (std::uint64_t k = 0; k < blocks.size(); ++k) {
                if (blocks[k].load(std::memory_order_relaxed)) {
                    arr.stamp_block(k, s);
                    any = true;
                }
            }
            if (any) arr.set_array_stamp(s);
        };
        stamp(half_edges_, he_blocks);
        stamp(edges_, edge_blocks);
        stamp(faces_, face_blocks);
    };

    try {
        parallel_chunks_yielding(kept.size(), kChunk, body);
    } catch (...) {
        settle(std::find(removed.begin(), removed.end(), 1) != removed.end());
        throw;
    }

    const std::uint64_t before = erased.size();
    // Walking the slots in order keeps the erased ids in list order, whichever chunk finished
    // first.
    for (std::uint64_t p = 0; p < kept.size(); ++p) {
        if (removed[p]) erased.push_back(kept[p]);
    }
    settle(erased.size() > before);
    return true;
}

}  // namespace zelkor
