// Mesh caches: the block hash function, incremental rehashing (counted), copy-on-write
// publication, sharing with copies, face rings, edge-vertex pairs, the unique-edge mask in
// both forms, position sets and the content fingerprint.
#include "core/mesh/caches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

constexpr std::uint64_t kM1 = 0xff51afd7ed558ccdull;
constexpr std::uint64_t kM2 = 0xc4ceb9fe1a85ec53ull;
constexpr std::uint64_t kLanes[4] = {0x9e3779b97f4a7c15ull, 0x165667b19e3779f9ull,
                                     0x27d4eb2f165667c5ull, 0xc2b2ae3d27d4eb4full};

std::uint64_t finish(std::uint64_t n, const std::uint64_t h[4]) {
    std::uint64_t x =
        (n * 0x9e3779b97f4a7c15ull) ^ (h[2] * 1313) ^ (h[1] * 131) ^ (h[3] * 31) ^ h[0];
    x ^= x >> 33;
    x *= kM1;
    return x ^ (x >> 29);
}

void square_row(Mesh& m, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) add_unit_square(m, 0.0f, 2.0f * i);
}

TEST(BlockHash, KnownAnswers) {
    // No bytes: only the length term (0) and the mix of the initial lanes.
    EXPECT_EQ(hash_block_bytes(nullptr, 0), finish(0, kLanes));
    // One stripe of zero words: every lane is multiplied once, no tail.
    unsigned char zeros[32] = {};
    const std::uint64_t one[4] = {kLanes[0] * kM1, kLanes[1] * kM1, kLanes[2] * kM2,
                                  kLanes[3] * kM2};
    EXPECT_EQ(hash_block_bytes(zeros, 32), finish(32, one));
    // 31 bytes: no stripe, all tail bytes folded into lane 0.
    std::uint64_t tail[4] = {kLanes[0], kLanes[1], kLanes[2], kLanes[3]};
    for (int i = 0; i < 31; ++i) tail[0] = (tail[0] ^ 0) * 0x100000001b3ull;
    EXPECT_EQ(hash_block_bytes(zeros, 31), finish(31, tail));
    // Words are little-endian: byte 0 is the low byte of word 0.
    unsigned char word[32] = {};
    word[0] = 1;
    const std::uint64_t lo[4] = {(kLanes[0] ^ 1) * kM1, kLanes[1] * kM1, kLanes[2] * kM2,
                                 kLanes[3] * kM2};
    EXPECT_EQ(hash_block_bytes(word, 32), finish(32, lo));
}

TEST(BlockHash, RebuildSelectsLastNewAndWrittenBlocks) {
    StampedArray<Vertex> arr;
    for (int i = 0; i < 1025; ++i) arr.push_back(Vertex{float(i), 0, 0});
    BlockHashList hashes;
    EXPECT_EQ(rebuild_block_hashes(arr, hashes, 0, false), 2u);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], hash_block_bytes(arr.data() + 1024, sizeof(Vertex)));
    // Nothing written since the threshold: only the last block.
    const std::uint32_t t = open_block_epoch();
    EXPECT_EQ(rebuild_block_hashes(arr, hashes, t, true), 1u);
    // Growth: the old last block is stamped, the new block is beyond the old length.
    for (int i = 0; i < 1024; ++i) arr.push_back(Vertex{});
    EXPECT_EQ(rebuild_block_hashes(arr, hashes, t, true), 2u);
    EXPECT_EQ(hashes.size(), 3u);
    // A write in block 0 only: block 0 and the last block.
    const std::uint32_t t2 = open_block_epoch();
    arr.write(5).y = 1.0f;
    EXPECT_EQ(rebuild_block_hashes(arr, hashes, t2, true), 2u);
    EXPECT_EQ(hashes[0], hash_block_bytes(arr.data(), 1024 * sizeof(Vertex)));
}

TEST(MeshBlockHashesCache, RefreshIsIncrementalAndCopyOnWrite) {
    Mesh m;
    square_row(m, 1000);  // 4000 vertices: 4 vertex blocks
    const MeshBlockHashes* first = &m.block_hashes();
    EXPECT_EQ(&m.block_hashes(), first);
    const auto held = m.caches().block_hashes;
    const std::vector<std::uint64_t> old_vertex_hashes = held->vertices.to_vector();

    const std::uint64_t before = rehashed_block_total();
    m.vertices().write(1500).z = 3.0f;  // vertex block 1
    const MeshBlockHashes& fresh = m.block_hashes();
    EXPECT_NE(&fresh, first);
    EXPECT_EQ(rehashed_block_total() - before, 2u);  // block 1 and the last block
    EXPECT_NE(fresh.vertices[1], old_vertex_hashes[1]);
    EXPECT_EQ(fresh.vertices[0], old_vertex_hashes[0]);
    EXPECT_EQ(held->vertices.to_vector(), old_vertex_hashes);  // the published object is unchanged
    EXPECT_EQ(fresh.vertex_count, 4000u);
    EXPECT_EQ(fresh.face_count, 1000u);
}

// Writers that stamp blocks themselves, through stamp_block or the raw stamp list (as the
// journal, the twin linking and undo do), are seen like element writes.
TEST(MeshBlockHashesCache, RefreshSeesBlocksStampedDirectly) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw stamp list" : "stamp_block");
        Mesh m;
        square_row(m, 1000);  // 4000 vertices: 4 vertex blocks
        const std::vector<std::uint64_t> old_hashes = m.block_hashes().vertices.to_vector();
        const std::uint32_t s = current_block_stamp();
        m.vertices().raw_data()[1500].z = 3.0f;  // vertex block 1
        if (raw) {
            m.vertices().raw_stamps()[1500 / kBlockSize] = s;
        } else {
            m.vertices().stamp_block(1500 / kBlockSize, s);
        }
        m.vertices().set_array_stamp(s);
        const std::uint64_t before = rehashed_block_total();
        const MeshBlockHashes& fresh = m.block_hashes();
        EXPECT_EQ(rehashed_block_total() - before, 2u);  // block 1 and the last block
        EXPECT_NE(fresh.vertices[1], old_hashes[1]);
        EXPECT_EQ(fresh.vertices[0], old_hashes[0]);
        EXPECT_EQ(fresh.vertices[1], hash_block_bytes(m.vertices().data() + 1024,
                                                      1024 * sizeof(Vertex)));
    }
}

TEST(MeshBlockHashesCache, CopySharesCachesAndRehashesAfterAnEdit) {
    Mesh m;
    square_row(m, 1000);
    m.block_hashes();
    m.face_rings();
    m.edge_vertex_pairs();
    m.spatial_index();
    Mesh copy(m);
    EXPECT_EQ(copy.caches().block_hashes, m.caches().block_hashes);
    EXPECT_EQ(copy.caches().spatial_index, m.caches().spatial_index);
    EXPECT_EQ(copy.caches().face_rings, m.caches().face_rings);
    copy.vertices().write(0).z = 1.0f;
    const std::uint64_t before = rehashed_block_total();
    copy.block_hashes();
    EXPECT_EQ(rehashed_block_total() - before, 4u);  // all four vertex blocks
    EXPECT_NE(copy.caches().block_hashes, m.caches().block_hashes);
}

// A mesh moved whole (a model read on a loading thread and moved into the document) keeps
// its current block hashes and spatial index: nothing is hashed again until a write, which is
// then rehashed block by block as in the mesh it was made in. Moved by construction and by
// assignment.
TEST(MeshBlockHashesCache, MoveKeepsCurrentHashesAndIndexUntilAWrite) {
    for (const bool assign : {false, true}) {
        SCOPED_TRACE(assign ? "move assignment" : "move construction");
        Mesh m;
        square_row(m, 1000);  // 4000 vertices: 4 vertex blocks
        const auto index = m.spatial_index();
        const auto hashes = m.caches().block_hashes;
        std::optional<Mesh> target;
        if (assign) {
            target.emplace();
            add_unit_square(*target, 5.0f, 5.0f);
            target->spatial_index();
            *target = std::move(m);
        } else {
            target.emplace(std::move(m));
        }
        Mesh& moved = *target;
        std::uint64_t before = rehashed_block_total();
        EXPECT_EQ(moved.spatial_index(), index);
        EXPECT_EQ(moved.caches().block_hashes, hashes);
        EXPECT_EQ(rehashed_block_total() - before, 0u);
        // The source is empty and has no caches to offer.
        EXPECT_EQ(m.caches().spatial_index, nullptr);

        moved.vertices().write(1500).z = 3.0f;  // vertex block 1
        before = rehashed_block_total();
        EXPECT_NE(moved.spatial_index(), index);
        EXPECT_EQ(rehashed_block_total() - before, 2u);  // block 1 and the last block
        EXPECT_EQ(moved.block_hashes().vertices[1],
                  hash_block_bytes(moved.vertices().data() + 1024, 1024 * sizeof(Vertex)));
        EXPECT_EQ(moved.block_hashes().vertices[0], hashes->vertices[0]);
    }
}

// Hashes already stale when the mesh moves (a write after they were made) are not kept: the
// moved mesh hashes every block.
TEST(MeshBlockHashesCache, MoveOfStaleHashesHashesAgain) {
    Mesh m;
    square_row(m, 1000);
    const auto index = m.spatial_index();
    m.vertices().write(0).z = 1.0f;
    Mesh moved(std::move(m));
    const std::uint64_t before = rehashed_block_total();
    EXPECT_NE(moved.spatial_index(), index);
    EXPECT_GE(rehashed_block_total() - before, 4u);  // every vertex block at least
    EXPECT_EQ(moved.block_hashes().vertices[0],
              hash_block_bytes(moved.vertices().data(), 1024 * sizeof(Vertex)));
}

TEST(MeshBlockHashesCache, PrimeForcesAFullHash) {
    Mesh m;
    square_row(m, 10);
    m.block_hashes();
    const auto held = m.caches().block_hashes;
    m.prime_block_hashes();  // owned by this mesh: nothing to do
    EXPECT_EQ(m.caches().block_hashes, held);
    Mesh copy(m);
    copy.prime_block_hashes();
    EXPECT_NE(copy.caches().block_hashes, held);
    EXPECT_EQ(copy.caches().hash_owner, &copy);
    EXPECT_EQ(copy.caches().block_hashes->vertices.to_vector(), held->vertices.to_vector());
}

TEST(FaceRingsCache, DeadFaceHasAnEmptyRing) {
    Mesh m;
    square_row(m, 5);
    m.faces().write(3).alive = 0;
    const auto rings = m.face_rings();
    ASSERT_EQ(rings->offsets.size(), 6u);
    EXPECT_EQ(rings->offsets[3], rings->offsets[4]);
    EXPECT_EQ(rings->offsets[5], 16u);
    EXPECT_EQ(
        std::vector<std::uint32_t>(rings->vertex_ids.begin() + 4, rings->vertex_ids.begin() + 8),
        (std::vector<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(m.face_rings(), rings);
    add_unit_square(m, 1.0f);
    EXPECT_NE(m.face_rings(), rings);
}

TEST(EdgeVertexPairsCache, PairsAndValidity) {
    Mesh m;
    add_unit_square(m);
    const auto pairs = m.edge_vertex_pairs();
    ASSERT_EQ(pairs->size(), 4u);
    EXPECT_EQ((*pairs)[0], (std::uint64_t(1) << 32) | 0u);
    m.vertices().write(0).x = 5.0f;  // positions alone do not matter
    EXPECT_EQ(m.edge_vertex_pairs(), pairs);
    m.edges().write(2).alive = 0;
    const auto next = m.edge_vertex_pairs();
    EXPECT_NE(next, pairs);
    EXPECT_EQ((*next)[2], ~std::uint64_t{0});
    m.add_vertex({0, 0, 9});  // the vertex count is part of the key
    EXPECT_NE(m.edge_vertex_pairs(), next);
}

TEST(UniqueEdgeMask, SmallAndCountingSortFormsAgree) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m.add_triangle(v[0], v[1], v[2]);  // edges 0 (0-1), 1 (1-2), 2 (2-0)
    m.add_triangle(v[1], v[0], v[2]);  // edges 3 (1-0), 4 (0-2), 5 (2-1)
    m.edges().write(5).alive = 0;
    struct Case {
        std::vector<std::uint32_t> edges;
        std::vector<std::uint8_t> mask;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0}},
        {{3, 0}, {1, 0}},
        {{5, 1, 99}, {0, 1, 0}},
        {{2, 4, 1, 3, 0}, {1, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(unique_edge_mask(m, c.edges), c.mask);

    Mesh big;
    square_row(big, 600);  // 2400 edges
    std::vector<std::uint32_t> list;
    std::uint32_t seed = 7;
    while (list.size() < 4096) {
        seed = seed * 1664525u + 1013904223u;
        list.push_back(seed % 2600);  // repeats and out-of-range ids
    }
    const auto large = unique_edge_mask(big, list);
    const auto small =
        unique_edge_mask(big, std::vector<std::uint32_t>(list.begin(), list.end() - 1));
    EXPECT_EQ(std::vector<std::uint8_t>(large.begin(), large.end() - 1), small);
    std::uint64_t sum = 0;
    for (std::uint8_t b : large) sum += b;
    std::vector<std::uint32_t> distinct;
    for (std::uint32_t e : list) {
        if (e < 2400) distinct.push_back(e);
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(sum, distinct.size());
}

TEST(UniqueEdgeMask, CrowdedBucketsSortTheirEntries) {
    // Forty triangles around vertex 0: its bucket holds far more than 32 entries.
    Mesh fan;
    const std::uint32_t centre = fan.add_vertex({0, 0, 0});
    std::vector<std::uint32_t> rim;
    for (int i = 0; i < 40; ++i) {
        const float a = 6.2831853f * float(i) / 40.0f;
        rim.push_back(fan.add_vertex({std::cos(a), std::sin(a), 0}));
    }
    for (int i = 0; i < 40; ++i) fan.add_triangle(centre, rim[i], rim[(i + 1) % 40]);
    std::vector<std::uint32_t> list;
    for (std::uint32_t i = 0; list.size() < 4096; ++i) list.push_back((i * 37u) % 121u);
    const auto large = unique_edge_mask(fan, list);
    const auto small =
        unique_edge_mask(fan, std::vector<std::uint32_t>(list.begin(), list.end() - 1));
    EXPECT_EQ(std::vector<std::uint8_t>(large.begin(), large.end() - 1), small);
    std::uint64_t sum = 0;
    for (std::uint8_t b : large) sum += b;
    EXPECT_EQ(sum, 80u);  // 40 rim sides and 40 spokes, each spoke built by two triangles
}

TEST(PositionSetsCache, NeighbouringCellsJoinFaces) {
    const float t = 0.01f;
    Mesh m;
    const auto a = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const auto b = add_points(m, {{1.006f, 0, 0}, {2, 0, 0}, {2, 1, 0}});  // 0.6 t away
    const auto c = add_points(m, {{2.025f, 1, 0}, {3, 1, 0}, {3, 2, 0}});  // 2.5 t away
    const std::uint32_t fa = *m.add_triangle(a[0], a[1], a[2]);
    const std::uint32_t fb = *m.add_triangle(b[0], b[1], b[2]);
    const std::uint32_t fc = *m.add_triangle(c[0], c[1], c[2]);
    const std::uint32_t fd = *m.add_triangle(a[0], c[1], c[2]);  // shares vertex 0 with a
    const std::uint32_t dead = *m.add_triangle(b[0], c[0], a[2]);
    m.faces().write(dead).alive = 0;
    const auto sets = m.build_position_sets(t);
    EXPECT_EQ(sets->tolerance, t);
    EXPECT_EQ(sets->vertex_count, 9u);
    const auto& comp = sets->face_components;
    ASSERT_EQ(comp.size(), 5u);
    EXPECT_EQ(comp[fa], 0u);
    EXPECT_EQ(comp[fb], 0u);  // joined through the near vertex
    EXPECT_EQ(comp[fd], 0u);  // joined through the shared vertex, and so c too
    EXPECT_EQ(comp[fc], 0u);
    EXPECT_EQ(comp[dead], kNoId);

    Mesh apart;
    const auto p = add_points(apart, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const auto q = add_points(apart, {{1.025f, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    apart.add_triangle(p[0], p[1], p[2]);
    apart.add_triangle(q[0], q[1], q[2]);
    const auto s2 = apart.build_position_sets(t);
    EXPECT_EQ(s2->face_components, (std::vector<std::uint32_t>{0, 3}));
}

TEST(PositionSetsCache, CellRoundingAndCurrency) {
    struct Case {
        float p;
        std::int64_t cell;
    };
    const Case cases[] = {{0.0f, 0},     {0.0149f, 1},  {0.015f, 2},
                          {-0.015f, -2}, {-0.0049f, 0}, {1e30f, 9000000000000000000LL}};
    for (const Case& c : cases) EXPECT_EQ(cell_coordinate(c.p, 0.01f), c.cell) << c.p;
    Mesh m;
    add_unit_square(m);
    EXPECT_FALSE(position_sets_current(m, 0.01f));
    m.caches().position_sets = m.build_position_sets(0.01f);
    EXPECT_TRUE(position_sets_current(m, 0.01f));
    EXPECT_FALSE(position_sets_current(m, 0.02f));
    m.half_edges().write(0);
    EXPECT_FALSE(position_sets_current(m, 0.01f));
}

TEST(ContentFingerprint, KeysGeometryOnly) {
    Mesh m;
    add_unit_cube(m);
    m.add_curve({{0, 0, 0}, {5, 5, 5}}, false);
    const std::uint64_t base = m.content_fingerprint();
    m.vertices().write(3).x = 7.0f;
    const std::uint64_t moved = m.content_fingerprint();
    EXPECT_NE(moved, base);
    m.vertices().write(3).x = 1.0f;  // back where it was
    EXPECT_EQ(m.content_fingerprint(), base);
    m.set_face_material(2, 5);
    EXPECT_EQ(m.content_fingerprint(), base);
    m.curves()[0].points[1].y = 6.0f;
    EXPECT_NE(m.content_fingerprint(), base);
}

TEST(ContentFingerprint, CoincidentPointsDoNotCancel) {
    // Two unwelded copies of one corner moving together must change the key.
    Mesh m;
    m.add_vertex({1, 2, 3});
    m.add_vertex({1, 2, 3});
    const std::uint64_t before = m.content_fingerprint();
    m.vertices().write(0).z = 9.0f;
    m.vertices().write(1).z = 9.0f;
    EXPECT_NE(m.content_fingerprint(), before);
    Mesh swapped;
    swapped.add_vertex({1, 2, 9});
    swapped.add_vertex({1, 2, 9});
    EXPECT_EQ(swapped.content_fingerprint(), m.content_fingerprint());  // order-free
}

}  // namespace
}  // namespace zelkor
