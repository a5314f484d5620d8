// The planar region rebuild: merging across soft sides, dropped sides, regions with holes cut
// into hole-free faces, the outline and seed forms, beside vertices carried into the new
// sides, leftover linework as curves, and refusals that leave the mesh untouched.
#include "core/edit/planar_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

float alive_area(const Mesh& m) {
    float sum = 0.0f;
    for (std::uint32_t f : m.alive_faces()) sum += m.face_area(f);
    return sum;
}

std::uint32_t region_edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t x = kNoId, y = kNoId;
        if (m.edges()[e].alive && m.edge_endpoints(e, x, y) && std::min(x, y) == std::min(a, b) &&
            std::max(x, y) == std::max(a, b)) {
            return e;
        }
    }
    return kNoId;
}

// The sides of the face as (soft, seam, visible) with their end positions.
struct SideFlags {
    Vec3 a;
    Vec3 b;
    std::uint8_t soft;
    std::uint8_t seam;
    std::uint8_t visible;
};
std::vector<SideFlags> sides(const Mesh& m, std::uint32_t f) {
    std::vector<SideFlags> out;
    for (std::uint32_t h : m.face_half_edges(f)) {
        const HalfEdge& he = m.half_edges()[h];
        const Edge& e = m.edges()[he.edge];
        out.push_back({m.vertices()[he.vertex].position(),
                       m.vertices()[m.half_edges()[he.next].vertex].position(), e.soft, e.seam,
                       e.visible});
    }
    return out;
}

bool on_square_outline(Vec3 a, Vec3 b, float lo, float hi) {
    auto on = [&](float x) { return x == lo || x == hi; };
    return (a.x == b.x && on(a.x)) || (a.y == b.y && on(a.y));
}

// Two coplanar triangles sharing the side a-c; the first (material 3) is the larger.
struct TwoTriangles {
    Mesh mesh;
    std::uint32_t a, b, c, d;
    std::uint32_t t1, t2, diagonal;

    explicit TwoTriangles(bool soft_diagonal) {
        a = mesh.add_vertex({0, 0, 0});
        b = mesh.add_vertex({4, 0, 0});
        c = mesh.add_vertex({1, 1, 0});
        d = mesh.add_vertex({0, 1, 0});
        t1 = *mesh.add_triangle(a, b, c);
        t2 = *mesh.add_triangle(a, c, d);
        mesh.link_shared_edges();
        mesh.set_face_material(t1, 3);
        mesh.set_face_material(t2, 5);
        diagonal = region_edge_between(mesh, a, c);
        if (soft_diagonal) mesh.set_edge_soft(diagonal, 1);
    }
};

TEST(PlanarRegion, SoftDiagonalMergesTwoTrianglesIntoOneQuad) {
    TwoTriangles m(true);
    const PlanarRegionResult r =
        m.mesh.rebuild_planar_region({m.t1, m.t2}, kNoId, {}, false, kNoId, kNoId, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.faces_removed, 2u);
    ASSERT_EQ(r.new_faces.size(), 1u);
    EXPECT_TRUE(r.inside_faces.empty());
    EXPECT_EQ(r.curves_added, 0u);
    const std::uint32_t quad = r.new_faces[0];
    EXPECT_FALSE(m.mesh.faces()[m.t1].alive);
    EXPECT_FALSE(m.mesh.faces()[m.t2].alive);
    EXPECT_EQ(m.mesh.count_alive_faces(), 1u);
    // The region's label point lies in the larger triangle, whose attributes it takes.
    EXPECT_EQ(m.mesh.faces()[quad].material, 3);
    std::vector<std::uint32_t> ring = m.mesh.face_vertices(quad);
    std::sort(ring.begin(), ring.end());
    EXPECT_EQ(ring, (std::vector<std::uint32_t>{m.a, m.b, m.c, m.d}));
    EXPECT_EQ(m.mesh.vertices().size(), 4u) << "the old corners are reused";
    EXPECT_GT(m.mesh.faces()[quad].normal.z, 0.99f);
    for (const SideFlags& s : sides(m.mesh, quad)) {
        EXPECT_EQ(s.soft, 0);
        EXPECT_EQ(s.seam, 0);
        EXPECT_EQ(s.visible, 1);
    }
    // The old diagonal and the old outline sides had no face left: all erased.
    EXPECT_FALSE(m.mesh.edges()[m.diagonal].alive);
    EXPECT_EQ(m.mesh.count_alive_edges(), 4u);
    EXPECT_EQ(region_edge_between(m.mesh, m.a, m.c), kNoId);
}

// Unit squares in a row along x, each split into two triangles along one of its diagonals
// (rising: lower left to upper right), on shared vertices and linked; the triangles' materials
// count up from 1 in creation order. PLACE maps each level point into the floor's plane.
struct SplitSquares {
    Mesh mesh;
    std::vector<std::uint32_t> triangles;
    std::vector<std::uint32_t> diagonals;  // one per square
    std::vector<std::pair<std::uint32_t, std::uint32_t>> diagonal_ends;
    std::vector<std::uint32_t> middles;  // the sides between neighbouring squares

    SplitSquares(const std::vector<bool>& rising, const std::function<Vec3(Vec3)>& place) {
        const std::size_t n = rising.size();
        std::vector<std::uint32_t> low, high;
        for (std::size_t i = 0; i <= n; ++i) {
            low.push_back(mesh.add_vertex(place({float(i), 0, 0})));
            high.push_back(mesh.add_vertex(place({float(i), 1, 0})));
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = low[i], b = low[i + 1], c = high[i + 1], d = high[i];
            if (rising[i]) {
                triangles.push_back(*mesh.add_triangle(a, b, c));
                triangles.push_back(*mesh.add_triangle(a, c, d));
                diagonal_ends.emplace_back(a, c);
            } else {
                triangles.push_back(*mesh.add_triangle(a, b, d));
                triangles.push_back(*mesh.add_triangle(b, c, d));
                diagonal_ends.emplace_back(b, d);
            }
        }
        mesh.link_shared_edges();
        for (std::size_t k = 0; k < triangles.size(); ++k) {
            mesh.set_face_material(triangles[k], std::int32_t(k + 1));
        }
        for (const auto& [x, y] : diagonal_ends) diagonals.push_back(region_edge_between(mesh, x, y));
        for (std::size_t i = 1; i < n; ++i) middles.push_back(region_edge_between(mesh, low[i], high[i]));
    }
};

// A square split along either diagonal merges into one face of its area whichever diagonal
// the merged outline's own triangulation uses: the point the rebuild tests for the merged
// face may then lie on the old diagonal, and the face must still come back, with the
// attributes of one of the triangles and on the old corners.
TEST(PlanarRegion, TrianglesOfSquaresMergeIntoOneFaceAcrossEitherDiagonal) {
    const std::function<Vec3(Vec3)> level = [](Vec3 p) { return p; };
    const std::function<Vec3(Vec3)> raised = [](Vec3 p) { return Vec3{p.x + 10.0f, p.y - 3.0f, 2.5f}; };
    const std::function<Vec3(Vec3)> tilted = [](Vec3 p) {
        const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
        return Vec3{p.x, c * p.y, s * p.y};
    };
    const std::function<Vec3(Vec3)> turned = [](Vec3 p) {  // turned 30 degrees in the floor
        const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
        return Vec3{c * p.x - s * p.y, s * p.x + c * p.y, 0.0f};
    };
    const std::function<Vec3(Vec3)> walls[] = {level, raised, tilted, turned};
    const char* wall_names[] = {"level", "raised", "tilted", "turned"};
    struct Case {
        const char* name;
        std::vector<bool> rising;
        bool drop;  // dissolve the first square's diagonal; else all inner sides are soft
    };
    const Case cases[] = {
        {"one square, rising diagonal, soft", {true}, false},
        {"one square, falling diagonal, soft", {false}, false},
        {"one square, rising diagonal, dropped", {true}, true},
        {"one square, falling diagonal, dropped", {false}, true},
        {"two squares, both rising", {true, true}, false},
        {"two squares, both falling", {false, false}, false},
        {"two squares, rising then falling", {true, false}, false},
        {"two squares, falling then rising", {false, true}, false},
    };
    for (std::size_t w = 0; w < 4; ++w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wall_names[w]) + ": " + c.name);
            SplitSquares sq(c.rising, walls[w]);
            const std::size_t corners = sq.mesh.vertices().size();
            PlanarRegionResult r;
            if (c.drop) {
                const auto [x, y] = sq.diagonal_ends[0];
                r = sq.mesh.dissolve_edges(sq.triangles, x, y);
            } else {
                for (std::uint32_t e : sq.diagonals) sq.mesh.set_edge_soft(e, 1);
                for (std::uint32_t e : sq.middles) sq.mesh.set_edge_soft(e, 1);
                r = sq.mesh.rebuild_planar_region(sq.triangles, kNoId, {}, false, kNoId, kNoId,
                                                  false);
            }
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.faces_removed, sq.triangles.size());
            EXPECT_EQ(r.new_faces.size(), 1u) << "the merged face is lost";
            if (r.new_faces.size() != 1) continue;
            const std::uint32_t f = r.new_faces[0];
            EXPECT_EQ(sq.mesh.count_alive_faces(), 1u);
            EXPECT_NEAR(sq.mesh.face_area(f), float(c.rising.size()), 1e-5f);
            const std::int32_t material = sq.mesh.faces()[f].material;
            EXPECT_TRUE(material >= 1 && material <= std::int32_t(sq.triangles.size()))
                << "the attributes of a merged triangle: " << material;
            EXPECT_EQ(sq.mesh.vertices().size(), corners) << "the old corners are reused";
            EXPECT_EQ(sq.mesh.face_side_count(f), 2 * c.rising.size() + 2);
            const Vec3 o = walls[w]({0, 0, 0});
            const Vec3 up = cross(walls[w]({1, 0, 0}) - o, walls[w]({0, 1, 0}) - o);
            EXPECT_GT(dot(sq.mesh.faces()[f].normal, up), 0.0f) << "the face keeps its side";
            for (std::uint32_t e : sq.diagonals) EXPECT_FALSE(sq.mesh.edges()[e].alive);
        }
    }
}

// The strip a boolean leaves on a wall at y = 0.9: a 0.2 square and a 0.6 x 0.2 rectangle
// beside it, each split into two triangles along a diagonal, every inner side soft, listed in
// the order the boolean gives them. The merged strip's test point lies on the rectangle's old
// diagonal (in neither of its triangles by the crossing test): the strip still comes back as
// one face over the old corners, the two ends of the square's side kept on its long sides.
TEST(PlanarRegion, BooleanWallStripMergesAcrossTheDiagonalItsPointLiesOn) {
    // The boolean's own coordinates, a few units in the last place off the round values.
    const float wall = 0x1.ccccccp-1f;  // 0.9
    Mesh m;
    const std::uint32_t p = m.add_vertex({0x1.333332p-1f, wall, 0.6f});
    const std::uint32_t q = m.add_vertex({0x1.33333p-1f, wall, 0.4f});
    const std::uint32_t r = m.add_vertex({0x1.999998p-1f, wall, 0.4f});
    const std::uint32_t s = m.add_vertex({0x1.999998p-1f, wall, 0.6f});
    const std::uint32_t t = m.add_vertex({0.0f, wall, 0.6f});
    const std::uint32_t u = m.add_vertex({0.0f, wall, 0.4f});
    const std::vector<std::uint32_t> strip = {*m.add_triangle(p, q, r), *m.add_triangle(p, r, s),
                                              *m.add_triangle(p, t, u), *m.add_triangle(p, u, q)};
    m.link_shared_edges();
    for (const auto& [x, y] : {std::pair{p, r}, std::pair{p, q}, std::pair{p, u}}) {
        m.set_edge_soft(region_edge_between(m, x, y), 1);
    }
    const PlanarRegionResult result = m.dissolve_edges(strip, kNoId, kNoId);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.faces_removed, 4u);
    ASSERT_EQ(result.new_faces.size(), 1u) << "the strip is lost";
    const std::uint32_t f = result.new_faces[0];
    EXPECT_EQ(m.count_alive_faces(), 1u);
    EXPECT_NEAR(m.face_area(f), 0.16f, 1e-6f);
    EXPECT_LT(m.faces()[f].normal.y, -0.99f);
    std::vector<std::uint32_t> ring = m.face_vertices(f);
    std::sort(ring.begin(), ring.end());
    EXPECT_EQ(ring, (std::vector<std::uint32_t>{p, q, r, s, t, u}));
    EXPECT_EQ(m.vertices().size(), 6u);
    EXPECT_EQ(m.naked_edge_count(), 6u) << "the strip's outline, and nothing inside it";
}

TEST(PlanarRegion, HardDiagonalKeepsTwoTrianglesUnlessDropped) {
    {
        TwoTriangles m(false);
        const PlanarRegionResult r =
            m.mesh.rebuild_planar_region({m.t1, m.t2}, kNoId, {}, false, kNoId, kNoId, false);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.new_faces.size(), 2u);
        std::vector<std::int32_t> materials;
        for (std::uint32_t f : r.new_faces) {
            EXPECT_EQ(m.mesh.face_side_count(f), 3u);
            materials.push_back(m.mesh.faces()[f].material);
        }
        std::sort(materials.begin(), materials.end());
        EXPECT_EQ(materials, (std::vector<std::int32_t>{3, 5}));
        EXPECT_NEAR(alive_area(m.mesh), 2.5f, 1e-5f);
    }
    {
        TwoTriangles m(false);
        const PlanarRegionResult r =
            m.mesh.rebuild_planar_region({m.t1, m.t2}, kNoId, {}, false, m.c, m.a, false);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.new_faces.size(), 1u);
        EXPECT_EQ(m.mesh.face_side_count(r.new_faces[0]), 4u);
    }
}

TEST(PlanarRegion, FrameAroundAHoleBecomesHoleFreeFacesJoinedBySoftSeams) {
    Mesh mesh;
    std::vector<std::uint32_t> o, i;  // outer corners, hole corners
    for (Vec3 p : square(0, 0, 3)) o.push_back(mesh.add_vertex(p));
    for (Vec3 p : square(1, 1, 1)) i.push_back(mesh.add_vertex(p));
    std::vector<std::uint32_t> frame;
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        frame.push_back(*mesh.add_quad(o[k], o[n], i[n], i[k]));
    }
    mesh.link_shared_edges();
    for (int k = 0; k < 4; ++k) mesh.set_edge_soft(region_edge_between(mesh, o[k], i[k]), 1);
    const PlanarRegionResult r =
        mesh.rebuild_planar_region(frame, kNoId, {}, false, kNoId, kNoId, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.faces_removed, 4u);
    ASSERT_GE(r.new_faces.size(), 2u);
    EXPECT_NEAR(alive_area(mesh), 8.0f, 1e-4f) << "the hole stays open";
    EXPECT_EQ(mesh.vertices().size(), 8u);
    int outline_sides = 0;
    for (std::uint32_t f : r.new_faces) {
        EXPECT_GT(mesh.faces()[f].normal.z, 0.99f);
        for (const SideFlags& s : sides(mesh, f)) {
            if (on_square_outline(s.a, s.b, 0, 3) || on_square_outline(s.a, s.b, 1, 2)) {
                ++outline_sides;
                EXPECT_EQ(s.soft, 0);
                EXPECT_EQ(s.seam, 0);
            } else {
                EXPECT_EQ(s.soft, 1) << "a cut through the region";
                EXPECT_EQ(s.seam, 1);
            }
        }
    }
    EXPECT_EQ(outline_sides, 8);
}

TEST(PlanarRegion, OutlineFormKeepsTheFacePartsAndMarksThoseInside) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 2));
    mesh.set_face_material(f, 7);
    const std::vector<Vec3> outline = square(1, 1, 2);
    const PlanarRegionResult r =
        mesh.rebuild_planar_region({f}, kNoId, outline, false, kNoId, kNoId, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.faces_removed, 1u);
    ASSERT_EQ(r.new_faces.size(), 2u);
    ASSERT_EQ(r.inside_faces.size(), 1u);
    // The part of the outline beyond the face has no owner and no seed: it is not kept.
    EXPECT_NEAR(alive_area(mesh), 4.0f, 1e-5f);
    EXPECT_NEAR(mesh.face_area(r.inside_faces[0]), 1.0f, 1e-5f);
    for (std::uint32_t g : r.new_faces) EXPECT_EQ(mesh.faces()[g].material, 7);
    // The outline corner inside the face becomes a vertex at its exact position.
    bool exact = false;
    for (std::uint32_t v : mesh.face_vertices(r.inside_faces[0])) {
        const Vec3 p = mesh.vertices()[v].position();
        exact = exact || (p.x == 1.0f && p.y == 1.0f && p.z == 0.0f);
    }
    EXPECT_TRUE(exact);
}

TEST(PlanarRegion, CoplanarVerticesBesideTheRegionSplitItsSides) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 2));
    // A neighbour on the right whose corners sit on the square's right side.
    const std::uint32_t n =
        add_face(mesh, {{2, 0.5f, 0}, {3, 0.5f, 0}, {3, 1.5f, 0}, {2, 1.5f, 0}});
    const std::vector<std::uint32_t> beside = mesh.face_vertices(n);
    const PlanarRegionResult r =
        mesh.rebuild_planar_region({f}, kNoId, {}, false, kNoId, kNoId, false);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.new_faces.size(), 1u);
    const std::vector<std::uint32_t> ring = mesh.face_vertices(r.new_faces[0]);
    EXPECT_EQ(ring.size(), 6u);
    EXPECT_NE(std::find(ring.begin(), ring.end(), beside[0]), ring.end());
    EXPECT_NE(std::find(ring.begin(), ring.end(), beside[3]), ring.end());
    EXPECT_TRUE(mesh.faces()[n].alive) << "faces beside the region are not rebuilt";
}

TEST(PlanarRegion, NeighbourAlongTheRegionTakesTheNewPointsOnTheSharedSide) {
    Mesh mesh;
    const std::vector<std::uint32_t> v = {mesh.add_vertex({0, 0, 0}),  mesh.add_vertex({2, 0, 0}),
                                          mesh.add_vertex({2, 2, 0}),  mesh.add_vertex({0, 2, 0}),
                                          mesh.add_vertex({2, 0, -1}), mesh.add_vertex({0, 0, -1})};
    const std::uint32_t floor = *mesh.add_quad(v[0], v[1], v[2], v[3]);
    const std::uint32_t wall = *mesh.add_quad(v[1], v[0], v[5], v[4]);
    mesh.link_shared_edges();
    // An outline whose lower corners land on the floor's side over the wall.
    const std::vector<Vec3> outline = {{0.5f, 0, 0}, {1.5f, 0, 0}, {1.5f, 1, 0}, {0.5f, 1, 0}};
    const PlanarRegionResult r =
        mesh.rebuild_planar_region({floor}, kNoId, outline, false, kNoId, kNoId, true);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(mesh.faces()[wall].alive) << "the wall was rebuilt with the new corners";
    std::uint32_t new_wall = kNoId;
    for (std::uint32_t f : mesh.alive_faces()) {
        if (mesh.faces()[f].normal.y < -0.99f) new_wall = f;
    }
    ASSERT_NE(new_wall, kNoId);
    std::vector<float> xs;
    for (std::uint32_t id : mesh.face_vertices(new_wall)) {
        const Vec3 p = mesh.vertices()[id].position();
        if (p.z == 0.0f) xs.push_back(p.x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 0.5f, 1.5f, 2.0f}));
    // Relinking the rebuilt faces closes every side between floor and wall.
    std::vector<std::uint32_t> all;
    for (std::uint32_t id = 0; id < mesh.vertices().size(); ++id) all.push_back(id);
    mesh.relink_edges_near_vertices(all);
    for (std::uint32_t e : mesh.naked_edges()) {
        std::uint32_t a = kNoId, b = kNoId;
        ASSERT_TRUE(mesh.edge_endpoints(e, a, b));
        const bool top =
            mesh.vertices()[a].position().z == 0.0f && mesh.vertices()[b].position().z == 0.0f &&
            mesh.vertices()[a].position().y == 0.0f && mesh.vertices()[b].position().y == 0.0f;
        EXPECT_FALSE(top) << "a T-junction was left on the shared side";
    }
}

TEST(PlanarRegion, DanglingLineworkBecomesOpenCurves) {
    Mesh mesh;
    // A square whose ring runs up a slit from (1, 2) to (1, 1) and back.
    std::vector<std::uint32_t> ring;
    for (Vec3 p : std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}}) {
        ring.push_back(mesh.add_vertex(p));
    }
    ring.push_back(ring[3]);
    ring.push_back(mesh.add_vertex({0, 2, 0}));
    const std::uint32_t f = *mesh.add_ngon(ring);
    const PlanarRegionResult r =
        mesh.rebuild_planar_region({f}, kNoId, {}, false, kNoId, kNoId, false);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.curves_added, 1u);
    ASSERT_EQ(mesh.curves().size(), 1u);
    const Curve& c = mesh.curves()[0];
    EXPECT_EQ(c.closed, 0);
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(std::min(c.points[0].y, c.points[1].y), 1.0f);
    EXPECT_EQ(std::max(c.points[0].y, c.points[1].y), 2.0f);
    EXPECT_NEAR(alive_area(mesh), 4.0f, 1e-5f);
}

TEST(PlanarRegion, RefusalsLeaveTheMeshUntouched) {
    struct Case {
        const char* name;
        // 100 stands for the live square, 101 the dead one, 102 the face whose corners are
        // collinear, 103 a face with a corner that is not a number.
        std::vector<std::uint32_t> faces;
        std::vector<Vec3> outline;
        bool require_overlap;
    };
    const std::vector<Case> cases = {
        {"empty list", {}, {}, false},
        {"id beyond the faces", {100, 99}, {}, false},
        {"dead face in the list", {100, 101}, {}, false},
        {"outline wholly outside with overlap required", {100}, square(5, 5, 1), true},
        {"collinear plane points", {102}, {}, false},
        {"a corner that is not a number", {100, 103}, {}, false},
        {"an outline corner that is not a number",
         {100},
         {{0, 0, 0}, {1, 0, 0}, {1, std::nanf(""), 0}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        const std::uint32_t live = add_face(mesh, square(0, 0, 2));
        const std::uint32_t dead = add_face(mesh, square(5, 5, 1));
        mesh.erase_face(dead);
        const std::uint32_t flat = add_face(mesh, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        const std::uint32_t broken =
            add_face(mesh, {{0, 0, 0}, {1, 0, 0}, {std::nanf(""), 1, 0}, {0, 1, 0}});
        std::vector<std::uint32_t> faces;
        for (std::uint32_t f : c.faces) {
            faces.push_back(f == 100   ? live
                            : f == 101 ? dead
                            : f == 102 ? flat
                            : f == 103 ? broken
                                       : f);
        }
        const Mesh before = mesh;
        const PlanarRegionResult r = mesh.rebuild_planar_region(faces, kNoId, c.outline, false,
                                                                kNoId, kNoId, c.require_overlap);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.new_faces.empty());
        EXPECT_TRUE(r.inside_faces.empty());
        EXPECT_EQ(r.faces_removed, 0u);
        EXPECT_TRUE(testing_fixtures::same_elements(mesh, before));
        EXPECT_TRUE(mesh.curves().empty());
    }
}

// ---------------------------------------------------------------- seed form

TEST(ImprintCoplanarFace, NewFaceAroundASmallerFaceLeavesItAsAnIsland) {
    Mesh mesh;
    const std::uint32_t inner = add_face(mesh, square(1, 1, 1));
    mesh.set_face_material(inner, 4);
    const std::vector<std::uint32_t> inner_ring = mesh.face_vertices(inner);
    const std::uint32_t outer = add_face(mesh, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    mesh.set_face_material(outer, 9);
    const std::uint64_t vertices = mesh.vertices().size();
    const PlanarRegionResult r = mesh.imprint_coplanar_face(outer);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.faces_removed, 2u);
    EXPECT_EQ(r.inside_faces, r.new_faces) << "every region lies inside the new face";
    EXPECT_EQ(mesh.vertices().size(), vertices) << "no vertex is added";
    EXPECT_NEAR(alive_area(mesh), 12.0f, 1e-4f);
    float island_area = 0.0f, ring_area = 0.0f;
    int islands = 0;
    for (std::uint32_t f : r.new_faces) {
        EXPECT_GT(mesh.faces()[f].normal.z, 0.99f);
        if (mesh.faces()[f].material == 4) {
            ++islands;
            island_area += mesh.face_area(f);
            std::vector<std::uint32_t> ring = mesh.face_vertices(f);
            std::vector<std::uint32_t> expected = inner_ring;
            std::sort(ring.begin(), ring.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(ring, expected) << "the island keeps the inner face's corners";
        } else {
            EXPECT_EQ(mesh.faces()[f].material, 9);
            ring_area += mesh.face_area(f);
        }
    }
    EXPECT_EQ(islands, 1);
    EXPECT_NEAR(island_area, 1.0f, 1e-5f);
    EXPECT_NEAR(ring_area, 11.0f, 1e-4f);
}

TEST(ImprintCoplanarFace, RefusesWithEmptyListsAndNoChange) {
    Mesh mesh;
    add_face(mesh, square(1, 1, 1, 1.0f));  // above the plane of the new face
    const std::uint32_t outer = add_face(mesh, square(0, 0, 4));
    const std::uint32_t gone = add_face(mesh, square(0, 0, 4));
    mesh.erase_face(gone);
    const Mesh before = mesh;
    for (std::uint32_t face : {outer, gone, std::uint32_t{77}, kNoId}) {
        SCOPED_TRACE(face);
        const PlanarRegionResult r = mesh.imprint_coplanar_face(face);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.new_faces.empty());
        EXPECT_TRUE(r.inside_faces.empty());
        EXPECT_TRUE(testing_fixtures::same_elements(mesh, before));
    }
}

// ---------------------------------------------------------------- entries and kernels

TEST(RebuildKernels, EdgeKeyIsTheSameBothWays) {
    EXPECT_EQ(edge_key(7, 3), edge_key(3, 7));
    EXPECT_EQ(edge_key(7, 3), (std::uint64_t{3} << 32) | 7u);
}

TEST(RebuildKernels, SharedSideIsLeftOutWhenSoftOrSeamOrDissolved) {
    struct Case {
        const char* name;
        bool soft;
        bool seam;
        bool dissolve_diagonal;
        std::size_t faces;
    };
    const std::vector<Case> cases = {
        {"hard: both faces emit it", false, false, false, 2},
        {"soft", true, false, false, 1},
        {"seam", false, true, false, 1},
        {"hard but dissolved", false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoTriangles m(c.soft);
        if (c.seam) m.mesh.set_edge_seam(m.diagonal, 1);
        const PlanarRegionResult r =
            c.dissolve_diagonal ? m.mesh.dissolve_edges({m.t1, m.t2}, m.c, m.a)
                                : m.mesh.dissolve_edges({m.t1, m.t2}, kNoId, kNoId);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.faces_removed, 2u);
        ASSERT_EQ(r.new_faces.size(), c.faces);
        EXPECT_NEAR(alive_area(m.mesh), 2.5f, 1e-5f);
        if (c.faces == 1) {
            EXPECT_EQ(m.mesh.face_side_count(r.new_faces[0]), 4u);
        }
    }
}

TEST(RebuildKernels, CoplanarVertexSplitsASideOnlyInsideItsSpan) {
    struct Case {
        const char* name;
        Vec3 point;  // a corner of a face beside the square's side x = 2
        std::size_t corners;
    };
    const std::vector<Case> cases = {
        {"on the side", {2, 1, 0}, 5},
        {"5e-5 beside the side", {2.00005f, 1, 0}, 5},
        {"5e-4 beside the side", {2.0005f, 1, 0}, 4},
        {"2e-4 above the plane", {2, 1, 0.0002f}, 4},
        {"within a millionth of the span from an end", {2, 1e-6f, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        const std::uint32_t f = add_face(mesh, square(0, 0, 2));
        const std::uint32_t beside = mesh.add_vertex(c.point);
        mesh.add_triangle(beside, mesh.add_vertex({3, 0.5f, 0}), mesh.add_vertex({3, 1.5f, 0}));
        const PlanarRegionResult r = mesh.dissolve_edges({f}, kNoId, kNoId);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.new_faces.size(), 1u);
        const std::vector<std::uint32_t> ring = mesh.face_vertices(r.new_faces[0]);
        EXPECT_EQ(ring.size(), c.corners);
        if (c.corners == 5) {
            EXPECT_NE(std::find(ring.begin(), ring.end(), beside), ring.end());
        }
    }
}

// Once a mesh keeps a spatial index (or the caller gives its own source of faces near a box),
// the vertices beside the region come from the box round the region instead of a pass over
// every face: the rebuilt mesh must be the same, down to the order in which two beside
// vertices at one point split a side.
TEST(RebuildKernels, BesideVerticesFromTheIndexGiveTheSameMeshAsTheScan) {
    struct Case {
        const char* name;
        float tilt;  // the region's plane leans by this much per unit of x
    };
    for (const Case& c : {Case{"flat", 0.0f}, Case{"tilted", 0.37f}}) {
        SCOPED_TRACE(c.name);
        auto build = [&](Mesh& mesh) {
            auto at = [&](float x, float y) { return Vec3{x, y, c.tilt * x}; };
            // Far faces first, so that the near ones are not the lowest ids, and enough of
            // them that the mesh passes a chunk of faces (below one the rebuild always scans).
            for (int i = 0; i < 1024; ++i) {
                const float x = 50.0f + 3.0f * static_cast<float>(i);
                add_face(mesh, {at(x, 0), at(x + 1, 0), at(x + 1, 1), at(x, 1)});
            }
            // The region: two triangles of a square; the diagonal a-d is dissolved.
            const std::uint32_t a = mesh.add_vertex(at(0, 0));
            const std::uint32_t b = mesh.add_vertex(at(2, 0));
            const std::uint32_t d = mesh.add_vertex(at(2, 2));
            const std::uint32_t e = mesh.add_vertex(at(0, 2));
            const std::uint32_t t1 = *mesh.add_triangle(a, b, d);
            const std::uint32_t t2 = *mesh.add_triangle(a, d, e);
            // Neighbours whose corners sit on the region's sides; two of them put a vertex
            // each at the same point of the right side.
            add_face(mesh, {at(2, 0.5f), at(3, 0.5f), at(3, 1.0f), at(2, 1.0f)});
            add_face(mesh, {at(2, 1.0f), at(3, 1.0f), at(3, 1.5f), at(2, 1.5f)});
            add_face(mesh, {at(0.5f, 2), at(1.5f, 2), at(1.5f, 3), at(0.5f, 3)});
            add_face(mesh, {at(-1, 0.25f), at(0, 0.25f), at(0, 0.75f), at(-1, 0.75f)});
            mesh.link_shared_edges();
            return std::vector<std::uint32_t>{t1, t2, a, d};
        };
        Mesh scanned;
        Mesh indexed;
        Mesh sourced;
        const std::vector<std::uint32_t> ids = build(scanned);
        ASSERT_EQ(build(indexed), ids);
        ASSERT_EQ(build(sourced), ids);
        ASSERT_NE(indexed.spatial_index(), nullptr);
        ASSERT_NE(sourced.spatial_index(), nullptr);
        ASSERT_FALSE(indexed.faces_fewer_than_a_chunk());
        const std::vector<std::uint32_t> region{ids[0], ids[1]};
        // A caller's source may hand over more faces than the box holds, unsorted and repeated
        // (here every face, from the last down, twice); the index is then not asked at all.
        std::uint64_t asked = 0;
        const FacesNearBox every_face = [&](const Aabb&, std::vector<std::uint32_t>& out) {
            ++asked;
            for (int round = 0; round < 2; ++round) {
                for (auto f = static_cast<std::uint32_t>(sourced.faces().size()); f-- > 0;) {
                    out.push_back(f);
                }
            }
        };
        const PlanarRegionResult rs = scanned.dissolve_edges(region, ids[2], ids[3]);
        const PlanarRegionResult ri = indexed.dissolve_edges(region, ids[2], ids[3]);
        PlanarRegionResult rc;
        {
            // The innermost scope belongs to another mesh and is passed over.
            const FacesNearBox nothing = [](const Aabb&, std::vector<std::uint32_t>&) {};
            const FacesNearBoxScope scope(sourced, every_face);
            const FacesNearBoxScope other(scanned, nothing);
            rc = sourced.dissolve_edges(region, ids[2], ids[3]);
        }
        ASSERT_TRUE(rs.ok);
        ASSERT_TRUE(ri.ok);
        ASSERT_TRUE(rc.ok);
        EXPECT_EQ(asked, 1u);
        EXPECT_EQ(rs.new_faces, ri.new_faces);
        EXPECT_EQ(rs.new_faces, rc.new_faces);
        ASSERT_EQ(rs.new_faces.size(), 1u);
        EXPECT_EQ(scanned.face_vertices(rs.new_faces[0]).size(), 11u);
        EXPECT_TRUE(testing_fixtures::same_elements(scanned, indexed));
        EXPECT_TRUE(testing_fixtures::same_elements(scanned, sourced));
    }
}

TEST(RebuildKernels, OutlineCornerNearAnExistingVertexReusesIt) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 2));
    const std::uint32_t corner = mesh.face_vertices(f)[2];  // (2, 2)
    const std::uint64_t vertices = mesh.vertices().size();
    const std::vector<Vec3> outline = {
        {1, 1, 0}, {2, 1, 0}, {2.00005f, 1.99995f, 0}, {1, 2, 0}};
    const PlanarRegionResult r = mesh.rebuild_faces_in_outline({f}, outline);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.inside_faces.size(), 1u);
    const std::vector<std::uint32_t> ring = mesh.face_vertices(r.inside_faces[0]);
    EXPECT_NE(std::find(ring.begin(), ring.end(), corner), ring.end());
    EXPECT_EQ(mesh.vertices().size(), vertices + 3) << "only the three new corners are added";
    EXPECT_NEAR(alive_area(mesh), 4.0f, 1e-4f);
}

TEST(RebuildFacesInOutline, CutsTheOutlineIntoTheFaces) {
    Mesh mesh;
    const std::uint32_t f = add_face(mesh, square(0, 0, 2));
    mesh.set_face_material(f, 7);
    const PlanarRegionResult r = mesh.rebuild_faces_in_outline({f}, square(0.5f, 0.5f, 1));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.faces_removed, 1u);
    ASSERT_EQ(r.inside_faces.size(), 1u);
    EXPECT_NEAR(mesh.face_area(r.inside_faces[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(alive_area(mesh), 4.0f, 1e-4f);
    for (std::uint32_t g : r.new_faces) EXPECT_EQ(mesh.faces()[g].material, 7);
}

TEST(RebuildFacesInOutline, ShortOrOutsideRingsChangeNothing) {
    const std::vector<std::vector<Vec3>> rings = {
        {}, {{0, 0, 0}, {1, 1, 0}}, square(5, 5, 1)};
    for (const std::vector<Vec3>& ring : rings) {
        SCOPED_TRACE(ring.size());
        Mesh mesh;
        const std::uint32_t f = add_face(mesh, square(0, 0, 2));
        const Mesh before = mesh;
        const PlanarRegionResult r = mesh.rebuild_faces_in_outline({f}, ring);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.new_faces.empty());
        EXPECT_TRUE(testing_fixtures::same_elements(mesh, before));
    }
}

// A 6 x 6 grid of unit quads on shared vertices with walls hanging from its front row (y = 0),
// linked. The walls are cut at the half metres, so their top corners lie inside the grid's
// front sides (what a rebuild along that row must take in). PLACE maps each level point into
// the plane the grid lies in.
Mesh walled_grid(const std::function<Vec3(Vec3)>& place) {
    Mesh mesh;
    constexpr int n = 6;
    std::vector<std::uint32_t> top;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) top.push_back(mesh.add_vertex(place({float(i), float(j), 0})));
    }
    const auto at = [&](int i, int j) { return top[std::size_t(j * (n + 1) + i)]; };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) mesh.add_quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
    std::vector<float> xs{0.0f};
    for (int i = 0; i < n; ++i) xs.push_back(float(i) + 0.5f);
    xs.push_back(float(n));
    std::vector<std::uint32_t> high, low;
    for (float x : xs) {
        high.push_back(mesh.add_vertex(place({x, 0, 0})));
        low.push_back(mesh.add_vertex(place({x, 0, -1})));
    }
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) mesh.add_quad(high[i + 1], high[i], low[i], low[i + 1]);
    // Far triangles, so that the mesh passes a chunk of faces: below one a rebuild scans every
    // face whether or not the mesh keeps an index.
    for (int i = 0; i < 1024; ++i) {
        const Vec3 p{500.0f + float(i), 500.0f, 500.0f};
        mesh.add_triangle(mesh.add_vertex(p), mesh.add_vertex(p + Vec3{0.5f, 0, 0}),
                          mesh.add_vertex(p + Vec3{0, 0.5f, 0}));
    }
    mesh.link_shared_edges();
    return mesh;
}

std::vector<Vec3> placed(const std::function<Vec3(Vec3)>& place, std::vector<Vec3> points) {
    for (Vec3& p : points) p = place(p);
    return points;
}

// The beside vertices of a rebuild come from the spatial index when the mesh keeps one and
// from a pass over every face otherwise: each case runs on a copy without any index and on a
// copy whose index was built first, and both must come out record for record alike.
TEST(PlanarRegion, TheSpatialIndexGivesTheResultOfTheScan) {
    const std::function<Vec3(Vec3)> level = [](Vec3 p) { return p; };
    // Tilted about the x axis by 30 degrees: the imprint's own search then scans as well.
    const std::function<Vec3(Vec3)> tilted = [](Vec3 p) {
        const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
        return Vec3{p.x + 0.25f, c * p.y - s * p.z, s * p.y + c * p.z};
    };
    using Run = std::function<PlanarRegionResult(Mesh&, std::uint32_t seed)>;
    // The seed's imprint with the faces inside it listed as imprint_coplanar_face finds them.
    const auto imprint_listing = [](const std::vector<std::uint32_t>& within) -> Run {
        return [within](Mesh& m, std::uint32_t seed) {
            return m.rebuild_planar_region(within, seed, {}, true, kNoId, kNoId, true);
        };
    };
    struct Case {
        const char* name;
        const std::function<Vec3(Vec3)>* place;
        std::vector<Vec3> seed;  // a face drawn over the grid first, or none
        Run run;                 // null: the imprint of the seed
    };
    const Case cases[] = {
        {"level seed on grid lines, walls below its front side", &level,
         {{1, 0, 0}, {4, 0, 0}, {4, 3, 0}, {1, 3, 0}}, nullptr},
        {"level seed with corners inside the walls' top sides", &level,
         {{1.5f, 0, 0}, {3.5f, 0, 0}, {3.5f, 2.5f, 0}, {1.5f, 2.5f, 0}}, nullptr},
        {"tilted seed on grid lines", &tilted, {{1, 0, 0}, {4, 0, 0}, {4, 3, 0}, {1, 3, 0}}, nullptr},
        {"tilted seed with corners inside the walls' top sides", &tilted,
         {{1.5f, 0, 0}, {3.5f, 0, 0}, {3.5f, 2.5f, 0}, {1.5f, 2.5f, 0}}, nullptr},
        {"outline across the front row", &level, {},
         [](Mesh& m, std::uint32_t) {
             return m.rebuild_faces_in_outline({0, 1, 2, 3},
                                               {{0.5f, 0, 0}, {3.5f, 0, 0}, {3.5f, 0.5f, 0}, {0.5f, 0.5f, 0}});
         }},
        {"dissolving the side between two quads", &level, {},
         [](Mesh& m, std::uint32_t) {
             const std::vector<std::uint32_t> a = m.face_vertices(7), b = m.face_vertices(8);
             std::vector<std::uint32_t> shared;
             for (std::uint32_t v : a) {
                 if (std::find(b.begin(), b.end(), v) != b.end()) shared.push_back(v);
             }
             EXPECT_EQ(shared.size(), 2u);
             return m.dissolve_edges({7, 8}, shared.at(0), shared.at(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh base = walled_grid(*c.place);
        std::uint32_t seed = kNoId;
        if (!c.seed.empty()) seed = add_face(base, placed(*c.place, c.seed));
        Run run = c.run;
        if (!run && c.place == &level) {
            // Listed from a scratch copy: the search itself builds an index for level faces.
            Mesh scratch = base;
            scratch.caches() = Mesh::CacheSlots{};
            const std::vector<std::uint32_t> within = scratch.coplanar_faces_within_face(seed);
            ASSERT_FALSE(within.empty());
            run = imprint_listing(within);
        } else if (!run) {
            run = [](Mesh& m, std::uint32_t f) { return m.imprint_coplanar_face(f); };
        }
        Mesh scanned = base;
        scanned.caches() = Mesh::CacheSlots{};
        Mesh indexed = base;
        indexed.caches() = Mesh::CacheSlots{};
        ASSERT_NE(indexed.spatial_index(), nullptr);
        ASSERT_FALSE(indexed.faces_fewer_than_a_chunk());
        const PlanarRegionResult a = run(scanned, seed);
        const PlanarRegionResult b = run(indexed, seed);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(b.ok, a.ok);
        EXPECT_EQ(b.new_faces, a.new_faces);
        EXPECT_EQ(b.inside_faces, a.inside_faces);
        EXPECT_EQ(b.curves_added, a.curves_added);
        EXPECT_TRUE(testing_fixtures::same_elements(indexed, scanned));
        EXPECT_EQ(indexed.curves().size(), scanned.curves().size());
        EXPECT_FALSE(testing_fixtures::same_elements(scanned, base)) << "the case changes nothing";
    }
}

}  // namespace
}  // namespace zelkor
