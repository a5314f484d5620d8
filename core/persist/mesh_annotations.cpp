// The annotation sections of the MESH block: GUIDES, CURVES, NOTES and
// DIMENSIONS, each written in one pass over its list and read line by line.
// Vertex and face anchors of dimensions are re-fastened through the block's
// maps as they are read; edge anchors once the whole mesh has been read.
#include <algorithm>
#include <cmath>

#include "core/document/model_bounds.h"
#include "core/persist/line_fields.h"
#include "core/persist/mesh_block.h"
#include "core/persist/mesh_sections.h"
#include "core/persist/read_failure.h"

namespace zelkor::native {

namespace {

// Writes the guides, curves, notes and dimensions of a mesh as counted text sections and reads
// them back, one entry per line. Each reader gives read_checked_section a description of the
// numbers on a line, which is checked first, and a callback that turns them into values, checks
// those and adds the entry to the mesh. The field order in write_annotation_sections therefore has
// to match the forms and whole-number bits of the readers. read_dimensions needs vertex_map and
// face_map filled beforehand, and resolve_dimension_edge_anchors completes the edge anchors once
// the edges exist.
void write_point(NumberWriter& w, Vec3 p) {
    append_spaced_reals(w, {p.x, p.y, p.z});
}

void annotation_header(NumberWriter& w, std::string_view word, std::uint64_t count) {
    append_text(w, word);
    sp(w);
    w.write_size(count);
    eol(w);
}

// Not exactly zero: a NaN component counts as non-zero.
bool nonzero(Vec3 v) {
    return !(length_squared(v) == 0.0f);
}

// Chooses between the short line of 7 numbers and the long one. A dimension written short reads
// back with the initial values of all these fields, so a field added to the long form needs its
// test here. An anchor counts by its kind alone: an element or t beside kind 0 does not bring on
// the long form.
bool has_extension(const Dimension& d) {
    return d.kind != 0 || d.end_mark != 0 || d.offset != 0.0f || d.extension_gap != 0.0f ||
           d.extension_overshoot != 0.0f || nonzero(d.direction) || nonzero(d.centre) ||
           nonzero(d.side) || d.anchor_a.kind != 0 || d.anchor_b.kind != 0;
}

void write_anchor(MeshWriteContext& c, const DimensionAnchor& a) {
    NumberWriter& w = c.writer;
    sp(w);
    w.write_int(a.kind);
    sp(w);
    std::uint32_t id = a.element;
    if (a.kind == kAnchorFace) {
        // The face map gives the number a face has in the file; a face outside the map or with a
        // negative entry has none, and kNoId is written while the kind stays a face. Ids of other
        // anchor kinds are written as they stand.
        id = a.element < c.face_map.size() && c.face_map[a.element] >= 0
                 ? static_cast<std::uint32_t>(c.face_map[a.element])
                 : kNoId;
    }
    w.write_uint(id);
    sp(w);
    w.write_real(a.t);
}

}  // namespace

void write_annotation_sections(MeshWriteContext& c) {
    NumberWriter& w = c.writer;
    const Mesh& mesh = c.mesh;

    if (!mesh.guides().empty()) {
        annotation_header(w, "GUIDES", mesh.guides().size());
        for (const Guide& g : mesh.guides()) {
            // The alive flag is a constant here; read_guides adds no guide whose flag is 0.
            w.output->push_back('1');
            write_point(w, g.a);
            write_point(w, g.b);
            sp(w);
            w.output->push_back(g.infinite ? '1' : '0');
            eol(w);
        }
    }

    if (!mesh.curves().empty()) {
        annotation_header(w, "CURVES", mesh.curves().size());
        for (const Curve& k : mesh.curves()) {
            // Dead curves are written too, with flag 0, and count in the header, so the position
            // of each curve in the list survives a save and a load.
            w.output->push_back(k.alive ? '1' : '0');
            sp(w);
            w.output->push_back(k.closed ? '1' : '0');
            sp(w);
            w.write_size(k.points.size());
            for (Vec3 p : k.points) write_point(w, p);
            // The line has room for one closing word, so a curve with both flags set is written as
            // an arc.
            if (k.arc) {
                append_text(w, " arc");
            } else if (k.bound) {
                append_text(w, " bound");
            }
            eol(w);
        }
    }

    std::uint64_t notes = 0;
    // The header has to give exactly the number of lines that follow, so this condition must stay
    // the opposite of the skip in the loop below. Dead notes and notes without text are left out
    // of both.
    for (const TextNote& n : mesh.notes()) notes += (n.alive && !n.text.empty()) ? 1 : 0;
    if (notes > 0) {
        annotation_header(w, "NOTES", notes);
        for (const TextNote& n : mesh.notes()) {
            if (!n.alive || n.text.empty()) continue;
            append_text(w, "1 ");
            w.output->push_back(n.screen_text ? '1' : '0');
            sp(w);
            w.write_real(n.screen_x);
            sp(w);
            w.write_real(n.screen_y);
            write_point(w, n.anchor);
            write_point(w, n.position);
            w.output->push_back('\t');
            // Cleaning turns tabs and line feeds in the text into spaces, so the note stays on one
            // line and the first tab of the line is the one that separates numbers from text.
            append_clean_text(*w.output, n.text);
            eol(w);
        }
    }

    const DimensionSet& dims = mesh.dimensions();
    if (!dims.empty()) {
        annotation_header(w, "DIMENSIONS", dims.size());
        for (const Dimension& d : dims.items) {
            // append_spaced_reals puts a space before each value, so the first number is written
            // on its own to start the line without one.
            w.write_real(d.a.x);
            append_spaced_reals(w, {d.a.y, d.a.z, d.b.x, d.b.y, d.b.z, d.value});
            if (has_extension(d)) {
                sp(w);
                w.write_int(d.kind);
                append_spaced_reals(w, {d.offset, d.extension_gap, d.extension_overshoot});
                sp(w);
                w.write_int(d.end_mark);
                write_point(w, d.direction);
                write_point(w, d.centre);
                write_anchor(c, d.anchor_a);
                write_anchor(c, d.anchor_b);
                if (nonzero(d.side)) write_point(w, d.side);
            }
            w.output->push_back('\t');
            append_clean_text(*w.output, d.text);
            eol(w);
        }
    }
}

namespace {

constexpr std::uint64_t kGuideForms[] = {8};
constexpr std::uint64_t kNoteForms[] = {10};
// A plain dimension; one with its layout and anchors; one with its side too.
constexpr std::uint64_t kDimensionForms[] = {7, 24, 27};

// Each read advances W, so the three statements must stay in the order x, y, z.
Vec3 read_point(NumberWords& w) {
    Vec3 p;
    p.x = w.real();
    p.y = w.real();
    p.z = w.real();
    return p;
}

// A kind or style word of a dimension: as read below LIMIT, else 0 with a note.
std::uint8_t dimension_kind(std::int64_t v, std::int64_t limit, const std::string& place,
                            std::string_view what) {
    // With LIMIT 5, the values 0 to 4 are kept, while 5 or -1 gives 0 and a note. The cast loses
    // nothing as long as LIMIT is at most 256.
    if (v >= 0 && v < limit) return static_cast<std::uint8_t>(v);
    add_read_repair_note(place + ": the dimension's " + std::string(what) + " " +
                         std::to_string(v) + " is none of 0 to " + std::to_string(limit - 1) +
                         "; it was read as 0");
    return 0;
}

}  // namespace

bool read_guides(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    const auto spans = [](std::string_view line) {
        // The eight numbers are the alive flag (0), the two points (1 to 6) and the infinite flag
        // (7); only the flags must be whole.
        return NumberSpans{line}
            .whole_numbers(whole_bits(0, 0) | whole_bits(7, 7))
            .forms(kGuideForms, "8");
    };
    return read_checked_section(
        in, header_line, "GUIDES", spans, [&](const std::string& line, std::uint64_t i) {
            NumberWords w(line);
            const bool alive = w.flag();
            Guide g;
            g.a = read_point(w);
            g.b = read_point(w);
            const bool infinite = w.flag();
            // A dead guide is passed over without a check of its values, and the guides after it
            // move up in the list.
            if (alive) {
                if (!refuse_value_fault(entry_place(in, "GUIDES", i), guide_fault(g))) return false;
                g.infinite = infinite ? 1 : 0;
                c.mesh.guides().push_back(g);
            }
            return true;
        });
}

bool read_curves(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    // The arc or bound word closes a curve's line after its numbers.
    static constexpr std::string_view kCurveWords[] = {"arc", "bound"};
    const auto spans = [](std::string_view line) {
        // Whole numbers are the two flags and the point count. No forms are given, because the
        // right length depends on that count; the entry compares the two itself.
        return NumberSpans{line, {}, kCurveWords}.whole_numbers(whole_bits(0, 2));
    };
    return read_checked_section(
        in, header_line, "CURVES", spans, [&](const std::string& line, std::uint64_t i) {
            NumberWords w(line, kCurveWords);
            // Taken before the first read, since left() counts only what is still unread.
            const std::uint64_t numbers = w.left();
            const bool alive = w.flag();
            const bool closed = w.flag();
            const std::int64_t n = w.whole();
            // Its points and nothing else: a count the points do not fill, or one they pass, would
            // read the points shifted.
            if (n < 0 || static_cast<std::uint64_t>(n) > numbers / 3 ||
                numbers != 3 + 3 * static_cast<std::uint64_t>(n)) {
                // The exact length is worked out only for a count that passed the first two tests,
                // so the multiplication cannot overflow. A line of 9 numbers has to count 2
                // points; if it counts 3, the message asks for 12, and if it counts 4, more than 9
                // / 3, it gets the general wording.
                const std::string forms =
                    n < 0 || static_cast<std::uint64_t>(n) > numbers / 3
                        ? "3 and 3 for each point it counts"
                        : std::to_string(3 + 3 * static_cast<std::uint64_t>(n)) +
                              " (3, and 3 for each of its " + std::to_string(n) + " points)";
                return report_entry_count(in, "CURVES", i, numbers, forms);
            }
            std::vector<Vec3> points;
            // The count has been matched against the numbers on the line, so a huge count in a
            // damaged file never reaches this reservation.
            points.reserve(static_cast<std::size_t>(n));
            for (std::int64_t k = 0; k < n; ++k) points.push_back(read_point(w));
            // The word, when there is one, stands last.
            std::string_view word;
            // Trailing blanks and a carriage return are skipped, then the word is cut from after
            // the last blank before it. On a curve without a closing word this is simply its last
            // number, which matches neither name.
            const std::size_t end = line.find_last_not_of(" \t\r");
            if (end != std::string::npos) {
                const std::size_t start = line.find_last_of(" \t", end);
                word = std::string_view(line).substr(
                    start == std::string::npos ? 0 : start + 1,
                    end - (start == std::string::npos ? 0 : start + 1) + 1);
            }
            const bool arc = word == "arc";
            const bool bound = word == "bound";
            // A dead curve keeps only its place; its points are never drawn or measured.
            for (const Vec3& p : points) {
                std::string why = coordinate_fault("the curve's point", p);
                // Any fault in a point refuses a live curve; a dead one is refused only for a
                // point that is not finite.
                if (!why.empty() && (alive || !is_finite(p))) {
                    return refuse_value_fault(entry_place(in, "CURVES", i), why);
                }
            }
            // A dead curve keeps its record, so the curves after it keep their ids.
            const std::uint32_t index = c.mesh.add_curve(std::move(points), closed);
            Curve& curve = c.mesh.curves()[index];
            curve.arc = arc ? 1 : 0;
            curve.bound = bound ? 1 : 0;
            if (!alive) curve.alive = 0;
            return true;
        });
}

bool read_notes(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    const auto spans = [](std::string_view line) {
        // A line without the tab before its text is no note and holds nothing to read.
        const bool note = line.find('\t') != std::string_view::npos;
        // With a tab, the part before it must hold ten numbers: two flags, the screen position,
        // the anchor and the position. Without one the span is empty and no form is set, so the
        // line passes the checks and the entry below skips it.
        NumberSpans s{note ? before_tab(line) : std::string_view()};
        s.whole_numbers(whole_bits(0, 1));
        if (note) s.forms(kNoteForms, "10");
        return s;
    };
    return read_checked_section(in, header_line, "NOTES", spans, [&](const std::string& line,
                                                                       std::uint64_t i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return true;
        NumberWords w(std::string_view(line).substr(0, tab));
        const bool alive = w.flag();
        const bool screen = w.flag();
        TextNote note;
        note.screen_x = w.real();
        note.screen_y = w.real();
        note.anchor = read_point(w);
        note.position = read_point(w);
        std::string_view text = std::string_view(line).substr(tab + 1);
        // The line is split at LF alone, so a file with CRLF line ends leaves a carriage return
        // that would otherwise become part of the text.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // Such a note still uses up one of the lines the header counts, so it returns true and
        // reading goes on.
        if (!alive || text.empty()) return true;
        const std::string place = entry_place(in, "NOTES", i);
        // Values that can be brought into their range are changed first, with a note naming the
        // place; note_fault then judges what is left.
        bring_into_range(note, range_notes_at(place));
        if (!refuse_value_fault(place, note_fault(note))) return false;
        note.text = text;
        note.alive = 1;
        note.screen_text = screen ? 1 : 0;
        c.mesh.notes().push_back(std::move(note));
        return true;
    });
}

bool read_dimensions(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    // The kinds, the end-mark style and the anchors' kinds and ids are whole numbers.
    const auto spans = [](std::string_view line) {
        return NumberSpans{before_tab(line)}
            .whole_numbers(whole_bits(7, 7) | whole_bits(11, 11) | whole_bits(18, 19) |
                           whole_bits(21, 22))
            .forms(kDimensionForms, "7, 24 or 27");
    };
    return read_checked_section(in, header_line, "DIMENSIONS", spans, [&](const std::string& line,
                                                                            std::uint64_t i) {
        const std::size_t tab = line.find('\t');
        // Without a tab, tab is npos and the whole line counts as numbers; the text is then empty.
        const std::string_view numbers = std::string_view(line).substr(0, tab);
        const std::string text = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        NumberWords w(numbers);
        const std::uint64_t count = w.left();
        const std::string place = entry_place(in, "DIMENSIONS", i);
        const Vec3 a = read_point(w);
        const Vec3 b = read_point(w);
        const float value = w.real();
        // The dimension enters the mesh before its values are checked, so a refusal further down
        // leaves it there.
        Dimension* d = c.mesh.dimensions().add(a, b, text);
        d->value = value;
        // The forms have already limited the count to 7, 24 or 27, so this covers both long forms.
        if (count >= 24) {
            d->kind = dimension_kind(w.whole(), 5, place, "kind");
            d->offset = w.real();
            d->extension_gap = w.real();
            d->extension_overshoot = w.real();
            d->end_mark = dimension_kind(w.whole(), 4, place, "end-mark style");
            d->direction = read_point(w);
            d->centre = read_point(w);
            const auto anchor = [&](Vec3 point, std::string_view what) {
                DimensionAnchor r;
                r.kind = dimension_kind(w.whole(), 4, place, what);
                // Held to the range of the id type before the cast, so a number outside it cannot
                // wrap round to another element: -1 becomes 0.
                r.element = static_cast<std::uint32_t>(w.whole_within(0, UINT32_MAX));
                r.t = w.real();
                // The point is not stored with the anchor in the file; it is the matching end of
                // the dimension. Edge anchors are found again by it.
                r.point = point;
                return r;
            };
            d->anchor_a = anchor(a, "start anchor's kind");
            d->anchor_b = anchor(b, "end anchor's kind");
        }
        if (count == 27) d->side = read_point(w);
        bring_into_range(*d, range_notes_at(place));
        if (!refuse_value_fault(place, dimension_fault(*d))) return false;
        if (count >= 24) {
            // The ids are still those of the file at this point and must be translated exactly
            // once. A second pass would look up mesh ids as if they were file ids.
            resolve_dimension_anchor(c.mesh, d->anchor_a, c.vertex_map, c.face_map);
            resolve_dimension_anchor(c.mesh, d->anchor_b, c.vertex_map, c.face_map);
        }
        return true;
    });
}

}  // namespace zelkor::native

namespace zelkor {

namespace {

// The point is left as it was; only the tie to an element is given up.
void clear_anchor(DimensionAnchor& anchor) {
    anchor.kind = kAnchorFree;
    anchor.element = kNoId;
    anchor.t = 0.0f;
}

void resolve_edge_anchor(const Mesh& mesh, DimensionAnchor& anchor) {
    if (anchor.kind != kAnchorEdge) return;
    // The element read from the file is not used for an edge: the edge is looked up by position,
    // with a tolerance of 0.001. If none is found there, or its ends cannot be had, the anchor
    // becomes free.
    const std::uint32_t edge = mesh.find_edge_at(anchor.point, 0.001f);
    std::uint32_t p = 0, q = 0;
    if (edge == kNoId || !mesh.edge_endpoints(edge, p, q)) return clear_anchor(anchor);
    const Vec3 pp = mesh.vertices()[p].position();
    const Vec3 pq = mesh.vertices()[q].position() - pp;
    const float len2 = length_squared(pq);
    // t is the place of the point's projection along the edge, from 0 at p to 1 at q. For an edge
    // from (0,0,0) to (4,0,0) and the point (1,0,0) it is 4 / 16 = 0.25. The clamp keeps a point
    // slightly beyond an end on the edge, and an edge no longer than about 1e-6 gets 0 instead of
    // a division by almost nothing.
    anchor.t = len2 > 1e-12f ? std::clamp(dot(anchor.point - pp, pq) / len2, 0.0f, 1.0f) : 0.0f;
    anchor.element = edge;
}

}  // namespace

// Both the element and t of each edge anchor are replaced, so this has to run before anything
// relies on them; other kinds pass through unchanged.
void resolve_dimension_edge_anchors(Mesh& mesh) {
    for (Dimension& d : mesh.dimensions().items) {
        resolve_edge_anchor(mesh, d.anchor_a);
        resolve_edge_anchor(mesh, d.anchor_b);
    }
}

void resolve_dimension_anchor(const Mesh& mesh, DimensionAnchor& anchor,
                              const std::vector<std::uint32_t>& vertex_map,
                              const std::vector<std::uint32_t>& face_map) {
    auto clear = [&anchor] { clear_anchor(anchor); };
    switch (anchor.kind) {
        case kAnchorVertex: {
            if (anchor.element >= vertex_map.size()) return clear();
            // The map turns a file id into a mesh id: with vertex_map[5] equal to 3, an anchor on
            // 5 moves to 3. The result is checked again, since the map may lead to no vertex of
            // the mesh or to a dead one, and either frees the anchor.
            anchor.element = vertex_map[anchor.element];
            const auto& vertices = mesh.vertices();
            if (anchor.element >= vertices.size() || !vertices[anchor.element].alive) clear();
            return;
        }
        case kAnchorFace:
            // The size test must come first, as the id from the file may lie past the end of the
            // map. A face marked kNoId there has no counterpart in the mesh, so its anchor is
            // freed.
            if (anchor.element >= face_map.size() || face_map[anchor.element] == kNoId) {
                return clear();
            }
            anchor.element = face_map[anchor.element];
            return;
        // Edge anchors leave here untouched, still with the id and t from the file.
        default:
            return;
    }
}

}  // namespace zelkor
