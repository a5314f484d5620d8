// Number values held to the range of what they set, run as the real binary: the sizes of a
// window or door and of its joinery, the material ids that tiles and painted faces take
// (materials of the model). A value out of range is refused naming its flag and the range,
// and nothing is written; a value in range is used as given.
#include <string>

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

}  // namespace
}  // namespace zelkor
