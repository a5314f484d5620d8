// Block hashes, face rings, edge-vertex pairs, position sets, the unique-edge mask and the
// content fingerprint of a Mesh. Each cache is rebuilt only when the revision, the dirty bits
// or the array stamps moved past its build; block hashes rehash only the 1,024-element blocks
// whose stamps moved. A refresh builds a new object and swaps the mesh's pointer.
#include "core/mesh/caches.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/foundation/background.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/parallel_ranges.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// Running count of blocks hashed by rebuild_block_hashes, summed over all meshes. It is a plain
// tally that orders no other data, so relaxed atomics are enough.
std::atomic<std::uint64_t> g_rehashed_blocks{0};

// The multipliers are odd, so each multiplication modulo 2^64 is reversible and loses no bits of
// the value it mixes.
constexpr std::uint64_t kM1 = 0xff51afd7ed558ccdull;
constexpr std::uint64_t kM2 = 0xc4ceb9fe1a85ec53ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
// A hash block is one run of the arrays' block stamps.
static_assert(kHashBlockSize == (kBlockSize << kRunBits));

// Returns the eight bytes at P as a little-endian word, so the block hashes do not depend on the
// machine's byte order. P needs no alignment, since the bytes are copied rather than read through
// a wider pointer.
std::uint64_t read_word(const unsigned char* p) {
    // One load on a little-endian machine: the byte loop is the same word, but whether the
    // compiler makes it one load depends on what else its unit holds (alone it reads byte by
    // byte, at a dozen times the cost of the hash).
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
    return w;
}

// Per-point term of the fingerprint over the coordinate bit patterns.
std::uint64_t point_term(Vec3 p) {
    // The terms work on bit patterns, not values: 0.0 and -0.0 compare equal as floats but give
    // different terms. The multiplication between the xors makes the order of x, y and z count, so
    // (1, 2, 3) and (3, 2, 1) are told apart.
    constexpr std::uint64_t kSeed = 0x14650fb0739d0383ull;
    std::uint32_t bits[3];
    std::memcpy(bits, &p, sizeof bits);
    std::uint64_t k = kSeed ^ bits[0];
    k *= kFnvPrime;
    k ^= bits[1];
    k *= kFnvPrime;
    k ^= bits[2];
    k *= kFnvPrime;
    return k;
}

// ---- lock-free union-find over vertex ids; roots are the smallest id of their set ----
using Parents = std::unique_ptr<std::atomic<std::uint32_t>[]>;

// Walks to the root, the entry that is its own parent, and points x at its grandparent on the way
// so that later walks are shorter. The exchange may fail when another thread changed the entry
// first; that costs nothing but the shortcut, because the walk goes on from g either way. Parents
// never exceed their child's id, so the walk cannot cycle.
std::uint32_t find_root(std::atomic<std::uint32_t>* parent, std::uint32_t x) {
    for (;;) {
        std::uint32_t p = parent[x].load(std::memory_order_acquire);
        if (p == x) return x;
        const std::uint32_t g = parent[p].load(std::memory_order_acquire);
        if (g != p) parent[x].compare_exchange_weak(p, g, std::memory_order_acq_rel);
        x = g;
    }
}

// Merges the sets of a and b by hanging the larger root under the smaller: join(7, 3) on two
// single vertices makes 3 the parent of 7. The smallest id therefore ends up as root whatever
// order the threads join in, which makes the components repeatable from run to run.
void join(std::atomic<std::uint32_t>* parent, std::uint32_t a, std::uint32_t b) {
    for (;;) {
        std::uint32_t ra = find_root(parent, a);
        std::uint32_t rb = find_root(parent, b);
        if (ra == rb) return;
        a = std::max(ra, rb);
        b = std::min(ra, rb);
        std::uint32_t expected = a;
        // Succeeds only while a is still a root. If another thread hung it elsewhere in the
        // meantime, the loop looks both roots up again; a and b still belong to the two sets being
        // merged, so no join is lost.
        if (parent[a].compare_exchange_strong(expected, b, std::memory_order_acq_rel)) return;
    }
}

// Orders by cell alone and ignores the vertex, so records of one cell compare equal. The neighbour
// search relies on this: its targets carry vertex 0 and must still land before every record of
// their cell.
bool cell_less(const PositionRecord& a, const PositionRecord& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

// Pair (a, b) of an edge resolved from the topology, or false.
bool resolve_edge(const Mesh& m, std::uint32_t e, std::uint32_t& a, std::uint32_t& b) {
    // Each index is checked before it is followed, so a dead edge or a dangling half-edge or twin
    // gives false instead of a read out of range. The outputs may already be written when the last
    // check fails; callers may use them only after true.
    if (e >= m.edges().size() || !m.edges()[e].alive) return false;
    const std::uint32_t h = m.edges()[e].half_edge;
    const std::uint64_t nh = m.half_edges().size();
    if (h >= nh) return false;
    const std::uint32_t t = m.half_edges()[h].twin;
    if (t >= nh) return false;
    a = m.half_edges()[h].vertex;
    b = m.half_edges()[t].vertex;
    const std::uint64_t nv = m.vertices().size();
    return a < nv && b < nv;
}

}  // namespace

std::int64_t cell_coordinate(float p, float t) {
    const float q = p / t;
    double r = static_cast<double>(q);
    r = r >= 0.0 ? r + 0.5 : r - 0.5;
    // Coordinates beyond the 64-bit range (or NaN) fall into the outermost cells.
    if (!(r > -9.0e18)) return r != r ? 0 : -9000000000000000000LL;
    // Casting a double outside the 64-bit range is undefined, so large values are clamped first.
    // The limit of 9.0e18 also lies far enough below 2^63 (about 9.22e18) for build_position_sets
    // to step one cell further without overflow.
    if (r > 9.0e18) return 9000000000000000000LL;
    return static_cast<std::int64_t>(r);
}

// The sets serve only the exact tolerance they were built with. The stamps of vertices, half-edges
// and faces are compared because build_position_sets reads those three arrays; it never reads the
// edges, so a write to them alone leaves the sets current. A stamp equal to the build stamp counts
// as a later write.
bool position_sets_current(const Mesh& mesh, float t) {
    const Mesh::PositionSets* sets = mesh.caches().position_sets.get();
    return sets != nullptr && sets->tolerance == t &&
           sets->face_components.size() == mesh.faces().size() &&
           sets->vertex_count == mesh.vertices().size() &&
           mesh.vertices().array_stamp() < sets->build_stamp &&
           mesh.half_edges().array_stamp() < sets->build_stamp &&
           mesh.faces().array_stamp() < sets->build_stamp;
}

// Mixes 32 bytes per round into four separate lanes that do not wait on one another, then folds
// them into one word. For n = 100, three rounds take bytes 0 to 95 and the tail loop takes 96 to
// 99 one by one.
std::uint64_t hash_block_bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h0 = 0x9e3779b97f4a7c15ull;
    std::uint64_t h1 = 0x165667b19e3779f9ull;
    std::uint64_t h2 = 0x27d4eb2f165667c5ull;
    std::uint64_t h3 = 0xc2b2ae3d27d4eb4full;
    const std::size_t stripes = n / 32;
    for (std::size_t s = 0; s < stripes; ++s) {
        const unsigned char* q = p + s * 32;
        h0 = (h0 ^ read_word(q)) * kM1;
        h3 = (h3 ^ read_word(q + 8)) * kM2;
        h1 = (h1 ^ read_word(q + 16)) * kM1;
        h2 = (h2 ^ read_word(q + 24)) * kM2;
    }
    for (std::size_t i = stripes * 32; i < n; ++i) h0 = (h0 ^ p[i]) * kFnvPrime;
    // The length goes into the result, and each lane gets its own factor so that swapping the
    // contents of two lanes does not cancel out in the xor. The shifts then carry high bits down
    // into the low ones.
    std::uint64_t x =
        (std::uint64_t(n) * 0x9e3779b97f4a7c15ull) ^ (h2 * 1313) ^ (h1 * 131) ^ (h3 * 31) ^ h0;
    x ^= x >> 33;
    x *= kM1;
    return x ^ (x >> 29);
}

template <class T>
std::uint64_t rebuild_block_hashes(const StampedArray<T>& array, BlockHashList& hashes,
                                   std::uint32_t threshold, bool incremental) {
    // Brings HASHES in line with ARRAY and returns how many blocks were hashed. With 1,024
    // elements a block, 2,500 elements make b = 3 blocks; if three hashes exist and incremental is
    // set, keepable is min(3, 2) = 2, so blocks 0 and 1 are hashed only if stamped since the
    // threshold and block 2 in any case. The last block is never kept because its byte range
    // depends on the element count as well as on writes.
    const std::uint64_t e = array.size();
    const std::uint64_t b = (e + kHashBlockSize - 1) / kHashBlockSize;
    const std::uint64_t old_len = hashes.size();
    // Kept unless written since the threshold: blocks below the old length but the last.
    const std::uint64_t keepable = incremental ? std::min(old_len, b == 0 ? 0 : b - 1) : 0;
    std::vector<std::uint64_t> selected;
    if (keepable > 0) {
        // The run index can be used directly as the block index because a hash block spans exactly
        // one run of stamps, as the assertion at the top demands. Runs from keepable on are
        // dropped here, since the next loop adds them all and a block must not be listed twice.
        array.for_each_run_stamped_since(threshold, [&](std::uint64_t i) {
            if (i < keepable) selected.push_back(i);
        });
    }
    for (std::uint64_t i = keepable; i < b; ++i) selected.push_back(i);
    std::vector<BlockHashList::Change> changes(selected.size());
    // Finds its slot in changes from the address of its argument, so it must be handed a reference
    // to an element of selected itself; a copy of the index would give a meaningless slot. Each
    // call writes its own slot, so the calls may run in parallel without a lock.
    auto hash_one = [&](const std::uint64_t& i) {
        const std::uint64_t first = i * kHashBlockSize;
        const std::uint64_t end = std::min(first + kHashBlockSize, e);
        changes[static_cast<std::size_t>(&i - selected.data())] = {
            i, hash_block_bytes(array.data() + first, (end - first) * sizeof(T))};
    };
    // Fewer than 64 blocks are hashed in place, where starting threads would not pay. The
    // background worker stays on its own thread for larger amounts and passes a checkpoint before
    // each block.
    if (selected.size() >= 64) {
        if (background::is_worker()) {
            for (const std::uint64_t& i : selected) {
                background::checkpoint();
                hash_one(i);
            }
        } else {
            parallel_for_each(selected.begin(), selected.end(), hash_one);
        }
    } else {
        for (const std::uint64_t& i : selected) hash_one(i);
    }
    hashes = hashes.with_changes(b, changes);
    g_rehashed_blocks.fetch_add(selected.size(), std::memory_order_relaxed);
    return selected.size();
}

// The template body is in this source file, so the element types other units use have to be
// instantiated here; a new type needs its own line or it will not link.
template std::uint64_t rebuild_block_hashes<Vertex>(const StampedArray<Vertex>&,
                                                    BlockHashList&, std::uint32_t,
                                                    bool);
template std::uint64_t rebuild_block_hashes<HalfEdge>(const StampedArray<HalfEdge>&,
                                                      BlockHashList&, std::uint32_t,
                                                      bool);
template std::uint64_t rebuild_block_hashes<Edge>(const StampedArray<Edge>&,
                                                  BlockHashList&, std::uint32_t, bool);
template std::uint64_t rebuild_block_hashes<Face>(const StampedArray<Face>&,
                                                  BlockHashList&, std::uint32_t, bool);

std::uint64_t rehashed_block_total() {
    return g_rehashed_blocks.load(std::memory_order_relaxed);
}

// Returns the hashes after rehashing what changed. An array whose stamp is at or past hash_stamp
// was written since the last hashing; the dirty bits add arrays marked by other means. The
// reference is into the object the cache slot holds, so it is good until a later refresh replaces
// that object.
const MeshBlockHashes& Mesh::block_hashes() {
    CacheSlots& c = caches_;
    const std::uint32_t s = c.hash_stamp;
    std::uint8_t stale = 0;
    if (vertices_.array_stamp() >= s) stale |= kDirtyVertices;
    if (half_edges_.array_stamp() >= s) stale |= kDirtyHalfEdges;
    if (edges_.array_stamp() >= s) stale |= kDirtyEdges;
    if (faces_.array_stamp() >= s) stale |= kDirtyFaces;
    const bool exists = c.block_hashes != nullptr;
    if (exists && revision_ == c.block_hashes_revision && stale == 0) return *c.block_hashes;

    // Works on a copy of the old hashes, so anyone who got the previous object from shared_caches
    // keeps it unchanged.
    auto fresh = exists ? std::make_shared<MeshBlockHashes>(*c.block_hashes)
                        : std::make_shared<MeshBlockHashes>();
    // Can be zero when only the revision moved: nothing is hashed then, and just the counts, stamp
    // and revision below are renewed.
    const std::uint8_t arrays =
        exists ? static_cast<std::uint8_t>(stale | c.dirty_bits) : kDirtyAll;
    // The epoch is opened before any element is read, and its stamp becomes the threshold of the
    // next call. The old threshold s, read at the top, is still the one that selects the blocks
    // now.
    const std::uint32_t stamp = open_block_epoch();
    // Block stamps can vouch for the old hashes only if this very mesh made them. With hashes
    // taken over from another owner, each array selected above is hashed in full.
    const bool incremental = exists && c.hash_owner == this;
    vertices_.refresh_stamp_runs();
    half_edges_.refresh_stamp_runs();
    edges_.refresh_stamp_runs();
    faces_.refresh_stamp_runs();
    if (arrays & kDirtyVertices) rebuild_block_hashes(vertices_, fresh->vertices, s, incremental);
    if (arrays & kDirtyHalfEdges) {
        rebuild_block_hashes(half_edges_, fresh->half_edges, s, incremental);
    }
    if (arrays & kDirtyEdges) rebuild_block_hashes(edges_, fresh->edges, s, incremental);
    if (arrays & kDirtyFaces) rebuild_block_hashes(faces_, fresh->faces, s, incremental);
    c.dirty_bits = 0;
    c.hash_stamp = stamp;
    c.hash_owner = this;
    fresh->vertex_count = vertices_.size();
    fresh->half_edge_count = half_edges_.size();
    fresh->edge_count = edges_.size();
    fresh->face_count = faces_.size();
    c.block_hashes = std::move(fresh);
    c.block_hashes_revision = revision_;
    // The spatial index compares its build against the hash stamp; once the hashes moved on
    // without it, only a rebuild (sharing every unchanged chunk) can tell what changed.
    if (c.spatial_index != nullptr) c.spatial_index_revision = ~std::uint64_t{0};
    return *c.block_hashes;
}

// Stricter than the early return in block_hashes: it also asks that this mesh made the hashes,
// that no dirty bit is left and that the spatial index, if there is one, matches the revision. It
// changes nothing, so it suits a const mesh.
bool Mesh::block_hashes_current() const noexcept {
    const CacheSlots& c = caches_;
    const std::uint32_t s = c.hash_stamp;
    return c.block_hashes != nullptr && c.hash_owner == this && c.dirty_bits == 0 &&
           revision_ == c.block_hashes_revision && vertices_.array_stamp() < s &&
           half_edges_.array_stamp() < s && edges_.array_stamp() < s && faces_.array_stamp() < s &&
           (c.spatial_index == nullptr || revision_ == c.spatial_index_revision);
}

// Makes this mesh the owner of its hashes, so that later calls can be incremental. The revision is
// set to one that cannot match, which defeats the early return in block_hashes, and all dirty bits
// select every array. Hashes this mesh already owns are left as they are, even if writes have
// followed.
void Mesh::prime_block_hashes() {
    if (caches_.block_hashes != nullptr && caches_.hash_owner == this) return;
    caches_.dirty_bits = kDirtyAll;
    caches_.block_hashes_revision = revision_ + 1;
    block_hashes();
}

std::shared_ptr<MeshSpatialIndex> Mesh::spatial_index() {
    CacheSlots& c = caches_;
    const std::uint32_t s = c.hash_stamp;
    const bool stale = vertices_.array_stamp() >= s || half_edges_.array_stamp() >= s ||
                       edges_.array_stamp() >= s || faces_.array_stamp() >= s;
    if (c.spatial_index == nullptr || revision_ != c.spatial_index_revision || stale) {
        // The hashes come first because the index is built against them. A refresh in there moves
        // hash_stamp past the writes, so the stale test passes next time, and it may also reset
        // spatial_index_revision; the assignment below must therefore come after this call.
        const MeshBlockHashes& hashes = block_hashes();
        auto index = build_spatial_index(*this, c.spatial_index.get(), hashes);
        c.spatial_index = std::move(index);
        c.spatial_index_revision = revision_;
    }
    return c.spatial_index;
}

// Packs all rings into one id list: face f owns the ids from offsets[f] up to offsets[f + 1], so
// rings of three and four vertices give the offsets 0, 3, 7. There is one offset more than faces,
// which is why the size is compared with nf + 1. Vertex writes do not matter here, as the rings
// hold ids and no positions.
std::shared_ptr<Mesh::FaceRings> Mesh::face_rings() {
    CacheSlots& c = caches_;
    const std::uint64_t nf = faces_.size();
    if (c.face_rings != nullptr && c.face_rings->offsets.size() == nf + 1 &&
        faces_.array_stamp() < c.face_rings_stamp &&
        half_edges_.array_stamp() < c.face_rings_stamp) {
        return c.face_rings;
    }
    const std::uint32_t stamp = open_block_epoch();
    constexpr std::uint64_t kChunk = 32768;
    const std::uint64_t chunks = (nf + kChunk - 1) / kChunk;
    // One list per chunk lets the threads append without sharing anything. The lists are joined in
    // chunk order afterwards, so the result is in face order however the chunks were scheduled.
    std::vector<std::vector<std::uint32_t>> sizes(chunks);
    std::vector<std::vector<std::uint32_t>> ids(chunks);
    parallel_chunks_yielding(nf, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 sizes[k].reserve(last - first);
                                 // Room for triangles; chunks with larger faces grow the list as
                                 // they go.
                                 ids[k].reserve(3 * (last - first));
                                 std::vector<std::uint32_t> ring;
                                 for (std::uint64_t f = first; f < last; ++f) {
                                     face_vertices_into(static_cast<std::uint32_t>(f), ring);
                                     sizes[k].push_back(static_cast<std::uint32_t>(ring.size()));
                                     ids[k].insert(ids[k].end(), ring.begin(), ring.end());
                                 }
                             });
    auto rings = std::make_shared<FaceRings>();
    rings->offsets.reserve(nf + 1);
    rings->offsets.push_back(0);
    std::uint64_t total = 0;
    for (const auto& list : sizes) {
        for (std::uint32_t n : list) {
            total += n;
            rings->offsets.push_back(static_cast<std::uint32_t>(total));
        }
    }
    rings->vertex_ids.reserve(total);
    for (const auto& list : ids)
        rings->vertex_ids.insert(rings->vertex_ids.end(), list.begin(), list.end());
    c.face_rings = rings;
    c.face_rings_stamp = stamp;
    return rings;
}

// Gives one word per edge, with the vertex of its half-edge in the low 32 bits and that of the
// twin in the high ones: vertices 5 and 2 give 0x0000000200000005. The vertex count is part of the
// test because resolve_edge rejects ids beyond the array, so resizing it can change which edges
// resolve; moving vertices cannot.
std::shared_ptr<std::vector<std::uint64_t>> Mesh::edge_vertex_pairs() {
    CacheSlots& c = caches_;
    const std::uint64_t ne = edges_.size();
    if (c.edge_vertex_pairs != nullptr && c.edge_vertex_pairs->size() == ne &&
        vertices_.size() == c.edge_vertex_pairs_vertex_count &&
        edges_.array_stamp() < c.edge_vertex_pairs_stamp &&
        half_edges_.array_stamp() < c.edge_vertex_pairs_stamp) {
        return c.edge_vertex_pairs;
    }
    const std::uint32_t stamp = open_block_epoch();
    // All ones stands for an edge that does not resolve. Every entry starts that way, and the loop
    // overwrites those that do.
    auto pairs = std::make_shared<std::vector<std::uint64_t>>(ne, ~std::uint64_t{0});
    parallel_chunks_yielding(ne, 32768,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 for (std::uint64_t e = first; e < last; ++e) {
                                     std::uint32_t a = 0;
                                     std::uint32_t b = 0;
                                     if (resolve_edge(*this, static_cast<std::uint32_t>(e), a, b)) {
                                         (*pairs)[e] = (std::uint64_t(b) << 32) | a;
                                     }
                                 }
                             });
    c.edge_vertex_pairs = pairs;
    c.edge_vertex_pairs_stamp = stamp;
    c.edge_vertex_pairs_vertex_count = vertices_.size();
    return pairs;
}

// Sets 1 at the first position in EDGES of each distinct vertex pair, whatever its direction:
// edges running (1, 2), (2, 1) and (3, 4) give 1, 0, 1. Edges that do not resolve stay 0. Short
// lists are sorted by pair; longer ones are bucketed by the smaller vertex and settled bucket by
// bucket in parallel, with the same outcome.
std::vector<std::uint8_t> unique_edge_mask(Mesh& mesh, const std::vector<std::uint32_t>& edges) {
    const std::uint64_t n = edges.size();
    std::vector<std::uint8_t> mask(n, 0);
    if (n < 4096) {
        struct Rec {
            std::uint64_t key;
            std::uint64_t pos;
        };
        std::vector<Rec> recs;
        recs.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            if (!resolve_edge(mesh, edges[i], a, b)) continue;
            const std::uint32_t lo = std::min(a, b);
            const std::uint32_t hi = std::max(a, b);
            recs.push_back(Rec{(std::uint64_t(lo) << 32) | hi, i});
        }
        // Ties are broken by position, so the first record of each run of equal keys is the
        // earliest occurrence in the list.
        std::sort(recs.begin(), recs.end(), [](const Rec& x, const Rec& y) {
            return x.key != y.key ? x.key < y.key : x.pos < y.pos;
        });
        for (std::size_t r = 0; r < recs.size(); ++r) {
            if (r == 0 || recs[r].key != recs[r - 1].key) mask[recs[r].pos] = 1;
        }
        return mask;
    }
    const std::uint64_t nv = mesh.vertices().size();
    std::vector<std::uint32_t> lo(n, kNoId);
    std::vector<std::uint32_t> hi(n, kNoId);
    std::vector<std::uint32_t> counts(nv + 1, 0);
    const auto pairs = mesh.edge_vertex_pairs();
    parallel_chunks_yielding(n, 32768, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t i = first; i < last; ++i) {
            const std::uint32_t e = edges[i];
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            if (e < pairs->size() && (*pairs)[e] != ~std::uint64_t{0}) {
                a = static_cast<std::uint32_t>((*pairs)[e]);
                b = static_cast<std::uint32_t>((*pairs)[e] >> 32);
            } else if (!resolve_edge(mesh, e, a, b)) {
                continue;
            }
            // A pair from an older vertex array cannot bucket beyond the current one.
            if (a >= nv || b >= nv) continue;
            lo[i] = std::min(a, b);
            hi[i] = std::max(a, b);
            // Counted one slot up so that the running sum turns counts into bucket starts. Smaller
            // vertices 0, 2, 2 with nv = 3 give 0, 1, 0, 2 and then 0, 1, 1, 3: bucket 2 covers
            // slots 1 and 2. The increments are atomic because edges in different chunks can share
            // a vertex.
            std::atomic_ref<std::uint32_t>(counts[lo[i] + 1])
                .fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (std::uint64_t v = 0; v < nv; ++v) counts[v + 1] += counts[v];
    // The scatter moves its own copy of the starts forward, since counts is still needed intact to
    // bound the buckets in the last pass.
    std::vector<std::uint32_t> cursors(counts.begin(), counts.begin() + nv);
    std::vector<std::uint32_t> buckets(counts[nv]);
    const std::uint64_t scatter_chunks = (n + 32767) / 32768;
    parallel_chunks_yielding(scatter_chunks, 1,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 for (std::uint64_t k = first; k < last; ++k) {
                                     scatter_into_buckets(k, 32768, n, lo, cursors, buckets);
                                 }
                             });
    // Equal pairs share their smaller vertex, so each bucket can be settled alone, and no two
    // threads write the same mask entry. Positions are compared explicitly, so the order the
    // scatter left inside a bucket does not matter.
    parallel_chunks_yielding(nv, 16384,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 std::vector<std::pair<std::uint32_t, std::uint32_t>> recs;
                                 for (std::uint64_t v = first; v < last; ++v) {
                                     const std::uint32_t b0 = counts[v];
                                     const std::uint32_t b1 = counts[v + 1];
                                     // Small buckets compare each entry with the others, at most
                                     // 32 times 32 steps and without extra memory. A vertex with
                                     // many edges would make that quadratic, so its entries are
                                     // sorted by the larger vertex and then by position.
                                     if (b1 - b0 > 32) {
                                         recs.clear();
                                         for (std::uint32_t s = b0; s < b1; ++s)
                                             recs.emplace_back(hi[buckets[s]], buckets[s]);
                                         std::sort(recs.begin(), recs.end());
                                         for (std::size_t r = 0; r < recs.size(); ++r) {
                                             if (r == 0 || recs[r].first != recs[r - 1].first)
                                                 mask[recs[r].second] = 1;
                                         }
                                         continue;
                                     }
                                     for (std::uint32_t s = b0; s < b1; ++s) {
                                         const std::uint32_t pos = buckets[s];
                                         bool first_of_pair = true;
                                         for (std::uint32_t o = b0; o < b1 && first_of_pair; ++o) {
                                             const std::uint32_t other = buckets[o];
                                             if (other < pos && hi[other] == hi[pos])
                                                 first_of_pair = false;
                                         }
                                         if (first_of_pair) mask[pos] = 1;
                                     }
                                 }
                             });
    return mask;
}

// Groups vertices that share a face or lie in the same or adjacent tolerance cells, and labels
// each face with the smallest vertex id of its group. The order is fixed: faces are joined first,
// which also marks the vertices in use, then neighbouring cells, and labels are read only once all
// joins are done. It stores nothing in the mesh; prepare_caches puts the result in its slot.
std::shared_ptr<Mesh::PositionSets> Mesh::build_position_sets(float tolerance) const {
    const std::uint32_t stamp = open_block_epoch();
    const std::uint64_t nv = vertices_.size();
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t nf = faces_.size();
    Parents parent(new std::atomic<std::uint32_t>[nv > 0 ? nv : 1]);
    std::vector<std::uint8_t> used(nv, 0);
    std::vector<std::uint32_t> representative(nf, kNoId);
    parallel_chunks_yielding(
        nv, 65536, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t v = first; v < last; ++v) {
                parent[v].store(static_cast<std::uint32_t>(v), std::memory_order_relaxed);
            }
        });
    // Faces: join the ring vertices of each readable ring with its first vertex.
    parallel_chunks_yielding(
        nf, 16384, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            std::vector<std::uint32_t> ring;
            for (std::uint64_t f = first; f < last; ++f) {
                const Face& face = faces_[f];
                if (!face.alive) continue;
                const std::uint32_t s = face.first_half_edge;
                if (s >= nh || !half_edges_[s].alive) continue;
                ring.clear();
                std::uint32_t g = s;
                std::uint64_t steps = 0;
                bool broken = false;
                do {
                    // A chain of next links can run into a loop that misses s and would never end.
                    // No proper ring has more steps than there are half-edges, so a longer walk is
                    // given up and the face keeps kNoId.
                    if (++steps > nh + 1) {
                        broken = true;
                        break;
                    }
                    ring.push_back(half_edges_[g].vertex);
                    g = half_edges_[g].next;
                } while (g != s && g < nh);
                if (broken) continue;
                std::uint32_t rep = kNoId;
                for (std::uint32_t v : ring) {
                    if (v >= nv) continue;
                    // Faces in different chunks may mark the same vertex at once, so the store is
                    // atomic; all of them write 1, so their order is irrelevant.
                    std::atomic_ref<std::uint8_t>(used[v]).store(1, std::memory_order_relaxed);
                    if (rep == kNoId) {
                        rep = v;
                    } else {
                        join(parent.get(), rep, v);
                    }
                }
                // Any valid vertex of the ring would do, since they are all joined; kNoId remains
                // if none was in range.
                representative[f] = rep;
            }
        });
    // Cell records of the used vertices, in vertex order.
    const std::uint64_t vchunks = (nv + 65535) / 65536;
    std::vector<std::vector<PositionRecord>> lists(vchunks);
    parallel_chunks_yielding(
        nv, 65536, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
            for (std::uint64_t v = first; v < last; ++v) {
                // Vertices that no walked ring uses get no record, so a loose vertex cannot bridge
                // two separate parts.
                if (!used[v]) continue;
                const Vertex& vx = vertices_[v];
                lists[k].push_back(PositionRecord{
                    cell_coordinate(vx.x, tolerance), cell_coordinate(vx.y, tolerance),
                    cell_coordinate(vx.z, tolerance), static_cast<std::uint32_t>(v)});
            }
        });
    std::vector<PositionRecord> records;
    for (auto& list : lists) records.insert(records.end(), list.begin(), list.end());
    lists.clear();
    // Records of one cell may come out in a different order from the two sorts. The components are
    // the same either way, because all of them are joined and the root is the smallest id.
    if (background::is_worker()) {
        background::checkpoint();
        std::sort(records.begin(), records.end(), cell_less);
    } else {
        parallel_sort(records.begin(), records.end(), cell_less);
    }
    // Join every record with the records of the 27 neighbouring cells.
    const std::uint64_t nr = records.size();
    parallel_chunks_yielding(
        nr, 32768, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            // One cursor for each of the nine (dx, dy) columns, at the first record not below the
            // column's cell at z - 1. Records are visited in sorted order, so each target only
            // moves forward and the cursor follows it; a binary search is needed just for the
            // first record of a chunk.
            std::uint64_t cursor[9];
            for (std::uint64_t i = first; i < last; ++i) {
                const PositionRecord& r = records[i];
                int slot = 0;
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dy = -1; dy <= 1; ++dy, ++slot) {
                        const PositionRecord target{r.x + dx, r.y + dy, r.z - 1, 0};
                        std::uint64_t& c = cursor[slot];
                        if (i == first) {
                            c = static_cast<std::uint64_t>(std::lower_bound(records.begin(),
                                                                            records.end(), target,
                                                                            cell_less) -
                                                           records.begin());
                        } else {
                            while (c < nr && cell_less(records[c], target)) ++c;
                        }
                        // Records of a column are contiguous and sorted by z, so one scan covers
                        // its cells at z - 1, z and z + 1. With tolerance 0.1, coordinates 0.16
                        // and 0.34 fall into cells 2 and 3 and are joined although 0.18 apart,
                        // while 0.24 and 0.36 fall into 2 and 4 and are not joined directly. Joins
                        // also chain through vertices in between.
                        for (std::uint64_t j = c; j < nr; ++j) {
                            const PositionRecord& o = records[j];
                            if (o.x != target.x || o.y != target.y || o.z > r.z + 1) break;
                            join(parent.get(), r.vertex, o.vertex);
                        }
                    }
                }
            }
        });
    auto sets = std::make_shared<PositionSets>();
    sets->tolerance = tolerance;
    sets->vertex_count = nv;
    sets->build_stamp = stamp;
    sets->face_components.assign(nf, kNoId);
    parallel_chunks_yielding(
        nf, 65536, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t f = first; f < last; ++f) {
                if (representative[f] != kNoId) {
                    sets->face_components[f] = find_root(parent.get(), representative[f]);
                }
            }
        });
    return sets;
}

// Hashes point positions along with the number of alive faces, alive vertices, curve points and
// guides. Faces and guides enter by count alone, so a change of connectivity that keeps the counts
// and the points gives the same key.
std::uint64_t Mesh::content_fingerprint() const {
    // Per-point terms are summed with wrap-around, which keeps the key independent of point
    // order while two equal points can no longer cancel each other as they would under xor.
    std::uint64_t h = 0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    for (const Vertex& v : vertices_) {
        if (!v.alive) continue;
        h += point_term(v.position());
        ++a;
    }
    for (const Curve& c : curves_) {
        if (!c.alive) continue;
        for (Vec3 p : c.points) {
            h += point_term(p);
            ++b;
        }
    }
    // Each count has its own multiplier, so the same number moving from one kind to another, say
    // from vertices to curve points, changes the key.
    return (count_alive_faces() * 0xc2b2ae3d27d4eb4full) ^ (a * 0x9e3779b97f4a7c15ull) ^
           (b * 0x165667b19e3779f9ull) ^ h ^
           (std::uint64_t(guides_.size()) * 0x27d4eb2f165667c5ull);
}

}  // namespace zelkor
