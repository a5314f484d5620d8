// Incremental build of the spatial index through Mesh::spatial_index: chunk counts, sharing
// of unchanged chunks, rebuilds driven by own and dependency blocks (through a vertex block,
// only for the chunks that read a vertex that moved or died), shrinking, and a
// cancelled build on a background worker that leaves the mesh's index in place, and
// incremental builds after edits equal to a build from nothing.
#include "core/spatial/spatial_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/edit/edge_lookup.h"
#include "core/foundation/background.h"
#include "support/box_mesh.h"
#include "tests/core/spatial/spatial_fixtures.h"

namespace zelkor {
namespace {

using spatial_fixtures::add_square_row;

std::uint64_t total_blocks(const MeshSpatialIndex& ix) {
    return ix.vertex_chunks.size() + ix.edge_chunks.size() + ix.face_chunks.size();
}

// The face chunk slots a walk enters when it asks for a non-empty box a or box b.
std::vector<std::uint32_t> face_slots_with_box(const MeshSpatialIndex& ix, bool box_b) {
    std::vector<std::uint32_t> slots;
    ix.face_chunks.walk(
        [&](const MeshSpatialIndex::FaceSummary& s) {
            return !(box_b ? s.box_b : s.box_a).is_empty();
        },
        [&](std::uint32_t slot, const MeshSpatialIndex::FaceChunk&) { slots.push_back(slot); });
    return slots;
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
    EXPECT_EQ(face_slots_with_box(*ix, false), (std::vector<std::uint32_t>{1}));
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
        EXPECT_EQ(serial->face_chunks[b]->tree.built().item_order,
                  parallel->face_chunks[b]->tree.built().item_order);
        EXPECT_EQ(serial->face_chunks[b]->vertex_blocks, parallel->face_chunks[b]->vertex_blocks);
    }
    for (std::size_t b = 0; b < serial->edge_chunks.size(); ++b) {
        EXPECT_EQ(serial->edge_chunks[b]->edge_ids, parallel->edge_chunks[b]->edge_ids);
    }
    EXPECT_EQ(face_slots_with_box(*serial, true), face_slots_with_box(*parallel, true));
    std::vector<std::uint32_t> a, b;
    serial->faces_in_box(Aabb{{100, 0, -1}, {300, 1, 1}}, a);
    parallel->faces_in_box(Aabb{{100, 0, -1}, {300, 1, 1}}, b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 101u);
}

template <class T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool same_tree(const Bvh& a, const Bvh& b) {
    return same_bytes(a.nodes, b.nodes) && a.item_order == b.item_order;
}

bool same_box(const Aabb& a, const Aabb& b) {
    return std::memcmp(&a, &b, sizeof(Aabb)) == 0;
}

bool same_range(const MeshSpatialIndex::BlockRange& a, const MeshSpatialIndex::BlockRange& b) {
    return a.lo == b.lo && a.hi == b.hi;
}

bool same_summary(const MeshSpatialIndex::VertexSummary& a, const MeshSpatialIndex::VertexSummary& b) {
    return same_box(a.box, b.box);
}

bool same_summary(const MeshSpatialIndex::EdgeSummary& a, const MeshSpatialIndex::EdgeSummary& b) {
    return same_box(a.box, b.box) && same_range(a.half_edge_blocks, b.half_edge_blocks) &&
           same_range(a.vertex_blocks, b.vertex_blocks);
}

bool same_summary(const MeshSpatialIndex::FaceSummary& a, const MeshSpatialIndex::FaceSummary& b) {
    return same_box(a.box_a, b.box_a) && same_box(a.box_b, b.box_b) &&
           same_range(a.half_edge_blocks, b.half_edge_blocks) &&
           same_range(a.vertex_blocks, b.vertex_blocks) && a.plane_deviation == b.plane_deviation &&
           a.unboxed_faces == b.unboxed_faces;
}

// The same nodes where the other has one, the same entry summaries, chunks in the same slots.
template <class Node>
bool same_nodes(const Node* a, const Node* b, std::uint32_t h) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a->summaries.size() != b->summaries.size() || a->chunks.size() != b->chunks.size() ||
        a->kids.size() != b->kids.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a->summaries.size(); ++k) {
        if (!same_summary(a->summaries[k], b->summaries[k])) return false;
        if (h == 0) {
            if ((a->chunks[k] == nullptr) != (b->chunks[k] == nullptr)) return false;
        } else if (!same_nodes(a->kids[k].get(), b->kids[k].get(), h - 1)) {
            return false;
        }
    }
    return true;
}

template <class Tree>
bool same_chunk_tree(const Tree& a, const Tree& b) {
    return a.size() == b.size() && a.height() == b.height() &&
           same_summary(a.summary(), b.summary()) &&
           same_nodes(a.root().get(), b.root().get(), a.height());
}

// Every chunk's items and tree, and the three chunk trees node for node, byte for byte.
void expect_same_index(const MeshSpatialIndex& got, const MeshSpatialIndex& want) {
    ASSERT_EQ(got.vertex_chunks.size(), want.vertex_chunks.size());
    for (std::size_t b = 0; b < want.vertex_chunks.size(); ++b) {
        SCOPED_TRACE(b);
        const auto& g = *got.vertex_chunks[b];
        const auto& w = *want.vertex_chunks[b];
        EXPECT_EQ(g.vertex_ids, w.vertex_ids);
        EXPECT_TRUE(same_bytes(g.positions, w.positions));
        EXPECT_TRUE(same_tree(g.tree.built(), w.tree.built())) << "vertex chunk tree";
    }
    ASSERT_EQ(got.edge_chunks.size(), want.edge_chunks.size());
    for (std::size_t b = 0; b < want.edge_chunks.size(); ++b) {
        SCOPED_TRACE(b);
        const auto& g = *got.edge_chunks[b];
        const auto& w = *want.edge_chunks[b];
        EXPECT_EQ(g.edge_ids, w.edge_ids);
        EXPECT_TRUE(same_bytes(g.first_endpoints, w.first_endpoints));
        EXPECT_TRUE(same_bytes(g.second_endpoints, w.second_endpoints));
        EXPECT_EQ(g.half_edge_blocks, w.half_edge_blocks);
        EXPECT_EQ(g.pickable, w.pickable);
        EXPECT_EQ(g.read_alive_vertices, w.read_alive_vertices);
        EXPECT_EQ(g.read_valid_half_edges, w.read_valid_half_edges);
        EXPECT_TRUE(same_tree(g.tree.built(), w.tree.built())) << "edge chunk tree";
    }
    ASSERT_EQ(got.face_chunks.size(), want.face_chunks.size());
    for (std::size_t b = 0; b < want.face_chunks.size(); ++b) {
        SCOPED_TRACE(b);
        const auto& g = *got.face_chunks[b];
        const auto& w = *want.face_chunks[b];
        EXPECT_EQ(g.face_ids, w.face_ids);
        EXPECT_EQ(g.ring_vertex_ids, w.ring_vertex_ids);
        EXPECT_TRUE(same_bytes(g.ring_positions, w.ring_positions));
        EXPECT_EQ(g.boxed_faces, w.boxed_faces);
        EXPECT_EQ(g.unboxed_faces, w.unboxed_faces);
        EXPECT_EQ(g.read_alive_vertices, w.read_alive_vertices);
        EXPECT_EQ(g.read_valid_half_edges, w.read_valid_half_edges);
        EXPECT_TRUE(same_tree(g.tree.built(), w.tree.built())) << "face chunk tree";
    }
    EXPECT_TRUE(same_chunk_tree(got.vertex_chunks, want.vertex_chunks));
    EXPECT_TRUE(same_chunk_tree(got.edge_chunks, want.edge_chunks));
    EXPECT_TRUE(same_chunk_tree(got.face_chunks, want.face_chunks));
    EXPECT_EQ(got.max_plane_deviation, want.max_plane_deviation);
}

// Edits whose rebuilt chunks may keep or must change their item boxes: an index brought up to
// date from the one before equals one built from nothing, tree for tree.
TEST(SpatialIndexBuild, IncrementalBuildAfterEditsEqualsAFreshBuild) {
    struct Case {
        const char* name;
        void (*edit)(Mesh&);
    };
    // Diagonals between cells 3 000 faces apart: each heal appends a face and half-edges and
    // points old edges at the new half-edges, rewriting blocks whose boxes stay the same.
    auto heal_diagonals = [](Mesh& m, float y) {
        for (const float x : {2.5f, 30.5f, 57.5f}) {
            for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
                std::uint32_t p = 0, q = 0;
                if (!m.edge_endpoints(e, p, q)) continue;
                const Vec3 mid = (m.vertices()[p].position() + m.vertices()[q].position()) * 0.5f;
                if (mid.x == x && mid.y == y) {
                    ASSERT_TRUE(heal_coplanar_edge(m, e));
                    break;
                }
            }
        }
    };
    const Case cases[] = {
        {"heals far apart", +[](Mesh&) {}},
        {"a moved vertex",
         +[](Mesh& m) {
             m.vertices().write(700).z += 0.5f;
             m.touch(kDirtyVertices);
         }},
        {"a moved corner on the outline",
         +[](Mesh& m) {
             m.vertices().write(0).x -= 3.0f;
             m.touch(kDirtyVertices);
         }},
        {"an erased face", +[](Mesh& m) { m.erase_face(1234); }},
        {"a seam flag",
         +[](Mesh& m) {
             m.edges().write(2000).seam = 1;
             m.touch(kDirtyEdges);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        test::add_triangle_grid(m, 60, 50);  // 6 000 faces
        heal_diagonals(m, 20.5f);
        const auto before = m.spatial_index();
        heal_diagonals(m, 30.5f);
        c.edit(m);
        const auto after = m.spatial_index();
        ASSERT_NE(after, before);
        EXPECT_GT(after->chunks_built, 0u);
        const auto fresh = build_spatial_index(m, nullptr, m.block_hashes());
        expect_same_index(*after, *fresh);
    }
}

// A vertex block is read by the chunks of every edge and face with a corner in it; when one
// vertex of it moves, only the chunks that read that vertex are built again.
TEST(SpatialIndexBuild, MovedVertexRebuildsOnlyTheChunksThatReadIt) {
    Mesh m;
    test::add_triangle_grid(m, 60, 50);  // vertex block 0 holds rows 0 to 16
    const std::uint32_t moved = 700;
    const auto before = m.spatial_index();
    auto edge_slot_reads = [&](std::size_t b, std::uint32_t v) {
        for (const std::uint32_t e : before->edge_chunks[b]->edge_ids) {
            std::uint32_t p = 0, q = 0;
            if (m.edge_endpoints(e, p, q) && (p == v || q == v)) return true;
        }
        return false;
    };
    auto face_slot_reads = [&](std::size_t b, std::uint32_t v) {
        const auto& ids = before->face_chunks[b]->ring_vertex_ids;
        return std::find(ids.begin(), ids.end(), v) != ids.end();
    };
    auto reads_block_0 = [](const std::vector<std::uint32_t>& blocks) {
        return !blocks.empty() && blocks.front() == 0;
    };
    m.vertices().write(moved).z += 0.5f;
    m.touch(kDirtyVertices);
    const auto after = m.spatial_index();
    std::uint64_t want_built = 1;  // the vertex chunk
    std::uint64_t readers_shared = 0;
    for (std::size_t b = 0; b < before->edge_chunks.size(); ++b) {
        SCOPED_TRACE(b);
        const bool reads = edge_slot_reads(b, moved);
        want_built += reads;
        EXPECT_EQ(after->edge_chunks[b] != before->edge_chunks[b], reads);
        readers_shared += !reads && reads_block_0(before->edge_chunks[b]->vertex_blocks);
    }
    for (std::size_t b = 0; b < before->face_chunks.size(); ++b) {
        SCOPED_TRACE(b);
        const bool reads = face_slot_reads(b, moved);
        want_built += reads;
        EXPECT_EQ(after->face_chunks[b] != before->face_chunks[b], reads);
        readers_shared += !reads && reads_block_0(before->face_chunks[b]->vertex_blocks);
    }
    EXPECT_EQ(after->chunks_built, want_built);
    EXPECT_GE(readers_shared, 4u);  // the block's other readers kept their chunks
    expect_same_index(*after, *build_spatial_index(m, nullptr, m.block_hashes()));
}

// Vertices that a chunk reads while they are dead are not in the vertex chunks, so a change to
// one cannot be told from the index: every chunk that read a dead vertex is built again when
// its block changes. Each step below refreshes the index from the one before it and must give
// what a build from nothing gives.
TEST(SpatialIndexBuild, DeadCornersMovedOrRevivedRebuildTheirReaders) {
    struct Step {
        const char* name;
        void (*edit)(Mesh&);
    };
    const Step steps[] = {
        {"corner dies",
         +[](Mesh& m) {
             m.vertices().write(700).alive = 0;
             m.touch(kDirtyVertices);
         }},
        {"dead corner moves",
         +[](Mesh& m) {
             m.vertices().write(700).y += 0.25f;
             m.touch(kDirtyVertices);
         }},
        {"another vertex of the block moves",
         +[](Mesh& m) {
             m.vertices().write(702).x += 0.25f;
             m.touch(kDirtyVertices);
         }},
        {"corner lives again",
         +[](Mesh& m) {
             m.vertices().write(700).alive = 1;
             m.touch(kDirtyVertices);
         }},
        {"many vertices move",
         +[](Mesh& m) {
             for (std::uint32_t v = 100; v < 300; ++v) m.vertices().write(v).z -= 1.0f;
             m.touch(kDirtyVertices);
         }},
    };
    Mesh m;
    test::add_triangle_grid(m, 60, 50);
    auto previous = m.spatial_index();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(m);
        const auto after = m.spatial_index();
        ASSERT_NE(after, previous);
        expect_same_index(*after, *build_spatial_index(m, nullptr, m.block_hashes()));
        previous = after;
    }
    // A dead corner's readers say so, and live ones' do not.
    EXPECT_EQ(previous->face_chunks[0]->read_alive_vertices, 1u);
    m.vertices().write(5).alive = 0;
    m.touch(kDirtyVertices);
    EXPECT_EQ(m.spatial_index()->face_chunks[0]->read_alive_vertices, 0u);
    EXPECT_EQ(m.spatial_index()->edge_chunks[0]->read_alive_vertices, 0u);
}

// Half-edges appended to a partly filled last block change that block's hash but none of the
// records below the old count: the chunks that read the block keep their chunks, unless one of
// them read a half-edge id past the count (which the appended records now fill).
TEST(SpatialIndexBuild, AppendedHalfEdgesLeaveTheLastBlocksReadersAlone) {
    for (const bool id_past_the_count : {false, true}) {
        SCOPED_TRACE(id_past_the_count);
        Mesh m;
        add_square_row(m, 1500);  // 12,000 half-edges: block 11 holds 736
        // Dead edges and faces after the squares, so that the appended ones land in blocks of
        // their own and the chunks of the squares' last blocks are read-only dependents.
        for (int i = 0; i < 2000; ++i) {
            Edge dead;
            dead.alive = 0;
            m.edges().push_back(dead);
        }
        for (int i = 0; i < 600; ++i) {
            Face dead;
            dead.alive = 0;
            m.faces().push_back(dead);
        }
        const std::uint32_t pointed = 5500;  // in edge block 5
        if (id_past_the_count) {
            m.half_edges().write(m.edges()[pointed].half_edge).twin = 12003;
        }
        m.touch(kDirtyAll);
        const auto before = m.spatial_index();
        EXPECT_EQ(before->edge_chunks[5]->read_valid_half_edges, id_past_the_count ? 0u : 1u);
        EXPECT_EQ(before->face_chunks[1]->read_valid_half_edges, 1u);
        spatial_fixtures::add_ring_face(m, {{9000, 0, 0}, {9001, 0, 0}, {9001, 1, 0}});
        ASSERT_EQ(m.half_edges().size(), 12006u);
        const auto after = m.spatial_index();
        EXPECT_EQ(after->face_chunks[1], before->face_chunks[1]);
        EXPECT_EQ(after->edge_chunks[5] != before->edge_chunks[5], id_past_the_count);
        expect_same_index(*after, *build_spatial_index(m, nullptr, m.block_hashes()));
        // A rewrite below the old count is a change again.
        m.half_edges().write(11990).vertex = 3;
        m.touch(kDirtyHalfEdges);
        const auto rewritten = m.spatial_index();
        EXPECT_NE(rewritten->face_chunks[1], after->face_chunks[1]);
        expect_same_index(*rewritten, *build_spatial_index(m, nullptr, m.block_hashes()));
    }
}

// The same answers in the same order from two indexes of one mesh, for boxes, points, rays
// and frusta spread over the mesh's extent; each kind of answer comes in chunk order.
void expect_same_answers(const MeshSpatialIndex& got, const MeshSpatialIndex& want,
                         const Mesh& m, std::mt19937& random) {
    std::uniform_real_distribution<float> along(-2.0f, 202.0f);
    std::uniform_real_distribution<float> size(0.0f, 30.0f);
    auto chunk_order = [](const std::vector<std::uint32_t>& ids) {
        for (std::size_t i = 1; i < ids.size(); ++i) {
            if (ids[i - 1] / 1024 > ids[i] / 1024) return false;
        }
        return true;
    };
    for (int q = 0; q < 12; ++q) {
        const Vec3 lo{along(random), along(random) * 0.5f, -1.0f};
        const Aabb box{lo, lo + Vec3{size(random), size(random), 2.0f}};
        std::vector<std::uint32_t> a, b;
        got.edges_in_box(box, a);
        want.edges_in_box(box, b);
        EXPECT_EQ(a, b) << "edges in box";
        EXPECT_TRUE(chunk_order(a));
        // Every alive edge whose padded box meets the query box is there.
        std::uint64_t expected = 0;
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            std::uint32_t p = 0, r = 0;
            if (!m.edges()[e].alive || !m.edge_endpoints(e, p, r)) continue;
            if (boxes_overlap(box, padded_segment_box(m.vertices()[p].position(),
                                                      m.vertices()[r].position()))) {
                ++expected;
            }
        }
        EXPECT_EQ(a.size(), expected);
        a.clear();
        b.clear();
        got.faces_in_box(box, a);
        want.faces_in_box(box, b);
        EXPECT_EQ(a, b) << "faces in box";
        EXPECT_TRUE(chunk_order(a));
        std::vector<FaceCorner> ca, cb;
        got.face_corners_in_box(box, ca);
        want.face_corners_in_box(box, cb);
        ASSERT_EQ(ca.size(), cb.size());
        for (std::size_t i = 0; i < ca.size(); ++i) EXPECT_EQ(ca[i].key, cb[i].key);
        std::vector<SnapPoint> sa, sb;
        got.snap_points_in_box(box, sa);
        want.snap_points_in_box(box, sb);
        ASSERT_EQ(sa.size(), sb.size());
        for (std::size_t i = 0; i < sa.size(); ++i) {
            EXPECT_EQ(sa[i].kind, sb[i].kind);
            EXPECT_EQ(sa[i].id, sb[i].id);
        }
        std::vector<PlaneFace> pa, pb;
        got.plane_faces_near_box(box, 0.5f, pa);
        want.plane_faces_near_box(box, 0.5f, pb);
        ASSERT_EQ(pa.size(), pb.size());
        for (std::size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i].face, pb[i].face);
        std::vector<FaceRayCandidate> ra, rb;
        got.faces_on_ray(Vec3{lo.x, lo.y, 5.0f}, Vec3{0.3f, 0.1f, -1.0f}, 20.0f, ra);
        want.faces_on_ray(Vec3{lo.x, lo.y, 5.0f}, Vec3{0.3f, 0.1f, -1.0f}, 20.0f, rb);
        ASSERT_EQ(ra.size(), rb.size());
        for (std::size_t i = 0; i < ra.size(); ++i) EXPECT_EQ(ra[i].face, rb[i].face);
        const std::uint32_t v = random() % m.vertices().size();
        a.clear();
        b.clear();
        got.faces_at_vertex(v, m.vertices()[v].position(), a);
        want.faces_at_vertex(v, m.vertices()[v].position(), b);
        EXPECT_EQ(a, b) << "faces at vertex " << v;
    }
    std::vector<std::uint32_t> ua, ub;
    got.unboxed_face_ids(ua);
    want.unboxed_face_ids(ub);
    EXPECT_EQ(ua, ub);
    EXPECT_TRUE(same_box(got.bounds(), want.bounds()));
}

// Rounds of random edits over a grid of 40 face blocks: after each round the index brought up
// to date from the one before equals a fresh one, node for node, and answers alike.
TEST(SpatialIndexBuild, RefreshedIndexAnswersAsAFreshOneAfterRandomEdits) {
    Mesh m;
    test::add_triangle_grid(m, 200, 100);  // 40,000 faces, 20,301 vertices
    std::mt19937 random(20261228);
    auto any = [&](std::uint64_t n) { return static_cast<std::uint32_t>(random() % n); };
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const auto before = m.spatial_index();
        for (int k = 0; k < 6; ++k) {
            switch (any(5)) {
                case 0: {
                    m.vertices().write(any(m.vertices().size())).z += 0.75f;
                    m.touch(kDirtyVertices);
                    break;
                }
                case 1:
                    m.erase_face(any(m.faces().size()));
                    break;
                case 2:
                    m.set_edge_seam(any(m.edges().size()), 1);
                    break;
                case 3: {
                    // A face far along the row: appended elements, possibly new blocks.
                    const float x = 300.0f + 3.0f * round + k;
                    spatial_fixtures::add_ring_face(m, {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}});
                    break;
                }
                default: {
                    // A triangle cut to a two-corner ring: no box, only in the unboxed lists.
                    const std::uint32_t a = m.add_vertex({any(200) + 0.5f, 20.5f, 1.0f});
                    const std::uint32_t b = m.add_vertex({any(200) + 0.5f, 21.5f, 1.0f});
                    const std::uint32_t c = m.add_vertex({any(200) + 0.5f, 22.5f, 1.0f});
                    const std::uint32_t f = *m.add_triangle(a, b, c);
                    const std::uint32_t h = m.faces()[f].first_half_edge;
                    m.half_edges().write(m.half_edges()[h].next).next = h;
                    m.touch(kDirtyHalfEdges);
                    break;
                }
            }
        }
        const auto after = m.spatial_index();
        ASSERT_NE(after, before);
        const auto fresh = build_spatial_index(m, nullptr, m.block_hashes());
        expect_same_index(*after, *fresh);
        expect_same_answers(*after, *fresh, m, random);
        // The untouched blocks' chunks are still the objects of the index before.
        std::uint64_t shared = 0;
        for (std::size_t b = 0; b < before->face_chunks.size(); ++b) {
            shared += after->face_chunks[b] == before->face_chunks[b];
        }
        EXPECT_GT(shared, before->face_chunks.size() / 2);
        EXPECT_LT(after->chunks_built, total_blocks(*after) / 2);
    }
}

TEST(SpatialIndexBuild, EmptyMeshHasAnEmptyIndex) {
    Mesh m;
    const auto ix = m.spatial_index();
    EXPECT_TRUE(ix->vertex_chunks.empty());
    EXPECT_EQ(ix->face_chunks.root(), nullptr);
    EXPECT_EQ(ix->chunks_built, 0u);
    EXPECT_TRUE(ix->bounds().is_empty());
    Aabb out{{7, 7, 7}, {8, 8, 8}};
    EXPECT_FALSE(ix->face_bounds(out));
    EXPECT_EQ(out.min.x, 7.0f);
}

}  // namespace
}  // namespace zelkor
