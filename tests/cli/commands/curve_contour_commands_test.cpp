// The curve and contour handlers in process: add-curve and curves from an empty model or a
// file, their load and save failures; the contour gate with its blame line; the join with and
// without repairs; the extrusion to contours with its skip counts, its refusals and typed face
// ids that are dead, repeated or out of range.
#include <fstream>

#include "modelling_fixture.h"
#include "site_fixture.h"

namespace zelkor::test {
namespace {

using CurveCommands = SiteFolder;

// Checks the curve commands as a chain: each step works on the result of the one before, so the
// order matters. A call without an input path counts zero curves and zero slots and still
// succeeds, and the file written by the first add-curve is the input of the second.
TEST_F(CurveCommands, CurvesOfAnEmptyModelAndAnAddedCurve) {
    Outcome r = captured([] { return cmd_curves({}); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "curves=0 slots=0\n");
    EXPECT_EQ(r.err, "");

    // Without --in the file holds the new curve alone; missing folders are made.
    const std::filesystem::path out = at("deep/er/site.zelk");
    // The square has sides 3 and 4, so its closed outline measures 3 + 4 + 3 + 4 = 14, which is
    // the len the listing prints at the end.
    r = captured([&] { return cmd_add_curve({}, out, square(0, 0, 3, 4, 1), true); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Added curve 0 (4 points, closed), saved to \"" + out.string() + "\"\n");
    // The input already holds curve 0, so the new one gets id 1. It is open: its length is the
    // single segment sqrt(9 + 16) = 5, with no closing segment back to the start.
    r = captured([&] { return cmd_add_curve(out, at("two.zelk"), {{0, 0, 0}, {3, 4, 0}}, false); });
    EXPECT_EQ(r.out,
              "Added curve 1 (2 points, open), saved to \"" + at("two.zelk").string() + "\"\n");

    const Loaded back = load_back(at("two.zelk"));
    // add-curve stores lines without building a surface from them, so the face count stays at
    // zero.
    EXPECT_EQ(back.mesh.count_alive_faces(), 0u);
    // Both curves must be in the table: the first came through the load of the input, the second
    // was appended.
    ASSERT_EQ(back.mesh.curves().size(), 2u);

    r = captured([&] { return cmd_curves(at("two.zelk")); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "curves=2 slots=2\n"
              "0  alive  closed  points=4  len=14\n"
              "1  alive  open  points=2  len=5\n");
}

// Three commands need alive contours and refuse with exit code 2 when there are none. The model
// here has two curve slots, both dead, so a command that tested the table size instead of the
// alive count would go on and fail this test.
TEST_F(CurveCommands, NoContourCommandRunsWithoutAliveCurves) {
    Mesh m;
    m.add_curve(square(0, 0, 1, 1, 0), true);
    m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    // Clearing the flag in place leaves the slots in the table, which is why the listing shows
    // curves=0 but slots=2 and still prints the points and length of each dead curve.
    for (Curve& c : m.curves()) c.alive = 0;
    const std::filesystem::path in = model("dead.zelk", m);
    // The model file keeps dead curves as dead slots, so curve ids stay as they were.
    Outcome r = captured([&] { return cmd_curves(in); });
    EXPECT_EQ(r.out,
              "curves=0 slots=2\n0  dead  closed  points=4  len=4\n1  dead  open  points=2  len=1\n");
    // contour-check and contour-join share this ending after their own name; terrain-extrude words
    // its refusal differently and is compared in full below.
    const std::string tail =
        ": this model carries no alive contours (add-curve, or a DXF import, is what puts them "
        "there)\n";
    r = captured([&] { return cmd_contour_check(in, false, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "contour-check" + tail);
    r = captured([&] { return cmd_contour_join(in, at("x.zelk"), {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "contour-join" + tail);
    r = captured([&] { return cmd_terrain_extrude(in, at("x.zelk"), false, {}, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "terrain-extrude: this model carries no alive contours to extrude up to "
              "(add-curve, or a DXF import, is what puts them there)\n");
    // The join and the extrusion were both given x.zelk as output, so one look covers both
    // refusals.
    EXPECT_FALSE(std::filesystem::exists(at("x.zelk")));
}

// File trouble gives exit code 1, unlike the code 2 of a model that was read and then refused.
// Each message carries the path that failed, so the expected text is built from the same path
// objects that are passed in.
TEST_F(CurveCommands, LoadAndSaveFailures) {
    // A file where the folder of --out should be: nothing is written, the path is named.
    { std::ofstream(at("blocker")) << "x"; }
    const std::filesystem::path out = at("blocker/sub/site.zelk");
    Outcome r = captured([&] { return cmd_add_curve({}, out, {{0, 0, 0}, {1, 0, 0}}, false); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Failed to save: \"" + out.string() + "\": Not a directory\n");

    const std::filesystem::path missing = at("missing.zelk");
    // The load fails before there is a model to add the curve to, so the output must not appear,
    // not even with the new curve alone as it would without an input.
    r = captured([&] {
        return cmd_add_curve(missing, at("o.zelk"), {{0, 0, 0}, {1, 0, 0}}, false);
    });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Failed to load \"" + missing.string() + "\": " ZELKOR_NOT_OPENED "\n");
    EXPECT_FALSE(std::filesystem::exists(at("o.zelk")));
    r = captured([&] { return cmd_curves(missing); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Failed to load \"" + missing.string() + "\": " ZELKOR_NOT_OPENED "\n");

    // The read-only refusal comes before the load: the model need not exist.
    r = captured([&] { return cmd_contour_check(missing, true, {}); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "contour-check is read-only; it reports the contour set, it does not repair it "
              "(that is contour-join)\n");
}

// Runs the gate on a set it accepts and on one it rejects. Two nested squares at z 1 and 2 and a
// separate open line do not meet in plan; the open line is counted but does not fail the gate. The
// rejected set returns code 2 with its reason on standard error.
TEST_F(CurveCommands, ContourGatePassesNestedLevelsAndBlamesACrossing) {
    Mesh good;
    good.add_curve(square(0, 0, 10, 10, 1), true);
    good.add_curve(square(2, 2, 8, 8, 2), true);
    good.add_curve({{20, 0, 3}, {21, 0, 3}}, false);
    Outcome r = captured([&] { return cmd_contour_check(model("good.zelk", good), false, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    // Both squares and the line count as contours, and one of the three is open. The segments=9
    // below is 4 + 4 + 1, because a closed square has a fourth segment back to its first point.
    EXPECT_EQ(lines_starting(r.out, "contour-check"), "contour-check contours=3 open=1\n");
    EXPECT_EQ(lines_starting(r.out, "  gate:"),
              "  gate: closed=2 open=1 segments=9 crossings=0 touches=0 "
              "worst_elevation_spread=0\n");
    // The broad phase line has to be there, but its pair count is left open, so a change in how
    // candidate pairs are found does not break the test.
    EXPECT_NE(lines_starting(r.out, "  broadphase: pair_tests="), "");
    EXPECT_EQ(lines_starting(r.out, "  usable"),
              "  usable as terrain: YES (the level query is a function of x,y everywhere)\n");

    // The squares 0..10 and 5..15 overlap in part, so their outlines meet at (10,5) and (5,10),
    // once at z 1 and once at z 2.
    Mesh crossing;
    crossing.add_curve(square(0, 0, 10, 10, 1), true);
    crossing.add_curve(square(5, 5, 15, 15, 2), true);
    r = captured([&] { return cmd_contour_check(model("cross.zelk", crossing), false, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(lines_starting(r.out, "  usable"), "");
    EXPECT_EQ(lines_starting(r.err, "contour-check: "),
              "contour-check: contours at different elevations cross -- no ground has two "
              "heights at one point\n");
    // Comparing the long prefix with the short one shows that no blame line names another pair.
    // Two empty results would also be equal; the search for the two heights that follows rules
    // that out, since it needs the blame text to be present.
    EXPECT_EQ(lines_starting(r.err, "  blame contour 0 against contour 1 at plan ("),
              lines_starting(r.err, "  blame"));
    EXPECT_NE(r.err.find(" z=1 vs z=2\n"), std::string::npos) << r.err;
}

// One result record is filled step by step and printed after each step. The default record prints
// nothing, setting contour_a alone gives the short form, and adding contour_b brings in the
// "against" part.
TEST(ContourPrinters, BlameLineOnlyWhenAContourIsBlamed) {
    ContourCheckResult g;
    std::ostringstream none;
    print_contour_blame(g, none);
    EXPECT_EQ(none.str(), "");
    // contour_b still has its default here, so the line names a single contour, though both
    // heights are printed, equal as they are.
    g.contour_a = 3;
    g.point_x = 1.5f;
    g.point_y = -2.0f;
    g.elevation_a = 4.0f;
    g.elevation_b = 4.0f;
    std::ostringstream one;
    print_contour_blame(g, one);
    EXPECT_EQ(one.str(), "  blame contour 3 at plan (1.5,-2) z=4 vs z=4\n");
    g.contour_b = 7;
    std::ostringstream two;
    print_contour_blame(g, two);
    EXPECT_EQ(two.str(), "  blame contour 3 against contour 7 at plan (1.5,-2) z=4 vs z=4\n");
}

// The first run repairs and the second reads what the first wrote, so the order matters. Together
// they show that joining is stable: a set that was repaired once comes through a second run
// unchanged.
TEST_F(CurveCommands, JoinClosesAGapAndLeavesARepairedSetAlone) {
    Mesh gap;
    // The last point stops 0.2 short of the first. Both ends belong to the same curve, so the
    // repair closes a loop (loops_closed=1) and does not merge two curves (joined=0), and the
    // contour count stays 1->1.
    gap.add_curve({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}, {0, 0.2f, 1}}, false);
    Outcome r =
        captured([&] { return cmd_contour_join(model("gap.zelk", gap), at("j.zelk"), {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "contour-join "),
              "contour-join contours=1->1 open_contours=1->0 ends=2 joined=0 loops_closed=1\n");
    EXPECT_EQ(lines_starting(r.out, "  nothing"), "");
    EXPECT_EQ(lines_starting(r.out, "  saved to "),
              "  saved to \"" + at("j.zelk").string() + "\"\n");
    const Loaded joined = load_back(at("j.zelk"));
    // Stops the test here if the count is off, because the next line indexes the first alive
    // curve.
    ASSERT_EQ(joined.mesh.alive_curves().size(), 1u);
    EXPECT_EQ(joined.mesh.alive_curves()[0].closed, 1);

    // The repaired set needs nothing more: the curve table is written back as read.
    r = captured([&] { return cmd_contour_join(at("j.zelk"), at("k.zelk"), {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "  nothing"),
              "  nothing to repair: the curve table was left exactly as found\n");
    const Loaded again = load_back(at("k.zelk"));
    ASSERT_EQ(again.mesh.curves().size(), joined.mesh.curves().size());
    // Compares the whole table slot by slot, dead slots included, so a renumbered or dropped slot
    // would show up as well as a moved point.
    for (std::size_t i = 0; i < again.mesh.curves().size(); ++i) {
        EXPECT_EQ(again.mesh.curves()[i].points, joined.mesh.curves()[i].points);
        EXPECT_EQ(again.mesh.curves()[i].closed, joined.mesh.curves()[i].closed);
        EXPECT_EQ(again.mesh.curves()[i].alive, joined.mesh.curves()[i].alive);
    }
}

// The first curve is the one the previous test repairs with default options. Here it shares the
// model with a second curve under a stricter limit, and the refusal covers the whole run: no
// partly repaired file is written.
TEST_F(CurveCommands, JoinRefusalWritesNothing) {
    Mesh far;
    far.add_curve({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}, {0, 0.2f, 1}}, false);
    ContourJoinOptions strict;
    strict.max_spread = 0.0f;
    // The middle point lies at 1.5 and the ends at 1, a spread of 0.5 within one contour where
    // max_spread allows 0.
    far.add_curve({{0, 20, 1}, {5, 20, 1.5f}, {5, 25, 1}}, false);
    Outcome r =
        captured([&] { return cmd_contour_join(model("far.zelk", far), at("j.zelk"), strict); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    // rfind with position 0 tests that the text starts with the prefix; the reason after it is
    // left open.
    EXPECT_EQ(r.err.rfind("contour-join: ", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(at("j.zelk")));
}

// Ground quad 0 (0..10 at z 0) under a closed contour at z 2; a wall quad 1 standing up.
Mesh ground_under_contour() {
    Mesh m;
    add_ground(m, 0, 0, 10, 10, 0);
    // The wall stands at x 20 to 21, outside the contour, and is vertical. The skip counts report
    // it as not_horizontal.
    const std::uint32_t a = m.add_vertex({20, 0, 0}), b = m.add_vertex({21, 0, 0}),
                        c = m.add_vertex({21, 0, 1}), d = m.add_vertex({20, 0, 1});
    m.add_quad(a, b, c, d);
    // The contour reaches one unit past the ground on each side, so the whole quad lies inside it.
    m.add_curve(square(-1, -1, 11, 11, 2), true);
    return m;
}

// The 10 by 10 quad rises from z 0 to the contour at z 2, giving plateau_area 100 and volume 100 *
// 2 = 200. The face list is empty and the flag before it is false, so both faces are taken:
// faces_in=2, one extruded and one skipped.
TEST_F(CurveCommands, ExtrudeRaisesTheGroundAndSkipsTheWall) {
    const std::filesystem::path in = model("ground.zelk", ground_under_contour());
    Outcome r = captured([&] { return cmd_terrain_extrude(in, at("t.zelk"), false, {}, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "terrain-extrude"),
              "terrain-extrude contours=1 faces_in=2 extruded=1\n");
    EXPECT_NE(lines_starting(r.out, "  gate: closed=1 open=0 segments=4 crossings=0"), "");
    EXPECT_EQ(lines_starting(r.out, "  skipped:"),
              "  skipped: invalid=0 not_horizontal=1 degenerate=0 off_face=0 uncovered=0 "
              "already_at_level=0 contour_below=0\n");
    // The text ends at the arrow on purpose: the number of faces after the extrusion is not fixed
    // here.
    EXPECT_NE(r.out.find("  levels=1 lowest=2 highest=2 plateau_area=100 volume=200 faces=2->"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(lines_starting(r.out, "  saved to "),
              "  saved to \"" + at("t.zelk").string() + "\"\n");
    EXPECT_EQ(r.err, "");
    Aabb box;
    ASSERT_TRUE(load_back(at("t.zelk")).mesh.compute_aabb(box));
    // The wall reaches z 1, so a top of 2 can come from the raised ground alone.
    EXPECT_FLOAT_EQ(box.max.z, 2.0f);
}

TEST_F(CurveCommands, ExtrudeTakesEachTypedFaceOnce) {
    // Dead, repeated and out-of-range ids: the ground is raised once, the rest counted.
    Mesh m = ground_under_contour();
    // This quad becomes face 2 and is erased at once, which gives the rows below an id that lies
    // inside the table but is dead.
    add_ground(m, 3, 3, 4, 4, 0);
    m.erase_face(2);
    const std::filesystem::path in = model("ground.zelk", m);
    // In the second row 0 is used once; its repeat, dead face 2 and the two huge ids make
    // invalid=4. In the third, dead face 2 and the out-of-range 99 make 2.
    struct Row {
        std::vector<std::uint32_t> faces;
        std::uint64_t invalid;
    } rows[] = {
        {{0, 0}, 1},
        {{0, 4294967295u, 2, 0, 4294967295u}, 4},
        {{2, 0, 99}, 2},
    };
    for (const Row& row : rows) {
        Outcome r =
            captured([&] { return cmd_terrain_extrude(in, at("t.zelk"), true, row.faces, {}); });
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("extruded=1\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  skipped: invalid=" + std::to_string(row.invalid) + " "),
                  std::string::npos)
            << r.out;
        // A second extrusion of the repeated face would change this volume, so 200 shows that the
        // ground was raised once.
        EXPECT_NE(r.out.find(" volume=200 "), std::string::npos) << r.out;
        const Loaded back = load_back(at("t.zelk"));
        // The plateau adds 10 * 10 = 100 and each side wall 10 * 2 = 20, so the area grows by 180.
        // The original ground stays in the sum as the underside.
        EXPECT_FLOAT_EQ(back.mesh.total_area(), m.total_area() + 100.0f + 4 * 20.0f)
            << "one plateau and four walls";
    }
}

// A run that extrudes nothing still reports its header and gate line on standard output, while the
// reason and the skip counts move to standard error. In a successful run the skip counts are on
// standard output.
TEST_F(CurveCommands, ExtrudeRefusalsKeepTheGateOnStandardOutput) {
    Mesh walls;
    const std::uint32_t a = walls.add_vertex({0, 0, 0}), b = walls.add_vertex({1, 0, 0}),
                        c = walls.add_vertex({1, 0, 1}), d = walls.add_vertex({0, 0, 1});
    walls.add_quad(a, b, c, d);
    walls.add_curve(square(-1, -1, 2, 2, 2), true);
    Outcome r = captured(
        [&] { return cmd_terrain_extrude(model("w.zelk", walls), at("t.zelk"), false, {}, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(lines_starting(r.out, "terrain-extrude"),
              "terrain-extrude contours=1 faces_in=1 extruded=0\n");
    EXPECT_NE(lines_starting(r.out, "  gate:"), "");
    EXPECT_EQ(r.err,
              "terrain-extrude: no face could be extruded\n"
              "  skipped: invalid=0 not_horizontal=1 degenerate=0 off_face=0 uncovered=0 "
              "already_at_level=0 contour_below=0\n");
    EXPECT_FALSE(std::filesystem::exists(at("t.zelk")));

    // A contour without any face gets past the contour check and reaches the face check, which has
    // its own message. The output path is empty, so there is no file to look for.
    Mesh empty;
    empty.add_curve(square(0, 0, 1, 1, 1), true);
    r = captured([&] { return cmd_terrain_extrude(model("e.zelk", empty), {}, false, {}, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "terrain-extrude: no alive faces to extrude\n");
}

}  // namespace
}  // namespace zelkor::test
