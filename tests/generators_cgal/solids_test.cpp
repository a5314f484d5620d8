// Generated solids checked by CGAL: every part closed and the enclosed volume as expected.
#include <gtest/gtest.h>

#include <cmath>

#include "cgal_mesh.h"
#include "core/mesh/mesh.h"
#include "generators/extrusion.h"
#include "generators/flat_roof.h"
#include "generators/pitched_roof.h"
#include "generators/ring_sweep.h"
#include "generators/stair_geometry.h"

namespace zelkor {
namespace {

// The products are taken in double, so float corners add no rounding of their own, and the
// absolute value lets the ring turn either way.
double shoelace(const std::vector<Vec2>& p) {
    double s = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(s) / 2.0;
}

TEST(CgalSolids, BoxIsClosedWithItsVolume) {
    Mesh mesh;
    ExtrudeOptions o;
    ASSERT_TRUE(build_box(mesh, {1, 2, 3}, {1, 1}, 2.0f, 3.0f, 1.0f, o).ok);
    const CgalSolidCheck check = cgal_check_solid(mesh);
    ASSERT_TRUE(check.read);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, 6.0, 1e-4);
}

TEST(CgalSolids, PrismWithAHoleIsClosed) {
    Mesh mesh;
    ExtrudeOptions o;
    // The outline is a 4 by 4 square less a 3 by 2 notch, and the hole, listed in the opposite
    // turning sense, takes 0.6 * 0.6. That leaves 9.64 in plan and 19.28 at height 2.
    ASSERT_TRUE(extrude_rings(mesh,
                              {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {4, 3}, {4, 4}, {0, 4}},
                               {{0.2f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}, {0.8f, 0.2f}}},
                              0.0f, 2.0f, o)
                    .ok);
    const CgalSolidCheck check = cgal_check_solid(mesh);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, (16.0 - 6.0 - 0.36) * 2.0, 1e-4);
}

// The default stair's parts, summed from their own profiles: riser boards, treads and the two
// stringers (each s + 0.01 thick).
double default_stair_volume(const StairSpec& spec, const StairSolution& s) {
    const int N = s.risers;
    const double H = s.total_rise, G = s.going, w = spec.width;
    const double rt = spec.riser_thickness, tt = spec.tread_thickness, c = spec.nosing;
    auto level = [&](int k) { return double(float(k) * s.total_rise / float(N)); };
    double volume = 0.0;
    // Each riser board ends where the next begins, half a tread thickness below the level, so the
    // heights add up to H. With N = 3, H = 0.6 and tt = 0.04 they span 0 to 0.18, 0.18 to 0.38 and
    // 0.38 to 0.6.
    for (int k = 0; k < N; ++k) {
        const double y0 = k == 0 ? 0.0 : level(k) - tt / 2;
        const double y1 = k + 1 == N ? H : level(k + 1) - tt / 2;
        volume += rt * (y1 - y0) * w;
        // There is one tread fewer than risers: the last riser ends at the full rise H and carries
        // none.
        if (k <= N - 2) volume += (G + rt / 2 + c) * tt * w;
    }
    const double thick = spec.stringer_thickness + 0.01;
    const double rise = level(N - 1), run = (N - 1) * G;
    // The depth is held between 5 and 85 percent of the rise. The upper bound keeps rise - depth
    // positive, so the sloping underside still ends above the floor at the far end.
    const double depth = std::min(std::max(double(spec.stringer_depth), 0.05 * rise), 0.85 * rise);
    std::vector<Vec2> saw = {{0, 0}};
    // Each pass adds one step's upright and its flat. With G = 0.25 and levels 0.2 apart, j = 0
    // adds (0, 0.2) and (0.25, 0.2), then j = 1 adds (0.25, 0.4) and (0.5, 0.4).
    for (int j = 0; j <= N - 2; ++j) {
        saw.push_back({float(j * G), float(level(j + 1))});
        saw.push_back({float((j + 1) * G), float(level(j + 1))});
    }
    saw.push_back({float(run), float(rise - depth)});
    // Scaling the run by depth / rise makes the underside parallel to the stair's pitch.
    saw.push_back({float(run * depth / rise), 0});
    volume += shoelace(saw) * thick;
    // Divides by the number of treads, so the stair needs at least two risers.
    const double R = rise / (N - 1);
    // H - R equals the rise up to rounding, so the cap of half of it keeps the upper slanted edge
    // at least half the run long in plan. Moving its end back by cover * G / R keeps that edge
    // parallel to the pitch.
    const double cover = std::min((H - R) / 2, double(spec.housed_cover));
    const std::vector<Vec2> housed = {{0, 0},
                                      {0, float(R + cover)},
                                      {float(run - cover * G / R), float(H)},
                                      {float(run), float(H)},
                                      {float(run), float(rise - depth)},
                                      {float(depth * run / rise), 0}};
    volume += shoelace(housed) * thick;
    return volume;
}

TEST(CgalSolids, DefaultStairPartsAreClosedWithTheirVolume) {
    const StairSpec spec;
    const StairSolution s = solve_stair(spec);
    ASSERT_TRUE(s.ok);
    const Mesh mesh = build_stair_mesh(spec, s, nullptr);
    const CgalSolidCheck check = cgal_check_solid(mesh);
    ASSERT_TRUE(check.read);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, default_stair_volume(spec, s), 1e-4);
}

TEST(CgalSolids, LandedStairsAreClosed) {
    // There is no worked volume for these shapes, so the test asks for closed parts and a positive
    // volume.
    for (StairShape shape : {kStairL, kStairU}) {
        StairSpec spec;
        spec.shape = shape;
        const StairSolution s = solve_stair(spec);
        const CgalSolidCheck check = cgal_check_solid(build_stair_mesh(spec, s, nullptr));
        EXPECT_TRUE(check.closed) << shape;
        EXPECT_GT(check.volume, 0.0) << shape;
    }
}

TEST(CgalSolids, FlatRoofWithParapetAndFasciaIsClosed) {
    FlatRoofSpec spec;
    spec.slab = 0.2f;
    spec.overhang = 0.3f;
    spec.parapet = 0.8f;
    spec.parapet_thick = 0.15f;
    spec.fascia = 0.25f;
    spec.fascia_thick = 0.04f;
    Mesh mesh;
    const std::vector<Vec2> ell = {{0, 0}, {8, 0}, {8, 4}, {4, 4}, {4, 10}, {0, 10}};
    const RoofResult roof = build_flat_roof(mesh, ell, spec, {});
    ASSERT_TRUE(roof.ok) << roof.message;
    // One solid each for the slab, the parapet and the fascia.
    EXPECT_EQ(roof.solids, 3u);
    const CgalSolidCheck check = cgal_check_solid(mesh);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, roof.volume, 1e-3);
    // Together with the line above, this ties the reported total and the sum of the reported parts
    // to the same measured volume.
    EXPECT_NEAR(check.volume, roof.slab + roof.parapet + roof.fascia, 1e-3);
}

TEST(CgalSolids, SteppedRoofIsClosed) {
    PitchedRoofSpec spec;
    spec.step = 0.4f;
    spec.fascia = 0.2f;
    Mesh mesh;
    const RoofResult roof = build_pitched_roof(
        mesh, {{0, 0}, {8, 0}, {8, 4}, {4, 4}, {4, 10}, {0, 10}}, spec, {});
    ASSERT_TRUE(roof.ok) << roof.message;
    const CgalSolidCheck check = cgal_check_solid(mesh);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, roof.volume, 1e-3);
}

TEST(CgalSolids, CappedSweepIsClosed) {
    Mesh mesh;
    // A 0.2 by 0.2 square across the path's first leg, centred on its start. The centring matters
    // for the volume below: what a mitre adds on one side of the centre line it takes away on the
    // other.
    const std::vector<Vec3> ring = {{0, -0.1f, -0.1f}, {0, 0.1f, -0.1f}, {0, 0.1f, 0.1f},
                                    {0, -0.1f, 0.1f}};
    // The legs measure 1, 1 and sqrt(1.25), about 3.118 in all, so the sweep should enclose about
    // 0.1247.
    const SweepResult r = sweep_ring_along_polyline(
        mesh, ring, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0.5f}}, SweepOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    const CgalSolidCheck check = cgal_check_solid(mesh);
    EXPECT_TRUE(check.closed);
    // A mitred sweep keeps the section's area along the centre line's length.
    EXPECT_NEAR(check.volume, 0.04 * double(r.path_length), 1e-4);
}

}  // namespace
}  // namespace zelkor
