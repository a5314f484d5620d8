// A model whose faces, groups and labels carry ids that name nothing in its
// lists (support/odd_ids_model.h) loads, answers stats and the face queries
// without fault, and keeps every id through a save: the face on layer -1 stays
// hidden.
#include <gtest/gtest.h>

#include "cli/model_io.h"
#include "command_fixture.h"
#include "support/odd_ids_model.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class UnknownIds : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/zelkor_unknown_ids_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        Document doc;
        Mesh mesh;
        test::build_odd_ids_model(doc, mesh);
        const MaterialLibrary materials = default_material_library();
        ASSERT_TRUE(save_native_model((dir_ / "odd.zelk").string(), doc, materials, &mesh));
    }
    void TearDown() override { fs::remove_all(dir_); }
    test::Run run(const std::vector<std::string>& args) { return test::run_cli_in(dir_, args); }
    fs::path dir_;
};

TEST_F(UnknownIds, StatsAndFaceQueriesAnswer) {
    const test::Run stats = run({"stats", "odd.zelk"});
    ASSERT_EQ(stats.code, 0) << stats.err;
    EXPECT_NE(stats.out.find(" faces=6 visible=5 hidden=0 "), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find(" mats_used=4 "), std::string::npos) << stats.out;

    const test::Case cases[] = {
        {{"faces-mat", "--mat", "4294967295", "odd.zelk"},
         0,
         "count=1 mat=4294967295 area=0.5\nfaces=0\n",
         ""},
        {{"faces-mat", "--mat", "4000000000", "odd.zelk"},
         0,
         "count=1 mat=4000000000 area=0.5\nfaces=1\n",
         ""},
        {{"faces-layer", "--layer", "4294967295", "odd.zelk"},
         0,
         "count=1 layer=4294967295 area=0.5\nfaces=2\n",
         ""},
        {{"faces-layer", "--layer", "70000", "odd.zelk"},
         0,
         "count=1 layer=70000 area=0.5\nfaces=3\n",
         ""},
        {{"faces-visible", "odd.zelk"}, 0, "count=5\nfaces=0,1,3,4,5\n", ""},
        {{"faces-alive", "odd.zelk"}, 0, "count=6\nfaces=0,1,2,3,4,5\n", ""},
    };
    for (const test::Case& c : cases) {
        const test::Run r = run(c.args);
        EXPECT_EQ(r.code, c.code) << test::joined(c.args) << r.err;
        EXPECT_EQ(r.out, c.out) << test::joined(c.args);
        EXPECT_EQ(r.err, c.err) << test::joined(c.args);
    }
    const test::Run box = run({"faces-aabb", "--layer", "2000000000", "odd.zelk"});
    EXPECT_EQ(box.code, 0);
    EXPECT_EQ(box.out.rfind("ok=1 count=1 ", 0), 0u) << box.out;
}

// The console's own load and save give back the file byte for byte.
TEST_F(UnknownIds, ALoadAndSaveKeepsEveryIdAndTheHiddenFace) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    ASSERT_TRUE(load_model_or_default(dir_ / "odd.zelk", doc, materials, mesh));
    ASSERT_TRUE(save_model(dir_ / "again.zelk", doc, materials, mesh));
    EXPECT_EQ(test::slurp(dir_ / "again.zelk"), test::slurp(dir_ / "odd.zelk"));
    EXPECT_EQ(run({"faces-visible", "again.zelk"}).out, "count=5\nfaces=0,1,3,4,5\n");
}

}  // namespace
}  // namespace zelkor
