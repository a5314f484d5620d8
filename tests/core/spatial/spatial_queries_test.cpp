// Queries of the spatial index: padded boxes and their tolerances, seam edges, rays (inside,
// behind, at the limit, parallel), faces at a vertex (boxed and unboxed), face corners in a
// box or inside planes, bounds, vertex face counts, the traversal order of results, and the
// ascending edge and face queries of the local edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/spatial/spatial_index.h"
#include "support/box_mesh.h"
#include "tests/core/spatial/spatial_fixtures.h"

namespace zelkor {
namespace {

using spatial_fixtures::add_ring_face;
using spatial_fixtures::add_square_row;
using testing_fixtures::add_points;
using testing_fixtures::add_unit_square;

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(SpatialQueries, EdgesInBoxWithPaddingAndSeams) {
    Mesh m;
    const auto v =
        add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 0.0015f, 0}, {1, 0.0015f, 0}, {0, 0.0015f, 1}});
    m.add_triangle(v[0], v[1], v[4]);  // edges 0 (0-1), 1, 2
    m.add_triangle(v[2], v[3], v[4]);  // edges 3 (2-3), 4, 5
    m.set_edge_seam(3, 1);
    const auto ix = m.spatial_index();
    std::vector<std::uint32_t> out;
    // The other sides of the triangles reach the probe too; only the two parallel edges
    // 0.0015 apart are compared.
    auto has = [&](std::uint32_t e) { return std::count(out.begin(), out.end(), e) == 1; };
    ix->edges_in_box(Aabb{{0.5f, 0, 0}, {0.5f, 0, 0}}, out);
    EXPECT_TRUE(has(0));
    EXPECT_FALSE(has(3));
    out.clear();
    ix->edges_in_box(Aabb{{0.5f, -0.001f, -0.001f}, {0.5f, 0.001f, 0.001f}}, out);
    EXPECT_TRUE(has(0));
    EXPECT_TRUE(has(3));  // the seam edge too
    out.assign(1, 42);
    ix->edges_in_box(Aabb{{5, 5, 5}, {6, 6, 6}}, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{42}));  // appends only
}

TEST(SpatialQueries, FacesInBoxTolerance) {
    Mesh m;
    add_unit_square(m);
    const auto ix = m.spatial_index();
    struct Case {
        float gap;
        bool found;
    };
    for (const Case& c : {Case{0.0009f, true}, Case{0.0011f, false}, Case{0.0f, true}}) {
        std::vector<std::uint32_t> out;
        ix->faces_in_box(Aabb{{1 + c.gap, 0.5f, 0}, {2, 0.6f, 0}}, out);
        EXPECT_EQ(out.size(), c.found ? 1u : 0u) << c.gap;
    }
}

TEST(SpatialQueries, FacesOnRay) {
    Mesh m;
    add_unit_square(m, 0.0f);   // face 0 at z = 0
    add_unit_square(m, 5.0f);   // face 1 at z = 5
    add_unit_square(m, -3.0f);  // face 2 behind the origin below
    const auto ix = m.spatial_index();
    std::vector<FaceRayCandidate> out;
    ix->faces_on_ray({0.5f, 0.5f, 1.0f}, {0, 0, 1}, 100.0f, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].face, 1u);
    EXPECT_FLOAT_EQ(out[0].t0, 3.999f);
    out.clear();
    // Starting inside face 0's padded box: negative entry; face 1 entered exactly at T.
    ix->faces_on_ray({0.5f, 0.5f, 0.0f}, {0, 0, 1}, 4.999f, out);
    std::set<std::uint32_t> faces;
    for (const auto& c : out) faces.insert(c.face);
    EXPECT_EQ(faces, (std::set<std::uint32_t>{0, 1}));
    for (const auto& c : out) {
        if (c.face == 0) {
            EXPECT_LT(c.t0, 0.0f);
        }
    }
    out.clear();
    // Parallel to the plane inside the padded slab, and outside it.
    ix->faces_on_ray({-1, 0.5f, 0.0005f}, {1, 0, 0}, 100.0f, out);
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    ix->faces_on_ray({-1, 0.5f, 0.002f}, {1, 0, 0}, 100.0f, out);
    EXPECT_TRUE(out.empty());
}

TEST(SpatialQueries, FacesAtVertexBoxedAndUnboxed) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    const std::uint32_t a = *m.add_triangle(v[0], v[1], v[2]);
    const std::uint32_t b = *m.add_triangle(v[1], v[3], v[2]);
    // A two-corner face over v[1], v[3]: unboxed, found through box B.
    const std::uint32_t two = *m.add_triangle(v[1], v[3], m.add_vertex({3, 3, 3}));
    const std::uint32_t s = m.faces()[two].first_half_edge;
    m.half_edges().write(m.half_edges()[s].next).next = s;
    const auto ix = m.spatial_index();
    ASSERT_EQ(ix->face_chunks[0]->unboxed_faces.size(), 1u);
    std::vector<std::uint32_t> out;
    ix->faces_at_vertex(v[1], {1, 0, 0}, out);
    EXPECT_EQ(sorted(out), (std::vector<std::uint32_t>{a, b, two}));
    out.clear();
    ix->faces_at_vertex(v[0], {0, 0, 0}, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{a}));
    out.clear();
    ix->faces_at_vertex(v[0], {50, 50, 50}, out);  // outside every box
    EXPECT_TRUE(out.empty());
}

TEST(SpatialQueries, FaceCornersInBoxAndPlanes) {
    Mesh m;
    const std::uint32_t f = add_unit_square(m);
    const auto ix = m.spatial_index();
    std::vector<FaceCorner> out;
    ix->face_corners_in_box(Aabb{{0.9f, 0.9f, -1}, {1.1f, 1.1f, 1}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, (std::uint64_t(f) << 24) | 2u);
    EXPECT_EQ(out[0].position, (Vec3{1, 1, 0}));
    out.clear();
    // x <= 1 and -x <= 0: the whole square, corners in ring order; a corner on a plane is in.
    const QueryPlane planes[] = {{1, 0, 0, 1}, {-1, 0, 0, 0}};
    ix->face_corners_in_planes(planes, 2, out);
    ASSERT_EQ(out.size(), 4u);
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(out[k].key & 0xFFFFFF, k);
    out.clear();
    const QueryPlane right[] = {{-1, 0, 0, -0.5f}};  // x >= 0.5
    ix->face_corners_in_planes(right, 1, out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(box_outside_planes(Aabb{{0, 0, 0}, {0.4f, 1, 1}}, right, 1));
    EXPECT_FALSE(box_outside_planes(Aabb{{0, 0, 0}, {0.4f, 1, 1}}, right, 0));
}

TEST(SpatialQueries, BoundsAndOnlyUnboxedFaces) {
    Mesh m;
    add_square_row(m, 2);
    Aabb box;
    const auto ix = m.spatial_index();
    ASSERT_TRUE(ix->face_bounds(box));
    EXPECT_FLOAT_EQ(box.min.x, -0.001f);
    EXPECT_FLOAT_EQ(box.max.x, 3.001f);
    EXPECT_FLOAT_EQ(ix->bounds().max.x, 3.001f);

    Mesh lone;
    const std::uint32_t f = add_unit_square(lone);
    lone.faces().write(f).first_half_edge = kNoId;
    lone.touch(kDirtyFaces);
    EXPECT_FALSE(lone.spatial_index()->face_bounds(box));
}

TEST(SpatialQueries, VertexFaceCountsAreFilledOnce) {
    Mesh m;
    const auto v = add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}});
    m.add_quad(v[0], v[1], v[2], v[3]);
    m.add_triangle(v[1], v[4], v[2]);
    // A ring listing v[0] twice counts once.
    m.add_ngon({v[0], v[1], v[0], v[3]});
    const auto ix = m.spatial_index();
    EXPECT_EQ(ix->vertex_face_counts(), (std::vector<std::uint32_t>{2, 3, 2, 2, 1}));
    m.add_triangle(v[0], v[1], v[4]);  // the index is a snapshot
    EXPECT_EQ(ix->vertex_face_counts(), (std::vector<std::uint32_t>{2, 3, 2, 2, 1}));
}

TEST(SpatialQueries, ResultsComeInTraversalOrder) {
    // Five squares in a row in one chunk: the chunk tree's root splits 2 | 3 and the second
    // child is walked first, so the three right-hand squares come before the two left ones.
    Mesh m;
    add_square_row(m, 5);
    const auto ix = m.spatial_index();
    std::vector<std::uint32_t> out;
    ix->faces_in_box(Aabb{{-1, -1, -1}, {20, 2, 1}}, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(sorted({out[0], out[1], out[2]}), (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(sorted({out[3], out[4]}), (std::vector<std::uint32_t>{0, 1}));
    // Each face once; corners of one face consecutive and in ring order.
    std::vector<FaceCorner> corners;
    ix->face_corners_in_box(Aabb{{-1, -1, -1}, {20, 2, 1}}, corners);
    ASSERT_EQ(corners.size(), 20u);
    for (std::size_t i = 0; i < 20; i += 4) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(corners[i + k].face, corners[i].face);
            EXPECT_EQ(corners[i + k].key & 0xFFFFFF, k);
        }
    }
}

// The ascending edge query gives the sorted edges of edges_in_box, whether it tests a
// chunk's edges in turn (a fresh index, its first few questions) or walks the chunk's
// hierarchy (later, or once another walk prepared it): points, boxes, boxes touching edges
// exactly, boxes that miss, a vertex with coordinates that are not numbers, and appending.
TEST(SpatialQueries, AscendingEdgesAreTheSortedEdgesInTheBox) {
    Mesh m;
    add_square_row(m, 1500);  // 6000 edges, six chunks
    const std::uint32_t odd = m.add_vertex({NAN, 0.5f, 0.0f});
    const std::uint32_t far = m.add_vertex({7.0f, 0.5f, 0.0f});
    m.add_triangle(odd, far, 0);
    std::vector<Aabb> queries;
    // Enough questions that every chunk passes its tests in turn and is walked afterwards.
    for (std::uint32_t i = 0; i < 160; ++i) {
        const float x = float(i * 97 % 1500) * 3.0f + 0.5f;
        const float r = i % 3 == 0 ? 0.0f : float(i % 7) * 0.4f;
        queries.push_back(Aabb{{x - r, -r, -r}, {x + r, 1.0f + r, r}});
    }
    queries.push_back(Aabb{{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}});  // a corner of a square
    queries.push_back(Aabb{{-50, -50, -50}, {-40, -40, -40}});       // nothing there
    queries.push_back(Aabb{{-1, -1, -1}, {1e5f, 2, 1}});              // everything
    for (int round = 0; round < 2; ++round) {
        // Round 0 asks a fresh index (each chunk tested in turn at first, walked later); round
        // 1 asks one whose hierarchies a walk prepared first.
        Mesh copy = m;
        const auto ix = copy.spatial_index();
        if (round == 1) {
            std::vector<std::uint32_t> all;
            ix->edges_in_box(Aabb{{-1, -1, -1}, {1e5f, 2, 1}}, all);
        }
        std::vector<std::vector<std::uint32_t>> got(queries.size(), {7u});
        for (std::size_t q = 0; q < queries.size(); ++q) {
            ix->edges_in_box_ascending(queries[q], got[q]);
        }
        for (std::size_t q = 0; q < queries.size(); ++q) {
            std::vector<std::uint32_t> want;
            ix->edges_in_box(queries[q], want);
            std::sort(want.begin(), want.end());
            want.erase(std::unique(want.begin(), want.end()), want.end());
            want.insert(want.begin(), 7u);
            ASSERT_EQ(got[q], want) << "round " << round << " query " << q;
        }
    }
}

// The faces at a vertex asked ascending: those of faces_at_vertex sorted, whether a chunk is
// answered by reading its rings (a fresh index) or by its walk (after many questions, or once
// a walk prepared it), with an unboxed two-corner face and a vertex used by no face.
TEST(SpatialQueries, AscendingFacesAtVertexAreTheSortedWalkAnswers) {
    Mesh m;
    test::add_triangle_grid(m, 60, 50);  // 6 000 faces, six chunks
    const std::uint32_t a = m.add_vertex({10.5f, 10.5f, 0.0f});
    const std::uint32_t b = m.add_vertex({11.5f, 10.5f, 0.0f});
    const std::uint32_t two = *m.add_triangle(a, b, 5);
    const std::uint32_t s = m.faces()[two].first_half_edge;
    m.half_edges().write(m.half_edges()[s].next).next = s;
    m.touch(kDirtyHalfEdges);
    const std::uint32_t lone = m.add_vertex({-5.0f, -5.0f, 0.0f});
    std::vector<std::uint32_t> vertices{a, b, 5, lone, 0, 61, 3110};
    for (std::uint32_t i = 0; i < 120; ++i) vertices.push_back(i * 263 % 3111);
    for (int round = 0; round < 2; ++round) {
        Mesh copy = m;
        const auto ix = copy.spatial_index();
        if (round == 1) {
            std::vector<std::uint32_t> all;
            ix->faces_at_vertex(0, {0, 0, 0}, all);
            ix->faces_in_box(Aabb{{-1, -1, -1}, {100, 100, 1}}, all);
        }
        for (const std::uint32_t v : vertices) {
            const Vec3 p = copy.vertices()[v].position();
            std::vector<std::uint32_t> got{7u};
            ix->faces_at_vertex_ascending(v, p, got);
            std::vector<std::uint32_t> want;
            ix->faces_at_vertex(v, p, want);
            std::sort(want.begin(), want.end());
            want.insert(want.begin(), 7u);
            ASSERT_EQ(got, want) << "round " << round << " vertex " << v;
        }
        std::vector<std::uint32_t> at_a;
        ix->faces_at_vertex_ascending(a, copy.vertices()[a].position(), at_a);
        EXPECT_EQ(at_a, (std::vector<std::uint32_t>{two}));
    }
}

// Triangles of their own three vertices scattered over one square, so that every face chunk's
// box covers nearly all of it, every 300th triangle sharing a hub vertex instead of its first.
Mesh scattered_triangles() {
    Mesh m;
    const std::uint32_t hub = m.add_vertex({50.0f, 50.0f, 0.0f});
    for (std::uint32_t k = 0; k < 4000; ++k) {
        const float x = float(k * 97 % 100), y = float(k * 89 % 100);
        const std::uint32_t a = k % 300 == 7 ? hub : m.add_vertex({x, y, 0.0f});
        const std::uint32_t b = m.add_vertex({x + 0.5f, y, 0.0f});
        const std::uint32_t c = m.add_vertex({x, y + 0.5f, 0.0f});
        m.add_triangle(a, b, c);
    }
    return m;
}

// The faces at a vertex, walk and ascending, are those of the plain two-level walk over every
// chunk whose box holds the position (in its order for the walk), though a chunk none of whose
// rings holds a vertex of the vertex's block is neither walked nor read: here the chunks that
// hold the vertex are the only ones whose hierarchy is prepared. Vertices in one chunk, in
// several (the hub), used by no face, and at a position off the vertex.
TEST(SpatialQueries, FacesAtVertexPassOverChunksWithoutItsBlock) {
    Mesh m = scattered_triangles();
    const std::uint32_t lone = m.add_vertex({20.25f, 20.25f, 0.0f});
    Mesh same = scattered_triangles();
    same.add_vertex({20.25f, 20.25f, 0.0f});
    const auto ix = m.spatial_index();
    const auto plain_ix = same.spatial_index();
    ASSERT_EQ(ix->face_chunks.size(), 4u);
    auto plain_walk = [&](std::uint32_t v, Vec3 p) {
        std::vector<std::uint32_t> out;
        const Aabb point{p, p};
        auto test = [&](const Aabb& b) { return boxes_overlap(point, b); };
        auto holds = [&](const MeshSpatialIndex::FaceChunk& c, std::uint32_t f) {
            for (std::uint32_t j = c.ring_offsets[f]; j < c.ring_offsets[f + 1]; ++j) {
                if (c.ring_vertex_ids[j] == v) return true;
            }
            return false;
        };
        plain_ix->face_chunks.walk(
            [&](const MeshSpatialIndex::FaceSummary& s) { return test(s.box_b); },
            [&](std::uint32_t, const MeshSpatialIndex::FaceChunk& c) {
                c.tree.walk(test, [&](std::uint32_t j) {
                    if (holds(c, c.boxed_faces[j])) out.push_back(c.face_ids[c.boxed_faces[j]]);
                });
                for (std::uint32_t f : c.unboxed_faces) {
                    if (holds(c, f)) out.push_back(c.face_ids[f]);
                }
            });
        return out;
    };
    struct Case {
        std::uint32_t vertex;
        Vec3 position;
        std::size_t faces;
    };
    constexpr std::size_t kAnyCount = ~std::size_t{0};
    const Vec3 far{0.25f, 0.25f, 0.0f};
    const std::vector<Case> cases{
        {2000, m.vertices()[2000].position(), 1},
        {5000, m.vertices()[5000].position(), 1},
        {11000, m.vertices()[11000].position(), 1},
        {lone, m.vertices()[lone].position(), 0},
        {5000, far, kAnyCount},  // off its face, maybe in a leaf with it
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.vertex);
        std::vector<std::uint32_t> walked{9u};
        ix->faces_at_vertex(c.vertex, c.position, walked);
        const std::vector<std::uint32_t> plain = plain_walk(c.vertex, c.position);
        if (c.faces != kAnyCount) {
            EXPECT_EQ(plain.size(), c.faces);
        }
        std::vector<std::uint32_t> want{9u};
        want.insert(want.end(), plain.begin(), plain.end());
        EXPECT_EQ(walked, want);
        std::vector<std::uint32_t> ascending{9u};
        ix->faces_at_vertex_ascending(c.vertex, c.position, ascending);
        want.assign(1, 9u);
        for (std::uint32_t f : sorted(plain)) want.push_back(f);
        EXPECT_EQ(ascending, want);
    };
    for (const Case& c : cases) check(c);
    // Only the chunks holding the asked vertices' blocks were walked: the others have no
    // hierarchy prepared yet (here the third chunk).
    std::vector<std::uint32_t> blocks;
    for (const Case& c : cases) blocks.push_back(c.vertex / kHashBlockSize);
    std::uint32_t passed_over = 0;
    ix->face_chunks.for_each([&](std::uint32_t slot, const MeshSpatialIndex::FaceChunk& c) {
        bool asked = false;
        for (std::uint32_t b : blocks) {
            asked = asked || std::binary_search(c.vertex_blocks.begin(), c.vertex_blocks.end(), b);
        }
        passed_over += asked ? 0 : 1;
        EXPECT_EQ(c.tree.scan_instead(~std::uint32_t{0}), !asked) << "chunk " << slot;
    });
    EXPECT_EQ(passed_over, 1u);
    // The hub's block is read by every chunk; vertex 1 shares it.
    check({0, m.vertices()[0].position(), 14});
    check({1, m.vertices()[1].position(), 1});
}

}  // namespace
}  // namespace zelkor
