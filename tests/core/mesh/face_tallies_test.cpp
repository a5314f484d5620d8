// One-pass face counts and areas per layer and per material equal the one-key
// queries bit for bit, dead faces and keys out of range left out.
#include <gtest/gtest.h>

#include "core/mesh/face_filters.h"
#include "core/mesh/face_tallies.h"

namespace zelkor {
namespace {

TEST(FaceTallies, EqualTheOneKeyQueries) {
    Mesh mesh;
    // Triangles of areas that do not add exactly in float, on scattered keys.
    for (int i = 0; i < 200; ++i) {
        const float s = 0.1f + 0.013f * float(i);
        const std::uint32_t f = *mesh.add_triangle(mesh.add_vertex({float(i), 0, 0}),
                                                   mesh.add_vertex({float(i) + s, 0, 0}),
                                                   mesh.add_vertex({float(i), s * 1.7f, 0}));
        mesh.set_face_layer(f, (i * 7) % 11 - 1);  // -1 .. 9
        mesh.set_face_material(f, (i * 5) % 13);   // 0 .. 12
    }
    mesh.erase_face(17);
    mesh.erase_face(18);
    for (const std::uint64_t count : {0u, 1u, 6u, 10u, 12u}) {
        const FaceTally layers = tally_faces_by_layer(mesh, count);
        const FaceTally materials = tally_faces_by_material(mesh, count);
        ASSERT_EQ(layers.faces.size(), count);
        for (std::uint64_t k = 0; k < count; ++k) {
            const auto key = static_cast<std::int32_t>(k);
            EXPECT_EQ(layers.faces[k], mesh.count_faces_on_layer(key)) << k;
            EXPECT_EQ(layers.area[k], mesh.layer_area(key)) << k;
            EXPECT_EQ(materials.faces[k], count_faces_with_material(mesh.faces(), key)) << k;
            EXPECT_EQ(materials.area[k], mesh.material_area(key)) << k;
        }
    }
}

}  // namespace
}  // namespace zelkor
