// The Wall tool through recorded clicks: rooms closed at the first corner, flattened
// corners, curved walls and their segment counts, typed lengths and bulges, refusals,
// prompts and the band preview.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/tool_replay.h"
#include "tools/wall_tool.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

WallTool& wall(ToolReplay& r) {
    return static_cast<WallTool&>(*r.tool);
}

TEST(WallTool, ClickingTheFirstCornerAgainClosesARoomFromTheThirdCornerOn) {
    ToolReplay r(std::make_unique<WallTool>());
    EXPECT_EQ(r.tool->prompt(), "Click the wall's first corner. Tab switches to curved walls.");
    r.play({exact_click({0, 0, 1}), exact_click({4, 0, 3})});
    EXPECT_EQ(wall(r).points[0].z, 1.0f);
    EXPECT_EQ(wall(r).points[1], (Vec3{4, 0, 1}));  // flattened to the first corner's height
    EXPECT_EQ(r.status, "1 segment. Click the next corner or type a length, click the first corner "
                        "to close a room, or Enter to finish.");
    // With two corners a click near the first is an ordinary corner.
    r.play({exact_click({0.05f, 0.05f, 1})});
    EXPECT_EQ(wall(r).points.size(), 3u);
    r.play({exact_click({2, 3, 1})});
    r.play({exact_click({2.05f, 3, 1})});  // within 0.1 of the last corner: ignored
    EXPECT_EQ(wall(r).points.size(), 4u);
    // From the third corner on, a click near the first closes the room (checked before the
    // last-corner rule).
    r.play({exact_click({0.08f, 0.0f, 1})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_TRUE(wall(r).points.empty());
}

TEST(WallTool, AClosedSquareRoomBuildsOneUndoableRun) {
    ToolReplay r(std::make_unique<WallTool>());
    r.play({exact_click({0, 0, 0}), exact_click({4, 0, 0}), exact_click({4, 3, 0}),
            exact_click({0, 3, 0})});
    EXPECT_EQ(r.status, "3 segments. Click the next corner or type a length, click the first "
                        "corner to close a room, or Enter to finish.");
    // The preview shows the tentative wall and the bands around the run.
    const ToolPreview p = r.tool->preview(r.context, {0, 1, 0});
    EXPECT_GT(p.segments.size(), 4u);
    EXPECT_TRUE(p.ok);
    r.play({exact_click({0.02f, -0.03f, 0})});
    ASSERT_TRUE(wall(r).last_result.ok) << wall(r).last_result.message;
    EXPECT_TRUE(wall(r).points.empty());
    EXPECT_FALSE(r.mesh().alive_faces().empty());
    r.history.undo();
    EXPECT_TRUE(r.mesh().alive_faces().empty());
}

TEST(WallTool, WallArcPointsCountByAngleAndByLength) {
    // A quarter turn of radius 2: twelve by the angle rule, below twenty by the length rule.
    const float s = std::sqrt(2.0f);
    std::vector<Vec3> q = wall_arc_points({2, 0, 0}, {s, s, 0}, {0, 2, 0}, 15, 0.15f);
    ASSERT_EQ(q.size(), 12u);
    EXPECT_EQ(q.back(), (Vec3{0, 2, 0}));
    EXPECT_NEAR(q.front().x, 2 * std::cos(3.1415927f / 24), 1e-5f);
    // A curve 0.5 long (radius 1, half a radian): three by the length rule.
    const Vec3 a{1, 0, 0};
    const Vec3 b{std::cos(0.25f), std::sin(0.25f), 0};
    const Vec3 c{std::cos(0.5f), std::sin(0.5f), 0};
    EXPECT_EQ(wall_arc_points(a, b, c, 15, 0.15f).size(), 3u);
    // Drawn the other way round, the points still start next to a.
    q = wall_arc_points({0, 2, 0}, {s, s, 0}, {2, 0, 0}, 15, 0.15f);
    ASSERT_EQ(q.size(), 12u);
    EXPECT_EQ(q.back(), (Vec3{2, 0, 0}));
    EXPECT_GT(q.front().y, 1.9f);
    // No arc through collinear points: the far end alone.
    q = wall_arc_points({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 15, 0.15f);
    EXPECT_EQ(q, (std::vector<Vec3>{{2, 0, 0}}));
    // b and c are taken at a's height.
    q = wall_arc_points({2, 0, 1}, {s, s, 5}, {0, 2, 7}, 15, 0.15f);
    EXPECT_EQ(q.back(), (Vec3{0, 2, 1}));
}

TEST(WallTool, ACurvedWallEndingOnTheFirstCornerClosesTheRoom) {
    ToolReplay r(std::make_unique<WallTool>());
    wall(r).curved = true;
    EXPECT_EQ(r.tool->prompt(),
              "Arc walls: click the wall's first corner. Tab switches to straight walls.");
    r.play({exact_click({0, 0, 0})});
    EXPECT_EQ(r.status, "Click the curved wall's far end, or type its chord. Tab: straight.");
    r.play({exact_click({4, 0, 0})});
    EXPECT_TRUE(wall(r).arc_pending);
    EXPECT_EQ(r.status,
              "Click a point the curved wall passes through, or type the bulge. Esc cancels.");
    r.play({exact_click({2, -0.5f, 0})});
    const std::size_t after_first = wall(r).points.size();
    EXPECT_GT(after_first, 2u);
    EXPECT_EQ(wall(r).points.back(), (Vec3{4, 0, 0}));
    r.play({exact_click({0.06f, 0.05f, 0})});  // snaps onto the first corner
    EXPECT_EQ(wall(r).arc_end, (Vec3{0, 0, 0}));
    ASSERT_TRUE(wall(r).apply_typed_length(r.context, 2.0f, {2, 5, 0}));  // bulge towards +Y
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_TRUE(wall(r).last_result.ok) << wall(r).last_result.message;
}

TEST(WallTool, TypedLengthsAndRefusals) {
    ToolReplay r(std::make_unique<WallTool>());
    EXPECT_FALSE(wall(r).apply_typed_length(r.context, 3, {1, 1, 0}));  // no corner yet
    r.play({exact_click({0, 0, 0})});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(wall(r).apply_typed_length(r.context, 0, {1, 1, 0}));
    EXPECT_FALSE(wall(r).apply_typed_length(r.context, nan, {1, 1, 0}));
    EXPECT_FALSE(wall(r).apply_typed_length(r.context, 3, {0, 0, 0}));  // no direction
    ASSERT_TRUE(wall(r).apply_typed_length(r.context, 3, {1, 1, 5}));
    EXPECT_NEAR(wall(r).points[1].x, 3 / std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(wall(r).points[1].z, 0.0f);
    EXPECT_FALSE(wall(r).apply_typed_length(r.context, 0.05f, {1, 1, 0}));  // under 10 cm

    // Enter with the run: an open run of one segment.
    ASSERT_TRUE(wall(r).build_run(r.context, false)) << wall(r).last_result.message;
    // Too few corners drop the run; no mesh keeps it.
    r.play({exact_click({9, 9, 0})});
    EXPECT_FALSE(wall(r).build_run(r.context, false));
    EXPECT_STREQ(wall(r).last_result.message, "a wall run needs at least two points");
    EXPECT_TRUE(wall(r).points.empty());
    r.play({exact_click({9, 9, 0}), exact_click({12, 9, 0})});
    r.context.mesh = nullptr;
    EXPECT_FALSE(wall(r).build_run(r.context, false));
    EXPECT_STREQ(wall(r).last_result.message, "no mesh");
    EXPECT_EQ(wall(r).points.size(), 2u);
    r.context.mesh = &r.document.model_mesh();
    // A builder refusal arrives in the result and still drops the run.
    wall(r).height = 0.0f;
    EXPECT_FALSE(wall(r).build_run(r.context, false));
    EXPECT_STRNE(wall(r).last_result.message, "");
    EXPECT_TRUE(wall(r).points.empty());
}

TEST(WallTool, AStyleSetsTheThicknessAndBuildsItsLayers) {
    WallStyle style;
    style.id = "two";
    style.layers = {{"a", "a", 0.1f, ""}, {"b", "b", 0.2f, ""}};
    ToolReplay r(std::make_unique<WallTool>());
    wall(r).set_style(style, nullptr);
    EXPECT_TRUE(wall(r).has_style);
    EXPECT_FLOAT_EQ(wall(r).thickness, 0.3f);
    r.play({exact_click({0, 0, 0}), exact_click({4, 0, 0})});
    ASSERT_TRUE(wall(r).build_run(r.context, false)) << wall(r).last_result.message;
    EXPECT_EQ(test::undo_label(r.history), "Build Wall");
}

}  // namespace
}  // namespace zelkor
