// Building geometry: the append primitives, single island faces (triangle, quad, n-gon),
// the bulk builder from packed rings, curves and guides, and the counting and adjacency
// queries used right after building. The bulk builder grows each array once and fills
// faces in parallel from 8192 faces on (its linked form pairs the rings' sides first, through
// one table of the corners, and links each ring as it writes it); single faces append element
// by element.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

#include "core/mesh/bulk_build.h"
#include "core/mesh/mesh.h"
#include "core/mesh/newell_normals.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/record_storage.h"
#include "core/mesh/ring_rules.h"
#include "platform/memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelkor {

namespace {

constexpr std::uint64_t kChunkBytes = std::uint64_t(1) << 20;

// Moves the records of a large array into new storage of N records from several threads,
// each committing the fresh pages it copies into: one thread faulting in and copying
// hundreds of megabytes is what growing a big mesh would otherwise wait for.
template <class T>
void move_to_larger_storage(RecordVector<T>& recs, std::uint64_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::uint64_t count = recs.size();
    RecordVector<T> fresh;
    fresh.reserve(n);
    platform::advise_huge_pages(fresh.data(), fresh.capacity() * sizeof(T));
    {
        const OverwriteGrowth unconstructed;
        fresh.resize(count);
    }
    const auto* from = reinterpret_cast<const unsigned char*>(recs.data());
    auto* to = reinterpret_cast<unsigned char*>(fresh.data());
    parallel_chunks_yielding(count * sizeof(T), kChunkBytes,
                             [from, to](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                 std::memcpy(to + a, from + a, b - a);
                             });
    recs.swap(fresh);
}

// Grows an array by `add` records left unconstructed and stamps the new tail: the caller
// writes every one of them. Large growths first commit the new pages from several threads:
// a single thread faulting in hundreds of megabytes is what a bulk build would otherwise
// spend most of its time on.
template <class T>
void grow_fresh(StampedArray<T>& arr, std::uint64_t add) {
    if (add == 0) return;
    const std::uint64_t old = arr.size();
    arr.prepare_append(add);
    auto& recs = arr.raw_records();
    if (recs.capacity() < old + add) {
        // Attached snapshots read the old storage: the array's own growth preserves it.
        if (!arr.has_snapshots() && old * sizeof(T) >= 16 * kChunkBytes) {
            move_to_larger_storage(recs, old + add);
        }
        arr.reserve(old + add);
    }
    constexpr std::uint64_t kPage = 4096;
    const std::uint64_t bytes = add * sizeof(T);
    // On one thread the fill that follows commits the pages as fast itself, and a block the
    // record cache handed back has them already.
    if (bytes >= 16 * kChunkBytes && !chunks_run_alone()) {
        // Spare capacity beyond the element count: writing raw bytes there touches no
        // element.
        auto* base = reinterpret_cast<unsigned char*>(recs.data() + old);
        parallel_chunks_yielding(bytes, kChunkBytes,
                                 [base](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                     for (std::uint64_t o = a; o < b; o += kPage) {
                                         reinterpret_cast<volatile unsigned char*>(base)[o] = 0;
                                     }
                                 });
    }
    {
        const OverwriteGrowth unconstructed;
        recs.resize(old + add);
    }
    arr.stamp_tail(old);
}

// Where one island's records start: its first half-edge, first edge and face id.
struct IslandIds {
    std::uint64_t half_edge;
    std::uint64_t edge;
    std::uint64_t face;
};

// One entry of the corner pairing's table: the corners (each + 1, 0 while none) of the first
// two sides met between one pair of vertices.
struct SidePair {
    std::uint32_t first;
    std::uint32_t second;
};

// The pairing of a linked build (on a mesh with no half-edge, edge or face before it). Per
// corner c: its vertex, mapped through the weld (ids), and its mate: the corner running the
// other way between the same two vertices, with that corner's half-edge (a corner's half-edge
// is the corner plus its ring's first corner; its edge record is the corner itself).
struct CornerMate {
    std::uint32_t corner;     // kNoId when none, or when both lie on one ring (linking
                              // leaves those apart)
    std::uint32_t half_edge;  // the mate's; while unpaired, the corner's own ring's first
                              // corner (what the pairing reads)
};

struct CornerLinks {
    const std::uint32_t* ids;  // every ring's ids through the weld, packed; null when the
                               // rings' own ids are read (no weld map)
    const CornerMate* mates;
};

// Writes a record in whole words put together in registers: field by field takes a store
// per field, and stores are what writing millions of records waits on (a record put together
// on the stack and copied whole makes the copy's wide loads wait on the narrow stores just
// made). On little-endian machines only; others write field by field.
template <class Record, class Word>
inline void put_word(Record& d, std::size_t at, Word word) {
    std::memcpy(reinterpret_cast<unsigned char*>(&d) + at, &word, sizeof(word));
}

// LO in the low half of a word, HI in the high half.
inline std::uint64_t word_of(std::uint32_t lo, std::uint32_t hi) {
    return std::uint64_t(lo) | (std::uint64_t(hi) << 32);
}

// Four bytes as one word, A the lowest.
inline std::uint32_t word_of(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return std::uint32_t(a) | (std::uint32_t(b) << 8) | (std::uint32_t(c) << 16) |
           (std::uint32_t(d) << 24);
}

// Every byte of a half-edge record, in four words (ten stores field by field).
inline void put_half_edge(HalfEdge& d, std::uint32_t vertex, std::uint32_t twin, std::uint32_t next,
                          std::uint32_t prev, std::uint32_t face, std::uint32_t edge,
                          std::uint8_t alive) {
    static_assert(sizeof(HalfEdge) == 28 && offsetof(HalfEdge, twin) == 4 &&
                  offsetof(HalfEdge, next) == 8 && offsetof(HalfEdge, prev) == 12 &&
                  offsetof(HalfEdge, face) == 16 && offsetof(HalfEdge, edge) == 20 &&
                  offsetof(HalfEdge, alive) == 24 && offsetof(HalfEdge, pad) == 25);
    if constexpr (std::endian::native == std::endian::little) {
        put_word(d, 0, word_of(vertex, twin));
        put_word(d, 8, word_of(next, prev));
        put_word(d, 16, word_of(face, edge));
        put_word(d, 24, word_of(alive, 0, 0, 0));  // the padding bytes after it zero
    } else {
        d.vertex = vertex;
        d.twin = twin;
        d.next = next;
        d.prev = prev;
        d.face = face;
        d.edge = edge;
        d.alive = alive;
        d.pad[0] = 0;
        d.pad[1] = 0;
        d.pad[2] = 0;
    }
}

// Every byte of an edge record, in one word (five stores field by field).
inline void put_edge(Edge& d, std::uint32_t half_edge, std::uint8_t soft, std::uint8_t visible,
                     std::uint8_t alive, std::uint8_t seam) {
    static_assert(sizeof(Edge) == 8 && offsetof(Edge, soft) == 4 && offsetof(Edge, visible) == 5 &&
                  offsetof(Edge, alive) == 6 && offsetof(Edge, seam) == 7);
    if constexpr (std::endian::native == std::endian::little) {
        put_word(d, 0, word_of(half_edge, word_of(soft, visible, alive, seam)));
    } else {
        d.half_edge = half_edge;
        d.soft = soft;
        d.visible = visible;
        d.alive = alive;
        d.seam = seam;
    }
}

// The bytes of a face record as four 8-byte words and a 4-byte one, its own padding bytes
// zero (what put_face and the triangle writer store).
struct FaceWords {
    std::uint64_t w[4];
    std::uint32_t last;
};

inline FaceWords face_words(std::uint32_t first_half_edge, Vec3 normal, std::int32_t material,
                            std::int32_t layer, std::uint8_t visible, std::uint8_t alive,
                            const FaceExtras& extras) {
    static_assert(sizeof(Face) == 36 && offsetof(Face, normal) == 4 && sizeof(Vec3) == 12 &&
                  offsetof(Face, material) == 16 && offsetof(Face, layer) == 20 &&
                  offsetof(Face, visible) == 24 && offsetof(Face, alive) == 25 &&
                  offsetof(Face, pad) == 26 && offsetof(Face, extras) == 28 &&
                  sizeof(FaceExtras) == 8 && offsetof(FaceExtras, casts_shadows) == 4 &&
                  offsetof(FaceExtras, receives_shadows) == 5 && offsetof(FaceExtras, pad) == 6);
    const auto bits = [](auto v) { return std::bit_cast<std::uint32_t>(v); };
    return {{word_of(first_half_edge, bits(normal.x)), word_of(bits(normal.y), bits(normal.z)),
             word_of(bits(material), bits(layer)),
             word_of(word_of(visible, alive, 0, 0), bits(extras.back_material))},
            word_of(extras.casts_shadows, extras.receives_shadows, extras.pad[0], extras.pad[1])};
}

// Every byte of a face record, in five words (thirteen stores field by field); its own
// padding bytes zero.
inline void put_face(Face& d, std::uint32_t first_half_edge, Vec3 normal, std::int32_t material,
                     std::int32_t layer, std::uint8_t visible, std::uint8_t alive,
                     const FaceExtras& extras) {
    if constexpr (std::endian::native == std::endian::little) {
        const FaceWords f =
            face_words(first_half_edge, normal, material, layer, visible, alive, extras);
        put_word(d, 0, f.w[0]);
        put_word(d, 8, f.w[1]);
        put_word(d, 16, f.w[2]);
        put_word(d, 24, f.w[3]);
        put_word(d, 32, f.last);
    } else {
        d.first_half_edge = first_half_edge;
        d.normal = normal;
        d.material = material;
        d.layer = layer;
        d.visible = visible;
        d.alive = alive;
        d.pad[0] = 0;
        d.pad[1] = 0;
        d.extras.back_material = extras.back_material;
        d.extras.casts_shadows = extras.casts_shadows;
        d.extras.receives_shadows = extras.receives_shadows;
        d.extras.pad[0] = extras.pad[0];
        d.extras.pad[1] = extras.pad[1];
    }
}

#if defined(__SSE2__)
// 16 bytes at P in one store: words A to D, A the lowest.
inline void put_words4(unsigned char* p, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                       std::uint32_t d) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b),
                                    static_cast<int>(c), static_cast<int>(d)));
}

// 16 bytes at P in one store: words A and B, A the lowest.
inline void put_words2(unsigned char* p, std::uint64_t a, std::uint64_t b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a)));
}

// 8 bytes at P in one store.
inline void put_word8(unsigned char* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// Every byte of a face record (its words from face_words) at P in three stores.
inline void put_face_words(unsigned char* p, const FaceWords& f) {
    put_words2(p, f.w[0], f.w[1]);
    put_words2(p + 16, f.w[2], f.w[3]);
    std::memcpy(p + 32, &f.last, 4);
}

// The stores of a triangle's records: into the cache, or past it (streaming stores) for a
// fill of more records than the caches hold, where each ordinary store to a line first reads
// the line from memory only to overwrite it whole (on eight threads that read was as much
// traffic as the writes). Streaming stores of 8 bytes need P 8-byte aligned; a face record
// (36 bytes) is at 4 bytes past that every other face.
template <bool kStream>
struct TriangleStores {
    static void words4(unsigned char* p, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                       std::uint32_t d) {
        if constexpr (kStream) {
            word8(p, word_of(a, b));
            word8(p + 8, word_of(c, d));
        } else {
            put_words4(p, a, b, c, d);
        }
    }
    static void word8(unsigned char* p, std::uint64_t w) {
        if constexpr (kStream) {
            _mm_stream_si64(reinterpret_cast<long long*>(p), static_cast<long long>(w));
        } else {
            put_word8(p, w);
        }
    }
    static void face(unsigned char* p, const FaceWords& f) {
        if constexpr (kStream) {
            const auto word4 = [](unsigned char* q, std::uint32_t w) {
                _mm_stream_si32(reinterpret_cast<int*>(q), static_cast<int>(w));
            };
            if ((reinterpret_cast<std::uintptr_t>(p) & 7) == 0) {
                for (int k = 0; k < 4; ++k) word8(p + 8 * k, f.w[k]);
                word4(p + 32, f.last);
            } else {
                word4(p, static_cast<std::uint32_t>(f.w[0]));
                for (int k = 0; k < 3; ++k) {
                    word8(p + 4 + 8 * k, (f.w[k] >> 32) | (f.w[k + 1] << 32));
                }
                word8(p + 28, (f.w[3] >> 32) | (std::uint64_t(f.last) << 32));
            }
        } else {
            put_face_words(p, f);
        }
    }
};
#endif

// How one corner of a ring is written: its half-edge's twin and edge, whether its face-less
// twin and its edge record stay alive.
struct CornerRecordLinks {
    std::uint32_t twin;
    std::uint32_t edge;
    std::uint8_t out_alive;
    std::uint8_t edge_alive;
};

// Writes the island of one ring of N corners into grown arrays: 2N half-edges (the ring,
// then the face-less twins running the other way), N edges and the face. The one filler
// of every bulk build, so that all of them give the same records. The arrays were grown
// unconstructed, so every record is written whole, default fields included (the values the
// records' own initialisers give). With LINKS (the ring's first corner at.edge), each paired
// corner is written linked, as linking the islands would leave it: its half-edge's twin is
// its partner's half-edge, its own face-less twin is dead, and of the two corners of a pair
// the lower one's edge record serves both, the other's being dead. N is KCORNERS when that is
// not 0, a count known ahead (triangles, most rings of a bulk build) so that the loop is laid
// out flat, and COUNT otherwise.
template <std::uint32_t kCorners = 0, bool kStream = false>
[[gnu::always_inline]] inline void fill_island_records(HalfEdge* he, Edge* ed, Face* fa,
                                                       IslandIds at, const std::uint32_t* r,
                                                       std::uint32_t count, Vec3 normal,
                                                       const FaceAttributes* attributes,
                                                       const EdgeFlagTriple* flags,
                                                       const CornerLinks* links = nullptr) {
    const std::uint32_t n = kCorners != 0 ? kCorners : count;
    const auto b = static_cast<std::uint32_t>(at.half_edge);
    const auto e0 = static_cast<std::uint32_t>(at.edge);
    const auto face = static_cast<std::uint32_t>(at.face);
    const Edge plain_edge{};
    // Corner K (followed by K1): unlinked, its twin is its own face-less half-edge and its edge
    // its own.
    const auto corner_links = [&](std::uint32_t k, std::uint32_t k1) {
        CornerRecordLinks l{b + n + k, e0 + k, 1, plain_edge.alive};
        if (links != nullptr && r[k] != r[k1]) {
            const std::uint32_t c = e0 + k;
            const CornerMate mate = links->mates[c];
            const std::uint32_t p = mate.corner;
            if (p != kNoId) {
                l.twin = mate.half_edge;
                l.out_alive = 0;
                if (p < c) {
                    l.edge = p;
                    l.edge_alive = 0;
                }
            }
        }
        return l;
    };
    const Face plain_face{};
    // The face's fields, handed to USE (the record's words, or its writer).
    const auto with_face_fields = [&](auto&& use) {
        return use(b, normal, attributes != nullptr ? attributes->material : plain_face.material,
                   attributes != nullptr && attributes->layer != kInvalidLayer ? attributes->layer
                                                                               : plain_face.layer,
                   attributes != nullptr ? attributes->visible : plain_face.visible,
                   plain_face.alive, attributes != nullptr ? attributes->extras : plain_face.extras);
    };
#if defined(__SSE2__)
    if constexpr (kCorners == 3 && std::endian::native == std::endian::little) {
        if (flags == nullptr) {
            // A triangle's records are contiguous: its six half-edges (168 bytes), three edges
            // (24) and face (36) go out in 16-byte stores, 17 instead of 32 word stores, the
            // words put together in registers. The same bytes as the loop below writes: the
            // ring's half-edges (vertex, twin, next, prev, face, edge, alive) and then the
            // face-less twins, running the other way.
            static_assert(sizeof(HalfEdge) == 28 && sizeof(Edge) == 8 && sizeof(Face) == 36);
            const CornerRecordLinks l0 = corner_links(0, 1);
            const CornerRecordLinks l1 = corner_links(1, 2);
            const CornerRecordLinks l2 = corner_links(2, 0);
            using S = TriangleStores<kStream>;
            auto* h = reinterpret_cast<unsigned char*>(he + b);
            S::words4(h, r[0], l0.twin, b + 1, b + 2);
            S::words4(h + 16, face, l0.edge, 1, r[1]);
            S::words4(h + 32, l1.twin, b + 2, b, face);
            S::words4(h + 48, l1.edge, 1, r[2], l2.twin);
            S::words4(h + 64, b, b + 1, face, l2.edge);
            S::words4(h + 80, 1, r[1], b, b + 5);
            S::words4(h + 96, b + 4, kNoId, e0, l0.out_alive);
            S::words4(h + 112, r[2], b + 1, b + 3, b + 5);
            S::words4(h + 128, kNoId, e0 + 1, l1.out_alive, r[0]);
            S::words4(h + 144, b + 2, b + 4, b + 3, kNoId);
            S::word8(h + 160, word_of(e0 + 2, std::uint32_t(l2.out_alive)));
            const auto edge_tail = [&](std::uint8_t alive) {
                return word_of(plain_edge.soft, plain_edge.visible, alive, plain_edge.seam);
            };
            auto* e = reinterpret_cast<unsigned char*>(ed + e0);
            S::words4(e, b, edge_tail(l0.edge_alive), b + 1, edge_tail(l1.edge_alive));
            S::word8(e + 16, word_of(b + 2, edge_tail(l2.edge_alive)));
            const FaceWords f = with_face_fields([](auto... a) { return face_words(a...); });
            S::face(reinterpret_cast<unsigned char*>(fa + face), f);
            return;
        }
    }
#endif
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t k1 = k + 1 == n ? 0 : k + 1;
        const std::uint32_t kp = k == 0 ? n - 1 : k - 1;
        const CornerRecordLinks l = corner_links(k, k1);
        put_half_edge(he[b + k], r[k], l.twin, b + k1, b + kp, face, l.edge, 1);
        put_half_edge(he[b + n + k], r[k1], b + k, b + n + kp, b + n + k1, kNoId, e0 + k,
                      l.out_alive);
        put_edge(ed[e0 + k], b + k, flags != nullptr ? flags[k].soft : plain_edge.soft,
                 flags != nullptr ? flags[k].visible : plain_edge.visible, l.edge_alive,
                 flags != nullptr ? flags[k].seam : plain_edge.seam);
    }
    with_face_fields([&](auto... a) { put_face(fa[face], a...); });
}

}  // namespace

// ---------------- append primitives ----------------

std::uint32_t Mesh::append_half_edge() {
    touch(kDirtyAll);
    half_edges_.push_back(HalfEdge{});
    return static_cast<std::uint32_t>(half_edges_.size() - 1);
}

std::uint32_t Mesh::make_edge(std::uint32_t a, std::uint32_t b) {
    touch(kDirtyAll);
    Edge e;
    e.half_edge = a;
    edges_.push_back(e);
    const auto id = static_cast<std::uint32_t>(edges_.size() - 1);
    half_edges_.write(a).edge = id;
    half_edges_.write(a).twin = b;
    half_edges_.write(b).edge = id;
    half_edges_.write(b).twin = a;
    return id;
}

std::uint32_t Mesh::make_face(std::uint32_t first) {
    touch(kDirtyAll);
    Face f;
    f.first_half_edge = first;
    faces_.push_back(f);
    const auto id = static_cast<std::uint32_t>(faces_.size() - 1);
    // Bounded like every ring walk: a ring that never closes stops after count + 1 steps.
    const std::uint64_t hc = half_edges_.size();
    std::uint32_t h = first;
    for (std::uint64_t steps = 0; h < hc && steps <= hc; ++steps) {
        half_edges_.write(h).face = id;
        h = half_edges_[h].next;
        if (h == first) break;
    }
    update_face_normal(id);
    return id;
}

// ---------------- single faces ----------------

std::uint32_t Mesh::add_vertex(Vec3 p) {
    touch(kDirtyAll);
    Vertex v;
    v.set_position(p);
    vertices_.push_back(v);
    return static_cast<std::uint32_t>(vertices_.size() - 1);
}

namespace {

// Appends N records to ARR left for the caller to write whole, logged and stamped as
// appending them one by one would leave them, and returns the first. The room grows as a
// single append's does (to at least twice the capacity), so that faces built one at a time
// stay amortised linear.
template <class T>
T* append_fresh(StampedArray<T>& arr, std::uint64_t n) {
    const std::uint64_t old = arr.size();
    if (arr.capacity() < old + n) arr.reserve(std::max(old + n, 2 * arr.capacity()));
    grow_fresh(arr, n);
    return arr.raw_records().data() + old;
}

// The island of one face over a checked ring: 2n half-edges, n edges, one face. Each record
// is written whole, with the links that appending them bare and then linking the edges and
// the face one field at a time would leave: the ring's half-edges (twin, next, prev, face,
// edge), then their face-less twins running the other way, the edges and the face with the
// normal its ring gives.
std::uint32_t build_island(Mesh& m, const std::uint32_t* r, std::uint32_t n) {
    m.touch(kDirtyAll);
    const auto h = static_cast<std::uint32_t>(m.half_edges().size());
    const auto e0 = static_cast<std::uint32_t>(m.edges().size());
    const auto face = static_cast<std::uint32_t>(m.faces().size());
    HalfEdge* he = append_fresh(m.half_edges(), 2 * std::uint64_t(n));
    for (std::uint32_t k = 0; k < n; ++k) {
        HalfEdge in;
        in.vertex = r[k];
        in.twin = h + n + k;
        in.next = h + (k + 1) % n;
        in.prev = h + (k + n - 1) % n;
        in.face = face;
        in.edge = e0 + k;
        he[k] = in;
        HalfEdge out;
        out.vertex = r[(k + 1) % n];
        out.twin = h + k;
        out.next = h + n + (k + n - 1) % n;
        out.prev = h + n + (k + 1) % n;
        out.edge = e0 + k;
        he[n + k] = out;
    }
    Edge* ed = append_fresh(m.edges(), n);
    for (std::uint32_t k = 0; k < n; ++k) {
        Edge e;
        e.half_edge = h + k;
        ed[k] = e;
    }
    Face f;
    f.first_half_edge = h;
    f.normal = m.ring_normal(r, n);
    *append_fresh(m.faces(), 1) = f;
    return face;
}

}  // namespace

std::optional<std::uint32_t> Mesh::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (a == b || b == c || a == c) return std::nullopt;
    const std::uint32_t r[3] = {a, b, c};
    if (!ring_is_buildable(r, 3, vertices_.size())) return std::nullopt;
    return build_island(*this, r, 3);
}

std::optional<std::uint32_t> Mesh::add_quad(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                            std::uint32_t d) {
    const std::uint32_t r[4] = {a, b, c, d};
    if (!ring_is_buildable(r, 4, vertices_.size())) return std::nullopt;
    return build_island(*this, r, 4);
}

bool ngon_ring_acceptable(const std::uint32_t* ring, std::uint64_t n, std::uint64_t vertex_count) {
    if (n < 3 || n > 0x7FFFFFFFu) return false;
    // The next id by a compare, not a division: readers test every face of a file here.
    for (std::uint64_t k = 0; k < n; ++k) {
        if (ring[k] == ring[k + 1 == n ? 0 : k + 1]) return false;
    }
    return ring_is_buildable(ring, n, vertex_count);
}

std::optional<std::uint32_t> Mesh::add_ngon(const std::vector<std::uint32_t>& ring) {
    if (!ngon_ring_acceptable(ring.data(), ring.size(), vertices_.size())) return std::nullopt;
    return build_island(*this, ring.data(), static_cast<std::uint32_t>(ring.size()));
}

// ---------------- bulk builder ----------------

bool Mesh::add_faces_from_rings(const std::vector<std::uint32_t>& ids,
                                const std::vector<std::uint32_t>& offsets,
                                std::vector<std::uint32_t>& out_faces,
                                const std::vector<FaceAttributes>* attributes,
                                const std::vector<EdgeFlagTriple>* edge_flags) {
    if (offsets.size() < 2) return true;
    const std::uint64_t face_count = offsets.size() - 1;
    const std::uint64_t vertex_count = vertices_.size();

    // Validate everything once, before anything changes: offsets, rings and side lists
    // come from files and importers. Material and layer ids are stored as given (layer -1
    // keeps the default).
    // The offsets are checked to be ordered and inside the list before any ring is read.
    constexpr std::uint64_t kCheckStep = 16384;
    std::atomic<bool> valid{true};
    auto check = [&](bool rings) {
        parallel_chunks_yielding(face_count, kCheckStep,
                                 [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                     for (std::uint64_t i = first; i < last; ++i) {
                                         const bool ok =
                                             rings ? ring_is_buildable(ids.data() + offsets[i],
                                                                       offsets[i + 1] - offsets[i],
                                                                       vertex_count)
                                                   : offsets[i + 1] >= offsets[i];
                                         if (!ok) {
                                             valid.store(false, std::memory_order_relaxed);
                                             return;
                                         }
                                     }
                                 });
        return valid.load();
    };
    if (!check(false) || offsets.back() > ids.size() || !check(true)) return false;
    if (attributes != nullptr && attributes->size() < face_count) return false;
    if (edge_flags != nullptr && edge_flags->size() < offsets.back()) return false;

    const std::uint64_t corners = std::uint64_t(offsets.back()) - offsets.front();
    const std::uint64_t H = half_edges_.size();
    const std::uint64_t E = edges_.size();
    const std::uint64_t M = faces_.size();
    // Every new id must stay below the all-ones "unset" value.
    if (H + 2 * corners >= kNoId || E + corners >= kNoId || M + face_count >= kNoId) {
        return false;
    }

    grow_fresh(half_edges_, 2 * corners);
    grow_fresh(edges_, corners);
    grow_fresh(faces_, face_count);

    HalfEdge* he = half_edges_.raw_data();
    Edge* ed = edges_.raw_data();
    Face* fa = faces_.raw_data();
    const std::uint32_t o0 = offsets.front();

    auto fill = [&](std::uint64_t first_face, std::uint64_t last_face) {
        for (std::uint64_t i = first_face; i < last_face; ++i) {
            const std::uint32_t n = offsets[i + 1] - offsets[i];
            const std::uint64_t d = offsets[i] - o0;
            const std::uint32_t* r = ids.data() + offsets[i];
            fill_island_records(he, ed, fa, IslandIds{H + 2 * d, E + d, M + i}, r, n,
                                ring_normal(r, n),
                                attributes != nullptr ? &(*attributes)[i] : nullptr,
                                edge_flags != nullptr ? edge_flags->data() + offsets[i] : nullptr);
        }
    };

    constexpr std::uint64_t kParallelFrom = 8192;
    constexpr std::uint64_t kStep = 4096;
    if (face_count < kParallelFrom) {
        fill(0, face_count);
    } else {
        parallel_ranges_yielding(range_starts(face_count, kStep), [&](std::uint64_t s) {
            fill(s, std::min(s + kStep, face_count));
        });
    }

    if (attributes != nullptr && face_count != 0) {
        std::int32_t top = kInvalidLayer;
        for (std::uint64_t i = 0; i < face_count; ++i) {
            const std::int32_t l = (*attributes)[i].layer;
            if (l != kInvalidLayer && l <= kMaxLayerBit) top = std::max(top, l);
        }
        if (top != kInvalidLayer) grow_layer_bits(top);
    }
    touch(kDirtyAll);
    out_faces.reserve(out_faces.size() + face_count);
    for (std::uint64_t i = 0; i < face_count; ++i) {
        out_faces.push_back(static_cast<std::uint32_t>(M + i));
    }
    return true;
}

std::uint32_t append_fresh_vertices(Mesh& mesh, std::uint64_t n) {
    const auto first = static_cast<std::uint32_t>(mesh.vertices().size());
    grow_fresh(mesh.vertices(), n);
    mesh.touch(kDirtyAll);
    return first;
}

std::uint64_t grow_corner_uvs_fresh(Mesh& mesh, std::uint64_t n) {
    const std::uint64_t first = mesh.corner_uvs().size();
    grow_fresh(mesh.corner_uvs(), n);
    return first;
}

std::uint32_t add_vertices(Mesh& mesh, const Vec3* points, std::uint64_t n) {
    const std::uint32_t first = append_fresh_vertices(mesh, n);
    Vertex* v = mesh.vertices().raw_data() + first;
    parallel_chunks_yielding(n, 65536, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        for (std::uint64_t i = a; i < b; ++i) put_vertex_record(v[i], points[i]);
    });
    return first;
}

namespace {

// What the checking pass of a build from parts found: per part, the rings and corners before
// it (the totals last), and the highest layer named.
struct RingPartPlan {
    std::vector<std::uint64_t> ring_base;
    std::vector<std::uint64_t> corner_base;
    // Per part, the corners before each of its kFillPiece-th rings (the part's first at 0),
    // and for each such piece whether its rings are all triangles.
    std::vector<std::vector<std::uint64_t>> piece_at;
    std::vector<std::vector<std::uint8_t>> piece_of_triangles;
    std::int32_t top_layer = kInvalidLayer;
    std::uint64_t faces() const { return ring_base.back(); }
    std::uint64_t corners() const { return corner_base.back(); }
};

// The rings a task of the record fill writes: a part holds as many rings as the reader's chunk
// (a million triangles are eight parts), and one task a part leaves the threads idle behind
// the one that took two. A multiple of the fill's normal runs, so that each part's runs are
// the same wherever it is cut.
constexpr std::uint64_t kFillPiece = 16384;

// Checks every ring of PARTS (per part, in parallel) before anything changes, but those of a
// part its reader marks as triangles already checked (RingPart::triangles_below); false when a
// ring is not buildable or the sizes do not add up to the ids.
bool plan_ring_parts(const Mesh& mesh, const std::vector<RingPart>& parts, RingPartPlan& plan) {
    const std::uint64_t part_count = parts.size();
    const std::uint64_t vertex_count = mesh.vertices().size();
    plan.ring_base.assign(part_count + 1, 0);
    plan.corner_base.assign(part_count + 1, 0);
    plan.piece_at.assign(part_count, {});
    plan.piece_of_triangles.assign(part_count, {});
    std::vector<std::int32_t> top_layer(part_count, kInvalidLayer);
    std::atomic<bool> ok{true};
    parallel_chunks_yielding(part_count, 1, [&](std::uint64_t p, std::uint64_t, std::uint64_t) {
        const RingPart& part = parts[p];
        const std::uint64_t rings = part.sizes.size();
        if (!part.attributes.empty() && part.attributes.size() != rings) {
            ok.store(false, std::memory_order_relaxed);
            return;
        }
        std::vector<std::uint64_t>& pieces = plan.piece_at[p];
        std::vector<std::uint8_t>& of_triangles = plan.piece_of_triangles[p];
        pieces.reserve((rings + kFillPiece - 1) / kFillPiece);
        of_triangles.reserve(pieces.capacity());
        std::uint64_t at = 0;
        std::int32_t top = kInvalidLayer;
        // Rings its reader made triangles of distinct ids below a count the mesh still reaches
        // are buildable as they are: only their pieces are noted.
        const bool proven = part.triangles_below != 0 && part.triangles_below <= vertex_count &&
                            part.ids.size() == 3 * rings;
        const auto raise_top = [&](std::uint64_t i) {
            const std::int32_t l = part.attributes[i].layer;
            if (l != kInvalidLayer && l <= kMaxLayerBit) top = std::max(top, l);
        };
        if (proven) {
            for (std::uint64_t start = 0; start < rings; start += kFillPiece) {
                pieces.push_back(3 * start);
                of_triangles.push_back(1);
            }
            at = 3 * rings;
            for (std::uint64_t i = 0; i < part.attributes.size(); ++i) raise_top(i);
        }
        // A piece at a time, so that the loop over its rings stores nothing but on a refusal
        // (a store into the list would have the compiler read the part's arrays again).
        for (std::uint64_t start = 0; !proven && start < rings; start += kFillPiece) {
            pieces.push_back(at);
            const std::uint64_t end = std::min(rings, start + kFillPiece);
            std::uint32_t triangles = 1;
            for (std::uint64_t i = start; i < end; ++i) {
                const std::uint64_t n = part.sizes[i];
                triangles &= n == 3 ? 1u : 0u;
                // Triangles, most rings of a bulk build, are checked by their own form.
                const std::uint32_t* r = part.ids.data() + at;
                if (n > part.ids.size() - at ||
                    !(n == 3 ? triangle_is_buildable(r, vertex_count)
                             : ring_is_buildable(r, n, vertex_count))) {
                    ok.store(false, std::memory_order_relaxed);
                    return;
                }
                at += n;
                if (!part.attributes.empty()) raise_top(i);
            }
            of_triangles.push_back(static_cast<std::uint8_t>(triangles));
        }
        if (at != part.ids.size()) ok.store(false, std::memory_order_relaxed);
        plan.ring_base[p + 1] = rings;
        plan.corner_base[p + 1] = at;
        top_layer[p] = top;
    });
    if (!ok.load()) return false;
    for (std::uint64_t p = 0; p < part_count; ++p) {
        plan.ring_base[p + 1] += plan.ring_base[p];
        plan.corner_base[p + 1] += plan.corner_base[p];
    }
    plan.top_layer =
        part_count == 0 ? kInvalidLayer : *std::max_element(top_layer.begin(), top_layer.end());
    const std::uint64_t H = mesh.half_edges().size();
    const std::uint64_t E = mesh.edges().size();
    const std::uint64_t M = mesh.faces().size();
    return H + 2 * plan.corners() < kNoId && E + plan.corners() < kNoId && M + plan.faces() < kNoId;
}

// Writes the islands of every ring of PARTS into the grown arrays (from half-edge H, edge E
// and face M on), each id read through VERTEX_OF when given, linked by LINKS when given.
void fill_ring_parts(Mesh& mesh, const std::vector<RingPart>& parts, const RingPartPlan& plan,
                     const std::uint32_t* vertex_of, const CornerLinks* links) {
    const std::uint64_t H = mesh.half_edges().size() - 2 * plan.corners();
    const std::uint64_t E = mesh.edges().size() - plan.corners();
    const std::uint64_t M = mesh.faces().size() - plan.faces();
    HalfEdge* he = mesh.half_edges().raw_data();
    Edge* ed = mesh.edges().raw_data();
    Face* fa = mesh.faces().raw_data();
    // The normals of a run of rings are worked out before their records are written: each is a
    // long chain (a square root, then divisions) that does not depend on the others, and
    // computed back to back they overlap instead of each waiting out its own; four at a time
    // (two without AVX) share the chain's instructions.
    const Vertex* vs = mesh.vertices().data();
    const std::uint64_t vc = mesh.vertices().size();
    constexpr std::uint64_t kNormalRun = 64;
    static_assert(kFillPiece % kNormalRun == 0);
#if defined(ZELKOR_UNIT_NEWELLS_AVX)
    const bool avx = machine_has_avx();
#endif
    // Each part's pieces, numbered one after another: (part, piece within it).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;
    for (std::uint64_t p = 0; p < parts.size(); ++p) {
        for (std::uint64_t k = 0; k < plan.piece_at[p].size(); ++k) {
            pieces.emplace_back(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(k));
        }
    }
    // A fill larger than the caches writes its triangles past them (see TriangleStores), when
    // every triangle's half-edges start on 8 bytes (the edges always do), on several threads
    // only: one thread's stores through the caches are quicker (the million-triangle import
    // about 6 ms on one core), as they were before the streaming stores came back for many.
    constexpr std::uint64_t kStreamBytes = std::uint64_t(32) << 20;
    const std::uint64_t bytes =
        plan.corners() * (2 * sizeof(HalfEdge) + sizeof(Edge)) + plan.faces() * sizeof(Face);
    const bool stream = bytes >= kStreamBytes && !chunks_run_alone() && H % 2 == 0 &&
                        reinterpret_cast<std::uintptr_t>(he) % 8 == 0 &&
                        reinterpret_cast<std::uintptr_t>(ed) % 8 == 0;
    const auto fill_piece = [&](std::uint64_t q, auto streamed) {
        constexpr bool kStream = decltype(streamed)::value;
        const std::uint64_t p = pieces[q].first;
        const std::uint64_t piece = pieces[q].second;
        // What the loops read, copied into locals: the record stores may alias anything read
        // through the closure, which would then be read again after every store.
        HalfEdge* const hr = he;
        Edge* const er = ed;
        Face* const fr = fa;
        const Vertex* const vr = vs;
        const std::uint64_t vcount = vc;
        const std::uint32_t* const map = vertex_of;
        const RingPart& part = parts[p];
        const std::uint32_t* const sizes = part.sizes.data();
        const std::uint32_t* const own = part.ids.data();
        const FaceAttributes* const attributes =
            part.attributes.empty() ? nullptr : part.attributes.data();
        // A linked build has the mapped ids packed already: read in order, not through the
        // weld's map again.
        const std::uint32_t* const packed = links != nullptr && links->ids != nullptr
                                                ? links->ids + plan.corner_base[p]
                                                : nullptr;
        const CornerLinks link_copy = links != nullptr ? *links : CornerLinks{nullptr, nullptr};
        const CornerLinks* const linked = links != nullptr ? &link_copy : nullptr;
        const std::uint64_t face_base = M + plan.ring_base[p];
        std::uint64_t at = plan.piece_at[p][piece];
        std::uint64_t d = plan.corner_base[p] + at;
        std::vector<std::uint32_t> mapped;
        const auto ring_at = [&](std::uint64_t from, std::uint32_t n) {
            if (packed != nullptr) return packed + from;
            const std::uint32_t* r = own + from;
            if (map == nullptr) return r;
            mapped.resize(n);
            for (std::uint32_t k = 0; k < n; ++k) mapped[k] = map[r[k]];
            return static_cast<const std::uint32_t*>(mapped.data());
        };
        NewellSum sums[kNormalRun];
        Vec3 normals[kNormalRun];
        const std::uint64_t rings = std::min(part.sizes.size(), (piece + 1) * kFillPiece);
        for (std::uint64_t first = piece * kFillPiece; first < rings; first += kNormalRun) {
            const std::uint64_t last = std::min(rings, first + kNormalRun);
            bool summed = false;
#if defined(ZELKOR_UNIT_NEWELLS_AVX)
            // A run of triangles whose ids lie packed in order (the rings' own, or the mapped
            // copy) has its sums worked out side by side, three lanes a side.
            const std::uint32_t* const in_order =
                packed != nullptr ? packed : (map == nullptr ? own : nullptr);
            if (avx && in_order != nullptr &&
                std::all_of(sizes + first, sizes + last, [](std::uint32_t n) { return n == 3; })) {
                triangle_newell_sums_avx(vr, vcount, in_order + at, last - first, sums);
                summed = true;
            }
#endif
            std::uint64_t from = at;
            for (std::uint64_t i = first; i < last && !summed; ++i) {
                const std::uint32_t n = sizes[i];
                const std::uint32_t* r = ring_at(from, n);
                // As Mesh::ring_normal: no normal for a ring naming a missing vertex.
                const auto sum = [&](std::uint32_t corners) {
                    const bool named =
                        std::all_of(r, r + corners, [&](std::uint32_t v) { return v < vcount; });
                    return named ? newell_sum(vr, r, corners) : NewellSum{};
                };
                sums[i - first] = n == 3 ? sum(3) : sum(n);
                from += n;
            }
#if defined(ZELKOR_UNIT_NEWELLS_AVX)
            if (avx) {
                unit_newells_avx(sums, normals, last - first);
            } else
#endif
            {
                std::uint64_t i = first;
                for (; i + 1 < last; i += 2) {
                    unit_newell_pair(sums[i - first], sums[i + 1 - first], normals[i - first],
                                     normals[i + 1 - first]);
                }
                if (i < last) normals[i - first] = unit_newell(sums[i - first]);
            }
            for (std::uint64_t i = first; i < last; ++i) {
                const std::uint32_t n = sizes[i];
                const IslandIds ids{H + 2 * d, E + d, face_base + i};
                const FaceAttributes* const a = attributes != nullptr ? attributes + i : nullptr;
                if (n == 3) {
                    fill_island_records<3, kStream>(hr, er, fr, ids, ring_at(at, n), n,
                                                    normals[i - first], a, nullptr, linked);
                } else {
                    fill_island_records(hr, er, fr, ids, ring_at(at, n), n, normals[i - first], a,
                                        nullptr, linked);
                }
                at += n;
                d += n;
            }
        }
#if defined(__SSE2__)
        // Streaming stores are ordered by nothing else: the threads that read the records
        // after the loop must find them written.
        if constexpr (kStream) _mm_sfence();
#endif
    };
    // Only a piece of triangles alone streams: the records of its other rings are stored
    // through the caches, and a line that takes both kinds of store (triangles between quads,
    // as a triangulated face gives) is written back part by part, several times slower than
    // either kind alone.
    parallel_chunks_yielding(pieces.size(), 1, [&](std::uint64_t q, std::uint64_t, std::uint64_t) {
        if (stream && plan.piece_of_triangles[pieces[q].first][pieces[q].second] != 0) {
            fill_piece(q, std::true_type{});
        } else {
            fill_piece(q, std::false_type{});
        }
    });
}

// Grows the arrays for PLAN's islands and writes them (see fill_ring_parts).
void build_ring_parts(Mesh& mesh, const std::vector<RingPart>& parts, const RingPartPlan& plan,
                      const std::uint32_t* vertex_of, const CornerLinks* links) {
    grow_fresh(mesh.half_edges(), 2 * plan.corners());
    grow_fresh(mesh.edges(), plan.corners());
    grow_fresh(mesh.faces(), plan.faces());
    fill_ring_parts(mesh, parts, plan, vertex_of, links);
    if (plan.top_layer != kInvalidLayer) mesh.grow_layer_bits(plan.top_layer);
    mesh.touch(kDirtyAll);
}

// The pairs of sides of a build from parts on a mesh without half-edges (what CornerLinks
// reads): the sides between two vertices are found in a table keyed by the pair's lower
// vertex, as the linking's pair table does, and the corner that completes a pair writes the
// mates of both, so that writing the records reads each corner's mate in order instead of
// chasing the table and the other corner's ring. not_linked when a direction is met twice (the
// linking's serial pass then decides) or the table runs full; collapsed when a ring read
// through VERTEX_OF names one vertex twice (found as the ids are copied).
struct CornerPartners {
    RecordVector<std::uint32_t> ids;    // every ring's ids through the weld, packed in corner
                                        // order (empty without a weld map: the rings' own)
    RecordVector<CornerMate> mates;     // per corner: its mate, none until paired
    RecordVector<std::uint64_t> sides;  // per corner: its vertex, then the next corner's
    RecordVector<SidePair> pairs;

    CornerLinks links() const { return {ids.empty() ? nullptr : ids.data(), mates.data()}; }
};

constexpr std::uint64_t kCornerProbes = 64;

// How far past its lower vertex's home a side's probes start, from 0 to kSideSpread - 1, by
// the distance D to its other vertex: a vertex's sides then mostly start at entries of their
// own instead of all at its home, where each would pass the ones filed before it (about two
// probes a corner on a grid, one with the spread).
constexpr std::uint64_t kSideSpread = 8;
inline std::uint64_t side_spread(std::uint32_t d) {
    return static_cast<std::uint32_t>(d * 0x9E3779B1u) >> 29;
}

// Files corner C, whose side SIDE runs between two vertices, in the table SLOTS (its probes
// start at the home of its lower vertex less LOWEST, times SCALE, past it by the spread), or
// completes its pair with the corner filed before it running the other way, writing both
// mates; false when the side repeats a direction, a third side meets the pair, or the table
// runs full here (the linking's serial pass then decides). kAlone as claim_word's ALONE.
template <bool kAlone>
[[gnu::always_inline]] inline bool pair_corner(std::uint64_t c, std::uint64_t side,
                                               const std::uint64_t* sides, SidePair* slots,
                                               CornerMate* mates, std::uint32_t lowest,
                                               std::uint64_t scale) {
    const auto from = static_cast<std::uint32_t>(side);
    const auto to = static_cast<std::uint32_t>(side >> 32);
    if (from == to) return true;  // no side: never linked
    const std::uint64_t reverse = (side >> 32) | (side << 32);
    const auto self = static_cast<std::uint32_t>(c + 1);
    const std::uint32_t low = std::min(from, to);
    std::uint64_t s =
        ((std::uint64_t(low - lowest) * scale) >> 32) + side_spread(std::max(from, to) - low);
    const std::uint64_t end = s + kCornerProbes;
    for (; s < end; ++s) {
        std::uint32_t f = 0;
        if (claim_word(slots[s].first, f, self, kAlone)) return true;
        const std::uint64_t met = sides[f - 1];
        if (met == side) return false;  // the direction repeats
        if (met != reverse) continue;
        std::uint32_t none = 0;
        if (!claim_word(slots[s].second, none, self, kAlone)) return false;
        // The one corner to complete this pair: no other writes either mate, and until then
        // each holds its ring's first corner.
        const std::uint32_t p = f - 1;
        const std::uint32_t ring_p = mates[p].half_edge;
        const std::uint32_t ring_c = mates[c].half_edge;
        if (ring_p != ring_c) {
            mates[c] = CornerMate{p, p + ring_p};
            mates[p] = CornerMate{static_cast<std::uint32_t>(c),
                                  static_cast<std::uint32_t>(c + ring_c)};
        }
        return true;
    }
    return false;  // the table ran full here
}

// Pairs corners FIRST to LAST (pair_corner's arguments otherwise), ending at the first that
// fails, with OK cleared, or when another loop has cleared it. The arguments are the loop's
// locals: read through a closure, each would be read again after every store into the table
// or the mates, which the compiler cannot tell apart from it.
template <bool kAlone>
void pair_corners(std::uint64_t first, std::uint64_t last, const std::uint64_t* sides,
                  SidePair* slots, CornerMate* mates, std::uint32_t lowest, std::uint64_t scale,
                  std::atomic<bool>& ok) {
    for (std::uint64_t c = first; c < last; ++c) {
        if (!ok.load(std::memory_order_relaxed)) return;
        if (!pair_corner<kAlone>(c, sides[c], sides, slots, mates, lowest, scale)) {
            ok.store(false, std::memory_order_relaxed);
            return;
        }
    }
}

// The table of the pairing for N corners whose sides' lower vertices span RANGE ids, cleared;
// SCALE receives the factor that spreads those over its homes.
SidePair* clear_side_table(RecordVector<SidePair>& table, std::uint64_t n, std::uint64_t range,
                           std::uint64_t& scale) {
    const std::uint64_t homes = n + n / 4;
    scale = (homes << 32) / range;
    // From the record blocks, as the corner lists are: a build after an earlier one takes
    // pages already committed instead of having tens of megabytes zeroed again.
    {
        const OverwriteGrowth unwritten;
        table.resize(homes + kSideSpread + kCornerProbes);
    }
    parallel_chunks_yielding(homes + kSideSpread + kCornerProbes, 65536,
                             [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                                 std::fill(table.data() + a, table.data() + b, SidePair{0, 0});
                             });
    return table.data();
}

// The lowest and highest lower vertex of the sides of some corners (kNoId and 0 for none).
struct LowRange {
    std::uint32_t low = kNoId;
    std::uint32_t high = 0;
};

// Corners a unit of the pairing in waves.
constexpr std::uint64_t kPairUnit = 8192;

// Pairs every corner by units of kPairUnit corners of each part (UNIT_LOWS, per part), the
// units in two waves, every other unit in each, with plain compares and stores instead of
// locked ones (two thirds of the pairing's time on eight threads): the table entries a unit's
// probes can reach lie between the home of its lowest lower vertex and the home of its
// highest plus the spread and the probes, so that units whose stretches do not meet touch
// no entry, and no mate, of each other (the corner that completes a pair meets the other at
// their entry). False, with nothing done, when two units of one wave have stretches that
// meet (the pairing then takes locked claims); a corner that fails clears OK as there.
bool pair_in_waves(const std::vector<RingPart>& parts, const RingPartPlan& plan,
                   const std::vector<std::vector<LowRange>>& unit_lows, const std::uint64_t* sides,
                   SidePair* slots, CornerMate* mates, std::uint32_t lowest, std::uint64_t scale,
                   std::atomic<bool>& ok) {
    struct Unit {
        std::uint64_t first, last;  // its corners
        std::uint64_t from, to;     // the table entries it can touch
    };
    std::vector<Unit> waves[2];
    std::uint64_t count = 0;
    for (std::uint64_t p = 0; p < parts.size(); ++p) {
        const std::uint64_t base = plan.corner_base[p];
        const std::uint64_t size = parts[p].ids.size();
        for (std::uint64_t j = 0; j < unit_lows[p].size(); ++j) {
            const LowRange& u = unit_lows[p][j];
            Unit unit{base + j * kPairUnit, std::min(base + size, base + (j + 1) * kPairUnit), 0,
                      0};
            if (u.low <= u.high) {
                unit.from = (std::uint64_t(u.low - lowest) * scale) >> 32;
                unit.to =
                    ((std::uint64_t(u.high - lowest) * scale) >> 32) + kSideSpread + kCornerProbes;
            }
            waves[count++ % 2].push_back(unit);
        }
    }
    for (const std::vector<Unit>& wave : waves) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches;
        stretches.reserve(wave.size());
        for (const Unit& u : wave) {
            if (u.from < u.to) stretches.emplace_back(u.from, u.to);
        }
        std::sort(stretches.begin(), stretches.end());
        for (std::uint64_t k = 1; k < stretches.size(); ++k) {
            if (stretches[k].first < stretches[k - 1].second) return false;
        }
    }
    for (const std::vector<Unit>& wave : waves) {
        parallel_chunks_yielding(wave.size(), 1,
                                 [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
                                     pair_corners<true>(wave[k].first, wave[k].last, sides, slots,
                                                        mates, lowest, scale, ok);
                                 });
        if (!ok.load()) break;
    }
    return true;
}

// VERTEX_COUNT: the vertices the rings name (every id below it, the plan has checked).
LinkedBuild find_corner_partners(const std::vector<RingPart>& parts, const RingPartPlan& plan,
                                 const std::uint32_t* vertex_of, std::uint64_t vertex_count,
                                 CornerPartners& out) {
    const std::uint64_t n = plan.corners();
    const std::uint64_t homes = n + n / 4;
    if (n == 0 || vertex_count == 0 ||
        homes + kSideSpread + kCornerProbes >= (std::uint64_t(1) << 32)) {
        return LinkedBuild::not_linked;
    }
    {
        const OverwriteGrowth unwritten;
        // Without a weld map the rings' own ids are read where they are.
        if (vertex_of != nullptr) out.ids.resize(n);
        out.mates.resize(n);
        out.sides.resize(n);
    }
    std::uint32_t* ids = out.ids.data();
    CornerMate* mates = out.mates.data();
    std::uint64_t* sides = out.sides.data();
    // On one thread each ring's corners are paired as soon as they are written, in corner
    // order as the pairing pass would take them, while they are still in the cache: one pass
    // instead of two. The table then spreads the lower vertices of every id below
    // VERTEX_COUNT over its homes (the range is not known before the pass); the mates come
    // out the same. A pairing that fails ends the pass (not_linked need not have looked at
    // every ring for a collapse).
    const bool in_order = chunks_run_alone();
    std::uint64_t scale = 0;
    SidePair* const in_order_slots =
        in_order ? clear_side_table(out.pairs, n, vertex_count, scale) : nullptr;
    // Per part, the lowest and highest lower vertex of the sides of each unit of kPairUnit of
    // its corners (see pair_in_waves).
    std::vector<std::vector<LowRange>> unit_lows(parts.size());
    std::atomic<bool> collapsed{false};
    std::atomic<bool> ok{true};
    parallel_chunks_yielding(parts.size(), 1, [&](std::uint64_t p, std::uint64_t, std::uint64_t) {
        if (in_order && !ok.load(std::memory_order_relaxed)) return;
        const RingPart& part = parts[p];
        const std::uint64_t base = plan.corner_base[p];
        const std::uint32_t* own = part.ids.data();
        if (vertex_of != nullptr) {
            std::uint32_t* mapped = ids + base;
            for (std::uint64_t c = 0; c < part.ids.size(); ++c) mapped[c] = vertex_of[part.ids[c]];
            own = mapped;
        }
        // Locals: the stores below may alias anything read through the closure, which would
        // then be read again after every store.
        const std::uint32_t* const sizes = part.sizes.data();
        const std::uint64_t rings = part.sizes.size();
        CornerMate* const m = mates + base;
        std::uint64_t* const sd = sides + base;
        const bool mapped = vertex_of != nullptr;
        const bool pair_here = in_order;
        const std::uint64_t* const all_sides = sides;
        CornerMate* const all_mates = mates;
        SidePair* const slots = in_order_slots;
        const std::uint64_t table_scale = scale;
        std::uint64_t at = 0;
        std::uint32_t lo = kNoId, hi = 0;
        std::vector<LowRange>& units = unit_lows[p];
        if (!pair_here) units.resize((part.ids.size() + kPairUnit - 1) / kPairUnit);
        // The corner where the next unit starts: the range so far is the last unit's.
        std::uint64_t cut = kPairUnit;
        const auto note_low = [&](std::uint64_t corner, std::uint32_t low) {
            if (corner == cut) {
                units[cut / kPairUnit - 1] = {lo, hi};
                lo = kNoId;
                hi = 0;
                cut += kPairUnit;
            }
            lo = std::min(lo, low);
            hi = std::max(hi, low);
        };
        std::vector<std::uint32_t> scratch;
        for (std::uint64_t i = 0; i < rings; ++i) {
            const std::uint32_t size = sizes[i];
            // A ring the weld leaves naming one vertex twice is built the plain way, which
            // erases its face; rings of the caller's own ids are built as they are.
            if (mapped && ring_names_a_vertex_twice(own + at, size, scratch)) {
                collapsed.store(true, std::memory_order_relaxed);
            }
            if (size == 3) {
                // A triangle, most rings of a bulk build: its ids read once, before the
                // stores (which the compiler cannot tell apart from them).
                const std::uint32_t v0 = own[at], v1 = own[at + 1], v2 = own[at + 2];
                const CornerMate unpaired{kNoId, static_cast<std::uint32_t>(base + at)};
                m[at] = unpaired;
                m[at + 1] = unpaired;
                m[at + 2] = unpaired;
                const std::uint64_t s0 = std::uint64_t(v0) | (std::uint64_t(v1) << 32);
                const std::uint64_t s1 = std::uint64_t(v1) | (std::uint64_t(v2) << 32);
                const std::uint64_t s2 = std::uint64_t(v2) | (std::uint64_t(v0) << 32);
                sd[at] = s0;
                sd[at + 1] = s1;
                sd[at + 2] = s2;
                if (pair_here) {
                    const std::uint64_t c = base + at;
                    if (!pair_corner<true>(c, s0, all_sides, slots, all_mates, 0, table_scale) ||
                        !pair_corner<true>(c + 1, s1, all_sides, slots, all_mates, 0,
                                           table_scale) ||
                        !pair_corner<true>(c + 2, s2, all_sides, slots, all_mates, 0,
                                           table_scale)) {
                        ok.store(false, std::memory_order_relaxed);
                        return;
                    }
                } else {
                    const std::uint32_t m01 = std::min(v0, v1), m12 = std::min(v1, v2),
                                        m20 = std::min(v2, v0);
                    if (at + 3 <= cut) {
                        lo = std::min(lo, std::min(m01, std::min(m12, m20)));
                        hi = std::max(hi, std::max(m01, std::max(m12, m20)));
                    } else {
                        // A triangle across a unit's end: each corner in its own unit.
                        note_low(at, m01);
                        note_low(at + 1, m12);
                        note_low(at + 2, m20);
                    }
                }
                at += size;
                continue;
            }
            for (std::uint32_t k = 0; k < size; ++k) {
                // Unpaired, with its ring's first corner where the mate's half-edge goes.
                m[at + k] = CornerMate{kNoId, static_cast<std::uint32_t>(base + at)};
                const std::uint32_t a = own[at + k];
                const std::uint32_t b = own[at + (k + 1 == size ? 0 : k + 1)];
                sd[at + k] = std::uint64_t(a) | (std::uint64_t(b) << 32);
                if (!pair_here) note_low(at + k, std::min(a, b));
            }
            if (pair_here) {
                for (std::uint32_t k = 0; k < size; ++k) {
                    const std::uint64_t c = base + at + k;
                    if (!pair_corner<true>(c, sd[at + k], all_sides, slots, all_mates, 0,
                                           table_scale)) {
                        ok.store(false, std::memory_order_relaxed);
                        return;
                    }
                }
            }
            at += size;
        }
        if (!units.empty()) units.back() = {lo, hi};
    });
    if (collapsed.load()) return LinkedBuild::collapsed;
    if (in_order) return ok.load() ? LinkedBuild::linked : LinkedBuild::not_linked;
    std::uint32_t lowest = kNoId, highest = 0;
    for (const std::vector<LowRange>& units : unit_lows) {
        for (const LowRange& u : units) {
            lowest = std::min(lowest, u.low);
            highest = std::max(highest, u.high);
        }
    }
    const std::uint64_t range = std::uint64_t(highest) - lowest + 1;
    SidePair* const slots = clear_side_table(out.pairs, n, range, scale);
    if (pair_in_waves(parts, plan, unit_lows, sides, slots, mates, lowest, scale, ok)) {
        return ok.load() ? LinkedBuild::linked : LinkedBuild::not_linked;
    }
    constexpr std::uint64_t kChunk = 8192;
    parallel_chunks_yielding(
        n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            pair_corners<false>(first, last, sides, slots, mates, lowest, scale, ok);
        });
    return ok.load() ? LinkedBuild::linked : LinkedBuild::not_linked;
}

}  // namespace

bool add_faces_from_ring_parts(Mesh& mesh, const std::vector<RingPart>& parts,
                               std::uint32_t& first_face, const std::uint32_t* vertex_of) {
    RingPartPlan plan;
    if (!plan_ring_parts(mesh, parts, plan)) return false;
    first_face = static_cast<std::uint32_t>(mesh.faces().size());
    if (plan.faces() == 0) return true;
    build_ring_parts(mesh, parts, plan, vertex_of, nullptr);
    return true;
}

namespace {

// Whether MESH takes a linked build (see add_linked_faces_from_ring_parts).
bool takes_linked_build(const Mesh& mesh) {
    const auto watched = [](const auto& array) {
        return array.has_logs() || array.has_snapshots();
    };
    return mesh.half_edges().size() == 0 && mesh.edges().size() == 0 && mesh.faces().size() == 0 &&
           !watched(mesh.half_edges()) && !watched(mesh.edges()) && !watched(mesh.faces());
}

// The linked build's last step: each ring's records written linked (what linking the islands
// would write), each record once, when the pairing FOUND them linked.
LinkedBuild build_linked(Mesh& mesh, const std::vector<RingPart>& parts, const RingPartPlan& plan,
                         const std::uint32_t* vertex_of, const CornerPartners& corners,
                         LinkedBuild found) {
    if (found != LinkedBuild::linked) return found;
    const CornerLinks links = corners.links();
    build_ring_parts(mesh, parts, plan, vertex_of, &links);
    return LinkedBuild::linked;
}

}  // namespace

LinkedBuild add_linked_faces_from_ring_parts(Mesh& mesh, const std::vector<RingPart>& parts,
                                             std::uint32_t& first_face,
                                             const std::uint32_t* vertex_of) {
    if (!takes_linked_build(mesh)) return LinkedBuild::not_linked;
    RingPartPlan plan;
    if (!plan_ring_parts(mesh, parts, plan)) return LinkedBuild::refused;
    first_face = 0;
    if (plan.faces() == 0) return LinkedBuild::linked;
    CornerPartners corners;
    const LinkedBuild found =
        find_corner_partners(parts, plan, vertex_of, mesh.vertices().size(), corners);
    return build_linked(mesh, parts, plan, vertex_of, corners, found);
}

LinkedBuild add_linked_faces_beside_weld(Mesh& mesh, const std::vector<RingPart>& parts,
                                         std::uint32_t& first_face,
                                         const std::function<const std::uint32_t*()>& weld_map,
                                         const std::uint32_t*& vertex_of) {
    vertex_of = nullptr;
    if (!takes_linked_build(mesh)) {
        vertex_of = weld_map();
        return LinkedBuild::not_linked;
    }
    RingPartPlan plan;
    bool planned = false;
    CornerPartners corners;
    LinkedBuild found = LinkedBuild::linked;
    const std::uint32_t* map = nullptr;
    // Neither reads what the other writes: the weld reads the vertices, the pairing the rings.
    // The calling thread takes the first task and, once done, waits for the loop without
    // joining any loop the other task starts (each parallel loop keeps its threads to its
    // own chunks): so it takes the pairing, the longer of the two, and the thread that took
    // the weld helps with the pairing's loops afterwards instead of the caller idling.
    parallel_chunks_yielding(2, 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        if (k == 1) {
            map = weld_map();
            return;
        }
        planned = plan_ring_parts(mesh, parts, plan);
        if (planned && plan.faces() != 0) {
            found = find_corner_partners(parts, plan, nullptr, mesh.vertices().size(), corners);
        }
    });
    vertex_of = map;
    if (!planned) return LinkedBuild::refused;
    first_face = 0;
    if (plan.faces() == 0) return LinkedBuild::linked;
    if (map != nullptr) {
        // The weld joins vertices: the rings are paired again through its map.
        corners = CornerPartners{};
        found = find_corner_partners(parts, plan, map, mesh.vertices().size(), corners);
    }
    return build_linked(mesh, parts, plan, map, corners, found);
}

// ---------------- annotations ----------------

std::uint32_t Mesh::add_curve(std::vector<Vec3> points, bool closed) {
    Curve c;
    c.points = std::move(points);
    c.closed = closed ? 1 : 0;
    curves_.push_back(std::move(c));
    return static_cast<std::uint32_t>(curves_.size() - 1);
}

std::uint32_t Mesh::add_guide(Vec3 a, Vec3 b, std::uint8_t infinite) {
    guides_.push_back(Guide{a, b, infinite});
    return static_cast<std::uint32_t>(guides_.size() - 1);
}

// ---------------- counts and adjacency ----------------

namespace {
template <class Range>
std::uint64_t count_alive(const Range& r) {
    std::uint64_t n = 0;
    for (const auto& rec : r) n += rec.alive ? 1 : 0;
    return n;
}
}  // namespace

std::uint64_t Mesh::count_alive_vertices() const {
    return count_alive(vertices_);
}
std::uint64_t Mesh::count_alive_edges() const {
    return count_alive(edges_);
}
std::uint64_t Mesh::count_alive_faces() const {
    return count_alive(faces_);
}
std::uint64_t Mesh::count_alive_curves() const {
    return count_alive(curves_);
}

std::vector<Curve> Mesh::alive_curves() const {
    std::vector<Curve> out;
    for (const Curve& c : curves_) {
        if (c.alive) out.push_back(c);
    }
    return out;
}

std::vector<std::uint32_t> Mesh::alive_faces() const {
    std::vector<std::uint32_t> out;
    for (std::uint64_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].alive) out.push_back(static_cast<std::uint32_t>(i));
    }
    return out;
}

std::vector<std::uint32_t> Mesh::adjacent_faces(std::uint32_t face) const {
    std::vector<std::uint32_t> out;
    const std::uint64_t fc = faces_.size();
    const std::uint64_t hc = half_edges_.size();
    if (face >= fc || !faces_[face].alive) return out;
    const std::uint32_t first = faces_[face].first_half_edge;
    if (first >= hc || !half_edges_[first].alive) return out;
    std::uint32_t h = first;
    for (std::uint64_t steps = 0; steps <= hc + 1; ++steps) {
        const std::uint32_t t = half_edges_[h].twin;
        if (t < hc && half_edges_[t].alive) {
            const std::uint32_t nf = half_edges_[t].face;
            if (nf != kNoId && nf != face && nf < fc && faces_[nf].alive) out.push_back(nf);
        }
        h = half_edges_[h].next;
        if (h == first || h >= hc) break;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool Mesh::get_corner_uv(std::uint32_t h, float& u, float& v) const {
    if (h >= corner_uvs_.size() || !corner_uvs_[h].valid) return false;
    u = corner_uvs_[h].u;
    v = corner_uvs_[h].v;
    return true;
}

void Mesh::copy_face_extras(std::uint32_t source, std::uint32_t target) {
    if (source >= faces_.size() || target >= faces_.size()) return;
    const FaceExtras extras = faces_[source].extras;
    faces_.write(target).extras = extras;
}

bool ring_names_a_vertex_twice(const std::uint32_t* r, std::uint64_t n,
                               std::vector<std::uint32_t>& scratch) {
    if (n == 3) return r[0] == r[1] || r[1] == r[2] || r[0] == r[2];
    scratch.assign(r, r + n);
    std::sort(scratch.begin(), scratch.end());
    return std::adjacent_find(scratch.begin(), scratch.end()) != scratch.end();
}

bool ring_is_buildable(const std::uint32_t* r, std::uint64_t n, std::uint64_t vertex_count) {
    if (n < 3) return false;
    if (n == 3) return triangle_is_buildable(r, vertex_count);
    for (std::uint64_t k = 0; k < n; ++k) {
        if (r[k] >= vertex_count) return false;
    }
    const std::uint32_t a = r[0];
    std::uint64_t k = 1;
    while (k < n && r[k] == a) ++k;
    if (k == n) return false;
    const std::uint32_t b = r[k];
    for (; k < n; ++k) {
        if (r[k] != a && r[k] != b) return true;
    }
    return false;
}

}  // namespace zelkor
