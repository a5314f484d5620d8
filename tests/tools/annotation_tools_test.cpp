// The Axes, Text and Dimension Run tools: the axes frame and its refusals, notes with and
// without a leader or pinned to the screen, and dimension runs through walls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "support/tool_clicks.h"
#include "support/tool_replay.h"
#include "tools/annotation_tools.h"

namespace zelkor {
namespace {

using test::exact_press;
using test::ToolReplay;

// Recorded clicks go to one tool at a time inside a ToolReplay, and the tests then read back the
// tool's fields, the status line, the mesh and the undo history. Clicks build up state in the
// tool, so their order matters: a preview or a commit answers for the points placed so far. The
// axes frame is also tested on its own, as a function of three points. The text and dimension
// tests run again with a null history in the context, where the edit must still reach the mesh.
TEST(AxesFrame, BuildsAnOrthonormalFrameAndRefusesDegenerateInput) {
    AxesFrame frame;
    ASSERT_TRUE(axes_frame_from_points({1, 1, 0}, {3, 1, 0}, {5, 4, 0}, frame));
    // Red runs from (1, 1, 0) to (3, 1, 0), so it is +x. The third point lies (4, 3, 0) from the
    // origin point; taking away its part along red leaves (0, 3, 0), so green is +y although the
    // click was not square to red. The last column holds the origin point.
    EXPECT_FLOAT_EQ(frame[0][0], 1.0f);
    EXPECT_FLOAT_EQ(frame[1][1], 1.0f);
    EXPECT_FLOAT_EQ(frame[2][2], 1.0f);
    EXPECT_FLOAT_EQ(frame[3][0], 1.0f);
    EXPECT_FLOAT_EQ(frame[3][3], 1.0f);
    // The two refusals differ: here the red point is 5e-7 from the origin, too close to give a
    // direction, and in the next call the third point lies on the red line, so nothing is left to
    // square up.
    EXPECT_FALSE(axes_frame_from_points({0, 0, 0}, {0, 0, 5e-7f}, {0, 1, 0}, frame));
    EXPECT_FALSE(axes_frame_from_points({0, 0, 0}, {1, 0, 0}, {7, 0, 0}, frame));
}

TEST(AxesTool, ThreeClicksSetTheAxesAndAGreenPointOnTheRedAxisWaits) {
    ToolReplay replay(std::make_unique<AxesTool>());
    AxesTool& tool = static_cast<AxesTool&>(*replay.tool);
    EXPECT_EQ(tool.prompt(), "Pick a point for the origin of the axes");
    replay.handle(exact_press({0, 0, 0}));
    EXPECT_EQ(replay.status, "Click to set the red axis");
    replay.handle(exact_press({0, 0, 0}));  // on the origin: ignored
    EXPECT_FALSE(tool.has_red);
    // A distance of 0.0005 is enough for the red click, while a click exactly on the origin was
    // not.
    replay.handle(exact_press({0.0005f, 0, 0}));
    EXPECT_EQ(replay.status, "Click to set the green axis");
    const ToolPreview near = tool.preview(replay.context, {0, 2, 0});
    ASSERT_GE(near.segments.size(), 3u);
    // The first segment is twice the 0.0005 between the two clicks, so the preview does not simply
    // join them.
    EXPECT_NEAR(length(near.segments[0][1] - near.segments[0][0]), 0.001f, 1e-6f);
    const ToolPreview refused = tool.preview(replay.context, {4, 0, 0});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Axes: that direction is parallel to the red axis \xe2\x80\x94 no frame from those two");
    // The same point is now clicked instead of previewed. The refusal must keep the origin and the
    // red point, because the next click completes the axes from them.
    replay.handle(exact_press({4, 0, 0}));
    EXPECT_TRUE(tool.is_busy());
    EXPECT_FALSE(tool.axes_done);
    replay.handle(exact_press({0, -3, 0}));
    EXPECT_FALSE(tool.is_busy());
    EXPECT_TRUE(tool.axes_done);
    // Green is (0, -3, 0) made unit length, and the third axis is red cross green: (1, 0, 0) x (0,
    // -1, 0) = (0, 0, -1). The frame stays right-handed by turning blue downwards.
    EXPECT_FLOAT_EQ(tool.axes[1][1], -1.0f);
    EXPECT_FLOAT_EQ(tool.axes[2][2], -1.0f);
    EXPECT_FALSE(replay.inference.anchor.has_value());
}

TEST(TextTool, NotesWithAndWithoutLeaderAndOnTheScreen) {
    struct Case {
        const char* what;
        bool label_click;
        bool screen;
        bool history;
    };
    const Case cases[] = {{"typed straight away", false, false, true},
                          {"with a leader", true, false, true},
                          {"without history", true, false, false},
                          {"on the screen", false, true, true}};
    for (const Case& c : cases) {
        ToolReplay replay(std::make_unique<TextTool>());
        TextTool& tool = static_cast<TextTool&>(*replay.tool);
        // The history has to go before the first click, so that the whole note is made without
        // one.
        if (!c.history) replay.context.history = nullptr;
        EXPECT_FALSE(tool.commit_text(replay.context, "x")) << "no anchor";
        replay.handle(exact_press({1, 2, 0}));
        EXPECT_EQ(replay.status, "Click where the label sits \xc2\xb7 or type straight away for no leader");
        // No click sets a screen position here, so the test writes the tool's fields directly. The
        // note's position still falls back to the anchor, which the check on position below
        // expects.
        if (c.screen) {
            tool.screen_text = true;
            tool.has_label_point = true;
            tool.screen_x = 0.25f;
            tool.screen_y = 0.75f;
        }
        if (c.label_click) {
            replay.handle(exact_press({3, 4, 0}));
            EXPECT_EQ(replay.status, "Type the text, then Enter \xc2\xb7 Esc cancels");
            replay.handle(exact_press({9, 9, 0}));  // waits for the text
        }
        // An empty text is refused but must not drop the anchor, since the next commit uses it.
        EXPECT_FALSE(tool.commit_text(replay.context, "")) << c.what;
        // Multi-byte UTF-8, printf specifiers and a brace placeholder have to come through
        // unchanged; passing the text through a formatter would alter it.
        const std::string text = "Caf\xc3\xa9 \xe2\x80\x94 %s %d {0}";
        ASSERT_TRUE(tool.commit_text(replay.context, text)) << c.what;
        EXPECT_FALSE(tool.is_busy());
        ASSERT_EQ(replay.mesh().notes().size(), 1u);
        const TextNote& note = replay.mesh().notes()[0];
        EXPECT_EQ(note.text, text);
        EXPECT_EQ(note.anchor, (Vec3{1, 2, 0}));
        EXPECT_EQ(note.position, (c.label_click ? Vec3{3, 4, 0} : Vec3{1, 2, 0})) << c.what;
        EXPECT_EQ(note.screen_text != 0, c.screen);
        if (c.screen) {
            EXPECT_FLOAT_EQ(note.screen_x, 0.25f);
            EXPECT_FLOAT_EQ(note.screen_y, 0.75f);
        }
        EXPECT_EQ(replay.history.size(), c.history ? 1u : 0u);
    }
}

TEST(DimRayTool, ARunThroughTwoRoomsDimensionsEveryGapInOneStep) {
    for (const bool history : {true, false}) {
        ToolReplay replay(std::make_unique<DimRayTool>());
        if (!history) replay.context.history = nullptr;
        // The boxes span x from 0 to 1 and from 1.2 to 2.2, and the run at y = z = 0.5 passes
        // through the middle of both.
        test::add_box(replay.mesh(), {0, 0, 0}, {1, 1, 1});
        test::add_box(replay.mesh(), {1.2f, 0, 0}, {2.2f, 1, 1});
        EXPECT_EQ(replay.tool->prompt(), "Click where the dimension run starts");
        replay.handle(exact_press({-1, 0.5f, 0.5f}));
        EXPECT_EQ(replay.status,
                  "Click where the drag ends \xe2\x80\x94 every wall in between gets a dimension, in one undo step");
        // Between the two clicks the run's line follows the cursor from the start.
        const ToolPreview rubber = replay.tool->preview(replay.context, {2, 0.5f, 0.5f});
        ASSERT_EQ(rubber.segments.size(), 1u);
        EXPECT_EQ(rubber.segments[0][0], (Vec3{-1, 0.5f, 0.5f}));
        EXPECT_EQ(rubber.segments[0][1], (Vec3{2, 0.5f, 0.5f}));
        replay.handle(exact_press({3, 0.5f, 0.5f}));
        EXPECT_FALSE(replay.tool->is_busy());
        EXPECT_TRUE(replay.tool->preview(replay.context, {2, 0.5f, 0.5f}).segments.empty());
        // The run meets walls at x = 0, 1, 1.2 and 2.2, which gives gaps of 1, 0.2 and 1 and an
        // overall of 2.2. The free stretches before the first wall and after the last get no
        // dimension.
        EXPECT_EQ(replay.mesh().dimension_count(), 4u) << "three gaps and the overall";
        if (history) {
            ASSERT_EQ(replay.history.size(), 1u);
            EXPECT_EQ(replay.history.command_at(0)->label(), "Chain Dimensions");
            replay.history.undo();
            EXPECT_EQ(replay.mesh().dimension_count(), 0u);
        }
        // A second click on the first makes nothing.
        const std::uint64_t before = replay.mesh().dimension_count();
        // The count to keep is 0 after the undo in the first pass and 4 in the pass without
        // history.
        replay.handle(exact_press({5, 5, 5}));
        replay.handle(exact_press({5, 5, 5}));
        EXPECT_EQ(replay.mesh().dimension_count(), before);
    }
}

}  // namespace
}  // namespace zelkor
