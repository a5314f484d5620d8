// COLLADA files written by outside programs: assimp (Y up) and Blender (Z up) turn generated
// OBJ files (a box, a UV grid, two textured materials, a non-planar quad; in Blender also a
// chain of turned, moved and scaled parents) into .dae files, which our importer must read
// with their polygon counts and world bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "exchange/dae_import.h"
#include "exchange/image_files.h"
#include "peer_tools.h"

namespace zelkor {
namespace {

using test::ScratchDir;
using test::write_bytes;

// A box 1 x 2 x 3 at (1, 2, 3) of six quads.
std::string box_obj() {
    // The sides differ in length and the box stands off the origin, so a swapped, flipped or lost
    // axis changes the world bounds. Each face runs counterclockwise seen from outside: 1 4 3 2 on
    // the z = 3 side faces down, 5 6 7 8 on the z = 6 side faces up.
    return "v 1 2 3\nv 2 2 3\nv 2 4 3\nv 1 4 3\nv 1 2 6\nv 2 2 6\nv 2 4 6\nv 1 4 6\n"
           "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
}

// A 4 x 3 grid of quads with texture coordinates.
std::string uv_grid_obj() {
    std::string s;
    // Both loops include their end value: 4 rows of 5 points make 20 vertices for 12 quads,
    // spanning x 0 to 2 and y 0 to 0.75.
    for (int r = 0; r <= 3; ++r) {
        for (int c = 0; c <= 4; ++c) {
            s += "v " + std::to_string(c * 0.5) + " " + std::to_string(r * 0.25) + " 0\n";
            // One vt follows each v, so a vertex and its texture coordinate share the same number.
            s += "vt " + std::to_string(c / 4.0) + " " + std::to_string(r / 3.0) + "\n";
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // OBJ counts from 1 and a row holds 5 points. For r = 1, c = 2 this gives a = 8 and
            // the quad 8 9 14 13.
            const int a = r * 5 + c + 1;
            const std::string i[4] = {std::to_string(a), std::to_string(a + 1),
                                      std::to_string(a + 6), std::to_string(a + 5)};
            s += "f";
            for (const std::string& k : i) s += " " + k + "/" + k;
            s += "\n";
        }
    }
    return s;
}

// Two quads side by side with a textured material each, and a non-planar quad.
std::string materials_obj() {
    // The first two quads share the edge 2-3, but each face names its own texture corners, so a
    // shared point has a different coordinate in each quad. The last face comes after "usemtl
    // Stone", so it keeps that material, and it has no texture coordinates. Its third corner is
    // raised to z = 0.25 while the other three lie at 0, which makes it non-planar.
    return "mtllib two.mtl\n"
           "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
           "v 5 0 0\nv 6 0 0\nv 6 1 0.25\nv 5 1 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
           "usemtl Brick\nf 1/1 2/2 3/3 4/4\n"
           "usemtl Stone\nf 2/1 5/2 6/3 3/4\n"
           "f 7 8 9 10\n";
}

// Puts the material file and its two images beside the OBJ files, which name them without a
// folder. It returns void because ASSERT_EQ leaves a function without a value.
void write_textures(const ScratchDir& dir) {
    write_bytes(dir.file("two.mtl"),
                "newmtl Brick\nKd 0.8 0.3 0.2\nmap_Kd brick.png\n"
                "newmtl Stone\nKd 0.5 0.5 0.5\nmap_Kd stone.png\n");
    const test::PeerRun r = test::run_peer(
        {"/usr/bin/python3", "-c",
         "from PIL import Image\n"
         "Image.new('RGB', (8, 8), (200, 60, 40)).save('" + dir.file("brick.png") + "')\n"
         "Image.new('RGB', (8, 8), (120, 120, 120)).save('" + dir.file("stone.png") + "')\n"});
    ASSERT_EQ(r.code, 0) << r.err;
}

// The result of one import. The bounds mean something only when ok is true, so the tests assert ok
// first.
struct Imported {
    Document doc;
    MaterialLibrary lib;
    DaeImportReport report;
    bool ok = false;
    Aabb bounds;
};

// Doesn't assert anything itself: the caller gets the report even from a failed import and can
// print its error with the case's name.
Imported import_file(const std::string& path) {
    Imported r;
    r.ok = import_dae(path, r.doc, r.lib, &r.report);
    r.doc.world_bounds(r.bounds);
    return r;
}

// The raw (unprocessed) face count assimp reads from FILE.
long assimp_raw_faces(const std::string& file) {
    // Without -r assimp would post-process the scene, which can split quads into triangles and
    // change the count.
    const test::PeerRun r = test::run_peer({"assimp", "info", file, "-r"});
    const std::size_t at = r.out.find("Faces:");
    // No real count is negative, so -1 makes the caller's comparison fail.
    if (r.code != 0 || at == std::string::npos) return -1;
    // Skips the 6 characters of "Faces:"; stol passes over the blanks before the number.
    return std::stol(r.out.substr(at + 6));
}

TEST(DaePeers, AssimpFilesImportWithTheirFacesAndBounds) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ScratchDir dir;
    // Must come before the loop, since assimp looks for two.mtl when it reads materials.obj.
    write_textures(dir);
    struct Case {
        const char* name;
        std::string obj;
        std::uint64_t polygons;
        Vec3 min, max;  // in the OBJ's own (Y up) coordinates
    };
    // The expected bounds follow from the generators above: the grid ends at 4 * 0.5 = 2 and 3 *
    // 0.25 = 0.75, and the materials case reaches x = 6 and z = 0.25 through its non-planar quad.
    const Case cases[] = {
        {"box", box_obj(), 6, {1, 2, 3}, {2, 4, 6}},
        {"grid", uv_grid_obj(), 12, {0, 0, 0}, {2, 0.75f, 0}},
        {"materials", materials_obj(), 3, {0, 0, 0}, {6, 1, 0.25f}},
    };
    for (const Case& c : cases) {
        const std::string obj = dir.file(std::string(c.name) + ".obj");
        const std::string dae = dir.file(std::string(c.name) + ".dae");
        write_bytes(obj, c.obj);
        const test::PeerRun w = test::run_peer({"assimp", "export", obj, dae, "-fcollada"});
        ASSERT_EQ(w.code, 0) << c.name << w.err;
        const long faces = assimp_raw_faces(dae);
        Imported r = import_file(dae);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.report.error;
        EXPECT_EQ(r.report.up_axis, "Y_UP") << c.name;
        // Our count must match both assimp's own reading of the file and the number of faces in
        // the OBJ, so a polygon lost by the exporter shows up as well as one lost by the importer.
        EXPECT_EQ(static_cast<long>(r.report.polygons_read), faces) << c.name;
        EXPECT_EQ(r.report.polygons_read, c.polygons) << c.name;
        EXPECT_EQ(r.report.polygons_refused, 0u) << c.name;
        // Y up becomes Z up: (x, y, z) lands at (x, -z, y).
        EXPECT_NEAR(r.bounds.min.x, c.min.x, 1e-5f) << c.name;
        // Negating an axis swaps its ends, so the lower bound comes from the upper one: the box's
        // z range of 3 to 6 becomes a y range of -6 to -3.
        EXPECT_NEAR(r.bounds.min.y, -c.max.z, 1e-5f) << c.name;
        EXPECT_NEAR(r.bounds.min.z, c.min.y, 1e-5f) << c.name;
        EXPECT_NEAR(r.bounds.max.x, c.max.x, 1e-5f) << c.name;
        EXPECT_NEAR(r.bounds.max.y, -c.min.z, 1e-5f) << c.name;
        EXPECT_NEAR(r.bounds.max.z, c.max.y, 1e-5f) << c.name;
        if (std::string(c.name) == "materials") {
            // The split quad still counts as one polygon read, which is why this case expects 3
            // and not 4.
            EXPECT_EQ(r.report.nonplanar_triangulated, 1u);
            // A lower bound, so the file may carry materials besides Brick and Stone.
            EXPECT_GE(r.report.materials, 2u);
            EXPECT_EQ(r.report.textures_missing, 0u);
        }
        if (std::string(c.name) == "grid") {
            ASSERT_FALSE(r.doc.root()->children.empty());
            const SceneNode& n = *r.doc.root()->children[0];
            std::vector<Uv> uvs;
            // Checks that the first face kept texture coordinates at all; their values aren't
            // compared.
            EXPECT_TRUE(n.mesh.face_corner_uvs(0, uvs));
        }
    }
}

TEST(DaePeers, BlenderFilesImportWithBlendersPolygonsAndWorldBounds) {
    ZELKOR_REQUIRE_PROGRAM("blender");
    ScratchDir dir;
    write_textures(dir);
    // Holds no expected numbers: the face count and bounds come from Blender's probe, so the
    // nested parents' transforms needn't be worked out here. The nested case reuses the box, so
    // only its parents set it apart.
    struct Case {
        const char* name;
        std::string obj;
        bool nested;
    };
    const Case cases[] = {
        {"box", box_obj(), false},
        {"grid", uv_grid_obj(), false},
        {"materials", materials_obj(), false},
        {"nested", box_obj(), true},
    };
    // One start of Blender for every case (it starts afresh from its factory settings for each).
    std::vector<std::string> argv{"blender", "-b", "--factory-startup", "--python",
                                  test::peers_dir() + "/dae_blender_probe.py", "--"};
    for (const Case& c : cases) {
        write_bytes(dir.file(std::string(c.name) + ".obj"), c.obj);
        // Three arguments a case: the OBJ to read, the .dae to write and the mode. The order
        // matters, because probe lines are matched to cases by index below.
        argv.insert(argv.end(), {dir.file(std::string(c.name) + ".obj"), dir.file(std::string(c.name) + ".dae"),
                                 c.nested ? "nested" : "plain"});
    }
    const test::PeerRun w = test::run_peer(argv);
    const auto probes = test::json_lines(w.out, "ZELKOR_PROBE ");
    // Stops the test if a case gave no probe line; otherwise probes[i] could run past the end.
    ASSERT_EQ(probes.size(), std::size(cases)) << w.out << w.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string dae = dir.file(std::string(c.name) + ".dae");
        const JsonValue& p = probes[i];
        const JsonValue* target = json_member(p, "target");
        // Confirms that this probe line belongs to this case before its numbers are used.
        ASSERT_TRUE(target != nullptr && target->string == dae) << c.name << w.out;
        Imported r = import_file(dae);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.report.error;
        EXPECT_EQ(r.report.up_axis, "Z_UP") << c.name;
        const auto blender_faces = static_cast<std::uint64_t>(json_number_member(p, "faces", -1));
        EXPECT_EQ(r.report.polygons_read, blender_faces) << c.name;
        EXPECT_EQ(r.report.polygons_refused, 0u) << c.name;
        const JsonValue* lo = json_member(p, "min");
        const JsonValue* hi = json_member(p, "max");
        // All three coordinates must be there before they are indexed below.
        ASSERT_TRUE(lo != nullptr && hi != nullptr && lo->items.size() == 3 && hi->items.size() == 3);
        const float tolerance = 1e-4f;
        // Blender's file is Z up already, so the axes compare one to one, without the turn the
        // assimp test needs.
        EXPECT_NEAR(r.bounds.min.x, lo->items[0].number, tolerance) << c.name;
        EXPECT_NEAR(r.bounds.min.y, lo->items[1].number, tolerance) << c.name;
        EXPECT_NEAR(r.bounds.min.z, lo->items[2].number, tolerance) << c.name;
        EXPECT_NEAR(r.bounds.max.x, hi->items[0].number, tolerance) << c.name;
        EXPECT_NEAR(r.bounds.max.y, hi->items[1].number, tolerance) << c.name;
        EXPECT_NEAR(r.bounds.max.z, hi->items[2].number, tolerance) << c.name;
        if (std::string(c.name) == "materials") {
            EXPECT_GE(r.report.materials, 2u);
            EXPECT_GE(r.report.textures, 2u);
            EXPECT_EQ(r.report.textures_missing, 0u);
        }
    }
}

}  // namespace
}  // namespace zelkor
