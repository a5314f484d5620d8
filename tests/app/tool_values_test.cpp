// The Push/Pull drag distance (edge-on normals, the snap through a wall, pulls never snap),
// the typed soften angle, the pending-text test and the element selection.
#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tool_switching.h"
#include "app/actions/tool_values.h"
#include "app/input/typed_value.h"
#include "app/view/view_frame.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// Drives the Push/Pull drag distance, the typed soften angle, the pending-text test and the
// element selection without a real drag or keystroke. The tests write the shared state directly
// (the mesh, the typing buffers and the selection in state_, and the record behind
// push_pull_drag()), then call the free functions that read it. The drag record is reached through
// a free function and not held in the fixture, so the destructor resets it and no test starts with
// the previous one's drag.
class ToolValues : public WindowInput {
  protected:
    ~ToolValues() override { push_pull_drag() = PushPullDrag{}; }
};

TEST_F(ToolValues, APushThroughAWallSnapsToItsFarSide) {
    const auto faces = test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 0.2f});  // a 0.2 m slab
    const std::uint32_t top = faces[1];
    const Vec3 c = state_.root_mesh->face_center(top);
    const ViewFrame frame;
    int cx = 0, cy = 0, nx = 0, ny = 0;
    ASSERT_TRUE(frame.project(c, cx, cy));
    // Projecting the centre and a point one metre along the normal gives the screen vector of one
    // metre, which turns metres into cursor offsets below.
    ASSERT_TRUE(frame.project(c + Vec3{0, 0, 1}, nx, ny));
    const float dx = static_cast<float>(nx - cx), dy = static_cast<float>(ny - cy);
    const float per_metre = std::sqrt(dx * dx + dy * dy);
    // Cursor positions are whole pixels, so the tolerances are two pixels' worth of metres; above
    // 20 pixels per metre that stays under 0.1 m.
    ASSERT_GT(per_metre, 20.0f);
    PushPullDrag& drag = push_pull_drag();
    // The drag starts at pixel (600, 400), and its depth of 0.2 matches the slab's thickness.
    drag = PushPullDrag{static_cast<std::int32_t>(top), 600, 400, 0.2f};
    const auto at = [&](float metres) {
        return push_pull_drag_distance(top, 600 + static_cast<int>(std::lround(metres * dx)),
                                       400 + static_cast<int>(std::lround(metres * dy)));
    };
    EXPECT_FLOAT_EQ(at(-0.19f), -0.2f);   // near the far side: exactly through
    // An overshoot of 0.015 m is pulled back too, so the snap works from both sides of the far
    // face.
    EXPECT_FLOAT_EQ(at(-0.215f), -0.2f);
    EXPECT_NEAR(at(-0.1f), -0.1f, 2.0f / per_metre);  // far from it: as dragged
    EXPECT_NEAR(at(0.19f), 0.19f, 2.0f / per_metre);  // pulling never snaps
    // Without a push-through depth nothing snaps.
    drag.depth = 0.0f;
    EXPECT_NEAR(at(-0.19f), -0.19f, 2.0f / per_metre);
    // Dead and unknown faces give 0.
    EXPECT_EQ(push_pull_drag_distance(1000000u, 700, 500), 0.0f);
}

TEST_F(ToolValues, AFaceLookingAtTheViewerGivesNoDistance) {
    const ViewFrame frame;
    // The face lies across the view direction, 5 m ahead of the eye, so its normal projects to
    // almost no screen length and the cursor gives no direction to measure along.
    const Vec3 p = frame.eye + 5.0f * frame.forward;
    Mesh& mesh = *state_.root_mesh;
    const auto v = [&](float a, float b) { return mesh.add_vertex(p + a * frame.right + b * frame.up); };
    const auto face = mesh.add_quad(v(-1, -1), v(-1, 1), v(1, 1), v(1, -1));
    ASSERT_TRUE(face);
    push_pull_drag() = PushPullDrag{static_cast<std::int32_t>(*face), 600, 400, 0.2f};
    for (int dx : {-200, 0, 150}) EXPECT_EQ(push_pull_drag_distance(*face, 600 + dx, 400 + dx), 0.0f) << dx;
}

TEST_F(ToolValues, TheTypedSoftenAngle) {
    state_.soften_angle_deg = 30.0f;
    std::string& text = state_.typing.buffers[static_cast<std::size_t>(TypedBuffer::Soften)];
    struct Case {
        const char* typed;
        float angle;
    };
    // Empty, non-numeric and overflowing text keep the current 30 degrees; numbers are held to 1
    // to 180, so 200 gives 180 and -7 gives 1. Text after the number is ignored.
    const Case cases[] = {{"", 30.0f},    {"200", 180.0f}, {"0", 1.0f},        {"abc", 30.0f},
                          {"45\xc2\xb0", 45.0f}, {"12.5", 12.5f}, {"-7", 1.0f}, {"1e999", 30.0f}};
    for (const Case& c : cases) {
        text = c.typed;
        EXPECT_FLOAT_EQ(typed_soften_angle(), c.angle) << c.typed;
    }
    text.clear();
}

TEST_F(ToolValues, PendingTextAndTheElementSelection) {
    activate_tool(kToolTape);
    state_.typing.buffers[static_cast<std::size_t>(TypedBuffer::Tape)] = "2.5";
    EXPECT_TRUE(typed_text_pending());
    activate_tool(kToolSelect);
    EXPECT_FALSE(typed_text_pending());
    // Select is still active here, so an open prompt's text counts as pending whatever the tool.
    open_typed_prompt(9, 0);
    state_.typing.prompt.text = "5";
    EXPECT_TRUE(typed_text_pending());
    cancel_typed_prompt();

    const auto faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    const auto& edges = state_.root_mesh->edges();
    ASSERT_GE(edges.size(), 3u);
    state_.selected_faces = {faces[2], faces[0], faces[2]};
    // Edge 2 is listed twice and erased below, and 1000000 is past the end, so only edge 0
    // survives. The faces come back sorted, with the duplicate dropped.
    state_.selected_edges = {2, 0, 2, 1000000};
    state_.root_mesh->mutable_edges().write(2).alive = 0;  // erased since it was selected
    const ElementSelection sel = current_element_selection();
    EXPECT_EQ(sel.faces, (std::vector<std::uint32_t>{faces[0], faces[2]}));
    EXPECT_EQ(sel.edges, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(sel.vertices.empty());
    EXPECT_TRUE(sel.curves.empty());
}

}  // namespace
}  // namespace zelkor
