// Incremental build of the spatial index through Mesh::spatial_index: chunk counts, sharing
// of unchanged chunks, rebuilds driven by own and dependency blocks, shrinking, and a
// cancelled build on a background worker that leaves the mesh's index in place.
#include "core/spatial/spatial_index.h"

#include <gtest/gtest.h>

#include "core/foundation/background.h"
#include "tests/core/spatial/spatial_fixtures.h"

namespace zelkor {
namespace {

using spatial_fixtures::add_square_row;

std::uint64_t total_blocks(const MeshSpatialIndex& ix) {
    return ix.vertex_chunks.size() + ix.edge_chunks.size() + ix.face_chunks.size();
}

TEST(SpatialIndexBuild, FirstBuildThenFullSharing) {
    Mesh m;
    add_square_row(m, 1500);  // 6000 vertices, 6000 edges, 1500 faces
    const auto first = m.spatial_index();
    EXPECT_EQ(first->vertex_chunks.size(), 6u);
    EXPECT_EQ(first->edge_chunks.size(), 6u);
    EXPECT_EQ(first->face_chunks.size(), 2u);
    EXPECT_EQ(first->chunks_built, total_blocks(*first));
    EXPECT_EQ(m.spatial_index(), first);  // nothing changed: the same object

    const auto second = build_spatial_index(m, first.get(), m.block_hashes());
    EXPECT_EQ(second->chunks_built, 0u);
    EXPECT_EQ(second->vertex_chunks, first->vertex_chunks);
    EXPECT_EQ(second->edge_chunks, first->edge_chunks);
    EXPECT_EQ(second->face_chunks, first->face_chunks);
}

TEST(SpatialIndexBuild, MovedVertexRebuildsItsChunkAndDependents) {
    Mesh m;
    add_square_row(m, 1500);
    const auto before = m.spatial_index();
    // Vertex 10 (square 2) lives in vertex block 0; its edges in edge block 0, face in face
    // block 0. Edge blocks 1.. and face block 1 read other vertex blocks only.
    m.vertices().write(10).x += 0.25f;
    m.touch(kDirtyVertices);
    const auto after = m.spatial_index();
    ASSERT_NE(after, before);
    EXPECT_NE(after->vertex_chunks[0], before->vertex_chunks[0]);
    for (std::size_t b = 1; b < 6; ++b)
        EXPECT_EQ(after->vertex_chunks[b], before->vertex_chunks[b]);
    EXPECT_NE(after->edge_chunks[0], before->edge_chunks[0]);
    for (std::size_t b = 1; b < 6; ++b) EXPECT_EQ(after->edge_chunks[b], before->edge_chunks[b]);
    EXPECT_NE(after->face_chunks[0], before->face_chunks[0]);
    EXPECT_EQ(after->face_chunks[1], before->face_chunks[1]);
    EXPECT_EQ(after->chunks_built, 3u);
    // The old index is a snapshot: still the old position.
    EXPECT_EQ(before->vertex_chunks[0]->positions[10].x, 5.0f);
    EXPECT_EQ(after->vertex_chunks[0]->positions[10].x, 5.25f);
}

TEST(SpatialIndexBuild, SeamFlagRebuildsOnlyThatEdgeChunk) {
    Mesh m;
    add_square_row(m, 1500);
    const auto before = m.spatial_index();
    m.set_edge_seam(3000, 1);  // edge block 2
    const auto after = m.spatial_index();
    EXPECT_EQ(after->chunks_built, 1u);
    EXPECT_NE(after->edge_chunks[2], before->edge_chunks[2]);
    EXPECT_EQ(after->edge_chunks[1], before->edge_chunks[1]);
    const auto& chunk = *after->edge_chunks[2];
    const auto at = std::find(chunk.edge_ids.begin(), chunk.edge_ids.end(), 3000u);
    ASSERT_NE(at, chunk.edge_ids.end());
    EXPECT_EQ(chunk.pickable[at - chunk.edge_ids.begin()], 0u);
}

TEST(SpatialIndexBuild, TouchAloneRebuildsWithEverythingShared) {
    Mesh m;
    add_square_row(m, 10);
    const auto before = m.spatial_index();
    m.touch(kDirtyFaces);
    const auto after = m.spatial_index();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->chunks_built, 0u);
}

TEST(SpatialIndexBuild, HashRefreshOutsideTheIndexStillReachesIt) {
    // Hashes refreshed by another caller after a write without a new revision must not
    // leave the index on the old state.
    Mesh m;
    add_square_row(m, 10);
    const auto before = m.spatial_index();
    m.set_edge_seam(5, 1);
    m.block_hashes();
    const auto after = m.spatial_index();
    ASSERT_NE(after, before);
    EXPECT_EQ(after->edge_chunks[0]->pickable[5], 0u);
}

TEST(SpatialIndexBuild, GrowingAndShrinkingBlockCounts) {
    Mesh m;
    add_square_row(m, 1024);  // exactly one face block
    const auto before = m.spatial_index();
    ASSERT_EQ(before->face_chunks.size(), 1u);
    add_square_row(m, 1, 5.0f);
    const auto grown = m.spatial_index();
    ASSERT_EQ(grown->face_chunks.size(), 2u);
    EXPECT_EQ(grown->face_chunks[0], before->face_chunks[0]);  // its hash did not change
    EXPECT_EQ(grown->face_chunks[1]->face_ids, (std::vector<std::uint32_t>{1024}));

    Mesh small;
    add_square_row(small, 3);
    const auto s = build_spatial_index(small, grown.get(), small.block_hashes());
    EXPECT_EQ(s->face_chunks.size(), 1u);
    EXPECT_EQ(s->vertex_chunks.size(), 1u);
}

TEST(SpatialIndexBuild, DeadChunkKeepsItsSlotButLeavesTheTree) {
    Mesh m;
    add_square_row(m, 1100);
    for (std::uint32_t f = 0; f < 1024; ++f) m.faces().write(f).alive = 0;
    m.touch(kDirtyFaces);
    const auto ix = m.spatial_index();
    ASSERT_EQ(ix->face_chunks.size(), 2u);
    EXPECT_TRUE(ix->face_chunks[0]->face_ids.empty());
    EXPECT_TRUE(ix->face_chunks[0]->box_a.is_empty());
    EXPECT_EQ(ix->face_tree_a_chunks, (std::vector<std::uint32_t>{1}));
}

TEST(SpatialIndexBuild, BlockChangeFlags) {
    const std::vector<std::uint64_t> a = {1, 2, 3};
    const std::vector<std::uint64_t> b = {1, 9};
    EXPECT_EQ(block_change_flags(a, nullptr), (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_EQ(block_change_flags(a, &b), (std::vector<std::uint8_t>{0, 1, 1}));
    EXPECT_EQ(block_change_flags(b, &a), (std::vector<std::uint8_t>{0, 1, 1}));
}

struct CancelAlways {
    static bool yes(void*) { return true; }
};

TEST(SpatialIndexBuild, CancelledBuildKeepsThePreviousIndex) {
    Mesh m;
    add_square_row(m, 1500);
    const auto before = m.spatial_index();
    // Stale chunks: vertex, edge and face blocks 0 and 1 -> more than three jobs.
    m.vertices().write(10).x += 1.0f;
    m.vertices().write(1030).x += 1.0f;
    m.touch(kDirtyVertices);
    background::enter_worker(false, &CancelAlways::yes, nullptr);
    EXPECT_THROW(m.spatial_index(), background::Cancelled);
    background::leave_worker();
    EXPECT_EQ(m.caches().spatial_index, before);
    const auto after = m.spatial_index();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->vertex_chunks[0]->positions[10].x, 6.0f);
}

TEST(SpatialIndexBuild, FewJobsOnAWorkerRunWithoutSafePoints) {
    Mesh m;
    add_square_row(m, 1500);
    const auto before = m.spatial_index();
    m.set_edge_seam(3000, 1);  // one stale chunk
    // Block hashes of one block rehash without safe points too.
    background::enter_worker(false, &CancelAlways::yes, nullptr);
    std::shared_ptr<MeshSpatialIndex> after;
    EXPECT_NO_THROW(after = m.spatial_index());
    background::leave_worker();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->chunks_built, 1u);
}

TEST(SpatialIndexBuild, SerialWorkerBuildEqualsParallelBuild) {
    Mesh m;
    add_square_row(m, 3000);
    const MeshBlockHashes& hashes = m.block_hashes();
    const auto parallel = build_spatial_index(m, nullptr, hashes);
    background::enter_worker(false, nullptr, nullptr);
    const auto serial = build_spatial_index(m, nullptr, hashes);
    background::leave_worker();
    ASSERT_EQ(serial->face_chunks.size(), parallel->face_chunks.size());
    for (std::size_t b = 0; b < serial->face_chunks.size(); ++b) {
        EXPECT_EQ(serial->face_chunks[b]->face_ids, parallel->face_chunks[b]->face_ids);
        EXPECT_EQ(serial->face_chunks[b]->tree.item_order,
                  parallel->face_chunks[b]->tree.item_order);
        EXPECT_EQ(serial->face_chunks[b]->vertex_blocks, parallel->face_chunks[b]->vertex_blocks);
    }
    for (std::size_t b = 0; b < serial->edge_chunks.size(); ++b) {
        EXPECT_EQ(serial->edge_chunks[b]->edge_ids, parallel->edge_chunks[b]->edge_ids);
    }
    EXPECT_EQ(serial->face_tree_b_chunks, parallel->face_tree_b_chunks);
    std::vector<std::uint32_t> a, b;
    serial->faces_in_box(Aabb{{100, 0, -1}, {300, 1, 1}}, a);
    parallel->faces_in_box(Aabb{{100, 0, -1}, {300, 1, 1}}, b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 101u);
}

TEST(SpatialIndexBuild, EmptyMeshHasAnEmptyIndex) {
    Mesh m;
    const auto ix = m.spatial_index();
    EXPECT_TRUE(ix->vertex_chunks.empty());
    EXPECT_TRUE(ix->face_tree_b.nodes.empty());
    EXPECT_EQ(ix->chunks_built, 0u);
    EXPECT_TRUE(ix->bounds().is_empty());
    Aabb out{{7, 7, 7}, {8, 8, 8}};
    EXPECT_FALSE(ix->face_bounds(out));
    EXPECT_EQ(out.min.x, 7.0f);
}

}  // namespace
}  // namespace zelkor
