// Area sums over a face list, a layer and a material.
#include <gtest/gtest.h>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "mesh_fixtures.h"
#include "query_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::four_triangles;

TEST(MeshAreaOfFaces, DistinctAliveListedFaces) {
    Mesh m = four_triangles();
    m.erase_face(3);
    struct Case {
        std::vector<std::uint32_t> ids;
        float area;
    };
    const Case cases[] = {
        {{}, 0.0f},
        {{2, 2, 3}, 1.5f},          // a repeat counts once, a dead face adds nothing
        {{1, 99, kNoId, 0}, 1.5f},  // unknown ids add nothing
        {{3}, 0.0f},
        {{0, 1, 2, 3}, 3.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(m.area_of_faces(c.ids), c.area) << c.ids.size();
}

TEST(MeshAreaOfFaces, ManyChunksGiveTheSameSumOnAnyThreadCount) {
    // More than two chunks of faces, every other one listed.
    Mesh m;
    const std::vector<std::uint32_t> faces = query_fixtures::add_quad_grid(m, 300, 250);
    std::vector<std::uint32_t> listed;
    double expected = 0.0;
    for (std::size_t i = 0; i < faces.size(); i += 2) {
        listed.push_back(faces[i]);
        expected += m.face_area(faces[i]);
    }
    const float wide = m.area_of_faces(listed);
    EXPECT_FLOAT_EQ(wide, static_cast<float>(expected));
    ParallelThreadLimit one(1);
    EXPECT_EQ(m.area_of_faces(listed), wide);
}

TEST(MeshLayerAndMaterialArea, SumTheAliveFacesThatMatch) {
    Mesh m = four_triangles();  // areas 0.5, 1, 1.5, 2
    m.set_face_layer(0, 2);
    m.set_face_layer(1, 2);
    m.set_face_layer(3, 2);
    m.set_face_material(1, 5);
    m.set_face_material(2, 5);
    m.erase_face(3);
    struct Case {
        std::int32_t id;
        float layer, material;
    };
    const Case cases[] = {{0, 1.5f, 0.5f}, {2, 1.5f, 0.0f}, {5, 0.0f, 2.5f}, {-1, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(m.layer_area(c.id), c.layer) << c.id;
        EXPECT_FLOAT_EQ(m.material_area(c.id), c.material) << c.id;
    }
}

}  // namespace
}  // namespace zelkor
