#include "core/document/context_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace zelkor {
namespace {

void expect_near(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ContextFrameOf, IdentityTranslationScaleAndSingularMatrices) {
    const ContextFrame id = ContextFrame::from_world(Mat4{});
    EXPECT_TRUE(id.is_identity);
    EXPECT_EQ(id.scale, 1.0f);
    const ContextFrame moved = ContextFrame::from_world(Mat4::translation({5, 0, 0}));
    EXPECT_FALSE(moved.is_identity);
    EXPECT_EQ(moved.scale, 1.0f);
    expect_near(moved.inverse.transform_point({5, 1, 2}), {0, 1, 2});
    EXPECT_FLOAT_EQ(ContextFrame::from_world(Mat4::scale({2, 2, 2})).scale, 2.0f);
    EXPECT_FLOAT_EQ(ContextFrame::from_world(Mat4::scale({-8, 1, 1})).scale, 2.0f);  // |det|
    const ContextFrame flat = ContextFrame::from_world(Mat4::scale({1, 1, 0}));
    EXPECT_FALSE(flat.is_identity);
    EXPECT_EQ(flat.scale, 1.0f);
    // A NaN entry is no identity.
    Mat4 nan;
    nan.m[5] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ContextFrame::from_world(nan).is_identity);
}

TEST(ContextFrameOf, NodesOfADocument) {
    Document doc;
    SceneNode* outer = doc.create_group(doc.root(), "Outer");
    SceneNode* inner = doc.create_group(outer, "Inner");
    doc.set_node_translation(outer, {1, 0, 0});
    doc.set_node_translation(inner, {0, 2, 0});
    const ContextFrame f = ContextFrame::for_node(doc, inner);
    expect_near(f.world.transform_point({0, 0, 0}), {1, 2, 0});
    EXPECT_TRUE(ContextFrame::for_node(doc, nullptr).is_identity);
    Document other;
    EXPECT_TRUE(ContextFrame::for_node(other, inner).is_identity);  // not in that document
}

TEST(ContextFrameApply, IdentityIsBitForBitAndTranslationMovesThePivot) {
    Mat4 m = Mat4::rotation_z(0.3f);
    m.m[13] = 1e-30f;
    const Mat4 same = ContextFrame{}.apply(m);
    EXPECT_EQ(std::memcmp(same.m, m.m, sizeof m.m), 0);
    // A rotation about the local origin is a rotation about (5, 0, 0) in world space.
    const ContextFrame f = ContextFrame::from_world(Mat4::translation({5, 0, 0}));
    const Mat4 r = f.apply(Mat4::rotation_z(1.5707963f));
    expect_near(r.transform_point({5, 0, 0}), {5, 0, 0});
    expect_near(r.transform_point({6, 0, 0}), {5, 1, 0});
}

TEST(ContextFrameMapping, CamerasAndDirections) {
    Camera cam;
    cam.eye = {10, 0, 0};
    cam.target = {0, 0, 0};
    cam.up = {0, 0, 3};
    cam.fov = 50;
    cam.ortho = true;
    cam.ortho_height = 8;
    // The identity frame returns everything as given, unnormalised and zero vectors too.
    const ContextFrame id;
    const Camera same = id.camera_to_local(cam);
    EXPECT_EQ(same.up, cam.up);
    EXPECT_EQ(same.ortho_height, 8.0f);
    EXPECT_EQ(id.direction_to_local({0, 0, 3}), (Vec3{0, 0, 3}));
    EXPECT_EQ(id.direction_to_world({0, 0, 0}), (Vec3{0, 0, 0}));
    // Uniform scale by 2 with a shift: half the height, unit directions stay unit.
    Mat4 w = Mat4::scale({2, 2, 2});
    w.m[12] = 4;
    const ContextFrame f = ContextFrame::from_world(w);
    const Camera local = f.camera_to_local(cam);
    expect_near(local.eye, {3, 0, 0});
    expect_near(local.target, {-2, 0, 0});
    expect_near(local.up, {0, 0, 1});
    EXPECT_FLOAT_EQ(local.ortho_height, 4.0f);
    EXPECT_EQ(local.fov, 50.0f);
    EXPECT_TRUE(local.ortho);
    expect_near(f.direction_to_local({1, 0, 0}), {1, 0, 0});
    expect_near(f.direction_to_world({0, 3, 0}), {0, 1, 0});
    // A 3x3 part that collapses a direction gives zero, and an up that collapses is kept as given.
    const ContextFrame flat = ContextFrame::from_world(Mat4::scale({1, 1, 0}));
    EXPECT_EQ(flat.direction_to_world({0, 0, 1}), (Vec3{0, 0, 0}));
    cam.up = {0, 0, 1e-11f};
    EXPECT_EQ(f.camera_to_local(cam).up, cam.up);
    EXPECT_EQ(f.direction_to_local(cam.up), (Vec3{0, 0, 0}));
}

TEST(ContextFrameMapping, PointsToTheWorld) {
    // The identity frame hands the point back as it is, whatever the stored matrix.
    ContextFrame id;
    id.world.m[12] = 50.0f;
    EXPECT_EQ(id.point_to_world({1, 2, 3}), (Vec3{1, 2, 3}));
    // A quarter turn about z and a shift: local (1, 0, 0) lies at world (5, 1, 0).
    const ContextFrame turned =
        ContextFrame::from_world(Mat4::translation({5, 0, 0}) * Mat4::rotation_z(static_cast<float>(M_PI / 2)));
    expect_near(turned.point_to_world({1, 0, 0}), {5, 1, 0});
    expect_near(turned.point_to_world(turned.inverse.transform_point({7, 8, 9})), {7, 8, 9});
    // No division by w: a matrix whose last row is not (0, 0, 0, 1) still maps affinely.
    Mat4 w = Mat4::translation({1, 1, 1});
    w.m[15] = 2.0f;
    w.m[3] = 1.0f;
    const ContextFrame odd = ContextFrame::from_world(w);
    ASSERT_FALSE(odd.is_identity);
    expect_near(odd.point_to_world({2, 0, 0}), {3, 1, 1});
}

}  // namespace
}  // namespace zelkor
