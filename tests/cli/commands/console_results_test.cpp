// What a script is told is what the files hold: a push into a solid makes it smaller, a
// document edit given --out is in the saved file, a printed face id names that face in the
// file written, a mistyped word or flag is named on standard error, and the tree's own
// catalogues are found. Each case runs the real binary.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

class ConsoleResults : public test::BoxScriptFolder {
  protected:
    static void SetUpTestSuite() { make_box_folder("zelkor_console_results"); }
};

// A pull extends the solid and a push shortens it; the face the push came from is gone, so
// the model stays one clean closed solid. A lone face still makes a closed box. The extrusion
// along a vector follows the same rule.
TEST_F(ConsoleResults, PushAndExtrudeOnASolidChangeItsVolume) {
    const std::string clean = "TOTAL: 0 defect(s) over 1 mesh(es)\n";
    struct Step {
        std::vector<std::string> args;
        float volume;
        std::uint64_t faces;
    };
    // A pull adds four sides; a push moves the top down the walls, keeping six faces.
    const Step steps[] = {
        {{"face-pushpull", "--face", "5", "--distance", "1"}, 320.0f, 10},
        {{"face-pushpull", "--face", "5", "--distance", "-1"}, 160.0f, 6},
        {{"face-pushpull", "--face", "2", "--distance", "1"}, 264.0f, 10},  // a 10 x 3 side
        {{"face-extrude", "--face", "5", "--vector", "0,0,1"}, 320.0f, 10},
        {{"face-extrude", "--face", "5", "--vector", "0,0,-1"}, 160.0f, 6},
        {{"face-extrude", "--face", "5", "--vector", "1,0,1"}, 320.0f, 10},
    };
    for (const Step& s : steps) {
        std::vector<std::string> args = s.args;
        for (const char* a : {"--in", "box.zelk", "--out", "s.zelk"}) args.push_back(a);
        const test::Run r = run(args);
        ASSERT_EQ(r.code, 0) << test::joined(args) << r.err;
        EXPECT_NEAR(volume_of("s.zelk"), s.volume, 1e-3f) << test::joined(args);
        EXPECT_EQ(check_total("s.zelk"), clean) << test::joined(args);
        EXPECT_EQ(test::load_back(dir_ / "s.zelk").mesh.count_alive_faces(), s.faces)
            << test::joined(args);
    }
    // Lone faces, either way along their normal or any vector.
    check({{{"create-rect", "--in", "box.zelk", "--at", "20,0,0", "--width", "2", "--depth", "2",
             "--out", "lone.zelk"},
            0,
            "Created rectangle face 6, saved to \"lone.zelk\"\n",
            ""}});
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"face-pushpull", "--face", "6", "--distance", "-2"},
             {"face-extrude", "--face", "6", "--vector", "0,0,2"},
             {"face-extrude", "--face", "6", "--vector", "0.5,0,-2"}}) {
        std::vector<std::string> full = args;
        for (const char* a : {"--in", "lone.zelk", "--out", "l.zelk"}) full.push_back(a);
        const test::Run r = run(full);
        ASSERT_EQ(r.code, 0) << test::joined(full) << r.err;
        EXPECT_NEAR(volume_of("l.zelk"), 240.0f + 8.0f, 1e-3f) << test::joined(full);
        EXPECT_EQ(check_total("l.zelk"), "TOTAL: 0 defect(s) over 1 mesh(es)\n")
            << test::joined(full);
    }
}

// An offset of the box's top never lays a face on faces of the model: inward it rings a
// smaller top and the box stays one clean solid of the same volume; outward it would be a
// flap of no thickness over the walls' tops and is refused, writing nothing. A lone face grown
// outward keeps its own outline inside the ring: the five faces cover the grown one once.
TEST_F(ConsoleResults, FaceOffsetNeverLaysAFaceOnFacesOfTheModel) {
    const test::Run in = run({"face-offset", "--in", "box.zelk", "--face", "5", "--distance", "0.2",
                              "--out", "in.zelk"});
    ASSERT_EQ(in.code, 0) << in.err;
    EXPECT_EQ(check_total("in.zelk"), "TOTAL: 0 defect(s) over 1 mesh(es)\n");
    EXPECT_NEAR(volume_of("in.zelk"), 240.0f, 1e-3f);
    const test::Run out = run({"face-offset", "--in", "box.zelk", "--face", "5", "--distance",
                               "-0.2", "--out", "out.zelk"});
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err,
              "face-offset: face 5 could not be offset outward: the grown outline would lie on "
              "other faces "
              "of the model (it borders other faces, or another face lies in its plane) -- offset "
              "it inward, "
              "or draw the larger outline on a face of its own\n");
    EXPECT_FALSE(exists("out.zelk"));

    ASSERT_EQ(run({"new", "--out", "lone_face.zelk"}).code, 0);
    ASSERT_EQ(run({"create-rect", "--in", "lone_face.zelk", "--at", "0,0,0", "--width", "2",
                   "--depth", "2", "--out", "lone_face.zelk"})
                  .code,
              0);
    const test::Run grown = run({"face-offset", "--in", "lone_face.zelk", "--face", "0",
                                 "--distance", "-0.2", "--out", "grown.zelk"});
    ASSERT_EQ(grown.code, 0) << grown.err;
    const test::Loaded g = test::load_back(dir_ / "grown.zelk");
    EXPECT_EQ(g.mesh.count_alive_faces(), 5u);
    float area = 0.0f;
    for (std::uint32_t f : g.mesh.alive_faces()) {
        area += g.mesh.face_area(f);
        EXPECT_GT(g.mesh.faces()[f].normal.z, 0.99f) << f;
    }
    EXPECT_NEAR(area, 2.4f * 2.4f, 1e-4f);
}

// An id a saving command prints is the id of that face in the file it wrote, so it can be
// handed to the next command: the erased and killed faces leave no gap.
TEST_F(ConsoleResults, PrintedFaceIdsChainIntoTheNextCommand) {
    check({
        {{"face-offset", "--in", "box.zelk", "--face", "5", "--distance", "1", "--out", "o.zelk"},
         0,
         "Offset face 5 -> new face 9, saved to \"o.zelk\"\n",
         ""},
        {{"face-pushpull", "--in", "o.zelk", "--face", "9", "--distance", "1", "--out", "o2.zelk"},
         0,
         "Pushed/pulled face 9 -> new cap face 13, saved to \"o2.zelk\"\n",
         ""},
        {{"face-pushpull", "--in", "box.zelk", "--face", "5", "--distance", "2", "--out", "c.zelk"},
         0,
         "Pushed/pulled face 5 -> new cap face 9, saved to \"c.zelk\"\n",
         ""},
        {{"face-pushpull", "--in", "c.zelk", "--face", "9", "--distance", "-1", "--out", "c2.zelk"},
         0,
         "Pushed/pulled face 9 -> new cap face 9, saved to \"c2.zelk\"\n",
         ""},
    });
    // The cap printed is the top of the saved box: 8 x 10 at the height the pushes left (the
    // push moved the cap down the sides the pull made).
    const test::Loaded c2 = test::load_back(dir_ / "c2.zelk");
    ASSERT_EQ(c2.mesh.count_alive_faces(), 10u);
    EXPECT_NEAR(c2.mesh.face_area(9), 80.0f, 1e-3f);
    const std::vector<std::uint32_t> top = c2.mesh.face_vertices(9);
    ASSERT_FALSE(top.empty());
    EXPECT_NEAR(c2.mesh.vertices()[top[0]].position().z, 4.0f, 1e-5f);
    EXPECT_NEAR(volume_of("c2.zelk"), 320.0f, 1e-3f);
}

// An edit of a document collection given --out is in the saved file, saved before its
// line is printed; without --out nothing is written. An edit that finds nothing to change
// exits 2 and names what it did not find.
TEST_F(ConsoleResults, DocumentEditsAreSavedWithOut) {
    check({
        {{"tags", "--add", "--name", "Walls", "--in", "box.zelk", "--out", "d.zelk"},
         0,
         "added=1 tag_index=1 name=Walls\n",
         ""},
        {{"scenes", "--add", "--name", "Front", "--in", "d.zelk", "--out", "d.zelk"},
         0,
         "added=1 scene_index=0 name=Front\n",
         ""},
        {{"sections", "--add", "--name", "Cut", "--in", "d.zelk", "--out", "d.zelk"},
         0,
         "added=1 section_index=0 name=Cut\n",
         ""},
        {{"materials", "--add", "--name", "Oak", "--in", "d.zelk", "--out", "d.zelk"},
         0,
         "added=1 material_index=" +
             std::to_string(default_material_library().size()) + " name=Oak\n",
         ""},
        {{"tags", "--rename", "Outer", "--name", "Walls", "--in", "d.zelk", "--out", "d.zelk"},
         0,
         "renamed=1 name=Outer\n",
         ""},
        {{"layers", "--layer", "0", "--visible", "off", "--in", "d.zelk", "--out", "d.zelk"},
         0,
         "layer=0 visible=0\n",
         ""},
        // Without --out the edit is reported for the run and nothing is written.
        {{"tags", "--add", "--name", "Roof", "--in", "d.zelk"},
         0,
         "added=1 tag_index=2 name=Roof\n",
         ""},
        {{"groups", "--name", "NoSuchGroup", "--rename", "X", "--in", "d.zelk", "--out", "g.zelk"},
         2,
         "renamed=0\n",
         "groups: no node is named \"NoSuchGroup\"; nothing was changed\n"},
        {{"groups", "--name", "NoSuchGroup", "--tag", "0", "--in", "d.zelk", "--out", "g.zelk"},
         2,
         "tagged=0\n",
         "groups: no node is named \"NoSuchGroup\"; nothing was changed\n"},
    });
    EXPECT_FALSE(exists("g.zelk"));
    const test::Loaded d = test::load_back(dir_ / "d.zelk");
    ASSERT_EQ(d.doc.tags.size(), 2u);
    EXPECT_EQ(d.doc.tags[1].name, "Outer");
    ASSERT_EQ(d.doc.scenes.size(), 1u);
    EXPECT_EQ(d.doc.scenes[0].name, "Front");
    ASSERT_EQ(d.doc.sections.size(), 1u);
    EXPECT_EQ(d.doc.sections[0].name, "Cut");
    EXPECT_GE(d.materials.find_by_name("Oak"), 0);
    EXPECT_FALSE(d.mesh.is_layer_visible(0));
    EXPECT_EQ(d.mesh.count_alive_faces(), 6u);
    // A failed save is a failure, and its line comes before any result line.
    const test::Run failed =
        run({"tags", "--add", "--name", "X", "--in", "d.zelk", "--out", "d.zelk/inside.zelk"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err.rfind("Failed to save: \"d.zelk/inside.zelk\"", 0), 0u) << failed.err;
}

// A mistyped command word or flag is named on standard error; standard output and the exit
// code stay what they were. Asked for, the usage goes to standard output with exit 0.
TEST_F(ConsoleResults, TyposAreNamedOnStandardError) {
    const test::Run stat = run({"stat"});
    EXPECT_EQ(stat.code, 1);
    EXPECT_EQ(stat.out.rfind("Zelkor CLI\n", 0), 0u);
    EXPECT_EQ(stat.err, "zelkor_cli: unknown command 'stat' (did you mean 'stats'?)\n");
    const test::Run far = run({"xyzzyplugh"});
    EXPECT_EQ(far.code, 1);
    EXPECT_EQ(far.err, "zelkor_cli: unknown command 'xyzzyplugh'\n");
    EXPECT_EQ(far.out, stat.out);
    for (const char* word : {"help", "--help"}) {
        const test::Run help = run({word});
        EXPECT_EQ(help.code, 0) << word;
        EXPECT_EQ(help.out, stat.out) << word;
        EXPECT_EQ(help.err, "") << word;
    }
    check({
        // A flag that belongs to other commands, and one no command has: the first is refused
        // and nothing runs.
        {{"create-rect", "--in", "box.zelk", "--at", "0,0,9", "--width", "1", "--depth", "1",
          "--segments", "7", "--widht", "3", "--out", "t.zelk"},
         1,
         "",
         "zelkor_cli: unknown option --segments for create-rect\n"},
        {{"create-rect", "--in", "box.zelk", "--at", "0,0,9", "--widht", "3", "--depth", "1",
          "--out", "t.zelk"},
         1,
         "",
         "zelkor_cli: unknown option --widht for create-rect (did you mean --width?)\n"},
        // A value flag given last keeps its default, and the command runs.
        {{"tags", "--in", "box.zelk", "--name"},
         0,
         "tags=1 unused=0\n0  Layer0  on  nodes=0 faces=6\n",
         "zelkor_cli: option --name has no value and was ignored\n"},
        // A refusal of the front end stays its one line.
        {{"faces-area", "--in", "box.zelk", "--faces"}, 1, "", "faces-area requires --faces\n"},
        {{"faces-area", "--in", "box.zelk", "--segments", "3", "--faces"},
         1,
         "",
         "zelkor_cli: unknown option --segments for faces-area\n"},
    });
    // The flags a command lists in its usage are never warned about.
    const test::Run stats = run({"stats", "--in", "box.zelk"});
    EXPECT_EQ(stats.code, 0);
    EXPECT_EQ(stats.err.find("zelkor_cli:"), std::string::npos) << stats.err;
    const test::Run still = run({"still", "--in", "box.zelk", "--sizee", "100x100", "--out", "img"});
    EXPECT_EQ(still.code, 1) << still.err;
    EXPECT_EQ(still.out, "");
    EXPECT_EQ(still.err, "zelkor_cli: unknown option --sizee for still (did you mean --size?)\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "img"));
}

// A build run from the source tree finds the tree's catalogues when nothing says where they
// are and nothing is installed beside the program.
TEST_F(ConsoleResults, TheSourceTreesCataloguesAreFound) {
    const test::Shell listed =
        test::sh("cd '" + dir_.string() + "' && env -u ZELKOR_ASSETS_DIR '" ZELKOR_CLI_PATH
                 "' list-profiles");
    EXPECT_EQ(listed.code, 0) << listed.out;
    EXPECT_EQ(listed.out.find("not a directory"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(" profile(s)\n"), std::string::npos) << listed.out;
}

// An opening softens only the seams inside the wall's plane, never the wall's corner with
// the floor: a door leaves its wall one notched face with no seam, a window the two faces
// round its hole joined by soft seams; a thickness short of the solid's cuts a closed recess.
TEST_F(ConsoleResults, OpeningsSoftenOnlyFlatSeamsAndRecessesStayClosed) {
    ASSERT_EQ(run({"gen-wall", "--out", "wall.zelk"}).code, 0);
    const test::Run door = run({"cut-door", "--face", "19", "--in", "wall.zelk", "--out", "d.zelk"});
    ASSERT_EQ(door.code, 0) << door.err;
    test::Loaded d = test::load_back(dir_ / "d.zelk");
    for (std::uint32_t e = 0; e < d.mesh.edges().size(); ++e)
        EXPECT_FALSE(d.mesh.edges()[e].alive && d.mesh.edges()[e].soft) << "edge " << e;
    EXPECT_EQ(check_total("d.zelk"), "TOTAL: 0 defect(s) over 1 mesh(es)\n");
    const test::Run window = run({"cut-window", "--face", "19", "--in", "wall.zelk", "--out", "h.zelk"});
    ASSERT_EQ(window.code, 0) << window.err;
    test::Loaded h = test::load_back(dir_ / "h.zelk");
    h.mesh.link_shared_edges();
    std::uint64_t soft = 0;
    for (std::uint32_t e = 0; e < h.mesh.edges().size(); ++e) {
        const Edge& edge = h.mesh.edges()[e];
        if (!edge.alive || !edge.soft) continue;
        ++soft;
        ASSERT_LT(edge.half_edge, h.mesh.half_edges().size());
        const HalfEdge& side = h.mesh.half_edges()[edge.half_edge];
        ASSERT_LT(side.twin, h.mesh.half_edges().size());
        const HalfEdge& other = h.mesh.half_edges()[side.twin];
        ASSERT_LT(side.face, h.mesh.faces().size());
        ASSERT_LT(other.face, h.mesh.faces().size());
        h.mesh.update_face_normal(side.face);
        h.mesh.update_face_normal(other.face);
        EXPECT_GT(dot(h.mesh.faces()[side.face].normal, h.mesh.faces()[other.face].normal),
                  0.9999f)
            << "edge " << e;
    }
    EXPECT_GT(soft, 0u);  // the seams inside the wall's faces are soft
    EXPECT_EQ(check_total("h.zelk"), "TOTAL: 0 defect(s) over 1 mesh(es)\n");

    // A 0.2 m deep door into the 8 m deep box: a closed recess.
    const test::Run recess = run({"cut-door", "--face", "1", "--thickness", "0.2", "--in",
                                  "box.zelk", "--out", "recess.zelk"});
    ASSERT_EQ(recess.code, 0) << recess.err;
    EXPECT_EQ(check_total("recess.zelk"), "TOTAL: 0 defect(s) over 1 mesh(es)\n");
    EXPECT_NEAR(volume_of("recess.zelk"), 240.0f - 0.9f * 2.1f * 0.2f, 1e-3f);
}

// Openings at the foot of a ring of walls leave it closed: a door cut at the front wall's
// foot, a window on a sill of 0 in the back wall, and the door component placed in the door's
// opening; mesh-check finds no defect in the walls or in the door's definition, and the walls
// lose exactly the two openings.
TEST_F(ConsoleResults, OpeningsAtTheFootOfARingOfWallsLeaveItClosed) {
    ASSERT_EQ(run({"gen-wall", "--wall-path", "0,0 10,0 10,8 0,8", "--wall-closed", "--wall-height",
                   "3", "--wall-thickness", "0.2", "--out", "ring.zelk"})
                  .code,
              0);
    // The outer faces of the front (y = -0.1) and back (y = 8.1) walls.
    const test::Loaded ring = test::load_back(dir_ / "ring.zelk");
    std::string front, back;
    for (std::uint32_t f : ring.mesh.alive_faces()) {
        const Vec3 c = ring.mesh.face_center(f);
        if (ring.mesh.faces()[f].normal.y < -0.99f && std::fabs(c.y + 0.1f) < 1e-4f)
            front = std::to_string(f);
        if (ring.mesh.faces()[f].normal.y > 0.99f && std::fabs(c.y - 8.1f) < 1e-4f)
            back = std::to_string(f);
    }
    ASSERT_FALSE(front.empty());
    ASSERT_FALSE(back.empty());
    const float walls = volume_of("ring.zelk");
    const test::Run door =
        run({"cut-door", "--face", front, "--in", "ring.zelk", "--out", "door.zelk"});
    ASSERT_EQ(door.code, 0) << door.err;
    EXPECT_EQ(check_total("door.zelk"), "TOTAL: 0 defect(s) over 1 mesh(es)\n");
    EXPECT_NEAR(volume_of("door.zelk"), walls - 0.9f * 2.1f * 0.2f, 1e-3f);
    // The back wall's outer face in the file the door was saved to.
    const test::Loaded cut = test::load_back(dir_ / "door.zelk");
    std::string back_after;
    for (std::uint32_t f : cut.mesh.alive_faces())
        if (cut.mesh.faces()[f].normal.y > 0.99f &&
            std::fabs(cut.mesh.face_center(f).y - 8.1f) < 1e-4f)
            back_after = std::to_string(f);
    ASSERT_FALSE(back_after.empty());
    const test::Run window = run({"cut-window", "--face", back_after, "--sill", "0", "--in",
                                  "door.zelk", "--out", "both.zelk"});
    ASSERT_EQ(window.code, 0) << window.err;
    EXPECT_EQ(check_total("both.zelk"), "TOTAL: 0 defect(s) over 1 mesh(es)\n");
    EXPECT_NEAR(volume_of("both.zelk"), walls - (0.9f * 2.1f + 1.2f * 1.4f) * 0.2f, 1e-3f);
    const test::Run placed =
        run({"place-door", "--width", "0.9", "--height", "2.1", "--at", "5,-0.07,0", "--normal",
             "0,-1,0", "--in", "both.zelk", "--out", "placed.zelk"});
    ASSERT_EQ(placed.code, 0) << placed.err;
    EXPECT_EQ(check_total("placed.zelk"), "TOTAL: 0 defect(s) over 2 mesh(es)\n");
}

// The stock roof plan is the built-in townhouse's footprint: a model of one's own is roofed
// only by its own plan.
TEST_F(ConsoleResults, RoofsOnALoadedModelNeedTheirPlan) {
    for (const char* roof : {"flat-roof", "pitched-roof", "skeleton-roof"}) {
        const test::Run r = run({roof, "--in", "box.zelk", "--out", "roofed.zelk"});
        EXPECT_EQ(r.code, 2) << roof;
        EXPECT_EQ(r.out, "") << roof;
        EXPECT_EQ(r.err, std::string(roof) +
                             ": give the outline to roof with --roof-plan \"X,Y X,Y ...\" (the "
                             "stock 5 x 12 m plan is the built-in townhouse's, not this model's)\n")
            << roof;
        EXPECT_FALSE(exists("roofed.zelk")) << roof;
    }
    const test::Run own = run({"flat-roof", "--in", "box.zelk", "--roof-plan", "0,0 10,0 10,8 0,8",
                               "--roof-base-z", "3", "--out", "roofed.zelk"});
    EXPECT_EQ(own.code, 0) << own.err;
    EXPECT_EQ(own.out.rfind("flat-roof footprint=80 ", 0), 0u) << own.out;
    // The built-in townhouse keeps its stock plan.
    const test::Run stock = run({"flat-roof"});
    EXPECT_EQ(stock.code, 0) << stock.err;
    EXPECT_EQ(stock.out.rfind("flat-roof footprint=60 ", 0), 0u) << stock.out;
}

// The OBJ export writes its MTL beside it with the materials the faces use, and the textures
// they name copied beside it too.
TEST_F(ConsoleResults, ObjExportWritesItsMaterials) {
    ASSERT_EQ(run({"faces-paint", "--in", "box.zelk", "--faces", "0,1", "--mat", "2", "--out",
                   "painted.zelk"})
                  .code,
              0);
    // Material 20 of the default list is textured with the stone cladding picture.
    ASSERT_EQ(run({"faces-paint", "--in", "painted.zelk", "--faces", "2", "--mat", "20", "--out",
                   "painted.zelk"})
                  .code,
              0);
    const test::Run r = run({"export-obj", "--in", "painted.zelk", "--out", "objs/P.OBJ"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote \"objs/P.OBJ\"\n  faces=6\n");
    const std::string obj = test::slurp(dir_ / "objs/P.OBJ");
    const std::string mtl = test::slurp(dir_ / "objs/P.mtl");
    EXPECT_NE(obj.find("mtllib P.mtl"), std::string::npos) << obj.substr(0, 200);
    EXPECT_NE(obj.find("usemtl "), std::string::npos);
    EXPECT_NE(mtl.find("newmtl "), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("Kd "), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("map_Kd stone_cladding.png"), std::string::npos) << mtl;
    // Every texture the MTL names is a file beside it.
    for (std::size_t at = mtl.find("map_Kd "); at != std::string::npos;
         at = mtl.find("map_Kd ", at + 1)) {
        const std::size_t end = mtl.find_first_of("\r\n", at);
        const std::string name = mtl.substr(at + 7, end - at - 7);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "objs" / name)) << name;
    }
}

// A texture name that stands for a link beside the model, leading out of the model's
// folder, is not followed: the picture comes from the asset folder, not from the link.
TEST_F(ConsoleResults, ObjExportCopiesNoTextureThroughALinkOutOfTheModelFolder) {
    const std::filesystem::path textures = dir_ / "linked" / "materials" / "textures";
    std::filesystem::create_directories(textures);
    std::filesystem::create_directories(dir_ / "elsewhere");
    {
        std::ofstream secret(dir_ / "elsewhere" / "secret.png", std::ios::binary);
        secret << "SECRET BYTES";
    }
    // The material's texture name is materials/textures/stone_cladding.png.
    std::filesystem::remove(textures / "stone_cladding.png");
    std::filesystem::create_symlink("../../../elsewhere/secret.png", textures / "stone_cladding.png");
    ASSERT_EQ(run({"faces-paint", "--in", "box.zelk", "--faces", "2", "--mat", "20", "--out",
                   "linked/painted.zelk"})
                  .code,
              0);
    const test::Run r =
        run({"export-obj", "--in", "linked/painted.zelk", "--out", "linked-objs/p.obj"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string copied = test::slurp(dir_ / "linked-objs" / "stone_cladding.png");
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(copied.find("SECRET"), std::string::npos);
    EXPECT_NE(test::slurp(dir_ / "linked-objs" / "p.mtl").find("map_Kd stone_cladding.png"),
              std::string::npos);
}

// Smaller results: a merged model keeps its soft edges and a placed window names its
// component.
TEST_F(ConsoleResults, MergedSoftEdgesPlacedNamesAndSaveFailures) {
    test::save_mesh_model(dir_ / "soft.zelk", test::quads_mesh());
    const test::Run merged = run({"mesh-merge", "--in", "box.zelk", "--src", "soft.zelk", "--out",
                                  "merged.zelk"});
    ASSERT_EQ(merged.code, 0) << merged.err;
    const test::Run stats = run({"stats", "merged.zelk"});
    EXPECT_NE(stats.out.find(" soft_edges=1 "), std::string::npos) << stats.out;

    const test::Run placed = run({"place-window", "--in", "box.zelk", "--width", "1.2", "--height",
                                  "1.4", "--at", "5,0,1", "--normal", "0,-1,0", "--out", "w.zelk"});
    ASSERT_EQ(placed.code, 0) << placed.err;
    EXPECT_EQ(placed.out.find("Placed window \"\""), std::string::npos) << placed.out;
    EXPECT_EQ(placed.out.rfind("Placed window \"", 0), 0u) << placed.out;

}

// render draws the whole document, and its preview takes the preset's sky and sun.
TEST_F(ConsoleResults, RenderShowsPlacedComponentsAndThePreset) {
    // A model whose only geometry is a placed component.
    Document doc;
    ComponentDefinition def;
    def.id = "block";
    def.name = "Block";
    def.mesh = test::box_mesh({-2, -2, 0}, {2, 2, 4});
    doc.add_definition(std::move(def));
    doc.create_instance(doc.root(), "block", "b", Mat4{}, false);
    MaterialLibrary materials = default_material_library();
    ASSERT_TRUE(save_native_model((dir_ / "placed.zelk").string(), doc, materials, nullptr));
    const test::Run traced = run({"render", "--input", "placed.zelk", "--fast", "--out", "t"});
    ASSERT_EQ(traced.code, 0) << traced.err;
    // The block fills the middle of the frame: its pixel is not the sky's at the top.
    const std::string bmp = test::slurp(dir_ / "t/render.bmp");
    ASSERT_GT(bmp.size(), 54u);
    const auto pixel = [&](int x, int y) {  // bottom-up rows of 3 bytes, padded to 4
        const std::size_t row = (960 * 3 + 3) / 4 * 4;
        return bmp.substr(54 + static_cast<std::size_t>(539 - y) * row + static_cast<std::size_t>(x) * 3, 3);
    };
    EXPECT_NE(pixel(480, 300), pixel(480, 5));

    for (const char* preset : {"exterior_sun", "night"}) {
        const test::Run r = run({"render", "--input", "placed.zelk", "--ssaa", "2", "--preset",
                                 preset, "--out", std::string("p_") + preset});
        ASSERT_EQ(r.code, 0) << preset << r.err;
    }
    EXPECT_NE(test::slurp(dir_ / "p_night/render_preview.ppm"),
              test::slurp(dir_ / "p_exterior_sun/render_preview.ppm"));
}

}  // namespace
}  // namespace zelkor
