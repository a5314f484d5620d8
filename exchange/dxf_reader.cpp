// The DXF reader's state machine and the import entry point. Lines are taken from the stream
// in blocks of 1 MiB and handled as views; every pair costs O(its length).
#include "exchange/dxf_reader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "core/math/ocs_frame.h"
#include "core/mesh/mesh.h"
#include "exchange/cad_build.h"
#include "exchange/cad_spline.h"
#include "exchange/cad_tessellate.h"

namespace zelkor {

// Returns a view into the caller's text, so nothing is copied and the result lives no longer than
// its source. Lines are split at '\n' alone, so stripping '\r' here is what makes CRLF files read
// the same: "  0\r" becomes "0". Text that is all blank gives an empty view.
std::string_view trim_whitespace(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// Accepts the text only when all of it is one finite number, and leaves `value` untouched
// otherwise; the optional readers rely on that to keep their defaults. "1.5mm" fails because
// characters remain, "1e999" because it is out of range.
bool parse_float_exact(std::string_view text, float& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes no leading plus, so one is stepped over by hand. The second sign is
    // then refused here, since "+-5" would otherwise parse as -5.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+') return false;
    }
    float v = 0.0f;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    // from_chars also reads "inf" and "nan" successfully; the isfinite test keeps them out of the
    // geometry.
    if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(v)) return false;
    value = v;
    return true;
}

namespace {

// Whole-text base-10 integer that is not the smallest 32-bit integer.
bool parse_int_exact(std::string_view text, std::int32_t& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+') return false;
    }
    std::int32_t v = 0;
    const auto r = std::from_chars(first, last, v, 10);
    // "12.0" stops at the point and is refused rather than cut to 12, and a number beyond 32 bits
    // comes back as an error. In both cases `value` keeps what it had.
    if (r.ec != std::errc{} || r.ptr != last || v == INT_MIN) return false;
    value = v;
    return true;
}

// A group code compared as text: its number when the trimmed text is a plain decimal without
// sign or leading zeros (so "10" and "010" stay different codes), else -1.
int code_number(std::string_view code) {
    // Four digits at most keep the sum below 10000, so it cannot overflow. The next test spares a
    // lone "0", the code that starts every marker, while "00" gives -1 and is handled as an
    // ordinary unknown code.
    if (code.empty() || code.size() > 4) return -1;
    if (code.size() > 1 && code[0] == '0') return -1;
    int n = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Lines of a stream as views, read in large blocks. A view stays valid until the next call.
class LineSource {
  public:
    // Holds a reference, so the stream must outlive this object.
    explicit LineSource(std::istream& in) : in_(in) {}

    // Hands out the text up to the next '\n' without it. When no newline is left in the buffer it
    // refills and searches again from the start of the unfinished line, so a line split between
    // two blocks comes out whole, and one longer than a block makes the buffer grow.
    bool next(std::string_view& line) {
        for (;;) {
            const std::size_t nl = buffer_.find('\n', pos_);
            if (nl != std::string::npos) {
                line = std::string_view(buffer_).substr(pos_, nl - pos_);
                pos_ = nl + 1;
                return true;
            }
            // The last line may lack its newline: it is returned once, and with pos_ then at the
            // buffer's end the next call gives false.
            if (eof_) {
                if (pos_ >= buffer_.size()) return false;
                line = std::string_view(buffer_).substr(pos_);
                pos_ = buffer_.size();
                return true;
            }
            refill();
        }
    }

  private:
    void refill() {
        // Dropping the consumed text moves the unfinished line to the front and keeps the buffer
        // near one block in size. This move, and the resize after it, are what end the life of
        // views handed out earlier.
        buffer_.erase(0, pos_);
        pos_ = 0;
        const std::size_t old = buffer_.size();
        buffer_.resize(old + kBlock);
        in_.read(buffer_.data() + old, static_cast<std::streamsize>(kBlock));
        const auto got = static_cast<std::size_t>(in_.gcount());
        buffer_.resize(old + got);
        // A short read sets the stream's fail state, but the bytes it did deliver are already in
        // the buffer and are still served, because next() looks for a newline before it looks at
        // eof_.
        if (got == 0 || !in_) eof_ = true;
    }

    static constexpr std::size_t kBlock = 1u << 20;
    std::istream& in_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool eof_ = false;
};

// Other also covers the moment between a SECTION marker and its name, and all sections whose
// content is not drawn.
enum class Section { Other, Entities, Blocks };
// Which entity the incoming pairs belong to. BLOCK counts as one, since its name and base point
// arrive as pairs too; under None the pairs are dropped.
enum class Kind {
    None,
    LwPolyline,
    Line,
    Arc,
    Circle,
    Spline,
    Insert,
    Block,
    Ellipse,
    PolylineHeader,
    Vertex
};

// State machine over the pairs. A marker (code 0) finishes the entity before it and opens the
// next; the pairs between them only fill that entity's data struct, and the end_ methods turn the
// struct into geometry in the drawing. The drawing is borrowed and must outlive the reader.
class DxfReader {
  public:
    explicit DxfReader(CadDrawing& drawing) : d_(drawing) {}

    void run(std::istream& in) {
        LineSource lines(in);
        std::string_view code_line;
        if (!lines.next(code_line)) return;
        // The code is copied because fetching the value line may refill the buffer and invalidate
        // the view of the code line. The value needs no copy: it is used up before the next line
        // is fetched.
        std::string code(trim_whitespace(code_line));
        std::string_view value_line;
        while (lines.next(value_line)) {
            if (!handle_pair(code, trim_whitespace(value_line))) break;  // "EOF"
            if (!lines.next(code_line)) break;
            code.assign(trim_whitespace(code_line));
        }
        // Finishes what a file without "EOF" left open. After a proper "EOF" these steps find
        // nothing to do, as handle_marker has already ended the entity and cleared the flags. The
        // entity must end before the polyline, or a last pending vertex would be lost.
        if (invalid_) ++d_.bad_number_entities;
        if (invalid_ && bad_radius_) ++d_.bad_radius_entities;
        end_entity();
        end_polyline();
        summarise();
    }

  private:
    // ---- pairs --------------------------------------------------------------------------
    // False at "EOF".
    bool handle_pair(std::string_view code_text, std::string_view value) {
        const int code = code_number(code_text);
        if (code == 0) return handle_marker(value);
        if (code == 9) {
            header_variable_.assign(value);
            return true;
        }
        // The flag is taken and cleared by whatever pair comes next, so a code 2 further into the
        // section, such as a block name, cannot be mistaken for the section's name.
        const bool pending = section_name_pending_;
        section_name_pending_ = false;
        if (code == 70 && header_variable_ == "$INSUNITS") {
            std::int32_t units = 0;
            if (parse_int_exact(value, units)) d_.insunits = units;
            // Forgetting the variable here stops a later code 70, which carries flags or counts in
            // entities, from being read as the drawing units.
            header_variable_.clear();
            return true;
        }
        if (pending && code == 2) {
            section_ = value == "ENTITIES" ? Section::Entities
                       : value == "BLOCKS" ? Section::Blocks
                                           : Section::Other;
            return true;
        }
        if (kind_ == Kind::None) return true;
        // Layer and paper space are handled for all kinds at this point, so the feed methods see
        // neither code 8 nor code 67.
        if (code == 8) {
            layer_ = d_.layer_index(value);
            return true;
        }
        if (code == 67) {
            paper_ = value == "1";
            return true;
        }
        feed(code, value);
        return true;
    }

    // Gives false for "EOF" alone. The order is fixed: count a bad entity, end it, reset the
    // per-entity state, then open the next one.
    bool handle_marker(std::string_view value) {
        // An entity with several bad numbers is counted once, because the count is taken from the
        // flag when the entity ends and not at each bad value.
        if (invalid_) ++d_.bad_number_entities;
        if (invalid_ && bad_radius_) ++d_.bad_radius_entities;
        // Must run before the resets below: it chooses by kind_, and the end methods read layer_,
        // invalid_ and paper_ of the entity being closed.
        end_entity();
        kind_ = Kind::None;
        layer_ = 0;
        invalid_ = false;
        bad_radius_ = false;
        paper_ = false;
        section_name_pending_ = false;
        // A vertex leaves the polyline open, so its point can join it when the next marker
        // arrives. With no polyline open, the marker falls through and is ignored as a part of an
        // entity.
        if (value == "VERTEX" && polyline_active_) {
            kind_ = Kind::Vertex;
            vertex_ = VertexData{};
            return true;
        }
        if (value == "SEQEND") {
            end_polyline();
            return true;
        }
        // A polyline still open (its SEQEND missing) ends before any other marker changes
        // the section or the block it belongs to.
        end_polyline();
        if (value == "SECTION") {
            section_ = Section::Other;
            section_name_pending_ = true;
        } else if (value == "ENDSEC") {
            section_ = Section::Other;
            // Leaving the block here keeps a BLOCK without its ENDBLK from swallowing the entities
            // of the next section.
            block_ = -1;
        } else if (value == "EOF") {
            return false;
        } else if (value == "BLOCK") {
            kind_ = Kind::Block;
            // Stays -1 while the block's own pairs are read; end_block sets the index at the
            // following marker, once the name is known.
            block_ = -1;
            block_data_ = BlockData{};
        } else if (value == "ENDBLK") {
            block_ = -1;
        } else if (value == "POLYLINE") {
            kind_ = Kind::PolylineHeader;
            polyline_ = PolylineData{};
            // Remains set across the VERTEX markers that follow, until end_polyline clears it. The
            // fresh struct above keeps points and flags of an earlier polyline out of this one.
            polyline_active_ = true;
        } else if (value == "ELLIPSE") {
            kind_ = Kind::Ellipse;
            ellipse_ = EllipseData{};
        } else if (value == "LWPOLYLINE") {
            kind_ = Kind::LwPolyline;
            lw_ = LwData{};
        } else if (value == "LINE") {
            kind_ = Kind::Line;
            line_ = LineData{};
        } else if (value == "ARC" || value == "CIRCLE") {
            kind_ = value == "ARC" ? Kind::Arc : Kind::Circle;
            arc_ = ArcData{};
        } else if (value == "SPLINE") {
            kind_ = Kind::Spline;
            spline_ = SplineData{};
        } else if (value == "INSERT") {
            kind_ = Kind::Insert;
            insert_ = InsertData{};
        } else if (section_ == Section::Entities ||
                   (section_ == Section::Blocks && block_ >= 0)) {
            // Counted only in ENTITIES or inside an accepted block, so table entries and the body
            // of an ignored duplicate block do not show up as missing geometry.
            count_not_imported(value);
        }
        return true;
    }

    // Entity types met in the drawing's geometry that the reader does not build. Types of
    // the format keep their names; a few other names are kept (clipped), the rest lumped, so
    // the list quotes little of the file however many made-up types it names.
    void count_not_imported(std::string_view type) {
        static constexpr std::string_view kKnown[] = {
            "3DFACE", "3DSOLID", "ACAD_PROXY_ENTITY", "ATTDEF", "BODY", "DIMENSION", "HATCH",
            "HELIX", "IMAGE", "LEADER", "LIGHT", "MESH", "MLINE", "MLEADER", "MTEXT",
            "MULTILEADER", "OLE2FRAME", "OLEFRAME", "POINT", "POLYLINE (polyface mesh)",
            "POLYLINE (polygon mesh)", "RAY", "REGION", "SECTION", "SHAPE", "SOLID", "SURFACE",
            "TABLE", "TEXT", "TOLERANCE", "TRACE", "UNDERLAY", "VIEWPORT", "WIPEOUT", "XLINE",
            "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "PDFUNDERLAY", "DWFUNDERLAY",
            "DGNUNDERLAY"};
        if (type == "VERTEX" || type == "ATTRIB") return;  // parts of entities, not entities
        std::string name;
        bool known = false;
        for (const std::string_view k : kKnown) known = known || type == k;
        if (known) {
            name.assign(type);
        } else {
            // Characters outside the visible ASCII range, the space included, turn into '?': "MY
            // TYPE" is listed as "MY?TYPE". A clipped name therefore can't equal the lumped entry
            // "of other types", which holds spaces.
            for (const char c : type.substr(0, 24)) name += (c >= 0x21 && c < 0x7F) ? c : '?';
            if (name.empty()) name = "?";
            // A name already listed goes on being counted under itself. The first four new unknown
            // names get an entry each; from the fifth on, new ones share a single entry.
            if (!not_imported_.contains(name)) {
                if (unknown_names_ >= kMaxUnknownTypes) {
                    name = "of other types";
                } else {
                    ++unknown_names_;
                }
            }
        }
        ++not_imported_[name];
    }

    void summarise() {
        d_.note_not_imported(not_imported_);
        if (d_.paper_space_entities > 0) {
            d_.add_warning("DXF entities left in paper space: " +
                           std::to_string(d_.paper_space_entities) + ".");
        }
    }

    // A required real: a bad value marks the entity invalid and leaves the field.
    bool real(std::string_view value, float& field) {
        // The rest of a bad entity is still read, and its end method drops it. Callers that append
        // to a list use the result to skip the append.
        if (parse_float_exact(value, field)) return true;
        invalid_ = true;
        return false;
    }
    // An optional real: a bad value is ignored.
    static void optional_real(std::string_view value, float& field) {
        parse_float_exact(value, field);
    }
    // The text is read as a float and then widened, so a double field holds float precision, and a
    // value such as 1e39, beyond float range, is ignored like any other bad text.
    static void optional_real(std::string_view value, double& field) {
        float v = 0.0f;
        if (parse_float_exact(value, v)) field = v;
    }
    static void optional_int(std::string_view value, std::int32_t& field) {
        parse_int_exact(value, field);
    }

    // The feed methods only store values, and anything that depends on several of them waits for
    // end_entity. Order matters just for lists, where the first coordinate's code opens an item
    // and the later codes complete the last one opened.
    void feed(int code, std::string_view value) {
        switch (kind_) {
            case Kind::Line: feed_line(code, value); break;
            case Kind::Arc:
            case Kind::Circle: feed_arc(code, value); break;
            case Kind::LwPolyline: feed_lw(code, value); break;
            case Kind::PolylineHeader: feed_polyline(code, value); break;
            case Kind::Vertex: feed_vertex(code, value); break;
            case Kind::Ellipse: feed_ellipse(code, value); break;
            case Kind::Spline: feed_spline(code, value); break;
            case Kind::Insert: feed_insert(code, value); break;
            case Kind::Block: feed_block(code, value); break;
            case Kind::None: break;
        }
    }

    // ---- entity data --------------------------------------------------------------------
    struct LineData {
        Vec3 start, end;
        // Set as soon as a coordinate's code appears, even with a bad number; end_line tests
        // invalid_ as well, so such a line is still dropped.
        bool has_start = false, has_end = false;
    } line_;
    struct ArcData {
        Vec3 centre;
        // Angles are in degrees. The radius starts at 0, which end_arc refuses, so an arc that
        // states no radius yields nothing.
        float radius = 0.0f, start = 0.0f, end = 0.0f;
        Vec3d extrusion{0.0, 0.0, 1.0};
    } arc_;
    struct LwData {
        // points, bulges and own_z run in parallel, one item each per vertex. feed_lw adds to and
        // removes from all three together; a change to one alone would shift the bulges and
        // heights onto other vertices.
        std::vector<Vec3> points;
        std::vector<float> bulges;
        std::vector<std::uint8_t> own_z;
        std::int32_t flags = 0;
        // True after a vertex with a bad x or y, until the next good x: the codes that follow
        // still belong to the discarded vertex.
        bool skipping = false;
        double elevation = 0.0;
        Vec3d extrusion{0.0, 0.0, 1.0};
    } lw_;
    struct PolylineData {
        // Paper flag and layer are copied from the header when it ends, because the reader's own
        // fields are reset at each marker and describe a vertex by the time the polyline is built.
        bool paper = false;
        std::int32_t flags = 0;
        float elevation = 0.0f;
        std::uint32_t layer = 0;
        std::vector<Vec3> points;
        std::vector<float> bulges;
        Vec3d extrusion{0.0, 0.0, 1.0};
    } polyline_;
    struct VertexData {
        Vec3 position;
        bool present = false;
        float bulge = 0.0f;
        std::int32_t flags = 0;
    } vertex_;
    struct EllipseData {
        Vec3 centre, major;
        Vec3 normal{0.0f, 0.0f, 1.0f};
        // The angles are parameters in radians, and the defaults give a full turn, so an entity
        // without codes 41 and 42 is a whole ellipse.
        float ratio = 1.0f, start = 0.0f, end = kCadTwoPi;
    } ellipse_;
    struct SplineData {
        std::int32_t flags = 0, degree = 0;
        std::vector<Vec3> control, fit;
        std::vector<float> knots, weights;
        Vec3 start_tangent, end_tangent;
    } spline_;
    struct InsertData {
        std::string name;
        Vec3 point;
        // The defaults place one copy at its own size and unturned. The rotation is in degrees
        // until end_insert converts it.
        float sx = 1.0f, sy = 1.0f, sz = 1.0f, rotation = 0.0f;
        std::int32_t columns = 1, rows = 1;
        float column_spacing = 0.0f, row_spacing = 0.0f;
        Vec3d extrusion{0.0, 0.0, 1.0};
    } insert_;
    struct BlockData {
        std::string name;
        bool named = false;
        Vec3 base;
    } block_data_;

    // True means the code was one of the three components, even when its number was bad and the
    // default stayed. Callers return at once on true, so these codes do not reach their own
    // switch.
    static bool extrusion_code(int code, std::string_view value, Vec3d& extrusion) {
        switch (code) {
            case 210: optional_real(value, extrusion.x); return true;
            case 220: optional_real(value, extrusion.y); return true;
            case 230: optional_real(value, extrusion.z); return true;
            default: return false;
        }
    }

    void feed_line(int code, std::string_view value) {
        switch (code) {
            case 10: line_.has_start = true; real(value, line_.start.x); break;
            case 20: line_.has_start = true; real(value, line_.start.y); break;
            case 30: real(value, line_.start.z); break;
            case 11: line_.has_end = true; real(value, line_.end.x); break;
            case 21: line_.has_end = true; real(value, line_.end.y); break;
            case 31: line_.has_end = true; real(value, line_.end.z); break;
            default: break;
        }
    }

    void feed_arc(int code, std::string_view value) {
        if (extrusion_code(code, value, arc_.extrusion)) return;
        switch (code) {
            case 10: real(value, arc_.centre.x); break;
            case 20: real(value, arc_.centre.y); break;
            case 30: real(value, arc_.centre.z); break;
            // The parse stands first in the expression so that it always runs; with the operands
            // swapped, an earlier bad radius would skip reading this one. A later good radius does
            // not clear the flag, just as invalid_ stays set.
            case 40: bad_radius_ = !real(value, arc_.radius) || bad_radius_; break;
            case 50: real(value, arc_.start); break;
            case 51: real(value, arc_.end); break;
            default: break;
        }
    }

    // Bad numbers are dealt with vertex by vertex: one costs its own vertex or field, not the
    // whole polyline. invalid_ is not touched here, which is why end_lw does not test it.
    void feed_lw(int code, std::string_view value) {
        if (extrusion_code(code, value, lw_.extrusion)) return;
        switch (code) {
            case 70: optional_int(value, lw_.flags); break;
            case 38: optional_real(value, lw_.elevation); break;
            case 10: {
                float x = 0.0f;
                if (parse_float_exact(value, x)) {
                    lw_.points.push_back({x, 0.0f, 0.0f});
                    lw_.bulges.push_back(0.0f);
                    lw_.own_z.push_back(0);
                    lw_.skipping = false;
                } else {
                    // Without this the y, z and bulge that follow a bad x would overwrite those of
                    // the previous vertex.
                    lw_.skipping = true;
                }
                break;
            }
            case 20: {
                if (lw_.skipping || lw_.points.empty()) break;
                float y = 0.0f;
                if (parse_float_exact(value, y)) {
                    lw_.points.back().y = y;
                } else {
                    // The vertex was added when its x arrived, so a bad y has to take it back from
                    // all three lists.
                    lw_.points.pop_back();
                    lw_.bulges.pop_back();
                    lw_.own_z.pop_back();
                    lw_.skipping = true;
                }
                break;
            }
            case 30:
                if (!lw_.skipping && !lw_.points.empty() &&
                    parse_float_exact(value, lw_.points.back().z)) {
                    // Marks a height of the vertex's own, which end_lw then leaves alone when it
                    // fills in the common elevation.
                    lw_.own_z.back() = 1;
                }
                break;
            case 42:
                if (!lw_.skipping && !lw_.points.empty()) optional_real(value, lw_.bulges.back());
                break;
            default: break;
        }
    }

    void feed_polyline(int code, std::string_view value) {
        if (extrusion_code(code, value, polyline_.extrusion)) return;
        if (code == 70) optional_int(value, polyline_.flags);
        if (code == 30) optional_real(value, polyline_.elevation);
    }

    void feed_vertex(int code, std::string_view value) {
        switch (code) {
            case 10: vertex_.present = true; real(value, vertex_.position.x); break;
            case 20: real(value, vertex_.position.y); break;
            case 30: real(value, vertex_.position.z); break;
            case 42: optional_real(value, vertex_.bulge); break;
            case 70: optional_int(value, vertex_.flags); break;
            default: break;
        }
    }

    // Centre, major axis and ratio need good numbers in the plane; a bad z, angle or normal
    // component falls back to its default and the ellipse is kept.
    void feed_ellipse(int code, std::string_view value) {
        switch (code) {
            case 10: real(value, ellipse_.centre.x); break;
            case 20: real(value, ellipse_.centre.y); break;
            case 30: optional_real(value, ellipse_.centre.z); break;
            case 11: real(value, ellipse_.major.x); break;
            case 21: real(value, ellipse_.major.y); break;
            case 31: optional_real(value, ellipse_.major.z); break;
            case 40: real(value, ellipse_.ratio); break;
            case 41: optional_real(value, ellipse_.start); break;
            case 42: optional_real(value, ellipse_.end); break;
            case 210: optional_real(value, ellipse_.normal.x); break;
            case 220: optional_real(value, ellipse_.normal.y); break;
            case 230: optional_real(value, ellipse_.normal.z); break;
            default: break;
        }
    }

    void feed_spline(int code, std::string_view value) {
        SplineData& s = spline_;
        float v = 0.0f;
        switch (code) {
            case 70: optional_int(value, s.flags); break;
            case 71: optional_int(value, s.degree); break;
            case 10:
                // A bad number adds no item, so the lists may fall out of step, but invalid_ is
                // then set and end_spline returns before it uses them.
                if (real(value, v)) s.control.push_back({v, 0.0f, 0.0f});
                break;
            case 20:
                // The number is read before the emptiness test, so a bad one marks the spline
                // invalid even when no point is open to receive it.
                if (real(value, v) && !s.control.empty()) s.control.back().y = v;
                break;
            case 30:
                if (real(value, v) && !s.control.empty()) s.control.back().z = v;
                break;
            case 11:
                if (real(value, v)) s.fit.push_back({v, 0.0f, 0.0f});
                break;
            case 21:
                if (real(value, v) && !s.fit.empty()) s.fit.back().y = v;
                break;
            case 31:
                if (real(value, v) && !s.fit.empty()) s.fit.back().z = v;
                break;
            case 40:
                if (real(value, v)) s.knots.push_back(v);
                break;
            case 41:
                if (real(value, v)) s.weights.push_back(v);
                break;
            case 12: optional_real(value, s.start_tangent.x); break;
            case 22: optional_real(value, s.start_tangent.y); break;
            case 32: optional_real(value, s.start_tangent.z); break;
            case 13: optional_real(value, s.end_tangent.x); break;
            case 23: optional_real(value, s.end_tangent.y); break;
            case 33: optional_real(value, s.end_tangent.z); break;
            default: break;
        }
    }

    void feed_insert(int code, std::string_view value) {
        if (extrusion_code(code, value, insert_.extrusion)) return;
        switch (code) {
            case 2: insert_.name.assign(value); break;
            case 10: real(value, insert_.point.x); break;
            case 20: real(value, insert_.point.y); break;
            case 30: real(value, insert_.point.z); break;
            case 41: real(value, insert_.sx); break;
            case 42: real(value, insert_.sy); break;
            case 43: real(value, insert_.sz); break;
            case 50: real(value, insert_.rotation); break;
            case 70: optional_int(value, insert_.columns); break;
            case 71: optional_int(value, insert_.rows); break;
            case 44: optional_real(value, insert_.column_spacing); break;
            case 45: optional_real(value, insert_.row_spacing); break;
            default: break;
        }
    }

    void feed_block(int code, std::string_view value) {
        switch (code) {
            case 2:
                // The first code 2 decides the name, even an empty one; a repeat is ignored.
                if (!block_data_.named) {
                    block_data_.name.assign(value);
                    block_data_.named = true;
                }
                break;
            case 10: optional_real(value, block_data_.base.x); break;
            case 20: optional_real(value, block_data_.base.y); break;
            case 30: optional_real(value, block_data_.base.z); break;
            default: break;
        }
    }

    // ---- ending entities ----------------------------------------------------------------
    // Model space only: an entity of the ENTITIES section drawn in paper space is counted.
    void emit(CadPolyline&& polyline, bool paper) {
        // An open block comes first, and inside one the paper flag has no effect. With no open
        // block and outside ENTITIES, the polyline is dropped; this is how the content of an
        // ignored block definition disappears.
        if (block_ >= 0) {
            d_.block_at(block_).polylines.push_back(std::move(polyline));
        } else if (section_ == Section::Entities) {
            if (paper) {
                ++d_.paper_space_entities;
                return;
            }
            d_.polylines.push_back(std::move(polyline));
        }
    }
    // For entities that end while paper_ is still theirs. end_polyline passes the header's saved
    // flag instead.
    void emit(CadPolyline&& polyline) { emit(std::move(polyline), paper_); }

    static void map_points(std::vector<Vec3>& points, const OcsFrame& frame) {
        if (frame.identity) return;
        for (Vec3& p : points) p = frame.apply(p);
    }

    // Vertices with the bulge arcs of every segment (the closing one too when closed).
    static std::vector<Vec3> bulged_points(const std::vector<Vec3>& vertices,
                                           const std::vector<float>& bulges, bool closed,
                                           bool with_bulges) {
        std::vector<Vec3> points;
        points.reserve(vertices.size());
        const std::size_t n = vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A segment's end is not added with the segment but by the next turn of the loop.
            // bulges[i] shapes the segment that leaves vertex i: with three vertices, closed, the
            // pairs are 0-1, 1-2 and 2-0, and when open the last bulge goes unused.
            points.push_back(vertices[i]);
            if (!with_bulges) continue;
            if (i + 1 < n) {
                append_bulge_arc(points, vertices[i], vertices[i + 1], bulges[i]);
            } else if (closed) {
                append_bulge_arc(points, vertices[i], vertices[0], bulges[i]);
            }
        }
        return points;
    }

    void end_entity() {
        switch (kind_) {
            case Kind::Line: end_line(); break;
            case Kind::Arc:
            case Kind::Circle: end_arc(); break;
            case Kind::LwPolyline: end_lw(); break;
            case Kind::PolylineHeader:
                // The header draws nothing itself. Its layer and paper flag are saved now, ahead
                // of the reset in handle_marker, for end_polyline to use after the vertices.
                polyline_.layer = layer_;
                polyline_.paper = paper_;
                break;
            case Kind::Vertex: end_vertex(); break;
            case Kind::Ellipse: end_ellipse(); break;
            case Kind::Spline: end_spline(); break;
            case Kind::Insert: end_insert(); break;
            case Kind::Block: end_block(); break;
            case Kind::None: break;
        }
    }

    void end_line() {
        if (invalid_ || !line_.has_start || !line_.has_end) return;
        CadPolyline p;
        p.points = {line_.start, line_.end};
        p.layer = layer_;
        emit(std::move(p));
    }

    void end_arc() {
        if (invalid_ || !(arc_.radius > 1e-6f)) return;
        const bool circle = kind_ == Kind::Circle;
        // Reducing the angle to within one turn before the conversion keeps float precision for
        // large values: 725 degrees becomes 5. The sign survives, so -90 stays -90.
        const float a = std::fmod(arc_.start, 360.0f) * kCadDegreesToRadians;
        float sweep = kCadTwoPi;
        if (!circle) {
            // The sweep runs counter-clockwise and ends up above 0 and at most 360. From 350 to 10
            // the difference is -340, which becomes 20; from 0 to 360 the remainder is 0, which
            // becomes a full turn, as do equal angles.
            float s = std::fmod(arc_.end - arc_.start, 360.0f);
            if (s <= 0.0f) s += 360.0f;
            sweep = s * kCadDegreesToRadians;
        }
        const Vec3 c = arc_.centre;
        const float r = arc_.radius;
        CadPolyline p;
        p.points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
        append_arc_points(p.points, c, r, a, sweep);
        // A circle gets no end point, since its closed flag joins the last point to the first and
        // a repeated one would add a segment of no length.
        if (!circle) {
            const float b = a + sweep;
            p.points.push_back({c.x + r * std::cos(b), c.y + r * std::sin(b), c.z});
        }
        // The arc is worked out in its own plane, with centre and angles as the entity gives them,
        // and the finished points are then mapped to world axes. Mapping the centre first would
        // place the arc wrongly.
        map_points(p.points, OcsFrame::from_normal(arc_.extrusion));
        p.closed = circle ? 1 : 0;
        p.layer = layer_;
        emit(std::move(p));
    }

    void end_lw() {
        if (lw_.points.size() < 2) return;
        const bool closed = (lw_.flags & 1) != 0;
        const auto elevation = static_cast<float>(lw_.elevation);
        // Filled in at the end because the elevation is an entity-wide value that need not precede
        // the vertices.
        for (std::size_t i = 0; i < lw_.points.size(); ++i) {
            if (!lw_.own_z[i]) lw_.points[i].z = elevation;
        }
        CadPolyline p;
        p.points = bulged_points(lw_.points, lw_.bulges, closed, true);
        map_points(p.points, OcsFrame::from_normal(lw_.extrusion));
        p.closed = closed ? 1 : 0;
        p.layer = layer_;
        emit(std::move(p));
    }

    void end_vertex() {
        if (!polyline_active_ || !vertex_.present || invalid_) return;
        // In the DXF format bit 16 marks a spline frame's control point and bit 128 a polyface
        // mesh vertex; neither lies on the drawn line.
        if ((vertex_.flags & (16 | 128)) != 0) return;
        Vec3 v = vertex_.position;
        // Without bit 8 the polyline is planar, and the header's elevation replaces whatever z the
        // vertex carried. A 3-D polyline keeps each vertex's own z.
        if ((polyline_.flags & 8) == 0) v.z = polyline_.elevation;
        polyline_.points.push_back(v);
        polyline_.bulges.push_back(vertex_.bulge);
    }

    // Called for SEQEND, for other markers and at the end of the input, so it may run with nothing
    // open; the active flag makes those calls do nothing. The pending vertex must have gone
    // through end_entity first, as both callers arrange.
    void end_polyline() {
        if (!polyline_active_) return;
        polyline_active_ = false;
        // The points are moved out and the member is replaced by a fresh one, so every return
        // below leaves the reader ready for the next polyline.
        PolylineData data = std::move(polyline_);
        polyline_ = PolylineData{};
        if ((data.flags & 64) != 0) {
            count_not_imported("POLYLINE (polyface mesh)");
            return;
        }
        if ((data.flags & 16) != 0) {
            count_not_imported("POLYLINE (polygon mesh)");
            return;
        }
        if (data.points.size() < 2) return;
        const bool closed = (data.flags & 1) != 0;
        const bool three_d = (data.flags & 8) != 0;
        CadPolyline p;
        // Bulges and the extrusion frame apply to planar polylines alone; the vertices of a 3-D
        // one are joined by straight segments and taken as world coordinates.
        p.points = bulged_points(data.points, data.bulges, closed, !three_d);
        if (!three_d) map_points(p.points, OcsFrame::from_normal(data.extrusion));
        p.closed = closed ? 1 : 0;
        p.layer = data.layer;
        emit(std::move(p), data.paper);
    }

    void end_ellipse() {
        CadPolyline p;
        // The invalid test comes first, so an ellipse with a bad number is not tessellated. The
        // normal goes into the call, and no map_points step follows as it does for arcs.
        if (invalid_ || !tessellate_ellipse(ellipse_.centre, ellipse_.major, ellipse_.normal,
                                            ellipse_.ratio, ellipse_.start, ellipse_.end, layer_,
                                            p)) {
            d_.add_warning(
                "DXF ELLIPSE is degenerate (zero axis or a ratio outside 0..1); skipped.");
            return;
        }
        emit(std::move(p));
    }

    void end_spline() {
        if (invalid_) return;
        // Taken out of the member so that the lists can be moved on to the tessellator and not
        // copied. When it returns false, nothing is emitted.
        SplineData s = std::move(spline_);
        spline_ = SplineData{};
        CadPolyline p;
        if (tessellate_cad_spline(d_, s.flags, s.degree, std::move(s.control), std::move(s.fit),
                                  std::move(s.knots), std::move(s.weights), layer_, p,
                                  s.start_tangent, s.end_tangent)) {
            emit(std::move(p));
        }
    }

    void end_insert() {
        if (invalid_ || insert_.name.empty()) return;
        // A scale of zero, or within 1e-9 of it, is replaced by 1, so the block isn't flattened;
        // negative factors pass through and mirror it, so -1 stays -1.
        auto factor = [](float f) { return std::fabs(f) <= 1e-9f ? 1.0f : f; };
        const OcsFrame frame = OcsFrame::from_normal(insert_.extrusion);
        CadInsert insert = place_cad_insert(
            frame, frame.apply(insert_.point), insert_.rotation * kCadDegreesToRadians,
            {factor(insert_.sx), factor(insert_.sy), factor(insert_.sz)}, insert_.columns,
            insert_.rows, insert_.column_spacing, insert_.row_spacing);
        insert.block_name = std::move(insert_.name);
        // Follows the same routing as emit: the open block first, then ENTITIES with paper space
        // counted and left out, else dropped. A change to one of the two belongs in the other.
        if (block_ >= 0) {
            d_.block_at(block_).inserts.push_back(std::move(insert));
        } else if (section_ == Section::Entities) {
            if (paper_) {
                ++d_.paper_space_entities;
                return;
            }
            d_.inserts.push_back(std::move(insert));
        }
    }

    // Runs at the first marker after BLOCK and opens the definition, so that the entities that
    // follow land in it. With block_ left at -1, as for an unnamed or repeated block, the body is
    // read but not kept.
    void end_block() {
        if (block_data_.name.empty()) {
            block_ = -1;
            return;
        }
        if (d_.find_block(block_data_.name) >= 0) {
            block_ = -1;
            d_.add_warning("DXF defines block \"" + block_data_.name +
                           "\" twice; the second definition was ignored.");
            return;
        }
        CadBlock block;
        block.name = std::move(block_data_.name);
        block.base_point = block_data_.base;
        d_.blocks.push_back(std::move(block));
        // Kept as an index, not a pointer, because adding a later block may reallocate the list.
        block_ = static_cast<std::int32_t>(d_.blocks.size() - 1);
        ++d_.blocks_defined;
    }

    CadDrawing& d_;
    Section section_ = Section::Other;
    bool section_name_pending_ = false;
    // Index into the drawing's blocks of the definition being filled, or -1 when none is open.
    std::int32_t block_ = -1;
    Kind kind_ = Kind::None;
    std::uint32_t layer_ = 0;
    // A required number of the current entity failed to parse; reset at each marker.
    bool invalid_ = false;
    bool bad_radius_ = false;  // the invalid number was an arc's or circle's radius
    // The last name given by code 9, held until the next one or until $INSUNITS is read.
    std::string header_variable_;
    bool polyline_active_ = false;
    bool paper_ = false;  // group code 67 = 1: the entity is drawn in paper space
    std::map<std::string, std::uint64_t> not_imported_;
    std::size_t unknown_names_ = 0;
    static constexpr std::size_t kMaxUnknownTypes = 4;
};

}  // namespace

// Reports no failure of its own: warnings and counts go into `drawing`, and an input without
// usable pairs leaves it without geometry.
void read_dxf_drawing(std::istream& in, CadDrawing& drawing) {
    DxfReader reader(drawing);
    reader.run(in);
}

// False means refused, with the reason in report->error when a report is given. Refusals before
// the file is open leave `mesh` as the caller had it; after that it has been replaced.
bool import_dxf(const std::string& path, Mesh& mesh, Document* document, DxfImportReport* report) {
    const auto refuse = [&](std::string text) {
        if (report != nullptr) report->error = std::move(text);
        return false;
    };
    // A zero byte would end the path early in the system calls and so open a different file from
    // the one named.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return refuse("the path is empty or holds a zero byte");
    }
    // With an error code the status query doesn't throw; a failed query yields a status that the
    // checks below refuse.
    std::error_code ec;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(path), ec);
    if (!std::filesystem::exists(status)) return refuse("the file does not exist");
    if (!std::filesystem::is_regular_file(status)) return refuse("it is not a regular file");
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in.is_open()) return refuse("the file cannot be opened");
    mesh = Mesh();
    CadDrawing drawing;
    // A binary DXF opens with this sentinel; its group codes and values are binary numbers,
    // which the pairs of lines below would read as garbage.
    constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
    char head[kBinarySentinel.size()] = {};
    in.read(head, static_cast<std::streamsize>(sizeof head));
    // Only the bytes really read are compared, so a file shorter than the sentinel cannot match.
    const bool binary = std::string_view(head, static_cast<std::size_t>(in.gcount())) == kBinarySentinel;
    // A file shorter than the sentinel leaves the stream in a failed state, in which the seek
    // would not work; clearing it first lets short text files be read from their start.
    in.clear();
    in.seekg(0);
    if (binary) {
        if (report != nullptr) {
            report->error.clear();
            // Filled from the still empty drawing, so a report used before does not keep old
            // figures. The refusal comes last because it writes the error text that was just
            // cleared.
            fill_cad_import_report(drawing, *report);
        }
        return refuse("the file is a binary DXF, which is not read (only ASCII DXF)");
    }
    read_dxf_drawing(in, drawing);
    const bool ok = build_cad_drawing(drawing, mesh, document);
    // The report is filled whether or not the build succeeded, so counts and warnings are there to
    // explain a refusal too.
    if (report != nullptr) {
        report->error.clear();
        fill_cad_import_report(drawing, *report);
    }
    if (!ok) {
        // A refusal of the build (a budget) is the reason; else what the drawing lacked.
        if (!drawing.refusal.empty()) return refuse(drawing.refusal);
        return refuse(empty_drawing_reason(drawing));
    }
    return true;
}

}  // namespace zelkor
