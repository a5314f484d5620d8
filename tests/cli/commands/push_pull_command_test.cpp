// zelkor_cli jpp run as the real binary: its own option scan and refusals, the value read as
// in the measurement box, the demonstration models, face lists with bad, dead, repeated and
// huge ids, the pushed model's report and the saved file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

const std::string kRequires =
    "jpp requires --tool thicken|joint|round|vector|normal|extrude|follow and --value TEXT\n";
const std::string kBadFaces =
    "jpp: --faces must be a comma-separated list of face ids (whole numbers from 0: N0,N1,...)\n";

// The report's lines after the first two: the welded counts with the command's and the box.
std::string counts(int faces, int edges, int vertices, int pushed, int moved, int skipped) {
    return "  faces " + std::to_string(faces) + ", edges " + std::to_string(edges) + ", vertices " +
           std::to_string(vertices) + " (pushed " + std::to_string(pushed) + ", moved in place " +
           std::to_string(moved) + ", skipped " + std::to_string(skipped) + ")\n";
}
const std::string kJointArmed =
    "  JOINT: Modify parameters applicable to generated geometry or Select faces or click in empty "
    "space to exit\n";

class PushPullCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_push_pull_command_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // A 2 x 3 x 1 m box: faces 0 (bottom) .. 5 (top).
        ASSERT_EQ(test::run_cli_in(dir_, {"new", "--out", "box.zelk"}).code, 0);
        ASSERT_EQ(test::run_cli_in(dir_, {"create-rect", "--at", "0,0,0", "--width", "2", "--depth",
                                          "3", "--in", "box.zelk", "--out", "box.zelk"})
                      .code,
                  0);
        ASSERT_EQ(test::run_cli_in(dir_, {"face-pushpull", "--face", "0", "--distance", "1", "--in",
                                          "box.zelk", "--out", "box.zelk"})
                      .code,
                  0);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // "refused.zelk" is the output every refused case names: none may write it.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    static fs::path dir_;
};
fs::path PushPullCommand::dir_;

TEST_F(PushPullCommand, TheOptionsAreScannedInPairsAndCheckedBeforeAnythingRuns) {
    const std::string out = "refused.zelk";
    check({
        {{"jpp"}, 1, "", kRequires},
        {{"jpp", "--demo", "cube", "--out", out}, 1, "", kRequires},
        {{"jpp", "--tool", "Joint", "--value", "100", "--out", out}, 1, "", kRequires},
        {{"jpp", "--tool", "", "--value", "100", "--out", out}, 1, "", kRequires},
        {{"jpp", "--value", "100", "--tool"}, 1, "", "jpp: unknown or incomplete option --tool\n"},
        {{"jpp", "--value", "100", "--out", out, "--distance", "3"},
         1,
         "",
         "jpp: unknown or incomplete option --distance\n"},
        {{"jpp", "box.zelk", "--value", "100"},
         1,
         "",
         "jpp: unknown or incomplete option box.zelk\n"},
        {{"jpp", "--value", "100", "--demo", "sphere", "--out", out},
         1,
         "",
         "jpp: --demo must be face or cube\n"},
        {{"jpp", "--value", "100", "--in", "missing.zelk", "--out", out},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"jpp", "--value", "100", "--demo", "cube", "--vector", "1,2", "--out", out},
         1,
         "",
         "jpp: --vector must be X,Y,Z\n"},
        {{"jpp", "--value", "100", "--demo", "cube", "--vector", "nan,0,1", "--out", out},
         1,
         "",
         "jpp: --vector must be X,Y,Z\n"},
        // A piece of the face list that is not a face id never reads as face 0.
        {{"jpp", "--value", "100", "--in", "box.zelk", "--faces", "1,x", "--out", out},
         1,
         "",
         kBadFaces},
        {{"jpp", "--value", "100", "--in", "box.zelk", "--faces", "-1", "--out", out},
         1,
         "",
         kBadFaces},
        {{"jpp", "--value", "100", "--in", "box.zelk", "--faces", "4294967296", "--out", out},
         1,
         "",
         kBadFaces},
        {{"jpp", "--value", "100", "--in", "box.zelk", "--faces", "1.5", "--out", out},
         1,
         "",
         kBadFaces},
    });
}

TEST_F(PushPullCommand, ValuesThatChangeNothingOrCannotBeReadAndRefusedPushesExitTwo) {
    const std::string out = "refused.zelk";
    check({
        {{"jpp", "--demo", "cube", "--value", "0", "--out", out},
         2,
         "",
         "jpp: BEEP (an offset of 0 changes nothing)\n"},
        {{"jpp", "--demo", "cube", "--value", "1e-7 mm", "--out", out},
         2,
         "",
         "jpp: the text was ignored (nothing shown)\n"},
        {{"jpp", "--demo", "cube", "--value", "abc", "--out", out},
         2,
         "",
         "jpp: the text was ignored (nothing shown)\n"},
        {{"jpp", "--demo", "cube", "--value", "nan", "--out", out},
         2,
         "",
         "jpp: the text was ignored (nothing shown)\n"},
        {{"jpp", "--demo", "cube", "--value", std::string(400, '9'), "--out", out},
         2,
         "",
         "jpp: the text was ignored (nothing shown)\n"},
        // Dead, huge and two-vertex-free lists: nothing to push.
        {{"jpp", "--in", "box.zelk", "--faces", "4294967295,99", "--value", "100", "--out", out},
         2,
         "",
         "jpp: no face to push-pull\n"},
        {{"jpp", "--in", "box.zelk", "--faces", ",,", "--value", "100", "--out", out},
         2,
         "",
         "jpp: no face to push-pull\n"},
    });
}

// The top of the closed cube is pulled into a taller closed box: ten faces, none left inside.
TEST_F(PushPullCommand, TheCubeDemoPushesItsTopAndReportsTheBoxInMillimetres) {
    check({
        {{"jpp", "--demo", "cube", "--value", "100"},
         0,
         "jpp: Joined Push Pull, VCB Offset = 100 mm\n" + kJointArmed +
             counts(10, 20, 12, 1, 0, 0) +
             "  bbox mm: min 0.00,0.00,0.00  max 1000.00,1000.00,1100.00\n",
         ""},
        // Units, the comma as decimal point, and the last of several values.
        {{"jpp", "--demo", "cube", "--value", "10cm;1,5m", "--tool", "joint"},
         0,
         "jpp: Joined Push Pull, VCB Offset = 1500 mm\n" + kJointArmed +
             counts(10, 20, 12, 1, 0, 0) +
             "  bbox mm: min 0.00,0.00,0.00  max 1000.00,1000.00,2500.00\n",
         ""},
        // A piece with a blank inside is skipped: the earlier value stands.
        {{"jpp", "--demo", "cube", "--value", "10cm;1,5 m"},
         0,
         "jpp: Joined Push Pull, VCB Offset = 100 mm\n" + kJointArmed + counts(10, 20, 12, 1, 0, 0) +
             "  bbox mm: min 0.00,0.00,0.00  max 1000.00,1000.00,1100.00\n",
         ""},
    });
}

TEST_F(PushPullCommand, ModesFacesAndVectorsReachTheEngine) {
    // The box's top (face 5) listed twice among dead and huge ids is pushed once.
    const test::Run joint = test::run_cli_in(
        dir_, {"jpp", "--in", "box.zelk", "--faces", "5,5,4294967295,77", "--value", "500"});
    EXPECT_EQ(joint.code, 0) << joint.err;
    EXPECT_NE(joint.out.find(counts(10, 20, 12, 1, 0, 0) +
                             "  bbox mm: min 0.00,0.00,0.00  max 2000.00,3000.00,1500.00\n"),
              std::string::npos)
        << joint.out;
    // Vector mode pushes along the normalised vector: (0,0,2) is straight up.
    const test::Run vector = test::run_cli_in(
        dir_, {"jpp", "--demo", "face", "--tool", "vector", "--vector", "0,0,2", "--value", "250"});
    EXPECT_EQ(vector.code, 0) << vector.err;
    EXPECT_EQ(vector.out.rfind("jpp: Vector Push Pull, VCB Offset = 250 mm\n", 0), 0u)
        << vector.out;
    EXPECT_NE(vector.out.find("  bbox mm: min 0.00,0.00,0.00  max 1000.00,1000.00,250.00\n"),
              std::string::npos)
        << vector.out;
    // Round reads its segment count after the offset.
    const test::Run round =
        test::run_cli_in(dir_, {"jpp", "--demo", "cube", "--tool", "round", "--value", "100;4s"});
    EXPECT_EQ(round.code, 0) << round.err;
    EXPECT_EQ(round.out.rfind("jpp: Round Push Pull, VCB Offset ; seg = 100 mm ; 4s\n", 0), 0u)
        << round.out;
    // Normal slides the top of the cube along its normal.
    const test::Run normal =
        test::run_cli_in(dir_, {"jpp", "--demo", "cube", "--tool", "normal", "--value", "-200"});
    EXPECT_EQ(normal.code, 0) << normal.err;
    EXPECT_NE(normal.out.find("max 1000.00,1000.00,800.00\n"), std::string::npos) << normal.out;
}

TEST_F(PushPullCommand, TheResultIsSavedWhereOutSays) {
    const test::Run r = test::run_cli_in(dir_, {"jpp", "--in", "box.zelk", "--faces", "5",
                                                "--value", "200", "--out", "pushed.zelk"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\n  saved to \"pushed.zelk\"\n"), std::string::npos) << r.out;
    const test::Run stats = test::run_cli_in(dir_, {"stats", "--in", "pushed.zelk"});
    EXPECT_NE(stats.out.find("max=(2,3,1.2)"), std::string::npos) << stats.out;
    // The input is left as it was.
    EXPECT_NE(test::run_cli_in(dir_, {"stats", "--in", "box.zelk"}).out.find("max=(2,3,1)"),
              std::string::npos);
}

}  // namespace
}  // namespace zelkor
