// The one-click repair on the console program's open box: one face added and nothing else
// counted, the saved model closed with a positive volume, undo back to the open box with its
// earlier array sizes, redo closed again, all as the console program reads the saved files.
#include "fixit_box_fixture.h"

#include "modelling_fixture.h"

namespace zelkor {
namespace {

class FixItBox : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() { make_folder("zelkor_fixit_box"); }
};

TEST_F(FixItBox, AddsTheMissingCapUndoAndRedo) {
    const test::RepairedBox box = test::repair_open_box(dir_);
    FixItCounts expected;
    expected.facets_added = 1;
    EXPECT_EQ(box.counts, expected);
    EXPECT_EQ(box.text,
              "ZodOd 101 Results\n"
              "    1 facets added.\n"
              "    0 duplicate faces removed.\n"
              "    0 internal faces removed.\n"
              "    0 faces merged.\n"
              "    0 edges removed.\n"
              "    0 split edges repaired.\n"
              "    0 split curves repaired.\n"
              "    0 entities moved to Layer0.\n"
              "Total Changes : 1");
    EXPECT_EQ(box.undone_sizes, box.open_sizes);
    check({
        {{"mesh-naked-edges", "open.zelk"}, 0, "Naked edges: 4\n", ""},
        {{"mesh-naked-edges", "repaired.zelk"}, 0, "Naked edges: 0\n", ""},
        {{"mesh-volume", "repaired.zelk"}, 0, "volume=9\n", ""},
        {{"mesh-naked-edges", "undone.zelk"}, 0, "Naked edges: 4\n", ""},
        {{"mesh-volume", "undone.zelk"}, 0, "volume=6\n", ""},
        {{"mesh-naked-edges", "redone.zelk"}, 0, "Naked edges: 0\n", ""},
        {{"mesh-volume", "redone.zelk"}, 0, "volume=9\n", ""},
    });
    const test::Run repaired = run({"mesh-check", "repaired.zelk"});
    EXPECT_NE(repaired.out.find("=> solid"), std::string::npos) << repaired.out;
    EXPECT_NE(repaired.out.find("TOTAL: 0 defect(s) over 1 mesh(es)"), std::string::npos);
    const test::Run stats = run({"stats", "redone.zelk"});
    EXPECT_NE(stats.out.find(" faces=6 "), std::string::npos) << stats.out;
}

}  // namespace
}  // namespace zelkor
