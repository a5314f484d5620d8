// Triangle arrays of the shown faces: corner layout, which faces are drawn, smoothed normals
// across soft and coincident open edges, and corner UVs.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::square;

struct Arrays {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::uint32_t> materials;
    std::vector<Uv> uvs;
};

Arrays arrays_of(const Mesh& mesh, bool with_uvs = true) {
    Arrays a;
    mesh.build_triangle_arrays(a.positions, a.normals, a.materials, with_uvs ? &a.uvs : nullptr);
    return a;
}

// Two unit quads meeting at the side x = 0 at a right angle: one on the floor (normal +z),
// one on the wall x = 0 (normal +x). The shared side runs (0,0,0)-(0,1,0).
struct Fold {
    Mesh mesh;
    std::uint32_t floor = kNoId, wall = kNoId;
    std::uint32_t a = kNoId, b = kNoId;  // the shared side's vertices
};

Fold fold(bool linked) {
    Fold f;
    Mesh& m = f.mesh;
    f.a = m.add_vertex({0, 0, 0});
    f.b = m.add_vertex({0, 1, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0}), d = m.add_vertex({1, 0, 0});
    const std::uint32_t e = m.add_vertex({0, 0, 1}), g = m.add_vertex({0, 1, 1});
    f.floor = *m.add_quad(f.a, d, c, f.b);
    f.wall = *m.add_quad(f.a, f.b, g, e);
    if (linked) m.link_shared_edges();
    return f;
}

// The edge ids of the face's side between the two vertices (either direction).
std::uint32_t side_edge(const Mesh& m, std::uint32_t face, std::uint32_t u, std::uint32_t v) {
    for (std::uint32_t h : m.face_half_edges(face)) {
        const std::uint32_t x = m.half_edges()[h].vertex;
        const std::uint32_t y = m.half_edges()[m.half_edges()[h].next].vertex;
        if ((x == u && y == v) || (x == v && y == u)) return m.half_edges()[h].edge;
    }
    return kNoId;
}

// Normals written at corners that sit on the given position.
std::vector<Vec3> normals_at(const Arrays& a, Vec3 p) {
    std::vector<Vec3> out;
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        if (length_squared(a.positions[i] - p) < 1e-12f) out.push_back(a.normals[i]);
    }
    return out;
}

void expect_vec(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
}

TEST(TriangleArrays, CornersOfAHexagonAndAQuad) {
    Mesh mesh;
    std::vector<Vec3> hex;
    for (int i = 0; i < 6; ++i) {
        const float t = static_cast<float>(i) * 3.14159265f / 3.0f;
        hex.push_back({std::cos(t), std::sin(t), 0});
    }
    const std::uint32_t h = add_face(mesh, hex);
    const std::uint32_t q = add_face(mesh, square(3, 0, 1));
    mesh.set_face_material(h, 5);
    mesh.set_face_material(q, 2);
    Arrays a;
    a.positions.assign(3, Vec3{9, 9, 9});  // stale content is cleared
    a.materials.assign(5, 77);
    a.uvs.assign(2, Uv{1, 1});
    mesh.build_triangle_arrays(a.positions, a.normals, a.materials, &a.uvs);
    ASSERT_EQ(a.positions.size(), 18u);  // 4 + 2 triangles
    ASSERT_EQ(a.normals.size(), 18u);
    ASSERT_EQ(a.materials.size(), 18u);
    ASSERT_EQ(a.uvs.size(), 18u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(a.materials[i], 5u);
    for (std::size_t i = 12; i < 18; ++i) EXPECT_EQ(a.materials[i], 2u);
    for (const Vec3& n : a.normals) expect_vec(n, {0, 0, 1});
    // Each triangle runs the face's way round.
    for (std::size_t i = 0; i < 18; i += 3) {
        const Vec3 n = cross(a.positions[i + 1] - a.positions[i], a.positions[i + 2] - a.positions[i]);
        EXPECT_GT(n.z, 0.0f);
    }
    // Without the UV array the other three are still written.
    Arrays b = arrays_of(mesh, false);
    EXPECT_EQ(b.positions.size(), 18u);
    EXPECT_TRUE(b.uvs.empty());
}

TEST(TriangleArrays, OnlyShownFacesAreDrawn) {
    Mesh mesh;
    add_face(mesh, square(0, 0, 1));                       // shown
    const std::uint32_t hidden = add_face(mesh, square(2, 0, 1));
    const std::uint32_t tagged = add_face(mesh, square(4, 0, 1));
    const std::uint32_t off = add_face(mesh, square(6, 0, 1));
    const std::uint32_t dead = add_face(mesh, square(8, 0, 1));
    const std::uint32_t far_layer = add_face(mesh, square(10, 0, 1));
    mesh.hide_face(hidden);
    mesh.set_face_layer(tagged, 2);
    mesh.set_layer_visible(2, false);
    mesh.faces().write(off).layer = kInvalidLayer;
    mesh.erase_face(dead);
    mesh.faces().write(far_layer).layer = 40;  // beyond the bit set: shown
    const Arrays a = arrays_of(mesh);
    ASSERT_EQ(a.positions.size(), 12u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_LT(a.positions[i].x, 1.5f);
    for (std::size_t i = 6; i < 12; ++i) EXPECT_GE(a.positions[i].x, 10.0f);
}

TEST(TriangleArrays, SoftEdgeSharesTheNormalAtItsEnds) {
    Fold f = fold(true);
    const std::uint32_t e = side_edge(f.mesh, f.floor, f.a, f.b);
    ASSERT_NE(e, kNoId);
    const Vec3 mean = normalize(Vec3{1, 0, 1});
    {
        const Arrays hard = arrays_of(f.mesh);
        // At a hard edge each face keeps its own normal.
        for (const Vec3& n : normals_at(hard, {1, 0, 0})) expect_vec(n, {0, 0, 1});
        int floor = 0, wall = 0;
        for (const Vec3& n : normals_at(hard, {0, 0, 0})) {
            floor += std::fabs(n.z - 1.0f) < 1e-6f;
            wall += std::fabs(n.x - 1.0f) < 1e-6f;
        }
        EXPECT_GT(floor, 0);
        EXPECT_GT(wall, 0);
    }
    f.mesh.set_edge_soft(e, 1);
    const Arrays soft = arrays_of(f.mesh);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0, 1, 0}}) {
        const std::vector<Vec3> ns = normals_at(soft, p);
        ASSERT_FALSE(ns.empty());
        for (const Vec3& n : ns) expect_vec(n, mean);
    }
    // Corners away from the soft edge keep the face's own normal.
    for (const Vec3& n : normals_at(soft, {1, 0, 0})) expect_vec(n, {0, 0, 1});
    for (const Vec3& n : normals_at(soft, {0, 0, 1})) expect_vec(n, {1, 0, 0});
}

TEST(TriangleArrays, CoincidentOpenEdgesSmoothWhenOneIsSoft) {
    // The faces share the side's vertex ids but were never linked: two open edges.
    Fold f = fold(false);
    const std::uint32_t e_floor = side_edge(f.mesh, f.floor, f.a, f.b);
    const std::uint32_t e_wall = side_edge(f.mesh, f.wall, f.a, f.b);
    ASSERT_NE(e_floor, e_wall);
    const Vec3 mean = normalize(Vec3{1, 0, 1});
    for (const Vec3& n : normals_at(arrays_of(f.mesh), {0, 0, 0})) {
        EXPECT_TRUE(std::fabs(n.z - 1.0f) < 1e-6f || std::fabs(n.x - 1.0f) < 1e-6f);
    }
    f.mesh.set_edge_soft(e_wall, 1);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0, 1, 0}}) {
        for (const Vec3& n : normals_at(arrays_of(f.mesh), p)) expect_vec(n, mean);
    }
}

TEST(TriangleArrays, SmoothingRunsThroughChainsOfSoftEdges) {
    // The corner of a cube: the floor is soft towards both walls, the walls meet at a hard
    // edge. At the corner the two walls still reach each other through the floor.
    Mesh m;
    testing::add_cube(m, 1.0f);
    auto edge_between = [&](std::uint32_t u, std::uint32_t v) {
        for (std::uint64_t e = 0; e < m.edges().size(); ++e) {
            std::uint32_t x = kNoId, y = kNoId;
            if (m.edge_endpoints(static_cast<std::uint32_t>(e), x, y) &&
                std::min(x, y) == std::min(u, v) && std::max(x, y) == std::max(u, v)) {
                return static_cast<std::uint32_t>(e);
            }
        }
        return kNoId;
    };
    m.set_edge_soft(edge_between(0, 1), 1);
    m.set_edge_soft(edge_between(0, 2), 1);
    const Arrays arr = arrays_of(m);
    const Vec3 corner = normalize(Vec3{-1, -1, -1});
    const std::vector<Vec3> at_corner = normals_at(arr, {0, 0, 0});
    ASSERT_EQ(at_corner.size(), 6u);  // three faces, two triangles each touch the corner
    for (const Vec3& n : at_corner) expect_vec(n, corner);
    // Up the hard edge the walls keep their own normals.
    for (const Vec3& n : normals_at(arr, {0, 0, 1})) {
        if (std::fabs(n.z - 1.0f) < 1e-6f) continue;  // the top face
        EXPECT_TRUE(std::fabs(n.x + 1.0f) < 1e-6f || std::fabs(n.y + 1.0f) < 1e-6f);
    }
    // Along a soft edge only its two faces mix.
    for (const Vec3& n : normals_at(arr, {0, 1, 0})) {
        if (std::fabs(n.y - 1.0f) < 1e-6f) continue;  // the far wall y = 1
        expect_vec(n, normalize(Vec3{-1, 0, -1}));
    }
}

TEST(TriangleArrays, OpposedNormalsFallBackToTheFaceNormal) {
    // Two coincident squares facing opposite ways, smoothed by a soft open side: the sum is
    // zero, so each corner keeps its own face's normal.
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0});
    const std::uint32_t up = *m.add_quad(a, b, c, d);
    const std::uint32_t down = *m.add_quad(a, d, c, b);
    m.set_edge_soft(side_edge(m, up, a, b), 1);
    const Arrays arr = arrays_of(m);
    ASSERT_EQ(arr.normals.size(), 12u);
    for (std::size_t i = 0; i < 6; ++i) expect_vec(arr.normals[i], m.faces()[up].normal);
    for (std::size_t i = 6; i < 12; ++i) expect_vec(arr.normals[i], m.faces()[down].normal);
}

TEST(TriangleArrays, CornerUvsOrZerosForTheWholeFace) {
    Mesh mesh;
    const std::uint32_t full = add_face(mesh, square(0, 0, 1));
    const std::uint32_t partial = add_face(mesh, square(2, 0, 1));
    ASSERT_TRUE(mesh.set_face_uvs(full, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_TRUE(mesh.set_face_uvs(partial, {{0.5f, 0.5f}, {1, 0}, {1, 1}, {0, 1}}));
    mesh.clear_corner_uv(mesh.face_half_edges(partial)[2]);
    const Arrays a = arrays_of(mesh);
    ASSERT_EQ(a.uvs.size(), 12u);
    for (std::size_t i = 0; i < 6; ++i) {
        // Positions of the unit square at the origin are their own UVs.
        EXPECT_FLOAT_EQ(a.uvs[i].u, a.positions[i].x);
        EXPECT_FLOAT_EQ(a.uvs[i].v, a.positions[i].y);
    }
    for (std::size_t i = 6; i < 12; ++i) {
        EXPECT_EQ(a.uvs[i].u, 0.0f);
        EXPECT_EQ(a.uvs[i].v, 0.0f);
    }
}

TEST(TriangleArrays, EmptyMeshGivesEmptyArrays) {
    Mesh mesh;
    const Arrays a = arrays_of(mesh);
    EXPECT_TRUE(a.positions.empty());
    EXPECT_TRUE(a.normals.empty());
    EXPECT_TRUE(a.materials.empty());
    EXPECT_TRUE(a.uvs.empty());
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// A wavy 180 x 100 grid (18,000 faces: more than one chunk of faces), every edge soft, a
// material per row and a few hidden faces: the corners come in face order, and a corner's
// normal is the mean of the normals of all the faces round its vertex, also where those
// faces were triangulated in different chunks.
TEST(TriangleArrays, LargeSoftGridKeepsFaceOrderAndSmoothsAcrossChunks) {
    constexpr int kW = 180, kH = 100;
    Mesh mesh;
    std::vector<std::uint32_t> v((kW + 1) * (kH + 1));
    for (int j = 0; j <= kH; ++j)
        for (int i = 0; i <= kW; ++i)
            v[j * (kW + 1) + i] = mesh.add_vertex(
                {float(i), float(j), 0.3f * std::sin(0.37f * float(i)) * std::cos(0.23f * float(j))});
    std::vector<std::uint32_t> faces;
    for (int j = 0; j < kH; ++j)
        for (int i = 0; i < kW; ++i) {
            const std::uint32_t a = v[j * (kW + 1) + i], b = v[j * (kW + 1) + i + 1];
            const std::uint32_t c = v[(j + 1) * (kW + 1) + i + 1], d = v[(j + 1) * (kW + 1) + i];
            const std::uint32_t f = *mesh.add_ngon({a, b, c, d});
            mesh.set_face_material(f, j);
            faces.push_back(f);
        }
    mesh.link_shared_edges();
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) mesh.set_edge_soft(std::uint32_t(e), 1);
    for (std::size_t k = 7; k < faces.size(); k += 997) mesh.hide_face(faces[k]);

    const Arrays a = arrays_of(mesh, false);
    // Shown faces in id order, two triangles each.
    std::vector<std::uint32_t> shown;
    for (std::uint32_t f : faces)
        if (mesh.is_face_visible(f)) shown.push_back(f);
    ASSERT_EQ(a.positions.size(), shown.size() * 6);
    ASSERT_EQ(a.normals.size(), a.positions.size());
    // The mean normal round each vertex, from the faces that hold it.
    std::vector<Vec3> sum(mesh.vertices().size(), Vec3{0, 0, 0});
    for (std::uint32_t f : faces)
        for (std::uint32_t x : mesh.face_vertices(f)) sum[x] = sum[x] + mesh.faces()[f].normal;
    for (std::size_t s = 0; s < shown.size(); ++s) {
        const std::uint32_t f = shown[s];
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        for (std::size_t k = 6 * s; k < 6 * s + 6; ++k) {
            ASSERT_EQ(a.materials[k], std::uint32_t(mesh.faces()[f].material)) << k;
            std::uint32_t at = kNoId;
            for (std::uint32_t x : ring)
                if (length_squared(mesh.vertices()[x].position() - a.positions[k]) == 0.0f) at = x;
            ASSERT_NE(at, kNoId) << "corner " << k << " is not a vertex of face " << f;
            const Vec3 want = normalize(sum[at]);
            ASSERT_NEAR(a.normals[k].x, want.x, 1e-5f) << k;
            ASSERT_NEAR(a.normals[k].y, want.y, 1e-5f) << k;
            ASSERT_NEAR(a.normals[k].z, want.z, 1e-5f) << k;
        }
    }
}

}  // namespace
}  // namespace zelkor
