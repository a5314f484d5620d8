/*
 * Checks how mesh edits turn into change flags on render chunks, plus the small helpers around
 * them. The mesh arrays stamp blocks of elements with an epoch when written; a test opens an
 * epoch, edits the mesh, and then asks the mark functions which blocks carry a stamp at least that
 * new. The reference tables from refs_of lead from a vertex or a face chunk to the chunks that use
 * it, and they are built before the edit. Many expectations are recomputed by a plain serial pass,
 * so the marks are compared with a simple independent result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "chunk_fixtures.h"
#include "core/foundation/parallel.h"
#include "render/chunks/chunk_marks.h"

namespace zelkor::gpu {
namespace {

using testing::quad_grid;

// The reference tables a sync keeps, filled from every alive face's ring.
ChunkRefTables refs_of(const Mesh& m) {
    ChunkRefTables refs;
    refs.vertex_refs.resize(m.vertices().size());
    refs.face_block_refs.resize((m.faces().size() + 1023) / 1024);
    const auto& hes = m.half_edges();
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        // A dead face's ring is not walked, so tables built after an erase would lack that face's
        // references.
        if (!m.faces()[f].alive) continue;
        const std::uint32_t chunk = f / kFacesPerChunk;
        std::uint32_t h = m.faces()[f].first_half_edge;
        const std::uint32_t start = h;
        do {
            VertexBlockRefs& r = refs.vertex_refs[hes[h].vertex];
            add_block_ref(r.face_a, r.face_b, refs.face_block_links, chunk);
            const std::uint32_t ec = hes[h].edge / kEdgesPerChunk;
            add_block_ref(r.edge_a, r.edge_b, refs.edge_block_links, ec);
            auto& list = refs.face_block_refs[chunk].edge_blocks;
            if (std::find(list.begin(), list.end(), ec) == list.end()) list.push_back(ec);
            h = hes[h].next;
        } while (h != start);
    }
    return refs;
}

// Sorted, because blocks held in a chain need not come out in ascending order and the tests
// compare whole lists.
std::vector<std::uint32_t> blocks_of(std::uint32_t a, std::uint32_t b,
                                     const std::vector<BlockLink>& links) {
    std::vector<std::uint32_t> out;
    for_each_block_ref(a, b, links, [&](std::uint32_t x) { out.push_back(x); });
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BlockRefs, PairsSwitchToChainsAtTheThirdBlock) {
    std::uint32_t a = kEmptyBlockSlot;
    std::uint32_t b = kEmptyBlockSlot;
    std::vector<BlockLink> links;
    add_block_ref(a, b, links, 4);
    add_block_ref(a, b, links, 4);
    add_block_ref(a, b, links, 9);
    EXPECT_EQ(a, 4u);
    EXPECT_EQ(b, 9u);
    EXPECT_TRUE(links.empty());
    // The third distinct block no longer fits the two slots, so 4, 9 and 2 all move into links,
    // giving three entries, and b becomes the marker for a chain.
    add_block_ref(a, b, links, 2);
    EXPECT_EQ(b, kChainedBlockSlot);
    EXPECT_EQ(links.size(), 3u);
    add_block_ref(a, b, links, 9);  // already in the chain
    EXPECT_EQ(links.size(), 3u);
    add_block_ref(a, b, links, 7);
    EXPECT_EQ(blocks_of(a, b, links), (std::vector<std::uint32_t>{2, 4, 7, 9}));
}

TEST(ChangeMarks, VertexMoveAndFaceRemovalMarkTheChunksAround) {
    Mesh m = quad_grid(64, 40);  // 2560 faces in three face chunks
    const ChunkRefTables refs = refs_of(m);
    // Vertex on the row shared by faces 1023/1024 area: row 16 (faces 16*64 = 1024 start it).
    const std::uint32_t v = 16 * 65 + 5;
    const VertexBlockRefs& r = refs.vertex_refs[v];
    const std::vector<std::uint32_t> face_chunks = blocks_of(r.face_a, r.face_b, refs.face_block_links);
    // Rows hold 65 vertices, so v is 1045, in column 5 of row 16. The faces around it are 964 and
    // 965 in row 15 and 1028 and 1029 in row 16, which lie in chunks 0 and 1.
    ASSERT_EQ(face_chunks, (std::vector<std::uint32_t>{0, 1}));

    // Opened before the edit, so blocks the edit writes get a stamp of at least this value and
    // older writes stay below it.
    const std::uint32_t since = open_block_epoch();
    m.translate_vertices({v}, {0, 0, 0.5f});
    ChangeMarks marks;
    marks.reset_for(m);
    std::vector<std::uint32_t> collected;
    marks.collected_vertices = &collected;
    mark_changed_vertices(m, since, refs, marks);
    EXPECT_EQ(marks.face_chunk_flags[0] & 7, 7);
    EXPECT_EQ(marks.face_chunk_flags[1] & 7, 7);
    EXPECT_EQ(marks.face_chunk_flags[2], 0);
    for (const std::uint32_t ec : blocks_of(r.edge_a, r.edge_b, refs.edge_block_links)) {
        EXPECT_EQ(marks.edge_chunk_flags[ec] & 7, 7);
    }
    // Stamps cover whole blocks, so untouched neighbours are collected too: 1045 / 64 is block 16,
    // which holds vertices 1024 to 1087.
    EXPECT_NE(std::find(collected.begin(), collected.end(), v), collected.end());
    // Only the moved vertex's 64-vertex block was visited.
    for (const std::uint32_t c : collected) EXPECT_EQ(c / 64, v / 64);

    // Faces: the moved vertex's faces changed their normals (face writes): 3 on their chunks.
    ChangeMarks face_marks;
    face_marks.reset_for(m);
    mark_changed_faces(m, since, refs, face_marks);
    EXPECT_EQ(face_marks.face_chunk_flags[0] & 3, 3);
    EXPECT_EQ(face_marks.face_chunk_flags[2], 0);

    // Removing a face: 3 on its face chunk, 7 on the edge chunks listed for that chunk.
    const std::uint32_t since2 = open_block_epoch();
    // Face 2500 lies in chunk 2500 / 1024 = 2 and in group 2500 / 64 = 39.
    m.erase_face(2500);
    ChangeMarks removal;
    removal.reset_for(m);
    mark_changed_faces(m, since2, refs, removal);
    EXPECT_EQ(removal.face_chunk_flags[2] & 3, 3);
    for (const std::uint32_t ec : refs.face_block_refs[2].edge_blocks) {
        EXPECT_EQ(removal.edge_chunk_flags[ec] & 7, 7);
    }
    EXPECT_EQ(removal.face_group_touched[2500 / 64], 1);

    // Half-edges written since the epoch mark the faces and edges on both sides.
    ChangeMarks he_marks;
    he_marks.reset_for(m);
    mark_changed_half_edges(m, since2, he_marks);
    EXPECT_EQ(he_marks.face_chunk_flags[0], 0);

    // Nothing written since a fresh epoch: nothing marked.
    const std::uint32_t quiet = open_block_epoch();
    ChangeMarks none;
    none.reset_for(m);
    mark_changed_faces(m, quiet, refs, none);
    mark_changed_vertices(m, quiet, refs, none);
    mark_changed_half_edges(m, quiet, none);
    EXPECT_EQ(std::count(none.face_chunk_flags.begin(), none.face_chunk_flags.end(), 0),
              static_cast<std::ptrdiff_t>(none.face_chunk_flags.size()));
    EXPECT_EQ(std::count(none.edge_chunk_flags.begin(), none.edge_chunk_flags.end(), 0),
              static_cast<std::ptrdiff_t>(none.edge_chunk_flags.size()));
}

// The blocks of the first `count` elements whose stamp is at least `since`, by a plain pass.
template <class Array>
std::vector<std::uint64_t> stamped_blocks(const Array& array, std::uint64_t count,
                                          std::uint32_t since) {
    std::vector<std::uint64_t> out;
    const auto& stamps = array.block_stamps();
    for (std::uint64_t b = 0; b < stamps.size() && b * kBlockSize < count; ++b) {
        if (stamps[b] >= since) out.push_back(b);
    }
    return out;
}

// Turns per-group flags into ascending group numbers, the same form as stamped_blocks, so that one
// comparison finds both missed and extra groups.
std::vector<std::uint64_t> touched(const std::vector<std::uint8_t>& groups) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t g = 0; g < groups.size(); ++g) {
        if (groups[g] != 0) out.push_back(g);
    }
    return out;
}

// Every block written since the epoch is visited, in ascending order, and no other: edits at
// the ends of the arrays and in blocks many runs of 16 blocks apart, on a grid whose arrays
// span several groups of runs.
TEST(ChangeMarks, VisitEveryBlockWrittenSinceTheEpochAndNoOther) {
    struct Case {
        const char* name;
        void (*edit)(Mesh&);
    };
    const Case cases[] = {
        {"nothing", [](Mesh&) {}},
        {"first vertex", [](Mesh& m) { m.translate_vertices({0}, {0, 0, 0.25f}); }},
        {"last vertex",
         [](Mesh& m) {
             m.translate_vertices({static_cast<std::uint32_t>(m.vertices().size() - 1)},
                                  {0, 0, 0.25f});
         }},
        {"vertices groups apart", [](Mesh& m) { m.translate_vertices({70, 40000, 70000}, {0, 0, 1}); }},
        {"materials runs apart",
         [](Mesh& m) {
             // Blocks 0, 17, 18, 1025 and 1124. With 16 blocks to a run these fall in runs 0, 1,
             // 1, 64 and 70, so the visit has to find neighbours as well as cross long unwritten
             // gaps.
             for (const std::uint32_t f : {3u, 1100u, 1200u, 65600u, 71999u}) m.set_face_material(f, 2);
         }},
        {"erased faces", [](Mesh& m) { m.erase_face(500); m.erase_face(66000); }},
        {"corner uvs",
         [](Mesh& m) {
             m.set_face_uvs(10, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
             m.set_face_uvs(70000, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = quad_grid(300, 240);  // 72,000 faces, 288,000 half-edges
        // Written before the epoch opens, so the stamps of this write are older than since and do
        // not count as a change.
        m.set_face_uvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // The tables must describe the mesh before the edit: built after it, they would skip an
        // erased face and could miss the chunks it was part of.
        const ChunkRefTables refs = refs_of(m);
        const std::uint32_t since = open_block_epoch();
        c.edit(m);

        ChangeMarks marks;
        marks.reset_for(m);
        std::vector<std::uint32_t> collected;
        marks.collected_vertices = &collected;
        mark_changed_vertices(m, since, refs, marks);
        std::vector<std::uint32_t> expected;
        for (const std::uint64_t b : stamped_blocks(m.vertices(), m.vertices().size(), since)) {
            // All vertices of a stamped block are expected, moved or not, with the end clipped.
            // The grid has 301 * 241 = 72541 vertices, so block 1133 starts at 72512 and holds 29.
            for (std::uint64_t v = b * kBlockSize; v < std::min<std::uint64_t>((b + 1) * kBlockSize, m.vertices().size()); ++v) {
                expected.push_back(static_cast<std::uint32_t>(v));
            }
        }
        EXPECT_EQ(collected, expected);

        // marks still points at this vector, so it has to be emptied before the half-edge pass
        // appends to it.
        collected.clear();
        mark_changed_half_edges(m, since, marks);
        expected.clear();
        const auto& hes = m.half_edges();
        for (const std::uint64_t b : stamped_blocks(hes, hes.size(), since)) {
            for (std::uint64_t i = b * kBlockSize; i < std::min<std::uint64_t>((b + 1) * kBlockSize, hes.size()); ++i) {
                expected.push_back(hes[i].vertex);
                // Both ends of the edge are expected: the half-edge's own vertex and that of its
                // successor. A next link out of range, such as kNoId, contributes the first alone.
                // Repeats stay in, so the order and number of entries are compared too.
                if (hes[i].next < hes.size()) expected.push_back(hes[hes[i].next].vertex);
            }
        }
        EXPECT_EQ(collected, expected);

        ChangeMarks faces;
        faces.reset_for(m);
        mark_changed_faces(m, since, refs, faces);
        EXPECT_EQ(touched(faces.face_group_touched), stamped_blocks(m.faces(), m.faces().size(), since));

        ChangeMarks edges;
        edges.reset_for(m);
        mark_changed_edges(m, since, edges);
        EXPECT_EQ(touched(edges.edge_group_touched), stamped_blocks(m.edges(), m.edges().size(), since));

        ChangeMarks uvs;
        uvs.reset_for(m);
        mark_changed_corner_uvs(m, since, uvs);
        std::vector<std::uint64_t> uv_groups;
        const std::uint64_t corners = std::min<std::uint64_t>(m.corner_uvs().size(), hes.size());
        for (const std::uint64_t b : stamped_blocks(m.corner_uvs(), corners, since)) {
            for (std::uint64_t i = b * kBlockSize; i < std::min<std::uint64_t>((b + 1) * kBlockSize, corners); ++i) {
                if (hes[i].face < m.faces().size()) uv_groups.push_back(hes[i].face / kBlockSize);
            }
        }
        std::sort(uv_groups.begin(), uv_groups.end());
        uv_groups.erase(std::unique(uv_groups.begin(), uv_groups.end()), uv_groups.end());
        EXPECT_EQ(touched(uvs.face_group_touched), uv_groups);
    }
}

TEST(SelectionMarks, LevelsChunkFlagsAndStaleIds) {
    std::vector<std::uint8_t> levels(4000, 0);
    std::vector<std::uint8_t> flags(4, 0);
    EXPECT_FALSE(mark_selected_faces({kNoId}, levels, flags));
    EXPECT_EQ(std::count(levels.begin(), levels.end(), 0), 4000);
    EXPECT_TRUE(mark_selected_faces({3500, kNoId}, levels, flags));
    EXPECT_EQ(levels[3500], 128);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    // Ids left over from faces that no longer exist are skipped, never written.
    EXPECT_FALSE(mark_selected_faces({4000, 0xFFFFFFF0u}, levels, flags));
    EXPECT_EQ(levels.size(), 4000u);
}

TEST(SelectionMarks, ParallelBlocksMatchTheSerialResult) {
    std::vector<std::uint32_t> ids;
    // 7919 shares no factor with 150000, so the first 150000 ids hit every face once and the other
    // 50000 repeat some. The repeats can land in different parallel blocks that write the same
    // face. The product peaks near 1.58 billion and fits 32 bits.
    for (std::uint32_t i = 0; i < 200000; ++i) ids.push_back((i * 7919u) % 150000u);
    ids.push_back(kNoId);
    auto run = [&](std::size_t threads) {
        ParallelThreadLimit limit(threads);
        std::vector<std::uint8_t> levels(150000, 0);
        std::vector<std::uint8_t> flags(147, 0);
        const bool any = mark_selected_faces(ids, levels, flags);
        return std::make_tuple(any, levels, flags);
    };
    EXPECT_EQ(run(1), run(8));
}

TEST(HighlightBuffer, ReplacedOnlyWhenBytesChange) {
    ChunkBlock block;
    block.vertices.resize(12);
    // The first three numbers of a range are the face, its first vertex and its vertex count: face
    // 11 covers vertices 6 to 11.
    block.face_ranges = {{10, 0, 6, 1, 0, {0, 0}}, {11, 6, 6, 1, 0, {0, 0}}};
    std::vector<std::uint8_t> levels(12, 0);
    EXPECT_FALSE(build_highlight_buffer(block, levels));  // all zero stays empty
    EXPECT_TRUE(block.highlight.empty());
    levels[11] = 128;
    EXPECT_TRUE(build_highlight_buffer(block, levels));
    EXPECT_EQ(block.highlight, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 128, 128, 128, 128,
                                                          128, 128}));
    const std::uint64_t stamp = block.highlight_stamp;
    EXPECT_GT(stamp, 0u);
    EXPECT_FALSE(build_highlight_buffer(block, levels));
    EXPECT_EQ(block.highlight_stamp, stamp);
    // A range past the vertex list is clipped; a face past the levels counts as plain.
    block.face_ranges.push_back({20, 10, 50, 1, 0, {0, 0}});
    levels[11] = 0;
    // Face 20 asks for vertices 10 to 59 of 12 and has no entry in the 12 levels. With face 11
    // back at 0 every byte is zero, so the buffer empties, which is itself a change and moves the
    // stamp.
    EXPECT_TRUE(build_highlight_buffer(block, levels));
    EXPECT_TRUE(block.highlight.empty());
    EXPECT_GT(block.highlight_stamp, stamp);
}

TEST(ChunkHelpers, CornersChunkListsHashAndDeadline) {
    VertexCornerMap corners;
    collect_vertex_corners(7, {1, 2, 3, 2}, {2, 9}, corners);
    // Vertex 9 is asked for but is not in the ring, so it gets no entry.
    ASSERT_EQ(corners.size(), 1u);
    // Vertex 2 appears twice; both entries take its first position's neighbours.
    EXPECT_EQ(corners[2], (std::vector<VertexCorner>{{7, 1, 3}, {7, 1, 3}}));

    std::vector<std::uint32_t> list;
    add_chunk_once(3, 5, list);
    add_chunk_once(3, 5, list);
    add_chunk_once(5, 5, list);
    add_chunk_once(0, 5, list);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{3, 0}));

    const std::uint64_t base = chunk_cache_key_hash({1, 2, 3, 0, 0});
    // The last two key fields are not hashed in; they flip bits 0 and 1 of the finished hash, so
    // the four combinations stay distinct.
    EXPECT_EQ(chunk_cache_key_hash({1, 2, 3, 1, 0}), base ^ 1);
    EXPECT_EQ(chunk_cache_key_hash({1, 2, 3, 0, 1}), base ^ 2);
    EXPECT_EQ(chunk_cache_key_hash({1, 2, 3, 1, 1}), base ^ 3);
    EXPECT_EQ(base, hash_combine(hash_combine(hash_combine(0, 1), 2), 3));
    EXPECT_NE(base, chunk_cache_key_hash({1, 2, 4, 0, 0}));

    const double now = steady_clock_ms();
    // True needs an enabled limit, a non-zero deadline that has passed, and at least one finished
    // batch.
    EXPECT_TRUE(past_deadline(true, 1.0, 1));
    EXPECT_FALSE(past_deadline(true, 1.0, 0));  // never before the first batch
    EXPECT_FALSE(past_deadline(false, 1.0, 3));
    EXPECT_FALSE(past_deadline(true, 0.0, 3));
    EXPECT_FALSE(past_deadline(true, now + 1e9, 3));
}

TEST(GpuRecords, HashCombineAndSegmentPositionKeys) {
    // SplitMix64's output step over the golden-ratio offset.
    EXPECT_EQ(hash_combine(0, 0), 0xE220A8397B1DCDAFull);
    const std::uint64_t k = segment_position_key({0, 0, 0}, {1, 2, 3});
    // Swapping the ends gives the same key, so a segment is found whichever way it is walked.
    EXPECT_EQ(k, segment_position_key({1, 2, 3}, {0, 0, 0}));
    EXPECT_NE(k, 0u);
    // Coordinates within half a step of 1e-4 share a key; rounding is half away from zero.
    EXPECT_EQ(k, segment_position_key({0.00004f, 0, 0}, {1, 2, 3}));
    EXPECT_NE(k, segment_position_key({0.00006f, 0, 0}, {1, 2, 3}));
    // 0.51 steps round to 1, -1.51 to -2 and -1.49 to -1.
    EXPECT_EQ(quantise_position(0.000051f), 1);
    EXPECT_EQ(quantise_position(-0.000151f), -2);
    EXPECT_EQ(quantise_position(-0.000149f), -1);
    EXPECT_EQ(quantise_position(-1.0f), -10000);
    // Coordinates beyond the integer range, or not numbers, get fixed values, never a cast.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(quantise_position(nan), INT64_MIN);
    EXPECT_EQ(quantise_position(inf), INT64_MAX);
    EXPECT_EQ(quantise_position(-inf), INT64_MIN);
    EXPECT_EQ(quantise_position(1e30f), INT64_MAX);
    EXPECT_NE(segment_position_key({nan, 0, 0}, {1, 1, 1}), 0u);
}

TEST(GpuRecords, PositionKeyTableProbesGrowsAndDropsEmptyChains) {
    PositionKeyTable table;
    EXPECT_EQ(table.find(42), -1);
    const std::uint64_t slot = table.insert(42);
    EXPECT_EQ(table.keys.size(), 1024u);
    EXPECT_EQ(table.find(42), -1);  // inserted with an empty chain
    // The caller fills in the chain head: insert reserves the slot, and find reports -1 until a
    // head is stored.
    table.heads[slot] = 5;
    EXPECT_EQ(table.find(42), 5);
    EXPECT_EQ(table.insert(42), slot);
    EXPECT_EQ(table.count, 1u);
    // Colliding keys probe linearly.
    const std::uint64_t s2 = table.insert(42 + 1024);
    // 42 and 1066 differ by the table size, so they share a home slot; the second takes the next
    // one, and the mask wraps slot 1023 round to 0.
    EXPECT_EQ(s2, (slot + 1) & 1023);
    table.heads[s2] = 6;
    EXPECT_EQ(table.find(42 + 1024), 6);
    // Many keys: the table keeps a load of at most a quarter after a reserve.
    for (std::uint64_t key = 1; key <= 3000; ++key) {
        const std::uint64_t s = table.insert(key * 2654435761ull);
        // Stored before the next insert, because an insert that grows the table can move keys and
        // leave s stale.
        table.heads[s] = static_cast<std::int32_t>(key);
    }
    for (std::uint64_t key = 1; key <= 3000; ++key) {
        EXPECT_EQ(table.find(key * 2654435761ull), static_cast<std::int32_t>(key));
    }
    EXPECT_GE(table.keys.size(), 2 * table.count + 2);
    // A reserve drops keys whose chains are empty and sizes to 4 x live + 4.
    table.insert(777777);  // empty chain
    table.reserve(0);
    EXPECT_EQ(table.find(777777), -1);
    // Live keys are 42, 1066 and the 3000 from the loop. 4 * 3002 + 4 = 12012, and the next power
    // of two is 16384.
    EXPECT_EQ(table.count, 3002u);
    EXPECT_EQ(table.keys.size(), 16384u);
    EXPECT_EQ(table.find(42), 5);
}

TEST(GpuRecords, FaceRingVerticesStopsOnBrokenRings) {
    Mesh m = quad_grid(2, 1);
    std::vector<std::uint32_t> ring;
    EXPECT_TRUE(face_ring_vertices(m, 0, ring));
    EXPECT_EQ(ring, (std::vector<std::uint32_t>{0, 1, 4, 3}));
    EXPECT_FALSE(face_ring_vertices(m, 9, ring));
    EXPECT_TRUE(ring.empty());
    const std::uint32_t h = m.faces()[1].first_half_edge;
    const std::uint32_t n = m.half_edges()[h].next;
    // The walk goes from h to n and then stays on n, so it needs a bound on its steps to fail
    // instead of looping for good.
    m.half_edges().write(n).next = n;  // never returns to the start
    EXPECT_FALSE(face_ring_vertices(m, 1, ring));
    EXPECT_TRUE(ring.empty());
    m.half_edges().write(n).next = kNoId;  // an invalid link ends the ring
    EXPECT_TRUE(face_ring_vertices(m, 1, ring));
    // h and n were reached before the link broke off, which leaves two vertices and still counts
    // as success.
    EXPECT_EQ(ring.size(), 2u);
    m.erase_face(0);
    EXPECT_FALSE(face_ring_vertices(m, 0, ring));
}

}  // namespace
}  // namespace zelkor::gpu
