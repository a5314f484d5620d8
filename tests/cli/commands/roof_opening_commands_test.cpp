// The roof, opening, facade-screen and railing commands on the built-in townhouse and on small
// saved models: their report lines, the plan and flag refusals before anything is loaded, the
// choice of wall face, and that a refusal leaves nothing on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generator_fixture.h"

namespace zelkor::test {
namespace {

// The two models are written once for the suite and read by the tests, which also write their
// results into the same folder. Output names therefore matter: a refusal is proved by its file
// being absent, so a name such as "x.zelk", "no.zelk" or "np.zelk" must not be used for a save
// that succeeds.
class RoofsAndOpenings : public BuildingCommands {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_roofs_openings");
        // The box is a wall 4 m long, 0.2 m thick and 3 m high with six faces, ids 0 to 5. Its
        // volume of 2.4 cubic metres, the "faces=6->" figures and the face ids in the cases below
        // all depend on these sizes.
        save_mesh_model(dir_ / "box.zelk", box_mesh({0, 0, 0}, {4, 0.2f, 3}));
        Mesh roof_only;  // one sloped quad: no face counts as a wall
        for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{4, 3, 2}, Vec3{0, 3, 2}}) {
            roof_only.add_vertex(p);
        }
        // The quad climbs 2 m over a 3 m run, about 34 degrees from level. It is neither level nor
        // upright, and it is the model that makes window-joinery and facade-screen run out of
        // faces to choose from.
        roof_only.add_quad(0, 1, 2, 3);
        save_mesh_model(dir_ / "roof_only.zelk", roof_only);
    }
};

TEST_F(RoofsAndOpenings, PlanAndFlagRefusalsComeBeforeTheLoad) {
    // "missing.zelk" cannot be opened, so a case that prints a plan message instead of a load
    // failure shows that the plan was judged first. The last case is the control: its plan is
    // good, so the same missing model is now what gets reported. Two readable points and one point
    // draw different messages, and railing refuses a bad --roof-slab although it builds no roof.
    check({
        {{"pitched-roof", "--roof-plan", "0,0 4,0", "--in", "missing.zelk"}, 1, "",
         "--roof-plan needs at least three points\n"},
        {{"skeleton-roof", "--roof-plan", "0,0 4,0 4,y", "--in", "missing.zelk"}, 1, "",
         "--roof-plan must be 3+ space-separated X,Y pairs (could not read \"4,y\")\n"},
        {{"flat-roof", "--roof-plan", "0,0", "--in", "missing.zelk"}, 1, "",
         "--roof-plan must be 3+ space-separated X,Y pairs\n"},
        {{"flat-roof", "--roof-slab", "thick"}, 1, "", "--roof-slab must be a float\n"},
        {{"railing", "--roof-slab", "thick"}, 1, "", "--roof-slab must be a float\n"},
        {{"flat-roof", "--roof-plan", "0,0 4,0 4,4", "--in", "missing.zelk"}, 1, "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
}

TEST_F(RoofsAndOpenings, RoofsReportTheirFiguresAndSaveOnlyWithOut) {
    // With no --in the command works on the built-in townhouse, and with no --out it must report
    // without claiming a save.
    const test::Run flat = run({"flat-roof"});
    ASSERT_EQ(flat.code, 0) << flat.err;
    // Finding the text backwards from position 0 and getting 0 is a starts-with test. It fixes the
    // footprint at 60 and leaves the roofed area, which the overhang can change, open.
    EXPECT_EQ(flat.out.rfind("flat-roof footprint=60 roofed=", 0), 0u) << flat.out;
    EXPECT_EQ(flat.out.find(", saved to "), std::string::npos);
    EXPECT_NE(flat.out.find(" solids=2 "), std::string::npos) << flat.out;

    // Overhang and fascia are set to zero so that the figures can be worked out by hand: a 6 x 4
    // plan covers 24, the roof covers the same 24, and its four sides give four facets.
    const test::Run saved = run({"skeleton-roof", "--roof-plan", "0,0 6,0 6,4 0,4", "--roof-overhang",
                           "0", "--roof-fascia", "0", "--in", "box.zelk",
                           "--out", "roofed.zelk"});
    ASSERT_EQ(saved.code, 0) << saved.err;
    EXPECT_EQ(saved.out.rfind("skeleton-roof footprint=24 roofed=24 facets=4 ", 0), 0u)
        << saved.out;
    EXPECT_NE(saved.out.find(" faces=6->"), std::string::npos) << saved.out;
    // The suffix is 25 characters long: 11 for the words up to the quote, 13 for the quoted name
    // and 1 for the newline. Renaming the output means changing this number too.
    EXPECT_EQ(saved.out.substr(saved.out.size() - 25), ", saved to \"roofed.zelk\"\n");
    const Loaded back = load_back(dir_ / "roofed.zelk");
    // The box alone has six faces, so more than six in the file read back means that the roof was
    // saved and not just reported.
    EXPECT_GT(back.mesh.count_alive_faces(), 6u);

    // 90 reads as a number, so it passes the flag check and is turned down by the roof command
    // itself. That is why the exit code is 2 here and 1 for the unreadable flags above.
    check({{{"pitched-roof", "--roof-pitch", "90", "--out", "never.zelk"}, 2, "",
            "pitched-roof: pitch must be between 0 and 85 degrees\n"}});
    EXPECT_FALSE(exists("never.zelk"));
}

// The plan is a regular polygon of radius 10 around the origin, so the expected facet count and
// apex follow from n alone. The refusal at the end uses a plan whose side from (10,10) to (3,-4)
// cuts the first side at (5,0).
TEST_F(RoofsAndOpenings, RoundTowersGetAHippedRoofRisingToTheirCentre) {
    // Every corner of a round plan reaches the centre at nearly one moment.
    for (const int n : {200, 2000}) {
        SCOPED_TRACE(n);
        std::string plan;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / n;
            char point[64];
            // Nine significant digits are enough to carry a float through text unchanged. Points
            // near an axis come out in exponent form, for example about 6e-16 for the cosine of a
            // quarter turn, so the plan reader has to accept that form as well. The separating
            // space is left out before the first point.
            std::snprintf(point, sizeof point, "%s%.9g,%.9g", i ? " " : "",
                          static_cast<float>(10.0 * std::cos(a)),
                          static_cast<float>(10.0 * std::sin(a)));
            plan += point;
        }
        const test::Run roof = run({"skeleton-roof", "--roof-plan", plan, "--in", "box.zelk"});
        ASSERT_EQ(roof.code, 0) << roof.err;
        EXPECT_EQ(roof.err, "");
        // One facet for each side of the plan is expected, even with 2000 sides meeting at almost
        // the same point.
        EXPECT_NE(roof.out.find(" facets=" + std::to_string(n) + " "), std::string::npos)
            << roof.out;
        // The eaves reach 0.6 beyond the plan, so the top stands that much further in.
        const std::size_t at = roof.out.find(" apex_inset=");
        // This has to stop the test, because the next line uses the position as an offset into the
        // text.
        ASSERT_NE(at, std::string::npos) << roof.out;
        // The 12 skips " apex_inset=" itself, and strtod then stops at the first character that is
        // not part of the number.
        const double apex = std::strtod(roof.out.c_str() + at + 12, nullptr);
        // The centre lies 10 * cos(pi / n) from the middle of a side, not 10. For n = 200 that is
        // 9.99877, so 10.59877 is expected. Using the radius would give 10.6, which is 0.0012 off
        // and outside the tolerance of 0.001.
        EXPECT_NEAR(apex, 10.0 * std::cos(3.14159265358979323846 / n) + 0.6, 1e-3);
    }
    // A plan drawn in one stroke across itself is still refused, and says why.
    check({{{"skeleton-roof", "--roof-plan", "0,0 10,0 10,10 3,-4 0,10", "--roof-overhang", "0",
             "--in", "box.zelk"},
            2, "", "skeleton-roof: the footprint crosses itself\n"}});
}

TEST_F(RoofsAndOpenings, CutAndPlaceOpenings) {
    // These cases go from missing flags through bad face ids to openings that do not fit, and all
    // of them exit with 1. The window is too tall because the default sill counts: 0.9 + 2.5 = 3.4
    // m against a wall of 3 m. The face 99999 case gives no --in, so its 116 faces are those of
    // the built-in model.
    check({
        {{"cut-door", "--out", "x.zelk"}, 1, "", "cut-door requires --face\n"},
        {{"cut-window", "--face", "1"}, 1, "", "cut-window requires --out\n"},
        {{"place-window", "--width", "1", "--height", "1", "--at", "0,0,0", "--out", "x.zelk"}, 1,
         "", "place-window requires --normal\n"},
        {{"place-door", "--out", "x.zelk"}, 1, "", "place-door requires --width\n"},
        {{"cut-door", "--face", "-1", "--out", "x.zelk"}, 1, "",
         "--face must be a face id (a whole number from 0)\n"},
        {{"cut-window", "--face", "99999", "--out", "x.zelk"}, 1, "",
         "cut-window: face 99999 is past the model's 116 faces (ids 0 to 115); nothing was "
         "written\n"},
        // The opening wider than the wall, past its top, and a face that is no wall.
        {{"cut-door", "--face", "2", "--width", "5", "--in", "box.zelk", "--out", "x.zelk"}, 1, "",
         "cut-door: the opening is 5 m wide but face 2 is only 4 m wide; give a smaller --width; "
         "nothing was written\n"},
        {{"cut-window", "--face", "2", "--height", "2.5", "--in", "box.zelk", "--out", "x.zelk"},
         1, "",
         "cut-window: the opening reaches 3.4 m but the top of face 2 is at 3 m; give a smaller "
         "--height or --sill; nothing was written\n"},
        {{"cut-door", "--face", "0", "--in", "box.zelk", "--out", "x.zelk"}, 1, "",
         "cut-door: face 0 is not a wall: it faces down, and an opening needs an upright face; "
         "nothing was written\n"},
    });
    // One look at the end is enough, since the refused cases that give --out all name this same
    // file.
    EXPECT_FALSE(exists("x.zelk"));

    // The box's front face (id 2) is 4 x 3 m and its back face lies 0.2 m behind it. The
    // face named is the rebuilt front under its id in the file written.
    check({{{"cut-door", "--face", "2", "--in", "box.zelk", "--out", "sub/door.zelk"}, 0,
            "Cut door opening in face 3, saved to \"sub/door.zelk\"\n", ""}});
    const Loaded door = load_back(dir_ / "sub/door.zelk");
    EXPECT_GT(door.mesh.count_alive_faces(), 6u);
    // The volume shows that the cut goes right through. The wall loses 0.9 x 2.1 over the full 0.2
    // m, so 2.4 - 0.378 = 2.022 must remain; a recess that stopped short of the back face would
    // leave more.
    EXPECT_NEAR(door.mesh.compute_volume(), 4 * 0.2f * 3 - 0.9f * 2.1f * 0.2f, 1e-3f);
    // A window's defaults: 1.2 x 1.4 m on a 0.9 m sill; given sizes replace them.
    check({{{"cut-window", "--face", "2", "--in", "box.zelk", "--out", "window.zelk"}, 0,
            "Cut window opening in face 4, saved to \"window.zelk\"\n", ""},
           {{"cut-window", "--face", "2", "--width", "2", "--height", "1", "--sill", "1.5", "--in",
             "box.zelk", "--out", "wide.zelk"},
            0, "Cut window opening in face 4, saved to \"wide.zelk\"\n", ""}});
    // With the default window 1.2 x 1.4 x 0.2 = 0.336 goes, leaving 2.064.
    EXPECT_NEAR(load_back(dir_ / "window.zelk").mesh.compute_volume(),
                4 * 0.2f * 3 - 1.2f * 1.4f * 0.2f, 1e-3f);
    // The given sizes remove 2 x 1 x 0.2 = 0.4 and leave 2.0. The top is at 1.5 + 1 = 2.5 m, still
    // below the wall's 3 m.
    EXPECT_NEAR(load_back(dir_ / "wide.zelk").mesh.compute_volume(), 4 * 0.2f * 3 - 2 * 1 * 0.2f,
                1e-3f);

    // The placements form a chain: "placed.zelk" is the input for "placed2.zelk", which is in turn
    // the input for "placed3.zelk" below. The cases must stay in this order, and the instance
    // totals 1, 2 and 3 show that earlier placements survive each load and save.
    check({{{"place-door", "--width", "0.9", "--height", "2.1", "--at", "1,0,0", "--normal",
             "0,-1,0", "--in", "box.zelk", "--out", "placed.zelk"},
            0, "Placed door \"door_go_2canh_90\", 1 total instance, saved to \"placed.zelk\"\n", ""},
           {{"place-window", "--width", "1.2", "--height", "1.4", "--at", "1,0,1", "--normal",
             "0,-1,0", "--in", "placed.zelk", "--out", "placed2.zelk"},
            0, "Placed window \"window_nhom_120x140\", 2 total instances, saved to \"placed2.zelk\"\n", ""}});
    // Both definitions must be in the second file, so placing the window has kept the door's
    // component that it loaded.
    const Loaded placed = load_back(dir_ / "placed2.zelk");
    EXPECT_NE(placed.doc.find_definition("door_go_2canh_90"), nullptr);
    EXPECT_NE(placed.doc.find_definition("window_nhom_120x140"), nullptr);

    // Each placed instance carries the name its line prints (a second door of the same
    // component gets " 2"), so instances --name moves or hides that one door.
    check({{{"place-door", "--width", "0.9", "--height", "2.1", "--at", "3,0,0", "--normal",
             "0,-1,0", "--in", "placed2.zelk", "--out", "placed3.zelk"},
            0, "Placed door \"door_go_2canh_90 2\", 3 total instances, saved to \"placed3.zelk\"\n",
            ""},
           {{"instances", "placed3.zelk", "--name", "door_go_2canh_90 2", "--translate", "0,0,1",
             "--out", "moved.zelk"},
            0, "translated=1 tx=3.45 ty=0.025 tz=1\n", ""},
           {{"instances", "placed3.zelk", "--name", "window_nhom_120x140", "--visible", "0",
             "--out", "hidden.zelk"},
            0, "visible=0\n", ""},
           {{"instances", "placed3.zelk", "--name", "door 9", "--translate", "1,0,0"},
            1, "", "translate_node failed: no instance is named \"door 9\"\n"}});
    // The second door was raised by 1 m under its own name, "door_go_2canh_90 2". Looking up the
    // shorter name must find the first door and not its namesake.
    const Loaded moved = load_back(dir_ / "moved.zelk");
    const SceneNode* first = moved.doc.find_node_by_name("door_go_2canh_90");
    ASSERT_NE(first, nullptr);
    // Element 14 is the height part of the translation. An exact comparison is right here because
    // the door was placed at height 0 and nothing should have touched it since.
    EXPECT_EQ(first->transform.m[14], 0.0f) << "the first door stays";
}

TEST_F(RoofsAndOpenings, WindowJoineryDrivesTheOpeningTool) {
    // Without --face the tool picks the wall itself. The front and back of the box are equally
    // large at 4 x 3 m, and face 2 is the one expected. The opening and sill are the same as
    // cut-window's defaults.
    const test::Run window = run({"window-joinery", "--in", "box.zelk"});
    ASSERT_EQ(window.code, 0) << window.err;
    EXPECT_EQ(window.out.rfind("window-joinery face=2 kind=window opening=1.2x1.4 sill=0.9 def=", 0),
              0u)
        << window.out;
    EXPECT_NE(window.out.find(" glazed_area="), std::string::npos);
    // Cutting the wall and fitting the joinery must count as a single undo step. The newline right
    // after the figure also shows that no "saved to" text follows when --out is absent.
    EXPECT_NE(window.out.find(" undo_steps=1\n"), std::string::npos) << window.out;

    // Saved, the wall is named by the id of its rebuilt face in the file written.
    const test::Run door = run({"window-joinery", "--door", "--in", "box.zelk", "--out", "jd.zelk"});
    ASSERT_EQ(door.code, 0) << door.err;
    // The id changes from 2 to 3 just as it does for cut-door with the same 0.9 x 2.1 opening, and
    // a door starts at sill 0.
    EXPECT_EQ(door.out.rfind("window-joinery face=3 kind=door opening=0.9x2.1 sill=0 def=", 0),
              0u)
        << door.out;
    EXPECT_NE(door.out.find("leaves "), std::string::npos);
    EXPECT_NE(door.out.find(" leaf_area="), std::string::npos);
    EXPECT_NE(door.out.find(", sill 0)"), std::string::npos) << door.out;
    EXPECT_TRUE(exists("jd.zelk"));

    // Glazing must add a glazed area to the report without changing the size of the door opening.
    const test::Run glazed_door = run({"window-joinery", "--door", "--joinery-glazed", "--in", "box.zelk"});
    ASSERT_EQ(glazed_door.code, 0) << glazed_door.err;
    EXPECT_NE(glazed_door.out.find("opening=0.9x2.1"), std::string::npos);
    EXPECT_NE(glazed_door.out.find(" glazed_area="), std::string::npos);

    // A bad count is a flag error with exit 1, while a model without a wall and a face id that
    // does not exist come from the tool itself and exit with 2. The last two name an output so
    // that its absence can be checked.
    check({
        {{"window-joinery", "--joinery-rows", "0"}, 1, "",
         "--joinery-rows must be a positive integer\n"},
        {{"window-joinery", "--in", "roof_only.zelk", "--out", "no.zelk"}, 2, "",
         "window-joinery: the mesh has no wall face to cut\n"},
        {{"window-joinery", "--face", "77", "--in", "box.zelk", "--out", "no.zelk"}, 2, "",
         "window-joinery: face 77 is not alive\n"},
    });
    EXPECT_FALSE(exists("no.zelk"));
}

TEST_F(RoofsAndOpenings, FacadeScreenFillsTheLargestWall) {
    // The panel is the whole 4 x 3 m wall, and with no blade flags the spacing is 0.15.
    const test::Run r = run({"facade-screen", "--in", "box.zelk", "--out", "screen.zelk"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("facade-screen face=2 horizontal panel=4x3 blades=", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" pitch=0.15 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" faces=6->"), std::string::npos) << r.out;
    EXPECT_TRUE(exists("screen.zelk"));

    // The last of --blade-pitch and --blade-count wins.
    const test::Run counted = run({"facade-screen", "--in", "box.zelk", "--blade-pitch", "0.3",
                             "--blade-count", "5"});
    ASSERT_EQ(counted.code, 0) << counted.err;
    EXPECT_NE(counted.out.find(" blades=5 "), std::string::npos) << counted.out;
    // The values are the same as in the run before with the two flags swapped, so the order alone
    // decides the result.
    const test::Run pitched = run({"facade-screen", "--in", "box.zelk", "--blade-count", "5",
                             "--blade-pitch", "0.3"});
    ASSERT_EQ(pitched.code, 0) << pitched.err;
    EXPECT_NE(pitched.out.find(" pitch=0.3 "), std::string::npos) << pitched.out;

    // Face 6 is the first id past the box's 0 to 5, the nearest wrong value. The zero blade count
    // is refused as a flag, before any model matters.
    check({
        {{"facade-screen", "--blade-count", "0"}, 1, "",
         "--blade-count must be a positive integer\n"},
        {{"facade-screen", "--in", "roof_only.zelk"}, 2, "",
         "facade-screen: the mesh has no vertical face to hang a screen on\n"},
        {{"facade-screen", "--face", "6", "--in", "box.zelk"}, 2, "",
         "facade-screen: face 6 is not alive\n"},
    });
}

TEST_F(RoofsAndOpenings, RailingPathsAndRefusals) {
    // With no path given the railing falls back on its own open run of two nodes, 3 m long.
    const test::Run balcony = run({"railing", "--in", "box.zelk"});
    ASSERT_EQ(balcony.code, 0) << balcony.err;
    EXPECT_EQ(balcony.out.rfind("railing infill=vertical-bars closed=0 nodes=2 length=3 ", 0), 0u)
        << balcony.out;
    EXPECT_NE(balcony.out.find(" handrail=yes faces=6->"), std::string::npos) << balcony.out;

    // The path mixes a semicolon and a space on purpose, as both separate points. Its legs of 2 m
    // and 2 m give three nodes and a length of 4.
    const test::Run bare = run({"railing", "--in", "box.zelk", "--rail-no-handrail", "--rail-infill",
                          "glass", "--rail-path", "0,0,0;2,0,0 2,2,0", "--out", "rail.zelk"});
    ASSERT_EQ(bare.code, 0) << bare.err;
    EXPECT_EQ(bare.out.rfind("railing infill=glass-panel closed=0 nodes=3 length=4 ", 0), 0u)
        << bare.out;
    // A handrail that was turned off is reported as "not requested", which differs from the "yes"
    // of the default run.
    EXPECT_NE(bare.out.find(" handrail=not requested faces=6->"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find(", saved to \"rail.zelk\"\n"), std::string::npos);

    const test::Run right = run({"railing", "--in", "box.zelk", "--rail-stair"});
    const test::Run left = run({"railing", "--in", "box.zelk", "--rail-stair", "--rail-stair-left"});
    ASSERT_EQ(right.code, 0) << right.err;
    ASSERT_EQ(left.code, 0) << left.err;
    EXPECT_NE(right.out.find(" nodes=2 "), std::string::npos) << right.out;
    // The comparison runs from the length to the end of the line, so a railing on the left of the
    // stair must match the right one in every figure printed there. Text before the length is not
    // compared.
    EXPECT_EQ(right.out.substr(right.out.find(" length=")),
              left.out.substr(left.out.find(" length=")));

    // A single triple is refused because a path needs two points. The unknown profile is found out
    // later, by the railing itself, hence exit 2.
    check({
        {{"railing", "--rail-path", "1,2,3"}, 1, "",
         "--rail-path must be 2+ space- or semicolon-separated X,Y,Z triples\n"},
        {{"railing", "--rail-infill", "wire"}, 1, "", "--rail-infill must be none|bars|rails|glass\n"},
        {{"railing", "--in", "box.zelk", "--rail-profile", "no_such_rail", "--out", "np.zelk"}, 2,
         "", "railing: no profile \"no_such_rail\" in the catalogue\n"},
    });
    EXPECT_FALSE(exists("np.zelk"));
}

}  // namespace
}  // namespace zelkor::test
