// The generator commands' output step: the native file, the OBJ file with and without its
// native twin, the folder with its model and preview, the preview's camera and contents, and
// every write that fails (a path below a regular file, a folder where a file should go).
#include "cli/commands/generated_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/console_text.h"
#include "core/persist/native_file.h"
#include "modelling_fixture.h"

namespace zelkor::test {
namespace {

struct Streams {
    int code = 0;
    std::string out;
    std::string err;
};

class GeneratedOutput : public CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_generated_output");
        std::ofstream(dir_ / "blocker") << "a file where a folder should be";
    }

    // A box on the ground as the root mesh; with SCENE one scene seen from CAMERA; with GROUP a
    // group holding a second box far off to the side.
    static Document box_document(bool scene, const Camera& camera = default_view_camera(),
                                 bool group = false) {
        Document doc;
        add_box(doc.root()->mesh, {-1, -1, 0}, {1, 1, 2});
        doc.root()->mesh.link_shared_edges();
        if (scene) {
            Scene s;
            s.name = "View";
            s.eye = camera.eye;
            s.target = camera.target;
            s.up = camera.up;
            s.fov = camera.fov;
            doc.scenes.push_back(s);
        }
        if (group) {
            SceneNode* node = doc.create_group(doc.root(), "Side");
            add_box(doc.mutable_node_mesh(node), {-3, -1, 0}, {-2, 1, 3});
        }
        return doc;
    }

    static Streams write(const std::filesystem::path& out, bool native, Document&& doc) {
        const MaterialLibrary materials = default_material_library();
        Streams s;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        s.code = write_generated_model(out, native, "gen_box", std::move(doc), materials);
        s.out = testing::internal::GetCapturedStdout();
        s.err = testing::internal::GetCapturedStderr();
        return s;
    }

    static std::uint64_t model_faces(const std::filesystem::path& path) {
        return load_back(path).mesh.count_alive_faces();
    }
};

std::string q(const std::filesystem::path& p) {
    return quoted_path(p);
}

// BMP size of a W x H frame: 54 header bytes and rows padded to four bytes.
std::uintmax_t bmp_bytes(std::uintmax_t w, std::uintmax_t h) {
    return 54 + h * ((w * 3 + 3) / 4 * 4);
}

TEST_F(GeneratedOutput, NativeFileByExtensionInAnyCase) {
    for (const char* name : {"m.zelk", "sub/deeper/M.ZELK", "x.Zelk"}) {
        const std::filesystem::path out = dir_ / name;
        const Streams s = write(out, false, box_document(false));
        EXPECT_EQ(s.code, 0) << name;
        EXPECT_EQ(s.out, "Wrote Session " + q(out) + "\n");
        EXPECT_EQ(s.err, "");
        EXPECT_TRUE(std::filesystem::is_regular_file(out)) << name;
        EXPECT_EQ(model_faces(out), 6u) << name;
    }
}

TEST_F(GeneratedOutput, ObjAloneOrWithItsNativeTwin) {
    const std::filesystem::path alone = dir_ / "objs/alone.obj";
    Streams s = write(alone, false, box_document(false));
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.out, "Wrote " + q(alone) + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(alone));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "objs/alone.zelk"));

    const std::filesystem::path both = dir_ / "objs/both.OBJ";
    s = write(both, true, box_document(false));
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.out, "Wrote " + q(both) + "\nWrote Session " + q(dir_ / "objs/both.zelk") + "\n");
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(model_faces(dir_ / "objs/both.zelk"), 6u);
    // The OBJ holds the root mesh's six quads.
    std::ifstream obj(both);
    std::string line;
    int faces = 0;
    while (std::getline(obj, line)) faces += line.rfind("f ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(faces, 6);
}

TEST_F(GeneratedOutput, FolderHoldsTheModelAndItsPreview) {
    for (const char* name : {"folder", "folder.zelk.d", "nested/folder"}) {
        const std::filesystem::path out = dir_ / name;
        const Streams s = write(out, true, box_document(true));
        EXPECT_EQ(s.code, 0) << name;
        EXPECT_EQ(s.out, "Wrote gen_box (.zelk + beauty) to " + q(out) + "\n");
        EXPECT_EQ(s.err, "");
        EXPECT_EQ(model_faces(out / "gen_box.zelk"), 6u);
        EXPECT_EQ(std::filesystem::file_size(out / "gen_box_beauty.bmp"), bmp_bytes(1280, 720));
    }
}

// The preview shows the root mesh alone, from the first scene or else from the default view.
TEST_F(GeneratedOutput, PreviewCameraAndContents) {
    Camera aside = default_view_camera();
    aside.eye = {-9, 12, 3};
    ASSERT_EQ(write(dir_ / "p_none", false, box_document(false)).code, 0);
    ASSERT_EQ(write(dir_ / "p_default", false, box_document(true)).code, 0);
    ASSERT_EQ(write(dir_ / "p_group", false, box_document(false, {}, true)).code, 0);
    ASSERT_EQ(write(dir_ / "p_aside", false, box_document(true, aside)).code, 0);
    const std::string none = slurp(dir_ / "p_none/gen_box_beauty.bmp");
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(slurp(dir_ / "p_default/gen_box_beauty.bmp"), none);
    EXPECT_EQ(slurp(dir_ / "p_group/gen_box_beauty.bmp"), none);
    EXPECT_NE(slurp(dir_ / "p_aside/gen_box_beauty.bmp"), none);
    // The group is kept in the native file all the same.
    EXPECT_EQ(load_back(dir_ / "p_group/gen_box.zelk").doc.count_groups(), 1u);
}

TEST_F(GeneratedOutput, FailedWritesSayWhichAndClaimNothing) {
    std::filesystem::create_directories(dir_ / "taken/gen_box_beauty.bmp");
    std::filesystem::create_directories(dir_ / "twin/t.zelk");
    const std::filesystem::path blocker = dir_ / "blocker";
    struct Failure {
        std::filesystem::path out;
        bool native;
        std::string out_text;
        std::string err_text;
    };
    const Failure failures[] = {
        {blocker / "m.zelk", false, "",
         "Failed to write Session " + q(blocker / "m.zelk") +
             test::no_folder_reason((blocker / "m.zelk").string()) + "\n"},
        {blocker / "m.obj", true, "",
         "Failed to export OBJ " + q(blocker / "m.obj") +
             test::no_folder_reason((blocker / "m.obj").string()) + "\n"},
        {blocker / "dir", false, "",
         "Failed to write " + (blocker / "dir").string() + ": Not a directory\n"},
        {blocker, false, "", "Failed to write " + blocker.string() + ": Not a directory\n"},
        {dir_ / "taken", false, "",
         "Failed to write " + (dir_ / "taken/gen_box_beauty.bmp").string() +
             test::folder_in_the_way_reason((dir_ / "taken/gen_box_beauty.bmp").string()) + "\n"},
        {dir_ / "twin/t.obj", true, "Wrote " + q(dir_ / "twin/t.obj") + "\n",
         "Failed to write Session " + q(dir_ / "twin/t.zelk") +
             test::folder_in_the_way_reason((dir_ / "twin/t.zelk").string()) + "\n"},
    };
    for (const Failure& f : failures) {
        const Streams s = write(f.out, f.native, box_document(false));
        EXPECT_EQ(s.code, 1) << f.out;
        EXPECT_EQ(s.out, f.out_text) << f.out;
        EXPECT_EQ(s.err, f.err_text) << f.out;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "taken/gen_box.zelk"));
}

}  // namespace
}  // namespace zelkor::test
