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
        id = a.element < c.face_map.size() && c.face_map[a.element] >= 0
                 ? static_cast<std::uint32_t>(c.face_map[a.element])
                 : kNoId;
    }
    w.write_uint(id);
    sp(w);
    w.write_real(a.t);
}

std::istream& read_point(std::istream& in, Vec3& p) {
    return in >> p.x >> p.y >> p.z;
}

}  // namespace

void write_annotation_sections(MeshWriteContext& c) {
    NumberWriter& w = c.writer;
    const Mesh& mesh = c.mesh;

    if (!mesh.guides().empty()) {
        annotation_header(w, "GUIDES", mesh.guides().size());
        for (const Guide& g : mesh.guides()) {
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
            w.output->push_back(k.alive ? '1' : '0');
            sp(w);
            w.output->push_back(k.closed ? '1' : '0');
            sp(w);
            w.write_size(k.points.size());
            for (Vec3 p : k.points) write_point(w, p);
            if (k.arc) {
                append_text(w, " arc");
            } else if (k.bound) {
                append_text(w, " bound");
            }
            eol(w);
        }
    }

    std::uint64_t notes = 0;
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
            append_clean_text(*w.output, n.text);
            eol(w);
        }
    }

    const DimensionSet& dims = mesh.dimensions();
    if (!dims.empty()) {
        annotation_header(w, "DIMENSIONS", dims.size());
        for (const Dimension& d : dims.items) {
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

bool read_guides(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    const auto spans = [](std::string_view line) {
        return NumberSpans{line, {}, {}, !first_word_is_zero(line)};
    };
    return read_checked_section(in, header_line, "GUIDES", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        int alive = 1, kind = 0;
        Guide g;
        auto& s = c.fields.reset(line);
        s >> alive;
        read_point(s, g.a);
        read_point(s, g.b);
        s >> kind;
        if (alive != 0) {
            if (std::string why = guide_fault(g); !why.empty()) {
                return report_entry_out_of_bounds(in, "GUIDES", i, why);
            }
            g.infinite = kind != 0 ? 1 : 0;
            c.mesh.guides().push_back(g);
        }
        return true;
    });
}

bool read_curves(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    // The arc or bound word closes a curve's line among its numbers.
    static constexpr std::string_view kCurveWords[] = {"arc", "bound"};
    const auto spans = [](std::string_view line) {
        return NumberSpans{line, {}, kCurveWords, !first_word_is_zero(line)};
    };
    return read_checked_section(in, header_line, "CURVES", spans, [&](const std::string& line,
                                                                        std::uint64_t i) {
        int alive = 1, closed = 0;
        std::uint64_t n = 0;
        auto& s = c.fields.reset(line);
        s >> alive >> closed >> n;
        n = std::min<std::uint64_t>(n, line.size());
        std::vector<Vec3> points;
        for (std::uint64_t i = 0; i < n; ++i) {
            Vec3 p;
            if (!read_point(s, p)) break;
            points.push_back(p);
        }
        bool arc = false, bound = false;
        if (points.size() == n) {
            std::string word;
            s >> word;
            arc = word == "arc";
            bound = word == "bound";
        }
        // A dead curve keeps only its place; its points are never drawn or measured.
        for (const Vec3& p : points) {
            std::string why = coordinate_fault("the curve's point", p);
            if (!why.empty() && (alive != 0 || !is_finite(p))) {
                return report_entry_out_of_bounds(in, "CURVES", i, why);
            }
        }
        // A dead curve keeps its record, so the curves after it keep their ids.
        const std::uint32_t index = c.mesh.add_curve(std::move(points), closed != 0);
        Curve& curve = c.mesh.curves()[index];
        curve.arc = arc ? 1 : 0;
        curve.bound = bound ? 1 : 0;
        if (alive == 0) curve.alive = 0;
        return true;
    });
}

bool read_notes(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    const auto spans = [](std::string_view line) {
        // A line without the tab before its text is no note and holds nothing to read.
        const bool note = line.find('\t') != std::string_view::npos;
        return NumberSpans{note ? before_tab(line) : std::string_view(), {}, {},
                           !first_word_is_zero(line)};
    };
    return read_checked_section(in, header_line, "NOTES", spans, [&](const std::string& line,
                                                                       std::uint64_t i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return true;
        int alive = 1, screen = 0;
        TextNote note;
        auto& s = c.fields.reset(std::string_view(line).substr(0, tab));
        s >> alive >> screen >> note.screen_x >> note.screen_y;
        read_point(s, note.anchor);
        read_point(s, note.position);
        // A number too large for a float reads as the largest one: refused, not dropped.
        if (std::string why = note_fault(note); !why.empty() && alive != 0) {
            return report_entry_out_of_bounds(in, "NOTES", i, why);
        }
        if (s.fail()) return true;
        std::string_view text = std::string_view(line).substr(tab + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (alive == 0 || text.empty()) return true;
        note.text = text;
        note.alive = 1;
        note.screen_text = screen != 0 ? 1 : 0;
        c.mesh.notes().push_back(std::move(note));
        return true;
    });
}

bool read_dimensions(std::istream& in, const std::string& header_line, MeshReadContext& c) {
    const auto spans = [](std::string_view line) { return NumberSpans{before_tab(line)}; };
    return read_checked_section(in, header_line, "DIMENSIONS", spans, [&](const std::string& line,
                                                                            std::uint64_t i) {
        const std::size_t tab = line.find('\t');
        const std::string_view numbers = std::string_view(line).substr(0, tab);
        const std::string text = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        Vec3 a, b;
        float value = 0.0f;
        auto& s = c.fields.reset(numbers);
        read_point(s, a);
        read_point(s, b);
        s >> value;
        Dimension* d = c.mesh.dimensions().add(a, b, text);
        d->value = value;

        int kind = 0, style = 0, a_kind = 0, b_kind = 0;
        float offset = 0, gap = 0, overshoot = 0, a_t = 0, b_t = 0;
        Vec3 direction, centre;
        std::uint32_t a_id = 0, b_id = 0;
        s >> kind >> offset >> gap >> overshoot >> style;
        read_point(s, direction);
        read_point(s, centre);
        s >> a_kind >> a_id >> a_t >> b_kind >> b_id >> b_t;
        if (s) {
            auto below = [](int v, int limit) { return v >= 0 && v < limit ? v : 0; };
            d->kind = static_cast<std::uint8_t>(below(kind, 5));
            d->end_mark = static_cast<std::uint8_t>(below(style, 4));
            d->offset = offset;
            d->extension_gap = gap;
            d->extension_overshoot = overshoot;
            d->direction = direction;
            d->centre = centre;
            d->anchor_a = {static_cast<std::uint8_t>(below(a_kind, 4)), a_id, a_t, a};
            d->anchor_b = {static_cast<std::uint8_t>(below(b_kind, 4)), b_id, b_t, b};
            resolve_dimension_anchor(c.mesh, d->anchor_a, c.vertex_map, c.face_map);
            resolve_dimension_anchor(c.mesh, d->anchor_b, c.vertex_map, c.face_map);
        }
        Vec3 side;
        if (read_point(s, side)) d->side = side;
        if (std::string why = dimension_fault(*d); !why.empty()) {
            return report_entry_out_of_bounds(in, "DIMENSIONS", i, why);
        }
        return true;
    });
}

}  // namespace zelkor::native

namespace zelkor {

namespace {

void clear_anchor(DimensionAnchor& anchor) {
    anchor.kind = kAnchorFree;
    anchor.element = kNoId;
    anchor.t = 0.0f;
}

void resolve_edge_anchor(const Mesh& mesh, DimensionAnchor& anchor) {
    if (anchor.kind != kAnchorEdge) return;
    const std::uint32_t edge = mesh.find_edge_at(anchor.point, 0.001f);
    std::uint32_t p = 0, q = 0;
    if (edge == kNoId || !mesh.edge_endpoints(edge, p, q)) return clear_anchor(anchor);
    const Vec3 pp = mesh.vertices()[p].position();
    const Vec3 pq = mesh.vertices()[q].position() - pp;
    const float len2 = length_squared(pq);
    anchor.t = len2 > 1e-12f ? std::clamp(dot(anchor.point - pp, pq) / len2, 0.0f, 1.0f) : 0.0f;
    anchor.element = edge;
}

}  // namespace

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
            anchor.element = vertex_map[anchor.element];
            const auto& vertices = mesh.vertices();
            if (anchor.element >= vertices.size() || !vertices[anchor.element].alive) clear();
            return;
        }
        case kAnchorFace:
            if (anchor.element >= face_map.size() || face_map[anchor.element] == kNoId) {
                return clear();
            }
            anchor.element = face_map[anchor.element];
            return;
        default:
            return;
    }
}

}  // namespace zelkor
