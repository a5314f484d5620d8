// Circle and Polygon through recorded input: rims in 3-D and in tilted planes, armed and
// retyped radii, the minimum of three corners, prompts, and the typed "<n>s" form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/commands/shape_commands.h"
#include "core/foundation/units.h"
#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/box_mesh.h"
#include "support/tool_replay.h"
#include "tools/ring_tools.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

// The cast is unchecked, so the replay must hold a CircleTool or a PolygonTool; with a tool of
// another class the reference would be undefined behaviour.
RingTool& ring(ToolReplay& r) {
    return static_cast<RingTool&>(*r.tool);
}

TEST(RingTools, ParseSidesSuffix) {
    struct Case {
        const char* text;
        std::int32_t sides;
    };
    // Zero is the answer for anything refused. Blanks may stand before the number, before the
    // suffix and after it, but not between digits. The largest accepted count is 100000, and the
    // forty-digit number must come back as 0 instead of wrapping round to some plausible count.
    const Case cases[] = {
        {"12s", 12},  {"12S", 12}, {"  12s", 12}, {"12 s", 12}, {"12s  ", 12}, {"\t7 S\t", 7},
        {"12", 0},    {"s", 0},    {"12sx", 0},   {"12ss", 0},  {"", 0},       {"1 2s", 0},
        {"100001s", 0}, {"100000s", 100000}, {"-3s", 0},
        {"1234567890123456789012345678901234567890s", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_sides_suffix(c.text), c.sides) << c.text;
}

TEST(RingTools, ACircleFromCentreAndRimCountsHeightOnALevelPlane) {
    ToolReplay r(std::make_unique<CircleTool>());
    EXPECT_EQ(r.tool->prompt(), "Click the center \xe2\x80\x94 or type a radius and press Enter");
    r.play({exact_click({1, 1, 0})});
    EXPECT_EQ(r.status, "Click a point on the rim \xe2\x80\x94 or type the radius and press Enter");
    float radius = 0;
    // The rim is 3 along X and 4 up from the centre, so the radius is sqrt(9 + 16) = 5. Measuring
    // on the ground alone would give 3.
    ASSERT_TRUE(ring(r).radius_to({4, 1, 4}, radius));
    EXPECT_FLOAT_EQ(radius, 5.0f);
    r.play({exact_click({4, 1, 4})});
    EXPECT_FALSE(r.tool->is_busy());
    const auto* made = dynamic_cast<const CreateCircleCommand*>(r.history.command_at(0));
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->frame.radius, 5.0f);
    EXPECT_EQ(made->segments, 24);
    EXPECT_EQ(ring(r).last_id, std::uint32_t(made->face));
    EXPECT_EQ(ring(r).last_radius, 5.0f);
    // Finishing the ring also drops the inference anchor, so the next gesture does not start from
    // this centre.
    EXPECT_FALSE(r.inference.anchor.has_value());
}

TEST(RingTools, OnATiltedPlaneTheRimIsMeasuredInThePlane) {
    ToolReplay r(std::make_unique<CircleTool>());
    const auto faces = test::add_box(r.mesh(), {0, 0, 0}, {4, 4, 3});
    const std::int32_t front = std::int32_t(faces[2]);  // y = 0, facing -Y
    // The last argument is the hovered face. Clicking the centre on it is what gives the tool a
    // custom plane.
    r.play({exact_click({2, 0, 1.5f}, false, false, false, front)});
    ASSERT_TRUE(ring(r).plane.custom);
    float radius = 0;
    // The cursor is off the face: its offset from the centre is (1, -5, 0). Dropping the part
    // along the normal leaves 1, where the full distance would be about 5.1.
    ASSERT_TRUE(ring(r).radius_to({3, -5, 1.5f}, radius));
    EXPECT_FLOAT_EQ(radius, 1.0f);
    const std::vector<Vec3> corners = ring_points(ring(r).plane, {2, 0, 1.5f}, 1, 4);
    ASSERT_EQ(corners.size(), 4u);
    // Corner 0 lies one radius along +X (2 + 1 = 3). With four corners the next is a quarter turn
    // on, straight up at 1.5 + 1 = 2.5.
    EXPECT_NEAR(corners[0].x, 3, 1e-6f);
    EXPECT_NEAR(corners[1].z, 2.5f, 1e-6f);
}

TEST(RingTools, FewerThanThreeSidesStillMakeTriangles) {
    // Without a history the tool has to build the face by itself, so the minimum of three corners
    // is tried on both paths.
    for (const bool with_history : {true, false}) {
        ToolReplay r(std::make_unique<PolygonTool>());
        if (!with_history) r.context.history = nullptr;
        ring(r).sides = 2;
        r.play({exact_click({0, 0, 0})});
        const ToolPreview p = r.tool->preview(r.context, {2, 0, 0});
        EXPECT_EQ(p.segments.size(), 4u);  // three ring sides and the radius line
        EXPECT_EQ(p.markers[0].kind, 2);
        r.play({exact_click({2, 0, 0})});
        const auto faces = r.mesh().alive_faces();
        ASSERT_EQ(faces.size(), 1u) << with_history;
        EXPECT_EQ(r.mesh().face_vertices(faces[0]).size(), 3u);
        EXPECT_NEAR(r.mesh().vertices()[r.mesh().face_vertices(faces[0])[0]].position().x, 2, 1e-6f);
    }
}

TEST(RingTools, ARimOnTheCentreBuildsNothingButEndsTheGesture) {
    ToolReplay r(std::make_unique<CircleTool>());
    r.play({exact_click({1, 1, 0})});
    const ToolPreview p = r.tool->preview(r.context, {1, 1, 0});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, "Circle: radius is zero");
    r.play({exact_click({1, 1, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(r.history.size(), 0u);
    // 0xFFFFFFFF is the "no face" result of place, given for a zero radius and for one that is not
    // finite.
    EXPECT_EQ(ring(r).place(r.context, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(ring(r).place(r.context, std::numeric_limits<float>::infinity()), 0xFFFFFFFFu);
    PolygonTool polygon;
    // Setting the flag by hand stands in for the centre click. The empty cursor point then falls
    // on the untouched default centre, which gives the zero radius.
    polygon.has_centre = true;
    EXPECT_EQ(polygon.preview(r.context, {}).message, "Polygon: radius is zero");
}

TEST(RingTools, AnArmedRadiusIsPlacedByTheNextCentreClick) {
    ToolReplay r(std::make_unique<CircleTool>());
    ring(r).arm_radius(2);
    EXPECT_EQ(r.tool->prompt(), "Circle r " + format_length_approx(2, kUnitMetres) +
                                    " armed \xe2\x80\x94 click a center to place it");
    // One click is enough here: it gives the centre, the armed radius gives the size, and placing
    // the ring uses the armed radius up.
    r.play({exact_click({0, 0, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_FALSE(ring(r).radius_armed);
    EXPECT_EQ(r.history.size(), 1u);
    ring(r).arm_radius(0);
    EXPECT_FALSE(ring(r).radius_armed);
    ring(r).arm_radius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(ring(r).radius_armed);
}

TEST(RingTools, TypedAndRetypedRadiiAndSides) {
    ToolReplay r(std::make_unique<CircleTool>());
    EXPECT_FALSE(ring(r).commit_typed_radius(r.context, 2));  // no centre
    EXPECT_FALSE(ring(r).redraw_last(r.context, 2, 24));      // no ring yet
    r.play({exact_click({3, 3, 0})});
    // A radius of 0.00005 is refused as too small, but the centre survives the refusal, so the
    // next typed radius still completes the ring.
    EXPECT_FALSE(ring(r).commit_typed_radius(r.context, 5e-5f));
    ASSERT_TRUE(ring(r).commit_typed_radius(r.context, 2));
    EXPECT_FALSE(r.tool->is_busy());
    r.tool->reset();
    // reset ends the gesture but keeps the memory of the last ring, which redraw_last needs for
    // its centre.
    EXPECT_TRUE(ring(r).has_last);
    // The box undoes the ring and draws it again with twelve sides.
    r.history.undo();
    EXPECT_FALSE(ring(r).redraw_last(r.context, 2, 2));
    EXPECT_FALSE(ring(r).redraw_last(r.context, 0, 12));
    ASSERT_TRUE(ring(r).redraw_last(r.context, 2, 12));
    // The undo moved the history index back, so index() - 1 is the redrawn ring and not the one
    // that was undone.
    const auto* made =
        dynamic_cast<const CreateCircleCommand*>(r.history.command_at(r.history.index() - 1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->segments, 12);
    EXPECT_EQ(made->frame.centre, (Vec3{3, 3, 0}));
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
    // The Polygon clamps a retyped count instead of refusing it.
    ToolReplay p(std::make_unique<PolygonTool>());
    p.play({exact_click({0, 0, 0}), exact_click({1, 0, 0})});
    p.history.undo();
    ASSERT_TRUE(ring(p).redraw_last(p.context, 1, 999));
    EXPECT_EQ(ring(p).sides, 256);
}

TEST(RingTools, PolygonPromptsNameTheCommonCounts) {
    struct Case {
        std::int32_t sides;
        const char* idle;
    };
    const Case cases[] = {
        {3, "Click the center of a triangle \xe2\x80\x94 or type a radius and press Enter"},
        {4, "Click the center of a square \xe2\x80\x94 or type a radius and press Enter"},
        {5, "Click the center of a pentagon \xe2\x80\x94 or type a radius and press Enter"},
        {6, "Click the center of a hexagon \xe2\x80\x94 or type a radius and press Enter"},
        {7, "Click the center of a 7-sided polygon \xe2\x80\x94 or type a radius, Enter"},
        {8, "Click the center of a octagon \xe2\x80\x94 or type a radius and press Enter"},
        {9, "Click the center of a 9-sided polygon \xe2\x80\x94 or type a radius, Enter"},
    };
    // Only 3, 4, 5, 6 and 8 have a name. 7 and 9 take the numbered wording, which also ends
    // differently (", Enter").
    for (const Case& c : cases) {
        PolygonTool tool;
        tool.sides = c.sides;
        EXPECT_EQ(tool.prompt(), c.idle) << c.sides;
        tool.has_centre = true;
        EXPECT_EQ(tool.prompt(), "Click a corner \xe2\x80\x94 or type the radius and press Enter (" +
                                     std::to_string(c.sides) + " sides)");
    }
    // The side count is left untouched, so the word "hexagon" below also pins the default of six
    // sides.
    PolygonTool tool;
    tool.arm_radius(1);
    const std::string r = format_length_approx(1, kUnitMetres);
    EXPECT_EQ(tool.prompt(), "Polygon \xe2\x80\x94 hexagon, r " + r + " armed \xe2\x80\x94 click a center");
    tool.sides = 7;
    EXPECT_EQ(tool.prompt(), "Polygon \xe2\x80\x94 7 sides, r " + r + " armed \xe2\x80\x94 click a center");
}

}  // namespace
}  // namespace zelkor
