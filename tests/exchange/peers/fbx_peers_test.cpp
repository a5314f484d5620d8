// FBX against outside programs: assimp's binary (7.5, 64-bit records) and ASCII files of a grid
// import with every position's bits; Blender's binary 7.4 file (32-bit records) of a child
// object under a turned, moved and scaled parent lands where Blender places it.
#include <gtest/gtest.h>

#include "core/foundation/json.h"
#include "exchange/axes.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/fbx_import.h"
#include "exchange/peers/mesh_peer_fixtures.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

using test::alive_positions;
using test::run_peer;
using test::ScratchDir;
using test::sorted_points;

// The Blender grid (multiples of 1/64, exact in six decimals) as OBJ text: 20 points, 12 quads.
std::string blender_grid_obj() {
    std::string s;
    for (const Vec3& p : test::blender_grid_points()) {
        s += "v " + test::real_text(p.x) + " " + test::real_text(p.y) + " " + test::real_text(p.z) + "\n";
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int a = r * 5 + c + 1;
            s += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 6) +
                 " " + std::to_string(a + 5) + "\n";
        }
    }
    return s;
}

TEST(FbxPeers, AssimpBinaryAndAsciiFilesImportWithBitExactPositions) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    test::write_bytes(dir.file("grid.obj"), blender_grid_obj());
    // assimp writes Y up in centimetres (UnitScaleFactor 1): each point p arrives as B * p.
    const Mat4 base = y_up_to_z_up_matrix * Mat4::scale({0.01f, 0.01f, 0.01f});
    std::vector<Vec3> expect;
    for (const Vec3& p : test::blender_grid_points()) expect.push_back(base.transform_point(p));
    for (const std::string format : {"-ffbx", "-ffbxa"}) {
        const std::string out = dir.file("grid" + format + ".fbx");
        const test::PeerRun r = run_peer({"assimp", "export", dir.file("grid.obj"), out, format});
        ASSERT_EQ(r.code, 0) << format << r.err;
        Mesh m;
        FbxImportReport report;
        ASSERT_TRUE(import_fbx(out, m, &report)) << format << report.message;
        EXPECT_EQ(report.version, 7500u) << format;
        EXPECT_EQ(report.meshes, 1u) << format;
        EXPECT_EQ(report.polygons, 12u) << format;
        EXPECT_EQ(report.refused, 0u) << format;
        EXPECT_FALSE(report.z_up) << format;
        // assimp writes one point per polygon corner; nothing is welded on import.
        EXPECT_EQ(m.count_alive_vertices(), 48u) << format;
        EXPECT_EQ(sorted_points(alive_positions(m)), sorted_points(expect)) << format;
    }
}

TEST(FbxPeers, BlenderSceneLandsWhereBlenderPlacesIt) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    ScratchDir dir;
    const std::string path = dir.file("scene.fbx");
    const test::PeerRun w = test::run_mesh_blender_probe("write", {path});
    ASSERT_EQ(w.code, 0) << w.err;
    const std::vector<JsonValue> probes = test::json_lines(w.out, "ZELKOR_PROBE ");
    ASSERT_EQ(probes.size(), 1u) << w.out << w.err;
    const JsonValue* world = json_member(probes[0], "world");
    ASSERT_NE(world, nullptr);

    Mesh m;
    FbxImportReport report;
    ASSERT_TRUE(import_fbx(path, m, &report)) << report.message;
    EXPECT_EQ(report.version, 7400u);
    EXPECT_EQ(report.meshes, 2u);
    EXPECT_EQ(std::int64_t(report.polygons), json_int_member(probes[0], "faces", -1));
    EXPECT_EQ(report.refused, 0u);
    // Blender writes centimetres (UnitScaleFactor 1) and scales its metres by 100 to match.
    EXPECT_DOUBLE_EQ(report.unit_scale, 0.01);
    // Every Blender world point has one imported point on it (float rounding of the chain).
    const std::vector<Vec3> got = alive_positions(m);
    ASSERT_EQ(got.size(), world->items.size());
    for (const JsonValue& p : world->items) {
        const Vec3 want{float(p.items[0].number), float(p.items[1].number), float(p.items[2].number)};
        float best = 1e30f;
        for (const Vec3& g : got) best = std::min(best, distance(g, want));
        EXPECT_LT(best, 1e-5f) << want.x << " " << want.y << " " << want.z;
    }
}

}  // namespace
}  // namespace zelkor
