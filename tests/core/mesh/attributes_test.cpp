// Element attributes and layer visibility: edge flags and the shown rule, face setters and
// which of them start a revision, corner UVs, layer bits and the face visibility rule.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_square;
using testing_fixtures::join_sides;

// Exercises the setters of Mesh together with its revision number, which most tests read before a
// call and compare afterwards. Edge flags, materials, extras and corner UVs leave the revision
// alone, while changes to visibility or to a single face's layer raise it. Dead or out-of-range
// elements are skipped without an error. A face shows only if its own flag and its layer both
// allow it, and a layer without a stored bit counts as visible unless it is -1.
TEST(AttributesTest, EdgeFlagsOnlyOnAliveEdges) {
    Mesh m;
    add_unit_square(m);
    const std::uint64_t rev = m.revision();
    // Only the low byte is kept, so 0x101 is stored as 1.
    m.set_edge_soft(0, 0x101);  // low byte stored
    m.set_edge_visible(1, 0);
    m.set_edge_seam(2, 1);
    // Kills the edge directly through the array. That does not raise the revision, so the
    // comparison below still speaks for the setters.
    m.edges().write(3).alive = 0;
    m.set_edge_soft(3, 1);
    m.set_edge_soft(99, 1);
    EXPECT_EQ(m.edges()[0].soft, 1);
    EXPECT_EQ(m.edges()[3].soft, 0);
    EXPECT_EQ(m.revision(), rev);
    EXPECT_TRUE(m.is_edge_shown(0));
    EXPECT_FALSE(m.is_edge_shown(1));  // hidden
    EXPECT_FALSE(m.is_edge_shown(2));  // visible but a seam
    EXPECT_FALSE(m.is_edge_shown(3));  // dead
    EXPECT_EQ(m.soft_edge_count(), 1u);
    // Returns how many edges it changed: only edge 0 was soft, so a second call finds none.
    EXPECT_EQ(m.harden_all_edges(), 1u);
    EXPECT_EQ(m.harden_all_edges(), 0u);
}

TEST(AttributesTest, SeamBetweenCountsEachEdgeOnce) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    m.add_triangle(v[0], v[1], v[2]);
    m.add_triangle(v[0], v[2], v[3]);
    // The diagonal belongs to both triangles, once in each direction, and becomes a single edge
    // here. That is why one seam is counted below and not two.
    join_sides(m, 2, 3);
    EXPECT_EQ(m.set_seam_between(v[2], v[0], 1), 1u);
    // The order of the two end points does not matter, and an edge that already has the value is
    // not counted again.
    EXPECT_EQ(m.set_seam_between(v[0], v[2], 1), 0u);
    EXPECT_EQ(m.edges()[2].seam, 1);
}

TEST(AttributesTest, MutableEdgesTouchesEdgeBitOnly) {
    Mesh m;
    // Cleared first, so that the bits seen below come from the one call.
    m.caches().dirty_bits = 0;
    const std::uint64_t rev = m.revision();
    m.mutable_edges();
    // Asking for write access counts as a change in itself; nothing is written through the result
    // here.
    EXPECT_GT(m.revision(), rev);
    EXPECT_EQ(m.dirty_bits(), kDirtyEdges);
}

TEST(AttributesTest, FaceSettersAndRevisions) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    const std::uint32_t dead = add_unit_square(m, 1);
    // The face is killed before the revision is read, so this step cannot blur the comparisons
    // that follow.
    m.faces().write(dead).alive = 0;
    std::uint64_t rev = m.revision();
    m.set_face_material(f, 7);
    m.set_face_extras(f, FaceExtras{2, 0, 1});
    m.set_face_material(dead, 7);
    EXPECT_EQ(m.faces()[f].material, 7);
    EXPECT_EQ(m.faces()[dead].material, 0);
    EXPECT_EQ(m.faces()[f].extras, (FaceExtras{2, 0, 1}));
    EXPECT_EQ(m.revision(), rev);
    // Refused without a trace: the face stays on layer 0 and no revision starts.
    m.set_face_layer(f, -1);
    EXPECT_EQ(m.faces()[f].layer, 0);
    EXPECT_EQ(m.revision(), rev);
    // Only -1 is refused; any other id is stored, and one with no bit shows.
    m.set_face_layer(f, -2);
    EXPECT_EQ(m.faces()[f].layer, -2);
    EXPECT_TRUE(m.is_face_visible(f));
    EXPECT_EQ(m.layer_bits().size(), 1u);
    m.set_face_layer(f, 40);
    EXPECT_GT(m.revision(), rev);
    // Storing layer 40 makes room for the bits 0 to 40, and the added ones start as visible.
    EXPECT_EQ(m.layer_bits().size(), 41u);
    EXPECT_TRUE(m.is_layer_visible(40));
    rev = m.revision();
    // The result says whether anything changed, so a dead face gives false and the revision stays.
    EXPECT_FALSE(m.set_face_visible(dead, 0));
    EXPECT_EQ(m.revision(), rev);
    EXPECT_TRUE(m.hide_face(f));
    EXPECT_GT(m.revision(), rev);
    EXPECT_FALSE(m.is_face_visible(f));
    EXPECT_EQ(m.soft_hidden_faces(), std::vector<std::uint32_t>{f});
    EXPECT_TRUE(m.show_face(f));
    EXPECT_TRUE(m.is_face_visible(f));
}

TEST(AttributesTest, LayerBitsAndVisibilityRules) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    EXPECT_TRUE(m.is_layer_visible(1000));
    // -1 is the one invalid id and is answered before any lookup in the bits.
    EXPECT_FALSE(m.is_layer_visible(-1));
    EXPECT_TRUE(m.is_layer_visible(-5));  // beyond the list when read unsigned
    m.set_face_layer(f, 7);
    const std::uint64_t rev = m.revision();
    m.set_layer_visible(7, false);
    EXPECT_GT(m.revision(), rev);
    // Bits 0 to 7 exist because the face was put on layer 7.
    EXPECT_EQ(m.layer_bits().size(), 8u);
    EXPECT_FALSE(m.is_face_visible(f));
    // Hiding a layer does not touch the flags of its faces, so showing it again brings back each
    // face as it was.
    EXPECT_EQ(m.faces()[f].visible, 1);
    m.set_layer_visible(-1, false);  // ignored
    EXPECT_EQ(m.layer_bits().size(), 8u);
    m.set_layer_visible(7, true);
    EXPECT_TRUE(m.is_face_visible(f));
    // A face on the invalid layer is never shown.
    EXPECT_EQ(m.set_material_layer(0, -1), 1u);
    // The bulk setter stores -1, although set_face_layer refuses it.
    EXPECT_EQ(m.faces()[f].layer, -1);
    EXPECT_FALSE(m.is_face_visible(f));
    EXPECT_EQ(m.count_faces_on_layer(-1), 1u);
}

TEST(AttributesTest, StrayLayerIdsNeverGrowTheLayerBits) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    const std::uint64_t bits = m.layer_bits().size();
    m.set_layer_visible(2000000000, false);
    m.set_layer_visible(-5, false);  // would read as four billion unsigned
    // One past the highest permitted bit, so the call must do nothing.
    m.grow_layer_bits(kMaxLayerBit + 1);
    EXPECT_EQ(m.layer_bits().size(), bits);
    // The request to hide this layer had no bit to be stored in, so it stays visible.
    EXPECT_TRUE(m.is_layer_visible(2000000000));

    m.set_face_layer(f, 2000000000);  // kept on the face, shown, no bits
    EXPECT_EQ(m.faces()[f].layer, 2000000000);
    EXPECT_TRUE(m.is_face_visible(f));
    EXPECT_EQ(m.layer_bits().size(), bits);
    m.set_face_layer(f, -7);  // kept as given (only -1 is refused), shown, no bits
    EXPECT_EQ(m.faces()[f].layer, -7);
    EXPECT_TRUE(m.is_face_visible(f));
    EXPECT_EQ(m.layer_bits().size(), bits);

    m.set_face_layer(f, kMaxLayerBit);  // the highest id that keeps a bit
    // The limit is inclusive. It is widened to 64 bits before 1 is added, which rules out a signed
    // overflow.
    EXPECT_EQ(m.layer_bits().size(), std::uint64_t(kMaxLayerBit) + 1);
}

TEST(AttributesTest, BulkVisibilityAndMaterialLayerCounts) {
    Mesh m;
    for (int i = 0; i < 5; ++i) add_unit_square(m, float(i));
    m.set_face_layer(0, 2);
    m.set_face_layer(1, 2);
    m.set_face_layer(2, 2);
    m.set_face_material(1, 4);
    EXPECT_EQ(m.set_faces_visible_by_layer(2, 0), 3u);
    // The faces are already hidden, and only real changes are counted.
    EXPECT_EQ(m.set_faces_visible_by_layer(2, 0), 0u);
    // Face 1 is the only one with material 4, and it was hidden through its layer just before, so
    // showing it is one change.
    EXPECT_EQ(m.set_faces_visible_by_material(4, 1), 1u);
    EXPECT_EQ(m.set_faces_visible_by_material(4, 1), 0u);
    // Painting a layer counts faces that already had the material; no revision.
    const std::uint64_t rev = m.revision();
    EXPECT_EQ(m.set_layer_material(2, 4), 3u);
    EXPECT_EQ(m.set_layer_material(2, 4), 3u);
    // All three faces have material 4 by now, from the painting above; before it only face 1 would
    // have moved. Unlike set_face_layer, this call raises no revision.
    EXPECT_EQ(m.set_material_layer(4, 6), 3u);
    EXPECT_EQ(m.revision(), rev);
    EXPECT_EQ(m.count_faces_on_layer(6), 3u);
    EXPECT_EQ(m.layer_bits().size(), 7u);
}

TEST(AttributesTest, CornerUvStorage) {
    Mesh m;
    add_unit_square(m);
    const std::uint32_t f = add_unit_square(m, 1);
    // A lone square has four inner and four outer half-edges, so the second one starts at 8 and
    // its outer ones at 12.
    const std::uint32_t h = m.faces()[f].first_half_edge;  // 8
    const std::uint64_t rev = m.revision();
    EXPECT_TRUE(m.set_corner_uv(h, 0.25f, 0.75f));
    // The UV array grows just far enough to hold index 8. The slots before it exist but are marked
    // as not valid.
    EXPECT_EQ(m.corner_uvs().size(), h + 1u);
    EXPECT_EQ(m.valid_uv_count(), 1u);
    EXPECT_EQ(m.corner_uvs()[3].valid, 0);
    EXPECT_TRUE(m.set_corner_uv(h, 0.5f, 0.5f));
    // Overwriting a valid corner must not count it twice.
    EXPECT_EQ(m.valid_uv_count(), 1u);
    EXPECT_EQ(m.revision(), rev);
    float u = 0, v = 0;
    EXPECT_TRUE(m.get_corner_uv(h, u, v));
    EXPECT_EQ(u, 0.5f);
    u = 9;
    EXPECT_FALSE(m.get_corner_uv(1000, u, v));
    // A failed read leaves the caller's variables as they were.
    EXPECT_EQ(u, 9.0f);
    // An outer half-edge has no face; an erased face's corners are refused.
    EXPECT_FALSE(m.set_corner_uv(h + 4, 0, 0));
    m.faces().write(f).alive = 0;
    // This corner belonged to the face, so the refusal is due to the face being dead and not to
    // the index.
    EXPECT_FALSE(m.set_corner_uv(h + 1, 0, 0));
    EXPECT_FALSE(m.set_corner_uv(5000, 0, 0));
}

TEST(AttributesTest, SetFaceUvsNeedsOnePairPerCorner) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    // Three pairs for four corners are refused before any is stored, so the UV array stays empty.
    EXPECT_FALSE(m.set_face_uvs(f, {{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_TRUE(m.corner_uvs().empty());
    // The face is looked up as well: an empty list for a face that does not exist is still false.
    EXPECT_FALSE(m.set_face_uvs(99, {}));
    EXPECT_TRUE(m.set_face_uvs(f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(m.valid_uv_count(), 4u);
}

}  // namespace
}  // namespace zelkor
