// COLLADA geometry: sources, inputs and the seven primitive kinds into polygon records
// (counts, refusals, welding, texture coordinates, offsets), then the face building half
// (cleaning, back faces, rewinding, zero area, non-planar, holes, self-touching splits, edge
// flags) and loose lines into curves.
#include <gtest/gtest.h>

#include <cmath>

#include "dae_fixtures.h"
#include "exchange/dae_geometry_build.h"
#include "exchange/dae_import.h"

namespace zelkor {
namespace {

using test::dae_geometry;
using test::dae_node;
using test::DaeText;
using test::kSquare;
using test::library_geometries;
using test::vertex_input;

// Imports small COLLADA texts and checks the resulting mesh together with the counters of the
// import report. A test normally calls build(), which wraps positions and primitives into one
// geometry under one node and fills a Built; document, materials and report then stay together for
// the checks. The primitive tests cover the way from index lists to polygons, the face tests cover
// what becomes of those polygons and of loose lines, and the last test limits the total work of
// one import. Since counters belong to a report, each import whose counts matter gets a fresh one.
struct Built {
    Document doc;
    MaterialLibrary lib;
    DaeImportReport report;
    bool ok = false;
    // The geometry may end up on the root itself or on a first child, depending on the import, and
    // this hides the difference. The reference points into the document and must not outlive this
    // object.
    const Mesh& mesh() const {
        return doc.root()->children.empty() ? doc.root()->mesh : doc.root()->children[0]->mesh;
    }
};

// One node placing one geometry made of POSITIONS and PRIMITIVES (EXTRA goes into the mesh).
void build(const std::string& positions, const std::string& primitives, Built& out,
           const std::string& extra = "", const std::string& libraries = "",
           const std::vector<std::pair<std::string, std::string>>& bindings = {}) {
    // The extra libraries go before the geometry library. A binding takes effect only for
    // primitives that carry its symbol.
    DaeText t;
    t.libraries = libraries + library_geometries(dae_geometry("g", positions, primitives, extra));
    t.nodes = dae_node("n", "N", "g", "", bindings);
    out.ok = test::import_text(t.str(), out.doc, out.lib, out.report);
}

// Looks at the mesh itself, independently of the counter in the report. Edges that are no longer
// alive keep their slot and are passed over.
std::uint64_t soft_count(const Mesh& m) {
    std::uint64_t n = 0;
    for (std::uint64_t e = 0; e < m.edges().size(); ++e)
        n += m.edges()[e].alive && m.edges()[e].soft;
    return n;
}

TEST(DaePrimitives, KindsGiveTheirPolygonsAndRefusals) {
    struct Case {
        const char* name;
        std::string positions;
        std::string primitive;
        // These separate three outcomes: polygons read, faces that reached the mesh, and input
        // turned away. A bad polygon counts in bad_index and leaves its neighbours intact, while
        // an unreadable primitive is dropped whole and counts once.
        std::uint64_t read, faces, bad_index, unreadable;
        bool triangles_only;
    };
    // A zigzag of points, (0,0) (1,0) (0,1) (1,1) (0,2), so that any three in a row form a proper
    // triangle.
    const std::string five = "0 0 0 1 0 0 0 1 0 1 1 0 0 2 0";
    // The two polylist rows differ in how they end. After the count of 2000000 reading stops, so
    // the 3 behind it is not counted and bad_index is 1. With counts 3 5 3 over seven indices the
    // first takes three, the 5 finds four left, and both remaining polygons are counted, giving 2.
    // The rows with odd offsets show that the whole primitive is refused when an offset is
    // negative or 1024 and above.
    const Case cases[] = {
        {"triangles, seventh tuple ignored", five, test::dae_triangles("g", "0 1 2 1 3 2 4"), 2, 2,
         0, 0, true},
        {"polylist stops at a huge count", kSquare,
         test::dae_polylist("g", "4 2000000 3", "0 1 2 3 0 1 2"), 1, 1, 1, 0, false},
        {"polylist running past p", kSquare, test::dae_polylist("g", "3 5 3", "0 1 2 0 1 2 3"), 1,
         1, 2, 0, false},
        {"index beyond the positions", kSquare, test::dae_triangles("g", "0 1 9 0 1 2"), 1, 1, 1, 0,
         true},
        {"unreadable index token", kSquare, test::dae_triangles("g", "0 1 x 0 1 2"), 1, 1, 1, 0,
         true},
        {"tristrips", five, "<tristrips>" + vertex_input("g") + "<p>0 1 2 3 4</p></tristrips>", 3,
         3, 0, 0, false},
        {"trifans", kSquare, "<trifans>" + vertex_input("g") + "<p>0 1 2 3</p></trifans>", 2, 2, 0,
         0, false},
        {"polygons p", kSquare, "<polygons>" + vertex_input("g") + "<p>0 1 2 3</p></polygons>", 1,
         1, 0, 0, false},
        {"ph without p", kSquare,
         "<polygons>" + vertex_input("g") + "<ph><h>0 1 2</h></ph></polygons>", 0, 0, 1, 0, false},
        {"negative offset", kSquare,
         "<triangles><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"-1\"/><p>0 1 "
         "2</p></triangles>",
         0, 0, 0, 1, true},
        {"huge offset", kSquare,
         "<triangles><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"4294967296\"/><p>0 1 "
         "2</p></triangles>",
         0, 0, 0, 1, true},
        {"offset 1024", kSquare,
         "<triangles><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"1024\"/><p>0 1 "
         "2</p></triangles>",
         0, 0, 0, 1, true},
        {"missing position source", kSquare,
         "<triangles><input semantic=\"VERTEX\" source=\"#nothing\"/><p>0 1 2</p></triangles>", 0,
         0, 0, 1, true},
    };
    for (const Case& c : cases) {
        Built only;
        build(c.positions, c.primitive, only);
        EXPECT_EQ(only.report.polygons_read, c.read) << c.name;
        EXPECT_EQ(only.report.faces_stored, c.faces) << c.name;
        EXPECT_EQ(only.report.bad_index, c.bad_index) << c.name;
        EXPECT_EQ(only.report.primitives_unreadable, c.unreadable) << c.name;
        // Tells which element was used, not what the polygons look like: strips and fans yield
        // triangles and still give false, and a refused triangles element gives true.
        EXPECT_EQ(only.report.triangles_only, c.triangles_only) << c.name;
    }
}

TEST(DaePrimitives, StripTrianglesAlternateTheirWinding) {
    Built b;
    build("0 0 0 1 0 0 0 1 0 1 1 0 0 2 0",
          "<tristrips>" + vertex_input("g") + "<p>0 1 2 3 4</p></tristrips>", b);
    ASSERT_TRUE(b.ok);
    const Mesh& m = b.mesh();
    ASSERT_EQ(m.faces().size(), 3u);
    EXPECT_EQ(m.face_vertices(0), (std::vector<std::uint32_t>{0, 1, 2}));
    // The second triangle comes from indices 1 2 3 and has its last two swapped. Without the swap
    // it would run clockwise and face away from its neighbours.
    EXPECT_EQ(m.face_vertices(1), (std::vector<std::uint32_t>{1, 3, 2}));
    EXPECT_EQ(m.face_vertices(2), (std::vector<std::uint32_t>{2, 3, 4}));
}

TEST(DaePrimitives, VerticesWeldOnExactBitsAcrossPrimitivesAndGeometries) {
    // Two triangles over one source share vertices; -0 welds with +0; 1e-7 apart does not.
    Built b;
    // Position 3 is the origin written with minus signs and joins vertex 0. Position 4 is 1e-7
    // away from position 1 and stays separate, so the five positions give four vertices.
    build("0 0 0 1 0 0 0 1 0 -0 -0 -0 1 1e-7 0",
          test::dae_triangles("g", "0 1 2") + test::dae_triangles("g", "3 4 2"), b);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.mesh().vertices().size(), 4u);

    // Two geometries of one node: equal transformed positions share vertices.
    DaeText t;
    t.libraries = library_geometries(
        dae_geometry("a", kSquare, test::dae_triangles("a", "0 1 2")) +
        dae_geometry("b", "1 1 0 0 1 0 0 0 0", test::dae_triangles("b", "0 1 2")));
    // Written by hand because dae_node places a single geometry per node.
    t.nodes =
        "<node id=\"n\"><instance_geometry url=\"#a\"/><instance_geometry url=\"#b\"/></node>";
    Built two;
    two.ok = test::import_text(t.str(), two.doc, two.lib, two.report);
    ASSERT_TRUE(two.ok);
    // The triangles have three corners each and share (0, 0) and (1, 1): 3 + 3 - 2 = 4.
    EXPECT_EQ(two.mesh().vertices().size(), 4u);
    EXPECT_EQ(two.mesh().count_alive_faces(), 2u);
}

TEST(DaePrimitives, TexcoordsComeFromTheLowestSetWithVFlipped) {
    // The nines of uv1 would show up at once if the wrong set were chosen. Its stride of 0 is
    // accompanied by two param elements, and uvbad has a stride of 1, too narrow for a u and v
    // pair.
    const std::string uv_sources =
        "<source id=\"uv0\"><float_array>0 0.25 1 0.25 1 1</float_array><technique_common>"
        "<accessor stride=\"2\"/></technique_common></source>"
        "<source id=\"uv1\"><float_array>9 9 9 9 9 9</float_array><technique_common>"
        "<accessor stride=\"0\"><param/><param/></accessor></technique_common></source>"
        "<source id=\"uvbad\"><float_array>1 2 3</float_array><technique_common><accessor "
        "stride=\"1\"/></technique_common></source>";
    Built b;
    // Set 1 is listed before set 0, so taking the first input found would fail. Both share offset
    // 1, which makes the tuples (vertex, texture) pairs: 0 0, 1 1, 2 2.
    build(kSquare,
          "<triangles>" + vertex_input("g") +
              "<input semantic=\"TEXCOORD\" source=\"#uv1\" offset=\"1\" set=\"1\"/>"
              "<input semantic=\"TEXCOORD\" source=\"#uv0\" offset=\"1\" set=\"0\"/>"
              "<p>0 0 1 1 2 2</p></triangles>",
          b, uv_sources);
    ASSERT_TRUE(b.ok);
    std::vector<Uv> uvs;
    ASSERT_TRUE(b.mesh().face_corner_uvs(0, uvs));
    ASSERT_EQ(uvs.size(), 3u);
    EXPECT_FLOAT_EQ(uvs[0].u, 0.0f);
    // The file has 0.25 here, and 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(uvs[0].v, 0.75f);
    EXPECT_FLOAT_EQ(uvs[2].u, 1.0f);
    EXPECT_FLOAT_EQ(uvs[2].v, 0.0f);

    Built bad;
    build(kSquare,
          "<triangles>" + vertex_input("g") +
              "<input semantic=\"TEXCOORD\" source=\"#uvbad\" offset=\"1\"/><p>0 0 1 1 2 "
              "2</p></triangles>",
          bad, uv_sources);
    ASSERT_TRUE(bad.ok);
    // An unusable texture source costs the face its coordinates but not its existence.
    EXPECT_FALSE(bad.mesh().face_corner_uvs(0, uvs));
}

TEST(DaePrimitives, NonFiniteValuesNeverReachTheMesh) {
    // A corner at infinity fails its polygon; a NaN normal counts as absent.
    Built b;
    // 1e39 is above the largest float, about 3.4e38, and becomes infinite. The second triangle
    // uses that position and is refused; the first is kept and the import succeeds.
    build("0 0 0 1 0 0 0 1 0 1e39 0 0", test::dae_triangles("g", "0 1 2 0 3 2"), b);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.report.bad_index, 1u);
    EXPECT_EQ(b.report.faces_stored, 1u);
    for (std::uint64_t v = 0; v < b.mesh().vertices().size(); ++v) {
        EXPECT_TRUE(std::isfinite(b.mesh().vertices()[v].x));
    }
    // Its z of -1 opposes the face, so using the normal in spite of the NaN would turn the polygon
    // and raise the counter checked below.
    const std::string normals =
        "<source id=\"nrm\"><float_array>nan 0 -1</float_array><technique_common><accessor "
        "stride=\"3\"/></technique_common></source>";
    Built n;
    build(kSquare,
          "<triangles>" + vertex_input("g") +
              "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>0 0 1 0 2 "
              "0</p></triangles>",
          n, normals);
    ASSERT_TRUE(n.ok);
    EXPECT_EQ(n.report.rewound, 0u);
}

TEST(DaeFaces, CleaningMergingAndRefusals) {
    struct Case {
        const char* name;
        std::string positions;
        std::string primitive;
        std::uint64_t faces, too_few, zero_area, merged;
    };
    // The materials have names but no effects, which is enough to tell them apart in the checks.
    const std::string mats =
        "<library_materials><material id=\"m1\" name=\"One\"/><material id=\"m2\" "
        "name=\"Two\"/></library_materials>";
    // The closing corner in 0 1 2 3 0 is dropped and leaves a quad, while 0 0 1 leaves two corners
    // and no face. The list 2 1 0 3 is the same ring as 0 1 2 3 walked backwards, so it becomes
    // the back side of the first face. In the last row 3 2 1 0 takes that back side, and 1 0 3 2,
    // also reversed, finds it occupied and is stored as a face of its own: two faces, one merge.
    const Case cases[] = {
        {"repeated first corner", kSquare, test::dae_polylist("g", "5", "0 1 2 3 0"), 1, 0, 0, 0},
        {"two distinct corners", kSquare, test::dae_triangles("g", "0 0 1"), 0, 1, 0, 0},
        {"collinear", "0 0 0 1 0 0 2 0 0", test::dae_triangles("g", "0 1 2"), 0, 0, 1, 0},
        {"reverse copy merges", kSquare,
         test::dae_polylist("g", "4", "0 1 2 3", "a") +
             test::dae_polylist("g", "4", "2 1 0 3", "b"),
         1, 0, 0, 1},
        {"third copy stands alone", kSquare,
         test::dae_polylist("g", "4 4 4", "0 1 2 3 3 2 1 0 1 0 3 2"), 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Built b;
        // The symbols a and b differ from the material ids m1 and m2, so the materials are found
        // through the bindings. Rows without a symbol are not affected.
        build(c.positions, c.primitive, b, "", mats, {{"a", "m1"}, {"b", "m2"}});
        EXPECT_EQ(b.report.faces_stored, c.faces) << c.name;
        EXPECT_EQ(b.report.too_few_corners, c.too_few) << c.name;
        EXPECT_EQ(b.report.zero_area, c.zero_area) << c.name;
        EXPECT_EQ(b.report.back_faces_merged, c.merged) << c.name;
    }
    Built merged;
    build(
        kSquare,
        test::dae_polylist("g", "4", "0 1 2 3", "a") + test::dae_polylist("g", "4", "2 1 0 3", "b"),
        merged, "", mats, {{"a", "m1"}, {"b", "m2"}});
    ASSERT_TRUE(merged.ok);
    // One face carries both materials, the front from the first polygon and the back from the
    // reversed copy. The indices point into the library that was filled by the same import.
    const Face& f = merged.mesh().faces()[0];
    EXPECT_EQ(merged.lib.materials()[static_cast<std::size_t>(f.material)].name, "One");
    EXPECT_EQ(merged.lib.materials()[static_cast<std::size_t>(f.extras.back_material)].name, "Two");
    EXPECT_EQ(merged.mesh().face_side_count(0), 4u);
}

TEST(DaeFaces, PolygonsTurnToAgreeWithTheirFileNormals) {
    // One normal shared by all three corners, which is why the second index of each tuple below is
    // 0.
    const std::string normals =
        "<source id=\"nrm\"><float_array>0 0 -1</float_array><technique_common><accessor "
        "stride=\"3\"/></technique_common></source>";
    Built b;
    build(kSquare,
          "<triangles>" + vertex_input("g") +
              "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>0 0 1 0 2 "
              "0</p></triangles>",
          b, normals);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.report.rewound, 1u);
    // Corners 0 1 2 run counter-clockwise and would face +Z. Reversing their order makes the
    // stored normal follow the file.
    EXPECT_LT(b.mesh().faces()[0].normal.z, 0.0f);
}

TEST(DaeFaces, NonPlanarHoledAndSelfTouchingPolygonsAreSplit) {
    // A square with one corner lifted by 1 % of its side.
    Built lifted;
    // The fourth corner is off the plane of the other three, so one flat face cannot hold the
    // quad. It becomes two triangles, and the new diagonal is soft so that the surface still looks
    // like one piece.
    build("0 0 0 1 0 0 1 1 0.01 0 1 0", test::dae_polylist("g", "4", "0 1 2 3"), lifted);
    ASSERT_TRUE(lifted.ok);
    EXPECT_EQ(lifted.report.nonplanar_triangulated, 1u);
    EXPECT_EQ(lifted.report.faces_stored, 2u);
    EXPECT_EQ(soft_count(lifted.mesh()), 1u);
    EXPECT_EQ(lifted.report.soft_edges, 1u);

    // A square with a square hole: several faces, none repeating a vertex, cut edges seams.
    Built holed;
    // Positions 0 to 3 are the outer square and 4 to 7 the hole. The second hole has just two
    // corners, encloses nothing and is dropped without harming the polygon.
    build("0 0 0 4 0 0 4 4 0 0 4 0 1 1 0 3 1 0 3 3 0 1 3 0",
          "<polygons>" + vertex_input("g") +
              "<ph><p>0 1 2 3</p><h>4 7 6 5</h><h>0 1</h></ph></polygons>",
          holed);
    ASSERT_TRUE(holed.ok);
    EXPECT_EQ(holed.report.holes_kept, 1u);
    EXPECT_EQ(holed.report.holes_dropped, 1u);
    const Mesh& m = holed.mesh();
    EXPECT_GE(m.count_alive_faces(), 2u);
    double area = 0;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        std::vector<std::uint32_t> ring = m.face_vertices(f);
        // Sorting brings equal vertex numbers together, so one look at neighbours finds a vertex
        // that a ring visits twice. A hole joined to the outline by a single cut, walked both
        // ways, would fail here.
        std::sort(ring.begin(), ring.end());
        EXPECT_EQ(std::adjacent_find(ring.begin(), ring.end()), ring.end());
        area += m.face_area(f);
    }
    // 4 * 4 for the square less 2 * 2 for the hole. Overlapping pieces or a filled hole would
    // change the sum.
    EXPECT_NEAR(area, 12.0, 1e-4);
    std::uint64_t seams = 0;
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) seams += m.edges()[e].seam;
    EXPECT_GT(seams, 0u);

    // A figure eight through one vertex twice.
    Built eight;
    // The ring passes vertex 2 twice and comes apart there into the triangle 0 1 2 and the square
    // 2 3 4 5.
    build("0 0 0 1 0 0 1 1 0 2 1 0 2 2 0 1 2 0", test::dae_polylist("g", "7", "0 1 2 3 4 5 2"),
          eight);
    ASSERT_TRUE(eight.ok);
    EXPECT_EQ(eight.report.self_touching_split, 1u);
    EXPECT_EQ(eight.report.faces_stored, 2u);
}

TEST(DaeFaces, EdgeFlagsFollowAnglesMaterialsAndLines) {
    // Two faces at 30 degrees share a soft edge; at 40 degrees the edge stays hard.
    auto folded = [](double degrees) {
        const double r = degrees * 3.14159265358979 / 180.0;
        // The second quad is hinged on the edge from (0, 1) to (1, 1) and has side length 1, so
        // its far edge lies at y = 1 + cos and z = sin of the fold angle. An angle of 0 would be
        // flat.
        const std::string y = std::to_string(1 + std::cos(r)), z = std::to_string(std::sin(r));
        return "0 0 0 1 0 0 1 1 0 0 1 0 1 " + y + " " + z + " 0 " + y + " " + z;
    };
    auto flags = [&](double degrees) {
        Built b;
        build(folded(degrees), test::dae_polylist("g", "4 4", "0 1 2 3 3 2 4 5"), b);
        // The two quads have seven edges between them, but the counter takes in just the one with
        // a face on either side.
        EXPECT_EQ(b.report.edges, 1u);
        return b.report.soft_edges;
    };
    EXPECT_EQ(flags(30), 1u);
    EXPECT_EQ(flags(40), 0u);

    // A cube of twelve triangles with its twelve outline edges as lines: diagonals soft, no edge
    // hidden, outline visible.
    const std::string cube = "0 0 0 1 0 0 1 1 0 0 1 0 0 0 1 1 0 1 1 1 1 0 1 1";
    const std::string tris =
        "0 2 1 0 3 2 4 5 6 4 6 7 0 1 5 0 5 4 1 2 6 1 6 5 2 3 7 2 7 6 3 0 4 3 4 7";
    // Twelve index pairs: the bottom square, the top square and the four uprights.
    const std::string outline = "0 1 1 2 2 3 3 0 4 5 5 6 6 7 7 4 0 4 1 5 2 6 3 7";
    Built c;
    build(cube, test::dae_triangles("g", tris) + test::dae_lines("g", outline), c);
    ASSERT_TRUE(c.ok);
    // Twelve triangles have 36 sides, and each edge is shared by two: 18 edges, of which 12 are
    // outline and 6 are diagonals across flat sides.
    EXPECT_EQ(c.report.edges, 18u);
    EXPECT_EQ(c.report.soft_edges, 6u);
    EXPECT_EQ(c.report.hidden_edges, 0u);
    // Each line lies on an edge between two faces, so none is left over to become a curve.
    EXPECT_EQ(c.report.loose_edges, 0u);
    EXPECT_EQ(c.report.line_sets, 1u);

    // Without the outline, no edge is hidden either.
    Built plain;
    build(cube, test::dae_triangles("g", tris), plain);
    EXPECT_EQ(plain.report.hidden_edges, 0u);

    // Two coplanar triangles of different materials with lines present: the diagonal is hidden.
    const std::string mats =
        "<library_materials><material id=\"m1\" name=\"One\"/><material id=\"m2\" "
        "name=\"Two\"/></library_materials>";
    Built hidden;
    // The single line draws edge 0 1 and not the diagonal 0 2. Once a geometry brings lines, an
    // undrawn flat edge between two materials is hidden. In the cube above, the undrawn diagonals
    // lie within one material and become soft instead.
    build(kSquare,
          test::dae_triangles("g", "0 1 2", "a") + test::dae_triangles("g", "0 2 3", "b") +
              test::dae_lines("g", "0 1"),
          hidden, "", mats, {{"a", "m1"}, {"b", "m2"}});
    EXPECT_EQ(hidden.report.hidden_edges, 1u);
}

TEST(DaeFaces, LooseLinesBecomeCurves) {
    struct Case {
        const char* name;
        std::string positions;
        std::string lines;
        // A closed curve does not repeat its first point: the square has four points and the flag,
        // not five points.
        std::vector<std::pair<std::size_t, bool>> curves;  // points, closed
    };
    // Three segments meet at vertex 0. A curve cannot run on through such a junction, so each arm
    // becomes a curve of two points.
    const std::string star = "0 0 5 1 0 5 0 1 5 -1 0 5";
    const Case cases[] = {
        {"closed square", kSquare, "0 1 1 2 2 3 3 0", {{4, true}}},
        {"open polyline", kSquare, "0 1 1 2 2 3", {{4, false}}},
        {"star from the lowest id", star, "0 1 0 2 0 3", {{2, false}, {2, false}, {2, false}}},
        {"repeated segment", kSquare, "3 1 1 3", {{2, false}}},
    };
    for (const Case& c : cases) {
        Built b;
        build(c.positions, test::dae_lines("g", c.lines), b);
        ASSERT_TRUE(b.ok) << c.name << b.report.error;
        const auto& curves = b.mesh().curves();
        ASSERT_EQ(curves.size(), c.curves.size()) << c.name;
        // The order of the curves matters here, since they are compared with the table by
        // position.
        for (std::size_t i = 0; i < curves.size(); ++i) {
            EXPECT_EQ(curves[i].points.size(), c.curves[i].first) << c.name;
            EXPECT_EQ(curves[i].closed != 0, c.curves[i].second) << c.name;
        }
    }
    // A segment along the open border of a single face is no two-faced edge: a curve too.
    Built border;
    build(kSquare, test::dae_polylist("g", "4", "0 1 2 3") + test::dae_lines("g", "0 1"), border);
    EXPECT_EQ(border.report.loose_edges, 1u);
    EXPECT_EQ(border.mesh().curves().size(), 1u);
}

TEST(DaeFaces, MergedTrianglesFormSimpleRingsInLinearTime) {
    // A fan over a convex hexagon merges back into one ring.
    std::vector<TriangleIndices> fan;
    // Four triangles, all starting at corner 0. Their three inner edges occur twice and vanish,
    // which leaves the six outer ones.
    for (std::uint32_t i = 1; i + 1 < 6; ++i) fan.push_back({0, i, i + 1});
    // Triangles index into this list, and the list gives the vertex number. The two ranges are
    // kept apart so that mixing them up would show.
    const std::vector<std::uint32_t> ids{10, 11, 12, 13, 14, 15};
    const auto rings = merge_triangles_into_rings(fan, ids);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 6u);
    // A degenerate triangle forms nothing.
    EXPECT_TRUE(merge_triangles_into_rings({{0, 1, 2}}, {7, 7, 8}).empty());
    // A long strip of 200,000 triangles merges in one walk.
    std::vector<TriangleIndices> strip;
    std::vector<std::uint32_t> many;
    // Two rows of 100001 points enclose 100000 cells, each cut into two triangles.
    const std::uint32_t n = 100001;
    for (std::uint32_t i = 0; i < 2 * n; ++i) many.push_back(i);
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        // Both triangles of a cell run the same way round, so that a shared edge appears once in
        // each direction.
        strip.push_back({i, i + 1, n + i + 1});
        strip.push_back({i, n + i + 1, n + i});
    }
    const auto long_rings = merge_triangles_into_rings(strip, many);
    ASSERT_EQ(long_rings.size(), 1u);
    // The strip is one cell high, so no point lies inside and the outline passes through all
    // 200002 of them.
    EXPECT_EQ(long_rings[0].size(), 2 * n);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST(DaeBudget, RebuildingOneGeometryForManyBindingSetsIsBounded) {
    // A 1 MB index list (of indices that build nothing) placed with twelve binding sets: each
    // set rebuilds the geometry, which would parse far more text than four times the file.
    std::string p;
    // Six characters repeated 175000 times make 1,050,000. Index 9 is beyond the four positions of
    // the square, so the text costs reading time but adds no faces.
    for (int i = 0; i < 175000; ++i) p += "9 9 9 ";
    std::string mats = "<library_materials>";
    std::string nodes;
    for (int i = 0; i < 12; ++i) {
        const std::string id = "m" + std::to_string(i);
        mats += "<material id=\"" + id + "\" name=\"" + id + "\"/>";
        // The nodes bind the same symbol s to different materials, so a result built for one node
        // cannot serve the next.
        nodes += dae_node("n" + std::to_string(i), "", "g", "", {{"s", id}});
    }
    mats += "</library_materials>";
    DaeText t;
    t.libraries =
        mats + library_geometries(dae_geometry(
                   "g", kSquare,
                   test::dae_triangles("g", p, "s") + test::dae_triangles("g", "0 1 2", "s")));
    // Twelve rebuilds read about 12.6 million characters of indices, against a limit of roughly
    // 4.2 million for a file of this size.
    t.nodes = nodes;
    Document doc;
    MaterialLibrary lib;
    DaeImportReport report;
    EXPECT_FALSE(test::import_text(t.str(), doc, lib, report));
    EXPECT_EQ(report.error, "the scene builds more geometry than one import may read");
    // The refusal leaves no half-built scene behind, and the same document can be used for the
    // next import.
    EXPECT_TRUE(doc.root()->children.empty());

    // Three sets stay within the budget.
    DaeText few = t;
    few.nodes = dae_node("a", "", "g", "", {{"s", "m0"}}) +
                dae_node("b", "", "g", "", {{"s", "m1"}}) +
                dae_node("c", "", "g", "", {{"s", "m2"}});
    // A fresh report, so that neither the earlier error nor its counters mix with this result.
    DaeImportReport ok;
    EXPECT_TRUE(test::import_text(few.str(), doc, lib, ok)) << ok.error;
    EXPECT_EQ(ok.groups, 3u);
}

}  // namespace
}  // namespace zelkor
