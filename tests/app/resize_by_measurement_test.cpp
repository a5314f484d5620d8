// The Tape tool's resize by measurement: after a measured distance, a typed length scales the
// edited model (or the open group) about the origin by their ratio, once the question is
// answered Yes, as one undo step; No, a non-positive length or no measurement change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/actions/tool_switching.h"
#include "app/document/open_container.h"
#include "app/input/typed_value_internal.h"
#include "support/box_mesh.h"
#include "tools/tape_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// Each test starts from pieces whose scaling can be told apart: a unit box in the root mesh, the
// group Crate at (2, 0, 0) with a unit box of its own, and the empty group Inner at (0, 4, 0)
// inside it. max_x shows whether vertices were scaled, origin whether a transform was.
class ResizeByMeasurement : public testing::WindowInput {
  protected:
    ResizeByMeasurement() {
        state_.main_window = window_;
        test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
        Document& d = state_.document;
        crate_ = d.create_group(d.root(), "Crate");
        test::add_box(crate_->mesh, {0, 0, 0}, {1, 1, 1});
        crate_->transform = Mat4::translation({2, 0, 0});
        inner_ = d.create_group(crate_, "Inner");
        inner_->transform = Mat4::translation({0, 4, 0});
        activate_tool(kToolTape);
    }
    // Needs the Tape tool to be active: the cast gives null for a tool of another type.
    TapeTool& tape() { return *dynamic_cast<TapeTool*>(state_.active_tool.get()); }
    // The largest x of the alive vertices of MESH.
    static float max_x(const Mesh& mesh) {
        float x = -1e30f;
        for (const Vertex& v : mesh.vertices())
            if (v.alive) x = std::max(x, v.position().x);
        return x;
    }
    static Vec3 origin(const SceneNode* n) { return n->transform.transform_point({0, 0, 0}); }
    SceneNode* crate_ = nullptr;
    SceneNode* inner_ = nullptr;
};

TEST_F(ResizeByMeasurement, AMeasuredTwoMetresTypedAsThreeScalesTheModelByOneAndAHalf) {
    ASSERT_NE(dynamic_cast<TapeTool*>(state_.active_tool.get()), nullptr);
    tape().measured = true;
    tape().distance = 2.0f;
    // The answer is queued first because the question is asked, and answered, inside the call
    // below. The ratio is 3 / 2 = 1.5.
    backend_.script_message_box(IDYES);
    EXPECT_TRUE(do_resize_by_measurement(tape(), 3.0f));
    const std::vector<std::string> boxes = backend_.message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Zelkor|Resize the model?\n\nThe distance you measured, ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("everything is scaled by 1.5000 about the origin."), std::string::npos) << boxes[0];
    EXPECT_FLOAT_EQ(max_x(*state_.root_mesh), 1.5f);
    // The group at (2, 0, 0) ends at (3, 0, 0); its own child follows through it.
    EXPECT_NEAR(origin(crate_).x, 3.0f, 1e-5f);
    // Inner's transform and the crate's mesh are in the crate's own space and must stay as they
    // were. Scaling them on top of the crate's transform would apply the factor twice, 1.5 x 1.5 =
    // 2.25.
    EXPECT_NEAR(origin(inner_).y, 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(max_x(crate_->mesh), 1.0f);
    // The literal is split after the UTF-8 multiplication sign because a hex escape takes in every
    // hex digit that follows: unsplit, \x97 would run on into the 1.
    EXPECT_EQ(state_.status_text.rfind("Resized the model \xc3\x97" "1.5000: ", 0), 0u) << state_.status_text;
    // The measurement is used up, so another typed length cannot scale by the old distance.
    EXPECT_FALSE(tape().measured);
    // One undo takes back the mesh and the group together.
    command(1006);  // Edit > Undo
    EXPECT_FLOAT_EQ(max_x(*state_.root_mesh), 1.0f);
    EXPECT_NEAR(origin(crate_).x, 2.0f, 1e-5f);
}

TEST_F(ResizeByMeasurement, InsideAGroupOnlyItsMeshAndChildrenScale) {
    open_container_node(state_, crate_);
    ASSERT_EQ(state_.open_node, crate_);
    activate_tool(kToolTape);
    tape().measured = true;
    tape().distance = 1.0f;
    backend_.script_message_box(IDYES);
    EXPECT_TRUE(do_resize_by_measurement(tape(), 2.0f));
    EXPECT_NE(backend_.message_boxes().back().find("Resize the open group?"), std::string::npos);
    // The factor is 2 / 1 = 2. With the crate open its contents carry the scale, the mesh from 1
    // to 2 and Inner from 4 to 8, while the crate's own transform stays at x = 2.
    EXPECT_FLOAT_EQ(max_x(crate_->mesh), 2.0f);
    EXPECT_NEAR(origin(inner_).y, 8.0f, 1e-5f);
    EXPECT_FLOAT_EQ(max_x(*state_.root_mesh), 1.0f);
    EXPECT_NEAR(origin(crate_).x, 2.0f, 1e-5f);
}

TEST_F(ResizeByMeasurement, NoAnswerNoLengthOrNoMeasurementChangesNothing) {
    struct Case {
        const char* name;
        float measured;
        float typed;
        bool asked;
    };
    const Case cases[] = {
        {"answered No", 2.0f, 3.0f, true},
        {"typed 0", 2.0f, 0.0f, false},
        {"typed a negative length", 2.0f, -1.0f, false},
        {"nothing measured", 0.0f, 3.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tape().measured = c.measured > 0.0f;
        tape().distance = c.measured;
        // Counted anew for each row, as the row answered No leaves its box in the backend's list.
        const std::size_t boxes = backend_.message_boxes().size();
        const std::size_t undo_steps = state_.history.size();
        state_.status_text.clear();
        // Queued only where the question is expected, so no unused answer is left for a later row.
        if (c.asked) backend_.script_message_box(IDNO);
        EXPECT_FALSE(do_resize_by_measurement(tape(), c.typed));
        EXPECT_EQ(backend_.message_boxes().size(), boxes + (c.asked ? 1u : 0u));
        EXPECT_EQ(state_.status_text, c.asked ? "Tape \xe2\x80\x94 resize cancelled; the model is unchanged" : "");
        EXPECT_EQ(state_.history.size(), undo_steps);
        EXPECT_FLOAT_EQ(max_x(*state_.root_mesh), 1.0f);
        EXPECT_NEAR(origin(crate_).x, 2.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace zelkor
