// PLY against outside programs: assimp and Blender write ASCII PLY fixtures that import with the
// expected faces and bit-exact positions; ours goes through assimp and comes back with every
// coordinate's bits, and Blender and three read it.
#include <gtest/gtest.h>

#include "core/foundation/json.h"
#include "core/mesh/mesh_fixtures.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/peers/mesh_peer_fixtures.h"
#include "exchange/peers/peer_tools.h"
#include "exchange/ply.h"

namespace zelkor {
namespace {

using test::alive_positions;
using test::run_peer;
using test::ScratchDir;
using test::sorted_points;
using test::write_bytes;

// The fixture grid as our own mesh (before any file): twelve points, six quads.
Mesh grid_mesh(const test::GridFixture& g) {
    // Vertices go in with the fixture's order, so point (i, j) gets index j * 4 + i, which the
    // quads below rely on.
    Mesh m;
    for (const Vec3& p : g.points) m.add_vertex(p);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Indices count from 0 here and from 1 in the fixture's OBJ text. The last quad (j =
            // 1, i = 2) is 6 7 11 10, the same ring as the OBJ line "f 7 8 12 11".
            const std::uint32_t a = std::uint32_t(j * 4 + i);
            m.add_quad(a, a + 1, a + 5, a + 4);
        }
    }
    return m;
}

TEST(PlyPeers, AssimpFileImportsWithBitExactPositions) {
    // A missing program fails and leaves the test here; the macro returns from the enclosing
    // function, so it belongs in the test body itself.
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    const test::GridFixture g = test::grid_fixture();
    write_bytes(dir.file("grid.obj"), g.obj);
    const std::string out = dir.file("grid.ply");
    const test::PeerRun r = run_peer({"assimp", "export", dir.file("grid.obj"), out, "-fply"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Our exporter names the list vertex_indices. This makes sure the file really has the other
    // spelling, so the import below covers it.
    ASSERT_NE(test::read_bytes(out).find("vertex_index\n"), std::string::npos);
    Mesh m;
    ASSERT_TRUE(import_ply(out, m));
    EXPECT_EQ(m.count_alive_faces(), 6u);
    EXPECT_EQ(m.count_alive_vertices(), 12u);
    // Both sides are sorted, so the order in which assimp writes the vertices does not matter; the
    // floats themselves must be equal, without tolerance.
    EXPECT_EQ(sorted_points(alive_positions(m)), sorted_points(g.points));
}

TEST(PlyPeers, OursThroughAssimpKeepsEveryBit) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    const test::GridFixture g = test::grid_fixture();
    const std::string ours = dir.file("ours.ply");
    ASSERT_TRUE(io::export_ply(ours, grid_mesh(g)));
    const test::PeerRun info = run_peer({"assimp", "info", ours});
    // Runs of blanks are squeezed but line ends are kept, so the two counts must stand on
    // neighbouring lines, and the line feed after each 12 rules out a longer number such as 120.
    ASSERT_EQ(info.code, 0) << info.err;
    // info triangulates what it reads: six quads give twelve triangles over twelve points.
    EXPECT_NE(test::single_spaced(info.out).find("Vertices: 12\nFaces: 12\n"), std::string::npos)
        << info.out;

    const std::string back = dir.file("back.ply");
    // Unlike info, the export keeps the quads, so six faces are expected again below. A digit lost
    // by our writer or our reader would show in the positions.
    const test::PeerRun r = run_peer({"assimp", "export", ours, back, "-fply"});
    ASSERT_EQ(r.code, 0) << r.err;
    Mesh m;
    ASSERT_TRUE(import_ply(back, m));
    EXPECT_EQ(m.count_alive_faces(), 6u);
    EXPECT_EQ(sorted_points(alive_positions(m)), sorted_points(g.points));
}

TEST(PlyPeers, BlenderFileImportsWithBitExactPositions) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    ScratchDir dir;
    const std::string path = dir.file("grid.ply");
    const test::PeerRun w = test::run_mesh_blender_probe("write", {path});
    ASSERT_EQ(w.code, 0) << w.err;
    Mesh m;
    ASSERT_TRUE(import_ply(path, m));
    // The probe's grid has 4 x 3 quads over 5 x 4 points. Its coordinates are multiples of 1/64,
    // which floats hold exactly, so the expected points involve no rounding.
    EXPECT_EQ(m.count_alive_faces(), 12u);
    EXPECT_EQ(m.count_alive_vertices(), 20u);
    EXPECT_EQ(sorted_points(alive_positions(m)), sorted_points(test::blender_grid_points()));
}

TEST(PlyPeers, BlenderAndThreeReadOurFile) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    ZELKOR_REQUIRE_NPM("three");
    ScratchDir dir;
    const test::GridFixture g = test::grid_fixture();
    const std::string path = dir.file("grid.ply");
    ASSERT_TRUE(io::export_ply(path, grid_mesh(g)));

    const test::PeerRun b = test::run_mesh_blender_probe("read", {path});
    ASSERT_EQ(b.code, 0) << b.err;
    // Blender prints lines of its own on the same output; the prefix picks out the probe's line.
    const std::vector<JsonValue> probes = test::json_lines(b.out, "ZELKOR_PROBE ");
    ASSERT_EQ(probes.size(), 1u) << b.out << b.err;
    EXPECT_EQ(json_int_member(probes[0], "faces", -1), 6);
    // Nothing is sorted here: Blender must report the vertices in the order of our file.
    EXPECT_EQ(test::probe_points(probes[0]), g.points);

    const test::PeerRun t = run_peer({"node", test::peers_dir() + "/three_load.mjs", path});
    ASSERT_EQ(t.code, 0) << t.err;
    // Lines that do not parse as JSON are skipped, and exactly one must remain.
    const std::vector<JsonValue> loads = test::json_lines(t.out, "");
    ASSERT_EQ(loads.size(), 1u) << t.out;
    // three cuts each quad into two triangles.
    EXPECT_EQ(json_int_member(loads[0], "triangles", -1), 12);
    // The smallest z lies where i * j is 0, leaving -7.3f, and the largest y at j = 2. The float
    // suffixes matter: the double -7.3 is a different number from the float the file carries.
    EXPECT_EQ(json_member(loads[0], "min")->items[2].number, -7.3f);
    EXPECT_EQ(json_member(loads[0], "max")->items[1].number, 2.0f / 3.0f);
}

}  // namespace
}  // namespace zelkor
