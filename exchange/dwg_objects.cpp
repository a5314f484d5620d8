// DWG object headers, common data, handles, table entries and entity decoders.
#include "exchange/dwg_objects.h"

#include <algorithm>
#include <cmath>

#include "exchange/cad_spline.h"
#include "exchange/cad_tessellate.h"

namespace zelkor {

namespace {

// Arcs and lightweight polylines are built flat in the entity's own plane and pass through here
// last. With an identity frame the points are left untouched, which saves the work and keeps their
// exact float values.
void map_points(std::vector<Vec3>& points, const OcsFrame& frame) {
    if (frame.identity) return;
    for (Vec3& p : points) p = frame.apply(p);
}

}  // namespace

// On success the reader stands just past the extended data, where read_object_common or
// read_entity_common must carry on. The reader is bounded by the record's own end, so a damaged
// field runs into that limit instead of reading the next object. On failure the record may be
// partly filled and is not to be decoded.
bool read_object_header(std::string_view data, std::int64_t offset, std::int32_t release,
                        DwgObjectRecord& record) {
    record = DwgObjectRecord{};
    record.bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    record.size = data.size();
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= data.size()) return false;
    std::size_t at = static_cast<std::size_t>(offset);
    std::uint64_t size = 0;
    // The cap on the size comes before any arithmetic with it, so the multiplication by 8 further
    // down cannot overflow.
    if (!read_modular_short(record.bytes, data.size(), at, size) || size > kDwgMaxSectionBytes) {
        return false;
    }
    // Taken before the handle bit count of 2010 and later. It serves as the base for handle stream
    // offsets only up to 2007, where no such count is stored.
    record.data_start = at;
    std::uint64_t handle_bits = 0;
    if (release >= 2010 && !read_modular_char(record.bytes, data.size(), at, handle_bits)) {
        return false;
    }
    if (size > data.size() - at) return false;
    // The size counts from the current position, after the size field and, from 2010, the handle
    // bit count. With at = 100 and size = 20 the record ends at bit 960.
    record.end_bit = 8 * (std::uint64_t(at) + size);
    record.reader = DwgBitReader(record.bytes, data.size(), std::uint64_t(at) * 8, record.end_bit);
    DwgBitReader& r = record.reader;
    if (release >= 2010) {
        // From 2010 a two-bit selector gives the width of the type code. Selector 0 is one byte as
        // it stands, 1 is one byte raised by 0x1F0, so that a byte of 5 means type 501, and
        // otherwise a full short follows.
        switch (r.read_bits2()) {
            case 0: record.type = r.read_raw_char(); break;
            case 1: record.type = r.read_raw_char() + 0x1F0; break;
            default: record.type = r.read_raw_short(); break;
        }
    } else {
        record.type = r.read_bitshort();
    }
    if (release >= 2000 && release <= 2007) {
        // The stored value is an offset in bits from the start of the data. Up to R14 the same
        // value comes later in the record, so the two common readers pick it up there.
        record.handle_stream_bit = 8 * record.data_start + r.read_raw_long();
    } else if (release >= 2010) {
        const std::uint64_t start_bit = std::uint64_t(at) * 8;
        // Here the handle stream is measured back from the end: with end_bit 960 and 64 handle
        // bits it starts at bit 896. A count larger than the record is refused first, since the
        // unsigned subtraction would wrap.
        if (handle_bits > record.end_bit - start_bit) return false;
        record.handle_stream_bit = record.end_bit - handle_bits;
    }
    record.handle = r.read_handle().value;
    // Extended data is a list of groups, each a byte count, a handle and that many bytes, ended by
    // a count of 0. Nothing is kept, but it has to be stepped over because the common data follows
    // directly. The cap bounds the work on damaged data.
    for (std::uint32_t item = 0; item < kDwgMaxExtendedData; ++item) {
        const std::uint16_t n = r.read_bitshort();
        if (n == 0 || !r.ok) break;
        r.read_handle();
        r.skip_bits(std::uint64_t(n) * 8);
    }
    return r.ok;
}

// For records that have no entity mode, such as table entries. It must run after
// read_object_header and before the entry's own fields; up to R14 it is also what sets
// handle_stream_bit.
void read_object_common(DwgObjectRecord& record, std::int32_t release) {
    DwgBitReader& r = record.reader;
    if (release <= 14) record.handle_stream_bit = 8 * record.data_start + r.read_raw_long();
    record.reactor_count = r.read_bitlong();
    if (release >= 2004) record.xdic_missing = r.read_bit() != 0;
    // The value is not used, but fields are packed without alignment, so leaving out a single bit
    // would shift every later read.
    if (release >= 2013) r.read_bit();
}

// Keeps what read_entity_handles needs to know about which handles are present, and reads the rest
// only to move forward. Fields have variable lengths and differ by release, so both the order and
// the release tests must match the format exactly.
void read_entity_common(DwgObjectRecord& record, std::int32_t release) {
    DwgBitReader& r = record.reader;
    if (r.read_bit() != 0) {
        std::uint64_t size = r.read_raw_long();
        if (release >= 2010) size |= std::uint64_t(r.read_raw_long()) << 32;
        // The optional byte block is checked by dividing the room left, not by multiplying the
        // size, because a 64-bit size times 8 could overflow. A block that does not fit puts the
        // reader at its end in the failed state, so the decoders refuse the entity.
        if (size > r.remaining() / 8) {
            r.ok = false;
            r.position = r.end;
        } else {
            r.skip_bits(size * 8);
        }
    }
    if (release <= 14) {
        record.handle_stream_bit = 8 * record.data_start + r.read_raw_long();
        record.entity_mode = r.read_bits2();
        record.reactor_count = r.read_bitshort();
        // Up to R14 a single bit says whether the linetype is a handle. It is translated into the
        // two-bit form of later releases, where 3 means that a handle is stored, so
        // read_entity_handles needs one test for both.
        record.ltype_flags = r.read_bit() == 0 ? 3 : 0;
        record.no_links = r.read_bit() != 0;
        r.read_bitshort();
        r.read_bitdouble();
        r.read_bitshort();
        return;
    }
    record.entity_mode = r.read_bits2();
    record.reactor_count = r.read_bitlong();
    if (release >= 2004) record.xdic_missing = r.read_bit() != 0;
    if (release >= 2013) r.read_bit();
    if (release == 2000) record.no_links = r.read_bit() != 0;
    if (release == 2000) {
        r.read_bitshort();
    } else {
        // Colour flags and index. A transparency follows when 0x2000 is set. A colour from a
        // colour book (0x4000) is a handle in the handle stream, followed here by its colour
        // name (0x0100) and book name (0x0200) and no RGB value; any other true colour
        // (0x8000) is an RGB value.
        const std::uint16_t colour = r.read_bitshort();
        if ((colour & 0x2000) != 0) r.read_bitlong();
        if ((colour & 0x4000) != 0) {
            record.has_color_book = true;
            if ((colour & 0x0100) != 0) r.read_text();
            if ((colour & 0x0200) != 0) r.read_text();
        } else if ((colour & 0x8000) != 0) {
            r.read_bitlong();
        }
    }
    r.read_bitdouble();
    // Of the values these two-bit fields can take, only 3 matters later: it tells
    // read_entity_handles that one more handle has to be consumed. The material flags below work
    // the same way.
    record.ltype_flags = r.read_bits2();
    record.plotstyle_flags = r.read_bits2();
    if (release >= 2007) {
        record.material_flags = r.read_bits2();
        r.read_raw_char();
    }
    if (release >= 2010) {
        for (bool& flag : record.visual_style_flags) flag = r.read_bit() != 0;
    }
    r.read_bitshort();
    // The last common field. The reader now stands on the entity's own data, which is where the
    // decode functions expect it.
    r.read_raw_char();
}

// Reads through a second reader over the handle stream, so the record's data reader does not move.
// Handles carry no labels: each is known only by its place, and one skipped or read in excess
// would turn the layer into some other object. On return `h` stands after the common handles,
// ready for those specific to the entity type. A false result means the stream ran out and the
// outputs are not to be relied on.
bool read_entity_handles(const DwgObjectRecord& record, std::int32_t release, std::uint64_t& owner,
                         std::uint64_t& layer, DwgBitReader& h) {
    h = DwgBitReader(record.bytes, record.size, record.handle_stream_bit, record.end_bit);
    // A stored handle may be relative to the object's own, so owner and layer are resolved against
    // record.handle before they can serve as lookup keys.
    auto next = [&] { return resolve_handle(h.read_handle(), record.handle); };
    // An owner handle is stored only in mode 0. In the other modes 0 is returned and nothing is
    // consumed.
    owner = record.entity_mode == 0 ? next() : 0;
    const std::uint32_t reactors = std::min(record.reactor_count, kDwgMaxReactors);
    for (std::uint32_t i = 0; i < reactors && h.ok; ++i) h.read_handle();
    if (!record.xdic_missing) h.read_handle();
    // The pair of link handles comes before the layer in release 2000, but after the layer and
    // linetype up to R14, so the two tests cannot be merged.
    if (release == 2000 && !record.no_links) {
        h.read_handle();
        h.read_handle();
    }
    if (release >= 2004 && record.has_color_book) h.read_handle();
    layer = next();
    if (record.ltype_flags == 3) h.read_handle();
    if (release <= 14 && !record.no_links) {
        h.read_handle();
        h.read_handle();
    }
    if (release >= 2007 && record.material_flags == 3) h.read_handle();
    if (release >= 2000 && record.plotstyle_flags == 3) h.read_handle();
    if (release >= 2010) {
        for (bool flag : record.visual_style_flags) {
            if (flag) h.read_handle();
        }
    }
    return h.ok;
}

// From 2007 the texts of a record sit in a stream of their own, searched for just ahead of the
// handle stream. handle_stream_bit must therefore be set already. The limit is the smaller of the
// record's end and the end of the data. Older releases return false and leave `strings` untouched.
bool locate_string_stream(const DwgObjectRecord& record, std::int32_t release,
                          DwgBitReader& strings) {
    if (release < 2007) return false;
    const std::uint64_t limit = std::min<std::uint64_t>(record.end_bit, std::uint64_t(record.size) * 8);
    return locate_dwg_string_stream(record.bytes, record.size, record.handle_stream_bit, limit,
                                    strings);
}

// Before 2007 the name is inline and reading it advances the record's reader, so the call has to
// come exactly at the name's place. From 2007 the record's reader stays where it is, and a record
// without a string stream gives an empty name.
std::string read_entry_name(DwgObjectRecord& record, std::int32_t release, DwgBitReader& strings,
                            bool has_strings) {
    if (release < 2007) return record.reader.read_text();
    return has_strings ? strings.read_unicode_text() : std::string();
}

// Fixed type codes come first, then the classes the file itself declares, then a numbered fallback
// such as "type 600". Several codes share a label, so a name does not lead back to one type.
std::string dwg_type_name(const DwgClassMap& classes, std::int32_t type) {
    switch (type) {
        case 1: return "TEXT";
        case 2: return "ATTRIB";
        case 3: return "ATTDEF";
        case 27: return "POINT";
        case 28: return "3DFACE";
        case 29:
        case 30: return "POLYLINE (mesh)";
        case 31: return "SOLID";
        case 32: return "TRACE";
        case 33: return "SHAPE";
        case 34: return "VIEWPORT";
        case 35: return "ELLIPSE";
        case 40: return "RAY";
        case 41: return "XLINE";
        case 44: return "MTEXT";
        case 45: return "LEADER";
        case 46: return "TOLERANCE";
        case 47: return "MLINE";
        case 78: return "HATCH";
        default: break;
    }
    if (type >= 20 && type <= 26) return "DIMENSION";
    if (type >= 37 && type <= 39) return "3DSOLID";
    const auto found = classes.find(type);
    if (found != classes.end()) return found->second;
    return "type " + std::to_string(type);
}

bool is_not_imported_type(std::int32_t type) {
    return std::find(std::begin(kNotImportedTypes), std::end(kNotImportedTypes), type) !=
           std::end(kNotImportedTypes);
}

// From 2000 the coordinates are interleaved, x of both ends, then y, then z, because each end
// value is coded against its start value. Older releases store two whole points.
DwgDecode decode_dwg_line(DwgObjectRecord& record, std::int32_t release, DwgEntity& entity) {
    DwgBitReader& r = record.reader;
    Vec3d a;
    Vec3d b;
    if (release >= 2000) {
        const bool z_zero = r.read_bit() != 0;
        a.x = r.read_raw_double();
        // A vertical line with a.x = 5 can store b.x as a short code meaning "same as the
        // default", so a.x has to be read first.
        b.x = r.read_bitdouble_default(a.x);
        a.y = r.read_raw_double();
        b.y = r.read_bitdouble_default(a.y);
        if (!z_zero) {
            a.z = r.read_raw_double();
            b.z = r.read_bitdouble_default(a.z);
        }
    } else {
        a = r.read_3bitdouble();
        b = r.read_3bitdouble();
    }
    // Both values are read and dropped. The end points of a line are already in world coordinates,
    // so unlike an arc it needs no frame; a record cut short here is still refused through r.ok.
    r.read_thickness(release);
    r.read_extrusion(release);
    if (!r.ok || !is_finite3(a) || !is_finite3(b)) return DwgDecode::Unreadable;
    entity.geometry.points = {to_point(a), to_point(b)};
    entity.geometry.closed = 0;
    return DwgDecode::Converted;
}

// The curve is computed in the entity's plane, where the angles are measured, and mapped to world
// space at the end. A circle stores no angles and gets a full turn.
DwgDecode decode_dwg_arc(DwgObjectRecord& record, std::int32_t release, bool circle,
                         DwgEntity& entity) {
    DwgBitReader& r = record.reader;
    const Vec3d centre = r.read_3bitdouble();
    const double radius = r.read_bitdouble();
    r.read_thickness(release);
    Vec3d normal = r.read_extrusion(release);
    double start = 0.0;
    double end = 0.0;
    if (!circle) {
        start = r.read_bitdouble();
        end = r.read_bitdouble();
    }
    // Written as !(radius > 1e-9) so that a NaN radius is refused along with zero and negative
    // ones.
    if (!r.ok || !is_finite3(centre) || !std::isfinite(radius) || !(radius > 1e-9) ||
        !std::isfinite(start) || !std::isfinite(end)) {
        return DwgDecode::Unreadable;
    }
    const OcsFrame frame = OcsFrame::from_normal(normal);
    const float a = std::fmod(static_cast<float>(start), kCadTwoPi);
    float sweep = kCadTwoPi;
    if (!circle) {
        sweep = std::fmod(static_cast<float>(end) - static_cast<float>(start), kCadTwoPi);
        // Arcs run counter-clockwise, so the sweep must be positive. From 330 to 30 degrees the
        // difference is -300, and adding a turn gives 60. Equal angles give 0 and become a full
        // turn.
        if (!(sweep > 0.0f)) sweep += kCadTwoPi;
    }
    const Vec3 c = to_point(centre);
    const auto rad = static_cast<float>(radius);
    CadPolyline& p = entity.geometry;
    p.points.clear();
    p.points.push_back({c.x + rad * std::cos(a), c.y + rad * std::sin(a), c.z});
    append_arc_points(p.points, c, rad, a, sweep);
    // Only an arc gets its end point. On a circle it would repeat the first point, which the
    // closed flag already joins to the last.
    if (!circle) {
        const float b = a + sweep;
        p.points.push_back({c.x + rad * std::cos(b), c.y + rad * std::sin(b), c.z});
    }
    map_points(p.points, frame);
    p.closed = circle ? 1 : 0;
    return DwgDecode::Converted;
}

DwgDecode decode_dwg_lwpolyline(DwgObjectRecord& record, std::int32_t release, DwgEntity& entity) {
    DwgBitReader& r = record.reader;
    // The flags say which optional fields are present, and these follow in the order of the reads
    // below, not in the order of the bits. With 0x210 (closed, with bulges) the point count comes
    // next, then the bulge count, and elevation and normal keep their defaults.
    const std::uint16_t flags = r.read_bitshort();
    if ((flags & 4) != 0) r.read_bitdouble();
    const double elevation = (flags & 8) != 0 ? r.read_bitdouble() : 0.0;
    if ((flags & 2) != 0) r.read_bitdouble();
    Vec3d normal{0.0, 0.0, 1.0};
    if ((flags & 1) != 0) normal = r.read_3bitdouble();
    const std::uint32_t n = r.read_bitlong();
    const std::uint32_t bulge_count = (flags & 16) != 0 ? r.read_bitlong() : 0;
    if (release >= 2010 && (flags & 0x400) != 0) r.read_bitlong();
    if ((flags & 32) != 0) r.read_bitlong();
    if (!r.ok || n > kDwgMaxPolylinePoints || bulge_count > kDwgMaxPolylinePoints) {
        return DwgDecode::Unreadable;
    }
    // Each point takes at least four bits; never reserve more than the data could hold.
    std::vector<Vec3d> points;
    points.reserve(std::min<std::uint64_t>(n, r.remaining() / 4));
    for (std::uint32_t i = 0; i < n && r.ok; ++i) {
        Vec3d p;
        // From 2000 each point after the first is coded against the one before it. points.back()
        // is valid here because the loop stops at the first failed read, so every earlier pass has
        // added a point.
        if (release >= 2000 && i > 0) {
            p.x = r.read_bitdouble_default(points.back().x);
            p.y = r.read_bitdouble_default(points.back().y);
        } else {
            p.x = r.read_raw_double();
            p.y = r.read_raw_double();
        }
        p.z = elevation;
        if (r.ok) points.push_back(p);
    }
    // One bulge per point, 0 meaning a straight segment. Surplus bulges are read and ignored,
    // missing or non-finite ones leave the segment straight.
    std::vector<float> bulges(points.size(), 0.0f);
    for (std::uint32_t i = 0; i < bulge_count && r.ok; ++i) {
        const double b = r.read_bitdouble();
        if (r.ok && i < bulges.size() && std::isfinite(b)) bulges[i] = static_cast<float>(b);
    }
    if (!r.ok || points.size() != n) return DwgDecode::Unreadable;
    const bool closed = (flags & 0x200) != 0;
    CadPolyline& g = entity.geometry;
    g.points.clear();
    g.points.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!is_finite3(points[i])) return DwgDecode::Unreadable;
        g.points.push_back(to_point(points[i]));
    }
    std::vector<Vec3> with_arcs;
    with_arcs.reserve(g.points.size());
    // Each vertex is added once, followed by the arc points towards its successor. The last vertex
    // has a successor, the first one, only when the polyline is closed. A bulge is the tangent of
    // a quarter of the arc's angle, so with bulges 0, 1, 0 on three open points the second segment
    // is a half circle.
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        with_arcs.push_back(g.points[i]);
        if (i + 1 < g.points.size()) {
            append_bulge_arc(with_arcs, g.points[i], g.points[i + 1], bulges[i]);
        } else if (closed) {
            append_bulge_arc(with_arcs, g.points[i], g.points[0], bulges[i]);
        }
    }
    g.points = std::move(with_arcs);
    // Mapping comes after the arcs because bulges are defined in the entity's plane.
    map_points(g.points, OcsFrame::from_normal(normal));
    g.closed = closed ? 1 : 0;
    return g.points.size() >= 2 ? DwgDecode::Converted : DwgDecode::Unreadable;
}

// Centre and major axis are world coordinates, so no frame is applied; the normal goes to the
// tessellator with them. An ellipse it refuses counts as unreadable.
DwgDecode decode_dwg_ellipse(DwgObjectRecord& record, std::int32_t, DwgEntity& entity) {
    DwgBitReader& r = record.reader;
    const Vec3d centre = r.read_3bitdouble();
    const Vec3d major = r.read_3bitdouble();
    const Vec3d normal = r.read_3bitdouble();
    const double ratio = r.read_bitdouble();
    const double start = r.read_bitdouble();
    const double end = r.read_bitdouble();
    if (!r.ok || !is_finite3(centre) || !is_finite3(major) || !is_finite3(normal) ||
        !std::isfinite(ratio)) {
        return DwgDecode::Unreadable;
    }
    if (!tessellate_ellipse(to_point(centre), to_point(major), to_point(normal),
                            static_cast<float>(ratio), static_cast<float>(start),
                            static_cast<float>(end), 0, entity.geometry)) {
        return DwgDecode::Unreadable;
    }
    return DwgDecode::Converted;
}

// Unlike the other decoders this one reads the entity handles itself, because the tessellator
// wants the layer index along with the curve. Unreadable means the record could not be read;
// Dropped means it was read but the tessellator refused the curve.
DwgDecode decode_dwg_spline(DwgObjectRecord& record, std::int32_t release, CadDrawing& drawing,
                            const std::unordered_map<std::uint64_t, std::uint32_t>& layers,
                            DwgEntity& entity) {
    DwgBitReader& r = record.reader;
    std::uint32_t scenario = r.read_bitlong();
    std::uint32_t degree = 0;
    bool degree_read = false;
    // From 2013 the two extra fields can override the scenario: a knot parameter of 15 selects
    // control points, otherwise flag 1 selects fit points, and failing both the stored scenario
    // stands. The degree is the next field in either case, and degree_read keeps it from being
    // consumed twice.
    if (release >= 2013) {
        const std::uint32_t spline_flags = r.read_bitlong();
        const std::uint32_t knot_parameter = r.read_bitlong();
        if (knot_parameter == 15) {
            degree = r.read_bitlong();
            degree_read = true;
            scenario = 1;
        } else if ((spline_flags & 1) != 0) {
            scenario = 2;
        }
    }
    if (!degree_read) degree = r.read_bitlong();
    Vec3d start_tangent;
    Vec3d end_tangent;
    std::uint32_t knot_count = 0;
    std::uint32_t control_count = 0;
    std::uint32_t fit_count = 0;
    bool closed = false;
    bool periodic = false;
    bool weighted = false;
    // Scenario 2 carries fit points and end tangents, scenario 1 knots and control points. The
    // counts of the form not present stay 0, so the loops below read nothing for it.
    if (scenario == 2) {
        r.read_bitdouble();
        start_tangent = r.read_3bitdouble();
        end_tangent = r.read_3bitdouble();
        fit_count = r.read_bitlong();
    } else if (scenario == 1) {
        r.read_bit();
        closed = r.read_bit() != 0;
        periodic = r.read_bit() != 0;
        r.read_bitdouble();
        r.read_bitdouble();
        knot_count = r.read_bitlong();
        control_count = r.read_bitlong();
        weighted = r.read_bit() != 0;
    } else {
        return DwgDecode::Unreadable;
    }
    if (!r.ok || knot_count > kDwgMaxSplineItems || control_count > kDwgMaxSplineItems ||
        fit_count > kDwgMaxSplineItems) {
        return DwgDecode::Unreadable;
    }
    // Each value takes at least two bits: reserve no more than the data could hold.
    const std::uint64_t room = r.remaining() / 2;
    std::vector<float> knots;
    knots.reserve(std::min<std::uint64_t>(knot_count, room));
    for (std::uint32_t i = 0; i < knot_count && r.ok; ++i) {
        knots.push_back(static_cast<float>(r.read_bitdouble()));
    }
    std::vector<Vec3> control;
    std::vector<float> weights;
    control.reserve(std::min<std::uint64_t>(control_count, room));
    weights.reserve(std::min<std::uint64_t>(control_count, room));
    for (std::uint32_t i = 0; i < control_count && r.ok; ++i) {
        control.push_back(to_point(r.read_3bitdouble()));
        // A weight is stored right after its control point, and only in weighted splines. Filling
        // in 1 otherwise keeps both lists the same length.
        weights.push_back(weighted ? static_cast<float>(r.read_bitdouble()) : 1.0f);
    }
    std::vector<Vec3> fit;
    fit.reserve(std::min<std::uint64_t>(fit_count, room));
    for (std::uint32_t i = 0; i < fit_count && r.ok; ++i) fit.push_back(to_point(r.read_3bitdouble()));
    if (!r.ok) return DwgDecode::Unreadable;
    std::uint64_t owner = 0;
    std::uint64_t layer_handle = 0;
    DwgBitReader handles;
    read_entity_handles(record, release, owner, layer_handle, handles);
    entity.owner = owner;
    const auto layer = layers.find(layer_handle);
    // A layer handle that is not in the map falls back to layer index 0, so the curve is kept.
    const std::uint32_t layer_index = layer == layers.end() ? 0 : layer->second;
    // Packed as in the DXF spline flags, 1 for closed and 2 for periodic, so a spline that is both
    // gives 3.
    const std::int32_t flags = 2 * (periodic ? 1 : 0) + (closed ? 1 : 0);
    // The degree is clamped before the cast to a signed type: a damaged value of 4000000000
    // arrives as 1000 and not as a negative number.
    if (!tessellate_cad_spline(drawing, flags, static_cast<std::int32_t>(std::min<std::uint32_t>(degree, 1000)),
                               std::move(control), std::move(fit), std::move(knots),
                               std::move(weights), layer_index, entity.geometry,
                               to_point(start_tangent), to_point(end_tangent))) {
        return DwgDecode::Dropped;
    }
    return DwgDecode::Converted;
}

// Fills in the placement only, as a transform and a grid of columns and rows; which block is
// placed is not set here.
DwgDecode decode_dwg_insert(DwgObjectRecord& record, std::int32_t release, bool multiple,
                            DwgEntity& entity) {
    DwgBitReader& r = record.reader;
    const Vec3d point = r.read_3bitdouble();
    Vec3d scale{1.0, 1.0, 1.0};
    if (release >= 2000) {
        // The selector shortens common scales: 3 stores nothing and leaves all factors at 1, 2
        // stores one factor for all axes, 1 leaves x at 1, and 0 stores x in full with y and z
        // coded against it. A scale of (2, 2, 3) uses 0, with y taking its default from x.
        switch (r.read_bits2()) {
            case 3: break;
            case 1:
                scale.y = r.read_bitdouble_default(1.0);
                scale.z = r.read_bitdouble_default(1.0);
                break;
            case 2: scale.x = scale.y = scale.z = r.read_raw_double(); break;
            default:
                scale.x = r.read_raw_double();
                scale.y = r.read_bitdouble_default(scale.x);
                scale.z = r.read_bitdouble_default(scale.x);
                break;
        }
    } else {
        scale = r.read_3bitdouble();
    }
    const double rotation = r.read_bitdouble();
    Vec3d normal = r.read_3bitdouble();
    const bool has_attributes = r.read_bit() != 0;
    // The count itself is not needed, but in a multiple insert the columns and rows come straight
    // after it.
    if (release >= 2004 && has_attributes) r.read_bitlong();
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    double column_spacing = 0.0;
    double row_spacing = 0.0;
    if (multiple) {
        columns = r.read_bitshort();
        rows = r.read_bitshort();
        column_spacing = r.read_bitdouble();
        row_spacing = r.read_bitdouble();
        if (!std::isfinite(column_spacing) || !std::isfinite(row_spacing)) return DwgDecode::Unreadable;
    }
    if (!r.ok || !is_finite3(point) || !is_finite3(scale) || !std::isfinite(rotation)) {
        return DwgDecode::Unreadable;
    }
    const OcsFrame frame = OcsFrame::from_normal(normal);
    // The insertion point is given in the entity's plane, so it goes through the frame first,
    // while rotation and scale are handed over as stored together with the frame.
    const CadInsert placed = place_cad_insert(
        frame, to_point(frame.apply(point)), static_cast<float>(rotation), to_point(scale),
        columns, rows, static_cast<float>(column_spacing), static_cast<float>(row_spacing));
    entity.is_insert = true;
    entity.transform = placed.transform;
    entity.columns = placed.columns;
    entity.rows = placed.rows;
    entity.column_step = placed.column_step;
    entity.row_step = placed.row_step;
    return DwgDecode::Converted;
}

// Reads only what applies to the whole polyline; the points come from vertex records through
// decode_dwg_vertex. The 3D form stores neither elevation nor normal, so those header fields keep
// the values they had.
DwgDecode decode_dwg_polyline(DwgObjectRecord& record, std::int32_t release, bool three_d,
                              DwgPolylineHeader& header) {
    DwgBitReader& r = record.reader;
    header.is_3d = three_d;
    if (three_d) {
        r.read_raw_char();
        header.closed = (r.read_raw_char() & 1) != 0;
    } else {
        header.closed = (r.read_bitshort() & 1) != 0;
        r.read_bitshort();
        r.read_bitdouble();
        r.read_bitdouble();
        r.read_thickness(release);
        header.elevation = r.read_bitdouble();
        header.normal = r.read_extrusion(release);
    }
    return r.ok ? DwgDecode::Converted : DwgDecode::Unreadable;
}

DwgDecode decode_dwg_vertex(DwgObjectRecord& record, std::int32_t, bool three_d,
                            DwgVertex& vertex) {
    DwgBitReader& r = record.reader;
    vertex.flags = r.read_raw_char();
    vertex.point = r.read_3bitdouble();
    vertex.bulge = 0.0;
    if (!three_d) {
        const double start_width = r.read_bitdouble();
        // A negative start width stands for both widths, and no end width follows. After -2.5 the
        // next value is already the bulge, and reading a width there would lose it.
        if (!(start_width < 0.0)) r.read_bitdouble();
        vertex.bulge = r.read_bitdouble();
    }
    // A bad vertex is reported as Dropped, not Unreadable, which lets the caller tell it from a
    // failed polyline header.
    if (!r.ok || !is_finite3(vertex.point) || !std::isfinite(vertex.bulge)) return DwgDecode::Dropped;
    return DwgDecode::Converted;
}

// Needs read_object_common to have run. There is no result to test: a record that cannot be read
// to the end still yields a header, with the origin as its base point.
void read_dwg_block_header(DwgObjectRecord& record, std::int32_t release, DwgBlockHeader& header) {
    DwgBitReader strings;
    const bool has_strings = locate_string_stream(record, release, strings);
    header.name = read_entry_name(record, release, strings, has_strings);
    DwgBitReader& r = record.reader;
    r.read_bit();
    if (release < 2007) r.read_bitshort();
    r.read_bit();
    r.read_bit();
    r.read_bit();
    const bool external = r.read_bit() != 0;
    const bool overlaid = r.read_bit() != 0;
    if (release >= 2000) r.read_bit();
    // This count exists only for blocks that are neither external nor overlaid, which is why those
    // two flags are kept while the others are discarded. Reading it in the wrong case would shift
    // the base point.
    if (release >= 2004 && !external && !overlaid) r.read_bitlong();
    header.base_point = r.read_3bitdouble();
    if (!r.ok || !is_finite3(header.base_point)) header.base_point = Vec3d{};
}

// Only the name is taken and the rest of the record stays unread. From 2007 the result reflects
// the record's reader and not the string stream, so true may come with an empty name.
bool read_dwg_layer(DwgObjectRecord& record, std::int32_t release, std::string& name) {
    DwgBitReader strings;
    const bool has_strings = locate_string_stream(record, release, strings);
    name = read_entry_name(record, release, strings, has_strings);
    return record.reader.ok;
}

}  // namespace zelkor
