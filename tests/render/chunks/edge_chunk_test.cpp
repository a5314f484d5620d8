#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <unordered_set>

#include "core/document/material.h"
#include "core/foundation/parallel.h"

#include "chunk_fixtures.h"
#include "render/chunks/chunk_marks.h"
#include "render/chunks/edge_chunk_builder.h"

namespace zelkor::gpu {
namespace {

using testing::edge_between;
using testing::quad_grid;

ChunkBlock edges_of(const Mesh& m, const MeshBuildOptions& options,
                    const CoincidentEdges& table = {}) {
    ChunkBlock block;
    build_chunk_edges(m, options, 0, static_cast<std::uint32_t>(m.edges().size()), block, table);
    return block;
}

std::size_t segments(const ChunkBlock& b) {
    return b.edge_positions.size() / 2;
}

TEST(GpuRecords, AdjacencyAndEntryLayouts) {
    EXPECT_EQ(sizeof(EdgeAdjacency), 20u);
    EXPECT_EQ(sizeof(GpuVertex), 32u);
    EXPECT_EQ(offsetof(GpuVertex, r), 24u);
    EXPECT_EQ(offsetof(GpuVertex, roughness), 28u);
    EXPECT_EQ(offsetof(EdgeAdjacency, normal_a), 12u);
    EXPECT_EQ(offsetof(EdgeAdjacency, normal_b), 16u);
}

TEST(EdgeChunk, SoftSeamHiddenAndInvisibleEdges) {
    Mesh m = quad_grid(2, 1);  // 7 edges, the middle one shared
    const std::uint32_t middle = edge_between(m, 1, 4);
    ASSERT_NE(middle, kNoId);
    MeshBuildOptions options;
    EXPECT_EQ(segments(edges_of(m, options)), 7u);

    m.set_edge_soft(middle, 1);
    EXPECT_EQ(segments(edges_of(m, options)), 6u);
    m.set_edge_soft(middle, 0);
    m.set_edge_seam(middle, 1);
    EXPECT_EQ(segments(edges_of(m, options)), 6u);
    m.set_edge_seam(middle, 0);

    // Between a shown and a hidden face: drawn, and not listed again as hidden.
    m.hide_face(1);
    options.show_hidden = true;
    ChunkBlock b = edges_of(m, options);
    EXPECT_EQ(segments(b), 4u);  // the middle edge and the three of face 0
    EXPECT_EQ(b.ghost_lines.size(), 2u * 3u);  // the outer edges of the hidden face
    m.show_face(1);

    // An invisible edge between two shown faces goes to the hidden list only.
    m.set_edge_visible(middle, 0);
    options.show_hidden = false;
    b = edges_of(m, options);
    EXPECT_EQ(segments(b), 6u);
    EXPECT_TRUE(b.ghost_lines.empty());
    options.show_hidden = true;
    b = edges_of(m, options);
    EXPECT_EQ(segments(b), 6u);
    EXPECT_EQ(b.ghost_lines.size(), 2u);
}

// Edges left with no face on either side (what erasing faces leaves) are loose linework and
// are drawn like any edge; an edge whose faces exist but are not shown is not.
TEST(EdgeChunk, FacelessEdgesAreDrawnAndEdgesOfUnshownFacesAreNot) {
    Mesh m = quad_grid(2, 1);
    const std::uint32_t middle = edge_between(m, 1, 4);
    ASSERT_NE(middle, kNoId);

    // Face 1 on a hidden layer: its three outer edges go, the shared one stays.
    m.set_face_layer(1, 3);
    m.set_layer_visible(3, false);
    EXPECT_EQ(segments(edges_of(m, MeshBuildOptions{})), 4u);
    // Face 0 hidden as well: nothing is shown, and no edge counts as faceless.
    m.hide_face(0);
    EXPECT_EQ(segments(edges_of(m, MeshBuildOptions{})), 0u);
    m.show_face(0);

    // Face 0 erased: its three outer edges keep no face and are drawn; the middle one borders
    // the face on the hidden layer and is not.
    m.erase_face(0);
    ChunkBlock b = edges_of(m, MeshBuildOptions{});
    EXPECT_EQ(segments(b), 3u);
    for (std::size_t i = 0; i < b.edge_positions.size(); ++i)
        EXPECT_LE(b.edge_positions[i].x, 1.0f);

    // Both faces gone: all seven are loose and drawn, with adjacency records that carry no
    // side (drawn as profiles); a loose edge made invisible is only a hidden edge.
    m.erase_face(1);
    MeshBuildOptions adjacency;
    adjacency.edge_adjacency = true;
    b = edges_of(m, adjacency);
    EXPECT_EQ(segments(b), 7u);
    ASSERT_EQ(b.edge_adjacency.size(), b.edge_positions.size());
    EXPECT_EQ(b.edge_adjacency[0].normal_a[3], 0);
    EXPECT_EQ(b.edge_adjacency[0].normal_a[2], 0);
    m.set_edge_visible(middle, 0);
    MeshBuildOptions hidden;
    hidden.show_hidden = true;
    b = edges_of(m, hidden);
    EXPECT_EQ(segments(b), 6u);
    EXPECT_EQ(b.ghost_lines.size(), 2u);
    // Soft and seam loose edges stay undrawn.
    m.set_edge_visible(middle, 1);
    m.set_edge_soft(middle, 1);
    EXPECT_EQ(segments(edges_of(m, MeshBuildOptions{})), 6u);
}

TEST(EdgeChunk, AdjacencyNormalsAndCoincidentSides) {
    Mesh m;
    // Two unwelded faces that meet along x = 1: a floor and a wall.
    const std::uint32_t a[] = {m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}),
                               m.add_vertex({1, 1, 0}), m.add_vertex({0, 1, 0})};
    const std::uint32_t b[] = {m.add_vertex({1, 0, 0}), m.add_vertex({1, 0, 1}),
                               m.add_vertex({1, 1, 1}), m.add_vertex({1, 1, 0})};
    ASSERT_TRUE(m.add_quad(a[0], a[1], a[2], a[3]));
    ASSERT_TRUE(m.add_quad(b[0], b[3], b[2], b[1]));  // faces +x
    m.link_shared_edges();
    MeshBuildOptions options;
    options.edge_adjacency = true;
    ChunkBlock plain = edges_of(m, options);
    ASSERT_EQ(plain.edge_adjacency.size(), plain.edge_positions.size());
    // Without the table every edge has one side; the floor's normal packs to (0, 0, 127).
    const std::uint32_t floor_edge = edge_between(m, a[1], a[2]);
    const std::uint32_t wall_edge = edge_between(m, b[3], b[0]);
    ASSERT_NE(floor_edge, kNoId);
    ASSERT_NE(wall_edge, kNoId);
    const EdgeAdjacency& first = plain.edge_adjacency[0];
    EXPECT_EQ(first.normal_a[2], 127);
    EXPECT_EQ(first.normal_a[3], 0);
    EXPECT_EQ(first.normal_b[0], 0);
    EXPECT_EQ(plain.edge_adjacency[0], plain.edge_adjacency[1]);

    // The table, filled from the key records, lends each side of the shared segment to the
    // other edge.
    PositionKeyTable keys;
    std::vector<AdjacencyEntry> entries;
    for (const std::uint32_t e : {floor_edge, wall_edge}) {
        const EdgeKeyRecord r = build_edge_key_record(m, options, e);
        ASSERT_EQ(r.side_count, 1);
        const std::uint64_t slot = keys.insert(r.segment_hash);
        AdjacencyEntry entry = r.sides[0];
        entry.next = keys.heads[slot] < 0 ? 0xFFFFFFFFu : std::uint32_t(keys.heads[slot]);
        entries.push_back(entry);
        keys.heads[slot] = static_cast<std::int32_t>(entries.size() - 1);
    }
    ChunkBlock joined = edges_of(m, options, {&keys, &entries});
    int both = 0;
    for (std::size_t i = 0; i < joined.edge_positions.size(); i += 2) {
        const EdgeAdjacency& r = joined.edge_adjacency[i];
        if (r.normal_a[3] != 127) continue;
        ++both;
        const bool floor_first = r.normal_a[2] == 127;
        const std::int8_t* other = floor_first ? r.normal_b : r.normal_a;
        EXPECT_EQ(other[0], 127);  // the wall's normal
        EXPECT_EQ(r.normal_b[3], 0);
    }
    EXPECT_EQ(both, 2);
}

TEST(EdgeKeyRecord, SoftKeysSidesAndSegmentHash) {
    Mesh m = quad_grid(2, 1);
    const std::uint32_t middle = edge_between(m, 1, 4);
    MeshBuildOptions options;
    EdgeKeyRecord r = build_edge_key_record(m, options, middle);
    EXPECT_EQ(r.soft_key, 0u);
    EXPECT_EQ(r.side_count, 0);
    EXPECT_EQ(r.segment_hash, 0u);
    m.set_edge_soft(middle, 1);
    r = build_edge_key_record(m, options, middle);
    EXPECT_EQ(r.soft_key, (std::uint64_t(1) << 32) | 4u);
    options.edge_adjacency = true;
    m.set_edge_soft(middle, 0);
    r = build_edge_key_record(m, options, middle);
    ASSERT_EQ(r.side_count, 2);
    EXPECT_EQ(r.sides[0].side, 1);
    EXPECT_EQ(r.sides[1].side, 2);
    EXPECT_EQ(r.sides[0].normal[2], 127);
    EXPECT_EQ(r.segment_hash, segment_position_key({1, 0, 0}, {1, 1, 0}));
    // An unknown edge gives an empty record.
    EXPECT_EQ(build_edge_key_record(m, options, 999).vertex_a, kNoId);

    // Only touched 64-edge groups are revisited unless the chunk is rebuilt whole.
    Mesh big = quad_grid(40, 40);
    std::vector<std::uint8_t> touched(block_count_for(big.edges().size()), 0);
    touched[3] = 1;
    std::vector<EdgeKeyRecord> records;
    build_edge_chunk_keys(big, options, 0, touched, false, records);
    ASSERT_EQ(records.size(), 64u);
    EXPECT_EQ(records.front().edge, 192u);
    build_edge_chunk_keys(big, options, 1, touched, true, records);
    EXPECT_EQ(records.size(), std::min<std::size_t>(big.edges().size(), 4096) - 2048);
    EXPECT_EQ(records.back().edge, records.size() + 2048 - 1);
}

TEST(ChunkJobs, FaceAndEdgeJobsWriteOnlyTheirChunk) {
    Mesh m = quad_grid(40, 30);  // 1200 faces
    MeshBuildOptions options;
    std::vector<ChunkBlock> faces(2);
    std::vector<std::vector<std::int32_t>> used(2);
    std::vector<ChunkBlock> edges(2);
    ChunkJobContext context;
    context.mesh = &m;
    context.options = &options;
    context.face_chunks = &faces;
    context.used_materials = &used;
    context.edge_chunks = &edges;
    run_chunk_job(context, {false, 1});
    EXPECT_TRUE(faces[0].vertices.empty());
    EXPECT_EQ(faces[1].face_ranges.size(), 1200u - 1024u);
    ChunkBlock direct;
    build_chunk_edges(m, options, 2048, 4096, direct, {});
    ASSERT_FALSE(direct.edge_positions.empty());
    run_chunk_job(context, {true, 1});
    EXPECT_TRUE(edges[0].edge_positions.empty());
    EXPECT_EQ(edges[1].edge_positions, direct.edge_positions);
    run_chunk_job(context, {true, 5});  // no such chunk: nothing
    run_chunk_job(context, {true, 1});  // a rerun replaces, never appends
    EXPECT_EQ(edges[1].edge_positions, direct.edge_positions);
}

}  // namespace
}  // namespace zelkor::gpu

namespace zelkor::gpu {
namespace {

// A million triangles with soft edges, hidden faces and back materials build the same bytes
// on one thread and on sixteen.
TEST(ChunkJobs, MillionTrianglesIdenticalOnAnyThreadCount) {
    Mesh m;
    const std::uint32_t cols = 1000;
    const std::uint32_t rows = 500;
    for (std::uint32_t r = 0; r <= rows; ++r) {
        for (std::uint32_t c = 0; c <= cols; ++c) {
            m.add_vertex({float(c), float(r), 0.05f * float((c * 7 + r * 3) % 5)});
        }
    }
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::uint32_t a = r * (cols + 1) + c;
            ids.insert(ids.end(), {a, a + 1, a + cols + 2, a, a + cols + 2, a + cols + 1});
            offsets.push_back(static_cast<std::uint32_t>(offsets.back() + 3));
            offsets.push_back(static_cast<std::uint32_t>(offsets.back() + 3));
        }
    }
    std::vector<std::uint32_t> made;
    ASSERT_TRUE(m.add_faces_from_rings(ids, offsets, made));
    m.link_shared_edges();
    for (std::uint32_t e = 0; e < m.edges().size(); e += 5) m.set_edge_soft(e, 1);
    for (std::uint32_t f = 0; f < m.faces().size(); f += 11) m.hide_face(f);
    FaceExtras back;
    back.back_material = 1;
    for (std::uint32_t f = 3; f < m.faces().size(); f += 13) m.set_face_extras(f, back);
    std::vector<Material> mats(2);
    MeshBuildOptions options;
    options.materials = &mats;
    options.show_hidden = true;
    options.edge_adjacency = true;

    SoftKeySet keys;
    std::unordered_set<std::uint32_t> soft_vertices;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        if (m.edges()[e].alive && m.edges()[e].soft && m.edge_endpoints(e, a, b)) {
            ++keys[soft_edge_key(a, b)];
            soft_vertices.insert(a);
            soft_vertices.insert(b);
        }
    }
    VertexCornerMap corners;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (face_ring_vertices(m, f, ring)) collect_vertex_corners(f, ring, soft_vertices, corners);
    }
    const SmoothingContext smoothing{&m, &keys, &corners};
    const std::uint64_t face_chunks = (m.faces().size() + kFacesPerChunk - 1) / kFacesPerChunk;
    const std::uint64_t edge_chunks = (m.edges().size() + kEdgesPerChunk - 1) / kEdgesPerChunk;
    auto build_all = [&](std::size_t threads) {
        ParallelThreadLimit limit(threads);
        std::vector<ChunkBlock> faces(face_chunks);
        std::vector<std::vector<std::int32_t>> used(face_chunks);
        std::vector<ChunkBlock> edges(edge_chunks);
        ChunkJobContext context;
        context.mesh = &m;
        context.options = &options;
        context.smoothing = &smoothing;
        context.face_chunks = &faces;
        context.used_materials = &used;
        context.edge_chunks = &edges;
        parallel_chunks(face_chunks + edge_chunks, 1,
                        [&](std::uint64_t j, std::uint64_t, std::uint64_t) {
                            const bool edge_job = j >= face_chunks;
                            run_chunk_job(context, {edge_job, static_cast<std::uint32_t>(
                                                                  edge_job ? j - face_chunks : j)});
                        });
        return std::make_tuple(std::move(faces), std::move(used), std::move(edges));
    };
    const auto one = build_all(1);
    const auto many = build_all(16);
    const auto& f1 = std::get<0>(one);
    const auto& f16 = std::get<0>(many);
    std::uint64_t vertices = 0;
    for (std::size_t k = 0; k < face_chunks; ++k) {
        ASSERT_EQ(f1[k].vertices.size(), f16[k].vertices.size());
        ASSERT_EQ(std::memcmp(f1[k].vertices.data(), f16[k].vertices.data(),
                              f1[k].vertices.size() * sizeof(GpuVertex)),
                  0);
        ASSERT_EQ(f1[k].face_ranges, f16[k].face_ranges);
        vertices += f1[k].vertices.size();
    }
    EXPECT_EQ(std::get<1>(one), std::get<1>(many));
    const auto& e1 = std::get<2>(one);
    const auto& e16 = std::get<2>(many);
    for (std::size_t k = 0; k < edge_chunks; ++k) {
        ASSERT_EQ(e1[k].edge_positions, e16[k].edge_positions);
        ASSERT_EQ(e1[k].edge_adjacency, e16[k].edge_adjacency);
        ASSERT_EQ(e1[k].ghost_lines, e16[k].ghost_lines);
    }
    EXPECT_GT(vertices, 3u * 1000000u);
}

}  // namespace
}  // namespace zelkor::gpu
