// The purge inventory: which tags, definitions and materials are unused, what
// dropping the definitions would free, faces past the library and the count
// of empty subtrees.
#include <gtest/gtest.h>

#include "core/document/purge_report.h"

namespace zelkor {
namespace {

std::uint32_t add_face(Mesh& mesh, std::int32_t material) {
    const std::uint32_t f = *mesh.add_triangle(mesh.add_vertex({0, 0, 0}),
                                              mesh.add_vertex({1, 0, 0}), mesh.add_vertex({0, 1, 0}));
    mesh.set_face_material(f, material);
    return f;
}

MaterialLibrary library_of(int count) {
    MaterialLibrary lib;
    for (int i = 0; i < count; ++i) {
        Material m;
        m.id = "m" + std::to_string(i);
        m.name = "Mat " + std::to_string(i);
        lib.add(m);
    }
    return lib;
}

TEST(PurgeReport, UnusedItemsInOrder) {
    Document doc;
    doc.tags = {Tag{"Layer0", true}, Tag{"Walls", true}, Tag{"Roof", true}};
    // Tag 0 is used only by a face of the root mesh: a tag that holds a face is used too.
    add_face(doc.model_mesh(), 0);
    doc.model_mesh().set_face_layer(0, 0);
    SceneNode* g = doc.create_group(doc.root(), "G");
    doc.set_node_tag(g, 1);
    add_face(g->mesh, 0);
    // Material 1 only in a hidden group; material 2 only inside a definition.
    SceneNode* hidden = doc.create_group(doc.root(), "H");
    add_face(hidden->mesh, 1);
    hidden->visible = false;
    ComponentDefinition used;
    used.id = "used";
    used.name = "Used";
    add_face(used.mesh, 2);
    doc.add_definition(used);
    doc.create_instance(doc.root(), "used", "I", Mat4{}, false);
    ComponentDefinition spare;
    spare.id = "spare";
    spare.name = "Spare";
    add_face(spare.mesh, 0);
    add_face(spare.mesh, 0);
    doc.add_definition(spare);
    // A face whose material has every bit set lies past the library.
    add_face(g->mesh, -1);

    const PurgeReport r = build_purge_report(doc, library_of(4));
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0].kind, kPurgeTag);
    EXPECT_EQ(r.items[0].index, 2u);
    EXPECT_EQ(r.items[0].name, "Roof");
    EXPECT_EQ(r.items[0].id, "");
    EXPECT_EQ(r.items[1].kind, kPurgeDefinition);
    EXPECT_EQ(r.items[1].index, 1u);
    EXPECT_EQ(r.items[1].name, "Spare");
    EXPECT_EQ(r.items[1].id, "spare");
    EXPECT_EQ(r.items[1].faces, 2u);
    EXPECT_EQ(r.items[1].vertices, 6u);
    EXPECT_EQ(r.items[2].kind, kPurgeMaterial);
    EXPECT_EQ(r.items[2].index, 3u);
    EXPECT_EQ(r.items[2].id, "m3");
    EXPECT_EQ(r.unused_tags, 1u);
    EXPECT_EQ(r.tag_count, 3u);
    EXPECT_EQ(r.unused_definitions, 1u);
    EXPECT_EQ(r.definition_count, 2u);
    EXPECT_EQ(r.unused_materials, 1u);
    EXPECT_EQ(r.material_count, 4u);
    EXPECT_EQ(r.definition_faces, 2u);
    EXPECT_EQ(r.definition_vertices, 6u);
    EXPECT_EQ(r.faces_past_library, 1u);
    // Root, G, H, I, then the two definitions.
    EXPECT_EQ(r.meshes_scanned, 6u);
    EXPECT_STREQ(purge_item_kind_name(kPurgeDefinition), "definition");
    EXPECT_STREQ(purge_item_kind_name(kPurgeMaterial), "material");
    EXPECT_STREQ(purge_item_kind_name(kPurgeTag), "tag");
    EXPECT_STREQ(purge_item_kind_name(9), "tag");
}

TEST(PurgeReport, EmptySubtreesCountOnceAtTheirTop) {
    Document doc;
    // A group holding only an empty group: one.
    SceneNode* a = doc.create_group(doc.root(), "A");
    doc.create_group(a, "A1");
    // A group with a face and an empty child group: the child only.
    SceneNode* b = doc.create_group(doc.root(), "B");
    add_face(b->mesh, 0);
    SceneNode* b1 = doc.create_group(b, "B1");
    doc.create_group(b1, "B1x");
    // A group whose face lies two levels down: not empty.
    SceneNode* c = doc.create_group(doc.root(), "C");
    add_face(doc.create_group(doc.create_group(c, "C1"), "C2")->mesh, 0);
    // A dead face does not count.
    SceneNode* d = doc.create_group(doc.root(), "D");
    d->mesh.erase_face(add_face(d->mesh, 0));

    const PurgeReport r = build_purge_report(doc, library_of(1));
    EXPECT_EQ(r.empty_nodes, 3u);
    EXPECT_FALSE(subtree_has_faces(*a));
    EXPECT_TRUE(subtree_has_faces(*c));
    std::uint64_t below_b = 0;
    count_empty_nodes(*b, true, below_b);
    EXPECT_EQ(below_b, 1u);
    std::uint64_t at_a = 0;
    count_empty_nodes(*a, true, at_a);
    EXPECT_EQ(at_a, 1u);
}

TEST(PurgeReport, NothingUnused) {
    Document doc;
    doc.tags = {Tag{"Layer0", true}};
    SceneNode* g = doc.create_group(doc.root(), "G");
    doc.set_node_tag(g, 0);
    add_face(g->mesh, 0);
    const PurgeReport r = build_purge_report(doc, library_of(1));
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(r.empty_nodes, 0u);
    EXPECT_EQ(r.faces_past_library, 0u);
}

}  // namespace
}  // namespace zelkor
