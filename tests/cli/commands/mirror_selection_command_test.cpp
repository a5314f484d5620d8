// mirror-selection run as the real binary on a small model made in code: the dispatcher's
// and the command's refusals, the point slots, the three kinds, repeated points, the erase
// answer and the report of the mirrored nodes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"
#include "document_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

const std::string kNeedsPoints =
    "mirror-selection: --mirror point|line|plane needs --p1 (point), --p1 --p2 (line) or --p1 --p2 "
    "--p3 (plane)\n";

class MirrorSelectionCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_mirror_selection_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // A 1 x 1 x 1 box group at x 1..2 placed at (1, 0, 0), and a loose unit square at the root.
        Document doc;
        SceneNode* box = doc.create_group(doc.root(), "Box");
        const std::uint32_t base = box->mesh.create_rectangle({0, 0, 0}, 1, 1, 0);
        box->mesh.push_pull(base, 1.0f);
        box->transform = Mat4::translation({1, 0, 0});
        doc.model_mesh().create_rectangle({3, 0, 0}, 1, 1, 0);
        test::save_document(dir_ / "model.zelk", doc);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // "refused.zelk" is the output every refused case names: none may write it.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    static std::vector<std::string> args(std::vector<std::string> rest) {
        std::vector<std::string> a{"mirror-selection", "--in", "model.zelk"};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    static fs::path dir_;
};
fs::path MirrorSelectionCommand::dir_;

TEST_F(MirrorSelectionCommand, RefusalsComeBeforeAnythingChanges) {
    const std::string out = "refused.zelk";
    check({
        {args({"--name", "Box", "--p1", "0,0,0", "--out", out}), 1, "",
         "mirror-selection requires --mirror point|line|plane\n"},
        {args({"--mirror", "point", "--p1", "0,0,0", "--out", out}), 1, "",
         "mirror-selection requires --name A[,B...] and/or --faces N0,N1,...\n"},
        {args({"--mirror", "point", "--name", "Box", "--p1", "0,0,0"}), 1, "",
         "mirror-selection requires --out\n"},
        {args({"--mirror", "line", "--name", "Box", "--p1", "0,0,0", "--out", out}), 1, "",
         kNeedsPoints},
        {args({"--mirror", "Point", "--name", "Box", "--p1", "0,0,0", "--out", out}), 1, "",
         kNeedsPoints},
        {args({"--mirror", "point", "--name", "Box,Nowhere", "--p1", "0,0,0", "--out", out}), 1, "",
         "No node named Nowhere\n"},
        // A point that is not three finite numbers is refused by its flag.
        {args({"--mirror", "point", "--name", "Box", "--p1", "nan,0,0", "--out", out}), 1, "",
         "--p1 must be X,Y,Z\n"},
        {args({"--mirror", "line", "--name", "Box", "--p1", "0,0,0", "--p2", "1e39,0,0", "--out",
               out}),
         1, "", "--p2 must be X,Y,Z\n"},
        {args({"--mirror", "point", "--faces", "7,4294967295", "--p1", "0,0,0", "--out", out}), 2,
         "", "Mirror: NO Valid Selection ! Select Something Valid BEFORE Using Mirror...\n"},
        // A plane through a repeated point is never committed.
        {args({"--mirror", "plane", "--name", "Box", "--p1", "0,0,0", "--p2", "0,0,0", "--p3",
               "0,1,0", "--out", out}),
         2, "", "mirror-selection: nothing was mirrored\n"},
    });
}

TEST_F(MirrorSelectionCommand, TheKindsMirrorCopiesOrMoveTheSelection) {
    check({
        // Only --p2: the first slot is the origin, and the point mirror goes through it.
        {args({"--mirror", "point", "--name", "Box", "--p2", "5,5,5", "--out", "point.zelk"}), 0,
         "Mirror at Point: nodes=1 faces=0 curves=0 erased=0\n  Box origin=-1,0,0 det=-1\nsaved to "
         "\"point.zelk\"\n",
         ""},
        // Two equal points of a line mirror at the point.
        {args({"--mirror", "line", "--name", "Box", "--p1", "1,0,0", "--p2", "1,0,0", "--out",
               "same.zelk"}),
         0,
         "Mirror at Point: nodes=1 faces=0 curves=0 erased=0\n  Box origin=1,0,0 det=-1\nsaved to "
         "\"same.zelk\"\n",
         ""},
        // A half turn about the z axis keeps the hand.
        {args({"--mirror", "line", "--name", "Box", "--p1", "0,0,0", "--p2", "0,0,1", "--out",
               "line.zelk"}),
         0,
         "Mirror at Line: nodes=1 faces=0 curves=0 erased=0\n  Box origin=-1,0,0 det=1\nsaved to "
         "\"line.zelk\"\n",
         ""},
        // The plane x = 0, with the loose square and the originals erased.
        {args({"--mirror", "plane", "--name", "Box", "--faces", "0", "--p1", "0,0,0", "--p2",
               "0,1,0", "--p3", "0,0,1", "--erase", "yes", "--out", "plane.zelk"}),
         0,
         "Mirror at Plane: nodes=1 faces=1 curves=0 erased=1\n  Box origin=-1,0,0 det=-1\nsaved to "
         "\"plane.zelk\"\n",
         ""},
    });
    const test::Run kept = test::run_cli_in(dir_, {"stats", "--in", "point.zelk"});
    EXPECT_NE(kept.out.find(" groups=2 "), std::string::npos) << kept.out;
    const test::Run moved = test::run_cli_in(dir_, {"stats", "--in", "plane.zelk"});
    EXPECT_NE(moved.out.find(" groups=1 "), std::string::npos) << moved.out;
    EXPECT_NE(moved.out.find(" faces=1 "), std::string::npos) << moved.out;
}

}  // namespace
}  // namespace zelkor
