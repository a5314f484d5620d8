// Edits that their input leaves undefined, run as the real binary: an axis, a plane's normal
// or a direction that names none (zero, too short for the edits to take, too long to
// normalise), a scale factor of 0 that presses faces flat, and a deform frame whose typed
// up lies along its axis. Each is refused naming its flag and writes nothing; the same
// edits with a usable value are made and saved.
#include <string>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

const std::string kNotDirection =
    " must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)\n";

class UndefinedEdits : public test::CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_undefined_edits");
        // The unit box: bottom 0, top 1, front (y = 0) 2, back 3, left (x = 0) 4, right 5.
        test::save_mesh_model(dir_ / "box.zelk", test::box_mesh({0, 0, 0}, {1, 1, 1}));
        ASSERT_EQ(run({"place-door", "--width", "0.9", "--height", "2.1", "--at", "0,0,0",
                       "--normal", "0,-1,0", "--in", "box.zelk", "--out", "door.zelk"})
                      .code,
                  0);
    }
};

TEST_F(UndefinedEdits, EveryCommandRefusesADirectionThatNamesNone) {
    const auto refused = [](std::vector<std::string> args, const std::string& flag) {
        return test::Case{std::move(args), 1, "", flag + kNotDirection};
    };
    test::check_runs(
        dir_,
        {
            refused({"faces-rotate", "box.zelk", "--faces", "0,1", "--pivot", "0,0,0", "--axis",
                     "0,0,0", "--angle", "90", "--out", "out.zelk"},
                    "--axis"),
            // Shorter than the 1e-6 under which the turn would take no axis at all.
            refused({"faces-rotate", "box.zelk", "--faces", "0", "--pivot", "0,0,0", "--axis",
                     "0,0,5e-7", "--angle", "90", "--out", "out.zelk"},
                    "--axis"),
            refused({"faces-flatten", "box.zelk", "--faces", "2", "--point", "0,0,0", "--normal",
                     "0,0,0", "--out", "out.zelk"},
                    "--normal"),
            // Its squared length overflows a float, and normalising it gives zero.
            refused({"faces-flatten", "box.zelk", "--faces", "2", "--point", "0,0,0", "--normal",
                     "0,0,1e19", "--out", "out.zelk"},
                    "--normal"),
            refused({"faces-mirror", "box.zelk", "--faces", "0", "--point", "0,0,0", "--normal",
                     "0,0,0", "--out", "out.zelk"},
                    "--normal"),
            refused({"deform", "--in", "box.zelk", "--kind", "bend", "--amount", "1",
                     "--deform-axis", "0,0,0", "--out", "out.zelk"},
                    "--deform-axis"),
            refused({"deform", "--in", "box.zelk", "--kind", "shear", "--amount", "1", "--up",
                     "0,0,0", "--out", "out.zelk"},
                    "--up"),
            refused({"move-to-plane", "--in", "box.zelk", "--point", "0,0,0", "--normal", "0,0,0",
                     "--out", "out.zelk"},
                    "--normal"),
            refused({"mesh-split-plane", "box.zelk", "--point", "0,0,0.5", "--normal", "0,0,0",
                     "--out", "out.zelk"},
                    "--normal"),
            refused({"mesh-slice", "box.zelk", "--point", "0,0,0.5", "--normal", "0,0,0", "--keep",
                     "pos", "--out", "out.zelk"},
                    "--normal"),
            refused({"mesh-slice-cap", "box.zelk", "--point", "0,0,0.5", "--normal", "0,0,1",
                     "--outward", "0,0,0", "--out", "out.zelk"},
                    "--outward"),
            refused({"face-split-plane", "box.zelk", "--face", "1", "--point", "0.5,0,0.5",
                     "--normal", "0,0,0", "--out", "out.zelk"},
                    "--normal"),
            refused({"place-window", "--width", "1", "--height", "1", "--at", "0,0,1", "--normal",
                     "0,0,0", "--in", "box.zelk", "--out", "out.zelk"},
                    "--normal"),
            refused({"mirror-node", "door.zelk", "--name", "door_go_2canh_90", "--normal", "0,0,0",
                     "--out", "out.zelk"},
                    "--normal"),
            refused({"dim-auto", "box.zelk", "--axis", "0,0,0", "--out", "out.zelk"}, "--axis"),
            refused({"faces-facing", "box.zelk", "--dir", "0,0,0"}, "--dir"),
        },
        "out.zelk");
}

TEST_F(UndefinedEdits, AUsableDirectionOfAnyLengthIsTaken) {
    check({
        {{"faces-rotate", "box.zelk", "--faces", "5", "--pivot", "0,0,1", "--axis", "0,0,1e-6",
          "--angle", "90", "--out", "turned.zelk"},
         0,
         "Rotated 4 vertices (1 input face), saved to \"turned.zelk\"\n",
         ""},
        {{"faces-flatten", "box.zelk", "--faces", "2", "--point", "0,0.5,0", "--normal", "0,1e18,0",
          "--out", "flat.zelk"},
         0,
         "Flattened 4 vertices, saved to \"flat.zelk\"\n",
         ""},
    });
}

TEST_F(UndefinedEdits, AZeroScaleFactorThatFlattensFacesIsRefused) {
    const std::string all = "0,1,2,3,4,5";
    const std::string tail =
        " to no area (a factor of 0 presses the faces onto the pivot along its axis); nothing "
        "was written\n";
    test::check_runs(
        dir_,
        {
            {{"faces-scale", "box.zelk", "--faces", all, "--pivot", "0,0,0", "--scale", "0,0,0",
              "--out", "out.zelk"},
             1,
             "",
             "faces-scale: --scale 0,0,0 flattens face 0 and 5 others" + tail},
            // The four sides lose their height; the bottom and the top keep their area.
            {{"faces-scale", "box.zelk", "--faces", all, "--pivot", "0,0,0", "--scale", "2,2,0",
              "--out", "out.zelk"},
             1,
             "",
             "faces-scale: --scale 2,2,0 flattens face 2 and 3 others" + tail},
            // Only the top's corners move: the top has no width left, the sides lean.
            {{"faces-scale", "box.zelk", "--faces", "1", "--pivot", "0,0,0", "--scale", "0,1,1",
              "--out", "out.zelk"},
             1,
             "",
             "faces-scale: --scale 0,1,1 flattens face 1" + tail},
        },
        "out.zelk");
    // A factor of 0 along the normal of faces already flat on the pivot changes no area.
    check({{{"faces-scale", "box.zelk", "--faces", "0", "--pivot", "0,0,0", "--scale", "3,3,0",
             "--out", "floor.zelk"},
            0,
            "Scaled 3 vertices (1 input face), saved to \"floor.zelk\"\n",
            ""}});
    EXPECT_NEAR(test::load_back(dir_ / "floor.zelk").mesh.face_area(0), 9.0f, 1e-5f);
}

TEST_F(UndefinedEdits, ADeformFrameThatCannotBeBuiltIsRefused) {
    test::check_runs(
        dir_,
        {
            {{"deform", "--in", "box.zelk", "--kind", "bend", "--amount", "1", "--deform-axis",
              "0,0,1", "--up", "0,0,-2", "--out", "out.zelk"},
             1,
             "",
             "deform: --up 0,0,-2 lies along the axis 0,0,1, so it names no up for the frame; "
             "give an --up across the axis; nothing was written\n"},
            {{"deform", "--in", "box.zelk", "--kind", "bend", "--amount", "1", "--extent", "0",
              "--out", "out.zelk"},
             1,
             "",
             "--extent must be a positive float\n"},
            {{"deform", "--in", "box.zelk", "--kind", "bend", "--amount", "1", "--extent", "1e-10",
              "--out", "out.zelk"},
             1,
             "",
             "deform: no frame can be built from extent=1e-10 origin=0,0.5,0.5 axis=1,0,0 "
             "(--extent must be above 1e-9 m); nothing was written\n"},
        },
        "out.zelk");
    const test::Run across =
        run({"deform", "--in", "box.zelk", "--kind", "shear", "--amount", "0.5", "--deform-axis",
             "0,0,1", "--up", "1,0,0", "--out", "sheared.zelk"});
    EXPECT_EQ(across.code, 0) << across.err;
    EXPECT_TRUE(exists("sheared.zelk"));
}

}  // namespace
}  // namespace zelkor
