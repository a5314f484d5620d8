#include <gtest/gtest.h>

#include <sstream>

#include "core/commands/erase_commands.h"
#include "core/commands/explode.h"
#include "core/document/node_fixtures.h"
#include "core/persist/mesh_block.h"
#include "core/persist/number_text.h"
#include "support/edge_signatures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_document_case;
using testing::UndoCompare;
using testing_fixtures::add_cube_group;
using testing_fixtures::add_unit_cube;

// A group painted 5 with a cube: face 0 material 0 (takes 5), face 1 material 3, face 2
// hidden, face 3 with a back material and no shadows, face 4 with corner UVs, a soft edge;
// a nested group painted 7 with one default-material triangle.
SceneNode* painted_group(Document& d) {
    SceneNode* g = add_cube_group(d, d.root(), "G", {0, 0, 0});
    g->transform = Mat4::translation({10, 0, 0});
    g->material = 5;
    Mesh& m = g->mesh;
    m.set_face_material(1, 3);
    m.hide_face(2);
    FaceExtras extras;
    extras.back_material = 9;
    extras.casts_shadows = 0;
    m.set_face_extras(3, extras);
    m.set_face_uvs(4, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}});
    m.set_edge_soft(m.face_edges(0)[0], 1);
    SceneNode* inner = d.create_group(g, "Inner");
    inner->material = 7;
    inner->transform = Mat4::translation({0, 0, 5});
    inner->mesh.add_triangle(inner->mesh.add_vertex({0, 0, 0}), inner->mesh.add_vertex({1, 0, 0}),
                             inner->mesh.add_vertex({0, 1, 0}));
    return g;
}

TEST(ExplodeInstanceCommand, CopiesMaterialsVisibilityExtrasAndUvsIntoTheParent) {
    SceneNode* g = nullptr;
    ExplodeInstanceCommand* raw = nullptr;
    run_document_case(
        {"explode a painted group",
         [&](Document& d) { g = painted_group(d); },
         [&](Document& d) {
             auto c = make_explode_instance_command(d.root(), g, &d.model_mesh(), g->transform, &d);
             raw = c.get();
             return c;
         },
         [&](Document& d) {
             const Mesh& m = d.model_mesh();
             EXPECT_EQ(raw->faces_added, 7);
             EXPECT_TRUE(d.root()->children.empty());
             ASSERT_EQ(m.faces().size(), 7u);
             EXPECT_EQ(m.faces()[0].material, 5);
             EXPECT_EQ(m.faces()[1].material, 3);
             EXPECT_EQ(m.faces()[2].visible, 0);
             EXPECT_EQ(m.faces()[3].extras.back_material, 9);
             EXPECT_EQ(m.faces()[3].extras.casts_shadows, 0);
             std::vector<Uv> uvs;
             ASSERT_TRUE(m.face_corner_uvs(4, uvs));
             std::vector<Uv> source_uvs;
             ASSERT_TRUE(g->mesh.face_corner_uvs(4, source_uvs));
             ASSERT_EQ(uvs.size(), 4u);
             const auto ring = m.face_vertices(4);
             const auto source_ring = g->mesh.face_vertices(4);
             for (int k = 0; k < 4; ++k) {
                 EXPECT_EQ(uvs[k].u, source_uvs[k].u);
                 // Each coordinate stays at its corner's position.
                 EXPECT_EQ(m.vertices()[ring[k]].x, g->mesh.vertices()[source_ring[k]].x + 10.0f);
             }
             EXPECT_EQ(m.edges()[m.face_edges(0)[0]].soft, 1);
             EXPECT_EQ(m.faces()[6].material, 7);  // the nested group's own material
             EXPECT_EQ(m.vertices()[m.face_vertices(6)[0]].z, 5.0f);
             EXPECT_EQ(m.vertices()[m.face_vertices(0)[0]].x, 10.0f);
         },
         UndoCompare::KeepSlots});
}

// MESH written as a model file holds it and read back, as a save and a reopen leave it.
Mesh reopened(const Mesh& mesh) {
    std::string text;
    NumberWriter writer{&text};
    write_mesh_block(writer, mesh);
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // "MESH"
    std::getline(in, line);
    Mesh back;
    EXPECT_TRUE(read_mesh_block(in, line, back));
    return back;
}

// The exploded copy is linked as a load links it: one edge record per side with both faces
// on it, the same records a save and a reopen give, and the edits made on it right away
// act on that geometry (an erased edge takes both its faces; a face's ring names each
// neighbour once). Cases: a plain box, a box turned inside out by a mirroring placement
// (its rings reversed), a box with a soft and a hidden edge, and a box in a nested group.
TEST(ExplodeInstanceCommand, LeavesTheCopyLinkedAsALoadWould) {
    struct Case {
        const char* name;
        Mat4 placement;
        bool flags;
        bool nested;
    };
    Mat4 mirror;
    mirror.m[0] = -1.0f;
    const Case cases[] = {{"box", Mat4::translation({2, 0, 0}), false, false},
                          {"mirrored box", mirror, false, false},
                          {"soft and hidden edges", Mat4{}, true, false},
                          {"nested group", Mat4::translation({0, 0, 1}), false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        SceneNode* g =
            c.nested ? d.create_group(d.root(), "Outer") : add_cube_group(d, d.root(), "G");
        if (c.nested) add_cube_group(d, g, "Inner");
        g->transform = c.placement;
        Mesh& source = c.nested ? g->children[0]->mesh : g->mesh;
        if (c.flags) {
            source.set_edge_soft(source.face_edges(0)[0], 1);
            source.set_edge_visible(source.face_edges(1)[1], 0);
        }
        ExplodeInstanceCommand explode(d.root(), g, &d.model_mesh(), g->transform, &d);
        explode.redo();
        ASSERT_TRUE(explode.executed);
        Mesh& m = d.model_mesh();
        EXPECT_EQ(m.count_alive_faces(), 6u);
        EXPECT_EQ(m.count_alive_edges(), 12u);
        EXPECT_EQ(m.count_naked_edges(), 0u);
        EXPECT_EQ(test::edge_signatures(m), test::edge_signatures(reopened(m)));
        for (const std::string& line : test::edge_signatures(m))
            EXPECT_NE(line.find("sides=2"), std::string::npos) << line;
        EXPECT_EQ(m.edges_of_faces(m.alive_faces(), false).size(), 12u);
        if (c.flags) {
            EXPECT_EQ(m.soft_edge_count(), 1u);
            // Undone and done again, the copy comes back as linked as before.
            const std::vector<std::string> before = test::edge_signatures(m);
            explode.undo();
            EXPECT_EQ(m.count_alive_faces(), 0u);
            explode.redo();
            EXPECT_EQ(test::edge_signatures(m), before);
        }
        // An edge erased right away takes both its faces and leaves no redundant record.
        const std::uint32_t edge = m.face_edges(m.alive_faces().front())[0];
        EraseEdgeCommand erase(&m, edge);
        erase.redo();
        EXPECT_EQ(m.count_alive_faces(), 4u);
        EXPECT_EQ(test::edge_signatures(m), test::edge_signatures(reopened(m)));
    }
}

TEST(ExplodeInstanceCommand, RepairsRepeatedCornersAndSkipsDeadVertices) {
    Document d;
    SceneNode* g = d.create_group(d.root(), "G");
    Mesh& m = g->mesh;
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 5; ++i) v.push_back(m.add_vertex({float(i % 3), float(i / 3), float(i)}));
    std::vector<std::uint32_t> out;
    // A four-corner ring with a repeat, and a five-corner ring with a repeat.
    ASSERT_TRUE(m.add_faces_from_rings({v[0], v[0], v[1], v[2], v[0], v[1], v[1], v[3], v[4]},
                                       {0, 4, 9}, out));
    m.set_face_uvs(0, {{1, 1}, {1, 1}, {2, 2}, {3, 3}});
    const std::uint32_t dead = m.add_vertex({9, 9, 9});
    m.add_triangle(v[0], v[1], dead);
    m.vertices().write(dead).alive = 0;
    m.add_triangle(v[2], v[3], v[4]);

    Mesh target;
    append_transformed_mesh(target, m, Mat4{}, -1);
    ASSERT_EQ(target.count_alive_faces(), 4u);  // 1 triangle, 2 triangles, the last face
    for (std::uint32_t e = 0; e < target.edges().size(); ++e) {
        if (!target.edges()[e].alive) continue;  // a side linked to its twin's record
        std::uint32_t a, b;
        ASSERT_TRUE(target.edge_endpoints(e, a, b));
        EXPECT_NE(a, b) << "a zero-length self-loop edge " << e;
    }
    EXPECT_EQ(target.face_side_count(0), 3u);
    std::vector<Uv> uvs;
    ASSERT_TRUE(target.face_corner_uvs(0, uvs));
    EXPECT_EQ(uvs[1].u, 2.0f);
}

TEST(ExplodeInstanceCommand, AnInstanceExplodesItsDefinitionGeometry) {
    SceneNode* inst = nullptr;
    run_document_case({"explode an instance",
                       [&](Document& d) {
                           ComponentDefinition def;
                           def.id = "door";
                           add_unit_cube(def.mesh);
                           d.add_definition(std::move(def));
                           SceneNode* holder = d.create_group(d.root(), "Holder");
                           inst = d.create_instance(holder, "door", "I", Mat4::translation({0, 3, 0}), false);
                       },
                       [&](Document& d) {
                           SceneNode* holder = d.root()->children[0].get();
                           return make_explode_instance_command(holder, inst, &holder->mesh,
                                                                inst->transform, &d);
                       },
                       [&](Document& d) {
                           const Mesh& m = d.root()->children[0]->mesh;
                           EXPECT_EQ(m.count_alive_faces(), 6u);
                           EXPECT_EQ(m.vertices()[0].y, 3.0f);
                       },
                       UndoCompare::KeepSlots});
    // Neither a child of the parent nor a group or instance: nothing happens.
    Document d;
    SceneNode* a = add_cube_group(d, d.root(), "A");
    SceneNode* b = add_cube_group(d, a, "B");
    ExplodeInstanceCommand wrong_parent(d.root(), b, &d.model_mesh(), Mat4{}, &d);
    wrong_parent.redo();
    EXPECT_FALSE(wrong_parent.executed);
    EXPECT_EQ(d.model_mesh().faces().size(), 0u);
}

TEST(ExplodeAllInsideCommand, ExplodesDirectChildrenIntoTheSharedDefinition) {
    run_document_case({"explode inside an instance",
                       [&](Document& d) {
                           ComponentDefinition def;
                           def.id = "shelf";
                           d.add_definition(std::move(def));
                           SceneNode* a = d.create_instance(d.root(), "shelf", "A", Mat4{}, false);
                           d.create_instance(d.root(), "shelf", "B", Mat4::translation({5, 0, 0}), false);
                           SceneNode* board = add_cube_group(d, a, "Board");
                           board->transform = Mat4::translation({0, 0, 2});
                       },
                       [&](Document& d) {
                           return std::make_unique<ExplodeAllInsideCommand>(
                               &d, std::vector<SceneNode*>{nullptr, d.root(), d.root()->children[0].get()});
                       },
                       [&](Document& d) {
                           EXPECT_EQ(d.definitions[0].mesh.count_alive_faces(), 6u);
                           EXPECT_EQ(d.definitions[0].mesh.vertices()[0].z, 2.0f);
                           EXPECT_TRUE(d.root()->children[0]->children.empty());
                       },
                       UndoCompare::KeepSlots});
    run_document_case({"only loose geometry",
                       [&](Document& d) { add_cube_group(d, d.root(), "Loose"); },
                       [&](Document& d) {
                           return std::make_unique<ExplodeAllInsideCommand>(
                               &d, std::vector<SceneNode*>{d.root()->children[0].get()});
                       },
                       {}});
}

}  // namespace
}  // namespace zelkor
