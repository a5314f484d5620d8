/*
 * Builds small meshes of curves and checks the path from curves to faces: points are welded to
 * ids, closed planar loops are found and oriented, and an undoable command turns them into faces.
 * The steps are tested directly through the welder, the plane functions, find_edge_loops and
 * orient_loops, and the whole through FaceMakerCommand. A test fills a local Mesh, passes curve
 * indices, then reads back the loops or the changed mesh. run() has already called redo() once, so
 * a test of the history continues with undo().
 */
#include "generators/face_maker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/commands/repair_commands.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Curve ids are indices into the curve array, and dead or bound entries are listed too, so a test
// can hand over curves that must be ignored.
std::vector<std::uint64_t> all_curves(const Mesh& m) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = 0; i < m.curves().size(); ++i) out.push_back(i);
    return out;
}

std::uint64_t add_line(Mesh& m, Vec3 a, Vec3 b) { return m.add_curve({a, b}, false); }

// The face made for each loop, read back as its ring positions.
std::vector<Vec3> ring_of(const Mesh& m, std::uint32_t face) {
    std::vector<Vec3> out;
    for (std::uint32_t v : m.face_vertices(face)) out.push_back(m.vertices()[v].position());
    return out;
}

// The returned command still works on m when undo() or redo() is called later, so the mesh has to
// outlive it.
FaceMakerCommand run(Mesh& m, std::vector<std::uint64_t> curves) {
    FaceMakerCommand command(&m, std::move(curves));
    command.redo();
    return command;
}

TEST(PointWelder, TakesTheFirstPointWithinToleranceNotTheNearest) {
    PointWelder w;
    EXPECT_EQ(w.find_or_add({0, 0, 0}), 0);
    // 1.5e-4 is out of reach of point 0, so a second point is made, yet close enough that the next
    // probe lies within tolerance of both.
    EXPECT_EQ(w.find_or_add({1.5e-4f, 0, 0}), 1);
    // 0.8e-4 from point 0, 0.7e-4 from point 1: the probe order finds point 0 first.
    EXPECT_EQ(w.find_or_add({0.8e-4f, 0, 0}), 0);
    EXPECT_EQ(w.find_or_add({5, 5, 5}), 2);
    // Far-away coordinates saturate instead of overflowing.
    EXPECT_EQ(w.find_or_add({1e30f, -1e30f, 0}), 3);
    // Asking again must give 3, not 4: a saturated coordinate has to land in the same place on
    // lookup as on insertion.
    EXPECT_EQ(w.find_or_add({1e30f, -1e30f, 0}), 3);
}

TEST(LoopPlanes, CanonicalSignAndEquality) {
    struct Case {
        Vec3 a, b, c;
        Vec3 normal;
        float d;
    } cases[] = {
        {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {0, 0, 1}, 2},    // clockwise from above, still +z
        {{3, 0, 0}, {3, 0, 1}, {3, 1, 0}, {1, 0, 0}, 3},    // x positive
        {{0, -1, 0}, {1, -1, 0}, {0, -1, 1}, {0, 1, 0}, -1},  // y positive
    };
    for (const Case& c : cases) {
        LoopPlane p;
        // In all three cases (b - a) x (c - a) points down its axis, e.g. (0, 0, -1) for the
        // first, so the expected positive normal needs a flip. d is normal · point after that
        // flip, hence -1 for the plane y = -1.
        ASSERT_TRUE(plane_through_points(c.a, c.b, c.c, p));
        EXPECT_NEAR(p.normal.x, c.normal.x, 1e-6);
        EXPECT_NEAR(p.normal.y, c.normal.y, 1e-6);
        EXPECT_NEAR(p.normal.z, c.normal.z, 1e-6);
        EXPECT_NEAR(p.d, c.d, 1e-6);
    }
    LoopPlane p;
    // Collinear points have a zero cross product and so no normal; the return value is the only
    // sign of it.
    EXPECT_FALSE(plane_through_points({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, p));
    const LoopPlane a{{0, 0, 1}, 1.0f}, b{{0, 0, 1}, 1.00005f}, c{{0, 0, 1}, 1.001f};
    // The offsets differ by 5e-5 here and by 1e-3 in the next check, which puts the tolerance on d
    // between the two.
    EXPECT_TRUE(same_loop_plane(a, b));
    EXPECT_FALSE(same_loop_plane(a, c));
}

TEST(FaceMaker, OneClosedRectangleMakesOneFaceFacingUp) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {0, 2, 0}, {3, 2, 0}, {3, 0, 0}}, true);  // drawn clockwise
    FaceMakerCommand c = run(m, {0});
    EXPECT_FALSE(c.is_noop());
    ASSERT_EQ(c.created_faces.size(), 1u);
    EXPECT_EQ(c.children.size(), 1u);  // one face is not stitched
    EXPECT_EQ(c.label(), "Face Maker");
    EXPECT_NEAR(m.face_area(c.created_faces[0]), 6.0f, 1e-5);
    EXPECT_GT(m.faces()[c.created_faces[0]].normal.z, 0.99f);
    // The boundary curve is used up by its face: it is marked dead but keeps its slot, so other
    // curve indices stay valid.
    EXPECT_FALSE(m.curves()[0].alive);
}

TEST(FaceMaker, SplitRectangleGivesTwoFacesLargerFirstThenTheStitch) {
    Mesh m;
    // Points at x = 1 on both long sides; the line between them splits 1 x 2 from 2 x 2.
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {3, 2, 0}, {1, 2, 0}, {0, 2, 0}}, true);
    // Both ends coincide with points of the outline. Without those points the line would split
    // nothing, as the first case of LoopsTheFinderLeavesAlone shows.
    add_line(m, {1, 0, 0}, {1, 2, 0});
    FaceMakerCommand c = run(m, all_curves(m));
    ASSERT_EQ(c.created_faces.size(), 2u);
    EXPECT_NEAR(m.face_area(c.created_faces[0]), 4.0f, 1e-5);
    EXPECT_NEAR(m.face_area(c.created_faces[1]), 2.0f, 1e-5);
    // One child per face plus the stitch, which comes last because it joins sides that exist only
    // once both faces are made.
    ASSERT_EQ(c.children.size(), 3u);
    auto* stitch = dynamic_cast<StitchNakedEdgesCommand*>(c.children.back().get());
    ASSERT_NE(stitch, nullptr);
    EXPECT_FLOAT_EQ(stitch->tolerance, 1e-4f);
    // Both face up and run the shared side in opposite directions.
    for (std::uint32_t f : c.created_faces) EXPECT_GT(m.faces()[f].normal.z, 0.99f);
}

TEST(FaceMaker, LoopsTheFinderLeavesAlone) {
    struct Case {
        const char* what;
        std::vector<std::vector<Vec3>> open;
        std::vector<std::vector<Vec3>> closed;
        std::vector<double> areas;  // loops found, in order
    } cases[] = {
        {"a line touching two sides without shared points is pruned",
         {{{1, 0, 0}, {1, 2, 0}}},
         {{{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}},
         {6.0}},
        {"crossing lines without a shared point split nothing",
         {{{-1, 1, 0}, {4, 1, 0}}, {{1, -1, 0}, {1, 3, 0}}},
         {{{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}},
         {6.0}},
        {"a line hanging from a corner is pruned",
         {{{0, 0, 0}, {1, 1, 0}}},
         {{{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}},
         {6.0}},
        {"a closed curve inside another gives two loops, the outer first",
         {},
         {{{1, 0.5f, 0}, {2, 0.5f, 0}, {2, 1.5f, 0}, {1, 1.5f, 0}}, {{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}},
         {6.0, 1.0}},
        {"a non-planar closed polyline makes nothing",
         {},
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01f}, {0, 1, 0}}},
         {}},
        {"an end 5e-5 from another curve's end closes the loop",
         {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {{2, 2, 0}, {0, 2, 0}, {0, 0.00005f, 0}}},
         {},
         {4.0}},
        {"collinear back-and-forth lines enclose nothing",
         {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        Mesh m;
        for (const auto& pts : c.closed) m.add_curve(pts, true);
        for (const auto& pts : c.open) m.add_curve(pts, false);
        const auto loops = find_edge_loops(m, all_curves(m));
        // Has to be an ASSERT: the loop below indexes areas by loop number, so a differing count
        // must stop the test.
        ASSERT_EQ(loops.size(), c.areas.size()) << c.what;
        for (std::size_t i = 0; i < loops.size(); ++i) EXPECT_NEAR(loops[i].area, c.areas[i], 1e-5) << c.what;
        // Only the nested case expects two loops. The outer one keeps its own 4 points and its
        // full area of 3 x 2 = 6, not 5, so no hole is cut for the inner one. It also comes first
        // although it was added second, so the order follows area.
        if (c.areas.size() == 2) {
            EXPECT_EQ(loops[0].points.size(), 4u) << c.what;
        }
    }
}

TEST(FaceMaker, UnselectedCurvesCloseALoopButStartNone) {
    Mesh m;
    add_line(m, {0, 0, 0}, {2, 0, 0});
    add_line(m, {2, 0, 0}, {2, 2, 0});
    add_line(m, {2, 2, 0}, {0, 2, 0});
    add_line(m, {0, 2, 0}, {0, 0, 0});
    // Another square elsewhere, unselected: no loop starts there.
    m.add_curve({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}}, true);
    // Only curve 1 is passed as a start; curves 0, 2 and 3 are reached through shared end points.
    const auto loops = find_edge_loops(m, {1});
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].curves, (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_NEAR(loops[0].area, 4.0, 1e-6);
    // Four lines bring eight end points, which weld to four corners.
    EXPECT_EQ(loops[0].vertex_ids.size(), 4u);
}

TEST(FaceMaker, FilledLoopsAndASecondRunMakeNothing) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    m.add_curve({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}}, true);
    // The second square is already a face (ring in another order).
    m.add_quad(m.add_vertex({5, 1, 0}), m.add_vertex({5, 0, 0}), m.add_vertex({6, 0, 0}),
               m.add_vertex({6, 1, 0}));
    // The quad starts at (5, 1, 0) and the curve at (5, 0, 0), so recognising a filled loop must
    // not depend on where the ring begins.
    FaceMakerCommand first = run(m, all_curves(m));
    EXPECT_EQ(first.created_faces.size(), 1u);
    FaceMakerCommand second = run(m, all_curves(m));
    EXPECT_TRUE(second.is_noop());
    EXPECT_TRUE(second.children.empty());
}

TEST(FaceMaker, TwelveCubeLinesMakeAClosedShellFacingOut) {
    Mesh m;
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // Corner i + 4 sits directly above corner i; every corner joins three lines and every line
    // borders two faces.
    for (const auto& e : edges) add_line(m, c[e[0]], c[e[1]]);
    const auto loops = find_edge_loops(m, all_curves(m));
    ASSERT_EQ(loops.size(), 6u);
    for (const CurveLoop& loop : loops) {
        const NewellNormal n = loop_newell_normal(loop);
        Vec3 centre;
        for (Vec3 p : loop.points) centre += p;
        // 0.25 averages the four corners of a square side.
        centre = centre * 0.25f;
        const Vec3 out = centre - Vec3{0.5f, 0.5f, 0.5f};
        // A positive dot product means the normal points away from the cube's centre. For the
        // bottom, out is (0, 0, -0.5), so that loop must face down, unlike a lone horizontal loop,
        // which faces up.
        EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0);
    }
    FaceMakerCommand command = run(m, all_curves(m));
    EXPECT_EQ(command.created_faces.size(), 6u);
    EXPECT_EQ(m.count_alive_curves(), 0u);
    // Zero is reached only when the coinciding sides of neighbouring faces are joined into shared
    // edges.
    EXPECT_EQ(m.naked_edge_count(), 0u);
    EXPECT_GT(m.signed_volume(), 0.0f);
}

TEST(FaceMaker, UndoRemovesTheFacesAndRedoReplaysTheSameIds) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {3, 2, 0}, {1, 2, 0}, {0, 2, 0}}, true);
    add_line(m, {1, 0, 0}, {1, 2, 0});
    FaceMakerCommand c = run(m, all_curves(m));
    // A copy, so that the ids of the first run can be compared after undo and redo.
    const std::vector<std::uint32_t> made = c.created_faces;
    ASSERT_EQ(made.size(), 2u);
    c.undo();
    for (std::uint32_t f : made) EXPECT_FALSE(m.faces()[f].alive);
    // Undo also revives the two source curves, the outline and the dividing line.
    EXPECT_EQ(m.count_alive_curves(), 2u);
    c.redo();
    // Redo must bring back the same ids, or anything that recorded them after the first run would
    // point at other faces.
    EXPECT_EQ(c.created_faces, made);
    for (std::uint32_t f : made) EXPECT_TRUE(m.faces()[f].alive);
    EXPECT_EQ(m.count_alive_faces(), 2u);
}

TEST(FaceMaker, BadCurvesYieldNoFace) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {NAN, 1, 0}, {0, 1, 0}}, true);
    m.add_curve({{10, 0, 0}, {11, 0, 0}, {1e30f, 1, 0}, {10, 1, 0}}, true);
    m.add_curve({{20, 0, 0}}, true);
    const std::uint64_t bound = m.add_curve({{30, 0, 0}, {31, 0, 0}, {31, 1, 0}, {30, 1, 0}}, true);
    // The square is well formed otherwise, so the flag alone keeps it from becoming a face; the
    // same goes for the dead one below.
    m.curves()[bound].bound = 1;
    const std::uint64_t dead = m.add_curve({{40, 0, 0}, {41, 0, 0}, {41, 1, 0}, {40, 1, 0}}, true);
    m.curves()[dead].alive = 0;
    std::vector<std::uint64_t> listed = all_curves(m);
    // Five curves exist, so 99 is past the end. The all-ones id added next would wrap to 0 if a
    // bounds check added one to it.
    listed.push_back(99);
    listed.push_back(~std::uint64_t(0));
    FaceMakerCommand c = run(m, listed);
    // The 1e30 loop is finite and flat but its area is far from a face: whatever it gives,
    // the NaN, one-point, bound and dead curves give nothing.
    for (std::uint32_t f : c.created_faces) {
        for (Vec3 p : ring_of(m, f)) EXPECT_TRUE(std::isfinite(p.x));
    }
    // Curves that gave no face are not consumed and stay alive.
    EXPECT_TRUE(m.curves()[0].alive);
    EXPECT_TRUE(m.curves()[bound].alive);
    // With a null mesh, redo() must return without touching anything and leave a no-op.
    FaceMakerCommand none(nullptr, {0});
    none.redo();
    EXPECT_TRUE(none.is_noop());
    FaceMakerCommand empty = run(m, {});
    EXPECT_TRUE(empty.is_noop());
}

TEST(OrientLoops, HorizontalNeighboursFaceUpAndShareEdgesOppositely) {
    // Two unit squares sharing the edge 1-2, both given clockwise from above.
    const Vec3 p[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    // Builds a loop by hand; the ids double as indices into p, so points and vertex_ids start in
    // step.
    auto loop = [&](std::vector<std::int32_t> ids) {
        CurveLoop l;
        for (std::int32_t i : ids) l.points.push_back(p[i]);
        l.vertex_ids = ids;
        l.area = 1;
        return l;
    };
    // The shared side runs 2 to 1 in the first loop and 1 to 2 in the second. They already agree,
    // so facing up means reversing both, never just one.
    std::vector<CurveLoop> loops{loop({0, 3, 2, 1}), loop({1, 2, 5, 4})};
    orient_loops(loops);
    EXPECT_GT(loop_newell_normal(loops[0]).z, 0.0);
    EXPECT_GT(loop_newell_normal(loops[1]).z, 0.0);
    // This is {0, 3, 2, 1} read backwards: the ids have to be reversed together with the points.
    EXPECT_EQ(loops[0].vertex_ids, (std::vector<std::int32_t>{1, 2, 3, 0}));
}

TEST(FaceMaker, ManySegmentsInOnePlaneStayBounded) {
    // A 40 x 40 grid of unit cells from lines (3,280 segments), plus a long dangling run.
    Mesh m;
    const int n = 40;
    for (int i = 0; i <= n; ++i) {
        std::vector<Vec3> row, col;
        for (int j = 0; j <= n; ++j) {
            // Rows and columns both carry a point at every crossing, which is what lets them split
            // each other into cells. 41 rows and 41 columns of 40 segments give the 3,280.
            row.push_back({float(j), float(i), 0});
            col.push_back({float(i), float(j), 0});
        }
        m.add_curve(row, false);
        m.add_curve(col, false);
    }
    std::vector<Vec3> tail;
    for (int j = 0; j < 500; ++j) tail.push_back({float(n + 1 + j), 0.5f, 0});
    // Moves the first point from x = 41 to x = 40, the middle of a cell side where the grid has no
    // point, so the run stays attached to nothing and must be pruned.
    tail.front() = {float(n), 0.5f, 0};
    m.add_curve(tail, false);
    const auto loops = find_edge_loops(m, all_curves(m));
    // 1,600 unit cells and nothing more: the 40 x 40 outline around them must not be reported as a
    // loop of its own.
    EXPECT_EQ(loops.size(), std::size_t(n * n));
}

}  // namespace
}  // namespace zelkor
