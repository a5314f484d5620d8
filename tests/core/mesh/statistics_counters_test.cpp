// Counters of the model statistics: shown faces, used and unused materials.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::four_triangles;

TEST(StatisticsCounters, ShownFacesFollowLayerBitsAndFlags) {
    Mesh m = four_triangles();
    // The layer setter refuses the no-layer id and grows the bits, so the
    // records are written directly: a file or an import can hold both.
    m.faces().write(0).layer = kInvalidLayer;  // no layer: not shown
    m.set_face_layer(1, 1);
    m.set_layer_visible(1, false);  // layer switched off: not shown
    m.faces().write(2).layer = 40;  // past the layer bits: shown
    const std::uint64_t bits_before = m.layer_bits().size();
    EXPECT_EQ(m.count_shown_faces(), 2u);  // faces 2 and 3
    EXPECT_EQ(m.count_shown_faces(), m.visible_faces().size());
    EXPECT_EQ(m.layer_bits().size(), bits_before);
    m.hide_face(3);
    EXPECT_EQ(m.count_shown_faces(), 1u);
    m.erase_face(2);
    EXPECT_EQ(m.count_shown_faces(), 0u);
}

TEST(StatisticsCounters, UsedAndUnusedMaterials) {
    Mesh m = four_triangles();
    m.set_face_material(0, 0);
    m.set_face_material(1, 0);
    m.set_face_material(2, 3);
    m.set_face_material(3, 7);
    m.erase_face(3);  // dead faces count nowhere
    struct Case {
        std::uint64_t library;
        std::uint64_t unused;
    };
    for (const Case c : {Case{0, 0}, Case{2, 1}, Case{4, 2}, Case{8, 6}}) {
        EXPECT_EQ(m.count_unused_materials(c.library), c.unused) << c.library;
    }
    EXPECT_EQ(m.count_used_materials(), 2u);  // ids 0 and 3, though 3 may lie past a library
    EXPECT_EQ(Mesh().count_used_materials(), 0u);
    EXPECT_EQ(Mesh().count_unused_materials(3), 3u);
}

}  // namespace
}  // namespace zelkor
