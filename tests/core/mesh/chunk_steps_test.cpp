// Chunk steps of the bulk scans: two-pass listings, bucket scatter, edge vertex keys, the
// direct-writing erase steps with their block flags, ring lengths, twin key search, face and
// edge marking, and the same steps run concurrently over many chunks.
#include "core/mesh/chunk_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>

#include "core/geometry/polygon2d.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_points;
using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

// n unit squares side by side (islands).
Mesh make_squares(int n) {
    // Each square brings one face, four edges and eight half-edges of its own, and nothing is
    // linked between neighbours. Three squares therefore hold 12 edges and 40 squares hold 320
    // half-edges, and the tests below hard-code ids on that basis, with edges 0 to 3 belonging to
    // square 0 and 4 to 7 to square 1.
    Mesh m;
    for (int i = 0; i < n; ++i) add_unit_square(m, 0.0f, float(2 * i));
    return m;
}

// The count pass writes the total of chunk k into slot k + 1 and leaves slot 0 at zero, so that a
// running sum turns the same array into the start offset of each chunk for the fill pass.
TEST(ChunkSteps, VisibleFaceListingInTwoChunks) {
    Mesh m = make_squares(8);
    m.faces().write(1).visible = 0;
    m.faces().write(2).alive = 0;
    // A face with layer -1 stays out of the listing although its own visible and alive flags are
    // untouched.
    m.faces().write(5).layer = -1;
    m.set_layer_visible(4, false);
    m.faces().write(6).layer = 4;
    // Chunk 0 = faces 0..4 (0, 3, 4 visible), chunk 1 = faces 5..7 (7 visible) ...
    std::vector<std::uint64_t> counts(3, 0);
    count_visible_faces_in_chunk(m, 0, 5, 0, counts);
    count_visible_faces_in_chunk(m, 5, 8, 1, counts);
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 3, 1}));
    // ... and with face 6 back on a shown layer: counts (0, 3, 2), offsets (0, 3, 5).
    m.set_layer_visible(4, true);
    // Counting a chunk again overwrites its slot instead of adding to it: slot 2 goes from 1 to 2,
    // not to 3. Chunk 0 needs no recount because none of its faces changed.
    count_visible_faces_in_chunk(m, 5, 8, 1, counts);
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 3, 2}));
    // One addition completes the running sum, since slot 0 is zero and slot 1 already equals its
    // own prefix.
    counts[2] += counts[1];
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 3, 5}));
    std::vector<std::uint32_t> out(5, kNoId);
    // Chunk 1 is filled before chunk 0 on purpose. It starts at counts[1] = 3 and writes slots 3
    // and 4, while chunk 0 starts at 0 and writes slots 0 to 2, so the result does not depend on
    // the order in which chunks run.
    fill_visible_faces_in_chunk(m, 5, 8, 1, counts, out);
    fill_visible_faces_in_chunk(m, 0, 5, 0, counts, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 3, 4, 6, 7}));
    EXPECT_EQ(m.visible_faces(), out);
}

TEST(ChunkSteps, ShownEdgeListing) {
    Mesh m = make_squares(3);  // 12 edges
    m.edges().write(1).visible = 0;
    m.edges().write(6).seam = 1;
    m.edges().write(11).alive = 0;
    // These steps take the chunk number and the chunk size instead of a range. With a size of 5
    // the chunks are [0,5), [5,10) and [10,12), the last one cut short by n.
    const std::uint64_t n = m.edges().size();
    const std::uint64_t c = 5;
    std::vector<std::uint64_t> offsets(4, 0);
    for (std::uint64_t k = 0; k < 3; ++k) count_shown_edges_in_chunk(m, k, c, n, offsets);
    // Each chunk loses one edge: the hidden edge 1, the seam edge 6 and the dead edge 11. That
    // leaves 4, 4 and 1.
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 4, 4, 1}));
    // The sum runs in place and upwards, giving 0, 4, 8, 9. The last entry is the total, which is
    // why the output is sized from offsets[3].
    for (std::uint64_t k = 0; k < 3; ++k) offsets[k + 1] += offsets[k];
    std::vector<std::uint32_t> out(offsets[3]);
    for (std::uint64_t k = 0; k < 3; ++k) fill_shown_edges_in_chunk(m, k, c, n, offsets, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 2, 3, 4, 5, 7, 8, 9, 10}));
}

TEST(ChunkSteps, ScatterPlacesEveryElementInItsBucket) {
    // Elements 1 and 7 carry kNoId and belong to no bucket, so 7 of the 9 elements are placed and
    // the output has 7 slots.
    const std::vector<std::uint32_t> bucket_of = {2, kNoId, 0, 2, 1, 0, 2, kNoId, 1};
    std::vector<std::uint32_t> cursors = {0, 2, 4};  // bucket 0: [0,2), 1: [2,4), 2: [4,7)
    std::vector<std::uint32_t> out(7, kNoId);
    for (std::uint64_t k = 0; k < 3; ++k) {
        scatter_into_buckets(k, 4, bucket_of.size(), bucket_of, cursors, out);
    }
    // Each placed element advances the cursor of its bucket by one. A full bucket leaves its
    // cursor at the start of the next one, so the cursors no longer hold the starts after the
    // scatter.
    EXPECT_EQ(cursors, (std::vector<std::uint32_t>{2, 4, 7}));
    for (auto [lo, hi, want] : {std::tuple{0, 2, std::vector<std::uint32_t>{2, 5}},
                                std::tuple{2, 4, std::vector<std::uint32_t>{4, 8}},
                                std::tuple{4, 7, std::vector<std::uint32_t>{0, 3, 6}}}) {
        std::vector<std::uint32_t> got(out.begin() + lo, out.begin() + hi);
        // The test checks which elements landed in a bucket, not their order inside it, hence the
        // sort before comparing.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST(ChunkSteps, EdgeVertexKeys) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // Starting at v[2] makes the first side run from the higher vertex to the lower one, which
    // shows that direction does not affect the key.
    m.add_triangle(v[2], v[0], v[1]);  // sides 2-0, 0-1, 1-2
    const std::uint64_t all = ~std::uint64_t(0);
    std::vector<std::uint64_t> keys;
    for (std::uint32_t e = 0; e < 3; ++e) {
        keys.push_back(m.edge_vertex_key(e));
        EXPECT_EQ(m.edge_vertex_key_unchecked(e), keys.back());
    }
    std::sort(keys.begin(), keys.end());
    // The key holds the smaller vertex id in the high 32 bits and the larger one in the low 32
    // bits: side 2-0 gives 2, side 0-1 gives 1 and side 1-2 gives (1 << 32) | 2.
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{1, 2, (std::uint64_t(1) << 32) | 2}));
    m.edges().write(1).alive = 0;
    EXPECT_EQ(m.edge_vertex_key(1), all);
    EXPECT_EQ(m.edge_vertex_key(3), all);  // beyond the array
    // The edge itself is still alive here, but its half-edge now names a twin outside the array,
    // so the checked key gives the all-ones value instead of reading through the bad index.
    m.half_edges().write(m.edges()[0].half_edge).twin = 999;
    EXPECT_EQ(m.edge_vertex_key(0), all);
    EXPECT_GT(all, keys.back());  // a dead edge sorts after every real key
}

TEST(ChunkSteps, RingLengths) {
    Mesh m = make_squares(3);
    m.add_triangle(0, 1, 2);
    m.faces().write(1).alive = 0;
    // Face 2 made a two-corner ring: its second half-edge leads back to the first.
    const std::uint32_t h0 = m.faces()[2].first_half_edge;
    const std::uint32_t h1 = m.half_edges()[h0].next;
    // A ring of fewer than three corners is no usable face, so it counts as 0 although it closes
    // properly.
    m.half_edges().write(h1).next = h0;
    const std::vector<std::uint32_t> list = {0, 1, 2, 3, 77};
    // The preset 9 shows that the step writes a zero for dead, degenerate and out-of-range faces
    // rather than leaving their slots alone. Slots follow the list position, not the face id.
    std::vector<std::uint32_t> counts(list.size(), 9);
    ring_lengths_chunk(m, list, 0, counts);
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{4, 0, 0, 3, 0}));
}

TEST(ChunkSteps, DamagedRingWalksEmptyInsteadOfHanging) {
    Mesh m = make_squares(1);
    std::vector<std::uint32_t> ring;
    EXPECT_TRUE(walk_face_ring(m, 0, ring));
    EXPECT_EQ(ring.size(), 4u);
    // The fourth half-edge loops back to the second, never to the first.
    m.half_edges().write(ring[3]).next = ring[1];
    // The walk now cycles through half-edges 1, 2 and 3 of the ring without meeting its start, so
    // a stop test on the first half-edge alone would not end it. On failure the output is emptied,
    // and a caller gets no partial ring.
    EXPECT_FALSE(walk_face_ring(m, 0, ring));
    EXPECT_TRUE(ring.empty());
    std::vector<std::uint32_t> counts(1);
    // The length step has to agree with the walk on a damaged ring, or space sized from the counts
    // would not match what the walk delivers.
    ring_lengths_chunk(m, {0}, 0, counts);
    EXPECT_EQ(counts[0], 0u);
}

TEST(ChunkSteps, EraseFacesChunkWritesDirectlyAndFlagsBlocks) {
    Mesh m = make_squares(40);  // 320 half-edges (5 blocks), 40 faces (1 block)
    const std::vector<std::uint32_t> list = {3, 37};
    std::vector<std::uint8_t> he_blocks(block_count_for(m.half_edges().size()), 0);
    std::vector<std::uint8_t> face_blocks(1, 0);
    const std::uint32_t stamp = m.faces().array_stamp();
    std::vector<std::vector<std::uint32_t>> rings;
    // The rings are read before the erase, while the faces are alive and their half-edges still
    // name them.
    for (std::uint32_t f : list) rings.push_back(m.face_half_edges(f));
    erase_faces_chunk(m, list, 0, he_blocks, face_blocks);
    EXPECT_EQ(m.faces()[3].alive, 0);
    EXPECT_EQ(m.faces()[37].alive, 0);
    EXPECT_EQ(m.count_alive_faces(), 38u);
    std::vector<std::uint8_t> want(he_blocks.size(), 0);
    for (const auto& ring : rings) {
        ASSERT_EQ(ring.size(), 4u);
        for (std::uint32_t h : ring) {
            EXPECT_EQ(m.half_edges()[h].face, kNoId);
            // The expected flags come from the half-edge ids themselves. The later comparison thus
            // fails both for a touched block left unflagged and for an untouched block that was
            // flagged.
            want[h / kBlockSize] = 1;
        }
    }
    EXPECT_EQ(he_blocks, want);
    EXPECT_EQ(face_blocks, std::vector<std::uint8_t>{1});
    EXPECT_EQ(m.faces().array_stamp(), stamp);  // stamping is the driver's
}

TEST(ChunkSteps, RetireFacelessEdgesKillsOnlyStrayEdges) {
    Mesh m = make_squares(2);
    std::vector<std::uint8_t> he_blocks(1, 0), face_blocks(1, 0), edge_blocks(1, 0);
    erase_faces_chunk(m, {0}, 0, he_blocks, face_blocks);
    const std::vector<std::uint32_t> list = {0, 1, 4, 5};  // square 0's edges are stray now
    // One result per list entry, not per edge id: entry 2 stands for edge 4.
    std::vector<std::uint8_t> removed(list.size(), 0);
    // The erase above raised flags in these arrays. Without the reset, the check that no face
    // block is flagged would see the leftovers of the first step.
    std::fill(he_blocks.begin(), he_blocks.end(), 0);
    std::fill(face_blocks.begin(), face_blocks.end(), 0);
    retire_faceless_edges_chunk(m, list, 0, removed, he_blocks, edge_blocks, face_blocks);
    EXPECT_EQ(removed, (std::vector<std::uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(m.edges()[0].alive, 0);
    EXPECT_EQ(m.edges()[1].alive, 0);
    EXPECT_EQ(m.edges()[4].alive, 1);
    // Retiring an edge also kills both of its half-edges, so the test follows the twin as well.
    const std::uint32_t h = m.edges()[0].half_edge;
    EXPECT_EQ(m.half_edges()[h].alive, 0);
    EXPECT_EQ(m.half_edges()[m.half_edges()[h].twin].alive, 0);
    EXPECT_EQ(he_blocks, std::vector<std::uint8_t>{1});
    EXPECT_EQ(edge_blocks, std::vector<std::uint8_t>{1});
    EXPECT_EQ(face_blocks, std::vector<std::uint8_t>{0});  // the sides name no face any more
}

TEST(ChunkSteps, TwinKeyPositions) {
    const std::vector<TwinCandidate> cands = {{10, 1, 2}, {11, 2, 1}, {12, 2, 1}, {13, 3, 4}};
    std::vector<TwinKey> keys;
    for (std::uint32_t i = 0; i < cands.size(); ++i) keys.push_back({cands[i].key(), i});
    // Equal keys are ordered by candidate index, which fixes the table order of the two (2,1)
    // entries.
    std::sort(keys.begin(), keys.end(), [](const TwinKey& a, const TwinKey& b) {
        return a.key != b.key ? a.key < b.key : a.candidate < b.candidate;
    });
    std::vector<std::uint64_t> pos(cands.size(), 99);
    // Each candidate searches for its own key with the two vertices swapped. When several entries
    // match, the position of the first is returned, so candidate 0 gets 1 and not 2.
    find_twin_key_positions_chunk(cands, keys, 0, pos);
    // keys: (1,2)#0, (2,1)#1, (2,1)#2, (3,4)#3. Candidate 0 wants (2,1) at 1; candidates 1
    // and 2 want (1,2) at 0; candidate 3 wants (4,3): none, the table size.
    EXPECT_EQ(pos, (std::vector<std::uint64_t>{1, 0, 0, 4}));
}

TEST(ChunkSteps, MarkingAndGatheringFacesAndEdges) {
    Mesh m;
    add_unit_cube(m);
    m.link_shared_edges();
    m.faces().write(5).alive = 0;
    // Soft and seam flags on the sides of face 0.
    const auto ring0 = m.face_half_edges(0);
    const std::uint32_t soft_edge = m.half_edges()[ring0[0]].edge;
    const std::uint32_t seam_edge = m.half_edges()[ring0[1]].edge;
    m.edges().write(soft_edge).soft = 1;
    m.edges().write(seam_edge).seam = 1;

    // The list holds a duplicate, the dead face 5 and an id beyond the six faces of the cube. The
    // duplicate raises the same flag again, and the other two raise none.
    const std::vector<std::uint32_t> listed = {0, 0, 1, 5, 40};
    std::vector<std::uint8_t> face_flags(m.faces().size(), 0);
    mark_alive_listed_faces(m, listed, 0, listed.size(), face_flags);
    EXPECT_EQ(face_flags, (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0}));

    std::vector<std::vector<std::uint64_t>> lists(1);
    // The last index selects the output list of this chunk, so parallel chunks can each append to
    // their own.
    gather_soft_edge_keys(m, face_flags, 0, face_flags.size(), 0, lists);
    std::vector<std::uint64_t> want = {m.edge_vertex_key(soft_edge), m.edge_vertex_key(seam_edge)};
    std::vector<std::uint64_t> got = lists[0];
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);  // face 1 has no soft or seam side but shares none of face 0's

    for (bool skip_seams : {false, true}) {
        std::vector<std::uint8_t> edge_flags(m.edges().size(), 0);
        // Faces 0 and 2 have eight sides and share one, so seven edges are marked, or six when the
        // seam edge is skipped.
        mark_face_ring_edges(m, {0, 2}, 0, 2, skip_seams, edge_flags);
        std::vector<std::uint32_t> ids;
        gather_marked_ids(edge_flags, 0, edge_flags.size(), ids);
        std::vector<std::uint32_t> expect;
        for (std::uint32_t f : {0u, 2u}) {
            for (std::uint32_t h : m.face_half_edges(f)) {
                const std::uint32_t e = m.half_edges()[h].edge;
                if (!(skip_seams && e == seam_edge)) expect.push_back(e);
            }
        }
        std::sort(expect.begin(), expect.end());
        expect.erase(std::unique(expect.begin(), expect.end()), expect.end());
        EXPECT_EQ(ids, expect);  // the shared side once
    }
}

TEST(ChunkSteps, MarkingRunsConcurrentlyOverManyChunks) {
    Mesh m;
    for (int i = 0; i < 1000; ++i) add_unit_cube(m, {float(2 * i), 0, 0});
    m.link_shared_edges();
    // Every face listed twice, so threads raise the same flags at once.
    std::vector<std::uint32_t> listed;
    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t f = 0; f < m.faces().size(); ++f) listed.push_back(f);
    }
    std::vector<std::uint8_t> face_flags(m.faces().size(), 0);
    std::vector<std::uint8_t> edge_flags(m.edges().size(), 0);
    constexpr std::uint64_t kStep = 512;
    constexpr int kThreads = 4;
    auto run = [&](auto&& body, std::uint64_t n) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Thread t takes chunks t, t + 4, t + 8 and so on, with no shared work counter.
                // The body receives the range, clipped to n, and the chunk number.
                for (std::uint64_t a = std::uint64_t(t) * kStep; a < n; a += kThreads * kStep) {
                    body(a, std::min(a + kStep, n), a / kStep);
                }
            });
        }
        for (auto& th : threads) th.join();
    };
    // The two entries of a face lie 6000 apart. Face 0, for example, sits at position 0 in chunk 0
    // and at position 6000 in chunk 11, which go to threads 0 and 3.
    run(
        [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            mark_alive_listed_faces(m, listed, a, b, face_flags);
            mark_face_ring_edges(m, listed, a, b, false, edge_flags);
        },
        listed.size());
    EXPECT_EQ(std::count(face_flags.begin(), face_flags.end(), 1), 6000);
    // The division rounds up so that a short last chunk has a list too. Each chunk appends to its
    // own list, so no lock is needed.
    std::vector<std::vector<std::uint32_t>> parts((edge_flags.size() + kStep - 1) / kStep);
    run([&](std::uint64_t a, std::uint64_t b,
            std::uint64_t k) { gather_marked_ids(edge_flags, a, b, parts[k]); },
        edge_flags.size());
    std::vector<std::uint32_t> joined;
    // Joining the parts in chunk order yields ascending ids without a sort, because each part is
    // already ascending and covers higher ids than the one before.
    for (const auto& p : parts) joined.insert(joined.end(), p.begin(), p.end());
    EXPECT_EQ(joined.size(), m.count_alive_edges());  // 12 per linked cube
    EXPECT_TRUE(std::is_sorted(joined.begin(), joined.end()));

    // Scatter the list positions into five buckets by face id, slots taken concurrently.
    std::vector<std::uint32_t> bucket_of(listed.size());
    std::vector<std::uint32_t> cursors(5, 0);
    for (std::size_t i = 0; i < listed.size(); ++i) bucket_of[i] = listed[i] % 5;
    for (std::uint32_t b = 1; b < 5; ++b) {
        // A bucket starts where the previous one ends. The 12000 entries split evenly, 2400 to a
        // bucket, so the starts are 0, 2400, 4800, 7200 and 9600.
        cursors[b] =
            cursors[b - 1] + std::uint32_t(std::count(bucket_of.begin(), bucket_of.end(), b - 1));
    }
    // The scatter advances the cursors, so the starts are copied first for the checks below.
    const std::vector<std::uint32_t> starts = cursors;
    std::vector<std::uint32_t> slots(listed.size(), kNoId);
    run(
        [&](std::uint64_t, std::uint64_t, std::uint64_t k) {
            scatter_into_buckets(k, kStep, listed.size(), bucket_of, cursors, slots);
        },
        listed.size());
    for (std::uint32_t b = 0; b < 5; ++b) {
        const std::uint32_t end = b + 1 < 5 ? starts[b + 1] : std::uint32_t(slots.size());
        EXPECT_EQ(cursors[b], end);
        for (std::uint32_t s = starts[b]; s < end; ++s) ASSERT_EQ(bucket_of[slots[s]], b);
    }
}

TEST(ChunkSteps, SignedDistanceFromAPlaneFrame) {
    // The plane passes through z = 2 and faces +z, so the distance is z - 2 whatever x and y are:
    // 2.5 gives 0.5 in front, and 1 gives -1 behind.
    const PlaneFrame frame = PlaneFrame::from_plane({0, 0, 2}, {0, 0, 1});
    EXPECT_FLOAT_EQ(frame.signed_distance({5, -3, 2.5f}), 0.5f);
    EXPECT_FLOAT_EQ(frame.signed_distance({0, 0, 1}), -1.0f);
}

}  // namespace
}  // namespace zelkor
