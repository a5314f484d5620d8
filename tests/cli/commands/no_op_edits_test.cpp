// Edits that change nothing, run as the real binary: they say so on standard error, exit 2
// and write no file, where the same command with an edit to make saves it.
#include <string>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

class NoOpEdits : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_no_op_edits");
        test::save_mesh_model(dir_ / "box.zelk", test::box_mesh({0, 0, 0}, {1, 1, 1}));
        // A new model holds one tag, a visible Layer0; the same with it hidden, with a label on
        // it, and with a second tag.
        check({
            {{"new", "--out", "empty.zelk"},
             0,
             "Created an empty model, saved to \"empty.zelk\"\n",
             ""},
            {{"tags", "--in", "empty.zelk", "--index", "0", "--visible", "off", "--out",
              "hidden.zelk"},
             0,
             "visible=0\n",
             ""},
            {{"labels", "--in", "empty.zelk", "--add", "--label-text", "Note", "--label-tag", "0",
              "--out", "labelled.zelk"},
             0,
             "added=1 label_index=0 text=Note\n",
             ""},
            {{"tags", "--in", "empty.zelk", "--add", "--name", "Walls", "--out", "two.zelk"},
             0,
             "added=1 tag_index=1 name=Walls\n",
             ""},
        });
    }
};

TEST_F(NoOpEdits, ASoftMoveThatMovesNothingWritesNothing) {
    const std::string head = "soft-move handles=1 delta=";
    const std::string field =
        " radius=1 curve=smooth metric=surface\n"
        "  field: handles=1 considered=1 moved=0 space_only=0 coincident_unreached=0\n"
        "  move: max_move=0 total_move=0 farthest_moved=0\n";
    test::check_runs(
        dir_,
        {
            {{"soft-move", "--in", "box.zelk", "--verts", "0", "--soft-delta", "0,0,0.5",
              "--soft-move-eps", "1", "--out", "out.zelk"},
             2,
             head + "0,0,0.5" + field,
             "soft-move: nothing moved: no displacement was longer than --soft-move-eps 1 (a "
             "shorter one does not count as a move); nothing was written\n"},
            {{"soft-move", "--in", "box.zelk", "--verts", "0", "--out", "out.zelk"},
             2,
             head + "0,0,0" + field,
             "soft-move: nothing moved: the delta is zero; nothing was written\n"},
            {{"soft-move", "--in", "box.zelk", "--verts", "0", "--soft-delta", "0,0,-0", "--out",
              "out.zelk"},
             2,
             head + "0,0,-0" + field,
             "soft-move: nothing moved: the delta is zero; nothing was written\n"},
        },
        "out.zelk");
    // A displacement longer than the move epsilon is a move, and it is saved.
    const test::Run moved = run({"soft-move", "--in", "box.zelk", "--verts", "0", "--soft-delta",
                                 "0,0,0.5", "--soft-move-eps", "0.1", "--out", "moved.zelk"});
    EXPECT_EQ(moved.code, 0) << moved.err;
    EXPECT_NE(moved.out.find("  saved to \"moved.zelk\"\n"), std::string::npos) << moved.out;
    EXPECT_EQ(test::load_back(dir_ / "moved.zelk").mesh.vertices()[0].position().z, 0.5f);
}

TEST_F(NoOpEdits, DeletingTheOnlyTagWhenItIsThePlainLayer0WritesNothing) {
    const std::string kept =
        "tags: Layer0 is the model's only tag, and a model always keeps one: deleting it "
        "changes nothing; nothing was written\n";
    test::check_runs(
        dir_,
        {
            {{"tags", "--in", "empty.zelk", "--index", "0", "--delete", "--out", "out.zelk"},
             2,
             "",
             kept},
            {{"tags", "--in", "empty.zelk", "--name", "Layer0", "--delete", "--out", "out.zelk"},
             2,
             "",
             kept},
        },
        "out.zelk");
    // Where deleting the only tag changes the model (a hidden Layer0 comes back shown, a label
    // on it is untagged) or another tag stays, the deletion is made and saved.
    check({
        {{"tags", "--in", "hidden.zelk", "--index", "0", "--delete", "--out", "shown.zelk"},
         0,
         "deleted=1\n",
         ""},
        {{"tags", "shown.zelk"}, 0, "tags=1 unused=1\n0  Layer0  on  nodes=0 faces=0\n", ""},
        {{"tags", "--in", "labelled.zelk", "--index", "0", "--delete", "--out", "untagged.zelk"},
         0,
         "deleted=1\n",
         ""},
        {{"tags", "--in", "two.zelk", "--index", "0", "--delete", "--out", "one.zelk"},
         0,
         "deleted=1\n",
         ""},
        {{"tags", "one.zelk"}, 0, "tags=1 unused=1\n0  Walls  on  nodes=0 faces=0\n", ""},
    });
    EXPECT_EQ(test::load_back(dir_ / "untagged.zelk").doc.labels.at(0).tag_index, -1);
}

TEST_F(NoOpEdits, AddingATagTheModelHasWritesNothing) {
    test::check_runs(
        dir_,
        {
            {{"tags", "--in", "two.zelk", "--add", "--name", "Walls", "--out", "out.zelk"},
             2,
             "",
             "tags: the model already has a tag named \"Walls\" (tag_index=1); "
             "nothing was added and nothing was written\n"},
            {{"tags", "--in", "empty.zelk", "--add", "--name", "Layer0", "--out", "out.zelk"},
             2,
             "",
             "tags: the model already has a tag named \"Layer0\" (tag_index=0); "
             "nothing was added and nothing was written\n"},
        },
        "out.zelk");
    // Names are told apart exactly: another letter case is another tag.
    check({{{"tags", "--in", "two.zelk", "--add", "--name", "walls", "--out", "three.zelk"},
            0,
            "added=1 tag_index=2 name=walls\n",
            ""}});
}

}  // namespace
}  // namespace zelkor
