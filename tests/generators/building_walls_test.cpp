// Wall steps of the demo buildings: wall slabs on their outer lines, the size of a wall face,
// the choice of a wall for a door or a window (scores, ties, bands, margins, exclusion), and
// the recess cut that closes an opening at the back.
#include "generators/building_walls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

// The quad o, o + along, o + along + up, o + up; it faces along x up.
std::uint32_t quad(Mesh& mesh, Vec3 o, Vec3 along, Vec3 up) {
    const std::uint32_t a = mesh.add_vertex(o);
    const std::uint32_t b = mesh.add_vertex(o + along);
    const std::uint32_t c = mesh.add_vertex(o + along + up);
    const std::uint32_t d = mesh.add_vertex(o + up);
    return *mesh.add_quad(a, b, c, d);
}

TEST(WallSlabs, EachFillsItsSideOfTheLineAndReturnsTheOuterFace) {
    struct Case {
        const char* what;
        std::uint32_t (*add)(Mesh&, float, float, float, float, float, float);
        Vec3 min, max, outward;
    };
    // Line at (1, 2, 3); length 4, height 2.5, thickness 0.2.
    const Case cases[] = {
        {"front", add_front_wall, {1, 2, 3}, {5, 2.2f, 5.5f}, {0, -1, 0}},
        {"back", add_back_wall, {1, 1.8f, 3}, {5, 2, 5.5f}, {0, 1, 0}},
        {"left", add_left_wall, {1, 2, 3}, {1.2f, 6, 5.5f}, {-1, 0, 0}},
        {"right", add_right_wall, {0.8f, 2, 3}, {1, 6, 5.5f}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const std::uint32_t outer = c.add(mesh, 1, 2, 3, 4, 2.5f, 0.2f);
        ASSERT_NE(outer, kNoId) << c.what;
        EXPECT_EQ(mesh.count_alive_faces(), 6u) << c.what;
        Aabb box;
        ASSERT_TRUE(mesh.compute_aabb(box));
        for (int k = 0; k < 3; ++k) {
            const float* got_min = &box.min.x;
            const float* got_max = &box.max.x;
            EXPECT_NEAR(got_min[k], (&c.min.x)[k], 1e-5f) << c.what;
            EXPECT_NEAR(got_max[k], (&c.max.x)[k], 1e-5f) << c.what;
        }
        EXPECT_GT(dot(mesh.faces()[outer].normal, c.outward), 0.999f) << c.what;
        EXPECT_NEAR(mesh.compute_volume(), 4 * 2.5f * 0.2f, 1e-4f) << c.what;
    }
}

TEST(WallSlabs, StoreyWallsKeepTheSideWallsBetweenFrontAndBack) {
    Mesh mesh;
    add_storey_walls(mesh, 5, 12, 3.3f, 3.3f, 0.15f);
    EXPECT_EQ(mesh.count_alive_faces(), 24u);
    EXPECT_NEAR(mesh.compute_volume(), (2 * 5 * 0.15f + 2 * 11.7f * 0.15f) * 3.3f, 1e-3f);
    // A plan too shallow for side walls keeps them 0.05 long.
    Mesh shallow;
    add_storey_walls(shallow, 5, 0.2f, 0, 1, 0.15f);
    EXPECT_NEAR(shallow.compute_volume(), (2 * 5 * 0.15f + 2 * 0.05f * 0.15f) * 1, 1e-4f);
}

TEST(WallFaceSize, SteepSideIsTheHeight) {
    Mesh mesh;
    const std::uint32_t bottom_first = quad(mesh, {0, 0, 0}, {2, 0, 0}, {0, 0, 3});
    const std::uint32_t side_first = quad(mesh, {0, 1, 0}, {0, 0, 3}, {2, 0, 0});
    const std::uint32_t flat = quad(mesh, {0, 0, 5}, {1, 0, 0}, {0, 4, 0});
    const std::uint32_t a = mesh.add_vertex({0, 0, 9});
    const std::uint32_t b = mesh.add_vertex({1, 0, 9});
    const std::uint32_t c = mesh.add_vertex({0, 1, 9});
    const std::uint32_t triangle = *mesh.add_triangle(a, b, c);
    struct Case {
        std::uint32_t face;
        float width, height;
    };
    for (const Case k : {Case{bottom_first, 2, 3}, Case{side_first, 2, 3}, Case{flat, 4, 1},
                         Case{triangle, 0, 0}, Case{kNoId, 0, 0}}) {
        const WallFaceSize size = wall_face_size(mesh, k.face);
        EXPECT_FLOAT_EQ(size.width, k.width) << k.face;
        EXPECT_FLOAT_EQ(size.height, k.height) << k.face;
    }
}

TEST(FindDoorWall, LowestScorePrefersFrontFacesNearTheOrigin) {
    Mesh mesh;
    // 2 wide, 3 high, centred at z 1.5; a 0.9 x 2.1 door needs 1.2 x 2.25.
    const std::uint32_t back_near = quad(mesh, {2, 0, 0}, {-2, 0, 0}, {0, 0, 3});  // faces +y
    const std::uint32_t front_far = quad(mesh, {9, 5, 0}, {2, 0, 0}, {0, 0, 3});   // x 10
    const std::uint32_t front_near = quad(mesh, {0, 5, 0}, {2, 0, 0}, {0, 0, 3});  // x 1
    const std::uint32_t front_twin = quad(mesh, {0, 8, 0}, {2, 0, 0}, {0, 0, 3});  // tie
    quad(mesh, {0, 9, 0}, {1, 0, 0}, {0, 0, 3});   // too narrow for the margins
    quad(mesh, {0, 0, 0}, {0, -2, 0}, {0, 0, 3});  // faces -x
    const std::uint32_t upper = quad(mesh, {0, 5, 3}, {2, 0, 0}, {0, 0, 3});  // centre 4.5
    struct Case {
        float zmin, zmax;
        std::uint32_t want;
    };
    for (const Case c :
         {Case{0, 3.135f, front_near}, Case{3.4f, 6.4f, upper}, Case{1.6f, 3.0f, kNoId}}) {
        EXPECT_EQ(find_door_wall(mesh, c.zmin, c.zmax, 0.9f, 2.1f), c.want) << c.zmin;
    }
    mesh.erase_face(front_near);
    EXPECT_EQ(find_door_wall(mesh, 0, 3.135f, 0.9f, 2.1f), front_twin) << "tie: lower id";
    mesh.erase_face(front_twin);
    EXPECT_EQ(find_door_wall(mesh, 0, 3.135f, 0.9f, 2.1f), front_far);
    mesh.erase_face(front_far);
    EXPECT_EQ(find_door_wall(mesh, 0, 3.135f, 0.9f, 2.1f), back_near);
}

TEST(FindWindowWall, LargestSideFaceNearTheBandOutsideTheExcludedFace) {
    Mesh mesh;
    const std::uint32_t small = quad(mesh, {0, 3, 0}, {0, -3, 0}, {0, 0, 3});  // faces -x, 3 x 3
    const std::uint32_t large = quad(mesh, {5, 0, 0}, {0, 4, 0}, {0, 0, 3});   // faces +x, 4 x 3
    const std::uint32_t twin = quad(mesh, {6, 0, 0}, {0, 4, 0}, {0, 0, 3});    // same score
    quad(mesh, {0, 0, 0}, {5, 0, 0}, {0, 0, 3});                               // faces -y
    EXPECT_EQ(find_window_wall(mesh, 0.5f, 3.0f, 1.2f, 1.4f, kNoId), large);
    EXPECT_EQ(find_window_wall(mesh, 0.5f, 3.0f, 1.2f, 1.4f, large), twin);
    mesh.erase_face(twin);
    EXPECT_EQ(find_window_wall(mesh, 0.5f, 3.0f, 1.2f, 1.4f, large), small);
    EXPECT_EQ(find_window_wall(mesh, 2.0f, 3.0f, 1.2f, 1.4f, kNoId), kNoId) << "band";
    EXPECT_EQ(find_window_wall(mesh, 0.5f, 3.0f, 4.0f, 1.4f, kNoId), kNoId) << "margins";

    // A score must exceed -1: a small face far from a wide band's middle does not count.
    Mesh lone;
    quad(lone, {0, 0.5f, 0}, {0, -0.5f, 0}, {0, 0, 0.5f});
    EXPECT_EQ(find_window_wall(lone, 0, 100, 0.1f, 0.1f, kNoId), kNoId);
    EXPECT_NE(find_window_wall(lone, 0, 1, 0.1f, 0.1f, kNoId), kNoId);
}

TEST(Openings, NothingHappensWithoutAWallFace) {
    Mesh mesh;
    quad(mesh, {0, 0, 0}, {5, 0, 0}, {0, 0, 3});
    const std::uint64_t faces = mesh.faces().size();
    EXPECT_FALSE(cut_opening_with_back(mesh, kNoId, 1, 1, 1, 0.2f));
    EXPECT_FALSE(cut_door_recess(mesh, kNoId, 0.9f, 2.1f));
    EXPECT_FALSE(cut_door_through(mesh, kNoId, 0.9f, 2.1f, 0.2f));
    EXPECT_FALSE(cut_window_recess(mesh, kNoId, 1.2f, 1.4f, 0.9f));
    EXPECT_FALSE(cut_window_through(mesh, kNoId, 1.2f, 1.4f, 0.9f, 0.2f));
    EXPECT_EQ(mesh.faces().size(), faces);
}

TEST(Openings, RecessIsClosedAtTheBackInTheWallsMaterial) {
    Mesh mesh;
    const std::uint32_t wall = quad(mesh, {0, 0, 0}, {5, 0, 0}, {0, 0, 3});  // faces -y
    mesh.set_face_material(wall, 7);
    ASSERT_TRUE(cut_window_recess(mesh, wall, 1.2f, 1.4f, 0.9f));
    // The back face: 1.2 x 1.4 at y = 0.15, facing the opening (-y), in the wall's material.
    int backs = 0;
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        Aabb box;
        mesh.compute_aabb_of_faces({static_cast<std::uint32_t>(f)}, box);
        if (std::fabs(box.min.y - 0.15f) > 1e-5f || std::fabs(box.max.y - 0.15f) > 1e-5f) continue;
        ++backs;
        EXPECT_NEAR(box.min.x, 1.9f, 1e-5f);
        EXPECT_NEAR(box.max.x, 3.1f, 1e-5f);
        EXPECT_NEAR(box.min.z, 0.9f, 1e-5f);
        EXPECT_NEAR(box.max.z, 2.3f, 1e-5f);
        EXPECT_LT(faces[f].normal.y, -0.999f);
        EXPECT_EQ(faces[f].material, 7);
    }
    EXPECT_EQ(backs, 1);
}

TEST(Openings, ReducedRetryWhenTheFullSizeDoesNotFit) {
    // A wall 1.0 wide: a 1.1 wide window fails, 0.85 of it (0.935) fits.
    Mesh mesh;
    const std::uint32_t wall = quad(mesh, {0, 0, 0}, {1, 0, 0}, {0, 0, 3});
    ASSERT_TRUE(cut_window_through(mesh, wall, 1.1f, 1.0f, 1.0f, 0.2f));
    Aabb box;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_NEAR(box.max.y, 0.2f, 1e-5f) << "jambs 0.2 deep";
    Mesh wide;
    const std::uint32_t other = quad(wide, {0, 0, 0}, {1, 0, 0}, {0, 0, 3});
    EXPECT_FALSE(cut_window_through(wide, other, 1.3f, 1.0f, 1.0f, 0.2f)) << "0.85 x 1.3 too wide";
}

}  // namespace
}  // namespace zelkor
