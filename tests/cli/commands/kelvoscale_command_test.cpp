// zelkor_cli kelvoscale run as the real binary: its own option scan and the order of its
// refusals, the grips each tool accepts, typed values that beep, the grip nearest a point, the
// deformed node's box and the saved file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

const std::string kRequires =
    "kelvoscale requires --name NODE, --grip N or --grip-at X,Y,Z, --value TEXT and --out (see "
    "usage)\n";

// Nodes: Bar (a group holding a 1 x 0.1 x 0.2 m box from the origin), Post (an instance of
// "post", a 0.5 x 0.1 x 0.1 m box, placed at 3,0,0), Empty (a group without geometry) and a
// second Bar (2 m long) that no name lookup reaches.
void save_grip_model(const fs::path& path) {
    Document doc;
    MaterialLibrary materials = default_material_library();
    SceneNode* bar = doc.create_group(doc.root(), "Bar");
    test::add_box(bar->mesh, {0, 0, 0}, {1, 0.1f, 0.2f});
    bar->mesh.link_shared_edges();
    ComponentDefinition post;
    post.id = "post";
    post.name = "Post";
    test::add_box(post.mesh, {0, 0, 0}, {0.5f, 0.1f, 0.1f});
    doc.add_definition(post);
    doc.create_instance(doc.root(), "post", "Post", Mat4::translation({3, 0, 0}), true);
    doc.create_group(doc.root(), "Empty");
    SceneNode* twin = doc.create_group(doc.root(), "Bar");
    test::add_box(twin->mesh, {0, 5, 0}, {2, 5.1f, 0.2f});
    if (!save_native_model(path.string(), doc, materials, &doc.model_mesh())) {
        throw std::runtime_error("fixture save");
    }
}

class KelvoScaleCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_kelvoscale_command_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        save_grip_model(dir_ / "model.zelk");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // "refused.zelk" is the output every refused case names: none may write it.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    static std::vector<std::string> on(std::vector<std::string> rest) {
        std::vector<std::string> a{"kelvoscale", "--in", "model.zelk"};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    static fs::path dir_;
};
fs::path KelvoScaleCommand::dir_;

TEST_F(KelvoScaleCommand, OptionsAreCheckedInTheirOrder) {
    const std::string out = "refused.zelk";
    check({
        {{"kelvoscale"}, 1, "", kRequires},
        {on({"--grip", "7", "--value", "2", "--out", out}), 1, "", kRequires},
        {on({"--name", "Bar", "--value", "2", "--out", out}), 1, "", kRequires},
        {on({"--name", "Bar", "--grip", "7", "--out", out}), 1, "", kRequires},
        {on({"--name", "Bar", "--grip", "7", "--value", "2"}), 1, "", kRequires},
        // A grip of -1 is no grip; one that is not a whole number is never grip 0.
        {on({"--name", "Bar", "--grip", "-1", "--value", "2", "--out", out}), 1, "", kRequires},
        {on({"--name", "Bar", "--grip", "x", "--value", "2", "--out", out}), 1, "", kRequires},
        {on({"--name", "Bar", "--grip", "7.5", "--value", "2", "--out", out}), 1, "", kRequires},
        {on({"--name", "Bar", "--grip", "", "--value", "2", "--out", out}), 1, "", kRequires},
        {on({"--name", "Bar", "--grip", "7", "--value", "2", "--out", out, "--scale"}), 1, "",
         "kelvoscale: unknown or incomplete option --scale\n"},
        {on({"--name", "Bar", "--grip", "7", "--out", out, "--value"}), 1, "",
         "kelvoscale: unknown or incomplete option --value\n"},
        {on({"--name", "Bar", "--grip", "7", "--value", "2", "--out", out, "--tool", "Scale"}), 1,
         "", "kelvoscale: --tool must be scale, taper, shear or stretch\n"},
        {on({"--name", "Bar", "--grip", "7", "--value", "2", "--out", out, "--lead", "w"}), 1, "",
         "kelvoscale: --lead must be x, y or z\n"},
        {{"kelvoscale", "--in", "missing.zelk", "--name", "Bar", "--grip", "7", "--value", "2",
          "--out", out},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {on({"--name", "Nowhere", "--grip", "7", "--value", "2", "--out", out}), 1, "",
         "No node named Nowhere\n"},
        {on({"--name", "Empty", "--grip", "7", "--value", "2", "--out", out}), 1, "",
         "kelvoscale: Empty has no geometry to deform\n"},
        {on({"--name", "Bar", "--grip-at", "nan,0,0", "--value", "2", "--out", out}), 1, "",
         "kelvoscale: --grip-at needs X,Y,Z in metres\n"},
        {on({"--name", "Bar", "--grip-at", "1,0", "--value", "2", "--out", out}), 1, "",
         "kelvoscale: --grip-at needs X,Y,Z in metres\n"},
    });
}

TEST_F(KelvoScaleCommand, EachToolTakesOnlyItsGripsAndValuesThatBeepAreRefused) {
    const std::string out = "refused.zelk";
    auto unusable = [](const std::string& grip, const std::string& mode) {
        return "kelvoscale: grip " + grip + " cannot be used by " + mode +
               " (a click on it ends the tool)\n";
    };
    auto beep = [](const std::string& value) {
        return "kelvoscale: beep, the value \"" + value + "\" is not applied\n";
    };
    check({
        {on({"--name", "Bar", "--tool", "taper", "--grip", "20", "--value", "2", "--out", out}), 1,
         "", unusable("20", "Box Tapering")},
        {on({"--name", "Bar", "--tool", "shear", "--grip", "7", "--value", "30", "--out", out}), 1,
         "", unusable("7", "Box Planar Shearing")},
        {on({"--name", "Bar", "--tool", "stretch", "--grip", "7", "--value", "2", "--out", out}), 1,
         "", unusable("7", "Box Stretching")},
        {on({"--name", "Bar", "--grip", "26", "--value", "2", "--out", out}), 1, "",
         unusable("26", "Box Scaling")},
        {on({"--name", "Bar", "--grip", "1000", "--value", "2", "--out", out}), 1, "",
         unusable("1000", "Box Scaling")},
        {on({"--name", "Bar", "--grip", "7", "--value", "2,5", "--out", out}), 1, "", beep("2,5")},
        {on({"--name", "Bar", "--grip", "7", "--value", "50%", "--out", out}), 1, "", beep("50%")},
        {on({"--name", "Bar", "--grip", "7", "--value", "2mm", "--out", out}), 1, "", beep("2mm")},
        {on({"--name", "Bar", "--grip", "7", "--value", "", "--out", out}), 1, "", beep("")},
        {on({"--name", "Bar", "--grip", "7", "--value", "nan", "--out", out}), 1, "", beep("nan")},
        {on({"--name", "Bar", "--grip", "7", "--value", std::string(40, '9'), "--out", out}), 1, "",
         beep(std::string(40, '9'))},
        {on({"--name", "Bar", "--tool", "shear", "--grip", "9", "--value", "90", "--out", out}), 1,
         "", beep("90")},
        // A factor of 1 moves nothing: exit 2, nothing written.
        {on({"--name", "Bar", "--grip", "7", "--value", "1", "--out", out}), 2, "",
         "kelvoscale: nothing moved (the value is the identity)\n"},
        {on({"--name", "Bar", "--grip", "7", "--value", "1;2", "--out", out}), 2, "",
         "kelvoscale: nothing moved (the value is the identity)\n"},
    });
}

TEST_F(KelvoScaleCommand, TheNodesBoxIsDeformedInItsOwnAxesAndSaved) {
    auto done = [](const std::string& head, const std::string& box, const std::string& file) {
        return head + "\n  local box mm: " + box + "\n  saved to \"" + file + "\"\n";
    };
    check({
        // The first Bar in depth-first order, doubled about the opposite corner or its centre.
        {on({"--name", "Bar", "--grip", "7", "--value", "2", "--out", "corner.zelk"}), 0,
         done("kelvoscale: Box Scaling Bar, grip 7 [Red Green Blue], value 2",
              "min 0.000,0.000,0.000  max 2000.000,200.000,400.000", "corner.zelk"),
         ""},
        {on({"--name", "Bar", "--grip", "7", "--value", "2", "--ctrl", "--out", "centre.zelk"}), 0,
         done("kelvoscale: Box Scaling Bar, grip 7 [o-> Red Green Blue], value 2",
              "min -500.000,-50.000,-100.000  max 1500.000,150.000,300.000", "centre.zelk"),
         ""},
        // Only the first number counts unless shift gives one factor per axis.
        {on({"--name", "Bar", "--grip", "7", "--value", "2;3;0.5", "--shift", "--out",
             "axes.zelk"}),
         0,
         done("kelvoscale: Box Scaling Bar, grip 7 [Red Green Blue], value 2;3;0.5",
              "min 0.000,0.000,0.000  max 2000.000,300.000,100.000", "axes.zelk"),
         ""},
        {on({"--name", "Bar", "--grip", "7", "--value", "2;3;0.5", "--out", "first.zelk"}), 0,
         done("kelvoscale: Box Scaling Bar, grip 7 [Red Green Blue], value 2;3;0.5",
              "min 0.000,0.000,0.000  max 2000.000,200.000,400.000", "first.zelk"),
         ""},
        {on({"--name", "Bar", "--tool", "stretch", "--grip", "20", "--value", "2", "--out",
             "stretch.zelk"}),
         0,
         done("kelvoscale: Box Stretching Bar, grip 20 [Red], value 2",
              "min -1000.000,0.000,0.000  max 1000.000,100.000,200.000", "stretch.zelk"),
         ""},
        {on({"--name", "Bar", "--tool", "planar-shear", "--grip", "9", "--value", "45", "--out",
             "shear.zelk"}),
         0,
         done("kelvoscale: Box Planar Shearing Bar, grip 9 [Angle, Slope], value 45",
              "min 0.000,0.000,0.000  max 1000.000,300.000,200.000", "shear.zelk"),
         ""},
        // A component is deformed in its own axes, wherever it stands.
        {on({"--name", "Post", "--grip", "7", "--value", "2", "--out", "post.zelk"}), 0,
         done("kelvoscale: Box Scaling Post, grip 7 [Red Green Blue], value 2",
              "min 0.000,0.000,0.000  max 1000.000,200.000,200.000", "post.zelk"),
         ""},
    });
}

TEST_F(KelvoScaleCommand, AGripPointPicksTheNearestGripTheLowerOfEquals) {
    struct Row {
        const char* at;
        const char* grip;
    };
    // The far top corner is grip 7, the top face centre 25; a point halfway between corner 0
    // and the middle of the edge along x is as near to both and takes the corner.
    for (const Row& row : {Row{"1,0.1,0.2", "7"}, Row{"0.5,0.05,0.2", "25"}, Row{"0.25,0,0", "0"},
                           Row{"9,9,9", "7"}}) {
        const test::Run r =
            test::run_cli_in(dir_, on({"--name", "Bar", "--grip-at", row.at, "--grip", "3",
                                       "--value", "2", "--out", "at.zelk"}));
        EXPECT_EQ(r.code, 0) << row.at << r.err;
        EXPECT_EQ(
            r.out.rfind(std::string("kelvoscale: Box Scaling Bar, grip ") + row.grip + " [", 0), 0u)
            << row.at << "\n"
            << r.out;
    }
}

}  // namespace
}  // namespace zelkor
