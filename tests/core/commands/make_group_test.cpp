/*
 * Puts the commands that move faces and curves out of a mesh into new groups, and the one that
 * erases a curve, through their edits and checks the counts they leave behind. Most cases hand the
 * harness three functions: one fills a fresh document, one builds the command, and one checks the
 * document after it. Refusals pass an empty check instead. Commands built on the stack are driven
 * with direct redo and undo calls. Two free functions are tested on their own: the edge listing
 * that may run on several threads, and the joining of points by position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/commands/curve_commands.h"
#include "core/commands/make_group.h"
#include "core/document/node_fixtures.h"
#include "core/foundation/parallel.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_document_case;
using testing::UndoCompare;
using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;

// The triangle has legs of length 1 along x and y, so its lowest corner is `o` itself. For `o` =
// (5, 0, 0) the corners are (5, 0, 0), (6, 0, 0) and (5, 1, 0), and a group made from it alone
// gets its origin at x = 5.
void add_triangle_at(Mesh& m, Vec3 o) {
    const auto v = add_points(m, {o, o + Vec3{1, 0, 0}, o + Vec3{0, 1, 0}});
    m.add_triangle(v[0], v[1], v[2]);
}

TEST(MakeGroupFromFacesCommand, MovesTheFacesAndUndoRevivesTheSameIds) {
    // Borrowed pointer. The factory gives the command away through its unique_ptr and keeps this
    // address so that the check can read the command's own records; it must not be used after the
    // harness has dropped the command. The second case overwrites it.
    MakeGroupFromFacesCommand* raw = nullptr;
    run_document_case({"two faces of a cube",
                       [](Document& d) {
                           add_unit_cube(d.model_mesh());
                           d.model_mesh().link_shared_edges();
                           // A new document already holds one tag, so these two take indices 1 and
                           // 2, and the tag 2 passed below is the last valid one.
                           d.tags.push_back(Tag{"Walls", true});
                           d.tags.push_back(Tag{"Roof", true});
                       },
                       [&](Document& d) {
                           // Id 99 names no face of the six-face cube. It is dropped and the
                           // others still move, which is why `faces` ends as {0, 1}. The empty
                           // name makes the command fall back to "Group".
                           auto c = std::make_unique<MakeGroupFromFacesCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{0, 99, 1},
                               "", 2);
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           ASSERT_NE(raw->group, nullptr);
                           EXPECT_EQ(raw->group->name, "Group");
                           EXPECT_EQ(raw->group->tag, 2);
                           EXPECT_EQ(raw->faces, (std::vector<std::uint32_t>{0, 1}));
                           EXPECT_EQ(raw->faces_moved, 2u);
                           EXPECT_EQ(raw->group->mesh.count_alive_faces(), 2u);
                           EXPECT_EQ(d.model_mesh().count_alive_faces(), 4u);
                           // Top and bottom share no edge: their 8 edges leave with them.
                           EXPECT_EQ(raw->erased_edges.size(), 0u);
                           // A linked cube has 12 edges. Each side of the two moved faces also
                           // belongs to one of the four faces that stay, so nothing is erased
                           // here: 4 lower, 4 upper and 4 upright edges remain.
                           EXPECT_EQ(d.model_mesh().count_alive_edges(), 12u);
                       }});
    run_document_case({"a lone face takes its edges",
                       [](Document& d) { testing_fixtures::add_unit_square(d.model_mesh()); },
                       [&](Document& d) {
                           auto c = std::make_unique<MakeGroupFromFacesCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{0}, "Lid",
                               -1);
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           // With no neighbouring face to hold them, the four sides of the square
                           // go when the face goes. Compare the cube above, where the remaining
                           // faces keep the edges in place.
                           EXPECT_EQ(raw->erased_edges.size(), 4u);
                           EXPECT_EQ(d.model_mesh().count_alive_edges(), 0u);
                           EXPECT_EQ(raw->group->name, "Lid");
                       }});
}

// A repeated id moves its face once: the group holds one copy of it.
TEST(MakeGroupFromFacesCommand, RepeatedIdsMoveTheFaceOnce) {
    MakeGroupFromFacesCommand* raw = nullptr;
    run_document_case({"face 1 listed three times",
                       [](Document& d) {
                           add_unit_cube(d.model_mesh());
                           d.model_mesh().link_shared_edges();
                       },
                       [&](Document& d) {
                           auto c = std::make_unique<MakeGroupFromFacesCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{1, 1, 0, 1},
                               "", -1);
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           // The first mention of an id fixes its place and later ones are
                           // dropped, so {1, 1, 0, 1} becomes {1, 0}. The list is not sorted;
                           // sorting it would give {0, 1} and fail here.
                           EXPECT_EQ(raw->faces, (std::vector<std::uint32_t>{1, 0}));
                           EXPECT_EQ(raw->faces_moved, 2u);
                           EXPECT_EQ(raw->group->mesh.count_alive_faces(), 2u);
                           EXPECT_EQ(d.model_mesh().count_alive_faces(), 4u);
                       }});
}

TEST(MakeGroupFromFacesCommand, UsesASpareMeshAndRefusesDeadFaces) {
    Document d;
    testing_fixtures::add_unit_square(d.model_mesh());
    Mesh spare;
    // The reserved room acts as a marker: it lets the capacity check below tell whether the
    // group's mesh took over this storage or started from a new mesh.
    spare.reserve_more(100, 100, 100, 100);
    MakeGroupFromFacesCommand make(&d, d.root(), &d.model_mesh(), {0}, "G", -1);
    // The command borrows the spare through a plain pointer, so the spare has to be alive when
    // redo runs. Redo clears the pointer once it has used the mesh.
    make.spare_mesh = &spare;
    make.redo();
    EXPECT_EQ(make.spare_mesh, nullptr);
    ASSERT_TRUE(make.executed);
    EXPECT_GE(make.group->mesh.vertices().capacity(), 100u);

    // Face 0 was moved out by the command above and is dead in the model mesh, and 7 never
    // existed. With no live face left in the list the command refuses, and the root keeps just the
    // group made before.
    MakeGroupFromFacesCommand dead(&d, d.root(), &d.model_mesh(), {0, 7}, "G", -1);
    dead.redo();
    EXPECT_FALSE(dead.executed);
    EXPECT_EQ(d.root()->children.size(), 1u);
}

// A tag index must name one of the document's tags (or be -1): anything else is refused
// before a face moves, and the refusal records no step.
TEST(MakeGroupFromFacesCommand, RefusesATagIndexOutsideTheTags) {
    struct Case {
        const char* name;
        std::int32_t tag;
        bool with_document;
    };
    // The document built below has two tags, so 2 is the first index out of range. -2 shows that a
    // negative value does not pass as "no tag"; -1 alone has that meaning.
    for (const Case& c : {Case{"one past the last tag", 2, true}, Case{"far past", 1000, true},
                          Case{"negative other than -1", -2, true},
                          Case{"a tag but no document to hold it", 0, false}}) {
        run_document_case({c.name,
                           [](Document& d) {
                               add_unit_cube(d.model_mesh());
                               d.model_mesh().link_shared_edges();
                               d.tags.push_back(Tag{"Walls", true});  // tags 0 and 1
                           },
                           [&](Document& d) {
                               // Without a document there is no tag list to check an index
                               // against, so even tag 0 is refused. The parent node and the mesh
                               // still come from the real document, which leaves the tag as the
                               // reason for the refusal.
                               return std::make_unique<MakeGroupFromFacesCommand>(
                                   c.with_document ? &d : nullptr, d.root(), &d.model_mesh(),
                                   std::vector<std::uint32_t>{0, 1}, "G", c.tag);
                           },
                           {}});
    }
    // The last tag is in range.
    Document d;
    add_unit_cube(d.model_mesh());
    d.tags.push_back(Tag{"Walls", true});
    // The default tag plus "Walls" gives indices 0 and 1, so 1 is the upper bound that must still
    // be accepted.
    MakeGroupFromFacesCommand last(&d, d.root(), &d.model_mesh(), {0}, "G", 1);
    last.redo();
    ASSERT_TRUE(last.executed);
    EXPECT_EQ(last.group->tag, 1);
}

TEST(EdgesAroundFaces, ParallelBlocksGiveTheSerialOrder) {
    Mesh m;
    // Enough faces to be worth splitting into blocks: 6,000 cubes with 6 faces each. The step of 2
    // leaves a gap of 1 between unit cubes, so neighbours do not touch.
    for (int i = 0; i < 6000; ++i) add_unit_cube(m, {float(2 * i), 0, 0});  // 36,000 faces
    std::vector<std::uint32_t> faces;
    // Lists the faces from the last to the first, so a result put together in face id order would
    // differ from the expected one. The test `f-- > 0` compares before it decrements: the body
    // sees 35,999 down to 0, and the unsigned counter ends the loop without using a wrapped value.
    for (std::uint32_t f = m.faces().size(); f-- > 0;) faces.push_back(f);
    std::vector<std::uint32_t> serial;
    // The expected list joins the edges of one face after another in list order and removes no
    // repeats. Blocks that finish out of turn must still be put together in this order.
    for (std::uint32_t f : faces)
        for (std::uint32_t e : m.face_edges(f)) serial.push_back(e);
    // One thread is the base case, and 2 and 8 cut the list at different places. The result may
    // not depend on where the cuts fall.
    for (std::size_t threads : {1u, 2u, 8u}) {
        ParallelThreadLimit limit(threads);
        EXPECT_EQ(edges_around_faces(m, faces), serial) << threads;
    }
}

TEST(LooseToGroupsCommand, PiecesJoinByPositionWithinATenthOfAMillimetre) {
    LooseToGroupsCommand* raw = nullptr;
    // The tolerance is 1e-4 units. The first two triangles meet exactly at (1, 0, 0) and join,
    // while the third starts 2e-4 past (2, 0, 0), twice the tolerance, and stays apart. This case
    // also asks for the exact comparison on undo.
    run_document_case({"one corner shared, one 2e-4 away",
                       [](Document& d) {
                           Mesh& m = d.model_mesh();
                           add_triangle_at(m, {0, 0, 0});
                           add_triangle_at(m, {1, 0, 0});          // touches at (1, 0, 0)
                           add_triangle_at(m, {2.0002f, 0, 0});    // 2e-4 from (2, 0, 0)
                           m.add_curve({{5, 5, 0}, {6, 5, 0}}, false);       // alone
                           m.add_curve({{0, 0, 0}, {0, 0, 1}}, false);       // on a corner
                           m.add_curve({{9, 9, 9}, {9, 8, 9}}, false);
                           m.curves()[2].bound = 1;                          // bound, alone
                       },
                       [&](Document& d) {
                           // Both lists are empty, which stands for no selection: the loose pieces
                           // of the whole mesh are taken.
                           auto c = std::make_unique<LooseToGroupsCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{},
                               std::vector<std::uint64_t>{});
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           // Three triangles and three curves give three groups: the joined pair
                           // with the curve that starts on its corner, the third triangle, and the
                           // free curve at (5, 5, 0). The bound curve forms none.
                           ASSERT_EQ(raw->groups.size(), 3u);
                           EXPECT_EQ(raw->groups[0]->mesh.count_alive_faces(), 2u);
                           EXPECT_EQ(raw->groups[0]->mesh.curves().size(), 1u);
                           EXPECT_EQ(raw->groups[1]->mesh.count_alive_faces(), 1u);
                           EXPECT_EQ(raw->groups[2]->mesh.count_alive_faces(), 0u);
                           EXPECT_EQ(raw->groups[2]->mesh.curves().size(), 1u);
                           // Origins at the lowest corner; the meshes start at zero.
                           EXPECT_EQ(raw->groups[1]->transform.m[12], 2.0002f);
                           // Element 12 of the matrix is the x translation. The group's transform
                           // carries the position and its mesh starts at zero, so the two together
                           // put the curve back at x = 5.
                           EXPECT_EQ(raw->groups[2]->transform.m[12], 5.0f);
                           Aabb box;
                           ASSERT_TRUE(raw->groups[1]->mesh.compute_aabb(box));
                           EXPECT_EQ(box.min.x, 0.0f);
                           const Mesh& m = d.model_mesh();
                           EXPECT_EQ(m.count_alive_faces(), 0u);
                           EXPECT_EQ(m.curves()[0].alive, 0);
                           EXPECT_EQ(m.curves()[2].alive, 1);  // the bound curve stays
                       },
                       UndoCompare::Exact});
}

TEST(LooseToGroupsCommand, OnlyPiecesHoldingASelectedFaceBecomeGroups) {
    LooseToGroupsCommand* raw = nullptr;
    run_document_case({"selected",
                       [](Document& d) {
                           add_triangle_at(d.model_mesh(), {0, 0, 0});
                           add_triangle_at(d.model_mesh(), {5, 0, 0});
                       },
                       [&](Document& d) {
                           // Selecting face 1 takes the triangle at x = 5. The piece with face 0
                           // holds no selected face, so it stays alive in the model mesh.
                           auto c = std::make_unique<LooseToGroupsCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{1},
                               std::vector<std::uint64_t>{});
                           raw = c.get();
                           return c;
                       },
                       [&](Document& d) {
                           ASSERT_EQ(raw->groups.size(), 1u);
                           EXPECT_EQ(raw->groups[0]->transform.m[12], 5.0f);
                           EXPECT_EQ(d.model_mesh().count_alive_faces(), 1u);
                           EXPECT_TRUE(d.model_mesh().faces()[0].alive);
                       }});
    run_document_case({"nothing loose",
                       [](Document&) {},
                       [](Document& d) {
                           return std::make_unique<LooseToGroupsCommand>(
                               &d, d.root(), &d.model_mesh(), std::vector<std::uint32_t>{},
                               std::vector<std::uint64_t>{});
                       },
                       {}});
}

// Converting a float to an integer type that cannot hold it is undefined in C++, and 1e20 is
// beyond even 64 bits. Such points, and NaN or infinity, have to be dealt with before any
// conversion to a grid cell.
TEST(UnionByPosition, HugeAndNonFiniteCoordinatesStayDefined) {
    PositionMap map;
    // Each item starts as its own parent. A join shows up as a changed entry: after the two equal
    // points, item 0 points to 1.
    std::vector<std::uint32_t> parents{0, 1, 2, 3, 4};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    union_by_position(map, parents, {1e20f, -3e38f, 0}, 0);
    union_by_position(map, parents, {1e20f, -3e38f, 0}, 1);   // the same huge point: joined
    union_by_position(map, parents, {nan, 0, 0}, 2);
    union_by_position(map, parents, {nan, 0, 0}, 3);           // NaN joins nothing
    union_by_position(map, parents, {inf, 0, 0}, 4);
    EXPECT_EQ(parents[0], 1u);
    EXPECT_EQ(parents[2], 2u);
    EXPECT_EQ(parents[3], 3u);
    EXPECT_EQ(parents[4], 4u);
    // Five calls leave two entries, so not every call may add one to the map.
    EXPECT_EQ(map.entries.size(), 2u);
}

TEST(EraseCurveCommand, KillsAndRevivesTheCurve) {
    Mesh mesh;
    mesh.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    EraseCurveCommand erase(&mesh, 0);
    erase.redo();
    // Erasing clears the alive flag and leaves the slot in place. The index stays valid for undo,
    // and the points are still there when the flag is set again.
    EXPECT_EQ(mesh.curves()[0].alive, 0);
    erase.undo();
    EXPECT_EQ(mesh.curves()[0].alive, 1);
    EXPECT_EQ(mesh.curves()[0].points.size(), 2u);
    // The mesh has one curve, so index 5 is out of range. Redo then changes nothing and `erased`
    // stays false.
    EraseCurveCommand outside(&mesh, 5);
    outside.redo();
    EXPECT_FALSE(outside.erased);
    EXPECT_EQ(erase.label(), "Erase Curve");
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST(EraseCurveCommand, PassesTheHarness) {
    // The last function makes the same edit straight on the mesh, without the command. Erasing
    // index 1 of two curves also leaves a curve that the command must not touch.
    testing::run_command_case({"erase a curve",
                               [](Mesh& m) {
                                   m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
                                   m.add_curve({{0, 1, 0}, {1, 1, 0}}, true);
                               },
                               [](Mesh& m) { return std::make_unique<EraseCurveCommand>(&m, 1); },
                               [](Mesh& m) { m.erase_curve(1); }});
}

}  // namespace
}  // namespace zelkor
