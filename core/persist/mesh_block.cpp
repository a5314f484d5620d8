// The MESH block frame and its line-by-line reading: the vertex and face lists parsed in place
// from the memory stream (or line by line from any other stream), long lists handed to the
// chunked reading (mesh_block_chunks.cpp), faces rebuilt with the face-adding operations and
// linked, then the attribute sections dispatched. Reservations are bounded by the bytes the
// text still holds.
#include "core/persist/mesh_block.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string_view>
#include <system_error>

#include "core/document/field_ranges.h"
#include "core/math/finite.h"
#include "core/mesh/link_twins.h"
#include "core/mesh/record_storage.h"
#include "core/persist/memory_stream.h"
#include "core/persist/mesh_block_internal.h"
#include "core/persist/mesh_sections.h"
#include "core/persist/read_failure.h"

namespace zelkor {

namespace {

using native::MeshReadContext;

thread_local MeshBlockReadTimes* t_read_times = nullptr;

}  // namespace

namespace native {

StepClock::StepClock() : times_(t_read_times) {
    if (times_ != nullptr) last_ = std::chrono::steady_clock::now();
}

std::uint64_t headroom(std::uint64_t n) {
    return n < 65536 ? n + n / 8 + 16 : 2 * n;
}

namespace {

// The shortest line that can make a face ("3 0 0 1 2" and its LF): face
// reservations are bounded by what the rest of the text can hold.
constexpr std::uint64_t kShortestFaceLine = 10;

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

void add_vertex_line(MeshReadContext& c, std::int32_t alive, Vec3 p) {
    const std::uint32_t id = c.mesh.add_vertex(p);
    c.vertex_map.push_back(id);
    if (alive == 0) {
        c.mesh.touch(kDirtyVertices);
        c.mesh.vertices().back_for_write().alive = 0;
    }
}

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

}  // namespace native

void attach_mesh_block_read_times(MeshBlockReadTimes* times) {
    t_read_times = times;
}

bool read_mesh_block(std::istream& in, std::string& line, Mesh& mesh) {
    MeshReadContext c{mesh, {}, {}, 0, {}, {}};
    try {
        return native::read_block_body(in, line, c);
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
