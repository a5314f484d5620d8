// Site generators checked by CGAL: ring simplicity against Polygon_2, and building masses and
// merged pairs closed with their volumes.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cgal_mesh.h"
#include "core/geometry/plan_predicates.h"
#include "core/mesh/mesh.h"
#include "generators/massing.h"
#include "generators/merge_buildings.h"

namespace zelkor {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

// Polygon_2::is_simple on the ring's points.
bool cgal_simple(const std::vector<Vec2>& ring) {
    // Widening float coordinates to the kernel's doubles is exact, so CGAL judges the same points
    // as our predicates.
    std::vector<Kernel::Point_2> points;
    for (const Vec2& p : ring) points.emplace_back(p.x, p.y);
    const CGAL::Polygon_2<Kernel> polygon(points.begin(), points.end());
    return polygon.is_simple();
}

// The smallest distance between a point and an edge not ending at it: a ring whose every
// such distance is well above the tolerances is clear of near-degeneracy, so the tolerant
// tests and the exact one must agree.
double clearance(const std::vector<Vec2>& r) {
    // The distances are measured from vertices, so two edges may cross in their middles and the
    // value still be large. A repeated point gives 0, because the edges at its twin are measured
    // too.
    const std::size_t n = r.size();
    double best = 1e30;
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t e = 0; e < n; ++e) {
            // Edge e runs from vertex e to e + 1, so vertex k ends edges k and k - 1, both at
            // distance 0; counting them would make every ring look degenerate.
            if (e == k || (e + 1) % n == k) continue;
            const Vec2 a = r[e], b = r[(e + 1) % n];
            best = std::min(best, static_cast<double>(point_segment_distance_2d(r[k], a, b)));
        }
    }
    return best;
}

TEST(CgalSite, RingSimplicityAgreesWithPolygon2) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> coord(0.0f, 100.0f);
    int simple = 0, crossing = 0, compared = 0;
    for (int trial = 0; trial < 3000 && compared < 400; ++trial) {
        // Sizes run from 4 to 12 corners. The cycle of 9 is odd while the ring kind alternates, so
        // each size comes up in both kinds: trials 1 and 10 both have 5 corners, one random and
        // one star-shaped.
        const int n = 4 + trial % 9;
        std::vector<Vec2> ring;
        // Half the rings are star-shaped around a centre (simple), half random (mostly not).
        for (int k = 0; k < n; ++k) {
            if (trial % 2 == 0) {
                // Corner k strays at most 0.4 of a sector from its start, so the angles keep
                // increasing and the ring cannot cross itself. With n = 4, corner 1 lies between
                // 90 and 126 degrees.
                const float a = 6.2831853f * (static_cast<float>(k) + 0.4f * coord(rng) / 100.0f) /
                                static_cast<float>(n);
                const float rad = 10.0f + 0.4f * coord(rng);
                ring.push_back({50.0f + rad * std::cos(a), 50.0f + rad * std::sin(a)});
            } else {
                ring.push_back({coord(rng), coord(rng)});
            }
        }
        // The limit of 0.5 is 500 times the larger tolerance passed below, 1e-3.
        if (clearance(ring) < 0.5) continue;
        ++compared;
        const bool exact = cgal_simple(ring);
        EXPECT_EQ(ring_is_simple_2d(ring, 1e-3f), exact) << trial;
        EXPECT_EQ(boundary_is_simple(ring, 1e-6f), exact) << trial;
        (exact ? simple : crossing) += 1;
    }
    // Both verdicts must turn up often enough, or the agreement would say little about one of
    // them.
    EXPECT_GT(simple, 50);
    EXPECT_GT(crossing, 50);
}

BuildingFootprint footprint(std::vector<Vec2> outer, std::vector<std::vector<Vec2>> holes,
                            float height) {
    BuildingFootprint f;
    f.outer = std::move(outer);
    f.holes = std::move(holes);
    f.height = height;
    return f;
}

TEST(CgalSite, MassesAreClosedWithAreaTimesHeight) {
    struct Case {
        const char* name;
        BuildingFootprint f;
        double volume;
    };
    // The courtyard's hole is listed in the same turning sense as its outline. The L is 8 * 2 + 2
    // * 4 = 24 in plan, so 60 at height 2.5.
    const std::vector<Case> cases = {
        {"square", footprint({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}, 3.0f), 300.0},
        {"courtyard", footprint({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{3, 3}, {7, 3}, {7, 7}, {3, 7}}}, 4.0f),
         (100.0 - 16.0) * 4.0},
        {"L", footprint({{0, 0}, {8, 0}, {8, 2}, {2, 2}, {2, 6}, {0, 6}}, {}, 2.5f), 24.0 * 2.5},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const MassingResult r = generate_buildings(mesh, {c.f}, {});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        const CgalSolidCheck check = cgal_check_solid(mesh);
        ASSERT_TRUE(check.read) << c.name;
        EXPECT_TRUE(check.closed) << c.name;
        EXPECT_NEAR(check.volume, c.volume, 1e-3) << c.name;
        EXPECT_NEAR(r.volume, c.volume, 1e-3) << c.name;
    }
}

TEST(CgalSite, MergedPairKeepsItsVolume) {
    Mesh mesh;
    ASSERT_TRUE(generate_buildings(mesh,
                                   {footprint({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}, 3.0f),
                                    footprint({{10, 0}, {20, 0}, {20, 10}, {10, 10}}, {}, 3.0f)},
                                   {})
                    .ok);
    // Measured first, because the merge changes the mesh in place.
    const CgalSolidCheck before = cgal_check_solid(mesh);
    const MergeBuildingsResult r = merge_solid_buildings(mesh, {});
    ASSERT_TRUE(r.ok);
    // The boxes share the whole wall at x = 10, one face from each. Two coincident faces turned
    // opposite ways add nothing to the volume, so 600 alone would not show that they went; this
    // count does.
    EXPECT_EQ(r.retired_faces, 2u);
    const CgalSolidCheck after = cgal_check_solid(mesh);
    ASSERT_TRUE(after.read);
    EXPECT_TRUE(after.closed);
    EXPECT_NEAR(after.volume, before.volume, 1e-3);
    EXPECT_NEAR(after.volume, 600.0, 1e-3);
}

}  // namespace
}  // namespace zelkor
