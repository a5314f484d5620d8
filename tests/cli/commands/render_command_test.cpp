// The render command run as the real binary: its refusals, the supersampled preview's two
// files, the path-traced image, the first scene's camera, and writes that fail.
#include <gtest/gtest.h>

#include "modelling_fixture.h"

namespace zelkor::test {
namespace {

// BMP size of a W x H frame: 54 header bytes and rows padded to four bytes.
std::uintmax_t render_bmp_bytes(std::uintmax_t w, std::uintmax_t h) {
    return 54 + h * ((w * 3 + 3) / 4 * 4);
}

class RenderCommand : public CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_render_command");
        save_mesh_model(dir_ / "box.zelk", box_mesh({-1, -1, 0}, {1, 1, 2}));
        save_scene_model("default_scene.zelk", default_view_camera());
        Camera aside = default_view_camera();
        aside.eye = {-9, 12, 3};
        save_scene_model("other_scene.zelk", aside);
    }
    // The box with one scene whose view is CAMERA's.
    static void save_scene_model(const std::string& name, const Camera& camera) {
        Document doc;
        MaterialLibrary materials = default_material_library();
        Mesh mesh = box_mesh({-1, -1, 0}, {1, 1, 2});
        doc.root()->mesh = mesh;
        Scene scene;
        scene.name = "View";
        scene.eye = camera.eye;
        scene.target = camera.target;
        scene.up = camera.up;
        scene.fov = camera.fov;
        doc.scenes.push_back(scene);
        ASSERT_TRUE(save_native_model((dir_ / name).string(), doc, materials, &mesh));
    }
};

TEST_F(RenderCommand, Refusals) {
    std::ofstream(dir_ / "blocker") << "a file where the folder should be";
    check({
        // render reads --input, not --in: the word is refused and the near flag named.
        {{"render", "--in", "box.zelk"}, 1, "",
         "zelkor_cli: unknown option --in for render (did you mean --input?)\n"},
        {{"render"}, 1, "", "--input required\n"},
        {{"render", "--input", "no such.zelk", "--ssaa", "2"}, 1, "",
         "Failed to load no such.zelk: " ZELKOR_NOT_OPENED "\n"},
        {{"render", "--input", "box.zelk", "--ssaa", "2", "--out", "blocker"}, 1, "",
         "Failed to write blocker: Not a directory\n"},
        {{"render", "--input", "box.zelk", "--ssaa", "2", "--out", "blocker/sub"}, 1, "",
         "Failed to write blocker/sub: Not a directory\n"},
    });
    EXPECT_FALSE(exists("zelkor_out"));
}

TEST_F(RenderCommand, SupersampledPreviewWritesBmpAndPpm) {
    check({{{"render", "--input", "box.zelk", "--ssaa", "2", "--out", "r"}, 0,
            "Wrote r/render_preview.bmp (SSAA 2 preview)\n", ""}});
    EXPECT_EQ(std::filesystem::file_size(dir_ / "r/render_preview.bmp"), render_bmp_bytes(1280, 720));
    const std::string ppm = slurp(dir_ / "r/render_preview.ppm");
    ASSERT_EQ(ppm.size(), 16u + 1280u * 720u * 3u);
    EXPECT_EQ(ppm.substr(0, 16), "P6\n1280 720\n255\n");
    // The PPM holds the BMP's pixels: BMP rows run bottom-up in blue, green, red.
    const std::string bmp = slurp(dir_ / "r/render_preview.bmp");
    for (const auto& [x, y] : {std::pair{0, 0}, {640, 360}, {1279, 719}, {100, 600}}) {
        const std::size_t p = 16 + (std::size_t(y) * 1280 + x) * 3;
        const std::size_t b = 54 + (std::size_t(719 - y) * 1280 + x) * 3;
        EXPECT_EQ(ppm[p], bmp[b + 2]) << x << "," << y;
        EXPECT_EQ(ppm[p + 1], bmp[b + 1]);
        EXPECT_EQ(ppm[p + 2], bmp[b]);
    }
}

// The first scene's eye, target, up and field of view replace the default camera's: a scene
// holding the default view renders exactly as no scene does, another view differently.
TEST_F(RenderCommand, PreviewUsesTheFirstScenesCamera) {
    for (const char* name : {"box", "default_scene", "other_scene"}) {
        const test::Run r = run({"render", "--input", std::string(name) + ".zelk", "--ssaa", "2",
                           "--out", std::string("cam_") + name});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const std::string plain = slurp(dir_ / "cam_box/render_preview.ppm");
    EXPECT_EQ(slurp(dir_ / "cam_default_scene/render_preview.ppm"), plain);
    EXPECT_NE(slurp(dir_ / "cam_other_scene/render_preview.ppm"), plain);
}

TEST_F(RenderCommand, PathTraceWritesOneBmp) {
    check({
        {{"render", "--input", "box.zelk", "--fast", "--out", "fast"}, 0,
         "Wrote fast/render.bmp (fast)\n", ""},
        // An unknown preset is refused, naming the list, and nothing is rendered.
        {{"render", "--input", "box.zelk", "--fast", "--preset", "no-such-mood", "--out", "m"}, 1,
         "", "--preset must be exterior_sun|overcast|interior_warm|dusk|night\n"},
        {{"render", "--input", "box.zelk", "--ssaa", "1", "--preset", "night", "--out", "full"}, 0,
         "Wrote full/render.bmp\n", ""},
    });
    EXPECT_EQ(std::filesystem::file_size(dir_ / "fast/render.bmp"), render_bmp_bytes(960, 540));
    EXPECT_EQ(std::filesystem::file_size(dir_ / "full/render.bmp"), render_bmp_bytes(1280, 720));
    EXPECT_FALSE(exists("fast/render_preview.ppm"));
    EXPECT_FALSE(exists("full/render_preview.bmp"));
}

}  // namespace
}  // namespace zelkor::test
