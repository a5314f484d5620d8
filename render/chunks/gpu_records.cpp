/*
 * Packs colours and normals into bytes, walks face rings into flat lists, hashes segment positions
 * into 64-bit keys and stores those keys in an open-addressing table over calloc'd memory. The
 * ring functions share one bounded walk that tolerates damaged links. segment_position_key never
 * yields 0, and PositionKeyTable relies on that, since a zero key marks an empty slot in its
 * zeroed arrays. The revision counter is the only state that lives across calls outside the
 * objects.
 */
#include "render/chunks/gpu_records.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "platform/memory.h"

namespace zelkor::gpu {

namespace {

std::atomic<std::uint64_t> g_gpu_revision{0};

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

std::uint64_t splitmix_output(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

}  // namespace

void ChunkBlock::clear_lists() {
    vertices.clear();
    uvs.clear();
    highlight.clear();
    face_ranges.clear();
    edge_positions.clear();
    edge_adjacency.clear();
    ghost_lines.clear();
}

std::uint64_t next_gpu_revision() {
    // fetch_add returns the old value, so the first revision handed out is 1 and a stored 0 can
    // mean that none was taken. Relaxed order is enough: the counter gives distinct numbers and
    // publishes no other data.
    return g_gpu_revision.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t current_gpu_revision() {
    return g_gpu_revision.load(std::memory_order_relaxed);
}

// One call gives the same result with h and v swapped; order enters only by chaining, as each
// result is mixed before the next value is folded in.
std::uint64_t hash_combine(std::uint64_t h, std::uint64_t v) {
    return splitmix_output((h ^ v) + kGolden);
}

std::uint8_t pack_unit_byte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v > 1.0f) v = 1.0f;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut
    // to 255.
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

std::int8_t pack_normal_byte(float n) {
    if (!(n == n)) return 0;
    n = std::clamp(n, -1.0f, 1.0f);
    // The cast cuts toward zero: 0.999 gives 126.873, stored as 126, and -0.999 gives -126, so
    // opposite normals pack to opposite bytes.
    return static_cast<std::int8_t>(n * 127.0f);
}

GpuVertex make_gpu_vertex(Vec3 normal, float r, float g, float b, float roughness,
                          float metallic, float opacity) {
    GpuVertex v;
    v.nx = normal.x;
    v.ny = normal.y;
    v.nz = normal.z;
    v.r = pack_unit_byte(r);
    v.g = pack_unit_byte(g);
    v.b = pack_unit_byte(b);
    v.a = 255;
    v.roughness = pack_unit_byte(roughness);
    v.metallic = pack_unit_byte(metallic);
    v.opacity = pack_unit_byte(opacity);
    v.pad = 0;
    return v;
}

void append_vertex(std::vector<GpuVertex>& vertices, Vec3 position, const GpuVertex& tmpl,
                   std::vector<float>* uvs, float u, float v) {
    GpuVertex out = tmpl;
    out.px = position.x;
    out.py = position.y;
    out.pz = position.z;
    vertices.push_back(out);
    if (uvs != nullptr) {
        uvs->push_back(u);
        uvs->push_back(v);
    }
}

namespace {

// Calls visit(half-edge) for each corner of the face's ring; false when the face or its first
// half-edge is unknown or dead, or the ring does not close within half-edge count + 1 steps.
template <class Visit>
bool walk_face_ring(const Mesh& mesh, std::uint32_t face, Visit&& visit) {
    const auto& faces = mesh.faces();
    const auto& hes = mesh.half_edges();
    if (face >= faces.size() || !faces[face].alive) return false;
    const std::uint32_t start = faces[face].first_half_edge;
    if (start >= hes.size() || !hes[start].alive) return false;
    const std::uint64_t bound = hes.size() + 1;
    std::uint32_t h = start;
    for (std::uint64_t step = 0; step < bound; ++step) {
        // The corner is visited before the ring is known to close, so a caller must discard what
        // it collected when the walk returns false.
        visit(h);
        const std::uint32_t next = hes[h].next;
        if (next == start || next >= hes.size()) return true;
        h = next;
    }
    return false;
}

}  // namespace

bool face_ring_corners(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& vertices,
                       std::vector<std::uint32_t>& half_edges) {
    vertices.clear();
    half_edges.clear();
    const auto& hes = mesh.half_edges();
    const bool ok = walk_face_ring(mesh, face, [&](std::uint32_t h) {
        vertices.push_back(hes[h].vertex);
        half_edges.push_back(h);
    });
    if (!ok) {
        vertices.clear();
        half_edges.clear();
    }
    return ok;
}

bool face_ring_vertices(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& out) {
    out.clear();
    const auto& hes = mesh.half_edges();
    const bool ok = walk_face_ring(mesh, face, [&](std::uint32_t h) { out.push_back(hes[h].vertex); });
    if (!ok) out.clear();
    return ok;
}

std::uint64_t segment_position_key(Vec3 a, Vec3 b) {
    std::array<std::int64_t, 3> p{quantise_position(a.x), quantise_position(a.y),
                                  quantise_position(a.z)};
    std::array<std::int64_t, 3> q{quantise_position(b.x), quantise_position(b.y),
                                  quantise_position(b.z)};
    // Arrays compare x first, then y, then z. From (1, 0, 0) to (0, 0, 0) the ends quantise to
    // {10000, 0, 0} and {0, 0, 0} and are swapped, so the reversed segment hashes the same.
    if (q < p) std::swap(p, q);
    std::uint64_t h = 0x243F6A8885A308D3ull;
    for (int i = 0; i < 3; ++i) {
        h = hash_combine(h, static_cast<std::uint64_t>(p[i]));
        h = hash_combine(h, static_cast<std::uint64_t>(q[i]));
    }
    return h == 0 ? 1 : h;
}

template <class T>
ZeroedArray<T>::ZeroedArray(std::size_t n) {
    if (n == 0) return;
    data_ = static_cast<T*>(std::calloc(n, sizeof(T)));
    if (data_ == nullptr) throw std::bad_alloc();
    size_ = n;
    // A large table (the position keys of a million-face model span hundreds of megabytes)
    // is written at random places: on 4 KiB pages nearly every first write is a fault and
    // every lookup a miss of the address cache. The calloc'd pages are untouched still.
    const std::size_t bytes = n * sizeof(T);
    platform::advise_huge_pages(data_, bytes);
    // Then committed on the pool's threads, one 2 MiB stretch each: the one thread that fills
    // the table afterwards would meet every page's first fault (with the zeroing of a huge
    // page, or its compaction) on its own, a third of the coincident-edge merge of a
    // million-face model. The pages hold zeros already; writing one changes nothing.
    constexpr std::size_t kStretch = std::size_t{1} << 21;
    if (bytes < 4 * kStretch) return;
    unsigned char* const base = reinterpret_cast<unsigned char*>(data_);
    // The count is rounded up, so 9 MiB makes five stretches, and the last one is cut at the
    // array's end by the min below.
    parallel_chunks((bytes + kStretch - 1) / kStretch, 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        const std::size_t end = std::min(bytes, (k + 1) * kStretch);
        for (std::size_t at = k * kStretch; at < end; at += 4096)
            reinterpret_cast<volatile unsigned char*>(base)[at] = 0;
    });
}
template class ZeroedArray<std::uint64_t>;
template class ZeroedArray<std::int32_t>;

std::int64_t PositionKeyTable::find_slot(std::uint64_t key) const {
    if (keys.empty() || key == 0) return -1;
    const std::uint64_t mask = keys.size() - 1;
    // Probing ends at the key or at the first empty slot, so the table must keep an empty slot;
    // insert sees to that by growing first.
    std::uint64_t slot = key & mask;
    while (keys[slot] != key && keys[slot] != 0) slot = (slot + 1) & mask;
    return keys[slot] == key ? static_cast<std::int64_t>(slot) : -1;
}

std::int32_t PositionKeyTable::find(std::uint64_t key) const {
    const std::int64_t slot = find_slot(key);
    return slot < 0 ? -1 : heads[static_cast<std::size_t>(slot)];
}

std::uint64_t PositionKeyTable::insert(std::uint64_t key) {
    // Grows once half the slots are taken: with 1024 slots and 512 keys, 1024 < 1026 calls
    // reserve, which makes 4096 slots if all 512 chains are live (4 * 512 + 4 = 2052, rounded up).
    // Slot numbers from earlier calls are void after that.
    if (keys.size() < 2 * count + 2) reserve(0);
    const std::uint64_t mask = keys.size() - 1;
    std::uint64_t slot = key & mask;
    while (keys[slot] != key && keys[slot] != 0) slot = (slot + 1) & mask;
    if (keys[slot] == 0) {
        keys[slot] = key;
        // The zeroed head would read as entry 0, so the empty chain is written out. The caller
        // must set the head before an insert that may grow, because a rehash drops keys whose head
        // is still -1.
        heads[slot] = -1;
        ++count;
    }
    return slot;
}

void PositionKeyTable::reserve(std::uint64_t n) {
    ZeroedArray<std::uint64_t> old_keys = std::move(keys);
    ZeroedArray<std::int32_t> old_heads = std::move(heads);
    std::uint64_t live = 0;
    for (std::uint64_t i = 0; i < old_keys.size(); ++i) {
        if (old_keys[i] != 0 && old_heads[i] != -1) ++live;
    }
    const std::uint64_t want = 4 * std::max(live, n) + 4;
    std::uint64_t slots = 1024;
    while (slots < want) slots *= 2;
    keys = ZeroedArray<std::uint64_t>(slots);
    heads = ZeroedArray<std::int32_t>(slots);
    const std::uint64_t mask = slots - 1;
    // The old keys are distinct, so each one takes the first empty slot from its home position
    // without comparing keys.
    for (std::uint64_t i = 0; i < old_keys.size(); ++i) {
        if (old_keys[i] == 0 || old_heads[i] == -1) continue;
        std::uint64_t slot = old_keys[i] & mask;
        while (keys[slot] != 0) slot = (slot + 1) & mask;
        keys[slot] = old_keys[i];
        heads[slot] = old_heads[i];
    }
    count = live;
}

}  // namespace zelkor::gpu
