// MeshEditJournal: undo, redo and rollback of one mesh edit by block images. It links a
// before log into each of the five element arrays while recording and keeps the after image
// of every block written; memory and time follow the blocks the edit wrote, not the mesh.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// Everything of a mesh that is not an element array; small, saved whole.
struct MeshAuxState {
    std::vector<Guide> guides;
    std::vector<Curve> curves;
    std::vector<TextNote> notes;
    DimensionSet dimensions;
    LayerBits layer_bits;
    std::uint64_t valid_uv_count = 0;
};

// Copies the six auxiliary items of the mesh into dest.
void capture_aux_state(const Mesh& mesh, MeshAuxState& dest);

// The after image of one array: block k of entry i owns records[offsets[i], offsets[i + 1]).
template <class T>
struct BlockImage {
    std::vector<std::uint32_t> block_ids;
    std::vector<std::uint32_t> offsets{0};
    std::vector<T> records;

    void clear() {
        block_ids.clear();
        offsets.assign(1, 0);
        records.clear();
    }
};

// Removes `log` from the chain starting at `head`, wherever it sits; true when found. The
// log's own link is cleared in every case.
template <class T>
bool unlink_block_log(BlockLog<T>*& head, BlockLog<T>* log) {
    bool found = false;
    for (BlockLog<T>** link = &head; *link != nullptr; link = &(*link)->next) {
        if (*link == log) {
            *link = log->next;
            found = true;
            break;
        }
    }
    log->next = nullptr;
    return found;
}

// Builds the after image: the logged blocks plus the blocks of elements appended after
// count_before, ascending and without repeats, each cut at count_after and the array's size.
template <class T>
void copy_blocks(const StampedArray<T>& array, const BlockLog<T>& log, std::uint64_t count_before,
                 std::uint64_t count_after, BlockImage<T>& out) {
    std::vector<std::uint32_t> ids = log.block_ids;
    if (count_before < count_after) {
        for (std::uint64_t k = count_before / kBlockSize; k <= (count_after - 1) / kBlockSize;
             ++k) {
            ids.push_back(static_cast<std::uint32_t>(k));
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    out.clear();
    const T* recs = array.data();
    for (std::uint32_t k : ids) {
        const std::uint64_t first = std::uint64_t(k) * kBlockSize;
        const std::uint64_t end = std::min({first + kBlockSize, count_after, array.size()});
        if (first >= end) continue;
        out.block_ids.push_back(k);
        out.records.insert(out.records.end(), recs + first, recs + end);
        out.offsets.push_back(static_cast<std::uint32_t>(out.records.size()));
    }
}

// Writes a block image back so that the array holds `target` records. With keep clear (or a
// target at least the current size) the array is resized to the target first; with keep set
// and a shorter target the length stays and the elements from the target on are marked dead
// by mark_dead. Every block written is preserved for snapshots, logged for other journals and
// stamped with the current block stamp.
template <class T, class MarkDead>
void restore_blocks(StampedArray<T>& array, const std::vector<std::uint32_t>& block_ids,
                    const std::vector<std::uint32_t>& offsets, const std::vector<T>& records,
                    std::uint64_t target, bool keep, MarkDead&& mark_dead) {
    std::uint64_t current = array.size();
    if (!keep || target >= current) {
        if (target != current) array.resize(target);
        current = target;
    }
    for (std::size_t i = 0; i < block_ids.size(); ++i) {
        const std::uint64_t k = block_ids[i];
        const std::uint64_t first = k * kBlockSize;
        if (first >= target) continue;
        const std::uint64_t n =
            std::min<std::uint64_t>(offsets[i + 1] - offsets[i], target - first);
        if (n == 0) continue;
        if (array.has_snapshots()) array.preserve_block(k);
        if (array.has_logs()) array.log_before_write(k);
        std::memcpy(static_cast<void*>(array.raw_data() + first), records.data() + offsets[i],
                    n * sizeof(T));
        const std::uint32_t s = current_block_stamp();
        array.stamp_block(k, s);
        array.set_array_stamp(s);
    }
    if (keep && target < current) {
        std::uint64_t block = ~std::uint64_t(0);
        for (std::uint64_t t = target; t < current; ++t) {
            const std::uint64_t k = t / kBlockSize;
            if (k != block) {
                // The hooks act once per block; repeating them per element changes nothing.
                block = k;
                if (array.has_snapshots()) array.preserve_block(k);
                if (array.has_logs()) array.log_before_write(k);
            }
            const std::uint32_t s = current_block_stamp();
            array.set_array_stamp(s);
            array.stamp_block(k, s);
            mark_dead(array.raw_data()[t]);
        }
    }
}

class MeshEditJournal {
  public:
    // One array's share: the before log (count = count before), the after image and the
    // count after.
    template <class T>
    struct ArrayGroup {
        BlockLog<T> log;
        BlockImage<T> after;
        std::uint64_t count_after = 0;
    };

    MeshEditJournal() = default;
    ~MeshEditJournal();
    // The arrays point at the logs while attached: a journal never moves.
    MeshEditJournal(const MeshEditJournal&) = delete;
    MeshEditJournal& operator=(const MeshEditJournal&) = delete;

    // Starts recording on the mesh (in any state; a journal attached elsewhere detaches).
    void begin(Mesh& mesh);
    // Ends recording and keeps the after images; ignored unless attached to this mesh.
    void finish(Mesh& mesh);
    // Writes the before state back; ignored unless recorded.
    void undo(Mesh& mesh);
    // Writes the after state back (never shortens an array); ignored unless recorded.
    void redo(Mesh& mesh);
    // Takes a still-recording edit back and empties the journal; ignored unless attached to
    // this mesh.
    void rollback(Mesh& mesh);
    // Unlinks the logs from the mesh's arrays and forgets it; ignored unless attached to it.
    void detach(Mesh& mesh);

    bool recorded() const { return recorded_ != 0; }
    // True when a recorded edit left some record, count or auxiliary item different from
    // before (records compared byte for byte): false when not recorded or when every write
    // put back what was there. Cost: the blocks the edit wrote.
    bool changed() const;
    bool keep_ids() const { return keep_ids_ != 0; }
    // Set by the owning command before begin; the journal never clears it.
    void set_keep_ids(bool keep) { keep_ids_ = keep ? 1 : 0; }
    const Mesh* attached_mesh() const { return mesh_; }

    const ArrayGroup<Vertex>& vertex_group() const { return vertices_; }
    const ArrayGroup<HalfEdge>& half_edge_group() const { return half_edges_; }
    const ArrayGroup<Edge>& edge_group() const { return edges_; }
    const ArrayGroup<Face>& face_group() const { return faces_; }
    const ArrayGroup<CornerUv>& corner_uv_group() const { return corner_uvs_; }
    const MeshAuxState& before_state() const { return before_; }
    const MeshAuxState& after_state() const { return after_; }

  private:
    // Restores the five arrays from the before logs or the after images.
    void write_back(Mesh& mesh, bool use_after, bool keep);
    void clear_all();

    ArrayGroup<Vertex> vertices_;
    ArrayGroup<HalfEdge> half_edges_;
    ArrayGroup<Edge> edges_;
    ArrayGroup<Face> faces_;
    ArrayGroup<CornerUv> corner_uvs_;
    MeshAuxState before_;
    MeshAuxState after_;
    Mesh* mesh_ = nullptr;
    std::uint8_t recorded_ = 0;
    std::uint8_t keep_ids_ = 0;
};

}  // namespace zelkor
