// Where the triangulator's edges cross: the sweep finds the same pairs as testing every pair
// of edges, whichever axis it sweeps along; a small loop of the outline, or a crossing of two
// rings of a small face, that winds the wrong way proves that the written rules cannot clear a
// face, and nothing else does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/geometry/triangulate_ring.h"

namespace zelkor::triangulation {
namespace {

std::vector<std::pair<uint32_t, uint32_t>> every_pair(const std::vector<TriEdge>& edges) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < edges.size(); ++i) {
        for (uint32_t j = i + 1; j < edges.size(); ++j) {
            if (segments_cross_strictly(edges[i].first, edges[i].second, edges[j].first,
                                        edges[j].second)) {
                out.emplace_back(i, j);
            }
        }
    }
    return out;
}

// Random segments on a coarse lattice (so that many share ends, touch or run along each
// other), stretched along x or y so that the sweep takes either axis, a few of them
// long, and some with a coordinate that is not a number. The last rounds hold enough edges
// to be filed by cell (long edges apart), on a finer lattice.
TEST(TriangulateCrossings, SweepFindsThePairsThatEveryPairTestFinds) {
    std::mt19937 rng(7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    size_t found = 0;
    for (int round = 0; round < 66; ++round) {
        const bool wide = round % 2 == 0;
        const bool many = round >= 60;
        const uint32_t lattice = many ? 257 : 33;
        auto coord = [&] { return static_cast<double>(rng() % lattice) / (lattice - 1); };
        std::vector<TriEdge> edges;
        for (int k = 0; k < (many ? 1500 : 80); ++k) {
            TriPoint a{coord(), coord(), 0};
            TriPoint b = a;
            const double reach = k % 10 == 0 ? 1.0 : 0.15;
            (wide ? b.x : b.y) += reach * (coord() - 0.5);
            (wide ? b.y : b.x) += 0.05 * (coord() - 0.5);
            if (round % 5 == 0 && k % 17 == 3) a.y = nan;
            edges.emplace_back(a, b);
        }
        std::vector<std::pair<uint32_t, uint32_t>> swept;
        crossing_pairs(edges, swept);
        std::sort(swept.begin(), swept.end());
        EXPECT_EQ(swept, every_pair(edges)) << "round " << round;
        found += swept.size();
    }
    EXPECT_GT(found, 100u);  // the cases do cross
}

// Edges over many cells of the grid meet every edge that their boxes meet, however many cells
// those boxes hold: long thin edges along either axis (boxes of a row or column of cells),
// diagonals over most of the face (boxes of most cells), and short edges that cross them, touch
// them at an end, share their ends or run along them.
TEST(TriangulateCrossings, LongEdgesMeetEveryEdgeTheirBoxesMeet) {
    std::mt19937 rng(11);
    auto coord = [&](uint32_t lattice) {
        return static_cast<double>(rng() % lattice) / (lattice - 1);
    };
    size_t found = 0;
    struct Case {
        int longs;      // long edges among the 1,200
        double reach;   // their length, as a share of the face
        double across;  // how far they stray across their axis, as a share of their length
    };
    const Case cases[] = {{8, 0.5, 0.0}, {30, 0.9, 0.02}, {6, 1.0, 1.0}, {40, 0.3, 0.5}};
    for (const Case& c : cases) {
        for (const bool wide : {true, false}) {
            std::vector<TriEdge> edges;
            for (int k = 0; k < 1200; ++k) {
                TriPoint a{coord(129), coord(129), 0};
                TriPoint b = a;
                const bool is_long = k % (1200 / c.longs) == 0;
                const double reach = is_long ? c.reach : 0.04;
                const double along = reach * (coord(129) - 0.5) * 2.0;
                const double off = is_long ? c.across * along : 0.04 * (coord(129) - 0.5);
                (wide ? b.x : b.y) += along;
                (wide ? b.y : b.x) += off;
                // Some short edges start on the end of the long edge before them.
                const int last_long = k - k % (1200 / c.longs);
                if (!is_long && k % 7 == 1) a = edges[last_long].second;
                edges.emplace_back(a, b);
            }
            std::vector<std::pair<uint32_t, uint32_t>> filed;
            crossing_pairs(edges, filed);
            std::sort(filed.begin(), filed.end());
            EXPECT_EQ(filed, every_pair(edges)) << c.longs << " " << c.reach << " " << wide;
            found += filed.size();
        }
    }
    EXPECT_GT(found, 100u);
}

// Two edges whose boxes overlap by a hair still cross, and those whose boxes only touch
// (an end on the other's box, upright edges on one line) never do: the searches pass over
// boxes that only touch, and must not pass over more. Each pair is turned so that the
// overlap lies on each side of the box in turn, and is searched alone (swept) and among
// 1,100 short edges far away (filed by cell).
TEST(TriangulateCrossings, BoxesThatOverlapByAHairStillMeetAndBoxesThatTouchNeverCross) {
    struct Case {
        const char* name;
        TriPoint p1, p2, q1, q2;
        bool cross;
    };
    const double h = 1e-9;
    const Case cases[] = {
        {"upright edge a hair inside the other's end", {0.0, 0.0, 0}, {0.5, 0.25, 0},
         {0.5 - h, 0.5, 0}, {0.5 - h, -0.5, 0}, true},
        {"slanting edge a hair inside the other's end", {0.0, 0.0, 0}, {0.5, 0.25, 0},
         {0.5 - h, 0.5, 0}, {0.5, -0.5, 0}, true},
        {"level edges' boxes a hair apart in height", {0.0, 0.0, 0}, {0.5, h, 0},
         {0.25, 0.0, 0}, {0.3, 0.5, 0}, true},
        {"end on the other edge's box side", {0.0, 0.0, 0}, {0.5, 0.25, 0}, {0.5, 0.5, 0},
         {0.7, -0.5, 0}, false},
        {"upright edges on one line, overlapping", {0.5, 0.0, 0}, {0.5, 0.5, 0},
         {0.5, 0.25, 0}, {0.5, 0.75, 0}, false},
        {"end on the other edge", {0.0, 0.0, 0}, {0.5, 0.25, 0}, {0.25, 0.125, 0},
         {0.25, 0.5, 0}, false},
    };
    auto turn = [](TriPoint p, int t) {
        if (t & 1) p.x = 1.0 - p.x;
        if (t & 2) p.y = 1.0 - p.y;
        if (t & 4) std::swap(p.x, p.y);
        return p;
    };
    for (const Case& c : cases) {
        for (int t = 0; t < 8; ++t) {
            for (const bool many : {false, true}) {
                std::vector<TriEdge> edges;
                if (many) {
                    for (int k = 0; k < 1100; ++k) {
                        const TriPoint a{3.0 + (k % 40) * 0.01, 3.0 + (k / 40) * 0.01, 0};
                        edges.emplace_back(a, TriPoint{a.x + 0.004, a.y + 0.003, 0});
                    }
                }
                const uint32_t e = static_cast<uint32_t>(edges.size());
                edges.emplace_back(turn(c.p1, t), turn(c.p2, t));
                edges.emplace_back(turn(c.q1, t), turn(c.q2, t));
                ASSERT_EQ(segments_cross_strictly(edges[e].first, edges[e].second,
                                                  edges[e + 1].first, edges[e + 1].second),
                          c.cross)
                    << c.name << ", turn " << t;
                std::vector<std::pair<uint32_t, uint32_t>> found;
                crossing_pairs(edges, found);
                std::sort(found.begin(), found.end());
                EXPECT_EQ(found, every_pair(edges)) << c.name << ", turn " << t;
                const bool has = std::find(found.begin(), found.end(),
                                           std::make_pair(e, e + 1)) != found.end();
                EXPECT_EQ(has, c.cross) << c.name << ", turn " << t << (many ? ", by cell" : "");
            }
        }
    }
}

// The unit square, counter-clockwise, whose bottom edge dips at x = 0.5 into a dent of depth
// s whose two bottom corners are swapped: the edge into the dent crosses the edge out of it,
// and the small loop between runs clockwise, outside the face.
std::vector<TriPoint> square_with_twist(double s) {
    return {{0.0, 0.0, 0},           {0.5, 0.0, 1}, {0.5 + 2.0 * s, -s, 2}, {0.5 + s, -s, 3},
            {0.5 + 3.0 * s, 0.0, 4}, {1.0, 0.0, 5}, {1.0, 1.0, 6},          {0.0, 1.0, 7}};
}

TEST(TriangulateCrossings, OnlyALoopThatWindsTheWrongWayProvesAFaceUnclearable) {
    // A clockwise square hole in the middle.
    const std::vector<std::vector<TriPoint>> hole{
        {{0.4, 0.4, 100}, {0.4, 0.6, 101}, {0.6, 0.6, 102}, {0.6, 0.4, 103}}};
    // A bottom edge that folds back over itself in a loop that runs counter-clockwise,
    // inside the face (it winds twice there, never negatively).
    const std::vector<TriPoint> curl{{0.0, 0.0, 0}, {0.2, 0.0, 1}, {0.5, 0.2, 2}, {0.4, 0.2, 3},
                                     {0.8, 0.0, 4}, {1.0, 0.0, 5}, {1.0, 1.0, 6}, {0.0, 1.0, 7}};
    // A second clockwise ring with one edge 1e-7 from where the twisted square's loop crosses
    // itself, at (0.575, -0.0375): below it (level), left of it (upright) or across the
    // corner of its box (slanting, the box nearer than the edge). The disc about the
    // crossing that no other edge meets is then too small to prove anything.
    const double cx = 0.575, cy = -0.0375, d = 1e-7;
    const std::vector<TriPoint> below{
        {cx + 0.02, cy - d, 200}, {cx, cy - 0.01, 201}, {cx - 0.02, cy - d, 202}};
    const std::vector<TriPoint> left{
        {cx - d, cy - 0.02, 210}, {cx - d, cy + 0.02, 211}, {cx - 0.01, cy, 212}};
    const double s = d * std::sqrt(0.5);
    const std::vector<TriPoint> slanting{{cx + s - 0.02, cy + s + 0.02, 220},
                                         {cx + s + 0.02, cy + s - 0.02, 221},
                                         {cx + 0.02, cy + 0.02, 222}};
    // A clockwise triangle that shares a corner with the square hole: the joining may drop
    // a copy of that point, which changes the winding number over a sliver of at most
    // 1e-9 sqrt(2) / 2 of area, but of far less within a small disc.
    const std::vector<TriPoint> sharing{{0.6, 0.6, 300}, {0.6, 0.8, 301}, {0.8, 0.8, 302}};
    // The twisted square with 130 more corners along its top edge: too many for a crossing of
    // two rings to be looked at, so that only the loop's own crossing can prove anything (the
    // rings near it below cross the loop as well, and would prove a small face unclearable).
    std::vector<TriPoint> many_corners = square_with_twist(0.05);
    for (int k = 130; k >= 1; --k) {
        many_corners.insert(many_corners.begin() + 7,
                            TriPoint{k / 131.0, 1.0, static_cast<uint32_t>(500 + k)});
    }
    // A clockwise square hole through the bottom edge: below the edge and inside the hole the
    // rings wind once clockwise.
    const std::vector<TriPoint> through_bottom{
        {0.1, -0.1, 400}, {0.1, 0.2, 401}, {0.3, 0.2, 402}, {0.3, -0.1, 403}};
    // Twenty clockwise squares in a row, each sharing a side with the next: their boxes only
    // touch, and no edge of one can cross an edge of another.
    std::vector<std::vector<TriPoint>> row;
    for (uint32_t k = 0; k < 20; ++k) {
        const double x0 = 0.05 + 0.045 * k, x1 = 0.05 + 0.045 * (k + 1);
        row.push_back({{x0, 0.7, 600 + 4 * k},
                       {x0, 0.75, 601 + 4 * k},
                       {x1, 0.75, 602 + 4 * k},
                       {x1, 0.7, 603 + 4 * k}});
    }
    struct Case {
        const char* name;
        std::vector<TriPoint> outer;
        bool crosses;  // edge 1 crosses edge 3
        bool proven;
        std::vector<TriPoint> near = {};  // a further ring
        std::vector<std::vector<TriPoint>> more = {};  // and more
    };
    const Case cases[] = {
        {"plain square", {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}}, false, false},
        {"loop the wrong way", square_with_twist(0.05), true, true},
        // Its area (about 1e-11) is within what the clipper's drops of straight corners
        // could take away.
        {"loop too small", square_with_twist(1e-5), true, false},
        {"loop the right way", curl, true, false},
        {"loop the wrong way among many corners", many_corners, true, true},
        {"loop with an edge just below its crossing", many_corners, true, false, below},
        {"loop with an edge just left of its crossing", many_corners, true, false, left},
        {"loop with a slanting edge close to its crossing", many_corners, true, false, slanting},
        {"small loop the wrong way beside holes that share a corner", square_with_twist(1e-4), true,
         true, sharing},
        {"loop too small beside holes that share a corner", square_with_twist(1e-5), true, false,
         sharing},
        {"hole through the outline",
         {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}},
         false,
         true,
         through_bottom},
        // The squares' touching boxes do not use up the search for crossings of two rings.
        {"hole through the outline beside a row of holes side by side",
         {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}},
         false,
         true,
         through_bottom,
         row},
        {"row of holes side by side", {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}}, false, false,
         {}, row},
    };
    for (const Case& c : cases) {
        if (c.outer.size() == 8) {
            EXPECT_EQ(segments_cross_strictly(c.outer[1], c.outer[2], c.outer[3], c.outer[4]),
                      c.crosses)
                << c.name;
        }
        std::vector<std::vector<TriPoint>> holes = hole;
        if (!c.near.empty()) holes.push_back(c.near);
        holes.insert(holes.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(written_rules_cannot_clear(c.outer, holes), c.proven) << c.name;
    }
}

}  // namespace
}  // namespace zelkor::triangulation
