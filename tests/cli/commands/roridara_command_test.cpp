// zelkor_cli roridara run as the real binary: its option scan and the strict id lists, the
// order of its checks, the selection verbs on small quad meshes, the quad of one face, the
// polygon count, Make Planar and its save, and ids that are dead, repeated or huge.
#include "cli/commands/roridara_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "command_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// One message serves both lists, so a bad --edges value and a bad --faces value read the same.
const std::string kBadIds = "roridara: --faces and --edges take comma-separated ids\n";

// The unit square of quads_mesh with its corner (1, 1) raised 0.1 m: one warped quad.
Mesh warped_mesh() {
    Mesh m;
    // The vertices are added from left to right, giving ids 0 to 3 around the square. The quad is
    // built in that order so that its outline does not cross itself.
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({1, 1, 0.1f}), d = m.add_vertex({0, 1, 0});
    m.add_quad(a, b, c, d);
    return m;
}

// The suite shares one temporary folder holding three models, made before the first test and
// removed after the last. The tests treat those models as read-only; the one file they add on
// purpose is "planar.zelk".
class RoridaraCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the folder's real name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char folder[] = "/tmp/zelkor_roridara_command_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        test::save_mesh_model(dir_ / "quads.zelk", test::quads_mesh());
        test::save_mesh_model(dir_ / "grid.zelk", test::grid_mesh());
        test::save_mesh_model(dir_ / "warped.zelk", warped_mesh());
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // "refused.zelk" is the output every refused case names: none may write it.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    // Puts the command name and --in in front of the remaining arguments. Cases about a missing
    // --verb or a missing model spell out their arguments instead.
    static std::vector<std::string> on(const std::string& model, std::vector<std::string> rest) {
        std::vector<std::string> a{"roridara", "--in", model};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    static fs::path dir_;
};
fs::path RoridaraCommand::dir_;

TEST_F(RoridaraCommand, IdListsAreExactlyAsStrictAsTheyShouldBe) {
    struct Row {
        const char* text;
        bool ok;
        std::vector<std::uint32_t> ids;
    };
    // The rows mark the edges of what is accepted: a single trailing comma is fine, but an empty
    // entry anywhere else is not. 4294967295 is the largest 32-bit id and is taken, while one more
    // is refused instead of wrapping round to 0. Repeats are kept at this stage.
    const Row rows[] = {
        {"", true, {}},
        {"7", true, {7}},
        {"3,5,", true, {3, 5}},
        {"0,4294967295", true, {0, 4294967295u}},
        {"7,7", true, {7, 7}},
        {"3,,5", false, {}},
        {",3", false, {}},
        {",", false, {}},
        {"4294967296", false, {}},
        {"99999999999999999999999", false, {}},
        {"+1", false, {}},
        {"-0", false, {}},
        {" 1", false, {}},
        {"1 ", false, {}},
        {"1.5", false, {}},
        {"0x10", false, {}},
    };
    for (const Row& row : rows) {
        // The list starts with a leftover 42 so that a successful parse has to replace the
        // contents. For the empty text this means ending up with no ids at all.
        std::vector<std::uint32_t> ids{42};
        EXPECT_EQ(parse_id_list(row.text, ids), row.ok) << row.text;
        // After a refusal the contents of the list are left open, so callers should rely on the
        // returned flag.
        if (row.ok) {
            EXPECT_EQ(ids, row.ids) << row.text;
        }
    }
}

TEST_F(RoridaraCommand, TheOptionsAndListsAreCheckedBeforeTheModelAndTheVerbAfterIt) {
    const std::string out = "refused.zelk";
    // The cases fix the order of the checks: options, then the id lists, then loading, then the
    // verb's name and what that verb needs. This is why "nope" with a missing model reports the
    // load failure, while "Grow-Selection" on a good model is named as unknown; the capitals also
    // show that verbs are matched by exact case.
    check({
        {{"roridara"}, 1, "", "roridara requires --verb (see usage)\n"},
        {{"roridara", "--faces", "1", "--out", out},
         1,
         "",
         "roridara requires --verb (see usage)\n"},
        {{"roridara", "--verb", "quad", "--faces"},
         1,
         "",
         "roridara: unknown or incomplete option --faces\n"},
        {{"roridara", "--verb", "quad", "--face", "1"},
         1,
         "",
         "roridara: unknown or incomplete option --face\n"},
        {{"roridara", "grid.zelk", "--verb", "quad"},
         1,
         "",
         "roridara: unknown or incomplete option grid.zelk\n"},
        // The lists are read before the model: a missing file is not reached.
        {{"roridara", "--in", "missing.zelk", "--verb", "quad", "--faces", "3,,5"}, 1, "", kBadIds},
        {on("grid.zelk", {"--verb", "grow-selection", "--edges", ",3"}), 1, "", kBadIds},
        {on("grid.zelk", {"--verb", "grow-selection", "--faces", "4294967296"}), 1, "", kBadIds},
        {{"roridara", "--in", "missing.zelk", "--verb", "nope"},
         1,
         "",
         "Failed to load \"missing.zelk\": " ZELKOR_NOT_OPENED "\n"},
        // A later value replaces an earlier one; a wrong verb is named after a good load.
        {on("grid.zelk", {"--verb", "quad", "--verb", "Grow-Selection", "--out", out}), 1, "",
         "roridara: unknown --verb Grow-Selection (see usage)\n"},
        {on("grid.zelk", {"--verb", "quad", "--faces", "7,8"}), 1, "",
         "roridara quad requires exactly one --faces id\n"},
        {on("grid.zelk", {"--verb", "quad"}), 1, "",
         "roridara quad requires exactly one --faces id\n"},
        {on("grid.zelk", {"--verb", "make-planar", "--faces", "0"}), 1, "",
         "roridara make-planar requires --out\n"},
    });
}

TEST_F(RoridaraCommand, TheQuadOfOneFaceIsNativeTriangulatedOrNone) {
    // Giving "1,1" counts as one id, whereas "7,8" is refused in the test above, so repeats are
    // dropped before the ids are counted. Asking from face 0 or face 1 gives the same four sides
    // in the same direction, just starting two sides apart: 4,5,0,1 against 0,1,4,5.
    check({
        // Faces 0 and 1 share the soft diagonal; either one gives both and the four sides.
        {on("quads.zelk", {"--verb", "quad", "--faces", "0"}), 0,
         "roridara quad: triangulated\nfaces=0,1\nloop=4,5,0,1\n", ""},
        {on("quads.zelk", {"--verb", "quad", "--faces", "1,1"}), 0,
         "roridara quad: triangulated\nfaces=0,1\nloop=0,1,4,5\n", ""},
        {on("quads.zelk", {"--verb", "quad", "--faces", "2", "--out", "refused.zelk"}), 0,
         "roridara quad: native\nfaces=2\nloop=6,7,8,9\n", ""},
        // The hard triangle, the pentagon, a missing and the largest id: in no quad, on
        // standard output, exit 2.
        {on("quads.zelk", {"--verb", "quad", "--faces", "3"}), 2,
         "roridara quad: face 3 is in no quad\n", ""},
        {on("quads.zelk", {"--verb", "quad", "--faces", "4"}), 2,
         "roridara quad: face 4 is in no quad\n", ""},
        {on("quads.zelk", {"--verb", "quad", "--faces", "7,7"}), 2,
         "roridara quad: face 7 is in no quad\n", ""},
        {on("quads.zelk", {"--verb", "quad", "--faces", "4294967295"}), 2,
         "roridara quad: face 4294967295 is in no quad\n", ""},
    });
}

TEST_F(RoridaraCommand, LookupsOfOneQuadShareOneReading) {
    const Mesh quads = test::quads_mesh();
    EXPECT_EQ(quad_faces_of(quads, 1), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(quad_faces_of(quads, 2), (std::vector<std::uint32_t>{2}));
    // The corners run round the quad: the square's four, the rectangle's ring.
    std::vector<std::uint32_t> corners = quad_corners_of(quads, 0);
    ASSERT_EQ(corners.size(), 4u);
    // The corners are compared sorted because the starting corner of a quad made of two triangles
    // is not fixed here. For the native quad below, the exact order is expected.
    std::vector<std::uint32_t> sorted = corners;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(quad_corners_of(quads, 2), (std::vector<std::uint32_t>{4, 5, 6, 7}));
    const std::vector<std::uint32_t> loop = quad_border_loop(quads, 0);
    ASSERT_EQ(loop.size(), 4u);
    // Side i must join corner i to corner i + 1, and the remainder brings side 3 back to corner 0.
    // An edge may store its ends either way round, so both are tried.
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t a = 0, b = 0;
        ASSERT_TRUE(quads.edge_endpoints(loop[i], a, b));
        EXPECT_TRUE(a == corners[i] || b == corners[i]) << i;
        EXPECT_TRUE(a == corners[(i + 1) % 4] || b == corners[(i + 1) % 4]) << i;
    }
    // The hard triangle, the pentagon, an id past the mesh and kNoId must give empty lists from
    // all three lookups, so a caller can test for emptiness instead of checking the id first.
    for (const std::uint32_t none : {3u, 4u, 99u, kNoId}) {
        EXPECT_TRUE(quad_faces_of(quads, none).empty()) << none;
        EXPECT_TRUE(quad_corners_of(quads, none).empty()) << none;
        EXPECT_TRUE(quad_border_loop(quads, none).empty()) << none;
    }
}

TEST_F(RoridaraCommand, SelectionVerbsPrintTheirSelectionAndSaveNothing) {
    // The 3 x 3 grid: face (i, j) is j * 3 + i; edge 1 runs from (1, 0) to (1, 1).
    auto verb = [](const std::string& name, std::vector<std::string> ids) {
        // The arguments include --out although these verbs save nothing, which lets the shared
        // check prove that no file appears.
        std::vector<std::string> a = on("grid.zelk", {"--verb", name, "--out", "refused.zelk"});
        a.insert(a.end(), ids.begin(), ids.end());
        return a;
    };
    // The counts are passed in separately and not taken from the lists, so a wrong count in the
    // heading shows up even when the ids are right.
    auto said = [](const std::string& name, const std::string& faces, const std::string& edges,
                   int face_count, int edge_count) {
        return "roridara " + name + ": " + std::to_string(face_count) + " faces, " +
               std::to_string(edge_count) + " edges selected\nfaces=" + faces + "\nedges=" + edges +
               "\n";
    };
    // Face 4 is the middle of the grid. Growing adds 1, 3, 5 and 7, which share a side with it,
    // but not the corner faces 0, 2, 6 and 8; shrinking those five gives 4 back. Edge 1 begins on
    // the border, so its loop can grow at one end alone, to 13, while its ring grows both ways, to
    // 3 and 5. The 2 x 2 block of faces has eight border edges, and region-to-loop drops the faces
    // themselves.
    check({
        {verb("grow-selection", {"--faces", "4"}), 0, said("grow-selection", "1,3,4,5,7", "", 5, 0),
         ""},
        {verb("shrink-selection", {"--faces", "4,1,3,5,7"}), 0,
         said("shrink-selection", "4", "", 1, 0), ""},
        {verb("select-bounding-edges", {"--faces", "4"}), 0,
         said("select-bounding-edges", "4", "6,13,17,18", 1, 4), ""},
        {verb("region-to-loop", {"--faces", "0,1,3,4"}), 0,
         said("region-to-loop", "", "0,3,4,5,14,15,17,18", 0, 8), ""},
        {verb("select-loop", {"--edges", "1"}), 0, said("select-loop", "", "1,13,25", 0, 3), ""},
        {verb("grow-loop", {"--edges", "1"}), 0, said("grow-loop", "", "1,13", 0, 2), ""},
        {verb("select-ring", {"--edges", "1"}), 0, said("select-ring", "", "1,3,5,9", 0, 4), ""},
        {verb("grow-ring", {"--edges", "1"}), 0, said("grow-ring", "", "1,3,5", 0, 3), ""},
        {verb("shrink-ring", {"--edges", "1,4,13"}), 0, said("shrink-ring", "", "4", 0, 1), ""},
        {verb("shrink-loop", {"--edges", "0,3,5"}), 0, said("shrink-loop", "", "0,3", 0, 2), ""},
        {verb("select-quads-from-edges", {"--edges", "1,2,3,4"}), 0,
         said("select-quads-from-edges", "0,1", "1,2,3,4", 2, 4), ""},
        {verb("deselect-triangulation", {"--faces", "4"}), 0,
         said("deselect-triangulation", "4", "", 1, 0), ""},
        // Repeats are dropped before the engine; ids that name nothing reach it unchecked.
        {verb("grow-selection", {"--faces", "4,4,4294967295,99", "--edges", "4294967295"}), 0,
         said("grow-selection", "1,3,4,5,7,99,4294967295", "4294967295", 7, 1), ""},
        {verb("select-loop", {"--edges", "4294967295,1000"}), 0,
         said("select-loop", "", "1000,4294967295", 0, 2), ""},
    });
}

TEST_F(RoridaraCommand, CountPolygonsCountsAPairOfTrianglesAsOneQuad) {
    // The five faces of the first model count as four polygons: faces 0 and 1 make one quad, face
    // 2 another, then the triangle and the pentagon. On the grid a --faces list does not narrow
    // the count, which stays at 9. The padding in the table is part of the expected text.
    check({
        {on("quads.zelk", {"--verb", "count-polygons", "--out", "refused.zelk"}), 0,
         "Triangles: 1\n    Quads: 2\n   N-Gons: 1\n--------------------\n    Total: 4\n", ""},
        {on("grid.zelk", {"--verb", "count-polygons", "--faces", "4294967295"}), 0,
         "Triangles: 0\n    Quads: 9\n   N-Gons: 0\n--------------------\n    Total: 9\n", ""},
    });
}

TEST_F(RoridaraCommand, MakePlanarMovesTheCornersOntoOnePlaneAndSaves) {
    // The order matters, because the second case reads the file the first one saves. The corners
    // average (0.5, 0.5, 0.025); measured along the printed normal from that point, corner (0, 0,
    // 0) is 0.025 + 0.025 - 0.024937, or about 0.025062 m away, the longest move. The saved result
    // must then count as flat when loaded again, despite rounding.
    check({
        {on("warped.zelk",
            {"--verb", "make-planar", "--faces", "0,0,4294967295", "--out", "planar.zelk"}),
         0,
         "roridara make-planar: 4 of 4 vertices moved, longest 0.025062 m, plane normal "
         "-0.049999,-0.049999,0.997497\n  saved to \"planar.zelk\"\n",
         ""},
        // Already planar, or no live face listed: nothing moved, nothing written.
        {on("planar.zelk", {"--verb", "make-planar", "--faces", "0", "--out", "refused.zelk"}), 2,
         "", "roridara make-planar: nothing moved\n"},
        {on("grid.zelk", {"--verb", "make-planar", "--faces", "0,1,2", "--out", "refused.zelk"}), 2,
         "", "roridara make-planar: nothing moved\n"},
        {on("warped.zelk",
            {"--verb", "make-planar", "--faces", "5,4294967295", "--out", "refused.zelk"}),
         2, "", "roridara make-planar: nothing moved\n"},
    });
    // The refused cases are checked for leaving no file, so the successful save needs its own
    // check here.
    EXPECT_TRUE(fs::exists(dir_ / "planar.zelk"));
}

}  // namespace
}  // namespace zelkor
