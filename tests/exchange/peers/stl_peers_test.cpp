// STL against outside programs: assimp and Blender write STL fixtures that import with the
// expected faces and bit-exact positions; our binary STL passes admesh's checks and loads in
// assimp, Blender and three.
#include <gtest/gtest.h>

#include "core/mesh/mesh_fixtures.h"
#include "exchange/stl.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/peers/mesh_peer_fixtures.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

using test::alive_positions;
using test::grid_fixture;
using test::GridFixture;
using test::run_peer;
using test::ScratchDir;
using test::single_spaced;
using test::sorted_points;
using test::write_bytes;

// STL repeats three corners for each facet, so the twelve triangles carry 36 corners, which the
// import has to weld back into the grid's twelve points.
TEST(StlPeers, AssimpFilesImportWithBitExactPositions) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    const GridFixture g = grid_fixture();
    write_bytes(dir.file("grid.obj"), g.obj);
    // The first format is text, the second binary. Both files end in .stl, so import_stl cannot
    // tell them apart by the extension.
    for (const std::string format : {"-fstl", "-fstlb"}) {
        // The format becomes part of the name ("grid-fstl.stl", "grid-fstlb.stl"), so the second
        // export cannot be mistaken for the first.
        const std::string out = dir.file("grid" + format + ".stl");
        const test::PeerRun r = run_peer({"assimp", "export", dir.file("grid.obj"), out, format});
        ASSERT_EQ(r.code, 0) << format << r.err;
        Mesh m;
        ASSERT_TRUE(import_stl(out, m)) << format;
        // Six quads become twelve triangles, as STL holds nothing else.
        EXPECT_EQ(m.count_alive_faces(), 12u) << format;
        EXPECT_EQ(m.count_alive_vertices(), 12u) << format;
        std::vector<Vec3> got;
        for (const Vertex& v : m.vertices()) {
            // The vertex list can hold dead entries as well, and only the living ones count as
            // positions.
            if (v.alive) got.push_back(v.position());
        }
        EXPECT_EQ(sorted_points(got), sorted_points(g.points)) << format;
    }
}

TEST(StlPeers, AdmeshAndAssimpAcceptOurBinaryFile) {
    ZELKOR_REQUIRE_PROGRAM("admesh");
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    Mesh m;
    // Whole-number offsets keep every corner exact in a float, so the volume admesh prints can be
    // compared as text.
    testing_fixtures::add_unit_cube(m, {2, 3, 4});
    const std::string path = dir.file("box.stl");
    ASSERT_TRUE(io::export_stl(path, m));

    const test::PeerRun check = run_peer({"admesh", path});
    ASSERT_EQ(check.code, 0) << check.err;
    // admesh pads its report into columns; squeezed blanks let the lines below be matched as plain
    // text.
    const std::string o = single_spaced(check.out);
    // The two facet counts are admesh's columns before and after its repairs: 12 and 12 means none
    // was added or removed. The zeros say that it found no facet to drop, turn or give a new
    // normal.
    for (const char* line : {"Number of facets : 12 12", "Degenerate facets : 0",
                             "Number of parts : 1", "Volume : 1.000000", "Facets reversed : 0",
                             "Normals fixed : 0", "Backwards edges : 0"}) {
        EXPECT_NE(o.find(line), std::string::npos) << line << "\n" << o;
    }

    const test::PeerRun info = run_peer({"assimp", "info", path});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(single_spaced(info.out).find("Faces: 12"), std::string::npos) << info.out;
}

TEST(StlPeers, BlenderBinaryFileImportsWithBitExactPositions) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    ScratchDir dir;
    const std::string path = dir.file("grid.stl");
    const test::PeerRun w = test::run_mesh_blender_probe("write", {path});
    ASSERT_EQ(w.code, 0) << w.err;
    Mesh m;
    // The binary reader is called directly first, which shows that Blender's file really is
    // binary; import_stl then has to choose that reader by itself.
    ASSERT_TRUE(import_stl_binary(path, m));
    EXPECT_EQ(m.count_alive_faces(), 24u);
    // The same mesh is filled again. The count below stays 24, not 48, so an import replaces what
    // the mesh held.
    ASSERT_TRUE(import_stl(path, m));
    EXPECT_EQ(m.count_alive_faces(), 24u);
    // The 72 stored corners weld to the probe's 5 x 4 points.
    EXPECT_EQ(m.count_alive_vertices(), 20u);
    EXPECT_EQ(sorted_points(alive_positions(m)), sorted_points(test::blender_grid_points()));
}

TEST(StlPeers, BlenderAndThreeReadOurFile) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    ZELKOR_REQUIRE_NPM("three");
    ScratchDir dir;
    Mesh m;
    // 0.1 and 1/3 have no exact binary form, so a coordinate rounded on the way would no longer
    // compare equal.
    testing_fixtures::add_unit_cube(m, {0.1f, -2.5f, 1.0f / 3});
    const std::string path = dir.file("box.stl");
    ASSERT_TRUE(io::export_stl(path, m));

    const test::PeerRun b = test::run_mesh_blender_probe("read", {path});
    ASSERT_EQ(b.code, 0) << b.err;
    const std::vector<JsonValue> probes = test::json_lines(b.out, "ZELKOR_PROBE ");
    ASSERT_EQ(probes.size(), 1u) << b.out << b.err;
    EXPECT_EQ(json_int_member(probes[0], "faces", -1), 12);
    // Both sides are sorted and freed of duplicates, so neither Blender's vertex order nor
    // repeated corners matter, only the set of positions.
    EXPECT_EQ(sorted_points(test::probe_points(probes[0])), sorted_points(alive_positions(m)));

    const test::PeerRun t = run_peer({"node", test::peers_dir() + "/three_load.mjs", path});
    ASSERT_EQ(t.code, 0) << t.err;
    const std::vector<JsonValue> loads = test::json_lines(t.out, "");
    ASSERT_EQ(loads.size(), 1u) << t.out;
    EXPECT_EQ(json_int_member(loads[0], "triangles", -1), 12);
    // The box reaches from the offset to the offset plus one, hence 0.1f as the least x and 1.0f /
    // 3 + 1 as the greatest z. Both are float expressions, because the file stores floats: a plain
    // 0.1 would not be equal.
    EXPECT_EQ(json_member(loads[0], "min")->items[0].number, 0.1f);
    EXPECT_EQ(json_member(loads[0], "max")->items[2].number, 1.0f / 3 + 1);
}

}  // namespace
}  // namespace zelkor
