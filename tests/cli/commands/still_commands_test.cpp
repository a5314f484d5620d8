// still and presentation run as the real binary: default and chosen sizes, the file or folder
// choice (extension compared ignoring case), supersampling, the look flags, the cameras, the
// root-mesh-only still against the whole-document presentation, the scene files and contact
// sheet, the size refusal, and writes that fail. Frames are kept small.
#include <gtest/gtest.h>

#include "generators/demo_buildings.h"
#include "modelling_fixture.h"

namespace zelkor::test {
namespace {

// BMP size of a W x H frame: 54 header bytes and rows padded to four bytes.
std::uintmax_t still_bmp_bytes(std::uintmax_t w, std::uintmax_t h) {
    return 54 + h * ((w * 3 + 3) / 4 * 4);
}

class StillCommands : public CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_still_commands");
        std::ofstream(dir_ / "blocker") << "a file where a folder should be";
        save_mesh_model(dir_ / "box.zelk", box_mesh({-1, -1, 0}, {1, 1, 2}));
        // The box at the root and a second box in a group beside it, with NSCENES scenes.
        save_grouped("grouped.zelk", 0);
        save_grouped("twelve.zelk", 12);
        // Component-free model whose root is empty but whose group holds a box.
        Document doc;
        MaterialLibrary materials = default_material_library();
        add_box(doc.mutable_node_mesh(doc.create_group(doc.root(), "G")), {0, 0, 0}, {1, 1, 1});
        ASSERT_TRUE(
            save_native_model((dir_ / "empty_root.zelk").string(), doc, materials, nullptr));
    }
    static void save_grouped(const std::string& name, int scenes) {
        Document doc;
        MaterialLibrary materials = default_material_library();
        doc.root()->mesh = box_mesh({-1, -1, 0}, {1, 1, 2});
        add_box(doc.mutable_node_mesh(doc.create_group(doc.root(), "Side")), {2, -1, 0}, {3, 1, 3});
        for (int i = 0; i < scenes; ++i) {
            Scene s;
            s.name = "S" + std::to_string(i);
            s.eye = {10.0f + float(i), -14, 8};
            s.target = {0, 0, 1};
            doc.scenes.push_back(s);
        }
        ASSERT_TRUE(save_native_model((dir_ / name).string(), doc, materials, &doc.model_mesh()));
    }
    static std::uintmax_t size_of(const std::string& name) {
        return std::filesystem::file_size(dir_ / name);
    }
};

TEST_F(StillCommands, StillWithNoFlagsRendersTheShellTownhouse) {
    const test::Run r = run({"still"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Wrote PBR beauty still (800x450) to \"zelkor_out/still_beauty.bmp\"\n"
                          "  faces=",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(size_of("zelkor_out/still_beauty.bmp"), still_bmp_bytes(800, 450));
}

TEST_F(StillCommands, StillFileSizeAndSupersampling) {
    check({
        {{"still", "--in", "box.zelk", "--out", "shot.BMP", "--size", "64X36"},
         0,
         "Wrote PBR beauty still (64x36) to \"shot.BMP\"\n  faces=6\n",
         ""},
        {{"export-bmp", "--in", "box.zelk", "--out", "shots", "--size", "64x36", "--ssaa", "1"},
         0,
         "Wrote PBR beauty still (64x36) to \"shots/still_beauty.bmp\"\n  faces=6\n",
         ""},
        {{"still", "--in", "box.zelk", "--out", "deep/er/s.bmp", "--size", "64x36", "--ssaa", "2"},
         0,
         "Wrote PBR beauty still (64x36, ssaa=2) to \"deep/er/s.bmp\"\n  faces=6\n",
         ""},
        {{"still", "--in", "box.zelk", "--out", "s3.bmp", "--size", "33x17", "--ssaa", "3"},
         0,
         "Wrote PBR beauty still (33x17, ssaa=3) to \"s3.bmp\"\n  faces=6\n",
         ""},
    });
    EXPECT_EQ(size_of("shot.BMP"), still_bmp_bytes(64, 36));
    EXPECT_EQ(size_of("shots/still_beauty.bmp"), still_bmp_bytes(64, 36));
    EXPECT_EQ(size_of("deep/er/s.bmp"), still_bmp_bytes(64, 36));
    EXPECT_EQ(size_of("s3.bmp"), still_bmp_bytes(33, 17));
    // --ssaa 1 is the plain render; 2 differs from it.
    EXPECT_EQ(slurp(dir_ / "shot.BMP"), slurp(dir_ / "shots/still_beauty.bmp"));
    EXPECT_NE(slurp(dir_ / "shot.BMP"), slurp(dir_ / "deep/er/s.bmp"));
}

// Each look flag changes the picture; --vignette-strength 0 turns the vignette on without
// darkening, and --vignette alone uses 0.35.
TEST_F(StillCommands, LookFlagsReachTheRenderer) {
    auto shot = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args{"still", "--in",   "box.zelk", "--out",
                                      name,    "--size", "48x32"};
        args.insert(args.end(), extra.begin(), extra.end());
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return slurp(dir_ / name);
    };
    const std::string plain = shot("plain.bmp", {});
    EXPECT_EQ(shot("v0.bmp", {"--vignette-strength", "0"}), plain);
    const std::string vignette = shot("v.bmp", {"--vignette"});
    EXPECT_NE(vignette, plain);
    EXPECT_EQ(shot("v35.bmp", {"--vignette-strength", "0.35"}), vignette);
    EXPECT_NE(shot("exp.bmp", {"--exposure", "2"}), plain);
    EXPECT_NE(shot("edges.bmp", {"--edges"}), plain);
}

TEST_F(StillCommands, StillDrawsTheRootMeshFromTheFirstScene) {
    // The group beside the box is not drawn: the picture equals the box alone.
    check(
        {{{"still", "--in", "grouped.zelk", "--out", "g.bmp", "--size", "48x32"},
          0,
          "Wrote PBR beauty still (48x32) to \"g.bmp\"\n  faces=6\n",
          ""},
         {{"still", "--in", "box.zelk", "--out", "b.bmp", "--size", "48x32"},
          0,
          "Wrote PBR beauty still (48x32) to \"b.bmp\"\n  faces=6\n",
          ""},
         {{"still", "--in", "twelve.zelk", "--out", "t.bmp", "--size", "48x32"},
          0,
          "Wrote PBR beauty still (48x32) to \"t.bmp\"\n  faces=6\n",
          ""},
         {{"still", "--in", "empty_root.zelk", "--out", "e.bmp"}, 1, "", "No faces to render\n"}});
    EXPECT_EQ(slurp(dir_ / "g.bmp"), slurp(dir_ / "b.bmp"));
    // twelve.zelk's first scene looks from elsewhere than the default camera.
    EXPECT_NE(slurp(dir_ / "t.bmp"), slurp(dir_ / "g.bmp"));
    EXPECT_FALSE(exists("e.bmp"));
}

TEST_F(StillCommands, PresentationOfTheTownhouse) {
    const test::Run r = run({"present", "--type", "townhouse", "--fast"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string head =
        "Presentation (townhouse) 3 scenes -> \"zelkor_out\" (400x225, fast)\n"
        "  root_faces=";
    EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" instances=3 groups=1\n  Wrote contact sheet: "
                         "zelkor_out/contact_sheet.bmp\n"),
              std::string::npos)
        << r.out;
    for (const char* name : {"scene_00.bmp", "scene_01.bmp", "scene_02.bmp"}) {
        EXPECT_EQ(size_of(std::string("zelkor_out/") + name), still_bmp_bytes(400, 225)) << name;
    }
    EXPECT_FALSE(exists("zelkor_out/scene_03.bmp"));
    // Three pictures: two columns, two rows.
    EXPECT_EQ(size_of("zelkor_out/contact_sheet.bmp"), still_bmp_bytes(800, 450));
    // The demo building is kept beside the pictures.
    EXPECT_GT(load_back(dir_ / "zelkor_out/presentation.zelk").mesh.count_alive_faces(), 0u);
}

// Without --type the demo is the villa with its pool, saved beside its pictures.
TEST_F(StillCommands, PresentationOfTheVilla) {
    const test::Run r = run({"presentation", "--size", "40x20", "--fast", "--out", "pv"});
    ASSERT_EQ(r.code, 0) << r.err;
    MaterialLibrary materials = default_material_library();
    const VillaSpec no_pool{12.0f, 16.0f, 2, 3.5f, 6.0f, false, false};
    const Document dry = BuildingGenerator::make_villa_document(no_pool, &materials);
    const Loaded saved = load_back(dir_ / "pv/presentation.zelk");
    EXPECT_GT(saved.mesh.count_alive_faces(), dry.root()->mesh.count_alive_faces());
    // The flattened world splits the notched walls round the doors into convex pieces.
    Mesh world;
    saved.doc.flatten_world(world, &saved.mesh);
    EXPECT_EQ(r.out, "Presentation (villa) " + std::to_string(saved.doc.scene_count()) +
                         " scenes -> \"pv\" (40x20)\n  root_faces=" +
                         std::to_string(saved.mesh.count_alive_faces()) +
                         " world_faces=" + std::to_string(world.count_alive_faces()) +
                         " instances=0 groups=0\n  Wrote contact sheet: pv/contact_sheet.bmp\n");
    EXPECT_TRUE(exists("pv/scene_07.bmp"));
}

TEST_F(StillCommands, PresentationOfAModel) {
    check({{{"presentation", "--in", "twelve.zelk", "--type", "house", "--out", "p12", "--size",
             "40x20", "--ssaa", "2"},
            0,
            "Presentation (twelve.zelk) 12 scenes -> \"p12\" (40x20, ssaa=2)\n"
            "  root_faces=6 world_faces=12 instances=0 groups=1\n"
            "  Wrote contact sheet: p12/contact_sheet.bmp\n",
            ""},
           // A model without scenes gets the default view; --fast with a size is no fast size.
           {{"present", "--in", "grouped.zelk", "--out", "p1", "--size", "40x20", "--fast"},
            0,
            "Presentation (grouped.zelk) 1 scenes -> \"p1\" (40x20)\n"
            "  root_faces=6 world_faces=12 instances=0 groups=1\n"
            "  Wrote contact sheet: p1/contact_sheet.bmp\n",
            ""},
           // An empty root with a group: the group is rendered.
           {{"present", "--in", "empty_root.zelk", "--out", "pe", "--size", "40x20"},
            0,
            "Presentation (empty_root.zelk) 1 scenes -> \"pe\" (40x20)\n"
            "  root_faces=0 world_faces=6 instances=0 groups=1\n"
            "  Wrote contact sheet: pe/contact_sheet.bmp\n",
            ""}});
    EXPECT_EQ(size_of("p12/scene_11.bmp"), still_bmp_bytes(40, 20));
    EXPECT_FALSE(exists("p12/scene_12.bmp"));
    EXPECT_FALSE(exists("p12/presentation.zelk"));
    // Twelve pictures: four columns by three rows.
    EXPECT_EQ(size_of("p12/contact_sheet.bmp"), still_bmp_bytes(160, 60));
    EXPECT_NE(slurp(dir_ / "p12/scene_00.bmp"), slurp(dir_ / "p12/scene_05.bmp"));
    // The whole document is drawn: the group shows beside the box.
    check({{{"present", "--in", "box.zelk", "--out", "pb", "--size", "40x20"},
            0,
            "Presentation (box.zelk) 1 scenes -> \"pb\" (40x20)\n"
            "  root_faces=6 world_faces=6 instances=0 groups=0\n"
            "  Wrote contact sheet: pb/contact_sheet.bmp\n",
            ""}});
    EXPECT_NE(slurp(dir_ / "pb/scene_00.bmp"), slurp(dir_ / "p1/scene_00.bmp"));
}

TEST_F(StillCommands, RefusalsAndFailedWrites) {
    std::filesystem::create_directories(dir_ / "held/scene_01.bmp");
    std::filesystem::create_directories(dir_ / "kept/presentation.zelk");
    check({
        {{"present", "--type", "house"}, 1, "", "--type must be villa or townhouse\n"},
        {{"still", "--size", "0x450"},
         1,
         "",
         "--size must be WxH with positive integers (e.g. 800x450)\n"},
        {{"still", "--size", "16384x16384", "--ssaa", "2"},
         1,
         "",
         "--size times --ssaa is too large to render (at most 268435456 pixels)\n"},
        {{"present", "--size", "8193x8192", "--ssaa", "2"},
         1,
         "",
         "--size times --ssaa is too large to render (at most 268435456 pixels)\n"},
        {{"still", "--in", "no such.zelk"}, 1, "",
         "Failed to load \"no such.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"present", "--in", "no such.zelk", "--out", "nf"},
         1,
         "",
         "Failed to load \"no such.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"still", "--in", "box.zelk", "--size", "8x8", "--out", "blocker/s.bmp"},
         1,
         "",
         "Failed to write \"blocker/s.bmp\": cannot create a temporary file beside 'blocker/s.bmp': Not a directory\n"},
        {{"still", "--in", "box.zelk", "--size", "8x8", "--out", "blocker"},
         1,
         "",
         "Failed to write \"blocker/still_beauty.bmp\": cannot create a temporary file beside 'blocker/still_beauty.bmp': Not a directory\n"},
        {{"present", "--in", "box.zelk", "--size", "8x8", "--out", "blocker"},
         1,
         "",
         "Failed to write blocker: Not a directory\n"},
        {{"present", "--type", "townhouse", "--size", "8x8", "--out", "blocker/p"},
         1,
         "",
         "Failed to write blocker/p: Not a directory\n"},
        // A scene picture that cannot be written stops the run before any line.
        {{"present", "--in", "twelve.zelk", "--size", "8x8", "--out", "held"},
         1,
         "",
         "Failed to write held/scene_01.bmp: 'held/scene_01.bmp' is a folder, not a regular file, so it is not replaced\n"},
        {{"present", "--type", "villa", "--size", "8x8", "--out", "kept"},
         1,
         "",
         "Failed to write kept/presentation.zelk: 'kept/presentation.zelk' is a folder, not a regular file, so it is not replaced\n"},
    });
    EXPECT_FALSE(exists("held/contact_sheet.bmp"));
    EXPECT_FALSE(exists("kept/scene_00.bmp"));
}

}  // namespace
}  // namespace zelkor::test
