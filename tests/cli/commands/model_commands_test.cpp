// new, load and stats run as the real binary: the empty model round trip, the
// statistics lines of a small model, and every refusal and load failure with
// its stream and exit code.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"

namespace zelkor {
namespace {

const char* const kEmptyStats =
    "empty=1 doc_empty=1 faces=0 visible=0 hidden=0 edges=0 verts=0 soft_edges=0 hard_edges=0 "
    "soft_ratio=0 guides=0 dims=0 world_faces=0 instances=0 tags=1 groups=0 scenes=0 sections=0 "
    "materials=25 mats_used=0 mats_unused=25 defs=0 defs_unused=0\n"
    "bbox=empty\n"
    "area=0 avg_face_area=0 avg_edge_len=0\n";

const char* const kPairStats =
    "empty=0 doc_empty=0 faces=5 visible=2 hidden=1 edges=16 verts=15 soft_edges=0 "
    "hard_edges=16 soft_ratio=0 guides=0 dims=0 world_faces=5 instances=0 tags=8 groups=0 "
    "scenes=0 sections=0 materials=25 mats_used=3 mats_unused=22 defs=0 defs_unused=0\n"
    "bbox=min=(0,0,0) max=(22,2,0) size=(22,2,0) diag=22.0907 vol=0 center=(11,1,0) "
    "box_area=88\n"
    "area=5.5 avg_face_area=1.1 avg_edge_len=1.40492 edge0_mid=(0.5,0,0)\n";

const char* const kNothing = "The file holds no geometry, materials or components Zelkor can read.";

class ModelCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_model_commands_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        test::save_mesh_model(dir_ / "pair.zelk", test::pair_mesh(), 8);
        std::filesystem::copy_file(dir_ / "pair.zelk", dir_ / "pair.skp.zelk");
        // The same model with a huge layer id in its layer visibility.
        std::string text = test::slurp(dir_ / "pair.zelk");
        const std::size_t vis = text.find("LAYER_VIS");
        ASSERT_NE(vis, std::string::npos);
        text.replace(text.find("\n2 1\n", vis), 5, "\n2000000000 0\n");
        std::ofstream(dir_ / "huge_layer.zelk", std::ios::binary) << text;
        std::ofstream(dir_ / "bare.zelk", std::ios::binary) << "ZELKOR 0.1\nENDZELKOR\n";
        std::ofstream(dir_ / "MODEL.SKP", std::ios::binary) << "not a model\n";
        std::ofstream(dir_ / "blocker", std::ios::binary) << "a file where a folder should be\n";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static test::Run run(const std::vector<std::string>& args) {
        return test::run_cli_in(dir_, args);
    }
    static std::filesystem::path dir_;
};
std::filesystem::path ModelCommands::dir_;

TEST_F(ModelCommands, RefusalsAndLoadFailures) {
    const test::Case cases[] = {
        {{"new"}, 1, "", "new requires --out file.zelk\n"},
        {{"load"}, 1, "", "--in or file.zelk required\n"},
        {{"load", "missing.zelk"}, 1, "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"load", "bare.zelk"},
         1,
         "",
         std::string("Failed to load \"bare.zelk\": ") + kNothing + "\n"},
        {{"stats", "bare.zelk"},
         1,
         "",
         std::string("Failed to load \"bare.zelk\": ") + kNothing + "\n"},
        {{"stats", "--in", "missing.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": The file could not be opened (it may have been moved, "
         "or be in use).\n"},
        {{"stats", "MODEL.SKP"},
         1,
         "",
         "Failed to read SKP \"MODEL.SKP\": Tệp này không phải mô hình SKP (.skp): phần đầu tệp "
         "không đúng định dạng.\n"},
    };
    for (const test::Case& c : cases) {
        const test::Run r = run(c.args);
        EXPECT_EQ(r.code, c.code) << test::joined(c.args);
        EXPECT_EQ(r.out, c.out) << test::joined(c.args);
        EXPECT_EQ(r.err, c.err) << test::joined(c.args);
    }
}

// No --in: the built-in townhouse shell, with its door and two windows placed as
// instances of three definitions in one group, three scenes and the default materials.
TEST_F(ModelCommands, StatsWithoutInputDescribeTheBuiltInTownhouse) {
    const test::Run r = run({"stats"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("empty=0 doc_empty=0 faces=", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" instances=3 tags=1 groups=1 scenes=3 sections=0 materials=25 "
                         "mats_used=1 mats_unused=24 defs=3 defs_unused=0\n"),
              std::string::npos)
        << r.out;
    // The shell from the slab's underside to the roof's top; the openings' components stand
    // inside the walls, so nothing reaches beyond the shell.
    EXPECT_NE(r.out.find("\nbbox=min=(0,0,-0.15) max=(5,12,6.75) size=(5,12,6.9) "),
              std::string::npos)
        << r.out;
    // The same model every time.
    EXPECT_EQ(run({"stats"}).out, r.out);
}

TEST_F(ModelCommands, NewWritesAnEmptyModelThatLoadsBack) {
    const test::Run made = run({"new", "--out", "deep/er/empty.zelk"});
    EXPECT_EQ(made.code, 0);
    EXPECT_EQ(made.out, "Created an empty model, saved to \"deep/er/empty.zelk\"\n");
    EXPECT_EQ(made.err, "");
    const std::string bytes = test::slurp(dir_ / "deep/er/empty.zelk");
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(bytes.size() - 10), "ENDZELKOR\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"load", "deep/er/empty.zelk"},
          std::vector<std::string>{"load", "--in", "deep/er/empty.zelk"}}) {
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, kEmptyStats);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ModelCommands, NewReplacesAModelWholeAndQuotesItsPath) {
    std::filesystem::copy_file(dir_ / "pair.zelk", dir_ / "over.zelk");
    const test::Run over = run({"new", "--out", "over.zelk"});
    EXPECT_EQ(over.code, 0);
    EXPECT_EQ(run({"load", "over.zelk"}).out, kEmptyStats);
    // A double quote and a backslash in the name get a backslash each.
    const test::Run odd = run({"new", "--out", "odd\"na\\me.zelk"});
    EXPECT_EQ(odd.code, 0);
    EXPECT_EQ(odd.out, "Created an empty model, saved to \"odd\\\"na\\\\me.zelk\"\n");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "odd\"na\\me.zelk"));
}

TEST_F(ModelCommands, NewThatCannotWriteFailsAndKeepsTheOldFile) {
    const test::Run blocked = run({"new", "--out", "blocker/m.zelk"});
    EXPECT_EQ(blocked.code, 1);
    EXPECT_EQ(blocked.out, "");
    EXPECT_EQ(blocked.err.rfind("Failed to save: \"blocker/m.zelk\"", 0), 0u) << blocked.err;

    // A target that is a folder cannot be replaced; what it holds stays.
    std::filesystem::create_directories(dir_ / "taken.zelk");
    std::ofstream(dir_ / "taken.zelk" / "inside", std::ios::binary) << "kept";
    const test::Run taken = run({"new", "--out", "taken.zelk"});
    EXPECT_EQ(taken.code, 1);
    EXPECT_EQ(taken.err.rfind("Failed to save: \"taken.zelk\"", 0), 0u) << taken.err;
    EXPECT_EQ(test::slurp(dir_ / "taken.zelk" / "inside"), "kept");
}

TEST_F(ModelCommands, LoadAndStatsPrintTheSameStatistics) {
    // A layer id past what the document holds neither grows the visibility
    // bits nor changes what is shown.
    for (const char* file : {"pair.zelk", "huge_layer.zelk"}) {
        const test::Run load = run({"load", file});
        EXPECT_EQ(load.code, 0) << file;
        EXPECT_EQ(load.out, kPairStats) << file;
        EXPECT_EQ(load.err, "") << file;
    }
    // stats of a good model says nothing on stderr; a name ending in .zelk is native
    // even when an earlier part reads .skp.
    for (const char* file : {"pair.zelk", "pair.skp.zelk"}) {
        const test::Run stats = run({"stats", "--in", file});
        EXPECT_EQ(stats.code, 0) << file;
        EXPECT_EQ(stats.out, kPairStats) << file;
        EXPECT_EQ(stats.err, "") << file;
    }
}

}  // namespace
}  // namespace zelkor
