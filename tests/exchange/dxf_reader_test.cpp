// The DXF reader's state machine: sections and blocks, per-kind group codes and bad values,
// polylines across their vertices, layers, units, extrusion directions, multiple inserts and
// hostile input.
#include "exchange/dxf_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/cad_build.h"
#include "exchange/dxf_fixtures.h"

namespace zelkor {
namespace {

using namespace dxf_test;

// Pins the contract of the two text helpers: trimming strips all six ASCII whitespace characters,
// and float parsing accepts a value when the whole text is one finite number.
TEST(DxfNumbersTest, TrimAndExactFloats) {
    EXPECT_EQ(trim_whitespace(" \t\r\n\v\f 10 \r\n"), "10");
    EXPECT_EQ(trim_whitespace("   "), "");
    // "1.5x" fails because a valid prefix is not enough, "1,5" because the decimal mark is a
    // point, and "1e39" because it exceeds the float range of about 3.4e38. " 1" fails too, so
    // text with padding has to go through trim_whitespace before it is parsed.
    const struct {
        const char* text;
        bool ok;
        float value;
    } cases[] = {{"1.5", true, 1.5f},   {"-2e3", true, -2000.0f}, {"+4", true, 4.0f},
                 {".5", true, 0.5f},    {"7.", true, 7.0f},       {"", false, 0},
                 {"1.5x", false, 0},    {"1,5", false, 0},        {"inf", false, 0},
                 {"nan", false, 0},     {"1e39", false, 0},       {"+-1", false, 0},
                 {" 1", false, 0},      {"abc", false, 0}};
    for (const auto& c : cases) {
        // The preset 42 shows that a failed parse leaves the output alone, so a caller can keep a
        // default in the variable and ignore the failure.
        float v = 42.0f;
        EXPECT_EQ(parse_float_exact(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 42.0f) << c.text;
    }
}

// Number parsing must not follow the process locale: under de_DE a locale-aware parser would stop
// "1.250000" at the point and give 1.
TEST(DxfNumbersTest, ReadUnderACommaLocale) {
    // Built before the locale changes, because std::to_string formats with the current locale and
    // would write "1,250000" into the fixture itself.
    const std::string text = entities(line_entity(0.5f, 0, 1.25f, 0));
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the pointer from setlocale may be invalidated by the next
    // setlocale call. A failed call in the next step changes nothing, so the skip has no locale to
    // restore.
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    const CadDrawing d = read(text);
    // Restored before the assertions: a failing ASSERT returns from the test at once and would
    // leave the comma locale active for the tests after it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(d.polylines.size(), 1u);
    EXPECT_EQ(d.polylines[0].points[1].x, 1.25f);
}

TEST(DxfReaderTest, RightAlignedCodesAndCrLfLinesReadLikePlainOnes) {
    // Codes are padded to three columns and lines end in CR LF, so a getline-style split leaves
    // "\r" on codes, names and numbers alike. There are no z codes (30, 31), which is why both
    // ends come out at z 0.
    const std::string text =
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n1.0\r\n 20\r\n2.0\r\n"
        " 11\r\n3.0\r\n 21\r\n4.0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    const CadDrawing d = read(text);
    ASSERT_EQ(d.polylines.size(), 1u);
    EXPECT_EQ(d.polylines[0].points, (std::vector<Vec3>{{1, 2, 0}, {3, 4, 0}}));
    EXPECT_EQ(d.polylines[0].closed, 0);
}

TEST(DxfReaderTest, CodesCompareAsTrimmedText) {
    // "010" is not code 10 and "0" with a leading zero is not a marker.
    const CadDrawing d = read(entities({{"0", "LINE"}, {"010", "5"}, {"20", "1"}, {"11", "2"},
                                        {"00", "LINE"}}));
    // The "010" pair is dropped, so the start keeps x 0 and takes only y 1 from code 20. Were
    // codes compared as numbers, the start would be (5, 1, 0) and "00" would open a second LINE.
    ASSERT_EQ(d.polylines.size(), 1u);
    EXPECT_EQ(d.polylines[0].points[0], (Vec3{0, 1, 0}));
    // Names are case-sensitive.
    EXPECT_TRUE(read(entities({{"0", "line"}, {"10", "1"}, {"11", "2"}})).polylines.empty());
}

TEST(DxfReaderTest, ModelSpaceComesOnlyFromEntitiesAndBlocksFromBlockToEndblk) {
    // Each LINE has its own coordinates, so the one that survives tells where it came from. The
    // line at 7,7 sits after ENDBLK but still inside BLOCKS, and belongs neither to the block nor
    // to model space.
    const std::string text = lines(join({
        {{"0", "SECTION"}, {"2", "TABLES"}}, line_entity(0, 0, 1, 0), {{"0", "ENDSEC"}},
        {{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"}, {"10", "0"}},
        line_entity(5, 5, 6, 6), {{"0", "ENDBLK"}}, line_entity(7, 7, 8, 8), {{"0", "ENDSEC"}},
        {{"0", "SECTION"}, {"2", "ENTITIES"}}, line_entity(1, 1, 2, 2), {{"0", "ENDSEC"}},
        {{"0", "SECTION"}, {"2", "OBJECTS"}}, line_entity(3, 3, 4, 4), {{"0", "ENDSEC"}},
        {{"0", "EOF"}}}));
    // Of the five lines, 1,1 reaches the model and 5,5 reaches block B; those in TABLES and
    // OBJECTS and the one between ENDBLK and ENDSEC vanish.
    const CadDrawing d = read(text);
    ASSERT_EQ(d.polylines.size(), 1u);
    EXPECT_EQ(d.polylines[0].points[0], (Vec3{1, 1, 0}));
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks_defined, 1u);
    ASSERT_EQ(d.blocks[0].polylines.size(), 1u);
    EXPECT_EQ(d.blocks[0].polylines[0].points[0], (Vec3{5, 5, 0}));
}

TEST(DxfReaderTest, SectionNameWaitsOnlyAcrossHeaderVariableNames) {
    // A code 9 keeps the section name pending; any other code clears it.
    const CadDrawing kept = read(lines(join(
        {{{"0", "SECTION"}, {"9", "$X"}, {"2", "ENTITIES"}}, line_entity(0, 0, 1, 0)})));
    EXPECT_EQ(kept.polylines.size(), 1u);
    const CadDrawing lost = read(lines(join(
        {{{"0", "SECTION"}, {"5", "AB"}, {"2", "ENTITIES"}}, line_entity(0, 0, 1, 0)})));
    // Code 5 ends the wait for a name, so the later "2 ENTITIES" no longer opens the section and
    // the LINE after it counts as outside of ENTITIES.
    EXPECT_TRUE(lost.polylines.empty());
}

TEST(DxfReaderTest, InsunitsFromTheHeader) {
    // Runs one $INSUNITS value through a complete header and returns what the reader stored, so
    // each case below differs only in the text of code 70.
    auto units = [](const std::string& value) {
        return read(lines({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$INSUNITS"}, {"70", value},
                           {"0", "ENDSEC"}, {"0", "EOF"}}))
            .insunits;
    };
    EXPECT_EQ(units("4"), 4);
    EXPECT_EQ(units("     6"), 6);
    // Text that is not an integer, a negative value and one too large for 32 bits (99999999999)
    // all end as 0 instead of a wrapped or partly read number.
    EXPECT_EQ(units("mm"), 0);
    EXPECT_EQ(units("-2147483648"), 0);
    EXPECT_EQ(units("99999999999"), 0);
}

// An end counts as present once one of its coordinates has been given; the coordinates left out
// default to 0. An unreadable number drops the whole entity.
TEST(DxfReaderTest, LineNeedsBothEndsAndGoodNumbers) {
    EXPECT_TRUE(read(entities({{"0", "LINE"}, {"10", "1"}, {"20", "1"}})).polylines.empty());
    EXPECT_TRUE(read(entities({{"0", "LINE"}, {"11", "1"}})).polylines.empty());
    // Code 20 alone supplies the start (0, 1, 0) and code 31 alone the end (0, 0, 1), which is
    // enough for a line.
    EXPECT_EQ(read(entities({{"0", "LINE"}, {"20", "1"}, {"31", "1"}})).polylines.size(), 1u);
    // Both ends are present here, so the bad z is the sole reason for refusal. In the next case an
    // empty value counts as a bad number, not as 0.
    EXPECT_TRUE(
        read(entities({{"0", "LINE"}, {"10", "1"}, {"11", "2"}, {"31", "x"}})).polylines.empty());
    EXPECT_TRUE(
        read(entities({{"0", "LINE"}, {"10", ""}, {"11", "2"}})).polylines.empty());
}

// Curves are cut at 24 segments for a full turn, 15 degrees each, with a partial segment rounded
// up. The point counts below follow from that.
TEST(DxfReaderTest, ArcsAndCircles) {
    const CadDrawing d = read(entities({
        {"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "350"}, {"51", "10"},
        {"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "0"}, {"51", "360"},
        {"0", "CIRCLE"}, {"10", "0"}, {"20", "0"}, {"40", "1e-7"},
        {"0", "CIRCLE"}, {"10", "1"}, {"20", "2"}, {"30", "3"}, {"40", "2"},
        {"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "x"},
    }));
    // Five entities give three polylines: the circle of radius 1e-7 is too small to keep, and the
    // last arc has an unreadable start angle.
    ASSERT_EQ(d.polylines.size(), 3u);
    EXPECT_EQ(d.polylines[0].points.size(), 3u);  // 20 degrees: two segments
    // An end angle below the start wraps through 0, so 350 to 10 sweeps 20 degrees forward, not
    // 340 back. The first point is at 350, which is the same place as -10; 0.017453292 converts
    // degrees to radians.
    expect_near(d.polylines[0].points.front(), {std::cos(-10 * 0.017453292f),
                                                std::sin(-10 * 0.017453292f), 0});
    expect_near(d.polylines[0].points.back(), {std::cos(10 * 0.017453292f),
                                               std::sin(10 * 0.017453292f), 0});
    // An ARC stays open even over 360 degrees: 24 segments need 25 points, the last one repeating
    // the first.
    EXPECT_EQ(d.polylines[1].points.size(), 25u);  // a full open turn
    expect_near(d.polylines[1].points.front(), d.polylines[1].points.back());
    EXPECT_EQ(d.polylines[1].closed, 0);
    // A CIRCLE is closed by its flag instead of a repeated point, hence 24 points. It starts at
    // angle 0, so centre (1, 2, 3) and radius 2 give (3, 2, 3).
    EXPECT_EQ(d.polylines[2].points.size(), 24u);
    EXPECT_EQ(d.polylines[2].closed, 1);
    EXPECT_EQ(d.polylines[2].points[0], (Vec3{3, 2, 3}));
}

// Codes repeat here, and each code 10 opens a new vertex to which the following 20, 30 and 42
// belong. Damage is therefore contained per vertex, unlike in LINE, where one bad number drops the
// entity.
TEST(DxfReaderTest, LwPolylineVerticesBulgesAndBadValues) {
    const CadDrawing d = read(entities({
        {"0", "LWPOLYLINE"}, {"70", "1"}, {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "0"},
        {"10", "1"}, {"20", "1"},
        // A vertex whose x is not a number is skipped with its y.
        {"0", "LWPOLYLINE"}, {"10", "0"}, {"20", "0"}, {"10", "zz"}, {"20", "9"}, {"42", "1"},
        {"10", "2"}, {"20", "0"},
        // A bad y removes its vertex; a bad z or bulge is ignored.
        {"0", "LWPOLYLINE"}, {"10", "0"}, {"20", "0"}, {"30", "q"}, {"42", "q"}, {"10", "5"},
        {"20", ""}, {"10", "3"}, {"20", "0"},
        // Bulge 1 on the closing segment of a triangle.
        {"0", "LWPOLYLINE"}, {"70", "1"}, {"10", "0"}, {"20", "0"}, {"10", "2"}, {"20", "0"},
        {"10", "2"}, {"20", "2"}, {"42", "1"},
        // One vertex is not enough.
        {"0", "LWPOLYLINE"}, {"10", "0"}, {"20", "0"},
    }));
    // The fifth entity has a single vertex and yields nothing.
    ASSERT_EQ(d.polylines.size(), 4u);
    EXPECT_EQ(d.polylines[0].points.size(), 3u);
    EXPECT_EQ(d.polylines[0].closed, 1);
    // The bulge after the "zz" vertex has to go with it. If it were attached to (0, 0) instead,
    // the segment to (2, 0) would become an arc with extra points.
    EXPECT_EQ(d.polylines[1].points, (std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(d.polylines[2].points, (std::vector<Vec3>{{0, 0, 0}, {3, 0, 0}}));
    // 3 vertices plus the arc's interior points from (2,2) back to (0,0).
    const auto& arc = d.polylines[3].points;
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half turn: 180 / 15 =
    // 12 segments, 11 points between the ends. It sits on the last vertex and thus bends the
    // segment that closes the loop.
    EXPECT_EQ(arc.size(), 3u + 11u);
    // The interior points follow the three vertices. The chord from (2, 2) to (0, 0) is the
    // diameter of the half circle, so its centre is (1, 1) and its radius is sqrt(2).
    for (std::size_t i = 3; i < arc.size(); ++i) {
        EXPECT_NEAR(std::hypot(arc[i].x - 1, arc[i].y - 1), std::sqrt(2.0f), 1e-4f);
    }
}

TEST(DxfReaderTest, LwPolylineElevationAndOwnHeights) {
    const CadDrawing d = read(entities({
        {"0", "LWPOLYLINE"}, {"38", "5"}, {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "0"},
        {"30", "2"}, {"10", "1"}, {"20", "1"},
    }));
    ASSERT_EQ(d.polylines.size(), 1u);
    // Code 38 sets the height for vertices without their own. The 30 after the second vertex
    // applies to that vertex alone, and the third falls back to 5.
    EXPECT_EQ(d.polylines[0].points,
              (std::vector<Vec3>{{0, 0, 5}, {1, 0, 2}, {1, 1, 5}}));
}

// A POLYLINE is spread over several entities, so the reader carries the header's layer, flags and
// height across the VERTEX records until the polyline ends. The flags in code 70 decide how each
// vertex is read.
TEST(DxfReaderTest, PolylinesRunAcrossTheirVertices) {
    const CadDrawing d = read(entities({
        // 2D polyline at elevation 5 with a bulge.
        {"0", "POLYLINE"}, {"8", "Walls"}, {"70", "0"}, {"30", "5"},
        {"0", "VERTEX"}, {"8", "Other"}, {"10", "0"}, {"20", "0"}, {"30", "9"}, {"42", "1"},
        {"0", "VERTEX"}, {"10", "2"}, {"20", "0"}, {"30", "9"},
        {"0", "SEQEND"},
        // 3D polyline: own heights, bulges ignored.
        {"0", "POLYLINE"}, {"70", "9"},
        {"0", "VERTEX"}, {"10", "0"}, {"20", "0"}, {"30", "1"}, {"42", "1"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "0"}, {"30", "2"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "1"}, {"30", "3"},
        {"0", "SEQEND"},
        // Polyface mesh: nothing.
        {"0", "POLYLINE"}, {"70", "64"},
        {"0", "VERTEX"}, {"70", "192"}, {"10", "0"}, {"20", "0"}, {"30", "0"},
        {"0", "VERTEX"}, {"70", "192"}, {"10", "1"}, {"20", "0"}, {"30", "0"},
        {"0", "VERTEX"}, {"70", "128"}, {"71", "1"}, {"72", "2"},
        {"0", "SEQEND"},
        // Spline frame points and invalid vertices are left out.
        {"0", "POLYLINE"},
        {"0", "VERTEX"}, {"70", "16"}, {"10", "7"}, {"20", "7"},
        {"0", "VERTEX"}, {"10", "0"}, {"20", "0"},
        {"0", "VERTEX"}, {"10", "bad"}, {"20", "0"},
        {"0", "VERTEX"}, {"20", "3"},
        {"0", "VERTEX"}, {"10", "4"}, {"20", "0"},
        {"0", "SEQEND"},
    }));
    // Four headers, three results: flag 64 marks a polyface mesh, whose vertices must not be
    // joined into an outline.
    ASSERT_EQ(d.polylines.size(), 3u);
    const auto& flat = d.polylines[0];
    // Index 1 is "Walls" because layer "0" holds index 0. The "Other" on the first vertex does not
    // move the polyline.
    EXPECT_EQ(flat.layer, 1u);  // the header's layer
    EXPECT_EQ(d.layers[1], "Walls");
    // Bulge 1 on the first vertex adds the 11 interior points of a half circle between the two
    // ends.
    EXPECT_EQ(flat.points.size(), 2u + 11u);
    // A 2D polyline takes its z from the header's code 30, so the 9 on each vertex has no effect.
    for (const Vec3& p : flat.points) EXPECT_EQ(p.z, 5.0f);
    // Flag 9 is 8 (3D) plus 1 (closed). Exactly three points show that the bulge on the first
    // vertex added none.
    EXPECT_EQ(d.polylines[1].points,
              (std::vector<Vec3>{{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}));
    EXPECT_EQ(d.polylines[1].closed, 1);
    // Three of the five vertices are left out: the frame point (flag 16), the one with an
    // unreadable x and the one that has no x at all. The rest join up directly.
    EXPECT_EQ(d.polylines[2].points, (std::vector<Vec3>{{0, 0, 0}, {4, 0, 0}}));
}

TEST(DxfReaderTest, PolylineEndsAtAnotherEntityOrTheEndOfInput) {
    // No SEQEND: the next entity ends it; a file cut inside a polyline keeps what was read.
    const std::string text = lines({
        {"0", "SECTION"}, {"2", "ENTITIES"},
        {"0", "POLYLINE"}, {"0", "VERTEX"}, {"10", "0"}, {"20", "0"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "0"},
        {"0", "LINE"}, {"10", "5"}, {"11", "6"},
        {"0", "POLYLINE"}, {"0", "VERTEX"}, {"10", "0"}, {"20", "1"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "1"}});
    const CadDrawing d = read(text);
    // The LINE comes second, so the open polyline must be stored before the entity that ends it,
    // which keeps results in file order.
    ASSERT_EQ(d.polylines.size(), 3u);
    EXPECT_EQ(d.polylines[0].points.size(), 2u);
    EXPECT_EQ(d.polylines[1].points[0].x, 5.0f);
    // The text stops after the last y, with no marker to finish the vertex or the polyline. Both
    // have to be completed at the end of input, or (1, 1) would be lost.
    EXPECT_EQ(d.polylines[2].points, (std::vector<Vec3>{{0, 1, 0}, {1, 1, 0}}));
    // A vertex outside any polyline is ignored.
    EXPECT_TRUE(
        read(entities({{"0", "VERTEX"}, {"10", "0"}, {"20", "0"}})).polylines.empty());
}

// ENDBLK has to finish an open polyline while the block is still the one being filled; done after
// the block closes, the polyline would miss it.
TEST(DxfReaderTest, PolylineWithoutSeqendStaysInItsBlock) {
    const CadDrawing d = read(lines({
        {"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "P"},
        {"0", "POLYLINE"}, {"0", "VERTEX"}, {"10", "0"}, {"20", "0"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "0"}, {"0", "ENDBLK"}, {"0", "ENDSEC"},
        {"0", "EOF"}}));
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].polylines.size(), 1u);
}

TEST(DxfReaderTest, LayersAreIndexedByFirstUse) {
    const std::string text = lines(join({
        {{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"}, {"0", "LAYER"},
         {"2", "FromTable"}, {"0", "ENDTAB"}, {"0", "ENDSEC"}},
        {{"0", "SECTION"}, {"2", "ENTITIES"}},
        line_entity(0, 0, 1, 0), line_entity(0, 0, 1, 0, "0"),
        line_entity(0, 0, 1, 0, "Third"), line_entity(0, 0, 1, 0, "Fourth"),
        line_entity(0, 0, 1, 0, "Third"), {{"0", "LINE"}, {"8", ""}, {"10", "0"}, {"11", "1"}},
        {{"0", "ENDSEC"}}}));
    const CadDrawing d = read(text);
    // Index 0 is reserved for layer "0". "FromTable" is absent because a LAYER table entry does
    // not count as use.
    EXPECT_EQ(d.layers, (std::vector<std::string>{"0", "Third", "Fourth"}));
    ASSERT_EQ(d.polylines.size(), 6u);
    // A line with no layer, one naming "0" and one with an empty name all share index 0. "Third"
    // gets 1, "Fourth" gets 2, and the second "Third" reuses 1.
    const std::uint32_t want[] = {0, 0, 1, 2, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.polylines[i].layer, want[i]) << i;
}

// An ellipse that cannot be drawn leaves a warning, whereas a LINE or ARC with a bad number is
// dropped without one.
TEST(DxfReaderTest, EllipsesAndTheirWarning) {
    CadDrawing d;
    d.source_label = "DWG";  // the reader's own warning always names DXF
    std::istringstream in(entities({
        {"0", "ELLIPSE"}, {"10", "1"}, {"20", "1"}, {"11", "2"}, {"21", "0"}, {"40", "0.5"},
        {"0", "ELLIPSE"}, {"10", "1"}, {"20", "1"}, {"11", "2"}, {"21", "0"}, {"40", "0.5"},
        {"41", "0"}, {"42", "3.1415927"},
        {"0", "ELLIPSE"}, {"10", "1"}, {"20", "1"}, {"11", "0"}, {"21", "0"}, {"40", "0.5"},
        {"0", "ELLIPSE"}, {"10", "x"}, {"20", "1"}, {"11", "2"}, {"21", "0"}, {"40", "0.5"},
    }));
    read_dxf_drawing(in, d);
    ASSERT_EQ(d.polylines.size(), 2u);
    // Without parameters 41 and 42 the ellipse is a full turn of 24 points. From 0 to pi it is an
    // open half: 12 segments, 13 points.
    EXPECT_EQ(d.polylines[0].points.size(), 24u);
    EXPECT_EQ(d.polylines[1].points.size(), 13u);
    // One warning comes from the zero major axis, the other from the unreadable centre, which gets
    // the same wording. Equal warnings are not merged.
    ASSERT_EQ(d.warnings.size(), 2u);
    for (const std::string& w : d.warnings) {
        EXPECT_EQ(w, "DXF ELLIPSE is degenerate (zero axis or a ratio outside 0..1); skipped.");
    }
}

// The first spline is consistent: degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots, and 8
// are given.
TEST(DxfReaderTest, SplinesFromControlPointsAndInvalidOnes) {
    const CadDrawing d = read(entities({
        {"0", "SPLINE"}, {"70", "8"}, {"71", "3"}, {"40", "0"}, {"40", "0"}, {"40", "0"},
        {"40", "0"}, {"40", "1"}, {"40", "1"}, {"40", "1"}, {"40", "1"},
        {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "2"}, {"10", "3"}, {"20", "2"},
        {"10", "4"}, {"20", "0"},
        // A bad knot drops the spline without count or warning.
        {"0", "SPLINE"}, {"71", "3"}, {"40", "oops"}, {"10", "0"}, {"20", "0"}, {"10", "1"},
        {"20", "2"}, {"10", "3"}, {"20", "2"}, {"10", "4"}, {"20", "0"},
        // A y before any control point is ignored but still checked.
        {"0", "SPLINE"}, {"20", "bad"}, {"10", "0"}, {"10", "1"}, {"10", "2"}, {"10", "3"},
    }));
    // The third spline has four good x values, yet the bad y ahead of them still rejects it: a
    // value is checked even when there is no control point to receive it.
    ASSERT_EQ(d.polylines.size(), 1u);
    EXPECT_EQ(d.polylines[0].points.size(), 9u);
    EXPECT_EQ(d.polylines[0].keep_as_curve, 1);
    // The refused counter stays at 0 because a spline with an unreadable number is discarded
    // before it is counted either way.
    EXPECT_EQ(d.splines_imported, 1u);
    EXPECT_EQ(d.splines_refused, 0u);
    EXPECT_TRUE(d.warnings.empty());
}

TEST(DxfReaderTest, InsertsAndTheirTransforms) {
    const CadDrawing d = read(entities({
        {"0", "INSERT"}, {"2", "First"}, {"2", "B"}, {"10", "10"}, {"20", "0"}, {"41", "2"},
        {"42", "0"}, {"43", "1"}, {"50", "90"},
        {"0", "INSERT"}, {"10", "1"},                       // no name
        {"0", "INSERT"}, {"2", "B"}, {"41", "x"},           // bad scale
        {"0", "INSERT"}, {"2", "B"}, {"50", ""},            // empty rotation
    }));
    // The three later inserts are dropped: an insert needs a block name, and a bad scale or an
    // empty rotation invalidates it instead of falling back to 1 or 0.
    ASSERT_EQ(d.inserts.size(), 1u);
    const CadInsert& in = d.inserts[0];
    // When code 2 repeats in an INSERT the last name wins. A BLOCK header does the opposite and
    // keeps its first name.
    EXPECT_EQ(in.block_name, "B");
    EXPECT_EQ(in.copy_count(), 1u);
    // T * R(90) * S(2, 1, 1): (1, 0, 0) -> (10, 2, 0); (0, 1, 0) -> (9, 0, 0).
    expect_near(in.transform.transform_point({1, 0, 0}), {10, 2, 0});
    // The y scale was given as 0 but acts as 1. (0, 1, 0) turns to (-1, 0, 0) and moves to (9, 0,
    // 0); a true zero scale would have flattened it to (10, 0, 0).
    expect_near(in.transform.transform_point({0, 1, 0}), {9, 0, 0});
}

// A grid stays one insert with its column and row counts; copy_transform works out the placement
// of a single copy from its column and row.
TEST(DxfReaderTest, MultipleInsertsKeepTheirGrid) {
    const CadDrawing d = read(entities({
        {"0", "INSERT"}, {"2", "B"}, {"10", "1"}, {"20", "1"}, {"41", "3"}, {"50", "90"},
        {"70", "3"}, {"71", "2"}, {"44", "10"}, {"45", "5"},
        {"0", "INSERT"}, {"2", "B"}, {"70", "0"}, {"71", "-4"}, {"44", "10"},
    }));
    ASSERT_EQ(d.inserts.size(), 2u);
    const CadInsert& grid = d.inserts[0];
    // Codes 70 and 44 give the column count and spacing, 71 and 45 those of the rows.
    EXPECT_EQ(grid.columns, 3u);
    EXPECT_EQ(grid.rows, 2u);
    EXPECT_EQ(grid.copy_count(), 6u);
    // Spacings turn with the rotation but are not scaled.
    expect_near(grid.copy_transform(2, 1).transform_point({0, 0, 0}), {1 - 5, 1 + 20, 0});
    // Counts of 0 and -4 still leave one copy, so a malformed grid does not make the block
    // disappear.
    EXPECT_EQ(d.inserts[1].copy_count(), 1u);
}

// Extruded entities store coordinates in a frame derived from their direction. For (0, 0, -1) that
// frame maps (x, y, z) to (-x, y, -z), which explains the signs expected below.
TEST(DxfReaderTest, ExtrusionDirectionsMapPlanarEntities) {
    const CadDrawing d = read(entities({
        {"0", "ARC"}, {"10", "10"}, {"20", "0"}, {"40", "5"}, {"50", "0"}, {"51", "90"},
        {"210", "0"}, {"220", "0"}, {"230", "-1"},
        {"0", "LWPOLYLINE"}, {"38", "2"}, {"10", "1"}, {"20", "0"}, {"10", "3"}, {"20", "0"},
        {"210", "0"}, {"220", "0"}, {"230", "-1"},
        {"0", "POLYLINE"}, {"30", "4"}, {"210", "0"}, {"220", "0"}, {"230", "-1"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "1"}, {"0", "VERTEX"}, {"10", "2"}, {"20", "1"},
        {"0", "SEQEND"},
        {"0", "CIRCLE"}, {"10", "0"}, {"20", "0"}, {"30", "1"}, {"40", "1"}, {"210", "1"},
        {"220", "0"}, {"230", "0"},
        {"0", "INSERT"}, {"2", "B"}, {"10", "5"}, {"20", "0"}, {"30", "0"}, {"210", "0"},
        {"220", "0"}, {"230", "-1"},
        // A bad extrusion value is ignored.
        {"0", "ARC"}, {"10", "10"}, {"20", "0"}, {"40", "5"}, {"50", "0"}, {"51", "90"},
        {"230", "down"},
    }));
    ASSERT_EQ(d.polylines.size(), 5u);
    // The mirrored arc lies at x -15 .. -10.
    for (const Vec3& p : d.polylines[0].points) {
        EXPECT_GE(p.x, -15.0001f);
        EXPECT_LE(p.x, -9.9999f);
        EXPECT_EQ(p.z, 0.0f);
    }
    // In its own frame the arc starts at 10 + 5 = 15 on x and ends at (10, 5). Negating x gives
    // these two points.
    expect_near(d.polylines[0].points.front(), {-15, 0, 0});
    expect_near(d.polylines[0].points.back(), {-10, 5, 0});
    // Raised polylines keep their height (mapped through the frame: z -> -z).
    EXPECT_EQ(d.polylines[1].points, (std::vector<Vec3>{{-1, 0, -2}, {-3, 0, -2}}));
    EXPECT_EQ(d.polylines[2].points, (std::vector<Vec3>{{-1, 1, -4}, {-2, 1, -4}}));
    // A circle facing +X stands in the YZ plane at x = 1.
    for (const Vec3& p : d.polylines[3].points) {
        EXPECT_NEAR(p.x, 1.0f, 1e-6f);
        EXPECT_NEAR(p.y * p.y + p.z * p.z, 1.0f, 1e-5f);
    }
    // An unreadable 230 leaves the default direction, so this arc keeps its unmirrored start at x
    // 15. The entity survives, unlike one with a bad radius or angle.
    expect_near(d.polylines[4].points.front(), {15, 0, 0});
    ASSERT_EQ(d.inserts.size(), 1u);
    // The insertion point is mapped as well: (5, 0, 0) lands at (-5, 0, 0), and a step of 1 along
    // the block's x goes to -6.
    expect_near(d.inserts[0].transform.transform_point({0, 0, 0}), {-5, 0, 0});
    expect_near(d.inserts[0].transform.transform_point({1, 0, 0}), {-6, 0, 0});
    // Seen from above the placement is mirrored; the frame itself is a half turn about Y.
    expect_near(d.inserts[0].transform.transform_point({0, 0, 1}), {-5, 0, -1});
}

// Contents of a rejected block must still be consumed up to its ENDBLK, or its lines would end up
// in the first "Door" or in model space.
TEST(DxfReaderTest, DuplicateBlocksAreIgnoredWithAWarning) {
    const std::string text = lines(join({
        {{"0", "SECTION"}, {"2", "BLOCKS"}},
        {{"0", "BLOCK"}, {"2", "Door"}, {"2", "Ignored"}, {"10", "1"}, {"20", "2"}},
        line_entity(0, 0, 1, 0), {{"0", "ENDBLK"}},
        {{"0", "BLOCK"}, {"2", "Door"}}, line_entity(5, 5, 6, 6), {{"0", "ENDBLK"}},
        {{"0", "BLOCK"}}, line_entity(7, 7, 8, 8), {{"0", "ENDBLK"}},
        {{"0", "ENDSEC"}, {"0", "EOF"}}}));
    const CadDrawing d = read(text);
    // Three BLOCK records leave one block. The repeated name is reported; the block without a name
    // is skipped silently, and neither is counted in blocks_defined.
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks_defined, 1u);
    EXPECT_EQ(d.blocks[0].name, "Door");
    EXPECT_EQ(d.blocks[0].base_point, (Vec3{1, 2, 0}));
    EXPECT_EQ(d.blocks[0].polylines.size(), 1u);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0], "DXF defines block \"Door\" twice; the second definition was ignored.");
    EXPECT_TRUE(d.polylines.empty());
}

TEST(DxfReaderTest, HostileInputStaysBounded) {
    // The fixed seed makes a failing round repeatable: the standard defines the mt19937 sequence
    // exactly, and taking the remainder avoids the distribution classes, whose results differ
    // between libraries.
    std::mt19937 rng(12345);
    const char* words[] = {"0", "SECTION", "2", "ENTITIES", "BLOCKS", "BLOCK", "ENDBLK",
                           "LINE", "ARC", "CIRCLE", "LWPOLYLINE", "POLYLINE", "VERTEX",
                           "SEQEND", "SPLINE", "ELLIPSE", "INSERT", "10", "20", "30", "11",
                           "40", "41", "42", "50", "70", "71", "8", "1e30", "-1e30", "nan",
                           "99", "3", "-1", "0.5", "B", "1e-30", "210", "230", "44", "45"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 3000; ++i) {
            // Codes and values come from one list, so a word can land in either role. This yields
            // sections that open at random, entities cut off midway, and inserts asking for up to
            // 99 by 99 copies.
            text += words[rng() % (sizeof words / sizeof *words)];
            text += '\n';
        }
        CadDrawing d;
        d.reference_point_budget = 100000;
        std::istringstream in(text);
        read_dxf_drawing(in, d);
        Mesh mesh;
        // The build runs as well, since geometry that was read without trouble can still hold
        // coordinates of 1e30 or references to blocks that do not exist.
        build_cad_drawing(d, mesh, nullptr);
        EXPECT_LE(d.warnings.size(), 32u);
    }
    // Binary DXF and a cut-short pair.
    std::string binary("AutoCAD Binary DXF\r\n\x1a\0\0\x01\x02SECTION\0", 31);
    // Given binary bytes directly, the stream reader just finds no entities; refusing such a file
    // with an error message is left to import_dxf. The next text ends in a code without its value,
    // which must not be taken as a pair.
    EXPECT_TRUE(read(binary).polylines.empty());
    EXPECT_TRUE(read("0\nSECTION\n2").polylines.empty());
    EXPECT_TRUE(read("").polylines.empty());
}

TEST(DxfImportTest, ImportFillsMeshAndReport) {
    ScratchDir dir;
    const std::string path = write_file(
        dir, "tri.dxf", lines(join({{{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$INSUNITS"},
                                {"70", "4"}, {"0", "ENDSEC"}},
                               {{"0", "SECTION"}, {"2", "ENTITIES"}},
                               {{"0", "LWPOLYLINE"}, {"70", "1"}, {"10", "0"}, {"20", "0"},
                                {"10", "1000"}, {"20", "0"}, {"10", "1000"}, {"20", "1000"}},
                               {{"0", "ENDSEC"}, {"0", "EOF"}}})));
    Mesh mesh;
    // A stray vertex from earlier use; the count of 3 further down would be 4 if the import added
    // to the mesh instead of replacing its contents.
    mesh.add_vertex({9, 9, 9});
    DxfImportReport report;
    ASSERT_TRUE(import_dxf(path, mesh, nullptr, &report));
    // The closed polyline of three points becomes one triangular face.
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    EXPECT_EQ(mesh.count_alive_vertices(), 3u);  // emptied first
    EXPECT_EQ(report.insunits, 4u);
    // Unit code 4 means millimetres and the mesh is in metres, so the side of 1000 ends up 1 long
    // in the bounding box.
    EXPECT_EQ(report.unit_scale, 0.001f);
    Aabb box;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_NEAR(box.max.x, 1.0f, 1e-6f);
}

TEST(DxfImportTest, UnopenableFilesTouchNothing) {
    ScratchDir dir;
    Mesh mesh;
    mesh.add_vertex({1, 2, 3});
    DxfImportReport report;
    // The odd scale and the single vertex act as markers: a file that cannot be opened must leave
    // both the report and the mesh as they were.
    report.unit_scale = 7.0f;
    // The folder is a case of its own because on some platforms opening one as a stream succeeds
    // and only reading fails. The last path holds a zero byte, at which a C-style open would stop
    // and look for "a".
    for (const std::string& path :
         {std::string(), (dir.path() / "missing.dxf").string(), dir.path().string(),
          std::string("a\0b", 3)}) {
        EXPECT_FALSE(import_dxf(path, mesh, nullptr, &report)) << path;
        EXPECT_EQ(mesh.count_alive_vertices(), 1u);
        EXPECT_EQ(report.unit_scale, 7.0f);
    }
}

// A binary DXF is refused by name, not read as pairs of lines: the mesh is emptied.
TEST(DxfImportTest, ABinaryDxfIsRefusedByName) {
    ScratchDir dir;
    Mesh mesh;
    mesh.add_vertex({1, 2, 3});
    DxfImportReport report;
    // The explicit length keeps the zero bytes; built from the literal alone, the string would end
    // at the first of them.
    const std::string path = write_file(
        dir, "binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\x02ENTITIES\0", 40));
    EXPECT_FALSE(import_dxf(path, mesh, nullptr, &report));
    EXPECT_EQ(report.error, "the file is a binary DXF, which is not read (only ASCII DXF)");
    // Unlike a file that cannot be opened, one that opens and is then refused has already cost the
    // mesh its old contents.
    EXPECT_EQ(mesh.count_alive_vertices(), 0u);
    // A text DXF that only starts with the same letters is read as text.
    const std::string text = write_file(dir, "text.dxf", "AutoCAD Binary DX\n0\nEOF\n");
    // This import fails too, as the text holds no entity, so the return value cannot tell the
    // cases apart and the message is checked instead. The report is reused, so the earlier message
    // must not linger in it.
    EXPECT_FALSE(import_dxf(text, mesh, nullptr, &report));
    EXPECT_EQ(report.error.find("binary"), std::string::npos) << report.error;
}

TEST(DxfImportTest, NothingImportableEmptiesTheMeshAndFails) {
    ScratchDir dir;
    Mesh mesh;
    mesh.add_vertex({1, 2, 3});
    DxfImportReport report;
    // A well-formed file with only the end marker: it opens, so the mesh is emptied, but having
    // nothing to import still counts as failure.
    const std::string path = write_file(dir, "empty.dxf", "0\nEOF\n");
    EXPECT_FALSE(import_dxf(path, mesh, nullptr, &report));
    EXPECT_EQ(mesh.count_alive_vertices(), 0u);
    // With no $INSUNITS in the file the scale is 1.
    EXPECT_EQ(report.unit_scale, 1.0f);
}

}  // namespace
}  // namespace zelkor
