// Every word of a command line is acted on or refused, every refusal says which of its
// causes it was, and the tag, layer and purge listings count the same users of a tag: the
// real binary on small models made here.
#include <gtest/gtest.h>

#include "cli/command_registry.h"
#include "modelling_fixture.h"

namespace zelkor::test {
namespace {

class ConsoleWords : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_console_words_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        Mesh quad;
        for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}}) {
            quad.add_vertex(p);
        }
        quad.add_quad(0, 1, 2, 3);
        save_mesh_model(dir_ / "one.zelk", quad);

        // A 2 m box whose floor lies on Layer0, its four walls on Walls and its top on Roof,
        // with a fourth tag, Spare, that nothing uses.
        Mesh box = box_mesh({0, 0, 0}, {2, 2, 2});
        for (std::uint32_t f = 0; f < box.faces().size(); ++f) {
            const float z = box.face_normal(f).normal.z;
            box.set_face_layer(f, z < -0.5f ? 0 : z > 0.5f ? 2 : 1);
        }
        Document doc;
        doc.tags = {Tag{"Layer0", true}, Tag{"Walls", true}, Tag{"Roof", true}, Tag{"Spare", true}};
        doc.root()->mesh = box;
        ASSERT_TRUE(save_native_model((dir_ / "tagged.zelk").string(), doc,
                                      default_material_library(), &box));

        std::ifstream model(dir_ / "one.zelk", std::ios::binary);
        std::ofstream bom(dir_ / "bom.zelk", std::ios::binary);
        bom << "\xEF\xBB\xBF" << model.rdbuf();
        std::ofstream(dir_ / "circle.dxf", std::ios::binary)
            << "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1e300\n"
               "0\nENDSEC\n0\nEOF\n";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    static void check(const std::vector<Case>& cases) { check_runs(dir_, cases, "made.zelk"); }

    static inline std::filesystem::path dir_;
};

// A word that no flag and no positional rule takes, and a single-dash option, are refused
// before anything is read or written, naming the word and what would have taken it.
TEST_F(ConsoleWords, StrayWordsAndSingleDashOptionsAreRefused) {
    check({
        {{"new", "--out", "made.zelk", "stray"},
         1,
         "",
         "zelkor_cli: unexpected word 'stray' for new: no flag takes it as its value\n"},
        {{"create-rect", "--in", "one.zelk", "--out", "made.zelk", "--at", "0,0,0", "-v"},
         1,
         "",
         "zelkor_cli: unknown option -v for create-rect (options start with two dashes)\n"},
        {{"new", "-out", "made.zelk"},
         1,
         "",
         "zelkor_cli: unknown option -out for new (options start with two dashes: did you mean "
         "--out?)\n"},
        {{"new", "--out", "made.zelk", "--"},
         1,
         "",
         "zelkor_cli: unknown option -- for new (options start with two dashes)\n"},
        {{"new", "--out", "made.zelk", ""},
         1,
         "",
         "zelkor_cli: empty argument for new: every argument must be a flag, a flag's value or "
         "the input model\n"},
        // One model per run: a second one, given before or after --in, is not read.
        {{"stats", "--in", "one.zelk", "tagged.zelk"},
         1,
         "",
         "zelkor_cli: unexpected word 'tagged.zelk' for stats: no flag takes it as its value, "
         "and the input model is already \"one.zelk\" (one model per run)\n"},
        {{"stats", "tagged.zelk", "--in", "one.zelk"},
         1,
         "",
         "zelkor_cli: unexpected word 'tagged.zelk' for stats: no flag takes it as its value, "
         "and the input model is already \"one.zelk\" (one model per run)\n"},
        {{"stats", "one.zelk", "tagged.zelk"},
         1,
         "",
         "zelkor_cli: unexpected word 'tagged.zelk' for stats: no flag takes it as its value, "
         "and the input model is already \"one.zelk\" (one model per run)\n"},
        // thicken takes no bare input: the word would have been lost for the built-in model.
        {{"thicken", "one.zelk", "--distance", "0.1", "--out", "made.zelk"},
         1,
         "",
         "zelkor_cli: unexpected word 'one.zelk' for thicken: no flag takes it as its value (to "
         "read it as the model, give --in one.zelk)\n"},
        // The first word not acted on is the one named.
        {{"faces-area", "--bogus", "stray", "--in", "one.zelk"},
         1,
         "",
         "zelkor_cli: unknown option --bogus for faces-area\n"},
    });
}

// A flag given twice keeps its later value, the positional word and a later equal --in are
// one input, and a word the positional rule takes is no stray.
TEST_F(ConsoleWords, RepeatedFlagsAndThePositionalInputStillWork) {
    const test::Run twice = run_cli_in(dir_, {"stats", "--in", "tagged.zelk", "--in", "one.zelk"});
    EXPECT_EQ(twice.code, 0) << twice.err;
    EXPECT_EQ(twice.out.rfind("empty=0 doc_empty=0 faces=1 ", 0), 0u) << twice.out;
    const test::Run same = run_cli_in(dir_, {"stats", "one.zelk", "--in", "one.zelk"});
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.out, twice.out);
    const test::Run bare = run_cli_in(dir_, {"stats", "one.zelk"});
    EXPECT_EQ(bare.out, twice.out);
    EXPECT_EQ(bare.err, "");
}

// A word with a fixed list of values is refused, naming the list, instead of falling back
// to the default unannounced.
TEST_F(ConsoleWords, WordsOfAFixedListAreRefusedNamingTheList) {
    check({
        {{"render", "--input", "one.zelk", "--preset", "sunny", "--out", "made.zelk"},
         1,
         "",
         "--preset must be exterior_sun|overcast|interior_warm|dusk|night\n"},
        {{"pathtrace", "--in", "one.zelk", "--preset", "sunny", "--out", "made.zelk"},
         1,
         "",
         "--preset must be exterior_sun|overcast|interior_warm|dusk|night\n"},
        // render reads --input: the refusal of --in says so.
        {{"render", "--in", "one.zelk", "--out", "made.zelk"},
         1,
         "",
         "zelkor_cli: unknown option --in for render (did you mean --input?)\n"},
    });
}

// Each refusal names its own cause and what to do about it.
TEST_F(ConsoleWords, RefusalsNameTheirCause) {
    check({
        {{"face-pushpull", "--in", "one.zelk", "--face", "99", "--distance", "1", "--out",
          "made.zelk"},
         1,
         "",
         "face-pushpull: face 99 is past the model's 1 face (ids 0 to 0); nothing was written\n"},
        {{"face-extrude", "--in", "tagged.zelk", "--face", "6", "--vector", "0,0,1", "--out",
          "made.zelk"},
         1,
         "",
         "face-extrude: face 6 is past the model's 6 faces (ids 0 to 5); nothing was written\n"},
        {{"face-pushpull", "--in", "one.zelk", "--face", "x", "--distance", "1", "--out",
          "made.zelk"},
         1,
         "",
         "--face must be a face id (a whole number from 0)\n"},
        {{"stats", "--in", "bom.zelk"},
         1,
         "",
         "Failed to load \"bom.zelk\": This is not a Zelkor model as it stands: the file starts "
         "with a UTF-8 byte-order mark (the bytes EF BB BF) before its ZELKOR header, as some "
         "text editors write it. Save the file again without the mark (UTF-8 without BOM).\n"},
        {{"import-dxf", "--in", "circle.dxf", "--out", "made.zelk"},
         1,
         "",
         "Failed to import DXF \"circle.dxf\": nothing could be imported: 1 arc or circle has a "
         "radius (group code 40) that is not a finite number or lies beyond 1e12 m\n"},
    });
}

// help CMD gives the command's entry and one line naming it with every flag it reads,
// those its entry does not show included.
TEST_F(ConsoleWords, HelpNamesTheCommandAndEveryFlagItReads) {
    for (const CommandSpec& spec : command_registry()) {
        if (!names_command(spec, "render")) continue;
        const test::Run r = run_cli_in(dir_, {"help", "render"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, command_usage_text(spec) +
                             "      # render reads --input, --preset, --out, --ssaa, --fast\n");
    }
    const test::Run push = run_cli_in(dir_, {"face-pushpull", "--help"});
    EXPECT_NE(push.out.find("\n      # face-pushpull reads --face, --distance, --out, --in\n"),
              std::string::npos)
        << push.out;
}

// The tag listing, the layer listing and the purge inventory agree on which tags are used:
// a tag that holds a face is used (the first one too), and stats of a good model says
// nothing on standard error.
TEST_F(ConsoleWords, TagLayerAndPurgeCountsAgree) {
    check({
        {{"tags", "--in", "tagged.zelk"},
         0,
         "tags=4 unused=1\n"
         "0  Layer0  on  nodes=0 faces=1\n"
         "1  Walls  on  nodes=0 faces=4\n"
         "2  Roof  on  nodes=0 faces=1\n"
         "3  Spare  on  nodes=0 faces=0\n",
         ""},
        {{"layers", "--in", "tagged.zelk"},
         0,
         "layers=4\n"
         "0  on   faces=1 area=4\n"
         "1  on   faces=4 area=16\n"
         "2  on   faces=1 area=4\n"
         "3  on   faces=0 area=0\n",
         ""},
    });
    const test::Run purge = run_cli_in(dir_, {"purge-report", "--in", "tagged.zelk"});
    EXPECT_EQ(purge.code, 0) << purge.err;
    EXPECT_NE(purge.out.find("  unused tag 3 \"Spare\" faces=0 vertices=0\n"), std::string::npos)
        << purge.out;
    EXPECT_EQ(purge.out.find("unused tag 0"), std::string::npos) << purge.out;
    EXPECT_EQ(purge.out.find("unused tag 1"), std::string::npos) << purge.out;
    EXPECT_EQ(purge.out.find("unused tag 2"), std::string::npos) << purge.out;
    const test::Run stats = run_cli_in(dir_, {"stats", "--in", "tagged.zelk"});
    EXPECT_EQ(stats.code, 0);
    EXPECT_EQ(stats.err, "");
    EXPECT_NE(stats.out.find(" tags=4 "), std::string::npos) << stats.out;
}

}  // namespace
}  // namespace zelkor::test
