// The console import commands run as the real binary: every format's success lines and
// files, the COLLADA report, the refusals and failures with their texts, extension dispatch,
// import-image sizing, import-zelkor's OBJ output, failed writes and the preview camera; every
// refusal of a foreign file with its one-sentence reason, the OBJ forms the format allows, small
// parts kept by the weld, and DXF entities left out or in paper space.
#include "cli/commands/import_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "command_fixture.h"
#include "core/foundation/parallel.h"
#include "exchange/dwg_drawing.h"
#include "exchange/gltf_export.h"
#include "exchange/image_files.h"
#include "exchange/obj_export.h"
#include "exchange/ply.h"
#include "exchange/stl.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using test::run_cli_in;

// Gives each test its own temporary folder and runs the binary through run, so relative names such
// as "box.obj" in the arguments come back unchanged in the messages, and the tests can compare
// whole texts without knowing the folder's name. Inputs go in with write, and results are looked
// up under dir_.
class ImportCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in the string it is given, so the pattern has to be a
        // writable copy and its changed text becomes the path. The ASSERT is fatal, which makes
        // gtest skip the test body rather than run commands with an empty dir_.
        std::string pattern = (fs::temp_directory_path() / "zelkor-import-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The error_code form does not throw when something cannot be removed, so a failed
        // clean-up does not hide the test's own result.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    test::Run run(const std::vector<std::string>& args) { return run_cli_in(dir_, args); }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode and the string's own length let CR bytes, NULs and UTF-16 text through
        // unaltered. The stream is flushed and closed when the function returns, so the whole file
        // is there before a command is started on it.
        std::ofstream out(dir_ / name, std::ios::binary);
        out << bytes;
    }
    // Width and height from a BMP header.
    std::pair<std::int32_t, std::int32_t> bmp_size(const std::string& name) {
        const std::string b = test::slurp(dir_ / name);
        // The height field takes bytes 22 to 25, so 26 bytes are the least that can be read. A
        // shorter file gives {0, 0}, which fails a comparison with 1280 x 720 instead of reading
        // past the end.
        if (b.size() < 26) return {0, 0};
        auto i32 = [&](std::size_t at) {
            std::int32_t v = 0;
            // BMP numbers are little-endian, so the loop starts at the highest byte: 00 05 00 00
            // gives 0, 0, 5 and then 5 * 256 + 0 = 1280. The cast to unsigned char keeps a byte of
            // 0x80 or more from spreading its sign bit over the bytes already gathered.
            for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
            return v;
        };
        return {i32(18), i32(22)};
    }
    fs::path dir_;
};

// A unit cube of six quads.
Mesh cube() {
    Mesh m;
    std::uint32_t v[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 is x, bit 1 is y and bit 2 is z, so v[5] is (1,
        // 0, 1). The quads that follow rely on this numbering.
        v[i] = m.add_vertex({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    // The corner order makes the normals point out of the cube. Here (0,0,0), (0,1,0), (1,1,0),
    // (1,0,0) runs clockwise seen from above, so the bottom looks down; a changed order would turn
    // that side inwards.
    m.add_quad(v[0], v[2], v[3], v[1]);
    m.add_quad(v[4], v[5], v[7], v[6]);
    m.add_quad(v[0], v[1], v[5], v[4]);
    m.add_quad(v[1], v[3], v[7], v[5]);
    m.add_quad(v[3], v[2], v[6], v[7]);
    m.add_quad(v[2], v[0], v[4], v[6]);
    // Comes after the last quad because an edge is shared by two of them: the 24 quad sides meet
    // in 12 edges.
    m.link_shared_edges();
    return m;
}

// One quad lies in library node "Quad", which node A places moved 3 along x and node B places
// unmoved, hence one polygon read, two placed. Other tests splice this text at exact substrings,
// among them <library_nodes>, the instance_geometry tag and the first nine coordinates. Rewording
// one makes find return npos and replace throw. The float_array has no id on purpose of those
// texts too: a refusal that names it shows "".
std::string shared_node_dae() {
    return "<COLLADA><asset><up_axis>Z_UP</up_axis></asset><library_geometries><geometry "
           "id=\"g\"><mesh><source id=\"p\"><float_array>0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
           "<technique_common><accessor stride=\"3\"/></technique_common></source><vertices "
           "id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices><polylist><input "
           "semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>4</vcount><p>0 1 2 "
           "3</p></polylist></mesh></geometry></library_geometries><library_nodes><node id=\"q\" "
           "name=\"Quad\"><instance_geometry url=\"#g\"/></node></library_nodes>"
           "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"a\" name=\"A\"><translate>"
           "3 0 0</translate><instance_node url=\"#q\"/></node><node id=\"b\" name=\"B\">"
           "<instance_node url=\"#q\"/></node></visual_scene></library_visual_scenes><scene>"
           "<instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

TEST_F(ImportCommands, ColladaSharedNodePrintsItsReportAndWritesBothFiles) {
    write("shared.dae", shared_node_dae());
    const test::Run r = run({"import-dae", "--in", "shared.dae", "--out", "out"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The asset element gives an up axis but no unit, and COLLADA then takes one metre per unit,
    // so the line reads metres/unit=1.
    EXPECT_NE(r.out.find("  COLLADA: metres/unit=1 up=Z_UP\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  placed: geometry placements=2 polygons placed=2 polygons read=1\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("  built: definitions=1 instances=2 groups=0 faces stored=1 faces "
                         "placed=2 materials=0 textures=0 (missing 0) scenes=0\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  kept: holes=0 back faces merged=0 non-planar triangulated=0 rewound "
                         "to their normals=0 self-touching split=0 edges=0 soft edges=0 hidden "
                         "edges=0 loose edges=0 line sets=0\n"),
              std::string::npos);
    // The searched text runs on into the next line's "import_s=" label, which pins that line to
    // come directly after the refusals. The seconds that follow differ from run to run, so they
    // stay out of the comparison; save_s and zelk_bytes are likewise looked up by label.
    EXPECT_NE(r.out.find("  refused: polygons=0 (bad index 0, fewer than 3 corners 0, zero area "
                         "0) holes dropped=0 geometries skipped=0 primitives unreadable=0 "
                         "instances refused=0\n  import_s="),
              std::string::npos);
    EXPECT_NE(r.out.find("\n  save_s="), std::string::npos);
    EXPECT_NE(r.out.find(" zelk_bytes="), std::string::npos);
    EXPECT_TRUE(
        r.out.ends_with("Wrote COLLADA import (.zelk + beauty) to \"out\"\n  faces=1 "
                        "defs=1 instances=2 groups=0\n"))
        << r.out;
    EXPECT_EQ(bmp_size("out/import_beauty.bmp"),
              (std::pair<std::int32_t, std::int32_t>{1280, 720}));

    // Reading the model back checks what was stored, not just what was printed. The report counts
    // scenes=0 while the file holds one scene called Main, so that scene is not among those the
    // report counts as built.
    Document doc;
    MaterialLibrary lib;
    Mesh mesh;
    ASSERT_TRUE(
        read_native_model_file((dir_ / "out/import.zelk").string(), doc, lib, mesh, nullptr, true));
    EXPECT_EQ(doc.definition_count(), 1u);
    EXPECT_EQ(doc.count_instances(), 2u);
    ASSERT_EQ(doc.scenes.size(), 1u);
    EXPECT_EQ(doc.scenes[0].name, "Main");
    const test::Run stats = run({"stats", "--in", "out/import.zelk"});
    EXPECT_EQ(stats.code, 0) << stats.err;
}

TEST_F(ImportCommands, ColladaFailuresQuoteThePathAndTheReason) {
    write("empty.dae", "");
    // Without --out there is no folder name in the arguments, so the check that nothing was
    // written looks for zelkor_out.
    const test::Run r = run({"import-dae", "--in", "empty.dae"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        "Failed to import COLLADA \"empty.dae\": not a COLLADA file (no <COLLADA> element)\n");
    EXPECT_FALSE(fs::exists(dir_ / "zelkor_out"));

    // A node that places itself twice finishes at once.
    std::string self = shared_node_dae();
    // A replaced length of 0 makes this an insertion: node q gets two references to itself in
    // front of its geometry. Followed blindly, they would double the work at every level without
    // end.
    self.replace(self.find("<instance_geometry url=\"#g\"/>"), 0,
                 "<instance_node url=\"#q\"/><instance_node url=\"#q\"/>");
    write("self.dae", self);
    const test::Run s = run({"import-dae", "--in", "self.dae", "--out", "self"});
    EXPECT_EQ(s.code, 0) << s.err;
    // Two self-references are turned down in each of the two placements of the node, by A and by
    // B, which makes 4. The command still succeeds, because the quad itself is placed.
    EXPECT_NE(s.out.find("instances refused=4\n"), std::string::npos) << s.out;
}

TEST_F(ImportCommands, ImportObjAndDxfPickTheReaderByExtensionTheOthersUseTheirOwn) {
    ASSERT_TRUE(io::export_obj((dir_ / "box.obj").string(), cube(), nullptr));
    // import-dae keeps to the COLLADA reader whatever the extension, so a good OBJ file is refused
    // as not being COLLADA. That the message says COLLADA and not OBJ is what shows which reader
    // ran.
    const test::Run obj = run({"import-dae", "--in", "box.obj", "--out", "o"});
    EXPECT_EQ(obj.code, 1);
    EXPECT_TRUE(obj.err.starts_with("Failed to import COLLADA \"box.obj\": not a COLLADA file"))
        << obj.err;
    EXPECT_FALSE(fs::exists(dir_ / "o"));

    // import-obj does look at the extension, and without regard to case: upper.DAE goes to the
    // COLLADA reader and the success line says so. The next case does the same for import-dxf with
    // bad.DWG.
    write("upper.DAE", shared_node_dae());
    const test::Run dae = run({"import-obj", "--in", "upper.DAE", "--out", "d"});
    ASSERT_EQ(dae.code, 0) << dae.err;
    EXPECT_NE(dae.out.find("Wrote COLLADA import"), std::string::npos);

    write("bad.DWG", "not a drawing");
    const test::Run dwg = run({"import-dxf", "--in", "bad.DWG"});
    EXPECT_EQ(dwg.code, 1);
    EXPECT_TRUE(dwg.err.starts_with("Failed to import DWG \"bad.DWG\": ")) << dwg.err;
    // The extension .txt belongs to neither reader, so each command falls back on its own. The
    // same bytes then give two different refusals: the DWG reader misses the version tag at the
    // start, and the DXF reader finds nothing to import.
    write("bad.txt", "not a drawing, " + std::string(200, 'x'));
    const test::Run dwg_word = run({"import-dwg", "--in", "bad.txt"});
    EXPECT_EQ(dwg_word.code, 1);
    EXPECT_EQ(dwg_word.err, "Failed to import DWG \"bad.txt\": not a DWG file (it does not start "
                            "with an AutoCAD version tag)\n");
    const test::Run dxf = run({"import-dxf", "--in", "bad.txt"});
    EXPECT_EQ(dxf.code, 1);
    EXPECT_EQ(dxf.err, "Failed to import DXF \"bad.txt\": the drawing has no lines, arcs, "
                       "circles, polylines, splines or blocks in model space\n");
}

TEST_F(ImportCommands, MeshFormatsImportTheirFixtures) {
    const Mesh box = cube();
    ASSERT_TRUE(io::export_obj((dir_ / "box.obj").string(), box, nullptr));
    ASSERT_TRUE(io::export_ply((dir_ / "box.ply").string(), box));
    ASSERT_TRUE(io::export_stl((dir_ / "box.stl").string(), box));
    ASSERT_TRUE(io::export_glb((dir_ / "box.glb").string(), box, nullptr));
    // The faces column depends on what a format can hold. OBJ and PLY keep the cube's 6 quads as
    // polygons, while STL and glTF carry triangles, so 6 quads become 6 * 2 = 12 faces. The same
    // number is checked in the printed text and in the saved mesh.
    struct Case {
        const char* command;
        const char* file;
        const char* word;
        int faces;
    };
    const Case cases[] = {
        {"import-obj", "box.obj", "OBJ", 6},
        {"import-ply", "box.ply", "PLY", 6},
        {"import-stl", "box.stl", "STL", 12},
        {"import-gltf", "box.glb", "glTF", 12},
    };
    for (const Case& c : cases) {
        const std::string out = std::string("out_") + c.word;
        const test::Run r = run({c.command, "--in", c.file, "--out", out});
        ASSERT_EQ(r.code, 0) << c.command << r.err;
        // The whole of stdout is compared, so a mesh import that began to print timings or a
        // report, as import-dae does, would fail here.
        EXPECT_EQ(r.out, std::string("Wrote ") + c.word + " import (.zelk + beauty) to \"" + out +
                             "\"\n  faces=" + std::to_string(c.faces) + "\n");
        EXPECT_EQ(bmp_size(out + "/import_beauty.bmp"),
                  (std::pair<std::int32_t, std::int32_t>{1280, 720}));
        Document doc;
        MaterialLibrary lib;
        Mesh mesh;
        ASSERT_TRUE(read_native_model_file((dir_ / out / "import.zelk").string(), doc, lib, mesh,
                                           nullptr, true));
        EXPECT_EQ(mesh.count_alive_faces(), static_cast<std::uint64_t>(c.faces));
        ASSERT_EQ(doc.scenes.size(), 1u);
        EXPECT_EQ(doc.scenes[0].name, "Main");
    }
    // glTF is Y up: the cube's y extent becomes its z extent (it is a cube, so check the
    // turned corner (x, -z, y) instead).
    Mesh lifted = cube();
    // The cube now has y from 5 to 6 and z from 0 to 1. Turning (x, y, z) into (x, -z, y) sends y
    // = 5 to z = 5; without the turn the lowest z read back would be 0. A cube left at the origin
    // could not show this in its z range.
    lifted.apply_transform(Mat4::translation({0, 5, 0}));
    ASSERT_TRUE(io::export_glb((dir_ / "lifted.glb").string(), lifted, nullptr));
    ASSERT_EQ(run({"import-gltf", "--in", "lifted.glb", "--out", "l"}).code, 0);
    Document doc;
    MaterialLibrary lib;
    Mesh mesh;
    ASSERT_TRUE(
        read_native_model_file((dir_ / "l/import.zelk").string(), doc, lib, mesh, nullptr, true));
    Aabb box_bounds;
    ASSERT_TRUE(mesh.compute_aabb(box_bounds));
    EXPECT_FLOAT_EQ(box_bounds.min.z, 5.0f);
}

TEST_F(ImportCommands, MissingInputsAndUnreadableFilesAreRefused) {
    for (const char* command : {"import-obj", "import-dae", "import-dxf", "import-dwg",
                                "import-gltf", "import-ply", "import-stl", "import-zelkor"}) {
        // No other argument is given, so the missing --in has to be noticed before a reader is
        // chosen; the sentence is the same for the eight commands.
        const test::Run r = run({command});
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_EQ(r.err, "--in required\n") << command;
    }
    struct Case {
        const char* command;
        const char* file;
        const char* text;
    };
    // A missing file's sentence is the system's own (it names the path and errno's text).
    const Case cases[] = {
        {"import-obj", "none.obj", "Failed to import OBJ \"none.obj\": "},
        {"import-ply", "none.ply", "Failed to import PLY \"none.ply\": "},
        {"import-stl", "none.stl", "Failed to import STL \"none.stl\": binary STL: "},
        {"import-gltf", "none.glb", "Failed to import glTF \"none.glb\": "},
        {"import-dxf", "none.dxf", "Failed to import DXF \"none.dxf\": the file does not exist\n"},
        {"import-dae", "none.dae",
         "Failed to import COLLADA \"none.dae\": the file could not be opened\n"},
        {"import-zelkor", "none.zelk", "Failed to load \"none.zelk\": " ZELKOR_NOT_OPENED "\n"},
    };
    for (const Case& c : cases) {
        const test::Run r = run({c.command, "--in", c.file});
        EXPECT_EQ(r.code, 1) << c.command;
        EXPECT_TRUE(r.err.starts_with(c.text)) << c.command << ": " << r.err;
        // A text that ends in ": " stops where the system's own words begin, so the errno sentence
        // is looked for separately. The texts that end in a newline already hold the full message
        // and need no second check.
        if (std::string(c.text).ends_with(": ")) {
            EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out, "") << c.command;
    }
    // None of these runs names an --out folder, so this one check after the loop covers the lot of
    // them.
    EXPECT_FALSE(fs::exists(dir_ / "zelkor_out"));
}

TEST_F(ImportCommands, FailedFolderAndFileWritesAreReported) {
    ASSERT_TRUE(io::export_obj((dir_ / "box.obj").string(), cube(), nullptr));
    // blocker is a regular file, so creating blocker/sub under it fails with ENOTDIR, whose text
    // is the "Not a directory" expected below. The input itself is good, which leaves the folder
    // as the one possible cause.
    write("blocker", "a file where the folder should go");
    const test::Run folder = run({"import-obj", "--in", "box.obj", "--out", "blocker/sub"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, "Failed to write blocker/sub: Not a directory\n");

    // A folder where a file of a mesh import should go. The picture, written first, fails, and
    // the model, written last, is not written either; the model (its text made while the
    // picture was drawn) fails with the write's reason, the picture written.
    const struct {
        const char* out;
        const char* blocked;
        const char* other;
        bool other_written;
    } blocked[] = {
        {"o", "import_beauty.bmp", "import.zelk", false},
        {"n", "import.zelk", "import_beauty.bmp", true},
    };
    for (const auto& c : blocked) {
        SCOPED_TRACE(c.blocked);
        // One call makes both the output folder and, inside it, a folder bearing the name of the
        // file to be written. The output folder therefore exists already, and the failure has to
        // come from writing the file.
        fs::create_directories(dir_ / c.out / c.blocked);
        const test::Run r = run({"import-obj", "--in", "box.obj", "--out", c.out});
        const std::string path = std::string(c.out) + "/" + c.blocked;
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Failed to write " + path + test::folder_in_the_way_reason(path) + "\n");
        const fs::path other = dir_ / c.out / c.other;
        // When the other file is expected it must be a regular file; when it is not, nothing at
        // all may stand under its name, so the weaker exists is the right test there.
        EXPECT_EQ(c.other_written ? fs::is_regular_file(other) : fs::exists(other), c.other_written);
    }

    // The model, written beside the preview, takes its name only after the picture: a picture
    // that cannot be written leaves an earlier import.zelk whole and no temporary file.
    fs::create_directories(dir_ / "e" / "import_beauty.bmp");
    // An earlier model is set in place with contents that are easy to recognise, so both an
    // overwrite and a removal would show up in the slurp below.
    write("e/import.zelk", "earlier model");
    const test::Run earlier = run({"import-obj", "--in", "box.obj", "--out", "e"});
    EXPECT_EQ(earlier.code, 1);
    EXPECT_EQ(test::slurp(dir_ / "e" / "import.zelk"), "earlier model");
    // The two entries are the folder import_beauty.bmp and the earlier import.zelk. A temporary
    // file left behind would make it 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "e"), fs::directory_iterator{}), 2);

    fs::create_directories(dir_ / "m" / "import.zelk");
    write("shared.dae", shared_node_dae());
    const test::Run model = run({"import-dae", "--in", "shared.dae", "--out", "m"});
    EXPECT_EQ(model.code, 1);
    EXPECT_EQ(model.err, "Failed to write m/import.zelk" +
                             test::folder_in_the_way_reason("m/import.zelk") + "\n");
    // import-dae may have printed its report before the save fails, so stdout is not required to
    // be empty as it is for the mesh imports; it just must not claim that anything was written.
    EXPECT_EQ(model.out.find("Wrote"), std::string::npos);
}

// The picture is staged beside the model and takes its name first: a picture the disk refuses
// (a file-size limit that the small model passes) fails the command and leaves the earlier
// picture and model whole, and no temporary file.
TEST_F(ImportCommands, APictureTheDiskRefusesLeavesTheEarlierFilesWhole) {
    ASSERT_TRUE(io::export_obj((dir_ / "box.obj").string(), cube(), nullptr));
    fs::create_directories(dir_ / "f");
    write("f/import.zelk", "earlier model");
    write("f/import_beauty.bmp", "earlier picture");
    // Going over a file-size limit raises SIGXFSZ, which ends a process by default. With the
    // signal ignored the write fails with EFBIG instead, so the command lives on to report the
    // failure and clean up, which is what the test is about.
    const test::Run r = test::run_cli_with(
        dir_, {"import-obj", "--in", "box.obj", "--out", "f"}, (dir_ / ".stdout").string(), [] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit is 1 MiB. A 1280 x 720 picture at 3 bytes a pixel needs 2764800 bytes plus
            // its header, well over it, while the model of a six-sided cube stays under it, so the
            // picture is the file that fails.
            const rlimit limit{1u << 20, 1u << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.starts_with("Failed to write f/import_beauty.bmp: ")) << r.err;
    EXPECT_EQ(test::slurp(dir_ / "f" / "import.zelk"), "earlier model");
    EXPECT_EQ(test::slurp(dir_ / "f" / "import_beauty.bmp"), "earlier picture");
    // Two entries means the earlier model and the earlier picture and nothing staged beside them.
    // The contents are compared above, because a count alone would miss an overwritten file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "f"), fs::directory_iterator{}), 2);
}

TEST_F(ImportCommands, DxfWithLinesOnlyWritesNoPicture) {
    write("lines.dxf",
          "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\n"
          "ENDSEC\n0\nEOF\n");
    // The drawing holds a single LINE, which makes no face. With no surface to show, the command
    // still succeeds and saves the model, but says "guides-only mesh" and leaves the picture out.
    const test::Run r = run({"import-dxf", "--in", "lines.dxf", "--out", "d"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("Wrote DXF import (guides-only mesh) to \"d\"\n  faces=0 "))
        << r.out;
    EXPECT_NE(r.out.find("\n  blocks=0 instances=0 definitions=0 splines=0\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "d" / "import.zelk"));
    EXPECT_FALSE(fs::exists(dir_ / "d" / "import_beauty.bmp"));

    // The counterpart: this drawing does bring faces, so the success line names the beauty picture
    // and the BMP has to exist at full size.
    write("drawing.dwg", dwg_test::write_file(dwg_test::shared_drawing(2000)));
    const test::Run dwg = run({"import-dwg", "--in", "drawing.dwg", "--out", "w"});
    ASSERT_EQ(dwg.code, 0) << dwg.err;
    EXPECT_TRUE(dwg.out.starts_with("  DWG 2000: objects=")) << dwg.out;
    EXPECT_NE(dwg.out.find("Wrote DWG import (.zelk + beauty) to \"w\"\n"), std::string::npos);
    EXPECT_EQ(bmp_size("w/import_beauty.bmp"), (std::pair<std::int32_t, std::int32_t>{1280, 720}));
}

// A drawing that names no unit (an R14 DWG never does, a DXF without $INSUNITS) says in the
// summary which unit it was read in; one that names its unit says nothing of it.
TEST_F(ImportCommands, DrawingsWithoutAUnitSayWhichUnitTheyWereReadIn) {
    const std::string note = "  note: the drawing names no unit; read as metres (1 unit = 1 m)\n";
    write("r14.dwg", dwg_test::write_file(dwg_test::shared_drawing(14)));
    write("r2000.dwg", dwg_test::write_file(dwg_test::shared_drawing(2000)));
    // The argument is the drawing's $INSUNITS code: 0 names no unit and 4 means millimetres. That
    // is why the note is expected for plain.dxf and not for mm.dxf.
    write("plain.dxf", dwg_test::shared_drawing_dxf(0));
    write("mm.dxf", dwg_test::shared_drawing_dxf(4));
    const struct {
        const char* command;
        const char* file;
        bool noted;
    } cases[] = {
        {"import-dwg", "r14.dwg", true},
        {"import-dwg", "r2000.dwg", false},
        {"import-dxf", "plain.dxf", true},
        {"import-dxf", "mm.dxf", false},
    };
    for (const auto& c : cases) {
        const test::Run r = run({c.command, "--in", c.file, "--out", "o"});
        ASSERT_EQ(r.code, 0) << c.file << r.err;
        // Comparing the result of the search with noted checks both directions, so a note printed
        // for a drawing that does name its unit fails as surely as a missing one.
        EXPECT_EQ(r.out.find(note) != std::string::npos, c.noted) << c.file << "\n" << r.out;
    }
}

// The drawing in millimetres comes in at the same size from every release that has units as
// from its DXF: the units are read from each release's header layout, R2013's included.
TEST_F(ImportCommands, DwgOfEveryReleaseComesInAtItsDxfsSize) {
    // Cuts the bounding box out of the stats output, from "bbox=" to the end of its line. If the
    // label is missing the whole output is returned, so a failing comparison shows what stats
    // really printed.
    auto bbox_line = [&](const std::string& model) {
        const test::Run s = run({"stats", "--in", model});
        EXPECT_EQ(s.code, 0) << s.err;
        const std::size_t at = s.out.find("bbox=");
        return at == std::string::npos ? s.out : s.out.substr(at, s.out.find('\n', at) - at);
    };
    write("drawing.dxf", dwg_test::shared_drawing_dxf(4));
    // The DXF gives the reference size. Its check for 0.037 (37 mm in metres) comes before the
    // loop, so the releases cannot all agree with a reference that was itself read in the wrong
    // unit.
    ASSERT_EQ(run({"import-dxf", "--in", "drawing.dxf", "--out", "x"}).code, 0);
    const std::string expected = bbox_line("x/import.zelk");
    // In metres: the drawing reaches 37 mm in x.
    EXPECT_NE(expected.find(" max=(0.037,"), std::string::npos) << expected;
    // Release 14 is absent because such a drawing names no unit: it is read as metres and would
    // come in 1000 times larger than the millimetre DXF.
    for (const int release : {2000, 2004, 2007, 2010, 2013, 2018}) {
        const std::string name = "r" + std::to_string(release);
        write(name + ".dwg", dwg_test::write_file(dwg_test::shared_drawing(release)));
        const test::Run r = run({"import-dwg", "--in", name + ".dwg", "--out", name});
        ASSERT_EQ(r.code, 0) << release << r.err;
        // The two boxes are compared as printed text, so they need to agree to the digits that
        // stats shows, not bit for bit.
        EXPECT_EQ(bbox_line(name + "/import.zelk"), expected) << release;
    }
}

TEST_F(ImportCommands, ImageBecomesATexturedGroundRectangle) {
    Image picture;
    ASSERT_TRUE(picture.reset(640, 480));
    ASSERT_TRUE(write_frame_image((dir_ / "photo.bmp").string(), picture));
    // In the first table extra is added to a common command line; the refusals further down reuse
    // the type with extra as the complete command line. out and err are compared whole.
    struct Case {
        std::vector<std::string> extra;
        int code;
        std::string out;
        std::string err;
    };
    // A bad width is refused before anything is read or written.
    const Case cases[] = {
        {{"--image-width", "0"}, 1, "",
         "--image-width must be a positive number of metres, got '0'\n"},
        {{"--image-width", "abc"}, 1, "",
         "--image-width must be a positive number of metres, got 'abc'\n"},
        {{"--image-width", "-2"}, 1, "",
         "--image-width must be a positive number of metres, got '-2'\n"},
        {{"--image-width", "1e-6"},
         2,
         "",
         "import-image: the picture would be under 0.1 mm across; give a larger --image-width\n"},
        {{},
         0,
         "import-image 640x480 px as face 0, 6.4 x 4.8 m, uvs=1, saved to \"m/plane.zelk\"\n",
         ""},
        {{"--image-width", "2"},
         0,
         "import-image 640x480 px as face 0, 2 x 1.5 m, uvs=1, saved to \"m/plane.zelk\"\n",
         ""},
    };
    // The order of the cases matters. The refusals come first, and each checks that folder m does
    // not exist, which holds only until the first successful case creates it. A new refusal
    // therefore belongs before the two successes.
    for (const Case& c : cases) {
        std::vector<std::string> args{"import-image", "--image", "photo.bmp", "--out",
                                      "m/plane.zelk"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // With no width given, 640 pixels become 6.4 m, or 1 cm a pixel. With --image-width 2 the
        // height follows the picture's proportions: 2 * 480 / 640 = 1.5 m. A width of 1e-6 is a
        // valid positive number, so it passes the argument check and is turned down later, with
        // code 2.
        const test::Run r = run(args);
        EXPECT_EQ(r.code, c.code) << test::joined(args) << r.err;
        EXPECT_EQ(r.out, c.out) << test::joined(args);
        EXPECT_EQ(r.err, c.err) << test::joined(args);
        if (c.code != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir_ / "m")) << test::joined(args);
        }
    }
    Document doc;
    MaterialLibrary lib;
    Mesh mesh;
    ASSERT_TRUE(
        read_native_model_file((dir_ / "m/plane.zelk").string(), doc, lib, mesh, nullptr, true));
    // Both successful cases saved to the same path, and still there is one face: the second run
    // replaced the model instead of adding to it.
    ASSERT_EQ(mesh.count_alive_faces(), 1u);
    const Material* m = lib.get(static_cast<std::uint32_t>(mesh.faces()[0].material));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Anh nen");
    // The map keeps the text given after --image, although the model is saved one folder further
    // down, in m.
    EXPECT_EQ(m->albedo_map, "photo.bmp");

    const Case refusals[] = {
        {{"import-image", "--out", "x.zelk"}, 1, "", "import-image requires --image\n"},
        {{"import-image", "--image", "photo.bmp"}, 1, "", "import-image requires --out\n"},
        {{"import-image", "--image", "none.png", "--out", "x.zelk"},
         2,
         "",
         "import-image: could not read \"none.png\" (PNG, JPEG, BMP, TGA or PSD)\n"},
        {{"import-image", "--image", "photo.bmp", "--out", "x.zelk", "missing.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    };
    for (const Case& c : refusals) {
        const test::Run r = run(c.extra);
        EXPECT_EQ(r.code, c.code) << test::joined(c.extra);
        EXPECT_EQ(r.err, c.err) << test::joined(c.extra);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ImportCommands, ZelkorModelsAreReadAndWrittenAsObj) {
    test::save_mesh_model(dir_ / "box.zelk", cube());
    // The model is given as a bare argument here, while the refusal test shows that --in works as
    // well. Without --out the command just prints what it read, so the default folder must not
    // appear.
    const test::Run plain = run({"import-zelkor", "box.zelk"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_FALSE(plain.out.empty());
    EXPECT_FALSE(fs::exists(dir_ / "zelkor_out"));

    // An --out that ends in .obj is the file itself. The folder sub does not exist beforehand, so
    // the command has to create it.
    const test::Run file = run({"import-zelkor", "box.zelk", "--out", "sub/box.obj"});
    ASSERT_EQ(file.code, 0) << file.err;
    EXPECT_TRUE(file.out.ends_with("Wrote \"sub/box.obj\"\n")) << file.out;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "sub" / "box.obj"));

    // The test for .obj in --out minds the case, unlike the choice of a reader by extension:
    // folder.OBJ is taken as a folder and the model goes into it as import.obj.
    const test::Run upper = run({"import-zelkor", "box.zelk", "--out", "folder.OBJ"});
    ASSERT_EQ(upper.code, 0) << upper.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "folder.OBJ" / "import.obj"));

    // An empty mesh is a valid model, so loading it succeeds, but there is nothing to put into an
    // OBJ file and the exit code is 1.
    test::save_mesh_model(dir_ / "empty.zelk", Mesh());
    const test::Run empty = run({"import-zelkor", "empty.zelk", "--out", "e"});
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.err, "Loaded OK but no faces to export OBJ\n");
}

TEST(ImportPreviewCamera, FramesTheBoxOrLooksAtTheOrigin) {
    // With neither a vertex nor a guide there is no box to frame, and a fixed camera is returned.
    // Its values are constants, which is why exact comparison is right here.
    const Camera empty = import_preview_camera(Mesh());
    EXPECT_EQ(empty.eye.x, 8.0f);
    EXPECT_EQ(empty.eye.y, -12.0f);
    EXPECT_EQ(empty.eye.z, 6.0f);
    EXPECT_EQ(empty.target.x, 0.0f);
    EXPECT_EQ(empty.fov, 45.0f);
    EXPECT_FALSE(empty.ortho);
    EXPECT_EQ(empty.ortho_height, 20.0f);

    // The eye stands off the box's centre by s * (0.9, -1.4, 1.1), where s is the largest extent
    // but at least 1. The extents here are 0.5, 0.2 and 0.1, so s is 1 and the eye's y is 0.1 -
    // 1.4 = -1.3. Without that floor the camera would sit very close to a tiny model.
    Mesh small;
    small.add_vertex({0, 0, 0});
    small.add_vertex({0.5f, 0.2f, 0.1f});
    const Camera s = import_preview_camera(small);
    EXPECT_FLOAT_EQ(s.target.x, 0.25f);
    EXPECT_FLOAT_EQ(s.eye.x, 0.25f + 0.9f);  // every extent below 1: s = 1
    EXPECT_FLOAT_EQ(s.eye.y, 0.1f - 1.4f);

    // A guide alone is enough to frame. It runs 10 along x, so s = 10 and the centre is x = 5: the
    // eye's x is 5 + 0.9 * 10 = 14 and its z is 0 + 1.1 * 10 = 11.
    Mesh guides;
    guides.add_guide({0, 0, 0}, {10, 0, 0}, 0);
    const Camera g = import_preview_camera(guides);
    EXPECT_FLOAT_EQ(g.target.x, 5.0f);
    EXPECT_FLOAT_EQ(g.eye.x, 5.0f + 9.0f);
    EXPECT_FLOAT_EQ(g.eye.z, 11.0f);
}

// The camera of large models, taken in chunks, is the one a single loop over the alive
// vertices and then the guides frames, bit for bit, on one thread and on eight: zeros of
// both signs in the order they come (the box's centre keeps the sign of the first), dead
// vertices far out (a whole chunk of them too), coordinates that are not numbers.
TEST(ImportPreviewCamera, LargeModelsAreFramedAsOneLoopFramesThem) {
    constexpr std::uint32_t kVertices = 300000;  // several chunks
    const float nan = std::nanf("");
    // place and dead are plain function pointers, which a lambda converts to only if it captures
    // nothing. That is why the NaN is handed to place as an argument.
    struct Case {
        const char* name;
        Vec3 (*place)(std::uint32_t i, float nan);
        bool (*dead)(std::uint32_t i);
    };
    const Case cases[] = {
        {"zeros, -0 first",
         [](std::uint32_t i, float) { return Vec3{i % 3 == 0 ? -0.0f : 0.0f, 1.0f, 2.0f}; },
         [](std::uint32_t) { return false; }},
        {"zeros, +0 in the first chunk, -0 after",
         [](std::uint32_t i, float) { return Vec3{0.0f, i < 70000 ? 0.0f : -0.0f, -0.0f}; },
         [](std::uint32_t) { return false; }},
        {"dead vertices far out, a whole chunk of them",
         [](std::uint32_t i, float) {
             // The dead vertices lie hundreds of millions of units out, so counting even one would
             // change the camera plainly. Indexes 131072 to 196607 are the third run of 65536; a
             // chunk made up of dead vertices must add nothing to the box. place and dead have to
             // use the same condition.
             const float f = static_cast<float>(i % 1000);
             return i % 97 == 0 || (i >= 131072 && i < 196608) ? Vec3{-5e8f, 7e8f, f}
                                                               : Vec3{f, -f, 0.5f * f};
         },
         [](std::uint32_t i) { return i % 97 == 0 || (i >= 131072 && i < 196608); }},
        {"coordinates that are not numbers",
         [](std::uint32_t i, float n) {
             // Every fifth x and every eleventh y is NaN, while z stays a number. Comparisons with
             // NaN are false, so the outcome can depend on the order in which points and partial
             // boxes are combined, and that order is what the case exercises.
             const float f = static_cast<float>(i % 777) - 300.0f;
             return Vec3{i % 5 == 0 ? n : f, i % 11 == 0 ? n : 2.0f * f, f};
         },
         [](std::uint32_t i) { return i % 13 == 0; }},
        {"no vertex alive, a guide",
         [](std::uint32_t i, float) { return Vec3{static_cast<float>(i), 0.0f, 0.0f}; },
         [](std::uint32_t) { return true; }},
    };
    // Compares floats by their bits. With == the two zeros would count as equal and a NaN would
    // differ from itself, so a lost sign would go unseen and a correct NaN would be reported.
    const auto bits = [](const Vec3& v) {
        return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(v.x),
                                            std::bit_cast<std::uint32_t>(v.y),
                                            std::bit_cast<std::uint32_t>(v.z)};
    };
    for (const Case& c : cases) {
        Mesh m;
        for (std::uint32_t i = 0; i < kVertices; ++i) {
            const std::uint32_t v = m.add_vertex(c.place(i, nan));
            // The vertex is added first and then marked dead, so it keeps its index and its
            // far-out position. The framing has to look at the alive flag to leave it out.
            if (c.dead(i)) m.vertices().write(v).alive = 0;
        }
        // The guide is added when the case's name contains "guide". Renaming that case would drop
        // the guide without any failure, leaving both sides with the camera of an empty model.
        if (std::string_view(c.name).find("guide") != std::string_view::npos)
            m.add_guide({-3, 4, 1}, {2, 9, -6}, 0);
        // The reference box starts inside out, at +1e9 for min and -1e9 for max, so that the first
        // point sets both ends. This works because the numbers used lie within 1e9; the farthest
        // is 7e8.
        Aabb box;
        box.min = {1e9f, 1e9f, 1e9f};
        box.max = {-1e9f, -1e9f, -1e9f};
        bool any = false;
        for (const Vertex& v : m.vertices()) {
            if (!v.alive) continue;
            box.include_point(v.position());
            any = true;
        }
        // Guides come after the vertices here as they must in the code under test: when zeros of
        // both signs meet, the one that comes first decides the sign kept.
        for (const Guide& g : m.guides()) {
            box.include_point(g.a);
            box.include_point(g.b);
            any = true;
        }
        // The expected camera comes from the same box-to-camera step that is checked with fixed
        // numbers in the test above, so a difference here points at how the box was gathered.
        const Camera want = import_preview_camera_for_box(any, box);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            // A named object, so that it lives to the end of this pass of the loop and the limit
            // covers the call below; an unnamed temporary would be gone before the call.
            const ParallelThreadLimit limit(threads);
            const Camera got = import_preview_camera(m);
            EXPECT_EQ(bits(got.target), bits(want.target)) << c.name << ", threads " << threads;
            EXPECT_EQ(bits(got.eye), bits(want.eye)) << c.name << ", threads " << threads;
        }
    }
}

// ---- files from other programs: refusals with their reasons, what the formats allow ----

// The faces= figure of `stats` on a saved model.
std::string stats_faces(const fs::path& dir, const std::string& model) {
    const test::Run r = test::run_cli_in(dir, {"stats", "--in", model});
    EXPECT_EQ(r.code, 0) << r.err;
    // The leading space keeps " world_faces=", which stats also prints, from matching. For "
    // faces=12 " the 7 skips the label, and the text up to the next space, "12", is returned. A
    // missing label gives "?", which equals no count.
    const std::size_t at = r.out.find(" faces=");
    if (at == std::string::npos) return "?";
    const std::size_t end = r.out.find(' ', at + 7);
    return r.out.substr(at + 7, end - at - 7);
}

std::string u32le(std::uint32_t v) {
    std::string s(4, '\0');
    // Shifts rather than a memory copy, so the bytes are little-endian whatever the host's own
    // order: u32le(20) gives 14 00 00 00.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
std::string f32le(float f) {
    std::uint32_t v;
    // Copies the bit pattern without converting the value: 1.0f is 0x3F800000 and comes out as 00
    // 00 80 3F.
    std::memcpy(&v, &f, 4);
    return u32le(v);
}

// A .gltf whose one buffer (base64) holds a triangle's three positions and the index bytes
// INDICES (unsigned bytes), with MODE as the primitive's mode.
std::string gltf_triangle(const std::string& indices, int mode = 4) {
    std::string bin;
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Nine floats take 36 bytes and the indices follow directly. The two bufferViews in the JSON
    // repeat these figures as byteLength 36 and byteOffset 36, so a change to the positions has to
    // be made there too.
    for (const float f : p) bin += f32le(f);
    bin += indices;
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    for (std::size_t i = 0; i < bin.size(); i += 3) {
        // Three bytes are packed into 24 bits and read off as four 6-bit characters. The casts
        // matter because 1.0f holds the byte 0x80, which as a signed char would set the bits above
        // it. Missing bytes at the end become '='; with three indices there are 39 bytes, which
        // give 52 characters and no '='.
        std::uint32_t v = static_cast<unsigned char>(bin[i]) << 16;
        if (i + 1 < bin.size()) v |= static_cast<unsigned char>(bin[i + 1]) << 8;
        if (i + 2 < bin.size()) v |= static_cast<unsigned char>(bin[i + 2]);
        b64 += kAlphabet[(v >> 18) & 63];
        b64 += kAlphabet[(v >> 12) & 63];
        b64 += i + 1 < bin.size() ? kAlphabet[(v >> 6) & 63] : '=';
        b64 += i + 2 < bin.size() ? kAlphabet[v & 63] : '=';
    }
    // In glTF, component type 5126 is a float and 5121 an unsigned byte; mode 4 draws triangles
    // and mode 0 points. The index count is taken from the string's length, so the JSON stays
    // valid for any number of indices and only the values or the mode are at fault.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"mode":)" +
           std::to_string(mode) +
           R"(}]}],"buffers":[{"byteLength":)" + std::to_string(bin.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + b64 +
           R"("}],"bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,)"
           R"("byteLength":)" + std::to_string(indices.size()) +
           R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
           R"({"bufferView":1,"componentType":5121,"count":)" + std::to_string(indices.size()) +
           R"(,"type":"SCALAR"}]})";
}

TEST_F(ImportCommands, EveryRefusalNamesItsReasonAndWritesNothing) {
    // A corner far longer than a message should be. The expected text quotes just the start of it
    // followed by "...", and the length check in the loop holds every message to 400 bytes.
    const std::string long_junk(5000, 'Q');
    struct Case {
        const char* command;
        const char* file;
        std::string bytes;
        const char* reason;  // the whole text after "Failed to import <word> "<file>": "
    };
    const Case cases[] = {
        {"import-obj", "zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n# a comment\nf 0 1 2\n",
         "line 5: face index 0 out of range"},
        {"import-obj", "past.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",
         "line 4: face index 9 out of range"},
        {"import-obj", "word.obj", "v 0 0 0\nf " + long_junk + " 1 2\n",
         "line 2: face corner \"QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ\"... holds no vertex "
         "number within the 32-bit range"},
        {"import-obj", "points.obj", "v 0 0 0\nv 1 0 0\n", "the file has no face (\"f\" line)"},
        {"import-obj", "flat.obj", "v 0 0 0\nv 1 0 0\nf 1 2 1\n",
         "no face has three different corners"},
        {"import-ply", "bin.ply",
         "ply\nformat binary_little_endian 1.0\nelement vertex 0\nend_header\n",
         "binary_little_endian files are not read (only ascii)"},
        {"import-ply", "noface.ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n0 0 0\n",
         "the header declares no \"face\" element"},
        {"import-ply", "short.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n",
         "the file ends after 1 of the 3 lines of element \"vertex\""},
        {"import-ply", "range.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
         "line 13: the face names fewer than three different vertices among the 3 vertices, or "
         "an index out of range"},
        {"import-stl", "junk.stl", std::string(90, 'x'),
         "binary STL: its header counts 2021161080 triangles, which take 101058054084 bytes, but "
         "the file has 90"},
        {"import-stl", "solid.stl", "solid empty\nendsolid empty\n",
         "ASCII STL: it has no \"facet\" block"},
        {"import-gltf", "tiny.gltf", "{}", "the file has 2 bytes, too few for glTF"},
        {"import-gltf", "text.gltf", "{\"asset\": [1, 2,, 3]}",
         "the text is not JSON (at byte 16: expected number)"},
        {"import-gltf", "points.gltf", gltf_triangle(std::string("\0\1\2", 3), 0),
         "mesh 0 primitive 0 draws points; only triangles are read"},
        {"import-gltf", "range.gltf", gltf_triangle(std::string("\0\1\x46", 3)),
         "mesh 0 primitive 0 has index 70 (accessor 1), past the 3 vertices of its positions"},
        {"import-gltf", "v1.glb", "glTF" + u32le(1) + u32le(20) + std::string(8, '\0'),
         "GLB: version 1 is not read (only 2)"},
        {"import-dxf", "faces.dxf",
         "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n0\n3DFACE\n8\n0\n0\n"
         "SOLID\n8\n0\n0\nENDSEC\n0\nEOF\n",
         "DXF entities not imported (no Zelkor equivalent yet): 2 3DFACE, 1 SOLID"},
        // A drawing of one MTEXT is refused naming it, in one wording for DXF and DWG.
        {"import-dxf", "mtext.dxf", "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n8\n0\n0\nENDSEC\n0\nEOF\n",
         "DXF entities not imported (no Zelkor equivalent yet): 1 MTEXT"},
        {"import-dwg", "mtext.dwg",
         dwg_test::write_file(
             dwg_test::make_parts(2018,
                                  {dwg_test::block_header(2018, 0x1F, u"*Model_Space"),
                                   dwg_test::other_entity(2018, 0x30, 44)},
                                  0)),
         "DWG entities not imported (no Zelkor equivalent yet): 1 MTEXT"},
    };
    for (const Case& c : cases) {
        write(c.file, c.bytes);
        // The output folder takes its name from the input, so each case looks for a folder that no
        // other case could have made.
        const std::string out = std::string("out_") + c.file;
        const test::Run r = run({c.command, "--in", c.file, "--out", out});
        // Picks the format word of the message from the command; whatever is not listed is taken
        // as glTF, so a case for a further command needs its own branch here.
        const std::string word = std::string(c.command) == "import-obj"   ? "OBJ"
                                 : std::string(c.command) == "import-ply" ? "PLY"
                                 : std::string(c.command) == "import-stl" ? "STL"
                                 : std::string(c.command) == "import-dxf" ? "DXF"
                                 : std::string(c.command) == "import-dwg" ? "DWG"
                                                                          : "glTF";
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        // The message is compared from first to last character, which also shows that it is one
        // sentence with a single newline at the end.
        EXPECT_EQ(r.err, "Failed to import " + word + " \"" + c.file + "\": " + c.reason + "\n")
            << c.file;
        EXPECT_LE(r.err.size(), 400u) << c.file;
        EXPECT_FALSE(fs::exists(dir_ / out)) << c.file;
    }
}

TEST_F(ImportCommands, ObjRelativeIndicesContinuedLinesAndBentPolygonsComeIn) {
    // Two quads by relative numbers, one of them written over two lines; then a five-corner
    // face whose fifth corner is lifted off the plane (and, seen from its plane, folded onto
    // a side).
    write("rel.obj",
          "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\n"
          "v 2 0 0\nv 2 1 0\nf 2 -2 \\\r\n -1 3\n"
          "v 0 0 5\nv 4 0 5\nv 4 2 5\nv 2 2 6\nv 0 2 5\nf -5 -4 -3 -2 -1\n");
    // Negative numbers count back from the last vertex read so far. After four vertices -4 -3 -2
    // -1 means 1 2 3 4. After six, "2 -2 -1 3" means 2 5 6 3, the quad beside the first. That face
    // is split by a backslash followed by CR LF, so the join has to accept both line endings.
    const test::Run r = run({"import-obj", "--in", "rel.obj", "--out", "o"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The two quads make 2 faces and the bent five-corner face makes the other 3, which is the
    // number of triangles a polygon of five corners divides into.
    EXPECT_EQ(r.out, "Wrote OBJ import (.zelk + beauty) to \"o\"\n  faces=5\n");
    EXPECT_EQ(stats_faces(dir_, "o/import.zelk"), "5");
}

TEST_F(ImportCommands, SmallPartsInMetresKeepEveryFaceAndTheCountIsWhatIsSaved) {
    // A 2 mm relief of 0.05 mm cells, every triangle its own three corners (as STL stores
    // them): each side is shorter than the old fixed weld reach. The heights make neighbouring
    // triangles fold against each other, so few of them join into one face.
    Mesh part;
    // 40 cells of 0.05 mm give the 2 mm side. At two triangles a cell that is 3200 triangles and
    // 9600 separate corners before the weld.
    const int n = 40;
    const float step = 5e-5f;
    auto corner = [&](int i, int j) {
        // The height depends on i and j alone, so triangles that meet at a grid point compute
        // exactly the same corner and can be welded. The remainder runs from 0 to 4 in steps of
        // 0.03 mm: at i = 1, j = 0 it is 7 % 5 = 2, a height of 0.06 mm.
        return Vec3{i * step, j * step, float((i * 7 + j * 13) % 5) * step * 0.6f};
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Vec3 a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                       d = corner(i, j + 1);
            // add_vertex is called anew for every corner, so nothing is shared in the mesh that is
            // written. C++ leaves open which argument is evaluated first, but each index still
            // goes with its own corner, so the triangle is the same either way.
            part.add_triangle(part.add_vertex(a), part.add_vertex(b), part.add_vertex(c));
            part.add_triangle(part.add_vertex(a), part.add_vertex(c), part.add_vertex(d));
        }
    }
    ASSERT_TRUE(io::export_stl((dir_ / "part.stl").string(), part));
    const test::Run r = run({"import-stl", "--in", "part.stl", "--out", "o"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Takes everything after "faces=", the final newline included, which works because that figure
    // is the last thing printed. The next check adds the newline to the stats figure to match.
    const std::string printed = r.out.substr(r.out.find("faces=") + 6);
    EXPECT_EQ(printed, stats_faces(dir_, "o/import.zelk") + "\n");
    // A few triangles may still join into larger faces, so the bound is 2000 out of 3200, not the
    // exact number. stoi stops at the newline.
    EXPECT_GT(std::stoi(printed), 2000) << r.out;
    // The corners were welded: the relief is one piece of at most (n + 1)^2 vertices, not
    // three per triangle.
    const test::Run s = run({"stats", "--in", "o/import.zelk"});
    const std::size_t at = s.out.find(" verts=");
    ASSERT_NE(at, std::string::npos) << s.out;
    // The grid has 41 * 41 = 1681 points. Unwelded corners would give a figure near 9600.
    EXPECT_LE(std::stoi(s.out.substr(at + 7)), 1681) << s.out;
}

// A DXF of LINEs in model space, one LINE and one CIRCLE in paper space and faces the reader
// does not build.
std::string mixed_dxf() {
    // Group 67 with the value 1 marks an entity as lying in paper space; leaving the pair out
    // means model space. The lines carry no z values, so the reader has to do without groups 30
    // and 31.
    auto line = [](int x0, int y0, int x1, int y1, bool paper) {
        return std::string("0\nLINE\n8\n0\n") + (paper ? "67\n1\n" : "") + "10\n" +
               std::to_string(x0) + "\n20\n" + std::to_string(y0) + "\n11\n" + std::to_string(x1) +
               "\n21\n" + std::to_string(y1) + "\n";
    };
    // The counts checked later come from here: two model-space lines give curves=2, the long line
    // and the circle give 2 entities left in paper space, and the 3DFACE and the POLYLINE are the
    // two kinds not imported. Flag 64 in group 70 is what makes that POLYLINE a polyface mesh.
    return "0\nSECTION\n2\nENTITIES\n" + line(100, 100, 110, 100, false) +
           line(110, 100, 110, 108, false) + line(0, 0, 500, 0, true) +
           "0\nCIRCLE\n8\n0\n67\n1\n10\n0\n20\n0\n40\n3\n"
           "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n0\nPOLYLINE\n8\n0\n70\n64\n0\nVERTEX\n8\n0\n"
           "10\n0\n20\n0\n0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
}

TEST_F(ImportCommands, DxfReportsWhatItLeftOutAndFramesALinesOnlyDrawing) {
    write("mixed.dxf", mixed_dxf());
    const test::Run r = run({"import-dxf", "--in", "mixed.dxf", "--out", "o"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Wrote DXF import (guides-only mesh) to \"o\"\n  faces=0 guides=0 "
                         "curves=2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  note: DXF entities not imported (no Zelkor equivalent yet): 1 3DFACE, "
                         "1 POLYLINE (polyface mesh).\n  note: DXF entities left in paper space: "
                         "2.\n"),
              std::string::npos)
        << r.out;
    // The "Main" scene looks at the drawing (x 100..110, y 100..108), not at the origin.
    Document doc;
    MaterialLibrary lib;
    Mesh mesh;
    ASSERT_TRUE(read_native_model_file((dir_ / "o/import.zelk").string(), doc, lib, mesh, nullptr,
                                       true));
    ASSERT_EQ(doc.scenes.size(), 1u);
    // The middle of 100..110 is 105 and of 100..108 is 104. Had the paper-space line from 0 to 500
    // been counted, x would be 250 instead.
    EXPECT_FLOAT_EQ(doc.scenes[0].target.x, 105.0f);
    EXPECT_FLOAT_EQ(doc.scenes[0].target.y, 104.0f);
}

// The shared-node COLLADA text in UTF-16 with its byte-order mark, little or big end first.
std::string utf16(const std::string& text, bool little) {
    // The mark is FF FE for little end first and FE FF for big. Each character is then widened
    // with a zero byte, after it or before it: 'A' becomes 41 00 or 00 41. This holds for ASCII
    // text, which the COLLADA sample is.
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) {
        bytes += little ? c : '\0';
        bytes += little ? '\0' : c;
    }
    return bytes;
}

// Faces the saved model stores: those of its own mesh and of every definition.
std::uint64_t stored_faces(const fs::path& dir, const std::string& model) {
    // stats gives the faces of the model's own mesh, and defs prints a "  faces=" figure for the
    // definitions; the sum counts a shared definition once however often it is placed. If stats
    // printed no figure, the "?" makes stoull throw and the test fails.
    std::uint64_t total = std::stoull(stats_faces(dir, model));
    const test::Run defs = test::run_cli_in(dir, {"defs", "--in", model});
    EXPECT_EQ(defs.code, 0) << defs.err;
    // The search goes on one character past the last match, so the same label is not found again.
    // The 8 is the length of "  faces=" with its two spaces, and stoull stops at the first
    // character that is not a digit.
    for (std::size_t at = defs.out.find("  faces="); at != std::string::npos;
         at = defs.out.find("  faces=", at + 1)) {
        total += std::stoull(defs.out.substr(at + 8));
    }
    return total;
}

TEST_F(ImportCommands, ColladaInUtf16ComesInAsItsUtf8Text) {
    write("plain.dae", shared_node_dae());
    const test::Run plain = run({"import-dae", "--in", "plain.dae", "--out", "p"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    // Keeps the part of the output before the timings, which change from run to run, so the counts
    // of two imports can be compared as text.
    const auto report = [](const std::string& out) { return out.substr(0, out.find("  import_s=")); };
    for (const bool little : {true, false}) {
        const std::string name = little ? "le.dae" : "be.dae";
        write(name, utf16(shared_node_dae(), little));
        const test::Run r = run({"import-dae", "--in", name, "--out", name + ".out"});
        ASSERT_EQ(r.code, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(report(r.out), report(plain.out)) << name;
        EXPECT_TRUE(r.out.ends_with("faces=1 defs=1 instances=2 groups=0\n")) << r.out;
        EXPECT_EQ(stored_faces(dir_, name + ".out/import.zelk"), 1u) << name;
    }
}

TEST_F(ImportCommands, ColladaWithDecimalCommasIsRefusedNamingTheFirstNumber) {
    std::string text = shared_node_dae();
    // Swaps 17 characters, nine single digits and eight spaces, for nine numbers of which three
    // have a comma. The array still holds twelve entries, so the count fits and the comma is the
    // one thing wrong. Three good numbers come first, so the refusal names the first bad one, not
    // the first in the array.
    text.replace(text.find("0 0 0 1 0 0 1 1 0"), 17, "0 0 0 1,5 0 0 1,5 1,5 0");
    for (const bool wide : {false, true}) {
        const std::string name = wide ? "comma16.dae" : "comma.dae";
        write(name, wide ? utf16(text, true) : text);
        const test::Run r = run({"import-dae", "--in", name, "--out", "o"});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_EQ(r.out, "") << name;
        // The UTF-16 file must give the same sentence, with "1,5" quoted as ordinary text and not
        // with zero bytes in between.
        EXPECT_EQ(r.err, "Failed to import COLLADA \"" + name +
                             "\": the number \"1,5\" in float_array \"\" is not a decimal number "
                             "(a decimal comma?)\n")
            << name;
        EXPECT_FALSE(fs::exists(dir_ / "o")) << name;
    }
}

TEST_F(ImportCommands, ColladaSkinnedMeshIsPlacedUnskinnedOrRefusedWithItsReason) {
    const auto skinned = [](const std::string& bind_shape) {
        // Builds the sample with a controller that wraps geometry g in a skin. The matrix is
        // written row by row: numbers 4, 8 and 12 are the translation and the last four are the
        // bottom row, which is 0 0 0 1 for an affine transform.
        std::string text = shared_node_dae();
        text.replace(text.find("<library_nodes>"), 0,
                     "<library_controllers><controller id=\"c\"><skin source=\"#g\">"
                     "<bind_shape_matrix>" +
                         bind_shape +
                         "</bind_shape_matrix></skin></controller></library_controllers>");
        // Both nodes hold the same instance_node tag, so the searched text runs on to the start of
        // node b. That picks A's reference and leaves B placing the plain geometry.
        const std::string placed = "<instance_node url=\"#q\"/></node><node id=\"b\"";
        text.replace(text.find(placed), placed.size(),
                     "<instance_controller url=\"#c\"/></node><node id=\"b\"");
        return text;
    };
    // Node A places the controller (moved 3 along x), node B the plain geometry.
    write("skin.dae", skinned("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
    const test::Run r = run({"import-dae", "--in", "skin.dae", "--out", "o"});
    ASSERT_EQ(r.code, 0) << r.err;
    // An identity bind shape leaves the vertices as they are, so the skin and the plain geometry
    // share one reading: one polygon read, two placed, and one definition with two instances.
    EXPECT_NE(r.out.find("  placed: geometry placements=2 polygons placed=2 polygons read=1\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" instances refused=0\n"), std::string::npos) << r.out;
    // What the import says it stored and placed is what the saved model holds.
    EXPECT_TRUE(r.out.ends_with("\n  faces=1 defs=1 instances=2 groups=0\n")) << r.out;
    EXPECT_EQ(stored_faces(dir_, "o/import.zelk"), 1u);
    const test::Run stats = run({"stats", "--in", "o/import.zelk"});
    EXPECT_NE(stats.out.find(" world_faces=2 instances=2 "), std::string::npos) << stats.out;

    // A bind shape that moves the mesh (5 up) is applied: the skinned copy is read through it,
    // apart from the plain geometry, and both come in.
    write("moved.dae", skinned("1 0 0 0 0 1 0 0 0 0 1 5 0 0 0 1"));
    const test::Run m = run({"import-dae", "--in", "moved.dae", "--out", "m"});
    ASSERT_EQ(m.code, 0) << m.err;
    EXPECT_NE(m.out.find("  placed: geometry placements=2 polygons placed=2 polygons read=2\n"),
              std::string::npos)
        << m.out;
    EXPECT_NE(m.out.find(" instances refused=0\n"), std::string::npos) << m.out;
    EXPECT_TRUE(m.out.ends_with("\n  faces=2 defs=0 instances=0 groups=2\n")) << m.out;

    // One that is not an affine transform is refused and counted, the plain node still comes
    // in.
    write("projective.dae", skinned("1 0 0 0 0 1 0 0 0 0 1 0 0 0 5 1"));
    const test::Run p = run({"import-dae", "--in", "projective.dae", "--out", "p"});
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_NE(p.out.find("  placed: geometry placements=1 polygons placed=1 polygons read=1\n"),
              std::string::npos)
        << p.out;
    EXPECT_NE(p.out.find(" instances refused=1\n"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("skinned meshes whose bind-shape matrix is not an affine transform are "
                         "not placed"),
              std::string::npos)
        << p.out;
}

// Block Tile is a unit square drawn counter-clockwise (facing up); block Pair places it
// twice, the second copy mirrored by an x scale of -1; the model places Pair.
std::string mirrored_pair_dxf() {
    // A closed polyline (group 70 is 1) of four corners. In the INSERTs that follow, group 41 is
    // the x scale, and -1 mirrors the copy. Besides Pair, the model also places a mirrored Tile of
    // its own at y = 5, so three squares are expected.
    const std::string square =
        "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n10\n0\n20\n1\n";
    return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nTile\n70\n0\n10\n0\n20\n0\n30\n0\n" + square +
           "0\nENDBLK\n0\nBLOCK\n8\n0\n2\nPair\n70\n0\n10\n0\n20\n0\n30\n0\n"
           "0\nINSERT\n8\n0\n2\nTile\n10\n2\n20\n0\n30\n0\n"
           "0\nINSERT\n8\n0\n2\nTile\n10\n-2\n20\n0\n30\n0\n41\n-1\n"
           "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
           "0\nINSERT\n8\n0\n2\nPair\n10\n0\n20\n0\n30\n0\n"
           "0\nINSERT\n8\n0\n2\nTile\n10\n0\n20\n5\n30\n0\n41\n-1\n"
           "0\nENDSEC\n0\nEOF\n";
}

TEST_F(ImportCommands, MirroredDxfBlocksKeepTheirFacesFacingUp) {
    write("pair.dxf", mirrored_pair_dxf());
    const test::Run r = run({"import-dxf", "--in", "pair.dxf", "--out", "o"});
    ASSERT_EQ(r.code, 0) << r.err;
    Document doc;
    MaterialLibrary lib;
    Mesh mesh;
    ASSERT_TRUE(read_native_model_file((dir_ / "o/import.zelk").string(), doc, lib, mesh, nullptr,
                                       true));
    // Every face of every placed copy, in model coordinates, looks up (+z).
    std::size_t faces = 0;
    // Goes through the root's children and the mesh of the definition each one names, one level
    // deep. The final count of 3, Pair's two squares and the lone Tile, makes sure that no square
    // sits deeper where this loop would not check it.
    for (const auto& child : doc.root()->children) {
        const ComponentDefinition* def = doc.find_definition(child->definition_id);
        ASSERT_NE(def, nullptr) << child->definition_id;
        // A copy, because the transform is applied to the vertices; the definition may be placed
        // again and has to stay in its own coordinates.
        Mesh placed = def->mesh;
        placed.apply_transform(child->transform);
        for (std::uint32_t f = 0; f < placed.faces().size(); ++f) {
            if (!placed.faces()[f].alive) continue;
            ++faces;
            // Mirroring turns a counter-clockwise square into a clockwise one, and unless the
            // corner order is reversed to match, its normal points down with z = -1. The name and
            // face number in the message tell which copy is wrong.
            EXPECT_GT(placed.face_normal(f).normal.z, 0.99f) << child->name << " face " << f;
        }
    }
    EXPECT_EQ(faces, 3u);
}

}  // namespace
}  // namespace zelkor
