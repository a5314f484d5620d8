// Console edits do what they print: a push that reaches the far side of a solid cuts through
// it (no face left lying on another), an opening is cut only into a wall, the face a cut
// names is that face in the file written, and each refusal names its flag and the one cause
// that holds. Each case runs the real binary on a 10 x 8 x 3 m box built by commands.
#include <cmath>
#include <cstdlib>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

class ConsoleEdits : public test::BoxScriptFolder {
  protected:
    static void SetUpTestSuite() {
        make_box_folder("zelkor_console_edits");
        // The box's top ringed by an inward offset of 0.2 m: the inner top is face 9.
        check({{{"face-offset", "--in", "box.zelk", "--face", "5", "--distance", "0.2", "--out",
                 "ring.zelk"},
                0,
                "Offset face 5 -> new face 9, saved to \"ring.zelk\"\n",
                ""}});
    }

    // The area of the faces of FILE lying in the plane z = Z and facing along SIGN (+1 up,
    // -1 down).
    static float area_at(const std::string& file, float z, float sign) {
        const test::Loaded l = test::load_back(dir_ / file);
        float area = 0.0f;
        for (std::uint32_t f : l.mesh.alive_faces()) {
            if (!(l.mesh.faces()[f].normal.z * sign > 0.999f)) continue;
            const std::vector<std::uint32_t> ring = l.mesh.face_vertices(f);
            if (ring.empty() || std::fabs(l.mesh.vertices()[ring[0]].position().z - z) > 1e-4f)
                continue;
            area += l.mesh.face_area(f);
        }
        return area;
    }
};

constexpr const char* kClean = "TOTAL: 0 defect(s) over 1 mesh(es)\n";

// The inner top pushed by the box's height (or past it) cuts a hole: the bottom becomes the
// 7.04 m² ring under the walls, and nothing faces up at the foot. A push that stops short
// opens a pocket whose floor stays above the bottom.
TEST_F(ConsoleEdits, APushToTheFarSideCutsThrough) {
    struct Case {
        const char* distance;
        const char* line;
        float volume;
        float bottom_down, floor_up;  // at z = 0
    };
    const Case cases[] = {
        {"-3", "Pushed/pulled face 9: cut through the 3 m thick solid, saved to \"t.zelk\"\n",
         21.12f, 7.04f, 0.0f},
        {"-2.9995", "Pushed/pulled face 9: cut through the 3 m thick solid, saved to \"t.zelk\"\n",
         21.12f, 7.04f, 0.0f},
        {"-5", "Pushed/pulled face 9: cut through the 3 m thick solid, saved to \"t.zelk\"\n",
         21.12f, 7.04f, 0.0f},
        {"-2.9", "Pushed/pulled face 9 -> new cap face 13, saved to \"t.zelk\"\n",
         240.0f - 72.96f * 2.9f, 80.0f, 0.0f},
    };
    for (const Case& c : cases) {
        check({{{"face-pushpull", "--in", "ring.zelk", "--face", "9", "--distance", c.distance,
                 "--out", "t.zelk"},
                0, c.line, ""}});
        EXPECT_NEAR(volume_of("t.zelk"), c.volume, 2e-3f) << c.distance;
        EXPECT_EQ(check_total("t.zelk"), kClean) << c.distance;
        EXPECT_NEAR(area_at("t.zelk", 0.0f, -1.0f), c.bottom_down, 1e-3f) << c.distance;
        EXPECT_NEAR(area_at("t.zelk", 0.0f, 1.0f), c.floor_up, 1e-3f) << c.distance;
    }
    // An extrusion straight along the face's normal is the same push.
    check({{{"face-extrude", "--in", "ring.zelk", "--face", "9", "--vector", "0,0,-3", "--out",
             "t.zelk"},
            0, "Extruded face 9: cut through the 3 m thick solid, saved to \"t.zelk\"\n", ""}});
    EXPECT_NEAR(volume_of("t.zelk"), 21.12f, 2e-3f);
    EXPECT_NEAR(area_at("t.zelk", 0.0f, 1.0f), 0.0f, 1e-3f);
    // The walls the cut left take a door at their foot and stay one clean solid.
    check({{{"face-pushpull", "--in", "ring.zelk", "--face", "9", "--distance", "-3", "--out",
             "hole.zelk"},
            0, "Pushed/pulled face 9: cut through the 3 m thick solid, saved to \"hole.zelk\"\n",
            ""}});
    const test::Loaded hole = test::load_back(dir_ / "hole.zelk");
    std::uint32_t wall = kNoId;
    for (std::uint32_t f : hole.mesh.alive_faces()) {
        if (std::fabs(hole.mesh.faces()[f].normal.z) < 0.01f) {
            wall = f;
            break;
        }
    }
    ASSERT_NE(wall, kNoId);
    const test::Run door = run({"cut-door", "--in", "hole.zelk", "--face", std::to_string(wall),
                                "--out", "hole_door.zelk"});
    ASSERT_EQ(door.code, 0) << door.err;
    EXPECT_EQ(check_total("hole_door.zelk"), kClean);
}

// A shape drawn on the box's top is cut into the box as the window's Push/Pull cuts it; the
// top of the box itself keeps its own rule: it slides down the walls, and a push as deep as
// the box is refused.
TEST_F(ConsoleEdits, DrawnShapesAndPrismCaps) {
    check({{{"create-rect", "--in", "box.zelk", "--at", "2,2,3", "--width", "2", "--depth", "2",
             "--out", "drawn.zelk"},
            0, "Created rectangle face 6, saved to \"drawn.zelk\"\n", ""}});
    struct Case {
        const char* distance;
        const char* line;
        float volume;
    };
    const Case cases[] = {
        {"-1", "Pushed/pulled face 6: recess 1 m deep, saved to \"d.zelk\"\n", 236.0f},
        {"1", "Pushed/pulled face 6: 1 m out of the face it is drawn on, saved to \"d.zelk\"\n",
         244.0f},
        {"-3", "Pushed/pulled face 6: cut through the 3 m thick solid, saved to \"d.zelk\"\n",
         228.0f},
    };
    for (const Case& c : cases) {
        check({{{"face-pushpull", "--in", "drawn.zelk", "--face", "6", "--distance", c.distance,
                 "--out", "d.zelk"},
                0, c.line, ""}});
        EXPECT_NEAR(volume_of("d.zelk"), c.volume, 1e-3f) << c.distance;
        EXPECT_EQ(check_total("d.zelk"), kClean) << c.distance;
    }
    check({{{"face-pushpull", "--in", "box.zelk", "--face", "5", "--distance", "-3", "--out",
             "gone.zelk"},
            1, "",
            "face-pushpull: a push of 3 would go through the solid, which is 3 deep behind face 5; "
            "nothing was written\n"}});
    EXPECT_FALSE(exists("gone.zelk"));
}

// A floor or a roof takes no opening: refused before anything is cut, nothing written. The
// face a cut names is the rebuilt wall in the file written: in the wall's plane, facing its
// way, and holding the opening (its area is the wall's less the door's).
TEST_F(ConsoleEdits, OpeningsOnlyInWallsAndTheirSavedFace) {
    check({
        {{"cut-door", "--face", "0", "--in", "box.zelk", "--out", "floor.zelk"}, 1, "",
         "cut-door: face 0 is not a wall: it faces down, and an opening needs an upright face; "
         "nothing was written\n"},
        {{"cut-window", "--face", "5", "--in", "box.zelk", "--out", "floor.zelk"}, 1, "",
         "cut-window: face 5 is not a wall: it faces up, and an opening needs an upright face; "
         "nothing was written\n"},
        {{"cut-door", "--face", "9", "--in", "ring.zelk", "--out", "floor.zelk"}, 1, "",
         "cut-door: face 9 is not a wall: it faces up, and an opening needs an upright face; "
         "nothing was written\n"},
    });
    EXPECT_FALSE(exists("floor.zelk"));

    const test::Loaded box = test::load_back(dir_ / "box.zelk");
    struct Cut {
        std::vector<std::string> args;
        const char* head;  // the output up to the face id
        float opening;
    };
    const Cut cuts[] = {
        {{"cut-door"}, "Cut door opening in face ", 0.9f * 2.1f},
        {{"cut-window"}, "Cut window opening in face ", 1.2f * 1.4f},
        {{"window-joinery", "--door"}, "window-joinery face=", 0.9f * 2.1f},
    };
    for (const Cut& c : cuts) {
        std::vector<std::string> args = c.args;
        for (const char* a : {"--face", "1", "--in", "box.zelk", "--out", "cut.zelk"}) args.push_back(a);
        const test::Run r = run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string head = c.head;
        ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
        const std::uint32_t named = std::stoul(r.out.substr(head.size()));
        const test::Loaded cut = test::load_back(dir_ / "cut.zelk");
        ASSERT_TRUE(named < cut.mesh.faces().size() && cut.mesh.face_alive(named)) << r.out;
        const Vec3 n = box.mesh.faces()[1].normal;
        const Vec3 p = box.mesh.vertices()[box.mesh.face_vertices(1)[0]].position();
        EXPECT_GT(dot(cut.mesh.faces()[named].normal, n), 0.999f) << r.out;
        const Vec3 q = cut.mesh.vertices()[cut.mesh.face_vertices(named)[0]].position();
        EXPECT_LT(std::fabs(dot(q - p, n)), 1e-4f) << r.out;
        // The faces in the wall's plane hold the wall less the opening.
        float area = 0.0f;
        for (std::uint32_t f : cut.mesh.alive_faces()) {
            const Vec3 c = cut.mesh.vertices()[cut.mesh.face_vertices(f)[0]].position();
            if (dot(cut.mesh.faces()[f].normal, n) > 0.999f && std::fabs(dot(c - p, n)) < 1e-4f)
                area += cut.mesh.face_area(f);
        }
        EXPECT_NEAR(area, box.mesh.face_area(1) - c.opening, 1e-3f) << r.out;
    }
}

// Each refusal names its flag and the one cause that holds, before anything is written.
TEST_F(ConsoleEdits, RefusalsNameTheirFlagAndCause) {
    check({
        {{"new", "--in", "missing.zelk", "--out", "n.zelk"}, 1, "",
         "zelkor_cli: unknown option --in for new: it makes an empty model and reads none (give "
         "--in to the command that edits the model)\n"},
        {{"export-obj", "--in", "box.zelk", "--out", "-"}, 1, "",
         "--out - names no file: nothing is written to standard output; give a file or folder "
         "name\n"},
        {{"new", "--out", "-"}, 1, "",
         "--out - names no file: nothing is written to standard output; give a file or folder "
         "name\n"},
        {{"railing", "--in", "box.zelk", "--rail-path", "0,0,0 10000,0,0", "--rail-post-spacing",
          "0.011", "--rail-infill", "none", "--out", "n.zelk"},
         2, "",
         "railing: --rail-post-spacing 0.011 would need more than the 100000 posts one railing "
         "takes along this path; give a larger --rail-post-spacing (in metres)\n"},
        {{"facade-screen", "--in", "box.zelk", "--face", "1", "--blade-pitch", "0.0001", "--out",
          "n.zelk"},
         2, "",
         "facade-screen: --blade-pitch 0.0001 would need more than the 4096 blades one screen "
         "takes; give a larger --blade-pitch\n"},
        {{"facade-screen", "--in", "box.zelk", "--face", "1", "--blade-count", "5000", "--out",
          "n.zelk"},
         2, "",
         "facade-screen: --blade-count 5000 is more than the 4096 blades one screen takes; give a "
         "smaller --blade-count\n"},
    });
    EXPECT_FALSE(exists("n.zelk"));
    EXPECT_FALSE(exists("-"));
    // A railing of exactly the limit is built.
    const test::Run posts =
        run({"railing", "--in", "box.zelk", "--rail-path", "0,0,0 9999.9,0,0",
             "--rail-post-spacing", "0.1", "--rail-infill", "none"});
    EXPECT_EQ(posts.code, 0) << posts.err;
    EXPECT_NE(posts.out.find(" posts=100000 "), std::string::npos) << posts.out;

    // A delta that moves nothing for the move epsilon is not a zero delta; it moves nothing
    // all the same, so nothing is written.
    const test::Run still = run({"soft-move", "--in", "box.zelk", "--verts", "0", "--soft-delta",
                                 "0,0,1", "--soft-move-eps", "1", "--out", "still.zelk"});
    EXPECT_EQ(still.code, 2) << still.err;
    EXPECT_EQ(still.err,
              "soft-move: nothing moved: no displacement was longer than --soft-move-eps 1 (a "
              "shorter one does not count as a move); nothing was written\n");
    EXPECT_EQ(still.out.find("saved to"), std::string::npos) << still.out;
    EXPECT_FALSE(exists("still.zelk"));
}

// A mortise reports the wood it takes away as the size a tenon of the same footprint adds.
TEST_F(ConsoleEdits, MortiseAndTenonReportOneVolume) {
    ASSERT_EQ(run({"new", "--out", "board.zelk"}).code, 0);
    ASSERT_EQ(run({"panel-emit", "--in", "board.zelk", "--out", "board.zelk"}).code, 0);
    for (const char* command : {"panel-mortise", "panel-tenon"}) {
        const test::Run r = run({command, "--in", "board.zelk", "--out", "joint.zelk"});
        ASSERT_EQ(r.code, 0) << command << r.err;
        EXPECT_NE(r.out.find(" footprint_area=0.00036 cheek_area=0.001008 volume_change=4.32e-06\n"),
                  std::string::npos)
            << command << r.out;
    }
}

}  // namespace
}  // namespace zelkor
