// Face records, the whole-face-set rebuild, face replacement and the seam cache: what a face
// keeps through a rebuild (attributes, extras, corner UVs, soft, seam and hidden sides), how
// replacement links and retires, and one vertex per place on an edge.
#include "core/mesh/face_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

std::uint32_t record_edge_between(const Mesh& m, std::uint32_t u, std::uint32_t v) {
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (m.edge_endpoints(static_cast<std::uint32_t>(e), a, b) && edge_key(a, b) == edge_key(u, v)) {
            return static_cast<std::uint32_t>(e);
        }
    }
    return kNoId;
}

Mesh linked_cube() {
    Mesh m;
    add_unit_cube(m);
    m.link_shared_edges();
    return m;
}

TEST(DedupeRing, DropsNeighbourRepeatsAndTheClosingRepeat) {
    struct Case {
        std::vector<std::uint32_t> in, out;
    };
    const Case cases[] = {
        {{4, 4, 7, 9, 9, 4}, {4, 7, 9}},
        {{5}, {5}},
        {{}, {}},
        {{3, 3}, {3}},
        {{1, 2, 1, 2}, {1, 2, 1, 2}},  // repeats apart from neighbours stay
        {{6, 6, 6, 6}, {6}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> r = c.in;
        dedupe_ring(r);
        EXPECT_EQ(r, c.out);
    }
}

TEST(FaceRecords, OnePerAliveFaceWithItsAttributes) {
    Mesh m = linked_cube();
    m.erase_face(1);
    m.set_face_material(2, 5);
    m.set_face_layer(2, 3);
    FaceExtras extras;
    extras.back_material = 9;
    extras.receives_shadows = 0;
    m.set_face_extras(2, extras);
    m.hide_face(3);
    ASSERT_TRUE(m.set_face_uvs(4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    const std::vector<FaceRecord> recs = m.face_records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].ring, m.face_vertices(0));
    EXPECT_EQ(recs[0].edges, m.face_edges(0));
    EXPECT_EQ(recs[1].ring, m.face_vertices(2));  // face 1 is dead
    EXPECT_EQ(recs[1].material, 5);
    EXPECT_EQ(recs[1].layer, 3);
    EXPECT_EQ(recs[1].extras, extras);
    EXPECT_EQ(recs[2].visible, 0);
    ASSERT_EQ(recs[3].uvs.size(), 4u);
    EXPECT_EQ(recs[3].uvs[2].vertex, recs[3].ring[2]);
    EXPECT_EQ(recs[3].uvs[2].uv.u, 1.0f);
    EXPECT_TRUE(recs[0].uvs.empty());
}

TEST(RebuildFaces, RoundTripKeepsRingsFlagsExtrasAndUvs) {
    Mesh m = linked_cube();
    const std::uint32_t soft = record_edge_between(m, 0, 1);
    const std::uint32_t seam = record_edge_between(m, 2, 3);
    const std::uint32_t hidden = record_edge_between(m, 4, 5);
    m.set_edge_soft(soft, 1);
    m.set_edge_seam(seam, 1);
    m.set_edge_visible(hidden, 0);
    m.erase_face(0);
    FaceExtras extras;
    extras.back_material = 2;
    extras.casts_shadows = 0;
    m.set_face_extras(3, extras);
    m.set_face_material(3, 8);
    m.faces().write(4).layer = kInvalidLayer;
    m.hide_face(5);
    ASSERT_TRUE(m.set_face_uvs(2, {{0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // A loose edge that bounds no face.
    const std::uint32_t loose_a = m.add_vertex({5, 5, 5}), loose_b = m.add_vertex({6, 5, 5});
    m.add_triangle(loose_a, loose_b, m.add_vertex({5, 6, 5}));
    m.erase_face(6);
    const std::uint64_t vertices = m.vertices().size();

    const std::vector<FaceRecord> recs = m.face_records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(m.rebuild_faces(recs), 5u);
    EXPECT_EQ(m.vertices().size(), vertices);
    ASSERT_EQ(m.faces().size(), 5u);
    for (std::uint32_t f = 0; f < 5; ++f) EXPECT_EQ(m.face_vertices(f), recs[f].ring);
    EXPECT_EQ(m.faces()[2].material, 8);
    EXPECT_EQ(m.faces()[2].extras, extras);
    EXPECT_EQ(m.faces()[3].layer, kInvalidLayer);
    EXPECT_EQ(m.faces()[4].visible, 0);
    std::vector<Uv> uvs;
    ASSERT_TRUE(m.face_corner_uvs(1, uvs));
    EXPECT_EQ(uvs[0].u, 0.5f);
    EXPECT_EQ(m.valid_uv_count(), 4u);
    // Soft, seam and hidden by end pair; every other edge visible and plain.
    EXPECT_EQ(m.edges()[record_edge_between(m, 0, 1)].soft, 1);
    EXPECT_EQ(m.edges()[record_edge_between(m, 2, 3)].seam, 1);
    EXPECT_EQ(m.edges()[record_edge_between(m, 4, 5)].visible, 0);
    EXPECT_EQ(m.soft_edge_count(), 1u);
    std::uint64_t hidden_count = 0;
    for (const Edge& e : m.edges()) hidden_count += (e.alive && !e.visible) ? 1 : 0;
    EXPECT_EQ(hidden_count, 1u);
    // The loose triangle's edges are gone; the open box has the bottom's four naked sides.
    EXPECT_EQ(record_edge_between(m, loose_a, loose_b), kNoId);
    EXPECT_EQ(m.count_naked_edges(), 4u);
}

TEST(RebuildFaces, ChangedRingsLoseTheirUvsAndStaleUvsGo) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    ASSERT_TRUE(m.set_face_uvs(f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    std::vector<FaceRecord> recs = m.face_records();
    ASSERT_EQ(recs.size(), 1u);
    // The same corners from another start: the UVs do not belong to this ring any more.
    std::rotate(recs[0].ring.begin(), recs[0].ring.begin() + 1, recs[0].ring.end());
    FaceRecord extra;  // a new record that no face produced
    extra.ring = recs[0].ring;
    std::reverse(extra.ring.begin(), extra.ring.end());
    recs.push_back(extra);
    EXPECT_EQ(m.rebuild_faces(recs), 2u);
    std::vector<Uv> uvs;
    EXPECT_FALSE(m.face_corner_uvs(0, uvs));
    EXPECT_FALSE(m.face_corner_uvs(1, uvs));
    EXPECT_EQ(m.valid_uv_count(), 0u);
    for (const CornerUv& c : m.corner_uvs()) EXPECT_EQ(c.valid, 0);
    EXPECT_EQ(m.faces()[1].extras, FaceExtras{});
}

TEST(RebuildFaces, UnbuildableRecordsAreSkippedAndNotCounted) {
    Mesh m;
    add_unit_square(m);
    const std::uint32_t v = static_cast<std::uint32_t>(m.vertices().size());
    std::vector<FaceRecord> recs = m.face_records();
    FaceRecord two, repeats, missing, bad_layer;
    two.ring = {0, 1};
    repeats.ring = {0, 1, 1, 2};
    missing.ring = {0, 1, v + 5};
    bad_layer.ring = {0, 2, 3};
    bad_layer.layer = -7;
    recs.insert(recs.begin(), two);
    recs.push_back(repeats);
    recs.push_back(missing);
    recs.push_back(bad_layer);
    EXPECT_EQ(m.rebuild_faces(recs), 2u);
    EXPECT_EQ(m.face_vertices(0), recs[1].ring);
    EXPECT_EQ(m.face_vertices(1), (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_EQ(m.faces()[1].layer, 0);
    EXPECT_EQ(m.rebuild_faces({}), 0u);
    EXPECT_EQ(m.count_alive_faces(), 0u);
}

TEST(ReplaceFaces, HalvesOfABoxFaceAreLinkedAndKeepTheSideFlags) {
    Mesh m = linked_cube();
    // Face 0 is the bottom (0, 2, 3, 1). Its side 0-1 is soft and 1-3 hidden.
    m.set_edge_soft(record_edge_between(m, 0, 1), 1);
    m.set_edge_visible(record_edge_between(m, 1, 3), 0);
    FaceExtras extras;
    extras.back_material = 3;
    m.set_face_extras(0, extras);
    m.set_face_material(0, 4);
    const std::uint32_t a = m.add_vertex({0.5f, 0, 0});   // on side 0-1
    const std::uint32_t b = m.add_vertex({0.5f, 1, 0});   // on side 2-3
    // The front wall (0, 1, 5, 4) and back wall (2, 6, 7, 3) get the new vertices too.
    FaceRecord h1, h2, front, back;
    h1.ring = {0, 2, b, a};
    h2.ring = {a, b, 3, 1};
    h1.material = h2.material = 4;
    front.ring = {0, a, 1, 5, 4};
    back.ring = {2, 6, 7, 3, b};
    const std::vector<std::uint32_t> sources = {0, 0, 2, 3};
    const std::vector<std::uint32_t> made =
        m.replace_faces({0, 2, 3}, {h1, h2, front, back}, &sources);
    ASSERT_EQ(made.size(), 4u);
    for (std::uint32_t f : made) ASSERT_NE(f, kNoId);
    EXPECT_FALSE(m.faces()[0].alive);
    EXPECT_EQ(m.count_naked_edges(), 0u);
    EXPECT_EQ(m.faces()[made[0]].extras, extras);
    EXPECT_EQ(m.faces()[made[1]].material, 4);
    // The soft side 0-1 became 0-a and a-1: no face has the pair 0-1 any more, so nothing to
    // carry there; the hidden side 1-3 survives on the second half.
    const std::uint32_t side = record_edge_between(m, 1, 3);
    ASSERT_NE(side, kNoId);
    EXPECT_EQ(m.edges()[side].visible, 0);
    // Every alive half-edge sits on an alive edge; the retired sides of the old faces are dead.
    for (std::uint64_t h = 0; h < m.half_edges().size(); ++h) {
        const HalfEdge& he = m.half_edges()[h];
        if (!he.alive) continue;
        EXPECT_TRUE(m.edges()[he.edge].alive) << "half-edge " << h;
    }
    // The cube's 12, one more on each cut side, and the cut a-b.
    EXPECT_EQ(m.count_alive_edges(), 12u + 3u);
}

TEST(ReplaceFaces, RecordsThatMakeNoFaceLeaveNoIdButOldFacesGo) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    FaceRecord two;
    two.ring = {0, 1};
    const std::vector<std::uint32_t> made = m.replace_faces({f, 77}, {two});
    EXPECT_EQ(made, (std::vector<std::uint32_t>{kNoId}));
    EXPECT_FALSE(m.faces()[f].alive);
    // Nothing uses the square's sides any more: they are retired.
    EXPECT_EQ(m.count_alive_edges(), 0u);
}

TEST(SeamCache, OneVertexPerPlaceFromEitherEnd) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({4, 0, 0});
    SeamCache cache(m);
    const std::uint32_t v = cache.vertex_at(7, a, b, 0.25f);
    ASSERT_NE(v, kNoId);
    EXPECT_EQ(m.vertices()[v].position().x, 1.0f);
    EXPECT_EQ(cache.vertex_at(7, b, a, 0.75f), v);
    EXPECT_EQ(cache.created(), 1u);
    EXPECT_EQ(cache.reused(), 1u);
    // One quantum away still finds it; two do not; another edge never does.
    const float step = 1.0f / static_cast<float>(SeamCache::kSteps);
    EXPECT_EQ(cache.find(7, a, b, 0.25f + step), v);
    EXPECT_EQ(cache.find(7, a, b, 0.25f - 2 * step), kNoId);
    EXPECT_EQ(cache.find(8, a, b, 0.25f), kNoId);
    // Parameters clamp to the ends.
    const std::uint32_t end = cache.vertex_at(7, a, b, 1.5f);
    EXPECT_EQ(cache.find(7, a, b, 1.0f), end);
}

TEST(SeamCache, PlaneAndBadInput) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0.1f}), b = m.add_vertex({1, 1, 0.7f});
    SeamCache cache(m);
    const Plane plane{{0, 0, 0.3f}, {0, 0, 1}};
    const std::uint32_t v = cache.vertex_at(0, a, b, 1.0f / 3.0f, &plane);
    ASSERT_NE(v, kNoId);
    EXPECT_EQ(m.vertices()[v].position().z, 0.3f);
    EXPECT_EQ(cache.vertex_at(1, a, 99, 0.5f), kNoId);
    EXPECT_EQ(cache.created(), 2u);
    EXPECT_EQ(cache.vertex_at(1, a, b, std::nanf("")), kNoId);
    EXPECT_EQ(cache.find(1, a, b, INFINITY), kNoId);
    EXPECT_EQ(SeamCache::quantise(3, 9, 0.5f), SeamCache::kSteps / 2);
    EXPECT_EQ(SeamCache::quantise(9, 3, 0.25f), SeamCache::kSteps / 4 * 3);
}

}  // namespace
}  // namespace zelkor
