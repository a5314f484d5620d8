// OBJ import. The file is cut into chunks at line ends; a first parallel pass counts the
// "v" and "vt" lines of each chunk, so that a second parallel pass knows, at every line, how
// many of each came before it (face corners may only name what was read so far). Faces are
// then turned into rings (polygons of five or more corners into triangles) and built with one
// bulk call, which gives the same ids as adding them one by one in file order.
#include "exchange/obj_import.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/record_storage.h"
#include "core/persist/number_text.h"
#include "exchange/import_finish.h"
#include "exchange/short_decimal.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kChunkBytes = std::uint64_t(1) << 20;
constexpr std::uint32_t kNoTexture = 0xFFFFFFFFu;

enum class LineKind : std::uint8_t { Other, Texture, Vertex, Face };

LineKind classify(std::string_view line) {
    if (line.size() > 2 && line[0] == 'v' && line[1] == 't' && line[2] == ' ') {
        return LineKind::Texture;
    }
    if (line.size() > 1 && line[1] == ' ') {
        if (line[0] == 'v') return LineKind::Vertex;
        if (line[0] == 'f') return LineKind::Face;
    }
    return LineKind::Other;
}

// True when the line (without its line feed) ends in a backslash, before an optional
// carriage return: the next line continues it.
bool continues(const char* line_begin, const char* eol) {
    const char* q = eol;
    if (q > line_begin && q[-1] == '\r') --q;
    return q > line_begin && q[-1] == '\\';
}

// Walks the lines of [begin, end), each without its line feed and a carriage return before it:
// fn(line, start of its first physical line). A line ending in a backslash goes on with the
// next one, the backslash read as a space.
template <class Fn>
void for_each_line(const char* begin, const char* end, Fn&& fn) {
    std::string joined;
    const char* p = begin;
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* eol = hit ? static_cast<const char*>(hit) : end;
        std::size_t n = static_cast<std::size_t>(eol - p);
        if (n > 0 && p[n - 1] == '\r') --n;
        if (n > 0 && p[n - 1] == '\\' && eol < end) {
            const char* start = p;
            joined.clear();
            for (;;) {
                joined.append(p, n - 1);
                joined += ' ';
                p = eol + 1;
                const void* next = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                eol = next ? static_cast<const char*>(next) : end;
                n = static_cast<std::size_t>(eol - p);
                if (n > 0 && p[n - 1] == '\r') --n;
                if (!(n > 0 && p[n - 1] == '\\' && eol < end)) break;
            }
            joined.append(p, n);
            fn(std::string_view(joined), start);
        } else {
            fn(std::string_view(p, n), p);
        }
        p = eol + 1;
    }
}

bool is_space(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A real as a stream reads one: after blanks an optional '+' (the minus sign is the number's
// own), then a decimal number. Not-a-number and infinities do not read.
void read_obj_real(LineCursor& cursor, float& target) {
    if (cursor.failed) return;
    while (cursor.length > 0 && is_space(*cursor.text)) {
        ++cursor.text;
        --cursor.length;
    }
    if (cursor.length > 1 && cursor.text[0] == '+' &&
        (is_digit(cursor.text[1]) || cursor.text[1] == '.')) {
        ++cursor.text;
        --cursor.length;
    }
    read_real_quickly(cursor, target);
}

// A leading integer the way strtol reads one: optional sign, then digits up to the first
// other character. False when no digit is there or the value leaves the 32-bit range.
bool read_leading_int(std::string_view text, std::int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits_start = i;
    std::int64_t v = 0;
    bool overflow = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        if (!overflow) {
            v = v * 10 + (text[i] - '0');
            if (v > (std::int64_t(1) << 31)) overflow = true;
        }
    }
    if (i == digits_start || overflow) return false;
    v = negative ? -v : v;
    if (v > 0x7FFFFFFF) return false;
    value = v;
    return true;
}

// A text that is one decimal integer and nothing else, within the 32-bit range.
bool read_whole_int(std::string_view text, std::int64_t& value) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (!is_digit(text[k])) return false;
    }
    return read_leading_int(text, value);
}

// One chunk's share of the file: where it starts, what its first pass counted, and what its
// second pass read.
struct Chunk {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::uint64_t vertices_before = 0;
    std::uint64_t textures_before = 0;
    std::uint64_t vertex_lines = 0;
    std::uint64_t texture_lines = 0;
    std::uint64_t faces_before = 0;  // rings of the earlier chunks
    bool failed = false;
    // The chunk's first problem: a face corner that could not be read (failed is set) or one
    // that was dropped; the start of its line and what was wrong.
    const char* problem_line = nullptr;
    std::string problem;
    std::uint64_t face_lines = 0;
    // Kept corners of every face line: vertex ids, texture indices (kNoTexture when none)
    // and the corner count per face.
    std::vector<std::uint32_t> corner_vertices;
    std::vector<std::uint32_t> corner_textures;
    std::vector<std::uint32_t> face_sizes;
    // The buildable rings made from those faces, and their UVs.
    RecordVector<std::uint32_t> ring_ids;
    RecordVector<std::uint32_t> ring_sizes;
    PendingUvList uvs;  // face numbers counted from the chunk's first ring
    ImportReport drops;  // faces dropped for their corners
};

void count_lines(Chunk& c) {
    for_each_line(c.begin, c.end, [&](std::string_view line, const char*) {
        const LineKind k = classify(line);
        if (k == LineKind::Vertex) ++c.vertex_lines;
        if (k == LineKind::Texture) ++c.texture_lines;
    });
}

void note_problem(Chunk& c, const char* line, std::string text) {
    if (c.problem_line != nullptr) return;
    c.problem_line = line;
    c.problem = std::move(text);
}

// Reads one face line's corners into the chunk; false when a vertex number is unreadable.
// A vertex number n from 1 names the n-th "v" line, a negative one counts back from the last
// "v" line read so far (-1 is that line); a corner naming no vertex read so far is dropped.
bool read_face(Chunk& c, std::string_view rest, const char* line, std::uint64_t vertices_so_far,
               std::uint64_t textures_so_far) {
    std::uint32_t kept = 0;
    std::size_t i = 0;
    ++c.face_lines;
    // A comment may follow the corners, as it may any statement.
    rest = rest.substr(0, rest.find('#'));
    while (i < rest.size()) {
        while (i < rest.size() && is_space(rest[i])) ++i;
        if (i == rest.size()) break;
        std::size_t j = i;
        while (j < rest.size() && !is_space(rest[j])) ++j;
        const std::string_view token = rest.substr(i, j - i);
        i = j;

        const std::size_t slash = token.find('/');
        std::int64_t n = 0;
        if (!read_leading_int(token.substr(0, slash), n)) {
            note_problem(c, line, "face corner " + quote_clip(token) +
                                      " holds no vertex number within the 32-bit range");
            return false;
        }
        std::uint32_t texture = kNoTexture;
        if (slash != std::string_view::npos) {
            std::string_view part = token.substr(slash + 1);
            part = part.substr(0, part.find('/'));
            std::int64_t t = 0;
            if (!part.empty() && read_whole_int(part, t) && t != 0) {
                const std::int64_t index =
                    t > 0 ? t - 1 : static_cast<std::int64_t>(textures_so_far) + t;
                if (index >= 0 && static_cast<std::uint64_t>(index) < textures_so_far) {
                    texture = static_cast<std::uint32_t>(index);
                }
            }
        }
        const std::int64_t index = n > 0 ? n - 1 : static_cast<std::int64_t>(vertices_so_far) + n;
        if (n != 0 && index >= 0 && static_cast<std::uint64_t>(index) < vertices_so_far) {
            c.corner_vertices.push_back(static_cast<std::uint32_t>(index));
            c.corner_textures.push_back(texture);
            ++kept;
        } else {
            note_problem(c, line, "face index " + std::to_string(n) + " out of range");
        }
    }
    c.face_sizes.push_back(kept);
    return true;
}

// True when one of the first two words of TEXT is a number (as strtod reads one, the whole
// word) that is not finite or lies beyond kMaxTextureCoordinate.
bool holds_unusable_number(std::string_view text) {
    for (int word = 0; word < 2; ++word) {
        const std::size_t start = text.find_first_not_of(" \t\r");
        if (start == std::string_view::npos) return false;
        text.remove_prefix(start);
        const std::size_t end = std::min(text.find_first_of(" \t\r"), text.size());
        double value = 0.0;
        const auto r = std::from_chars(text.data(), text.data() + end, value);
        if (r.ptr == text.data() + end &&
            (r.ec == std::errc::result_out_of_range ||
             (r.ec == std::errc{} && !(std::fabs(value) <= kMaxTextureCoordinate)))) {
            return true;
        }
        text.remove_prefix(end);
    }
    return false;
}

// Writes each "v" line's vertex record in place (VERTICES holds one per line of the file) and
// each "vt" line's pair.
void read_chunk(Chunk& c, Vertex* vertices, Uv* textures) {
    std::uint64_t v = c.vertices_before;
    std::uint64_t t = c.textures_before;
    for_each_line(c.begin, c.end, [&](std::string_view line, const char* start) {
        if (c.failed) return;
        switch (classify(line)) {
            case LineKind::Texture: {
                LineCursor cur(line.substr(3));
                Uv uv;
                read_obj_real(cur, uv.u);
                read_obj_real(cur, uv.v);
                // A number word that is no texture coordinate ("nan", "inf", 1e400) leaves the
                // faces that use the line without texture coordinates (they are counted); any
                // other unreadable line gives (0, 0).
                if (cur.failed) {
                    uv = holds_unusable_number(line.substr(3))
                             ? Uv{std::numeric_limits<float>::quiet_NaN(), 0.0f}
                             : Uv{};
                }
                textures[t++] = uv;
                break;
            }
            case LineKind::Vertex: {
                LineCursor cur(line.substr(2));
                Vertex rec;
                read_obj_real(cur, rec.x);
                read_obj_real(cur, rec.y);
                read_obj_real(cur, rec.z);
                // A "nan" or "inf" word is not a coordinate: the vertex is marked not finite
                // (its faces are dropped and counted) instead of quietly sitting at 0. The
                // letters of a comment after the numbers are no such word.
                if (cur.failed && line.substr(0, line.find('#')).find_first_of("nNiI") !=
                                      std::string_view::npos) {
                    rec.x = std::numeric_limits<float>::quiet_NaN();
                }
                put_vertex_record(vertices[v++], rec.position());
                break;
            }
            case LineKind::Face:
                if (!read_face(c, line.substr(2), start, v, t)) c.failed = true;
                break;
            case LineKind::Other:
                break;
        }
    });
}

// The rings the one-by-one build would accept: a triangle of three different vertices; a
// four-sided face with no vertex twice in a row and three different vertices at least; five
// or more corners as triangles of the ring's triangulation (a fan when it gives none).
void build_rings(Chunk& c, const Vertex* vertices, const Uv* textures, bool has_textures) {
    std::vector<Vec3> points;
    std::vector<TriangleIndices> triangles;
    std::uint32_t ring_uv_face = 0;
    Uv corner_uvs[4];
    std::size_t at = 0;
    if (has_textures) {
        c.uvs.records.reserve(c.face_sizes.size());
        c.uvs.uvs.reserve(c.corner_vertices.size());
    }
    auto add_ring = [&](const std::uint32_t* ids, const std::uint32_t* tex, std::uint32_t n,
                        bool complete) {
        c.ring_ids.insert(c.ring_ids.end(), ids, ids + n);
        c.ring_sizes.push_back(n);
        if (complete) {
            for (std::uint32_t k = 0; k < n; ++k) corner_uvs[k] = textures[tex[k]];
            c.uvs.add(ring_uv_face, corner_uvs, n);
        }
        ++ring_uv_face;
    };
    for (const std::uint32_t k : c.face_sizes) {
        const std::uint32_t* ids = c.corner_vertices.data() + at;
        const std::uint32_t* tex = c.corner_textures.data() + at;
        at += k;
        if (k < 3) continue;
        // A face with a corner that is not finite (or out of range), or whose corners
        // collapse, is dropped and counted rather than built on a point it cannot have.
        const RingFault fault =
            import_ring_fault(k, [&](std::uint32_t q) { return vertices[ids[q]].position(); });
        if (fault != RingFault::kNone) {
            c.drops.drop(fault);
            continue;
        }
        bool complete = true;
        for (std::uint32_t q = 0; q < k; ++q) complete = complete && tex[q] != kNoTexture;
        if (k == 3) {
            if (ids[0] != ids[1] && ids[1] != ids[2] && ids[0] != ids[2]) {
                add_ring(ids, tex, 3, complete);
            }
            continue;
        }
        if (k == 4) {
            bool ok = true;
            for (std::uint32_t q = 0; q < 4; ++q) ok = ok && ids[q] != ids[(q + 1) % 4];
            // With no equal neighbours, a four-corner ring of fewer than three different
            // vertices alternates two of them.
            ok = ok && !(ids[0] == ids[2] && ids[1] == ids[3]);
            if (ok) add_ring(ids, tex, 4, complete);
            continue;
        }
        points.resize(k);
        for (std::uint32_t q = 0; q < k; ++q) points[q] = vertices[ids[q]].position();
        triangulate_ring(points, triangles);
        // A ring that is not flat can project onto a plane with a corner folded onto a side,
        // and its triangulation then leaves that corner out: the fan keeps every corner.
        if (triangles.size() != k - 2) {
            triangles.clear();
            for (std::uint32_t q = 2; q < k; ++q) triangles.push_back({0, q - 1, q});
        }
        for (const TriangleIndices& tri : triangles) {
            const std::uint32_t tid[3] = {ids[tri.a], ids[tri.b], ids[tri.c]};
            const std::uint32_t ttex[3] = {tex[tri.a], tex[tri.b], tex[tri.c]};
            if (tid[0] == tid[1] || tid[1] == tid[2] || tid[0] == tid[2]) continue;
            add_ring(tid, ttex, 3, complete);
        }
    }
    std::vector<std::uint32_t>().swap(c.corner_vertices);
    std::vector<std::uint32_t>().swap(c.corner_textures);
    std::vector<std::uint32_t>().swap(c.face_sizes);
}

// Runs BODY(chunk index) for every chunk, on the thread pool when there are several. An
// exception (exhausted memory) is kept and passed on after the loop.
template <class Body>
void for_each_chunk(std::vector<Chunk>& chunks, Body&& body) {
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex mutex;
    parallel_chunks(chunks.size(), 1, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t i = first; i < last; ++i) {
            if (failed.load()) return;
            try {
                body(chunks[i]);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
                failed.store(true);
            }
        }
    });
    if (error) std::rethrow_exception(error);
}

std::vector<Chunk> cut_chunks(const std::string& bytes) {
    std::vector<Chunk> chunks;
    const char* data = bytes.data();
    const char* end = data + bytes.size();
    const char* p = data;
    while (p < end) {
        const char* stop = end;
        if (static_cast<std::uint64_t>(end - p) > kChunkBytes) {
            const char* nominal = p + kChunkBytes;
            const void* hit = std::memchr(nominal, '\n', static_cast<std::size_t>(end - nominal));
            stop = hit ? static_cast<const char*>(hit) + 1 : end;
            // A line continued by a backslash stays in one chunk with its continuation.
            while (stop < end && continues(p, stop - 1)) {
                hit = std::memchr(stop, '\n', static_cast<std::size_t>(end - stop));
                stop = hit ? static_cast<const char*>(hit) + 1 : end;
            }
        }
        Chunk c;
        c.begin = p;
        c.end = stop;
        chunks.push_back(std::move(c));
        p = stop;
    }
    return chunks;
}

// BYTES is released once the lines are read: the file's memory serves the faces, weld and
// link that follow.
// "line N: TEXT" for the chunk problem that comes first in the file.
std::string first_problem(const std::string& bytes, const std::vector<Chunk>& chunks) {
    for (const Chunk& c : chunks) {
        if (c.problem_line == nullptr) continue;
        const char* data = bytes.data();
        const auto line = 1 + std::count(data, c.problem_line, '\n');
        return "line " + std::to_string(line) + ": " + c.problem;
    }
    return {};
}

bool read_obj_bytes(std::string& bytes, Mesh& target, ImportReport& report) {
    std::string* why = &report.refusal;
    std::vector<Chunk> chunks = cut_chunks(bytes);
    for_each_chunk(chunks, count_lines);
    std::uint64_t vertex_total = 0;
    std::uint64_t texture_total = 0;
    for (Chunk& c : chunks) {
        c.vertices_before = vertex_total;
        c.textures_before = texture_total;
        vertex_total += c.vertex_lines;
        texture_total += c.texture_lines;
    }
    if (vertex_total >= kNoId) {
        note_refusal(why, "the file has more vertices than the model can hold");
        return false;
    }

    // Every "v" line becomes the vertex of its number, written in place by the reading pass;
    // every "vt" line writes its pair. Neither list is cleared first.
    append_fresh_vertices(target, vertex_total);
    Vertex* vertices = target.vertices().raw_data();
    RecordVector<Uv> textures;
    {
        const OverwriteGrowth unwritten;
        textures.resize(texture_total);
    }
    for_each_chunk(chunks, [&](Chunk& c) { read_chunk(c, vertices, textures.data()); });
    // Where a corner was dropped or could not be read, the first such line is named if the
    // import ends without a face.
    std::string problem = first_problem(bytes, chunks);
    for (const Chunk& c : chunks) {
        if (c.failed) {
            note_refusal(why, problem);
            return false;
        }
    }
    std::uint64_t face_lines = 0;
    for (Chunk& c : chunks) {
        c.begin = c.end = nullptr;
        face_lines += c.face_lines;
    }
    std::string().swap(bytes);
    for_each_chunk(chunks, [&](Chunk& c) {
        build_rings(c, vertices, textures.data(), texture_total != 0);
    });
    for (const Chunk& c : chunks) report.add_drops(c.drops);
    // No ring uses a vertex that is not finite or out of range: such vertices are left dead
    // at the origin, so nothing unusable reaches the model or its file.
    parallel_chunks(vertex_total, 65536,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        for (std::uint64_t i = first; i < last; ++i) {
                            if (is_model_point(vertices[i].position())) continue;
                            Vertex dead;
                            dead.alive = 0;
                            vertices[i] = dead;
                        }
                    });

    std::uint64_t ring_total = 0;
    std::uint64_t id_total = 0;
    for (const Chunk& c : chunks) {
        ring_total += c.ring_sizes.size();
        id_total += c.ring_ids.size();
    }
    if (id_total >= kNoId / 2 || ring_total >= kNoId) {
        note_refusal(why, "the file has more face corners than the model can hold");
        return false;
    }
    if (ring_total == 0) {
        if (!problem.empty()) {
            note_refusal(why, problem);
        } else if (face_lines == 0) {
            note_refusal(why, "the file has no face (\"f\" line)");
        } else {
            note_refusal(why, "no face has three different corners");
        }
    }

    // Each chunk's rings go to the bulk builder as they are, in chunk order, and its UV
    // records to the finishing step with their face numbers made final.
    std::uint64_t face_base = 0;
    for (Chunk& c : chunks) {
        c.faces_before = face_base;
        face_base += c.ring_sizes.size();
    }
    for_each_chunk(chunks, [](Chunk& c) {
        const auto shift = static_cast<std::uint32_t>(c.faces_before);
        for (PendingFaceUvs& r : c.uvs.records) r.face += shift;
    });
    std::vector<RingPart> parts(chunks.size());
    std::vector<PendingUvList> pending(chunks.size());
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        Chunk& c = chunks[k];
        parts[k].ids = std::move(c.ring_ids);
        parts[k].sizes = std::move(c.ring_sizes);
        pending[k] = std::move(c.uvs);
        c = Chunk{};
    }

    RecordVector<Uv>().swap(textures);
    std::uint32_t first_face = 0;
    if (!build_and_finish_import(target, parts, pending, first_face, why, nullptr,
                                 &report.dropped_uv_faces)) {
        note_refusal(why, "the file has more faces than the model can hold");
        return false;
    }
    return true;
}

}  // namespace

bool import_obj(const std::string& path, Mesh& target, ImportReport* report) {
    ImportReport local;
    ImportReport& r = report != nullptr ? *report : local;
    r = ImportReport{};
    std::string* why = &r.refusal;
    std::string bytes;
    if (!read_file_bytes(path, bytes, why)) return false;
    target = Mesh{};
    try {
        if (!read_obj_bytes(bytes, target, r)) {
            target = Mesh{};
            return false;
        }
    } catch (const std::bad_alloc&) {
        target = Mesh{};
        note_refusal(why, "the model does not fit in memory");
        return false;
    }
    return holds_alive_face(target);
}

}  // namespace zelkor
