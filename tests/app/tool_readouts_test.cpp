// What the measurement box and the status line read while each tool of the palette works:
// the tool's first clicks (or the press of a press-drag), then a move, then the box's label,
// whether it holds a live value, and the status: the tool's own prompt for its next step, or
// the live drag text of Push/Pull and Offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/actions/tool_measures.h"
#include "app/actions/tool_switching.h"
#include "app/chrome/toolbar_buttons.h"
#include "app/document/wide_texts.h"
#include "app/input/typed_value.h"
#include "support/box_mesh.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/move_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

struct Readout {
    ToolKind tool;
    std::vector<Vec3> clicks;  // on the ground or the box's top, in order
    bool press_only;           // the first click is a press held for a drag
    Vec3 to;                   // where the cursor goes last
    const char* label;
    bool live_value;
    const char* status_prefix;  // null: the tool's own prompt
};

class ToolReadouts : public testing::WindowInput {
  protected:
    ToolReadouts() {
        state_.main_window = window_;
        state_.view_camera.eye = {1, -9, 7};
        state_.view_camera.target = {1, 0.5f, 0};
        state_.view_camera.up = {0, 0, 1};
        test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 1});
        state_.root_mesh->link_shared_edges();
        rebuild_inference_with_index(state_.inference, *state_.root_mesh);
    }
};

TEST_F(ToolReadouts, EveryPaletteToolShowsItsRowAndStatusWhileItWorks) {
    const Vec3 a{-3.0f, -1.0f, 0.0f}, b{-2.0f, -1.3f, 0.0f}, c{-1.7f, -2.4f, 0.0f};
    const Vec3 top{1.0f, 1.5f, 1.0f}, top_near{1.2f, 1.2f, 1.0f};
    const char* push = "Push/Pull \xe2\x80\x94 ";
    const char* offset = "Offset \xe2\x80\x94 ";
    const Readout cases[] = {
        {kToolLine, {a}, false, c, "Length", true, nullptr},
        {kToolRectangle, {a}, false, c, "Dimensions", true, nullptr},
        {kToolPushPull, {top}, true, top_near, "Distance", true, push},
        {kToolMove, {top}, false, top_near, "Distance", true, nullptr},
        {kToolRotate, {a, b}, false, c, "Angle", true, nullptr},
        {kToolOffset, {top}, true, top_near, "Distance", true, offset},
        {kToolTape, {a}, false, c, "Length", true, nullptr},
        {kToolMeasure, {a}, false, c, "Length", true, nullptr},
        {kToolArray, {}, false, c, "Count", true, nullptr},
        {kToolCircle, {a}, false, c, "Radius", true, nullptr},
        {kToolPolygon, {a}, false, c, "Radius", true, nullptr},
        {kToolOpening, {}, false, c, "Width", true, nullptr},
        {kToolPie, {a}, false, c, "Radius", true, nullptr},
        {kToolCenterArc, {a}, false, c, "Radius", true, nullptr},
        {kToolTwoPointArc, {a}, false, c, "Length", true, nullptr},
        {kToolProtractor, {a, b}, false, c, "Angle", true, nullptr},
        {kToolScale, {}, false, c, "Scale", false, "Scale \xe2\x80\x94 click the entity to scale"},
        {kToolWall, {}, false, c, "Thickness; Height", true, nullptr},
        {kToolWall, {a}, false, c, "Length", true, nullptr},
        {kToolRotatedRectangle, {a}, false, c, "Length", true, nullptr},
        {kToolThreePointArc, {a}, false, c, "Length", true, nullptr},
        {kToolSectionPlane, {}, false, c, "Distance", false, nullptr},
        {kToolErase, {}, false, c, "", false, nullptr},
        {kToolPaint, {}, false, c, "", false, nullptr},
        {kToolFollowMe, {}, false, c, "", false, nullptr},
        {kToolSelect, {}, false, c, "", false, nullptr},
        {kToolMirror, {}, false, c, "", false, nullptr},
        {kToolSplitEdge, {}, false, c, "", false, nullptr},
        {kToolKnife, {a}, false, c, "", false, nullptr},
        {kToolSlice, {}, false, c, "", false, nullptr},
        {kToolPlaceComponent, {}, false, c, "", false, ""},  // its status names what it places
    };
    // Every tool of the palette has its row here.
    for (const ToolKind kind : tool_palette_order())
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Readout& r) { return r.tool == kind; }))
            << tool_display_name(kind);
    for (const Readout& r : cases) {
        SCOPED_TRACE(tool_display_name(r.tool) + std::string(" after ") + std::to_string(r.clicks.size()) + " clicks");
        activate_tool(r.tool);
        ASSERT_NE(state_.active_tool, nullptr);
        for (std::size_t i = 0; i < r.clicks.size(); ++i) {
            const auto p = pixel_of(r.clicks[i]);
            move(p[0], p[1]);
            press(p[0], p[1]);
            if (!(r.press_only && i == 0)) release(p[0], p[1]);
        }
        const auto to = pixel_of(r.to);
        move(to[0], to[1], r.press_only ? MK_LBUTTON : 0);
        move(to[0] + 1, to[1] + 1, r.press_only ? MK_LBUTTON : 0);
        const MeasurementBoxContent box = measurement_box_text();
        EXPECT_EQ(box.label, r.label);
        EXPECT_EQ(!box.value.empty(), r.live_value) << box.value;
        EXPECT_FALSE(box.typing);
        const std::string prompt = state_.active_tool->prompt();
        if (r.status_prefix) {
            EXPECT_EQ(state_.status_text.rfind(r.status_prefix, 0), 0u) << state_.status_text;
        } else if (!prompt.empty()) {
            EXPECT_EQ(state_.status_text.rfind(prompt, 0), 0u) << state_.status_text << " | " << prompt;
        }
        if (r.press_only) release(to[0] + 1, to[1] + 1);
        key(VK_ESCAPE);
        key(VK_ESCAPE);
    }
}

TEST_F(ToolReadouts, TheLineAndMoveReadingsMeasureToTheShownPoint) {
    activate_tool(kToolLine);
    const auto start = pixel_of({-3.0f, -1.0f, 0.0f});
    move(start[0], start[1]);
    press(start[0], start[1]);
    release(start[0], start[1]);
    // Past the box's front top corner: the marker shows the corner, and the reading is the
    // distance to it, not to the ground behind.
    const auto corner = pixel_of({2.0f, 0.0f, 1.0f});
    move(corner[0] + 3, corner[1] - 4);
    ASSERT_EQ(state_.hover_snap.kind, 1);
    const auto& line = static_cast<const LineTool&>(*state_.active_tool);
    EXPECT_EQ(measurement_box_text().value, wide_length_text(distance(line.start, state_.hover_snap.position)));
}

}  // namespace
}  // namespace zelkor
