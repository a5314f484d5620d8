// The massing handlers in process: the plan segments of the alive curves, the chaining report
// with its ring rows, buildings from a footprint with a courtyard, the refusals, and a merge
// that finds nothing left to merge on its second run.
#include "modelling_fixture.h"
#include "site_fixture.h"

namespace zelkor::test {
namespace {

using LineworkCommands = SiteFolder;

// Only alive curves that yield at least one segment are counted, so four curves give a count of 2:
// the closed triangle and the last open line. Their segments come out in curve order, the
// triangle's at 0 to 2 and the open line's at 3 and 4.
TEST(AliveCurvePlanSegments, SkipsDeadAndShortCurvesAndClosesRings) {
    Mesh m;
    m.add_curve({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, true);  // three segments, z dropped
    m.add_curve({{7, 7, 0}}, false);                       // one point: nothing
    m.add_curve({{2, 2, 0}, {3, 2, 0}}, false);
    // Index 2 is the third curve added: the one-point curve still holds slot 1 although it yields
    // no segment.
    m.curves()[2].alive = 0;
    m.add_curve({{4, 4, 1}, {5, 4, 1}, {5, 5, 1}}, false);  // open: two segments
    const CurvePlanSegments s = alive_curve_plan_segments(m);
    EXPECT_EQ(s.curves, 2u);
    ASSERT_EQ(s.segments.size(), 5u);
    // Segment 2 is the closing one, from the last point (0,1) back to the first (0,0). It exists
    // only because the curve was added as closed.
    EXPECT_FLOAT_EQ(s.segments[2].a.x, 0.0f);
    EXPECT_FLOAT_EQ(s.segments[2].a.y, 1.0f);
    EXPECT_FLOAT_EQ(s.segments[2].b.x, 0.0f);
    EXPECT_FLOAT_EQ(s.segments[2].b.y, 0.0f);
    // The last segment of the open line ends at its last point (5,5); nothing leads back to (4,4).
    EXPECT_FLOAT_EQ(s.segments[4].b.y, 5.0f);
}

TEST_F(LineworkCommands, ChainReportsATriangleAndACourtyard) {
    Mesh tri;
    tri.add_curve({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    Outcome r = captured([&] { return cmd_massing_chain(model("tri.zelk", tri), false, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    // The whole report is compared, so a change in spacing or in the order of the lines fails
    // here. The area is 1 * 1 / 2 = 0.5.
    EXPECT_EQ(r.out,
              "massing-chain weld_tol=0.0001\n"
              "  linework: curves=1 segments=3 nodes=3 arcs=3 junction_nodes=0\n"
              "  drawing faults: crossings=0 collinear_overlaps=0 pinched_regions=0 "
              "degenerate_regions=0\n"
              "  rodorad: zero_length=0 duplicate_segments=0 t_junctions_noded=0 "
              "pruned_segments=0 nesting_fallbacks=0\n"
              "  rings=1 outer_regions=1\n"
              "  ring 0  outer  depth=0 points=3 area=0.5 parent=-\n");

    Mesh yard;
    // The outer square covers 10 * 10 = 100 and the inner one 2 * 2 = 4, the two ring areas looked
    // for below.
    yard.add_curve(square(0, 0, 10, 10, 0), true);
    yard.add_curve(square(4, 4, 6, 6, 0), true);
    const std::filesystem::path in = model("yard.zelk", yard);
    r = captured([&] { return cmd_massing_chain(in, false, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    // The ring lines are searched and not compared whole, so neither their numbering nor the
    // parent printed for the hole is fixed by this test.
    const std::string rings = lines_starting(r.out, "  ring ");
    EXPECT_NE(rings.find("  outer  depth=0 points=4 area=100 parent=-\n"), std::string::npos)
        << rings;
    EXPECT_NE(rings.find("  hole   depth=1 points=4 area=4 parent="), std::string::npos) << rings;

    // The same linework is now built from base 1 with height 3, and the result goes to a file of
    // its own.
    r = captured([&] { return cmd_generate_buildings(in, at("b.zelk"), 1.0f, 3.0f, {}, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "generate-buildings"),
              "generate-buildings base_z=1 height=3\n");
    EXPECT_EQ(lines_starting(r.out, "  footprints="), "  footprints=1\n");
    EXPECT_NE(r.out.find("  buildings=1 skipped=0 faces="), std::string::npos) << r.out;
    // The courtyard is taken out of the footprint: 100 - 4 = 96, and 96 * 3 = 288 for the volume.
    EXPECT_NE(r.out.find(" area=96 volume=288 unsound=0\n"), std::string::npos) << r.out;
    EXPECT_EQ(lines_starting(r.out, "  UNSOUND"), "");
    EXPECT_EQ(lines_starting(r.out, "  saved to "),
              "  saved to \"" + at("b.zelk").string() + "\"\n");
    // The face count in the report is held against the saved file, so the test fixes no number of
    // faces for the walls and caps.
    const Mesh built = load_back(at("b.zelk")).mesh;
    EXPECT_EQ(lines_starting(r.out, "  faces "),
              "  faces 0->" + std::to_string(built.count_alive_faces()) + "\n");
    Aabb box;
    ASSERT_TRUE(built.compute_aabb_of_faces(built.alive_faces(), box));
    // The building starts at base_z, not at the height of the curves, which lie at z = 0; its top
    // is 1 + 3 = 4.
    EXPECT_FLOAT_EQ(box.min.z, 1.0f);
    EXPECT_FLOAT_EQ(box.max.z, 4.0f);
}

TEST_F(LineworkCommands, ChainingRefusals) {
    const std::filesystem::path missing = at("missing.zelk");
    // The file does not exist, yet the message is about building: the flag is refused before the
    // model is loaded.
    Outcome r = captured([&] { return cmd_massing_chain(missing, true, {}); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "massing-chain is read-only; it reports the linework, it does not build (that is "
              "generate-buildings)\n");

    Mesh none;
    none.add_curve({{0, 0, 0}}, false);  // a single point gives no segment
    const std::filesystem::path in = model("none.zelk", none);
    const std::string tail =
        ": this model carries no alive curves to chain (add-curve, or a DXF import, is what "
        "puts them there)\n";
    // Both commands must refuse in the same words after their own name, with code 2 and not the 1
    // of a misused flag.
    r = captured([&] { return cmd_massing_chain(in, false, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "massing-chain" + tail);
    r = captured([&] { return cmd_generate_buildings(in, at("b.zelk"), 0, 3, {}, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "generate-buildings" + tail);

    // An open line encloses nothing: the report prints, the refusal follows.
    Mesh open;
    open.add_curve({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, false);
    const std::filesystem::path line = model("open.zelk", open);
    r = captured([&] { return cmd_massing_chain(line, false, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(lines_starting(r.out, "  linework: curves=1 segments=2 "), "");
    EXPECT_EQ(lines_starting(r.out, "  ring "), "");
    // rfind with position 0 is a prefix test; the reason after the command name is left open.
    EXPECT_EQ(r.err.rfind("massing-chain: ", 0), 0u) << r.err;
    r = captured([&] { return cmd_generate_buildings(line, at("b.zelk"), 0, 3, {}, {}); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("generate-buildings: the linework could not be chained: ", 0), 0u)
        << r.err;
    // Both refused builds above named this output, so one check covers the two.
    EXPECT_FALSE(std::filesystem::exists(at("b.zelk")));
}

TEST_F(LineworkCommands, MergeTwiceFindsNothingTheSecondTime) {
    Mesh m;
    // The boxes touch at x = 1 and have four corner positions in common there. Merging welds those
    // four and retires the two touching faces, 12 - 2 = 10, while the volume stays at 1 + 1 = 2.
    add_box(m, {0, 0, 0}, {1, 1, 1});
    add_box(m, {1, 0, 0}, {2, 1, 1});
    m.link_shared_edges();
    Outcome r =
        captured([&] { return cmd_merge_buildings(model("two.zelk", m), at("m.zelk"), {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "merge-buildings"),
              "merge-buildings welded_vertices=4 retired_faces=2 linked_pairs=4 faces=12->10\n")
        << r.out;
    EXPECT_EQ(lines_starting(r.out, "  top_faces="),
              "  top_faces=2->2 volume=2->2 partial_overlaps=0\n");
    EXPECT_EQ(lines_starting(r.out, "  nothing"), "");

    // The second run reads what the first one wrote and is given no output path. Every count must
    // be zero and the exit code still 0.
    r = captured([&] { return cmd_merge_buildings(at("m.zelk"), {}, {}); });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "merge-buildings welded_vertices=0 retired_faces=0 linked_pairs=0 faces=10->10\n"
              "  top_faces=2->2 volume=2->2 partial_overlaps=0\n"
              "  nothing merged: the mesh was left exactly as found (running Merge twice is "
              "this, and it is not an error)\n");
}

}  // namespace
}  // namespace zelkor::test
