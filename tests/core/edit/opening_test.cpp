// Opening placement on a face: centre, corners, the fit test and refusals.
#include "core/edit/opening.h"

#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;

// A wall 4 wide and 3 high in the plane y = 0, facing -y.
std::uint32_t add_wall(Mesh& mesh) {
    return add_face(mesh, {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}});
}

TEST(Opening, FitsCentredAtSillHeight) {
    Mesh mesh;
    const std::uint32_t wall = add_wall(mesh);
    Vec3 centre;
    ASSERT_TRUE(mesh.opening_center_on_face(wall, 2.0f, 0.5f, centre));
    EXPECT_NEAR(centre.x, 2.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.z, 1.5f, 1e-6f);
    std::vector<Vec3> corners{{9, 9, 9}};
    ASSERT_TRUE(mesh.fit_opening_on_face(wall, 1.0f, 2.0f, 0.5f, corners));
    ASSERT_EQ(corners.size(), 4u);
    // Starts at C - wU - hV; U points along +x for a wall facing -y (U x V = normal).
    const std::vector<std::pair<float, float>> xz{
        {1.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2.5f}, {1.5f, 2.5f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, xz[i].first, 1e-5f) << i;
        EXPECT_NEAR(corners[i].y, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(corners[i].z, xz[i].second, 1e-5f) << i;
    }
}

TEST(Opening, RefusesWhatDoesNotFit) {
    Mesh mesh;
    const std::uint32_t wall = add_wall(mesh);
    std::vector<Vec3> corners;
    EXPECT_FALSE(mesh.fit_opening_on_face(wall, 1.0f, 3.0f, 0.5f, corners));  // top at 3.5
    EXPECT_TRUE(corners.empty());
    EXPECT_FALSE(mesh.fit_opening_on_face(wall, 1e-4f, 2.0f, 0.5f, corners));
    EXPECT_FALSE(mesh.fit_opening_on_face(wall, 1.0f, 1e-4f, 0.5f, corners));
    EXPECT_FALSE(mesh.fit_opening_on_face(77, 1.0f, 2.0f, 0.5f, corners));
    Mesh dead;
    const std::uint32_t f = add_wall(dead);
    dead.faces().write(f).alive = 0;
    EXPECT_FALSE(dead.fit_opening_on_face(f, 1.0f, 2.0f, 0.5f, corners));
    Mesh flat;
    const std::uint32_t g = add_face(flat, {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 0}});
    EXPECT_FALSE(flat.fit_opening_on_face(g, 1.0f, 2.0f, 0.5f, corners));
}

TEST(Opening, MillimetreSlack) {
    Mesh mesh;
    const std::uint32_t wall = add_wall(mesh);
    std::vector<Vec3> corners;
    // Height 2 with the top 0.5 mm beyond the wall's top edge, then 2 mm beyond it.
    EXPECT_TRUE(mesh.fit_opening_on_face(wall, 1.0f, 2.0f, 1.0005f, corners));
    EXPECT_FALSE(mesh.fit_opening_on_face(wall, 1.0f, 2.0f, 1.002f, corners));
}

TEST(Opening, FaceRingInFrame) {
    Mesh mesh;
    const std::uint32_t wall = add_wall(mesh);
    OpeningFrame frame;
    ASSERT_TRUE(mesh.opening_frame_on_face(wall, {2, 5, 1.5f}, 1.0f, 1.0f, frame));
    EXPECT_NEAR(frame.centre.y, 0.0f, 1e-6f);  // projected on the face plane
    std::vector<std::uint32_t> ids;
    std::vector<float> u, v;
    ASSERT_TRUE(mesh.face_ring_in_frame(wall, frame, ids, u, v));
    EXPECT_EQ(ids, mesh.face_vertices(wall));
    EXPECT_NEAR(v[0], -1.5f, 1e-6f);
    EXPECT_NEAR(u[0], -2.0f, 1e-6f);
    EXPECT_FALSE(mesh.face_ring_in_frame(5, frame, ids, u, v));
    EXPECT_TRUE(ids.empty());
}

TEST(Opening, FrameIsRightHandedOnWallsAndFollowsTheFirstSideOnFloors) {
    Mesh mesh;
    const std::uint32_t wall = add_wall(mesh);
    OpeningFrame frame;
    ASSERT_TRUE(mesh.opening_frame_on_face(wall, {2, 0, 1.5f}, 1.0f, 1.0f, frame));
    const Vec3 n = cross(frame.U, frame.V);
    EXPECT_NEAR(n.x, frame.normal.x, 1e-6f);
    EXPECT_NEAR(n.y, frame.normal.y, 1e-6f);
    EXPECT_NEAR(n.z, frame.normal.z, 1e-6f);
    EXPECT_NEAR(frame.V.z, 1.0f, 1e-6f);

    // A floor has no up: U runs along its first side, V = normal x U.
    const std::uint32_t floor = add_face(mesh, {{0, 0, 0}, {0, 4, 0}, {-4, 4, 0}, {-4, 0, 0}});
    mesh.update_face_normal(floor);
    ASSERT_TRUE(mesh.opening_frame_on_face(floor, {-2, 2, 0.5f}, 1.0f, 1.0f, frame));
    EXPECT_NEAR(frame.U.y, 1.0f, 1e-6f);
    EXPECT_NEAR(frame.V.x, -1.0f, 1e-6f);
    EXPECT_NEAR(frame.centre.z, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace zelkor
