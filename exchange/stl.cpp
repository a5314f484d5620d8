// Binary STL export and binary or ASCII STL import. The binary reader reads the file once, in
// blocks that stay in cache, writing the kept corners straight into the vertex records.
#include "exchange/stl.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/bulk_build.h"
#include "core/persist/number_text.h"
#include "exchange/import_finish.h"
#include "exchange/import_report.h"
#include "platform/files.h"

namespace zelkor {

namespace {

constexpr std::size_t kStlHeaderBytes = 84;
constexpr std::size_t kRecordBytes = 50;
constexpr std::size_t kFaceBlock = 8192;
// Records or triangles per chunk of the parallel reader.
constexpr std::uint64_t kTriangleChunk = 65536;

void put_u32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// The little-endian word at AT: one load on a little-endian machine (the byte loop it replaces
// was not folded into one by the compiler and was most of reading a record).
std::uint32_t get_u32(const char* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

void put_f32(char* at, float f) {
    put_u32(at, std::bit_cast<std::uint32_t>(f));
}

float get_f32(const char* at) {
    return std::bit_cast<float>(get_u32(at));
}

void append_record(std::string& out, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = cross(b - a, c - a);
    const float len = length(n);
    n = len < 1e-12f ? Vec3{} : Vec3{n.x / len, n.y / len, n.z / len};
    char rec[kRecordBytes] = {};
    const Vec3 parts[4] = {n, a, b, c};
    for (int p = 0; p < 4; ++p) {
        put_f32(rec + 12 * p, parts[p].x);
        put_f32(rec + 12 * p + 4, parts[p].y);
        put_f32(rec + 12 * p + 8, parts[p].z);
    }
    out.append(rec, kRecordBytes);
}

// The records of the faces in [first, last) of FACES, in order: each ring triangulated as
// exports triangulate it.
void append_face_records(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                         std::uint64_t first, std::uint64_t last, std::string& out) {
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> points;
    std::vector<TriangleIndices> triangles;
    out.reserve(out.size() + 2 * kRecordBytes * (last - first));
    for (std::uint64_t i = first; i < last; ++i) {
        mesh.face_vertices_into(faces[i], ring);
        if (ring.size() < 3) continue;
        points.clear();
        for (const std::uint32_t v : ring) points.push_back(mesh.vertices()[v].position());
        triangulate_face_for_export(points, triangles);
        for (const TriangleIndices& t : triangles) {
            append_record(out, points[t.a], points[t.b], points[t.c]);
        }
    }
}

// One triangle on each three vertices from FIRST on (COUNT triangles), in order, as ring
// parts of kTriangleChunk triangles, written in parallel.
std::vector<RingPart> triangles_on(std::uint32_t first, std::uint64_t count) {
    std::vector<RingPart> parts((count + kTriangleChunk - 1) / kTriangleChunk);
    parallel_chunks(count, kTriangleChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t p) {
        RingPart& part = parts[p];
        part.ids.resize(3 * (b - a));
        part.sizes.assign(b - a, 3);
        const auto base = first + static_cast<std::uint32_t>(3 * a);
        for (std::uint32_t c = 0; c < part.ids.size(); ++c) part.ids[c] = base + c;
    });
    return parts;
}

// Adds three new vertices per corner triple of CORNERS, in order, in bulk (the vertices
// add_vertex one by one gives); RINGS receive their triangles.
bool add_loose_corners(Mesh& mesh, const std::vector<Vec3>& corners, std::vector<RingPart>& rings) {
    const std::uint64_t count = corners.size() / 3;
    if (count == 0) return true;
    if (corners.size() >= kNoId / 2) return false;
    mesh.reserve_more(corners.size(), 2 * corners.size(), corners.size(), count);
    rings = triangles_on(add_vertices(mesh, corners.data(), corners.size()), count);
    return true;
}

// Replaces MESH by the vertices BUILD adds to an empty mesh, RINGS by their triangles (false
// when it cannot). True when a triangle was kept; a failure leaves MESH and RINGS empty.
// Exhausted memory goes on to the import's guard (refused_for_memory), which names it.
template <class Build>
bool read_corners(Mesh& mesh, std::vector<RingPart>& rings, Build&& build) {
    mesh = Mesh{};
    rings.clear();
    if (!build()) {
        mesh = Mesh{};
        rings.clear();
        return false;
    }
    return !rings.empty();
}

// The triangles of RINGS built as loose islands on MESH's vertices, nothing welded: true when
// there is a face (a refusal leaves MESH empty).
bool build_islands(Mesh& mesh, const std::vector<RingPart>& rings) {
    std::uint32_t first_face = 0;
    if (!rings.empty() && add_faces_from_ring_parts(mesh, rings, first_face)) return true;
    mesh = Mesh{};
    return false;
}

// IMPORT(), with exhausted memory anywhere in it refused by name: MESH is left empty and
// REPORT holds only the reason (a reader would otherwise be refused with no reason, or the
// failure would leave the import altogether).
template <class Import>
bool refused_for_memory(Mesh& mesh, ImportReport* report, Import&& import) {
    try {
        return import();
    } catch (const std::bad_alloc&) {
        mesh = Mesh{};
        if (report != nullptr) {
            *report = ImportReport{};
            note_refusal(&report->refusal, "the model does not fit in memory");
        }
        return false;
    }
}

// True when S begins with the lower-case keyword WORD in any case of its letters: writers put
// "FACET NORMAL" and "facet normal" alike, and some change case part-way through a file.
bool starts_with_word(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = s[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i]) return false;
    }
    return true;
}

// True when LINE (its leading blanks removed) is one an ASCII STL is made of.
bool is_stl_line(std::string_view line) {
    static constexpr std::string_view kWords[] = {"solid", "facet",   "outer",   "vertex",
                                                  "endloop", "endfacet", "endsolid"};
    for (const std::string_view word : kWords) {
        if (starts_with_word(line, word)) return true;
    }
    return false;
}

// "line N is not STL (it begins \"...\")": the line's first word, at most 24 bytes of it, with
// every byte that is not printable ASCII shown as '?'.
std::string not_stl_line_text(std::uint64_t number, std::string_view line) {
    std::string word;
    for (const char c : line.substr(0, line.find_first_of(" \t\r"))) {
        if (word.size() == 24) {
            word += "...";
            break;
        }
        word += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return "line " + std::to_string(number) + " is not STL (it begins \"" + word + "\")";
}

bool is_stl_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// True when the number word WORD (an optional sign, digits with an optional point, an optional
// exponent) is 10 or more in magnitude: the decimal exponent of its first digit that is not 0,
// with its exponent's, lies above 0 (WORD is known to be a number, and far from 1).
bool at_least_ten(std::string_view word) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    std::int64_t whole_digits = 0;       // from the first that is not 0, before the point
    std::int64_t zeros_after_point = 0;  // before the first that is not 0
    bool point = false;
    bool found = false;
    for (; i < word.size() && word[i] != 'e' && word[i] != 'E'; ++i) {
        if (word[i] == '.') {
            point = true;
        } else if (found || word[i] != '0') {
            found = true;
            if (!point) ++whole_digits;
        } else if (point) {
            ++zeros_after_point;
        }
    }
    std::int64_t exponent = 0;
    if (i < word.size()) {
        ++i;
        const bool negative = i < word.size() && word[i] == '-';
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        for (; i < word.size(); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (word[i] - '0'), 1 << 30);
        if (negative) exponent = -exponent;
    }
    if (!found) return false;
    return (whole_digits > 0 ? whole_digits - 1 : -(zeros_after_point + 1)) + exponent > 0;
}

// The value of the number word [FIRST, STOP) that from_chars found past the float range:
// the largest float of its sign when it is too large (beyond the model's range: its facet is
// dropped and counted), its nearest float (maybe zero) when it is too small.
[[gnu::noinline, gnu::cold]] float coordinate_past_float_range(const char* first,
                                                               const char* stop) {
    double wide = 0.0;
    const auto read = std::from_chars(first, stop, wide, std::chars_format::general);
    const bool negative = *first == '-';
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (read.ec == std::errc{}) {
        if (std::fabs(wide) > kLargest) return negative ? -kLargest : kLargest;
        return static_cast<float>(wide);
    }
    if (at_least_ten(std::string_view(first, static_cast<std::size_t>(stop - first)))) {
        return negative ? -kLargest : kLargest;
    }
    return negative ? -0.0f : 0.0f;
}

// The coordinate at P (blanks skipped first) into OUT; the end of its word, or null when the
// word there is no number: only a whole word of an optional sign, digits with an optional
// point and an optional exponent is one (not "nan" or "inf"). A plus sign is a number's own in
// text a stream wrote, though from_chars takes none. A number past the float range reads as
// coordinate_past_float_range gives it.
[[gnu::always_inline]] inline const char* read_coordinate(const char* p, const char* end,
                                                          float& out) {
    while (p != end && is_stl_blank(*p)) ++p;
    const char* first = p;
    if (first != end && *first == '+') {
        ++first;
        if (first != end && *first == '-') return nullptr;
    }
    float value = 0.0f;
    const auto [stop, ec] = std::from_chars(first, end, value, std::chars_format::general);
    if (stop == first || (stop != end && !is_stl_blank(*stop))) return nullptr;
    if (ec != std::errc{}) [[unlikely]] {
        out = coordinate_past_float_range(first, stop);
        return stop;
    }
    if (!std::isfinite(value)) return nullptr;
    out = value;
    return stop;
}

// Why the vertex line TEXT (after its keyword) does not hold three numbers ("the vertex's y
// \"x\" is not a number", "the vertex has 2 numbers, not 3", "the vertex has 4 numbers, not 3"
// or, when one of the words past the third is no number, "has 4 words").
[[gnu::noinline, gnu::cold]] std::string vertex_fault(std::string_view text) {
    static constexpr const char* kAxes[] = {"x", "y", "z"};
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skip_blanks = [&] {
        while (p != end && is_stl_blank(*p)) ++p;
    };
    for (int c = 0; c < 3; ++c) {
        float ignored = 0.0f;
        if (const char* next = read_coordinate(p, end, ignored); next != nullptr) {
            p = next;
            continue;
        }
        skip_blanks();
        if (p == end) {
            return c == 0 ? std::string("the vertex has no numbers")
                          : "the vertex has " + std::to_string(c) +
                                (c == 1 ? " number" : " numbers") + ", not 3";
        }
        const char* stop = p;
        while (stop != end && !is_stl_blank(*stop)) ++stop;
        return std::string("the vertex's ") + kAxes[c] + " " +
               quote_clip(std::string_view(p, static_cast<std::size_t>(stop - p))) +
               " is not a number";
    }
    // Three numbers, and more words after them.
    std::size_t words = 3;
    bool numbers = true;
    for (skip_blanks(); p != end; skip_blanks()) {
        ++words;
        float ignored = 0.0f;
        if (const char* next = read_coordinate(p, end, ignored); next != nullptr) {
            p = next;
            continue;
        }
        numbers = false;
        while (p != end && !is_stl_blank(*p)) ++p;
    }
    return "the vertex has " + std::to_string(words) + (numbers ? " numbers" : " words") +
           ", not 3";
}

// The three coordinates of a vertex line's TEXT (after its keyword) into P; false with WHY
// when one is missing, a word is no number or more words follow the third.
bool read_vertex(std::string_view text, Vec3& p, std::string& why) {
    const char* const end = text.data() + text.size();
    const char* at = read_coordinate(text.data(), end, p.x);
    if (at != nullptr) at = read_coordinate(at, end, p.y);
    if (at != nullptr) at = read_coordinate(at, end, p.z);
    if (at != nullptr) {
        while (at != end && is_stl_blank(*at)) ++at;
        if (at == end) return true;
    }
    why = vertex_fault(text);
    return false;
}

// "2 facets dropped: other than three vertices (the first, at line 9, has 4)" for COUNT facets,
// the first at line LINE with HELD vertices.
std::string odd_facets_note(std::uint64_t count, std::uint64_t line, std::size_t held) {
    const std::string has = held == 0 ? "none" : std::to_string(held);
    return grouped_number(count) + (count == 1 ? " facet" : " facets") +
           " dropped: other than three vertices (" +
           (count == 1 ? "the one at line " + std::to_string(line) + " has " + has
                       : "the first, at line " + std::to_string(line) + ", has " + has) +
           ")";
}

}  // namespace

namespace io {

bool export_stl(const std::string& path, const Mesh& mesh) {
    try {
        const std::vector<std::uint32_t> faces = mesh.alive_faces();
        const std::uint64_t blocks = (faces.size() + kFaceBlock - 1) / kFaceBlock;
        std::vector<std::string> parts(blocks);
        parallel_chunks(
            faces.size(), kFaceBlock,
            [&](std::uint64_t first, std::uint64_t last, std::uint64_t b) {
                append_face_records(mesh, faces, first, last, parts[b]);
            });
        std::uint64_t bytes = 0;
        for (const std::string& part : parts) bytes += part.size();
        const std::uint64_t triangles = bytes / kRecordBytes;
        // The count field has 32 bits: a mesh with more triangles cannot be written truthfully.
        if (triangles > 0xFFFFFFFFull) return false;
        char header[kStlHeaderBytes] = {};
        constexpr std::string_view kTitle = "Zelkor STL export";
        std::memcpy(header, kTitle.data(), kTitle.size());
        put_u32(header + 80, static_cast<std::uint32_t>(triangles));
        // The blocks go to the writer in order, each released once written: no second copy
        // of the whole file is made.
        platform::AtomicFileWriter out(path);
        out.write(header, kStlHeaderBytes);
        for (std::string& part : parts) {
            if (!out.write(part)) return false;
            std::string().swap(part);
        }
        return static_cast<bool>(out.commit());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace io

namespace {

// The bytes of a binary STL of COUNT triangles.
std::uint64_t binary_stl_bytes(std::uint64_t count) {
    return kStlHeaderBytes + kRecordBytes * count;
}

// True when a file of SIZE bytes whose header counts COUNT triangles is a binary STL: it holds
// every triangle, and bytes past the last one only when it counts some (they are not read).
bool binary_stl_size(std::uint64_t count, std::uint64_t size) {
    return size == binary_stl_bytes(count) || (count > 0 && size > binary_stl_bytes(count));
}

// The corners of the binary record at REC.
void record_corners(const char* rec, Vec3 (&p)[3]) {
    for (int c = 0; c < 3; ++c) {
        const char* at = rec + 12 + 12 * c;
        p[c] = {get_f32(at), get_f32(at + 4), get_f32(at + 8)};
    }
}

// Records fetched per read: a block that stays in the core's own cache between the read
// and the pass over it.
constexpr std::uint64_t kRecordsPerRead = 4096;

// The pass over the N binary records at REC: the corners of each kept triangle are written
// as new vertex records from V on (returned: one past the last written), each dropped
// triangle is counted in DROPS, and BEST is lowered to the least side_squared_or_none of the
// kept triangles' sides. A triangle is dropped for the fault import_triangle_fault finds.
Vertex* read_records(const char* rec, std::uint64_t n, Vertex* v, float& best,
                     ImportReport& drops) {
    const char* const end = rec + kRecordBytes * n;
#if defined(__SSE2__)
    // Each triangle in SSE2 registers, a corner a register: the nine coordinates are tested
    // at once, the three sides worked out side by side (each lane rounds as the scalar
    // instructions do, in the same order), and each record is written in one store. Only a
    // triangle with a coordinate out of range takes the scalar check, to be told non-finite
    // or far.
    constexpr Vertex kNew{};
    constexpr auto kTail =
        std::int32_t(std::uint32_t(kNew.alive) | (std::uint32_t(kNew.pad[0]) << 8) |
                     (std::uint32_t(kNew.pad[1]) << 16) | (std::uint32_t(kNew.pad[2]) << 24));
    static_assert(sizeof(Vertex) == 16 && offsetof(Vertex, alive) == 12 &&
                  std::endian::native == std::endian::little);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 limit = _mm_set1_ps(kMaxModelCoordinate);
    const __m128 zero = _mm_setzero_ps();
    const __m128 none = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 position = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 tail = _mm_castsi128_ps(_mm_set_epi32(kTail, 0, 0, 0));
    const auto within = [&](__m128 q) { return _mm_cmple_ps(_mm_and_ps(q, magnitude), limit); };
    // True when the difference D is zero (+0 or -0) on every axis.
    const auto no_side = [&](__m128 d) {
        return (_mm_movemask_ps(_mm_cmpeq_ps(d, zero)) & 7) == 7;
    };
    __m128 least = _mm_set1_ps(best);
    for (; rec != end; rec += kRecordBytes) {
        // The corners start 12 bytes in, 12 bytes apart; the third load ends at the last
        // coordinate, inside the record.
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(rec + 12));  // x0 y0 z0 x1
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(rec + 24));  // x1 y1 z1 x2
        const __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(rec + 32));  // z1 x2 y2 z2
        if (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(within(a), within(b)), within(c))) != 0xF) {
            Vec3 p[3];
            record_corners(rec, p);
            drops.drop(import_triangle_fault(p));
            continue;
        }
        const __m128 p2 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(0, 3, 2, 1));  // x2 y2 z2 z1
        __m128 d20 = _mm_sub_ps(p2, a);
        __m128 d01 = _mm_sub_ps(a, b);
        __m128 d12 = _mm_sub_ps(b, p2);
        if (no_side(d20) | no_side(d01) | no_side(d12)) {
            drops.drop(RingFault::kCollapsed);
            continue;
        }
        // The records come unconstructed: each is written whole.
        _mm_storeu_ps(&v[0].x, _mm_or_ps(_mm_and_ps(a, position), tail));
        _mm_storeu_ps(&v[1].x, _mm_or_ps(_mm_and_ps(b, position), tail));
        _mm_storeu_ps(&v[2].x, _mm_or_ps(_mm_and_ps(p2, position), tail));
        v += 3;
        // The differences by axis, a side a lane (the fourth lane zero, so no side).
        __m128 rest = zero;
        _MM_TRANSPOSE4_PS(d20, d01, d12, rest);
        const __m128 sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d20, d20), _mm_mul_ps(d01, d01)),
                                     _mm_mul_ps(d12, d12));
        const __m128 some = _mm_cmpgt_ps(sq, zero);
        least = _mm_min_ps(least, _mm_or_ps(_mm_and_ps(some, sq), _mm_andnot_ps(some, none)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, least);
    best = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
#else
    Vec3 p[3];
    for (; rec != end; rec += kRecordBytes) {
        record_corners(rec, p);
        // A NaN, infinite or out-of-range corner would poison the weld and every later
        // measurement, and collapsed corners make no face.
        const RingFault fault = import_triangle_fault(p);
        if (fault != RingFault::kNone) {
            drops.drop(fault);
            continue;
        }
        // The records come unconstructed: each is written whole.
        for (const Vec3& corner : p) put_vertex_record(*v++, corner);
        best = std::min(best, std::min(side_squared_or_none(p[2], p[0]),
                                       std::min(side_squared_or_none(p[0], p[1]),
                                                side_squared_or_none(p[1], p[2]))));
    }
#endif
    return v;
}

// The binary reader's records: MESH's vertices, three per kept triangle, and RINGS their
// triangles, from the COUNT records that RECORDS(k, n, room) gives (a pointer to records k to
// k + n, read into ROOM of kRecordsPerRead records when it must, or null when they cannot be
// had). Each chunk of records is read once, and the corners of its kept triangles are written
// straight into the vertex records from the chunk's first place on; chunks that dropped
// triangles are then moved down to close the gaps, in file order. SHORTEST_SIDE_SQ receives
// the least side_squared_or_none over the kept triangles' sides (infinity for none), measured
// while their corners are at hand. False with READ_FAILED when RECORDS failed (MESH and RINGS
// left empty).
template <class Records>
bool read_binary_records(std::uint64_t count, Records&& records, Mesh& mesh, ImportReport* report,
                         std::string* why, std::vector<RingPart>& rings, float& shortest_side_sq,
                         bool& read_failed) {
    read_failed = false;
    const std::uint64_t chunks = (count + kTriangleChunk - 1) / kTriangleChunk;
    std::vector<std::uint64_t> kept(chunks + 1, 0);
    constexpr float kNone = std::numeric_limits<float>::infinity();
    std::vector<float> shortest(chunks, kNone);
    std::vector<ImportReport> drops(chunks);
    std::atomic<bool> failed{false};
    std::uint64_t triangles = 0;
    const bool some = read_corners(mesh, rings, [&] {
        if (3 * count >= kNoId / 2) return false;
        mesh.reserve_more(3 * count, 6 * count, 3 * count, count);
        const std::uint32_t first = append_fresh_vertices(mesh, 3 * count);
        Vertex* vertices = mesh.vertices().raw_data() + first;
        // A chunk's exhausted memory is thrown on the calling thread, not left in the pool.
        parallel_chunks(
            count, kTriangleChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
                const std::unique_ptr<char[]> room =
                    std::make_unique_for_overwrite<char[]>(kRecordsPerRead * kRecordBytes);
                Vertex* v = vertices + 3 * a;
                float best = kNone;
                for (std::uint64_t k = a; k < b; k += kRecordsPerRead) {
                    if (failed.load(std::memory_order_relaxed)) return;
                    const std::uint64_t n = std::min(kRecordsPerRead, b - k);
                    const char* rec = records(k, n, room.get());
                    if (rec == nullptr) {
                        failed.store(true, std::memory_order_relaxed);
                        return;
                    }
                    v = read_records(rec, n, v, best, drops[c]);
                }
                shortest[c] = best;
                kept[c + 1] = static_cast<std::uint64_t>(v - vertices - 3 * a) / 3;
            });
        if (failed.load()) return false;
        for (std::uint64_t c = 0; c < chunks; ++c) kept[c + 1] += kept[c];
        triangles = kept[chunks];
        if (triangles < count) {
            for (std::uint64_t c = 1; c < chunks; ++c) {
                std::memmove(vertices + 3 * kept[c], vertices + 3 * c * kTriangleChunk,
                             3 * (kept[c + 1] - kept[c]) * sizeof(Vertex));
            }
            mesh.vertices().resize(first + 3 * triangles);
        }
        // Nothing kept leaves the mesh as a reader that added nothing leaves it.
        if (triangles == 0) mesh = Mesh{};
        rings = triangles_on(first, triangles);
        return true;
    });
    read_failed = failed.load();
    if (read_failed) return false;
    shortest_side_sq = kNone;
    for (const float s : shortest) shortest_side_sq = std::min(shortest_side_sq, s);
    if (report != nullptr) {
        *report = ImportReport{};
        for (const ImportReport& d : drops) report->add_drops(d);
    }
    // Dropped triangles are counted in the report, which names them when none is left.
    if (count == 0) note_refusal(why, "its header counts no triangle");
    return some;
}

// The binary reader as read_binary_records gives it, the whole file read first: the reader
// that names what is wrong with a file that cannot be read in blocks.
bool read_stl_binary_whole(const std::string& path, Mesh& mesh, ImportReport* report,
                           std::vector<RingPart>& rings, float& shortest_side_sq) {
    std::string* why = report != nullptr ? &report->refusal : nullptr;
    std::string bytes;
    if (!read_file_bytes(path, bytes, why)) return false;
    if (bytes.size() < kStlHeaderBytes) {
        note_refusal(why, "the file has " + std::to_string(bytes.size()) +
                              " bytes, fewer than the 84 of a binary STL header");
        return false;
    }
    const std::uint64_t count = get_u32(bytes.data() + 80);
    if (!binary_stl_size(count, bytes.size())) {
        note_refusal(why, "its header counts " + std::to_string(count) + " triangles, which take " +
                              std::to_string(kStlHeaderBytes + kRecordBytes * count) +
                              " bytes, but the file has " + std::to_string(bytes.size()));
        return false;
    }
    const auto in_memory = [&](std::uint64_t k, std::uint64_t, char*) -> const char* {
        return bytes.data() + kStlHeaderBytes + kRecordBytes * k;
    };
    bool read_failed = false;
    const bool ok = read_binary_records(count, in_memory, mesh, report, why, rings,
                                        shortest_side_sq, read_failed);
    if (report != nullptr) report->trailing_bytes = bytes.size() - binary_stl_bytes(count);
    return ok;
}

// The binary reader's records: MESH's vertices, three per kept triangle, and RINGS their
// triangles (see import_stl_binary), SHORTEST_SIDE_SQ their shortest side as
// read_binary_records measures it. The records are read in blocks straight from the file,
// with no copy of the whole file; a file that is not a whole binary STL, or that changes
// while it is read, goes to the whole-file reader, which says why it is refused.
bool read_stl_binary(const std::string& path, Mesh& mesh, ImportReport* report,
                     std::vector<RingPart>& rings, float& shortest_side_sq) {
    platform::ReadableFile file;
    char head[kStlHeaderBytes];
    // (A zero byte would end the name early: the whole-file reader refuses such a path.)
    const bool headed = !path.empty() && path.find('\0') == std::string::npos && file.open(path) &&
                        file.size() >= kStlHeaderBytes && file.size() <= kMaxImportFileBytes &&
                        file.read_at(head, kStlHeaderBytes, 0) == std::int64_t(kStlHeaderBytes);
    const std::uint64_t count = headed ? get_u32(head + 80) : 0;
    if (headed && binary_stl_size(count, file.size())) {
        const auto from_file = [&](std::uint64_t k, std::uint64_t n, char* room) -> const char* {
            const std::uint64_t size = kRecordBytes * n;
            for (std::uint64_t got = 0; got < size;) {
                const std::int64_t r =
                    file.read_at(room + got, size - got, kStlHeaderBytes + kRecordBytes * k + got);
                if (r <= 0) return nullptr;
                got += static_cast<std::uint64_t>(r);
            }
            return room;
        };
        std::string* why = report != nullptr ? &report->refusal : nullptr;
        bool read_failed = false;
        const bool ok = read_binary_records(count, from_file, mesh, report, why, rings,
                                            shortest_side_sq, read_failed);
        char past_end;
        if (!read_failed && file.read_at(&past_end, 1, file.size()) == 0) {
            if (report != nullptr) report->trailing_bytes = file.size() - binary_stl_bytes(count);
            return ok;
        }
        mesh = Mesh{};
        rings.clear();
        if (report != nullptr) *report = ImportReport{};
    }
    return read_stl_binary_whole(path, mesh, report, rings, shortest_side_sq);
}

// The ASCII reader's corners and triangles, as read_stl_binary gives them. TEXTUAL (when given)
// is set when the file reads as a text STL: no zero byte in it, and it opens with "solid", holds
// a "facet" line or is refused for a line. Lines of other words are passed over; when no triangle
// is left, the first of them is the reason named.
bool read_stl_ascii(const std::string& path, Mesh& mesh, ImportReport* report,
                    std::vector<RingPart>& rings, bool* textual = nullptr) {
    std::string* why = report != nullptr ? &report->refusal : nullptr;
    std::string bytes;
    if (textual != nullptr) *textual = false;
    if (!read_file_bytes(path, bytes, why)) return false;
    ImportReport local;
    ImportReport& drops = report != nullptr ? *report : local;
    drops = ImportReport{};
    return read_corners(mesh, rings, [&] {
        std::uint64_t facets = 0;
        std::uint64_t number = 0;  // of the current line
        std::string first_stray;   // why the first line of another word is not STL
        std::string fault;         // why a line is not read: the file is refused
        std::vector<Vec3> corners;
        Vec3 points[3];
        std::size_t held = 0;  // points of the current facet (counted past three)
        bool in_facet = false;
        std::uint64_t facet_line = 0;  // where the current facet begins
        // Facets of other than three vertices, dropped: how many, and the first's line and
        // vertices.
        std::uint64_t odd_facets = 0;
        std::uint64_t first_odd_line = 0;
        std::size_t first_odd_held = 0;
        std::string_view rest(bytes);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            ++number;
            const std::size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string_view::npos) continue;
            line.remove_prefix(start);
            if (starts_with_word(line, "vertex")) {
                Vec3 p;
                if (!read_vertex(line.substr(6), p, fault)) {
                    // A last line cut short inside a facet is where the file ends.
                    if (in_facet && end == std::string_view::npos) fault.clear();
                    break;
                }
                if (held < 3) points[held] = p;
                ++held;
            } else if (starts_with_word(line, "endfacet")) {
                if (in_facet && held == 3) {
                    const RingFault ring = import_triangle_fault(points);
                    if (ring == RingFault::kNone) {
                        corners.insert(corners.end(), points, points + 3);
                    } else {
                        drops.drop(ring);
                    }
                } else if (in_facet && odd_facets++ == 0) {
                    first_odd_line = facet_line;
                    first_odd_held = held;
                }
                held = 0;
                in_facet = false;
            } else if (starts_with_word(line, "facet")) {
                // A facet that has not ended would lose its vertices to the next one.
                if (in_facet) {
                    fault = "a facet begins inside the facet that begins at line " +
                            std::to_string(facet_line) + ", before its \"endfacet\"";
                    break;
                }
                held = 0;
                in_facet = true;
                facet_line = number;
                ++facets;
            } else if (first_stray.empty() && !is_stl_line(line)) {
                first_stray = not_stl_line_text(number, line);
            }
        }
        if (fault.empty() && in_facet) {
            fault = "the file ends at line " + std::to_string(number) +
                    ", inside the facet that begins at line " + std::to_string(facet_line);
        } else if (!fault.empty()) {
            fault = "line " + std::to_string(number) + ": " + fault;
        }
        // A line refused is a vertex or a facet line, or the end inside a facet: STL text.
        if (textual != nullptr) {
            *textual = bytes.find('\0') == std::string::npos &&
                       (starts_with_word(bytes, "solid") || facets > 0 || !fault.empty());
        }
        if (!fault.empty()) {
            // Nothing of a file that is not read as written is kept, nor counted.
            drops = ImportReport{};
            note_refusal(why, fault);
            return false;
        }
        if (corners.empty() && !first_stray.empty()) {
            note_refusal(why, first_stray);
        } else if (corners.empty() && facets == 0) {
            note_refusal(why, "it has no \"facet\" block");
        } else if (corners.empty() && odd_facets > 0 && drops.dropped() == 0) {
            const std::string has = first_odd_held == 0 ? std::string("no vertices")
                                    : first_odd_held == 1
                                        ? std::string("1 vertex")
                                        : std::to_string(first_odd_held) + " vertices";
            note_refusal(why, odd_facets == 1
                                  ? "its one facet, at line " + std::to_string(first_odd_line) +
                                        ", has " + has + ", not three"
                                  : "none of its " + grouped_number(odd_facets) +
                                        " facets has three vertices (the first, at line " +
                                        std::to_string(first_odd_line) + ", has " + has + ")");
        }
        // Facets of other than three vertices are counted in a note (those dropped for their
        // corners, by the drop counts).
        if (odd_facets > 0) {
            drops.notes.push_back(odd_facets_note(odd_facets, first_odd_line, first_odd_held));
        }
        // The file goes before the mesh grows.
        std::string().swap(bytes);
        return add_loose_corners(mesh, corners, rings);
    });
}

}  // namespace

bool import_stl_binary(const std::string& path, Mesh& mesh, ImportReport* report) {
    return refused_for_memory(mesh, report, [&] {
        std::vector<RingPart> rings;
        float shortest_side_sq = 0.0f;
        return read_stl_binary(path, mesh, report, rings, shortest_side_sq) &&
               build_islands(mesh, rings);
    });
}

bool import_stl_ascii(const std::string& path, Mesh& mesh, ImportReport* report) {
    return refused_for_memory(mesh, report, [&] {
        std::vector<RingPart> rings;
        return read_stl_ascii(path, mesh, report, rings) && build_islands(mesh, rings);
    });
}

namespace {

bool read_stl(const std::string& path, Mesh& mesh, ImportReport* report) {
    ImportReport binary;
    ImportReport ascii;
    std::vector<RingPart> rings;
    float shortest_side_sq = 0.0f;
    const bool binary_ok = read_stl_binary(path, mesh, &binary, rings, shortest_side_sq);
    bool textual = false;
    if (!binary_ok && !read_stl_ascii(path, mesh, &ascii, rings, &textual)) {
        // Triangles dropped for their corners are named by the counts of the reader that
        // found them.
        const ImportReport& counted = ascii.dropped() > 0 ? ascii : binary;
        if (counted.dropped() > 0) {
            if (report != nullptr) {
                *report = counted;
                report->refusal.clear();
            }
            return false;
        }
        if (report != nullptr) *report = ImportReport{};
        std::string* why = report != nullptr ? &report->refusal : nullptr;
        // A text STL is told why its text is not read; anything else, why it is not binary.
        if (textual && !ascii.refusal.empty()) {
            note_refusal(why, "ASCII STL: " + ascii.refusal);
        } else {
            note_refusal(why, "binary STL: " + binary.refusal);
        }
        return false;
    }
    if (report != nullptr) *report = binary_ok ? binary : ascii;
    // The corners are welded before the faces exist, which are then built on the survivors.
    std::uint32_t first_face = 0;
    // The binary reader measured the sides as it read them; the ASCII reader's are measured
    // by the weld.
    if (!build_and_finish_import(mesh, rings, {}, first_face,
                                 report != nullptr ? &report->refusal : nullptr,
                                 binary_ok ? &shortest_side_sq : nullptr)) {
        mesh = Mesh{};
        return false;
    }
    return holds_alive_face(mesh);
}

}  // namespace

bool import_stl(const std::string& path, Mesh& mesh, ImportReport* report) {
    return refused_for_memory(mesh, report, [&] { return read_stl(path, mesh, report); });
}

}  // namespace zelkor
