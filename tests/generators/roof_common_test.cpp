// Roof records: the footprint check's order, the face-set volume, and the roof outline found
// from the tops of a room's walls.
#include "generators/roof_common.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "generators/extrusion.h"

namespace zelkor {
namespace {

TEST(RoofFootprint, ChecksInOrder) {
    const char* message = "";
    EXPECT_FALSE(check_footprint({{0, 0}, {NAN, 1}}, &message));
    EXPECT_STREQ(message, "a footprint needs three distinct points");
    EXPECT_FALSE(check_footprint({{0, 0}, {1, INFINITY}, {1, 1}}, &message));
    EXPECT_STREQ(message, "footprint has a non-finite point");
    EXPECT_FALSE(check_footprint({{0, 0}, {1, 1}, {2, 2}}, &message));
    EXPECT_STREQ(message, "footprint has zero area");
    EXPECT_TRUE(check_footprint({{0, 0}, {1, 0}, {0, 1}}, &message));
}

TEST(RoofFacesVolume, CubeAndItsReversedTwin) {
    Mesh mesh;
    const ExtrudeResult cube = build_box(mesh, {5, 5, 5}, {1, 0}, 1, 1, 1, ExtrudeOptions{});
    ASSERT_TRUE(cube.ok);
    EXPECT_NEAR(faces_volume(mesh, cube.faces), 1.0f, 1e-6f);
    EXPECT_EQ(faces_volume(mesh, {}), 0.0f);
    mesh.reverse_faces(cube.faces);
    EXPECT_NEAR(faces_volume(mesh, cube.faces), -1.0f, 1e-6f);
    EXPECT_EQ(faces_volume(mesh, {999}), 0.0f);
}

// The walls of a 4 x 3 room as one prism with a court, tops at 2.7; a straight-run point sits
// in the middle of the front wall.
void add_room_walls(Mesh& mesh) {
    const float t = 0.2f;
    ASSERT_TRUE(extrude_rings(mesh,
                              {{{0, 0}, {2, 0}, {4, 0}, {4, 3}, {0, 3}},
                               {{t, t}, {4 - t, t}, {4 - t, 3 - t}, {t, 3 - t}}},
                              0.0f, 2.7f, ExtrudeOptions{})
                    .ok);
}

TEST(RoofOutlineFromWalls, OuterOutlineOfAClosedRoom) {
    Mesh mesh;
    add_room_walls(mesh);
    // A wider, lower block: its top lies 0.2 below the wall tops and takes no part.
    build_box(mesh, {2, 1.5f, 0}, {1, 0}, 10, 10, 2.5f, ExtrudeOptions{});
    std::vector<Vec2> outline = {{9, 9}};
    float top = 0.0f;
    ASSERT_TRUE(roof_outline_from_walls(mesh, {}, outline, top));
    EXPECT_FLOAT_EQ(top, 2.7f);
    ASSERT_EQ(outline.size(), 4u) << "the straight-run point is dropped";
    EXPECT_NEAR(signed_area_2d(outline), 12.0f, 1e-5f);
}

TEST(RoofOutlineFromWalls, NoRoomNoOutline) {
    Mesh box;
    build_box(box, {0, 0, 0}, {1, 0}, 2, 2, 3, ExtrudeOptions{});
    std::vector<Vec2> outline = {{1, 1}};
    float top = 0.0f;
    EXPECT_FALSE(roof_outline_from_walls(box, {}, outline, top));
    EXPECT_TRUE(outline.empty());
    Mesh empty;
    EXPECT_FALSE(roof_outline_from_walls(empty, {}, outline, top));
    // Only listed faces count: the room's side faces alone have no tops.
    Mesh room;
    add_room_walls(room);
    EXPECT_FALSE(roof_outline_from_walls(room, {room.alive_faces().back()}, outline, top));
}

}  // namespace
}  // namespace zelkor
