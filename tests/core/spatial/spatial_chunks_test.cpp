// Chunk builders: alive filtering, dependency blocks, unindexed edges, pickable seams, padded
// boxes, damaged rings (dead corner, missing first half-edge, ring that never closes),
// planes, plane deviation and the regular-polygon test.
#include <gtest/gtest.h>

#include <cmath>

#include "core/spatial/spatial_index.h"
#include "tests/core/spatial/spatial_fixtures.h"

namespace zelkor {
namespace {

using spatial_fixtures::add_ring_face;
using testing_fixtures::add_unit_square;

// Corners of a regular n-gon in the z = 0 plane, counter-clockwise from (radius, 0, 0). The first
// point isn't repeated at the end, so the closing side runs from the last point back to the first.
std::vector<Vec3> regular_ring(int n, float radius = 1.0f) {
    std::vector<Vec3> pts;
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831853f * float(k) / float(n);
        pts.push_back({radius * std::cos(a), radius * std::sin(a), 0.0f});
    }
    return pts;
}

TEST(SpatialChunks, VertexChunkKeepsAliveVertices) {
    Mesh m;
    for (int i = 0; i < 5; ++i) m.add_vertex({float(i), 0, 0});
    // Killing a middle id leaves a gap: the ids become 0, 2, 3, 4, so an item's position in the
    // chunk is no longer its vertex id.
    m.vertices().write(1).alive = 0;
    const auto c = build_vertex_chunk(m, 0, 77);
    EXPECT_EQ(c->block_hash, 77u);
    EXPECT_EQ(c->vertex_ids, (std::vector<std::uint32_t>{0, 2, 3, 4}));
    EXPECT_EQ(c->box.min.x, 0.0f);
    EXPECT_EQ(c->box.max.x, 4.0f);
    // With no vertex left alive the builder still returns a chunk, whose box must be the empty one
    // rather than a point at the origin.
    for (std::uint32_t v = 0; v < 5; ++v) m.vertices().write(v).alive = 0;
    const auto dead = build_vertex_chunk(m, 0, 1);
    EXPECT_TRUE(dead->vertex_ids.empty());
    EXPECT_TRUE(dead->box.is_empty());
}

TEST(SpatialChunks, EdgeChunkRules) {
    Mesh m;
    add_unit_square(m);  // edges 0..3
    // A seam stays in the index but isn't pickable: pickable runs parallel to edge_ids, so edge 1
    // gives the 0 between two 1s.
    m.set_edge_seam(1, 1);
    m.vertices().write(2).alive = 0;  // a dead end vertex does not matter
    // Edge 3 loses its twin: not indexed, but its half-edge block is still read.
    const std::uint32_t h3 = m.edges()[3].half_edge;
    m.half_edges().write(h3).twin = kNoId;
    const auto c = build_edge_chunk(m, 0, 5);
    EXPECT_EQ(c->edge_ids, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(c->pickable, (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_EQ(c->half_edge_blocks, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(c->vertex_blocks, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(c->first_endpoints[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(c->second_endpoints[0], (Vec3{1, 0, 0}));

    // The 0.001 padding goes on both sides of each axis, so even a segment of zero length gets a
    // box 0.002 wide.
    const Aabb cube = padded_segment_box({1, 1, 1}, {1, 1, 1});
    EXPECT_NEAR(cube.max.x - cube.min.x, 0.002f, 1e-6f);
    // The ends come in descending x, so the box has to order them itself: 0 - 0.001 and 2 + 0.001.
    const Aabb seg = padded_segment_box({2, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(seg.min.x, -0.001f);
    EXPECT_FLOAT_EQ(seg.max.x, 2.001f);
}

TEST(SpatialChunks, FaceChunkDamagedRings) {
    Mesh m;
    // The order in which the three add_vertex arguments run is unspecified, so ids 0 to 2 may land
    // on different corners. The test needs only that vertex 2 is one of them.
    const std::uint32_t tri =
        *m.add_triangle(m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}), m.add_vertex({0, 1, 0}));
    const std::uint32_t sq = add_unit_square(m, 1.0f);
    const std::uint32_t lost = add_unit_square(m, 2.0f);
    const std::uint32_t loop = add_unit_square(m, 3.0f);
    m.vertices().write(2).alive = 0;                // triangle with a dead corner
    m.faces().write(lost).first_half_edge = kNoId;  // no ring at all
    const std::uint32_t s = m.faces()[loop].first_half_edge;
    const std::uint32_t s2 = m.half_edges()[s].next;  // ring cycles without the start
    // The walk goes s, s2, third, s2, third and so on, so waiting for s to come round again would
    // never end.
    m.half_edges().write(m.half_edges()[s2].next).next = s2;
    const auto c = build_face_chunk(m, 0, 9);
    ASSERT_EQ(c->face_ids, (std::vector<std::uint32_t>{tri, sq, lost, loop}));
    // Face i owns the corners from offset i up to offset i + 1: three for the triangle, four for
    // the square, none for the two broken rings. The dead corner still counts and the triangle
    // keeps its box, but it loses its plane.
    EXPECT_EQ(c->ring_offsets, (std::vector<std::uint32_t>{0, 3, 7, 7, 7}));
    EXPECT_EQ(c->boxed_faces, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(c->unboxed_faces, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(c->has_plane, (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(c->regular, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(c->centroids[2], (Vec3{0, 0, 0}));
    EXPECT_EQ(c->centroids[1], (Vec3{0.5f, 0.5f, 1.0f}));
    // Box B takes in the centroids of the unboxed faces (the origin here).
    EXPECT_EQ(c->box_a.min.z, -0.001f);
    EXPECT_EQ(c->box_b.min.x, -0.001f);
    EXPECT_FLOAT_EQ(c->box_a.max.z, 1.001f);
}

TEST(SpatialChunks, PlaneDeviationAndStoredZeroNormal) {
    Mesh m;
    const std::uint32_t f = add_ring_face(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.1f}, {0, 1, 0}});
    const auto c = build_face_chunk(m, 0, 0);
    EXPECT_GT(c->plane_deviation, 0.01f);
    // Only the stored normal changes, not the corners. A face without a plane must add nothing to
    // the deviation, although its corners are as uneven as before.
    m.faces().write(f).normal = Vec3{};
    const auto flat = build_face_chunk(m, 0, 0);
    EXPECT_EQ(flat->has_plane[0], 0u);
    EXPECT_EQ(flat->plane_deviation, 0.0f);
}

TEST(SpatialChunks, RegularPolygonTest) {
    Vec3 centre;
    // A perfect square is refused, as five corners are the fewest accepted here. The temporary
    // ring lives until the full expression ends, so its data pointer is valid during the call.
    EXPECT_FALSE(is_regular_polygon(regular_ring(4).data(), 4, centre));
    EXPECT_TRUE(is_regular_polygon(regular_ring(5).data(), 5, centre));
    struct Case {
        float push;
        bool regular;
    };
    // One corner pushed out to radius 1.05 is refused and one at 1.02 passes, which brackets the
    // tolerance.
    for (const Case& c : {Case{0.05f, false}, Case{0.02f, true}}) {
        auto hex = regular_ring(6);
        hex[0] = hex[0] * (1.0f + c.push);
        EXPECT_EQ(is_regular_polygon(hex.data(), 6, centre), c.regular) << c.push;
    }
    // A star that turns back and forth.
    std::vector<Vec3> star;
    // Steps of 3 modulo 10 visit 0, 3, 6, 9, 2, 5, 8, 1, 4, 7, each corner once. All radii are
    // equal and each side spans 108 degrees, so equal radii and sides alone must not be enough to
    // pass.
    for (int k = 0; k < 10; ++k) {
        const float a = 6.2831853f * float((k * 3) % 10) / 10.0f;
        star.push_back({std::cos(a), std::sin(a), 0});
    }
    EXPECT_FALSE(is_regular_polygon(star.data(), 10, centre));
    Mesh m;
    add_ring_face(m, regular_ring(8));
    EXPECT_EQ(build_face_chunk(m, 0, 0)->regular[0], 1u);
}

TEST(SpatialChunks, SortUniqueIds) {
    std::vector<std::uint32_t> ids = {5, 1, 5, 3, 1};
    sort_unique_ids(ids);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3, 5}));
    // Three ids remain of five, and the spare capacity must be released too.
    EXPECT_EQ(ids.capacity(), 3u);
}

}  // namespace
}  // namespace zelkor
