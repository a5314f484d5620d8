// What the MESH block's readers and writer share. The line-by-line reader (mesh_block.cpp)
// defines the refusals of vertex and face lines and the step clock; the parsers of one line
// and the ring rules are inline here, since the chunked reading of long lists
// (mesh_block_chunks.cpp) runs them for every line. The chunked reading is entered from the
// reader; the writer (mesh_block_writer.cpp) asks the ring rules whether a face comes back
// whole. Not for use outside core/persist.
#pragma once
#include <chrono>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/finite.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/mesh.h"
#include "core/mesh/record_storage.h"
#include "core/persist/line_fields.h"
#include "core/persist/memory_stream.h"
#include "core/persist/mesh_block.h"
#include "core/persist/mesh_sections.h"
#include "core/persist/number_text.h"

namespace zelkor::native {

// Adds the time since the last mark to one step of the attached record; costs nothing
// while none is attached.
class StepClock {
  public:
    StepClock();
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
std::uint64_t headroom(std::uint64_t n);

inline bool vertex_blank(char c) {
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

VertexFault vertex_line_fault(std::string_view line, bool& rounded);

// Reads a vertex line's four fields with the cursor; true when the line may hold a bad field
// (a read failed or stopped inside a word, words follow the fourth) or a coordinate past the
// bound, which vertex_line_fault then tells.
inline bool read_vertex_fields(LineCursor& cur, std::int32_t& alive, Vec3& p) {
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
                         const VertexFault& fault);

// Notes the vertices of a block kept just past the bound: the first of them, vertex INDEX of
// the block at the file's LINE (0: not known), and how many in all.
void note_rounded_vertices(std::uint64_t line, std::uint64_t index, std::uint64_t how_many);

// One face line's values after k and the material.
struct FaceLine {
    std::uint64_t k = 0;
    std::uint32_t material = 0;
    std::vector<std::uint32_t> values;
    bool whole = true;  // every word of the line was read as the whole number it stands for
};

// True when only blanks are left of the N bytes at P.
inline bool only_blanks(const char* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        if (!vertex_blank(p[i])) return false;
    }
    return true;
}

// Parses a face line from the memory text with the cursor, or from any other text with the
// stream fields.
inline void parse_face_line(std::string_view line, FaceLine& f) {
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

void parse_face_line(LineFields& fields, std::string_view line, FaceLine& f);

// At least three distinct vertex ids: the ring rule of the mesh's face-adding
// operations (ids are already known to be vertices).
inline bool has_three_distinct(const std::uint32_t* r, std::size_t n) {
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
inline bool ring_is_one_face(const std::uint32_t* r, std::size_t n) {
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
                            std::uint64_t faces);

// One queued ring built with the single-face operation its size names, its attributes
// stored as read (layer -1 included); kNoId when refused. The path for rings the bulk
// builder unexpectedly refuses.
std::uint32_t build_ring_alone(Mesh& mesh, const std::uint32_t* r, std::size_t n,
                               const FaceAttributes& a);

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

// Lists shorter than this are read line by line: a chunked pass would cost more than it
// saves, and a file of many small blocks must stay linear.
constexpr std::uint64_t kParallelLinesFrom = 16384;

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

// Counts line starts chunk by chunk, a window of chunks at a time in parallel, until COUNT
// lines are found; false when the text holds fewer (the line-by-line reader then reports
// the truncation). Only the bytes of the list itself and at most one window more are read.
bool find_line_chunks(std::string_view text, std::uint64_t start, std::uint64_t count,
                      LineChunks& out);

// The vertex lines of one block: parsed as the line-by-line memory path parses them,
// written straight into the grown vertex array.
// False, with the refusal recorded, when a line does not hold a vertex as it is written.
bool read_vertex_chunks(MeshReadContext& c, std::string_view text, const LineChunks& lc);

// The face lines of one block: each chunk parses its lines into its own rings, and the
// rings of all chunks are built in line order with one bulk call; each line's face-map
// entry names its first face (kNoId when it made none), as the line-by-line path gives.
// When the bulk call built them, KNOWN receives the islands' twin-link candidates and the
// number of edges built is returned (else 0).
std::uint64_t read_face_chunks(MeshReadContext& c, std::string_view text, const LineChunks& lc,
                               RecordVector<TwinCandidate>& known, StepClock& clock, bool& fault);

}  // namespace zelkor::native
