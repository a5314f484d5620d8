// The glTF reader's primitives: resolving a primitive's accessors, writing its placed vertices
// and gathering its kept triangles, in parallel chunks, with the ids, order and UVs of
// one-by-one adds.
#include "exchange/gltf_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/record_storage.h"

namespace zelkor {

namespace {

float read_f32(const char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint32_t read_index(const GltfAccessorView& a, std::uint64_t i) {
    const char* p = a.data.data() + a.offset + i * a.stride;
    switch (a.component_type) {
        case 5121:
            return static_cast<unsigned char>(p[0]);
        case 5123: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 5125:
            return read_gltf_u32(p);
        default:
            return 0xFFFFFFFFu;
    }
}
}  // namespace

GltfImportPrimitive resolve_primitive(GltfImportContext& ctx, const JsonValue& p, int mesh, int index) {
    GltfImportPrimitive prim;
    prim.mesh = mesh;
    prim.index = index;
    prim.mode = json_int_member(p, "mode", 4);
    const JsonValue* attributes = json_member(p, "attributes");
    if (attributes == nullptr || !attributes->is_object()) {
        prim.mode = -1;
        return prim;
    }
    prim.position_accessor = json_int_member(*attributes, "POSITION", -1);
    if (prim.position_accessor < 0) {
        prim.problem = "has no POSITION attribute";
    } else {
        prim.positions = read_gltf_accessor(*ctx.root, prim.position_accessor, ctx.buffers,
                                            &prim.problem, &ctx.sparse);
    }
    const int uv_index = json_int_member(*attributes, "TEXCOORD_0", -1);
    if (uv_index >= 0) {
        prim.uvs = read_gltf_accessor(*ctx.root, uv_index, ctx.buffers, nullptr, &ctx.sparse);
        prim.has_uvs = prim.uvs.valid && prim.uvs.component_type == 5126 &&
                       prim.uvs.component_count == 2 && prim.uvs.count == prim.positions.count;
        prim.has_uv_transform =
            prim.has_uvs && base_colour_uv_transform(*ctx.root, json_int_member(p, "material", -1),
                                                     prim.uv_transform);
    }
    const int index_accessor = json_int_member(p, "indices", -1);
    if (index_accessor >= 0) {
        prim.has_index_accessor = true;
        prim.index_accessor = index_accessor;
        std::string problem;
        prim.indices =
            read_gltf_accessor(*ctx.root, index_accessor, ctx.buffers, &problem, &ctx.sparse);
        prim.indices_usable = prim.indices.valid && prim.indices.component_count == 1;
        if (!prim.indices.valid) {
            prim.problem = "has indices that cannot be read: " + problem;
        } else if (!prim.indices_usable) {
            prim.problem = "has an index accessor (" + std::to_string(index_accessor) +
                           ") that is not SCALAR";
        }
    }
    return prim;
}

namespace {

// Elements per parallel chunk of a primitive: well below a large primitive's share of one
// thread, so that a thread woken late still finds chunks left (half a million elements in
// chunks of 65536 were one chunk a thread, and the thread that took two ran alone).
constexpr std::uint64_t kPrimitiveChunk = 16384;
// Triangles per parallel chunk: a chunk's ring ids (12 bytes a triangle) then pass a megabyte,
// so that they reuse a block an earlier import released instead of pages fresh from the
// system, faulted in and zeroed while one thread waits.
constexpr std::uint64_t kPrimitiveTriangleChunk = 131072;
// The ids a record block holds at the least.
constexpr std::uint64_t kBlockIds = (std::uint64_t(1) << 20) / sizeof(std::uint32_t);

// The element id of a corner that adds no vertex: its placed position is not finite, or lies
// beyond the largest model coordinate.
constexpr std::uint32_t kNonFiniteElement = kNoId;
constexpr std::uint32_t kOutOfRangeElement = kNoId - 1;

// Element i of a position accessor placed by W; kNone when it is usable, else why not.
RingFault placed_position(const GltfAccessorView& pos, const Mat4& w, std::uint64_t i, Vec3& q) {
    const char* p = pos.data.data() + pos.offset + i * pos.stride;
    q = w.transform_point({read_f32(p), read_f32(p + 4), read_f32(p + 8)});
    if (!is_finite(q)) return RingFault::kNonFinite;
    return is_model_point(q) ? RingFault::kNone : RingFault::kOutOfRange;
}

// True when every element of POS placed by W is surely finite and within the model's range,
// found from the largest coordinate magnitude B of the elements (all finite and within range):
// a placed coordinate is m0 x + m4 y + m8 z + m12, at most (|m0| + |m4| + |m8|) B + |m12|
// before rounding, and the rounding of its five float operations adds less than a millionth
// of that, well inside the margin kept. One pass of compares over the elements.
bool placements_surely_usable(const GltfAccessorView& pos, const Mat4& w) {
    const std::uint64_t chunks = (pos.count + kPrimitiveChunk - 1) / kPrimitiveChunk;
    if (chunks == 0) return true;
    std::vector<float> largest(chunks, 0.0f);
    std::vector<std::uint8_t> beyond(chunks, 0);
    parallel_chunks(pos.count, kPrimitiveChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                        float most = 0.0f;
                        bool out = false;
                        for (std::uint64_t i = first; i < last; ++i) {
                            const char* p = pos.data.data() + pos.offset + i * pos.stride;
                            for (int c = 0; c < 3; ++c) {
                                const float a = std::fabs(read_f32(p + 4 * c));
                                out |= !is_model_coordinate(a);  // NaN included
                                most = a > most ? a : most;
                            }
                        }
                        largest[k] = most;
                        beyond[k] = out;
                    });
    if (std::find(beyond.begin(), beyond.end(), 1) != beyond.end()) return false;
    const double b = *std::max_element(largest.begin(), largest.end());
    for (int r = 0; r < 3; ++r) {
        const double bound = (std::fabs(double(w.m[r])) + std::fabs(double(w.m[4 + r])) +
                              std::fabs(double(w.m[8 + r]))) *
                                 b +
                             std::fabs(double(w.m[12 + r]));
        if (!(bound * 1.001 <= double(kMaxModelCoordinate))) return false;  // NaN included
    }
    return true;
}

// Adds a vertex for every element whose placed position is finite, in element order, as
// add_vertex one by one would. When every element surely is, element i gets the returned id
// plus i (never kNoId, past every budget); otherwise kNoId is returned and ctx.ids receives each element's id (or why it has
// none). A first pass counts the finite ones per chunk (unless every one surely is), the
// second writes each vertex record in place.
std::uint32_t add_primitive_vertices(GltfImportContext& ctx, const GltfAccessorView& pos,
                                     const Mat4& w) {
    Mesh& mesh = *ctx.target;
    const std::uint64_t n = pos.count;
    const std::uint64_t chunks = (n + kPrimitiveChunk - 1) / kPrimitiveChunk;
    std::vector<std::uint64_t> before(chunks + 1, 0);
    if (placements_surely_usable(pos, w)) {
        const std::uint32_t first_id = append_fresh_vertices(mesh, n);
        Vertex* records = mesh.vertices().raw_data() + first_id;
        // Placed by the identity (a node without a transform, the usual case), a finite
        // coordinate c comes out as ((1 c + 0 y) + 0 z) + 0, which is c + 0 bit for bit (only
        // a negative zero changes, to a positive one): no product is needed.
        const Mat4 identity;
        const bool unmoved = std::memcmp(w.m, identity.m, sizeof w.m) == 0;
        parallel_chunks(
            n, kPrimitiveChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                const char* const base = pos.data.data() + pos.offset;
                const std::uint64_t stride = pos.stride;
                for (std::uint64_t i = first; i < last; ++i) {
                    const char* p = base + i * stride;
                    const Vec3 q{read_f32(p), read_f32(p + 4), read_f32(p + 8)};
                    put_vertex_record(records[i], unmoved ? Vec3{q.x + 0.0f, q.y + 0.0f, q.z + 0.0f}
                                                          : w.transform_point(q));
                }
            });
        return first_id;
    }
    if (ctx.id_room < n) {
        ctx.ids = std::make_unique_for_overwrite<std::uint32_t[]>(n);
        ctx.id_room = n;
    }
    parallel_chunks(
        n, kPrimitiveChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
            std::uint64_t finite = 0;
            Vec3 q;
            for (std::uint64_t i = first; i < last; ++i) {
                if (placed_position(pos, w, i, q) == RingFault::kNone) ++finite;
            }
            before[k + 1] = finite;
        });
    for (std::uint64_t k = 0; k < chunks; ++k) before[k + 1] += before[k];
    const std::uint32_t first_id = append_fresh_vertices(mesh, before[chunks]);
    Vertex* records = mesh.vertices().raw_data() + first_id;
    std::uint32_t* ids = ctx.ids.get();
    parallel_chunks(n, kPrimitiveChunk,
                                   [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                       std::uint64_t at = before[k];
                                       for (std::uint64_t i = first; i < last; ++i) {
                                           Vec3 q;
                                           const RingFault fault = placed_position(pos, w, i, q);
                                           if (fault != RingFault::kNone) {
                                               ids[i] = fault == RingFault::kNonFinite
                                                            ? kNonFiniteElement
                                                            : kOutOfRangeElement;
                                               continue;
                                           }
                                           put_vertex_record(records[at], q);
                                           ids[i] = static_cast<std::uint32_t>(first_id + at);
                                           ++at;
                                       }
                                   });
    return kNoId;
}

// The element indices of triangle T of the primitive, in the order of its mode.
void triangle_elements(const GltfImportPrimitive& prim, std::uint64_t t, std::uint32_t c[3]) {
    auto index_at = [&](std::uint64_t i) -> std::uint32_t {
        return prim.has_index_accessor ? read_index(prim.indices, i) : static_cast<std::uint32_t>(i);
    };
    if (prim.mode == 4) {
        c[0] = index_at(3 * t);
        c[1] = index_at(3 * t + 1);
        c[2] = index_at(3 * t + 2);
    } else if (prim.mode == 5) {
        const std::uint64_t i = t + 2;
        c[0] = index_at(i - 2);
        c[1] = index_at(i % 2 == 0 ? i - 1 : i);
        c[2] = index_at(i % 2 == 0 ? i : i - 1);
    } else {
        c[0] = index_at(0);
        c[1] = index_at(t + 1);
        c[2] = index_at(t + 2);
    }
}

// The corner elements of triangle T of a list whose indices of type INDEX follow each other.
template <class Index>
struct PackedListCorners {
    const char* indices;
    void operator()(std::uint64_t t, std::uint32_t c[3]) const {
        Index v[3];
        std::memcpy(v, indices + 3 * t * sizeof(Index), sizeof v);
        c[0] = v[0];
        c[1] = v[1];
        c[2] = v[2];
    }
};

// The three sides of the triangle of vertex records A, B and C (A to B, B to C, C to A), each
// as side_squared_or_none gives it, into SIDES; true when some side has none (no length, or
// too short to square in floats). LEAST is lowered to the least of them, unless some side has
// none: the caller then decides whether the triangle is kept. The SSE2 form works out the
// three sides side by side, a lane a side, each lane rounding as the scalar instructions do
// and in the same order, so every bit is the same.
#if defined(__SSE2__)
struct TriangleSides {
    __m128 least = _mm_set1_ps(std::numeric_limits<float>::infinity());

    bool measure(const Vertex& a, const Vertex& b, const Vertex& c) {
        static_assert(sizeof(Vertex) == 16 && offsetof(Vertex, x) == 0 &&
                      offsetof(Vertex, y) == 4 && offsetof(Vertex, z) == 8);
        // A corner a register, then transposed to an axis a register (xs = ax bx cx 0, and
        // so on) before any arithmetic: the records' flag bytes never meet it.
        __m128 xs = _mm_loadu_ps(&a.x);
        __m128 ys = _mm_loadu_ps(&b.x);
        __m128 zs = _mm_loadu_ps(&c.x);
        __m128 flags = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(xs, ys, zs, flags);
        // Each lane minus the next corner's: A-B, B-C, C-A, and 0 - 0 in the fourth.
        const auto side = [](__m128 v) {
            return _mm_sub_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)));
        };
        const __m128 dx = side(xs);
        const __m128 dy = side(ys);
        const __m128 dz = side(zs);
        const __m128 sq =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 some = _mm_cmpgt_ps(sq, _mm_setzero_ps());
        if ((_mm_movemask_ps(some) & 7) != 7) return true;
        // Every side has some length here: lanes 0 to 2 are the sides as they are (the fourth
        // lane's 0 - 0 lowers only a lane that shortest() does not read).
        least = _mm_min_ps(least, sq);
        return false;
    }
    // LEAST lowered by the sides of a triangle kept although some side has none.
    void keep(const Vec3 q[3]) {
        least = _mm_min_ps(least, _mm_setr_ps(side_squared_or_none(q[0], q[1]),
                                              side_squared_or_none(q[1], q[2]),
                                              side_squared_or_none(q[2], q[0]), kNoSide));
    }
    float shortest() const {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, least);
        return std::min(std::min(lanes[0], lanes[1]), lanes[2]);
    }
    static constexpr float kNoSide = std::numeric_limits<float>::infinity();
};
#else
struct TriangleSides {
    float least = std::numeric_limits<float>::infinity();

    bool measure(const Vertex& a, const Vertex& b, const Vertex& c) {
        const float sides[3] = {side_squared_or_none(a.position(), b.position()),
                                side_squared_or_none(b.position(), c.position()),
                                side_squared_or_none(c.position(), a.position())};
        constexpr float kNone = std::numeric_limits<float>::infinity();
        if (sides[0] == kNone || sides[1] == kNone || sides[2] == kNone) return true;
        least = std::min({least, sides[0], sides[1], sides[2]});
        return false;
    }
    void keep(const Vec3 q[3]) {
        least = std::min({least, side_squared_or_none(q[0], q[1]), side_squared_or_none(q[1], q[2]),
                          side_squared_or_none(q[2], q[0])});
    }
    float shortest() const { return least; }
};
#endif

// Adds one primitive placed by W; returns the number of faces added. Its vertices are added
// first, then its triangles in order as island faces, as one-by-one adds would number them.
// Notes why PRIM added nothing, when it is the first primitive that did.
void note_skipped(GltfImportContext& ctx, const GltfImportPrimitive& prim, const std::string& text) {
    if (!ctx.skipped.empty()) return;
    ctx.skipped = "mesh " + std::to_string(prim.mesh) + " primitive " + std::to_string(prim.index) +
                  " " + text;
}

// Why a primitive with these positions can add nothing, or empty when it can.
std::string position_problem(const GltfImportPrimitive& prim) {
    static const char* const kModes[] = {"points", "lines", "line loops", "line strips"};
    if (prim.mode < 0) return "has no attributes";
    if (prim.mode != 4 && prim.mode != 5 && prim.mode != 6) {
        const std::string what = prim.mode >= 0 && prim.mode <= 3
                                     ? std::string(kModes[prim.mode])
                                     : "mode " + std::to_string(prim.mode);
        return "draws " + what + "; only triangles are read";
    }
    const GltfAccessorView& pos = prim.positions;
    if (!pos.valid) return "has unreadable positions: " + prim.problem;
    if (pos.component_type != 5126 || pos.component_count != 3) {
        return "has positions (accessor " + std::to_string(prim.position_accessor) +
               ") that are not float VEC3";
    }
    return {};
}

std::uint64_t add_gltf_primitive(GltfImportContext& ctx, const GltfImportPrimitive& prim, const Mat4& w) {
    if (prim.mode != 4 && prim.mode != 5 && prim.mode != 6) {
        note_skipped(ctx, prim, position_problem(prim));
        return 0;
    }
    const GltfAccessorView& pos = prim.positions;
    if (!pos.valid || pos.component_type != 5126 || pos.component_count != 3) {
        note_skipped(ctx, prim, position_problem(prim));
        return 0;
    }
    if (pos.count > kGltfMaxVertices - ctx.vertices) {
        ctx.over_budget = true;
        ctx.budget = "the asset places more than " + std::to_string(kGltfMaxVertices) + " vertices";
        return 0;
    }
    ctx.vertices += pos.count;

    // Every element gets its own vertex; a corner that is not finite (or out of range) after
    // the transform adds none, and its triangles are dropped and counted, as are triangles
    // whose corners collapse (a node scaled to nothing).
    const std::uint32_t dense_first = add_primitive_vertices(ctx, pos, w);
    if (prim.has_index_accessor && !prim.indices_usable) {
        note_skipped(ctx, prim, prim.problem);
        return 0;
    }

    const std::uint64_t n = prim.has_index_accessor ? prim.indices.count : pos.count;
    std::uint64_t triangle_count = 0;
    if (prim.mode == 4) triangle_count = n / 3;
    if (prim.mode != 4 && n >= 3) triangle_count = n - 2;
    if (triangle_count > kGltfMaxTriangles - ctx.triangles) {
        ctx.over_budget = true;
        ctx.budget = "the asset places more than " + std::to_string(kGltfMaxTriangles) + " triangles";
        return 0;
    }

    // The kept triangles of each chunk as rings of vertex ids, with their corner UVs numbered
    // from the chunk's first kept triangle.
    const bool mirrored = w.det3() < 0.0f;
    const std::uint64_t chunks = (triangle_count + kPrimitiveTriangleChunk - 1) / kPrimitiveTriangleChunk;
    std::vector<RingPart> parts(chunks);
    std::vector<PendingUvList> uvs(prim.has_uvs ? chunks : 0);
    std::vector<ImportReport> drops(chunks);
    // Per chunk, the first index past the positions (kNoId when none) and whether a corner
    // was not finite: what is named when the primitive keeps no triangle.
    std::vector<std::uint32_t> first_bad_index(chunks, kNoId);
    std::vector<std::uint8_t> non_finite(chunks, 0);
    std::vector<float> shortest(chunks, std::numeric_limits<float>::infinity());
    const std::uint32_t* element_ids = ctx.ids.get();
    const StampedArray<Vertex>& vertex_records = ctx.target->vertices();
    // One loop for every way of reading the corners; CORNERS_OF(t, c) gives triangle t's.
    // With DENSE, element i's vertex is dense_first + i (every element has one).
    // In a primitive of several chunks each chunk's lists take a record block at the least,
    // so that the sizes and a short last chunk's ids reuse released pages too (a megabyte
    // each, beside the megabyte and a half of ids every full chunk holds).
    const std::uint64_t least_ids = triangle_count > kPrimitiveTriangleChunk ? kBlockIds : 0;
    // With MAY_HAVE_UVS false the loop is laid out without the UV reads (and the calls that
    // store them, which would otherwise keep the loop's running values out of registers).
    auto gather = [&](auto corners_of, auto dense, auto may_have_uvs) {
        parallel_chunks(
            triangle_count, kPrimitiveTriangleChunk,
            [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                RingPart& part = parts[k];
                // Room for every triangle of the chunk, written through a pointer and cut to
                // the kept ones at the end: a growth check per corner cost more than the fill.
                part.ids.reserve(std::max<std::uint64_t>(3 * (last - first), least_ids));
                part.sizes.reserve(std::max<std::uint64_t>(last - first, least_ids));
                part.ids.resize(3 * (last - first));
                std::uint32_t* out = part.ids.data();
                std::uint64_t kept_here = 0;
                // Read once into locals, so that the loop keeps them in registers instead of
                // reading them through the closure at every triangle.
                const std::uint64_t count = pos.count;
                const Vertex* const records = vertex_records.data();
                const bool swap = mirrored;
                const bool with_uvs = decltype(may_have_uvs)::value && prim.has_uvs;
                const std::uint32_t first_id = dense_first;
                TriangleSides sides;
                const char* const uv_base =
                    with_uvs ? prim.uvs.data.data() + prim.uvs.offset : nullptr;
                const std::uint64_t uv_stride = prim.uvs.stride;
                PendingUvList* const uv_list = with_uvs ? &uvs[k] : nullptr;
                // The UVs of the chunk's kept triangle FACE, whose corners are the elements C.
                const auto add_uvs = [&](std::uint64_t face, const std::uint32_t c[3]) {
                    Uv pairs[3];
                    for (int j = 0; j < 3; ++j) {
                        const char* p = uv_base + c[j] * uv_stride;
                        pairs[j] = {read_f32(p), read_f32(p + 4)};
                    }
                    uv_list->add(static_cast<std::uint32_t>(face), pairs, 3);
                };
                if (with_uvs) {
                    uvs[k].records.reserve(last - first);
                    uvs[k].uvs.reserve(3 * (last - first));
                }
                for (std::uint64_t t = first; t < last; ++t) {
                    std::uint32_t c[3];
                    corners_of(t, c);
                    if (swap) std::swap(c[1], c[2]);
                    if (c[0] >= count || c[1] >= count || c[2] >= count) {
                        if (first_bad_index[k] == kNoId) {
                            first_bad_index[k] = std::max({c[0], c[1], c[2]});
                        }
                        continue;
                    }
                    std::uint32_t ids[3];
                    if constexpr (decltype(dense)::value) {
                        for (int j = 0; j < 3; ++j) ids[j] = first_id + c[j];
                    } else {
                        for (int j = 0; j < 3; ++j) ids[j] = element_ids[c[j]];
                    }
                    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
                    if constexpr (!decltype(dense)::value) {
                        RingFault fault = RingFault::kNone;
                        for (const std::uint32_t id : ids) {
                            if (id == kNonFiniteElement) fault = RingFault::kNonFinite;
                            if (id == kOutOfRangeElement && fault == RingFault::kNone) {
                                fault = RingFault::kOutOfRange;
                            }
                        }
                        // Every other id names a record add_primitive_vertices wrote from a
                        // placed position it found finite and within range, so of
                        // import_ring_fault's checks only the collapse one can fail here.
                        if (fault != RingFault::kNone) {
                            drops[k].drop(fault);
                            continue;
                        }
                    }
                    // Three sides of some length join three distinct positions: only a side
                    // of none (or one whose square is too small for a float) asks the check.
                    if (sides.measure(records[ids[0]], records[ids[1]], records[ids[2]])) {
                        const Vec3 q[3] = {records[ids[0]].position(), records[ids[1]].position(),
                                           records[ids[2]].position()};
                        if (import_ring_collapses(3, [&](std::uint32_t j) { return q[j]; })) {
                            drops[k].drop(RingFault::kCollapsed);
                            continue;
                        }
                        sides.keep(q);
                    }
                    if (!decltype(dense)::value && with_uvs) add_uvs(kept_here, c);
                    out[3 * kept_here] = ids[0];
                    out[3 * kept_here + 1] = ids[1];
                    out[3 * kept_here + 2] = ids[2];
                    ++kept_here;
                }
                // With DENSE a kept triangle's elements are its ids less the first: its UVs are
                // gathered after the loop, in one of their own, instead of by a call at every
                // triangle that kept the loop's running values out of registers.
                if (decltype(dense)::value && with_uvs) {
                    for (std::uint64_t i = 0; i < kept_here; ++i) {
                        const std::uint32_t c[3] = {out[3 * i] - first_id,
                                                    out[3 * i + 1] - first_id,
                                                    out[3 * i + 2] - first_id};
                        add_uvs(i, c);
                    }
                }
                part.ids.resize(3 * kept_here);
                part.sizes.assign(kept_here, 3);
                // Every kept ring is a triangle of three distinct elements, each with its own
                // vertex (an element past the positions or without a vertex was dropped).
                part.triangles_below = vertex_records.size();
                shortest[k] = sides.shortest();
            });
    };
    // A list of unsigned indices packed one after another is the usual form: its three
    // indices are read at once, without the per-index choice of type, mode and stride.
    const GltfAccessorView& ix = prim.indices;
    const char* packed = prim.has_index_accessor ? ix.data.data() + ix.offset : nullptr;
    const auto packed_list = [&](int type, std::uint64_t size) {
        return prim.mode == 4 && packed != nullptr && ix.component_type == type &&
               ix.stride == size;
    };
    const auto read_with = [&](auto corners_of) {
        if (dense_first != kNoId && !prim.has_uvs) {
            gather(corners_of, std::true_type{}, std::false_type{});
        } else if (dense_first != kNoId) {
            gather(corners_of, std::true_type{}, std::true_type{});
        } else {
            gather(corners_of, std::false_type{}, std::true_type{});
        }
    };
    if (packed_list(5125, 4)) {
        read_with(PackedListCorners<std::uint32_t>{packed});
    } else if (packed_list(5123, 2)) {
        read_with(PackedListCorners<std::uint16_t>{packed});
    } else if (packed_list(5121, 1)) {
        read_with(PackedListCorners<std::uint8_t>{packed});
    } else {
        read_with([&](std::uint64_t t, std::uint32_t c[3]) { triangle_elements(prim, t, c); });
    }
    for (const ImportReport& d : drops) ctx.report.add_drops(d);
    std::uint64_t kept = 0;
    std::vector<std::uint64_t> faces_before(chunks, 0);
    for (std::uint64_t k = 0; k < chunks; ++k) {
        faces_before[k] = kept;
        kept += parts[k].sizes.size();
    }
    ctx.triangles += kept;
    if (kept == 0) {
        std::string text = "has no triangle of three different corners";
        for (std::uint64_t k = 0; k < chunks; ++k) {
            if (first_bad_index[k] != kNoId) {
                text = "has index " + std::to_string(first_bad_index[k]) + " (accessor " +
                       std::to_string(prim.index_accessor) + "), past the " +
                       std::to_string(pos.count) + " vertices of its positions";
                break;
            }
            if (non_finite[k]) {
                text = "has positions (accessor " + std::to_string(prim.position_accessor) +
                       ") that are not finite numbers";
                break;
            }
        }
        if (triangle_count == 0) text = "has fewer than three corners";
        note_skipped(ctx, prim, text);
        return 0;
    }

    // The faces are numbered in the order the primitives are read, after any the mesh holds.
    const std::uint64_t first_face = ctx.target->faces().size() + ctx.queued_faces;
    ctx.queued_faces += kept;
    for (const float side : shortest) ctx.shortest_side_sq = std::min(ctx.shortest_side_sq, side);
    for (RingPart& part : parts) {
        if (!part.sizes.empty()) ctx.rings.push_back(std::move(part));
    }
    if (prim.has_uvs) {
        parallel_chunks(chunks, 1, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            for (std::uint64_t k = a; k < b; ++k) {
                const auto shift = static_cast<std::uint32_t>(first_face + faces_before[k]);
                for (PendingFaceUvs& r : uvs[k].records) r.face += shift;
                // The coordinates as its base colour texture reads them.
                if (prim.has_uv_transform) {
                    for (Uv& uv : uvs[k].uvs) uv = prim.uv_transform.apply(uv);
                }
            }
        });
        for (PendingUvList& list : uvs) {
            if (!list.records.empty()) ctx.pending.push_back(std::move(list));
        }
    }
    return kept;
}

}  // namespace

void add_gltf_mesh(GltfImportContext& ctx, int mesh, const Mat4& w) {
    if (mesh < 0 || static_cast<std::size_t>(mesh) >= ctx.meshes.size()) return;
    for (const GltfImportPrimitive& prim : ctx.meshes[static_cast<std::size_t>(mesh)]) {
        add_gltf_primitive(ctx, prim, w);
        if (ctx.over_budget) return;
    }
}

void primitive_demand(const GltfImportPrimitive& prim, std::uint64_t& vertices, std::uint64_t& triangles) {
    vertices = 0;
    triangles = 0;
    if (prim.mode != 4 && prim.mode != 5 && prim.mode != 6) return;
    const GltfAccessorView& pos = prim.positions;
    if (!pos.valid || pos.component_type != 5126 || pos.component_count != 3) return;
    vertices = pos.count;
    if (prim.has_index_accessor && !prim.indices_usable) return;
    const std::uint64_t n = prim.has_index_accessor ? prim.indices.count : pos.count;
    triangles = prim.mode == 4 ? n / 3 : (n >= 3 ? n - 2 : 0);
}

}  // namespace zelkor
