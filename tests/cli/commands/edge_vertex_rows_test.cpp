// The preparations of the edge, vertex, bevel and soft-move rows as pure functions of the
// option record, and the soft-move handles and words.
#include <gtest/gtest.h>

#include "cli/commands/edge_vertex_rows.h"
#include "cli/commands/soft_move_words.h"
#include "cli/flag_scan.h"
#include "command_fixture.h"
#include "scanned_options.h"

namespace zelkor {
namespace {

using test::scanned;

// Each case scans a command name with its arguments and reads one result, so the values used when
// an option is omitted are pinned beside the ones passed in.
TEST(EdgeVertexRows, WhatTheEditRowsPass) {
    // Without --target the field is 0, which keeps an omitted end distinct from "second", stored
    // as 2.
    EXPECT_EQ(scanned("edge-collapse", {"--edge", "5"}).target, 0);
    EXPECT_EQ(scanned("edge-collapse", {"--edge", "5", "--target", "second"}).target, 2);
    EXPECT_EQ(scanned("edge-split-welded", {"--edge", "5"}).t, 0.5f);
    EXPECT_EQ(scanned("edge-split-welded", {"--edge", "5", "--t", "0.25"}).t, 0.25f);
    // The edge-dissolve tolerance is read from edge_tolerance, while weld-verts below fills
    // tolerance; the two fields must not be mixed up.
    EXPECT_EQ(scanned("edge-dissolve", {"--edge", "5"}).edge_tolerance, 0.0001f);
    EXPECT_EQ(scanned("edge-dissolve", {"--tolerance", "0.01"}).edge_tolerance, 0.01f);
    EXPECT_EQ(scanned("weld-verts", {"--tolerance", "0.01"}).tolerance, 0.01f);
    // Leaving out --faces gives an empty list, not an error.
    EXPECT_EQ(split_vertex_faces(scanned("split-vertex", {"--vertex", "4"})),
              std::vector<std::uint32_t>{});
    EXPECT_EQ(split_vertex_faces(scanned("split-vertex", {"--vertex", "4", "--faces", "1,2"})),
              (std::vector<std::uint32_t>{1, 2}));
}

TEST(EdgeVertexRows, BevelWordsPickTheRoundFlagAndTheCheckRefusal) {
    const struct {
        const char* word;
        bool round;
    } words[] = {{"chamfer-edges", false}, {"round-edges", true}, {"chamfer-check", false},
                 {"round-check", true}};
    for (const auto& w : words) {
        // No options are passed, so the command word alone decides the flag.
        EXPECT_EQ(bevel_round_flag(scanned(w.word, {})), w.round) << w.word;
    }
    EXPECT_EQ(bevel_check_refusal(scanned("round-check", {})),
              "round-check requires --edge-ids N0,N1,...");
    // The missing list is reported before the --out.
    EXPECT_EQ(bevel_check_refusal(scanned("chamfer-check", {"--out", "x.zelk"})),
              "chamfer-check requires --edge-ids N0,N1,...");
    // Once the edge list is present, --out becomes the reason to refuse.
    EXPECT_EQ(bevel_check_refusal(scanned("round-check", {"--edge-ids", "1", "--out", "x"})),
              "round-check is read-only; it mutates nothing, so there is nothing to write. The "
              "mutating verb is round-edges");
    // An empty string means no refusal, and a repeated edge id does not cause one here.
    EXPECT_EQ(bevel_check_refusal(scanned("chamfer-check", {"--edge-ids", "1,1"})), "");
}

TEST(SoftMoveWords, HandlesFromFacesAreSortedAndUnique) {
    const Mesh grid = test::grid_mesh();
    // Faces 0 and 1 share the edge 1-5.
    EXPECT_EQ(soft_move_handles_from_faces(grid, {1, 0}),
              (std::vector<std::uint32_t>{0, 1, 2, 4, 5, 6}));
    // Naming face 4 twice still yields its four corners once each.
    EXPECT_EQ(soft_move_handles_from_faces(grid, {4, 4}),
              (std::vector<std::uint32_t>{5, 6, 9, 10}));
    EXPECT_TRUE(soft_move_handles_from_faces(grid, {}).empty());
    // Ids that match no face, up to the largest 32-bit value, add no handles.
    EXPECT_TRUE(soft_move_handles_from_faces(grid, {9, 4294967295u}).empty());
    Mesh dead = test::grid_mesh();
    // An erased face gives no handles, even though its id was valid before.
    dead.erase_face(0);
    EXPECT_TRUE(soft_move_handles_from_faces(dead, {0}).empty());
}

TEST(SoftMoveWords, ParsersAndNames) {
    const struct {
        const char* text;
        bool ok;
        std::uint8_t value;
    } falloffs[] = {{"linear", true, 0},   {"smooth", true, 1}, {"sharp", true, 2},
                    {"constant", true, 3}, {"Constant", false, 9}, {"smooth ", false, 9},
                    {"", false, 9},        {nullptr, false, 9}};
    for (const auto& c : falloffs) {
        // No falloff word parses to 9, so finding 9 after a failure proves the output was left
        // untouched.
        std::uint8_t value = 9;
        EXPECT_EQ(parse_soft_falloff(c.text, value), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "null");
    }
    std::uint8_t metric = 7;
    EXPECT_TRUE(parse_soft_metric("space", metric));
    EXPECT_EQ(metric, 1);
    EXPECT_TRUE(parse_soft_metric("surface", metric));
    EXPECT_EQ(metric, 0);
    EXPECT_FALSE(parse_soft_metric("Space", metric));
    EXPECT_FALSE(parse_soft_metric(nullptr, metric));
    // Both failed parses kept the 0 written by "surface".
    EXPECT_EQ(metric, 0);
    const char* falloff_names[] = {"linear", "smooth", "sharp", "constant", "linear"};
    // Index 4 is the first past the four names and falls back to "linear".
    for (std::uint32_t v = 0; v < 5; ++v) EXPECT_EQ(soft_falloff_name(v), falloff_names[v]);
    // The fallback is not a wrap: 7 modulo 4 would be 3, "constant".
    EXPECT_EQ(soft_falloff_name(7), "linear");
    EXPECT_EQ(soft_falloff_name(0x102), "sharp");  // the low 8 bits
    EXPECT_EQ(soft_metric_name(1), "space");
    EXPECT_EQ(soft_metric_name(2), "surface");
    // 0x101 is 257, whose low 8 bits are 1; untruncated it would give "surface", as 2 does.
    EXPECT_EQ(soft_metric_name(0x101), "space");
}

}  // namespace
}  // namespace zelkor
