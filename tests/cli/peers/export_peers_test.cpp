// What the export and picture commands write, read by outside programs: the reference glTF
// validator on export-gltf's .gltf and .glb, assimp on the OBJ, PLY and STL (triangle counts
// from our faces), admesh on the binary STL, ezdxf auditing the DXF with one LINE per edge,
// and Pillow measuring the still, the scene pictures and the contact-sheet grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "exchange/peers/peer_tools.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {
namespace fs = std::filesystem;
using test::run_peer;
using test::sh;

constexpr const char* kPython = "/usr/bin/python3";

class ExportPeers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "zelkor-export-peers-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static test::Run run(const std::vector<std::string>& args) {
        return test::run_cli_in(dir_, args);
    }
    // The number after KEY= (or "KEY: ") in TEXT, or -1.
    static long long number_after(const std::string& text, const std::string& key) {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(key + "[=:] *([0-9]+)"))) return -1;
        return std::stoll(m[1].str());
    }
    static inline fs::path dir_;
};

// Our faces as triangles: a face of n corners in the OBJ is n - 2 of them.
long long obj_triangles(const fs::path& obj) {
    std::ifstream in(obj);
    std::string line;
    long long triangles = 0;
    while (std::getline(in, line)) {
        if (line.rfind("f ", 0) != 0) continue;
        std::istringstream corners(line.substr(2));
        std::string corner;
        long long n = 0;
        while (corners >> corner) ++n;
        triangles += n - 2;
    }
    return triangles;
}

TEST_F(ExportPeers, ValidatorAcceptsBothGltfForms) {
    ZELKOR_REQUIRE_NPM("gltf-validator");
    ASSERT_EQ(run({"export-gltf", "--out", "t.gltf"}).code, 0);
    ASSERT_EQ(run({"export-gltf", "--out", "t.glb"}).code, 0);
    const test::PeerRun v = run_peer({"node", test::peers_dir() + "/validate_gltf.mjs",
                                      (dir_ / "t.gltf").string(), (dir_ / "t.glb").string()});
    ASSERT_EQ(v.code, 0) << v.err;
    const std::vector<JsonValue> reports = test::json_lines(v.out, "");
    ASSERT_EQ(reports.size(), 2u) << v.out;
    for (const JsonValue& r : reports) {
        EXPECT_EQ(json_int_member(r, "errors", -1), 0) << json_to_string(r, 2);
        EXPECT_EQ(json_int_member(r, "warnings", -1), 0) << json_to_string(r, 2);
    }
}

TEST_F(ExportPeers, AssimpAndAdmeshReadOurMeshes) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ZELKOR_REQUIRE_PROGRAM("admesh");
    const test::Run obj = run({"export-obj", "--out", "a.obj"});
    ASSERT_EQ(obj.code, 0) << obj.err;
    ASSERT_EQ(run({"export-ply", "--out", "a.ply"}).code, 0);
    ASSERT_EQ(run({"export-stl", "--out", "a.stl"}).code, 0);
    const long long triangles = obj_triangles(dir_ / "a.obj");
    ASSERT_GT(triangles, number_after(obj.out, "faces"));  // some faces are quads
    for (const char* file : {"a.obj", "a.ply", "a.stl"}) {
        const test::PeerRun info = run_peer({"assimp", "info", (dir_ / file).string()});
        EXPECT_EQ(info.code, 0) << file << info.err;
        EXPECT_EQ(number_after(info.out, "Faces"), triangles) << file << "\n" << info.out;
    }
    // The OBJ comes with its MTL: the townhouse's wall, wood and glass materials.
    ASSERT_TRUE(fs::is_regular_file(dir_ / "a.mtl"));
    const test::PeerRun materials = run_peer({"assimp", "info", (dir_ / "a.obj").string()});
    EXPECT_EQ(number_after(materials.out, "Materials"), 3) << materials.out;
    const test::PeerRun admesh = run_peer({"admesh", (dir_ / "a.stl").string()});
    EXPECT_EQ(admesh.code, 0) << admesh.err;
    EXPECT_NE(admesh.out.find("Number of facets                 :   " + std::to_string(triangles)),
              std::string::npos)
        << admesh.out;
}

// Blender's OBJ reader finds the same three materials on the objects it makes from our OBJ.
TEST_F(ExportPeers, BlenderReadsTheObjMaterials) {
    ASSERT_EQ(sh("command -v blender").code, 0) << "blender is not installed; scripts/test.sh installs it";
    ASSERT_EQ(run({"export-obj", "--out", "b.obj"}).code, 0);
    const std::string script =
        "import bpy\n"
        "bpy.ops.wm.obj_import(filepath='" + (dir_ / "b.obj").string() + "')\n"
        "names = {s.material.name for o in bpy.context.selected_objects for s in o.material_slots if s.material}\n"
        "print('USED_MATERIALS', len(names))\n";
    std::ofstream(dir_ / "materials.py") << script;
    const auto r = sh("blender -b --factory-startup --python '" + (dir_ / "materials.py").string() + "' 2>&1");
    EXPECT_NE(r.out.find("USED_MATERIALS 3"), std::string::npos) << r.out;
}

TEST_F(ExportPeers, EzdxfAuditsOneLinePerEdge) {
    ASSERT_EQ(sh(std::string(kPython) + " -c 'import ezdxf'").code, 0)
        << "python3-ezdxf is not installed; scripts/test.sh installs it";
    const test::Run dxf = run({"export-dxf", "--out", "a.dxf"});
    ASSERT_EQ(dxf.code, 0) << dxf.err;
    const test::PeerRun audit = run_peer({kPython, "-c",
                                          "import sys\nfrom ezdxf import recover\n"
                                          "doc, auditor = recover.readfile(sys.argv[1])\n"
                                          "print('errors=%d lines=%d' % (len(auditor.errors), "
                                          "len(doc.modelspace().query('LINE'))))\n",
                                          (dir_ / "a.dxf").string()});
    ASSERT_EQ(audit.code, 0) << audit.err;
    EXPECT_EQ(audit.out, "errors=0 lines=" + std::to_string(number_after(dxf.out, "edges")) + "\n");
}

TEST_F(ExportPeers, PillowMeasuresStillsScenesAndTheSheet) {
    // Twelve scenes of a small box.
    Document doc;
    MaterialLibrary materials = default_material_library();
    test::add_box(doc.root()->mesh, {-1, -1, 0}, {1, 1, 2});
    for (int i = 0; i < 12; ++i) {
        Scene s;
        s.name = "S" + std::to_string(i);
        s.eye = {8.0f, -8.0f + float(i), 5};
        doc.scenes.push_back(s);
    }
    ASSERT_TRUE(
        save_native_model((dir_ / "twelve.zelk").string(), doc, materials, &doc.model_mesh()));
    ASSERT_EQ(run({"still", "--in", "twelve.zelk", "--out", "s.bmp", "--size", "50x30"}).code, 0);
    ASSERT_EQ(
        run({"present", "--in", "twelve.zelk", "--out", "p", "--size", "30x20", "--ssaa", "2"})
            .code,
        0);
    std::string files;
    for (const char* name : {"s.bmp", "p/scene_00.bmp", "p/scene_11.bmp", "p/contact_sheet.bmp"})
        files += " '" + (dir_ / name).string() + "'";
    const test::Shell pil = sh(std::string(kPython) +
                               " -c \"import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
                               "  im = Image.open(f); print(im.format, im.size[0], im.size[1])\"" +
                               files);
    ASSERT_EQ(pil.code, 0) << pil.out;
    // Twelve cells: four columns by three rows of 30 x 20.
    EXPECT_EQ(pil.out, "BMP 50 30\nBMP 30 20\nBMP 30 20\nBMP 120 60\n");
}

}  // namespace
}  // namespace zelkor
