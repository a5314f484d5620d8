// face-maker, circle-centre and find-centre run as the real binary on small models made in
// code: loose-line wireframes, chords of one circle, a rotated group and an empty one. Each
// case checks its streams and exit code; refused runs write no file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"
#include "document_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The twelve edges of the unit cube as separate two-point lines.
Mesh wire_cube() {
    Mesh m;
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) m.add_curve({c[e[0]], c[e[1]]}, false);
    return m;
}

// Lines as point lists.
Mesh lines(const std::vector<std::vector<Vec3>>& curves) {
    Mesh m;
    for (const auto& points : curves) m.add_curve(points, false);
    return m;
}

class CentreCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_centre_commands_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        test::save_mesh_model(dir_ / "empty.zelk", Mesh());
        test::save_mesh_model(dir_ / "wire.zelk", wire_cube());
        // Chords of the unit circle about (2, 3, 0): two separate lines, one polyline of two
        // segments, three lines, and two chords of circles in different planes.
        const Vec3 o{2, 3, 0};
        test::save_mesh_model(dir_ / "chords.zelk",
                              lines({{o + Vec3{1, 0, 0}, o + Vec3{0, 1, 0}},
                                     {o + Vec3{0, 1, 0}, o + Vec3{-1, 0, 0}}}));
        test::save_mesh_model(dir_ / "polyline.zelk",
                              lines({{o + Vec3{1, 0, 0}, o + Vec3{0, 1, 0}, o + Vec3{-1, 0, 0}}}));
        test::save_mesh_model(
            dir_ / "three.zelk",
            lines({{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 2, 0}}, {{5, 0, 0}, {5, 1, 0}}}));
        test::save_mesh_model(dir_ / "parallel.zelk",
                              lines({{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {2, 1, 0}}}));
        test::save_mesh_model(dir_ / "skew.zelk",
                              lines({{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 1}, {-1, 0, 2}}}));
        // A 2 x 4 x 1 box group turned a quarter about z and moved, an empty group, and a
        // loose square at the root.
        Document doc;
        SceneNode* box = doc.create_group(doc.root(), "Box");
        Mesh& bm = box->mesh;
        const std::uint32_t base = bm.create_rectangle({0, 0, 0}, 2, 4, 0);
        bm.push_pull(base, 1.0f);
        box->transform = Mat4::translation({10, 0, 0}) * Mat4::rotation_z(1.5707963f);
        doc.create_group(doc.root(), "Empty");
        Mesh& root = doc.model_mesh();
        root.create_rectangle({4, 6, 0}, 2, 1, 0);
        test::save_document(dir_ / "nodes.zelk", doc);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // "refused.zelk" is the output every refused case names: none may write it.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "refused.zelk");
    }
    static fs::path dir_;
};
fs::path CentreCommands::dir_;

TEST_F(CentreCommands, EachCommandRequiresOut) {
    check({
        {{"face-maker", "--in", "wire.zelk"}, 1, "", "face-maker requires --out\n"},
        {{"circle-centre", "--in", "chords.zelk"}, 1, "", "circle-centre requires --out\n"},
        {{"find-centre", "--in", "nodes.zelk", "--faces", "0"},
         1,
         "",
         "find-centre requires --out\n"},
        {{"find-centre", "--in", "nodes.zelk", "--faces", "0,x", "--out", "refused.zelk"},
         1,
         "",
         "--faces must be a comma-separated list of face ids (whole numbers from 0: N0,N1,...)\n"},
    });
}

TEST_F(CentreCommands, FaceMakerClosesTheWireframeCubeIntoSixFacesOrSaysThereIsNoRing) {
    check({
        {{"face-maker", "--in", "empty.zelk", "--out", "refused.zelk"},
         2,
         "",
         "face-maker: no closed flat ring among 0 loose line(s)\n"},
        {{"face-maker", "--in", "three.zelk", "--out", "refused.zelk"},
         2,
         "",
         "face-maker: no closed flat ring among 3 loose line(s)\n"},
    });
    const test::Run r =
        test::run_cli_in(dir_, {"face-maker", "--in", "wire.zelk", "--out", "cube.zelk"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("face-maker: faces 0->6 (made 6), naked 0\n", 0), 0u) << r.out;
    // Every face listed with its area and its outward normal, then the save.
    std::size_t listed = 0;
    for (std::size_t at = r.out.find(": area 1 m2, normal "); at != std::string::npos;
         at = r.out.find(": area 1 m2, normal ", at + 1))
        ++listed;
    EXPECT_EQ(listed, 6u) << r.out;
    for (const char* normal : {"normal 0,0,-1\n", "normal 0,0,1\n", "normal -1,0,0\n",
                               "normal 1,0,0\n", "normal 0,-1,0\n", "normal 0,1,0\n"})
        EXPECT_NE(r.out.find(normal), std::string::npos) << normal << r.out;
    EXPECT_NE(r.out.find("\n  saved to \"cube.zelk\"\n"), std::string::npos);
    EXPECT_NE(test::run_cli_in(dir_, {"stats", "--in", "cube.zelk"}).out.find(" faces=6 "),
              std::string::npos);
}

TEST_F(CentreCommands, CircleCentreNeedsExactlyTwoChordsOfOneCircleInOnePlane) {
    check({
        {{"circle-centre", "--in", "chords.zelk", "--out", "centre.zelk"},
         0,
         "circle-centre: point 2,3,0\n  saved to \"centre.zelk\"\n",
         ""},
        // The two segments of one polyline are two chords.
        {{"circle-centre", "--in", "polyline.zelk", "--out", "centre.zelk"},
         0,
         "circle-centre: point 2,3,0\n  saved to \"centre.zelk\"\n",
         ""},
        {{"circle-centre", "--in", "empty.zelk", "--out", "refused.zelk"},
         2,
         "",
         "circle-centre: needs exactly 2 loose straight segments, found 0\n"},
        {{"circle-centre", "--in", "three.zelk", "--out", "refused.zelk"},
         2,
         "",
         "circle-centre: needs exactly 2 loose straight segments, found 3\n"},
        {{"circle-centre", "--in", "parallel.zelk", "--out", "refused.zelk"},
         2,
         "",
         "circle-centre: the two segments are parallel or not in one plane\n"},
        {{"circle-centre", "--in", "skew.zelk", "--out", "refused.zelk"},
         2,
         "",
         "circle-centre: the two segments are parallel or not in one plane\n"},
    });
    EXPECT_NE(test::run_cli_in(dir_, {"guides", "--in", "centre.zelk"}).out.find("guides=1\n"),
              std::string::npos);
}

TEST_F(CentreCommands, FindCentreMarksFaceBoxesThenNodeBoxesInWorldCoordinates) {
    check({
        // The root square's box centre, then the turned box's world box: x 6..10, y 0..2.
        {{"find-centre", "--in", "nodes.zelk", "--faces", "0", "--name", "Box", "--out",
          "found.zelk"},
         0,
         "find-centre: point 5,6.5,0\nfind-centre: point 8,1,0.5\n  saved to \"found.zelk\"\n",
         ""},
        {{"find-centre", "--in", "nodes.zelk", "--faces", "1", "--out", "refused.zelk"},
         1,
         "",
         "find-centre: face 1 is not a live face\n"},
        {{"find-centre", "--in", "nodes.zelk", "--faces", "4294967295", "--out", "refused.zelk"},
         1,
         "",
         "find-centre: face 4294967295 is not a live face\n"},
        {{"find-centre", "--in", "nodes.zelk", "--name", "Box,Empty", "--out", "refused.zelk"},
         1,
         "",
         "find-centre: no node named Empty\n"},
        {{"find-centre", "--in", "nodes.zelk", "--name", "Nowhere", "--out", "refused.zelk"},
         1,
         "",
         "find-centre: no node named Nowhere\n"},
        {{"find-centre", "--in", "nodes.zelk", "--name", ",,", "--out", "refused.zelk"},
         1,
         "",
         "find-centre requires --faces and/or --name\n"},
    });
    EXPECT_NE(test::run_cli_in(dir_, {"guides", "--in", "found.zelk"}).out.find("guides=2\n"),
              std::string::npos);
}

}  // namespace
}  // namespace zelkor
