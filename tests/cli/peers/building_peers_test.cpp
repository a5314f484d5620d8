// The demo and generator outputs read by outside programs: the reference glTF validator takes
// the townhouse's glTF with its buffer file, assimp reads that glTF and the OBJ files of the
// townhouse demo and of gen-townhouse, and Pillow opens every picture at its size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/commands/generator_handlers.h"
#include "exchange/peers/peer_tools.h"

namespace zelkor {
namespace {

using test::PeerRun;
using test::run_peer;

class BuildingPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelkor-building-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Runs HANDLER with --out at OUT inside the folder; its exit code.
    int run(int (*handler)(const CliOptions&), const std::string& out) {
        CliOptions o;
        o.out = dir_ / out;
        o.out_given = true;
        testing::internal::CaptureStdout();
        const int code = handler(o);
        testing::internal::GetCapturedStdout();
        return code;
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// Pillow's "width height format" of a picture file.
std::string pil_size(const std::string& path) {
    const PeerRun r = run_peer({"/usr/bin/python3", "-c",
                                "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                "im.load()\nprint(im.size[0], im.size[1], im.format)",
                                path});
    return r.code == 0 ? r.out : "failed: " + r.err;
}

TEST_F(BuildingPeers, TownhouseDemoFilesAreReadByTheValidatorAssimpAndPillow) {
    ZELKOR_REQUIRE_NPM("gltf-validator");
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ASSERT_EQ(run(cmd_townhouse, "d"), 0);

    const PeerRun valid = run_peer({"node", test::peers_dir() + "/validate_gltf.mjs",
                                    file("d/townhouse.gltf")});
    ASSERT_EQ(valid.code, 0) << valid.err;
    const std::vector<JsonValue> reports = test::json_lines(valid.out, "");
    ASSERT_EQ(reports.size(), 1u) << valid.out;
    EXPECT_EQ(json_int_member(reports[0], "errors", -1), 0) << valid.out;
    EXPECT_EQ(json_int_member(reports[0], "warnings", -1), 0) << valid.out;

    // The OBJ and the glTF are Y-up copies of the same 5 x 12 x 6.6 m massing.
    const struct {
        const char* name;
        const char* min;
        const char* max;
    } files[] = {
        {"d/townhouse.obj", "(0.000000 0.000000 -12.000000)", "(5.000000 6.600000 0.000000)"},
        {"d/townhouse.gltf", "(0.000000 0.000000 -12.000000)", "(5.000000 6.600000 0.000000)"},
    };
    for (const auto& f : files) {
        const PeerRun info = run_peer({"assimp", "info", file(f.name)});
        ASSERT_EQ(info.code, 0) << f.name << info.err;
        EXPECT_NE(info.out.find(std::string("Minimum point      ") + f.min), std::string::npos)
            << f.name << info.out;
        EXPECT_NE(info.out.find(std::string("Maximum point      ") + f.max), std::string::npos)
            << f.name << info.out;
    }

    EXPECT_EQ(pil_size(file("d/townhouse_viewport.bmp")), "1280 720 BMP\n");
    EXPECT_EQ(pil_size(file("d/townhouse_beauty.bmp")), "960 540 BMP\n");
}

TEST_F(BuildingPeers, GeneratedObjAndDemoPicturesOpenOutside) {
    ZELKOR_REQUIRE_PROGRAM("assimp");
    ASSERT_EQ(run(cmd_gen_townhouse, "x.obj"), 0);
    const PeerRun info = run_peer({"assimp", "info", file("x.obj")});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("Maximum point      (5.000000 6.600000 0.000000)"),
              std::string::npos)
        << info.out;

    ASSERT_EQ(run(cmd_thinwall_demo, "tw"), 0);
    EXPECT_EQ(pil_size(file("tw/thinwall_viewport.bmp")), "960 540 BMP\n");
    ASSERT_EQ(run(cmd_openings_demo, "od"), 0);
    EXPECT_EQ(pil_size(file("od/openings_demo_viewport.bmp")), "1280 720 BMP\n");
    ASSERT_EQ(run(cmd_villa, "v"), 0);
    for (int i = 0; std::filesystem::exists(dir_ / ("v/villa_scene_" + std::to_string(i) + ".bmp"));
         ++i) {
        EXPECT_EQ(pil_size(file("v/villa_scene_" + std::to_string(i) + ".bmp")), "1024 576 BMP\n")
            << i;
    }
}

}  // namespace
}  // namespace zelkor
