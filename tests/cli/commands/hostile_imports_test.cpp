// Hostile files, each a few hundred bytes made here, imported by the real binary under a
// memory and CPU limit: every one gets its refusal or a bounded result, faces with corners
// that are not finite or collapse are dropped and counted, and a failed import writes
// nothing and leaves an earlier import.zelk as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "exchange/cad_build.h"
#include "exchange/cad_drawing.h"
#include "exchange/exchange_fixtures.h"
#include "exchange/gltf_extension_assets.h"
#include "exchange/gltf_fixture.h"
#include "exchange/import_report.h"
#include "support/block_copies_dxf.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class HostileImports : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zelkor-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The real binary with 4 GB of address space and a minute of CPU: a regression fails
    // the test instead of filling the machine. A sanitizer build keeps only the CPU bound:
    // its runtime reserves far more address space than that at start.
    test::Run run(const std::vector<std::string>& args) {
        const std::string out_path = (dir_ / ".stdout").string();
        test::Run r = test::run_cli_with(dir_, args, out_path, [] {
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
            const rlimit memory{4000000000ull, 4000000000ull};
            setrlimit(RLIMIT_AS, &memory);
#endif
            const rlimit cpu{60, 60};
            setrlimit(RLIMIT_CPU, &cpu);
        });
        r.out = test::slurp(out_path);
        return r;
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out << bytes;
    }
    fs::path dir_;
};

// One triangle's positions as a data URI buffer, with the given node list and scene roots.
std::string triangle_gltf(const std::string& nodes, const std::string& roots) {
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::string bytes(reinterpret_cast<const char*>(positions.data()), 36);
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":)" + roots +
           R"(}],"nodes":)" + nodes +
           R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
           R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
           R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)" +
           test::base64(bytes) + R"("}]})";
}

TEST_F(HostileImports, ArraysAndNodeGraphsAreRefusedBeforeAnythingIsBuilt) {
    // A 3000 x 3000 INSERT array of an empty block: 9,000,000 placements.
    write("array.dxf",
          "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n0\nENDSEC\n"
          "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n10\n0\n20\n0\n30\n0\n70\n3000\n71\n3000\n"
          "44\n1\n45\n1\n0\nENDSEC\n0\nEOF\n");
    // A node that lists itself as a child.
    write("self.gltf", triangle_gltf(R"([{"mesh":0,"children":[0]}])", "[0]"));
    // A longer cycle, reached from a root.
    write("loop.gltf", triangle_gltf(R"([{"children":[1]},{"children":[2]},{"mesh":0,"children":[1]}])",
                                     "[0]"));
    // 3000 nodes each naming the next twice: 2^3000 paths.
    std::string doubling = "[";
    for (int i = 0; i < 3000; ++i) {
        doubling += i > 0 ? "," : "";
        doubling += i + 1 < 3000 ? "{\"mesh\":0,\"children\":[" + std::to_string(i + 1) + "," +
                                       std::to_string(i + 1) + "]}"
                                 : "{\"mesh\":0}";
    }
    write("doubling.gltf", triangle_gltf(doubling + "]", "[0]"));
    struct Case {
        const char* command;
        const char* file;
        std::string err;
    };
    const Case cases[] = {
        {"import-dxf", "array.dxf",
         "Failed to import DXF \"array.dxf\": the drawing asks for 9,000,000 placements, more "
         "than the 4,000,000 an import may place\n"},
        {"import-gltf", "self.gltf",
         "Failed to import glTF \"self.gltf\": node 0 is its own ancestor\n"},
        {"import-gltf", "loop.gltf",
         "Failed to import glTF \"loop.gltf\": node 1 is its own ancestor\n"},
        {"import-gltf", "doubling.gltf",
         "Failed to import glTF \"doubling.gltf\": the scene asks for at least 4,611,686,018,427,387,904 "
         "placements, more than the 4,000,000 an import may place\n"},
    };
    for (const Case& c : cases) {
        const test::Run r = run({c.command, "--in", c.file, "--out", "out"});
        EXPECT_EQ(r.code, 1) << c.file << " signal " << r.signal;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        EXPECT_FALSE(fs::exists(dir_ / "out")) << c.file;
    }
}

// DXF block references past a limit: the drawing is refused naming the limit, before anything
// is copied (under the 4 GB bound), and nothing is written; so is a drawing whose only
// geometry lies past the nesting limit.
TEST_F(HostileImports, DrawingsPastTheirLimitsAreRefusedNamingThem) {
    const std::string head = "0\nSECTION\n2\nBLOCKS\n";
    const std::string entities = "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    const auto block = [](const std::string& name, const std::string& body) {
        return "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n30\n0\n" + body + "0\nENDBLK\n";
    };
    const auto insert = [](const std::string& name, int columns, int rows) {
        return "0\nINSERT\n2\n" + name + "\n10\n0\n20\n0\n30\n0\n70\n" +
               std::to_string(columns) + "\n71\n" + std::to_string(rows) + "\n44\n1\n45\n1\n";
    };
    const std::string line = "0\nLINE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n";
    std::string octagon = "0\nLWPOLYLINE\n90\n8\n70\n1\n";
    for (int k = 0; k < 8; ++k) {
        octagon += "10\n" + std::to_string(std::cos(k * 0.785398) * 0.4) + "\n20\n" +
                   std::to_string(std::sin(k * 0.785398) * 0.4) + "\n";
    }
    // A 1000 x 1000 array of a block holding a line: a million instances in the model.
    write("array.dxf", head + block("L", line) + entities + insert("L", 1000, 1000) + tail);
    // A block holding a 1500 x 1500 array of an octagon, placed once: 2,250,001 placements
    // whose one copy in the model (the definition its instance shares) holds 18,000,000 points.
    write("nested.dxf", head + block("O", octagon) + block("G", insert("O", 1500, 1500)) +
                            entities + insert("G", 1, 1) + tail);
    // A line nested 17 blocks deep.
    std::string chain = head;
    for (int i = 0; i < 18; ++i) {
        chain += block("B" + std::to_string(i),
                       i < 17 ? insert("B" + std::to_string(i + 1), 1, 1) : line);
    }
    write("deep.dxf", chain + entities + insert("B0", 1, 1) + tail);
    const struct {
        const char* file;
        std::string err;
    } cases[] = {
        {"array.dxf",
         "Failed to import DXF \"array.dxf\": the drawing asks for 1,000,000 component "
         "instances, more than the 500,000 an import may place\n"},
        {"nested.dxf",
         "Failed to import DXF \"nested.dxf\": the drawing asks for 18,000,000 points of block "
         "references, more than the 16,777,216 an import may place\n"},
        {"deep.dxf",
         "Failed to import DXF \"deep.dxf\": nothing could be imported: 1 block reference was "
         "dropped (1 nested deeper than the limit of 16 levels)\n"},
    };
    for (const auto& c : cases) {
        const test::Run r = run({"import-dxf", "--in", c.file, "--out", "out"});
        EXPECT_EQ(r.code, 1) << c.file << " signal " << r.signal;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        EXPECT_FALSE(fs::exists(dir_ / "out")) << c.file;
    }
}

// A texture coordinate that is not a number in a GLB and bytes past the last triangle of a
// binary STL: the file is imported and saved, and the report says what was left out.
TEST_F(HostileImports, ABadTextureCoordinateAndTrailingBytesAreNotedAndTheRestIsSaved) {
    test::GltfBin bin;
    const std::size_t positions = bin.add(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0});
    const std::size_t uvs = bin.add(std::vector<float>{0, 0, std::nanf(""), 0, 0, 1});
    const std::string json =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1}}]}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
        R"({"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":)" + std::to_string(positions) +
        R"(,"byteLength":36},{"buffer":0,"byteOffset":)" + std::to_string(uvs) +
        R"(,"byteLength":24}],"buffers":[{"byteLength":)" + std::to_string(bin.bytes.size()) +
        "}]}";
    write("nan-uv.glb", test::glb(json, bin.bytes));
    write("trailing.stl", test::binary_stl_triangle() + "\n");
    const struct {
        const char* command;
        const char* file;
        const char* word;
        std::string note;
    } cases[] = {
        {"import-gltf", "nan-uv.glb", "glTF",
         "  1 face kept without texture coordinates: a coordinate that is not a finite number "
         "or lies beyond 1e12\n"},
        {"import-stl", "trailing.stl", "STL", "  1 byte past the last triangle was not read\n"},
    };
    for (const auto& c : cases) {
        const test::Run r = run({c.command, "--in", c.file, "--out", "out"});
        ASSERT_EQ(r.code, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.out, std::string("Wrote ") + c.word +
                             " import (.zelk + beauty) to \"out\"\n  faces=1\n" + c.note)
            << c.file;
        EXPECT_TRUE(fs::exists(dir_ / "out" / "import.zelk")) << c.file;
        fs::remove_all(dir_ / "out");
    }
}

// Outside files come in as they are written: a glTF asset that requires a material extension
// imports with a note naming it, comments after OBJ faces are passed over, and an ASCII STL
// facet of four vertices is dropped with a note; an STL vertex word that is no number or a
// vertex of more than three, an STL facet begun inside another, an STL cut inside a facet and a
// glTF asset that requires an extension nobody knows are refused naming the line or the
// extension, and an STL whose every facet is dropped names what was dropped; nothing is
// written.
TEST_F(HostileImports, OutsideFilesAreReadAsWrittenOrRefusedByName) {
    const test::SquareAsset square;
    const std::string stl_facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n";
    const struct {
        const char* command;
        const char* file;
        std::string bytes;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {"import-gltf", "unlit.glb",
         test::glb(test::square_json(square, test::passed_over_assets()[0].members),
                   square.bin.bytes),
         0,
         "Wrote glTF import (.zelk + beauty) to \"out\"\n  faces=2\n  the extension "
         "KHR_materials_unlit "
         "was not read: it changes only the materials, which the import does not read (it is on 1 "
         "of "
         "the materials)\n",
         ""},
        {"import-obj", "commented.obj",
         "v 0 0 0 # a corner\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 # a comment\nf 1 3 4# another\n",
         0, "Wrote OBJ import (.zelk + beauty) to \"out\"\n  faces=2\n", ""},
        {"import-stl", "four.stl",
         "solid s\n" + stl_facet + "vertex 1 1 0\nendloop\nendfacet\n" + stl_facet +
             "vertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n",
         0,
         "Wrote STL import (.zelk + beauty) to \"out\"\n  faces=1\n  1 facet dropped: other than "
         "three "
         "vertices (the one at line 9 has 4)\n",
         ""},
        {"import-stl", "word.stl",
         "solid s\n" + stl_facet + "vertex 2 x 5\nendloop\nendfacet\nendsolid s\n", 1, "",
         "Failed to import STL \"word.stl\": ASCII STL: line 6: the vertex's y \"x\" is not a "
         "number\n"},
        {"import-stl", "unended.stl",
         "solid s\n" + stl_facet + "vertex 1 1 0\n" + stl_facet +
             "vertex 1 1 0\nendloop\nendfacet\n",
         1, "",
         "Failed to import STL \"unended.stl\": ASCII STL: line 7: a facet begins inside the facet "
         "that begins at line 2, before its \"endfacet\"\n"},
        {"import-stl", "five.stl",
         "solid s\n" + stl_facet + "vertex 1 1 0 0 7\nendloop\nendfacet\nendsolid s\n", 1, "",
         "Failed to import STL \"five.stl\": ASCII STL: line 6: the vertex has 5 numbers, not 3\n"},
        // Every facet dropped, for its corners or its vertices: the failure names both.
        {"import-stl", "dropped.stl",
         "solid s\n" + stl_facet + "vertex 0 0 0\nendloop\nendfacet\n" + stl_facet +
             "vertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n",
         1, "",
         "Failed to import STL \"dropped.stl\": no face could be kept (1 face dropped: collapsed "
         "corners; 1 facet dropped: other than three vertices (the one at line 9 has 4))\n"},
        {"import-stl", "cut.stl", "solid s\n" + stl_facet, 1, "",
         "Failed to import STL \"cut.stl\": ASCII STL: the file ends at line 5, inside the facet "
         "that "
         "begins at line 2\n"},
        {"import-gltf", "unknown.glb",
         test::glb(test::square_json(square, test::square_members(test::required_members(
                                                 "\"EXT_unknown_geometry\""))),
                   square.bin.bytes),
         1, "",
         "Failed to import glTF \"unknown.glb\": the asset needs the extension "
         "EXT_unknown_geometry, "
         "which is not read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.bytes);
        const test::Run r = run({c.command, "--in", c.file, "--out", "out"});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(fs::exists(dir_ / "out" / "import.zelk"), c.code == 0);
        fs::remove_all(dir_ / "out");
    }
}

// The limits the README gives are the ones the importers apply.
TEST(ImportLimits, TheReadmeGivesTheCodesLimits) {
    std::ifstream in(std::string(ZELKOR_SOURCE_DIR) + "/README.md");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One line of prose may wrap anywhere: blanks and line ends read as one space.
    std::string flat;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!(blank && !flat.empty() && flat.back() == ' ')) flat += blank ? ' ' : c;
    }
    for (const std::string& said :
         {"places at most " + grouped_number(kMaxImportPlacements) + " instances",
          "at most " + grouped_number(kCadInstanceBudget) + " component instances",
          "at most " + grouped_number(kCadReferencePointBudget) + " points",
          "nesting deeper than " + std::to_string(kCadMaxBlockDepth) + " levels"}) {
        EXPECT_NE(flat.find(said), std::string::npos) << said;
    }
}

// A chain of 5000 nodes is placed whole: the mesh on its last node is reached.
TEST_F(HostileImports, DeepNodeChainsArePlacedWhole) {
    std::string chain = "[";
    for (int i = 0; i < 5000; ++i) {
        chain += i > 0 ? "," : "";
        chain += i + 1 < 5000 ? "{\"children\":[" + std::to_string(i + 1) + "]}"
                              : "{\"mesh\":0,\"translation\":[0,0,2]}";
    }
    write("chain.gltf", triangle_gltf(chain + "]", "[0]"));
    const test::Run r = run({"import-gltf", "--in", "chain.gltf", "--out", "out"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote glTF import (.zelk + beauty) to \"out\"\n  faces=1\n");
}

// Faces on corners that are not finite, lie beyond 1e12 m or collapse are dropped before
// counting; the report counts what was saved and names what was dropped.
TEST_F(HostileImports, UnusableCornersAreDroppedAndCounted) {
    write("nan.obj",
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv nan 0 0\nv 0 inf 0\nv 5e20 0 0\n"
          "v 0 0 0\nf 1 2 3\nf 1 2 4\nf 1 5 3\nf 2 6 3\nf 1 7 2\n");
    const test::Run obj = run({"import-obj", "--in", "nan.obj", "--out", "obj"});
    ASSERT_EQ(obj.code, 0) << obj.err;
    EXPECT_EQ(obj.out,
              "Wrote OBJ import (.zelk + beauty) to \"obj\"\n  faces=1\n"
              "  2 faces dropped: non-finite coordinates\n"
              "  1 face dropped: coordinates beyond 1e12 m\n"
              "  1 face dropped: collapsed corners\n");
    Document doc;
    MaterialLibrary lib;
    Mesh mesh;
    ASSERT_TRUE(read_native_model_file((dir_ / "obj/import.zelk").string(), doc, lib, mesh,
                                       nullptr, true));
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    EXPECT_EQ(mesh.count_alive_vertices(), 3u);

    // A node scaled to nothing collapses its only triangle: nothing is left to import.
    write("flat.gltf", triangle_gltf(R"([{"mesh":0,"scale":[0,0,0]}])", "[0]"));
    const test::Run flat = run({"import-gltf", "--in", "flat.gltf", "--out", "flat"});
    EXPECT_EQ(flat.code, 1);
    EXPECT_EQ(flat.err,
              "Failed to import glTF \"flat.gltf\": no face could be kept (1 face dropped: "
              "collapsed corners)\n");
    EXPECT_FALSE(fs::exists(dir_ / "flat"));
}

// The preview stays cheap on piles: 32,000 copies of one triangle (256 KB) cost the ray-caster
// one triangle, and the fan of a 20,000-corner polygon, whose every ray would test thousands
// of triangles, is imported whole with its picture skipped and a line saying so.
TEST_F(HostileImports, PreviewsOfPilesAndFansStayBounded) {
    std::string copies = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 32000; ++i) copies += "f 1 2 3\n";
    write("copies.obj", copies);
    const test::Run pile = run({"import-obj", "--in", "copies.obj", "--out", "pile"});
    EXPECT_EQ(pile.code, 0) << pile.err << " signal " << pile.signal;
    EXPECT_EQ(pile.out, "Wrote OBJ import (.zelk + beauty) to \"pile\"\n  faces=32000\n");
    EXPECT_TRUE(fs::exists(dir_ / "pile/import_beauty.bmp"));

    std::string ring;
    constexpr int kCorners = 20000;
    for (int i = 0; i < kCorners; ++i) {
        const double a = 6.283185307179586 * i / kCorners;
        ring += "v " + std::to_string(10.0 * std::cos(a)) + " " + std::to_string(10.0 * std::sin(a)) +
                " 0\n";
    }
    ring += "f";
    for (int i = 1; i <= kCorners; ++i) ring += " " + std::to_string(i);
    write("ring.obj", ring + "\n");
    const test::Run fan = run({"import-obj", "--in", "ring.obj", "--out", "fan"});
    EXPECT_EQ(fan.code, 0) << fan.err << " signal " << fan.signal;
    EXPECT_EQ(fan.err, "");
    EXPECT_EQ(fan.out.rfind("  beauty render skipped: the picture would take more than "
                            "50,000,000 ray tests (open import.zelk in the app)\n"
                            "Wrote OBJ import (.zelk) to \"fan\"\n  faces=",
                            0),
              0u)
        << fan.out;
    EXPECT_TRUE(fs::exists(dir_ / "fan/import.zelk"));
    EXPECT_FALSE(fs::exists(dir_ / "fan/import_beauty.bmp"));
}

// A drawing's preview never decides whether its model is written, and its work is counted from
// the definitions and their instances before anything is drawn: block copies that would add
// millions of triangles (3,000 copies of 2,500 closed squares; 1,700 of a closed 10,000-point
// ring, whose copies the old flattening took 6 GB for) are imported under the 4 GB bound with
// their picture skipped and a line saying why, as is a ring whose fan would take too many ray
// tests; the model keeps its one definition and every instance.
TEST_F(HostileImports, DrawingPreviewsAreCountedBeforeTheCopiesAreDrawn) {
    write("squares.dxf", test::block_copies_dxf(test::square_grid_entities(50, 50), 3000, 60.0));
    write("rings.dxf", test::block_copies_dxf(test::ring_entity(10000), 1700, 25.0));
    write("fan.dxf", test::block_copies_dxf("", 0, 1.0, test::ring_entity(20000)));
    const struct {
        const char* file;
        const char* skipped;
        const char* counts;
    } cases[] = {
        {"squares.dxf",
         "block copies would draw 14,995,000 triangles beyond the model's own 5,000, more than "
         "2,000,000",
         "  faces=7500000 guides=0 curves=0\n  blocks=1 instances=3000 definitions=1 splines=0\n"},
        {"rings.dxf",
         "block copies would draw 16,986,602 triangles beyond the model's own 9,998, more than "
         "2,000,000",
         "  faces=16996600 guides=0 curves=0\n  blocks=1 instances=1700 definitions=1 splines=0\n"},
        {"fan.dxf", "the picture would take more than 50,000,000 ray tests",
         "  faces=19998 guides=0 curves=0\n  blocks=1 instances=0 definitions=0 splines=0\n"},
    };
    for (const auto& c : cases) {
        const std::string out = std::string("out_") + c.file;
        const test::Run r = run({"import-dxf", "--in", c.file, "--out", out});
        ASSERT_EQ(r.code, 0) << c.file << " signal " << r.signal << " " << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        EXPECT_EQ(r.out.rfind("  beauty render skipped: " + std::string(c.skipped) +
                                  " (open import.zelk in the app)\nWrote DXF import (.zelk) to \"" +
                                  out + "\"\n" + c.counts,
                              0),
                  0u)
            << r.out;
        EXPECT_FALSE(fs::exists(dir_ / out / "import_beauty.bmp")) << c.file;
        Document doc;
        MaterialLibrary lib;
        Mesh mesh;
        ASSERT_TRUE(read_native_model_file((dir_ / out / "import.zelk").string(), doc, lib, mesh,
                                           nullptr, true))
            << c.file;
        EXPECT_EQ(doc.count_instances(), c.file == std::string("fan.dxf")     ? 0u
                                         : c.file == std::string("rings.dxf") ? 1700u
                                                                              : 3000u);
    }
}

// Block copies may add up to 2,000,000 triangles to a preview beyond those the model holds:
// 1,001 placements of a block of 1,000 closed squares (2,000 triangles, drawn once as the
// model's own) get their picture, 1,002 are saved without one.
TEST_F(HostileImports, BlockCopiesDrawTheirPictureUpToTheLimit) {
    const std::string block = test::square_grid_entities(40, 25);
    for (const int copies : {1001, 1002}) {
        SCOPED_TRACE(copies);
        const std::string name = "copies" + std::to_string(copies);
        write(name + ".dxf", test::block_copies_dxf(block, copies, 50.0));
        const test::Run r = run({"import-dxf", "--in", name + ".dxf", "--out", name});
        ASSERT_EQ(r.code, 0) << r.err << " signal " << r.signal;
        const bool drawn = copies == 1001;
        EXPECT_EQ(fs::exists(dir_ / name / "import_beauty.bmp"), drawn);
        EXPECT_TRUE(fs::exists(dir_ / name / "import.zelk"));
        EXPECT_EQ(r.out.find(drawn ? "Wrote DXF import (.zelk + beauty) to"
                                   : "  beauty render skipped: block copies would draw 2,002,000 "
                                     "triangles beyond the model's own 2,000, more than 2,000,000 "
                                     "(open import.zelk in the app)\nWrote DXF import (.zelk) to"),
                  0u)
            << r.out;
    }
}

// A failed import writes nothing and leaves an earlier import.zelk and picture whole.
TEST_F(HostileImports, FailedImportsLeaveEarlierFilesAlone) {
    fs::create_directories(dir_ / "out");
    write("out/import.zelk", "earlier model");
    write("out/import_beauty.bmp", "earlier picture");
    write("huge.stl",
          "solid s\nfacet normal 0 0 1\nouter loop\nvertex -3e38 -3e38 0\nvertex 3e38 -3e38 0\n"
          "vertex 0 3e38 0\nendloop\nendfacet\nendsolid s\n");
    write("cycle.gltf", triangle_gltf(R"([{"mesh":0,"children":[0]}])", "[0]"));
    const test::Run stl = run({"import-stl", "--in", "huge.stl", "--out", "out"});
    EXPECT_EQ(stl.code, 1);
    EXPECT_EQ(stl.err,
              "Failed to import STL \"huge.stl\": no face could be kept (1 face dropped: "
              "coordinates beyond 1e12 m)\n");
    const test::Run gltf = run({"import-gltf", "--in", "cycle.gltf", "--out", "out"});
    EXPECT_EQ(gltf.code, 1);
    EXPECT_EQ(test::slurp(dir_ / "out/import.zelk"), "earlier model");
    EXPECT_EQ(test::slurp(dir_ / "out/import_beauty.bmp"), "earlier picture");
}

}  // namespace
}  // namespace zelkor
