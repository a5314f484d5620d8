// Straight skeleton: node, arc and event counts of the usual plans, faces as closed counter-
// clockwise rings starting with their own edge, cleaning and orientation, the refusals, the
// event bound, and the incremental solver against the recomputing one.
#include "generators/straight_skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "support/orthogonal_polygons.h"
#include "support/regular_polygon.h"

namespace zelkor {
namespace {

TEST(StraightSkeleton, RectangleHasARidge) {
    const SkeletonResult r = straight_skeleton({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.nodes.size(), 6u);
    EXPECT_EQ(r.arcs.size(), 5u);
    EXPECT_EQ(r.edge_events, 2u);
    EXPECT_EQ(r.closed_loops, 1u);
    EXPECT_EQ(r.split_events, 0u);
    EXPECT_EQ(r.multi_collapses, 0u);
    EXPECT_FLOAT_EQ(r.apex, 1.0f);
    ASSERT_EQ(r.faces.size(), 4u);
    EXPECT_EQ(r.faces[0].nodes.size(), 4u);  // the long sides are trapezoids
    EXPECT_EQ(r.faces[1].nodes.size(), 3u);
    EXPECT_EQ(r.faces[2].nodes.size(), 4u);
    EXPECT_EQ(r.faces[3].nodes.size(), 3u);
    for (std::size_t n = 4; n < 6; ++n) {
        EXPECT_FLOAT_EQ(r.nodes[n].y, 1.0f);
        EXPECT_FLOAT_EQ(r.nodes[n].z, 1.0f);
    }
}

TEST(StraightSkeleton, SquareCollapsesAtOnce) {
    const SkeletonResult r = straight_skeleton({{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.nodes.size(), 5u);
    EXPECT_EQ(r.edge_events, 4u);
    EXPECT_EQ(r.multi_collapses, 1u);
    EXPECT_EQ(r.closed_loops, 0u);
    EXPECT_FLOAT_EQ(r.apex, 3.0f);
    EXPECT_FLOAT_EQ(r.nodes[4].x, 3.0f);
    EXPECT_FLOAT_EQ(r.nodes[4].y, 3.0f);
    for (const SkeletonFace& f : r.faces) EXPECT_EQ(f.nodes.size(), 3u);
}

double face_area(const SkeletonResult& r, const SkeletonFace& f) {
    double s = 0.0;
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
        const Vec3 a = r.nodes[f.nodes[i]], b = r.nodes[f.nodes[(i + 1) % f.nodes.size()]];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    return s / 2.0;
}

TEST(StraightSkeleton, LShapeFacesAreCounterClockwiseRingsOfTheirEdges) {
    const std::vector<Vec2> ell = {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}};
    const SkeletonResult r = straight_skeleton(ell, {});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.faces.size(), 6u);
    double total = 0.0;
    for (std::uint32_t c = 0; c < 6; ++c) {
        const SkeletonFace& f = r.faces[c];
        EXPECT_EQ(f.edge, c);
        ASSERT_GE(f.nodes.size(), 3u);
        EXPECT_EQ(f.nodes[0], c);
        EXPECT_EQ(f.nodes[1], (c + 1) % 6);
        EXPECT_GT(face_area(r, f), 0.0);
        total += face_area(r, f);
    }
    EXPECT_NEAR(total, 6 * 2 + 2 * 3, 1e-4);
}

TEST(StraightSkeleton, OrientationAndRepeatsAreCleaned) {
    const std::vector<Vec2> ccw = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    const SkeletonResult a = straight_skeleton(ccw, {});
    const SkeletonResult b = straight_skeleton({{0, 0}, {0, 2}, {4, 2}, {4, 0}}, {});
    const SkeletonResult c =
        straight_skeleton({{0, 0}, {4, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, {});
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    EXPECT_EQ(c.outline.size(), 4u);
    EXPECT_EQ(b.nodes.size(), a.nodes.size());
    EXPECT_EQ(b.arcs.size(), a.arcs.size());
    EXPECT_FLOAT_EQ(b.apex, a.apex);
    EXPECT_GT(signed_area_2d(b.outline), 0.0f);
    EXPECT_EQ(c.arcs, a.arcs);
}

TEST(StraightSkeleton, Refusals) {
    struct Case {
        std::vector<Vec2> plan;
        const char* message;
    };
    const Case cases[] = {
        {{{0, 0}, {1, NAN}, {1, 1}}, "footprint has a non-finite point"},
        {{{0, 0}, {1, 0}, {1, 0}}, "a footprint needs three distinct points"},
        {{{0, 0}, {1, 1}, {2, 2}}, "footprint has zero area"},
        {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {6, 2}, {6, 4}, {0, 4}},
         "a footprint vertex doubles back on itself and has no bisector"},
    };
    for (const Case& c : cases) {
        const SkeletonResult r = straight_skeleton(c.plan, {});
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_TRUE(r.nodes.empty());
        EXPECT_TRUE(r.faces.empty());
    }
    SkeletonOptions few;
    few.max_events = 0;
    const SkeletonResult r = straight_skeleton(testing::random_orthogonal_polygon(10, 3), few);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message,
                 "ran past max_events without finishing (degenerate or self-intersecting)");
}

// Every face a counter-clockwise ring starting with its own edge, together covering the plan.
void expect_faces_cover(const SkeletonResult& r, const std::vector<Vec2>& plan) {
    ASSERT_EQ(r.faces.size(), r.outline.size());
    double total = 0.0;
    for (std::uint32_t c = 0; c < r.faces.size(); ++c) {
        const SkeletonFace& f = r.faces[c];
        ASSERT_GE(f.nodes.size(), 3u);
        EXPECT_EQ(f.nodes[0], c);
        EXPECT_EQ(f.nodes[1], (c + 1) % r.faces.size());
        EXPECT_GT(face_area(r, f), 0.0);
        total += face_area(r, f);
    }
    EXPECT_NEAR(total, std::fabs(signed_area_2d(plan)), 1e-4 * std::fabs(signed_area_2d(plan)));
}

// Every side of a face off the outline is a side of another face, run the other way: a roof
// built from the faces is closed.
void expect_faces_meet_edge_to_edge(const SkeletonResult& r) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
    for (const SkeletonFace& f : r.faces)
        for (std::size_t j = 1; j < f.nodes.size(); ++j)
            sides.push_back({f.nodes[j], f.nodes[(j + 1) % f.nodes.size()]});
    std::sort(sides.begin(), sides.end());
    std::size_t unmatched = 0;
    for (const auto& [a, b] : sides)
        unmatched += !std::binary_search(sides.begin(), sides.end(), std::make_pair(b, a));
    EXPECT_EQ(unmatched, 0u);
}

TEST(StraightSkeleton, RegularPolygonsRiseToOneTopAtTheirCentre) {
    // Every corner of a round plan reaches the centre at nearly one moment; rounding the plan to
    // 32-bit floats spreads those arrivals over more than the time tolerance, so they come in
    // several batches, and neighbours that reach one node from different batches are one corner.
    for (const std::size_t n : {3u, 5u, 8u, 12u, 50u, 100u, 200u, 400u, 1000u, 2000u}) {
        SCOPED_TRACE(n);
        const std::vector<Vec2> plan = testing::regular_polygon(n, 10.0);
        const SkeletonResult r = straight_skeleton(plan, {});
        ASSERT_TRUE(r.ok) << r.message;
        expect_faces_cover(r, plan);
        expect_faces_meet_edge_to_edge(r);
        const double apothem = 10.0 * std::cos(3.14159265358979323846 / double(n));
        EXPECT_NEAR(r.apex, apothem, 1e-4);
        const auto top = std::max_element(r.nodes.begin(), r.nodes.end(),
                                          [](const Vec3& a, const Vec3& b) { return a.z < b.z; });
        EXPECT_NEAR(top->x, 0.0, 1e-4);
        EXPECT_NEAR(top->y, 0.0, 1e-4);
    }
}

TEST(StraightSkeleton, RoundPlansAwayFromTheOriginAndOvalsRiseToTheirTops) {
    // The tolerances follow the largest coordinate, so away from the origin they pass the gaps
    // between a round plan's arrivals; each of these once ended with a face touching itself.
    struct Case {
        std::size_t n;
        double radius, rx, cx, cy;
    };
    const Case cases[] = {
        {1000, 10.0, 10.0, 3.3, 2.31},          {720, 300.0, 300.0, 1234.5, 864.15},
        {2000, 50.0, 50.0, 1234.5, 864.15},     {400, 10.0, 10.0, 0.0, 0.0},
        {400, 7.0, 20.0, 0.0, 0.0},  // an oval: its ridge runs along the long axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        SCOPED_TRACE(c.cx);
        std::vector<Vec2> plan;
        for (std::size_t i = 0; i < c.n; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * double(i) / double(c.n);
            plan.push_back({static_cast<float>(c.cx + c.rx * std::cos(a)),
                            static_cast<float>(c.cy + c.radius * std::sin(a))});
        }
        const SkeletonResult r = straight_skeleton(plan, {});
        ASSERT_TRUE(r.ok) << r.message;
        expect_faces_cover(r, plan);
        expect_faces_meet_edge_to_edge(r);
        EXPECT_NEAR(r.apex, c.radius * std::cos(3.14159265358979323846 / double(c.n)),
                    1e-3 * c.radius);
    }
}

TEST(StraightSkeleton, CollinearRunsAndWingedPlansKeepTheirRidges) {
    // Extra points along the sides change nothing of the roof's height; T and U plans have
    // parallel wings whose ridges meet the main one.
    auto densify = [](const std::vector<Vec2>& ring, int parts) {
        std::vector<Vec2> out;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
            for (int j = 0; j < parts; ++j)
                out.push_back({a.x + (b.x - a.x) * float(j) / float(parts),
                               a.y + (b.y - a.y) * float(j) / float(parts)});
        }
        return out;
    };
    const std::vector<Vec2> rect = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    const std::vector<Vec2> tee = {{0, 0}, {2, 0}, {2, 6}, {6, 6}, {6, 8}, {-4, 8}, {-4, 6}, {0, 6}};
    const std::vector<Vec2> you = {{0, 0}, {9, 0}, {9, 7}, {6, 7}, {6, 3}, {3, 3}, {3, 7}, {0, 7}};
    struct Case {
        std::vector<Vec2> plan;
        float apex;
    };
    const Case cases[] = {
        {densify(rect, 4), 2.0f}, {densify(rect, 10), 2.0f}, {tee, 1.0f},
        {densify(tee, 3), 1.0f},  {you, 1.5f},               {densify(you, 5), 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan.size());
        const SkeletonResult r = straight_skeleton(c.plan, {});
        ASSERT_TRUE(r.ok) << r.message;
        expect_faces_cover(r, c.plan);
        EXPECT_NEAR(r.apex, c.apex, 1e-5);
    }
    // Bars side by side with every side cut in three: runs of parallel edges facing each
    // other across the bars, many of them meeting along one line at one moment.
    for (const std::uint64_t seed : {32u, 22u}) {
        SCOPED_TRACE(seed);
        const std::vector<Vec2> bars = testing::random_orthogonal_polygon(100, seed);
        const SkeletonResult plain = straight_skeleton(bars, {});
        const SkeletonResult cut = straight_skeleton(densify(bars, 3), {});
        ASSERT_TRUE(plain.ok) << plain.message;
        ASSERT_TRUE(cut.ok) << cut.message;
        expect_faces_cover(plain, bars);
        expect_faces_cover(cut, bars);
        expect_faces_meet_edge_to_edge(cut);
        EXPECT_NEAR(cut.apex, plain.apex, 1e-4);
    }
}

TEST(StraightSkeleton, SelfIntersectingPlansAreStillRefused) {
    // A five-point star drawn in one stroke crosses itself.
    const SkeletonResult r = straight_skeleton({{0, 0}, {10, 0}, {10, 10}, {3, -4}, {0, 10}}, {});
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message, "the footprint crosses itself");
    EXPECT_TRUE(r.nodes.empty());
    EXPECT_TRUE(r.faces.empty());
}

void expect_same(const SkeletonResult& a, const SkeletonResult& b) {
    ASSERT_EQ(a.ok, b.ok);
    EXPECT_STREQ(a.message, b.message);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].x, b.nodes[i].x);
        EXPECT_EQ(a.nodes[i].y, b.nodes[i].y);
        EXPECT_EQ(a.nodes[i].z, b.nodes[i].z);
    }
    EXPECT_EQ(a.arcs, b.arcs);
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t i = 0; i < a.faces.size(); ++i) EXPECT_EQ(a.faces[i].nodes, b.faces[i].nodes);
    EXPECT_EQ(a.edge_events, b.edge_events);
    EXPECT_EQ(a.split_events, b.split_events);
    EXPECT_EQ(a.multi_collapses, b.multi_collapses);
    EXPECT_EQ(a.closed_loops, b.closed_loops);
    EXPECT_EQ(a.batches, b.batches);
    EXPECT_EQ(a.apex, b.apex);
}

TEST(StraightSkeleton, IncrementalEventsMatchTheRecomputingSolver) {
    std::vector<std::vector<Vec2>> plans = {
        {{0, 0}, {4, 0}, {4, 2}, {0, 2}},
        {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}},
        {{0, 0}, {9, 0}, {9, 2}, {6, 2}, {6, 6}, {3, 6}, {3, 2}, {0, 2}},      // T
        {{0, 0}, {8, 0}, {8, 6}, {6, 6}, {6, 2}, {2, 2}, {2, 6}, {0, 6}},      // U
        {{0, 0}, {10, 0}, {10, 4}, {6, 4}, {5, 1}, {4, 4}, {0, 4}},            // notch
    };
    for (std::uint64_t seed = 1; seed <= 12; ++seed)
        plans.push_back(testing::random_orthogonal_polygon(4 + seed * 3, seed));
    for (std::size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(i);
        const SkeletonResult a = straight_skeleton(plans[i], {});
        const SkeletonResult b = straight_skeleton_recomputing(plans[i], {});
        EXPECT_TRUE(a.ok) << a.message;
        expect_same(a, b);
    }
}

// Every corner of an edge's face lies as far inside that edge's line as its inset time.
double worst_corner_offset(const SkeletonResult& r) {
    double worst = 0.0;
    const std::size_t n = r.outline.size();
    for (const SkeletonFace& f : r.faces) {
        const Vec2 a = r.outline[f.edge], b = r.outline[(f.edge + 1) % n];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        for (const std::uint32_t id : f.nodes) {
            const Vec3 p = r.nodes[id];
            const double inside = ((double(p.y) - a.y) * dx - (double(p.x) - a.x) * dy) / len;
            worst = std::max(worst, std::fabs(inside - double(p.z)));
        }
    }
    return worst;
}

TEST(StraightSkeleton, LoopsClosedInABatchKeepTheNodesOfVerticesBornAfterItsTime) {
    // Bars of random plans with two towers whose tops collapse just before the rest, so that a
    // batch's time is a little before some of its events. The options give the absolute
    // tolerances of the whole plans the bars came from.
    struct Case {
        const char* what;
        std::vector<Vec2> plan;
        double dist_eps, time_eps;
    };
    const Case cases[] = {
        // A reflex corner on a nearly flat step (two heights closer than the tolerance, so one
        // corner is cleaned away) meets the bottom edge as the edges beside it meet. The
        // vertices that split leaves between nearly opposite edges move fast; a closing loop
        // once took them back to the batch's time, onto a neighbouring node.
        {"fast vertices",
         {
            {8.86181641, -1.07948804}, {11.7606201, -1.07948804}, {11.7606201, -6.72881222},
            {14.4960938, -6.72881222}, {14.4960938, -9.76261902}, {17.3128662, -9.76261902},
            {17.3128662, -5.28966331}, {19.8934326, -5.28966331}, {19.8934326, -6.96377802},
            {21.2027588, -6.96377802}, {21.2027588, -1.5}, {31.2027588, -1.5},
            {31.2027588, -20}, {38.1229248, -20}, {38.1229248, -1.5},
            {48.1229248, -1.5}, {48.1229248, -20}, {55.0524902, -20},
            {55.0524902, 20}, {48.1229248, 20}, {48.1229248, 1.5},
            {38.1229248, 1.5}, {38.1229248, 20}, {31.2027588, 20},
            {31.2027588, 1.5}, {21.2027588, 1.5}, {21.2027588, 3.97162104},
            {19.8934326, 3.97162104}, {19.8934326, 1.64415789}, {17.3128662, 1.64415789},
            {17.3128662, 1.67226529}, {14.4960938, 1.67226529}, {14.4960938, 2.07496166},
            {11.7606201, 2.07496166}, {11.7606201, 7.50763988}, {8.86181641, 7.50763988},
         },
         7e-4, 7e-5},
        // Two vertices made by an edge event late in the batch close as a loop of two. Their
        // node lies within the time tolerance of the batch's time, and so does an older node
        // beside it, made by the batch before; a closing loop once looked them up at the
        // batch's time and moved them onto the older node.
        {"older node in reach",
         {
             {14.9980469, -2.81749272}, {16.3022461, -2.81749272}, {16.3022461, -6.43999434},
             {18.6845703, -6.43999434}, {18.6845703, -7.52057171}, {20.6625977, -7.52057171},
             {20.6625977, -3.56984878}, {22.3398438, -3.56984878}, {22.3398438, -9.8249073},
             {24.3564453, -9.8249073}, {24.3564453, -5.44438362}, {26.2753906, -5.44438362},
             {26.2753906, -1.5}, {36.2753906, -1.5}, {36.2753906, -20},
             {42.1914062, -20}, {42.1914062, -1.5}, {52.1914062, -1.5},
             {52.1914062, -20}, {58.1396484, -20}, {58.1396484, 20},
             {52.1914062, 20}, {52.1914062, 1.5}, {42.1914062, 1.5},
             {42.1914062, 20}, {36.2753906, 20}, {36.2753906, 1.5},
             {26.2753906, 1.5}, {26.2753906, 5.61447477}, {24.3564453, 5.61447477},
             {24.3564453, 6.15113497}, {22.3398438, 6.15113497}, {22.3398438, 7.36095905},
             {20.6625977, 7.36095905}, {20.6625977, 2.40983367}, {18.6845703, 2.40983367},
             {18.6845703, 5.53767633}, {16.3022461, 5.53767633}, {16.3022461, 1.60126185},
             {14.9980469, 1.60126185},
         },
         2.7e-3, 2.7e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkeletonOptions options;
        options.dist_eps = c.dist_eps;
        options.time_eps = c.time_eps;
        const SkeletonResult r = straight_skeleton(c.plan, options);
        ASSERT_TRUE(r.ok) << r.message;
        expect_same(r, straight_skeleton_recomputing(c.plan, options));
        double m = 0.0;
        for (const Vec2& p : c.plan)
            m = std::max({m, std::fabs(double(p.x)), std::fabs(double(p.y))});
        EXPECT_LE(worst_corner_offset(r), options.dist_eps * (m + 1.0));
        double total = 0.0;
        for (const SkeletonFace& f : r.faces) {
            EXPECT_GT(face_area(r, f), 0.0);
            total += face_area(r, f);
        }
        EXPECT_NEAR(total, signed_area_2d(c.plan), 1e-3 * std::fabs(signed_area_2d(c.plan)));
    }
}

TEST(StraightSkeleton, RandomOrthogonalPlansSplitAndCoverTheirArea) {
    for (std::uint64_t seed = 20; seed < 26; ++seed) {
        const std::vector<Vec2> plan = testing::random_orthogonal_polygon(30, seed);
        const SkeletonResult r = straight_skeleton(plan, {});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_GT(r.split_events, 0u);
        double total = 0.0;
        for (const SkeletonFace& f : r.faces) total += face_area(r, f);
        EXPECT_NEAR(total, signed_area_2d(plan), 1e-3 * std::fabs(signed_area_2d(plan)));
        double m = 0.0;
        for (const Vec2& p : plan)
            m = std::max({m, std::fabs(double(p.x)), std::fabs(double(p.y))});
        EXPECT_LE(worst_corner_offset(r), SkeletonOptions{}.dist_eps * (m + 1.0));
    }
}

// FNV-1a over every field of a result, in order: any change of a node's bits, an arc, a face's
// ring, a counter or the message shows.
std::uint64_t skeleton_result_hash(const SkeletonResult& r) {
    std::uint64_t h = 1469598103934665603ull;
    auto bytes = [&](const void* data, std::size_t size) {
        const auto* c = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ c[i]) * 1099511628211ull;
    };
    auto word = [&](auto value) { bytes(&value, sizeof value); };
    word(r.ok);
    bytes(r.message, std::strlen(r.message));
    word(r.outline.size());
    for (const Vec2& p : r.outline) word(p);
    word(r.nodes.size());
    for (const Vec3& p : r.nodes) word(p);
    word(r.arcs.size());
    for (const auto& a : r.arcs) word(a);
    word(r.faces.size());
    for (const SkeletonFace& f : r.faces) {
        word(f.edge);
        word(f.nodes.size());
        for (const std::uint32_t id : f.nodes) word(id);
    }
    word(r.edge_events);
    word(r.split_events);
    word(r.multi_collapses);
    word(r.closed_loops);
    word(r.batches);
    word(r.apex);
    return h;
}

// The solver's own run at the given tolerances, before any rerun the plan may need.
SkeletonResult plain_run(const std::vector<Vec2>& plan, const SkeletonOptions& options) {
    SkeletonSolver solver(options);
    solver.prepare(plan);
    return solver.solve();
}

TEST(StraightSkeleton, LargePlansKeepTheirResultsBitForBit) {
    // The benchmark's plans: any change to how events are found must leave these hashes alone.
    // (The plain runs of the two largest leave parts of their plans bare; what straight_skeleton
    // answers for them is checked in LongPlansGetFacesThatFitThem.)
    struct Case {
        std::size_t points;
        std::uint64_t seed;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {100, 7, 0x425f121252063637ull},  {1000, 7, 0xb1104005ad393018ull},
        {10000, 7, 0xf5440dab6796572full}, {100, 11, 0x8e2ec916dc423427ull},
        {1000, 11, 0xd336d21b275dd66bull}, {10000, 11, 0x126b6ce1a72c1017ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        SCOPED_TRACE(c.seed);
        const SkeletonResult r =
            plain_run(testing::random_orthogonal_polygon(c.points / 4, c.seed), {});
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(skeleton_result_hash(r), c.hash) << std::hex << skeleton_result_hash(r);
    }
}

TEST(StraightSkeleton, RoundPlansKeepTheirResultsBitForBit) {
    // Round plans that the plain run refuses: the 200- and 2,000-gons take the first run with
    // joined corners, the 4,000-gon the fourth, after runs whose faces the mend splits at corners
    // left on their sides; any change to the reruns or the mend must leave these hashes alone.
    struct Case {
        std::size_t corners;
        std::uint64_t hash;
    };
    const Case cases[] = {{200, 0x1706aba47b033048ull},
                          {2000, 0x89ad67bf945e3e49ull},
                          {4000, 0xded466b21d935c07ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        const SkeletonResult r = straight_skeleton(testing::regular_polygon(c.corners, 10.0), {});
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(skeleton_result_hash(r), c.hash) << std::hex << skeleton_result_hash(r);
    }
}

// Plans whose skeletons are pinned by digest: round plans of 3 to 8,000 corners at several radii
// and centres (the reruns and the mend), turned copies of them, random stars, and random bar
// plans at their own and finer tolerances (the plain run and its incremental bookkeeping).
struct DigestCase {
    std::vector<Vec2> plan;
    SkeletonOptions options;
};

std::vector<Vec2> round_plan(std::size_t n, double radius, double cx, double cy, double turn) {
    std::vector<Vec2> plan;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = turn + 2.0 * 3.14159265358979323846 * double(i) / double(n);
        plan.push_back({static_cast<float>(cx + radius * std::cos(a)),
                        static_cast<float>(cy + radius * std::sin(a))});
    }
    return plan;
}

std::vector<Vec2> random_star(std::size_t n, std::uint64_t seed) {
    std::uint64_t state = seed * 2862933555777941757ull + 3037000493ull;
    auto next = [&]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::vector<Vec2> plan;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * (double(i) + 0.8 * next()) / double(n);
        const double r = 2.0 + 8.0 * next();
        plan.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    return plan;
}

std::vector<DigestCase> digest_cases(int family) {
    std::vector<DigestCase> cases;
    const SkeletonOptions plain{};
    SkeletonOptions fine;
    fine.dist_eps = 1e-7;
    fine.time_eps = 1e-8;
    switch (family) {
        case 0:  // regular polygons about the origin, radius 10
            for (const std::size_t n : {3u, 4u, 5u, 6u, 7u, 8u, 12u, 16u, 24u, 50u, 64u, 100u, 128u,
                                        250u, 333u, 500u, 640u, 1000u, 1500u, 2000u, 2500u, 3000u,
                                        3500u, 4000u, 5000u, 6000u, 8000u})
                cases.push_back({round_plan(n, 10.0, 0.0, 0.0, 0.0), plain});
            break;
        case 1:  // other radii and centres, turned
            for (const std::size_t n : {7u, 60u, 300u, 720u, 1200u, 2400u, 4000u}) {
                cases.push_back({round_plan(n, 1.0, 0.0, 0.0, 0.0), plain});
                cases.push_back({round_plan(n, 300.0, 1234.5, 864.15, 0.0), plain});
                cases.push_back({round_plan(n, 10.0, 3.3, 2.31, 0.3), plain});
            }
            break;
        case 2:  // random stars
            for (std::uint64_t seed = 1; seed <= 24; ++seed)
                cases.push_back({random_star(8 + 13 * seed, seed), plain});
            cases.push_back({{{0, 0}, {10, 0}, {10, 10}, {3, -4}, {0, 10}}, plain});  // crosses
            break;
        case 3:  // random bar plans at two tolerances
            for (std::uint64_t seed = 1; seed <= 16; ++seed) {
                cases.push_back({testing::random_orthogonal_polygon(5 + 7 * seed, seed), plain});
                cases.push_back({testing::random_orthogonal_polygon(5 + 7 * seed, seed), fine});
            }
            break;
    }
    return cases;
}

TEST(StraightSkeleton, SweepsOfRoundStarAndBarPlansKeepTheirResultsBitForBit) {
    // One digest per family over every case's result hash, in order: round plans take the
    // reruns at several tolerances and the mend, stars and bars mostly the plain run. Any change
    // to how a run is found, shared or cut short must leave these alone.
    struct Family {
        const char* what;
        std::size_t cases, ok;
        std::uint64_t digest;
    };
    const Family families[] = {
        {"regular polygons of 3 to 8,000 corners", 27, 27, 0x7680ae6669671ae6ull},
        {"round plans at other radii and centres, turned", 21, 21, 0x619496571add510aull},
        {"random stars and a crossing star", 25, 24, 0x337f2c6d1f7cd529ull},
        {"random bar plans at two tolerances", 32, 32, 0x91baf48a88a73621ull},
    };
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(families[f].what);
        std::uint64_t digest = 1469598103934665603ull;
        std::size_t count = 0, ok = 0;
        for (const DigestCase& c : digest_cases(f)) {
            const SkeletonResult r = straight_skeleton(c.plan, c.options);
            digest = (digest ^ skeleton_result_hash(r)) * 1099511628211ull;
            ++count;
            ok += r.ok ? 1 : 0;
        }
        EXPECT_EQ(count, families[f].cases);
        EXPECT_EQ(ok, families[f].ok);
        EXPECT_EQ(digest, families[f].digest) << std::hex << digest;
    }
}

TEST(StraightSkeleton, LongPlansKeepTheirResultsWhereVerticesRunFast) {
    // Plans long enough that a vertex's split search reads only the edges it can reach; with
    // the coarser tolerances, steps flatter than them leave vertices between nearly opposite
    // edges, fast enough to run out of those reaches, so their loops are read in full. The
    // hashes are the results of the recomputing solver on the same plans (too slow to run here
    // at this size), which every way of finding the events must keep.
    struct Case {
        std::uint64_t seed;
        double dist_eps;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {3, 1e-5, 0x1944696ee461f00aull},
        {20, 3e-4, 0x058e199562952ea1ull},
        {21, 3e-4, 0x446c72dcf0325547ull},
        {30, 3e-4, 0x67f985cc9c836c0eull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SkeletonOptions options;
        options.dist_eps = c.dist_eps;
        options.time_eps = c.dist_eps / 10.0;
        const SkeletonResult r = plain_run(testing::random_orthogonal_polygon(250, c.seed), options);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(skeleton_result_hash(r), c.hash) << std::hex << skeleton_result_hash(r);
    }
}

TEST(StraightSkeleton, LongPlansGetFacesThatFitThem) {
    // The benchmark's plans of 8,000 and 10,000 points, 4 and 5 km long: the tolerances follow
    // the largest coordinate, so beside the narrow bars the plain run leaves parts bare
    // (a tenth of the plan) and the answer comes from a run with finer ones.
    for (const std::size_t points : {8000u, 10000u}) {
        for (const std::uint64_t seed : {7u, 11u}) {
            SCOPED_TRACE(points);
            SCOPED_TRACE(seed);
            const std::vector<Vec2> plan = testing::random_orthogonal_polygon(points / 4, seed);
            const SkeletonResult r = straight_skeleton(plan, {});
            ASSERT_TRUE(r.ok) << r.message;
            expect_faces_cover(r, plan);
            expect_faces_meet_edge_to_edge(r);
            double m = 0.0;
            for (const Vec2& p : plan)
                m = std::max({m, std::fabs(double(p.x)), std::fabs(double(p.y))});
            EXPECT_LE(worst_corner_offset(r), SkeletonOptions{}.dist_eps * (m + 1.0));
        }
    }
}

// Bars side by side (testing::random_orthogonal_polygon) turned by an angle about the origin.
std::vector<Vec2> turned_bars(std::size_t bars, std::uint64_t seed, double angle) {
    std::vector<Vec2> plan;
    for (const Vec2 p : testing::random_orthogonal_polygon(bars, seed))
        plan.push_back({static_cast<float>(p.x * std::cos(angle) - p.y * std::sin(angle)),
                        static_cast<float>(p.x * std::sin(angle) + p.y * std::cos(angle))});
    return plan;
}

// Faces that cover the plan and meet edge to edge, each corner on its edge's slope.
bool fits(const SkeletonResult& r, const std::vector<Vec2>& plan, double offset) {
    if (!r.ok || r.faces.size() != r.outline.size()) return false;
    double total = 0.0;
    for (std::uint32_t c = 0; c < r.faces.size(); ++c) {
        const SkeletonFace& f = r.faces[c];
        if (f.nodes.size() < 3 || f.nodes[0] != c || f.nodes[1] != (c + 1) % r.faces.size() ||
            !(face_area(r, f) > 0.0))
            return false;
        total += face_area(r, f);
    }
    const double area = std::fabs(signed_area_2d(plan));
    if (!(std::fabs(total - area) <= 1e-4 * area)) return false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
    for (const SkeletonFace& f : r.faces)
        for (std::size_t j = 1; j < f.nodes.size(); ++j)
            sides.push_back({f.nodes[j], f.nodes[(j + 1) % f.nodes.size()]});
    std::sort(sides.begin(), sides.end());
    for (const auto& [a, b] : sides)
        if (!std::binary_search(sides.begin(), sides.end(), std::make_pair(b, a))) return false;
    return worst_corner_offset(r) <= offset;
}

TEST(StraightSkeleton, TurnedBarPlansRoofInOneRun) {
    // Turned off the axes, sides that were parallel are a rounding apart: facing fronts meet
    // along a line over many events within one time tolerance, and the corners left between
    // nearly opposite sides run off at great speed, so events a hair apart in time lie far
    // apart in place. Every plan of the sweep gets fitting faces from the solver's own run,
    // without the reruns at other tolerances.
    std::vector<std::string> failed;
    std::size_t plans = 0;
    for (std::size_t bars = 5; bars <= 40; bars += 5) {
        for (std::uint64_t seed = 1; seed <= 75; ++seed) {
            const std::vector<Vec2> plan = turned_bars(bars, seed, double(seed) + 0.3);
            double m = 0.0;
            for (const Vec2& p : plan)
                m = std::max({m, std::fabs(double(p.x)), std::fabs(double(p.y))});
            const double offset = 10.0 * SkeletonOptions{}.dist_eps * (m + 1.0);
            ++plans;
            if (!fits(plain_run(plan, {}), plan, offset))
                failed.push_back(std::to_string(bars) + " bars, seed " + std::to_string(seed));
        }
    }
    EXPECT_EQ(plans, 600u);
    EXPECT_TRUE(failed.empty()) << failed.size() << " plans, the first " << failed.front();
}

TEST(StraightSkeleton, TurnedPlansWhoseFacingFrontsMeetAlongALineFinish) {
    // Bars turned off the axes: sides that were parallel are a rounding apart, and where two
    // facing fronts meet along a line the loop between them pinches to a sliver whose corners
    // run off at great speed. Each of these once stalled with vertices still alive or was
    // refused after every rerun.
    struct Case {
        std::size_t bars;
        std::uint64_t seed;
        double angle;
    };
    const double quarter = 3.14159265358979323846 / 4.0;
    const Case cases[] = {{5, 59, 59.3},  {20, 59, 59.3},   {5, 10, 10.3},     {20, 11, 11.3},
                          {20, 17, 17.3}, {20, 2, quarter}, {20, 46, quarter}, {5, 40, 40.3},
                          {10, 50, 50.3}, {40, 8, 0.08}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SCOPED_TRACE(c.bars);
        const std::vector<Vec2> plan = turned_bars(c.bars, c.seed, c.angle);
        const SkeletonResult r = straight_skeleton(plan, {});
        ASSERT_TRUE(r.ok) << r.message;
        expect_faces_cover(r, plan);
        expect_faces_meet_edge_to_edge(r);
        double m = 0.0;
        for (const Vec2& p : plan)
            m = std::max({m, std::fabs(double(p.x)), std::fabs(double(p.y))});
        EXPECT_LE(worst_corner_offset(r), 10.0 * SkeletonOptions{}.dist_eps * (m + 1.0));
    }
}

}  // namespace
}  // namespace zelkor
