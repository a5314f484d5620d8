// The generated-model commands: the stair's and the wall's reports and refusals, the
// buildings through the output step, the door cut into a wall run, and the unpaired-edge
// count on closed, open and mis-wound meshes of any size.
#include <gtest/gtest.h>

#include <cmath>

#include "generator_fixture.h"
#include "core/foundation/assets.h"

namespace zelkor::test {
namespace {

// An N x N grid of unit quads on z = 0, all wound the same way: 4N naked edges.
Mesh quad_grid(std::uint32_t n) {
    Mesh m;
    for (std::uint32_t j = 0; j <= n; ++j) {
        for (std::uint32_t i = 0; i <= n; ++i) m.add_vertex({float(i), float(j), 0});
    }
    for (std::uint32_t j = 0; j < n; ++j) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i;
            m.add_quad(a, a + 1, a + n + 2, a + n + 1);
        }
    }
    return m;
}

TEST(UnpairedEdgeCount, CountsEveryUnmatchedUse) {
    Mesh open_box = box_mesh({0, 0, 0}, {1, 1, 1});
    open_box.erase_face(1);  // the top: its four rim edges are naked
    // Two quads that both run their shared edge from vertex 1 to vertex 2: both uses count,
    // and so does each of the six outer edges.
    Mesh same_way;
    for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0},
                         Vec3{2, 0, 0}, Vec3{2, 1, 0}}) {
        same_way.add_vertex(p);
    }
    same_way.add_quad(0, 1, 2, 3);
    same_way.add_quad(1, 2, 5, 4);
    const struct {
        const char* what;
        Mesh mesh;
        std::uint64_t unpaired;
    } rows[] = {
        {"closed box", box_mesh({0, 0, 0}, {1, 1, 1}), 0},
        {"box without its top", open_box, 4},
        {"two quads running their shared edge the same way", same_way, 8},
        {"empty mesh", Mesh{}, 0},
        // Above 4000 faces the count is still made: a 70 x 70 grid has 280 naked edges.
        {"4900-face open grid", quad_grid(70), 280},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(unpaired_edge_count(row.mesh), row.unpaired) << row.what;
    }
}

// A fan of triangles round one centre vertex: every rim edge is naked, the spokes pair.
TEST(UnpairedEdgeCount, FanAroundOneVertex) {
    Mesh fan;
    const std::uint32_t n = 5000;
    const std::uint32_t centre = fan.add_vertex({0, 0, 0});
    for (std::uint32_t i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        fan.add_vertex({std::cos(a), std::sin(a), 0});
    }
    for (std::uint32_t i = 0; i < n; ++i) fan.add_triangle(centre, 1 + i, 1 + (i + 1) % n);
    EXPECT_EQ(unpaired_edge_count(fan), n);
}

TEST(LargestUprightFace, LargestAreaWithinTheSlopeAndFirstOnTies) {
    Mesh m = box_mesh({0, 0, 0}, {2, 1, 1});  // front and back 2 m2, ends 1 m2
    EXPECT_EQ(largest_upright_face(m, 0.1f), 2);  // the front comes before the back
    m.erase_face(2);
    EXPECT_EQ(largest_upright_face(m, 0.1f), 3);
    Mesh flat = quad_grid(2);
    EXPECT_EQ(largest_upright_face(flat, 0.5f), -1);
}

class GeneratedModels : public BuildingCommands {
  protected:
    static void SetUpTestSuite() { make_folder("zelkor_generated_models"); }
};

TEST_F(GeneratedModels, DefaultWallRoomIsClosed) {
    const test::Run r = run({"gen-wall", "--solve-only"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "4 segments, 4 nodes, max degree 2, 2 boundary loop(s)\n"
              "0 straight-through, 0 step, 0 bevelled, 0 pinched segment(s)\n"
              "1 band(s), 24 faces, 0 naked edges, 0 unpaired, footprint 4.0000 m2, volume "
              "12.0000 m3\n");
    EXPECT_FALSE(exists("zelkor_out"));
}

TEST_F(GeneratedModels, WallDoorCutsTheLargestUprightFace) {
    const test::Run r = run({"gen-wall", "--wall-door", "--solve-only"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string door = r.out.substr(r.out.rfind("door into face"));
    // The outer face of a long side: 6.2 x 3 m.
    EXPECT_EQ(door.substr(0, door.find(", now ")), "door into face 17 (18.6000 m2): cut");
    EXPECT_NE(door.find(" 0 unpaired\n"), std::string::npos) << door;
}

TEST_F(GeneratedModels, WallStyleBuildsItsLayers) {
    const test::Run r = run({"gen-wall", "--wall-style", "brick_220_plastered", "--wall-thickness",
                             "5", "--solve-only"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("brick_220_plastered: 3 layers, 0.2500 m total\n4 segments, ", 0), 0u)
        << r.out;
    // The style's 0.25 m build-up, not --wall-thickness, sets the footprint: 4 x 5 m of axis.
    EXPECT_NE(r.out.find(" 0 unpaired, footprint 5.0000 m2, volume 15.0000 m3\n"),
              std::string::npos)
        << r.out;
}

TEST_F(GeneratedModels, WallStylesAndRefusals) {
    check({
        {{"gen-wall", "--wall-path", "1,1"}, 1, "", "--wall-path needs at least two \"x,y\" points\n"},
        {{"gen-wall", "--wall-path", "0,0 3,x"}, 1, "",
         "--wall-path: bad point \"3,x\", expected \"x,y\"\n"},
        {{"gen-wall", "--wall-thickness", "thick"}, 1, "", "--wall-thickness must be a float\n"},
        {{"gen-wall", "--wall-justify", "middle"}, 1, "",
         "--wall-justify must be left, center or right\n"},
        {{"gen-wall", "--wall-style", "no_such_style", "--solve-only"}, 2, "",
         "gen-wall: no wall style \"no_such_style\" in " + assets_dir() +
             "/presets/wall_styles.json\n"},
    });
    EXPECT_FALSE(exists("zelkor_out"));
}

}  // namespace
}  // namespace zelkor::test
