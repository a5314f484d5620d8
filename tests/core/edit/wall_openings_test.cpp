// Openings through walls: windows and doors cut through a wall slab (both faces, the jambs,
// a closed result), placement by sill, the planar form with its neighbour insertions, the
// given-depth checks against the far face, edge flags, and refusals that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/commands/modelling_commands.h"
#include "core/commands/solid_commands.h"
#include "core/edit/opening.h"
#include "core/edit/vertex_splice.h"
#include "core/mesh/face_sets.h"
#include "core/mesh/mesh.h"
#include "core/mesh/straight_sides.h"
#include "core/solid/solid_inspection.h"
#include "edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;

// Faces of the slab built by add_slab, in id order.
enum SlabFace : std::uint32_t { kBase = 0, kTop, kFront, kBack, kLeft, kRight };

// A closed wall slab [0, length] x [0, thickness] x [0, height] with outward faces on shared
// vertex ids, linked. The front face (y = 0) faces -y.
void add_slab(Mesh& mesh, float length, float thickness, float height) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back(mesh.add_vertex(
            {(i & 1) ? length : 0.0f, (i & 2) ? thickness : 0.0f, (i & 4) ? height : 0.0f}));
    }
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) mesh.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    mesh.link_shared_edges();
}

// Alive faces every vertex of which was added after the first `old_vertices` vertices.
std::vector<std::uint32_t> faces_on_new_vertices(const Mesh& mesh, std::uint32_t old_vertices) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t f : mesh.alive_faces()) {
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (std::all_of(ring.begin(), ring.end(),
                        [&](std::uint32_t v) { return v >= old_vertices; })) {
            out.push_back(f);
        }
    }
    return out;
}

// Alive edges with a live face on exactly one side: openings in the surface.
std::uint64_t open_sides(const Mesh& mesh) {
    std::uint64_t n = 0;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (mesh.edge_faces(e).size() == 1) ++n;
    }
    return n;
}

std::uint32_t edge_between(const Mesh& mesh, Vec3 p, Vec3 q) {
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(e, a, b)) continue;
        const Vec3 pa = mesh.vertices()[a].position();
        const Vec3 pb = mesh.vertices()[b].position();
        if ((distance(pa, p) < 1e-5f && distance(pb, q) < 1e-5f) ||
            (distance(pa, q) < 1e-5f && distance(pb, p) < 1e-5f)) {
            return e;
        }
    }
    return kNoId;
}

struct MeshCounts {
    std::uint64_t vertices, half_edges, edges, faces, alive_faces;
    bool operator==(const MeshCounts&) const = default;
};
MeshCounts counts(const Mesh& m) {
    return {m.vertices().size(), m.half_edges().size(), m.edges().size(), m.faces().size(),
            m.count_alive_faces()};
}

// A 1.2 x 1.4 window with sill 0.9 through a 4 x 0.3 x 2.7 slab: each face becomes one surface
// with a hole (two faces joined by soft seams), four jambs facing into the opening in the front
// face's material, and a closed solid with the opening's volume taken out.
TEST(WallOpenings, WindowThroughSlabCutsBothFacesWithJambs) {
    Mesh mesh;
    add_slab(mesh, 4.0f, 0.3f, 2.7f);
    mesh.set_face_material(kFront, 7);
    ASSERT_TRUE(mesh.cut_window_opening_through(kFront, 1.2f, 1.4f, 0.9f, 0.0f));
    EXPECT_FALSE(mesh.faces()[kFront].alive);
    EXPECT_FALSE(mesh.faces()[kBack].alive);
    EXPECT_EQ(mesh.count_alive_faces(), 6u - 2u + 2u + 2u + 4u);
    ASSERT_EQ(mesh.vertices().size(), 16u);
    // The two faces of each wall side are one surface: their shared sides are soft seams.
    for (std::uint32_t f : mesh.alive_faces()) {
        if (std::fabs(mesh.faces()[f].normal.y) < 0.99f) continue;
        EXPECT_EQ(mesh.flat_surface_faces(f).size(), 2u) << f;
    }

    // Corners: four on the front plane, four on the back plane, around x 1.4..2.6, z 0.9..2.3.
    for (std::uint32_t v = 8; v < 16; ++v) {
        const Vec3 p = mesh.vertices()[v].position();
        EXPECT_NEAR(p.y, v < 12 ? 0.0f : 0.3f, 1e-5f) << v;
        EXPECT_NEAR(std::fabs(p.x - 2.0f), 0.6f, 1e-5f) << v;
        EXPECT_NEAR(std::fabs(p.z - 1.6f), 0.7f, 1e-5f) << v;
    }

    const std::vector<std::uint32_t> jambs = faces_on_new_vertices(mesh, 8);
    ASSERT_EQ(jambs.size(), 4u);
    for (std::uint32_t f : jambs) {
        EXPECT_EQ(mesh.faces()[f].material, 7) << f;
        const Vec3 c = mesh.face_center(f);
        const Vec3 to_axis = Vec3{2.0f, c.y, 1.6f} - c;
        EXPECT_GT(dot(mesh.faces()[f].normal, to_axis), 0.5f) << "jamb " << f;
        EXPECT_NEAR(mesh.face_area(f), std::fabs(c.z - 1.6f) < 1e-3f ? 0.42f : 0.36f, 1e-4f);
    }

    EXPECT_GT(open_sides(mesh), 0u);  // islands until linked
    mesh.link_shared_edges();
    EXPECT_EQ(open_sides(mesh), 0u);
    EXPECT_TRUE(mesh.naked_edges().empty());
    EXPECT_TRUE(points_on_straight_sides(mesh).empty());
    EXPECT_NEAR(mesh.signed_volume(), 4.0f * 0.3f * 2.7f - 1.2f * 1.4f * 0.3f, 1e-4f);
}

// A 0.9 x 2.1 door with sill 0: the rectangle stands on the slab's base, so each wall face
// becomes one notched face, and the base loses the door's threshold (no bottom jamb lies on
// it as a sheet of no thickness): it is left as the two pieces beside the door.
TEST(WallOpenings, DoorThroughSlabInsertsCornersIntoTheBase) {
    Mesh mesh;
    add_slab(mesh, 4.0f, 0.3f, 2.7f);
    const Vec3 front_a{0, 0, 0}, front_b{4, 0, 0};
    ASSERT_NE(edge_between(mesh, front_a, front_b), kNoId);
    ASSERT_TRUE(mesh.cut_door_opening_through(kFront, 0.9f, 2.1f, 0.0f, 0.0f));

    EXPECT_FALSE(mesh.faces()[kBase].alive);
    // Front and back notched, three jambs, the base in two pieces.
    EXPECT_EQ(mesh.count_alive_faces(), 6u - 3u + 1u + 1u + 3u + 2u);
    float base_area = 0.0f;
    for (std::uint32_t f : mesh.alive_faces()) {
        const Vec3 n = mesh.faces()[f].normal;
        if (std::fabs(n.y) > 0.99f) {
            EXPECT_EQ(mesh.face_vertices(f).size(), 8u) << f;
        }
        if (n.z < -0.99f && mesh.face_center(f).z < 1e-4f) base_area += mesh.face_area(f);
        // Nothing faces up at the floor: the threshold is open.
        if (n.z > 0.99f) {
            EXPECT_GT(mesh.face_center(f).z, 1.0f) << f;
        }
    }
    EXPECT_NEAR(base_area, (4.0f - 0.9f) * 0.3f, 1e-5f);
    // The base edge the wall and base shared is gone; no face uses it any more.
    EXPECT_EQ(edge_between(mesh, front_a, front_b), kNoId);

    mesh.link_shared_edges();
    EXPECT_EQ(open_sides(mesh), 0u);
    // Only the sides of the base's intermediate ring, which no face uses, stay unlinked.
    for (std::uint32_t e : mesh.naked_edges()) EXPECT_TRUE(mesh.edge_faces(e).empty()) << e;
    EXPECT_TRUE(points_on_straight_sides(mesh).empty());
    EXPECT_NEAR(mesh.signed_volume(), 4.0f * 0.3f * 2.7f - 0.9f * 2.1f * 0.3f, 1e-4f);
}

// The ring of walls a user makes: a 10 x 8 m rectangle pushed up 3 m, its top offset 0.2 m
// in and the inside pushed down through the block, each step the command the window runs.
// Its bottom is the ring's two faces (the front strip and the rest).
Mesh push_pull_ring() {
    Mesh mesh;
    const std::uint32_t base = mesh.create_rectangle({0, 0, 0}, 10, 8, 0);
    const auto face_at = [&mesh](float z, float area) {
        for (std::uint32_t f : mesh.alive_faces())
            if (mesh.faces()[f].normal.z > 0.99f && std::fabs(mesh.face_center(f).z - z) < 1e-4f &&
                std::fabs(mesh.face_area(f) - area) < 1e-3f)
                return f;
        return kNoId;
    };
    PushPullCommand up(&mesh, base, 3.0f, false);
    up.redo();
    OffsetFaceCommand in(&mesh, face_at(3.0f, 80.0f), 0.2f);
    in.redo();
    ImprintPushPullCommand down(&mesh, {face_at(3.0f, 9.6f * 7.6f)}, -3.0f);
    down.redo();
    EXPECT_TRUE(up.ok && in.applied && down.result.ok);
    return mesh;
}

// A door anywhere along any of the ring's four walls leaves it closed: the walls' bottom
// is one U-shaped face and the front strip, and each threshold comes out of whichever of
// them lies under it; a door whose far side would pass the inner corner is refused whole.
TEST(WallOpenings, ADoorAnywhereAlongTheRingLeavesItClosed) {
    const SolidInspectionOptions options{1e-9f, 1e-4f};
    struct Wall {
        const char* name;
        Vec3 normal, start, along;
        float length;
    };
    const Wall walls[] = {{"front", {0, -1, 0}, {0, 0, 0}, {1, 0, 0}, 10.0f},
                          {"back", {0, 1, 0}, {0, 8, 0}, {1, 0, 0}, 10.0f},
                          {"left", {-1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 8.0f},
                          {"right", {1, 0, 0}, {10, 0, 0}, {0, 1, 0}, 8.0f}};
    const float ring = 10.0f * 8.0f * 3.0f - 9.6f * 7.6f * 3.0f;
    for (const Wall& w : walls) {
        for (float at = 0.5f; at <= w.length - 0.5f; at += 0.5f) {
            SCOPED_TRACE(std::string(w.name) + " wall at " + std::to_string(at));
            Mesh mesh = push_pull_ring();
            const Vec3 centre = w.start + w.along * at + Vec3{0, 0, 1.05f};
            std::uint32_t face = kNoId;
            for (std::uint32_t f : mesh.alive_faces())
                if (dot(mesh.faces()[f].normal, w.normal) > 0.99f &&
                    std::fabs(dot(mesh.face_center(f) - centre, w.normal)) < 1e-4f &&
                    mesh.point_in_face(f, centre, 1e-4f))
                    face = f;
            ASSERT_NE(face, kNoId);
            // The inner face runs from 0.2 to the length less 0.2.
            const bool fits = at - 0.45f >= 0.2f - 1e-4f && at + 0.45f <= w.length - 0.2f + 1e-4f;
            EXPECT_EQ(mesh.cut_opening_through(face, centre, 0.9f, 2.1f, 0.2f), fits);
            EXPECT_EQ(inspect_solid(mesh, options).total(), 0u);
            EXPECT_NEAR(mesh.signed_volume(), fits ? ring - 0.9f * 2.1f * 0.2f : ring, 1e-3f);
        }
    }
}

// Doors and a window on a sill of 0 at the foot of the ring's front wall: each cut takes its
// threshold out of the ring's bottom, so the solid stays closed and defect-free after every
// one, short of exactly each opening; the window on the sill of 0.9 is cut too.
TEST(WallOpenings, OpeningsAtTheFootOfARingWallLeaveItClosed) {
    Mesh mesh = push_pull_ring();
    const SolidInspectionOptions options{1e-9f, 1e-4f};
    ASSERT_EQ(inspect_solid(mesh, options).total(), 0u);
    struct Cut {
        const char* name;
        float x, width, height, sill;
    };
    const Cut cuts[] = {
        {"the default door in the middle", 5.0f, 0.9f, 2.1f, 0.0f},
        {"a 1.0 m door left of it", 2.0f, 1.0f, 2.1f, 0.0f},
        {"a second 1.0 m door right of it", 8.0f, 1.0f, 2.1f, 0.0f},
        {"a window on the floor between them", 3.5f, 0.8f, 1.4f, 0.0f},
        {"a window on its sill", 6.8f, 1.0f, 1.2f, 0.9f},
    };
    float volume = 10.0f * 8.0f * 3.0f - 9.6f * 7.6f * 3.0f;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        // The front wall's outer face under the opening (a notched face after the first cut).
        std::uint32_t front = kNoId;
        for (std::uint32_t f : mesh.alive_faces())
            if (mesh.faces()[f].normal.y < -0.99f && std::fabs(mesh.face_center(f).y) < 1e-4f &&
                mesh.point_in_face(f, {c.x, 0.0f, c.sill + 0.5f * c.height}, 1e-4f))
                front = f;
        ASSERT_NE(front, kNoId);
        ASSERT_TRUE(mesh.cut_opening_through(front, {c.x, 0.0f, c.sill + 0.5f * c.height}, c.width,
                                             c.height, 0.2f));
        volume -= c.width * c.height * 0.2f;
        const SolidInspectionReport report = inspect_solid(mesh, options);
        EXPECT_EQ(report.total(), 0u) << report.naked_edges.size() << " naked, "
                                      << report.non_manifold_vertices.size() << " non-manifold";
        EXPECT_NEAR(mesh.signed_volume(), volume, 1e-3f);
    }
    // Nothing faces up at the floor within the front wall: every threshold is open.
    for (std::uint32_t f : mesh.alive_faces()) {
        if (mesh.faces()[f].normal.z > 0.99f) {
            EXPECT_GT(mesh.face_center(f).z, 0.5f) << f;
        }
    }
}

// The planar cut of a door in a lone wall face standing on a floor face: one notched face
// round the door, the floor rebuilt with both bottom corners, the door's own sides hard, and
// the wall's material kept.
TEST(WallOpenings, PlanarDoorInWallOnFloor) {
    Mesh mesh;
    // Wall in the plane y = 0 facing -y, the underside of a floor behind it facing down; they share
    // (0,0,0)-(4,0,0).
    std::vector<std::uint32_t> v;
    for (const Vec3& p : std::vector<Vec3>{
             {0, 0, 0}, {4, 0, 0}, {4, 0, 2.7f}, {0, 0, 2.7f}, {4, 3, 0}, {0, 3, 0}}) {
        v.push_back(mesh.add_vertex(p));
    }
    const std::uint32_t wall = *mesh.add_quad(v[0], v[1], v[2], v[3]);
    const std::uint32_t floor = *mesh.add_quad(v[1], v[0], v[5], v[4]);
    mesh.set_face_material(wall, 3);
    mesh.link_shared_edges();

    ASSERT_TRUE(mesh.cut_wall_opening(wall, 0.9f, 2.1f, 0.0f));
    EXPECT_FALSE(mesh.faces()[wall].alive);
    EXPECT_FALSE(mesh.faces()[floor].alive);
    EXPECT_EQ(mesh.count_alive_faces(), 2u);
    const std::vector<std::uint32_t> faces = mesh.alive_faces();
    std::uint32_t new_wall = kNoId, new_floor = kNoId;
    for (std::uint32_t f : faces) (mesh.faces()[f].normal.y < -0.99f ? new_wall : new_floor) = f;
    ASSERT_NE(new_wall, kNoId);
    ASSERT_NE(new_floor, kNoId);
    EXPECT_EQ(mesh.faces()[new_wall].material, 3);
    EXPECT_EQ(mesh.face_vertices(new_wall).size(), 8u);
    EXPECT_NEAR(mesh.face_area(new_wall), 4.0f * 2.7f - 0.9f * 2.1f, 1e-4f);
    // The floor runs 0 -> 1 along its front side: the corners go in backwards, 4 then 1.55.
    std::vector<Vec3> ring;
    for (std::uint32_t id : mesh.face_vertices(new_floor)) {
        ring.push_back(mesh.vertices()[id].position());
    }
    ASSERT_EQ(ring.size(), 6u);
    const std::vector<float> want_x{4.0f, 2.45f, 1.55f, 0.0f, 0.0f, 4.0f};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(ring[i].x, want_x[i], 1e-5f) << i;
    EXPECT_NEAR(mesh.faces()[new_floor].normal.z, -1.0f, 1e-6f);

    const Vec3 bl{1.55f, 0, 0}, br{2.45f, 0, 0}, tr{2.45f, 0, 2.1f}, tl{1.55f, 0, 2.1f};
    for (const auto& [p, q] : std::vector<std::pair<Vec3, Vec3>>{{br, tr}, {tr, tl}, {tl, bl}}) {
        const std::uint32_t e = edge_between(mesh, p, q);
        ASSERT_NE(e, kNoId);
        EXPECT_EQ(mesh.edges()[e].soft, 0);
        EXPECT_EQ(mesh.edges()[e].seam, 0);
    }
    // No bridge runs from the wall's top corners to the door's.
    for (const auto& [p, q] : std::vector<std::pair<Vec3, Vec3>>{{{4, 0, 2.7f}, tr}, {{0, 0, 2.7f}, tl}})
        EXPECT_EQ(edge_between(mesh, p, q), kNoId);
    EXPECT_EQ(edge_between(mesh, {0, 0, 0}, {4, 0, 0}), kNoId);
    // Across the door's bottom only the floor runs.
    const std::uint32_t sill = edge_between(mesh, bl, br);
    ASSERT_NE(sill, kNoId);
    EXPECT_EQ(mesh.edge_faces(sill), std::vector<std::uint32_t>{new_floor});
}

// Openings placed by sill: the sill counts from z = 0 of the mesh, not from the face's bottom.
TEST(WallOpenings, SillIsMeasuredFromZeroOfTheMesh) {
    Mesh mesh;
    const std::uint32_t wall = add_face(mesh, {{0, 0, 1}, {4, 0, 1}, {4, 0, 4}, {0, 0, 4}});
    ASSERT_TRUE(mesh.cut_wall_opening(wall, 1.0f, 1.0f, 1.5f));
    float low = 1e30f, high = -1e30f;
    for (std::uint32_t v = 4; v < mesh.vertices().size(); ++v) {
        low = std::min(low, mesh.vertices()[v].z);
        high = std::max(high, mesh.vertices()[v].z);
    }
    EXPECT_NEAR(low, 1.5f, 1e-5f);
    EXPECT_NEAR(high, 2.5f, 1e-5f);
    EXPECT_EQ(mesh.count_alive_faces(), 2u);
}

// A given depth is checked against the far face: near enough, the far face's own distance is
// used and both faces are cut; too far, the jambs end at the given depth in a recess and the
// far face is left alone; with no depth and no far face the cut is planar.
TEST(WallOpenings, GivenDepthAgainstTheFarFace) {
    struct Case {
        const char* name;
        float far_y;      // where the far face stands, or < 0 for none
        float thickness;  // given
        bool far_cut;
        float corner_depth;  // y of the far corners, or < 0 for a planar cut
    };
    const Case cases[] = {
        {"far face near the given depth", 0.32f, 0.3f, true, 0.32f},
        {"far face too far from it", 0.5f, 0.3f, false, 0.3f},
        {"depth given, no far face", -1.0f, 0.25f, false, 0.25f},
        {"no depth, no far face", -1.0f, 0.0f, false, -1.0f},
        {"negative depth asks for the far face", 0.45f, -1.0f, true, 0.45f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        const std::uint32_t near =
            add_face(mesh, {{0, 0, 0}, {4, 0, 0}, {4, 0, 2.7f}, {0, 0, 2.7f}});
        std::uint32_t far = kNoId;
        if (c.far_y >= 0.0f) {
            const float y = c.far_y;
            far = add_face(mesh, {{0, y, 0}, {0, y, 2.7f}, {4, y, 2.7f}, {4, y, 0}});
        }
        const std::uint64_t old_vertices = mesh.vertices().size();
        ASSERT_TRUE(mesh.cut_opening_through(near, {2, 0, 1.5f}, 1.0f, 1.0f, c.thickness));
        if (far != kNoId) {
            EXPECT_EQ(mesh.faces()[far].alive != 0, !c.far_cut);
        }
        const std::uint64_t added = mesh.vertices().size() - old_vertices;
        if (c.corner_depth < 0.0f) {
            EXPECT_EQ(added, 4u);
            EXPECT_EQ(mesh.count_alive_faces(), 2u + (far != kNoId ? 1u : 0u));
            continue;
        }
        ASSERT_EQ(added, 8u);
        for (std::uint64_t v = old_vertices + 4; v < old_vertices + 8; ++v) {
            EXPECT_NEAR(mesh.vertices()[v].y, c.corner_depth, 1e-5f);
        }
        // Short of a far face the opening is a recess: its back closes the four jambs.
        const std::uint32_t back = c.far_cut ? 0u : 1u;
        const std::uint32_t expected_faces =
            2u + 4u + back + (far != kNoId ? (c.far_cut ? 2u : 1u) : 0u);
        EXPECT_EQ(mesh.count_alive_faces(), expected_faces);
        const std::vector<std::uint32_t> jambs =
            faces_on_new_vertices(mesh, static_cast<std::uint32_t>(old_vertices));
        EXPECT_EQ(jambs.size(), 4u + back);
    }
}

TEST(WallOpenings, RefusalsChangeNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool (*cut)(Mesh&, float, float);
    };
    const Case cases[] = {
        {"too tall for the wall",
         [](Mesh& m, float, float) { return m.cut_door_opening_through(kFront, 0.9f, 3, 0, 0); }},
        {"too wide for the wall",
         [](Mesh& m, float, float) { return m.cut_wall_opening(kFront, 4.5f, 1, 0.5f); }},
        {"width not above 1e-4",
         [](Mesh& m, float, float) { return m.cut_wall_opening(kFront, 1e-4f, 1, 0.5f); }},
        {"face id out of range",
         [](Mesh& m, float, float) { return m.cut_door_opening_through(99, 0.9f, 2.1f, 0, 0); }},
        {"face id out of range, planar",
         [](Mesh& m, float, float) { return m.cut_wall_opening(kNoId, 0.9f, 2.1f, 0); }},
        {"face id out of range, at a point",
         [](Mesh& m, float, float) {
             return m.cut_opening_through(6, {2, 0, 1}, 1, 1, 0.3f) ||
                    m.cut_rectangular_opening(6, {2, 0, 1}, 1, 1);
         }},
        {"centre beside the wall",
         [](Mesh& m, float, float) {
             return m.cut_rectangular_opening(kFront, {7, 0, 1}, 1, 1);
         }},
        {"infinite depth",
         [](Mesh& m, float i, float) { return m.cut_door_opening_through(kFront, 1, 1, 0.5f, i); }},
        {"NaN sill",
         [](Mesh& m, float, float n) { return m.cut_window_opening_through(kFront, 1, 1, n, 0); }},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        add_slab(mesh, 4.0f, 0.3f, 2.7f);
        const MeshCounts before = counts(mesh);
        EXPECT_FALSE(c.cut(mesh, inf, nan)) << c.name;
        EXPECT_EQ(counts(mesh), before) << c.name;
        EXPECT_TRUE(mesh.faces()[kFront].alive) << c.name;
    }

    // A dead face is refused by every form.
    Mesh mesh;
    add_slab(mesh, 4.0f, 0.3f, 2.7f);
    mesh.erase_face(kFront);
    const MeshCounts before = counts(mesh);
    EXPECT_FALSE(mesh.cut_door_opening_through(kFront, 0.9f, 2.1f, 0, 0));
    EXPECT_FALSE(mesh.cut_wall_opening(kFront, 0.9f, 2.1f, 0));
    EXPECT_FALSE(mesh.cut_opening_through(kFront, {2, 0, 1}, 1, 1, 0));
    EXPECT_FALSE(mesh.cut_rectangular_opening(kFront, {2, 0, 1}, 1, 1));
    EXPECT_EQ(counts(mesh), before);
}

// The far face is checked before anything is cut: a far face too small for the opening
// refuses the whole cut.
TEST(WallOpenings, FarFaceTooSmallRefusesBeforeCutting) {
    Mesh mesh;
    const std::uint32_t near = add_face(mesh, {{0, 0, 0}, {4, 0, 0}, {4, 0, 2.7f}, {0, 0, 2.7f}});
    const std::uint32_t far =
        add_face(mesh, {{1.8f, 0.3f, 0}, {1.8f, 0.3f, 2.7f}, {2.2f, 0.3f, 2.7f}, {2.2f, 0.3f, 0}});
    const MeshCounts before = counts(mesh);
    EXPECT_FALSE(mesh.cut_window_opening_through(near, 1.2f, 1.4f, 0.9f, 0.0f));
    EXPECT_EQ(counts(mesh), before);
    EXPECT_TRUE(mesh.faces()[near].alive);
    EXPECT_TRUE(mesh.faces()[far].alive);
}

// An outline that does not go round the rectangle once is refused before anything changes.
TEST(WallOpenings, RectangleOutsideTheOutlineIsRefused) {
    Mesh mesh;
    const std::uint32_t wall = add_face(mesh, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
    mesh.update_face_normal(wall);
    OpeningFrame frame;
    frame.normal = {0, -1, 0};
    frame.U = {1, 0, 0};
    frame.V = {0, 0, 1};
    frame.centre = {5, 0, 5};  // every outline vertex faces the bottom left corner
    frame.half_width = 0.2f;
    frame.half_height = 0.2f;
    std::vector<SegmentSplice> splits;
    std::vector<std::uint32_t> corners{42};
    const MeshCounts before = counts(mesh);
    EXPECT_FALSE(mesh.cut_rectangle_in_face(wall, frame, &corners, splits));
    EXPECT_EQ(counts(mesh), before);
    EXPECT_TRUE(splits.empty());
    EXPECT_EQ(corners, std::vector<std::uint32_t>{42});

    // The same frame centred in the face cuts it and reports the four corners in order.
    frame.centre = {0.5f, 0, 0.5f};
    ASSERT_TRUE(mesh.cut_rectangle_in_face(wall, frame, &corners, splits));
    ASSERT_EQ(corners.size(), 4u);
    const Vec3 want[4] = {{0.3f, 0, 0.3f}, {0.7f, 0, 0.3f}, {0.7f, 0, 0.7f}, {0.3f, 0, 0.7f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(distance(mesh.vertices()[corners[k]].position(), want[k]), 0.0f, 1e-6f) << k;
    }
    EXPECT_TRUE(splits.empty());
    EXPECT_EQ(mesh.count_alive_faces(), 2u);
}

// The rebuilt faces give the sides of the old outline their flags back.
TEST(WallOpenings, OutlineEdgeFlagsSurviveTheCut) {
    Mesh mesh;
    const std::uint32_t wall = add_face(mesh, {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}});
    const std::uint32_t top = edge_between(mesh, {4, 0, 3}, {0, 0, 3});
    ASSERT_NE(top, kNoId);
    mesh.set_edge_soft(top, 1);
    mesh.set_edge_visible(top, 0);
    mesh.set_edge_seam(top, 1);
    ASSERT_TRUE(mesh.cut_wall_opening(wall, 1.0f, 1.0f, 1.0f));
    // The old top edge stays behind without a face; the rebuilt one belongs to a live face.
    std::uint32_t rebuilt = kNoId;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (e == top || !mesh.edge_endpoints(e, a, b) || mesh.edge_faces(e).size() != 1) continue;
        const Vec3 pa = mesh.vertices()[a].position();
        const Vec3 pb = mesh.vertices()[b].position();
        if (pa.z == 3.0f && pb.z == 3.0f && std::fabs(pa.x - pb.x) == 4.0f) rebuilt = e;
    }
    ASSERT_NE(rebuilt, kNoId);
    EXPECT_EQ(mesh.edges()[rebuilt].soft, 1);
    EXPECT_EQ(mesh.edges()[rebuilt].visible, 0);
    EXPECT_EQ(mesh.edges()[rebuilt].seam, 1);
    const std::uint32_t bottom = edge_between(mesh, {0, 0, 0}, {4, 0, 0});
    ASSERT_NE(bottom, kNoId);
    EXPECT_EQ(mesh.edges()[bottom].visible, 1);
}

// The opening a ray passes through: a window's hole (its sill a level side below) and a
// door's notch (open below: its bottom is where its sides end), from the front and from the
// room behind; nothing for a ray on the whole wall, beside its end, above it, past the
// picked surface or from behind a face.
TEST(WallOpenings, TheOpeningUnderARayIsTheGapItCrosses) {
    Mesh mesh;
    add_slab(mesh, 6.0f, 0.3f, 2.7f);
    ASSERT_TRUE(mesh.cut_window_opening_through(kFront, 1.2f, 1.4f, 0.9f, 0.0f));  // x 2.4..3.6
    std::uint32_t front = kNoId;
    for (std::uint32_t f : mesh.alive_faces())
        if (mesh.faces()[f].normal.y < -0.99f && mesh.point_in_face(f, {0.9f, 0.0f, 1.0f}, 1e-4f)) front = f;
    ASSERT_NE(front, kNoId);
    ASSERT_TRUE(mesh.cut_opening_through(front, {1.0f, 0.0f, 1.05f}, 0.9f, 2.1f, 0.0f));  // x 0.55..1.45
    constexpr float kFar = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vec3 origin, direction;
        float max_distance;
        bool found;
        Vec3 bottom_centre, normal;
        float width, height;
    };
    const Case cases[] = {
        {"through the window from the front", {3.3f, -5.0f, 2.0f}, {0, 1, 0}, kFar, true, {3.0f, 0, 0.9f}, {0, -1, 0},
         1.2f, 1.4f},
        {"slanting through the window onto its jamb", {2.0f, -3.0f, 1.2f}, {1.55f, 3.1f, 0}, kFar, true,
         {3.0f, 0, 0.9f}, {0, -1, 0}, 1.2f, 1.4f},
        {"through the window from the room", {2.7f, 5.0f, 1.0f}, {0, -1, 0}, kFar, true, {3.0f, 0.3f, 0.9f},
         {0, 1, 0}, 1.2f, 1.4f},
        {"through the door's notch", {1.2f, -5.0f, 0.3f}, {0, 1, 0}, kFar, true, {1.0f, 0, 0}, {0, -1, 0}, 0.9f,
         2.1f},
        {"on the whole wall", {4.5f, -5.0f, 1.5f}, {0, 1, 0}, 5.0f, false, {}, {}, 0, 0},
        {"beside the wall's end", {6.5f, -5.0f, 1.5f}, {0, 1, 0}, kFar, false, {}, {}, 0, 0},
        {"above the wall", {3.0f, -5.0f, 3.0f}, {0, 1, 0}, kFar, false, {}, {}, 0, 0},
        {"the window behind a nearer surface", {3.3f, -5.0f, 2.0f}, {0, 1, 0}, 2.0f, false, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallOpening o;
        ASSERT_EQ(opening_under_ray(mesh, Ray{c.origin, c.direction}, c.max_distance, o), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(distance(o.bottom_centre, c.bottom_centre), 0.0f, 1e-4f);
        EXPECT_NEAR(distance(o.normal, c.normal), 0.0f, 1e-4f);
        EXPECT_NEAR(o.width, c.width, 1e-4f);
        EXPECT_NEAR(o.height, c.height, 1e-4f);
        EXPECT_NEAR(std::fabs(dot(o.along, Vec3{1, 0, 0})), 1.0f, 1e-4f);
    }
}

TEST(VertexSplice, BothFacesAlongTheSegmentTakeTheChain) {
    Mesh mesh;
    // Two faces on the side (0,0,0)-(2,0,0): one runs it forwards, one backwards.
    std::vector<std::uint32_t> v;
    for (const Vec3& p : std::vector<Vec3>{
             {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, -1, 0}, {0.5f, 0, 0}, {1.5f, 0, 0}}) {
        v.push_back(mesh.add_vertex(p));
    }
    const std::uint32_t back = *mesh.add_triangle(v[1], v[0], v[2]);   // runs 2 -> 0
    const std::uint32_t front = *mesh.add_triangle(v[0], v[1], v[3]);  // runs 0 -> 2
    mesh.set_face_material(front, 5);
    mesh.set_face_layer(front, 2);

    SegmentSplice empty{{0, 0, 0}, {2, 0, 0}, {}};
    EXPECT_EQ(mesh.splice_vertices_into_faces(empty), 0u);

    const SegmentSplice record{{0, 0, 0}, {2, 0, 0}, {v[4], v[5]}};
    EXPECT_EQ(mesh.splice_vertices_into_faces(record), 2u);
    EXPECT_FALSE(mesh.faces()[back].alive);
    EXPECT_FALSE(mesh.faces()[front].alive);
    const std::vector<std::uint32_t> faces = mesh.alive_faces();
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(mesh.face_vertices(faces[0]),
              (std::vector<std::uint32_t>{v[1], v[5], v[4], v[0], v[2]}));
    EXPECT_EQ(mesh.face_vertices(faces[1]),
              (std::vector<std::uint32_t>{v[0], v[4], v[5], v[1], v[3]}));
    EXPECT_EQ(mesh.faces()[faces[1]].material, 5);
    EXPECT_EQ(mesh.faces()[faces[1]].layer, 2);
    // The two old edges along the side lost their faces and are dead.
    EXPECT_EQ(edge_between(mesh, {0, 0, 0}, {2, 0, 0}), kNoId);
    // Faces that already use a listed vertex are left alone.
    EXPECT_EQ(mesh.splice_vertices_into_faces(record), 0u);
}

TEST(VertexSplice, OldEdgeStaysWhileAnotherFaceStillRunsBetweenItsEnds) {
    Mesh mesh;
    std::vector<std::uint32_t> v;
    for (const Vec3& p : std::vector<Vec3>{
             {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, -1, 0}, {1, 0, 0}}) {
        v.push_back(mesh.add_vertex(p));
    }
    mesh.add_triangle(v[1], v[0], v[2]);
    // This face already holds the chain's vertex, so it keeps running straight from 0 to 2.
    const std::uint32_t keeper = *mesh.add_ngon({v[0], v[1], v[3], v[4]});
    const SegmentSplice record{{0, 0, 0}, {2, 0, 0}, {v[4]}};
    EXPECT_EQ(mesh.splice_vertices_into_faces(record), 1u);
    EXPECT_TRUE(mesh.faces()[keeper].alive);
    EXPECT_NE(edge_between(mesh, {0, 0, 0}, {2, 0, 0}), kNoId);
}

// The old edge of a rebuilt side stays exactly while some face still runs between its ends,
// whichever way round and wherever that face stands among the faces; a face that only
// touches one end, or the segment's far end alone, does not keep it.
TEST(VertexSplice, OldEdgeLivesByTheFacesStillOnTheSide) {
    enum class Other { kNone, kBeforeSameWay, kAfterSameWay, kAfterReversed, kOneEndOnly };
    struct Case {
        const char* name;
        Other other;
        bool edge_kept;
    };
    const Case cases[] = {
        {"no other face", Other::kNone, false},
        {"keeper before, same way", Other::kBeforeSameWay, true},
        {"keeper after, same way", Other::kAfterSameWay, true},
        {"keeper after, reversed", Other::kAfterReversed, true},
        {"a face at the far end only", Other::kOneEndOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        std::vector<std::uint32_t> v;
        for (const Vec3& p : std::vector<Vec3>{
                 {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, -1, 0}, {1, 0, 0}, {3, 0, 0}, {3, 1, 0}}) {
            v.push_back(mesh.add_vertex(p));
        }
        // Keepers hold the chain's vertex, so they are not rebuilt and keep the side.
        const auto add_other = [&](bool before) {
            if ((c.other == Other::kBeforeSameWay) == before && c.other != Other::kNone &&
                c.other != Other::kOneEndOnly) {
                if (c.other == Other::kAfterReversed) {
                    mesh.add_ngon({v[1], v[0], v[4], v[3]});
                } else {
                    mesh.add_ngon({v[0], v[1], v[3], v[4]});
                }
            }
            if (!before && c.other == Other::kOneEndOnly) mesh.add_triangle(v[1], v[5], v[6]);
        };
        add_other(true);
        const std::uint32_t cut = *mesh.add_triangle(v[1], v[0], v[2]);
        add_other(false);
        const SegmentSplice record{{0, 0, 0}, {2, 0, 0}, {v[4]}};
        EXPECT_EQ(mesh.splice_vertices_into_faces(record), 1u);
        EXPECT_FALSE(mesh.faces()[cut].alive);
        EXPECT_EQ(edge_between(mesh, {0, 0, 0}, {2, 0, 0}) != kNoId, c.edge_kept);
    }
}

TEST(VertexSplice, SideEndsMustLieStrictlyWithinTheTolerance) {
    struct Case {
        float offset;
        std::uint64_t rebuilt;
    };
    for (const Case c : {Case{0.0f, 1u}, Case{5e-5f, 1u}, Case{2e-4f, 0u}}) {
        Mesh mesh;
        const std::uint32_t a = mesh.add_vertex({0, 0, 0});
        const std::uint32_t b = mesh.add_vertex({2, 0, 0});
        const std::uint32_t top = mesh.add_vertex({1, 1, 0});
        const std::uint32_t mid = mesh.add_vertex({1, 0, 0});
        mesh.add_triangle(a, b, top);
        const SegmentSplice record{{0, c.offset, 0}, {2, c.offset, 0}, {mid}};
        EXPECT_EQ(mesh.splice_vertices_into_faces(record), c.rebuilt) << c.offset;
    }
}

}  // namespace
}  // namespace zelkor
