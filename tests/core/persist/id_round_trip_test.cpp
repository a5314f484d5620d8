// Material, layer and tag ids are taken as read: a model with ids that name
// nothing in its lists (negative, past the end, past the layer bits) comes
// back byte for byte after a save, a load and a save, and the places that
// index with an id treat an unknown one as the default.
#include <gtest/gtest.h>

#include <string>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "core/persist/read_failure.h"
#include "persist_fixtures.h"
#include "support/odd_ids_model.h"

namespace zelkor {
namespace {

using test::kFaceOnLayerMinusOne;
using test::kMaterialFourBillion;

using test::model_text;

struct OddIds {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;

    OddIds() {
        materials.add(Material{});
        materials.add(Material{});
        test::build_odd_ids_model(doc, mesh);
    }
};

TEST(IdRoundTrip, IdsThatNameNothingComeBackByteForByte) {
    OddIds m;
    const std::string first = model_text(m.doc, m.materials, m.mesh);
    // The face lines hold the ids as unsigned 32-bit numbers, as given.
    EXPECT_NE(first.find("\n3 4294967295 0 1 "), std::string::npos);
    EXPECT_NE(first.find("\n3 4000000000 0 1 "), std::string::npos);
    EXPECT_NE(first.find("\n3 1 4294967295 1 "), std::string::npos);
    EXPECT_NE(first.find("\n3 0 70000 1 "), std::string::npos);
    EXPECT_NE(first.find("\n3 0 2000000000 1 "), std::string::npos);

    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    std::string text = first;
    ASSERT_TRUE(parse_native_model(std::move(text), kNativeReadWindow, doc, materials, mesh, true))
        << read_failure_message();
    EXPECT_EQ(model_text(doc, materials, mesh), first);

    ASSERT_EQ(mesh.faces().size(), 6u);
    EXPECT_EQ(mesh.faces()[0].material, -1);
    EXPECT_EQ(mesh.faces()[1].material, kMaterialFourBillion);
    EXPECT_EQ(mesh.faces()[2].layer, -1);
    EXPECT_EQ(mesh.faces()[3].layer, 70000);
    EXPECT_EQ(mesh.faces()[4].layer, 2000000000);
    EXPECT_EQ(mesh.faces()[5].extras.back_material, 99);
    ASSERT_EQ(doc.root()->children.size(), 1u);
    EXPECT_EQ(doc.root()->children[0]->tag, 17);
    EXPECT_EQ(doc.root()->children[0]->material, 55);
    ASSERT_EQ(doc.labels.size(), 1u);
    EXPECT_EQ(doc.labels[0].tag_index, 42);
}

TEST(IdRoundTrip, UnknownIdsIndexNothing) {
    OddIds m;
    std::string text = model_text(m.doc, m.materials, m.mesh);
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    ASSERT_TRUE(parse_native_model(std::move(text), kNativeReadWindow, doc, materials, mesh, true));

    // The face on layer -1 stays hidden; unknown layers show.
    EXPECT_FALSE(mesh.is_face_visible(kFaceOnLayerMinusOne));
    EXPECT_TRUE(mesh.is_face_visible(3));
    EXPECT_TRUE(mesh.is_face_visible(4));
    EXPECT_EQ(mesh.count_shown_faces(), 5u);
    // No visibility bit past 65535, and none grown for the far layers.
    EXPECT_LE(mesh.layer_bits().size(), 65536u);
    EXPECT_EQ(mesh.layer_bits().size(), 1u);
    // Unknown materials count as used ids, never as library entries.
    EXPECT_EQ(mesh.count_used_materials(), 4u);  // -1, 4000000000, 1, 0
    EXPECT_EQ(mesh.count_unused_materials(materials.size()), 0u);
    EXPECT_EQ(materials.get(static_cast<std::uint32_t>(mesh.faces()[1].material)), nullptr);
    EXPECT_EQ(materials.get(static_cast<std::uint32_t>(mesh.faces()[0].material)), nullptr);

    // A group on an unknown tag is walked as an untagged one.
    std::vector<VisibleMesh> shown;
    doc.collect_visible_meshes(shown, &mesh);
    EXPECT_EQ(shown.size(), 2u);
}

// The layer list is written only as far as a layer can hold a bit, and reads
// back to the same bits.
TEST(IdRoundTrip, LayerListStopsAtTheHighestLayerWithABit) {
    Mesh mesh;
    for (int i = 0; i < 3; ++i) {
        const float x = static_cast<float>(2 * i);
        mesh.add_triangle(mesh.add_vertex({x, 0, 0}), mesh.add_vertex({x + 1, 0, 0}),
                          mesh.add_vertex({x, 1, 0}));
    }
    mesh.set_face_layer(0, 2000000000);
    std::string text = model_text(Document(), MaterialLibrary(), mesh);
    EXPECT_NE(text.find("LAYER_VIS 1\n0 1\nENDMESH\n"), std::string::npos);

    mesh.set_face_layer(1, 3);
    mesh.set_layer_visible(2, false);
    mesh.set_face_layer(2, 70000);
    text = model_text(Document(), MaterialLibrary(), mesh);
    EXPECT_NE(text.find("LAYER_VIS 4\n0 1\n1 1\n2 0\n3 1\nENDMESH\n"), std::string::npos) << text;
    Document doc;
    MaterialLibrary materials;
    Mesh back;
    const std::string first = text;
    ASSERT_TRUE(parse_native_model(std::move(text), kNativeReadWindow, doc, materials, back, true));
    EXPECT_FALSE(back.is_layer_visible(2));
    EXPECT_EQ(model_text(doc, materials, back), first);
}

}  // namespace
}  // namespace zelkor
