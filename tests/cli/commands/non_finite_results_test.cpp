// Inputs whose results would not be finite, run through the real binary: the command refuses
// with a sentence, exits non-zero and leaves the old file as it was; the native writer itself
// refuses a model holding a NaN or an infinite number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class NonFiniteResults : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zelkor-nonfinite-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    test::Run run(const std::vector<std::string>& args) { return test::run_cli_in(dir_, args); }
    fs::path dir_;
};

// Each case saves over an existing file: the refusal names why, and the old bytes stay.
TEST_F(NonFiniteResults, HugeInputsAreRefusedAndTheOldFileStays) {
    test::save_mesh_model(dir_ / "box.zelk", test::box_mesh({0, 0, 0}, {4, 0.2f, 3}));
    // One triangle at the edge of the float range, written by hand: no save writes it.
    std::ofstream(dir_ / "huge.zelk", std::ios::binary)
        << "ZELKOR 0.1\nMESH\nVERTICES 3\n1 -3e+38 0 0\n1 3e+38 0 0\n1 0 3e+38 0\nFACES 1\n"
           "3 0 0 1 2\nENDMESH\nENDZELKOR\n";
    test::save_mesh_model(dir_ / "old.zelk", test::box_mesh({0, 0, 0}, {1, 1, 1}));
    const std::string old = test::slurp(dir_ / "old.zelk");
    const std::string refusal =
        "whose coordinates are not finite or lie beyond 1e12 m, where sizes can no longer be "
        "measured; nothing was written\n";
    struct Case {
        std::vector<std::string> args;
        std::string err_start;
    };
    const Case cases[] = {
        {{"flat-roof", "--roof-overhang", "99999999999999999999", "--out", "old.zelk"},
         "flat-roof: the result has "},
        {{"cut-door", "--face", "2", "--thickness", "1e20", "--in", "box.zelk", "--out", "old.zelk"},
         "Failed to save: \"old.zelk\": the result has "},
    };
    for (const Case& c : cases) {
        const test::Run r = run(c.args);
        EXPECT_NE(r.code, 0) << test::joined(c.args);
        EXPECT_EQ(r.out, "") << test::joined(c.args);
        EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << test::joined(c.args) << r.err;
        EXPECT_NE(r.err.find(refusal), std::string::npos) << test::joined(c.args) << r.err;
        EXPECT_EQ(test::slurp(dir_ / "old.zelk"), old) << test::joined(c.args);
    }
    // A model that holds such a triangle is refused when it is read, before any edit.
    const test::Run thick =
        run({"thicken", "--distance", "0.1", "--in", "huge.zelk", "--out", "old.zelk"});
    EXPECT_EQ(thick.code, 1);
    EXPECT_EQ(thick.out, "");
    EXPECT_EQ(thick.err,
              "Failed to load \"huge.zelk\": The file is damaged: line 4, entry 1 of its VERTICES "
              "block, holds \"-3e+38\", which lies past the model's bound of 1e12 m.\n");
    EXPECT_EQ(test::slurp(dir_ / "old.zelk"), old);
    // Without --out the roof is refused too: no figure line with NaN in it.
    const test::Run unsaved = run({"flat-roof", "--roof-overhang", "1e20"});
    EXPECT_EQ(unsaved.code, 2);
    EXPECT_EQ(unsaved.out, "");
    EXPECT_EQ(unsaved.err.rfind("flat-roof: the result has ", 0), 0u) << unsaved.err;
}

// The limit sits where measures stop being finite: a large but measurable roof still saves.
TEST_F(NonFiniteResults, LargeFiniteResultsStillSave) {
    const test::Run r = run({"flat-roof", "--roof-overhang", "1e6", "--out", "wide.zelk"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir_ / "wide.zelk"));
}

// The writer refuses any NaN or infinity (a coordinate, a node transform, a material colour),
// says so, and leaves the old file whole.
TEST_F(NonFiniteResults, NativeWriterRefusesNonFiniteNumbers) {
    const fs::path target = dir_ / "kept.zelk";
    test::save_mesh_model(target, test::box_mesh({0, 0, 0}, {1, 1, 1}));
    const std::string old = test::slurp(target);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf}) {
        Mesh mesh = test::box_mesh({0, 0, 0}, {1, 1, 1});
        mesh.vertices().write(3).y = bad;
        Document doc;
        MaterialLibrary materials = default_material_library();
        std::string error;
        EXPECT_FALSE(save_native_model(target.string(), doc, materials, &mesh, &error));
        EXPECT_EQ(error,
                  "the model holds 1 number that is not finite (NaN or infinite), which no reader "
                  "takes back; nothing was written");
        EXPECT_EQ(test::slurp(target), old);
    }
    // A large mesh goes through the writer's parallel blocks: every block's count is summed.
    Mesh grid;
    for (std::uint32_t i = 0; i < 40000; ++i) {
        const float x = static_cast<float>(i);
        grid.add_triangle(grid.add_vertex({x, 0, 0}), grid.add_vertex({x + 1, 0, 0}),
                          grid.add_vertex({x, 1, 0}));
    }
    grid.vertices().write(5).x = nan;
    grid.vertices().write(100000).z = inf;
    Document doc;
    MaterialLibrary materials = default_material_library();
    std::string error;
    EXPECT_FALSE(save_native_model(target.string(), doc, materials, &grid, &error));
    EXPECT_EQ(error.rfind("the model holds 2 numbers that are not finite", 0), 0u) << error;
    EXPECT_EQ(test::slurp(target), old);
    // A non-finite number outside the mesh: a material colour.
    Mesh box = test::box_mesh({0, 0, 0}, {1, 1, 1});
    materials.get(0)->albedo[1] = nan;
    EXPECT_FALSE(save_native_model(target.string(), doc, materials, &box, &error));
    EXPECT_EQ(test::slurp(target), old);
}

}  // namespace
}  // namespace zelkor
