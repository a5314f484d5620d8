// The tile polygon toolkit: half-plane and convex clips, the two insets, the ring cleaner and
// polygon boxes.
#include "generators/tile_polygon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

using Ring = std::vector<Vec2>;

// Rings must match point by point from the same start; the same polygon begun at another corner
// fails. The size check keeps the loop inside both rings.
void expect_ring(const Ring& got, const Ring& want, float tol = 1e-6f) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
}

// Counter-clockwise, as a clip polygon has to be: the clockwise clip case below leaves nothing.
const Ring kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(TilePolygon, BoundsOfAPolygonAndOfNothing) {
    const Bounds2d b = bounds_2d({{1, -2}, {3, 4}, {-1, 0}});
    EXPECT_EQ(b.min_x, -1.0f);
    EXPECT_EQ(b.min_y, -2.0f);
    EXPECT_EQ(b.max_x, 3.0f);
    EXPECT_EQ(b.max_y, 4.0f);
    const Bounds2d empty = bounds_2d({});
    // With no points the box stays inside out, its minimum above its maximum.
    EXPECT_EQ(empty.min_x, 1e30f);
    EXPECT_EQ(empty.max_y, -1e30f);
}

TEST(TilePolygon, HalfPlaneClips) {
    struct Case {
        const char* name;
        Vec2 point;
        // Points towards the side that is kept: (1, 0) at x = 0.5 keeps the right half.
        Vec2 normal;
        Ring want;
    };
    // Gives the diagonal's normal unit length. Corner (1, 0) then lies 0.707 inside and is kept,
    // (0, 1) lies as far outside and is dropped, and the other two lie on the line.
    const float r = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        // Through two corners: the corners stay, no crossing points are added.
        {"diagonal", {0, 0}, {r, -r}, {{0, 0}, {1, 0}, {1, 1}}},
        {"all kept", {-1, 0}, {1, 0}, kSquare},
        {"all dropped", {2, 0}, {1, 0}, {}},
        {"half", {0.5f, 0}, {1, 0}, {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clip changes its polygon in place, so each case works on a copy.
        Ring polygon = kSquare;
        Ring scratch;
        clip_polygon_half_plane(polygon, c.point, c.normal, 0.0f, scratch);
        expect_ring(polygon, c.want);
    }
    Ring empty;
    Ring scratch;
    clip_polygon_half_plane(empty, {0, 0}, {1, 0}, 0.0f, scratch);
    EXPECT_TRUE(empty.empty());
}

TEST(TilePolygon, ConvexClip) {
    // The long edge x + y = 2 just touches the square's corner (1, 1), so the clip leaves the
    // square whole.
    const Ring triangle = {{0, 0}, {2, 0}, {0, 2}};
    expect_ring(clip_polygon_to_convex(kSquare, triangle), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const Ring small = {{0.5f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.75f}};
    // A zero-length clip edge is skipped.
    const Ring quarter =
        clip_polygon_to_convex(kSquare, {{0.5f, 0.5f}, {0.5f, 0.5f}, {2, 0.5f}, {0.5f, 2}});
    // What remains is the square from 0.5 to 1 on both axes, area 0.25. Area and box are checked
    // instead of the points, so the ring may start at any corner.
    ASSERT_EQ(quarter.size(), 4u);
    EXPECT_NEAR(signed_area_2d(quarter), 0.25f, 1e-6);
    const Bounds2d box = bounds_2d(quarter);
    EXPECT_FLOAT_EQ(box.min_x, 0.5f);
    EXPECT_FLOAT_EQ(box.min_y, 0.5f);
    EXPECT_FLOAT_EQ(box.max_x, 1.0f);
    EXPECT_FLOAT_EQ(box.max_y, 1.0f);
    EXPECT_TRUE(clip_polygon_to_convex(kSquare, {{0, 0}, {1, 1}}).empty());
    expect_ring(clip_polygon_to_convex(small, kSquare), small);
}

// The test before a clip: it claims "nothing left" only where the clip leaves nothing, and it
// stays silent for subjects that touch or cross the clip polygon.
TEST(TilePolygon, ClearlyOutsideOnlyWhereTheClipLeavesNothing) {
    const Ring triangle = {{0, 0}, {2, 0}, {0, 2}};
    struct Case {
        const char* name;
        Ring subject;
        Ring clip;
        // False means only that the test cannot tell. The square a hair away, with a gap of
        // 0.00001, really is outside and still gives false.
        bool outside;
    };
    // The square beyond the long edge lies within the triangle's bounding box, so comparing boxes
    // would not settle it; its nearest corner has x + y = 3 against the edge's 2.
    const Case cases[] = {
        {"square beside the triangle", {{3, 0}, {4, 0}, {4, 1}, {3, 1}}, triangle, true},
        {"square beyond the long edge",
         {{1.5f, 1.5f}, {2, 1.5f}, {2, 2}, {1.5f, 2}},
         triangle,
         true},
        {"square overlapping", kSquare, triangle, false},
        {"square touching a corner", {{2, 0}, {3, 0}, {3, 1}, {2, 1}}, triangle, false},
        {"square a hair away", {{2.00001f, 0}, {3, 0}, {3, 1}, {2.00001f, 1}}, triangle, false},
        {"square inside a clockwise clip",
         {{0.2f, 0.2f}, {0.4f, 0.2f}, {0.4f, 0.4f}, {0.2f, 0.4f}},
         {{0, 0}, {0, 2}, {2, 0}},
         true},
        {"clip of two points", kSquare, {{0, 0}, {1, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clearly_outside_convex(c.subject, c.clip), c.outside);
        if (c.outside) {
            EXPECT_LT(clip_polygon_to_convex(c.subject, c.clip).size(), 3u);
        }
    }
    // Narrow triangles of a strip against small squares all over it: whenever the test says
    // outside, the clip leaves no area.
    std::uint32_t seed = 12345u;
    // The 32-bit seed wraps around by design. Its top 24 bits divided by 2^24 give a float from 0
    // up to but not including 1, and the fixed start repeats the same cases on every run.
    const auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    int claimed = 0;
    for (int n = 0; n < 20000; ++n) {
        const float x = next() * 10.0f;
        const float w = 0.001f + next() * 0.01f;
        const Ring strip = {{x, 0}, {x + w, 0.3f}, {x + 0.5f * w, 10.0f}};
        // Starts the square within 0.03 of the strip, so that some squares meet it and others just
        // miss.
        const float sx = x - 0.03f + next() * 0.06f;
        const float sy = next() * 10.0f;
        const float side = 0.005f + next() * 0.02f;
        const Ring tile = {{sx, sy}, {sx + side, sy}, {sx + side, sy + side}, {sx, sy + side}};
        if (!clearly_outside_convex(tile, strip)) continue;
        ++claimed;
        const Ring left = clip_polygon_to_convex(tile, strip);
        // Rounding may leave a sliver where the test said outside, so a ring is tolerated as long
        // as its area is practically zero.
        if (left.size() >= 3) {
            EXPECT_LE(std::fabs(signed_area_2d(left)), 1e-9f);
        }
    }
    // A test that never said outside would pass the loop above, so a minimum number of claims is
    // required.
    EXPECT_GT(claimed, 1000);
}

TEST(TilePolygon, ConvexInset) {
    expect_ring(inset_convex_polygon(kSquare, 0.25f),
                {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}});
    // An inset of 0.5 shrinks the unit square to a single point, which already counts as nothing
    // left.
    EXPECT_TRUE(inset_convex_polygon(kSquare, 0.5f).empty());
    EXPECT_TRUE(inset_convex_polygon(kSquare, 0.7f).empty());
    // Zero and negative distances return the polygon unchanged; a negative inset does not grow it.
    expect_ring(inset_convex_polygon(kSquare, 0.0f), kSquare);
    expect_ring(inset_convex_polygon(kSquare, -1.0f), kSquare);
    EXPECT_TRUE(inset_convex_polygon({{0, 0}, {1, 0}}, 0.1f).empty());
}

TEST(TilePolygon, MitreInset) {
    expect_ring(inset_polygon_mitre(kSquare, 0.1f),
                {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}});
    // A straight-through vertex moves along its normal.
    const Ring with_mid = {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The two edges at this vertex are collinear, so their offset lines have no single crossing
    // point. The vertex keeps its index, as the [1] relies on.
    EXPECT_NEAR(inset_polygon_mitre(with_mid, 0.1f)[1].x, 0.5f, 1e-6);
    EXPECT_NEAR(inset_polygon_mitre(with_mid, 0.1f)[1].y, 0.1f, 1e-6);
    EXPECT_TRUE(inset_polygon_mitre({}, 0.1f).empty());
}

TEST(TilePolygon, CleanRing) {
    struct Case {
        const char* name;
        Ring ring;
        // The chosen corner comes second in the result: (2, 10) is third in its input, and its
        // ring starts at (1, 0). The choice is not by smallest angle, since in the first case the
        // right angle at (0, 0) takes that place ahead of two corners of 45 degrees. If fewer than
        // three points remain, the result is empty.
        Ring want;
    };
    const Case cases[] = {
        {"repeated and closing points",
         {{0, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 0}},
         {{0, 1}, {0, 0}, {1, 0}}},
        {"collinear only", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}},
        // All four corners tie: the first wins and the ring starts one before it.
        {"square with a mid-edge point",
         {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}},
         {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
        {"sharpest corner third",
         {{0, 0}, {1, 0}, {2, 10}, {0, 1}},
         {{1, 0}, {2, 10}, {0, 1}, {0, 0}}},
        {"too few", {{0, 0}, {1, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_ring(clean_tile_ring(c.ring), c.want);
    }
}

}  // namespace
}  // namespace zelkor
