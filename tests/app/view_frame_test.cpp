/*
 * Checks how a ViewFrame turns points into pixels and how the camera is re-expressed inside an
 * open group. The fixture tests set up the current AppState and then build a frame from it without
 * arguments, so the state has to be filled in first and a camera change needs a new frame.
 * ViewCameraScope publishes the group's camera through the global active_camera, which frames
 * prefer to the state's own camera. The last tests count how often the group's frame is recomputed
 * and check the scaling of the scoped camera.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/view/view_frame.h"

using namespace zelkor;

namespace {
struct ViewTest : ::testing::Test {
    AppState state;
    // Declared after state, so it is built once state exists and is destroyed before state goes
    // away.
    ScopedAppState guard{state};
};
}  // namespace

TEST_F(ViewTest, AnEmptyViewportProjectsNothing) {
    state.view_width = 0;
    ViewFrame f;
    EXPECT_FALSE(f.valid);
    // The odd start value shows that a failed projection leaves the caller's column alone.
    int c = -7, r = -7;
    EXPECT_FALSE(f.project({0, 0, 0}, c, r));
    EXPECT_EQ(c, -7);
}

TEST_F(ViewTest, APointOnTheViewAxisProjectsToTheCentre) {
    state.view_width = 1000;
    state.view_height = 500;
    state.view_camera.eye = {0, -10, 0};
    state.view_camera.target = {0, 0, 0};
    state.view_camera.up = {0, 0, 1};
    state.view_camera.fov = 45;
    ViewFrame f;
    ASSERT_TRUE(f.valid);
    int c = 0, r = 0;
    ASSERT_TRUE(f.project({0, 5, 0}, c, r));
    EXPECT_EQ(c, 500);
    EXPECT_EQ(r, 250);
    // The eye is at y -10 looking along +Y, so y -20 lies 10 units behind it.
    EXPECT_FALSE(f.project({0, -20, 0}, c, r));
    // Depth limit: 1e-4 in front does not project, 1.5e-4 does.
    state.view_camera.eye = {0, 0, 0};
    state.view_camera.target = {0, 1, 0};
    // With the eye at the origin looking along +Y, a point's y is its depth, so the limit is
    // tested without an eye offset to round away the small difference.
    ViewFrame g;
    EXPECT_FALSE(g.project({0, 1e-4f, 0}, c, r));
    EXPECT_TRUE(g.project({0, 1.5e-4f, 0}, c, r));
}

TEST_F(ViewTest, PointsFarOffToTheSideLandFarOffScreenInTheirDirection) {
    state.view_width = 1000;
    state.view_height = 500;
    state.view_camera.eye = {0, -10, 0};
    state.view_camera.target = {0, 0, 0};
    state.view_camera.up = {0, 0, 1};
    state.view_camera.fov = 45;
    const struct {
        Vec3 p;
        int column_sign;  // -1 left of the view, 0 inside it, 1 right of it
        int row_sign;     // -1 above, 0 inside, 1 below
    } cases[] = {
        {{1e30f, 0, 0}, 1, 0},
        {{-1e30f, 0, 0}, -1, 0},
        {{0, 0, 1e30f}, 0, -1},
        {{0, 0, -1e30f}, 0, 1},
        {{1e30f, 1e30f, -1e30f}, 1, 1},
    };
    // The first four points are 10 deep and 1e30 to the side, which gives pixel values far beyond
    // an int, yet they must still project, with the right sign. The last is as deep as it is far
    // to the side, so its ratio to depth is only about 1, still enough to leave the view.
    for (const auto& c : cases) {
        ViewFrame f;
        int column = 0, row = 0;
        ASSERT_TRUE(f.project(c.p, column, row)) << c.p.x << " " << c.p.y << " " << c.p.z;
        // A value equal to the size counts as inside. Rows grow downwards, so a point high up in z
        // gives -1.
        const auto sign = [](int v, int size) { return v < 0 ? -1 : v > size ? 1 : 0; };
        EXPECT_EQ(sign(column, 1000), c.column_sign) << c.p.x << " " << c.p.z;
        EXPECT_EQ(sign(row, 500), c.row_sign) << c.p.x << " " << c.p.z;
    }
    // Points that give no finite pixel do not project.
    ViewFrame f;
    int column = 7, row = 7;
    EXPECT_FALSE(f.project({std::numeric_limits<float>::infinity(), 0, 0}, column, row));
    EXPECT_FALSE(f.project({std::numeric_limits<float>::quiet_NaN(), 0, 0}, column, row));
    EXPECT_EQ(column, 7);
}

// No viewport size is set here, so the expected width relies on the state's default of 1280 by
// 720: 1e-6 * 1280 / 720 is about 1.78e-6.
TEST_F(ViewTest, AnOrthographicCameraOfZeroHeightUsesATinyHalfHeight) {
    state.view_camera.ortho = true;
    state.view_camera.ortho_height = 0;
    ViewFrame f;
    EXPECT_EQ(f.half_height, 1e-6f);
    EXPECT_FLOAT_EQ(f.half_width, 1e-6f * 1280.0f / 720.0f);
}

TEST_F(ViewTest, ScopesExpressTheCameraInTheOpenGroup) {
    state.view_width = 800;
    state.view_height = 600;
    state.view_camera.eye = {0, -20, 5};
    state.view_camera.target = {10, 0, 0};
    {
        // With no group open the scope stays inactive and leaves the global camera null.
        ViewCameraScope none;
        EXPECT_FALSE(none.active());
        EXPECT_EQ(active_camera, nullptr);
    }
    SceneNode* g = state.document.create_group(state.document.root(), "G");
    state.document.set_node_translation(g, {10, 0, 0});
    int wc = 0, wr = 0;
    // The reference pixel, taken in world coordinates before the group is opened.
    ASSERT_TRUE(ViewFrame().project({10, 0, 0}, wc, wr));
    state.open_node = g;
    {
        ViewCameraScope scope;
        ASSERT_TRUE(scope.active());
        EXPECT_NE(active_camera, nullptr);
        int lc = 0, lr = 0;
        // The group is moved by 10 in x, so its local origin is the world point (10, 0, 0) and
        // must land on the same pixel.
        ASSERT_TRUE(ViewFrame().project({0, 0, 0}, lc, lr));
        EXPECT_EQ(lc, wc);
        EXPECT_EQ(lr, wr);
        {
            ViewCameraScope inner;  // changes nothing inside an active scope
            EXPECT_FALSE(inner.active());
        }
        {
            // Puts active_camera back at the end of the block. While it is null, frames take world
            // coordinates again, even with the group still open.
            ActiveCameraGuard guard;
            active_camera = nullptr;
            int gc = 0, gr = 0;
            ASSERT_TRUE(ViewFrame().project({10, 0, 0}, gc, gr));
            EXPECT_EQ(gc, wc);
        }
        EXPECT_NE(active_camera, nullptr);
    }
    EXPECT_EQ(active_camera, nullptr);
    // The node recorded for the scope stays set after the scope has ended.
    EXPECT_EQ(state.edit_frame_node, g);
}

namespace zelkor {
namespace {

TEST(EditContextFrame, KeptUntilTheNodeTheHistoryOrTheNodesTransformChanges) {
    AppState state;
    EXPECT_TRUE(edit_context_frame(state).is_identity);  // nothing open: the cache is not touched
    EXPECT_EQ(state.edit_frame_cache.computations, 0u);
    SceneNode* a = state.document.create_group(state.document.root(), "A");
    SceneNode* b = state.document.create_group(state.document.root(), "B");
    state.document.set_node_translation(a, {1, 0, 0});
    state.document.set_node_translation(b, {0, 2, 0});
    state.open_node = a;
    EXPECT_EQ(edit_context_frame(state).world.transform_point({0, 0, 0}), (Vec3{1, 0, 0}));
    EXPECT_EQ(edit_context_frame(state).world.transform_point({0, 0, 0}), (Vec3{1, 0, 0}));
    EXPECT_EQ(state.edit_frame_cache.computations, 1u);  // two calls, one computation
    state.open_node = b;  // another group
    EXPECT_EQ(edit_context_frame(state).world.transform_point({0, 0, 0}), (Vec3{0, 2, 0}));
    EXPECT_EQ(state.edit_frame_cache.computations, 2u);
    // Moved directly on the document, not through the history, so only a comparison of the node's
    // transform can notice it.
    state.document.set_node_translation(b, {0, 3, 0});  // the node itself moved
    EXPECT_EQ(edit_context_frame(state).world.transform_point({0, 0, 0}), (Vec3{0, 3, 0}));
    EXPECT_EQ(state.edit_frame_cache.computations, 3u);
    // A command run or undone moves the history's stamp.
    struct Nothing : Command {
        std::string label() const override { return "x"; }
        void redo() override {}
        void undo() override {}
    };
    // The command touches nothing in the document, so the fourth computation comes from the
    // history's stamp alone.
    state.history.execute(std::make_unique<Nothing>());
    edit_context_frame(state);
    EXPECT_EQ(state.edit_frame_cache.computations, 4u);
    state.history.undo();
    edit_context_frame(state);
    EXPECT_EQ(state.edit_frame_cache.computations, 5u);
    edit_context_frame(state);
    EXPECT_EQ(state.edit_frame_cache.computations, 5u);
}

TEST(EditContextFrame, TheScopedCameraUsesTheFramesCameraMapping) {
    AppState state;
    ScopedAppState guard(state);
    SceneNode* g = state.document.create_group(state.document.root(), "G");
    state.document.set_node_transform(g, Mat4::scale({2, 2, 2}));
    state.open_node = g;
    state.view_camera.ortho = true;
    state.view_camera.ortho_height = 10.0f;
    ViewCameraScope scope;
    ASSERT_TRUE(scope.active());
    ASSERT_NE(active_camera, nullptr);
    // One group unit is two world units, so a view 10 world units high is 5 high in the group's
    // coordinates.
    EXPECT_FLOAT_EQ(active_camera->ortho_height, 5.0f);
}

}  // namespace
}  // namespace zelkor
