// Site linework chained into nested rings.
#include "generators/site_linework.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelkor {
namespace {

using Segs = std::vector<LineworkSegment>;

// Appends to the list rather than replacing it, so several loops can share one set of linework.
// The index wraps with the modulo, so the last point joins back to the first and 4 points give 4
// segments. An empty point list adds nothing, because the loop body holding the modulo is not
// entered.
void add_loop(Segs& s, const std::vector<Vec2>& pts) {
    for (std::size_t k = 0; k < pts.size(); ++k) s.push_back({pts[k], pts[(k + 1) % pts.size()]});
}

// Corners run counter-clockwise from (x0, y0), so the segments come out as bottom, right, top,
// left. Tests that add a further segment rely on these exact corner positions.
Segs linework_square(float x0, float y0, float side) {
    Segs s;
    add_loop(s, {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
    return s;
}

// Hands out a fresh copy of the defaults, so a test can change one field without touching the
// options of another call.
ChainOptions options() {
    return ChainOptions{};
}

TEST(SiteLinework, SquareChainsToOneRing) {
    const LineworkChainResult r = chain_linework_to_rings(linework_square(0, 0, 10), options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_STREQ(r.message, "");
    ASSERT_EQ(r.rings.size(), 1u);
    // The closing point is not repeated in the ring: four sides give four points, not five.
    EXPECT_EQ(r.rings[0].points.size(), 4u);
    EXPECT_EQ(r.rings[0].depth, 0u);
    // A parent of -1 means that no other ring encloses this one. It pairs with depth 0.
    EXPECT_EQ(r.rings[0].parent, -1);
    EXPECT_FALSE(r.rings[0].hole);
    EXPECT_FLOAT_EQ(r.rings[0].area, 100.0f);
    EXPECT_EQ(r.outer_regions, 1u);
    EXPECT_EQ(r.nodes, 4u);
    EXPECT_EQ(r.arcs, 4u);
    EXPECT_EQ(r.pinched_regions, 0u);
}

TEST(SiteLinework, RepairsAreCounted) {
    // Corners that miss each other by less than the weld tolerance still close.
    Segs gaps = {{{0, 0}, {10, 0}}, {{10, 0.00005f}, {10, 10}}, {{10, 10}, {0, 10}},
                 {{0, 10}, {0.00005f, 0}}};
    // Two of the four corners are off by 0.00005, one in y at (10, 0) and one in x at (0, 0). A
    // single ring means that both were welded.
    LineworkChainResult r = chain_linework_to_rings(gaps, options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.rings.size(), 1u);

    Segs twice = linework_square(0, 0, 10);
    // The loop already holds this side as (10, 0) to (10, 10). The copy runs the other way, so the
    // count of one duplicate below shows that direction does not matter when segments are
    // compared.
    twice.push_back({{10, 10}, {10, 0}});
    twice.push_back({{3, 3}, {3, 3.00001f}});  // shorter than the minimum length
    r = chain_linework_to_rings(twice, options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.duplicate_segments, 1u);
    EXPECT_EQ(r.zero_length, 1u);
    EXPECT_EQ(r.rings.size(), 1u);
}

TEST(SiteLinework, SpurIsPrunedOrCutAsAPinch) {
    Segs s = linework_square(0, 0, 10);
    // The diagonal hangs off the corner (10, 10) and has a free end at (15, 15), so it can bound
    // no area.
    s.push_back({{10, 10}, {15, 15}});
    LineworkChainResult r = chain_linework_to_rings(s, options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pruned_segments, 1u);
    EXPECT_EQ(r.rings.size(), 1u);
    EXPECT_EQ(r.pinched_regions, 0u);

    ChainOptions keep = options();
    // With pruning off the spur stays in the graph. The corner (10, 10) is then met twice on the
    // way round, and the region is cut there into the square, which keeps its area of 100, and an
    // out-and-back piece with no area, counted as degenerate.
    keep.prune_spurs = false;
    r = chain_linework_to_rings(s, keep);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pruned_segments, 0u);
    EXPECT_EQ(r.pinched_regions, 1u);
    EXPECT_EQ(r.degenerate_regions, 1u);
    ASSERT_EQ(r.rings.size(), 1u);
    EXPECT_FLOAT_EQ(r.rings[0].area, 100.0f);
}

TEST(SiteLinework, TJunctionsAreNodedOrRefused) {
    Segs s = linework_square(0, 0, 10);
    // Both ends land halfway along a side, on the bottom at (5, 0) and on the top at (5, 10),
    // where the square has no corner. Splitting those sides gives two junctions and two halves of
    // 5 by 10.
    s.push_back({{5, 0}, {5, 10}});
    LineworkChainResult r = chain_linework_to_rings(s, options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.t_junctions_noded, 2u);
    EXPECT_EQ(r.junction_nodes, 2u);
    ASSERT_EQ(r.rings.size(), 2u);
    EXPECT_FLOAT_EQ(r.rings[0].area, 50.0f);
    EXPECT_FLOAT_EQ(r.rings[1].area, 50.0f);

    ChainOptions plain = options();
    // Without noding, the same touching ends count as crossings and the whole call is refused
    // instead of returning the plain square.
    plain.node_t_junctions = false;
    r = chain_linework_to_rings(s, plain);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message, "linework crosses itself away from a node");
    EXPECT_GT(r.crossings, 0u);
}

TEST(SiteLinework, NestedSquaresAndFigureEight) {
    Segs nested = linework_square(0, 0, 10);
    const Segs inner = linework_square(2, 2, 6);
    // The inner square shares no point with the outer one, so the linework has two separate parts.
    // That is why two outer regions are expected below.
    nested.insert(nested.end(), inner.begin(), inner.end());
    LineworkChainResult r = chain_linework_to_rings(nested, options());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.rings.size(), 2u);
    EXPECT_EQ(r.outer_regions, 2u);
    // The order of the rings is not assumed. The smaller area, 36 against 100, picks the inner
    // ring, and 1 - in is then the index of the outer one, which the inner ring's parent must
    // equal.
    const std::size_t in = r.rings[0].area < r.rings[1].area ? 0 : 1;
    EXPECT_EQ(r.rings[in].depth, 1u);
    EXPECT_TRUE(r.rings[in].hole);
    EXPECT_EQ(r.rings[in].parent, static_cast<std::int64_t>(1 - in));
    EXPECT_EQ(r.rings[1 - in].parent, -1);

    Segs eight = linework_square(0, 0, 10);
    // The second square touches the first only at (10, 10), where four segments meet. That one
    // shared corner is the junction and the pinch, and cutting there leaves two rings side by
    // side, not one inside the other.
    const Segs second = linework_square(10, 10, 10);
    eight.insert(eight.end(), second.begin(), second.end());
    r = chain_linework_to_rings(eight, options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rings.size(), 2u);
    EXPECT_EQ(r.pinched_regions, 1u);
    EXPECT_EQ(r.outer_regions, 2u);
    EXPECT_EQ(r.junction_nodes, 1u);
}

TEST(SiteLinework, OverlapsAndCrossings) {
    // The diagonals meet at (5, 5), inside both segments. No endpoint lies there, so T-junction
    // noding, which is on by default, has nothing to split at and the crossing is refused.
    const Segs x = {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}};
    LineworkChainResult r = chain_linework_to_rings(x, options());
    EXPECT_STREQ(r.message, "linework crosses itself away from a node");
    EXPECT_EQ(r.crossings, 1u);

    // The two segments share the stretch from x = 5 to x = 10. With noding off this is reported as
    // an overlap, with its own message and counter, and not as a crossing.
    const Segs along = {{{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}};
    ChainOptions plain = options();
    plain.node_t_junctions = false;
    r = chain_linework_to_rings(along, plain);
    EXPECT_STREQ(r.message, "two segments lie along each other");
    EXPECT_EQ(r.collinear_overlaps, 1u);
    // Noded, each is split at the other's end and the shared piece is dropped once; what is
    // left is an open line.
    r = chain_linework_to_rings(along, options());
    // The first segment becomes 0-5 and 5-10, the second 5-10 and 10-15. One copy of 5-10 goes,
    // and 0-5-10-15 remains with two free ends.
    EXPECT_EQ(r.duplicate_segments, 1u);
    EXPECT_EQ(r.t_junctions_noded, 2u);
    EXPECT_STREQ(r.message, "no closed region: every segment has a free end");
}

TEST(SiteLinework, Refusals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row breaks one condition and names the exact message expected for it. The name only
    // labels a failure in the output.
    struct Case {
        const char* name;
        Segs segs;
        ChainOptions opt;
        const char* message;
    };
    ChainOptions few = options();
    // One below the four sides of the square. The check after the table uses a limit of 4, so
    // together they fix the limit as inclusive.
    few.max_segments = 3;
    ChainOptions zero_weld = options();
    zero_weld.weld_tolerance = 0.0f;
    ChainOptions nan_weld = options();
    // NaN is false in every ordered comparison, so it needs its own row: a plain test for "zero or
    // less" would let it through.
    nan_weld.weld_tolerance = nan;
    ChainOptions bad_min = options();
    bad_min.min_segment_length = -1.0f;
    // Around 1e15 neighbouring floats lie about 6.7e7 apart. The huge square has sides of 1e12, so
    // its corners stay distinct and the refusal concerns the weld tolerance, not collapsed
    // segments.
    const std::vector<Case> cases = {
        {"empty", {}, options(), "no segments"},
        {"too many", linework_square(0, 0, 1), few, "too many segments"},
        {"zero weld", linework_square(0, 0, 1), zero_weld, "weld tolerance must be finite and positive"},
        {"nan weld", linework_square(0, 0, 1), nan_weld, "weld tolerance must be finite and positive"},
        {"negative minimum", linework_square(0, 0, 1), bad_min,
         "min segment length must be finite and non-negative"},
        {"nan point", {{{0, 0}, {nan, 1}}}, options(), "a segment has a non-finite endpoint"},
        {"huge coordinates", linework_square(1e15f, 1e15f, 1e12f), options(),
         "weld tolerance is too small for these coordinates"},
        {"points only", {{{1, 1}, {1, 1}}, {{2, 2}, {2, 2.00001f}}}, options(),
         "every segment collapsed to a point"},
        {"open polyline", {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}}, options(),
         "no closed region: every segment has a free end"},
        {"spur kept, no area", {{{0, 0}, {1, 0}}}, [] {
             ChainOptions o = options();
             // With pruning off the lone segment is not removed for its free ends but still
             // encloses nothing, so the message is shorter than the one for the open polyline.
             o.prune_spurs = false;
             return o;
         }(), "no closed region"},
    };
    for (const Case& c : cases) {
        const LineworkChainResult r = chain_linework_to_rings(c.segs, c.opt);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
    }
    // Exactly the largest accepted count is taken.
    ChainOptions four = options();
    four.max_segments = 4;
    EXPECT_TRUE(chain_linework_to_rings(linework_square(0, 0, 1), four).ok);
}

// A city block of many squares sharing their sides: the noding and crossing grids give every
// cell as a ring.
TEST(SiteLinework, GridOfBlocks) {
    Segs s;
    const int n = 20;
    // The outer loop takes n + 1 lines and the inner one n unit steps along each, so 21 * 20 * 2 =
    // 840 segments are added and no side is repeated.
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j) {
            s.push_back({{static_cast<float>(i), static_cast<float>(j)},
                         {static_cast<float>(i), static_cast<float>(j + 1)}});
            s.push_back({{static_cast<float>(j), static_cast<float>(i)},
                         {static_cast<float>(j + 1), static_cast<float>(i)}});
        }
    }
    const LineworkChainResult r = chain_linework_to_rings(s, options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.rings.size(), static_cast<std::size_t>(n * n));
    EXPECT_EQ(r.outer_regions, 1u);
    // The corners form a 21 by 21 lattice, 441 nodes. Euler's formula agrees with the ring count
    // above: 840 - 441 + 1 = 400 bounded cells.
    EXPECT_EQ(r.nodes, static_cast<std::uint64_t>((n + 1) * (n + 1)));
    for (const LineworkRing& ring : r.rings) {
        // Cells that share sides lie next to each other, so none may be reported as nested in
        // another.
        EXPECT_EQ(ring.depth, 0u);
        EXPECT_NEAR(ring.area, 1.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace zelkor
