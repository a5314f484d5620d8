// shape-bend and shape-bend-plan run as the real binary on a long box made in code: the
// front end's checks in their order, the plan of straight and turning curves, its refusals,
// the fitted and given reference lines, and the bend with its report and saved file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The texts of the front end's refusals start just after the command word, so one constant serves
// both commands: a case puts "shape-bend" or "shape-bend-plan" in front and compares the whole of
// standard error.
const std::string kPathRequired =
    " requires --path \"X,Y,Z X,Y,Z ...\" -- the TARGET CURVE. This is not Bend: there is no "
    "radius, the shape of "
    "the curve you draw is the shape you get\n";
const std::string kFacesRequired =
    " requires --faces N0,N1,... -- the selection to remap, and also the box the reference line is "
    "fitted to when "
    "it is not given\n";
const std::string kBothOrNeither =
    " needs --bend-ref-start AND --bend-ref-end, or neither (neither fits the reference line to "
    "the --faces "
    "bounding box, longest side first, the same rule Deform's own frame uses)\n";
// Begins with a colon instead of a blank because it is joined directly to the command word, as in
// "shape-bend: no --bend-ref-start/...".
const std::string kNoBox =
    ": no --bend-ref-start/--bend-ref-end given and the selection has no box to fit one to (empty, "
    "all dead, or "
    "degenerate to a single point)\n";
// Closes the plan's report, and is expected even for a straight path whose radius is unbounded.
const std::string kInvertedNote =
    "  geometry at a perpendicular offset of min_curve_radius or more has the inside of the bend "
    "inverted -- run "
    "shape-bend to get max_offset and compare\n";

// The tests share one folder and one beam.zelk, made once for the suite. They stay independent of
// their order because none writes to the beam: the bend saves to bent.zelk, and refused runs name
// refused.zelk.
class ShapeBendCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/zelkor_shape_bend_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // A 4 x 0.2 x 0.2 m beam along x: faces 0 .. 5.
        Mesh beam;
        const std::uint32_t base = beam.create_rectangle({0, 0, 0}, 4, 0.2f, 0);
        // Pushing the 4 x 0.2 rectangle up by 0.2 closes it into a box of six faces and eight
        // vertices, the counts the tests below rely on.
        beam.push_pull(base, 0.2f);
        beam.link_shared_edges();
        test::save_mesh_model(dir_ / "beam.zelk", beam);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    // Static because the suite-wide set-up and tear-down are static and run outside any single
    // test.
    static fs::path dir_;
};
fs::path ShapeBendCommands::dir_;

// The first case lacks both --path and --faces and must get the path message, which fixes the
// order of those two checks. A path of one point and a path with a nan coordinate share one
// refusal. The id 4294967295 is the largest 32-bit unsigned value, so it must be refused as
// matching no face and not wrap round to a real one.
TEST_F(ShapeBendCommands, TheFrontEndChecksComeInTheirOrder) {
    check({
        {{"shape-bend", "beam.zelk", "--out", "refused.zelk"}, 1, "", "shape-bend" + kPathRequired},
        {{"shape-bend-plan", "beam.zelk", "--faces", "0"},
         1,
         "",
         "shape-bend-plan" + kPathRequired},
        {{"shape-bend", "beam.zelk", "--path", "0,0,0 1,0,0", "--out", "refused.zelk"},
         1,
         "",
         "shape-bend" + kFacesRequired},
        {{"shape-bend-plan", "beam.zelk", "--path", "0,0,0 1,0,0", "--faces", "0",
          "--bend-ref-start", "0,0,0"},
         1,
         "",
         "shape-bend-plan" + kBothOrNeither},
        {{"shape-bend-plan", "beam.zelk", "--path", "0,0,0 1,0,0", "--faces", "0", "--out",
          "refused.zelk"},
         1,
         "",
         "shape-bend-plan is read-only -- it is the GATE, the same way contour-check is terrain's. "
         "The mutating verb "
         "is shape-bend\n"},
        {{"shape-bend", "beam.zelk", "--path", "0,0,0 1,0,0", "--faces", "0"},
         1,
         "",
         "shape-bend requires --out (use shape-bend-plan for the curve's own numbers without the "
         "file)\n"},
        {{"shape-bend-plan", "beam.zelk", "--path", "0,0,0", "--faces", "0"},
         1,
         "",
         "--path must be 2+ space- or semicolon-separated X,Y,Z points\n"},
        {{"shape-bend-plan", "beam.zelk", "--path", "0,0,0 nan,1,0", "--faces", "0"},
         1,
         "",
         "--path must be 2+ space- or semicolon-separated X,Y,Z points\n"},
        // Nothing to fit the reference line to: dead and huge ids only.
        {{"shape-bend", "beam.zelk", "--path", "0,0,0 1,0,0", "--faces", "99,4294967295", "--out",
          "refused.zelk"},
         1,
         "",
         "shape-bend" + kNoBox},
        {{"shape-bend-plan", "beam.zelk", "--path", "0,0,0 1,0,0", "--faces", "4294967295"},
         1,
         "",
         "shape-bend-plan" + kNoBox},
    });
}

TEST_F(ShapeBendCommands, ThePlanReportsTheCurveAndRefusesCurvesThatDoubleBack) {
    // The whole output is compared. The fitted line runs through the middle of the 0.2 x 0.2
    // section, hence y = z = 0.1, and the stretch is the path's length over the line's: 8 / 4 = 2.
    check({
        // A straight path has no corner that turns: its radius is unbounded, never 0. The
        // fitted line runs along the box's longest side, up along the next (y before z on a tie).
        {{"shape-bend-plan", "beam.zelk", "--path", "0,0,0 8,0,0", "--faces", "0,1,2,3,4,5"},
         0,
         "linked=0 shape-bend-plan: ok=1\n"
         "  reference FITTED to the selection: (0,0.1,0.1) -> (4,0.1,0.1)  up=(0,1,0)\n"
         "  curve points=2 (deduped) closed=0 length=8  ref_length=4  stretch=2\n"
         "  corners=0 max_turn=0 deg  min_curve_radius=unbounded (the curve has no corner that "
         "turns)\n" +
             kInvertedNote,
         ""},
    });
    // With both reference ends given, the line is taken as typed and not fitted. The path goes
    // along x and then along y, so its single corner turns 90 degrees.
    const test::Run turn = test::run_cli_in(
        dir_, {"shape-bend-plan", "beam.zelk", "--path", "0,0,0 2,0,0 2,2,0", "--faces", "0",
               "--bend-ref-start", "0,0,0", "--bend-ref-end", "4,0,0"});
    EXPECT_EQ(turn.code, 0) << turn.err;
    // Here up is z, while the line fitted to the beam above has y as its up direction.
    EXPECT_NE(turn.out.find("  reference as given: (0,0,0) -> (4,0,0)  up=(0,0,1)\n"),
              std::string::npos)
        << turn.out;
    EXPECT_NE(turn.out.find("  corners=1 max_turn=90 deg  min_curve_radius="), std::string::npos)
        << turn.out;
    // A corner sharper than 175 degrees: the curve doubles back.
    const test::Run back =
        test::run_cli_in(dir_, {"shape-bend-plan", "beam.zelk", "--path", "0,0,0 2,0,0 0,0.01,0",
                                "--faces", "0,1,2,3,4,5"});
    // The path returns from (2,0,0) to (0,0.01,0), about 0.3 degrees off straight back, so it
    // turns by roughly 179.7 degrees. The refusal shows on both streams: the report with ok=0 and
    // a reason on standard output, the message on standard error.
    EXPECT_EQ(back.code, 1);
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // wording of the reason open.
    EXPECT_EQ(back.out.rfind("linked=0 shape-bend-plan: ok=0  reason=", 0), 0u) << back.out;
    EXPECT_EQ(back.err.rfind("shape-bend-plan refused: ", 0), 0u) << back.err;
}

// Face 5 is listed twice on purpose. The report counts the list as typed, faces=7, but the box's
// eight vertices must each be moved once; a second move would bend a corner that is already bent.
TEST_F(ShapeBendCommands, TheBendMovesEveryVertexOnceAndSaves) {
    const test::Run r =
        test::run_cli_in(dir_, {"shape-bend", "beam.zelk", "--path", "0,0,0 4,0,0 4,4,0", "--faces",
                                "0,1,2,3,4,5,5", "--out", "bent.zelk"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out.rfind("linked=0 shape-bend: faces=7 fit=stretch overhang=extend-tangent open\n"
                    "  reference FITTED to the selection: (0,0.1,0.1) -> (4,0.1,0.1)  up=(0,1,0)\n"
                    "  ref_length=4 curve_length=8 stretch_ratio=2\n",
                    0),
        0u)
        << r.out;
    EXPECT_NE(r.out.find("  vertices considered=8 moved=8 "), std::string::npos) << r.out;
    // The vertices farthest from the fitted line are the section's corners, at sqrt(0.1² + 0.1²) =
    // 0.141421. That is well below the min_curve_radius of 2 checked next, so by the rule in
    // kInvertedNote the inside of this bend is not inverted.
    EXPECT_NE(r.out.find("  max_offset=0.141421 corners=1 max_turn=90 deg\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("min_curve_radius=2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  saved to \"bent.zelk\"\n"), std::string::npos) << r.out;
    // The bent beam reaches round the corner: its box is no longer 0.2 deep.
    const test::Run stats = test::run_cli_in(dir_, {"stats", "--in", "bent.zelk"});
    // (4,0.2,0.2) is the far corner of the straight beam, so finding it here would mean the file
    // was saved without the bend.
    EXPECT_EQ(stats.out.find("max=(4,0.2,0.2)"), std::string::npos) << stats.out;
}

}  // namespace
}  // namespace zelkor
