// Path sampling: arc-length tables and lookups on open and closed paths, resampling, repeated
// points, Newell vectors, rotation-minimising frames (turns, vertical starts, loops) and
// spacing positions with their gaps and refusals.
#include "core/geometry/path_sampling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

// The side length of one makes arc length double as a corner index: distance 2.5 lies halfway from
// corner 2 to corner 3. Corner 0 is not repeated at the end, so the side from corner 3 back to it
// exists only where a call asks for a closed path.
const std::vector<Vec3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The tolerance is absolute and per component. A failed check reports a line in this helper, not
// the line of the caller.
void expect_vec(Vec3 a, Vec3 b, float tol = 1e-6f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PathSampling, AnyPerpendicularUsesTheSmallestAxis) {
    // z cross the x axis: x and y tie at zero here, and x goes first.
    expect_vec(any_perpendicular({0, 0, 1}), {0, 1, 0});
    expect_vec(any_perpendicular({1, 0, 0}), {0, 0, 1});  // x cross the y axis (ties go to y)
    // With three unequal components only perpendicularity and unit length are checked, so this
    // case does not pin which axis was crossed.
    const Vec3 v{0.3f, -2.0f, 0.7f};
    EXPECT_NEAR(dot(any_perpendicular(v), v), 0.0f, 1e-6f);
    EXPECT_NEAR(length(any_perpendicular(v)), 1.0f, 1e-6f);
    // No direction is perpendicular to a zero vector; the x axis stands in, so the result still
    // has unit length instead of being NaN.
    expect_vec(any_perpendicular({0, 0, 0}), {1, 0, 0});
}

TEST(PathSampling, CumulativeLengths) {
    EXPECT_EQ(polyline_cumulative_lengths({{1, 2, 3}}, false), std::vector<float>{0});
    // One point has no closing side, so asking for a closed path adds no second entry.
    EXPECT_EQ(polyline_cumulative_lengths({{1, 2, 3}}, true), std::vector<float>{0});
    EXPECT_EQ(polyline_cumulative_lengths(kSquare, false), (std::vector<float>{0, 1, 2, 3}));
    // A closed table is one entry longer than the points; the last entry is the whole perimeter,
    // including the side back to the first corner.
    EXPECT_EQ(polyline_cumulative_lengths(kSquare, true), (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(polyline_cumulative_lengths({}, true).empty());
}

TEST(PathSampling, PointAtArcLength) {
    const auto closed = polyline_cumulative_lengths(kSquare, true);
    const auto open = polyline_cumulative_lengths(kSquare, false);
    expect_vec(point_at_arc_length(kSquare, closed, 0.0f), kSquare[0]);
    // Distances before the start give the first point, and so does NaN, for which every ordered
    // comparison is false.
    expect_vec(point_at_arc_length(kSquare, closed, -1.0f), kSquare[0]);
    expect_vec(point_at_arc_length(kSquare, closed, NAN), kSquare[0]);
    expect_vec(point_at_arc_length(kSquare, closed, 4.0f), kSquare[0]);
    // 2.5 falls between table entries 2 and 3, so the point is halfway from {1, 1, 0} to {0, 1,
    // 0}.
    expect_vec(point_at_arc_length(kSquare, closed, 2.5f), {0.5f, 1, 0});
    // This lies on the closing side, which runs from the last corner to the first and has no
    // second corner of its own in the points.
    expect_vec(point_at_arc_length(kSquare, closed, 3.5f), {0, 0.5f, 0});
    // An open path stops at its last point; 9 does not wrap round.
    expect_vec(point_at_arc_length(kSquare, open, 9.0f), kSquare[3]);
    expect_vec(point_at_arc_length(kSquare, open, 1.25f), {1, 0.25f, 0});
    // Two entries fit neither the open table of four nor the closed one of five. Reading them
    // anyway would give {0.5, 0, 0}.
    expect_vec(point_at_arc_length(kSquare, {0, 1}, 0.5f), {0, 0, 0});  // a foreign table
    expect_vec(point_at_arc_length({}, {}, 0.5f), {0, 0, 0});
}

TEST(PathSampling, Resample) {
    const auto five = resample_polyline({{0, 0, 0}, {1, 0, 0}}, 5, false);
    ASSERT_EQ(five.size(), 5u);
    // Both ends count among the five samples, so there are four gaps of 0.25.
    for (int i = 0; i < 5; ++i) expect_vec(five[i], {0.25f * i, 0, 0});
    // Compared exactly: the last sample has to equal the end point, without rounding from the
    // interpolation.
    EXPECT_EQ(five.back().x, 1.0f);
    // On a closed path the four samples divide the perimeter of 4 into four steps of 1. The start
    // is not repeated at the end, hence corners and samples coincide.
    const auto corners = resample_polyline(kSquare, 4, true);
    ASSERT_EQ(corners.size(), 4u);
    for (int i = 0; i < 4; ++i) expect_vec(corners[i], kSquare[i]);
    // A single sample cannot span a path; the result keeps the four points of the input.
    EXPECT_EQ(resample_polyline(kSquare, 1, false).size(), 4u);
    // A path of zero length still yields the requested count, and no division by its length may
    // turn the samples into NaN.
    const auto same = resample_polyline({{2, 2, 2}, {2, 2, 2}}, 3, false);
    ASSERT_EQ(same.size(), 3u);
    expect_vec(same[1], {2, 2, 2});
}

TEST(PathSampling, DropRepeatedPointsAndNewell) {
    EXPECT_EQ(drop_repeated_points({{0, 0, 0}, {2e-4f, 0, 0}}).size(), 2u);
    // A gap of 1e-4 counts as a repeat while 2e-4 does not, so the limit itself is dropped.
    EXPECT_EQ(drop_repeated_points({{0, 0, 0}, {1e-4f, 0, 0}}).size(), 1u);
    // Only neighbours in the list are compared: the last point equals the first and still stays.
    EXPECT_EQ(drop_repeated_points({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}).size(), 3u);
    // The length is twice the enclosed area, and the direction follows the right-hand rule for
    // this counter-clockwise ring.
    expect_vec(newell_vector(kSquare), {0, 0, 2});
    expect_vec(newell_vector({}), {0, 0, 0});
}

TEST(PathSampling, FramesAcrossATurn) {
    // There is one frame per segment, placed at the segment's start, so three points give two
    // frames. The up vector is perpendicular to both segments and therefore passes the corner
    // unchanged. The binormal is tangent cross normal: x cross z gives {0, -1, 0}.
    const auto frames = rotation_minimizing_frames({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false,
                                                   {0, 0, 1});
    ASSERT_EQ(frames.size(), 2u);
    expect_vec(frames[0].origin, {0, 0, 0});
    expect_vec(frames[0].tangent, {1, 0, 0});
    expect_vec(frames[0].normal, {0, 0, 1});
    expect_vec(frames[0].binormal, {0, -1, 0});
    expect_vec(frames[1].origin, {1, 0, 0});
    expect_vec(frames[1].tangent, {0, 1, 0});
    expect_vec(frames[1].normal, {0, 0, 1});
    expect_vec(frames[1].binormal, {1, 0, 0});
}

TEST(PathSampling, FramesEdgeCases) {
    // The up vector is parallel to the segment and leaves nothing after projection; the normal is
    // then the one any_perpendicular gives for {0, 0, 1}.
    const auto vertical = rotation_minimizing_frames({{0, 0, 0}, {0, 0, 2}}, false, {0, 0, 1});
    ASSERT_EQ(vertical.size(), 1u);
    expect_vec(vertical[0].normal, {0, 1, 0});
    // A segment without length has no tangent, so the whole path is refused. Repeated points have
    // to be dropped beforehand.
    EXPECT_TRUE(rotation_minimizing_frames({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false, {0, 0, 1})
                    .empty());
    EXPECT_TRUE(rotation_minimizing_frames({{0, 0, 0}}, false, {0, 0, 1}).empty());
    // Two points cannot form a loop, although the same two are enough for an open path.
    EXPECT_TRUE(rotation_minimizing_frames({{0, 0, 0}, {1, 0, 0}}, true, {0, 0, 1}).empty());
    // A flat loop needs no untwisting: every normal stays up.
    const auto loop = rotation_minimizing_frames(kSquare, true, {0, 0, 1});
    // The closing segment gets a frame too: four for four points, where an open path would have
    // three.
    ASSERT_EQ(loop.size(), 4u);
    for (const PathFrame& f : loop) expect_vec(f.normal, {0, 0, 1});
}

TEST(PathSampling, TwistedLoopEndsWhereItStarted) {
    // A loop climbing out of plane accumulates a twist; spreading it must make the normal carried
    // across the closing joint agree with the first normal.
    const std::vector<Vec3> loop = {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 0}, {-1, 1, 2}};
    const auto frames = rotation_minimizing_frames(loop, true, {0, 0, 1});
    ASSERT_EQ(frames.size(), 5u);
    // Spreading the twist turns each normal about its own tangent, which must leave it
    // perpendicular and of unit length.
    for (const PathFrame& f : frames) {
        EXPECT_NEAR(length(f.normal), 1.0f, 1e-5f);
        EXPECT_NEAR(dot(f.normal, f.tangent), 0.0f, 1e-5f);
    }
    // Carries the last normal over the closing joint: the displacement runs from the origin of
    // frame 4 to that of frame 0, and the target tangent is the first one.
    Vec3 carried = double_reflection_step(loop[0] - loop[4], frames[4].tangent, frames[4].normal,
                                          frames[0].tangent);
    // Any part along the tangent is removed before normalising, so the dot product below measures
    // only the angle about the tangent. The limit of 0.9 allows about 26 degrees.
    carried = normalize(carried - frames[0].tangent * dot(carried, frames[0].tangent));
    // The last segment turned back by 1/5 of the twist, so the residue is a fifth of it at most.
    EXPECT_GT(dot(carried, frames[0].normal), 0.9f);
}

TEST(PathSampling, SpacingPositions) {
    // 14 / 1.2 is 11.67, rounded up to 12 intervals so that no gap exceeds the spacing. With both
    // ends included that makes 13 positions.
    SpacingResult r = spacing_positions(14.0f, 1.2f, true, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.intervals, 12u);
    ASSERT_EQ(r.positions.size(), 13u);
    EXPECT_EQ(r.positions.front(), 0.0f);
    // The last position must be the length itself, not twelve rounded steps added up.
    EXPECT_EQ(r.positions.back(), 14.0f);
    EXPECT_NEAR(r.max_gap, 14.0f / 12.0f, 1e-5f);
    EXPECT_NEAR(r.min_gap, 14.0f / 12.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.even_step, 14.0f / 12.0f);

    // Without even division the spacing stays at 3 and the remainder forms the last gap: 9 to 10.
    // No common step exists, so even_step is 0.
    r = spacing_positions(10.0f, 3.0f, true, false);
    EXPECT_EQ(r.intervals, 4u);
    EXPECT_EQ(r.positions, (std::vector<float>{0, 3, 6, 9, 10}));
    EXPECT_FLOAT_EQ(r.max_gap, 3.0f);
    EXPECT_FLOAT_EQ(r.min_gap, 1.0f);
    EXPECT_EQ(r.even_step, 0.0f);

    // An exact multiple must not be rounded up to a fifth interval.
    EXPECT_EQ(spacing_positions(12.0f, 3.0f, true, true).intervals, 4u);
    // With the ends left out, a single interval has no position inside it. The gap is still
    // reported as the full length.
    r = spacing_positions(1.0f, 3.0f, false, true);
    EXPECT_EQ(r.intervals, 1u);
    EXPECT_TRUE(r.positions.empty());
    EXPECT_FLOAT_EQ(r.max_gap, 1.0f);

    struct Case {
        float length, spacing;
        const char* message;
    };
    // Each row has one bad value, so each message is tied to its own check. The last row has two
    // valid numbers but would need about two million intervals.
    for (const Case& c : {Case{0, 1, "length must be finite and positive"},
                          Case{INFINITY, 1, "length must be finite and positive"},
                          Case{NAN, 1, "length must be finite and positive"},
                          Case{1, -1, "spacing must be finite and positive"},
                          Case{1, INFINITY, "spacing must be finite and positive"},
                          Case{2000, 0.001f,
                               "spacing is too small for this length (millimetres given as "
                               "metres?)"}}) {
        r = spacing_positions(c.length, c.spacing, true, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        // r still held a good result before the loop, so these checks also show that a refusal
        // carries no positions or intervals.
        EXPECT_TRUE(r.positions.empty());
        EXPECT_EQ(r.intervals, 0u);
    }
}

}  // namespace
}  // namespace zelkor
