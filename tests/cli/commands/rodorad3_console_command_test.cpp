// zelkor_cli rodorad3 run as the real binary: the pieces of --name read as mode words,
// options through the option table and group or component names, the refusals before
// anything runs, the full run's statistics and validity line, the single passes, and the save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "command_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The report without its elapsed-time line, which depends on the machine.
std::string without_elapsed(const std::string& text) {
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line)) {
        if (line.rfind("> Total Elapsed Time: ", 0) == 0) continue;
        kept += line + "\n";
    }
    return kept;
}

// Root: a unit square and a loose three-segment line far from it. Groups: Frame (a square
// and a loose two-segment line), hidden (a group named like a mode word), and a=b.
void save_cleanup_model(const fs::path& path) {
    Document doc;
    MaterialLibrary materials = default_material_library();
    Mesh& root = doc.model_mesh();
    root.create_rectangle({0, 0, 0}, 1, 1, 0);
    root.add_curve({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}}, false);
    SceneNode* frame = doc.create_group(doc.root(), "Frame");
    frame->mesh.create_rectangle({0, 5, 0}, 1, 1, 0);
    frame->mesh.add_curve({{10, 5, 0}, {11, 5, 0}, {12, 5, 0}}, false);
    doc.create_group(doc.root(), "hidden")->mesh.create_rectangle({0, 9, 0}, 1, 1, 0);
    doc.create_group(doc.root(), "a=b")->mesh.create_rectangle({0, 12, 0}, 1, 1, 0);
    if (!save_native_model(path.string(), doc, materials, &doc.model_mesh())) {
        throw std::runtime_error("fixture save");
    }
}

class Rodorad3Console : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_rodorad3_command_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        save_cleanup_model(dir_ / "model.zelk");
        // A 1 m cube: twelve edges between faces at right angles.
        ASSERT_EQ(test::run_cli_in(dir_, {"new", "--out", "cube.zelk"}).code, 0);
        ASSERT_EQ(test::run_cli_in(dir_, {"create-rect", "--at", "0,0,0", "--width", "1", "--depth",
                                          "1", "--in", "cube.zelk", "--out", "cube.zelk"})
                      .code,
                  0);
        ASSERT_EQ(test::run_cli_in(dir_, {"face-pushpull", "--face", "0", "--distance", "1", "--in",
                                          "cube.zelk", "--out", "cube.zelk"})
                      .code,
                  0);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // "refused.zelk" is the output every refused case names: none may write it.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    static std::vector<std::string> run_on(const std::string& model, const std::string& out,
                                           const std::string& pieces) {
        std::vector<std::string> a{"rodorad3", "--in", model, "--out", out};
        if (!pieces.empty()) {
            a.push_back("--name");
            a.push_back(pieces);
        }
        return a;
    }
    // The soft edges of a saved model, from stats.
    static std::string soft_edges(const std::string& file) {
        const std::string out = test::run_cli_in(dir_, {"stats", "--in", file}).out;
        const std::size_t at = out.find(" soft_edges=");
        return at == std::string::npos ? "?"
                                       : out.substr(at + 12, out.find(' ', at + 12) - at - 12);
    }
    static fs::path dir_;
};
fs::path Rodorad3Console::dir_;

TEST_F(Rodorad3Console, BadPiecesStopTheRunBeforeAnythingChanges) {
    const std::string out = "refused.zelk";
    check({
        {{"rodorad3", "--in", "model.zelk"}, 1, "", "rodorad3 requires --out\n"},
        {{"rodorad3", "--in", "missing.zelk", "--out", out},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        // The scope is a choice the console cannot set; keys are matched exactly.
        {run_on("model.zelk", out, "scope=Selected"), 1, "",
         "rodorad3: unknown option \"scope\"\n"},
        {run_on("model.zelk", out, "stray,Validate=off"), 1, "",
         "rodorad3: unknown option \"Validate\"\n"},
        {run_on("model.zelk", out, "=1"), 1, "", "rodorad3: unknown option \"\"\n"},
        // A piece with "=" is always an option, so a group named a=b cannot be named.
        {run_on("model.zelk", out, "a=b"), 1, "", "rodorad3: unknown option \"a\"\n"},
        {run_on("model.zelk", out, "Frame,Nowhere"), 1, "",
         "rodorad3: no group or component named \"Nowhere\"\n"},
        {run_on("model.zelk", out, "Full"), 1, "",
         "rodorad3: no group or component named \"Full\"\n"},
    });
}

TEST_F(Rodorad3Console, AFullRunPrintsItsStatisticsAndTheValidityLine) {
    const std::string statistics =
        "Rodorad Statistics:\n> Edges Reduced: 5\n> Faces Reduced: 0\n> Purged Components: 0\n"
        "> Purged Layers: 0\n> Purged Materials: 24\n> Purged Styles: 0\n"
        "> Skipped Locked Definitions: 0\n";
    const std::string validity =
        "Validity check: 0 defect(s) left (degenerate / duplicate faces, stray edges, "
        "non-manifold vertices)\n";
    struct Row {
        std::string pieces;
        std::string out;
    };
    for (const Row& row : {
             Row{"", statistics + validity},
             Row{"full", statistics + validity},
             // Only the exact lower-case words turn a check box off.
             Row{"validate=off", statistics},
             Row{"validate=no,validate=false,validate=0", statistics},
             Row{"validate=Off", statistics + validity},
             Row{"validate=", statistics + validity},
             Row{"purge=off",
                 "Rodorad Statistics:\n> Edges Reduced: 5\n> Faces Reduced: 0\n"
                 "> Skipped Locked Definitions: 0\n" +
                     validity},
         }) {
        const std::string file = "full.zelk";
        fs::remove(dir_ / file);
        const test::Run r = test::run_cli_in(dir_, run_on("model.zelk", file, row.pieces));
        EXPECT_EQ(r.code, 0) << row.pieces << r.err;
        EXPECT_EQ(r.err, "") << row.pieces;
        EXPECT_EQ(without_elapsed(r.out), row.out + "  saved to \"full.zelk\"\n") << row.pieces;
        EXPECT_NE(r.out.find("> Total Elapsed Time: "), std::string::npos) << row.pieces;
        EXPECT_TRUE(fs::exists(dir_ / file)) << row.pieces;
    }
}

TEST_F(Rodorad3Console, SinglePassesPrintTheirLineAndTheLastModeWins) {
    check({
        {run_on("model.zelk", "pass.zelk", "stray"), 0,
         "5 stray edges erased\n  saved to \"pass.zelk\"\n", ""},
        {run_on("model.zelk", "pass.zelk", "hidden,stray"), 0,
         "5 stray edges erased\n  saved to \"pass.zelk\"\n", ""},
        {run_on("model.zelk", "pass.zelk", "stray,Frame"), 0,
         "2 stray edges erased\n  saved to \"pass.zelk\"\n", ""},
        // A group named like a mode word is read as the mode.
        {run_on("model.zelk", "pass.zelk", "stray,hidden"), 0,
         "0 hidden entities erased\n  saved to \"pass.zelk\"\n", ""},
        {run_on("model.zelk", "pass.zelk", ",,layer0,"), 0,
         "0 entities moved to Layer0\n  saved to \"pass.zelk\"\n", ""},
        {run_on("model.zelk", "pass.zelk", "faces"), 0,
         "0 faces merged\n  saved to \"pass.zelk\"\n", ""},
        {run_on("model.zelk", "pass.zelk", "materials"), 0,
         "0 materials merged\n  saved to \"pass.zelk\"\n", ""},
        // A run that changes nothing still saves.
        {run_on("model.zelk", "pass.zelk", "edges"), 0,
         "0 edges repaired\n  saved to \"pass.zelk\"\n", ""},
    });
}

TEST_F(Rodorad3Console, TheSmoothAngleKeepsOnlyFiniteNonNegativeValues) {
    struct Row {
        const char* value;
        const char* soft;
    };
    // 95 degrees softens the cube's right angles; a negative, missing or unreadable angle, and
    // one that is not finite, stores 0 and softens nothing.
    for (const Row& row :
         {Row{"95", "12"}, Row{"95abc", "12"}, Row{" 95", "12"}, Row{"-5", "0"}, Row{"", "0"},
          Row{"abc", "0"}, Row{"inf", "0"}, Row{"nan", "0"}, Row{"1e999", "0"}}) {
        const std::string file = "smooth.zelk";
        fs::remove(dir_ / file);
        const test::Run r = test::run_cli_in(
            dir_, run_on("cube.zelk", file, std::string("smooth_angle=") + row.value));
        EXPECT_EQ(r.code, 0) << row.value << r.err;
        EXPECT_EQ(soft_edges(file), row.soft) << row.value;
    }
}

}  // namespace
}  // namespace zelkor
