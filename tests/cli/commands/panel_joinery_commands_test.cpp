// The board commands called in process: the request helpers over scanned flags, emission,
// each joint on the fixture board and on a loaded model, the refusal tails, and the order of
// request, load, save and figures.
#include "cli/commands/panel_joinery_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cli/flag_scan.h"
#include "cli/model_io.h"
#include "handler_capture.h"
#include "scanned_options.h"

namespace zelkor {
namespace {

using test::capture_handler;
using test::HandlerRun;

using test::scanned;

// Every command call in these tests passes this one set of options, so none of them sets a cut
// material or weld distance of its own. The cut-material test below pins its values.
const PanelOptions kDefaults = panel_options(PanelCutOptions{});

// Splits at each newline and keeps empty lines in the middle, but a final newline adds no empty
// last line: "a\nb\n" gives two lines, "a\n\nb" gives three and "" gives none. The tests that
// count output lines rely on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a newline in the rest, end is npos and the length is far too large; substr
        // clamps it to what is left, so an unterminated last line is still returned.
        lines.push_back(text.substr(start, end - start));
        // This must come before the next step: npos + 1 wraps to 0, which would send the loop back
        // to the start of the text for good.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Compares whole lines, so the two leading spaces of a detail line count and any trailing text
// makes it fail. Use the prefix form below when a line ends in figures the test does not pin.
bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text)) {
        if (l == line) return true;
    }
    return false;
}

bool has_line_starting(const std::string& text, const std::string& start) {
    for (const std::string& l : lines_of(text)) {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        if (l.rfind(start, 0) == 0) return true;
    }
    return false;
}

// The tests use the folder's path() for model files and dir_ to show that a command left nothing
// behind. A test that expects dir_ to be empty must therefore not put files there itself.
class PanelCommands : public test::HandlerFolder {};

// A purpose supplies width and depth together, but a typed flag wins over it field by field. With
// flush-handle and a typed width of 0.015, the width stays 0.015 while the depth still comes from
// the purpose, 0.012.
TEST(PanelRequests, GroovePurposeFillsOnlyWhatWasNotTyped) {
    struct Row {
        std::vector<std::string> args;
        float width;
        float depth;
    };
    // The fourth and fifth rows hold the same flags in opposite order and expect the same result,
    // so the purpose must be applied after the whole command line is scanned. The last row spells
    // the purpose with capitals and an underscore, which must be accepted too.
    const Row rows[] = {
        {{}, 0.012f, 0.008f},
        {{"--groove-purpose", "flush-handle"}, 0.020f, 0.012f},
        {{"--groove-purpose", "sliding-door-track"}, 0.006f, 0.010f},
        {{"--groove-purpose", "flush-handle", "--groove-width", "0.015"}, 0.015f, 0.012f},
        {{"--groove-width", "0.015", "--groove-purpose", "flush-handle"}, 0.015f, 0.012f},
        {{"--groove-depth", "0.003", "--groove-purpose", "Flush_Handle"}, 0.020f, 0.003f},
    };
    for (const Row& row : rows) {
        const GrooveSpec spec = groove_request(scanned("panel-groove", row.args));
        EXPECT_FLOAT_EQ(spec.width, row.width) << ::testing::PrintToString(row.args);
        EXPECT_FLOAT_EQ(spec.depth, row.depth) << ::testing::PrintToString(row.args);
        // The offset is the same for all rows: a purpose leaves it alone.
        EXPECT_FLOAT_EQ(spec.offset, 0.032f);
    }
}

TEST(PanelRequests, BoardBCopiesEachUntypedFieldOfBoardA) {
    const PanelBox plain = panel_b_box(scanned("panel-rabbet-pair", {}));
    // An untyped origin puts B beside A along y, at A's origin plus A's width plus a gap of 0.05,
    // here 0.45. The other three sizes are A's own.
    EXPECT_EQ(plain.origin, Vec3(0.0f, 0.4f + 0.05f, 0.0f));
    EXPECT_FLOAT_EQ(plain.length, 0.6f);
    EXPECT_FLOAT_EQ(plain.width, 0.4f);
    EXPECT_FLOAT_EQ(plain.thickness, 0.018f);

    const PanelBox mixed = panel_b_box(scanned(
        "panel-rabbet-pair", {"--panel-origin", "1,2,3", "--panel-width", "0.3",
                              "--panel-length", "0.9", "--panel-b-length", "0.5"}));
    // The shift uses A's typed values, not the defaults: 2 + 0.3 + 0.05 = 2.35. B's typed length
    // of 0.5 beats A's 0.9, while the untyped width follows A's 0.3.
    EXPECT_EQ(mixed.origin, Vec3(1.0f, 2.0f + 0.3f + 0.05f, 3.0f));
    EXPECT_FLOAT_EQ(mixed.length, 0.5f);
    EXPECT_FLOAT_EQ(mixed.width, 0.3f);
    EXPECT_FLOAT_EQ(mixed.thickness, 0.018f);

    const PanelBox placed = panel_b_box(
        scanned("panel-rabbet-pair", {"--panel-b-origin", "0,0,1", "--panel-width", "0.3"}));
    // A typed origin is taken as it stands; A's width and the gap are not added to it.
    EXPECT_EQ(placed.origin, Vec3(0.0f, 0.0f, 1.0f));
}

// Untyped offsets centre the footprint on the face: (0.6 - 0.03) / 2 = 0.285 along u and (0.4 -
// 0.012) / 2 = 0.194 along v. For a mortise the length always comes out negative, into the board,
// whichever sign was typed; for a tenon the typed sign is kept.
TEST(PanelRequests, TenonIsCentredAndMortiseSinksWhateverTheSign) {
    struct Row {
        std::vector<std::string> args;
        bool mortise;
        float u_offset, v_offset, length;
    };
    // Thickness axis: u is length (0.6), v is width (0.4); footprint 0.03 x 0.012.
    const Row rows[] = {
        {{}, false, 0.285f, 0.194f, 0.012f},
        {{"--tenon-length", "0.02"}, true, 0.285f, 0.194f, -0.02f},
        {{"--tenon-length", "-0.02"}, true, 0.285f, 0.194f, -0.02f},
        {{"--tenon-length", "-0.02"}, false, 0.285f, 0.194f, -0.02f},
        {{"--tenon-u-offset", "0"}, false, 0.0f, 0.194f, 0.012f},
        {{"--tenon-v-offset", "0.1"}, false, 0.285f, 0.1f, 0.012f},
    };
    // The row that types a u offset of 0 expects 0 and not 0.285, so the request has to know
    // whether the flag was typed; testing the value against zero would centre the tenon again.
    for (const Row& row : rows) {
        const TenonSpec spec = tenon_request(scanned("panel-tenon", row.args), row.mortise);
        EXPECT_EQ(spec.axis, kPanelThickness);
        EXPECT_TRUE(spec.at_max);
        EXPECT_NEAR(spec.u_offset, row.u_offset, 1e-6f) << ::testing::PrintToString(row.args);
        EXPECT_NEAR(spec.v_offset, row.v_offset, 1e-6f) << ::testing::PrintToString(row.args);
        EXPECT_FLOAT_EQ(spec.length, row.length) << ::testing::PrintToString(row.args);
    }
    EXPECT_FALSE(tenon_request(scanned("panel-tenon", {"--tenon-at-min"}), false).at_max);
}

TEST(PanelRequests, CutMaterialOfAllOnesMeansTheCutFacesOwn) {
    // Left untouched, the material option comes through as -1, which stands for the cut faces' own
    // material. A chosen value such as 7 passes through unchanged.
    EXPECT_EQ(kDefaults.cut_material, -1);
    EXPECT_FLOAT_EQ(kDefaults.weld_eps, 1e-5f);
    PanelCutOptions cut;
    cut.cut_material = 7;
    EXPECT_EQ(panel_options(cut).cut_material, 7);
}

TEST_F(PanelCommands, BareEmitPrintsTheBoardAndWritesNothing) {
    const HandlerRun r =
        capture_handler([&] { return cmd_panel_emit({}, {}, PanelBox{}, kDefaults); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "panel-emit 0.6x0.4x0.018 at 0,0,0 volume=0.00432\n"
              "  sides: length-min=0 length-max=1 width-min=2 width-max=3 thickness-min=4 "
              "thickness-max=5\n"
              "  solid: YES F=6 V=8 E=12 euler=2 open_edges=0 volume=0.00432\n"
              "  linked_pairs=12 (mesh-wide: emitting a board also welds any other unlinked "
              "seam it finds)\n"
              "  faces 0->6\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(PanelCommands, EmitSavesIntoTheLoadedModelAndRefusesANonBoard) {
    const std::filesystem::path first = path("first.zelk");
    // This save has to succeed first, because the next call loads the file; its six faces are the
    // 6 in "6->12".
    ASSERT_EQ(capture_handler([&] { return cmd_panel_emit({}, first, PanelBox{}, kDefaults); })
                  .code,
              0);
    PanelBox second;
    // The first board spans y from 0 to 0.4, so an origin at y = 1 keeps the two apart and the
    // count is simply 6 + 6.
    second.origin = {0, 1, 0};
    const HandlerRun added =
        capture_handler([&] { return cmd_panel_emit(first, path("two.zelk"), second, kDefaults); });
    EXPECT_EQ(added.code, 0);
    EXPECT_TRUE(has_line(added.out, "  faces 6->12")) << added.out;
    EXPECT_TRUE(has_line(added.out, "  saved to \"" + path("two.zelk").string() + "\""));

    PanelBox flat;
    // A board of zero length is still echoed on standard output, with volume 0, before it is
    // refused with code 2. The save is never reached, so the target file must not exist.
    flat.length = 0.0f;
    const HandlerRun refused =
        capture_handler([&] { return cmd_panel_emit({}, path("x.zelk"), flat, kDefaults); });
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.out, "panel-emit 0x0.4x0.018 at 0,0,0 volume=0\n");
    EXPECT_EQ(refused.err,
              "panel-emit refused: invalid panel box\n"
              "  nothing was emitted; the mesh is as it was found\n");
    EXPECT_FALSE(std::filesystem::exists(path("x.zelk")));
}

// With no stops the groove runs the full length of 0.6 and opens at both ends, hence open_ends=2
// and through=yes. A depth of 0.008 in a board of 0.018 leaves 0.01.
TEST_F(PanelCommands, BareGrooveCutsAThroughGrooveIntoTheFixtureBoard) {
    const CliOptions o = scanned("panel-groove", {});
    const HandlerRun r = capture_handler([&] {
        return cmd_panel_groove({}, {}, o.panel_a.to_panel_box(), groove_request(o), kDefaults);
    });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = lines_of(r.out);
    // Stops the test here if lines are missing, since the checks below index the first three.
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0],
              "panel-groove side=thickness-max run=length offset=0.032 width=0.012 depth=0.008 "
              "stops=0,0");
    EXPECT_EQ(lines[1], "  fixture: no --in, so 1 board(s) were emitted at the --panel-* box first");
    EXPECT_EQ(lines[2].rfind("  cut: open_ends=2 through=yes cut_length=0.6 ", 0), 0u) << lines[2];
    EXPECT_TRUE(has_line_starting(r.out, "  remaining_thickness=0.01 of 0.018 ("));
    EXPECT_TRUE(has_line_starting(r.out, "  NOTE: measured from the BOARD"));
    EXPECT_TRUE(has_line_starting(r.out, "  mesh: faces_erased="));
    EXPECT_TRUE(has_line_starting(r.out, "  solid: YES "));
    EXPECT_FALSE(has_line_starting(r.out, "  saved to"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// The board is 0.03 thick so that a 0.02 mortise leaves 0.01 beneath it. Both runs share one set
// of scanned flags and differ only in the bool given to tenon_request, which turns the length to
// -0.02 for the mortise.
TEST_F(PanelCommands, MortiseAndTenonOnAThickBoardGiveTheSameCounts) {
    const CliOptions o =
        scanned("panel-mortise", {"--panel-thickness", "0.03", "--tenon-length", "0.02"});
    const PanelBox box = o.panel_a.to_panel_box();
    const HandlerRun mortise = capture_handler(
        [&] { return cmd_panel_tenon({}, {}, box, tenon_request(o, true), kDefaults); });
    const HandlerRun tenon = capture_handler(
        [&] { return cmd_panel_tenon({}, {}, box, tenon_request(o, false), kDefaults); });
    ASSERT_EQ(mortise.code, 0) << mortise.err;
    ASSERT_EQ(tenon.code, 0) << tenon.err;
    EXPECT_EQ(lines_of(mortise.out)[0],
              "panel-mortise axis=thickness at=max u=0.285+0.03 v=0.194+0.012 length=-0.02");
    EXPECT_EQ(lines_of(tenon.out)[0],
              "panel-tenon axis=thickness at=max u=0.285+0.03 v=0.194+0.012 length=0.02");
    EXPECT_TRUE(has_line_starting(mortise.out, "  cut: Mortise projection="));
    EXPECT_TRUE(has_line_starting(tenon.out, "  cut: Tenon projection="));
    EXPECT_TRUE(has_line_starting(mortise.out, "  remaining_thickness=0.01 of 0.03"));
    // A tenon adds material and leaves the board as thick as it was, so no remaining thickness is
    // reported.
    EXPECT_FALSE(has_line_starting(tenon.out, "  remaining_thickness="));
    for (const HandlerRun* r : {&mortise, &tenon}) {
        // Both joints change the box in the same way: one face gives way to four pieces around the
        // footprint, four cheeks and one end, so F = 6 - 1 + 4 + 4 + 1 = 14, and V - E + F = 16 -
        // 28 + 14 = 2.
        EXPECT_TRUE(has_line_starting(r->out, "  solid: YES F=14 V=16 E=28 euler=2 "))
            << r->out;
        EXPECT_TRUE(has_line(r->out, "  cheek_area is the glue area -- the number that says "
                                     "whether the joint holds"));
    }
}

// A joint that cannot be cut exits with 2, while a box that is no board, as at the end of this
// test, exits with 1 from the joint commands.
TEST_F(PanelCommands, RefusedJointsExitTwoAndWriteNothing) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool mortise;
        std::string err;
    };
    const Row rows[] = {
        // The default 0.018 board is too thin for a 0.02 mortise.
        {"panel-mortise",
         {"--tenon-length", "0.02"},
         true,
         "panel-mortise refused: mortise reaches through the panel\n  nothing was cut and no undo "
         "slot was taken; the mesh is as it was found\n"},
        {"panel-tenon",
         {"--tenon-u-offset", "0"},
         false,
         "panel-tenon refused: tenon footprint must be an island -- it touches or crosses the "
         "face edge\n  nothing was cut and no undo slot was taken; the mesh is as it was found\n"},
        {"panel-tenon",
         {"--tenon-length", "0"},
         false,
         "panel-tenon refused: tenon length must not be zero\n  nothing was cut and no undo slot "
         "was taken; the mesh is as it was found\n"},
    };
    // In the second row a u offset of 0 puts the footprint on the rim of the face, where it is no
    // longer an island. All three rows get as far as emitting the fixture board, and the refusal
    // must still leave no saved file.
    for (const Row& row : rows) {
        const CliOptions o = scanned(row.name, row.args);
        const HandlerRun r = capture_handler([&] {
            return cmd_panel_tenon({}, path("x.zelk"), o.panel_a.to_panel_box(),
                                   tenon_request(o, row.mortise), kDefaults);
        });
        EXPECT_EQ(r.code, 2) << row.name;
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(lines_of(r.out).size(), 2u) << r.out;  // request and fixture lines only
        EXPECT_FALSE(std::filesystem::exists(path("x.zelk")));
    }
    const HandlerRun bad_box = capture_handler([&] {
        PanelBox box;
        box.thickness = -1.0f;
        return cmd_panel_groove({}, path("x.zelk"), box, GrooveSpec{}, kDefaults);
    });
    EXPECT_EQ(bad_box.code, 1);
    EXPECT_EQ(bad_box.err, "the --panel-* box is not a board: invalid panel box\n");
    // Only the request line appears: the box is checked before any fixture board is reported,
    // unlike the refusals above, which print two lines.
    EXPECT_EQ(lines_of(bad_box.out).size(), 1u);
}

// The cut takes 0.012 from the length and 0.009 from the thickness, which leaves 0.6 - 0.012 =
// 0.588 and 0.018 - 0.009 = 0.009, half the board. The saved line must come last, after all the
// figures.
TEST_F(PanelCommands, RabbetOrphansTwoCornersOfAFreshBoard) {
    const HandlerRun r = capture_handler([&] {
        return cmd_panel_rabbet({}, path("r.zelk"), PanelBox{}, RabbetSpec{}, kDefaults);
    });
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    EXPECT_EQ(lines[0], "panel-rabbet side=thickness-max edge=length-max width=0.012 depth=0.009");
    // The length-max edge runs across the board; the width left is measured along length.
    EXPECT_TRUE(has_line_starting(r.out, "  cut: cut_length=0.4 ")) << r.out;
    EXPECT_TRUE(r.out.find(" remaining_width=0.588 of 0.6\n") != std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "  remaining_thickness=0.009 of 0.018 (50% of the board left)"));
    EXPECT_TRUE(r.out.find(" stray_edges_retired=5 ") != std::string::npos) << r.out;
    EXPECT_EQ(lines.back(), "  saved to \"" + path("r.zelk").string() + "\"");
    EXPECT_TRUE(std::filesystem::exists(path("r.zelk")));
}

TEST_F(PanelCommands, RabbetPairOnTwoFixtureBoards) {
    // The flag shows up only as female=A in the request line; the lap, depths and clearance stay
    // at their defaults.
    const CliOptions o = scanned("panel-rabbet-pair", {"--pair-a-female"});
    const HandlerRun r = capture_handler([&] {
        return cmd_panel_rabbet_pair({}, {}, o.panel_a.to_panel_box(), panel_b_box(o),
                                     o.rabbet_pair, kDefaults);
    });
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    EXPECT_EQ(lines[0],
              "panel-rabbet-pair a=thickness-max/length-max b=thickness-min/length-min lap=0.012 "
              "depths=0.009,0.009 clearance=0.0002 female=A");
    EXPECT_EQ(lines[1], "  fixture: no --in, so 2 board(s) were emitted at the --panel-* box first");
    EXPECT_TRUE(has_line_starting(r.out, "  fit: tongue_a="));
    EXPECT_TRUE(has_line_starting(r.out, "  A: cut_length="));
    EXPECT_TRUE(has_line_starting(r.out, "  B: cut_length="));
    // The count before the cut is 12 because both fixture boards, six faces each, are already in
    // the mesh. With no output path this is the last line, as nothing is saved.
    EXPECT_EQ(lines.back().rfind("  faces 12->", 0), 0u) << lines.back();
}

TEST_F(PanelCommands, RabbetPairWhoseSecondHalfRefusesLeavesTheMeshAsFound) {
    // The model holds board A only, so B's box names no board after A was cut.
    const std::filesystem::path model = path("a.zelk");
    ASSERT_EQ(capture_handler([&] { return cmd_panel_emit({}, model, PanelBox{}, kDefaults); })
                  .code,
              0);
    const CliOptions o = scanned("panel-rabbet-pair", {});
    const HandlerRun r = capture_handler([&] {
        return cmd_panel_rabbet_pair(model, path("x.zelk"), o.panel_a.to_panel_box(),
                                     panel_b_box(o), o.rabbet_pair, kDefaults);
    });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;  // no fixture line with --in
    const std::vector<std::string> err = lines_of(r.err);
    ASSERT_EQ(err.size(), 3u) << r.err;
    EXPECT_EQ(err[0].rfind("panel-rabbet-pair refused: ", 0), 0u);
    // a.ok=1 beside b.ok=0 shows that A really was cut before B failed. The unchanged count 6->6
    // in the last line then shows that A's cut was undone.
    EXPECT_EQ(err[1].rfind("  a.ok=1  b.ok=0 (", 0), 0u) << err[1];
    EXPECT_EQ(err[2],
              "  the module cut A before B refused -- the command's snapshot took A's cut back "
              "out, so NOTHING was left in the model (alive faces 6->6)");
    EXPECT_FALSE(std::filesystem::exists(path("x.zelk")));
}

// A negative lap fails the checks made before either cut, so both halves report ok=0 and nothing
// has to be rolled back. The closing line differs from that of the test above, where A had already
// been cut.
TEST_F(PanelCommands, RabbetPairRefusedByItsSpecTouchesNeitherBoard) {
    const CliOptions o = scanned("panel-rabbet-pair", {"--pair-lap", "-0.01"});
    const HandlerRun r = capture_handler([&] {
        return cmd_panel_rabbet_pair({}, path("x.zelk"), o.panel_a.to_panel_box(),
                                     panel_b_box(o), o.rabbet_pair, kDefaults);
    });
    EXPECT_EQ(r.code, 2);
    const std::vector<std::string> err = lines_of(r.err);
    ASSERT_EQ(err.size(), 3u) << r.err;
    EXPECT_EQ(err[1].rfind("  a.ok=0", 0), 0u) << err[1];
    EXPECT_NE(err[1].find("  b.ok=0"), std::string::npos) << err[1];
    EXPECT_EQ(err[2],
              "  neither board was touched: every SPEC-level check for both boards runs before "
              "either cut");
    EXPECT_FALSE(std::filesystem::exists(path("x.zelk")));
}

// The expected count is 2 + 2 x (12 + 2) = 30. The bores go in from the length-max side, so the
// remaining thickness is measured along the length: 0.6 - 0.0115 = 0.5885.
TEST_F(PanelCommands, DowelRowCountsItsMouthFaces) {
    const HandlerRun r = capture_handler(
        [&] { return cmd_panel_dowels({}, {}, PanelBox{}, DowelSpec{}, kDefaults); });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(r.out)[0],
              "panel-dowels side=length-max row=width row_offset=0.009 first=0.05 pitch=0.032 "
              "count=2 diameter=0.008 depth=0.0115 segments=12");
    EXPECT_TRUE(r.out.find(" mouth_faces=30 (2 + holes*(segments+2) = 30 when the ear clipper "
                           "drops nothing)\n") != std::string::npos)
        << r.out;
    EXPECT_FALSE(has_line_starting(r.out, "  the clipper merged points"));
    EXPECT_TRUE(has_line_starting(r.out, "  bore: chord_sagitta="));
    EXPECT_TRUE(has_line_starting(r.out, "  remaining_thickness=0.5885 of 0.6"));

    // Five-sided bores packed 0.1 mm apart: the drilled face triangulates with fewer faces.
    DowelSpec packed;
    packed.segments = 5;
    packed.count = 5;
    // The diameter keeps its default of 0.008, so this pitch leaves 0.0001 between neighbouring
    // bores.
    packed.pitch = 0.0081f;
    packed.first = 0.0045f;
    const HandlerRun merged = capture_handler(
        [&] { return cmd_panel_dowels({}, {}, PanelBox{}, packed, kDefaults); });
    ASSERT_EQ(merged.code, 0) << merged.err;
    // The formula gives 2 + 5 x (5 + 2) = 37 but the face ends up with 35. That is only worth a
    // note in the output: the command still succeeds with code 0.
    EXPECT_NE(merged.out.find(" mouth_faces=35 (2 + holes*(segments+2) = 37 when the ear clipper "
                              "drops nothing)\n  the clipper merged points on the drilled face -- "
                              "worth a look at why\n  bore: "),
              std::string::npos)
        << merged.out;
}

TEST_F(PanelCommands, UnreadableModelAndFailedSaveStopAfterTheRequest) {
    const HandlerRun missing = capture_handler([&] {
        return cmd_panel_groove(path("none.zelk"), {}, PanelBox{}, GrooveSpec{}, kDefaults);
    });
    EXPECT_EQ(missing.code, 1);
    // The request is echoed before the model is loaded, so a load failure leaves exactly that one
    // line on standard output.
    EXPECT_EQ(lines_of(missing.out).size(), 1u);
    EXPECT_EQ(missing.err.rfind("Failed to load ", 0), 0u) << missing.err;

    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // command runs.
    std::ofstream(path("blocker")) << "a file where a folder should be\n";
    // A path below an ordinary file cannot be created, which makes the save fail without relying
    // on folder permissions.
    const std::filesystem::path target = path("blocker") / "x.zelk";
    const HandlerRun unsaved = capture_handler(
        [&] { return cmd_panel_groove({}, target, PanelBox{}, GrooveSpec{}, kDefaults); });
    EXPECT_EQ(unsaved.code, 1);
    // Saving comes before the figures are printed, so a failed save must not be preceded by cut or
    // solid lines that would read like a finished job.
    EXPECT_EQ(lines_of(unsaved.out).size(), 2u) << unsaved.out;  // request and fixture only
    EXPECT_EQ(unsaved.err.rfind("Failed to save: ", 0), 0u) << unsaved.err;
}

}  // namespace
}  // namespace zelkor
