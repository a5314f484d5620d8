// The face queries and topology walks run as the real binary on small models
// made in the set-up: golden stdout, stderr and exit code per command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "command_fixture.h"

namespace zelkor {
namespace {

// Saves three small meshes to a temporary folder once, then runs the command-line program there
// and compares its exit code, stdout and stderr with expected text. Each table row holds the
// arguments, the exit code, stdout and stderr, in that order. The tests share the saved models and
// only query them, so they can run in any order. The ids, areas and boxes expected in the rows
// follow from how the meshes number their faces, edges and vertices, so a change to a mesh builder
// changes many rows at once.
class QueryCommands : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, when no fixture object exists yet; this is why
    // the folder path and the helpers are static.
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/zelkor_query_commands_XXXXXX";
        // A fatal failure here leaves the function before dir_ is set or a model is saved.
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // pair.zelk serves the filters, sets and measures, grid.zelk the loops, rings and vertex
        // fans, and quads.zelk the quad recognition.
        test::save_mesh_model(dir_ / "pair.zelk", test::pair_mesh(), 8);
        test::save_mesh_model(dir_ / "grid.zelk", test::grid_mesh());
        test::save_mesh_model(dir_ / "quads.zelk", test::quads_mesh());
    }
    // Runs after the last test, since every test reads the same saved models.
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static void check(const std::vector<test::Case>& cases) { test::check_runs(dir_, cases); }
    static std::filesystem::path dir_;
};
// The static member needs this one definition outside the class. It stays an empty path until the
// set-up assigns the folder.
std::filesystem::path QueryCommands::dir_;

// Faces 0 to 4 have areas 1, 1, 1, 0.5 and 2. So material 2 (faces 0 and 2) sums to 2, layer 1
// (faces 1 and 4) to 3, and a minimum of 0.9 drops only face 3. Material and layer filters ignore
// visibility: layer 1 is listed though switched off. An unknown material or layer, a reversed
// range and a negative angle are valid questions with an empty answer and exit code 0; a zero
// vector is refused, as it points nowhere. The model may be given bare or after --in.
TEST_F(QueryCommands, FiltersListAscendingIds) {
    // Face 1 and face 4 are visible on the switched-off layer 1: in neither
    // the visible nor the hidden list.
    check({
        {{"faces-alive", "pair.zelk"}, 0, "count=5\nfaces=0,1,2,3,4\n", ""},
        {{"faces-visible", "pair.zelk"}, 0, "count=2\nfaces=0,2\n", ""},
        {{"faces-hidden", "pair.zelk"}, 0, "count=1\nfaces=3\n", ""},
        {{"faces-soft-hidden", "--in", "pair.zelk"}, 0, "count=1\nfaces=3\n", ""},
        {{"faces-mat", "--mat", "2", "pair.zelk"}, 0, "count=2 mat=2 area=2\nfaces=0,2\n", ""},
        {{"faces-mat", "--material", "9", "pair.zelk"}, 0, "count=0 mat=9 area=0\nfaces=\n", ""},
        {{"faces-layer", "--layer", "1", "pair.zelk"},
         0,
         "count=2 layer=1 area=3\nfaces=1,4\n",
         ""},
        {{"faces-layer", "--layer", "4294967295", "pair.zelk"},
         0,
         "count=0 layer=4294967295 area=0\nfaces=\n",
         ""},
        {{"faces-by-area", "--min", "0.9", "pair.zelk"}, 0, "count=4\nfaces=0,1,2,4\n", ""},
        {{"faces-by-area", "--min", "-5", "--max", "0.7", "pair.zelk"},
         0,
         "count=1\nfaces=3\n",
         ""},
        {{"faces-by-area", "--min", "2", "--max", "1", "pair.zelk"}, 0, "count=0\nfaces=\n", ""},
        {{"faces-in-aabb", "--min", "-1,-1,-1", "--max", "3,3,1", "--in", "pair.zelk"},
         0,
         "count=2\nfaces=0,1\n",
         ""},
        {{"faces-in-aabb", "--min", "3,3,1", "--max", "-1,-1,-1", "--in", "pair.zelk"},
         0,
         "count=0\nfaces=\n",
         ""},
        {{"faces-facing", "--dir", "0,0,1", "pair.zelk"}, 0, "count=5\nfaces=0,1,2,3,4\n", ""},
        {{"faces-facing", "--dir", "0,0,0", "pair.zelk"},
         1,
         "",
         "--dir must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)\n"},
        {{"faces-facing", "--dir", "0,0,-1", "--angle", "-1", "pair.zelk"},
         0,
         "count=0\nfaces=\n",
         ""},
    });
}

// Without a filter the box covers all five faces, hidden ones and those on the switched-off layer
// included. With --visible only faces 0 and 2 count, so the maximum shrinks from 22,2,0 to 6,2,0.
// When nothing matches, the line ends after ok=0 count=0 with no min or max, and the exit code is
// still 0.
TEST_F(QueryCommands, BoxesOfTheChosenFilter) {
    check({
        {{"faces-aabb", "--in", "pair.zelk"}, 0, "ok=1 count=5 min=0,0,0 max=22,2,0\n", ""},
        {{"faces-aabb", "--in", "pair.zelk", "--mat", "3"},
         0,
         "ok=1 count=1 min=1,0,0 max=2,1,0\n",
         ""},
        {{"faces-aabb", "--in", "pair.zelk", "--layer", "1"},
         0,
         "ok=1 count=2 min=1,0,0 max=22,2,0\n",
         ""},
        {{"faces-aabb", "--in", "pair.zelk", "--hidden"},
         0,
         "ok=1 count=1 min=10,0,0 max=11,1,0\n",
         ""},
        {{"faces-aabb", "--in", "pair.zelk", "--visible"},
         0,
         "ok=1 count=2 min=0,0,0 max=6,2,0\n",
         ""},
        {{"faces-aabb", "--in", "pair.zelk", "--mat", "99"}, 0, "ok=0 count=0\n", ""},
    });
}

// faces-adjacent leaves its seed out, faces-connected and faces-coplanar keep it. Faces 0 and 1
// form a 2 x 1 rectangle: their shared edge 1 is missing from the boundary list, and the other six
// edges of length 1 make the perimeter 6. Lists are echoed and counted as typed, but measured over
// distinct existing faces: 2,2,99 prints count=3 with area 1. With no existing face the centroid
// is "none". Shrinking a strip one face wide leaves nothing, and faces-invert without --faces
// returns every face.
TEST_F(QueryCommands, SeedWalksSetsAndMeasures) {
    check({
        {{"faces-adjacent", "--face", "0", "pair.zelk"}, 0, "count=1 seed=0\nfaces=1\n", ""},
        {{"faces-adjacent", "--face", "99", "pair.zelk"}, 0, "count=0 seed=99\nfaces=\n", ""},
        {{"faces-connected", "--face", "1", "pair.zelk"}, 0, "count=2 seed=1\nfaces=0,1\n", ""},
        {{"faces-connected", "--face", "99", "pair.zelk"}, 0, "count=0 seed=99\nfaces=\n", ""},
        {{"faces-coplanar", "--face", "0", "pair.zelk"}, 0, "count=2 seed=0\nfaces=0,1\n", ""},
        {{"faces-shrink", "--faces", "0,1,2", "grid.zelk"}, 0, "count=0\nfaces=\n", ""},
        {{"faces-grow", "--faces", "0", "pair.zelk"}, 0, "linked=0 count=2\nfaces=0,1\n", ""},
        {{"faces-invert", "--faces", "0,2", "pair.zelk"}, 0, "linked=0 count=3\nfaces=1,3,4\n", ""},
        {{"faces-invert", "pair.zelk"}, 0, "linked=0 count=5\nfaces=0,1,2,3,4\n", ""},
        {{"faces-boundary-edges", "--faces", "0,1", "pair.zelk"},
         0,
         "linked=0 count=6 perimeter=6\nedges=0,2,3,4,5,6\n",
         ""},
        {{"faces-area", "--faces", "2,2,99", "pair.zelk"}, 0, "count=3 area=1\nfaces=2,2,99\n", ""},
        {{"faces-area", "--faces", "3,4", "pair.zelk"}, 0, "count=2 area=2.5\nfaces=3,4\n", ""},
        {{"faces-perimeter", "--faces", "0,1", "pair.zelk"},
         0,
         "count=2 perimeter=6\nfaces=0,1\n",
         ""},
        {{"faces-centroid", "--faces", "0,1", "pair.zelk"}, 0, "count=2\ncentroid=1,0.5,0\n", ""},
        {{"faces-centroid", "--faces", "99,99", "pair.zelk"}, 0, "count=2\ncentroid=none\n", ""},
    });
}

// Without an input model the queries read the built-in townhouse.
TEST_F(QueryCommands, EmptyInputQueriesTheBuiltInModel) {
    // No file argument is passed, and the empty stderr below shows that this is not treated as an
    // error.
    const test::Run alive = test::run_cli_in(dir_, {"faces-alive"});
    EXPECT_EQ(alive.code, 0);
    EXPECT_EQ(alive.err, "");
    // count=N, then N ids.
    ASSERT_EQ(alive.out.rfind("count=", 0), 0u) << alive.out;
    // substr(6) skips "count=", and stoul stops at the line break after the digits. The assertion
    // above has to come first, because stoul throws when it finds no number.
    const std::size_t count = std::stoul(alive.out.substr(6));
    // A lower bound only, so the test does not depend on the exact number of faces in the built-in
    // model.
    EXPECT_GT(count, 50u);
    // N ids are parted by N - 1 commas, and the count line has none, so commas plus one must equal
    // the printed count.
    const std::size_t ids = std::count(alive.out.begin(), alive.out.end(), ',') + 1;
    EXPECT_EQ(ids, count);
    const test::Run quad = test::run_cli_in(dir_, {"quad-info", "--face", "2"});
    EXPECT_EQ(quad.code, 0);
    EXPECT_EQ(quad.err, "");
    // Only the start of the line is compared; the number of sides and the quad text are left open.
    EXPECT_EQ(quad.out.rfind("linked=0 face=2 sides=", 0), 0u) << quad.out;
}

// Four kinds of refusal: a required option is absent, options exclude each other, an id is
// malformed, or the model cannot be opened. Each gives exit code 1, one line on stderr and nothing
// on stdout. An id that is well formed but names nothing is no refusal: the other tests expect
// exit code 0 for faces 99 and 77, edge 999 and vertex 999. For face-loop, --face does not replace
// --edge.
TEST_F(QueryCommands, RefusalsAndLoadFailures) {
    check({
        {{"faces-mat", "pair.zelk"}, 1, "", "faces-mat requires --mat\n"},
        {{"faces-layer", "pair.zelk"}, 1, "", "faces-layer requires --layer\n"},
        {{"faces-area", "pair.zelk"}, 1, "", "faces-area requires --faces\n"},
        {{"faces-grow", "pair.zelk"}, 1, "", "faces-grow requires --faces\n"},
        {{"faces-coplanar", "pair.zelk"}, 1, "", "faces-coplanar requires --face\n"},
        {{"faces-facing", "pair.zelk"}, 1, "", "faces-facing requires --dir\n"},
        {{"faces-by-area", "pair.zelk"}, 1, "", "faces-by-area requires --min\n"},
        {{"faces-in-aabb", "--min", "0,0,0", "--in", "pair.zelk"},
         1,
         "",
         "faces-in-aabb requires --min and --max\n"},
        {{"faces-aabb", "--in", "pair.zelk", "--mat", "1", "--hidden"},
         1,
         "",
         "faces-aabb: --mat, --layer, --hidden, and --visible are mutually exclusive\n"},
        {{"faces-adjacent", "--face", "-3", "pair.zelk"}, 1, "",
         "--face must be a face id (a whole number from 0)\n"},
        {{"edge-loop", "grid.zelk"}, 1, "", "edge-loop requires --edge\n"},
        {{"edge-ring", "grid.zelk"}, 1, "", "edge-ring requires --edge\n"},
        {{"face-loop", "--face", "0", "grid.zelk"}, 1, "", "face-loop requires --edge\n"},
        {{"quad-loop", "grid.zelk"}, 1, "", "quad-loop requires --edge\n"},
        {{"quad-info", "grid.zelk"}, 1, "", "quad-info requires --face\n"},
        {{"vertex-adjacency", "grid.zelk"}, 1, "", "vertex-adjacency requires --vertex\n"},
        {{"vertex-adjacency", "--vertex", "-1", "grid.zelk"},
         1,
         "",
         "--vertex must be a non-negative integer\n"},
        {{"faces-alive", "missing.zelk"}, 1, "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"faces-grow", "--faces", "1", "--in", "missing.zelk"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"edge-loop", "--edge", "1", "missing.zelk"}, 1, "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
    });
}

// The grid is 3 x 3 quads. A loop continues end to end, so interior edge 5 gives the three edges
// of one grid line, while border edge 0 stops at once. A ring crosses each quad to the opposite
// edge: from edge 0 it passes three quads and so collects four edges. Edge 1 lies between faces 0
// and 1, and its face loop is the row 0,1,2. Asking for the loop from face 4 gives nothing,
// because edge 1 is not one of its sides.
TEST_F(QueryCommands, EdgeLoopsRingsAndFaceLoops) {
    // Grid edges: 0 is the boundary edge (0,0)-(1,0), 1 the edge x = 1 of face 0.
    check({
        {{"edge-loop", "--edge", "0", "grid.zelk"}, 0, "linked=0 seed=0 count=1\nedges=0\n", ""},
        {{"edge-loop", "--edge", "5", "grid.zelk"},
         0,
         "linked=0 seed=5 count=3\nedges=5,17,29\n",
         ""},
        {{"edge-loop", "--edge", "999", "grid.zelk"}, 0, "linked=0 seed=999 count=0\nedges=\n", ""},
        {{"edge-ring", "--edge", "0", "grid.zelk"},
         0,
         "linked=0 seed=0 count=4\nedges=0,2,14,26\n",
         ""},
        {{"edge-ring", "--edge", "999", "grid.zelk"}, 0, "linked=0 seed=999 count=0\nedges=\n", ""},
        {{"face-loop", "--edge", "1", "grid.zelk"},
         0,
         "linked=0 face=0 edge=1 count=3\nfaces=0,1,2\n",
         ""},
        {{"face-loop", "--edge", "1", "--face", "4", "grid.zelk"},
         0,
         "linked=0 face=4 edge=1 count=0\nfaces=\n",
         ""},
        {{"face-loop", "--edge", "999", "grid.zelk"}, 0, "linked=0 seed=999 count=0\nfaces=\n", ""},
        {{"quad-loop", "--edge", "1", "grid.zelk"},
         0,
         "linked=0 seed=1 count=3\nfaces=0,1,2\n",
         ""},
        {{"quad-loop", "--edge", "999", "grid.zelk"}, 0, "linked=0 seed=999 count=0\nfaces=\n", ""},
    });
}

// Corners 2,3,0,1 and 0,1,2,3 are one cycle entered at opposite ends of diagonal 0-2. The diagonal
// line is printed only for a four-sided face; there both diagonals measure 2.23607, and the tie
// reports shorter=0. For vertices, valence counts edges and not faces: inner vertex 5 has four of
// each, corner vertex 0 has two edges but one face.
TEST_F(QueryCommands, QuadInfoAndVertexFans) {
    // Shared by three different cases below: a triangle without a usable diagonal, a five-sided
    // face, and an id with no face, which reads as sides=0.
    const std::string none =
        "quad none (not 4-sided, and not a triangle with exactly one soft diagonal)\n";
    // The sides= line comes first in every quad-info answer, and is_quad there speaks of the face
    // alone: a triangle prints is_quad=0 even when the next line pairs it into a quad.
    check({
        // Each triangle of the soft-split square reads as the same quad, in
        // its own winding from the diagonal's first end.
        {{"quad-info", "--face", "0", "quads.zelk"},
         0,
         "linked=0 face=0 sides=3 is_quad=0\n"
         "quad native=0 faces=0,1 diagonal_edge=2 corners=2,3,0,1\n",
         ""},
        {{"quad-info", "--face", "1", "quads.zelk"},
         0,
         "linked=0 face=1 sides=3 is_quad=0\n"
         "quad native=0 faces=1,0 diagonal_edge=2 corners=0,1,2,3\n",
         ""},
        {{"quad-info", "--face", "2", "quads.zelk"},
         0,
         "linked=0 face=2 sides=4 is_quad=1\n"
         "diagonal0=4-6 len=2.23607 diagonal1=5-7 len=2.23607 shorter=0\n"
         "quad native=1 faces=2 diagonal_edge=none corners=4,5,6,7\n",
         ""},
        {{"quad-info", "--face", "3", "quads.zelk"},
         0,
         "linked=0 face=3 sides=3 is_quad=0\n" + none,
         ""},
        {{"quad-info", "--face", "4", "quads.zelk"},
         0,
         "linked=0 face=4 sides=5 is_quad=0\n" + none,
         ""},
        {{"quad-info", "--face", "77", "quads.zelk"},
         0,
         "linked=0 face=77 sides=0 is_quad=0\n" + none,
         ""},
        {{"vertex-adjacency", "--vertex", "5", "grid.zelk"},
         0,
         "linked=0 vertex=5 valence=4 faces=4 half_edges=4\nface_ids=0,1,3,4\nedge_ids=1,2,6,13\n",
         ""},
        {{"vertex-adjacency", "--vertex", "0", "grid.zelk"},
         0,
         "linked=0 vertex=0 valence=2 faces=1 half_edges=1\nface_ids=0\nedge_ids=0,3\n",
         ""},
        {{"vertex-adjacency", "--vertex", "999", "grid.zelk"},
         0,
         "linked=0 vertex=999 valence=0 faces=0 half_edges=0\nface_ids=\nedge_ids=\n",
         ""},
    });
}

}  // namespace
}  // namespace zelkor
