// Plane cuts of whole meshes: the split of every crossed face, the slice with and without
// caps, caps with holes, refusals, and what faces away from the cut keep.
#include "core/edit/plane_cuts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;
using testing::square;

std::uint64_t hidden_edges(const Mesh& m) {
    std::uint64_t n = 0;
    for (const Edge& e : m.edges()) n += (e.alive && !e.visible) ? 1 : 0;
    return n;
}

// A loose square far from the cuts with back material, shadow flags, UVs and a hidden side.
struct Marked {
    std::vector<Vec3> corners;
    FaceExtras extras;
};

Marked add_marked_face(Mesh& m) {
    Marked k;
    k.corners = square(5, 5, 1, 0.9f);
    const std::uint32_t f = add_face(m, k.corners);
    k.extras.back_material = 4;
    k.extras.casts_shadows = 0;
    k.extras.receives_shadows = 0;
    m.set_face_extras(f, k.extras);
    m.set_face_material(f, 3);
    EXPECT_TRUE(m.set_face_uvs(f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    m.set_edge_visible(m.face_edges(f)[1], 0);
    return k;
}

void expect_marked_face_kept(const Mesh& m, const Marked& k) {
    std::uint32_t found = kNoId;
    for (std::uint32_t f : m.alive_faces()) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        if (ring.size() == 4 && m.vertices()[ring[0]].position().x == 5.0f) found = f;
    }
    ASSERT_NE(found, kNoId);
    EXPECT_EQ(m.faces()[found].extras, k.extras);
    EXPECT_EQ(m.faces()[found].material, 3);
    std::vector<Uv> uvs;
    ASSERT_TRUE(m.face_corner_uvs(found, uvs));
    EXPECT_EQ(uvs[2].u, 1.0f);
    EXPECT_EQ(uvs[2].v, 1.0f);
    EXPECT_EQ(m.edges()[m.face_edges(found)[1]].visible, 0);
}

TEST(SplitByPlane, CubeAtHalfHeight) {
    Mesh m;
    add_cube(m, 1.0f);
    const SplitPlaneResult r = m.split_by_plane({0, 0, 0.5f}, {0, 0, 3});
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.faces_split, 4u);
    EXPECT_EQ(r.seam_vertices_created, 4u);
    EXPECT_EQ(r.seam_vertices_reused, 4u);
    EXPECT_EQ(r.faces_before, 6u);
    EXPECT_EQ(r.faces_after, 10u);
    EXPECT_EQ(m.count_alive_faces(), 10u);
    EXPECT_EQ(m.naked_edge_count(), 0u);
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-6f);
    for (std::uint64_t v = 8; v < m.vertices().size(); ++v) {
        EXPECT_EQ(m.vertices()[v].position().z, 0.5f);
    }
    // A split record is replaced in place by its halves, the positive half first: the first
    // wall (face 2 of the cube, on y = 0) comes back as faces 2 and 3.
    for (std::uint32_t v : m.face_vertices(2)) EXPECT_GE(m.vertices()[v].position().z, 0.5f);
    for (std::uint32_t v : m.face_vertices(3)) EXPECT_LE(m.vertices()[v].position().z, 0.5f);
}

TEST(SplitByPlane, CutHalvesTakeTheFaceExtrasAndFarFacesKeepEverything) {
    Mesh m;
    add_cube(m, 1.0f);
    FaceExtras extras;
    extras.back_material = 6;
    m.set_face_extras(2, extras);
    const Marked k = add_marked_face(m);
    ASSERT_EQ(m.split_by_plane({0, 0, 0.5f}, {0, 0, 1}).faces_split, 4u);
    EXPECT_EQ(m.faces()[2].extras, extras);
    EXPECT_EQ(m.faces()[3].extras, extras);
    expect_marked_face_kept(m, k);
    EXPECT_EQ(hidden_edges(m), 1u);
}

TEST(SplitByPlane, NothingToSplit) {
    Mesh m;
    add_cube(m, 1.0f);
    const std::uint64_t revision = m.revision();
    // The plane z = 0 holds the bottom face: no face has corners strictly on both sides.
    EXPECT_EQ(m.split_by_plane({0, 0, 0}, {0, 0, 1}).ok, 0);
    const SplitPlaneResult zero = m.split_by_plane({0, 0, 0.5f}, {0, 0, 0});
    EXPECT_EQ(zero.ok, 0);
    EXPECT_EQ(zero.faces_before, 0u);
    EXPECT_EQ(m.split_by_plane({0, 0, NAN}, {0, 0, 1}).ok, 0);
    EXPECT_EQ(m.split_by_plane({0, 0, 0.5f}, {0, INFINITY, 1}).ok, 0);
    EXPECT_EQ(m.revision(), revision);
    Mesh empty;
    EXPECT_EQ(empty.split_by_plane({0, 0, 0}, {0, 0, 1}).faces_before, 0u);
}

TEST(SliceByPlane, CubeKeepingTheTopWithACap) {
    Mesh m;
    add_cube(m, 1.0f);
    const SliceResult r = m.slice_by_plane({0, 0, 0.5f}, {0, 0, 1}, true, true);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.faces_split, 4u);
    EXPECT_EQ(r.faces_removed, 5u);
    EXPECT_EQ(r.cap_loops, 1u);
    EXPECT_EQ(r.cap_triangles, 2u);
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(r.caps_reversed, 0);
    EXPECT_EQ(r.seam_vertices_created, 4u);
    EXPECT_NEAR(r.volume_before, 1.0f, 1e-6f);
    EXPECT_NEAR(r.volume_after, 0.5f, 1e-6f);
    int caps = 0;
    for (std::uint32_t f : m.alive_faces()) {
        if (m.face_vertices(f).size() == 3) {
            EXPECT_NEAR(m.faces()[f].normal.z, -1.0f, 1e-6f);
            ++caps;
        }
    }
    EXPECT_EQ(caps, 2);
    // The vertices of the dropped bottom are retired.
    for (std::uint32_t v = 0; v < 4; ++v) EXPECT_FALSE(m.vertices()[v].alive);
}

TEST(SliceByPlane, KeepingTheBottomCapsTowardsTheDroppedTop) {
    Mesh m;
    add_cube(m, 1.0f);
    const SliceResult r = m.slice_by_plane({0, 0, 0.5f}, {0, 0, 1}, false, true);
    EXPECT_EQ(r.faces_removed, 5u);
    EXPECT_EQ(r.closed, 1);
    EXPECT_NEAR(r.volume_after, 0.5f, 1e-6f);
    for (std::uint32_t f : m.alive_faces()) {
        if (m.face_vertices(f).size() == 3) {
            EXPECT_NEAR(m.faces()[f].normal.z, 1.0f, 1e-6f);
        }
        for (std::uint32_t v : m.face_vertices(f)) EXPECT_LE(m.vertices()[v].position().z, 0.5f);
    }
}

TEST(SliceByPlane, WithoutCapLeavesTheSectionOpen) {
    Mesh m;
    add_cube(m, 1.0f);
    const Marked k = add_marked_face(m);
    const SliceResult r = m.slice_by_plane({0, 0, 0.5f}, {0, 0, 1}, true, false);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.closed, 0);
    EXPECT_EQ(r.cap_triangles, 0u);
    EXPECT_EQ(m.count_alive_faces(), 5u + 1u);
    expect_marked_face_kept(m, k);
    // The marked face lies above the plane; the open cube cannot be capped off the plane.
    EXPECT_EQ(m.cap_boundary_on_plane({0, 0, 0.25f}, {0, 0, 1}, {0, 0, -1}), 0u);
    expect_marked_face_kept(m, k);
}

TEST(SliceByPlane, FaceInThePlaneSurvivesEitherWay) {
    for (const bool keep_positive : {true, false}) {
        Mesh m;
        add_face(m, square(0, 0, 1, 0.5f));
        add_face(m, square(0, 0, 1, 2.0f));
        add_face(m, square(0, 0, 1, -2.0f));
        const SliceResult r = m.slice_by_plane({0, 0, 0.5f}, {0, 0, 1}, keep_positive, false);
        EXPECT_EQ(r.faces_removed, 1u);
        EXPECT_EQ(m.count_alive_faces(), 2u);
        bool in_plane = false;
        for (std::uint32_t f : m.alive_faces()) {
            in_plane = in_plane || m.vertices()[m.face_vertices(f)[0]].position().z == 0.5f;
        }
        EXPECT_TRUE(in_plane);
    }
}

// What a slice did as two steps, each with its own rebuild: split_by_plane with the slice's
// unit normal, then the records wholly on the dropped side removed (their vertices used by no
// kept record retired) and the rest rebuilt. The count of records removed.
std::uint64_t split_then_drop(Mesh& m, Vec3 point, Vec3 normal, bool keep_positive) {
    const Vec3 n = normalize(normal);
    // The split's seam vertices lie on the plane, whatever their floats' rounding says.
    const std::uint64_t first_seam = m.vertices().size();
    m.split_by_plane(point, n);
    const std::vector<FaceRecord> records = m.face_records();
    const std::uint64_t vc = m.vertices().size();
    std::vector<std::uint8_t> seen(vc, 0), used(vc, 0);
    std::vector<FaceRecord> kept;
    std::uint64_t removed = 0;
    for (const FaceRecord& rec : records) {
        bool kept_side = false, dropped_side = false;
        for (const std::uint32_t v : rec.ring) {
            seen[v] = 1;
            const Vertex& x = m.vertices()[v];
            if (!x.alive || v >= first_seam) continue;
            const float d = dot(x.position() - point, n) * (keep_positive ? 1.0f : -1.0f);
            kept_side = kept_side || d > 1e-6f;
            dropped_side = dropped_side || d < -1e-6f;
        }
        if (dropped_side && !kept_side) {
            ++removed;
            continue;
        }
        for (const std::uint32_t v : rec.ring) used[v] = 1;
        kept.push_back(rec);
    }
    if (removed == 0) return 0;
    m.rebuild_faces(kept);
    for (std::uint32_t v = 0; v < vc; ++v) {
        if (seen[v] && !used[v] && m.vertices()[v].alive) m.vertices().write(v).alive = 0;
    }
    return removed;
}

// The slice splits and drops in one rebuild and leaves, element for element, what the two
// steps left.
// The seam points of a slice lie on the plane only to within a few units in the last place of
// their coordinates: on a large model (a 289 m box, or one far from the origin) that is more
// than any fixed tolerance, and the section was left open with the dropped side's halves kept.
// Closed boxes of every size and place, cut by tilted planes, come out closed and capped.
TEST(SliceByPlane, CapsCloseAtEveryModelSize) {
    for (float size : {0.01f, 1.0f, 289.0f, 5000.0f, 1e6f}) {
        for (int k = 0; k < 8; ++k) {
            const Vec3 at{0.37f * size * float(k) / 8.0f, -0.21f * size, 0.05f * size};
            Mesh m;
            add_cube(m, size, at);
            m.link_shared_edges();
            const Vec3 n = normalize(Vec3{0.3f + 0.05f * float(k), 0.7f, 0.45f - 0.02f * float(k)});
            const Vec3 point = at + Vec3{0.5f, 0.43f, 0.61f} * size;
            const SliceResult r = m.slice_by_plane(point, n, true, true);
            EXPECT_EQ(r.ok, 1) << size << " " << k;
            EXPECT_EQ(r.closed, 1) << size << " " << k;
            EXPECT_EQ(m.naked_edge_count(), 0u) << size << " " << k;
            // Nothing of the dropped side stays.
            for (std::uint32_t f : m.alive_faces()) {
                for (std::uint32_t v : m.face_vertices(f)) {
                    EXPECT_GT(dot(m.vertices()[v].position() - point, n), -1e-5f * size)
                        << size << " " << k;
                }
            }
        }
    }
}

TEST(SliceByPlane, SameElementsAsSplittingThenDropping) {
    struct Case {
        const char* name;
        Vec3 point, normal;
        bool keep_positive;
    };
    const Case cases[] = {
        {"tilted, keep above", {0.3f, 0.3f, 0.5f}, {0.2f, 0.1f, 1}, true},
        {"tilted, keep below", {0.3f, 0.3f, 0.5f}, {0.2f, 0.1f, 1}, false},
        {"through the plate's soft edge", {1.5f, 0, 0}, {1, 0.3f, 0}, true},
        {"along a plate edge", {1, 0, 0}, {1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh base;
        add_cube(base, 1.0f);
        add_marked_face(base);
        // A soft 3 x 1 plate crossing x = 1.5 beside the cube, and a loose line.
        const std::uint32_t first = add_face(base, square(0, 2, 1, 0.25f));
        add_face(base, square(1, 2, 1, 0.25f));
        add_face(base, square(2, 2, 1, 0.25f));
        base.link_shared_edges();
        for (std::uint32_t e : base.face_edges(first + 1)) base.set_edge_soft(e, 1);
        const std::uint32_t line = add_face(base, {{0, 5, 0}, {2, 5, 0}, {1, 6, 0}});
        base.erase_face(line);

        Mesh fused = base;
        const SliceResult r = fused.slice_by_plane(c.point, c.normal, c.keep_positive, false);
        Mesh reference = base;
        const std::uint64_t removed =
            split_then_drop(reference, c.point, c.normal, c.keep_positive);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.faces_removed, removed);
        EXPECT_GT(r.faces_removed, 0u);
        EXPECT_TRUE(testing_fixtures::same_elements(fused, reference));
        EXPECT_EQ(fused.layer_bits(), reference.layer_bits());
    }
}

// Four vertical cuts through unlinked rippled terrain (a convex crop), each against the two
// steps: the seam vertices lie within float steps of the planes, so a slice whose split and
// drop measured with differently rounded normals would keep other faces.
TEST(SliceByPlane, TerrainCutsMatchTheTwoSteps) {
    const int side = 177;
    Mesh fused;
    for (int j = 0; j <= side; ++j) {
        for (int i = 0; i <= side; ++i) {
            fused.add_vertex({float(i), float(j), 0.1f * std::sin(0.05f * float(i + j))});
        }
    }
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const std::uint32_t a = j * (side + 1) + i;
            fused.add_triangle(a, a + 1, a + side + 2);
            fused.add_triangle(a, a + side + 2, a + side + 1);
        }
    }
    Mesh reference = fused;
    const float s = float(side) / 707.0f;
    const Vec3 corners[] = {{100.5f * s, 100.5f * s, 0}, {600.5f * s, 120.5f * s, 0},
                            {500.5f * s, 600.5f * s, 0}, {90.5f * s, 500.5f * s, 0}};
    for (int k = 0; k < 4; ++k) {
        const Vec3 p = corners[k], q = corners[(k + 1) % 4];
        const Vec3 normal{-(q.y - p.y), q.x - p.x, 0};
        const SliceResult r = fused.slice_by_plane(p, normal, true, false);
        EXPECT_EQ(r.faces_removed, split_then_drop(reference, p, normal, true)) << k;
        EXPECT_TRUE(testing_fixtures::same_elements(fused, reference)) << k;
    }
}

TEST(SliceByPlane, RefusalsChangeNothing) {
    Mesh m;
    add_cube(m, 1.0f);
    const std::uint64_t revision = m.revision();
    EXPECT_EQ(m.slice_by_plane({0, 0, 0.5f}, {0, 0, 0}, true, true).ok, 0);
    // Everything on the kept side: nothing split, nothing dropped.
    const SliceResult above = m.slice_by_plane({0, 0, -1}, {0, 0, 1}, true, true);
    EXPECT_EQ(above.ok, 0);
    EXPECT_NEAR(above.volume_before, 1.0f, 1e-6f);
    EXPECT_EQ(m.revision(), revision);
}

TEST(CapBoundary, HollowWallGetsACapWithAHole) {
    // A square frame 3 x 3 with a 1 x 1 hole, one unit high, open at the top: outer walls
    // face out, inner walls face into the hole, the bottom is four quads.
    Mesh m;
    auto v = [&](float x, float y, float z) { return m.add_vertex({x, y, z}); };
    const float o[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    const float i[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    std::uint32_t ob[4], ot[4], ib[4], it[4];
    for (int k = 0; k < 4; ++k) {
        ob[k] = v(o[k][0], o[k][1], 0);
        ot[k] = v(o[k][0], o[k][1], 1);
        ib[k] = v(i[k][0], i[k][1], 0);
        it[k] = v(i[k][0], i[k][1], 1);
    }
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        m.add_quad(ob[k], ob[n], ot[n], ot[k]);  // outer wall, facing out
        m.add_quad(ib[n], ib[k], it[k], it[n]);  // inner wall, facing the hole
        m.add_quad(ob[n], ob[k], ib[k], ib[n]);  // bottom, facing down
    }
    m.link_shared_edges();
    ASSERT_EQ(m.naked_edge_count(), 8u);
    std::uint64_t loops = 0;
    bool reversed = true;
    const std::uint64_t caps = m.cap_boundary_on_plane({0, 0, 1}, {0, 0, 1}, {0, 0, 1}, &loops,
                                                       &reversed);
    EXPECT_GT(caps, 0u);
    EXPECT_EQ(loops, 1u);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(m.naked_edge_count(), 0u);
    EXPECT_NEAR(m.signed_volume(), 8.0f, 1e-5f);
    float cap_area = 0.0f;
    for (std::uint32_t f : m.alive_faces()) {
        if (m.faces()[f].normal.z > 0.99f) {
            cap_area += m.face_area(f);
            // No cap triangle covers the void.
            Vec3 c{0, 0, 0};
            for (std::uint32_t x : m.face_vertices(f)) c = c + m.vertices()[x].position();
            c = c * (1.0f / 3.0f);
            EXPECT_FALSE(c.x > 1 && c.x < 2 && c.y > 1 && c.y < 2);
        }
    }
    EXPECT_NEAR(cap_area, 8.0f, 1e-5f);
}

TEST(CapBoundary, FailedCapRestoresTheFaces) {
    // The open box could be capped, but the loose marked square keeps naked edges whichever
    // way the cap winds: the cap fails and the faces come back with all they carried.
    Mesh m;
    add_cube(m, 1.0f);
    m.erase_face(1);  // the top
    const Marked k = add_marked_face(m);
    const std::vector<FaceRecord> before = m.face_records();
    std::uint64_t loops = 7;
    EXPECT_EQ(m.cap_boundary_on_plane({0, 0, 1}, {0, 0, 1}, {0, 0, 1}, &loops), 0u);
    EXPECT_EQ(loops, 0u);
    const std::vector<FaceRecord> after = m.face_records();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].ring, before[i].ring);
    expect_marked_face_kept(m, k);
    // Without the loose square the same cap closes the box.
    Mesh box;
    add_cube(box, 1.0f);
    box.erase_face(1);
    EXPECT_EQ(box.cap_boundary_on_plane({0, 0, 1}, {0, 0, 1}, {0, 0, 1}, &loops), 2u);
    EXPECT_EQ(loops, 1u);
    EXPECT_NEAR(box.signed_volume(), 1.0f, 1e-6f);
}

TEST(CapBoundary, RefusalsAndLoopsOffThePlane) {
    Mesh m;
    add_cube(m, 1.0f);
    m.erase_face(1);
    const std::uint64_t revision = m.revision();
    EXPECT_EQ(m.cap_boundary_on_plane({0, 0, 1}, {0, 0, 1}, {0, 0, 0}), 0u);
    EXPECT_EQ(m.cap_boundary_on_plane({0, 0, 1}, {0, 0, 0}, {0, 0, 1}), 0u);
    EXPECT_EQ(m.cap_boundary_on_plane({0, 0, 0.5f}, {0, 0, 1}, {0, 0, 1}), 0u);
    EXPECT_EQ(m.revision(), revision);
}

}  // namespace
}  // namespace zelkor
