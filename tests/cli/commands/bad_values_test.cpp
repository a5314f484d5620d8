// Values a script cannot use are refused with a sentence that names them, and what a
// report prints is what the written file holds: numbers in a model file that are not
// numbers, sizes past what a model can hold, drawings whose every entity lies out of reach,
// buffers outside the asset's folder, and the faces and box a report gives. Each case runs
// the real binary.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/persist/native_file.h"
#include "modelling_fixture.h"

namespace zelkor {
namespace {

class BadValues : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_bad_values");
        check({{{"new", "--out", "box.zelk"}, 0, "Created an empty model, saved to \"box.zelk\"\n",
                ""},
               {{"create-rect", "--in", "box.zelk", "--at", "0,0,0", "--width", "10", "--depth",
                 "8", "--out", "box.zelk"},
                0,
                "Created rectangle face 0, saved to \"box.zelk\"\n",
                ""},
               {{"face-pushpull", "--in", "box.zelk", "--face", "0", "--distance", "3", "--out",
                 "box.zelk"},
                0,
                "Pushed/pulled face 0 -> new cap face 5, saved to \"box.zelk\"\n",
                ""}});
    }
    static void write_text(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    static std::string read_text(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// A model line whose number is not one the writer could have written refuses the load,
// naming the entry and the text; the model is not read as zeros and saved so.
TEST_F(BadValues, ModelNumbersThatAreNotNumbersRefuseTheLoad) {
    const std::string text = read_text("box.zelk");
    const std::size_t at = text.find("VERTICES 8\n");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t first = at + std::string("VERTICES 8\n").size();
    const std::size_t end = text.find('\n', first);
    const std::string tail = ", which is not a finite decimal number.\n";
    const struct {
        std::string model;
        std::string reason;
    } cases[] = {
        {text.substr(0, at) + "VERTICES 0x8\n" + text.substr(first),
         "The file is damaged: its VERTICES line gives the count \"0x8\", which is not a whole "
         "number.\n"},
        {text.substr(0, first) + "1 nan 0 0" + text.substr(end),
         "The file is damaged: line 40, entry 1 of its VERTICES block, holds \"nan\"" + tail},
        {text.substr(0, first) + "1 1e39 0 0" + text.substr(end),
         "The file is damaged: line 40, entry 1 of its VERTICES block, holds \"1e39\"" + tail},
        {text.substr(0, first) + "1 0x10 0 0" + text.substr(end),
         "The file is damaged: line 40, entry 1 of its VERTICES block, holds \"0x10\"" + tail},
        {text.substr(0, first) + "1 1,5 0 0" + text.substr(end),
         "The file is damaged: line 40, entry 1 of its VERTICES block, holds \"1,5\"" + tail},
    };
    for (const auto& c : cases) {
        write_text("bad.zelk", c.model);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"stats", "--in", "bad.zelk"},
              std::vector<std::string>{"export-obj", "--in", "bad.zelk", "--out", "bad_out.obj"}}) {
            const test::Run r = run(args);
            EXPECT_EQ(r.code, 1) << test::joined(args) << c.reason;
            EXPECT_EQ(r.out, "") << test::joined(args);
            EXPECT_EQ(r.err, "Failed to load \"bad.zelk\": " + c.reason) << test::joined(args);
        }
        EXPECT_FALSE(exists("bad_out.obj"));
    }
}

// Sizes past what a model can hold, or that a float cannot lay out, are refused and write
// nothing.
TEST_F(BadValues, SizesPastWhatAModelHoldsAreRefused) {
    check({{{"import-image", "--image", "none.png", "--image-width", "99999999999999999999",
             "--out", "img.zelk"},
            1,
            "",
            "--image-width must be at most 1e12 metres, got '99999999999999999999'\n"},
           {{"tile-face", "--in", "box.zelk", "--face", "1", "--tile-length", "1e8", "--tile-width",
             "1e8", "--out", "tiles.zelk"},
            2,
            "",
            "tile-face: tile is too large for this face (more than 10000 times its size)\n"}});
    EXPECT_FALSE(exists("img.zelk"));
    EXPECT_FALSE(exists("tiles.zelk"));
}

// A drawing whose every entity has coordinates out of reach says so, instead of saying it
// has no lines; a circle is reported as the one face the file holds.
TEST_F(BadValues, DrawingsReportWhatTheyHold) {
    auto line_dxf = [](const char* x) {
        return std::string("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n") + x +
               "\n20\n0\n30\n0\n11\n2\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n";
    };
    write_text("far.dxf", line_dxf("1e30"));
    write_text("huge.dxf", line_dxf("1e39"));
    const std::string why = ": nothing could be imported: 1 entity has coordinates that are not "
                            "finite numbers or lie beyond 1e12 m\n";
    check({{{"import-dxf", "--in", "far.dxf", "--out", "far"}, 1, "",
            "Failed to import DXF \"far.dxf\"" + why},
           {{"import-dxf", "--in", "huge.dxf", "--out", "huge"}, 1, "",
            "Failed to import DXF \"huge.dxf\"" + why}});
    EXPECT_FALSE(exists("far/import.zelk"));

    write_text("circle.dxf",
               "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n0\nENDSEC\n0\n"
               "EOF\n");
    const test::Run r = run({"import-dxf", "--in", "circle.dxf", "--out", "circle"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("  faces=1 guides=0 curves=0\n"), std::string::npos) << r.out;
    EXPECT_EQ(test::load_back(dir_ / "circle/import.zelk").mesh.count_alive_faces(), 1u);
}

// A buffer file that exists but may not be used is named with the reason.
TEST_F(BadValues, GltfBuffersSayWhyTheyCannotBeUsed) {
    std::filesystem::create_directories(dir_ / "asset/sub");
    ASSERT_EQ(run({"export-gltf", "--in", "box.zelk", "--out", "asset/sub/m.gltf"}).code, 0);
    std::filesystem::rename(dir_ / "asset/sub/m.gltf.bin", dir_ / "m.gltf.bin");
    std::string gltf = read_text("asset/sub/m.gltf");
    const std::string uri = "\"uri\": \"m.gltf.bin\"";
    const std::size_t at = gltf.find(uri);
    ASSERT_NE(at, std::string::npos) << gltf;
    gltf.replace(at, uri.size(), "\"uri\": \"../../m.gltf.bin\"");
    write_text("asset/sub/m.gltf", gltf);
    const test::Run r = run({"import-gltf", "--in", "asset/sub/m.gltf", "--out", "g"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("lies in buffer 0, which names the file \"../../m.gltf.bin\", which does "
                         "not lie inside the asset's folder\n"),
              std::string::npos)
        << r.err;
}

// Failed writes name their cause: a folder in the way of the file, a file in the way of its
// folder.
TEST_F(BadValues, FailedWritesSayWhy) {
    std::filesystem::create_directories(dir_ / "old.obj");
    std::filesystem::create_directories(dir_ / "old.gltf");
    std::filesystem::create_directories(dir_ / "session.zelk");
    write_text("file", "a file where a folder should be");
    check({{{"export-obj", "--in", "box.zelk", "--out", "old.obj"}, 1, "",
            "Failed to export OBJ \"old.obj\"" + test::folder_in_the_way_reason("old.obj") + "\n"},
           {{"export-gltf", "--in", "box.zelk", "--out", "old.gltf"}, 1, "",
            "Failed to export glTF \"old.gltf\"" + test::folder_in_the_way_reason("old.gltf") +
                "\n"},
           {{"still", "--in", "box.zelk", "--size", "8x8", "--out", "file/s.bmp"}, 1, "",
            "Failed to write \"file/s.bmp\"" + test::no_folder_reason("file/s.bmp") + "\n"}});
    const test::Run wall = run({"gen-wall", "--out", "session.zelk"});
    EXPECT_EQ(wall.code, 1);
    EXPECT_EQ(wall.err, "Failed to write Session \"session.zelk\"" +
                            test::folder_in_the_way_reason("session.zelk") + "\n");
}

// The usage says which sign of face-offset goes inward, and a positive offset of the box's
// top does: its cap is the 9.6 x 7.6 rectangle inside the top.
TEST_F(BadValues, FaceOffsetUsageSaysWhichSignIsInward) {
    const test::Run help = run({"help", "face-offset"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("a positive distance shrinks it (inward), a negative one grows it "
                            "(outward)"),
              std::string::npos)
        << help.out;
    check({{{"face-offset", "--in", "box.zelk", "--face", "5", "--distance", "0.2", "--out",
             "inset.zelk"},
            0, "Offset face 5 -> new face 9, saved to \"inset.zelk\"\n", ""}});
    const test::Loaded inset = test::load_back(dir_ / "inset.zelk");
    EXPECT_NEAR(inset.mesh.face_area(9), 9.6f * 7.6f, 1e-3f);
}

// The box stats prints for turned instances is the box of their points, as the exports give
// it, not the box around each turned box.
TEST_F(BadValues, StatsBoxOfTurnedInstancesIsTheirPoints) {
    Document doc;
    ComponentDefinition def;
    def.id = "cube";
    def.name = "cube";
    def.mesh = test::box_mesh({0, 0, 0}, {1, 1, 1});
    doc.add_definition(std::move(def));
    const float turn = 3.14159265f / 4.0f;
    ASSERT_NE(doc.create_instance(doc.root(), "cube", "a", Mat4::rotation_z(turn), true), nullptr);
    Mat4 moved = Mat4::rotation_z(turn);
    moved.m[12] = 10.0f;
    ASSERT_NE(doc.create_instance(doc.root(), "cube", "b", moved, true), nullptr);
    ASSERT_TRUE(save_native_model((dir_ / "turned.zelk").string(), doc, default_material_library(),
                                  nullptr));
    const test::Run r = run({"stats", "--in", "turned.zelk"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t at = r.out.find("bbox=min=(");
    ASSERT_NE(at, std::string::npos) << r.out;
    float box[6] = {};
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "bbox=min=(%f,%f,%f) max=(%f,%f,%f)", &box[0],
                          &box[1], &box[2], &box[3], &box[4], &box[5]),
              6)
        << r.out;
    const float half = std::sqrt(0.5f);
    const float expected[6] = {-half, 0, 0, 10 + half, 2 * half, 1};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-4f) << i << " " << r.out;
}

}  // namespace
}  // namespace zelkor
