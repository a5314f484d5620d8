// The row pieces of the board, tidy, clean-up and quick node commands run in process through
// the dispatch frame over the program's registry, whose rows take them: required-flag refusals,
// the defaults the entries supply, and whole runs from the command line to the report.
#include "cli/commands/joinery_tidy_rows.h"

#include <gtest/gtest.h>

#include "cli/dispatch.h"
#include "cli/commands/wex_console_commands.h"
#include "document_fixture.h"
#include "handler_capture.h"
#include "scanned_options.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using test::capture_handler;
using test::HandlerRun;

// Runs a whole command line in this process. The base class supplies the folder behind dir_ and
// path(), where the tests keep their models and outputs.
class JoineryTidyRows : public test::HandlerFolder {
  protected:
    // Builds the argument block a main() would receive: run({"deform"}) dispatches with a count of
    // 2 and the array "zelkor_cli", "deform", null. The closing null is not counted. The list is
    // taken by value because it is edited here and its strings must be writable.
    HandlerRun run(std::vector<std::string> args) {
        const std::span<const CommandSpec> registry = command_registry();
        args.insert(args.begin(), "zelkor_cli");
        std::vector<char*> argv;
        // The pointers are collected only once the program name is in place, since the insertion
        // can move the strings and would leave earlier pointers dangling.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return capture_handler([&] {
            return run_cli_guarded(static_cast<int>(args.size()), argv.data(), registry);
        });
    }
    std::string p(const std::string& name) const { return path(name).string(); }
};

// Walks the whole registry for each binding instead of stopping at the first match, so a missing
// row (0) and a duplicated one (2) both fail the count.
TEST(JoineryTidyBindings, EachNamesExactlyOneRowOfTheRegistry) {
    for (const RowBinding& b : joinery_tidy_row_bindings()) {
        int rows = 0;
        for (const CommandSpec& spec : command_registry()) {
            if (spec.words != b.words) continue;
            ++rows;
            // The program's row carries the binding's three fields.
            EXPECT_EQ(spec.out, b.out) << b.words;
            // Compared by address: the row has to refer to the binding's own array, and a copy
            // with equal contents would fail.
            EXPECT_EQ(spec.checks.data(), b.checks.data()) << b.words;
            EXPECT_EQ(spec.handler, b.handler) << b.words;
        }
        EXPECT_EQ(rows, 1) << b.words;
        // Two null handlers would pass the equality above, so null is ruled out separately.
        EXPECT_NE(b.handler, nullptr) << b.words;
    }
    // The loop alone would pass on an empty list; a binding added or dropped has to be matched by
    // this number.
    EXPECT_EQ(joinery_tidy_row_bindings().size(), 23u);
}

// Exit 1 with an empty stdout marks a refusal by the entry's own checks; a refusal by the command
// itself ends in 2, as the zero-length panel below does.
TEST_F(JoineryTidyRows, MissingFlagsAreRefusedBeforeTheHandler) {
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // The rows also fix the order of the checks: an unknown --kind is reported although --out is
    // missing too, so the kind is judged before --out is asked for. "--amount 0" counts as given.
    // Where a message names two flags, leaving out one of them still gives the whole message.
    const Row rows[] = {
        {{"deform"}, "deform requires --kind\n"},
        {{"deform", "--kind", "twist"}, "deform requires --amount\n"},
        {{"deform", "--kind", "twist", "--amount", "0"}, "deform requires --out\n"},
        {{"deform", "--kind", "spin", "--amount", "0"},
         "--kind must be bend|taper|twist|shear|radial-twist|radial-bend\n"},
        {{"deep-unhide"}, "deep-unhide requires --out\n"},
        {{"push-face", "--thickness", "0.02"}, "push-face requires --out\n"},
        {{"remove-lines", "--out", "x.zelk"}, "remove-lines requires --name A[,B...] and --out\n"},
        {{"replace-component", "--name", "A,B"},
         "replace-component requires --name OLD,TARGET and --out\n"},
        {{"replace-material", "--out", "x.zelk"},
         "replace-material requires --name FROM,TO and --out\n"},
        {{"reset-axis", "--name", "A"}, "reset-axis requires --name A[,B...] and --out\n"},
        {{"wex-delete-tagged", "--name", "Del"}, "wex-delete-tagged requires --out\n"},
        {{"wex-purge"}, "wex-purge requires --out\n"},
        {{"wex-rename", "--out", "x.zelk"}, "wex-rename requires --name lv0|abf|oc and --out\n"},
        {{"wex-isolate", "--name", "A"}, "wex-isolate requires --name A[,B...] and --out\n"},
        {{"wex-explode", "--out", "x.zelk"}, "wex-explode requires --name A[,B...] and --out\n"},
        {{"explode-all", "--out", "x.zelk"}, "explode-all requires --name A[,B...] and --out\n"},
        {{"quick-rotate", "--name", "G"}, "quick-rotate requires --name A[,B...] and --out\n"},
        {{"quick-rotate", "--name", "G", "--out", "x.zelk", "--align-axis", "w"},
         "--align-axis must be x, y or z\n"},
        {{"loose-to-groups"}, "loose-to-groups requires --out\n"},
        {{"quick-tags"}, "quick-tags requires --out\n"},
        {{"toggle-tags"}, "toggle-tags requires --out\n"},
        {{"panel-dowels", "--dowel-segments", "2"},
         "--dowel-segments must be an integer in [3, 256] (sides of the inscribed polygon "
         "standing in for the bore; 12 puts the worst-case error inside a wood dowel's "
         "interference)\n"},
        {{"panel-dowels", "--dowel-count", "0"},
         "--dowel-count must be an integer in [1, 100000] (holes in the row)\n"},
    };
    for (const Row& row : rows) {
        const HandlerRun r = run(row.args);
        EXPECT_EQ(r.code, 1) << ::testing::PrintToString(row.args);
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(row.args);
        EXPECT_EQ(r.err, row.err) << ::testing::PrintToString(row.args);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(JoineryTidyRows, BarePanelCommandsShowTheirDefaults) {
    const HandlerRun groove = run({"panel-groove"});
    EXPECT_EQ(groove.code, 0) << groove.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the figures after "through=yes" are left open. With stops=0,0 the groove runs out at
    // both ends, hence open_ends=2.
    EXPECT_EQ(groove.out.rfind(
                  "panel-groove side=thickness-max run=length offset=0.032 width=0.012 "
                  "depth=0.008 stops=0,0\n"
                  "  fixture: no --in, so 1 board(s) were emitted at the --panel-* box first\n"
                  "  cut: open_ends=2 through=yes ",
                  0),
              0u)
        << groove.out;

    const HandlerRun emit = run({"panel-emit"});
    EXPECT_EQ(emit.code, 0);
    // The volume is the product of the default sides: 0.6 x 0.4 x 0.018 = 0.00432.
    EXPECT_EQ(emit.out.rfind("panel-emit 0.6x0.4x0.018 at 0,0,0 volume=0.00432\n  sides: ", 0),
              0u);

    // A typed length of 0 reaches the command instead of falling back to 0.6, and the command
    // refuses the box with exit 2 before any output file appears.
    const HandlerRun flat = run({"panel-emit", "--panel-length", "0", "--out", p("x.zelk")});
    EXPECT_EQ(flat.code, 2);
    EXPECT_EQ(flat.err,
              "panel-emit refused: invalid panel box\n"
              "  nothing was emitted; the mesh is as it was found\n");
    EXPECT_FALSE(std::filesystem::exists(path("x.zelk")));

    const HandlerRun pair = run({"panel-rabbet-pair", "--pair-a-female"});
    EXPECT_EQ(pair.code, 0) << pair.err;
    EXPECT_NE(pair.out.find(" female=A\n  fixture: no --in, so 2 board(s) were emitted"),
              std::string::npos)
        << pair.out;
}

TEST_F(JoineryTidyRows, TheCommandWordChoosesTenonOrMortise) {
    // The board is made 0.03 thick so that a 0.02 deep mortise leaves 0.01 under it; the default
    // 0.018 is less than the depth of the cut.
    const std::vector<std::string> flags = {"--panel-thickness", "0.03", "--tenon-length",
                                            "-0.02"};
    std::vector<std::string> mortise = {"panel-mortise"};
    std::vector<std::string> tenon = {"panel-tenon"};
    mortise.insert(mortise.end(), flags.begin(), flags.end());
    tenon.insert(tenon.end(), flags.begin(), flags.end());
    // A typed negative length sinks a mortise from either word.
    for (const auto& args : {mortise, tenon}) {
        const HandlerRun r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        // The default footprint is centred on the 0.6 x 0.4 face: (0.6 - 0.03) / 2 = 0.285 and
        // (0.4 - 0.012) / 2 = 0.194. The heading names what was made, so the tenon word prints
        // "panel-mortise" here too.
        EXPECT_EQ(r.out.rfind("panel-mortise axis=thickness at=max u=0.285+0.03 v=0.194+0.012 "
                              "length=-0.02\n",
                              0),
                  0u)
            << r.out;
    }
    // An offset of 0 is taken as typed and not as a request for centring, which puts the footprint
    // against the board's edge. The heading is on stdout even though the run ends in 2.
    const HandlerRun refused = run({"panel-tenon", "--tenon-u-offset", "0"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.out.rfind("panel-tenon axis=thickness at=max u=0+0.03 ", 0), 0u);
}

// Each command reads the same g.zelk and writes m.zelk, so no run sees the result of an earlier
// one.
TEST_F(JoineryTidyRows, NodeCommandsFromTheCommandLine) {
    Document doc;
    // This loose triangle is face 0 of the model's own mesh, the one push-face is given below; the
    // box's faces belong to G.
    test::add_triangle_at(doc.model_mesh(), {0, 0, -1});
    SceneNode* g = doc.create_group(doc.root(), "G");
    test::add_box(g->mesh, {0, 0, 0}, {1, 2, 3});
    doc.tags.push_back(Tag{"Walls", true});
    test::save_document(path("g.zelk"), doc);
    const std::string saved = "  saved to \"" + p("m.zelk") + "\"\n";

    const HandlerRun turn = run({"quick-rotate", "--in", p("g.zelk"), "--name", "G", "--out",
                                 p("m.zelk")});
    EXPECT_EQ(turn.code, 0) << turn.err;
    // A quarter turn about X through the box's centre swaps the y and z extents, 1 x 2 x 3 to 1 x
    // 3 x 2, and leaves the centre where it was.
    EXPECT_EQ(turn.out, "quick-rotate axis=X degrees=90 copy=0: turned=1\n"
                        "  G: centre 0.5,1,1.5 extent 1 x 3 x 2\n" + saved);

    const HandlerRun pushed = run({"push-face", "--in", p("g.zelk"), "--faces", "0",
                                   "--out", p("m.zelk")});
    EXPECT_EQ(pushed.code, 0) << pushed.err;
    // The pushed board becomes a second group beside G, hence 1->2; the thickness is the default,
    // as none was typed.
    EXPECT_EQ(pushed.out.rfind("push-face thickness=0.0175 m: boards=1 refused=0 groups 1->2\n", 0),
              0u)
        << pushed.out;

    const HandlerRun hidden = run({"toggle-tags", "--in", p("g.zelk"), "--out", p("m.zelk")});
    EXPECT_EQ(hidden.code, 0) << hidden.err;
    EXPECT_EQ(hidden.out, "toggle-tags: every tag hidden (1, Untagged left alone)\n" + saved);

    const HandlerRun purged = run({"wex-purge", "--in", p("g.zelk"), "--out", p("m.zelk")});
    EXPECT_EQ(purged.code, 0) << purged.err;
    EXPECT_EQ(purged.out.rfind("\n      ^.6     ", 0), 0u);
    EXPECT_NE(purged.out.find("Thời gian thực thi:  0 giây."), std::string::npos);
}

// The options are scanned and converted without the dispatch frame, so required flags are not
// enforced: the zero case has neither --kind nor --amount.
TEST(JoineryTidyPreparations, DeformRequestTakesTheOptionalValuesOnlyWhenGiven) {
    const DeformRequest plain = deform_request(test::scanned("deform", {"--kind", "twist", "--amount", "30"}));
    // The kind is the zero-based place of the word in the list bend, taper, twist, shear,
    // radial-twist, radial-bend, so twist gives 2 and radial-bend 5.
    EXPECT_EQ(plain.kind, 2);
    EXPECT_FLOAT_EQ(plain.amount, 30.0f);
    EXPECT_TRUE(plain.clamp);
    EXPECT_TRUE(plain.faces.empty());
    EXPECT_FALSE(plain.axis.has_value());
    EXPECT_FALSE(plain.up.has_value());
    EXPECT_FALSE(plain.origin.has_value());
    EXPECT_FALSE(plain.extent.has_value());

    const DeformRequest full = deform_request(test::scanned(
        "deform", {"--kind", "radial-bend", "--amount", "-0.5", "--no-clamp", "--faces", "3,1", "--deform-axis",
                   "0,0,1", "--up", "1,0,0", "--origin", "1,2,3", "--extent", "4.5"}));
    EXPECT_EQ(full.kind, 5);
    EXPECT_FLOAT_EQ(full.amount, -0.5f);
    EXPECT_FALSE(full.clamp);
    // The faces keep the order in which they were typed; they are not sorted.
    EXPECT_EQ(full.faces, (std::vector<std::uint32_t>{3, 1}));
    ASSERT_TRUE(full.axis && full.up && full.origin && full.extent);
    EXPECT_FLOAT_EQ(full.axis->z, 1.0f);
    EXPECT_FLOAT_EQ(full.up->x, 1.0f);
    EXPECT_FLOAT_EQ(full.origin->y, 2.0f);
    EXPECT_FLOAT_EQ(*full.extent, 4.5f);
    // A given zero origin still counts as given, and so does an extent too short for a frame
    // (the command refuses it).
    const DeformRequest zero =
        deform_request(test::scanned("deform", {"--origin", "0,0,0", "--extent", "1e-10"}));
    EXPECT_TRUE(zero.origin.has_value());
    ASSERT_TRUE(zero.extent.has_value());
    EXPECT_FLOAT_EQ(*zero.extent, 1e-10f);
}

// "--angle 0" must stay 0 and not be mistaken for an absent angle, which gives 90.
TEST(JoineryTidyPreparations, PushFaceThicknessAndQuickRotateAngleDefaults) {
    const struct {
        const char* word;
        std::vector<std::string> args;
        float value;
    } cases[] = {
        {"push-face", {}, 0.0175f},
        {"push-face", {"--thickness", "0.02"}, 0.02f},
        {"quick-rotate", {}, 90.0f},
        {"quick-rotate", {"--angle", "-45"}, -45.0f},
        {"quick-rotate", {"--angle", "0"}, 0.0f},
    };
    for (const auto& c : cases) {
        const CliOptions o = test::scanned(c.word, c.args);
        // The word is a char pointer, so it is wrapped in a string to compare text and not
        // addresses.
        const float got = std::string(c.word) == "push-face" ? push_face_thickness(o) : quick_rotate_degrees(o);
        EXPECT_FLOAT_EQ(got, c.value) << c.word << " " << ::testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace zelkor
