// The single-face edits and the creation commands run as the real binary:
// golden lines, refusals that write nothing, and the shapes they leave.
#include <cmath>
#include <fstream>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

// Runs the real commands in one scratch folder that the tests of this suite share. The two models
// saved before the first test are inputs only: tests read box.zelk and shapes.zelk and write under
// other names, so the tests do not depend on each other's order. A new test must keep to that,
// taking output names no other test uses and copying a model first if it wants to overwrite it.
// Table rows hold the arguments, the exit code, the exact stdout and the exact stderr.
class FaceCommands : public test::CommandFolder {
  protected:
    // GoogleTest calls this once before the suite's first test, not before each test, so a changed
    // input file would stay changed for the tests that follow.
    static void SetUpTestSuite() {
        make_folder("zelkor_face_commands");
        // The unit cube gives easy numbers: six faces with ids 0 to 5, volume 1, and face 1 as the
        // top at z = 1, which the edits below aim at.
        test::save_mesh_model(dir_ / "box.zelk", test::box_mesh({0, 0, 0}, {1, 1, 1}));
        // Two separate faces, the quad as 0 and the pentagon as 1, so the first face a command
        // adds to this model gets id 2.
        test::save_mesh_model(dir_ / "shapes.zelk", test::quad_and_pentagon());
    }
};

// Each command reads what an earlier one wrote, so a failure early in the chain makes the later
// rows fail too.
TEST_F(FaceCommands, AScriptBuildsABoxFromAnEmptyModel) {
    // The rows must stay in this order. create-rect writes s.zelk over its own input, and the push
    // then reads it. The cap is face 5 because the rectangle stays as face 0 and four walls come
    // between them. The translate names all six faces and reports 8 vertices, not 24, because a
    // corner shared by three faces moves and counts once.
    check({
        {{"new", "--out", "s.zelk"}, 0, "Created an empty model, saved to \"s.zelk\"\n", ""},
        {{"create-rect", "--in", "s.zelk", "--at", "0,0,0", "--width", "2", "--depth", "3", "--out",
          "s.zelk"},
         0,
         "Created rectangle face 0, saved to \"s.zelk\"\n",
         ""},
        {{"face-pushpull", "--in", "s.zelk", "--face", "0", "--distance", "1.5", "--out", "p.zelk"},
         0,
         "Pushed/pulled face 0 -> new cap face 5, saved to \"p.zelk\"\n",
         ""},
        {{"faces-translate", "p.zelk", "--faces", "0,1,2,3,4,5", "--delta", "0,0,1", "--out",
          "t.zelk"},
         0,
         "Translated 8 vertices (6 input faces), saved to \"t.zelk\"\n",
         ""},
    });
    const test::Loaded box = test::load_back(dir_ / "t.zelk");
    // Six faces show that the pushed rectangle stayed as the bottom: without it there would be
    // four walls and a cap, five in all.
    EXPECT_EQ(box.mesh.count_alive_faces(), 6u);
    // 2 wide by 3 deep by 1.5 high is 9, and moving the box up by 1 leaves that alone. The
    // absolute value keeps the check independent of which way the faces wind.
    EXPECT_NEAR(std::fabs(box.mesh.signed_volume()), 9.0f, 1e-4f);
}

// Covers three stages of refusal: option checks before a model is opened, the load itself, and
// checks against the loaded faces. Each row expects exit code 1, an empty stdout and one exact
// message.
TEST_F(FaceCommands, RefusedEditsWriteNothing) {
    // Some rows pin the order of the checks. With missing.zelk, a distance of 1e-7 is refused for
    // its size, while 0.1 gets as far as the failed load. Face 4294967295 still fits in 32 bits
    // and is refused against the model's six faces; 4294967296 does not fit and is refused as an
    // option value. The top is 1 wide, so 0.6 passes the half width of 0.5 and the outline would
    // turn over. The split rows use ends 1e-6 apart, an end 0.01 above the top, and a plane at x =
    // 5 that misses the box.
    const std::vector<test::Case> cases = {
        // A push of (nearly) nothing is refused before anything is read.
        {{"face-pushpull", "box.zelk", "--face", "1", "--distance", "0", "--out", "r1.zelk"},
         1,
         "",
         "face-pushpull: --distance must be more than 1e-6 away from 0 (a push/pull of nothing "
         "builds no solid)\n"},
        {{"face-pushpull", "box.zelk", "--face", "1", "--distance", "-1e-7", "--out", "r1.zelk"},
         1,
         "",
         "face-pushpull: --distance must be more than 1e-6 away from 0 (a push/pull of nothing "
         "builds no solid)\n"},
        {{"face-pushpull", "box.zelk", "--face", "4294967295", "--distance", "1", "--out",
          "r1.zelk"},
         1,
         "",
         "face-pushpull: face 4294967295 is past the model's 6 faces (ids 0 to 5); nothing was "
         "written\n"},
        {{"face-extrude", "box.zelk", "--face", "1", "--vector", "0,0,0", "--out", "r1.zelk"},
         1,
         "",
         "Error: face 1 was not extruded (invalid/dead face, <3 vertices, or vector is "
         "near-zero)\n"},
        // A distance of (nearly) nothing, refused before anything is read; each refusal of a
        // usable face gives the one cause that holds.
        {{"face-inset", "box.zelk", "--face", "1", "--distance", "0", "--out", "r1.zelk"},
         1,
         "",
         "face-inset: --distance must be more than 1e-6 away from 0 (an inset of nothing lays a "
         "copy of the face on itself)\n"},
        {{"face-offset", "box.zelk", "--face", "1", "--distance", "-0", "--out", "r1.zelk"},
         1,
         "",
         "face-offset: --distance must be more than 1e-6 away from 0 (an offset of nothing "
         "builds side faces of no area)\n"},
        {{"face-offset", "missing.zelk", "--face", "1", "--distance", "1e-7", "--out", "r1.zelk"},
         1,
         "",
         "face-offset: --distance must be more than 1e-6 away from 0 (an offset of nothing "
         "builds side faces of no area)\n"},
        {{"face-inset", "box.zelk", "--face", "1", "--distance", "0.6", "--out", "r1.zelk"},
         1,
         "",
         "face-inset: face 1 could not be inset by 0.6: the moved outline would turn over -- try "
         "a distance under half the face's narrowest width; nothing was written\n"},
        {{"face-offset", "box.zelk", "--face", "1", "--distance", "0.6", "--out", "r1.zelk"},
         1,
         "",
         "face-offset: face 1 could not be offset by 0.6: the moved outline would turn over -- "
         "try a distance under half the face's narrowest width; nothing was written\n"},
        {{"face-inset", "box.zelk", "--face", "6", "--distance", "0.1", "--out", "r1.zelk"},
         1,
         "",
         "face-inset: face 6 is past the model's 6 faces (ids 0 to 5); nothing was written\n"},
        {{"face-offset", "box.zelk", "--face", "6", "--distance", "0.1", "--out", "r1.zelk"},
         1,
         "",
         "face-offset: face 6 is past the model's 6 faces (ids 0 to 5); nothing was written\n"},
        // Outward off the box's top the ring would be a flap of no thickness over the walls.
        {{"face-offset", "box.zelk", "--face", "1", "--distance", "-0.2", "--out", "r1.zelk"},
         1,
         "",
         "face-offset: face 1 could not be offset outward: the grown outline would lie on other "
         "faces of the "
         "model (it borders other faces, or another face lies in its plane) -- offset it inward, "
         "or draw the "
         "larger outline on a face of its own\n"},
        {{"face-split-edge", "box.zelk", "--face", "1", "--a", "0.5,0,1", "--b", "0.500001,0,1",
          "--out", "r1.zelk"},
         1,
         "",
         "Error: face 1 was not split (endpoints off-plane, coincident, or face is invalid/dead)\n"},
        {{"face-split-edge", "box.zelk", "--face", "1", "--a", "0.5,0,1.01", "--b", "0.5,1,1",
          "--out", "r1.zelk"},
         1,
         "",
         "Error: face 1 was not split (endpoints off-plane, coincident, or face is invalid/dead)\n"},
        {{"face-split-plane", "box.zelk", "--face", "1", "--point", "5,0,0", "--normal", "1,0,0",
          "--out", "r1.zelk"},
         1,
         "",
         "Error: face 1 was not split (does not cross the plane, is invalid/dead, or the normal "
         "is degenerate)\n"},
        {{"face-split-plane", "box.zelk", "--face", "1", "--point", "0.5,0,0", "--normal", "0,0,0",
          "--out", "r1.zelk"},
         1,
         "",
         "--normal must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)\n"},
        {{"face-inset", "missing.zelk", "--face", "1", "--distance", "0.1", "--out", "r1.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        // The dispatcher's checks, first missing option only.
        {{"face-split-plane"}, 1, "", "face-split-plane requires --face\n"},
        {{"face-split-plane", "--face", "1", "--normal", "0,0,1"},
         1,
         "",
         "face-split-plane requires --point\n"},
        {{"face-split-edge", "--face", "1", "--a", "0,0,0", "--out", "x"},
         1,
         "",
         "face-split-edge requires --b\n"},
        {{"face-extrude", "--face", "1", "--out", "x"}, 1, "", "face-extrude requires --vector\n"},
        {{"face-pushpull", "--face", "1", "--distance", "1"}, 1, "", "face-pushpull requires --out\n"},
        {{"face-offset", "--distance", "1"}, 1, "", "face-offset requires --face\n"},
        {{"face-inset", "--face", "1", "--out", "x"}, 1, "", "face-inset requires --distance\n"},
        {{"face-pushpull", "--face", "4294967296"}, 1, "",
         "--face must be a face id (a whole number from 0)\n"},
        {{"face-pushpull", "--face", "-1"}, 1, "",
         "--face must be a face id (a whole number from 0)\n"},
    };
    check(cases);
    // The refused rows that name a zelk output share this one name, so a single check covers them.
    // A new refusal row should use it too, and no row that succeeds may.
    EXPECT_FALSE(exists("r1.zelk"));
    // The rows with this output name give no input model and are stopped by a missing option, so
    // this shows that the option checks come before any write.
    EXPECT_FALSE(exists("x"));
}

// Each row starts again from the untouched box, so the edits do not build on each other and the
// rows can be reordered. The ids in the result lines are those of the written file, which the
// checks below rely on when they load it back.
TEST_F(FaceCommands, EditsOfOneFace) {
    // Cap id 9 for the extrusion fits five untouched box faces, four sides and then the cap,
    // counted from 0 with the source face gone. An inset keeps face 1 and adds the new face after
    // the box's last id, hence 6. A negative inset distance grows the outline instead of shrinking
    // it. The plane's normal of 2,0,0 shows that a direction need not have length 1.
    check({
        // The top (face 1) pushed into the solid is erased, the box made shorter; the cap's
        // id is the one it has in the file written.
        {{"face-pushpull", "box.zelk", "--face", "1", "--distance", "-0.25", "--out", "e1.zelk"},
         0,
         "Pushed/pulled face 1 -> new cap face 1, saved to \"e1.zelk\"\n",
         ""},
        {{"face-extrude", "box.zelk", "--face", "1", "--vector", "0,0,2", "--out", "e2.zelk"},
         0,
         "Extruded face 1 into new cap face 9, saved to \"e2.zelk\"\n",
         ""},
        {{"face-inset", "box.zelk", "--face", "1", "--distance", "0.1", "--out", "e3.zelk"},
         0,
         "Inset face 1 -> new face 6, saved to \"e3.zelk\"\n",
         ""},
        {{"face-inset", "box.zelk", "--face", "1", "--distance", "-0.5", "--out", "e4.zelk"},
         0,
         "Inset face 1 -> new face 6, saved to \"e4.zelk\"\n",
         ""},
        {{"face-offset", "box.zelk", "--face", "1", "--distance", "0.2", "--out", "e5.zelk"},
         0,
         "Offset face 1 -> new face 9, saved to \"e5.zelk\"\n",
         ""},
        {{"face-split-edge", "box.zelk", "--face", "1", "--a", "0.5,0,1", "--b", "0.5,1,1",
          "--out", "e6.zelk"},
         0,
         "Split face 1 with edge, saved to \"e6.zelk\"\n",
         ""},
        {{"face-split-plane", "box.zelk", "--face", "1", "--point", "0.25,0,0", "--normal", "2,0,0",
          "--out", "e7.zelk"},
         0,
         "Split face 1 into 2 faces, saved to \"e7.zelk\"\n",
         ""},
    });
    // The pushed box is a quarter shorter: its six faces, its top at 0.75.
    const test::Loaded pushed = test::load_back(dir_ / "e1.zelk");
    // Still six, so the push left no extra strips on the walls and no old top floating above the
    // new one.
    EXPECT_EQ(pushed.mesh.count_alive_faces(), 6u);
    // The base stays 1 by 1 and the height drops from 1 to 0.75, so the volume is 0.75.
    EXPECT_NEAR(std::fabs(pushed.mesh.signed_volume()), 0.75f, 1e-5f);
    // The extrusion by 2 adds a 1 by 1 by 2 column to the unit box: 1 + 2 = 3.
    EXPECT_NEAR(std::fabs(test::load_back(dir_ / "e2.zelk").mesh.signed_volume()), 3.0f, 1e-5f);
    const test::Loaded outset = test::load_back(dir_ / "e4.zelk");
    // Face 6 is the id the command printed. A distance of -0.5 moves each side out by 0.5, so the
    // square grows from 1 to 1 + 2 * 0.5 = 2 on a side, and its area is 4.
    EXPECT_NEAR(outset.mesh.face_area(6), 4.0f, 1e-4f);
    // The split replaces one face by two, so the box goes from 6 faces to 7.
    EXPECT_EQ(test::load_back(dir_ / "e7.zelk").mesh.count_alive_faces(), 7u);
}

// Checks where the creation commands draw the line between odd but accepted shapes and degenerate
// ones. add-ngon takes collinear and coincident points, while rectangles, circles, arcs and lines
// refuse sizes that are not above 1e-4.
TEST_F(FaceCommands, CreationLinesAndRefusals) {
    // The successful rows report face 2, since shapes.zelk already holds 0 and 1. The radius of
    // 0.0001 sits exactly on the limit and is refused, so the limit itself is excluded. The curves
    // row reads c4.zelk and must come after the circle that writes it. Its length is the perimeter
    // of the 24-sided rim, 48 * sin(7.5 degrees) = 6.26526, a little under the true circle's
    // 6.28319.
    check({
        {{"add-ngon", "shapes.zelk", "--points", "0,0,5;1,0,5;1,1,5;0,1,5", "--out", "c1.zelk"},
         0,
         "Added N-gon face 2 (4 vertices), saved to \"c1.zelk\"\n",
         ""},
        // Collinear points still become a face of three new vertices.
        {{"add-ngon", "shapes.zelk", "--points", "0,0,0;1,0,0;2,0,0", "--out", "c2.zelk"},
         0,
         "Added N-gon face 2 (3 vertices), saved to \"c2.zelk\"\n",
         ""},
        // Coincident points too: every point is a vertex of its own.
        {{"add-ngon", "shapes.zelk", "--points", "0,0,0;0,0,0;0,0,0", "--out", "c6.zelk"},
         0,
         "Added N-gon face 2 (3 vertices), saved to \"c6.zelk\"\n",
         ""},
        {{"create-rect", "shapes.zelk", "--at", "0,0,0", "--width", "0.00005", "--depth", "1",
          "--out", "c3.zelk"},
         1,
         "",
         "create-rect: degenerate size (width and depth must be > 1e-4)\n"},
        {{"create-circle", "shapes.zelk", "--at", "0,0,0", "--radius", "1", "--out", "c4.zelk"},
         0,
         "Created circle face 2 (24 segments), saved to \"c4.zelk\"\n",
         ""},
        {{"create-circle", "shapes.zelk", "--at", "0,0,0", "--radius", "1", "--segments", "3",
          "--out", "c5.zelk"},
         0,
         "Created circle face 2 (3 segments), saved to \"c5.zelk\"\n",
         ""},
        // The circle keeps its rim as a closed curve, as a circle drawn in the window does.
        {{"curves", "--in", "c4.zelk"}, 0, "curves=1 slots=1\n0  alive  closed  points=24  len=6.26526\n", ""},
        {{"create-circle", "shapes.zelk", "--at", "0,0,0", "--radius", "0.0001", "--out",
          "c3.zelk"},
         1,
         "",
         "create-circle: degenerate radius (must be > 1e-4)\n"},
        {{"create-arc", "shapes.zelk", "--at", "0,0,0", "--a", "1,0,0", "--angle", "90", "--out",
          "a90.zelk"},
         0,
         "Created arc face 2, saved to \"a90.zelk\"\n",
         ""},
        {{"create-arc", "shapes.zelk", "--at", "0,0,0", "--a", "1,0,0", "--angle", "-90", "--out",
          "am90.zelk"},
         0,
         "Created arc face 2, saved to \"am90.zelk\"\n",
         ""},
        {{"create-arc", "shapes.zelk", "--at", "0,0,0", "--a", "1,0,0", "--angle", "360", "--out",
          "a360.zelk"},
         0,
         "Created arc face 2, saved to \"a360.zelk\"\n",
         ""},
        {{"create-arc", "shapes.zelk", "--at", "0,0,0", "--a", "1,0,0", "--angle", "0", "--out",
          "c3.zelk"},
         1,
         "",
         "create-arc: degenerate arc (radius and |sweep| must be > 1e-4)\n"},
        {{"create-line", "shapes.zelk", "--a", "0,0,0", "--b", "2,0,0", "--out", "l1.zelk"},
         0,
         "Created line ribbon face 2, saved to \"l1.zelk\"\n",
         ""},
        {{"create-line", "shapes.zelk", "--a", "0,0,0", "--b", "0,0,3", "--width", "0.2", "--out",
          "l2.zelk"},
         0,
         "Created line ribbon face 2, saved to \"l2.zelk\"\n",
         ""},
        {{"create-line", "shapes.zelk", "--a", "1,1,1", "--b", "1,1,1", "--out", "c3.zelk"},
         1,
         "",
         "create-line: degenerate segment (length and width must be > 1e-4)\n"},
        {{"create-rect", "--at", "0,0,0", "--width", "2", "--out", "c3.zelk"},
         1,
         "",
         "create-rect requires --depth\n"},
        {{"create-arc", "--at", "0,0,0", "--a", "1,0,0", "--out", "c3.zelk"},
         1,
         "",
         "create-arc requires --angle\n"},
        {{"create-circle", "--at", "0,0,0", "--out", "c3.zelk"},
         1,
         "",
         "create-circle requires --radius\n"},
        {{"create-line", "--b", "0,0,0"}, 1, "", "create-line requires --a\n"},
        {{"add-ngon", "--out", "c3.zelk"}, 1, "", "add-ngon requires --points\n"},
        {{"create-circle", "--segments", "2"}, 1, "", "--segments must be an integer >= 3\n"},
        {{"create-rect", "--width", "0"}, 1, "", "--width must be a positive float\n"},
    });
    // The refused rows that name an output all name this file, so one check covers them, and no
    // successful row may write to it.
    EXPECT_FALSE(exists("c3.zelk"));

    // The arc's segments follow the sweep (a quarter of 24 is 6: the centre
    // and 7 rim points); a negative sweep still winds counter-clockwise.
    const test::Loaded quarter = test::load_back(dir_ / "a90.zelk");
    EXPECT_EQ(quarter.mesh.face_vertices(2).size(), 8u);
    // A normal near +Z means that the arc winds counter-clockwise seen from above.
    EXPECT_GT(quarter.mesh.face_normal(2).normal.z, 0.9f);
    const test::Loaded back = test::load_back(dir_ / "am90.zelk");
    EXPECT_EQ(back.mesh.face_vertices(2).size(), 8u);
    // The same sign as for the positive sweep. If the rim points were simply taken in sweep order,
    // the -90 degree arc would face down and z would be near -1.
    EXPECT_GT(back.mesh.face_normal(2).normal.z, 0.9f);
    // A full turn is a plain ring of 24 rim points. Built like the quarter it would have 26: the
    // centre, and 25 rim points with the last on top of the first.
    EXPECT_EQ(test::load_back(dir_ / "a360.zelk").mesh.face_vertices(2).size(), 24u);
    // The default ribbon is 1 cm wide; a vertical one lies across Y.
    EXPECT_NEAR(test::load_back(dir_ / "l1.zelk").mesh.face_area(2), 0.02f, 1e-6f);
    const test::Loaded upright = test::load_back(dir_ / "l2.zelk");
    // Walks the corners of the ribbon drawn straight up from the origin with a width of 0.2.
    for (std::uint32_t v : upright.mesh.face_vertices(2)) {
        // An exact comparison is meant here: the ribbon has no extent along X, so not even a
        // rounding error is accepted.
        EXPECT_EQ(upright.mesh.vertices()[v].position().x, 0.0f);
        // Half of the 0.2 width lies on each side of the line, so the corners stand at y = 0.1 and
        // y = -0.1, and the absolute value accepts both.
        EXPECT_NEAR(std::fabs(upright.mesh.vertices()[v].position().y), 0.1f, 1e-6f);
    }
}

// Sweeps one face along a path, then tries a path that misses the face, a path with no length, a
// face that does not exist and missing options.
TEST_F(FaceCommands, SweepAFaceAlongAPath) {
    // The first row makes lone.zelk for the sweeps, so it must come first. Its rectangle has a
    // corner at 20,0,0, which puts the path's start at 20.5,0.5,0 in its middle. Four sides and
    // two caps make the 6 faces, and their 12 edges are the linked ones. Path points may be parted
    // by spaces or semicolons. Two equal points count as one, so that path is refused as too
    // short.
    check({
        {{"create-rect", "--in", "shapes.zelk", "--at", "20,0,0", "--width", "1", "--depth", "1",
          "--out", "lone.zelk"},
         0,
         "Created rectangle face 2, saved to \"lone.zelk\"\n",
         ""},
        // A free-standing face along an open straight path: two caps, no stretch; the
        // quad and the pentagon beside it keep their 9 open edges.
        {{"face-sweep", "lone.zelk", "--face", "2", "--path", "20.5,0.5,0 20.5,0.5,3", "--out",
          "sw1.zelk"},
         0,
         "Swept face 2 along 2 rings: faces=6 quads=4 caps=2 linked=12 naked=9 pinched=0 "
         "stretch=1 length=3, saved to \"sw1.zelk\"\n",
         ""},
        {{"face-sweep", "lone.zelk", "--face", "2", "--path", "5,5,0 5,5,3", "--out", "sw2.zelk"},
         1,
         "",
         "face-sweep: the profile and the path do not meet\n"},
        {{"face-sweep", "lone.zelk", "--face", "2", "--path", "20.5,0.5,0;20.5,0.5,0", "--out",
          "sw2.zelk"},
         1,
         "",
         "face-sweep: path needs at least 2 distinct points\n"},
        {{"face-sweep", "lone.zelk", "--face", "9", "--path", "0,0,0 0,0,1", "--out", "sw2.zelk"},
         1,
         "",
         "face-sweep: source face is invalid or already dead\n"},
        {{"face-sweep", "--path", "0,0,0 0,0,1", "--out", "sw2.zelk"},
         1,
         "",
         "face-sweep requires --face\n"},
        {{"face-sweep", "--face", "1", "--out", "sw2.zelk"}, 1, "", "face-sweep requires --path\n"},
        {{"face-sweep", "--face", "1", "--path", "0,0,0 0,0,1"},
         1,
         "",
         "face-sweep requires --out\n"},
    });
    // The failing sweeps that name an output share this name, including those refused only after
    // lone.zelk was read.
    EXPECT_FALSE(exists("sw2.zelk"));
    const test::Loaded swept = test::load_back(dir_ / "sw1.zelk");
    // The quad and the pentagon plus the six swept faces make 8. A ninth would mean that the
    // source face was left inside the solid next to the cap.
    EXPECT_EQ(swept.mesh.count_alive_faces(), 8u);
}

// A save that fails prints no result line and leaves the target as it was.
TEST_F(FaceCommands, FailedSavesReportAndKeepTheTarget) {
    // A plain file takes the place of the folder that the outputs below need, so saving to
    // blocker/x.zelk cannot work. The stream is a temporary that closes at the end of this
    // statement, so the text is on disk before any command runs.
    std::ofstream(dir_ / "blocker", std::ios::binary) << "a file where a folder should be\n";
    // Holds a command and only the start of its error line, because what follows the path is not
    // compared here.
    struct Row {
        std::vector<std::string> args;
        const char* head;
    };
    // The commands do not share one wording: the first two begin with "Failed to save:" and the
    // last two with "Failed to write". Keep the text that belongs to each command.
    const Row rows[] = {
        {{"create-rect", "box.zelk", "--at", "0,0,0", "--width", "1", "--depth", "1", "--out",
          "blocker/x.zelk"},
         "Failed to save: \"blocker/x.zelk\""},
        {{"faces-erase", "box.zelk", "--faces", "0", "--out", "blocker/x.zelk"},
         "Failed to save: \"blocker/x.zelk\""},
        {{"reverse-faces", "box.zelk", "--out", "blocker/x.zelk"},
         "Failed to write \"blocker/x.zelk\""},
        {{"clear-mesh", "box.zelk", "--out", "blocker/x.zelk"},
         "Failed to write \"blocker/x.zelk\""},
    };
    for (const Row& row : rows) {
        const test::Run r = run(row.args);
        EXPECT_EQ(r.code, 1) << test::joined(row.args);
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether stderr begins with the expected text. A mismatch gives npos, which is not 0.
        EXPECT_EQ(r.err.rfind(row.head, 0), 0u) << r.err;
        // Stdout is searched for the success phrase, not required to be empty, since a command
        // such as clear-mesh prints its counts even when it ends with an error.
        EXPECT_EQ(r.out.find("saved to"), std::string::npos) << r.out;
    }
    // The file must still hold its text, newline included: a failed save may not replace it with a
    // folder or cut it short.
    EXPECT_EQ(test::slurp(dir_ / "blocker"), "a file where a folder should be\n");
    // Writing over the input is one safe replacement: the model reads back whole.
    std::filesystem::copy_file(dir_ / "box.zelk", dir_ / "same.zelk");
    // Input and output are the same file, so the command has to finish reading before it replaces
    // it. The copy is used up here so that box.zelk stays whole for the other tests.
    check({{{"faces-erase", "same.zelk", "--faces", "0", "--out", "same.zelk"},
            0,
            "Erased 1 face (1 input face), saved to \"same.zelk\"\n",
            ""}});
    // Six faces less the erased one. A file cut short during the replacement would not load with
    // the other five.
    EXPECT_EQ(test::load_back(dir_ / "same.zelk").mesh.count_alive_faces(), 5u);
}

// With no --out, clear-mesh saves over its input; with --out, it writes there. With neither there
// is nowhere to write, and it fails.
TEST_F(FaceCommands, ClearMeshWritesBack) {
    // copy_file throws if the target already exists, so no other test in this folder may use the
    // name wipe.zelk.
    std::filesystem::copy_file(dir_ / "box.zelk", dir_ / "wipe.zelk");
    // The last row gives no model at all: the counts of an empty mesh are still printed before the
    // error, so stdout is not empty although the exit code is 1.
    check({
        {{"clear-mesh", "box.zelk", "--out", "sub/cleared.zelk"},
         0,
         "faces=0 empty=1\nWrote \"sub/cleared.zelk\"\n",
         ""},
        {{"clear-mesh", "wipe.zelk"}, 0, "faces=0 empty=1\nWrote \"wipe.zelk\"\n", ""},
        {{"clear-mesh"}, 1, "faces=0 empty=1\n", "--out required (or provide --in to overwrite)\n"},
    });
    EXPECT_EQ(test::load_back(dir_ / "wipe.zelk").mesh.count_alive_faces(), 0u);
    // Clearing must remove the vertices as well as the faces, or the saved file would carry loose
    // points.
    EXPECT_EQ(test::load_back(dir_ / "sub/cleared.zelk").mesh.count_alive_vertices(), 0u);
}

}  // namespace
}  // namespace zelkor
