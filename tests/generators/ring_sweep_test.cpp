// Ring sweep: a straight box, a mitred corner with soft and hard edges, loops, the refusals in
// their order, clockwise rings, holes (kept and skipped), pinched joints, circular seams, and
// the reuse of an existing face's vertices.
#include "generators/ring_sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The ring lies in the plane x = 0, centred on the origin, and runs from +y towards +z, so its
// normal is +x. The paths below start along +x, which makes this the forward winding.
std::vector<Vec3> square_ring(float side) {
    const float h = side / 2.0f;
    return {{0, -h, -h}, {0, h, -h}, {0, h, h}, {0, -h, h}};
}

// Dead edge records stay in the array, so alive has to be tested before soft.
std::uint64_t soft_edges(const Mesh& mesh) {
    std::uint64_t count = 0;
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e)
        if (mesh.edges()[e].alive && mesh.edges()[e].soft) ++count;
    return count;
}

TEST(RingSweep, StraightBoxFacesOut) {
    Mesh mesh;
    SweepOptions o;
    o.material = 3;
    const SweepResult r = sweep_ring_along_polyline(mesh, square_ring(0.1f),
                                                    {{0, 0, 0}, {1, 0, 0}}, o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.stations, 2u);
    EXPECT_EQ(r.quads, 4u);
    EXPECT_EQ(r.caps, 2u);
    // The stretch is 1 / cos of half the turn at a joint, so a path without joints gives exactly
    // 1.
    EXPECT_FLOAT_EQ(r.mitre_stretch, 1.0f);
    EXPECT_EQ(r.pinched, 0u);
    EXPECT_FLOAT_EQ(r.path_length, 1.0f);
    // Section 0.1 * 0.1 times length 1. A positive sign also means the faces point outwards.
    EXPECT_NEAR(mesh.signed_volume(), 0.01f, 1e-6f);
    // The box is convex, so a face points out when its normal agrees with the direction from the
    // box centre (0.5, 0, 0) to the face centre.
    for (std::uint32_t f : r.face_ids) {
        const Vec3 c = mesh.face_center(f) - Vec3{0.5f, 0, 0};
        EXPECT_GT(dot(c, mesh.faces()[f].normal), 0.0f);
        EXPECT_EQ(mesh.faces()[f].material, 3);
    }
}

TEST(RingSweep, MitredCornerKeepsFlatSidesSoft) {
    Mesh mesh;
    SweepOptions o;
    // Linking joins the edges of neighbouring faces. The naked and soft edge counts below rely on
    // it.
    o.link = true;
    const SweepResult r = sweep_ring_along_polyline(
        mesh, square_ring(0.1f), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, o);
    ASSERT_TRUE(r.ok) << r.message;
    // A right angle turns by 90 degrees, so the stretch is 1 / cos 45 = sqrt 2.
    EXPECT_NEAR(r.mitre_stretch, 1.41421356f, 1e-5f);
    EXPECT_EQ(r.quads, 8u);
    EXPECT_EQ(r.pinched, 0u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    // Up and down faces meet flat across the mitre: two soft edges; all others are hard.
    EXPECT_EQ(soft_edges(mesh), 2u);
    // The ring is centred on the path, so what the mitre takes from the inside of the corner it
    // adds on the outside. The volume stays section times path length, 0.01 * 2.
    EXPECT_NEAR(mesh.signed_volume(), 0.01f * 2.0f, 1e-5f);
}

TEST(RingSweep, MiddleStationLiesOnTheMitrePlaneAndFacesComeInOrder) {
    Mesh mesh;
    const SweepResult r = sweep_ring_along_polyline(
        mesh, square_ring(0.2f), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, SweepOptions{});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(mesh.vertices().size(), 12u);  // three stations of four points
    // The mitre plane passes through the corner (1, 0, 0) with its normal along the sum of the two
    // unit directions, (1, 0, 0) + (0, 1, 0). Vertices 4 to 7 are the second station, because
    // stations are added in path order.
    const Vec3 m = normalize(Vec3{1, 1, 0});
    for (std::uint32_t v = 4; v < 8; ++v) {
        const Vec3 p = mesh.vertices()[v].position();
        EXPECT_NEAR(dot(p - Vec3{1, 0, 0}, m), 0.0f, 1e-6f);
    }
    // Eight side quads, then the start cap facing back along x, then the end cap along y.
    ASSERT_EQ(r.face_ids.size(), 10u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(mesh.face_vertices(r.face_ids[i]).size(), 4u);
    EXPECT_NEAR(mesh.faces()[r.face_ids[8]].normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(mesh.faces()[r.face_ids[9]].normal.y, 1.0f, 1e-6f);
}

TEST(RingSweep, LoopHasNoCaps) {
    Mesh mesh;
    SweepOptions o;
    o.link = true;
    // Repeating the first point is what closes the path. The repeat adds no station, so four
    // corners give four stations and 4 * 4 quads, the last set joining back to the first station.
    const std::vector<Vec3> path = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    const std::vector<Vec3> ring = {{0, -0.1f, -0.1f}, {0, 0.1f, -0.1f}, {0, 0.1f, 0.1f},
                                    {0, -0.1f, 0.1f}};
    const SweepResult r = sweep_ring_along_polyline(mesh, ring, path, o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.stations, 4u);
    EXPECT_EQ(r.caps, 0u);
    EXPECT_EQ(r.quads, 16u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_FLOAT_EQ(r.path_length, 8.0f);
}

TEST(RingSweep, RefusalsLeaveTheMeshAlone) {
    struct Case {
        std::vector<Vec3> ring;
        std::vector<Vec3> path;
        const char* message;
    };
    const auto sq = square_ring(0.1f);
    // The rows also fix what counts as one point: 5e-5 apart is still the same. A path that goes
    // out and returns to its start is reported as a closed path with too few points, while one
    // that stops half way back is reported as doubling back. The ring in the xz plane has area,
    // but it contains the path direction, so sweeping it would give no volume.
    const Case cases[] = {
        {{{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}}, "profile ring needs at least 3 points"},
        {sq, {{0, 0, 0}, {0, 0, 5e-5f}}, "path needs at least 2 distinct points"},
        {sq, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, "closed path needs at least 3 distinct points"},
        {sq, {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}},
         "path doubles back on itself; the mitre plane there is undefined"},
        {{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {{0, 0, 0}, {1, 0, 0}}, "profile ring has no area"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {1, 0, 0}},
         "profile plane is parallel to the first path segment"},
        {sq, {{0, 0, 0}, {INFINITY, 0, 0}}, "a profile or path point is not finite"},
        {{{0, NAN, 0}, {0, 1, 0}, {0, 1, 1}}, {{0, 0, 0}, {1, 0, 0}},
         "a profile or path point is not finite"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const SweepResult r = sweep_ring_along_polyline(mesh, c.ring, c.path, SweepOptions{});
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_EQ(mesh.vertices().size(), 0u);
    }
}

TEST(RingSweep, ClockwiseRingGivesTheSameSolid) {
    auto cw = square_ring(0.2f);
    // Reversing the points turns the ring's normal to -x. The sweep has to undo this, or the solid
    // would be inside out and its volume negative. The path also climbs in z, so the check is not
    // limited to flat corners.
    std::reverse(cw.begin(), cw.end());
    Mesh a, b;
    const std::vector<Vec3> path = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}};
    ASSERT_TRUE(sweep_ring_along_polyline(a, square_ring(0.2f), path, {}).ok);
    ASSERT_TRUE(sweep_ring_along_polyline(b, cw, path, {}).ok);
    EXPECT_GT(a.signed_volume(), 0.0f);
    EXPECT_NEAR(a.signed_volume(), b.signed_volume(), 1e-6f);
}

TEST(RingSweep, HolesAreSweptOrSkipped) {
    const std::vector<Vec3> outer = square_ring(1.0f);
    // The hole is wound the same way as the outer ring, so callers need not reverse it; the volume
    // below holds only if its walls face into the opening.
    const std::vector<Vec3> hole = {{0, -0.2f, -0.2f}, {0, 0.2f, -0.2f}, {0, 0.2f, 0.2f},
                                    {0, -0.2f, 0.2f}};
    Mesh mesh;
    SweepOptions o;
    o.link = true;
    SweepResult r = sweep_ring_along_polyline(mesh, outer, {hole}, {{0, 0, 0}, {2, 0, 0}}, o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.holes, 1u);
    EXPECT_EQ(r.quads, 8u);
    // A cap with a hole cannot be one simple polygon, so each end takes more than one face.
    EXPECT_GT(r.caps, 2u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    // The hole is 0.4 * 0.4 = 0.16 of a unit section, swept over 2 m: 0.84 * 2 = 1.68.
    EXPECT_NEAR(mesh.signed_volume(), (1.0f - 0.16f) * 2.0f, 1e-4f);

    Mesh solid;
    // Two points enclose no area. Such a hole is counted as skipped and the sweep goes on as a
    // solid, where an outer ring with too few points is refused.
    r = sweep_ring_along_polyline(solid, outer, {{{0, 0, 0}, {0, 0.1f, 0}}},
                                  {{0, 0, 0}, {2, 0, 0}}, SweepOptions{});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.holes, 0u);
    EXPECT_EQ(r.holes_skipped, 1u);
    EXPECT_NEAR(solid.signed_volume(), 2.0f, 1e-4f);
}

TEST(RingSweep, TightCornerIsPinchedButBuilt) {
    Mesh mesh;
    const SweepResult r = sweep_ring_along_polyline(
        mesh, square_ring(1.0f), {{0, 0, 0}, {1, 0, 0}, {1, 0.3f, 0}}, SweepOptions{});
    ASSERT_TRUE(r.ok);
    // At the right angle the inside edge, 0.5 from the path, reaches the mitre at y = 0.5, but the
    // path ends at y = 0.3. That edge therefore runs back by 0.2. The result reports it and still
    // has all its quads.
    EXPECT_EQ(r.pinched, 1u);
    EXPECT_EQ(r.quads, 8u);
}

// The first point is not repeated at the end; the ring closes by itself.
std::vector<Vec3> circle(int points, float radius) {
    std::vector<Vec3> ring;
    for (int i = 0; i < points; ++i) {
        const float a = 6.2831853f * float(i) / float(points);
        ring.push_back({0, radius * std::cos(a), radius * std::sin(a)});
    }
    return ring;
}

TEST(RingSweep, CircularSeamsAreSoftFromTwentyPoints) {
    SweepOptions o;
    // Without caps and with a single segment, the edges between two faces are just the seams along
    // the path, one for each ring point.
    o.caps = false;
    o.link = true;
    Mesh twenty, sixteen;
    ASSERT_TRUE(sweep_ring_along_polyline(twenty, circle(20, 0.1f), {{0, 0, 0}, {1, 0, 0}}, o).ok);
    ASSERT_TRUE(sweep_ring_along_polyline(sixteen, circle(16, 0.1f), {{0, 0, 0}, {1, 0, 0}}, o).ok);
    // Neighbouring sides turn by 360 / 20 = 18 degrees here and by 360 / 16 = 22.5 degrees below,
    // so the limit for a soft seam lies between the two.
    EXPECT_EQ(soft_edges(twenty), 20u);
    EXPECT_EQ(soft_edges(sixteen), 0u);
}

TEST(RingSweep, ReusesTheFaceVerticesAsTheMouth) {
    Mesh mesh;
    const std::vector<Vec3> ring = square_ring(0.4f);
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : ring) ids.push_back(mesh.add_vertex(p));
    SweepOptions o;
    o.profile_vertices = ids;
    o.link = true;
    // The ring faces +x, along the path: the face's own vertices become the first ring.
    SweepResult r = sweep_ring_along_polyline(mesh, ring, {{0, 0, 0}, {1, 0, 0}}, o);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.reused);
    EXPECT_EQ(r.caps, 1u) << "only the end cap";
    // Four given vertices plus four for the end station. A sweep that did not reuse them would
    // leave 12.
    EXPECT_EQ(mesh.vertices().size(), 8u);
    EXPECT_EQ(mesh.naked_edge_count(), 4u) << "the mouth stays open";

    // The mouth stays open by default, for a face that is being extruded away. This option closes
    // it with a second cap and makes the solid watertight.
    o.cap_reused_start = true;
    Mesh closed;
    // The same points in the same order in an empty mesh get the same ids, so the list in
    // o.profile_vertices still fits.
    for (const Vec3& p : ring) closed.add_vertex(p);
    r = sweep_ring_along_polyline(closed, ring, {{0, 0, 0}, {1, 0, 0}}, o);
    EXPECT_TRUE(r.reused);
    EXPECT_EQ(r.caps, 2u);
    EXPECT_EQ(closed.naked_edge_count(), 0u);
    EXPECT_NEAR(closed.signed_volume(), 0.16f, 1e-5f);

    // Reuse needs caps, an open path, no holes and a matching count.
    Mesh other;
    for (const Vec3& p : ring) other.add_vertex(p);
    // Ring, path and vertex count still match, so turning the caps off is what stops the reuse.
    o.caps = false;
    EXPECT_FALSE(sweep_ring_along_polyline(other, ring, {{0, 0, 0}, {1, 0, 0}}, o).reused);
}

}  // namespace
}  // namespace zelkor
