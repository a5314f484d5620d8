// The edge, vertex, bevel and soft-move edits run as the real binary on small models made in
// the set-up: golden stdout, stderr and exit code per command line, and what the written model
// holds (or that nothing was written).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cli/commands/soft_move_words.h"
#include "command_fixture.h"

namespace zelkor {
namespace {

// The unit cube of six outward quads, linked: vertex k at the corner (k & 1 ^ k >> 1 & 1, ...)
// listed below.
Mesh cube_mesh() {
    // Vertices 0 to 3 go round the bottom and 4 to 7 lie straight above them, so vertex k + 4 is
    // over vertex k. The tests use these ids, for example 0 and 1 for the edge along x.
    Mesh m;
    const Vec3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const Vec3 p : corners) m.add_vertex(p);
    // The bottom ring runs 0, 3, 2, 1, against the order of the corners, so that its normal points
    // down and out. Face ids follow the order of these calls: 0 is the bottom, 1 the top, 2 to 5
    // the sides.
    m.add_quad(0, 3, 2, 1);
    m.add_quad(4, 5, 6, 7);
    m.add_quad(0, 1, 5, 4);
    m.add_quad(1, 2, 6, 5);
    m.add_quad(2, 3, 7, 6);
    m.add_quad(3, 0, 4, 7);
    // Linking pairs the two sides of each shared edge, which the naked-edge counts depend on. The
    // tests build the same mesh again to look up edge ids and use them on the saved model, so
    // changing this sequence changes the ids on both sides together.
    m.link_shared_edges();
    return m;
}

// A closed tetrahedron with outward triangles.
Mesh tetra_mesh() {
    Mesh m;
    const Vec3 corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vec3 p : corners) m.add_vertex(p);
    // Each pair of the four vertices is joined by an edge. Turning any edge would therefore draw
    // one that exists already, which the duplicate-edge refusal uses.
    m.add_triangle(0, 2, 1);
    m.add_triangle(0, 1, 3);
    m.add_triangle(1, 2, 3);
    m.add_triangle(0, 3, 2);
    m.link_shared_edges();
    return m;
}

// Two separate unit squares, one over the other 0.5 apart: close in a straight line, not
// connected along any surface.
Mesh plates_mesh() {
    Mesh m;
    // The lower plate takes vertices 0 to 3 and the upper one 4 to 7, so vertex 4 is 0.5 above
    // vertex 0. The soft-move cases compare exactly this pair.
    for (const float z : {0.0f, 0.5f}) {
        const std::uint32_t a = m.add_vertex({0, 0, z}), b = m.add_vertex({1, 0, z}),
                            c = m.add_vertex({1, 1, z}), d = m.add_vertex({0, 1, z});
        m.add_quad(a, b, c, d);
    }
    // The plates have no common edge to link, so all 4 + 4 = 8 edges remain naked.
    m.link_shared_edges();
    return m;
}

// Two triangles whose first corners lie 2 mm apart (vertices 0 and 3), and one quad with a
// corner lifted 0.1 off its plane (vertices 6..9, face 2).
Mesh loose_mesh() {
    Mesh m;
    // Vertices 0 and 3 are 0.002 apart: too far for the default weld tolerance of 0.0001, near
    // enough for the 0.01 used in the second weld case.
    const Vec3 points[] = {{0, 0, 0},  {1, 0, 0}, {0, 1, 0}, {0.002f, 0, 0}, {-1, 0, 0},
                           {0, -1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0.1f},   {5, 1, 0}};
    for (const Vec3 p : points) m.add_vertex(p);
    // The two triangles and the quad share no vertices, so the mesh has 3 + 3 + 4 = 10 naked
    // edges.
    m.add_triangle(0, 1, 2);
    m.add_triangle(3, 4, 5);
    m.add_quad(6, 7, 8, 9);
    return m;
}

// A floor quad and a wall quad folded up at x = 1, both facing into the fold.
Mesh fold_mesh() {
    Mesh m;
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    for (const Vec3 p : points) m.add_vertex(p);
    // The floor runs along the fold from vertex 1 to 2 and the wall from 2 to 1. These opposite
    // directions make the two faces consistently oriented, with normals +z and -x. Once the fold
    // is linked, 3 + 3 = 6 edges stay naked.
    m.add_quad(0, 1, 2, 3);
    m.add_quad(1, 4, 5, 2);
    m.link_shared_edges();
    return m;
}

// Whether some alive vertex lies within 1e-5 of P.
bool has_vertex_near(const Mesh& m, Vec3 p) {
    for (const Vertex& v : m.vertices()) {
        // Dead vertices keep their slot and their position, so without the alive test a removed
        // corner could still be found.
        if (v.alive && length(v.position() - p) < 1e-5f) return true;
    }
    return false;
}

// The unit cube with every face turned inward.
Mesh inward_cube_mesh() {
    Mesh m = cube_mesh();
    // Reversing the faces flips the sign of the enclosed volume. The mesh-volume case expects 1
    // for this model too, because the command prints the size without the sign.
    m.reverse_all_faces();
    return m;
}

std::string id(std::uint32_t v) {
    return std::to_string(v);
}

// The models are built once and shared by all tests of the suite, in a folder that is removed at
// the end. The binary runs inside that folder with relative names, so the expected messages
// contain bare file names. Outputs stay there between tests, so a new case needs its own file name
// unless it means to overwrite, and "refused.zelk" is kept for runs that must not write.
class EdgeVertexCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/zelkor_edge_vertex_commands_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // The input models must exist before the first command line runs. A test that changes one
        // of them in place would change the input of the tests after it, so edits write to other
        // names.
        test::save_mesh_model(dir_ / "cube.zelk", cube_mesh());
        test::save_mesh_model(dir_ / "tetra.zelk", tetra_mesh());
        test::save_mesh_model(dir_ / "pair.zelk", test::pair_mesh(), 8);
        test::save_mesh_model(dir_ / "grid.zelk", test::grid_mesh());
        test::save_mesh_model(dir_ / "quads.zelk", test::quads_mesh());
        test::save_mesh_model(dir_ / "plates.zelk", plates_mesh());
        test::save_mesh_model(dir_ / "loose.zelk", loose_mesh());
        test::save_mesh_model(dir_ / "inward.zelk", inward_cube_mesh());
        test::save_mesh_model(dir_ / "empty.zelk", Mesh());
        test::save_mesh_model(dir_ / "fold.zelk", fold_mesh());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    // Runs each case; a case whose output is a file checks that it exists exactly when the
    // run succeeded, and that no other case left "refused.zelk" behind.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    // Reads a written model back so that a test can look at the result and not just at the printed
    // counts. A failed read is recorded as a test failure but does not stop the test; the document
    // and the materials are dropped and the mesh is returned.
    static Mesh load(const std::string& name) {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        EXPECT_TRUE(
            read_native_model_file((dir_ / name).string(), doc, materials, mesh, nullptr, true));
        return mesh;
    }
    static std::filesystem::path dir_;
};
std::filesystem::path EdgeVertexCommands::dir_;

// Builds the common ending of the one-line reports. It starts with the comma and ends with the
// newline, so it is appended directly to the record text.
std::string saved(const char* path) {
    return std::string(", saved to \"") + path + "\"\n";
}

// Runs each edit once with its exact report, then opens the results to check what the counts
// cannot show, such as where a vertex ended up. The files read after the check exist because the
// cases before them succeeded.
TEST_F(EdgeVertexCommands, EdgeEditsReportTheirRecords) {
    const Mesh cube = cube_mesh();
    // Edge ids are looked up by their end vertices in a mesh built in this process. That works for
    // the command line because the saved model keeps the edge ids.
    const std::string e01 = id(test::edge_between(cube, 0, 1));
    const std::string shared = id(test::edge_between(test::pair_mesh(), 1, 4));
    const std::string diagonal = id(test::edge_between(test::quads_mesh(), 0, 2));
    // The numbers follow from the shapes. Dissolving the edge between two quads gives 4 + 4 - 2 =
    // 6 corners. Collapsing a cube edge turns the two quads beside it into triangles, so no face
    // is dropped and the count stays 6. The welded split rewrites both faces on the edge, which is
    // why no naked edge appears.
    check({
        {{"edge-split-welded", "--edge", e01, "--out", "welded.zelk", "cube.zelk"},
         0,
         "linked=0 split edge " + e01 + " at t=0.5, new vertex=8, faces rewritten=2, naked 0 -> 0" +
             saved("welded.zelk"),
         ""},
        {{"edge-split", "--edge", e01, "--t", "0.25", "--out", "seam.zelk", "cube.zelk"},
         0,
         "Split edge " + e01 + " at t=0.25, new vertex=8" + saved("seam.zelk"),
         ""},
        {{"edge-split", "--edge", e01, "--out", "mid.zelk", "cube.zelk"},
         0,
         "Split edge " + e01 + " at t=0.5, new vertex=8" + saved("mid.zelk"),
         ""},
        {{"erase-edge", "--edge", e01, "--out", "erased.zelk", "cube.zelk"},
         0,
         "Erased edge " + e01 + saved("erased.zelk"),
         ""},
        {{"edge-collapse", "--edge", e01, "--out", "collapsed.zelk", "cube.zelk"},
         0,
         "linked=0 collapsed edge " + e01 +
             ": kept 0, removed 1, faces 6 -> 6 (dropped 0), naked=0" + saved("collapsed.zelk"),
         ""},
        {{"edge-collapse", "--edge", e01, "--target", "second", "--out", "second.zelk",
          "cube.zelk"},
         0,
         "linked=0 collapsed edge " + e01 +
             ": kept 0, removed 1, faces 6 -> 6 (dropped 0), naked=0" + saved("second.zelk"),
         ""},
        {{"edge-dissolve", "--edge", shared, "--out", "dissolved.zelk", "pair.zelk"},
         0,
         "linked=0 dissolved edge " + shared + ": faces 0 + 1 -> 0 (6-gon), area 2 -> 2" +
             saved("dissolved.zelk"),
         ""},
        {{"turn-edge", "--edge", diagonal, "--out", "turned.zelk", "quads.zelk"},
         0,
         "linked=0 turned edge " + diagonal + ": 2-0 -> 1-3 area 1 -> 1 naked=16" +
             saved("turned.zelk"),
         ""},
    });
    // The welded split keeps the cube closed. The split divides the edge from its first end
    // (vertex 1: the bottom face runs 1 -> 0).
    EXPECT_EQ(load("welded.zelk").naked_edge_count(), 0u);
    // Walking a quarter of the way from x = 1 towards x = 0 gives 0.75. Measured from the other
    // end it would be 0.25. The new vertex has id 8 because the cube uses 0 to 7.
    EXPECT_EQ(load("seam.zelk").vertices()[8].position(), (Vec3{0.75f, 0, 0}));
    // The survivor lands on the midpoint, or where the higher-id end was.
    EXPECT_EQ(load("collapsed.zelk").vertices()[0].position(), (Vec3{0.5f, 0, 0}));
    // The target decides the position and not the id: vertex 0 survives in both runs, here at the
    // place where vertex 1 was.
    EXPECT_EQ(load("second.zelk").vertices()[0].position(), (Vec3{1, 0, 0}));
    // The pair model has five faces; two became one, so four are left.
    EXPECT_EQ(load("dissolved.zelk").count_alive_faces(), 4u);
    // Erasing an edge takes both of its faces with it: 6 - 2 = 4.
    EXPECT_EQ(load("erased.zelk").count_alive_faces(), 4u);
}

// Each refusal exits with 1, prints nothing on standard output and names the edge, the kind of
// refusal and the measured value. The kind is a fixed word, so a script can tell the cases apart.
TEST_F(EdgeVertexCommands, EdgeEditRefusalsNameTheKindAndWriteNothing) {
    const Mesh pair = test::pair_mesh();
    const std::string naked = id(test::edge_between(pair, 0, 1));
    const std::string tetra_edge = id(test::edge_between(tetra_mesh(), 0, 2));
    // The two turn-edge runs on the tetrahedron show the order of the checks. With the default
    // tolerance the 1 m deviation stops the run as non-planar. A tolerance of 10 lets it pass, and
    // then the turn fails because the opposite corners 1 and 3 already share an edge.
    check({
        {{"edge-collapse", "--edge", tetra_edge, "--out", "refused.zelk", "tetra.zelk"},
         1,
         "",
         "edge-collapse refused edge " + tetra_edge + ": too-few-vertices (shared=2 expected=2)\n"},
        {{"edge-collapse", "--edge", "4000000000", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "edge-collapse refused edge 4000000000: invalid-edge (shared=0 expected=0)\n"},
        {{"edge-dissolve", "--edge", naked, "--out", "refused.zelk", "pair.zelk"},
         1,
         "",
         "edge-dissolve refused edge " + naked + ": naked-edge (deviation=0 m)\n"},
        {{"edge-dissolve", "--edge", "3", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "edge-dissolve refused edge 3: not-coplanar (deviation=1 m)\n"},
        {{"turn-edge", "--edge", tetra_edge, "--out", "refused.zelk", "tetra.zelk"},
         1,
         "",
         "turn-edge refused edge " + tetra_edge + ": non-planar (deviation=1 m)\n"},
        {{"turn-edge", "--edge", tetra_edge, "--tolerance", "10", "--out", "refused.zelk",
          "tetra.zelk"},
         1,
         "",
         "turn-edge refused edge " + tetra_edge + ": duplicate-edge (deviation=1 m)\n"},
        {{"turn-edge", "--edge", "3", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "turn-edge refused edge 3: not-triangles (deviation=0 m)\n"},
        {{"edge-split-welded", "--edge", "99", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "edge-split-welded failed on edge 99 (invalid/dead edge, t outside (0,1), zero-length "
         "edge, or no face on either side)\n"},
        {{"edge-split", "--edge", "99", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "Failed to split edge 99\n"},
        {{"erase-edge", "--edge", "99", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "Failed to erase edge 99 (invalid/dead edge)\n"},
        {{"edge-collapse", "--edge", "0", "--out", "refused.zelk", "missing.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
}

// Covers the division itself, the runs that divide nothing but still succeed, and the refusals. A
// refusal by the command exits with 2; a missing option or an unreadable file exits with 1.
TEST_F(EdgeVertexCommands, EdgeGridDivideCutsOnTheGridOrRefusesWholly) {
    const Mesh cube = cube_mesh();
    const std::string e01 = id(test::edge_between(cube, 0, 1));
    // This edge shares vertex 0 with the one above, so the two can be divided in one run at a
    // common corner.
    const std::string e04 = id(test::edge_between(cube, 0, 4));
    const std::string kRefusedOut = "refused.zelk";
    // Builds a case that must be refused: it adds the input and the reserved output name and
    // expects code 2 with an empty standard output. The arguments are taken by value because the
    // list is extended here.
    auto refused = [&](std::vector<std::string> args, const std::string& reason) {
        args.insert(args.end(), {"--in", "cube.zelk", "--out", kRefusedOut});
        return test::Case{args, 2, "", "edge-grid-divide: " + reason + "\n"};
    };
    // An edge is cut into equal pieces no longer than the grid. Length 1 at 0.25 gives 4 pieces
    // and 3 splits. At 0.4 it is 2.5, rounded up to 3 pieces of 0.333333, just within the limit of
    // 3; two edges then take 2 + 2 = 4 splits. A grid of 0.001 needs 1000 pieces, more than the
    // default 256, and is refused rather than cut short.
    check({
        {{"edge-grid-divide", "--edge-ids", e01, "--grid", "0.25", "--in", "cube.zelk", "--out",
          "divided.zelk"},
         0,
         "edge-grid-divide grid=0.25 max_pieces=256 considered=1 divided=1 splits=3 "
         "vertices_added=3\n"
         "  shorter_than_grid=0 vanished=0 piece_length=0.25..0.25 naked=0->0 faces=6->6\n"
         "  saved to \"divided.zelk\"\n",
         ""},
        // Two edges at a corner in thirds, the second listed twice: it has vanished by then.
        {{"edge-grid-divide", "--edge-ids", e01 + "," + e04 + "," + e04, "--grid", "0.4",
          "--max-pieces", "3", "--in", "cube.zelk"},
         0,
         "edge-grid-divide grid=0.4 max_pieces=3 considered=3 divided=2 splits=4 "
         "vertices_added=4\n"
         "  shorter_than_grid=0 vanished=1 piece_length=0.333333..0.333333 naked=0->0 "
         "faces=6->6\n",
         ""},
        {{"edge-grid-divide", "--edge-ids", e01, "--grid", "2", "--in", "cube.zelk"},
         0,
         "edge-grid-divide grid=2 max_pieces=256 considered=1 divided=0 splits=0 "
         "vertices_added=0\n"
         "  shorter_than_grid=1 vanished=0 piece_length=0..0 naked=0->0 faces=6->6\n"
         "  nothing divided: every edge was already at or under the grid\n",
         ""},
        refused({"edge-grid-divide", "--edge-ids", e01, "--grid", "0.001"},
                "an edge needs more pieces than the limit allows"),
        refused({"edge-grid-divide", "--edge-ids", e01, "--grid", "0.25", "--max-pieces", "1"},
                "max pieces per edge must be at least two"),
        refused({"edge-grid-divide", "--edge-ids", e01 + ",99", "--grid", "0.25"},
                "an edge id is invalid or dead"),
        {{"edge-grid-divide", "--edge-ids", e01, "--grid", "0.25", "--in", "missing.zelk",
          "--out", kRefusedOut},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        // The dispatcher asks for the edges before the grid, and refuses before loading.
        {{"edge-grid-divide", "--grid", "1", "--out", kRefusedOut},
         1,
         "",
         "edge-grid-divide requires --edge-ids N0,N1,...\n"},
        {{"edge-grid-divide", "--edge-ids", e01, "--out", kRefusedOut},
         1,
         "",
         "edge-grid-divide requires --grid F (metres)\n"},
    });
    // A failed write prints only its own line: no counts.
    const test::Run blocked =
        test::run_cli_in(dir_, {"edge-grid-divide", "--edge-ids", e01, "--grid", "0.25", "--in",
                                "cube.zelk", "--out", "cube.zelk/x.zelk"});
    // The output path goes through cube.zelk, which is a file, so no folder can be made there and
    // the save fails after the division itself has worked.
    EXPECT_EQ(blocked.code, 1);
    EXPECT_EQ(blocked.out, "");
    EXPECT_EQ(blocked.err.rfind("Failed to save: \"cube.zelk/x.zelk\"", 0), 0u) << blocked.err;
    // The cube stays closed; both faces on the edge carry the three new corners.
    const Mesh divided = load("divided.zelk");
    // The eight corners of the cube and the three new vertices. Each new vertex is shared by both
    // faces, otherwise there would be more of them and the edge would come apart.
    EXPECT_EQ(divided.count_alive_vertices(), 11u);
    EXPECT_EQ(divided.naked_edge_count(), 0u);
    EXPECT_TRUE(has_vertex_near(divided, {0.25f, 0, 0}));
    EXPECT_TRUE(has_vertex_near(divided, {0.75f, 0, 0}));
    // A quad with three extra corners on one side has 4 + 3 = 7. Two faces meet at the divided
    // edge, so two faces have seven and the other four stay quads.
    std::uint64_t seven = 0;
    for (std::uint32_t f = 0; f < divided.faces().size(); ++f) {
        if (divided.faces()[f].alive && divided.face_vertices(f).size() == 7) ++seven;
    }
    EXPECT_EQ(seven, 2u);
}

// Vertex 5 is an inner vertex of the 3 by 3 grid, where faces 0, 1, 3 and 4 meet. A full split
// leaves it to one face and makes 3 copies; the four inner edges there open and each counts twice,
// so naked goes 12 + 8 = 20. Splitting off faces 0 and 1 opens two edges, 12 + 4 = 16. Naming all
// four faces would leave nothing on the old vertex and is refused.
TEST_F(EdgeVertexCommands, VertexEditsAndMakePlanar) {
    check({
        {{"split-vertex", "--vertex", "5", "--out", "unwelded.zelk", "grid.zelk"},
         0,
         "linked=0 split vertex 5: copies=3 faces rewritten=3, naked 12 -> 20" +
             saved("unwelded.zelk"),
         ""},
        {{"split-vertex", "--vertex", "5", "--faces", "0,1", "--out", "split.zelk", "grid.zelk"},
         0,
         "linked=0 split vertex 5: copies=1 faces rewritten=2, naked 12 -> 16" +
             saved("split.zelk"),
         ""},
        {{"split-vertex", "--vertex", "0", "--out", "refused.zelk", "grid.zelk"},
         1,
         "",
         "split-vertex refused vertex 0: fewer than two faces meet here -- nothing to "
         "separate\n"},
        {{"split-vertex", "--vertex", "5", "--faces", "0,1,3,4", "--out", "refused.zelk",
          "grid.zelk"},
         1,
         "",
         "split-vertex refused vertex 5: the group is the whole fan -- that is a rename, not a "
         "split\n"},
        {{"weld-verts", "--verts", "0,3", "--out", "refused.zelk", "loose.zelk"},
         1,
         "",
         "weld-verts merged nothing: of 2 alive vertices in --verts, no two were within 0.0001 "
         "m\n"},
        {{"weld-verts", "--verts", "0,3,3,99", "--tolerance", "0.01", "--out", "welded.zelk",
          "loose.zelk"},
         0,
         "linked=0 weld-verts: considered=2 clusters=1 merged=1 faces 3 -> 3 (dropped 0), naked "
         "10 -> 10" +
             saved("welded.zelk"),
         ""},
        {{"make-planar", "--faces", "0,1", "--out", "flat.zelk", "grid.zelk"},
         0,
         "linked=0 make-planar: considered=2 projected=2 degenerate=0 moved=0 shared=2 "
         "deviation 0 -> 0 m" +
             saved("flat.zelk"),
         ""},
        {{"make-planar", "--faces", "2", "--out", "planar.zelk", "loose.zelk"},
         0,
         "linked=0 make-planar: considered=1 projected=1 degenerate=0 moved=4 shared=0 "
         "deviation 0.0250618 -> 1.11759e-08 m" +
             saved("planar.zelk"),
         ""},
        {{"make-planar", "--faces", "77,4294967295", "--out", "refused.zelk", "grid.zelk"},
         1,
         "",
         "make-planar changed nothing (no alive face in --faces, or every one of them has a "
         "collinear ring with no plane to fit)\n"},
    });
    // The grid has 4 by 4 = 16 vertices, and the full split added three.
    EXPECT_EQ(load("unwelded.zelk").count_alive_vertices(), 19u);
    // The second weld run listed 0,3,3,99. The repeat and the out-of-range id drop out, so two
    // vertices were considered and one of the ten was merged away. The triangles now share a
    // corner but no edge, which is why the naked count did not change.
    EXPECT_EQ(load("welded.zelk").count_alive_vertices(), 9u);
}

// Checks the reports against the geometry. Each successful bevel on the cube retires the two old
// ends of the edge and keeps the solid closed: naked_after is 0 and vertices minus edges plus
// faces stays 2, for example 10 - 15 + 7 for the chamfer and 24 - 36 + 14 for the round.
TEST_F(EdgeVertexCommands, ChamferAndRoundReportSixLinesOrTheBlame) {
    const Mesh cube = cube_mesh();
    const std::string e01 = id(test::edge_between(cube, 0, 1));
    // Shares vertex 1 with the edge above. Rounding both together is refused, and the message
    // names that vertex.
    const std::string e12 = id(test::edge_between(cube, 1, 2));
    // The chamfer cuts off a prism of 0.02 * 0.02 / 2 = 0.0002 over length 1, so the volume
    // becomes 0.9998. Eight round segments need 9 pairs of vertices, so 8 - 2 + 18 = 24 vertices.
    // The check verbs return their answer without writing a file; when they would refuse, the
    // status goes to standard output and the refusal to standard error, with exit code 1.
    check({
        {{"chamfer-edges", "--edge-ids", e01, "--out", "chamfer.zelk", "cube.zelk"},
         0,
         "linked=0 chamfer-edges: status=kOk edges_beveled=1 setback=0.02\n"
         "  strip_faces=1 corner_caps=0 vertices_retired=2\n"
         "  faces 6 -> 7  vertices 8 -> 10  edges 12 -> 15\n"
         "  naked_after=0 euler=2 volume 1 -> 0.9998\n"
         "  worst_corner_gap=0 limit=0\n"
         "  saved to \"chamfer.zelk\"\n",
         ""},
        {{"round-edges", "--edge-ids", e01, "--setback", "0.1", "--out", "round.zelk", "cube.zelk"},
         0,
         "linked=0 round-edges: status=kOk edges_beveled=1 setback=0.1 segments=8\n"
         "  strip_faces=8 corner_caps=0 vertices_retired=2\n"
         "  faces 6 -> 14  vertices 8 -> 24  edges 12 -> 36\n"
         "  naked_after=0 euler=2 volume 1 -> 0.997804\n"
         "  worst_corner_gap=0 limit=1e-05  radius 0.1 .. 0.1\n"
         "  saved to \"round.zelk\"\n",
         ""},
        {{"round-edges", "--edge-ids", e01, "--round-segments", "1", "--out", "round1.zelk",
          "cube.zelk"},
         0,
         "linked=0 round-edges: status=kOk edges_beveled=1 setback=0.02 segments=1\n"
         "  strip_faces=1 corner_caps=0 vertices_retired=2\n"
         "  faces 6 -> 7  vertices 8 -> 10  edges 12 -> 15\n"
         "  naked_after=0 euler=2 volume 1 -> 0.9998\n"
         "  worst_corner_gap=0 limit=2e-06  radius 0.02 .. 0.02\n"
         "  saved to \"round1.zelk\"\n",
         ""},
        {{"round-edges", "--edge-ids", e01 + "," + e12, "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "round-edges refused: round: two selected edges share a corner; chamfer that corner or "
         "round them apart vertex=1 measured=2 limit=1\n"},
        {{"chamfer-edges", "--edge-ids", e01, "--setback", "1.2", "--out", "refused.zelk",
          "cube.zelk"},
         1,
         "",
         "chamfer-edges refused: the setback runs off the end of an edge vertex=0 measured=1.2 "
         "limit=1\n"},
        {{"chamfer-edges", "--edge-ids", "99", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "chamfer-edges refused: an edge id is dead, out of range or degenerate edge=99 "
         "measured=0 limit=0\n"},
        {{"chamfer-check", "--edge-ids", e01, "cube.zelk"},
         0,
         "linked=0 chamfer-check: edges=1 setback=0.02 status=ok\n",
         ""},
        {{"round-check", "--edge-ids", e01, "--round-segments", "3", "--setback", "0.1",
          "cube.zelk"},
         0,
         "linked=0 round-check: edges=1 setback=0.1 segments=3 status=ok\n",
         ""},
        {{"chamfer-check", "--edge-ids", e01 + "," + e01, "cube.zelk"},
         1,
         "linked=0 chamfer-check: edges=2 setback=0.02 status=the same edge was listed twice\n",
         "chamfer-check would refuse: the same edge was listed twice (run the mutating verb for "
         "the blame ids and the two numbers it compared)\n"},
    });
    // One segment of round is the chamfer: the same corners.
    const Mesh chamfered = load("chamfer.zelk");
    // Written with one segment and the default setback, the same 0.02 that the chamfer run used.
    // Another setback in either case would break the comparison below.
    const Mesh rounded = load("round1.zelk");
    // The loop below indexes both tables with one counter, so the test has to stop here if their
    // sizes differ.
    ASSERT_EQ(chamfered.vertices().size(), rounded.vertices().size());
    for (std::size_t v = 0; v < chamfered.vertices().size(); ++v) {
        EXPECT_EQ(chamfered.vertices()[v].position(), rounded.vertices()[v].position()) << v;
    }
}

// Checks which vertices a soft move takes along and by how much. The surface metric measures along
// the mesh and the space metric in a straight line, and the models are chosen so that the two
// disagree.
TEST_F(EdgeVertexCommands, SoftMoveReportsTheField) {
    // This note follows a move that really happened; the runs that moved nothing do not print it.
    const char* kPlanarity =
        "  topology is invariant under a soft move; PLANARITY IS NOT -- a quad whose corners "
        "moved by different weights is no longer flat, so anything downstream that needs planar "
        "faces wants make-planar next\n";
    // Used for two situations: no handles were given, or the given faces are all out of range and
    // so supply no vertices.
    const char* kNoHandles =
        "soft-move: no handles -- give --verts N0,N1,... or --faces N0,N1,... (a soft move over "
        "EVERY vertex is a translate, not a drag)\n";
    // In the constant case the four corners of face 0 and four neighbours one step away move by
    // 0.5, so total_move is 8 * 0.5 = 4. Vertex 10 is 1.41 from vertex 5 in a straight line but 2
    // along the edges; the radius of 1.5 lies between, so it is counted in space_only and stays.
    // On the plates with the space metric, the vertex 0.5 above gets the linear weight 1 - 0.5 =
    // 0.5, so the total is 1.5.
    check({
        {{"soft-move", "grid.zelk"}, 2, "", kNoHandles},
        {{"soft-move", "--faces", "40,4294967295", "--out", "refused.zelk", "grid.zelk"},
         2,
         "",
         kNoHandles},
        // A zero delta moves nothing: the field is reported and nothing is written.
        {{"soft-move", "--verts", "5,5", "--out", "unmoved.zelk", "grid.zelk"},
         2,
         "soft-move handles=2 delta=0,0,0 radius=1 curve=smooth metric=surface\n"
         "  field: handles=1 considered=1 moved=0 space_only=0 coincident_unreached=0\n"
         "  move: max_move=0 total_move=0 farthest_moved=0\n",
         "soft-move: nothing moved: the delta is zero; nothing was written\n"},
        {{"soft-move", "--verts", "90,91", "--soft-delta", "0,0,1", "--out", "refused.zelk",
          "grid.zelk"},
         2,
         "soft-move handles=2 delta=0,0,1 radius=1 curve=smooth metric=surface\n",
         "soft-move refused: no alive handle vertex\n"
         "  nothing moved; the mesh is as it was found\n"},
        {{"soft-move", "--faces", "0", "--soft-delta", "0,0,0.5", "--soft-radius", "1.5",
          "--soft-curve", "constant", "--out", "dragged.zelk", "grid.zelk"},
         0,
         std::string("soft-move handles=4 delta=0,0,0.5 radius=1.5 curve=constant "
                     "metric=surface\n"
                     "  field: handles=4 considered=8 moved=8 space_only=1 "
                     "coincident_unreached=0\n"
                     "  move: max_move=0.5 total_move=4 farthest_moved=1\n"
                     "  1 vertex/vertices sat inside the radius in STRAIGHT LINE and were not "
                     "dragged: across the surface they are far away. That is the "
                     "dent-through-a-wall the Surface metric exists to prevent -- --soft-metric "
                     "space drags them\n") +
             kPlanarity + "  saved to \"dragged.zelk\"\n",
         ""},
        {{"soft-move", "--verts", "0", "--soft-delta", "0,0,1", "plates.zelk"},
         0,
         std::string("soft-move handles=1 delta=0,0,1 radius=1 curve=smooth metric=surface\n"
                     "  field: handles=1 considered=1 moved=1 space_only=1 "
                     "coincident_unreached=0\n"
                     "  move: max_move=1 total_move=1 farthest_moved=0\n"
                     "  1 vertex/vertices sat inside the radius in STRAIGHT LINE and were not "
                     "dragged: across the surface they are far away. That is the "
                     "dent-through-a-wall the Surface metric exists to prevent -- --soft-metric "
                     "space drags them\n") +
             kPlanarity,
         ""},
        {{"soft-move", "--verts", "0", "--soft-delta", "0,0,1", "--soft-metric", "space",
          "--soft-curve", "linear", "plates.zelk"},
         0,
         std::string("soft-move handles=1 delta=0,0,1 radius=1 curve=linear metric=space\n"
                     "  field: handles=1 considered=2 moved=2 space_only=0 "
                     "coincident_unreached=0\n"
                     "  move: max_move=1 total_move=1.5 farthest_moved=0.5\n") +
             kPlanarity,
         ""},
    });
    // The zero-delta run has an output name of its own, so its absence is checked here. The run
    // exits with 2 because nothing was written, although the field was worked out and printed.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "unmoved.zelk"));
    // The constant curve moved the face's corners and their neighbours by the full delta.
    const Mesh dragged = load("dragged.zelk");
    // The first four ids are the corners of face 0 and the other four their neighbours across the
    // next grid edge. Exact comparison is fine because 0 + 0.5 has no rounding.
    for (const std::uint32_t v : {0u, 1u, 4u, 5u, 2u, 6u, 8u, 9u}) {
        EXPECT_EQ(dragged.vertices()[v].position().z, 0.5f) << v;
    }
    // The vertex diagonally across from the dragged face, which is the one reported as inside the
    // radius but not dragged.
    EXPECT_EQ(dragged.vertices()[10].position().z, 0.0f);
}

// Runs the commands that print a single count. An edit without --out reports what it would change
// and writes nothing, so the same input serves several cases, while hard.zelk is written by one
// case and read by the next and must stay in that order. The open plates have no enclosed volume:
// their 0.166667 is the upper plate's share measured from the origin, 1 * 0.5 / 3, and the plate
// at z 0 adds none.
TEST_F(EdgeVertexCommands, HardenSoftenAndMeshReports) {
    check({
        {{"harden", "quads.zelk"}, 0, "hardened=1\n", ""},
        {{"harden", "--out", "hard.zelk", "quads.zelk"},
         0,
         "hardened=1\nWrote \"hard.zelk\"\n",
         ""},
        {{"harden", "hard.zelk"}, 0, "hardened=0\n", ""},
        {{"soften", "cube.zelk"}, 0, "soft_edges=0\n", ""},
        {{"soften", "--angle", "0", "quads.zelk"}, 0, "soft_edges=1\n", ""},
        {{"soften", "--angle", "1", "quads.zelk"}, 0, "soft_edges=1\n", ""},
        {{"soften", "--angle", "500", "--out", "soft.zelk", "cube.zelk"},
         0,
         "soft_edges=12\nWrote \"soft.zelk\"\n",
         ""},
        {{"soften", "--angle", "180", "cube.zelk"}, 0, "soft_edges=12\n", ""},
        {{"mesh-naked-edges", "cube.zelk"}, 0, "Naked edges: 0\n", ""},
        {{"mesh-naked-edges", "plates.zelk"}, 0, "Naked edges: 8\n", ""},
        {{"mesh-volume", "cube.zelk"}, 0, "volume=1\n", ""},
        {{"mesh-volume", "inward.zelk"}, 0, "volume=1\n", ""},
        {{"mesh-volume", "plates.zelk"}, 0, "volume=0.166667\n", ""},
        {{"mesh-volume", "missing.zelk"}, 1, "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
    // All twelve cube edges are soft in the written file. The angle of 500 gave the same count as
    // 180, where every edge of the cube already qualifies.
    EXPECT_EQ(load("soft.zelk").soft_edge_count(), 12u);
    // Leaving out --out must not make the commands fall back to a default output folder.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "zelkor_out"));
}

// Later cases read painted.zelk and hidden.zelk, so the order of the list matters. The counts
// differ in meaning: painting counts the matching faces even when they have that material already,
// while hiding and showing count faces whose state changes. Faces 3 and 4 carry material 0 and
// face 3 is hidden to start with, so hide-mat changes face 4 alone and show-mat changes face 3
// alone.
TEST_F(EdgeVertexCommands, FaceEditsByLayerAndMaterial) {
    // pair.zelk: materials 2, 3, 2, 0, 0; layers 0, 1, 7, 0, 1; face 3 hidden.
    check({
        {{"paint-layer", "--layer", "1", "--mat", "4", "pair.zelk"},
         0,
         "painted=2 layer=1 mat=4\n",
         ""},
        {{"paint-layer", "--layer", "1", "--material", "4", "--out", "sub/dir/painted.zelk",
          "pair.zelk"},
         0,
         "painted=2 layer=1 mat=4\nWrote \"sub/dir/painted.zelk\"\n",
         ""},
        {{"paint-layer", "--layer", "1", "--mat", "4", "sub/dir/painted.zelk"},
         0,
         "painted=2 layer=1 mat=4\n",
         ""},
        {{"assign-mat-layer", "--mat", "2", "--layer", "5", "pair.zelk"},
         0,
         "assigned=2 mat=2 layer=5\n",
         ""},
        {{"reassign-layer", "--from", "2", "--to", "2", "pair.zelk"},
         0,
         "reassigned=0 from=2 to=2\n",
         ""},
        {{"reassign-layer", "pair.zelk", "--from", "1", "--to", "3"},
         0,
         "reassigned=2 from=1 to=3\n",
         ""},
        {{"reassign-mat", "--from", "2", "--to", "20", "pair.zelk"},
         0,
         "reassigned=2 from=2 to=20\n",
         ""},
        {{"reassign-mat", "--from", "2", "--to", "900", "pair.zelk"},
         1,
         "",
         "reassign-mat: --to 900 is past the model's 25 materials (ids 0 to 24); nothing was "
         "written\n"},
        {{"hide-layer-faces", "--layer", "1", "--out", "hidden.zelk", "pair.zelk"},
         0,
         "changed=2 layer=1 visible=0\nWrote \"hidden.zelk\"\n",
         ""},
        {{"hide-layer-faces", "--layer", "1", "hidden.zelk"},
         0,
         "changed=0 layer=1 visible=0\n",
         ""},
        {{"show-layer-faces", "--layer", "1", "hidden.zelk"},
         0,
         "changed=2 layer=1 visible=1\n",
         ""},
        {{"hide-mat", "--mat", "0", "pair.zelk"}, 0, "changed=1 mat=0 visible=0\n", ""},
        {{"show-mat", "--mat", "0", "pair.zelk"}, 0, "changed=1 mat=0 visible=1\n", ""},
        {{"show-mat", "--mat", "0", "--out", "nowhere/\\0/x.zelk", "missing.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
    // A layer id past the visibility bits is stored on the faces and grows no bit list: the
    // written file stays small.
    check({{{"assign-mat-layer", "--mat", "2", "--layer", "4000000000", "--out", "huge.zelk",
             "pair.zelk"},
            0,
            "assigned=2 mat=2 layer=4000000000\nWrote \"huge.zelk\"\n",
            ""}});
    // One visibility bit for each layer up to 4000000000 would take about 500 MB, so a limit of 64
    // KB clearly separates the two ways of storing it.
    EXPECT_LT(std::filesystem::file_size(dir_ / "huge.zelk"), 64u * 1024u);
    const Mesh painted = load("sub/dir/painted.zelk");
    // Faces 1 and 4 are the ones on layer 1. Face 0 lies on layer 0 and must keep its material 2.
    EXPECT_EQ(painted.faces()[1].material, 4);
    EXPECT_EQ(painted.faces()[4].material, 4);
    EXPECT_EQ(painted.faces()[0].material, 2);
    const Mesh hidden = load("hidden.zelk");
    // The same two faces of layer 1 are hidden, and face 0 shows that the change did not reach
    // other layers.
    EXPECT_FALSE(hidden.faces()[1].visible);
    EXPECT_FALSE(hidden.faces()[4].visible);
    EXPECT_TRUE(hidden.faces()[0].visible);
}

// Checks the refusals made from the options alone, before the model matters. All exit with 1 and
// print one line. Where a command line has more than one thing wrong, the expected text also fixes
// which check comes first.
TEST_F(EdgeVertexCommands, DispatcherRefusalsComeFirst) {
    const auto refused = [](std::vector<std::string> args, const std::string& err) {
        // The model goes last as a plain argument, so each row lists just the options under test.
        // The input is a good one, which leaves the options as the reason for the refusal.
        args.push_back("cube.zelk");
        return test::Case{args, 1, "", err + "\n"};
    };
    // The values sit right at the limits: --t is refused at both 0 and 1, and --round-segments at
    // 65, one past the largest allowed. chamfer-check with --out but no edges is told about the
    // missing edges first. The curve name "Smooth" fails because of its capital letter, and
    // --layer is unknown to show-mat although its neighbours take it.
    check({
        refused({"turn-edge", "--out", "refused.zelk"}, "turn-edge requires --edge"),
        refused({"turn-edge", "--edge", "5"}, "turn-edge requires --out"),
        refused({"edge-collapse", "--out", "refused.zelk"}, "edge-collapse requires --edge"),
        refused({"edge-dissolve", "--edge", "1"}, "edge-dissolve requires --out"),
        refused({"edge-split-welded", "--out", "refused.zelk"},
                "edge-split-welded requires --edge"),
        refused({"edge-split", "--edge", "1"}, "edge-split requires --out"),
        refused({"erase-edge", "--out", "refused.zelk"}, "erase-edge requires --edge"),
        refused({"edge-split", "--edge", "1", "--t", "0", "--out", "refused.zelk"},
                "--t must be in the open interval (0,1)"),
        refused({"edge-split-welded", "--edge", "1", "--t", "1", "--out", "refused.zelk"},
                "--t must be in the open interval (0,1)"),
        refused({"edge-collapse", "--edge", "1", "--target", "middle", "--out", "refused.zelk"},
                "--target must be one of midpoint|first|second"),
        refused({"make-planar", "--out", "refused.zelk"}, "make-planar requires --faces"),
        refused({"weld-verts", "--verts", "1,2"}, "weld-verts requires --out"),
        refused({"split-vertex", "--faces", "1"}, "split-vertex requires --vertex"),
        refused({"chamfer-edges", "--out", "refused.zelk"},
                "chamfer-edges requires --edge-ids N0,N1,... (the SET is beveled together -- two "
                "edges sharing a vertex interact there and the corner is solved once; running "
                "this twice with one edge each is a different operation)"),
        refused({"chamfer-edges", "--edge-ids", "1"},
                "chamfer-edges requires --out (use chamfer-check for the answer without the "
                "file)"),
        refused({"round-edges", "--edge-ids", "1"},
                "round-edges requires --out (use round-check for the answer without the file)"),
        refused({"chamfer-check", "--edge-ids", "1", "--out", "refused.zelk"},
                "chamfer-check is read-only; it mutates nothing, so there is nothing to write. "
                "The mutating verb is chamfer-edges"),
        refused({"round-check", "--edge-ids", "1", "--out", "refused.zelk"},
                "round-check is read-only; it mutates nothing, so there is nothing to write. The "
                "mutating verb is round-edges"),
        refused({"round-check"}, "round-check requires --edge-ids N0,N1,..."),
        refused({"chamfer-check", "--out", "refused.zelk"},
                "chamfer-check requires --edge-ids N0,N1,..."),
        refused({"round-check", "--edge-ids", "1", "--round-segments", "65"},
                "--round-segments must be an integer in [1, 64] (quads across the fillet arc; 1 "
                "is exactly a chamfer, and past 64 a right-angled fillet mints vertices a weld "
                "would merge back)"),
        refused({"soft-move", "--verts", "1", "--soft-radius", "0", "--out", "refused.zelk"},
                "--soft-radius must be a number (metres of influence; a zero radius is a "
                "division by zero in the weight, not \"move only the handle\")"),
        refused({"soft-move", "--verts", "1", "--soft-curve", "Smooth"},
                "--soft-curve must be linear, smooth, sharp or constant"),
        refused({"paint-layer", "--layer", "1", "--out", "refused.zelk"},
                "paint-layer requires --layer and --mat"),
        refused({"assign-mat-layer", "--layer", "1"},
                "assign-mat-layer requires --mat and --layer"),
        refused({"reassign-mat", "--from", "2"}, "reassign-mat requires --from and --to"),
        refused({"reassign-layer", "--to", "3"}, "reassign-layer requires --from and --to"),
        refused({"hide-layer-faces", "--out", "refused.zelk"}, "hide-layer-faces requires --layer"),
        refused({"show-layer-faces"}, "show-layer-faces requires --layer"),
        refused({"hide-mat"}, "hide-mat requires --mat"),
        refused({"show-mat"}, "show-mat requires --mat"),
        refused({"show-mat", "--layer", "1"}, "zelkor_cli: unknown option --layer for show-mat"),
    });
}

// Covers three commands that work on whole faces. Joining softens an edge when the faces on both
// sides are coplanar and both are selected: the pair model gives 1 for all faces but 0 for face 0
// alone, and the cube has no coplanar neighbours at all.
TEST_F(EdgeVertexCommands, SurfaceJoinTileAndBake) {
    // "3,3" is reported as 2 input faces because the typed ids are counted. Tiles are added on top
    // of the face they cover, so 4 tiles take the grid from 9 to 13 faces, and even whole tiles
    // cover less than the full area. uv-bake prints its counts before it tries to write, so they
    // are there even when the write fails. The rerun on baked.zelk finds the 4 corners stored by
    // the case before it.
    check({
        {{"join-faces", "--out", "joined.zelk", "cube.zelk"},
         0,
         "Softened 0 edges via coplanar join (all faces)" + saved("joined.zelk"),
         ""},
        {{"join-faces", "--faces", "3,3", "--out", "joined.zelk", "cube.zelk"},
         0,
         "Softened 0 edges via coplanar join (2 input faces)" + saved("joined.zelk"),
         ""},
        {{"join-faces", "--out", "pair_joined.zelk", "pair.zelk"},
         0,
         "Softened 1 edge via coplanar join (all faces)" + saved("pair_joined.zelk"),
         ""},
        {{"join-faces", "--faces", "0", "--out", "joined.zelk", "pair.zelk"},
         0,
         "Softened 0 edges via coplanar join (1 input face)" + saved("joined.zelk"),
         ""},
        {{"join-faces", "cube.zelk"}, 1, "", "join-faces requires --out\n"},
        {{"tile-face", "grid.zelk"},
         0,
         "tile-face pattern=stack face=0 tiles=6 whole=0 trimmed=6 face_area=1 "
         "covered=0.994009 coverage=0.994009 faces=9->15\n",
         ""},
        {{"tile-face", "--face", "4", "--tile-length", "0.5", "--tile-width", "0.5", "--out",
          "tiled.zelk", "grid.zelk"},
         0,
         "tile-face pattern=stack face=4 tiles=4 whole=4 trimmed=0 face_area=1 covered=0.988036 "
         "coverage=0.988036 faces=9->13, saved to \"tiled.zelk\"\n",
         ""},
        {{"tile-face", "--tile-pattern", "herringbone", "--out", "refused.zelk", "grid.zelk"},
         2,
         "",
         "tile-face: herringbone and basketweave need length == 2 * width\n"},
        {{"tile-face", "--face", "99", "--out", "refused.zelk", "grid.zelk"},
         2,
         "",
         "tile-face: no such face\n"},
        {{"tile-face", "--out", "refused.zelk", "empty.zelk"},
         2,
         "",
         "tile-face: the mesh has no alive faces\n"},
        {{"tile-face", "--tile-seed", "-1", "--out", "refused.zelk", "grid.zelk"},
         1,
         "",
         "--tile-seed must be a non-negative integer\n"},
        {{"mesh-naked-edges", "--tile-seed", "-1", "cube.zelk"}, 1, "",
         "zelkor_cli: unknown option --tile-seed for mesh-naked-edges\n"},
        {{"uv-bake", "cube.zelk"},
         0,
         "uv-bake faces=6 corners=24 stored_before=0 stored_after=24\n",
         ""},
        {{"uv-bake", "--face", "2", "--out", "baked.zelk", "cube.zelk"},
         0,
         "uv-bake faces=1 corners=4 stored_before=0 stored_after=4\nwrote \"baked.zelk\"\n",
         ""},
        {{"uv-bake", "baked.zelk"},
         0,
         "uv-bake faces=6 corners=24 stored_before=4 stored_after=24\n",
         ""},
        {{"uv-bake", "--face", "6", "--out", "refused.zelk", "cube.zelk"},
         1,
         "",
         "uv-bake: no such alive face 6\n"},
        {{"uv-bake", "--out", "refused.zelk", "empty.zelk"},
         1,
         "uv-bake faces=0 corners=0 stored_before=0 stored_after=0\n",
         "uv-bake: nothing baked\n"},
        {{"uv-bake", "--out", "no/such/folder.zelk", "cube.zelk"},
         1,
         "uv-bake faces=6 corners=24 stored_before=0 stored_after=24\n",
         "Failed to write \"no/such/folder.zelk\": cannot create a temporary file beside 'no/such/folder.zelk': No such file or directory\n"},
    });
    // Without --face the largest face: pair.zelk's face 4 (area 2); the built-in townhouse's
    // largest face, with nothing written.
    const test::Run pair = test::run_cli_in(dir_, {"tile-face", "pair.zelk"});
    EXPECT_EQ(pair.code, 0);
    // The comparison ends after the face id, since the choice of face is the point here and the
    // tile counts are covered above.
    EXPECT_EQ(pair.out.rfind("tile-face pattern=stack face=4 ", 0), 0u) << pair.out;
    const test::Run built_in = test::run_cli_in(dir_, {"tile-face"});
    EXPECT_EQ(built_in.code, 0);
    // With no input file the built-in model is used, and the command must still pick a face by
    // itself.
    EXPECT_EQ(built_in.out.rfind("tile-face pattern=stack face=5 ", 0), 0u) << built_in.out;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "zelkor_out"));
    // The failed uv-bake was given a path in a folder that did not exist. It must not leave that
    // folder behind; paint-layer, by contrast, creates the folders of its output.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
    // The nine faces of the grid and the four tiles, matching the 9->13 of the report.
    EXPECT_EQ(load("tiled.zelk").count_alive_faces(), 13u);
    // The softening is stored in the file and not just counted: the edge between the two coplanar
    // faces is soft after loading.
    EXPECT_EQ(load("pair_joined.zelk").soft_edge_count(), 1u);
}

// Thickens a folded sheet with and without mitring. Both runs print the same counts, so the
// reports cannot tell them apart and the corner positions at the end have to.
TEST_F(EdgeVertexCommands, ThickenIsMitredUnlessTold) {
    // The shell has 2 outer, 2 inner and 6 side quads, which is 10 * 4 = 40 unlinked edge sides
    // that pair up into 20 links. Thickening the floor alone gives 6 quads, 24 sides and 12 links.
    // The wall is then no longer joined to the floor and keeps its own four naked edges, hence
    // mesh_naked=6->4.
    check({
        {{"thicken", "--distance", "0.1", "--out", "mitred.zelk", "--in", "fold.zelk"},
         0,
         "Thickened 2 faces by 0.1 m: outer=2 inner=2 sides=6 boundary_edges=6 "
         "nonmanifold_edges=0 watertight=yes shell_naked=40->0 linked=20 mesh_naked=6->0" +
             saved("mitred.zelk"),
         ""},
        {{"thicken", "--distance", "0.1", "--no-miter", "--out", "plain.zelk", "--in", "fold.zelk"},
         0,
         "Thickened 2 faces by 0.1 m: outer=2 inner=2 sides=6 boundary_edges=6 "
         "nonmanifold_edges=0 watertight=yes shell_naked=40->0 linked=20 mesh_naked=6->0" +
             saved("plain.zelk"),
         ""},
        {{"thicken", "--distance", "0.1", "--faces", "0", "--out", "floor.zelk", "--in",
          "fold.zelk"},
         0,
         "Thickened 1 face by 0.1 m: outer=1 inner=1 sides=4 boundary_edges=4 "
         "nonmanifold_edges=0 watertight=yes shell_naked=24->0 linked=12 mesh_naked=6->4" +
             saved("floor.zelk"),
         ""},
        {{"thicken", "--distance", "0", "--out", "refused.zelk", "--in", "fold.zelk"},
         1,
         "",
         "Thicken: distance is zero\n"},
        {{"thicken", "--out", "refused.zelk", "--in", "fold.zelk"},
         1,
         "",
         "thicken requires --distance\n"},
        {{"thicken", "--distance", "1", "--in", "fold.zelk"}, 1, "", "thicken requires --out\n"},
    });
    // At the fold the mitred offset runs 0.1 / cos 45 degrees along the vertex normal, so the
    // inner corner keeps 0.1 from both faces; the plain offset runs 0.1 along it.
    const float plain = 0.1f * std::sqrt(0.5f);
    // The vertex normal at the fold points halfway between up and -x. The mitred length 0.1 / cos
    // 45 = 0.1414 moves the corner 0.1 along each axis, from (1,0,0) to (0.9,0,0.1).
    EXPECT_TRUE(has_vertex_near(load("mitred.zelk"), {0.9f, 0, 0.1f}));
    // The plain offset of 0.1 moves the corner about 0.0707 along each axis, to (0.9293,0,0.0707).
    // Testing that each file lacks the other's corner shows that --no-miter really switches the
    // method.
    EXPECT_FALSE(has_vertex_near(load("mitred.zelk"), {1 - plain, 0, plain}));
    EXPECT_TRUE(has_vertex_near(load("plain.zelk"), {1 - plain, 0, plain}));
    EXPECT_FALSE(has_vertex_near(load("plain.zelk"), {0.9f, 0, 0.1f}));
}

// The exit code tells whether the check could run and not whether the mesh is good: a model full
// of defects still returns 0, so a script has to read the TOTAL line. An empty model has no mesh
// to report and gives a total over 0 meshes.
TEST_F(EdgeVertexCommands, MeshCheckReportsEveryMesh) {
    check({
        {{"mesh-check", "empty.zelk"},
         0,
         "mesh-check: empty.zelk\n\nTOTAL: 0 defect(s) over 0 mesh(es)\n",
         ""},
        {{"mesh-check", "--in", "cube.zelk", "--out", "refused.zelk"},
         1,
         "",
         "mesh-check is read-only and takes no --out\n"},
        {{"mesh-check", "missing.zelk"}, 1, "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
    // The cube is checked in pieces rather than as one text, so the name printed for its row is
    // not fixed by this test.
    const test::Run cube = test::run_cli_in(dir_, {"mesh-check", "cube.zelk"});
    EXPECT_EQ(cube.code, 0);
    EXPECT_EQ(cube.out.rfind("mesh-check: cube.zelk\n\n", 0), 0u) << cube.out;
    EXPECT_NE(cube.out.find("  faces=6 edges=12 verts=8 volume=1\n"), std::string::npos)
        << cube.out;
    // The verdict, the blank line and the total are matched as one text, which shows that the
    // total follows directly after the last block.
    EXPECT_NE(cube.out.find("  => solid\n\nTOTAL: 0 defect(s) over 1 mesh(es)\n"),
              std::string::npos)
        << cube.out;
    // An open sheet: its four naked edges are defects, listed by id, and still exit 0.
    const test::Run quad = test::run_cli_in(dir_, {"mesh-check", "--ids", "plates.zelk"});
    EXPECT_EQ(quad.code, 0);
    // The model has two separate plates with four open edges each, which makes 8. The ids
    // themselves are not compared, just that a list follows the count.
    EXPECT_NE(quad.out.find("  Naked edges           8  edge "), std::string::npos) << quad.out;
    EXPECT_NE(quad.out.find("TOTAL: "), std::string::npos);
    const test::Run built_in = test::run_cli_in(dir_, {"mesh-check"});
    EXPECT_EQ(built_in.code, 0);
    EXPECT_EQ(built_in.out.rfind("mesh-check: shell-townhouse (built-in)\n\n", 0), 0u);
    // The built-in model also contains component definitions, and their meshes are reported in
    // rows of their own beside the placed ones.
    EXPECT_NE(built_in.out.find("definition:"), std::string::npos);
}

}  // namespace
}  // namespace zelkor
