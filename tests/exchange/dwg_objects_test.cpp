// DWG objects: headers and common data of every release, handle and string streams, the entity
// decoders and the table entries.
#include "exchange/dwg_objects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "exchange/dwg_fixtures.h"

namespace zelkor {
namespace {

using namespace dwg_test;

// Round-trip tests: an object is encoded for one DWG release, read back, and its values compared
// with those it was built from. Data goes through a fixed chain, with the header reader filling a
// DwgObjectRecord, the common-data reader continuing on that record, and a decoder then taking the
// type's own fields from it. Where handles are checked, they are read after the decoder. Fields
// lie bit-packed one after another, so a field read too short or too long shows up as wrong values
// in those behind it. Decoders answer Converted, Unreadable or Dropped, and the tests pin which
// bad input gives which answer.
const int kObjectReleases[] = {13, 14, 2000, 2004, 2007, 2010, 2013, 2018};

// Reads the object back up to its entity decoder.
struct Decoded {
    std::string data;
    DwgObjectRecord record;
    // Tells only whether the header was read; the common data read after it is not reflected here.
    bool ok = false;
};

// Pass entity as false for table entries such as block headers and layers, whose common data has
// another layout than that of drawn entities.
Decoded read_back(const ObjectSpec& spec, int release, bool entity = true) {
    Decoded d;
    // Three filler bytes put the object at offset 3, so a header reader that ignored its offset
    // argument would fail here.
    d.data = "pad" + encode_object(spec, release);
    d.ok = read_object_header(d.data, 3, release, d.record);
    if (d.ok) {
        if (entity) {
            read_entity_common(d.record, release);
        } else {
            read_object_common(d.record, release);
        }
    }
    return d;
}

// The tolerance is absolute and applies to each coordinate by itself, so larger coordinates need a
// larger eps.
void expect_dwg_near(Vec3 a, Vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(DwgObjects, HeaderCommonDataAndHandlesOfEveryRelease) {
    for (int release : kObjectReleases) {
        ObjectSpec spec = owned(line(release, 0x2F, {1, 2, 3}, {4, 5, 6}, 0x10), 0x1F);
        spec.reactors = 2;
        spec.colour = 0xC300 | 5;  // a colour-book colour (R2004 and later)
        // Adds one handle behind the common ones. Code 8 is a relative handle that means the
        // object's own handle minus one.
        spec.extra_handles = [](BitWriter& w) { w.handle(8, 0); };
        Decoded d = read_back(spec, release);
        ASSERT_TRUE(d.ok) << release;
        EXPECT_EQ(d.record.type, 19);
        EXPECT_EQ(d.record.handle, 0x2Fu);
        EXPECT_EQ(d.record.entity_mode, 0);
        EXPECT_EQ(d.record.reactor_count, 2u);
        // The same colour value goes into every release, but a colour book may be reported only
        // from R2004 on.
        EXPECT_EQ(d.record.has_color_book, release >= 2004);
        DwgEntity e;
        ASSERT_EQ(decode_dwg_line(d.record, release, e), DwgDecode::Converted) << release;
        expect_dwg_near(e.geometry.points[0], {1, 2, 3});
        expect_dwg_near(e.geometry.points[1], {4, 5, 6});
        std::uint64_t owner = 0;
        std::uint64_t layer = 0;
        DwgBitReader h;
        ASSERT_TRUE(read_entity_handles(d.record, release, owner, layer, h)) << release;
        EXPECT_EQ(owner, 0x1Fu);
        EXPECT_EQ(layer, 0x10u);
        // h must be left on the first handle behind the common ones. Two reactors and, from R2004,
        // a colour-book colour come into play before it, and miscounting them would give another
        // handle. Code 8 on object 0x2F resolves to 0x2F - 1 = 0x2E.
        EXPECT_EQ(resolve_handle(h.read_handle(), d.record.handle), 0x2Eu);
    }
}

// The end points lie behind the colour in the data, so they come out right only if exactly the
// colour's bits were consumed. The layer check does the same for the handle stream.
TEST(DwgObjects, EntityColoursOfEveryKindAreReadPast) {
    struct Case {
        std::uint16_t colour;
        bool book;
    };
    // The high bits combine: 0x8000 adds an RGB value, 0x2000 a transparency, and 0x4000 marks a
    // colour book. So 0xA000 is 0x8000 with 0x2000 and has no book, while 0xE300 is 0xC300 with
    // 0x2000 and has one. In book colours 0x0100 adds the colour name and 0x0200 the book name.
    const Case cases[] = {
        {256, false},             // by layer
        {0x8000 | 3, false},      // true colour: an RGB value
        {0x2000 | 7, false},      // index with a transparency
        {0xA000 | 7, false},      // true colour with a transparency
        {0xC000 | 5, true},       // colour-book colour without names
        {0xC100 | 5, true},       // its colour name only
        {0xC300 | 5, true},       // colour and book names
        {0xE300 | 5, true},       // both names and a transparency
    };
    for (int release : {2004, 2007, 2010, 2013, 2018}) {
        for (const Case& c : cases) {
            ObjectSpec spec = line(release, 0x2F, {1, 2, 3}, {4, 5, 6}, 0x10);
            spec.colour = c.colour;
            Decoded d = read_back(spec, release);
            // The colour is printed in decimal, so a failure for 0xC300 | 5 shows as 49925.
            ASSERT_TRUE(d.ok) << release << " " << c.colour;
            EXPECT_EQ(d.record.has_color_book, c.book) << release << " " << c.colour;
            DwgEntity e;
            ASSERT_EQ(decode_dwg_line(d.record, release, e), DwgDecode::Converted)
                << release << " " << c.colour;
            expect_dwg_near(e.geometry.points[0], {1, 2, 3});
            expect_dwg_near(e.geometry.points[1], {4, 5, 6});
            std::uint64_t owner = 0;
            std::uint64_t layer = 0;
            DwgBitReader h;
            ASSERT_TRUE(read_entity_handles(d.record, release, owner, layer, h));
            EXPECT_EQ(layer, 0x10u) << release << " " << c.colour;
        }
    }
}

TEST(DwgObjects, R2010HandleStreamStartsItsSizeBeforeTheEnd) {
    const std::string data = encode_object(line(2010, 5, {0, 0, 0}, {1, 0, 0}), 2010);
    std::size_t at = 0;
    std::uint64_t size = 0;
    std::uint64_t bits = 0;
    // Both calls move at forward, so afterwards it stands on the first byte that size counts. The
    // handle stream's length in bits comes second and is not part of size.
    ASSERT_TRUE(read_modular_short(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), at, size));
    ASSERT_TRUE(read_modular_char(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), at, bits));
    DwgObjectRecord record;
    ASSERT_TRUE(read_object_header(data, 0, 2010, record));
    // For example, with at 3 and size 20 the object ends at bit 8 * 23 = 184, and a handle stream
    // of 40 bits starts at bit 144.
    EXPECT_EQ(record.end_bit, 8 * (at + size));
    EXPECT_EQ(record.handle_stream_bit, record.end_bit - bits);
    // A handle stream longer than the object is refused.
    std::string longer;
    put_ms(longer, size);
    // One bit more than the whole object holds. The header is rebuilt rather than patched because
    // the larger number may need more bytes in its modular form; the body behind it stays the
    // same.
    put_mc(longer, size * 8 + 1);
    longer += data.substr(at);
    EXPECT_FALSE(read_object_header(longer, 0, 2010, record));
}

TEST(DwgObjects, HeadersOutsideTheDataFail) {
    DwgObjectRecord record;
    const std::string data = encode_object(line(2000, 5, {0, 0, 0}, {1, 0, 0}), 2000);
    EXPECT_FALSE(read_object_header(data, -1, 2000, record));
    EXPECT_FALSE(read_object_header(data, static_cast<std::int64_t>(data.size()), 2000, record));
    // A DWG object is followed by a two-byte checksum, so cutting four bytes takes away some of
    // the object itself.
    EXPECT_FALSE(read_object_header(data.substr(0, data.size() - 4), 0, 2000, record));
    std::string huge;
    // Eight times this size is 0x100000008, which wraps to 8 in 32 bits and would then seem to fit
    // in the 16 bytes below. The bounds check has to hold without that wrap.
    put_ms(huge, 0x20000001);
    huge += std::string(16, '\0');
    EXPECT_FALSE(read_object_header(huge, 0, 2000, record));
}

TEST(DwgObjects, ArcsAndCircles) {
    for (int release : {14, 2018}) {
        DwgEntity circle_entity;
        Decoded c = read_back(circle(release, 7, {1, 1, 0}, 2.0), release);
        ASSERT_EQ(decode_dwg_arc(c.record, release, true, circle_entity), DwgDecode::Converted);
        // One point for every 15 degrees. The first point is not repeated at the end, since closed
        // stands for the last segment.
        EXPECT_EQ(circle_entity.geometry.points.size(), 24u);
        EXPECT_EQ(circle_entity.geometry.closed, 1);
        expect_dwg_near(circle_entity.geometry.points[0], {3, 1, 0});
        DwgEntity sweep;
        const double to_rad = 3.14159265358979323846 / 180.0;
        // The end angle is smaller than the start, so the arc runs through zero: 10 - 350 + 360 =
        // 20 degrees. At no more than 15 degrees a segment that takes two.
        Decoded a = read_back(arc(release, 8, {0, 0, 0}, 1.0, 350 * to_rad, 10 * to_rad), release);
        ASSERT_EQ(decode_dwg_arc(a.record, release, false, sweep), DwgDecode::Converted);
        EXPECT_EQ(sweep.geometry.points.size(), 3u);  // 20 degrees: two segments
        expect_dwg_near(sweep.geometry.points.back(), {std::cos(10 * 0.0174532925f), std::sin(10 * 0.0174532925f), 0}, 1e-4f);
        DwgEntity tiny;
        Decoded t = read_back(circle(release, 9, {0, 0, 0}, 1e-10), release);
        EXPECT_EQ(decode_dwg_arc(t.record, release, true, tiny), DwgDecode::Unreadable);
        DwgEntity mirrored;
        Decoded m = read_back(circle(release, 10, {2, 0, 0}, 1.0, {0, 0, -1}), release);
        ASSERT_EQ(decode_dwg_arc(m.record, release, true, mirrored), DwgDecode::Converted);
        // A normal of -Z turns the object's x axis into world -X. The first point is at 2 + 1 = 3
        // in the object's own system, hence -3 in the world.
        expect_dwg_near(mirrored.geometry.points[0], {-3, 0, 0});
    }
}

TEST(DwgObjects, LightweightPolylines) {
    for (int release : {13, 2000, 2018}) {
        LwOptions o;
        o.closed = true;
        // A bulge belongs to the segment that starts at its vertex, so the third one bends the
        // closing segment. It is the tangent of a quarter of the arc's angle, so 1 means 180
        // degrees, or 12 segments with 11 new points between the corners.
        o.bulges = {0, 0, 1};
        o.elevation = 3.0;
        DwgEntity e;
        Decoded d = read_back(lwpolyline(release, 5, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, o), release);
        ASSERT_EQ(decode_dwg_lwpolyline(d.record, release, e), DwgDecode::Converted);
        EXPECT_EQ(e.geometry.closed, 1);
        // Three corners, then a half circle from (2, 2) back to (0, 0): 12 segments.
        EXPECT_EQ(e.geometry.points.size(), 3u + 11u);
        for (const Vec3& p : e.geometry.points) EXPECT_FLOAT_EQ(p.z, 3.0f);
        LwOptions many;
        // The announced count is written in place of the true one, here far above the two points
        // present. Such a count must end in Unreadable, not in a shortened polyline.
        many.announced = 1000001;
        DwgEntity big;
        Decoded b = read_back(lwpolyline(release, 6, {{0, 0, 0}, {1, 0, 0}}, many), release);
        EXPECT_EQ(decode_dwg_lwpolyline(b.record, release, big), DwgDecode::Unreadable);
        LwOptions lying;
        lying.announced = 1000;
        DwgEntity cut;
        Decoded c = read_back(lwpolyline(release, 7, {{0, 0, 0}, {1, 0, 0}}, lying), release);
        EXPECT_EQ(decode_dwg_lwpolyline(c.record, release, cut), DwgDecode::Unreadable);
    }
}

TEST(DwgObjects, InsertScalesAndExtrusion) {
    for (int release : {14, 2000, 2013}) {
        InsertOptions uniform;
        uniform.scale = {2.5, 2.5, 2.5};
        DwgEntity e;
        Decoded d = read_back(insert(release, 5, 0x21, {1, 2, 3}, uniform), release);
        ASSERT_EQ(decode_dwg_insert(d.record, release, false, e), DwgDecode::Converted);
        EXPECT_TRUE(e.is_insert);
        EXPECT_EQ(e.transform, Mat4::translation({1, 2, 3}) * Mat4::rotation_z(0) * Mat4::scale({2.5f, 2.5f, 2.5f}));
        InsertOptions mirrored;
        mirrored.normal = {0, 0, -1};
        mirrored.scale = {1, 2, 3};
        DwgEntity m;
        Decoded md = read_back(insert(release, 6, 0x21, {1, 0, 0}, mirrored), release);
        ASSERT_EQ(decode_dwg_insert(md.record, release, false, m), DwgDecode::Converted);
        // Scale comes first, then the insertion point, then the mirrored axes. Local (1, 0, 0)
        // becomes 1 * 1 + 1 = 2 along x and -2 in the world; local (0, 1, 0) becomes (1, 2, 0) and
        // then (-1, 2, 0).
        expect_dwg_near(m.transform.transform_point({1, 0, 0}), {-2, 0, 0});
        expect_dwg_near(m.transform.transform_point({0, 1, 0}), {-1, 2, 0});
        InsertOptions grid;
        grid.columns = 3;
        grid.rows = 2;
        grid.column_spacing = 4;
        grid.row_spacing = 5;
        grid.rotation = 1.5707963267948966;
        DwgEntity g;
        Decoded gd = read_back(insert(release, 7, 0x21, {0, 0, 0}, grid), release);
        ASSERT_EQ(decode_dwg_insert(gd.record, release, true, g), DwgDecode::Converted);
        EXPECT_EQ(g.columns, 3u);
        EXPECT_EQ(g.rows, 2u);
        // The steps turn with the insert: after a quarter turn the 4 units between columns point
        // along +Y and the 5 between rows along -X.
        expect_dwg_near(g.column_step, {0, 4, 0});
        expect_dwg_near(g.row_step, {-5, 0, 0});
    }
}

TEST(DwgObjects, VerticesReadEndWidthOnlyForNonNegativeStartWidths) {
    for (int release : {14, 2000}) {
        DwgVertex v;
        // A negative start width stands for both widths and no end width is stored. The bulge
        // comes next, so reading an end width anyway would take the bulge's bits.
        Decoded d = read_back(vertex2d(release, 5, 4, {1, 2, 0}, 0.25, 0, -2.0), release);
        ASSERT_EQ(decode_dwg_vertex(d.record, release, false, v), DwgDecode::Converted);
        EXPECT_EQ(v.bulge, 0.25);
        EXPECT_EQ(v.point.y, 2.0);
        DwgVertex w;
        Decoded e = read_back(vertex2d(release, 6, 4, {1, 2, 0}, 0.5, 0, 1.0), release);
        ASSERT_EQ(decode_dwg_vertex(e.record, release, false, w), DwgDecode::Converted);
        EXPECT_EQ(w.bulge, 0.5);
    }
}

TEST(DwgObjects, EllipsesAndSplines) {
    for (int release : {2000, 2013}) {
        DwgEntity e;
        Decoded d = read_back(ellipse(release, 5, {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.5, 0, 6.283185307179586), release);
        ASSERT_EQ(decode_dwg_ellipse(d.record, release, e), DwgDecode::Converted);
        // A sweep from 0 to a full turn counts as closed.
        EXPECT_EQ(e.geometry.closed, 1);
        DwgEntity flat;
        Decoded f = read_back(ellipse(release, 6, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0.5, 0, 1), release);
        EXPECT_EQ(decode_dwg_ellipse(f.record, release, flat), DwgDecode::Unreadable);
        CadDrawing drawing;
        // Maps a layer's handle to its index in the drawing; the spline on handle 0x10 must come
        // out with index 3.
        std::unordered_map<std::uint64_t, std::uint32_t> layers{{0x10, 3}};
        // A cubic with 4 control points needs 4 + 3 + 1 = 8 knots. Repeating the end knots four
        // times makes the curve end on its last control point, which is checked below.
        ObjectSpec spec = spline_control(release, 7, 3, {0, 0, 0, 0, 1, 1, 1, 1},
                                         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, {1, 2, 2, 1});
        spec.layer = 0x10;
        Decoded s = read_back(spec, release);
        DwgEntity spline;
        ASSERT_EQ(decode_dwg_spline(s.record, release, drawing, layers, spline), DwgDecode::Converted);
        EXPECT_EQ(spline.geometry.layer, 3u);
        EXPECT_EQ(spline.geometry.keep_as_curve, 1);
        expect_dwg_near(spline.geometry.points.back(), {3, 0, 0});
        Decoded fit = read_back(spline_fit(release, 8, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), release);
        DwgEntity through;
        ASSERT_EQ(decode_dwg_spline(fit.record, release, drawing, layers, through), DwgDecode::Converted);
        expect_dwg_near(through.geometry.points[0], {0, 0, 0});
        // The drawing is new for each release and counts across calls: one spline from control
        // points and one from fit points.
        EXPECT_EQ(drawing.splines_imported, 2u);
        // Too many knots is unreadable; a spline the sampler refuses is dropped by it.
        Decoded many = read_back(spline_control(release, 9, 3, std::vector<double>(100001, 0.0), {}), release);
        DwgEntity none;
        EXPECT_EQ(decode_dwg_spline(many.record, release, drawing, layers, none), DwgDecode::Unreadable);
        // One control point and two knots can't form a cubic, which needs at least four points.
        // The data itself reads well, so the answer is Dropped and the drawing counts it; the
        // Unreadable spline before it leaves that count alone.
        Decoded refused = read_back(spline_control(release, 10, 3, {0, 1}, {{0, 0, 0}}), release);
        EXPECT_EQ(decode_dwg_spline(refused.record, release, drawing, layers, none), DwgDecode::Dropped);
        EXPECT_EQ(drawing.splines_refused, 1u);
    }
}

TEST(DwgObjects, TableEntriesReadTheirNamesFromTheRightStream) {
    for (int release : kObjectReleases) {
        Decoded b = read_back(block_header(release, 0x21, u"D\u00F6r", {1, 2, 3}), release, false);
        ASSERT_TRUE(b.ok);
        DwgBlockHeader header;
        read_dwg_block_header(b.record, release, header);
        // The result is UTF-8 whatever the release stores: U+00F6 becomes the two bytes C3 B6.
        EXPECT_EQ(header.name, "D\xC3\xB6r") << release;
        EXPECT_EQ(header.base_point.z, 3.0) << release;
        Decoded l = read_back(layer(0x10, u"Walls"), release, false);
        std::string name;
        ASSERT_TRUE(read_dwg_layer(l.record, release, name));
        EXPECT_EQ(name, "Walls");
    }
    // From R2007 an object whose has-strings bit is 0 reads its names as empty texts.
    ObjectSpec nameless = layer(0x10, u"");
    nameless.has_name = false;
    Decoded n = read_back(nameless, 2007, false);
    // Starts with text in it, so the check below shows that the reader set the name and did not
    // just leave it alone.
    std::string name = "x";
    ASSERT_TRUE(read_dwg_layer(n.record, 2007, name));
    EXPECT_EQ(name, "");
}

TEST(DwgObjects, TypeNames) {
    const DwgClassMap classes{{600, "WIPEOUT"}};
    struct Case {
        std::int32_t type;
        const char* name;
    };
    // Fixed type numbers have built-in names, with 20 and 26 sharing one. Other numbers are looked
    // up in the class map, so 600 gives WIPEOUT, while 601 and 48 are found in neither and fall
    // back to the number itself.
    const Case cases[] = {{1, "TEXT"},          {20, "DIMENSION"}, {26, "DIMENSION"}, {29, "POLYLINE (mesh)"},
                          {38, "3DSOLID"},      {44, "MTEXT"},     {78, "HATCH"},     {600, "WIPEOUT"},
                          {601, "type 601"},    {48, "type 48"}};
    for (const Case& c : cases) EXPECT_EQ(dwg_type_name(classes, c.type), c.name);
    EXPECT_TRUE(is_not_imported_type(78));
    EXPECT_FALSE(is_not_imported_type(34));
}

}  // namespace
}  // namespace zelkor
