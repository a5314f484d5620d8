// The import commands on files written by outside programs: assimp turns a box OBJ into
// COLLADA, glTF (binary), STL, PLY and its own OBJ, Blender into COLLADA; every command writes
// import.zelk, which the stats command reads back, and import_beauty.bmp, which Pillow opens as
// 1280 x 720.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_runner.h"

namespace zelkor {
namespace {
namespace fs = std::filesystem;
using test::Shell;
using test::sh;

// Each test starts with one box OBJ in a temporary directory of its own, has an outside program
// convert it, and hands the result to import_and_check. That helper runs the import command, then
// stats on the saved model, then Pillow on the picture, and returns what the import printed. The
// tests go on to search that text for the face counts, which depend on the format.
class ImportPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zelkor-import-peers-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so dir_ may be taken from pattern only after the
        // call. If it fails, the test body is skipped and dir_ stays empty.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // A 2 x 1 x 3 box of six quads wound to face outward. The temporary stream closes at the
        // end of the statement, so the file is complete before a converter opens it.
        std::ofstream(dir_ / "box.obj")
            << "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\nv 2 1 3\nv 0 1 3\n"
               "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the import command on FILE and checks what every import leaves behind.
    std::string import_and_check(const std::string& command, const std::string& file,
                                 const std::string& out) {
        const test::Run r = test::run_cli_in(dir_, {command, "--in", file, "--out", out});
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // returns a string.
        EXPECT_EQ(r.code, 0) << command << " " << file << ": " << r.err;
        const test::Run stats = test::run_cli_in(dir_, {"stats", "--in", out + "/import.zelk"});
        EXPECT_EQ(stats.code, 0) << stats.err;
        const Shell pil = sh("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" +
                             (dir_ / out / "import_beauty.bmp").string() +
                             "'); print(im.size[0], im.size[1], im.format)\"");
        EXPECT_EQ(pil.code, 0) << pil.out;
        EXPECT_EQ(pil.out, "1280 720 BMP\n") << command;
        return r.out;
    }
    fs::path dir_;
};

TEST_F(ImportPeers, EveryCommandReadsAssimpsFiles) {
    ASSERT_EQ(sh("command -v assimp").code, 0)
        << "assimp is not installed; scripts/test.sh installs it";
    struct Case {
        const char* command;
        const char* file;
        const char* format;
        const char* faces_line;
    };
    // COLLADA and OBJ must keep the six quads; STL holds only triangles, so 6 quads become 12. For
    // glTF and PLY only the presence of a face count is checked.
    const Case cases[] = {
        {"import-dae", "box.dae", "collada", "  faces=6 defs=0 instances=0 groups=1\n"},
        {"import-gltf", "box.glb", "glb2", "  faces="},
        {"import-stl", "box.stl", "stl", "  faces=12\n"},
        {"import-ply", "box.ply", "ply", "  faces="},
        {"import-obj", "assimp.obj", "obj", "  faces=6\n"},
    };
    for (const Case& c : cases) {
        const Shell w =
            sh("cd '" + dir_.string() + "' && assimp export box.obj " + c.file + " -f" + c.format);
        ASSERT_EQ(w.code, 0) << w.out;
        const std::string out = import_and_check(c.command, c.file, std::string("o_") + c.format);
        EXPECT_NE(out.find(c.faces_line), std::string::npos) << c.command << "\n" << out;
    }
}

TEST_F(ImportPeers, BlendersColladaBoxKeepsItsPolygons) {
    ASSERT_EQ(sh("command -v blender").code, 0)
        << "blender is not installed; scripts/test.sh installs it";
    // The empty start scene keeps Blender's default objects out of the export, and
    // triangulate=False keeps the quads that "stored=6" below relies on.
    const std::string script =
        "import bpy\n"
        "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
        "bpy.ops.wm.obj_import(filepath='" +
        (dir_ / "box.obj").string() +
        "')\n"
        "bpy.ops.wm.collada_export(filepath='" +
        (dir_ / "blender.dae").string() + "', triangulate=False)\n";
    std::ofstream(dir_ / "export.py") << script;
    const Shell w =
        sh("blender -b --factory-startup --python '" + (dir_ / "export.py").string() + "'");
    // The file itself is checked because Blender can exit with 0 even when its Python script
    // raised an error.
    ASSERT_TRUE(fs::exists(dir_ / "blender.dae")) << w.out;
    const std::string out = import_and_check("import-dae", "blender.dae", "b");
    EXPECT_NE(out.find("  COLLADA: metres/unit=1 up=Z_UP\n"), std::string::npos) << out;
    EXPECT_NE(out.find("faces stored=6 "), std::string::npos) << out;
}

}  // namespace
}  // namespace zelkor
