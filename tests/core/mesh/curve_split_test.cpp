// Splitting curves at points: open and closed curves, points near corners, merged points.
#include "core/mesh/curve_split.h"

#include <gtest/gtest.h>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Checks curve splitting at two levels: the point lists a split produces, and the mesh after one
// of its curves has been split. The polyline tests build a bare curve, pass it with split points
// to split_polyline_at_points and compare the pieces point by point; an empty result means there
// was nothing to cut. The mesh test then checks that the curve count, the junction points and the
// index lists agree with each other.
Curve split_curve_of(std::vector<Vec3> pts, bool closed) {
    Curve c;
    c.points = std::move(pts);
    c.closed = closed ? 1 : 0;
    return c;
}

using Pieces = std::vector<std::vector<Vec3>>;

// The distance must be exactly zero, so a piece has to carry the expected coordinates and not
// merely close ones. The size assertions come first because the loops index want with got's
// counters.
void expect_pieces(const Pieces& got, const Pieces& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << "piece " << i;
        for (std::size_t j = 0; j < got[i].size(); ++j) {
            EXPECT_EQ(length(got[i][j] - want[i][j]), 0.0f) << "piece " << i << " point " << j;
        }
    }
}

TEST(SplitPolyline, OpenCurves) {
    const Curve c = split_curve_of({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false);
    // Segment 0 runs from x = 0 to x = 2, so parameter 0.5 is (1, 0, 0). That point ends the first
    // piece and starts the second, turning three points into two plus three.
    expect_pieces(split_polyline_at_points(c, {{0, 0.5f, {1, 0, 0}}}, 1e-4f),
                  {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}}});
    // At the ends: nothing.
    EXPECT_TRUE(split_polyline_at_points(c, {{0, 0, {0, 0, 0.00001f}}}, 1e-4f).empty());
    EXPECT_TRUE(split_polyline_at_points(c, {{1, 1, {2, 2, 0}}}, 1e-4f).empty());
    // Near an interior point: split there without a new point.
    expect_pieces(split_polyline_at_points(c, {{0, 0.99f, {2, 0.00001f, 0}}}, 1e-4f),
                  {{{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {2, 2, 0}}});
    // Two points on one segment closer than the tolerance count once; given out of order.
    expect_pieces(split_polyline_at_points(c, {{0, 0.75f, {1.5f, 0, 0}},
                                               {0, 0.25f, {0.5f, 0, 0}},
                                               {0, 0.25f, {0.50005f, 0, 0}}},
                                           1e-4f),
                  {{{0, 0, 0}, {0.5f, 0, 0}},
                   {{0.5f, 0, 0}, {1.5f, 0, 0}},
                   {{1.5f, 0, 0}, {2, 0, 0}, {2, 2, 0}}});
    // A single point spans no segment, so there is nothing to cut.
    EXPECT_TRUE(split_polyline_at_points(split_curve_of({{0, 0, 0}}, false), {{0, 0, {0, 0, 0}}}, 1e-4f)
                    .empty());
    EXPECT_TRUE(split_polyline_at_points(c, {}, 1e-4f).empty());
    // Segment 7 does not exist on a curve with two segments, and the split point is ignored.
    EXPECT_TRUE(split_polyline_at_points(c, {{7, 0.5f, {1, 0, 0}}}, 1e-4f).empty());
}

TEST(SplitPolyline, ClosedSquare) {
    const Curve c = split_curve_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    // One cut on a ring gives one piece that starts at the cut and runs round past the closing
    // side. The start is not repeated at the end, so four points stay four.
    expect_pieces(split_polyline_at_points(c, {{1, 0, {1, 0, 0}}}, 1e-4f),
                  {{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}});
    // Two cuts give two pieces, and the second crosses the closing side to end on the first cut at
    // (0, 0, 0).
    expect_pieces(split_polyline_at_points(c, {{0, 0, {0, 0, 0}}, {2, 0, {1, 1, 0}}}, 1e-4f),
                  {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}});
}

TEST(SplitCurveAtPoints, ReplacesTheCurveByItsPieces) {
    Mesh m;
    m.add_curve({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false);
    std::vector<Vec3> junctions;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    std::vector<std::uint64_t> made;
    // Index 0 stays in use for one piece and the other is appended at index 1, hence the pair {0,
    // 1} and the single new index 1.
    EXPECT_EQ(split_curve_at_points(m, 0, {{1, 0, {2, 0, 0}}}, 1e-4f, junctions, pairs, &made),
              2u);
    ASSERT_EQ(m.curves().size(), 2u);
    EXPECT_EQ(m.curves()[0].points.size(), 2u);
    EXPECT_EQ(m.curves()[1].points.size(), 2u);
    ASSERT_EQ(junctions.size(), 1u);
    EXPECT_EQ(junctions[0].x, 2.0f);
    EXPECT_EQ(pairs, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}}));
    EXPECT_EQ(made, (std::vector<std::uint64_t>{1}));
    // A closed curve split at one point stays closed; at two it opens.
    Mesh loop;
    loop.add_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    EXPECT_EQ(split_curve_at_points(loop, 0, {{1, 0, {1, 0, 0}}}, 1e-4f, junctions, pairs), 1u);
    EXPECT_EQ(loop.curves()[0].closed, 1);
    // Segment 2 starting at (0, 1, 0) holds only because the previous split left the ring starting
    // at (1, 0, 0). This call depends on that one.
    EXPECT_EQ(split_curve_at_points(loop, 0, {{0, 0, {1, 0, 0}}, {2, 0, {0, 1, 0}}}, 1e-4f,
                                    junctions, pairs),
              2u);
    EXPECT_EQ(loop.curves()[0].closed, 0);
    EXPECT_EQ(split_curve_at_points(loop, 9, {{0, 0, {1, 0, 0}}}, 1e-4f, junctions, pairs), 0u);
}

}  // namespace
}  // namespace zelkor
