// Rectangle and Rotated rectangle through recorded input: corners, from-centre, the snap
// onto the corner's own axis, refusals, armed and retyped sizes, tilted planes; the rotated
// rectangle's third click, typed widths and tilts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/commands/shape_commands.h"
#include "core/foundation/utf8.h"
#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/box_mesh.h"
#include "support/tool_replay.h"
#include "tools/prompt_text.h"
#include "tools/rectangle_tools.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

// The history index counts the commands in force, so the latest one is at index - 1. The result is
// null when nothing is in force or when the latest command is of another type, and callers check
// for that before reading it.
const CreateRectangleCommand* last_rectangle(const ToolReplay& r) {
    if (r.history.index() == 0) return nullptr;
    return dynamic_cast<const CreateRectangleCommand*>(r.history.command_at(r.history.index() - 1));
}

// The cast is unchecked, so the replay must hold a RectangleTool.
RectangleTool& rect(ToolReplay& r) {
    return static_cast<RectangleTool&>(*r.tool);
}

void expect_rect_near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Both cases click (0, 0) and then (3, -2). From a corner that spans 3 x 2; from the centre it is
// half the size in each direction, giving 6 x 4 from (-3, -2). The command stores the lowest
// corner, not the first click, so the first case starts at (0, -2).
TEST(RectangleTool, TwoClicksFromACornerOrFromTheCentre) {
    struct Case {
        bool ctrl;
        Vec3 corner;
        float width, depth;
    };
    for (const Case& c : {Case{false, {0, -2, 0}, 3, 2}, Case{true, {-3, -2, 0}, 6, 4}}) {
        ToolReplay r(std::make_unique<RectangleTool>());
        EXPECT_EQ(r.tool->prompt(), "Click the first corner");
        r.play({exact_click({0, 0, 0}, false, c.ctrl)});
        EXPECT_TRUE(r.tool->is_busy());
        EXPECT_EQ(r.status, std::string("Click the ") + (c.ctrl ? "corner" : "opposite corner") +
                                " \xe2\x80\x94 or type 3x2 and press Enter \xc2\xb7 Ctrl toggles "
                                "from-center");
        EXPECT_EQ(r.tool->plane_point(), (Vec3{0, 0, 0}));
        r.play({exact_click({3, -2, 0})});
        const CreateRectangleCommand* made = last_rectangle(r);
        ASSERT_NE(made, nullptr) << c.ctrl;
        EXPECT_EQ(made->corner, c.corner);
        EXPECT_EQ(made->width, c.width);
        EXPECT_EQ(made->depth, c.depth);
        EXPECT_FALSE(r.tool->is_busy());
        // The signs remember which way the rectangle went from its first point, here towards +u
        // and -v. A later retype needs them, because the command's sizes are positive.
        EXPECT_EQ(rect(r).last_sign_u, 1.0f);
        EXPECT_EQ(rect(r).last_sign_v, -1.0f);
        EXPECT_EQ(rect(r).last_face, made->face);
        EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
    }
}

TEST(RectangleTool, ASnapOntoTheCornersAxisKeepsThePointersCoordinate) {
    ToolReplay r(std::make_unique<RectangleTool>());
    r.play({exact_click({0, 0, 0})});
    // The pointer is 0.05 off the corner's x; the axis snap would put it on x = 0.
    test::InputEvent second;
    second.type = test::InputType::Press;
    second.point = Vec3{0.05f, 2, 0};
    r.play({second});
    const CreateRectangleCommand* made = last_rectangle(r);
    ASSERT_NE(made, nullptr);
    // Had the snap put the point on x = 0, the width would be zero and the corner refused, as the
    // next test shows. Keeping the pointer's own coordinate makes thin rectangles possible.
    EXPECT_NEAR(made->width, 0.05f, 1e-6f);
    EXPECT_NEAR(made->depth, 2.0f, 1e-6f);
}

TEST(RectangleTool, ACornerWithoutAreaIsRefusedAndTheToolStaysBusy) {
    ToolReplay r(std::make_unique<RectangleTool>());
    r.play({exact_click({1, 1, 0})});
    // This point shares x = 1 with the first corner, so the width is zero. The preview reports
    // that before the click does.
    ToolPreview p = r.tool->preview(r.context, {1, 3, 0});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, "Rectangle: one side is zero");
    r.play({exact_click({1, 3, 0})});
    // The refusal keeps the first point and leaves the history untouched. The good click further
    // down therefore completes the same rectangle and clears the refused flag.
    EXPECT_TRUE(r.tool->is_busy());
    EXPECT_TRUE(rect(r).refused);
    EXPECT_EQ(r.history.size(), 0u);
    EXPECT_EQ(r.status, "Rectangle \xe2\x80\x94 that corner gives it no area \xc2\xb7 click the "
                        "opposite corner, or type a size");
    p = r.tool->preview(r.context, {2, 3, 0});
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.segments.size(), 4u);
    r.play({exact_click({2, 3, 0})});
    EXPECT_FALSE(rect(r).refused);
    EXPECT_EQ(r.history.size(), 1u);
}

TEST(RectangleTool, AnArmedSizeIsPlacedAtTheFirstClickTowardsThePointer) {
    ToolReplay r(std::make_unique<RectangleTool>());
    rect(r).arm_size(2, 1);
    EXPECT_TRUE(rect(r).size_armed);
    // The move comes before the click because it supplies the direction. The pointer was at (4,
    // 6), left of and above the click at (5, 5), so the 2 x 1 rectangle covers x 3 to 5 and y 5 to
    // 6 and its corner is (3, 5).
    r.play({test::move_to({4, 6, 0}, 0, 0), exact_click({5, 5, 0})});
    const CreateRectangleCommand* made = last_rectangle(r);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->corner, (Vec3{3, 5, 0}));
    EXPECT_EQ(made->width, 2.0f);
    EXPECT_EQ(made->depth, 1.0f);
    EXPECT_FALSE(r.tool->is_busy());
    // An armed size serves for one rectangle and has to be armed again for the next.
    EXPECT_FALSE(rect(r).size_armed);
    // Sizes that are not two positive finite values do not arm.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [w, d] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, -1.0f}, std::pair{nan, 1.0f},
                               std::pair{std::numeric_limits<float>::infinity(), 1.0f}}) {
        rect(r).arm_size(w, d);
        EXPECT_FALSE(rect(r).size_armed) << w << " " << d;
    }
}

TEST(RectangleTool, ARetypedSizeReplacesTheLastRectangleFromTheSameCorner) {
    ToolReplay r(std::make_unique<RectangleTool>());
    // The second click goes towards -x, and the retype keeps that direction and the first point. A
    // width of 4 then runs from 0 to -4, which puts the stored corner at (-4, 0).
    r.play({exact_click({0, 0, 0}), exact_click({-2, 1, 0})});
    ASSERT_EQ(r.history.size(), 1u);
    // The measurement box undoes the rectangle, then rebuilds it with the typed size.
    r.history.undo();
    ASSERT_TRUE(rect(r).redraw_last(r.context, 4, 3));
    const CreateRectangleCommand* made = last_rectangle(r);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->corner, (Vec3{-4, 0, 0}));
    EXPECT_EQ(made->width, 4.0f);
    EXPECT_EQ(made->depth, 3.0f);
    // One face remains because the old rectangle was undone before the redraw.
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
    EXPECT_FALSE(rect(r).redraw_last(r.context, 0, 3));
    EXPECT_FALSE(rect(r).redraw_last(r.context, std::numeric_limits<float>::infinity(), 3));
}

// A size typed after a from-centre first point hangs the rectangle from that point; a later
// retype must rebuild it there too, not centre it on what was a corner.
TEST(RectangleTool, ARebuildOfACornerAnchoredRectangleStaysAnchored) {
    // There are two ways to get a corner-anchored rectangle after a Ctrl click: a size armed
    // before the click, or one typed after it. Both have to clear the from-centre memory.
    for (const bool typed : {false, true}) {
        ToolReplay r(std::make_unique<RectangleTool>());
        if (!typed) rect(r).arm_size(2, 1);
        r.play({exact_click({5, 5, 0}, false, true)});
        if (typed) {
            ASSERT_TRUE(rect(r).apply_typed_size(r.context, 2, 1));
        }
        const CreateRectangleCommand* made = last_rectangle(r);
        ASSERT_NE(made, nullptr) << typed;
        EXPECT_EQ(made->corner, (Vec3{5, 5, 0}));
        // The redraw depends on this flag. Were it still set, the 4 x 3 rebuild would be centred
        // on (5, 5) and start at (3, 3.5) instead of staying at (5, 5).
        EXPECT_FALSE(rect(r).last_from_centre);
        r.history.undo();
        ASSERT_TRUE(rect(r).redraw_last(r.context, 4, 3));
        made = last_rectangle(r);
        EXPECT_EQ(made->corner, (Vec3{5, 5, 0})) << typed;
        EXPECT_EQ(made->width, 4.0f);
    }
}

TEST(RectangleTool, TypedSizesAreRefusedWithoutAFirstPointOrWhenBad) {
    ToolReplay r(std::make_unique<RectangleTool>());
    // Nothing has been clicked yet, so there is no point to hang the size from.
    EXPECT_FALSE(rect(r).apply_typed_size(r.context, 2, 1));
    r.play({exact_click({0, 0, 0})});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A side of 0.00005 is refused as too small, just like zero, NaN and infinity. None of these
    // attempts drops the first point or adds to the history.
    for (const auto& [w, d] : {std::pair{5e-5f, 1.0f}, std::pair{1.0f, 0.0f}, std::pair{nan, 1.0f},
                               std::pair{1.0f, -inf}}) {
        EXPECT_FALSE(rect(r).apply_typed_size(r.context, w, d)) << w << " " << d;
    }
    EXPECT_TRUE(r.tool->is_busy());
    EXPECT_EQ(r.history.size(), 0u);
    // A negative size goes to the other side of the first point.
    ASSERT_TRUE(rect(r).apply_typed_size(r.context, -2, 1));
    EXPECT_EQ(last_rectangle(r)->corner, (Vec3{-2, 0, 0}));
    float w = 0, d = 0;
    // The typed size completed the rectangle, so there is no first point left to measure from.
    EXPECT_FALSE(rect(r).current_size({1, 1, 0}, w, d));
}

// For the wall facing -Y the plane has u = +X and v = +Z, and u x v is the wall's normal. Corners
// taken counter-clockwise in u and v therefore give a face that looks outwards. Dragging backwards
// makes both directions negative, and the winding must come out the same.
TEST(RectangleTool, OnAWallTheCornersRunCounterClockwiseAboutItsNormal) {
    for (const bool backwards : {false, true}) {
        ToolReplay r(std::make_unique<RectangleTool>());
        const auto faces = test::add_box(r.mesh(), {0, 0, 0}, {4, 4, 3});
        const std::int32_t front = std::int32_t(faces[2]);  // at y = 0, facing -Y
        ASSERT_LT(r.mesh().faces()[std::uint32_t(front)].normal.y, -0.99f);
        const Vec3 a{1, 0, 0.5f}, b{3, 0, 2.5f};
        // The last argument names the face under the pointer, from which the tool takes its
        // drawing plane.
        r.play({exact_click(backwards ? b : a, false, false, false, front)});
        EXPECT_EQ(rect(r).plane.u, (Vec3{1, 0, 0}));
        EXPECT_EQ(rect(r).plane.v, (Vec3{0, 0, 1}));
        float w = 0, d = 0;
        // The size is reported without sign: 3 - 1 = 2 wide and 2.5 - 0.5 = 2 high, whichever
        // corner was clicked first.
        ASSERT_TRUE(rect(r).current_size(backwards ? a : b, w, d));
        EXPECT_FLOAT_EQ(w, 2.0f);
        EXPECT_FLOAT_EQ(d, 2.0f);
        r.play({exact_click(backwards ? a : b, false, false, false, front)});
        ASSERT_GE(rect(r).last_face, 0) << backwards;
        EXPECT_LT(r.mesh().faces()[std::uint32_t(rect(r).last_face)].normal.y, -0.99f);
        EXPECT_EQ(test::undo_label(r.history), "Rectangle");
    }
    const DrawingPlane wall{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, true, false};
    // With a depth of -1 the list starts at the lower corner (0, 0, -1) and the given point
    // becomes the last one. Starting from the given point and going down would turn the face over.
    const auto q = rectangle_corners(wall, {0, 0, 0}, 2, -1);
    EXPECT_EQ(q[0], (Vec3{0, 0, -1}));
    EXPECT_EQ(q[3], (Vec3{0, 0, 0}));
}

TEST(RectangleTool, PromptsStayValidUtf8WhenCut) {
    RectangleTool tool;
    // Sizes this large print as long numbers and press the prompt against its limit of 127 bytes.
    // Unchanged text after the repair shows that no character was split.
    tool.arm_size(1e30f, 1e30f);
    const std::string text = tool.prompt();
    EXPECT_LE(text.size(), 127u);
    EXPECT_EQ(repair_utf8(text), text);
    struct Case {
        const char* text;
        std::size_t max;
        const char* cut;
    };
    // The limit is in bytes. The long dash takes three, so its text is 5 bytes long: a limit of 4
    // would leave part of the dash and falls back to "ab", while 5 keeps everything. The middle
    // dot takes two bytes and is dropped whole in the same way.
    const Case cases[] = {
        {"ab\xe2\x80\x94", 4, "ab"}, {"ab\xe2\x80\x94", 5, "ab\xe2\x80\x94"},
        {"a\xc2\xb7", 2, "a"},         {"abc", 2, "ab"},
        {"\xe2\x89\xa5", 0, ""},       {"abc", 10, "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_prompt(c.text, c.max), c.cut) << c.max;
}

// ---------------------------------------------------------------- rotated rectangle

std::array<Vec3, 4> last_quad(const ToolReplay& r) {
    // At least one command must be in force before this is called, since the position is index -
    // 1.
    const auto* quad =
        dynamic_cast<const CreateQuadCommand*>(r.history.command_at(r.history.index() - 1));
    EXPECT_NE(quad, nullptr);
    // The expectation above records the failure but does not stop the test, so zero corners are
    // returned instead of reading through a null pointer.
    if (quad == nullptr) return {};
    return {quad->corners[0], quad->corners[1], quad->corners[2], quad->corners[3]};
}

// The cast is unchecked, so the replay must hold a RotatedRectangleTool.
RotatedRectangleTool& rot(ToolReplay& r) {
    return static_cast<RotatedRectangleTool&>(*r.tool);
}

TEST(RotatedRectangleTool, TheThirdClickSetsTheWidthOnEitherSide) {
    struct Case {
        Vec3 third;
        float side;
    };
    for (const Case& c : {Case{{1, 3, 0}, 3}, Case{{1, -3, 0}, -3}}) {
        ToolReplay r(std::make_unique<RotatedRectangleTool>());
        EXPECT_EQ(r.tool->prompt(),
                  "Click one end of the first edge \xe2\x80\x94 the rectangle need not follow the axes");
        r.play({exact_click({0, 0, 0})});
        EXPECT_EQ(r.status, "Click the other end of the first edge");
        r.play({exact_click({4, 0, 0})});
        EXPECT_EQ(r.status, "Click to set the width \xe2\x80\x94 or type one and press Enter "
                            "\xc2\xb7 a negative width goes the other way");
        // The width is the signed distance from the first edge's line, and the position along the
        // edge does not count. The click at x = 1 therefore still gives corners at x = 4 and x =
        // 0, and its y of 3 or -3 picks the side.
        EXPECT_FLOAT_EQ(rot(r).signed_width(c.third), c.side);
        r.play({exact_click(c.third)});
        const auto q = last_quad(r);
        expect_rect_near(q[0], {0, 0, 0});
        expect_rect_near(q[1], {4, 0, 0});
        expect_rect_near(q[2], {4, c.side, 0});
        expect_rect_near(q[3], {0, c.side, 0});
        EXPECT_FALSE(r.tool->is_busy());
        EXPECT_EQ(rot(r).last_face, dynamic_cast<const CreateQuadCommand*>(
                                        r.history.command_at(0))->face);
    }
}

TEST(RotatedRectangleTool, TypedWidthsAndTiltsStandTheRectangleUp) {
    struct Case {
        float width;
        bool with_angle;
        float angle;
        Vec3 side;
    };
    // The angle tilts the rectangle about its first edge: 0 leaves it flat towards +Y and 90
    // stands it along +Z. At 90 degrees a width of -2 still goes up, while without an angle the
    // minus sign sends it to the -Y side.
    const Case cases[] = {
        {2, true, 90, {0, 0, 2}},
        {-2, true, 90, {0, 0, 2}},
        {-2, false, 0, {0, -2, 0}},
        {2, true, 0, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        ToolReplay r(std::make_unique<RotatedRectangleTool>());
        r.play({exact_click({0, 0, 0}), exact_click({4, 0, 0})});
        const bool made = c.with_angle ? rot(r).apply_typed_width_angle(r.context, c.width, c.angle)
                                       : rot(r).apply_typed_width(r.context, c.width);
        ASSERT_TRUE(made) << c.width << " " << c.angle;
        const auto q = last_quad(r);
        // The last two corners are the ends of the first edge moved by the same side vector, so
        // the shape stays a rectangle at each tilt.
        expect_rect_near(q[2], Vec3{4, 0, 0} + c.side);
        expect_rect_near(q[3], c.side);
    }
}

TEST(RotatedRectangleTool, DegenerateClicksAndBadTypedValuesAreRefused) {
    ToolReplay r(std::make_unique<RotatedRectangleTool>());
    // No edge exists yet, so a typed width has nothing to be measured from.
    EXPECT_FALSE(rot(r).apply_typed_width(r.context, 2));
    r.play({exact_click({1, 1, 0})});
    ToolPreview p = r.tool->preview(r.context, {1, 1, 0});
    EXPECT_EQ(p.message, "Rotated rectangle: the first edge needs two different points");
    r.play({exact_click({1, 1, 0})});  // the same point: ignored
    EXPECT_FALSE(rot(r).has_edge);
    r.play({exact_click({3, 1, 0})});
    // The point (2, 1) lies on the edge's own line y = 1, between its ends, so the width is zero
    // although the point differs from both clicks.
    p = r.tool->preview(r.context, {2, 1, 0});
    EXPECT_EQ(p.message, "Rotated rectangle: zero width \xe2\x80\x94 move off the first edge");
    // An offset of 0.00001 is handled like zero. The tool stays busy and keeps the edge, so
    // another width can follow.
    r.play({exact_click({2, 1.00001f, 0})});  // too close to the edge's line
    EXPECT_TRUE(r.tool->is_busy());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(rot(r).apply_typed_width(r.context, 5e-5f));
    EXPECT_FALSE(rot(r).apply_typed_width(r.context, nan));
    EXPECT_FALSE(rot(r).apply_typed_width_angle(r.context, 2, nan));
    EXPECT_FALSE(rot(r).apply_typed_width_angle(r.context, 2, std::numeric_limits<float>::infinity()));
    // None of the refused clicks and values reached the history. The edge from (1, 1) to (3, 1) is
    // still held, which is why the preview one unit above it succeeds.
    EXPECT_EQ(r.history.size(), 0u);
    p = r.tool->preview(r.context, {2, 2, 0});
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.segments.size(), 4u);
    // Without a history the quad goes straight into the mesh.
    r.context.history = nullptr;
    ASSERT_TRUE(rot(r).apply_typed_width(r.context, 1));
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);
}

}  // namespace
}  // namespace zelkor
