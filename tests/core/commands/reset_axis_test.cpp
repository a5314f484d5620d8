/*
 * Checks that giving a node a new local frame leaves its vertices where they were in the world.
 * The tests that move a frame record world positions and transforms first, run the command, and
 * compare afterwards within a small tolerance, while transforms after an undo must match bit for
 * bit. They cover a group that needs no change, a turned box, and one definition shown by several
 * instances. The last test calls tidy_frame_correction directly, to pin down when the X axis stays
 * and how a tie between sides is settled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/commands/reset_axis.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing_fixtures::add_cube_group;
using testing_fixtures::add_unit_cube;

// Applies the node's full world transform to the vertices in id order. Two lists can be compared
// entry by entry only if the command keeps vertex ids; for an instance, the mesh is its
// definition's.
std::vector<Vec3> world_points(const Document& d, const SceneNode* n) {
    Mat4 world;
    EXPECT_TRUE(d.node_world_transform(n, world));
    std::vector<Vec3> out;
    for (const Vertex& v : d.node_mesh(n).vertices()) out.push_back(world.transform_point(v.position()));
    return out;
}

void expect_near_points(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    // Ends the helper on a difference in length, so the loop never reads past the shorter list.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-4f) << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-4f) << i;
        EXPECT_NEAR(a[i].z, b[i].z, 1e-4f) << i;
    }
}

// Stricter than comparing numbers: 0.0 and -0.0 would differ. An undo that multiplied by an
// inverse would usually miss by a rounding step, while one that puts the saved matrix back passes.
bool same_bits(const Mat4& a, const Mat4& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

TEST(ResetGroupAxisCommand, ATidyGroupIsANoOp) {
    testing::run_document_case({"tidy",
                                [](Document& d) { add_cube_group(d, d.root(), "G"); },
                                [](Document& d) {
                                    return std::make_unique<ResetGroupAxisCommand>(
                                        &d, std::vector<SceneNode*>{d.root()->children[0].get()});
                                },
                                {}});
}

TEST(ResetGroupAxisCommand, ATurnedBoxGetsItsFrameAndNothingMoves) {
    Document d;
    SceneNode* g = d.create_group(d.root(), "G");
    g->transform = Mat4::translation({1, 2, 0});
    // A 3 x 1 x 1 box turned 30 degrees about z, lifted to z = 2.
    add_unit_cube(g->mesh);
    // Read from right to left: stretch, turn, then move. The box's corner at the origin lands on
    // (4, 5, 2), and the group's own (1, 2, 0) takes it to (5, 7, 2) in the world, the origin
    // expected below.
    g->mesh.apply_transform(Mat4::translation({4, 5, 2}) * Mat4::rotation_z(0.5235988f) *
                            Mat4::scale({3, 1, 1}));
    const std::vector<Vec3> before_world = world_points(d, g);
    const Mat4 before_transform = g->transform;
    const Mesh before_mesh = g->mesh;
    CommandHistory history;
    // The group is listed twice on purpose; the result must be the same as for one mention, in a
    // single undo step.
    history.execute(std::make_unique<ResetGroupAxisCommand>(&d, std::vector<SceneNode*>{g, g}));
    ASSERT_EQ(history.size(), 1u);
    Mat4 world;
    ASSERT_TRUE(d.node_world_transform(g, world));
    // Matrices are stored by columns: m[0] and m[1] hold the X axis, now along the box's long side
    // at 30 degrees, and m[12] to m[14] hold the origin.
    EXPECT_NEAR(world.m[0], std::cos(0.5235988f), 1e-5f);
    EXPECT_NEAR(world.m[1], std::sin(0.5235988f), 1e-5f);
    EXPECT_NEAR(world.m[14], 2.0f, 1e-5f);  // origin at the lowest corner
    EXPECT_NEAR(world.m[12], 5.0f, 1e-4f);
    EXPECT_NEAR(world.m[13], 7.0f, 1e-4f);
    expect_near_points(world_points(d, g), before_world);
    Aabb box;
    ASSERT_TRUE(g->mesh.compute_aabb(box));
    // In its new frame the box starts at 0 and its length of 3 lies along X. In the old frame it
    // was turned and its bounds were wider than the box.
    EXPECT_NEAR(box.min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(box.max.x, 3.0f, 1e-5f);
    for (int cycle = 0; cycle < 2; ++cycle) {
        history.undo();
        EXPECT_TRUE(same_bits(g->transform, before_transform));
        // The vertices are compared with a tolerance, unlike the transform above, so undo may
        // bring them back by calculation.
        for (std::size_t i = 0; i < before_mesh.vertices().size(); ++i) {
            EXPECT_NEAR(g->mesh.vertices()[i].x, before_mesh.vertices()[i].x, 1e-5f);
            EXPECT_NEAR(g->mesh.vertices()[i].y, before_mesh.vertices()[i].y, 1e-5f);
        }
        history.redo();
        expect_near_points(world_points(d, g), before_world);
    }
}

TEST(ResetGroupAxisCommand, InstancesOfOneDefinitionShareOneChange) {
    Document d;
    ComponentDefinition def;
    def.id = "slab";
    add_unit_cube(def.mesh);
    def.mesh.apply_transform(Mat4::translation({2, 3, 1}));
    d.add_definition(std::move(def));
    SceneNode* a = d.create_instance(d.root(), "slab", "A", Mat4{}, false);
    SceneNode* b = d.create_instance(d.root(), "slab", "B", Mat4::translation({10, 0, 0}), false);
    SceneNode* holder = d.create_group(d.root(), "Holder");
    // This instance sits in another group and is not passed to the command. It shows the same
    // mesh, though, so its transform has to be corrected with the others or it would jump.
    SceneNode* c = d.create_instance(holder, "slab", "C", Mat4::rotation_z(1.0f), false);
    const auto wa = world_points(d, a), wb = world_points(d, b), wc = world_points(d, c);
    const Mat4 ta = a->transform, tb = b->transform, tc = c->transform;
    ResetGroupAxisCommand command(&d, {a, b});
    command.redo();
    // Two instances were listed, but the shared mesh is changed once, and that one reset covers
    // the three nodes that show it.
    ASSERT_EQ(command.resets.size(), 1u);
    EXPECT_EQ(command.resets[0].nodes.size(), 3u);
    // The definition's corner goes from x = 2 to 0, so the instances' transforms must take up the
    // difference.
    EXPECT_NEAR(d.definitions[0].mesh.vertices()[0].x, 0.0f, 1e-6f);
    expect_near_points(world_points(d, a), wa);
    expect_near_points(world_points(d, b), wb);
    expect_near_points(world_points(d, c), wc);
    command.undo();
    EXPECT_TRUE(same_bits(a->transform, ta));
    EXPECT_TRUE(same_bits(b->transform, tb));
    EXPECT_TRUE(same_bits(c->transform, tc));
}

TEST(TidyFrameCorrection, ShortOrSlopedSidesKeepXAndTiesTakeTheSmallerY) {
    // A tall thin box: its horizontal sides are shorter than a quarter of its height, so
    // X stays (1, 0, 0) and only the origin moves.
    Mesh tall;
    add_unit_cube(tall);
    // The sides are 0.1 and the height is 5, so the limit is 1.25 and the turn of 0.3 is ignored.
    tall.apply_transform(Mat4::translation({1, 1, 1}) * Mat4::rotation_z(0.3f) *
                         Mat4::scale({0.1f, 0.1f, 5.0f}));
    const Mat4 m = tidy_frame_correction(tall, Mat4{});
    EXPECT_NEAR(m.m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1], 0.0f, 1e-6f);

    // A rhombus with sides at +30 and -30 degrees, +30 first: the tie goes to -30.
    Mesh rhombus;
    // Each side has length 1 (0.866 squared plus 0.5 squared), so length alone cannot choose
    // between the two directions.
    const float c = std::cos(0.5235988f);
    const auto v = testing_fixtures::add_points(rhombus, {{0, 0, 0}, {c, 0.5f, 0}, {2 * c, 0, 0}, {c, -0.5f, 0}});
    rhombus.add_quad(v[0], v[1], v[2], v[3]);
    const Mat4 r = tidy_frame_correction(rhombus, Mat4{});
    // The frame's X axis is (c, -0.5): the correction's first row is that axis.
    EXPECT_NEAR(r.m[0], c, 1e-5f);
    // With storage by columns, m[4] is the second entry of the first row, here the Y part of the
    // axis.
    EXPECT_NEAR(r.m[4], -0.5f, 1e-5f);
}

}  // namespace
}  // namespace zelkor
