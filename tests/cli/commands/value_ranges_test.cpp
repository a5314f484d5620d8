// Number values held to the range of what they set, run as the real binary: the sizes of a
// window or door and of its joinery, the material ids that tiles and painted faces take
// (materials of the model), a node's scale factor and the normal of the plane a node is
// mirrored in. A value out of range is refused naming its flag and the range, and nothing is
// written; a value in range is used as given.
#include <string>

#include "core/math/axis_scales.h"
#include "document_fixture.h"
#include "modelling_fixture.h"

namespace zelkor {
namespace {

class ValueRanges : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_value_ranges");
        // A box whose model holds no material at all.
        Document doc;
        Mesh box = test::box_mesh({0, 0, 0}, {1, 1, 1});
        doc.root()->mesh = box;
        ASSERT_TRUE(save_native_model((dir_ / "bare.zelk").string(), doc, MaterialLibrary{}, &box));
        // Groups Wall A, Inner, Wall B and Empty, instances Door 1 and Door 2.
        Document nodes = test::nodes_document();
        test::save_document(dir_ / "nodes.zelk", nodes);
        // The built-in townhouse, whose largest wall takes a window; 25 materials.
        ASSERT_EQ(
            run({"faces-translate", "--faces", "0", "--delta", "0,0,0", "--out", "house.zelk"})
                .code,
            0);
    }
};

TEST_F(ValueRanges, WindowJoineryTakesItsSizesOrRefusesThem) {
    const auto refused = [](std::vector<std::string> flags, const std::string& err) {
        std::vector<std::string> args = {"window-joinery", "--in", "house.zelk"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.insert(args.end(), {"--out", "out.zelk"});
        return test::Case{std::move(args), 1, "", err};
    };
    test::check_runs(
        dir_,
        {
            refused({"--sill", "-5"},
                    "window-joinery: --sill -5 is below the floor: the sill is the height of the "
                    "opening's foot above z = 0, 0 or more\n"),
            refused({"--door", "--sill", "-0.01"},
                    "window-joinery: --sill -0.01 is below the floor: the sill is the height of "
                    "the opening's foot above z = 0, 0 or more\n"),
            refused({"--width", "5e-05"},
                    "window-joinery: --width 5e-05 is too narrow: it must be above 0.0001 m\n"),
            refused({"--height", "0.0001"},
                    "window-joinery: --height 0.0001 is too low: it must be above 0.0001 m\n"),
            refused({"--thickness", "-3"},
                    "window-joinery: --thickness -3 is no cut depth: it must be above 0.0001 m, "
                    "or 0 (or not given) to cut through the wall\n"),
            refused({"--joinery-glass", "-3"}, "--joinery-glass must be a positive float\n"),
            refused({"--joinery-glass", "0"}, "--joinery-glass must be a positive float\n"),
            refused({"--door", "--joinery-leaf", "0"}, "--joinery-leaf must be a positive float\n"),
            refused({"--joinery-cols", "2", "--joinery-mullion", "-0.045"},
                    "--joinery-mullion must be a positive float\n"),
            refused({"--joinery-inset", "-0.02"}, "--joinery-inset must be a non-negative float\n"),
            refused({"--joinery-sill-thickness", "0"},
                    "--joinery-sill-thickness must be a positive float\n"),
            refused({"--joinery-sill-overhang", "-0.1"},
                    "--joinery-sill-overhang must be a non-negative float\n"),
        },
        "out.zelk");
    // In range, each is used as given: the sill, the glazing, a door on the floor.
    const test::Run window = run({"window-joinery", "--in", "house.zelk", "--sill", "0.5",
                                  "--joinery-glass", "0.01", "--out", "window.zelk"});
    EXPECT_EQ(window.code, 0) << window.err;
    EXPECT_NE(window.out.find(" kind=window opening=1.2x1.4 sill=0.5 "), std::string::npos)
        << window.out;
    EXPECT_TRUE(exists("window.zelk"));
    const test::Run door =
        run({"window-joinery", "--in", "house.zelk", "--door", "--sill", "0", "--joinery-inset",
             "0", "--joinery-sill-nose", "0", "--out", "door.zelk"});
    EXPECT_EQ(door.code, 0) << door.err;
    EXPECT_NE(door.out.find(" kind=door opening=0.9x2.1 sill=0 "), std::string::npos) << door.out;
}

TEST_F(ValueRanges, TileMaterialsAreMaterialsOfTheModel) {
    const std::string strict =
        "--tile-materials must be comma-separated material ids (whole numbers from 0, "
        "N0,N1,...)\n";
    const auto tiles = [](const std::string& ids) {
        return std::vector<std::string>{"tile-face", "--in",  "house.zelk", "--tile-materials",
                                        ids,         "--out", "out.zelk"};
    };
    test::check_runs(
        dir_,
        {
            {tiles("1e13"), 1, "", strict},
            {tiles("-1"), 1, "", strict},
            {tiles("0x10"), 1, "", strict},
            {tiles(""), 1, "", strict},
            {tiles("3,,5"), 1, "", strict},
            {tiles("99999"), 2, "",
             "tile-face: --tile-materials 99999 is past the model's 25 materials (ids 0 to 24); "
             "nothing was written\n"},
            {tiles("1,25"), 2, "",
             "tile-face: --tile-materials 25 is past the model's 25 materials (ids 0 to 24); "
             "nothing was written\n"},
        },
        "out.zelk");
    const test::Run laid = run(tiles("1,24"));
    EXPECT_EQ(laid.code, 0) << laid.err;
    const test::Loaded tiled = test::load_back(dir_ / "out.zelk");
    bool first = false, last = false;
    for (const Face& f : tiled.mesh.faces()) {
        first = first || (f.alive && f.material == 1);
        last = last || (f.alive && f.material == 24);
    }
    EXPECT_TRUE(first && last) << "the tiles take both materials";
}

TEST_F(ValueRanges, MaterialValuesLieFromZeroToOne) {
    const auto edit = [](const char* flag, const char* value) {
        return std::vector<std::string>{"materials", "--in", "house.zelk", "--index", "1",
                                        flag,        value,  "--out",      "out.zelk"};
    };
    test::check_runs(dir_,
                     {
                         {edit("--opacity", "999999999999"), 1, "",
                          "--opacity = 1e+12 lies outside its range of 0 to 1\n"},
                         {edit("--roughness", "999999999999"), 1, "",
                          "--roughness = 1e+12 lies outside its range of 0 to 1\n"},
                         {edit("--roughness", "-0.5"), 1, "",
                          "--roughness = -0.5 lies outside its range of 0 to 1\n"},
                         {edit("--metallic", "1.01"), 1, "",
                          "--metallic = 1.01 lies outside its range of 0 to 1\n"},
                         {edit("--albedo", "0.2,0.4,3"), 1, "",
                          "--albedo = 3 lies outside its range of 0 to 1\n"},
                     },
                     "out.zelk");
    // The ends of the range are values like any other.
    check({
        {{"materials", "--in", "house.zelk", "--index", "1", "--opacity", "0", "--out",
          "clear.zelk"},
         0,
         "opacity=0\n",
         ""},
        {{"materials", "--in", "clear.zelk", "--index", "1", "--roughness", "1", "--out",
          "clear.zelk"},
         0,
         "roughness=1\n",
         ""},
    });
    const test::Loaded clear = test::load_back(dir_ / "clear.zelk");
    EXPECT_EQ(clear.materials.get(1)->opacity, 0.0f);
    EXPECT_EQ(clear.materials.get(1)->roughness, 1.0f);
}

TEST_F(ValueRanges, PaintedMaterialsAreMaterialsOfTheModel) {
    const std::string past =
        " 999 is past the model's 25 materials (ids 0 to 24); nothing was "
        "written\n";
    test::check_runs(
        dir_,
        {
            {{"faces-paint", "house.zelk", "--faces", "1", "--mat", "999", "--out", "out.zelk"},
             1,
             "",
             "faces-paint: --mat" + past},
            {{"paint-layer", "house.zelk", "--layer", "0", "--mat", "999", "--out", "out.zelk"},
             1,
             "",
             "paint-layer: --mat" + past},
            {{"reassign-mat", "house.zelk", "--from", "0", "--to", "999", "--out", "out.zelk"},
             1,
             "",
             "reassign-mat: --to" + past},
            {{"faces-paint", "bare.zelk", "--faces", "0", "--mat", "0", "--out", "out.zelk"},
             1,
             "",
             "faces-paint: --mat 0 names no material: the model has none; nothing was written\n"},
        },
        "out.zelk");
    check({{{"faces-paint", "house.zelk", "--faces", "1", "--mat", "24", "--out", "painted.zelk"},
            0,
            "Painted 1 face (1 input face) with material 24, saved to \"painted.zelk\"\n",
            ""}});
    EXPECT_EQ(test::load_back(dir_ / "painted.zelk").mesh.faces()[1].material, 24);
}

TEST_F(ValueRanges, NodeScaleFactorsLieAboveZeroAndWithinTheBound) {
    const auto scaled = [](const char* command, const char* node, const char* flag,
                           const char* factor) {
        return std::vector<std::string>{command, "--in", "nodes.zelk", "--name",  node,
                                        flag,    factor, "--out",      "out.zelk"};
    };
    const auto outside = [](const std::string& flag, const std::string& value) {
        return flag + " = " + value + " lies outside its range, above 0 and up to 1e12\n";
    };
    // Each is refused where the flag is read, before the model is: a file that is not there
    // is never opened.
    test::check_runs(
        dir_,
        {
            {scaled("groups", "Wall A", "--scale", "0"), 1, "", outside("--scale", "0")},
            {scaled("groups", "Wall A", "--scale", "-2"), 1, "", outside("--scale", "-2")},
            {scaled("groups", "Wall A", "--scale", "-0"), 1, "", outside("--scale", "-0")},
            {scaled("groups", "Wall A", "--scale", "1e13"), 1, "", outside("--scale", "1e+13")},
            {scaled("instances", "Door 1", "--scale", "0"), 1, "", outside("--scale", "0")},
            {scaled("groups", "Wall A", "--set-scale", "0"), 1, "", outside("--set-scale", "0")},
            {scaled("groups", "Wall A", "--set-scale", "-1"), 1, "", outside("--set-scale", "-1")},
            {scaled("instances", "Door 2", "--set-scale", "2e12"), 1, "",
             outside("--set-scale", "2e+12")},
            {{"groups", "--in", "missing.zelk", "--name", "Wall A", "--set-scale", "0", "--out",
              "out.zelk"},
             1,
             "",
             outside("--set-scale", "0")},
            // What is no number keeps its own refusal.
            {scaled("groups", "Wall A", "--scale", "nan"), 1, "", "--scale must be a number\n"},
            {scaled("groups", "Wall A", "--set-scale", "inf"), 1, "",
             "--set-scale must be a number\n"},
        },
        "out.zelk");
    // In range, each factor is used as given and saved, the ends of the range included.
    check({
        {scaled("groups", "Wall A", "--scale", "2.5"), 0, "scaled=1 s=2.5 sx=2.5 sy=2.5 sz=2.5\n",
         ""},
        {scaled("instances", "Door 1", "--set-scale", "0.25"), 0,
         "scale_set=1 s=0.25 sx=0.25 sy=0.25 sz=0.25\n", ""},
        {scaled("groups", "Empty", "--set-scale", "1e12"), 0,
         "scale_set=1 s=1e+12 sx=1e+12 sy=1e+12 sz=1e+12\n", ""},
    });
    const test::Loaded saved = test::load_back(dir_ / "out.zelk");
    const SceneNode* empty = saved.doc.find_node_by_name("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(axis_scales(empty->transform).x, 1e12f);
    const SceneNode* wall = saved.doc.find_node_by_name("Wall A");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(axis_scales(wall->transform).x, 1.0f) << "each run scales the input's node";
}

TEST_F(ValueRanges, MirrorPlaneThroughAPointTakesANormalOfItsRange) {
    const auto mirrored = [](const char* normal, const char* point) {
        std::vector<std::string> args = {"mirror-node", "--in", "nodes.zelk", "--name",  "Wall A",
                                         "--normal",    normal, "--out",      "out.zelk"};
        if (point != nullptr) args.insert(args.end(), {"--point", point});
        return args;
    };
    const std::string short_normal =
        "mirror-node: with --point, --normal must be X,Y,Z of a squared length above 0.5 (a "
        "length above 0.70711)\n";
    test::check_runs(dir_,
                     {
                         {mirrored("0.5,0.5,0", "0,0,0"), 1, "", short_normal},
                         {mirrored("0.1,0,0", "0,0,1"), 1, "", short_normal},
                         {mirrored("0,0.7071,0", "0,0,1"), 1, "", short_normal},
                     },
                     "out.zelk");
    // The same normal through the node's own origin, and a longer one through the point.
    check({
        {mirrored("0.5,0.5,0", nullptr), 0,
         "mirrored=1 name=Wall A flip=1, saved to \"out.zelk\"\n", ""},
        {mirrored("0,0,0.70711", "0,0,1"), 0,
         "mirrored=1 name=Wall A flip=1, saved to \"out.zelk\"\n", ""},
    });
    const test::Loaded saved = test::load_back(dir_ / "out.zelk");
    const SceneNode* wall = saved.doc.find_node_by_name("Wall A");
    ASSERT_NE(wall, nullptr);
    EXPECT_FLOAT_EQ(wall->transform.m[14], 2.0f) << "z = 0 mirrored in the plane z = 1";
}

}  // namespace
}  // namespace zelkor
