// The point a click commits is the point the hover showed: for every kind of snap the marker
// can show (endpoint, midpoint, on edge, on face, intersection, centre, on axis, parallel,
// perpendicular), at the root and inside an open group with its own placement, the Line
// tool's committed point equals the hover snap bit for bit, and the marker stands where the
// cursor is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/actions/tool_switching.h"
#include "app/document/open_container.h"
#include "app/selection/screen_picking.h"
#include "app/view/view_frame.h"
#include "support/box_mesh.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

bool same_bits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One hover: the model point the cursor is put near (in the edited mesh's coordinates), the
// pixel offset from its image, the kind and label the marker must show, and where the
// anchor click goes first (none for the kinds that need no anchor).
struct SnapCase {
    const char* name;
    Vec3 near;
    int dx, dy;
    SnapKind kind;
    const char* label;
    bool anchored;
    Vec3 anchor;
};

class SnapCommit : public testing::WindowInput, public ::testing::WithParamInterface<bool> {
  protected:
    SnapCommit() {
        state_.main_window = window_;
        state_.view_camera.eye = {1, -9, 7};
        state_.view_camera.target = {1, 0.5f, 0};
        state_.view_camera.up = {0, 0, 1};
    }
    // The scene in MESH: a 2 x 3 x 1 box, two loose lines crossing at (4, 1, 0), a loose
    // circle about (-2, 1, 0) and a loose slanted line to rest on for a parallel.
    static void build(Mesh& mesh) {
        test::add_box(mesh, {0, 0, 0}, {2, 3, 1});
        mesh.link_shared_edges();
        mesh.add_curve({{3, 0, 0}, {5, 2, 0}}, false);
        mesh.add_curve({{3, 2, 0}, {5, 0, 0}}, false);
        std::vector<Vec3> ring;
        for (int i = 0; i < 24; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 24.0f;
            ring.push_back({-2.0f + 0.5f * std::cos(a), 1.0f + 0.5f * std::sin(a), 0.0f});
        }
        mesh.add_curve(ring, true);
        mesh.add_curve({{-3, -2, 0}, {-1, -1, 0}}, false);
    }
    // The scene at the root, or in a group placed 0.5 m up, shifted and turned 20 degrees
    // about Z, opened for editing.
    void scene(bool in_group) {
        if (!in_group) {
            build(*state_.root_mesh);
            rebuild_inference_with_index(state_.inference, *state_.root_mesh);
            return;
        }
        SceneNode* group = state_.document.create_group(state_.document.root(), "G");
        const Mat4 t = Mat4::translation({0.4f, -0.3f, 0.5f}) * Mat4::rotation_z(20.0f * 3.14159265f / 180.0f);
        group->transform = t;
        build(state_.document.mutable_node_mesh(group));
        open_container_node(state_, group);
        ASSERT_EQ(state_.open_node, group);
        world_ = state_.document.node_world_transform_or(group, Mat4{});
    }
    // The window pixel of a point of the edited mesh.
    std::array<int, 2> pixel(Vec3 local) { return pixel_of(world_.transform_point(local)); }

    Mat4 world_;
};

TEST_P(SnapCommit, TheClickCommitsTheShownSnapOfEveryKind) {
    scene(GetParam());
    if (HasFatalFailure()) return;
    const SnapCase cases[] = {
        {"endpoint", {2, 0, 1}, -3, 2, 1, "Endpoint", false, {}},
        {"midpoint beyond the edge, the ground behind", {1, 3, 1}, 0, -4, 2, "Midpoint", false, {}},
        {"midpoint", {1, 0, 1}, 2, 2, 2, "Midpoint", false, {}},
        {"on edge", {0.45f, 0, 1}, 0, 2, 3, "On Edge", false, {}},
        {"on face", {0.6f, 2.2f, 1}, 0, 0, 4, "On Face", false, {}},
        {"intersection", {4, 1, 0}, 2, 1, 13, "Intersection", false, {}},
        {"centre", {-2, 1, 0}, 2, -1, 12, "Center", false, {}},
        {"on the red axis", {-0.5f, -2, 0}, 0, 3, 5, "On Red Axis", true, {-2.5f, -2, 0}},
        {"parallel", {1.2f, -0.8f, 0}, 1, 2, 5, "Parallel to Edge", true, {-0.8f, -1.8f, 0}},
        {"perpendicular", {0.55f, 0, 0}, 0, 1, 6, "Perpendicular to Edge", true, {0.55f, -1.5f, 0}},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        command(1101);  // the Line tool, anew
        ASSERT_NE(state_.active_tool, nullptr);
        if (std::strcmp(c.label, "Parallel to Edge") == 0) {
            // Rest on the slanted loose line for a second: its direction is acquired.
            const auto on = pixel({-2.5f, -1.75f, 0});
            move(on[0], on[1]);
            ASSERT_EQ(state_.hover_snap.kind, 3);
            for (int i = 0; i < 11; ++i) send(WM_TIMER, 2, 0);
            ASSERT_TRUE(state_.inference.parallel_dir.has_value());
        }
        auto& line = static_cast<LineTool&>(*state_.active_tool);
        if (c.anchored) {
            const auto a = pixel(c.anchor);
            move(a[0], a[1]);
            press(a[0], a[1]);
            release(a[0], a[1]);
            ASSERT_TRUE(line.drawing);
        }
        const auto p = pixel(c.near);
        move(p[0] + c.dx, p[1] + c.dy);
        const SnapResult shown = state_.hover_snap;
        ASSERT_EQ(shown.kind, c.kind) << snap_label(shown);
        EXPECT_STREQ(snap_label(shown), c.label);
        // The marker stands on the cursor: the shown point's image is within the snap radius.
        {
            ViewCameraScope scope;
            float x = 0, y = 0;
            ASSERT_TRUE(world_to_screen(shown.position, x, y));
            EXPECT_LE(std::hypot(x - static_cast<float>(p[0] + c.dx), y - static_cast<float>(p[1] + c.dy)), 12.0f);
        }
        press(p[0] + c.dx, p[1] + c.dy);
        release(p[0] + c.dx, p[1] + c.dy);
        EXPECT_TRUE(same_bits(line.start, shown.position))
            << "committed (" << line.start.x << ", " << line.start.y << ", " << line.start.z << "), shown ("
            << shown.position.x << ", " << shown.position.y << ", " << shown.position.z << ")";
        key(VK_ESCAPE);
    }
}

INSTANTIATE_TEST_SUITE_P(RootAndOpenGroup, SnapCommit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "InAGroup" : "AtTheRoot"; });

}  // namespace
}  // namespace zelkor
