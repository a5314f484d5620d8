// Mesh lifecycle: construction, copies and moves, the serial and revision counters,
// clearing, appended-range marks, reservation and page pre-faulting. Copies cost one pass
// over the records; copy assignment writes only the 64-element blocks that differ.
#include "core/mesh/mesh.h"

#include <atomic>

#include "core/foundation/background.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

namespace {

std::atomic<std::uint64_t> g_mesh_serial{1};
std::atomic<std::uint64_t> g_revision{0};

std::uint64_t take_serial() {
    return g_mesh_serial.fetch_add(1);
}

std::uint64_t headroom(std::uint64_t n) {
    return n < 65536 ? n + n / 8 + 16 : 2 * n;
}

// Appended ids of [first, end) (cut at the array) whose record is already dead, ascending.
// The millions of records a whole-mesh edit appends are read in parallel parts when there
// are threads to share them (the two passes of the parallel gather read the records twice).
template <class T>
void note_dead(const StampedArray<T>& arr, const IdRange& r, std::vector<std::uint32_t>& out) {
    out.clear();
    const std::uint64_t first = r.first;
    const std::uint64_t end = std::min<std::uint64_t>(r.end, arr.size());
    constexpr std::uint64_t kParallelFrom = std::uint64_t(1) << 18;
    if (end > first && end - first >= kParallelFrom && !chunks_run_alone()) {
        const T* records = arr.data() + first;
        gather_ids_parallel(end - first, out,
                            [records](std::uint32_t i) { return !records[i].alive; });
        for (std::uint32_t& id : out) id += static_cast<std::uint32_t>(first);
        return;
    }
    for (std::uint64_t i = first; i < end; ++i) {
        if (!arr[i].alive) out.push_back(static_cast<std::uint32_t>(i));
    }
}

// Touches one byte per page of [begin, begin + take), checking the safe point on a worker
// before the first byte and every 1 MiB.
void prefault_bytes(unsigned char* begin, std::uint64_t take) {
    constexpr std::uint64_t kPage = 4096;
    constexpr std::uint64_t kMiB = 1 << 20;
    const bool worker = background::is_worker();
    for (std::uint64_t off = 0; off < take; off += kPage) {
        if (worker && off % kMiB == 0) background::checkpoint();
        reinterpret_cast<volatile unsigned char*>(begin)[off] = 0;
    }
    reinterpret_cast<volatile unsigned char*>(begin)[take - 1] = 0;
}

template <class T>
std::uint64_t prefault_array(StampedArray<T>& arr, std::uint64_t left) {
    auto& recs = arr.raw_records();
    const std::uint64_t spare = (recs.capacity() - recs.size()) * sizeof(T);
    const std::uint64_t take = std::min(left, spare);
    if (take == 0) return 0;
    // The spare capacity is owned storage beyond the element count; writing raw bytes
    // there changes no element.
    auto* base = reinterpret_cast<unsigned char*>(recs.data() + recs.size());
    prefault_bytes(base, take);
    return take;
}

}  // namespace

std::uint64_t Mesh::next_revision() {
    return g_revision.fetch_add(1) + 1;
}

std::uint64_t Mesh::touch(std::uint8_t bits) {
    const std::uint64_t old = g_revision.fetch_add(1);
    caches_.dirty_bits |= bits;
    revision_ = old + 1;
    return revision_;
}

Mesh::Mesh() : serial_(take_serial()) {
    layer_bits_.grow_to(1);
    revision_ = next_revision();
}

Mesh::Mesh(const Mesh& o)
    : vertices_(o.vertices_),
      half_edges_(o.half_edges_),
      edges_(o.edges_),
      faces_(o.faces_),
      guides_(o.guides_),
      curves_(o.curves_),
      notes_(o.notes_),
      corner_uvs_(o.corner_uvs_),
      serial_(take_serial()),
      valid_uv_count_(o.valid_uv_count_),
      dimensions_(o.dimensions_),
      layer_bits_(o.layer_bits_),
      revision_(o.revision_),
      caches_(o.caches_) {}

Mesh::Mesh(Mesh&& o) noexcept : serial_(take_serial()) {
    take_content_from(o);
}

void Mesh::take_content_from(Mesh& o) noexcept {
    // Taken before the arrays are restamped, which would hide them from the stamp check.
    const HeldCounts held = o.counts_held();
    const bool hashes_current = &o != this && o.block_hashes_current();
    vertices_.take_storage(o.vertices_);
    half_edges_.take_storage(o.half_edges_);
    edges_.take_storage(o.edges_);
    faces_.take_storage(o.faces_);
    corner_uvs_.take_storage(o.corner_uvs_);
    if (&o == this) {
        keep_held_counts(held);
        return;
    }
    guides_ = std::move(o.guides_);
    curves_ = std::move(o.curves_);
    notes_ = std::move(o.notes_);
    dimensions_ = std::move(o.dimensions_);
    layer_bits_ = std::move(o.layer_bits_);
    o.guides_.clear();
    o.curves_.clear();
    o.notes_.clear();
    o.dimensions_.clear();
    o.layer_bits_.clear();
    valid_uv_count_ = o.valid_uv_count_;
    revision_ = o.revision_;
    caches_ = std::move(o.caches_);
    o.caches_ = CacheSlots{};
    // The arrays moved under fresher stamps with the same records: the counts that held for
    // them hold here (a 1M-face move would otherwise pay a full recount later). The source
    // keeps none, as it keeps no records.
    keep_held_counts(held);
    // The block hashes and the spatial index describe the records, which came over unchanged:
    // they stay current here under a stamp newer than the arrays' new ones (a 1M-face model
    // read on a loading thread keeps the index made there instead of hashing every block
    // again). Writes after this carry the new stamp and make them stale as usual.
    if (hashes_current) {
        caches_.hash_stamp = open_block_epoch();
        caches_.hash_owner = this;
    }
    // The source lost its content: it must not keep claiming the revision of the content
    // that now lives here.
    o.touch(kDirtyAll);
}

Mesh& Mesh::operator=(const Mesh& o) {
    if (&o == this) return *this;
    vertices_.assign(o.vertices_);
    half_edges_.assign(o.half_edges_);
    edges_.assign(o.edges_);
    faces_.assign(o.faces_);
    guides_ = o.guides_;
    curves_ = o.curves_;
    notes_ = o.notes_;
    corner_uvs_.assign(o.corner_uvs_);
    valid_uv_count_ = o.valid_uv_count_;
    dimensions_ = o.dimensions_;
    layer_bits_ = o.layer_bits_;
    revision_ = o.revision_;
    caches_ = o.caches_;
    // The blocks written above carry the current stamp, newer than the counts o kept: like a
    // copy constructed mesh, this one must not have to count them again.
    keep_held_counts(o.counts_held());
    return *this;
}

Mesh& Mesh::operator=(Mesh&& o) noexcept {
    take_content_from(o);
    return *this;
}

Mesh::~Mesh() {
    // Cache slots first, then the members in reverse order (the arrays settle their
    // snapshots in their destructors).
    caches_ = CacheSlots{};
}

std::uint32_t Mesh::max_face_layer() const {
    std::uint32_t best = 0;
    for (const Face& f : faces_) {
        if (!f.alive || f.layer == kInvalidLayer) continue;
        // Other negative ids (read from a file as they stand) hold no layer bit.
        if (f.layer < 0) continue;
        best = std::max(best, static_cast<std::uint32_t>(f.layer));
    }
    return best;
}

void Mesh::clear() {
    touch(kDirtyAll);
    vertices_.clear_records();
    half_edges_.clear_records();
    edges_.clear_records();
    faces_.clear_records();
    // The corner UVs are indexed by half-edge id: kept, they would dress the next faces
    // built with the texture coordinates of the faces that were cleared.
    corner_uvs_.clear_records();
    valid_uv_count_ = 0;
    guides_.clear();
    curves_.clear();
    dimensions_.clear();
    notes_.clear();
}

std::uint64_t Mesh::clear_dimensions() {
    const std::uint64_t n = dimensions_.size();
    dimensions_.clear();
    return n;
}

std::uint64_t Mesh::clear_guides() {
    const std::uint64_t n = guides_.size();
    guides_.clear();
    return n;
}

bool Mesh::clear_corner_uv(std::uint32_t h) {
    if (h >= corner_uvs_.size() || !corner_uvs_[h].valid) return false;
    corner_uvs_.write(h).valid = 0;
    CornerUv& rec = corner_uvs_.write(h);
    rec.u = 0.0f;
    rec.v = 0.0f;
    --valid_uv_count_;
    return true;
}

void Mesh::take_marks(AppendedRanges& r) const {
    r.vertices = {vertices_.size(), vertices_.size()};
    r.half_edges = {half_edges_.size(), half_edges_.size()};
    r.edges = {edges_.size(), edges_.size()};
    r.faces = {faces_.size(), faces_.size()};
    r.dead_vertices.clear();
    r.dead_half_edges.clear();
    r.dead_edges.clear();
    r.dead_faces.clear();
}

void Mesh::close_marks(AppendedRanges& r) const {
    r.vertices.end = vertices_.size();
    r.half_edges.end = half_edges_.size();
    r.edges.end = edges_.size();
    r.faces.end = faces_.size();
    note_dead(vertices_, r.vertices, r.dead_vertices);
    note_dead(half_edges_, r.half_edges, r.dead_half_edges);
    note_dead(edges_, r.edges, r.dead_edges);
    note_dead(faces_, r.faces, r.dead_faces);
}

void Mesh::reserve_like(const Mesh& o) {
    vertices_.reserve(headroom(o.vertices_.size()));
    half_edges_.reserve(headroom(o.half_edges_.size()));
    edges_.reserve(headroom(o.edges_.size()));
    faces_.reserve(headroom(o.faces_.size()));
    if (!o.corner_uvs_.empty()) corner_uvs_.reserve(headroom(o.corner_uvs_.size()));
}

void Mesh::swap_array_storage(Mesh& other) {
    auto swap = [&](auto& mine, auto& theirs) {
        if (mine.size() != theirs.size()) return;
        if (mine.has_snapshots()) mine.preserve_blocks_from(0);
        if (theirs.has_snapshots()) theirs.preserve_blocks_from(0);
        if (this != &other) mine.raw_records().swap(theirs.raw_records());
    };
    swap(vertices_, other.vertices_);
    swap(half_edges_, other.half_edges_);
    swap(edges_, other.edges_);
    swap(faces_, other.faces_);
}

void Mesh::reserve_more(std::uint64_t nv, std::uint64_t nh, std::uint64_t ne, std::uint64_t nf) {
    auto more = [](auto& arr, std::uint64_t k) {
        const std::uint64_t needed = arr.size() + k;
        if (arr.capacity() < needed) arr.reserve(std::max(needed, 2 * arr.capacity()));
    };
    more(vertices_, nv);
    more(half_edges_, nh);
    more(edges_, ne);
    more(faces_, nf);
}

std::uint64_t Mesh::prefault_capacity(std::uint64_t budget) {
    std::uint64_t left = budget;
    std::uint64_t total = 0;
    auto run = [&](auto& arr) {
        if (left == 0) return;
        const std::uint64_t take = prefault_array(arr, left);
        total += take;
        left -= take;
    };
    run(half_edges_);
    run(faces_);
    run(vertices_);
    run(edges_);
    return total;
}

}  // namespace zelkor
