// Scaling one node: along its own axes about a point of its own, and along the world axes
// about a world point, refused where that would shear the node.
#include <gtest/gtest.h>

#include <cmath>

#include "core/document/document.h"

namespace zelkor {
namespace {

void expect_node_near(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

constexpr float kThirtyDegrees = 0.52359878f;

TEST(ScaleNodeOwnAxes, ScalesAlongTheNodesAxesAboutItsOwnPoint) {
    Document doc;
    SceneNode* g = doc.create_group(doc.root(), "Box");
    g->transform = Mat4::translation({10, 0, 0}) * Mat4::rotation_z(kThirtyDegrees);
    Mat4 out;
    ASSERT_TRUE(doc.scale_node_own_axes(g, {2, 1, 1}, {1, 0, 0}, out));
    // Its own point (1, 0, 0) stays; its own (2, 0, 0) goes to its own (3, 0, 0).
    expect_node_near(out.transform_point({1, 0, 0}), g->transform.transform_point({1, 0, 0}));
    expect_node_near(out.transform_point({2, 0, 0}), g->transform.transform_point({3, 0, 0}));
    expect_node_near(out.transform_point({1, 1, 1}), g->transform.transform_point({1, 1, 1}));
    // A node the document does not hold, and factors that overflow, make none.
    SceneNode stray;
    EXPECT_FALSE(doc.scale_node_own_axes(&stray, {2, 2, 2}, {0, 0, 0}, out));
    EXPECT_FALSE(doc.scale_node_own_axes(nullptr, {2, 2, 2}, {0, 0, 0}, out));
    EXPECT_FALSE(doc.scale_node_own_axes(g, {1e30f, 1e30f, 1e30f}, {1e30f, 0, 0}, out));
}

TEST(ScaleNodeWorld, ShearingFactorsAreRefusedAndTheRestScaleAboutTheWorldPoint) {
    struct Case {
        const char* name;
        float turn;  // about Z
        Vec3 factors;
        bool ok;
    };
    const Case cases[] = {
        {"square to the axes, free factors", 0, {2, 1, 3}, true},
        {"a quarter turn keeps its axes on the world's", 1.5707964f, {2, 1, 1}, true},
        {"turned 30 degrees, uniform", kThirtyDegrees, {2, 2, 2}, true},
        {"turned 30 degrees about Z, stretched along Z only", kThirtyDegrees, {1, 1, 2}, true},
        {"turned 30 degrees, stretched along X", kThirtyDegrees, {2, 1, 1}, false},
        {"turned 30 degrees, mirrored in X (no shear)", kThirtyDegrees, {-1, 1, 1}, true},
        {"turned 30 degrees, mirrored and stretched", kThirtyDegrees, {-2, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        SceneNode* parent = doc.create_group(doc.root(), "Parent");
        parent->transform = Mat4::translation({0, 5, 0});
        SceneNode* g = doc.create_group(parent, "Box");
        g->transform = Mat4::translation({1, 0, 0}) * Mat4::rotation_z(c.turn);
        const Mat4 before = g->transform;
        Mat4 out = before;
        ASSERT_EQ(doc.scale_node_world(g, c.factors, {1, 5, 0}, out), c.ok);
        if (!c.ok) {
            EXPECT_EQ(out, before);
            continue;
        }
        // In world terms: the node's world transform with the world scale about (1, 5, 0)
        // in front of it; the parent's transform stays outside.
        Mat4 world_before, world_after;
        ASSERT_TRUE(doc.node_world_transform(g, world_before));
        g->transform = out;
        ASSERT_TRUE(doc.node_world_transform(g, world_after));
        const Mat4 change =
            Mat4::translation({1, 5, 0}) * Mat4::scale(c.factors) * Mat4::translation({-1, -5, 0});
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}})
            expect_node_near(world_after.transform_point(p),
                             change.transform_point(world_before.transform_point(p)));
    }
}

}  // namespace
}  // namespace zelkor
