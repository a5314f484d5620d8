// The MESH block frame with its vertex and face lists: the writer formats the
// lists in parallel blocks, the reader parses them in place from the memory
// stream (or line by line from any other stream), rebuilds faces with the
// face-adding operations and links them, then dispatches the attribute
// sections. Reservations are bounded by the bytes the text still holds.
#include "core/persist/mesh_block.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <semaphore>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/foundation/background.h"
#include "core/math/finite.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/link_twins.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/record_storage.h"
#include "core/persist/memory_stream.h"
#include "core/persist/mesh_sections.h"
#include "core/persist/read_failure.h"

namespace zelkor {

namespace {

using native::MeshReadContext;
using native::MeshWriteContext;

thread_local MeshBlockReadTimes* t_read_times = nullptr;

// Adds the time since the last mark to one step of the attached record; costs nothing
// while none is attached.
class StepClock {
  public:
    StepClock() : times_(t_read_times) {
        if (times_ != nullptr) last_ = std::chrono::steady_clock::now();
    }
    void mark(double MeshBlockReadTimes::*step) {
        if (times_ == nullptr) return;
        const auto now = std::chrono::steady_clock::now();
        times_->*step += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

  private:
    MeshBlockReadTimes* times_;
    std::chrono::steady_clock::time_point last_{};
};

// Room for n elements with headroom for later edits.
std::uint64_t headroom(std::uint64_t n) {
    return n < 65536 ? n + n / 8 + 16 : 2 * n;
}

// The shortest line that can make a face ("3 0 0 1 2" and its LF): face
// reservations are bounded by what the rest of the text can hold.
constexpr std::uint64_t kShortestFaceLine = 10;

bool vertex_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Why a vertex line refuses the file: a field that is not a number the writer could have
// written (a whole number for the alive flag, a finite decimal real for the coordinates, within
// the model's bound unless the vertex is dead: its place is kept for the ids after it, never
// measured), a count of fields other than 4, or the next section's header where the list
// should still go on. ROUNDED tells a vertex kept although a coordinate lies just past the bound,
// where the rounding of a move near it leaves one.
struct VertexFault {
    enum class Kind : std::uint8_t { none, word, count, section };
    Kind kind = Kind::none;
    std::string_view word;  // the field (Kind::word), the line (Kind::section)
    bool past_bound = false;
    bool whole = false;
    std::uint64_t fields = 0;  // count
};

VertexFault vertex_line_fault(std::string_view line, bool& rounded) {
    rounded = false;
    VertexFault fault;
    if (begins_a_section(line)) {
        fault.kind = VertexFault::Kind::section;
        fault.word = line;
        return fault;
    }
    std::size_t i = 0;
    std::int32_t alive = 1;
    std::uint64_t field = 0;
    for (;; ++field) {
        while (i < line.size() && vertex_blank(line[i])) ++i;
        if (i == line.size()) break;
        std::size_t end = i;
        while (end < line.size() && !vertex_blank(line[end])) ++end;
        const char* first = line.data() + i;
        const char* last = line.data() + end;
        const std::string_view word = line.substr(i, end - i);
        i = end;
        if (field == 0) {
            const auto r = std::from_chars(first, last, alive);
            if (r.ec != std::errc{} || r.ptr != last) {
                fault.kind = VertexFault::Kind::word;
                fault.word = word;
                fault.whole = true;
                return fault;
            }
        } else if (field < 4) {
            float v = 0.0f;
            const auto r = std::from_chars(first, last, v, std::chars_format::general);
            if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(v)) {
                fault.kind = VertexFault::Kind::word;
                fault.word = word;
                return fault;
            }
            if (alive != 0 && !within_model_bound_rounding(v)) {
                fault.kind = VertexFault::Kind::word;
                fault.word = word;
                fault.past_bound = true;
                return fault;
            }
            rounded = rounded || (alive != 0 && !is_model_coordinate(v));
        }
    }
    if (field != 4) {
        fault.kind = VertexFault::Kind::count;
        fault.fields = field;
    }
    rounded = rounded && fault.kind == VertexFault::Kind::none;
    return fault;
}

// Reads a vertex line's four fields with the cursor; true when the line may hold a bad field
// (a read failed or stopped inside a word, words follow the fourth) or a coordinate past the
// bound, which vertex_line_fault then tells.
bool read_vertex_fields(LineCursor& cur, std::int32_t& alive, Vec3& p) {
    bool suspect = false;
    auto stopped_inside = [&cur] { return !cur.at_field_end(); };
    cur.read_int(alive);
    suspect |= stopped_inside();
    cur.read_real(p.x);
    suspect |= stopped_inside();
    cur.read_real(p.y);
    suspect |= stopped_inside();
    cur.read_real(p.z);
    return suspect || cur.length != 0 || cur.failed || (alive != 0 && !is_model_point(p));
}

// Records the refusal of vertex line INDEX (0-based in its block), the file's line LINE (0: not
// known), for FAULT.
bool report_vertex_fault(std::uint64_t line, std::uint64_t index, std::uint64_t count,
                         const VertexFault& fault) {
    if (fault.kind == VertexFault::Kind::section) {
        return report_section_begins(line, "VERTICES", count, fault.word);
    }
    std::string m = "The file is damaged: ";
    if (line != 0) m += "line " + std::to_string(line) + ", ";
    m += "entry " + std::to_string(index + 1) + " of its VERTICES block";
    if (fault.kind == VertexFault::Kind::count) {
        return record_read_failure(m + ", holds " + std::to_string(fault.fields) +
                                   (fault.fields == 1 ? " number" : " numbers") +
                                   " where a vertex line holds 4 (its alive flag, x, y and z).");
    }
    return record_read_failure(m + ", holds " + quoted_excerpt(fault.word) +
                               (fault.past_bound ? ", which lies past the model's bound of 1e12 m."
                                : fault.whole    ? ", which is not a whole number."
                                                 : ", which is not a finite decimal number."));
}

// Notes the vertices of a block kept just past the bound: the first of them, vertex INDEX of
// the block at the file's LINE (0: not known), and how many in all.
void note_rounded_vertices(std::uint64_t line, std::uint64_t index, std::uint64_t how_many) {
    std::string m;
    if (line != 0) m += "line " + std::to_string(line) + ", ";
    m += "entry " + std::to_string(index + 1) + " of its VERTICES block";
    if (how_many > 1) m += ", and " + std::to_string(how_many - 1) + " more of the block";
    m += how_many == 1 ? ": a vertex lies" : ": vertices lie";
    m += " just past the model's bound of 1e12 m, as the rounding of a move near the bound "
         "leaves one; ";
    m += how_many == 1 ? "it was read as it is" : "they were read as they are";
    add_read_repair_note(std::move(m));
}

// The longest vertex line: the alive digit and three reals, each after a space, and the
// line feed.
constexpr std::size_t kVertexLineBytes = 2 + 3 * (kMaxNumberText + 1);

void write_vertex_lines(NumberWriter& w, const Mesh& mesh) {
    const auto& vertices = mesh.vertices();
    format_blocks_chunked(
        w, vertices.size(), kVertexLineBytes,
        [&vertices](NumberWriter& bw, std::size_t first, std::size_t last) {
            RealTextCache& texts = thread_real_texts();
            LineBuffer lines(*bw.output);
            std::uint64_t non_finite = 0;
            for (std::size_t i = first; i < last; ++i) {
                const Vertex& v = vertices[i];
                char* const start = lines.room(kVertexLineBytes);
                char* p = start;
                *p++ = v.alive ? '1' : '0';
                for (const float c : {v.x, v.y, v.z}) {
                    non_finite += std::isfinite(c) ? 0 : 1;
                    *p++ = ' ';
                    p = texts.put(p, c);
                }
                *p++ = '\n';
                lines.end_line(p);
            }
            lines.flush();
            if (bw.non_finite != nullptr) *bw.non_finite += non_finite;
        });
}

// Face lines of rings up to this many corners are put together in place.
constexpr std::size_t kShortRing = 16;
// The longest face line of a short ring: four leading fields and the ids, each with its
// space, and the line feed.
constexpr std::size_t kShortFaceLineBytes = (4 + kShortRing) * (kMaxNumberText + 1) + 1;

// The vertex ids of face F's ring, as Mesh::face_vertices_into walks it (an unreadable
// ring, or one that runs past the half-edge count, is empty), into RING when it has at
// most kShortRing corners; else -1, and the caller takes the ring from the mesh.
int short_ring_vertices(const Mesh& mesh, std::uint32_t f, std::uint32_t (&ring)[kShortRing]) {
    const auto& half_edges = mesh.half_edges();
    const std::uint64_t hc = half_edges.size();
    const std::uint32_t first = mesh.faces()[f].first_half_edge;
    if (first >= hc || !half_edges[first].alive) return 0;
    std::uint32_t h = first;
    int n = 0;
    for (;;) {
        if (n == static_cast<int>(kShortRing)) return -1;
        const HalfEdge& he = half_edges[h];
        ring[n++] = he.vertex;
        if (static_cast<std::uint64_t>(n) > hc + 1) return 0;
        h = he.next;
        if (h == first || h >= hc) return n;
    }
}

void write_face_lines(NumberWriter& w, const Mesh& mesh, const std::vector<std::uint32_t>& list) {
    format_buffered_lines_chunked(
        w, list.size(),
        [&mesh, &list](LineBuffer& lines, NumberWriter&, std::size_t i) {
            const std::uint32_t f = list[i];
            std::uint32_t ring[kShortRing];
            const int n = short_ring_vertices(mesh, f, ring);
            const Face& face = mesh.faces()[f];
            const auto head = [&face](char* p, std::uint64_t size) {
                p = size <= UINT32_MAX ? put_uint(p, static_cast<std::uint32_t>(size))
                                       : std::to_chars(p, p + kMaxNumberText, size).ptr;
                *p++ = ' ';
                p = put_uint(p, static_cast<std::uint32_t>(face.material));
                *p++ = ' ';
                p = put_uint(p, static_cast<std::uint32_t>(face.layer));
                *p++ = ' ';
                *p++ = face.visible ? '1' : '0';
                return p;
            };
            if (n >= 0) {
                char* p = head(lines.room(kShortFaceLineBytes), static_cast<std::uint64_t>(n));
                for (int k = 0; k < n; ++k) {
                    *p++ = ' ';
                    p = put_uint(p, ring[k]);
                }
                *p++ = '\n';
                lines.end_line(p);
                return;
            }
            thread_local std::vector<std::uint32_t> long_ring;
            mesh.face_vertices_into(f, long_ring);
            lines.end_line(head(lines.room(kShortFaceLineBytes), long_ring.size()));
            for (const std::uint32_t v : long_ring) {
                char* p = lines.room(kMaxNumberText + 2);
                *p++ = ' ';
                lines.end_line(put_uint(p, v));
            }
            char* p = lines.room(1);
            *p++ = '\n';
            lines.end_line(p);
        },
        // Triangles and quads: 16 bytes of fields and up to 8 digits an id.
        40);
}

// One face line's values after k and the material.
struct FaceLine {
    std::uint64_t k = 0;
    std::uint32_t material = 0;
    std::vector<std::uint32_t> values;
    bool whole = true;  // every word of the line was read as the whole number it stands for
};

// The first word of a face line that is not a whole number its field can hold (the count
// a 64-bit one, every other field a 32-bit one); nothing when all are.
std::optional<BadNumber> first_bad_face_word(std::string_view line) {
    std::size_t i = 0;
    for (int field = 0;; ++field) {
        while (i < line.size() && vertex_blank(line[i])) ++i;
        if (i == line.size()) return std::nullopt;
        std::size_t end = i;
        while (end < line.size() && !vertex_blank(line[end])) ++end;
        const char* first = line.data() + i;
        const char* last = line.data() + end;
        bool read = false;
        if (field == 0) {
            std::uint64_t v = 0;
            const auto r = std::from_chars(first, last, v);
            read = r.ec == std::errc{} && r.ptr == last;
        } else {
            std::uint32_t v = 0;
            const auto r = std::from_chars(first, last, v);
            read = r.ec == std::errc{} && r.ptr == last;
        }
        if (!read) return BadNumber{line.substr(i, end - i), false, true};
        i = end;
    }
}

// True when only blanks are left of the N bytes at P.
bool only_blanks(const char* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        if (!vertex_blank(p[i])) return false;
    }
    return true;
}

void parse_face_line(std::string_view line, FaceLine& f) {
    LineCursor c(line);
    f.k = 0;
    f.material = 0;
    f.values.clear();
    c.read_size(f.k);
    c.read_uint(f.material);
    for (;;) {
        std::uint32_t v = 0;
        c.read_uint(v);
        if (c.failed) break;
        f.values.push_back(v);
    }
    // The cursor stops at the first word it cannot read: a whole line leaves only blanks.
    f.whole = c.length == 0 || only_blanks(c.text, c.length);
}

void parse_face_line(LineFields& fields, std::string_view line, FaceLine& f) {
    f.k = 0;
    f.material = 0;
    f.values.clear();
    auto& in = fields.reset(line);
    in >> f.k >> f.material;
    std::uint32_t v = 0;
    while (in >> v) f.values.push_back(v);
    f.whole = !first_bad_face_word(line);
}

// At least three distinct vertex ids: the ring rule of the mesh's face-adding
// operations (ids are already known to be vertices).
bool has_three_distinct(const std::uint32_t* r, std::size_t n) {
    std::size_t k = 1;
    while (k < n && r[k] == r[0]) ++k;
    if (k >= n) return false;
    const std::uint32_t b = r[k];
    for (; k < n; ++k) {
        if (r[k] != r[0] && r[k] != b) return true;
    }
    return false;
}

// True when a face line's ring R of N vertex ids comes back as one face: a triangle of three
// distinct corners, a quad of three distinct ones, an n-gon of three distinct ones none of
// which repeats its neighbour (any other n-gon comes back as the triangles of a fan, or not at
// all).
bool ring_is_one_face(const std::uint32_t* r, std::size_t n) {
    if (n == 3) return r[0] != r[1] && r[1] != r[2] && r[0] != r[2];
    if (n < 3 || !has_three_distinct(r, n)) return false;
    for (std::size_t i = 0; n > 4 && i < n; ++i) {
        if (r[i] == r[(i + 1) % n]) return false;
    }
    return true;
}

// Why a face line refuses the file: a word that is not a whole number, a count of numbers
// that is neither the corners nor the corners with the layer and the visible flag, or a
// vertex index past the block's list.
enum class FaceLineFault : std::uint8_t { none, word, count, past_block };

// The rings one face line asks for, each handed to queue(ids, count, attributes) in order:
// the triangle, quad or n-gon the line names, or a fan of triangles where the n-gon is
// refused, so that only rings the single-face operations accept are queued. A line that
// does not add up, or names a vertex past the block's list, queues nothing and says why.
template <class Queue>
FaceLineFault queue_face_line_rings(const std::vector<std::uint32_t>& vertex_map,
                                    const FaceLine& f, std::vector<std::uint32_t>& ring,
                                    Queue&& queue) {
    if (!f.whole) return FaceLineFault::word;
    std::uint32_t layer = 0;
    bool visible = true;
    std::size_t first = 0;
    const std::uint64_t n = f.values.size();
    if (n >= 2 && n - 2 == f.k) {
        layer = f.values[0];
        visible = f.values[1] != 0;
        first = 2;
    } else if (n != f.k) {
        return FaceLineFault::count;
    }
    ring.clear();
    for (std::size_t i = first; i < n; ++i) {
        if (f.values[i] >= vertex_map.size()) return FaceLineFault::past_block;
        ring.push_back(vertex_map[f.values[i]]);
    }
    FaceAttributes a;
    a.material = static_cast<std::int32_t>(f.material);
    // Ids are taken as read (an unknown material is drawn as the default, an unknown
    // layer is shown); the bound is checked where one indexes.
    a.layer = static_cast<std::int32_t>(layer);
    a.visible = visible ? 1 : 0;
    const std::uint32_t* r = ring.data();
    const std::size_t k = ring.size();
    auto triangle = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        const std::uint32_t t[3] = {x, y, z};
        if (x != y && y != z && x != z) queue(t, std::size_t{3}, a);
    };
    if (k == 3) {
        triangle(r[0], r[1], r[2]);
    } else if (k == 4) {
        if (has_three_distinct(r, k)) queue(r, k, a);
    } else if (k > 4) {
        if (ring_is_one_face(r, k)) {
            queue(r, k, a);
        } else {
            for (std::size_t j = 2; j < k; ++j) triangle(r[0], r[j - 1], r[j]);
        }
    }
    return FaceLineFault::none;
}

// Records the refusal of face line INDEX (0-based), the file's line LINE_NUMBER (0: not known),
// for FAULT.
bool report_face_line_fault(std::uint64_t line_number, std::uint64_t index, std::string_view line,
                            const FaceLine& f, FaceLineFault fault, std::uint64_t vertices,
                            std::uint64_t faces) {
    // The list is shorter than its header: the next section's header stands in its place.
    if (begins_a_section(line)) return report_section_begins(line_number, "FACES", faces, line);
    if (fault == FaceLineFault::word) {
        if (auto bad = first_bad_face_word(line)) {
            return report_bad_number_at(line_number, "FACES", index, *bad);
        }
    }
    if (fault == FaceLineFault::past_block) {
        const std::size_t first = f.values.size() >= 2 && f.values.size() - 2 == f.k ? 2 : 0;
        for (std::size_t i = first; i < f.values.size(); ++i) {
            if (f.values[i] >= vertices) {
                return report_past_block_at(line_number, "FACES", index, "VERTICES", f.values[i],
                                            vertices);
            }
        }
    }
    std::string m = "The file is damaged: ";
    if (line_number != 0) m += "line " + std::to_string(line_number) + ", ";
    m += "entry " + std::to_string(index + 1) + " of its FACES block, declares " +
         std::to_string(f.k) + (f.k == 1 ? " corner" : " corners") + ", but " +
         std::to_string(f.values.size()) +
         (f.values.size() == 1 ? " number follows" : " numbers follow") + " its material.";
    return record_read_failure(m);
}

// One queued ring built with the single-face operation its size names, its attributes
// stored as read (layer -1 included); kNoId when refused. The path for rings the bulk
// builder unexpectedly refuses.
std::uint32_t build_ring_alone(Mesh& mesh, const std::uint32_t* r, std::size_t n,
                               const FaceAttributes& a) {
    const std::optional<std::uint32_t> face =
        n == 3   ? mesh.add_triangle(r[0], r[1], r[2])
        : n == 4 ? mesh.add_quad(r[0], r[1], r[2], r[3])
                 : mesh.add_ngon(std::vector<std::uint32_t>(r, r + n));
    if (!face) return kNoId;
    Face& made = mesh.faces().write(*face);
    made.material = a.material;
    made.layer = a.layer;
    made.visible = a.visible;
    mesh.grow_layer_bits(a.layer);
    mesh.touch(kDirtyAll);
    return *face;
}

// The faces of a run of face lines, built with one call of the mesh's bulk builder: the
// same islands, in the same order, as the single-face operations that each line names.
class FaceBatch {
  public:
    static constexpr std::size_t kRings = 65536;

    // Queues the rings of one parsed face line; the line's face-map entry is
    // filled when the batch is built. Why the line refuses the file, if it does.
    FaceLineFault add_line(MeshReadContext& c, const FaceLine& f) {
        const std::size_t line = c.face_map.size();
        c.face_map.push_back(kNoId);
        bool first_ring = true;
        const FaceLineFault fault = queue_face_line_rings(c.vertex_map, f, ring_,
                              [&](const std::uint32_t* ids, std::size_t count,
                                  const FaceAttributes& a) {
                                  if (first_ring) firsts_.emplace_back(line, attributes_.size());
                                  first_ring = false;
                                  ids_.insert(ids_.end(), ids, ids + count);
                                  offsets_.push_back(static_cast<std::uint32_t>(ids_.size()));
                                  attributes_.push_back(a);
                              });
        if (attributes_.size() >= kRings) build(c);
        return fault;
    }

    // Builds the queued rings and names each line's first face in the map.
    void build(MeshReadContext& c) {
        if (attributes_.empty()) return;
        faces_.clear();
        if (!c.mesh.add_faces_from_rings(ids_, offsets_, faces_, &attributes_)) {
            faces_.clear();  // not expected: the rings were checked; build one by one
            for (std::size_t i = 0; i < attributes_.size(); ++i) {
                faces_.push_back(build_ring_alone(c.mesh, ids_.data() + offsets_[i],
                                                  offsets_[i + 1] - offsets_[i], attributes_[i]));
            }
        }
        // The bulk builder reads layer -1 as "keep the default"; a face read
        // on layer -1 (hidden) stays there.
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            if (attributes_[i].layer == kInvalidLayer && faces_[i] != kNoId) {
                c.mesh.faces().write(faces_[i]).layer = kInvalidLayer;
            }
        }
        for (const auto& [line, ring] : firsts_) c.face_map[line] = faces_[ring];
        ids_.clear();
        offsets_.assign(1, 0);
        attributes_.clear();
        firsts_.clear();
    }

  private:
    std::vector<std::uint32_t> ring_;
    std::vector<std::uint32_t> ids_;
    std::vector<std::uint32_t> offsets_{0};
    std::vector<FaceAttributes> attributes_;
    std::vector<std::pair<std::size_t, std::size_t>> firsts_;  // face-map line, ring
    std::vector<std::uint32_t> faces_;
};

// ---- long vertex and face lists from the memory text, parsed in parallel chunks ----

// body(k) for every chunk k < n: on the thread pool, passing an exception (exhausted
// memory) on to the caller, or one by one with a safe point before each on a background
// worker.
template <class Body>
void for_each_chunk(std::uint64_t n, Body&& body) {
    auto run = [&body](std::uint64_t k, std::uint64_t, std::uint64_t) { body(k); };
    if (background::is_worker()) {
        parallel_chunks_yielding(n, 1, run);
    } else {
        parallel_chunks(n, 1, run);
    }
}

// Lists shorter than this are read line by line: a chunked pass would cost more than it
// saves, and a file of many small blocks must stay linear.
constexpr std::uint64_t kParallelLinesFrom = 16384;
constexpr std::uint64_t kTextChunk = std::uint64_t(1) << 18;

// COUNT lines of a text from byte START, cut at byte boundaries: chunk k holds the lines
// that start in [begin[k], begin[k + 1]), the first of them being line first_line[k]. A
// line starts at START or after a line feed, never at the end of the text (as the line
// reader takes lines).
struct LineChunks {
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    std::vector<std::uint64_t> begin;
    std::vector<std::uint64_t> first_line;
    std::uint64_t end = 0;  // the byte after the last line and its line feed

    std::uint64_t chunks() const { return first_line.size(); }
};

std::uint64_t count_line_feeds(const char* p, std::uint64_t n) {
    std::uint64_t c = 0;
    for (std::uint64_t i = 0; i < n; ++i) c += p[i] == '\n' ? 1 : 0;
    return c;
}

// The byte after the line that starts at S (its line feed included).
std::uint64_t line_end(std::string_view text, std::uint64_t s) {
    const void* lf = std::memchr(text.data() + s, '\n', text.size() - s);
    return lf == nullptr ? text.size()
                         : static_cast<std::uint64_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

// The first line start in [b, e) of chunk bytes, or e when none.
std::uint64_t first_line_start(std::string_view text, std::uint64_t start, std::uint64_t b,
                               std::uint64_t e) {
    if (b == start) return b;
    const void* lf = std::memchr(text.data() + b - 1, '\n', e - b);
    return lf == nullptr ? e
                         : static_cast<std::uint64_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

// Counts line starts chunk by chunk, a window of chunks at a time in parallel, until COUNT
// lines are found; false when the text holds fewer (the line-by-line reader then reports
// the truncation). Only the bytes of the list itself and at most one window more are read.
bool find_line_chunks(std::string_view text, std::uint64_t start, std::uint64_t count,
                      LineChunks& out) {
    constexpr std::uint64_t kWindow = 64;
    const std::uint64_t size = text.size();
    out = LineChunks{};
    out.start = start;
    out.count = count;
    std::vector<std::uint64_t> found(kWindow);
    std::uint64_t lines = 0;
    std::uint64_t b = start;
    while (lines < count && b < size) {
        const std::uint64_t chunks = std::min(kWindow, (size - b + kTextChunk - 1) / kTextChunk);
        for_each_chunk(chunks, [&](std::uint64_t k) {
            const std::uint64_t cb = b + k * kTextChunk;
            const std::uint64_t ce = std::min(cb + kTextChunk, size);
            // Starts in [cb, ce): START itself, and one after each line feed in
            // [cb - 1, ce - 1).
            const std::uint64_t from = cb == start ? cb : cb - 1;
            found[k] = (cb == start ? 1 : 0) + count_line_feeds(text.data() + from, ce - 1 - from);
        });
        for (std::uint64_t k = 0; k < chunks && lines < count; ++k) {
            out.begin.push_back(b + k * kTextChunk);
            out.first_line.push_back(lines);
            lines += found[k];
        }
        b += chunks * kTextChunk;
    }
    if (lines < count) return false;
    const std::uint64_t last = out.begin.back();
    const std::uint64_t last_end = std::min(last + kTextChunk, size);
    out.begin.push_back(last_end);
    std::uint64_t s = first_line_start(text, start, last, last_end);
    for (std::uint64_t i = out.first_line.back(); i + 1 < count; ++i) s = line_end(text, s);
    out.end = line_end(text, s);
    return true;
}

// The lines that start in chunk k.
std::uint64_t chunk_line_count(const LineChunks& lc, std::uint64_t k) {
    return (k + 1 < lc.chunks() ? lc.first_line[k + 1] : lc.count) - lc.first_line[k];
}

// fn(index, line) for the lines of chunk k, in order.
template <class Fn>
void for_chunk_lines(std::string_view text, const LineChunks& lc, std::uint64_t k, Fn&& fn) {
    const std::uint64_t ce = lc.begin[k + 1];
    std::uint64_t s = first_line_start(text, lc.start, lc.begin[k], ce);
    for (std::uint64_t i = lc.first_line[k]; s < ce && i < lc.count; ++i) {
        const std::uint64_t e = line_end(text, s);
        const std::uint64_t len = e - s - (text[e - 1] == '\n' ? 1 : 0);
        fn(i, std::string_view(text.data() + s, len));
        s = e;
    }
}

// The vertex lines of one block: parsed as the line-by-line memory path parses them,
// written straight into the grown vertex array.
// False, with the refusal recorded, when a line does not hold a vertex as it is written.
bool read_vertex_chunks(MeshReadContext& c, std::string_view text, const LineChunks& lc) {
    const std::uint32_t first = append_fresh_vertices(c.mesh, lc.count);
    Vertex* vertices = c.mesh.vertices().raw_data() + first;
    // The first bad line of each chunk (lc.count when none), so the refusal names the
    // first one of the block whatever the thread count; and the vertices kept just past the
    // bound, the first and how many.
    struct ChunkState {
        std::uint64_t bad = 0;
        std::uint64_t first_rounded = 0;
        std::uint64_t rounded = 0;
    };
    std::vector<ChunkState> state(lc.chunks(), ChunkState{lc.count, lc.count, 0});
    for_each_chunk(lc.chunks(), [&](std::uint64_t k) {
        for_chunk_lines(text, lc, k, [vertices, &state, k](std::uint64_t i, std::string_view line) {
            LineCursor cur(line);
            std::int32_t alive = 0;
            Vec3 p;
            ChunkState& st = state[k];
            if (read_vertex_fields(cur, alive, p) && st.bad > i) {
                bool rounded = false;
                if (vertex_line_fault(line, rounded).kind != VertexFault::Kind::none) {
                    st.bad = i;
                } else if (rounded) {
                    st.first_rounded = std::min(st.first_rounded, i);
                    ++st.rounded;
                }
            }
            Vertex rec;
            rec.set_position(p);
            if (alive == 0) rec.alive = 0;
            vertices[i] = rec;
        });
    });
    const std::uint64_t first_line = line_number_at(text, lc.start);
    std::uint64_t rounded = 0, first_rounded = lc.count;
    for (std::uint64_t k = 0; k < lc.chunks(); ++k) {
        rounded += state[k].rounded;
        first_rounded = std::min(first_rounded, state[k].first_rounded);
        if (state[k].bad == lc.count) continue;
        std::uint64_t s = first_line_start(text, lc.start, lc.begin[k], lc.begin[k + 1]);
        for (std::uint64_t i = lc.first_line[k]; i < state[k].bad; ++i) s = line_end(text, s);
        const std::uint64_t e = line_end(text, s);
        const std::string_view line(text.data() + s, e - s - (text[e - 1] == '\n' ? 1 : 0));
        bool unused = false;
        return report_vertex_fault(first_line + state[k].bad, state[k].bad, lc.count,
                                   vertex_line_fault(line, unused));
    }
    if (rounded != 0) note_rounded_vertices(first_line + first_rounded, first_rounded, rounded);
    const std::uint64_t base = c.vertex_map.size();
    c.vertex_map.resize(base + lc.count);
    for (std::uint64_t i = 0; i < lc.count; ++i) {
        c.vertex_map[base + i] = static_cast<std::uint32_t>(first + i);
    }
    return true;
}

// The twin-link candidates of islands just built from PARTS, whose first half-edge was
// FIRST_HALF_EDGE: in edge order, each as the candidate filter gives it (a fresh island's
// face half-edge always passes, unless its two ends are one vertex).
RecordVector<TwinCandidate> island_candidates(const std::vector<RingPart>& parts,
                                              std::uint64_t first_half_edge) {
    const std::uint64_t chunks = parts.size();
    std::vector<std::uint64_t> corner_base(chunks + 1, 0);
    std::vector<std::uint64_t> kept_base(chunks + 1, 0);
    for_each_chunk(chunks, [&](std::uint64_t k) {
        const RingPart& part = parts[k];
        std::uint64_t at = 0, kept = 0;
        for (std::uint32_t n : part.sizes) {
            const std::uint32_t* r = part.ids.data() + at;
            for (std::uint32_t j = 0; j < n; ++j) kept += r[j] != r[j + 1 == n ? 0 : j + 1];
            at += n;
        }
        corner_base[k + 1] = part.ids.size();
        kept_base[k + 1] = kept;
    });
    for (std::uint64_t k = 0; k < chunks; ++k) {
        corner_base[k + 1] += corner_base[k];
        kept_base[k + 1] += kept_base[k];
    }
    // Every slot is written below.
    RecordVector<TwinCandidate> out;
    {
        OverwriteGrowth unwritten;
        out.resize(kept_base[chunks]);
    }
    for_each_chunk(chunks, [&](std::uint64_t k) {
        const RingPart& part = parts[k];
        std::uint64_t at = 0;
        TwinCandidate* o = out.data() + kept_base[k];
        for (std::uint32_t n : part.sizes) {
            const std::uint32_t* r = part.ids.data() + at;
            const std::uint64_t b = first_half_edge + 2 * (corner_base[k] + at);
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t to = r[j + 1 == n ? 0 : j + 1];
                if (r[j] != to) *o++ = TwinCandidate{static_cast<std::uint32_t>(b + j), r[j], to};
            }
            at += n;
        }
    });
    return out;
}

// The face lines of one block: each chunk parses its lines into its own rings, and the
// rings of all chunks are built in line order with one bulk call; each line's face-map
// entry names its first face (kNoId when it made none), as the line-by-line path gives.
// When the bulk call built them, KNOWN receives the islands' twin-link candidates and the
// number of edges built is returned (else 0).
std::uint64_t read_face_chunks(MeshReadContext& c, std::string_view text, const LineChunks& lc,
                               RecordVector<TwinCandidate>& known, StepClock& clock,
                               bool& fault) {
    const std::uint64_t chunks = lc.chunks();
    std::vector<RingPart> parts(chunks);
    std::vector<std::vector<std::uint32_t>> line_rings(chunks);  // per line: first ring or kNoId
    std::vector<std::uint8_t> hidden_layer(chunks, 0);           // a ring on layer -1
    // Each chunk's first line that refuses the file: its index, the line and why.
    struct Fault {
        std::uint64_t index = UINT64_MAX;
        std::string_view line;
        FaceLine parsed;
        FaceLineFault why = FaceLineFault::none;
    };
    std::vector<Fault> faults(chunks);
    for_each_chunk(chunks, [&](std::uint64_t k) {
        RingPart& part = parts[k];
        std::vector<std::uint32_t>& firsts = line_rings[k];
        // The chunk's line count is known; a line makes one ring unless it falls back to a
        // fan. Four corners a ring is the common case, and no ring has more ids than half
        // the chunk's bytes; longer rings and fans grow the lists.
        const std::uint64_t lines = chunk_line_count(lc, k);
        const std::uint64_t bytes = lc.begin[k + 1] - lc.begin[k];
        firsts.reserve(lines);
        part.sizes.reserve(lines);
        part.attributes.reserve(lines);
        part.ids.reserve(std::min(4 * lines, bytes / 2));
        FaceLine parsed;
        std::vector<std::uint32_t> ring;
        for_chunk_lines(text, lc, k, [&](std::uint64_t index, std::string_view line) {
            parse_face_line(line, parsed);
            firsts.push_back(kNoId);
            const FaceLineFault why = queue_face_line_rings(
                c.vertex_map, parsed, ring,
                [&](const std::uint32_t* ids, std::size_t n, const FaceAttributes& a) {
                    if (firsts.back() == kNoId) {
                        firsts.back() = static_cast<std::uint32_t>(part.sizes.size());
                    }
                    part.ids.insert(part.ids.end(), ids, ids + n);
                    part.sizes.push_back(static_cast<std::uint32_t>(n));
                    part.attributes.push_back(a);
                    if (a.layer == kInvalidLayer) hidden_layer[k] = 1;
                });
            if (why != FaceLineFault::none && faults[k].index == UINT64_MAX) {
                faults[k] = {index, line, parsed, why};
            }
        });
    });
    clock.mark(&MeshBlockReadTimes::face_lines);
    for (const Fault& f : faults) {
        if (f.index == UINT64_MAX) continue;
        fault = true;
        report_face_line_fault(
            line_number_at(text, static_cast<std::uint64_t>(f.line.data() - text.data())), f.index,
            f.line, f.parsed, f.why, c.vertex_map.size(), lc.count);
        return 0;
    }
    std::vector<std::uint64_t> ring_base(chunks + 1, 0);
    for (std::uint64_t k = 0; k < chunks; ++k) ring_base[k + 1] = ring_base[k] + parts[k].sizes.size();
    // The face of ring r of chunk k.
    std::vector<std::uint32_t> alone;  // filled only when the bulk build refuses
    std::uint32_t first_face = 0;
    const std::uint64_t first_half_edge = c.mesh.half_edges().size();
    const std::uint64_t first_edge = c.mesh.edges().size();
    std::uint64_t built_edges = 0;
    // The bulk build makes a face a ring and two half-edges and an edge a corner. With the
    // rings known, the headroom for later edits is reserved before it writes them, so that
    // the arrays are never moved to a larger home afterwards (the estimate made before the
    // lines were read falls short of quads).
    std::uint64_t corners = 0;
    for (const RingPart& part : parts) corners += part.ids.size();
    c.mesh.faces().reserve(headroom(c.mesh.faces().size() + (ring_base[chunks] - ring_base[0])));
    c.mesh.half_edges().reserve(headroom(c.mesh.half_edges().size() + 2 * corners));
    c.mesh.edges().reserve(headroom(c.mesh.edges().size() + corners));
    if (!add_faces_from_ring_parts(c.mesh, parts, first_face)) {
        // Not expected: the rings were checked. Built one by one, in order.
        for (const RingPart& part : parts) {
            std::uint64_t at = 0;
            for (std::uint64_t i = 0; i < part.sizes.size(); ++i) {
                alone.push_back(build_ring_alone(c.mesh, part.ids.data() + at, part.sizes[i],
                                                 part.attributes[i]));
                at += part.sizes[i];
            }
        }
    } else {
        built_edges = c.mesh.edges().size() - first_edge;
        known = island_candidates(parts, first_half_edge);
        // The bulk builder reads layer -1 as "keep the default"; a face read on
        // layer -1 (hidden) stays there.
        for (std::uint64_t k = 0; k < chunks; ++k) {
            if (hidden_layer[k] == 0) continue;
            for (std::uint64_t i = 0; i < parts[k].attributes.size(); ++i) {
                if (parts[k].attributes[i].layer == kInvalidLayer) {
                    c.mesh.faces().write(first_face + ring_base[k] + i).layer = kInvalidLayer;
                }
            }
        }
    }
    const std::uint64_t base = c.face_map.size();
    c.face_map.resize(base + lc.count);
    for (std::uint64_t k = 0; k < chunks; ++k) {
        const std::vector<std::uint32_t>& firsts = line_rings[k];
        for (std::uint64_t j = 0; j < firsts.size(); ++j) {
            std::uint32_t face = kNoId;
            if (firsts[j] != kNoId) {
                const std::uint64_t r = ring_base[k] + firsts[j];
                face = alone.empty() ? static_cast<std::uint32_t>(first_face + r) : alone[r];
            }
            c.face_map[base + lc.first_line[k] + j] = face;
        }
    }
    return built_edges;
}

void add_vertex_line(MeshReadContext& c, std::int32_t alive, Vec3 p) {
    const std::uint32_t id = c.mesh.add_vertex(p);
    c.vertex_map.push_back(id);
    if (alive == 0) {
        c.mesh.touch(kDirtyVertices);
        c.mesh.vertices().back_for_write().alive = 0;
    }
}

// The source of the vertex and face lines: straight from the memory text, or
// getline over any other stream.
class BlockLines {
  public:
    explicit BlockLines(std::istream& in) : in_(in) {
        auto* mem = dynamic_cast<io::MemoryIStream*>(&in);
        if (mem != nullptr && in.rdbuf() == &mem->buffer() && in.good() &&
            mem->buffer().position() < mem->buffer().text().size()) {
            reader_.emplace(*mem);
        }
    }
    bool memory() const { return reader_.has_value(); }
    // Memory path only: the whole text, the next line's byte, and a jump past lines
    // taken by other means.
    std::string_view text() const { return reader_->text(); }
    std::uint64_t position() const { return reader_->position(); }
    void skip_to(std::uint64_t offset) { reader_->set_position(offset); }
    bool next(std::string_view& line) {
        if (reader_) return reader_->next_line(line);
        if (!std::getline(in_, buffer_)) return false;
        line = buffer_;
        return true;
    }
    // Puts the stream after the last line taken from the text.
    void finish() {
        if (reader_) in_.seekg(static_cast<std::streamoff>(reader_->position()));
    }

  private:
    std::istream& in_;
    std::optional<MemoryLineReader> reader_;
    std::string buffer_;
};

using SectionReader = bool (*)(std::istream&, const std::string&, MeshReadContext&);
struct SectionWord {
    std::string_view word;
    SectionReader read;
};
constexpr SectionWord kSections[] = {
    {"LOOSE_EDGES", native::read_loose_edges},
    {"GUIDES", native::read_guides},
    {"CURVES", native::read_curves},
    {"NOTES", native::read_notes},
    {"DIMENSIONS", native::read_dimensions},
    {"HIDDEN_EDGES", native::read_hidden_edges},
    {"SEAM_EDGES", native::read_seam_edges},
    {"SOFT_EDGES", native::read_soft_edges},
    {"SHARED_PAIR_EDGES", native::read_shared_pair_edges},
    {"FACE_EXTRAS", native::read_face_extras},
    {"FACE_UV", native::read_face_uvs},
    {"LAYER_VIS", native::read_layer_visibility},
};

bool read_block_body(std::istream& in, std::string& line, MeshReadContext& c) {
    std::string word;
    std::uint64_t count = 0;
    c.fields.reset(line) >> word >> count;
    if (word != "VERTICES") {
        return record_read_failure("The file is damaged: a MESH block has no VERTICES line.");
    }
    if (!check_block_size(in, count, "VERTICES", line)) return false;
    if (!check_count_text(line, "VERTICES")) return false;

    StepClock clock;
    BlockLines lines(in);
    c.first_edge = static_cast<std::uint32_t>(c.mesh.edges().size());
    c.vertex_map.reserve(count);
    if (lines.memory()) c.mesh.reserve_more(headroom(count), 0, 0, 0);
    std::string_view text;
    LineChunks chunks;
    const bool vertex_chunks = lines.memory() && count >= kParallelLinesFrom &&
                               find_line_chunks(lines.text(), lines.position(), count, chunks);
    if (vertex_chunks) {
        if (!read_vertex_chunks(c, lines.text(), chunks)) return false;
        lines.skip_to(chunks.end);
    }
    // The file's line of a vertex line taken from the text (0 on the stream path).
    const auto line_of = [&lines](std::string_view taken) -> std::uint64_t {
        if (!lines.memory()) return 0;
        return line_number_at(lines.text(),
                              static_cast<std::uint64_t>(taken.data() - lines.text().data()));
    };
    std::uint64_t rounded = 0, first_rounded = 0, first_rounded_line = 0;
    for (std::uint64_t i = 0; i < count && !vertex_chunks; ++i) {
        if (!lines.next(text)) return report_truncated_block("VERTICES");
        std::int32_t alive = 1;
        Vec3 p;
        bool suspect = true;
        if (lines.memory()) {
            LineCursor cur(text);
            alive = 0;
            suspect = read_vertex_fields(cur, alive, p);
        } else {
            c.fields.reset(text) >> alive >> p.x >> p.y >> p.z;
        }
        if (suspect) {
            bool near_bound = false;
            const VertexFault fault = vertex_line_fault(text, near_bound);
            if (fault.kind != VertexFault::Kind::none) {
                return report_vertex_fault(line_of(text), i, count, fault);
            }
            if (near_bound && rounded++ == 0) {
                first_rounded = i;
                first_rounded_line = line_of(text);
            }
        }
        add_vertex_line(c, alive, p);
    }
    if (rounded != 0) note_rounded_vertices(first_rounded_line, first_rounded, rounded);

    clock.mark(&MeshBlockReadTimes::vertices);
    if (!lines.next(text)) return report_truncated_block("VERTICES");
    line.assign(text);
    // Where the FACES line stands in the text, for the note of lines that make no face.
    const std::uint64_t faces_at =
        lines.memory() ? static_cast<std::uint64_t>(text.data() - lines.text().data()) : UINT64_MAX;
    std::uint64_t faces = 0;
    c.fields.reset(line) >> word >> faces;
    // A vertex line more than the header declares stands where the FACES line belongs.
    if (word != "FACES") {
        const std::uint64_t at =
            lines.memory()
                ? line_number_at(lines.text(), static_cast<std::uint64_t>(text.data() - lines.text().data()))
                : 0;
        return report_extra_entry(at, "VERTICES", count, line);
    }
    if (lines.memory()) lines.finish();  // the size check reads the stream position
    if (!check_block_size(in, faces, "FACES", line)) return false;
    if (!check_count_text(line, "FACES")) return false;
    BlockLines face_lines(in);
    c.face_map.reserve(faces);
    const bool face_chunks =
        face_lines.memory() && faces >= kParallelLinesFrom &&
        find_line_chunks(face_lines.text(), face_lines.position(), faces, chunks);
    // The chunked read reserves once it knows the rings; reserving from an estimate first
    // would take a second, larger home for the half-edges and edges of quads and hand the
    // first back unused.
    if (face_lines.memory() && !face_chunks) {
        const std::uint64_t likely = std::min(faces, stream_bytes_left(in) / kShortestFaceLine);
        c.mesh.reserve_more(0, headroom(6 * likely), headroom(3 * likely), headroom(likely));
    }
    RecordVector<TwinCandidate> known;
    std::uint64_t known_edges = 0;
    if (face_chunks) {
        bool fault = false;
        known_edges = read_face_chunks(c, face_lines.text(), chunks, known, clock, fault);
        if (fault) return false;
        face_lines.skip_to(chunks.end);
    }
    FaceLine parsed;
    FaceBatch batch;
    for (std::uint64_t i = 0; i < faces && !face_chunks; ++i) {
        if (!face_lines.next(text)) return report_truncated_block("FACES");
        if (face_lines.memory()) {
            parse_face_line(text, parsed);
        } else {
            parse_face_line(c.fields, text, parsed);
        }
        if (const FaceLineFault why = batch.add_line(c, parsed); why != FaceLineFault::none) {
            const std::uint64_t at =
                face_lines.memory()
                    ? line_number_at(face_lines.text(),
                                     static_cast<std::uint64_t>(text.data() - face_lines.text().data()))
                    : 0;
            return report_face_line_fault(at, i, text, parsed, why, c.vertex_map.size(), faces);
        }
    }
    if (!face_chunks) clock.mark(&MeshBlockReadTimes::face_lines);
    batch.build(c);
    face_lines.finish();
    // Face lines that made no face (a ring of fewer than three distinct corners, as the writer
    // writes a ring it cannot walk or an edit can leave one) are said, not passed over.
    std::uint64_t unmade = 0, first_unmade = 0;
    for (std::uint64_t i = 0; i < c.face_map.size(); ++i) {
        if (c.face_map[i] == kNoId && unmade++ == 0) first_unmade = i;
    }
    if (unmade != 0) {
        std::string m;
        if (faces_at != UINT64_MAX && lines.memory()) {
            m = "line " +
                std::to_string(line_number_at(lines.text(), faces_at) + 1 + first_unmade) + ", ";
        }
        m += "entry " + std::to_string(first_unmade + 1) + " of its FACES block";
        if (unmade > 1) m += ", and " + std::to_string(unmade - 1) + " more of the block";
        m += unmade == 1 ? ": a face line makes no face, since no three of its corners are"
                         : ": face lines make no face, since no three of their corners are";
        m += " distinct vertices; ";
        m += unmade == 1 ? "it was left out" : "they were left out";
        add_read_repair_note(std::move(m));
    }
    clock.mark(&MeshBlockReadTimes::build);
    // A block's vertices are its own, so its faces can share edges only with
    // each other: linking the block's own naked edges gives the pairs that
    // linking the whole mesh would, at a cost that does not grow with the
    // blocks read before it. The edge sections below need the links.
    // When the block's edges are exactly the islands the chunked build made, their
    // candidates are known from the rings, without gathering the edges and reading the
    // records back.
    const std::uint32_t first_edge = c.first_edge;
    if (known_edges != 0 && c.mesh.edges().size() - first_edge == known_edges) {
        link_known_candidates(c.mesh, known, known_edges);
    } else {
        c.mesh.link_naked_edges_from(first_edge);
    }
    known = {};
    clock.mark(&MeshBlockReadTimes::link);

    // The counted list read last: a number line after it is an entry more than it declares.
    std::string_view last_block = "FACES";
    std::uint64_t last_count = faces;
    while (std::getline(in, line)) {
        if (line == "ENDMESH" || line == "ENDZELKOR" || line == "ENDVARNE") {
            clock.mark(&MeshBlockReadTimes::sections);
            return true;
        }
        bool known_word = false;
        for (const SectionWord& s : kSections) {
            if (std::string_view(line).substr(0, s.word.size()) == s.word) {
                last_block = s.word;
                last_count = header_count(line);
                if (!s.read(in, line, c)) return false;
                known_word = true;
                break;
            }
        }
        if (!known_word && looks_like_entry(line)) {
            return report_extra_entry(stream_line_number(in), last_block, last_count, line);
        }
    }
    line.clear();
    clock.mark(&MeshBlockReadTimes::sections);
    return true;
}

}  // namespace

namespace native {

bool face_comes_back_whole(const Mesh& mesh, std::uint32_t face) {
    std::uint32_t ring[kShortRing];
    const int n = short_ring_vertices(mesh, face, ring);
    if (n >= 0) return ring_is_one_face(ring, static_cast<std::size_t>(n));
    thread_local std::vector<std::uint32_t> long_ring;
    mesh.face_vertices_into(face, long_ring);
    return ring_is_one_face(long_ring.data(), long_ring.size());
}

}  // namespace native

void attach_mesh_block_read_times(MeshBlockReadTimes* times) {
    t_read_times = times;
}

void write_mesh_block(NumberWriter& w, const Mesh& mesh) {
    const auto& faces = mesh.faces();
    // The alive faces in id order and each one's block index, in parallel chunks. Only the
    // face lines and the sections after them need them: a large model lists them on a thread
    // of its own while its vertex lines are made, so that the file's first bytes are not held
    // back by two passes over every face.
    std::vector<std::int32_t> face_map;
    std::vector<std::uint32_t> alive;
    const auto list_faces = [&] {
        face_map.assign(faces.size(), -1);
        gather_ids_parallel(faces.size(), alive,
                            [&faces](std::uint32_t f) { return faces[f].alive != 0; });
        parallel_chunks(alive.size(), 65536,
                        [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                            for (std::uint64_t i = first; i < last; ++i) {
                                face_map[alive[i]] = static_cast<std::int32_t>(i);
                            }
                        });
    };
    // The sections after the face lines (loose edges, annotations, attributes) scan every
    // edge and face for the few that need lines of their own, and most models give them
    // little text: written in their turn they hold the file's bytes back for as long as the
    // scans take. A large model without UVs has them made on that same thread, once the faces
    // are listed, beside the vertex and face lines, into a text of their own, appended after
    // the face lines as they are: the same bytes. UV lines are as many as the faces, so a
    // model with them writes its sections in their turn, streamed like the face lines; a
    // background worker does all of it in its turn on its own thread, where its loops stop at
    // its safe points.
    const auto write_sections = [&](NumberWriter& sw) {
        MeshWriteContext c{sw, mesh, face_map, alive.size() == faces.size()};
        native::write_loose_edges(c);
        native::write_annotation_sections(c);
        native::write_attribute_sections(c);
    };
    constexpr std::uint64_t kSectionsAside = 65536;
    const bool large = faces.size() + mesh.edges().size() >= kSectionsAside &&
                       !background::is_worker();
    const bool sections_aside = large && mesh.valid_uv_count() == 0;
    std::string sections;
    std::uint64_t sections_non_finite = 0;
    std::exception_ptr list_error;
    std::exception_ptr sections_error;
    std::binary_semaphore listed(0);
    std::jthread helper;
    if (large) {
        try {
            helper = std::jthread([&] {
                try {
                    list_faces();
                } catch (...) {
                    list_error = std::current_exception();
                }
                const bool go_on = !list_error;
                listed.release();
                if (!go_on || !sections_aside) return;
                try {
                    NumberWriter sw{&sections, &sections_non_finite};
                    write_sections(sw);
                } catch (...) {
                    sections_error = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the faces are listed and the sections written in turn.
        }
    }
    const bool helped = helper.joinable();
    if (!helped) list_faces();

    append_text(w, "MESH\nVERTICES ");
    w.write_size(mesh.vertices().size());
    w.output->push_back('\n');
    write_vertex_lines(w, mesh);
    if (helped) {
        listed.acquire();
        if (list_error) {
            helper.join();
            std::rethrow_exception(list_error);
        }
    }
    append_text(w, "FACES ");
    w.write_size(alive.size());
    w.output->push_back('\n');
    write_face_lines(w, mesh, alive);

    if (helped && sections_aside) {
        helper.join();
        if (sections_error) std::rethrow_exception(sections_error);
        append_text(w, sections);
        if (w.non_finite != nullptr) *w.non_finite += sections_non_finite;
    } else {
        write_sections(w);
    }
    append_text(w, "ENDMESH\n");
}

namespace native {

bool read_counted_section_chunked(
    std::istream& in, std::string_view header, std::string_view name,
    const std::function<void(std::uint64_t)>& prepare,
    const std::function<void(std::uint64_t, std::uint64_t, std::string_view)>& entry) {
    const std::uint64_t count = header_count(header);
    if (!check_block_size(in, count, name, header)) return false;
    if (!check_count_text(header, name)) return false;
    BlockLines lines(in);
    LineChunks lc;
    if (lines.memory() && count >= kParallelLinesFrom &&
        find_line_chunks(lines.text(), lines.position(), count, lc)) {
        prepare(lc.chunks());
        for_each_chunk(lc.chunks(), [&](std::uint64_t k) {
            for_chunk_lines(lines.text(), lc, k,
                            [&](std::uint64_t i, std::string_view line) { entry(k, i, line); });
        });
        lines.skip_to(lc.end);
        lines.finish();
        return true;
    }
    prepare(1);
    std::string line;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return report_truncated_block(name);
        entry(0, i, line);
    }
    return true;
}

}  // namespace native

bool read_mesh_block(std::istream& in, std::string& line, Mesh& mesh) {
    MeshReadContext c{mesh, {}, {}, 0, {}, {}};
    try {
        return read_block_body(in, line, c);
    } catch (const std::bad_alloc&) {
        return record_read_failure(kOutOfMemoryMessage);
    } catch (const std::length_error&) {
        return record_read_failure(kOutOfMemoryMessage);
    }
}

namespace native {

void EdgePairIndex::build(const Mesh& mesh, std::uint32_t first_edge) {
    built_ = true;
    const auto& edges = mesh.edges();
    const auto& half_edges = mesh.half_edges();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
    entries.reserve(edges.size() - std::min<std::uint64_t>(first_edge, edges.size()));
    for (std::uint64_t e = first_edge; e < edges.size(); ++e) {
        const Edge& edge = edges[e];
        if (!edge.alive || edge.half_edge >= half_edges.size()) continue;
        const HalfEdge& h = half_edges[edge.half_edge];
        if (h.twin >= half_edges.size()) continue;
        if (!mesh.half_edge_has_face(edge.half_edge) && !mesh.half_edge_has_face(h.twin)) continue;
        entries.emplace_back(vertex_pair_key(h.vertex, half_edges[h.twin].vertex),
                             static_cast<std::uint32_t>(e));
    }
    // Sorting the (key, id) pairs keeps each key's edges in ascending id order.
    std::sort(entries.begin(), entries.end());
    keys_.reserve(entries.size());
    edge_ids_.reserve(entries.size());
    for (const auto& [key, id] : entries) {
        keys_.push_back(key);
        edge_ids_.push_back(id);
    }
}

std::span<const std::uint32_t> EdgePairIndex::edges_between(const Mesh& mesh,
                                                            std::uint32_t first_edge,
                                                            std::uint32_t a, std::uint32_t b) {
    if (!built_) build(mesh, first_edge);
    const std::uint64_t key = vertex_pair_key(a, b);
    auto [lo, hi] = std::equal_range(keys_.begin(), keys_.end(), key);
    return {edge_ids_.data() + (lo - keys_.begin()), static_cast<std::size_t>(hi - lo)};
}

}  // namespace native

}  // namespace zelkor
