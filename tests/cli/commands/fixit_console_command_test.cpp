// fixit run as the real binary: the open box of the console closed by a whole-model run, the
// purge after it, named groups, and the refusals that stop the parse before anything runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"
#include "document_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The two input models, open.zelk and crate.zelk, are built once for the whole suite. Tests only
// read them and write their results under other names, so they do not depend on the order they run
// in.
class FixItCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the trailing X's in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/zelkor_fixit_command_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // A 2 x 3 x 1.5 m box without its top.
        for (const std::vector<std::string>& step :
             {std::vector<std::string>{"new", "--out", "box.zelk"},
              {"create-rect", "--in", "box.zelk", "--at", "0,0,0", "--width", "2", "--depth", "3",
               "--out", "box.zelk"},
              {"face-pushpull", "--in", "box.zelk", "--face", "0", "--distance", "1.5", "--out",
               "box.zelk"},
              {"faces-erase", "--in", "box.zelk", "--faces", "5", "--out", "open.zelk"}})
            ASSERT_EQ(test::run_cli_in(dir_, step).code, 0) << test::joined(step);
        // The same open box as a group "Crate" beside a loose square at the root.
        Document doc;
        SceneNode* crate = doc.create_group(doc.root(), "Crate");
        // The 2 x 3 rectangle pushed up by 1.5 becomes a six-face box. Erasing the face that
        // push_pull returns leaves five faces and a single hole, which is one repair to count.
        const std::uint32_t base = crate->mesh.create_rectangle({0, 0, 0}, 2, 3, 0);
        const auto top = crate->mesh.push_pull(base, 1.5f);
        ASSERT_TRUE(top.has_value());
        crate->mesh.erase_face(*top);
        // The square starts at x = 5, clear of the crate, which ends at x = 2, so the two share no
        // geometry. It gives the root mesh exactly one face of its own.
        doc.model_mesh().create_rectangle({5, 0, 0}, 1, 1, 0);
        test::save_document(dir_ / "crate.zelk", doc);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    // Static because SetUpTestSuite runs before any fixture object exists.
    static fs::path dir_;
};
fs::path FixItCommand::dir_;

TEST_F(FixItCommand, RefusalsStopBeforeAnythingRuns) {
    // In the second and third cases one name of the list is acceptable by itself, so they show
    // that a single bad entry refuses the whole run.
    check({
        {{"fixit", "--in", "open.zelk"}, 1, "", "fixit requires --out\n"},
        {{"fixit", "--in", "crate.zelk", "--name", "Crate,Barrel", "--out", "refused.zelk"},
         1,
         "",
         "fixit: no group or component named \"Barrel\"\n"},
        {{"fixit", "--in", "crate.zelk", "--name", "purge,Crate", "--out", "refused.zelk"},
         1,
         "",
         "fixit: purge belongs to the whole-model run (the original only asks there)\n"},
        {{"fixit", "--in", "missing.zelk", "--out", "refused.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
}

TEST_F(FixItCommand, TheWholeModelRunClosesTheBoxAndThePurgeFollowsIt) {
    const test::Run r =
        test::run_cli_in(dir_, {"fixit", "--in", "open.zelk", "--out", "fixed.zelk"});
    EXPECT_EQ(r.code, 0) << r.err;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("ZodOd 101 Results\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" facets added.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Total Changes : 1\n  saved to \"fixed.zelk\"\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Purge Unused Entities Results"), std::string::npos);
    const test::Run stats = test::run_cli_in(dir_, {"stats", "--in", "fixed.zelk"});
    // Five faces plus the new cap make 6, and the closed volume is 2 * 3 * 1.5 = 9.
    EXPECT_NE(stats.out.find(" faces=6 "), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find(" vol=9 "), std::string::npos) << stats.out;

    // This run starts from open.zelk again, not from fixed.zelk, so the repair still has its one
    // change to report.
    const test::Run purged = test::run_cli_in(
        dir_, {"fixit", "--in", "open.zelk", "--name", "purge", "--out", "purged.zelk"});
    EXPECT_EQ(purged.code, 0) << purged.err;
    const std::size_t results = purged.out.find("Total Changes : 1\n");
    const std::size_t purge = purged.out.find("Purge Unused Entities Results\n");
    ASSERT_NE(results, std::string::npos) << purged.out;
    // Both finds must succeed before the comparison: npos is the largest size_t, so a missing
    // purge heading would otherwise pass as coming later.
    ASSERT_NE(purge, std::string::npos) << purged.out;
    EXPECT_LT(results, purge);
}

TEST_F(FixItCommand, NamedGroupsAreRepairedAndTheRootIsLeftAlone) {
    const test::Run r = test::run_cli_in(
        dir_, {"fixit", "--in", "crate.zelk", "--name", "Crate", "--out", "crate_fixed.zelk"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Total Changes : 1\n"), std::string::npos) << r.out;
    const test::Run stats = test::run_cli_in(dir_, {"stats", "--in", "crate_fixed.zelk"});
    // The root still has just its square, while the count over the whole scene is 1 + 6 = 7; an
    // unrepaired crate would give 1 + 5 = 6.
    EXPECT_NE(stats.out.find(" faces=1 "), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find(" world_faces=7 "), std::string::npos) << stats.out;
}

}  // namespace
}  // namespace zelkor
