// The CAD drawing records: warnings, name lookups, the unit table, the planarity test and the
// polyline builder (faces of closed planar outlines, curves of everything else).
#include "exchange/cad_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Builds one record for the tests below; the flags are stored as 0 or 1, and the defaults give
// layer 0 with no kept curve. The points are taken by value and moved in, so a caller's vector
// stays usable after the call.
CadPolyline polyline(std::vector<Vec3> points, bool closed, std::uint32_t layer = 0,
                     bool keep = false) {
    CadPolyline p;
    p.points = std::move(points);
    p.closed = closed ? 1 : 0;
    p.layer = layer;
    p.keep_as_curve = keep ? 1 : 0;
    return p;
}

// Gives n points at equal angles, at constant z. The first point is not repeated at the end, so
// the closing side comes only from the closed flag. Angles are computed in double and rounded to
// float at the end.
std::vector<Vec3> circle_points(Vec3 c, float r, int n) {
    std::vector<Vec3> out;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / n;
        out.push_back({c.x + r * float(std::cos(t)), c.y + r * float(std::sin(t)), c.z});
    }
    return out;
}

TEST(CadDrawingTest, StartsWithTheDocumentedState) {
    const CadDrawing d;
    EXPECT_EQ(d.layers, std::vector<std::string>{"0"});
    EXPECT_EQ(d.insunits, 0);
    EXPECT_EQ(d.unit_scale, 1.0f);
    EXPECT_EQ(d.source_label, "DXF");
    EXPECT_EQ(d.definition_prefix, "dxf:");
    EXPECT_EQ(d.definition_category, "dxf");
    // One sum covers five counters, so a failure here does not say which of them was nonzero.
    EXPECT_EQ(d.splines_imported + d.splines_refused + d.blocks_defined + d.inserts_placed +
                  d.inserts_refused,
              0u);
    const CadPolyline p;
    EXPECT_TRUE(p.points.empty());
    EXPECT_EQ(p.closed + p.layer + p.keep_as_curve, 0u);
    const CadBlock b;
    EXPECT_EQ(b.expand_state, 0);
    EXPECT_EQ(b.base_point, Vec3{});
}

TEST(CadDrawingTest, KeepsAtMostThirtyTwoWarnings) {
    CadDrawing d;
    // Adds 40 warnings against a limit of 32: w0 to w31 stay and w32 to w39 are dropped, so the
    // earliest messages win rather than the latest.
    for (int i = 0; i < 40; ++i) d.add_warning("w" + std::to_string(i));
    ASSERT_EQ(d.warnings.size(), 32u);
    EXPECT_EQ(d.warnings.front(), "w0");
    EXPECT_EQ(d.warnings.back(), "w31");
}

TEST(CadDrawingTest, FindBlockReturnsTheFirstExactMatch) {
    CadDrawing d;
    EXPECT_EQ(d.find_block("Door"), -1);
    // "Door" is stored twice, at 0 and 3, to show that a duplicate name resolves to the lower
    // index. "door" at 1 shows that case matters.
    for (const char* name : {"Door", "door", "Window", "Door"}) {
        CadBlock b;
        b.name = name;
        d.blocks.push_back(b);
    }
    EXPECT_EQ(d.find_block("Door"), 0);
    EXPECT_EQ(d.find_block("door"), 1);
    EXPECT_EQ(d.find_block("Window"), 2);
    EXPECT_EQ(d.find_block("DOOR"), -1);
    EXPECT_EQ(d.find_block(""), -1);
    // Blocks added after a lookup are found too.
    CadBlock late;
    late.name = "Late";
    // The block is pushed straight into the vector after several lookups, so find_block must not
    // answer from an index built earlier and left stale.
    d.blocks.push_back(late);
    EXPECT_EQ(d.find_block("Late"), 4);
    EXPECT_EQ(d.find_block("Door"), 0);
    // Comparing addresses proves that block_at gives a reference to the stored element and not a
    // copy.
    EXPECT_EQ(&d.block_at(2), &d.blocks[2]);
}

// layer_index both looks up and inserts: an unknown name is appended and its new index returned.
// "Walls" becomes 1, "walls" becomes 2, and asking for "Walls" again gives 1 without growing the
// list.
TEST(CadDrawingTest, LayerIndicesFollowFirstUse) {
    CadDrawing d;
    EXPECT_EQ(d.layer_index(""), 0u);
    EXPECT_EQ(d.layer_index("0"), 0u);
    EXPECT_EQ(d.layer_index("Walls"), 1u);
    EXPECT_EQ(d.layer_index("walls"), 2u);
    EXPECT_EQ(d.layer_index("Walls"), 1u);
    EXPECT_EQ(d.layers, (std::vector<std::string>{"0", "Walls", "walls"}));
}

TEST(CadDrawingTest, UnitTable) {
    const struct {
        int code;
        bool known;
        float factor;
    } cases[] = {{0, true, 1.0f},      {1, true, 0.0254f}, {2, true, 0.3048f},
                 {3, true, 1609.344f}, {4, true, 0.001f},  {5, true, 0.01f},
                 {6, true, 1.0f},      {7, true, 1000.0f}, {10, true, 0.9144f},
                 {14, true, 0.1f},     {15, true, 10.0f},  {16, true, 100.0f},
                 {8, false, 0},        {9, false, 0},      {11, false, 0},
                 {13, false, 0},       {17, false, 0},     {-1, false, 0}};
    for (const auto& c : cases) {
        // The preset -5 is a value no table row has, so it shows that an unknown code returns
        // false and leaves the output argument untouched.
        float f = -5.0f;
        EXPECT_EQ(cad_unit_factor(c.code, f), c.known) << c.code;
        if (c.known) {
            EXPECT_EQ(f, c.factor) << c.code;
        } else {
            EXPECT_EQ(f, -5.0f) << c.code;
        }
    }
}

// The fan is taken from the first point, and its triangle normals are compared by direction while
// ignoring sign. In the five-point outline the triangle (0,0), (2,2), (1,0.5) has a cross product
// of -1 against +4 for the first one, yet the outline passes.
TEST(CadPlanarityTest, FanNormalsDecide) {
    EXPECT_FALSE(is_polyline_planar(polyline({{0, 0, 0}, {1, 0, 0}}, true), 0.001f));
    EXPECT_TRUE(is_polyline_planar(polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true), 0.001f));
    // Reflex corners point the other way and still pass.
    EXPECT_TRUE(is_polyline_planar(
        polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 0.5f, 0}, {0, 2, 0}}, true), 0.001f));
    // Lifting the last corner by 0.5 turns the second fan normal to (0.5, -0.5, 1), while the
    // first is (0, 0, 1).
    EXPECT_FALSE(is_polyline_planar(
        polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}}, true), 0.001f));
    // All fan triangles degenerate (collinear points).
    EXPECT_FALSE(is_polyline_planar(polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true), 0.001f));
}

TEST(CadPolylineBuildTest, ClosedSquareBecomesOneFaceStartingBeforeTheLowestCorner) {
    // The second pass repeats the first point at the end. The ring must still have four corners,
    // so the builder drops that closing duplicate before it makes the face.
    for (bool repeat_first : {false, true}) {
        Mesh mesh;
        std::vector<Vec3> pts{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
        if (repeat_first) pts.push_back(pts.front());
        EXPECT_EQ(add_cad_polylines(mesh, {polyline(pts, true, 3)}), 1u);
        ASSERT_EQ(mesh.count_alive_faces(), 1u);
        EXPECT_EQ(mesh.count_alive_curves(), 0u);
        EXPECT_EQ(mesh.faces()[0].layer, 3);
        const auto ring = mesh.face_vertices(0);
        ASSERT_EQ(ring.size(), 4u);
        // Lowest corner (1,1) is point 0; the ring starts at the point before it, (1,2).
        EXPECT_EQ(mesh.vertices()[ring[0]].position(), (Vec3{1, 2, 0}));
        EXPECT_EQ(mesh.vertices()[ring[1]].position(), (Vec3{1, 1, 0}));
        EXPECT_EQ(mesh.vertices()[ring[2]].position(), (Vec3{2, 1, 0}));
    }
}

TEST(CadPolylineBuildTest, ProjectionFollowsTheLargestNormalComponent) {
    // A wall in the YZ plane (normal along X) projects to (y, z).
    Mesh mesh;
    // Every x is 0, so projecting to (x, y) would flatten this outline to a line. The axis of the
    // largest normal component has to be the one dropped.
    add_cad_polylines(mesh, {polyline({{0, 5, 1}, {0, 5, 0}, {0, 6, 0}, {0, 6, 1}}, true)});
    ASSERT_EQ(mesh.count_alive_faces(), 1u);
    const auto ring = mesh.face_vertices(0);
    // Lowest by (y, z) is (5, 0), point 1; start at point 0.
    EXPECT_EQ(mesh.vertices()[ring[0]].position(), (Vec3{0, 5, 1}));
}

TEST(CadPolylineBuildTest, OutlinesThatCannotBeFacesBecomeCurves) {
    struct Case {
        const char* what;
        CadPolyline p;
        std::uint64_t faces;
        std::uint64_t curves;
        bool curve_closed;
    };
    // The bow tie lies in one plane, but its first and third sides cross at (0.5, 0.5), so
    // planarity alone does not make a face. The keep flag adds a curve beside the square's face,
    // while the spline bow tie still gives one curve, not two. The collapsed ring has only two
    // distinct points.
    const Case cases[] = {
        {"bow tie", polyline({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, true), 0, 1, true},
        {"not planar", polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}}, true), 0, 1,
         true},
        {"two points closed", polyline({{0, 0, 0}, {1, 0, 0}}, true), 0, 1, true},
        {"one point", polyline({{0, 0, 0}}, true), 0, 0, false},
        {"open square", polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false), 0, 1,
         false},
        {"spline square", polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, 0, true),
         1, 1, true},
        {"spline bow tie", polyline({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, true, 0, true),
         0, 1, true},
        {"collapsed ring", polyline({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, true), 0, 1,
         true},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        add_cad_polylines(mesh, {c.p});
        EXPECT_EQ(mesh.count_alive_faces(), c.faces) << c.what;
        // This must stop the test on a mismatch, because curves()[0] is read next. The single
        // point yields no curve at all, hence the check on c.curves below.
        ASSERT_EQ(mesh.count_alive_curves(), c.curves) << c.what;
        if (c.curves > 0) {
            EXPECT_EQ(mesh.curves()[0].closed, c.curve_closed ? 1 : 0) << c.what;
            // The curve keeps the polyline's own points.
            EXPECT_EQ(mesh.curves()[0].points, c.p.points) << c.what;
        }
    }
}

TEST(CadPolylineBuildTest, LargeOutlinesBecomeSoftJoinedTriangles) {
    Mesh mesh;
    add_cad_polylines(mesh, {polyline(circle_points({0, 0, 0}, 10.0f, 3000), true, 2)});
    // An outline of n corners splits into n - 2 triangles, here 3000 - 2 = 2998, joined along 2997
    // inner sides. That makes 3 * 2998 = 8994 edge records, of which 8994 - 3000 = 5994 are soft.
    // The squares above stay single faces, so only large outlines are split.
    EXPECT_EQ(mesh.count_alive_faces(), 2998u);
    EXPECT_EQ(mesh.count_alive_curves(), 0u);
    // Every edge record inside the outline (two per shared side) is soft; the 3000 outline
    // edges are not.
    EXPECT_EQ(mesh.soft_edge_count(), mesh.count_alive_edges() - 3000u);
    EXPECT_EQ(mesh.soft_edge_count(), 2u * 2997u);
    for (std::uint32_t f : mesh.alive_faces()) EXPECT_EQ(mesh.faces()[f].layer, 2);
}

TEST(CadPolylineBuildTest, PolylinesNeverShareVertices) {
    Mesh mesh;
    add_cad_polylines(mesh, {polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true),
                             polyline({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, true)});
    EXPECT_EQ(mesh.count_alive_faces(), 2u);
    // The squares touch along x = 1 and have two corner positions in common. Merging equal
    // positions would leave 6 vertices instead of 4 + 4.
    EXPECT_EQ(mesh.count_alive_vertices(), 8u);
}

TEST(CadPolylineBuildTest, TransformMapsEveryPointFirst) {
    Mesh plain, moved;
    const std::vector<CadPolyline> list{
        polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true),
        polyline({{0, 0, 0}, {3, 0, 0}}, false)};
    const Mat4 m = Mat4::translation({5, 0, 2}) * Mat4::rotation_z(0.5f);
    // The copy is transformed by hand and built without a matrix, while the untouched list is
    // built with one. Both routes should use the same transform_point results, so exact comparison
    // is possible.
    std::vector<CadPolyline> copy = list;
    for (CadPolyline& p : copy) {
        for (Vec3& v : p.points) v = m.transform_point(v);
    }
    add_cad_polylines(plain, copy);
    add_cad_polylines(moved, list, &m);
    // A rotation can change which corner counts as lowest, and the ring start depends on that
    // corner. Applying the matrix only after the ring was chosen could therefore give a different
    // mesh.
    EXPECT_EQ(plain.content_fingerprint(), moved.content_fingerprint());
    ASSERT_EQ(moved.count_alive_curves(), 1u);
    // The square became a face, so the only curve comes from the open polyline, which is entry 1
    // of the list.
    EXPECT_EQ(moved.curves()[0].points, copy[1].points);
}

}  // namespace
}  // namespace zelkor
