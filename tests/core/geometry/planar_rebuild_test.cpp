// Planar face rebuild: welding, T-junctions, crossings, overlaps, pruning, holes and labels.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <thread>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

std::vector<PlanarSegment> ring_segments(const std::vector<Vec2>& ring, uint32_t tag) {
    std::vector<PlanarSegment> out;
    for (size_t i = 0; i < ring.size(); ++i) {
        out.push_back(PlanarSegment{ring[i], ring[(i + 1) % ring.size()], tag});
    }
    return out;
}

const std::vector<Vec2> kRebuildUnit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(PlanarRebuild, UnitSquare) {
    const PlanarFaceRebuild r = rebuild_planar_faces(ring_segments(kRebuildUnit, 7), 1e-4f);
    EXPECT_EQ(r.points.size(), 4u);
    EXPECT_EQ(r.edges.size(), 4u);
    EXPECT_TRUE(r.dangling_edges.empty());
    ASSERT_EQ(r.faces.size(), 1u);
    EXPECT_FLOAT_EQ(r.faces[0].area, 1.0f);
    EXPECT_TRUE(r.faces[0].holes.empty());
    // Centroid of the fan's first triangle (0, 1, 2).
    EXPECT_NEAR(r.faces[0].label_point.x, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(r.faces[0].label_point.y, 1.0f / 3.0f, 1e-6f);
    EXPECT_GT(signed_area_2d({r.points[r.faces[0].outer[0]], r.points[r.faces[0].outer[1]],
                              r.points[r.faces[0].outer[2]], r.points[r.faces[0].outer[3]]}),
              0.0f);
    // Edges ascend by their point pairs and carry the tag.
    for (size_t i = 1; i < r.edges.size(); ++i) {
        EXPECT_LT(edge_key(r.edges[i - 1].a, r.edges[i - 1].b),
                  edge_key(r.edges[i].a, r.edges[i].b));
    }
    EXPECT_EQ(r.edges[0].tags, (std::vector<uint32_t>{7}));
    ASSERT_NE(r.find_edge(1, 0), nullptr);
    EXPECT_EQ(r.find_edge(1, 0), r.find_edge(0, 1));
    EXPECT_EQ(r.find_edge(0, 2), nullptr);
}

TEST(PlanarRebuild, DiagonalSplitsIntoTwoTriangles) {
    auto segs = ring_segments(kRebuildUnit, 1);
    segs.push_back(PlanarSegment{{0, 0}, {1, 1}, 9});
    const PlanarFaceRebuild r = rebuild_planar_faces(segs, 0.0f);
    EXPECT_EQ(r.edges.size(), 5u);
    ASSERT_EQ(r.faces.size(), 2u);
    EXPECT_FLOAT_EQ(r.faces[0].area, 0.5f);
    EXPECT_FLOAT_EQ(r.faces[1].area, 0.5f);
    const PlanarEdge* diagonal = r.find_edge(0, 2);
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(diagonal->tags, (std::vector<uint32_t>{9}));
}

TEST(PlanarRebuild, TailIsDangling) {
    auto segs = ring_segments(kRebuildUnit, 1);
    segs.push_back(PlanarSegment{{1, 1}, {2, 2}, 2});
    segs.push_back(PlanarSegment{{2, 2}, {3, 2}, 2});
    const PlanarFaceRebuild r = rebuild_planar_faces(segs, 1e-4f);
    EXPECT_EQ(r.edges.size(), 4u);
    EXPECT_EQ(r.dangling_edges.size(), 2u);
    EXPECT_EQ(r.faces.size(), 1u);
}

TEST(PlanarRebuild, NestedSquareBecomesHole) {
    auto segs = ring_segments({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1);
    const auto inner = ring_segments({{1.5f, 1.5f}, {2.5f, 1.5f}, {2.5f, 2.5f}, {1.5f, 2.5f}}, 2);
    segs.insert(segs.end(), inner.begin(), inner.end());
    const PlanarFaceRebuild r = rebuild_planar_faces(segs, 1e-4f);
    ASSERT_EQ(r.faces.size(), 2u);
    const PlanarFace& big = r.faces[0].holes.empty() ? r.faces[1] : r.faces[0];
    const PlanarFace& small = r.faces[0].holes.empty() ? r.faces[0] : r.faces[1];
    ASSERT_EQ(big.holes.size(), 1u);
    EXPECT_FLOAT_EQ(big.area, 15.0f);
    EXPECT_FLOAT_EQ(small.area, 1.0f);
    std::vector<Vec2> hole;
    for (uint32_t p : big.holes[0]) hole.push_back(r.points[p]);
    EXPECT_LT(signed_area_2d(hole), 0.0f);
    // The label lies in the face, outside its hole.
    EXPECT_FALSE(ring_contains_point(big.label_point, hole));
}

TEST(PlanarRebuild, CrossingSegmentsSplitAndDangle) {
    const PlanarFaceRebuild r =
        rebuild_planar_faces({{{0, 0}, {2, 2}, 1}, {{0, 2}, {2, 0}, 2}}, 1e-4f);
    EXPECT_EQ(r.points.size(), 5u);
    EXPECT_NEAR(r.points[4].x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.points[4].y, 1.0f, 1e-6f);
    EXPECT_TRUE(r.edges.empty());
    EXPECT_EQ(r.dangling_edges.size(), 4u);
    EXPECT_TRUE(r.faces.empty());
}

TEST(PlanarRebuild, OverlappingCollinearSegmentsShareTags) {
    const PlanarFaceRebuild r =
        rebuild_planar_faces({{{0, 0}, {2, 0}, 5}, {{1, 0}, {3, 0}, 3}}, 1e-4f);
    ASSERT_EQ(r.dangling_edges.size(), 3u);
    std::vector<std::vector<uint32_t>> tags;
    for (const auto& e : r.dangling_edges) tags.push_back(e.tags);
    // Points: 0 (0,0), 1 (2,0), 2 (1,0), 3 (3,0); pieces 0-2, 1-2, 1-3.
    EXPECT_EQ(tags, (std::vector<std::vector<uint32_t>>{{5}, {3, 5}, {3}}));
}

TEST(PlanarRebuild, WeldingAndTJunctions) {
    // Ends 0.5e-4 apart weld; an end 0.5e-4 beside the middle of the bottom splits it.
    std::vector<PlanarSegment> segs{
        {{0, 0}, {2, 0}, 1}, {{2.00005f, 0}, {2, 2}, 1}, {{2, 2}, {0, 2}, 1},
        {{0, 2}, {0, 0}, 1}, {{1, 0.00005f}, {1, 2}, 2},
    };
    const PlanarFaceRebuild r = rebuild_planar_faces(segs, 0.0f);
    EXPECT_EQ(r.points.size(), 6u);
    EXPECT_EQ(r.edges.size(), 7u);
    EXPECT_EQ(r.faces.size(), 2u);
}

TEST(PlanarRebuild, ShortSegmentDropped) {
    const PlanarFaceRebuild r = rebuild_planar_faces({{{0, 0}, {0.00005f, 0}, 1}}, 1e-4f);
    EXPECT_EQ(r.points.size(), 1u);
    EXPECT_TRUE(r.edges.empty());
    EXPECT_TRUE(r.dangling_edges.empty());
    EXPECT_TRUE(rebuild_planar_faces({}, 1e-4f).points.empty());
}

TEST(PointWelder, FirstPointRepresentsItsCluster) {
    PointWelder2d w(0.1);
    EXPECT_EQ(w.find_or_add({0.0, 0.0}), 0u);
    EXPECT_EQ(w.find_or_add({0.05, 0.05}), 0u);
    EXPECT_EQ(w.find_or_add({0.15, 0.0}), 1u);
    EXPECT_EQ(w.find_or_add({0.08, 0.0}), 0u);   // both in reach: the first stored wins
    EXPECT_EQ(w.find_or_add({-0.09, 0.0}), 0u);  // across a cell boundary
    EXPECT_EQ(w.points().size(), 2u);
}

TEST(PointWelder, SquareRuleTakesTheBoxAroundAndTheLowestId) {
    // Within the tolerance in x and in y: a diagonal neighbour welds, unlike the radius rule.
    PointWelder2d square(0.1, WeldRule::Square);
    PointWelder2d radius(0.1);
    EXPECT_EQ(square.find_or_add({0.0, 0.0}), 0u);
    EXPECT_EQ(radius.find_or_add({0.0, 0.0}), 0u);
    EXPECT_EQ(square.find_or_add({0.09, 0.09}), 0u);
    EXPECT_EQ(radius.find_or_add({0.09, 0.09}), 1u);
    // Cells by the nearest integer: 0.149 and 0.251 lie in cells 1 and 3 and stay apart.
    EXPECT_EQ(square.find_or_add({0.149, 0.0}), 1u);
    EXPECT_EQ(square.find_or_add({0.251, 0.0}), 2u);
    // Both 0 and 1 are in reach of 0.075: the lower id answers.
    EXPECT_EQ(square.find_or_add({0.075, 0.01}), 0u);
    EXPECT_EQ(square.find_or_add({-0.1, -0.1}), 0u);
    EXPECT_EQ(square.points().size(), 3u);
}

// The welding rule read plainly over every earlier point: the cells of the 3x3 around the
// point's cell in row order (x outer), each cell's points in order of arrival; the square rule
// takes the lowest id in reach, the radius rule the first met. Thousands of points with many
// clusters across cell boundaries (and far apart) give the same ids as the welder.
TEST(PointWelder, SameIdsAsThePlainRuleOverEveryEarlierPoint) {
    for (const WeldRule rule : {WeldRule::Radius, WeldRule::Square}) {
        SCOPED_TRACE(rule == WeldRule::Square ? "square" : "radius");
        const double tol = 0.01;
        const auto cell_of = [&](double v) {
            const double q = v / tol;
            return static_cast<int64_t>(rule == WeldRule::Square ? std::round(q) : std::floor(q));
        };
        PointWelder2d welder(tol, rule);
        // Room made in advance (for all points, or too few so the grid still grows) changes
        // neither ids nor matches.
        PointWelder2d reserved(tol, rule);
        reserved.reserve(6000);
        PointWelder2d short_reserved(tol, rule);
        short_reserved.reserve(100);
        std::vector<Point2d> kept;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> near(-0.3, 0.3), far(-1e5, 1e5);
        for (int n = 0; n < 6000; ++n) {
            const Point2d p = n % 10 == 9 ? Point2d{far(random), far(random)}
                                          : Point2d{near(random), near(random)};
            const int64_t cx = cell_of(p.x), cy = cell_of(p.y);
            // The radius rule's first met is the smallest (ox, oy, id) in reach.
            uint32_t expected = UINT32_MAX;
            int64_t best_cell = 9;
            for (uint32_t id = 0; id < kept.size(); ++id) {
                const Point2d q = kept[id];
                const int64_t ox = cell_of(q.x) - cx, oy = cell_of(q.y) - cy;
                if (ox < -1 || ox > 1 || oy < -1 || oy > 1) continue;
                const bool reach =
                    rule == WeldRule::Square
                        ? std::fabs(q.x - p.x) <= tol && std::fabs(q.y - p.y) <= tol
                        : (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) <= tol * tol;
                if (!reach) continue;
                const int64_t order = rule == WeldRule::Square ? 0 : (ox + 1) * 3 + (oy + 1);
                if (order < best_cell) {
                    best_cell = order;
                    expected = id;
                }
            }
            if (expected == UINT32_MAX) {
                expected = static_cast<uint32_t>(kept.size());
                kept.push_back(p);
            }
            ASSERT_EQ(welder.find_or_add(p), expected) << "point " << n;
            ASSERT_EQ(reserved.find_or_add(p), expected) << "point " << n;
            ASSERT_EQ(short_reserved.find_or_add(p), expected) << "point " << n;
        }
        EXPECT_EQ(welder.points().size(), kept.size());
        EXPECT_GT(kept.size(), 1000u);
        EXPECT_LT(kept.size(), 5000u);
    }
}

// Up to a few dozen points the welder has no grid and looks at every point; it must give the
// ids of a welder that keeps its grid from the start (room made for many points), of one
// cleared after other points, and keep them when it passes to the grid. Clusters straddle
// cell sides, and far out the cells clamp to the ends of the 32-bit range, where the grid's
// neighbours wrap round.
TEST(PointWelder, FewPointsWeldAsTheGridDoes) {
    struct Case {
        double tol;
        double centre;
        double spread;
    };
    const Case cases[] = {{0.1, 0.0, 0.3},    {0.01, 0.005, 0.02}, {1e-4, -3.0, 4e-4},
                          {1e-4, 3e5, 5e-4},  {1e-4, -3e5, 5e-4},  {1e-9, 1.0, 3e-9},
                          {0.5, 2.1e9, 2.0}};
    for (const WeldRule rule : {WeldRule::Radius, WeldRule::Square}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (rule == WeldRule::Square ? "square " : "radius ")
                                            << c.tol << " " << c.centre);
            std::mt19937 random(11);
            std::uniform_real_distribution<double> near(-c.spread, c.spread);
            PointWelder2d listed(c.tol, rule);
            PointWelder2d gridded(c.tol, rule);
            gridded.reserve(4096);
            PointWelder2d cleared(c.tol * 3.0, rule);
            for (int i = 0; i < 50; ++i) cleared.find_or_add({near(random), near(random)});
            cleared.clear(c.tol);
            for (int i = 0; i < 60; ++i) {
                const Point2d p{c.centre + near(random), c.centre + near(random)};
                const uint32_t id = gridded.find_or_add(p);
                ASSERT_EQ(listed.find_or_add(p), id) << "point " << i;
                ASSERT_EQ(cleared.find_or_add(p), id) << "point " << i;
            }
            EXPECT_EQ(listed.points().size(), gridded.points().size());
        }
    }
}

void expect_same_rebuild(const PlanarFaceRebuild& a, const PlanarFaceRebuild& b) {
    const auto bits = [](Vec2 p) {
        return std::pair{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y)};
    };
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) EXPECT_EQ(bits(a.points[i]), bits(b.points[i]));
    const auto same_edges = [](const std::vector<PlanarEdge>& x, const std::vector<PlanarEdge>& y) {
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].a, y[i].a);
            EXPECT_EQ(x[i].b, y[i].b);
            EXPECT_EQ(x[i].tags, y[i].tags);
        }
    };
    same_edges(a.edges, b.edges);
    same_edges(a.dangling_edges, b.dangling_edges);
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (size_t f = 0; f < a.faces.size(); ++f) {
        EXPECT_EQ(a.faces[f].outer, b.faces[f].outer);
        EXPECT_EQ(a.faces[f].holes, b.faces[f].holes);
        EXPECT_EQ(bits(a.faces[f].label_point), bits(b.faces[f].label_point));
        EXPECT_EQ(std::bit_cast<uint32_t>(a.faces[f].area), std::bit_cast<uint32_t>(b.faces[f].area));
    }
}

// The rebuild keeps its working arrays from one call to the next on a thread: what an earlier
// call left in them (larger inputs, other tolerances) changes nothing, so a thread that has
// rebuilt other linework gives the very result of a fresh one.
TEST(PlanarRebuild, KeptArraysLeaveNoTrace) {
    std::vector<std::vector<PlanarSegment>> inputs;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    for (int n : {40, 3, 90, 12}) {
        std::vector<PlanarSegment> segs = ring_segments({{-4, -4}, {4, -4}, {4, 4}, {-4, 4}}, 0);
        for (int i = 0; i < n; ++i) {
            segs.push_back({{coord(random), coord(random)}, {coord(random), coord(random)},
                            static_cast<uint32_t>(i % 3)});
        }
        const auto hole = ring_segments({{1, 1}, {1, 2}, {2, 2}, {2, 1}}, 7);
        segs.insert(segs.end(), hole.begin(), hole.end());
        inputs.push_back(segs);
    }
    const float tolerances[] = {1e-4f, 0.05f, 0.0f, 1e-4f};
    std::vector<PlanarFaceRebuild> fresh;
    std::thread([&] {
        for (size_t i = 0; i < inputs.size(); ++i) {
            // Each on a thread of its own: nothing kept from before.
            std::thread([&, i] { fresh.push_back(rebuild_planar_faces(inputs[i], tolerances[i])); })
                .join();
        }
    }).join();
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << " input " << i);
            expect_same_rebuild(rebuild_planar_faces(inputs[i], tolerances[i]), fresh[i]);
        }
    }
}

TEST(Containment, EvenOddRule) {
    EXPECT_TRUE(ring_contains_point({0.5f, 0.5f}, kRebuildUnit));
    EXPECT_FALSE(ring_contains_point({1.5f, 0.5f}, kRebuildUnit));
    EXPECT_FALSE(ring_contains_point({0.5f, 0.5f}, {{0, 0}, {1, 0}}));
    const std::vector<Point2d> pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_TRUE(loop_contains_point({0.5, 0.5}, {0, 1, 2, 3}, pts));
    EXPECT_FALSE(loop_contains_point({0.5, 0.5}, {}, pts));
    EXPECT_EQ(edge_key(5, 3), (uint64_t{3} << 32) | 5u);
    EXPECT_EQ(edge_key(3, 5), edge_key(5, 3));
}

// A long segment across a lattice of unit squares: every crossing it makes must be found,
// also for pairs far apart in the segment order.
TEST(PlanarRebuild, LatticeWithLongCrossingLines) {
    std::vector<PlanarSegment> segs;
    const int n = 12;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j) {
            segs.push_back({{float(j), float(i)}, {float(j + 1), float(i)}, 1});
            segs.push_back({{float(i), float(j)}, {float(i), float(j + 1)}, 1});
        }
    }
    segs.push_back({{0.5f, 0.25f}, {11.5f, 11.75f}, 2});  // long, crosses many cells
    const PlanarFaceRebuild r = rebuild_planar_faces(segs, 1e-4f);
    double total = 0.0;
    for (const auto& f : r.faces) total += f.area;
    EXPECT_NEAR(total, 144.0, 1e-3);
    EXPECT_GT(r.faces.size(), 144u);
    EXPECT_EQ(r.dangling_edges.size(), 2u);  // the diagonal's two ends inside the end cells
}

}  // namespace
}  // namespace zelkor
