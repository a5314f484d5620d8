// Closed boxes the console made read by an outside program: zelkor_cli's STL exports of the
// repaired open box, of the cube Face Maker closes from twelve loose lines and of a grouped box
// scaled by -1 at its corner are each one closed part for admesh (no disconnected facet,
// nothing to fix, the box's volume).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli/commands/fixit_box_fixture.h"
#include "cli/commands/kelvo_models_fixture.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

using test::admesh_number;

// admesh reads STL as one closed part of VOLUME: no disconnected facet, nothing to fix or
// turn outward.
void expect_one_closed_part(const std::filesystem::path& stl, double volume) {
    const test::PeerRun check = test::run_peer({"admesh", stl.string()});
    ASSERT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(admesh_number(check.out, "Number of parts"), 1);
    EXPECT_EQ(admesh_number(check.out, "Total disconnected facets"), 0);
    EXPECT_EQ(admesh_number(check.out, "Edges fixed"), 0);
    EXPECT_EQ(admesh_number(check.out, "Facets added"), 0);
    EXPECT_EQ(admesh_number(check.out, "Backwards edges"), 0);
    EXPECT_EQ(admesh_number(check.out, "Facets reversed"), 0);  // facing out already
    EXPECT_NEAR(admesh_number(check.out, "Volume"), volume, 1e-4);
}

TEST(FixItBoxPeers, AdmeshReadsTheRepairedBoxAsOneClosedPart) {
    ZELKOR_REQUIRE_PROGRAM("admesh");
    test::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const test::RepairedBox box = test::repair_open_box(dir);
    ASSERT_EQ(box.counts.facets_added, 1u);
    const test::Run exported =
        test::run_cli_in(dir, {"export-stl", "--in", "repaired.zelk", "--out", "repaired.stl"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    expect_one_closed_part(dir / "repaired.stl", 9.0);
}

TEST(FaceMakerPeers, AdmeshReadsTheCubeMadeFromLooseLinesAsOneClosedPart) {
    ZELKOR_REQUIRE_PROGRAM("admesh");
    test::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    Mesh wire;
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) wire.add_curve({c[e[0]], c[e[1]]}, false);
    test::save_mesh_model(dir / "wire.zelk", wire);
    const test::Run made = test::run_cli_in(dir, {"face-maker", "--in", "wire.zelk", "--out", "cube.zelk"});
    ASSERT_EQ(made.code, 0) << made.err;
    const test::Run exported = test::run_cli_in(dir, {"export-stl", "--in", "cube.zelk", "--out", "cube.stl"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    expect_one_closed_part(dir / "cube.stl", 1.0);
}

TEST(KelvoScalePeers, AdmeshReadsAGroupedBoxScaledByMinusOneAsOneClosedPart) {
    ZELKOR_REQUIRE_PROGRAM("admesh");
    test::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    ASSERT_TRUE(test::make_console_box(dir, "box.zelk"));
    ASSERT_TRUE(test::kelvo_run_ok(dir, {"make-group", "--in", "box.zelk", "--faces",
                                         "0,1,2,3,4,5", "--out", "grouped.zelk"}));
    test::LoadedModel m;
    test::load_model(dir / "grouped.zelk", m);
    ASSERT_TRUE(m.ok);
    SceneNode* group = m.doc.find_node_by_name("Group");
    ASSERT_NE(group, nullptr);
    const auto cmd = test::corner_scaled(m, group, -1.0f);
    test::save_model(dir / "mirrored.zelk", m);
    const test::Run exported =
        test::run_cli_in(dir, {"export-stl", "--in", "mirrored.zelk", "--out", "mirrored.stl"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    expect_one_closed_part(dir / "mirrored.stl", 0.15);
}

}  // namespace
}  // namespace zelkor
