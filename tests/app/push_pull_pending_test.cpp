// Push/Pull and Offset on a pending face: refusals, the cap of a straight extrusion sliding
// along it, Ctrl's extrusion with a start face, a distance typed again replacing the last
// push, the offset that makes no face; and the presses that start the drags (the face under
// the cursor, the through depth of the solid behind it, Offset's nearest edge and the
// direction into the face).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/actions/face_drag_starts.h"
#include "app/actions/tool_switching.h"
#include "app/actions/tool_values.h"
#include "app/input/typed_value.h"
#include "core/edit/extrusion_depths.h"
#include "core/geometry/polygon2d.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class PendingPush : public testing::WindowInput {
  protected:
    PendingPush() {
        faces_ = test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 3, 1});
        state_.root_mesh->link_shared_edges();
        activate_tool(kToolPushPull);
    }
    Mesh& mesh() { return *state_.root_mesh; }
    float height() {
        float top = -1e30f;
        for (std::uint32_t f : mesh().alive_faces())
            for (std::uint32_t v : mesh().face_vertices(f))
                top = std::max(top, mesh().vertices()[v].position().z);
        return top;
    }
    void pend(std::uint32_t face, float sign = 0.0f) {
        push_pull_drag().active = true;
        push_pull_drag().face = static_cast<std::int32_t>(face);
        push_pull_drag().distance = sign;
    }
    void type(const std::string& text) {
        for (char c : text) send(WM_CHAR, static_cast<WPARAM>(c), 0);
        tap(VK_RETURN);
    }
    std::uint32_t top() const { return faces_[1]; }
    std::vector<std::uint32_t> faces_;
};

TEST_F(PendingPush, ABadFaceOrATinyDistanceIsRefusedAndThePendingFaceIsConsumed) {
    struct Case {
        std::int32_t face;
        float d;
    };
    for (const Case c :
         {Case{-1, 1.0f}, Case{999, 1.0f}, Case{1, 1e-4f}, Case{1, -1e-4f}, Case{1, 0.0f}}) {
        push_pull_drag().active = true;
        push_pull_drag().face = c.face;
        push_pull_drag().distance = 0.3f;
        const std::uint64_t stamp = state_.history.stamp();
        EXPECT_FALSE(apply_pending_push_pull(c.d)) << c.face << " " << c.d;
        EXPECT_FALSE(push_pull_drag().active);
        EXPECT_EQ(push_pull_drag().face, -1);
        EXPECT_EQ(push_pull_drag().distance, 0.0f);
        EXPECT_EQ(state_.history.stamp(), stamp);
    }
    // A face deleted meanwhile.
    mesh().erase_faces({top()});
    pend(top());
    EXPECT_FALSE(apply_pending_push_pull(0.5f));
}

TEST_F(PendingPush, TheTopOfABoxSlidesAlongItsSidesAndCtrlExtrudesWithAStartFace) {
    const std::uint64_t faces_before = mesh().count_alive_faces();
    pend(top());
    EXPECT_TRUE(apply_pending_push_pull(0.5f));
    EXPECT_NEAR(height(), 1.5f, 1e-5f);
    EXPECT_EQ(mesh().count_alive_faces(), faces_before);  // a slide makes no face
    EXPECT_EQ(state_.typing.last_commit.push_face, static_cast<std::int32_t>(top()));
    EXPECT_FLOAT_EQ(state_.typing.last_commit.push_distance, 0.5f);
    EXPECT_TRUE(state_.typing.last_commit.repeat_ready);
    EXPECT_TRUE(last_commit_is_tool(kToolPushPull));
    EXPECT_FLOAT_EQ(state_.typing.push_distance, 0.5f);
    key(VK_CONTROL);
    pend(top());
    EXPECT_TRUE(apply_pending_push_pull(0.5f));
    key(VK_CONTROL, false);
    EXPECT_NEAR(height(), 2.0f, 1e-5f);
    EXPECT_GT(mesh().count_alive_faces(), faces_before);
}

TEST_F(PendingPush, ATypedDistanceGoesIntoTheFaceWithTheCursorBehindIt) {
    pend(top(), -0.2f);
    type("0.4");
    EXPECT_NEAR(height(), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(state_.typing.last_commit.push_distance, -0.4f);
}

TEST_F(PendingPush, ADistanceTypedAgainReplacesTheLastPushAndOneUndoRemovesIt) {
    pend(top());
    type("0.5");
    ASSERT_NEAR(height(), 1.5f, 1e-5f);
    type("2");
    EXPECT_NEAR(height(), 3.0f, 1e-5f);
    EXPECT_EQ(state_.status_text.rfind("Push/Pull \xe2\x80\x94 now ", 0), 0u) << state_.status_text;
    key(VK_CONTROL);
    tap('Z');
    key(VK_CONTROL, false);
    EXPECT_NEAR(height(), 1.0f, 1e-5f);
    // Without a face pending and after another edit, a typed distance is only remembered.
    type("0.7");
    EXPECT_NEAR(height(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(state_.typing.push_distance, 0.7f);
}

TEST_F(PendingPush, APressPicksTheFaceAndTheDepthOfTheSolidBehindIt) {
    const auto centre = pixel_of({1, 1.5f, 1});
    EXPECT_TRUE(start_push_pull_drag(pack_cursor_point(centre[0], centre[1])));
    EXPECT_TRUE(push_pull_drag().active);
    EXPECT_EQ(push_pull_drag().distance, 0.0f);
    EXPECT_EQ(push_pull_drag().press_x, centre[0]);
    ASSERT_GE(push_pull_drag().face, 0);
    const Vec3 n = mesh().faces()[static_cast<std::uint32_t>(push_pull_drag().face)].normal;
    if (n.z > 0.5f) {
        EXPECT_NEAR(push_pull_drag().depth, 1.0f, 1e-4f);
    }
    // Away from the box nothing is picked and the state stays.
    push_pull_drag().active = false;
    EXPECT_FALSE(start_push_pull_drag(pack_cursor_point(3, 3)));
    EXPECT_FALSE(push_pull_drag().active);
    EXPECT_NEAR(solid_depth_behind_face(mesh(), top()), 1.0f, 1e-4f);
    EXPECT_NEAR(solid_depth_behind_face(mesh(), faces_[2]), 3.0f, 1e-4f);  // front to back
}

TEST_F(PendingPush, TheCapDepthNeedsPerpendicularSidesBehindTheFace) {
    EXPECT_NEAR(extrusion_cap_depth(mesh(), top(), 0.001f).value_or(-1), 1.0f, 1e-5f);
    EXPECT_NEAR(extrusion_cap_depth(mesh(), faces_[2], 0.001f).value_or(-1), 3.0f, 1e-5f);
    EXPECT_FALSE(extrusion_cap_depth(mesh(), 999, 0.001f).has_value());
    // A lone quad has free edges: it caps nothing.
    Mesh lone;
    const std::uint32_t a = lone.add_vertex({0, 0, 0}), b = lone.add_vertex({1, 0, 0}),
                        c = lone.add_vertex({1, 1, 0}), d = lone.add_vertex({0, 1, 0});
    const auto f = lone.add_quad(a, b, c, d);
    ASSERT_TRUE(f);
    EXPECT_FALSE(extrusion_cap_depth(lone, *f, 0.001f).has_value());
    EXPECT_EQ(solid_depth_behind_face(lone, *f), 0.0f);
}

class OffsetPress : public testing::WindowInput {
  protected:
    OffsetPress() {
        const std::uint32_t a = mesh().add_vertex({0, 0, 0}), b = mesh().add_vertex({2, 0, 0}),
                            c = mesh().add_vertex({2, 2, 0}), d = mesh().add_vertex({0, 2, 0});
        face_ = *mesh().add_quad(a, b, c, d);
        state_.view_camera.eye = {1, 1, 10};
        state_.view_camera.target = {1, 1, 0};
        state_.view_camera.up = {0, 1, 0};
        activate_tool(kToolOffset);
    }
    Mesh& mesh() { return *state_.root_mesh; }
    std::uint32_t face_ = 0;
};

TEST_F(OffsetPress, TheNearestEdgeAndTheDirectionIntoTheFaceAreTaken) {
    struct Case {
        Vec3 at;
        Vec3 edge_point, inward;
    };
    const Case cases[] = {
        {{1.0f, 0.2f, 0}, {0, 0, 0}, {0, 1, 0}},   // near the bottom edge
        {{1.8f, 1.0f, 0}, {2, 0, 0}, {-1, 0, 0}},  // near the right edge
        {{0.3f, 0.2f, 0}, {0, 0, 0}, {0, 1, 0}},   // the corner: the nearer edge
    };
    for (const Case& c : cases) {
        const auto px = pixel_of(c.at);
        offset_drag().active = false;
        ASSERT_TRUE(start_offset_drag(pack_cursor_point(px[0], px[1]))) << c.at.x << "," << c.at.y;
        EXPECT_TRUE(offset_drag().active);
        EXPECT_EQ(offset_drag().face, static_cast<std::int32_t>(face_));
        EXPECT_LT(length(offset_drag().edge_point - c.edge_point), 1e-5f)
            << c.at.x << "," << c.at.y;
        EXPECT_LT(length(offset_drag().inward - c.inward), 1e-5f) << c.at.x << "," << c.at.y;
    }
    // Offset pressed on nothing says so.
    offset_drag().active = false;
    press(2, 2);
    EXPECT_EQ(state_.status_text, "Nothing under the cursor to offset. Click a face.");
}

TEST_F(OffsetPress, AnOffsetThatMakesNoFaceIsAFailure) {
    offset_drag().active = true;
    offset_drag().face = static_cast<std::int32_t>(face_);
    EXPECT_FALSE(apply_pending_offset(5.0f));  // far too far inward for a 2 m square
    EXPECT_FALSE(offset_drag().active);
    offset_drag().active = true;
    offset_drag().face = static_cast<std::int32_t>(face_);
    const std::uint64_t before = mesh().count_alive_faces();
    EXPECT_TRUE(apply_pending_offset(0.2f));
    EXPECT_GT(mesh().count_alive_faces(), before);
    EXPECT_EQ(state_.typing.last_commit.offset_face, static_cast<std::int32_t>(face_));
    EXPECT_FLOAT_EQ(state_.typing.offset_distance, 0.2f);
}

// An offset that makes nothing says why: grown outward off the top of a box the ring would
// lie on faces of the model (a flap over the walls' tops), and too far inward the outline
// would cross itself; the model is left as it was either way.
TEST_F(OffsetPress, ARefusedOffsetSaysWhy) {
    const std::vector<std::uint32_t> box = test::add_box(mesh(), {5, 5, 0}, {2, 2, 1});
    mesh().link_shared_edges();
    const std::uint32_t top = box[1];
    ASSERT_GT(mesh().faces()[top].normal.z, 0.99f);
    struct Case {
        const char* name;
        std::uint32_t face;
        float drag;  // the drag's sign: below 0 grows the face
        const char* typed;
        std::string status;
    };
    const Case cases[] = {
        {"grown off the box's top", top, -1.0f, "0.2",
         "Offset refused \xe2\x80\x94 the grown outline would lie on other faces of the model "
         "(this face borders others, or another face lies in its plane). Offset it inward, or "
         "draw the larger outline on a face of its own."},
        {"too far into the square", face_, 1.0f, "5", "is too far for this face"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh before = mesh();
        offset_drag().active = true;
        offset_drag().face = static_cast<std::int32_t>(c.face);
        offset_drag().distance = c.drag;
        for (const char* ch = c.typed; *ch; ++ch) send(WM_CHAR, static_cast<WPARAM>(*ch), 0);
        tap(VK_RETURN);
        EXPECT_NE(state_.status_text.find(c.status), std::string::npos) << state_.status_text;
        EXPECT_EQ(mesh().count_alive_faces(), before.count_alive_faces());
        EXPECT_EQ(mesh().vertices().size(), before.vertices().size());
    }
}

}  // namespace
}  // namespace zelkor
