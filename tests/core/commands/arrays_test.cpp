/*
 * Runs the array, instance-row and quick-rotate commands through the shared harness, which
 * executes each one in a history, checks the result, then undoes and redoes it twice. Mesh cases
 * compare against an expected mesh built by hand, record by record, so the order in which vertices
 * and faces are added matters. Document cases inspect the node tree after the first run and leave
 * the undo and redo comparison to the harness. An empty expectation means the command must be held
 * aside as a no-op. A few commands are run directly with redo() to read their own state
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/commands/arrays.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::run_command_case;
using testing::run_document_case;
using testing::UndoCompare;
using testing_fixtures::add_cube_group;
using testing_fixtures::add_points;

// Adds one five-sided face on the unit circle, counter-clockwise from (1, 0, 0). In an empty mesh
// its vertices get ids 0 to 4, which the expected-mesh builder below relies on.
void add_pentagon(Mesh& m) {
    std::vector<std::uint32_t> ring;
    for (int k = 0; k < 5; ++k) {
        const float a = 6.2831853f * float(k) / 5.0f;
        ring.push_back(m.add_vertex({std::cos(a), std::sin(a), 0.0f}));
    }
    m.add_ngon(ring);
}

TEST(ArrayCommand, CopiesTheFaceAlongTheStep) {
    const Vec3 step{2, 0, 0};
    const CommandCase cases[] = {
        {"quad three times", [](Mesh& m) { testing_fixtures::add_unit_square(m); },
         [&](Mesh& m) { return std::make_unique<ArrayCommand>(&m, 0, 3, step); },
         [&](Mesh& m) {
             // The copies start one step away from the source, so a count of 3 puts squares at x =
             // 2, 4 and 6 beside the original at 0. The corners are added in the source's order
             // because ids are compared too.
             for (int i = 1; i <= 3; ++i) {
                 const auto v = add_points(m, {{2.0f * i, 0, 0}, {2.0f * i + 1, 0, 0},
                                               {2.0f * i + 1, 1, 0}, {2.0f * i, 1, 0}});
                 m.add_quad(v[0], v[1], v[2], v[3]);
             }
         },
         UndoCompare::KeepSlots},
        {"a count of 0 makes one copy", [](Mesh& m) { testing_fixtures::add_unit_square(m); },
         [&](Mesh& m) { return std::make_unique<ArrayCommand>(&m, 0, 0, step); },
         [&](Mesh& m) {
             // A count of 0 must give the same mesh as a count of 1: a single square from x = 2 to
             // 3.
             const auto v = add_points(m, {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}});
             m.add_quad(v[0], v[1], v[2], v[3]);
         },
         UndoCompare::KeepSlots},
        {"a pentagon gets one face per copy", add_pentagon,
         [&](Mesh& m) { return std::make_unique<ArrayCommand>(&m, 0, 2, step); },
         [&](Mesh& m) {
             for (int i = 1; i <= 2; ++i) {
                 std::vector<std::uint32_t> ring;
                 // Indices 0 to 4 stay the source ring however many copies are appended, so each
                 // copy is offset from the original and not from the copy before it: 2 along x for
                 // the first, 4 for the second.
                 for (int k = 0; k < 5; ++k)
                     ring.push_back(m.add_vertex(m.vertices()[k].position() + step * float(i)));
                 m.add_ngon(ring);
             }
         },
         UndoCompare::KeepSlots},
    };
    for (const CommandCase& c : cases) run_command_case(c);

    Mesh mesh;
    add_pentagon(mesh);
    ArrayCommand pentagon(&mesh, 0, 2, step);
    pentagon.redo();
    // One source face plus two copies. Face 2 is the last copy, and its five sides show that the
    // pentagon was not broken into triangles or quads.
    EXPECT_EQ(mesh.count_alive_faces(), 3u);
    EXPECT_EQ(mesh.face_side_count(2), 5u);
    // The mesh has faces 0 to 2 only, so face 9 does not exist and the command must leave its
    // executed flag false.
    ArrayCommand dead(&mesh, 9, 2, step);
    dead.redo();
    EXPECT_FALSE(dead.executed);
}

TEST(ArrayInstancesCommand, NamesTheRowAndPutsTheSameNodesBack) {
    ArrayInstancesCommand* raw = nullptr;
    run_document_case({"instance row",
                       [](Document& d) {
                           ComponentDefinition def;
                           def.id = "post";
                           testing_fixtures::add_unit_cube(def.mesh);
                           d.add_definition(std::move(def));
                           // This group takes child slot 0, so the new row has to be appended
                           // after it, at slots 1 to 3.
                           add_cube_group(d, d.root(), "Other");
                       },
                       [&](Document& d) {
                           auto c = std::make_unique<ArrayInstancesCommand>(
                               &d, d.root(), "post", 3, Vec3{0, 2, 0}, Mat4::translation({1, 0, 0}));
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           ASSERT_EQ(d.root()->children.size(), 4u);
                           for (int i = 1; i <= 3; ++i) {
                               const SceneNode* n = d.root()->children[i].get();
                               EXPECT_EQ(n->name, "Array " + std::to_string(i));
                               // Elements 12 and 13 hold the x and y translation. The base
                               // transform's x of 1 is kept while y grows by the step, so instance
                               // 1 already sits at y = 2, not at 0.
                               EXPECT_EQ(n->transform.m[12], 1.0f);
                               EXPECT_EQ(n->transform.m[13], 2.0f * i);
                           }
                       }});
    Document d;
    // No definition has the id "missing", so nothing may be added under the root, not even an
    // empty node.
    ArrayInstancesCommand unknown(&d, d.root(), "missing", 2, {}, Mat4{});
    unknown.redo();
    EXPECT_FALSE(unknown.executed);
    EXPECT_TRUE(d.root()->children.empty());
}

TEST(QuickRotateNodesCommand, TurnsEveryNodeAboutTheFirstNodesCentre) {
    SceneNode *a = nullptr, *b = nullptr;
    run_document_case({"rotate two",
                       [&](Document& d) {
                           a = add_cube_group(d, d.root(), "A", {0, 0, 0});
                           // B hangs under a parent turned by 0.5 radians, so a world-space turn
                           // has to be converted to the parent's space before it is stored on B.
                           // With an unturned parent that step would go untested.
                           SceneNode* turned = d.create_group(d.root(), "Turned");
                           turned->transform = Mat4::rotation_z(0.5f);
                           b = add_cube_group(d, turned, "B", {3, 0, 0});
                       },
                       [&](Document& d) {
                           return std::make_unique<QuickRotateNodesCommand>(
                               &d, std::vector<SceneNode*>{a, b}, 2, 90.0f, false);
                       },
                       [&](Document& d) {
                           Aabb box_a, box_b;
                           ASSERT_TRUE(d.node_world_bounds(a, box_a));
                           // A quarter turn about (0.5, 0.5) maps the unit square onto itself, so
                           // the bounds stay 0 to 1. A turn about the origin would move the box to
                           // x from -1 to 0.
                           EXPECT_NEAR(box_a.min.x, 0.0f, 1e-5f);  // about its own centre
                           EXPECT_NEAR(box_a.max.y, 1.0f, 1e-5f);
                           // B's world corner (3 rotated by 0.5) turned about (0.5, 0.5).
                           Mat4 world;
                           ASSERT_TRUE(d.node_world_transform(b, world));
                           const Vec3 corner = Mat4::rotation_z(0.5f).transform_point({3, 0, 0});
                           // A 90 degree turn about (0.5, 0.5) sends (x, y) to (0.5 - (y - 0.5),
                           // 0.5 + (x - 0.5)). Here the corner is about (2.633, 1.438) and lands
                           // near (-0.438, 2.633).
                           const Vec3 expected{0.5f - (corner.y - 0.5f), 0.5f + (corner.x - 0.5f), 0.0f};
                           const Vec3 got = world.transform_point({3, 0, 0});
                           EXPECT_NEAR(got.x, expected.x, 1e-4f);
                           EXPECT_NEAR(got.y, expected.y, 1e-4f);
                       }});
}

TEST(QuickRotateNodesCommand, CopiesKeepTheirNamesAndUndoRemovesThem) {
    SceneNode* a = nullptr;
    QuickRotateNodesCommand* raw = nullptr;
    run_document_case({"rotate copy",
                       [&](Document& d) { a = add_cube_group(d, d.root(), "A"); },
                       [&](Document& d) {
                           auto c = std::make_unique<QuickRotateNodesCommand>(
                               &d, std::vector<SceneNode*>{a}, 0, 45.0f, true);
                           // The history owns the command and destroys it when the case ends, so
                           // this pointer may be used only inside the check.
                           raw = c.get();
                           EXPECT_EQ(c->label(), "Rotate Copy");
                           return c;
                       },
                       [&](Document& d) {
                           ASSERT_EQ(d.root()->children.size(), 2u);
                           // In copy mode the source keeps its identity transform; only the copy
                           // listed in rotated is turned.
                           EXPECT_EQ(a->transform, Mat4{});
                           ASSERT_EQ(raw->rotated.size(), 1u);
                           EXPECT_EQ(raw->rotated[0]->name, "A");
                           EXPECT_NE(raw->rotated[0]->transform, Mat4{});
                       }});
    // Axis 0 and axis 2 are accepted above; 3 is out of range, and the empty check makes the
    // harness require an untouched document.
    run_document_case({"axis 3",
                       [&](Document& d) { a = add_cube_group(d, d.root(), "A"); },
                       [&](Document& d) {
                           return std::make_unique<QuickRotateNodesCommand>(
                               &d, std::vector<SceneNode*>{a}, 3, 45.0f, false);
                       },
                       {}});
}

}  // namespace
}  // namespace zelkor
