// The face-set transforms and edits run as the real binary: counts of moved
// vertices and of faces, repeats and dead ids among the input faces, the
// refusals that write nothing, and what the written model holds.
#include <cmath>

#include "modelling_fixture.h"

namespace zelkor {
namespace {

// Runs the commands that take a list of face ids, in one folder with four saved models that the
// tests read but do not overwrite: a unit box, a quad with a pentagon, a turned wall, and the quad
// and pentagon with face 1 hidden. Tests write under names of their own, so their order does not
// matter. The same tables of arguments, exit code, stdout and stderr drive the runs, and the
// written models are then loaded back to check what the printed lines cannot show.
class FaceSetCommands : public test::CommandFolder {
  protected:
    // Runs once for the whole suite, so the models are built a single time and must stay as they
    // are until the last test is done.
    static void SetUpTestSuite() {
        make_folder("zelkor_face_set_commands");
        test::save_mesh_model(dir_ / "box.zelk", test::box_mesh({0, 0, 0}, {1, 1, 1}));
        test::save_mesh_model(dir_ / "shapes.zelk", test::quad_and_pentagon());
        // A wall 4 m long, 0.2 m thick and 3 m high, turned 30 degrees about Z.
        Mesh wall = test::box_mesh({0, 0, 0}, {4, 0.2f, 3});
        // The angle is in radians here, pi / 6 for 30 degrees, while the command line's --angle
        // takes degrees. Turning the wall takes its length and thickness off the X and Y axes,
        // which the frame test needs.
        wall.rotate_faces(wall.alive_faces(), {0, 0, 0}, {0, 0, 1}, 0.5235988f);
        test::save_mesh_model(dir_ / "wall.zelk", wall);
        Mesh hidden = test::quad_and_pentagon();
        // Hidden before the save, so the tests that read this model also depend on the flag being
        // written and loaded again.
        hidden.hide_face(1);
        test::save_mesh_model(dir_ / "hidden.zelk", hidden);
    }
};

// The vertex count covers distinct vertices that really moved, while the face count in brackets is
// the length of the list as typed, with repeats and unknown ids included.
TEST_F(FaceSetCommands, TransformsCountDistinctMovedVertices) {
    // Faces 1 and 2 have 4 corners each and share 2, so 4 + 4 - 2 = 6 move. Listing face 1 twice
    // still moves 4. A shift of 1e-7 counts as no movement, yet the command succeeds and saves.
    // The quad has a corner on the pivot, so a turn moves 3 of its 4. Flattening side face 2 to z
    // = 0.5 moves all four corners, two down from 1 and two up from 0.
    check({
        // Two faces sharing an edge move 6 vertices; 9 is no face at all.
        {{"faces-translate", "box.zelk", "--faces", "1,2,9", "--delta", "0,0,1", "--out",
          "t1.zelk"},
         0,
         "Translated 6 vertices (3 input faces), saved to \"t1.zelk\"\n",
         ""},
        {{"faces-translate", "box.zelk", "--faces", "1,2", "--delta", "0,0,0", "--out", "t2.zelk"},
         0,
         "Translated 0 vertices (2 input faces), saved to \"t2.zelk\"\n",
         ""},
        {{"faces-translate", "box.zelk", "--faces", "1", "--delta", "0,0,1e-7", "--out",
          "t3.zelk"},
         0,
         "Translated 0 vertices (1 input face), saved to \"t3.zelk\"\n",
         ""},
        {{"faces-translate", "box.zelk", "--faces", "1,1", "--delta", "1,0,0", "--out", "t4.zelk"},
         0,
         "Translated 4 vertices (2 input faces), saved to \"t4.zelk\"\n",
         ""},
        {{"faces-rotate", "shapes.zelk", "--faces", "0", "--pivot", "0,0,0", "--axis", "0,0,2",
          "--angle", "90", "--out", "r1.zelk"},
         0,
         "Rotated 3 vertices (1 input face), saved to \"r1.zelk\"\n",
         ""},
        {{"faces-rotate", "shapes.zelk", "--faces", "0", "--pivot", "0,0,0", "--axis", "0,0,0",
          "--angle", "90", "--out", "r2.zelk"},
         1,
         "",
         "--axis must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)\n"},
        {{"faces-scale", "box.zelk", "--faces", "0,1,2,3,4,5", "--pivot", "0,0,0", "--scale",
          "1,1,1", "--out", "s1.zelk"},
         0,
         "Scaled 0 vertices (6 input faces), saved to \"s1.zelk\"\n",
         ""},
        {{"faces-flatten", "box.zelk", "--faces", "1", "--point", "0,0,1", "--normal", "0,0,1",
          "--out", "f1.zelk"},
         0,
         "Flattened 0 vertices (already coplanar), saved to \"f1.zelk\"\n",
         ""},
        {{"faces-flatten", "box.zelk", "--faces", "1", "--point", "0,0,0", "--normal", "0,0,0",
          "--out", "f2.zelk"},
         1,
         "",
         "--normal must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)\n"},
        {{"faces-flatten", "box.zelk", "--faces", "2", "--point", "0,0,0.5", "--normal", "0,0,1",
          "--out", "f3.zelk"},
         0,
         "Flattened 4 vertices, saved to \"f3.zelk\"\n",
         ""},
    });
    // Right-hand rule: (1,0,0) turns to (0,1,0).
    const test::Loaded turned = test::load_back(dir_ / "r1.zelk");
    // Vertex 1 is the quad's corner that started at (1,0,0). Reading it by index relies on the
    // save keeping the vertex order.
    const Vec3 p = turned.mesh.vertices()[1].position();
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    // The opposite angle, again from the unturned shapes.zelk and not from r1.zelk, so the corner
    // should end at (0,-1,0).
    check({{{"faces-rotate", "shapes.zelk", "--faces", "0", "--pivot", "0,0,0", "--axis", "0,0,1",
             "--angle", "-90", "--out", "r3.zelk"},
            0,
            "Rotated 3 vertices (1 input face), saved to \"r3.zelk\"\n",
            ""}});
    EXPECT_NEAR(test::load_back(dir_ / "r3.zelk").mesh.vertices()[1].position().y, -1.0f, 1e-6f);
}

// Scaling by an odd number of negative factors turns a solid inside out unless the winding of its
// faces is reversed as well. The signed volume shows whether that happened.
TEST_F(FaceSetCommands, MirroringScaleKeepsASolidOutsideOut) {
    // The pivot is the box's corner at the origin. With -1,1,1 the four corners at x = 0 stay and
    // four move. With -1,-2,1 only the two corners with both x and y at 0 stay, so six move.
    check({{{"faces-scale", "box.zelk", "--faces", "0,1,2,3,4,5", "--pivot", "0,0,0", "--scale",
             "-1,1,1", "--out", "m1.zelk"},
            0,
            "Scaled 4 vertices (6 input faces), saved to \"m1.zelk\"\n",
            ""},
           {{"faces-scale", "box.zelk", "--faces", "0,1,2,3,4,5", "--pivot", "0,0,0", "--scale",
             "-1,-2,1", "--out", "m2.zelk"},
            0,
            "Scaled 6 vertices (6 input faces), saved to \"m2.zelk\"\n",
            ""}});
    const test::Loaded mirrored = test::load_back(dir_ / "m1.zelk");
    // No absolute value here, because the sign is the point: without the reversal the result would
    // be -1.
    EXPECT_NEAR(mirrored.mesh.signed_volume(), 1.0f, 1e-5f);
    // No open edges means that the six faces still join up after the scale.
    EXPECT_EQ(mirrored.mesh.naked_edge_count(), 0u);
    // Two negative factors do not mirror: the winding stays.
    const test::Loaded doubled = test::load_back(dir_ / "m2.zelk");
    // The volume grows by the product of the factors, (-1) * (-2) * 1 = 2. Its positive sign shows
    // that the faces were not reversed needlessly.
    EXPECT_NEAR(doubled.mesh.signed_volume(), 2.0f, 1e-5f);
    EXPECT_EQ(doubled.mesh.naked_edge_count(), 0u);
}

// The sizes are measured along the wall's own axes. Along the world axes the turned wall would
// measure about 3.56 by 2.17 by 3 instead of 4 by 0.2 by 3.
TEST_F(FaceSetCommands, ScaleFrameWorksInTheSelectionsOwnFrame) {
    // The frame lists the longest side first, so the wall's height of 3 comes second and its
    // thickness last. A size of -1 or 0 keeps that side, which is why 5,-1,-1 changes only the
    // length and 0,-1,-1 moves nothing. A list with no real face in it has no frame and fails. For
    // faces-scale a single number is not a vector and is reported as a missing --scale.
    check({
        {{"faces-scale-frame", "wall.zelk", "--faces", "0,1,2,3,4,5", "--size", "5,-1,-1",
          "--out", "w1.zelk"},
         0,
         "Scaled 8 vertices in frame (4 x 3 x 0.2 -> 5 x 3 x 0.2), saved to \"w1.zelk\"\n",
         ""},
        {{"faces-scale-frame", "wall.zelk", "--faces", "0,1,2,3,4,5", "--size", "0,-1,-1",
          "--out", "w2.zelk"},
         0,
         "Scaled 0 vertices in frame (4 x 3 x 0.2 -> 4 x 3 x 0.2), saved to \"w2.zelk\"\n",
         ""},
        {{"faces-scale-frame", "wall.zelk", "--faces", "7,4000000000", "--size", "5,5,5", "--out",
          "w3.zelk"},
         1,
         "",
         "No oriented frame for that selection (need 3+ distinct vertices with spread)\n"},
        {{"faces-scale", "--faces", "1", "--pivot", "0,0,0", "--scale", "2", "--out", "w3.zelk"},
         1,
         "",
         "faces-scale requires --scale\n"},
    });
    EXPECT_FALSE(exists("w3.zelk"));
}

// The copies are added and the originals stay. Faces with more than four corners are copied as
// triangles, so the count reported can be higher than the number of ids given.
TEST_F(FaceSetCommands, MirrorAddsCopies) {
    // The pentagon gives 5 - 2 = 3 triangles, while the quad stays one face. A repeated id is
    // copied again: 0,0,1 gives 1 + 1 + 3 = 5. Unknown ids alone are an error here, unlike the
    // transforms, which accept them and report 0.
    check({
        {{"faces-mirror", "shapes.zelk", "--faces", "1", "--point", "0,0,0", "--normal", "1,0,0",
          "--out", "mi1.zelk"},
         0,
         "Mirrored 3 face(s), saved to \"mi1.zelk\"\n",
         ""},
        {{"faces-mirror", "shapes.zelk", "--faces", "0", "--point", "0,0,0", "--normal", "1,0,0",
          "--out", "mi2.zelk"},
         0,
         "Mirrored 1 face(s), saved to \"mi2.zelk\"\n",
         ""},
        {{"faces-mirror", "shapes.zelk", "--faces", "0,0,1", "--point", "0,0,0", "--normal",
          "0,3,0", "--into-new", "--out", "mi3.zelk"},
         0,
         "Mirrored 5 face(s) into a new mesh, saved to \"mi3.zelk\"\n",
         ""},
        {{"faces-mirror", "shapes.zelk", "--faces", "0", "--point", "0,0,0", "--normal", "0,0,0",
          "--out", "mi4.zelk"},
         1,
         "",
         "--normal must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)\n"},
        {{"faces-mirror", "shapes.zelk", "--faces", "8", "--point", "0,0,0", "--normal", "1,0,0",
          "--into-new", "--out", "mi4.zelk"},
         1,
         "",
         "Error: no faces mirrored (invalid ids or degenerate normal)\n"},
    });
    EXPECT_FALSE(exists("mi4.zelk"));
    // The quad and the pentagon plus three mirrored triangles.
    EXPECT_EQ(test::load_back(dir_ / "mi1.zelk").mesh.count_alive_faces(), 5u);
    // Into a new mesh: only the copies, numbered from 0.
    const test::Loaded fresh = test::load_back(dir_ / "mi3.zelk");
    EXPECT_EQ(fresh.mesh.count_alive_faces(), 5u);
    // The list's whole length is compared too, not just the living faces, so the new mesh may not
    // carry dead entries over from the source.
    EXPECT_EQ(fresh.mesh.faces().size(), 5u);
    for (std::uint32_t v = 0; v < fresh.mesh.vertices().size(); ++v) {
        // Mirroring in the plane y = 0 turns y into -y, so nothing may lie above 0. Corners on the
        // plane stay there, which is why 0 itself is allowed.
        EXPECT_LE(fresh.mesh.vertices()[v].position().y, 0.0f) << v;
    }
}

// The commands do not count repeats alike: erasing an id twice counts one face, while hiding,
// painting and reversing count each mention. Ids that name no face are skipped, and a list of
// nothing else still saves and exits with 0.
TEST_F(FaceSetCommands, EditsCountWhatTheyDid) {
    // A second erase of face 1 finds it already gone, hence 1. Hiding a face that is already
    // hidden still counts. Layer 4294967295 is a valid number but no face takes it, so 0 are set,
    // while 4294967296 is refused as an option. Extruding the quad makes four sides and a cap, 5
    // faces. A zero vector extrudes 0 faces and succeeds here, whereas face-extrude treats it as
    // an error.
    check({
        {{"faces-erase", "box.zelk", "--faces", "1,1,77", "--out", "e1.zelk"},
         0,
         "Erased 1 face (3 input faces), saved to \"e1.zelk\"\n",
         ""},
        {{"faces-erase", "box.zelk", "--faces", "77,4294967295", "--out", "e2.zelk"},
         0,
         "Erased 0 faces (2 input faces), saved to \"e2.zelk\"\n",
         ""},
        {{"faces-hide", "hidden.zelk", "--faces", "1", "--out", "h1.zelk"},
         0,
         "Hid 1 face (1 input face), saved to \"h1.zelk\"\n",
         ""},
        {{"faces-hide", "box.zelk", "--faces", "2,2", "--out", "h2.zelk"},
         0,
         "Hid 2 faces (2 input faces), saved to \"h2.zelk\"\n",
         ""},
        {{"faces-show", "hidden.zelk", "--faces", "1,5", "--out", "h3.zelk"},
         0,
         "Shown 1 face (2 input faces), saved to \"h3.zelk\"\n",
         ""},
        {{"faces-paint", "box.zelk", "--faces", "0,0,9", "--mat", "24", "--out", "p1.zelk"},
         0,
         "Painted 2 faces (3 input faces) with material 24, saved to \"p1.zelk\"\n",
         ""},
        {{"faces-paint", "box.zelk", "--faces", "9", "--material", "3", "--out", "p2.zelk"},
         0,
         "Painted 0 faces (1 input face) with material 3, saved to \"p2.zelk\"\n",
         ""},
        {{"faces-set-layer", "box.zelk", "--faces", "0", "--layer", "4294967295", "--out",
          "y1.zelk"},
         0,
         "Set layer of 0 faces (1 input face) to layer 4294967295, saved to \"y1.zelk\"\n",
         ""},
        {{"faces-reverse", "box.zelk", "--faces", "3,3", "--out", "v1.zelk"},
         0,
         "Reversed 2 faces (2 input faces), saved to \"v1.zelk\"\n",
         ""},
        {{"faces-reverse", "box.zelk", "--faces", "3", "--out", "v2.zelk"},
         0,
         "Reversed 1 face (1 input face), saved to \"v2.zelk\"\n",
         ""},
        {{"faces-extrude", "shapes.zelk", "--faces", "0", "--vector", "0,0,1", "--out", "x1.zelk"},
         0,
         "Extruded 5 faces (1 input face), saved to \"x1.zelk\"\n",
         ""},
        {{"faces-extrude", "shapes.zelk", "--faces", "0", "--vector", "0,0,0", "--out", "x2.zelk"},
         0,
         "Extruded 0 faces (1 input face), saved to \"x2.zelk\"\n",
         ""},
        {{"faces-set-layer", "--faces", "0", "--layer", "4294967296"},
         1,
         "",
         "--layer must be a uint index\n"},
        {{"faces-paint", "--faces", "1,2"}, 1, "", "faces-paint requires --mat\n"},
        {{"faces-erase", "--out", "x.zelk"}, 1, "", "faces-erase requires --faces\n"},
        {{"faces-reverse", "--faces", "1"}, 1, "", "faces-reverse requires --out\n"},
    });
    // Reads the material from the saved file, since the printed line would look the same if the
    // value were lost on writing.
    EXPECT_EQ(test::load_back(dir_ / "p1.zelk").mesh.faces()[0].material, 24);
    EXPECT_FALSE(test::load_back(dir_ / "h1.zelk").mesh.faces()[1].visible);
    // The source model had this face hidden, so a visible face here shows that the change itself
    // was saved.
    EXPECT_TRUE(test::load_back(dir_ / "h3.zelk").mesh.faces()[1].visible);
}

// One face on layer 2,000,000,000: the written layer list stays short.
TEST_F(FaceSetCommands, AHugeLayerIdKeepsTheFileSmall) {
    // If the file listed every layer up to the highest id in use, it would need two billion
    // entries for these two faces.
    check({{{"faces-set-layer", "box.zelk", "--faces", "0,1", "--layer", "2000000000", "--out",
             "y2.zelk"},
            0,
            "Set layer of 2 faces (2 input faces) to layer 2000000000, saved to \"y2.zelk\"\n",
            ""}});
    // The untouched box is the yardstick: naming one more layer may add fewer than 200 bytes,
    // whatever its id.
    EXPECT_LT(std::filesystem::file_size(dir_ / "y2.zelk"),
              std::filesystem::file_size(dir_ / "box.zelk") + 200);
}

// The two ways of copying treat polygons differently: faces-duplicate splits the pentagon into
// triangles, faces-array keeps it whole.
TEST_F(FaceSetCommands, CopiesOfFaces) {
    // --count is the number of copies added, not the total, so 3 copies beside the 2 faces give 5.
    // A count of 0 or -4 is a whole number and is refused by the command itself, with its name in
    // front; 2.5 is not one and is refused while the options are read, without the name. Both come
    // before any complaint about the missing --out. When no listed face exists, both commands fail
    // instead of saving an unchanged model.
    check({
        {{"faces-duplicate", "shapes.zelk", "--faces", "0", "--out", "d1.zelk"},
         0,
         "Duplicated 1 face, saved to \"d1.zelk\"\n",
         ""},
        // Polygons are not kept: a pentagon comes back as three triangles.
        {{"faces-duplicate", "shapes.zelk", "--faces", "1", "--translate", "0,0,3", "--out",
          "d2.zelk"},
         0,
         "Duplicated 3 faces, saved to \"d2.zelk\"\n",
         ""},
        {{"faces-duplicate", "shapes.zelk", "--faces", "5,6", "--out", "d3.zelk"},
         1,
         "",
         "No faces to duplicate\n"},
        {{"faces-array", "shapes.zelk", "--face", "0", "--count", "3", "--step", "2,0,0", "--out",
          "a1.zelk"},
         0,
         "Arrayed face 0: +3 faces, 5 total alive faces, saved to \"a1.zelk\"\n",
         ""},
        {{"faces-array", "shapes.zelk", "--face", "1", "--count", "1", "--step", "0,5,0", "--out",
          "a2.zelk"},
         0,
         "Arrayed face 1: +1 face, 3 total alive faces, saved to \"a2.zelk\"\n",
         ""},
        {{"faces-array", "shapes.zelk", "--face", "9", "--count", "2", "--step", "0,5,0", "--out",
          "d3.zelk"},
         1,
         "",
         "faces-array: face 9 could not be arrayed (invalid/dead face, or fewer than 3 ring "
         "vertices)\n"},
        {{"faces-array", "--face", "0", "--count", "0"},
         1,
         "",
         "faces-array: --count must be a positive integer (K>=1)\n"},
        {{"faces-array", "--face", "0", "--count", "-4"},
         1,
         "",
         "faces-array: --count must be a positive integer (K>=1)\n"},
        {{"faces-array", "--face", "0", "--count", "2.5"},
         1,
         "",
         "--count must be a positive integer (K>=1)\n"},
        {{"faces-array", "--count", "2"}, 1, "", "faces-array requires --face\n"},
        {{"faces-array", "--faces", "0", "--count", "2"}, 1, "",
         "zelkor_cli: unknown option --faces for faces-array (did you mean --face?)\n"},
        {{"faces-array", "--face", "0", "--step", "1,0,0"}, 1, "", "faces-array requires --count\n"},
    });
    // Shared by the refused rows that name an output, so none of them wrote a file.
    EXPECT_FALSE(exists("d3.zelk"));
    const test::Loaded copied = test::load_back(dir_ / "d2.zelk");
    // The quad and the pentagon stay, and the copy adds 3 triangles: 2 + 3 = 5.
    EXPECT_EQ(copied.mesh.count_alive_faces(), 5u);
    // A pentagon arrayed is one pentagon per copy, with no loose corners.
    const test::Loaded arrayed = test::load_back(dir_ / "a2.zelk");
    // The first copy gets id 2, after the quad and the pentagon, and must have all five corners.
    EXPECT_EQ(arrayed.mesh.face_vertices(2).size(), 5u);
    // The quad has 4 corners, the pentagon 5 and its copy 5 more, 14 in all. A higher number would
    // mean vertices that belong to no face.
    EXPECT_EQ(arrayed.mesh.count_alive_vertices(), 14u);
}

// These commands take no face list and act on the whole mesh. Unhiding requires --out, but
// reversing does not.
TEST_F(FaceSetCommands, WholeMeshVisibilityAndWinding) {
    // Without --out, reverse-faces only prints its count and leaves the input alone, so the next
    // row still starts from the original box. rv2.zelk is made from rv1.zelk, so those two rows
    // must keep their order.
    check({
        {{"unhide-all", "box.zelk", "--out", "u1.zelk"},
         0,
         "Unhidden 0 faces (nothing was hidden), saved to \"u1.zelk\"\n",
         ""},
        {{"unhide-all", "hidden.zelk", "--out", "u2.zelk"},
         0,
         "Unhidden 1 face, saved to \"u2.zelk\"\n",
         ""},
        {{"unhide-all"}, 1, "", "unhide-all requires --out\n"},
        {{"reverse-faces", "box.zelk"}, 0, "reversed=6\n", ""},
        {{"reverse-faces", "box.zelk", "--out", "rv1.zelk"},
         0,
         "reversed=6\nWrote \"rv1.zelk\"\n",
         ""},
        {{"reverse-faces", "rv1.zelk", "--out", "rv2.zelk"},
         0,
         "reversed=6\nWrote \"rv2.zelk\"\n",
         ""},
    });
    // The box has volume 1 with its faces turned outward, so reversing all six gives exactly the
    // opposite sign.
    EXPECT_NEAR(test::load_back(dir_ / "rv1.zelk").mesh.signed_volume(), -1.0f, 1e-5f);
    const test::Loaded twice = test::load_back(dir_ / "rv2.zelk");
    const test::Loaded first = test::load_back(dir_ / "box.zelk");
    // Compares the corner lists in order. Reversing twice must bring back the same starting corner
    // as well as the same direction, not just an equal-looking ring.
    for (std::uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(twice.mesh.face_vertices(f), first.mesh.face_vertices(f)) << f;
    }
}

}  // namespace
}  // namespace zelkor
