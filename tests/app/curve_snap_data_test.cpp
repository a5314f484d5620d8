// The curve snap data: which curves give segments and arc centres, in which coordinates
// (world with no group open, the open group's otherwise), instances of the edited definition
// skipped with it, and the centre offered to the tools as a "Center" snap.
#include "app/selection/curve_snap_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/chrome_services.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "core/commands/curve_commands.h"
#include "core/mesh/mesh.h"
#include "core/persist/native_file.h"
#include "shell_fixture.h"
#include "support/circle_reference.h"
#include "tools/inference.h"

namespace zelkor {
namespace {

// The group sits 10 along x, so a result shows which coordinates it is in: a centre at the group's
// own origin reads 10 in the world, and one at the world's origin reads -10 inside the group.
class CurveSnapData : public testing::ShellTest {
  protected:
    CurveSnapData() {
        state_.root_mesh = &state_.document.model_mesh();
        group_ = state_.document.create_group(state_.document.root(), "Arcs");
        group_->transform = Mat4::translation({10, 0, 0});
    }
    SceneNode* group_ = nullptr;
};

// An open curve of n points gives n - 1 segments and a closed one n. A centre needs more: an open
// arc of at least three points whose circle is finite and not too far away. Dead and bound curves
// give nothing.
TEST_F(CurveSnapData, CurvesGiveSegmentsAndOpenArcsTheirCentres) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        bool closed, arc, bound, alive;
        std::size_t segments;
        bool centre;
        // In the group's own coordinates; the checks below add the 10 of its transform.
        Vec3 expected_centre;
    };
    // In "centre too far" the middle point rises 1e-6 over a half chord of 1, so the radius is
    // about 1 / 2e-6 = 500000. In "huge arc" the square of 1e30 overflows a float. Both lose the
    // centre but keep their two segments.
    const Case cases[] = {
        {"half circle", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, false, true, false, true, 2, true, {0, 0, 0}},
        {"longer arc", {{2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {1.41421356f, -1.41421356f, 0}},
         false, true, false, true, 4, true, {0, 0, 0}},
        {"collinear arc", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, true, false, true, 2, false, {}},
        {"centre too far", {{0, 0, 0}, {1, 1e-6f, 0}, {2, 0, 0}}, false, true, false, true, 2, false, {}},
        {"closed arc", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, true, true, false, true, 4, false, {}},
        {"two-point arc", {{1, 0, 0}, {0, 1, 0}}, false, true, false, true, 1, false, {}},
        {"polyline", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, false, false, true, 2, false, {}},
        {"closed polyline", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true, false, false, true, 3, false, {}},
        {"one point", {{0, 0, 0}}, false, false, false, true, 0, false, {}},
        {"dead", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, false, true, false, false, 0, false, {}},
        {"bound", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, false, true, true, true, 0, false, {}},
        {"nan arc", {{nan, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, false, true, false, true, 2, false, {}},
        {"huge arc", {{1e30f, 0, 0}, {0, 1e30f, 0}, {-1e30f, 0, 0}}, false, true, false, true, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the case's curve as the only one, so the counts below belong to it alone.
        group_->mesh.curves().clear();
        Curve curve;
        curve.points = c.points;
        curve.closed = c.closed;
        curve.arc = c.arc;
        curve.bound = c.bound;
        curve.alive = c.alive;
        group_->mesh.curves().push_back(curve);
        const std::uint64_t generation = state_.curve_snap_generation;
        refresh_curve_snap_data(state_);
        // The generation rises by one on each refresh, even when the curve gives no segments, as
        // in the dead and bound cases.
        EXPECT_EQ(state_.curve_snap_generation, generation + 1);
        ASSERT_EQ(state_.curve_segments.size(), c.segments);
        ASSERT_EQ(state_.inference.scene_segments.size(), c.segments);
        // Without segments there is no first element to read, and a NaN coordinate compares
        // unequal even to itself.
        if (c.segments > 0 && !std::isnan(c.points[0].x)) {
            // Placed by the group's world matrix; a closed curve ends back at its first point.
            EXPECT_EQ(state_.curve_segments[0].a, c.points[0] + (Vec3{10, 0, 0}));
            if (c.closed) {
                EXPECT_EQ(state_.curve_segments.back().b, c.points[0] + (Vec3{10, 0, 0}));
            }
        }
        ASSERT_EQ(state_.inference.scene_centres.size(), c.centre ? 1u : 0u);
        if (c.centre) {
            EXPECT_NEAR(state_.inference.scene_centres[0].x, c.expected_centre.x + 10.0f, 1e-5f);
            EXPECT_NEAR(state_.inference.scene_centres[0].y, c.expected_centre.y, 1e-5f);
            EXPECT_NEAR(state_.inference.scene_centres[0].z, c.expected_centre.z, 1e-5f);
        }
    }
}

// Both instances draw the same definition mesh. With a open, b shows the very geometry being
// edited, so its segment goes as well and the count falls from two to zero, not to one.
TEST_F(CurveSnapData, InstancesOfTheEditedDefinitionAreSkippedWithIt) {
    ComponentDefinition door;
    door.id = "door";
    door.mesh.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    state_.document.add_definition(std::move(door));
    SceneNode* a = state_.document.create_instance(state_.document.root(), "door", "a", Mat4{}, false);
    SceneNode* b = state_.document.create_instance(state_.document.root(), "door", "b",
                                                   Mat4::translation({0, 5, 0}), false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    refresh_curve_snap_data(state_);
    EXPECT_EQ(state_.curve_segments.size(), 2u);  // one segment from each instance
    state_.open_node = a;
    refresh_curve_snap_data(state_);
    EXPECT_TRUE(state_.curve_segments.empty());
}

TEST_F(CurveSnapData, WithAGroupOpenLineSnapsToTheCentreOfAnArcInAnotherGroup) {
    // The arc lives in the root's geometry; the group at x = 10 is being edited.
    state_.root_mesh->add_curve({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, false);
    // add_curve is not told that this is an arc. The flag is set afterwards and must be there
    // before the refresh, since a plain polyline offers no centre.
    state_.root_mesh->curves().back().arc = 1;
    state_.open_node = group_;
    refresh_curve_snap_data(state_);
    ASSERT_EQ(state_.inference.scene_centres.size(), 1u);
    // The arc's centre is the world origin. Seen from the open group, which is moved by 10, it
    // lies at 0 - 10 = -10.
    EXPECT_NEAR(state_.inference.scene_centres[0].x, -10.0f, 1e-5f);
    // The centres handed over by the refresh have to survive this rebuild for the active mesh, or
    // the snap below would find nothing.
    rebuild_inference_with_index(state_.inference, active_mesh(state_));
    // The point is about 0.022 from the centre, inside the 0.1 reach, while the arc's own points
    // are about 1 away and cannot win.
    const SnapResult snap = infer_point(state_.inference, {-10.02f, 0.01f, 0}, 0.1f);
    EXPECT_EQ(snap.kind, 12);
    EXPECT_EQ(snap.text, "Center");
    EXPECT_NEAR(snap.position.x, -10.0f, 1e-5f);
}

TEST_F(CurveSnapData, ArcCentresFollowTheFirstMiddleAndLastPoints) {
    // Arcs of several sizes and tilts, with points that are not evenly spread: the centre is
    // the circle's through points 0, n / 2 and n - 1, whatever lies between.
    struct Case {
        std::vector<Vec3> points;
    };
    // In the first case n is 5, so points 0, 2 and 4 count and give the centre (0, 0, 1). Point 3,
    // (-5, 7, 9), is far off that circle and must not shift it. The second case is the same half
    // circle shape at a radius of 0.001, too small for a fixed limit on length to be harmless.
    const Case cases[] = {
        {{{3, 0, 1}, {2.5f, 1.6583124f, 1}, {0, 3, 1}, {-5, 7, 9}, {-3, 0, 1}}},
        {{{0.001f, 0, 0}, {0, 0.001f, 0}, {-0.001f, 0, 0}}},
        {{{120, 40, -7}, {118, 47, -6}, {111, 52, -4}, {104, 55, -1}}},
        {{{0, 0, 0}, {1, 2, 3}, {4, 1, -2}, {6, -3, 1}, {2, -4, 5}, {-1, -2, 2}}},
    };
    for (const Case& c : cases) {
        group_->mesh.curves().clear();
        group_->mesh.add_curve(c.points, false);
        group_->mesh.curves().back().arc = 1;
        refresh_curve_snap_data(state_);
        // The reference works in the group's own coordinates, so the group's shift is added to
        // compare in the world.
        const Vec3 want = test::reference_arc_centre(c.points) + Vec3{10, 0, 0};
        ASSERT_EQ(state_.inference.scene_centres.size(), 1u) << c.points.size();
        const Vec3 got = state_.inference.scene_centres[0];
        // Float error grows with the size of the coordinates, so the tolerance does too: for a
        // centre at (10, 0, 1) it is about 1.1e-4.
        const float scale = 1e-5f * (1.0f + length(want));
        EXPECT_NEAR(got.x, want.x, scale);
        EXPECT_NEAR(got.y, want.y, scale);
        EXPECT_NEAR(got.z, want.z, scale);
    }
}

TEST_F(CurveSnapData, ToolCommitsUndoRedoAndAnotherModelRefreshTheData) {
    // An arc added to the group straight through the history, as a tool commits it.
    auto add = std::make_unique<AddCurveCommand>(&group_->mesh, std::vector<Vec3>{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
                                                 false, "Arc");
    // Set before execute, because the command is moved into the history there and add is empty
    // afterwards.
    add->arc = true;
    // The stamp is taken before each change and handed over after it, so that the two states can
    // be told apart. Taken after the change, it would already equal the current one.
    std::uint64_t stamp = state_.history.stamp();
    state_.history.execute(std::move(add));
    note_history_change(state_, stamp);
    ASSERT_EQ(state_.inference.scene_centres.size(), 1u);
    EXPECT_NEAR(state_.inference.scene_centres[0].x, 10.0f, 1e-5f);
    EXPECT_EQ(state_.curve_segments.size(), 2u);

    stamp = state_.history.stamp();
    state_.history.undo();
    note_history_change(state_, stamp);
    // Undo takes the arc away again, so neither its centre nor its two segments may still be
    // offered.
    EXPECT_TRUE(state_.inference.scene_centres.empty());
    EXPECT_TRUE(state_.curve_segments.empty());

    stamp = state_.history.stamp();
    state_.history.redo();
    note_history_change(state_, stamp);
    EXPECT_EQ(state_.inference.scene_centres.size(), 1u);

    // Another model shown: nothing of the old one is offered.
    const std::uint64_t generation = state_.curve_snap_generation;
    // A model without curves, so anything still listed after the switch would come from the old
    // document.
    LoadedModel model;
    adopt_opened_document(model, true, (root_ / "other.zelk").string(), 0, 0);
    EXPECT_TRUE(state_.inference.scene_centres.empty());
    EXPECT_TRUE(state_.curve_segments.empty());
    EXPECT_TRUE(state_.inference.scene_segments.empty());
    // Only a rise is required, not exactly one step, so opening a document may refresh the data
    // more than once.
    EXPECT_GT(state_.curve_snap_generation, generation);
}

}  // namespace
}  // namespace zelkor
