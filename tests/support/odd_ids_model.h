// A small model whose ids name nothing in its lists, for the tests of ids taken
// as read: six triangles (face 0 on material -1, face 1 on material
// 4000000000, face 2 on layer -1 where faces of a material are moved to be
// hidden, face 3 on layer 70000, face 4 on layer 2000000000, face 5 with a
// back material past the list), a group with an unknown tag and material, and
// a label with an unknown tag. The root node's mesh is the model mesh.
#pragma once

#include <cstdint>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor::test {

inline constexpr std::int32_t kMaterialFourBillion = static_cast<std::int32_t>(4000000000u);
inline constexpr std::uint32_t kFaceOnLayerMinusOne = 2;

inline void build_odd_ids_model(Document& doc, Mesh& mesh) {
    for (int i = 0; i < 6; ++i) {
        const float x = static_cast<float>(2 * i);
        mesh.add_triangle(mesh.add_vertex({x, 0, 0}), mesh.add_vertex({x + 1, 0, 0}),
                          mesh.add_vertex({x, 1, 0}));
    }
    mesh.set_face_material(0, -1);
    mesh.set_face_material(1, kMaterialFourBillion);
    mesh.set_face_material(kFaceOnLayerMinusOne, 1);
    mesh.set_material_layer(1, -1);
    mesh.set_face_layer(3, 70000);
    mesh.set_face_layer(4, 2000000000);
    mesh.set_face_extras(5, FaceExtras{99, 0, 1});
    SceneNode* group = doc.create_group(doc.root(), "odd");
    group->tag = 17;
    group->material = 55;
    group->mesh = mesh;
    TextLabel label;
    label.text = "note";
    label.tag_index = 42;
    doc.add_label(label);
    doc.root()->mesh = mesh;
}

}  // namespace zelkor::test
