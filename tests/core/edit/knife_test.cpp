// The knife path and the one-face splits it uses: T-vertices on edges, faces split by
// segments, loose curves, reuse of made vertices, splices of existing corners, refusals.
#include "core/edit/knife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

std::uint64_t vertices_at(const Mesh& m, Vec3 p) {
    std::uint64_t n = 0;
    for (const Vertex& v : m.vertices()) n += (v.alive && length(v.position() - p) < 1e-6f) ? 1 : 0;
    return n;
}

// Two unit squares side by side sharing the side x = 1, linked.
Mesh two_squares() {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0});
    const std::uint32_t e = m.add_vertex({2, 0, 0}), f = m.add_vertex({2, 1, 0});
    m.add_quad(a, b, c, d);
    m.add_quad(b, e, f, c);
    m.link_shared_edges();
    return m;
}

// A 4 x 4 grid of linked unit quads over [0, 4] x [0, 4].
Mesh linked_grid() {
    Mesh m;
    std::vector<std::uint32_t> ids;
    for (int j = 0; j <= 4; ++j) {
        for (int i = 0; i <= 4; ++i) ids.push_back(m.add_vertex({float(i), float(j), 0}));
    }
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t a = ids[j * 5 + i];
            m.add_quad(a, a + 1, a + 6, a + 5);
        }
    }
    m.link_shared_edges();
    return m;
}

TEST(Knife, TwoPointsAcrossASquare) {
    Mesh m = two_squares();
    const KnifeResult r = m.knife_path({{0.5f, 0, 0}, {0.5f, 1, 0}});
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.t_vertices, 2u);
    EXPECT_EQ(r.faces_split, 1u);
    EXPECT_EQ(r.curves_added, 0u);
    EXPECT_EQ(m.count_alive_faces(), 3u);
    EXPECT_EQ(m.count_naked_edges(), 8u);  // the outline of the 2 x 1 strip
    EXPECT_NEAR(m.total_area(), 2.0f, 1e-5f);
}

TEST(Knife, NeighbourAcrossACutSideTakesTheNewVertex) {
    Mesh m = two_squares();
    // Across the right square from the shared side's middle to the far side: the left
    // square's ring gets the vertex on the shared side as well.
    const KnifeResult r = m.knife_path({{1, 0.5f, 0}, {2, 0.5f, 0}});
    EXPECT_EQ(r.t_vertices, 2u);
    EXPECT_EQ(r.faces_split, 1u);
    bool left_has_it = false;
    for (std::uint32_t f : m.alive_faces()) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        bool left = true;
        for (std::uint32_t v : ring) left = left && m.vertices()[v].position().x <= 1.0f;
        if (!left) continue;
        for (std::uint32_t v : ring) {
            left_has_it = left_has_it || length(m.vertices()[v].position() - Vec3{1, 0.5f, 0}) < 1e-6f;
        }
    }
    EXPECT_TRUE(left_has_it);
    EXPECT_EQ(m.count_naked_edges(), 7u);  // the strip's outline, its right side in two
}

TEST(Knife, PointsNearEdgesAndEnds) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    // 0.0005 beside the middle of the bottom side: split there.
    KnifeResult r = m.knife_path({{0.5f, -0.0005f, 0}, {0.5f, -0.0005f, 0}});
    EXPECT_EQ(r.t_vertices, 1u);
    EXPECT_EQ(vertices_at(m, {0.5f, 0, 0}), 1u);
    // 0.00005 of the side's length from a corner: the corner, no split.
    Mesh n;
    add_face(n, square(0, 0, 1));
    r = n.knife_path({{0.00005f, 0, 0}, {0.00005f, 0, 0}});
    EXPECT_EQ(r.t_vertices, 0u);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(n.vertices().size(), 4u);
}

TEST(Knife, ComingBackToACrossingReusesItsVertex) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    const KnifeResult r = m.knife_path({{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}});
    EXPECT_GE(r.t_vertices_reused, 1u);
    EXPECT_EQ(r.t_vertices, 2u);
    EXPECT_EQ(vertices_at(m, {0.5f, 0, 0}), 1u);
}

TEST(Knife, FromInsideToASideAddsACurve) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    const KnifeResult r = m.knife_path({{0.5f, 0.5f, 0}, {1, 0.5f, 0}});
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.faces_split, 0u);
    EXPECT_EQ(r.curves_added, 1u);
    EXPECT_EQ(r.t_vertices, 1u);
    ASSERT_EQ(m.curves().size(), 1u);
    EXPECT_EQ(m.curves()[0].closed, 0);
}

TEST(Knife, PathsThatCutNothing) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    const std::uint64_t revision = m.revision();
    EXPECT_EQ(m.knife_path({{0.5f, 0, 0}}).ok, 0);
    EXPECT_EQ(m.knife_path({}).ok, 0);
    EXPECT_EQ(m.knife_path({{0.5f, 0, NAN}, {0.5f, 1, 0}}).ok, 0);
    EXPECT_EQ(m.revision(), revision);
    // Along an existing side, end to end.
    EXPECT_EQ(m.knife_path({{0, 0, 0}, {1, 0, 0}}).ok, 0);
    // 0.01 above the face.
    EXPECT_EQ(m.knife_path({{0.5f, -0.5f, 0.01f}, {0.5f, 1.5f, 0.01f}}).ok, 0);
    // A segment of 1e-6 inside the face.
    EXPECT_EQ(m.knife_path({{0.5f, 0.5f, 0}, {0.5f, 0.500001f, 0}}).ok, 0);
    EXPECT_EQ(m.count_alive_faces(), 1u);
}

TEST(Knife, EndVertexSplicedIntoAFaceIsLinkedAndCounts) {
    // A big square whose right side runs through the shared corner of two small squares: a
    // path point on that corner splices it into the big square, which then links.
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({2, 0, 0});
    const std::uint32_t c = m.add_vertex({2, 1, 0}), d = m.add_vertex({0, 1, 0});
    const std::uint32_t mid = m.add_vertex({2, 0.5f, 0});
    const std::uint32_t e = m.add_vertex({3, 0, 0}), f = m.add_vertex({3, 0.5f, 0});
    const std::uint32_t g = m.add_vertex({3, 1, 0});
    m.add_quad(a, b, c, d);
    m.add_quad(b, e, f, mid);
    m.add_quad(mid, f, g, c);
    m.link_shared_edges();
    const std::uint64_t naked = m.count_naked_edges();
    const KnifeResult r = m.knife_path({{2, 0.5f, 0}, {2, 0.5f, 0}});
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.faces_spliced, 1u);
    EXPECT_EQ(r.t_vertices, 0u);
    EXPECT_EQ(m.count_naked_edges(), naked - 3u);
}

// A 4 x 4 grid of linked unit quads whose spatial index is built before the cut. The path cuts
// the cell [1, 2] x [0, 1] in half, then its left half along a diagonal: the second segment
// splits a face that the first one made.
TEST(Knife, LaterSegmentsSplitFacesMadeByEarlierOnes) {
    Mesh m = linked_grid();
    ASSERT_EQ(m.faces_touching_aabb(Aabb{{0, 0, -1}, {4, 4, 1}}).size(), 16u);
    const KnifeResult r =
        m.knife_path({{1.5f, 0, 0}, {1.5f, 1, 0}, {1, 0, 0}});
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.t_vertices, 2u);
    EXPECT_EQ(r.t_vertices_reused, 0u);
    EXPECT_EQ(r.faces_split, 2u);
    EXPECT_EQ(m.count_alive_faces(), 18u);
    EXPECT_NEAR(m.total_area(), 16.0f, 1e-4f);
    // Linked throughout: only the outline is open, its bottom side cut once.
    EXPECT_EQ(m.count_naked_edges(), 17u);
    // The point on the side y = 1 is one vertex, a corner of the cell above, of the right half
    // and of both triangles of the left half.
    EXPECT_EQ(vertices_at(m, {1.5f, 1, 0}), 1u);
    std::uint64_t around = 0;
    for (std::uint32_t f : m.alive_faces()) {
        for (std::uint32_t v : m.face_vertices(f)) {
            around += length(m.vertices()[v].position() - Vec3{1.5f, 1, 0}) < 1e-6f ? 1 : 0;
        }
    }
    EXPECT_EQ(around, 4u);
}

// The path cuts the three corners of the cell [1, 2] x [0, 1] in turn. After the first cut the
// rest of the cell has five corners or more and is kept as triangles joined by seams; each later
// segment ends on that piece but not on the triangle holding its midpoint, and must split the
// whole piece, never build faces over its neighbours.
TEST(Knife, SegmentsAcrossSeamJoinedPiecesSplitTheWholePiece) {
    Mesh m = linked_grid();
    const KnifeResult r = m.knife_path({{1.5f, 0, 0}, {2, 0.5f, 0}, {1.5f, 1, 0}, {1, 0.5f, 0}});
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.faces_split, 3u);
    EXPECT_NEAR(m.total_area(), 16.0f, 1e-4f);
    EXPECT_EQ(m.count_naked_edges(), 17u);
    // Each cut corner is one triangle of area 1/8 with the cut as a side.
    const std::vector<std::vector<Vec3>> corners = {{{1.5f, 0, 0}, {2, 0, 0}, {2, 0.5f, 0}},
                                                    {{2, 0.5f, 0}, {2, 1, 0}, {1.5f, 1, 0}},
                                                    {{1.5f, 1, 0}, {1, 1, 0}, {1, 0.5f, 0}}};
    for (const auto& corner : corners) {
        bool found = false;
        for (std::uint32_t f : m.alive_faces()) {
            const std::vector<std::uint32_t> ring = m.face_vertices(f);
            if (ring.size() != 3) continue;
            bool all = true;
            for (std::uint32_t v : ring) {
                bool listed = false;
                for (const Vec3& q : corner) listed = listed || length(m.vertices()[v].position() - q) < 1e-6f;
                all = all && listed;
            }
            found = found || all;
        }
        EXPECT_TRUE(found) << corner[0].x << "," << corner[0].y;
    }
}

// Every record of the mesh and its curve count folded into one number (FNV-1a over the bytes
// of each vertex, half-edge, edge and face, pads included: they are always zero).
std::uint64_t record_digest(const Mesh& m) {
    std::uint64_t d = 1469598103934665603ull;
    auto bytes = [&d](const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            d ^= p[i];
            d *= 1099511628211ull;
        }
    };
    for (const Vertex& v : m.vertices()) bytes(&v, sizeof v);
    for (const HalfEdge& h : m.half_edges()) bytes(&h, sizeof h);
    for (const Edge& e : m.edges()) bytes(&e, sizeof e);
    for (const Face& f : m.faces()) bytes(&f, sizeof f);
    const std::uint64_t curves = m.curves().size();
    bytes(&curves, sizeof curves);
    return d;
}

// The six sides of the unit cube, each n x n squares split into two triangles, the sides'
// triangles interleaved in id order (so that every block of faces and of edges spreads over
// the whole cube), outward and linked.
Mesh interleaved_triangle_box(std::uint32_t n) {
    Mesh m;
    std::vector<std::uint32_t> ids((n + 1) * (n + 1) * (n + 1), kNoId);
    auto vertex = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        std::uint32_t& id = ids[(x * (n + 1) + y) * (n + 1) + z];
        if (id == kNoId) id = m.add_vertex({float(x) / n, float(y) / n, float(z) / n});
        return id;
    };
    auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        m.add_triangle(a, b, c);
        m.add_triangle(a, c, d);
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            quad(vertex(i, j, 0), vertex(i, j + 1, 0), vertex(i + 1, j + 1, 0), vertex(i + 1, j, 0));
            quad(vertex(i, j, n), vertex(i + 1, j, n), vertex(i + 1, j + 1, n), vertex(i, j + 1, n));
            quad(vertex(i, 0, j), vertex(i + 1, 0, j), vertex(i + 1, 0, j + 1), vertex(i, 0, j + 1));
            quad(vertex(i, n, j), vertex(i, n, j + 1), vertex(i + 1, n, j + 1), vertex(i + 1, n, j));
            quad(vertex(0, i, j), vertex(0, i, j + 1), vertex(0, i + 1, j + 1), vertex(0, i + 1, j));
            quad(vertex(n, i, j), vertex(n, i + 1, j), vertex(n, i + 1, j + 1), vertex(n, i, j + 1));
        }
    }
    m.link_shared_edges();
    return m;
}

// Two triangles over a 100 x 100 square with a 4 x 4 grid of unit quads beside it.
Mesh long_sides_beside_a_grid() {
    Mesh m = linked_grid();
    const std::uint32_t a = m.add_vertex({10, 0, 0}), b = m.add_vertex({110, 0, 0});
    const std::uint32_t c = m.add_vertex({110, 100, 0}), d = m.add_vertex({10, 100, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(a, c, d);
    m.link_shared_edges();
    return m;
}

// The knife answers its edge and face questions from one look at the index near the path,
// scanning the chunks whose hierarchy no walk has built: the records it leaves are those of
// the knife that asked the index at every point and segment (the digests were taken with it),
// whether the index's hierarchies were built before the cut or not, and on meshes whose
// blocks each spread over the whole model.
TEST(Knife, PathsGiveTheSameRecordsWithOrWithoutBuiltHierarchies) {
    const Mesh box = interleaved_triangle_box(24);
    const Mesh beside = long_sides_beside_a_grid();
    const float s = 1.0f / 24;
    struct Case {
        const char* what;
        const Mesh* mesh;
        std::vector<Vec3> path;
        bool cuts;
        std::uint64_t digest;
    };
    std::vector<Vec3> row;
    for (int k = 0; k < 10; ++k) row.push_back({(5.0f + 0.5f * k) * s, 7.5f * s, 1.0f});
    const std::vector<Case> cases = {
        {"ten points over the top through one row", &box, row, true, 3225732362755861719ull},
        {"down a side", &box, {{1, 3.5f * s, 1}, {1, 3.5f * s, 0}}, true, 14388910716557286539ull},
        {"over an edge of the box", &box,
         {{3.5f * s, 1, 1}, {3.5f * s, 1, 0.5f}, {3.5f * s, 0.5f, 1}}, true,
         15646284940383371630ull},
        {"from inside a triangle to a side", &box, {{2.2f * s, 2.7f * s, 1}, {2.2f * s, 3 * s, 1}},
         true, 3208116906871124820ull},
        {"across the grid", &beside, {{0.5f, 0, 0}, {0.5f, 2.5f, 0}, {3.5f, 2.5f, 0}}, true,
         10067538777189907840ull},
        // Within the snap of a long side and a 2e-5th of it from its end: the end vertex,
        // 2 mm away, is spliced into the faces round it.
        {"next to a far corner", &beside, {{10.002f, 0.0f, 0}, {10.5f, 0.5f, 0}}, true,
         7410270159336568812ull},
        {"nowhere near the mesh", &beside, {{-50, -50, 3}, {-40, -45, 3}}, false,
         6878915456275380331ull},
    };
    for (const Case& c : cases) {
        std::uint64_t digests[2] = {0, 0};
        bool changed = false;
        for (int built = 0; built < 2; ++built) {
            Mesh m = *c.mesh;
            if (built != 0) {
                // Walks over everything build every hierarchy of the index the knife takes.
                const auto index = m.spatial_index();
                Aabb all;
                all.min = {-1e6f, -1e6f, -1e6f};
                all.max = {1e6f, 1e6f, 1e6f};
                std::vector<std::uint32_t> ids;
                index->faces_in_box(all, ids);
                index->edges_in_box(all, ids);
            }
            changed = m.knife_path(c.path).ok != 0;
            digests[built] = record_digest(m);
        }
        EXPECT_EQ(changed, c.cuts) << c.what;
        EXPECT_EQ(digests[0], digests[1]) << c.what;
        EXPECT_EQ(digests[0], c.digest) << c.what;
    }
}

TEST(FaceSplit, WithEdgeBetweenSideMidpointsAndCorners) {
    Mesh m;
    const std::uint32_t f = add_face(m, square(0, 0, 1));
    FaceExtras extras;
    extras.back_material = 2;
    m.set_face_extras(f, extras);
    m.set_face_material(f, 5);
    const Mesh::SplitResult r = m.split_face_with_edge(f, {0.5f, 0, 0}, {0.5f, 1, 0});
    ASSERT_EQ(r.ok, 1);
    EXPECT_FALSE(m.faces()[f].alive);
    EXPECT_EQ(m.count_alive_faces(), 2u);
    for (std::uint32_t g : m.alive_faces()) {
        EXPECT_EQ(m.face_vertices(g).size(), 4u);
        EXPECT_EQ(m.faces()[g].material, 5);
        EXPECT_EQ(m.faces()[g].extras, extras);
    }
    // Corner to the middle of a side that does not touch it: a triangle and a quad.
    Mesh n;
    const std::uint32_t s = add_face(n, square(0, 0, 1));
    ASSERT_EQ(n.split_face_with_edge(s, {0, 0, 0}, {1, 0.5f, 0}).ok, 1);
    std::vector<std::size_t> sizes;
    for (std::uint32_t g : n.alive_faces()) sizes.push_back(n.face_vertices(g).size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 4}));
    EXPECT_EQ(n.vertices().size(), 5u);  // the corner was found, not added
}

TEST(FaceSplit, WithEdgeMarksInnerDiagonalsOfLargePieces) {
    Mesh m;
    // A hexagon cut from one corner's neighbourhood: one piece of five or more corners.
    const std::uint32_t f = add_face(m, {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 1, 0}});
    ASSERT_EQ(m.split_face_with_edge(f, {1, 0, 0}, {2.5f, 1.5f, 0}).ok, 1);
    std::uint64_t seams = 0;
    for (const Edge& e : m.edges()) seams += (e.alive && e.seam) ? 1 : 0;
    EXPECT_GT(seams, 0u);
}

TEST(FaceSplit, WithEdgeRefusals) {
    Mesh m;
    const std::uint32_t f = add_face(m, square(0, 0, 1));
    EXPECT_EQ(m.split_face_with_edge(f, {0.5f, 0, 0.0002f}, {0.5f, 1, 0}).ok, 0);
    EXPECT_EQ(m.split_face_with_edge(f, {0.5f, 0, 0}, {0.5f, 0.000001f, 0}).ok, 0);
    EXPECT_EQ(m.split_face_with_edge(9, {0.5f, 0, 0}, {0.5f, 1, 0}).ok, 0);
    EXPECT_TRUE(m.faces()[f].alive);
}

TEST(FaceSplit, ByPlane) {
    Mesh m;
    const std::uint32_t f = add_face(m, square(0, 0, 1));
    // Through two opposite corners: two triangles sharing the corners on the plane.
    EXPECT_TRUE(m.split_face_by_plane(f, {0, 0, 0}, {1, -1, 0}));
    EXPECT_EQ(m.count_alive_faces(), 2u);
    EXPECT_EQ(m.vertices().size(), 4u);
    for (std::uint32_t g : m.alive_faces()) EXPECT_EQ(m.face_vertices(g).size(), 3u);
    // The two triangles are linked along the diagonal.
    std::uint64_t shared = 0;
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
        shared += m.edge_faces(static_cast<std::uint32_t>(e)).size() == 2 ? 1 : 0;
    }
    EXPECT_EQ(shared, 1u);
    // Touching one corner only, a dead face and a zero normal are refused.
    Mesh n;
    const std::uint32_t s = add_face(n, square(0, 0, 1));
    EXPECT_FALSE(n.split_face_by_plane(s, {0, 0, 0}, {1, 1, 0}));
    EXPECT_FALSE(n.split_face_by_plane(s, {0.5f, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(n.split_face_by_plane(7, {0.5f, 0, 0}, {1, 0, 0}));
    // A hexagon cut near one corner: a triangle, and a seven-corner side as five triangles
    // with no seams.
    Mesh h;
    const std::uint32_t x =
        add_face(h, {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 1, 0}});
    EXPECT_TRUE(h.split_face_by_plane(x, {2.5f, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(h.count_alive_faces(), 6u);
    for (const Edge& e : h.edges()) EXPECT_EQ(e.seam, 0);
}

TEST(FindOrAddVertex, LowestAliveWithinTheTolerance) {
    Mesh m;
    const std::uint32_t dead = m.add_vertex({1, 1, 1});
    const std::uint32_t a = m.add_vertex({1, 1, 1.00005f});
    m.add_vertex({1, 1, 1});
    m.vertices().write(dead).alive = 0;
    EXPECT_EQ(m.find_or_add_vertex({1, 1, 1}, 1e-4f), a);
    EXPECT_EQ(m.find_or_add_vertex({1, 1, 1}, 0.0f), 2u);
    EXPECT_EQ(m.find_or_add_vertex({1, 1, 1}, NAN), 3u);
    EXPECT_EQ(m.vertices().size(), 4u);
}

}  // namespace
}  // namespace zelkor
