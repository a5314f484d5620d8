/*
 * Checks the plain containers that carry drawing feedback: how a ToolPreview gathers segments,
 * triangles and markers and drops them on failure, and how plan lines are counted by kind.
 */
#include <gtest/gtest.h>

#include "core/view/plan_line.h"
#include "core/view/tool_preview.h"

namespace zelkor {
namespace {

TEST(ToolPreview, FreshPreviewIsEmptyAndOk) {
    ToolPreview p;
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.segments.empty());
    EXPECT_TRUE(p.triangles.empty());
    EXPECT_TRUE(p.markers.empty());
    EXPECT_TRUE(p.message.empty());
}

TEST(ToolPreview, PolylineAppendsConsecutiveSegmentsAndClosesOnlyRealRings) {
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0};
    struct Case {
        std::vector<Vec3> points;
        bool closed;
        std::size_t segments;
    };
    const Case cases[] = {
        {{}, true, 0},
        {{a}, true, 0},
        {{a, b}, false, 1},
        {{a, b}, true, 1},  // two points never close back on themselves
        {{a, b, c}, false, 2},
        {{a, b, c}, true, 3},
    };
    for (const Case& k : cases) {
        ToolPreview p;
        p.add_polyline(k.points, k.closed);
        EXPECT_EQ(p.segments.size(), k.segments) << k.points.size() << " closed=" << k.closed;
    }
    ToolPreview p;
    // This segment is put in first so that the indices below show appending: the ring adds a to b,
    // b to c and the closing c to a, at 1, 2 and 3, making four in all.
    p.segments.push_back({c, c});  // appends after what is already there, in order
    p.add_polyline({a, b, c}, true);
    ASSERT_EQ(p.segments.size(), 4u);
    EXPECT_EQ(p.segments[1][0].x, a.x);
    EXPECT_EQ(p.segments[2][1].y, c.y);
    EXPECT_EQ(p.segments[3][0].y, c.y);
    EXPECT_EQ(p.segments[3][1].x, a.x);
}

TEST(ToolPreview, SetFailedDropsGeometryAndKeepsTheMessage) {
    ToolPreview p;
    p.add_polyline({{0, 0, 0}, {1, 0, 0}}, false);
    // All three lists are filled before the failure, since emptiness afterwards would prove
    // nothing for a list that had never held anything.
    p.add_marker({2, 3, 4}, 3);
    ASSERT_EQ(p.markers.size(), 1u);
    EXPECT_EQ(p.markers[0].kind, 3);
    EXPECT_EQ(p.markers[0].point.y, 3.0f);
    p.triangles.push_back({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}});
    // Failing clears the flag and the geometry together, so a caller that draws without looking at
    // ok shows no stale shape.
    p.set_failed("Line: start and end are the same point");
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.segments.empty());
    EXPECT_TRUE(p.triangles.empty());
    EXPECT_TRUE(p.markers.empty());
    EXPECT_EQ(p.message, "Line: start and end are the same point");
}

TEST(PlanLines, CountsLinesOfOneKind) {
    std::vector<PlanLine> lines(5);
    lines[1].kind = kPlanLineBeyond;
    lines[3].kind = kPlanLineBeyond;
    lines[4].kind = kPlanLineHidden;
    EXPECT_EQ(count_plan_lines_of_kind(lines, kPlanLineCut), 2u);
    EXPECT_EQ(count_plan_lines_of_kind(lines, kPlanLineBeyond), 2u);
    EXPECT_EQ(count_plan_lines_of_kind(lines, kPlanLineHidden), 1u);
    // A kind that no line has counts as zero and is not an error.
    EXPECT_EQ(count_plan_lines_of_kind(lines, 7), 0u);
    EXPECT_EQ(count_plan_lines_of_kind({}, kPlanLineCut), 0u);
}

}  // namespace
}  // namespace zelkor
