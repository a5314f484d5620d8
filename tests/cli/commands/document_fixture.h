// A small document for the console's document commands: tags, nested groups,
// instances of a definition, an unused definition, guides and a label.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/persist/native_file.h"

namespace zelkor::test {

inline void add_triangle_at(Mesh& mesh, Vec3 at, std::int32_t material = 0) {
    const std::uint32_t f = *mesh.add_triangle(mesh.add_vertex(at), mesh.add_vertex(at + Vec3{1, 0, 0}),
                                              mesh.add_vertex(at + Vec3{0, 1, 0}));
    mesh.set_face_material(f, material);
}

// Root mesh: one triangle. Tags Layer0, Walls, Roof. Nodes in pre-order:
//   Wall A (group, tag 1, a triangle at x 0, translated by 1,0,0)
//     Inner (group, empty)
//   Wall B (group, tag 7 = orphan, a triangle at x 5, mirrored in x)
//   Door 1 (instance of "door", at 2,0,0)
//   Door 2 (instance of "door", at 4,0,0, tag 2)
//   Empty (group, nothing)
// Definitions: door (a triangle, material 1), spare (two triangles, unused).
// Scenes Front and Side (with a photo), the active section Cut, the light Sun,
// the labels Kitchen (tag 0) and Hall (tag 7, missing).
// Guides: a finite one from 0,0,0 to 3,4,0 and an infinite one.
inline Document nodes_document() {
    Document doc;
    doc.tags = {Tag{"Layer0", true}, Tag{"Walls", true}, Tag{"Roof", false}};
    add_triangle_at(doc.model_mesh(), {0, 0, -1});
    SceneNode* a = doc.create_group(doc.root(), "Wall A");
    add_triangle_at(a->mesh, {0, 0, 0});
    a->transform = Mat4::translation({1, 0, 0});
    a->tag = 1;
    doc.create_group(a, "Inner");
    SceneNode* b = doc.create_group(doc.root(), "Wall B");
    add_triangle_at(b->mesh, {5, 0, 0});
    b->transform.m[0] = -1.0f;
    b->tag = 7;
    ComponentDefinition door;
    door.id = "door";
    door.name = "Door";
    door.category = "doors";
    add_triangle_at(door.mesh, {0, 0, 0}, 1);
    doc.add_definition(door);
    ComponentDefinition spare;
    spare.id = "spare";
    spare.name = "Spare";
    add_triangle_at(spare.mesh, {0, 0, 0});
    add_triangle_at(spare.mesh, {3, 0, 0});
    doc.add_definition(spare);
    doc.create_instance(doc.root(), "door", "Door 1", Mat4::translation({2, 0, 0}), true);
    SceneNode* d2 =
        doc.create_instance(doc.root(), "door", "Door 2", Mat4::translation({4, 0, 0}), true);
    d2->tag = 2;
    doc.create_group(doc.root(), "Empty");
    Scene front;
    front.name = "Front";
    doc.add_scene(front);
    Scene side;
    side.name = "Side";
    side.eye = {1, 2, 3};
    side.fov = 30.0f;
    side.photo = "site.jpg";
    doc.add_scene(side);
    SectionPlane cut;
    cut.name = "Cut";
    cut.active = true;
    doc.add_section(cut);
    Light sun;
    sun.name = "Sun";
    sun.kind = kLightSun;
    sun.intensity = 2.5f;
    doc.add_light(sun);
    doc.add_label(TextLabel{"Kitchen", {1, 2, 0}, 0.3f, 0});
    doc.add_label(TextLabel{"Hall", {4, 5, 0}, 0.5f, 7});
    doc.model_mesh().add_guide({0, 0, 0}, {3, 4, 0}, 0);
    doc.model_mesh().add_guide({1, 1, 1}, {1, 1, 2}, 1);
    return doc;
}

// Two unit squares facing x at x = 0 and x = 3 (faces 0 and 1), and four
// dimensions: free with an override text, free, anchored to vertex 0 with a
// stored point off by 0.5 (stale), and anchored to a vertex that does not
// exist (dangling).
inline Document walls_document() {
    Document doc;
    Mesh& m = doc.model_mesh();
    for (const float x : {0.0f, 3.0f}) {
        const std::uint32_t a = m.add_vertex({x, 0, 0}), b = m.add_vertex({x, 1, 0}),
                            c = m.add_vertex({x, 1, 1}), d = m.add_vertex({x, 0, 1});
        m.add_quad(a, b, c, d);
    }
    m.link_shared_edges();
    m.dimensions().add({0, 0, 0}, {0, 1, 0}, "door");
    m.dimensions().add({0, 0, 0}, {3, 0, 0}, "");
    Dimension anchored = m.dimensions()[1];
    anchored.anchor_a.kind = kAnchorVertex;
    anchored.anchor_a.element = 0;
    anchored.anchor_a.point = {0.5f, 0, 0};
    m.dimensions().push(anchored);
    anchored.anchor_a.element = 999;
    m.dimensions().push(anchored);
    return doc;
}

inline void save_document(const std::filesystem::path& path, Document& doc) {
    const MaterialLibrary materials = default_material_library();
    const Mesh mesh = doc.model_mesh();
    if (!save_native_model(path.string(), doc, materials, &mesh)) {
        throw std::runtime_error("fixture save");
    }
}

}  // namespace zelkor::test
