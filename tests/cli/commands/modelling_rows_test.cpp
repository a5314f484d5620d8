// The modelling rows as pure functions of the option record: the preparations
// they make and the order of their checks, first failing check only.
#include <gtest/gtest.h>

#include "cli/commands/modelling_rows.h"
#include "cli/flag_scan.h"
#include "scanned_options.h"

namespace zelkor {
namespace {

using test::scanned;

// The text of the first check of WORD's row that fails for ARGS, or "" when all pass.
std::string first_refusal(const std::string& word, const std::vector<std::string>& args) {
    const CliOptions o = scanned(word, args);
    for (const CommandSpec& spec : command_registry()) {
        if (!names_command(spec, word)) continue;
        EXPECT_NE(spec.handler, nullptr) << word;
        for (const CommandCheck& check : spec.checks) {
            if (!check.test(o)) return std::string(check.message);
        }
        return "";
    }
    ADD_FAILURE() << word << " is not registered";
    return "?";
}

TEST(ModellingRows, Preparations) {
    EXPECT_EQ(translation_or_identity(CliOptions{}), Mat4{});
    EXPECT_EQ(translation_or_identity(scanned("faces-duplicate", {"--translate", "0,0,3"})),
              Mat4::translation({0, 0, 3}));
    EXPECT_EQ(translation_or_identity(scanned("mesh-merge", {"--translate", "1,2,3"})),
              Mat4::translation({1, 2, 3}));
    EXPECT_EQ(slice_cap_outward(scanned("mesh-slice-cap", {"--normal", "0,1,0"})), (Vec3{0, 1, 0}));
    EXPECT_EQ(slice_cap_outward(scanned("mesh-slice-cap", {"--normal", "0,1,0", "--outward",
                                                           "0,0,-1"})),
              (Vec3{0, 0, -1}));
    EXPECT_EQ(ribbon_width(CliOptions{}), 0.01f);
    EXPECT_EQ(ribbon_width(scanned("create-line", {"--width", "0.2"})), 0.2f);
    EXPECT_EQ(segment_count(CliOptions{}), 24);
    EXPECT_EQ(segment_count(scanned("create-circle", {"--segments", "8"})), 8);
    // What the scan leaves for the handlers to read.
    EXPECT_TRUE(scanned("mesh-slice", {"--keep", "pos"}).cap);
    EXPECT_FALSE(scanned("mesh-slice", {"--keep", "pos", "--no-cap"}).cap);
    EXPECT_TRUE(scanned("mesh-slice", {"--keep", "+"}).keep_positive);
    EXPECT_FALSE(scanned("mesh-slice", {"--keep", "negative"}).keep_positive);
    EXPECT_TRUE(scanned("faces-mirror", {"--into-new"}).into_new);
    EXPECT_EQ(scanned("mesh-stitch-edges", {"--tolerance", "0.01"}).stitch_tolerance, 0.01f);
    EXPECT_EQ(scanned("mesh-repair", {}).repair_tolerance, 0.0001f);
    EXPECT_EQ(scanned("create-arc", {"--angle", "90"}).turn_angle, 90.0f);
}

TEST(ModellingRows, ChecksRunInOrder) {
    struct Row {
        const char* word;
        std::vector<std::string> args;
        const char* refusal;
    };
    const Row rows[] = {
        {"face-split-plane", {}, "face-split-plane requires --face"},
        {"face-split-plane", {"--face", "1", "--point", "0,0,0", "--normal", "0,0,1"},
         "face-split-plane requires --out"},
        {"mesh-slice", {"--point", "0,0,0", "--normal", "0,0,1", "--out", "x"},
         "mesh-slice requires --keep pos or --keep neg"},
        {"mesh-slice", {"--point", "0,0,0", "--normal", "0,0,1", "--keep", "pos", "--out", "x"},
         ""},
        {"mesh-slice-cap", {"--point", "0,0,0", "--out", "x"}, "mesh-slice-cap requires --normal"},
        {"faces-array", {"--faces", "1"}, "faces-array requires --face"},
        {"faces-array", {"--face", "1"}, "faces-array requires --count"},
        {"faces-array", {"--face", "1", "--count", "0", "--step", "1,0,0"},
         "faces-array: --count must be a positive integer (K>=1)"},
        {"faces-array", {"--face", "1", "--count", "2"}, "faces-array requires --step"},
        {"faces-scale", {"--faces", "1", "--pivot", "0,0,0", "--scale", "2", "--out", "x"},
         "faces-scale requires --scale"},
        {"faces-scale", {"--faces", "1", "--pivot", "0,0,0", "--scale", "2,2,2", "--out", "x"}, ""},
        {"faces-rotate", {"--faces", "1", "--pivot", "0,0,0", "--axis", "0,0,1", "--out", "x"},
         "faces-rotate requires --angle"},
        {"faces-paint", {"--faces", "1", "--material", "3", "--out", "x"}, ""},
        {"mesh-triangulate", {"--face", "3", "--all"},
         "mesh-triangulate: specify only one of --face or --all"},
        {"mesh-triangulate", {}, "mesh-triangulate requires --face N or --all"},
        {"mesh-triangulate", {"--all"}, "mesh-triangulate requires --out"},
        {"create-rect", {"--at", "0,0,0", "--width", "2", "--out", "x"},
         "create-rect requires --depth"},
        {"create-arc", {"--at", "0,0,0", "--a", "1,0,0", "--angle", "90", "--out", "x"}, ""},
        {"mesh-merge", {"--out", "x"}, "mesh-merge requires --src"},
        {"mesh-boolean", {"--op", "union", "--out", "x"},
         "mesh-boolean requires --src other.zelk (the second solid)"},
        {"mesh-boolean", {"--src", "b", "--out", "x"},
         "mesh-boolean requires --op union|subtract|intersect"},
        {"mesh-boolean", {"--src", "b", "--op", "xor", "--out", "x"}, ""},
        {"weld-vertices", {}, "weld-vertices requires --out"},
        {"unhide-all", {}, "unhide-all requires --out"},
        {"reverse-faces", {}, ""},
        {"clear-mesh", {}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(first_refusal(row.word, row.args), row.refusal) << row.word;
    }
}

}  // namespace
}  // namespace zelkor
