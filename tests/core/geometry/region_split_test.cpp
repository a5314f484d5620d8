// Splitting regions with holes into simple polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <thread>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

TEST(RegionSplit, WithoutHolesReturnsOuterIndices) {
    EXPECT_EQ(split_region_into_polygons({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}),
              (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3}}));
    EXPECT_EQ(split_region_into_polygons({}, {}), (std::vector<std::vector<uint32_t>>{{}}));
    // Collinear outer: still one polygon without holes, nothing with a hole.
    const std::vector<Vec2> line{{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(split_region_into_polygons(line, {}).size(), 1u);
    EXPECT_TRUE(split_region_into_polygons(line, {{{0, 0}, {1, 1}, {0, 1}}}).empty());
}

TEST(RegionSplit, SquareWithHoleNeedsTwoSimplePieces) {
    const std::vector<Vec2> outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<Vec2> hole{{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    std::vector<Vec2> all = outer;
    all.insert(all.end(), hole.begin(), hole.end());
    const auto polys = split_region_into_polygons(outer, {hole});
    ASSERT_GE(polys.size(), 2u);
    double area = 0.0;
    std::set<uint32_t> used;
    for (const auto& poly : polys) {
        std::set<uint32_t> unique(poly.begin(), poly.end());
        EXPECT_EQ(unique.size(), poly.size());
        used.insert(poly.begin(), poly.end());
        std::vector<Vec2> ring;
        for (uint32_t i : poly) ring.push_back(all[i]);
        EXPECT_GT(signed_area_2d(ring), 0.0f);
        area += signed_area_2d(ring);
    }
    EXPECT_NEAR(area, 12.0, 1e-5);
    EXPECT_EQ(used.size(), 8u);
}

// Points on the rings' straight sides are no corners: the cuts between the rings run from
// corner to corner, and the points stay on the pieces' sides along the rings.
TEST(RegionSplit, CutsRunFromCornerToCornerPastPointsOnStraightSides) {
    // Indices 1, 2, 4, 6 and 10 lie on straight sides.
    const std::vector<Vec2> outer{{0, 0}, {1.3f, 0}, {2.9f, 0}, {4, 0}, {4, 2.2f},
                                  {4, 4}, {1.7f, 4}, {0, 4}};
    const std::vector<Vec2> hole{{1, 1}, {1, 3}, {2.2f, 3}, {3, 3}, {3, 1}};
    const std::set<uint32_t> straight{1, 2, 4, 6, 10};
    std::vector<Vec2> all = outer;
    all.insert(all.end(), hole.begin(), hole.end());
    const auto on_ring = [&](uint32_t a, uint32_t b) {
        const auto next = [&](uint32_t i) {
            return i < outer.size() ? (i + 1) % uint32_t(outer.size())
                                    : uint32_t(outer.size()) +
                                          (i - uint32_t(outer.size()) + 1) % uint32_t(hole.size());
        };
        return next(a) == b || next(b) == a;
    };
    const auto polys = split_region_into_polygons(outer, {hole});
    ASSERT_GE(polys.size(), 2u);
    double area = 0.0;
    std::set<uint32_t> used;
    for (const auto& poly : polys) {
        EXPECT_EQ(std::set<uint32_t>(poly.begin(), poly.end()).size(), poly.size());
        used.insert(poly.begin(), poly.end());
        std::vector<Vec2> ring;
        for (uint32_t i : poly) ring.push_back(all[i]);
        area += signed_area_2d(ring);
        for (size_t i = 0; i < poly.size(); ++i) {
            const uint32_t a = poly[i], b = poly[(i + 1) % poly.size()];
            if (on_ring(a, b)) continue;
            EXPECT_EQ(straight.count(a) + straight.count(b), 0u) << "cut " << a << "-" << b;
        }
    }
    EXPECT_NEAR(area, 12.0, 1e-5);
    EXPECT_EQ(used.size(), all.size());
}

TEST(RegionSplit, ZeroAreaHoleIsIgnored) {
    const auto polys =
        split_region_into_polygons({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {2, 2}, {3, 3}}});
    // The two triangles of the outer ring merge back into the square.
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(std::set<uint32_t>(polys[0].begin(), polys[0].end()),
              (std::set<uint32_t>{0, 1, 2, 3}));
}

// The merge as written: scan pairs (j, k) in order, merge along the first shared edge when the
// result repeats no index, and restart from the first piece after every merge.
std::vector<std::vector<uint32_t>> plain_merge(std::vector<std::vector<uint32_t>> polys) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t j = 0; j < polys.size() && !merged; ++j) {
            for (size_t k = j + 1; k < polys.size() && !merged; ++k) {
                const auto& pj = polys[j];
                const auto& pk = polys[k];
                const size_t nj = pj.size(), nk = pk.size();
                bool found = false;
                size_t fi = 0, fl = 0;
                for (size_t i = 0; i < nj && !found; ++i) {
                    for (size_t l = 0; l < nk && !found; ++l) {
                        if (pk[l] == pj[(i + 1) % nj] && pk[(l + 1) % nk] == pj[i]) {
                            found = true;
                            fi = i;
                            fl = l;
                        }
                    }
                }
                if (!found) continue;
                std::vector<uint32_t> cand;
                for (size_t s = 0; s < nj; ++s) cand.push_back(pj[(fi + 1 + s) % nj]);
                for (size_t s = 2; s < nk; ++s) cand.push_back(pk[(fl + s) % nk]);
                if (std::set<uint32_t>(cand.begin(), cand.end()).size() != cand.size()) continue;
                polys[j] = cand;
                polys.erase(polys.begin() + static_cast<std::ptrdiff_t>(k));
                merged = true;
            }
        }
    }
    return polys;
}

TEST(RegionSplit, SameMergesAsThePlainScan) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 60; ++round) {
        const int n = 6 + static_cast<int>(unit(rng) * 80);
        std::vector<Vec2> outer;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * i / n;
            const double r = 20.0 + 6.0 * unit(rng);
            outer.push_back(
                {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
        }
        std::vector<std::vector<Vec2>> holes;
        const int count = 1 + round % 9;
        for (int h = 0; h < count; ++h) {
            const double cx = -9.0 + 6.0 * (h % 3) + unit(rng),
                         cy = -9.0 + 6.0 * (h / 3) + unit(rng);
            const int m = 3 + static_cast<int>(unit(rng) * 5);
            std::vector<Vec2> ring;
            for (int k = 0; k < m; ++k) {
                const double a = -2.0 * M_PI * k / m;
                const double r = 1.0 + 1.5 * unit(rng);
                ring.push_back({static_cast<float>(cx + r * std::cos(a)),
                                static_cast<float>(cy + r * std::sin(a))});
            }
            holes.push_back(ring);
        }
        std::vector<Vec2> all = outer;
        for (const auto& h : holes) all.insert(all.end(), h.begin(), h.end());
        std::vector<std::vector<uint32_t>> triangles;
        for (const TriangleIndices& t : triangulate_with_holes(outer, holes)) {
            if (std::fabs(triangle_signed_area_2d(all[t.a], all[t.b], all[t.c])) > 1e-12f) {
                triangles.push_back({t.a, t.b, t.c});
            }
        }
        ASSERT_EQ(split_region_into_polygons(outer, holes), plain_merge(triangles)) << round;
    }
}

// The split keeps its working arrays from one call to the next on a thread: regions split
// before (larger ones, ones with points on straight sides) change nothing, so a thread that
// has split others gives the very polygons of a fresh one.
TEST(RegionSplit, KeptArraysLeaveNoTrace) {
    struct Region {
        std::vector<Vec2> outer;
        std::vector<std::vector<Vec2>> holes;
    };
    std::vector<Region> regions;
    // A wall with a door on its foot and a window, points on its straight sides.
    regions.push_back({{{0, 0}, {2, 0}, {3, 0}, {8, 0}, {8, 3}, {4, 3}, {0, 3}},
                       {{{2, 0}, {2, 2}, {3, 2}, {3, 0}}, {{5, 1}, {5, 2}, {6, 2}, {6, 1.5f}, {6, 1}}}});
    // A ring of many corners round several holes.
    Region ring;
    for (int i = 0; i < 300; ++i) {
        const double a = 2.0 * M_PI * i / 300;
        ring.outer.push_back({static_cast<float>(20 * std::cos(a)), static_cast<float>(20 * std::sin(a))});
    }
    for (int h = 0; h < 6; ++h) {
        const float x = -9.0f + 6.0f * (h % 3), y = -6.0f + 6.0f * (h / 3);
        ring.holes.push_back({{x, y}, {x, y + 2}, {x + 2, y + 2}, {x + 2, y}});
    }
    regions.push_back(ring);
    regions.push_back({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}}});
    std::vector<std::vector<std::vector<uint32_t>>> fresh;
    for (const Region& r : regions) {
        std::thread([&] { fresh.push_back(split_region_into_polygons(r.outer, r.holes)); }).join();
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < regions.size(); ++i) {
            EXPECT_EQ(split_region_into_polygons(regions[i].outer, regions[i].holes), fresh[i])
                << "round " << round << " region " << i;
        }
    }
    EXPECT_GT(fresh[0].size(), 1u);
}

}  // namespace
}  // namespace zelkor
