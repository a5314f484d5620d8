// Profile sweep: placement left or right of travel, vertical starts, refusals with the section
// area still reported, hollow sections and closed room paths.
#include "generators/profile_sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Sweeps a 0.06 by 0.04 rectangle, with or without a hole, along short paths and checks the
// reported figures against the mesh that comes out. The rectangle starts at the origin instead of
// being centred on it, which makes the side it lands on visible in the bounding box. Its area of
// 0.0024 is the base of the expected areas and volumes. Refused sweeps are checked by message and
// by the mesh staying empty, built ones by volume and open edges.
Profile flat_bar() {
    Profile p;
    p.id = "bar";
    p.outline = {{0, 0}, {0.06f, 0}, {0.06f, 0.04f}, {0, 0.04f}};
    return p;
}

TEST(ProfileSweep, SectionLiesLeftOfTravelOrRightWhenMirrored) {
    // Travel is along +x with z up, so left is +y: the section's 0.06 width covers y from 0 to
    // 0.06, or from -0.06 to 0 when mirrored.
    for (bool mirror : {false, true}) {
        Mesh mesh;
        ProfilePlacement placement;
        placement.mirror = mirror;
        const ProfileSweepResult r = sweep_profile_along_path(mesh, flat_bar(), {{0, 0, 0}, {2, 0, 0}},
                                                              placement, SweepOptions{});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_NEAR(r.section_area, 0.0024f, 1e-7f);
        EXPECT_FLOAT_EQ(r.path_length_given, 2.0f);
        EXPECT_EQ(r.stations, 2u);
        // Four outline edges over one path segment give four side quads; the caps are not counted
        // here.
        EXPECT_EQ(r.quads, 4u);
        Aabb box;
        mesh.compute_aabb(box);
        EXPECT_NEAR(box.min.y, mirror ? -0.06f : 0.0f, 1e-6f);
        EXPECT_NEAR(box.max.y, mirror ? 0.0f : 0.06f, 1e-6f);
        EXPECT_NEAR(box.min.z, 0.0f, 1e-6f);
        EXPECT_NEAR(box.max.z, 0.04f, 1e-6f);
        // The volume is 0.0024 * 2 = 0.0048 and must stay positive when mirrored, so mirroring
        // must not leave the faces inside out.
        EXPECT_NEAR(mesh.signed_volume(), 0.0048f, 1e-6f);
    }
}

TEST(ProfileSweep, VerticalStartTakesItsUpFromX) {
    Vec3 u, v;
    ProfilePlacement placement;
    // The direction has length 3, yet the axes come out as unit vectors, with u cross v pointing
    // along travel.
    ASSERT_TRUE(profile_axes({0, 0, 3}, placement, u, v));
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(dot(cross(u, v), Vec3{0, 0, 1}), 1.0f, 1e-6f);
    EXPECT_FALSE(profile_axes({0, 0, 0}, placement, u, v));
    Mesh mesh;
    EXPECT_TRUE(sweep_profile_along_path(mesh, flat_bar(), {{0, 0, 0}, {0, 0, 3}}, placement, {}).ok);
}

TEST(ProfileSweep, Refusals) {
    Mesh mesh;
    ProfilePlacement placement;
    Profile hollow = flat_bar();
    hollow.holes = {{{0.01f, 0.01f}, {0.01f, 0.03f}, {0.05f, 0.03f}, {0.05f, 0.01f}}};
    // The first two points coincide, so the first segment has no direction even though a later one
    // does.
    ProfileSweepResult r =
        sweep_profile_along_path(mesh, hollow, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "could not place the profile on the first path segment");
    EXPECT_EQ(r.holes_not_built, 1u);
    EXPECT_GT(r.section_area, 0.0f);
    // A zero scale fails with the same message, but here the reported area is zero as well.
    placement.scale = 0.0f;
    r = sweep_profile_along_path(mesh, hollow, {{0, 0, 0}, {1, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "could not place the profile on the first path segment");
    EXPECT_EQ(r.section_area, 0.0f);
    placement.scale = NAN;
    r = sweep_profile_along_path(mesh, hollow, {{0, 0, 0}, {1, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "could not place the profile on the first path segment");
    // Placement is reset before each new fault, so the earlier bad value cannot cause the next
    // refusal.
    placement = ProfilePlacement{};
    placement.offset_x = INFINITY;
    r = sweep_profile_along_path(mesh, hollow, {{0, 0, 0}, {1, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "the profile placement is not finite");
    placement = ProfilePlacement{};
    placement.up = {0, NAN, 1};
    r = sweep_profile_along_path(mesh, hollow, {{0, 0, 0}, {1, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "the profile placement is not finite");
    placement = ProfilePlacement{};
    r = sweep_profile_along_path(mesh, hollow, {{0, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "path has fewer than 2 points");
    Profile thin;
    thin.outline = {{0, 0}, {1, 0}};
    r = sweep_profile_along_path(mesh, thin, {{0, 0, 0}, {1, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "profile has fewer than 3 outline points");
    // The path runs to x = 1 and turns straight back to 0.5.
    r = sweep_profile_along_path(mesh, hollow, {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}}, placement, {});
    EXPECT_STREQ(r.message, "path doubles back on itself; the mitre plane there is undefined");
    EXPECT_EQ(r.holes_not_built, 1u);
    // Every refusal above was given this same mesh, so none of them may have left vertices behind.
    EXPECT_EQ(mesh.vertices().size(), 0u);
}

TEST(ProfileSweep, HollowSectionAndClosedRoom) {
    Profile hollow = flat_bar();
    hollow.holes = {{{0.01f, 0.01f}, {0.01f, 0.03f}, {0.05f, 0.03f}, {0.05f, 0.01f}}};
    Mesh mesh;
    SweepOptions options;
    options.link = true;
    ProfileSweepResult r =
        sweep_profile_along_path(mesh, hollow, {{0, 0, 0}, {1, 0, 0}}, ProfilePlacement{}, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.holes, 1u);
    EXPECT_EQ(r.holes_not_built, 0u);
    // There are two ends but more than two caps, as an end with a hole is not covered by a single
    // face.
    EXPECT_GT(r.caps, 2u);
    // The hole measures 0.04 by 0.02, which takes 0.0008 off the area; over a path of length 1 the
    // volume equals the remaining 0.0016.
    EXPECT_NEAR(r.section_area, 0.0024f - 0.0008f, 1e-7f);
    EXPECT_NEAR(mesh.signed_volume(), 0.0016f, 1e-6f);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);

    Mesh room;
    // The start point is not repeated: closing adds the side from (0, 4) back to (0, 0), which
    // brings the length to 4 * 4 = 16. With no free ends there are no caps.
    options.closed = true;
    r = sweep_profile_along_path(room, flat_bar(), {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                 ProfilePlacement{}, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FLOAT_EQ(r.path_length_given, 16.0f);
    EXPECT_EQ(r.caps, 0u);
    // At a 90 degree corner the mitre plane is tilted by 45 degrees, stretching the section by 1 /
    // cos(45°), the square root of 2.
    EXPECT_NEAR(r.mitre_stretch, 1.41421356f, 1e-5f);
    EXPECT_EQ(room.naked_edge_count(), 0u);
}

}  // namespace
}  // namespace zelkor
