// The inference engine after edits (with or without the spatial index by mesh size
// and edit weight) and the other visible meshes it snaps to while a group is open.
#include "app/selection/inference_refresh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "tools/inference.h"

namespace zelkor {
namespace {

class InferenceRefresh : public ::testing::Test {
  protected:
    InferenceRefresh() : guard_(state_) { scene_pick_cache() = ScenePickCache{}; }
    SceneNode* add_group(const char* name, Vec3 at) {
        SceneNode* g = state_.document.create_group(state_.document.root(), name);
        test::add_box(g->mesh, Vec3{0, 0, 0}, Vec3{1, 1, 1});
        g->transform = Mat4::translation(at);
        return g;
    }
    AppState state_;
    ScopedAppState guard_;
};

bool same_matrix(const Mat4& a, const Mat4& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance) return false;
    return true;
}

// Face records, dead ones included, decide the size; the edit's weight the rest.
TEST_F(InferenceRefresh, LargeMeshesAfterHeavyEditsWaitForTheIndex) {
    Mesh big;
    const std::uint32_t a = big.add_vertex({0, 0, 0});
    const std::uint32_t b = big.add_vertex({1, 0, 0});
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < 49999; ++i) {
        const std::uint32_t c = big.add_vertex({0.5f, 1.0f + static_cast<float>(i), 0});
        last = *big.add_triangle(a, b, c);
    }
    struct Case {
        bool one_more_face;
        std::uint64_t weight;
        bool pending;
    };
    for (const Case& c : {Case{false, 20000, false}, Case{true, 19999, false}, Case{true, 20000, true}}) {
        if (c.one_more_face && big.faces().size() < 50000) {
            big.add_triangle(a, b, big.add_vertex({0.5f, -1.0f, 0}));
            ASSERT_TRUE(big.erase_face(last));  // a dead record still counts
        }
        inference_index_pending = false;
        refresh_inference_after_edit(state_, big, c.weight);
        EXPECT_EQ(inference_index_pending, c.pending) << c.weight;
        EXPECT_EQ(state_.inference.no_index, c.pending) << c.weight;
    }
    inference_index_pending = false;
}

TEST_F(InferenceRefresh, UndoLabelsOfGroupingExplodeAndPasteCountAsHeavy) {
    // Only the three labels, byte for byte, weigh 20,000; on a small mesh both rebuild at once.
    for (const char* label : {"Make Group", "Explode", "Paste", "make group", "Paste "}) {
        inference_index_pending = false;
        refresh_inference_after_label(state_, label);
        EXPECT_FALSE(inference_index_pending) << label;
        EXPECT_FALSE(state_.inference.no_index) << label;
    }
}

TEST_F(InferenceRefresh, OtherMeshesAreEveryShownGroupInTheEditedFrame) {
    test::add_box(*state_.root_mesh, Vec3{-5, -5, 0}, Vec3{-4, -4, 1});
    SceneNode* east = add_group("East", {10, 0, 0});
    SceneNode* north = add_group("North", {0, 10, 0});
    SceneNode* hidden = add_group("Hidden", {0, 0, 10});
    hidden->visible = false;
    // No group open: every shown group with its world transform; the root is the edited mesh.
    sync_inference_other_meshes(state_);
    ASSERT_EQ(state_.inference.instances.size(), 2u);
    EXPECT_TRUE(same_matrix(state_.inference.instances[0].transform, Mat4::translation({10, 0, 0})));
    EXPECT_TRUE(same_matrix(state_.inference.instances[1].transform, Mat4::translation({0, 10, 0})));
    // Nothing changed: the engine's list is left alone.
    state_.inference.instances.clear();
    sync_inference_other_meshes(state_);
    EXPECT_TRUE(state_.inference.instances.empty());
    // With East open (and turned), the root and North in East's own coordinates.
    east->transform = Mat4::translation({10, 0, 0}) * Mat4::rotation_z(static_cast<float>(M_PI / 2));
    state_.open_node = east;
    sync_inference_other_meshes(state_);
    ASSERT_EQ(state_.inference.instances.size(), 2u);
    const Mat4 to_east = east->transform.inverse();
    EXPECT_TRUE(same_matrix(state_.inference.instances[0].transform, to_east));  // the root mesh
    EXPECT_TRUE(same_matrix(state_.inference.instances[1].transform, to_east * north->transform));
    // An Endpoint of North reached from inside East: its corner (0, 10, 0) in East's frame.
    const Vec3 corner = to_east.transform_point({0, 10, 0});
    const SnapResult r = infer_point(state_.inference, corner + Vec3{0.01f, 0.01f, 0}, 0.15f);
    EXPECT_EQ(r.kind, 1);
    EXPECT_LT(length(r.position - corner), 1e-4f);
}

}  // namespace
}  // namespace zelkor
