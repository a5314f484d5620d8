// Reader side of the lazy array copies and the MeshSnapshot built from five of them. The
// writer side (preserving and sealing) lives with StampedArray. Attaching costs O(blocks);
// completing costs one memory copy per record plus one per preserved chunk.
//
// Memory orders: every move out of state 0 is a compare-and-swap (acq_rel), so exactly one of
// reader, writer and sealer owns a chunk. The owner's final store (2 or 4) is a release, and
// whoever waits for it loads with acquire, so the reader's reads of live records happen before
// the writer changes them, and the writer's preserved buffer is complete before the reader
// copies it.
#include "core/mesh/snapshot.h"

#include <cstring>
#include <thread>

#include "core/foundation/background.h"

namespace zelkor {

template <class T>
void ArraySnapshot<T>::attach(StampedArray<T>& live, bool sealing_mode) {
    sealing = sealing_mode ? 1 : 0;
    source = live.data();
    count = live.size();
    chunk_count = block_count_for(count);
    // Allocate both tables before linking, so a failure leaves nothing linked.
    auto states = std::make_unique<std::atomic<std::uint8_t>[]>(chunk_count);
    for (std::uint64_t k = 0; k < chunk_count; ++k) {
        states[k].store(kChunkUntouched, std::memory_order_relaxed);
    }
    auto slots = std::make_unique<std::unique_ptr<T[]>[]>(chunk_count);
    chunk_states = std::move(states);
    preserved = std::move(slots);
    owner = &live;
    ArraySnapshot*& head = live.snapshot_chain();
    next = head;
    head = this;
}

template <class T>
void ArraySnapshot<T>::complete() {
    const bool worker = background::is_worker();
    if (!(sealing && is_sealed())) {
        if (reserve > count) copy.reserve(reserve);
        copy.resize(count);
    }
    for (std::uint64_t k = 0; k < chunk_count; ++k) {
        if (sealing && is_sealed()) break;
        if (worker && k % 256 == 0) background::checkpoint();
        std::uint8_t expected = kChunkUntouched;
        if (chunk_states[k].compare_exchange_strong(expected, kChunkReading,
                                                    std::memory_order_acq_rel)) {
            const std::uint64_t first = k * kBlockSize;
            const std::uint64_t n = std::min(first + kBlockSize, count) - first;
            std::memcpy(static_cast<void*>(copy.data() + first), source + first, n * sizeof(T));
            chunk_states[k].store(kChunkCopied, std::memory_order_release);
        }
    }
    for (std::uint64_t k = 0; k < chunk_count; ++k) {
        std::uint8_t state = chunk_states[k].load(std::memory_order_acquire);
        while (state == kChunkSaving) {
            std::this_thread::yield();
            state = chunk_states[k].load(std::memory_order_acquire);
        }
        if (state == kChunkPreserved) {
            const std::uint64_t first = k * kBlockSize;
            const std::uint64_t n = std::min(first + kBlockSize, count) - first;
            std::memcpy(static_cast<void*>(copy.data() + first), preserved[k].get(), n * sizeof(T));
        }
    }
}

template void ArraySnapshot<Vertex>::attach(StampedArray<Vertex>&, bool);
template void ArraySnapshot<HalfEdge>::attach(StampedArray<HalfEdge>&, bool);
template void ArraySnapshot<Edge>::attach(StampedArray<Edge>&, bool);
template void ArraySnapshot<Face>::attach(StampedArray<Face>&, bool);
template void ArraySnapshot<CornerUv>::attach(StampedArray<CornerUv>&, bool);
template void ArraySnapshot<Vertex>::complete();
template void ArraySnapshot<HalfEdge>::complete();
template void ArraySnapshot<Edge>::complete();
template void ArraySnapshot<Face>::complete();
template void ArraySnapshot<CornerUv>::complete();

namespace {

// Unlinks one lazy copy from its live array's chain, wherever it sits.
template <class T>
void unlink_copy(ArraySnapshot<T>& s) {
    if (s.owner == nullptr) return;
    for (ArraySnapshot<T>** link = &s.owner->snapshot_chain(); *link != nullptr;
         link = &(*link)->next) {
        if (*link == &s) {
            *link = s.next;
            break;
        }
    }
    s.owner = nullptr;
    s.next = nullptr;
}

// Moves a completed copy into one array of the snapshot's mesh.
template <class T>
void adopt_copy(StampedArray<T>& target, ArraySnapshot<T>& s) {
    target.prepare_tail_write(0);
    target.adopt_records(std::move(s.copy));
    s.copy = RecordVector<T>();
}

}  // namespace

MeshSnapshot::MeshSnapshot(Mesh& live, bool sealing) {
    mesh_.guides() = live.guides();
    mesh_.curves() = live.curves();
    mesh_.notes() = live.notes();
    mesh_.set_valid_uv_count(live.valid_uv_count());
    mesh_.dimensions() = live.dimensions();
    mesh_.layer_bits() = live.layer_bits();
    mesh_.caches().spatial_index = live.caches().spatial_index;
    try {
        vertices_.attach(live.vertices(), sealing);
        half_edges_.attach(live.half_edges(), sealing);
        edges_.attach(live.edges(), sealing);
        faces_.attach(live.faces(), sealing);
        corner_uvs_.attach(live.corner_uvs(), sealing);
    } catch (...) {
        // The destructor will not run: unlink what was attached before freeing it.
        detach();
        throw;
    }
}

MeshSnapshot::~MeshSnapshot() {
    detach();
}

void MeshSnapshot::reserve_headroom(std::uint64_t budget) {
    prefault_budget_ = budget;
    vertices_.reserve = 2 * vertices_.count;
    half_edges_.reserve = 2 * half_edges_.count;
    edges_.reserve = 2 * edges_.count;
    faces_.reserve = 2 * faces_.count;
}

void MeshSnapshot::complete() {
    vertices_.complete();
    half_edges_.complete();
    edges_.complete();
    faces_.complete();
    corner_uvs_.complete();
    if (was_sealed()) return;
    adopt_copy(mesh_.vertices(), vertices_);
    adopt_copy(mesh_.half_edges(), half_edges_);
    adopt_copy(mesh_.edges(), edges_);
    adopt_copy(mesh_.faces(), faces_);
    adopt_copy(mesh_.corner_uvs(), corner_uvs_);
    mesh_.touch(kDirtyAll);
    if (prefault_budget_ != 0) mesh_.prefault_capacity(prefault_budget_);
}

bool MeshSnapshot::was_sealed() const {
    return vertices_.is_sealed() || half_edges_.is_sealed() || edges_.is_sealed() ||
           faces_.is_sealed() || corner_uvs_.is_sealed();
}

void MeshSnapshot::detach() {
    if (detached_) return;
    detached_ = 1;
    unlink_copy(vertices_);
    unlink_copy(half_edges_);
    unlink_copy(edges_);
    unlink_copy(faces_);
    unlink_copy(corner_uvs_);
}

std::uint64_t MeshSnapshot::preserved_chunk_count() const {
    return vertices_.preserved_count.load(std::memory_order_relaxed) +
           half_edges_.preserved_count.load(std::memory_order_relaxed) +
           edges_.preserved_count.load(std::memory_order_relaxed) +
           faces_.preserved_count.load(std::memory_order_relaxed) +
           corner_uvs_.preserved_count.load(std::memory_order_relaxed);
}

}  // namespace zelkor
