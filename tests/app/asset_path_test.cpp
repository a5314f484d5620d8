// Texture paths as models name them: the absolute forms of this and other systems, and the
// file a path resolves to under an asset folder, which a relative path never leaves and which
// is always a regular file.
#include "app/document/asset_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/foundation/assets.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

TEST(TexturePath, AbsoluteFormsOfEverySystem) {
    struct Case {
        const char* path;
        bool absolute;
    };
    const Case cases[] = {
        {"/home/u/brick.png", true},
        {"//server/share/a.png", true},
        {"C:\\tex\\brick.png", true},
        {"c:/tex/brick.png", true},
        {"\\\\server\\share\\a.png", true},
        {"C:brick.png", false},
        {"C:", false},
        {"C", false},
        {"\\tex\\brick.png", false},
        {"materials/textures/brick.png", false},
        {"../brick.png", false},
        {"1:\\x.png", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(texture_path_is_absolute(c.path), c.absolute) << c.path;
}

class AssetPath : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing::make_private_temp("zelkor-assetpath");
        assets_ = (root_ / "assets").string();
        fs::create_directories(root_ / "assets" / "textures");
        write(root_ / "assets" / "textures" / "brick.png");
        write(root_ / "secret.png");
        fs::create_symlink(root_ / "secret.png", root_ / "assets" / "link.png");
        fs::create_symlink(root_ / "assets" / "textures" / "brick.png",
                           root_ / "assets" / "inner.png");
        ASSERT_EQ(::mkfifo((root_ / "assets" / "pipe.png").c_str(), 0600), 0);
        brick_ = fs::canonical(root_ / "assets" / "textures" / "brick.png").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void write(const fs::path& p) { std::ofstream(p, std::ios::binary) << "x"; }
    fs::path root_;
    std::string assets_, brick_;
};

TEST_F(AssetPath, RelativePathsResolveOnlyToRegularFilesInsideTheFolder) {
    const std::string long_name(4000, 'a');
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "../";
    struct Case {
        std::string path;
        std::string want;  // "" refused
    };
    const Case cases[] = {
        {"textures/brick.png", brick_},
        {"textures/../textures/brick.png", brick_},  // ".." that stays inside
        {"./textures//brick.png", brick_},
        {"inner.png", brick_},  // a link that stays inside
        {"../secret.png", ""},
        {"textures/../../secret.png", ""},
        {deep + "etc/passwd", ""},
        {"link.png", ""},  // a link that leads out
        {"textures", ""},  // a folder
        {"pipe.png", ""},  // a pipe would block the reader
        {"missing.png", ""},
        {long_name, ""},
        {long_name + "/brick.png", ""},
        {"C:\\tex\\brick.png", ""},  // drive and network forms name nothing here
        {"c:/textures/brick.png", ""},
        {"\\\\server\\share\\brick.png", ""},
        {"C:textures/brick.png", ""},  // relative, but no such file under the folder
        {std::string("textures/brick.png\0.jpg", 23), ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_asset_path_under(assets_, c.path), c.want) << c.path.substr(0, 80);
}

TEST_F(AssetPath, AbsolutePathsNeedARegularFileOrNothingThere) {
    const std::string secret = (root_ / "secret.png").string();
    const std::string missing = (root_ / "gone" / "brick.png").string();
    const std::string very_long = "/" + std::string(4000, 'b') + ".png";
    struct Case {
        std::string path;
        std::string want;
    };
    const Case cases[] = {
        {secret, secret},        // a file beside an imported model
        {missing, missing},      // returned as it is; reading it fails
        {very_long, very_long},  // no file can have that name
        {assets_, ""},           // a folder
        {(root_ / "assets" / "pipe.png").string(), ""},
        {"/dev/zero", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_asset_path_under(assets_, c.path), c.want) << c.path.substr(0, 80);
}

TEST_F(AssetPath, ThePathIsNeverLookedUpFromTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(root_);
    // secret.png exists from here, but not under the asset folder.
    EXPECT_EQ(resolve_asset_path_under(assets_, "secret.png"), "");
    EXPECT_EQ(resolve_asset_path_under(assets_, "assets/textures/brick.png"), "");
    // A relative asset folder is taken from the working folder, as the program's is.
    EXPECT_EQ(resolve_asset_path_under("assets", "textures/brick.png"), brick_);
    EXPECT_EQ(resolve_asset_path_under("", "textures/brick.png"), "");
    fs::current_path(before);
}

TEST(AssetPathOfTheProgram, CatalogueTexturesResolveUnderTheAssetFolder) {
    const std::string found = resolve_asset_path("materials/textures/brick_exposed.png");
    ASSERT_FALSE(found.empty()) << assets_dir();
    EXPECT_EQ(
        found,
        fs::canonical(fs::path(assets_dir()) / "materials/textures/brick_exposed.png").string());
    EXPECT_EQ(resolve_asset_path("materials/textures/no_such.png"), "");
    EXPECT_EQ(resolve_asset_path("../CMakeLists.txt"), "");
}

}  // namespace
}  // namespace zelkor
