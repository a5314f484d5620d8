// The knife and polyline split commands: first run, undo to the state before, redo, and the
// refusals that leave the mesh as it was and make the command a no-op.
#include "core/commands/cut_commands.h"

#include <gtest/gtest.h>

#include "command_harness.h"
#include "topology_fixtures.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::run_command_case;
using testing::UndoCompare;
using namespace topology_fixtures;

// A U of curve segments with a curve leading away from each of its ends.
void curve_u(Mesh& m) {
    // The U is open between (0, 0, 0) and (1, 0, 0). A stroke joining those two points closes it
    // into a loop, and the two curves below touch the same points, so the closing has to cope with
    // linework that leads away from the loop.
    m.add_curve({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, false);
    m.add_curve({{-1, 0, 0}, {0, 0, 0}}, false);
    m.add_curve({{1, 0, 0}, {2, 0, 0}}, false);
}

// The expected meshes come from calling the underlying mesh operations directly on a copy of the
// start. These cases therefore check that a command gives the same records as its operation and
// can undo and redo them. A nullptr expectation marks a refusal that must leave the mesh
// unchanged.
TEST(CutCommands, HarnessCases) {
    const std::vector<Vec3> across{{0, 0.5f, 0}, {2, 0.5f, 0}};
    // Both ends lie inside the first square, at x = 0.2 and 0.6, so the line reaches no edge and
    // cannot divide a face.
    const std::vector<Vec3> inside{{0.2f, 0.5f, 0}, {0.6f, 0.5f, 0}};
    const std::vector<CommandCase> cases = {
        {"split two squares along a line", two_squares,
         [=](Mesh& m) {
             return std::make_unique<SplitFacesAlongPolylineCommand>(&m, std::vector<Vec3>(across));
         },
         [=](Mesh& m) {
             const PolylineSplitResult r = face_new_edges(m, across);
             EXPECT_EQ(r.splits, 2u);
             // The line meets edges at x = 0, 1 and 2. The crossing at x = 1 is on the edge
             // between the squares and counts once, giving three points for two splits.
             EXPECT_EQ(r.edge_points, 3u);
         },
         UndoCompare::KeepSlots},
        {"split along a line that stops inside", two_squares,
         [=](Mesh& m) {
             return std::make_unique<SplitFacesAlongPolylineCommand>(&m, std::vector<Vec3>(inside));
         },
         nullptr},
        {"knife across two squares", two_squares,
         [=](Mesh& m) {
             return std::make_unique<KnifePathCommand>(&m, std::vector<Vec3>(across), "Knife");
         },
         [=](Mesh& m) { EXPECT_TRUE(m.knife_path(across).ok); }, UndoCompare::KeepSlots},
        {"close a run through the corner", two_squares,
         [](Mesh& m) {
             // The run enters on the left edge and leaves on the top edge, cutting the upper left
             // quarter off the first square.
             return std::make_unique<CloseRingThroughEdgesCommand>(
                 &m, std::vector<Vec3>{{0, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 1, 0}});
         },
         [](Mesh& m) {
             const CloseRunResult r =
                 close_run_into_face(m, {{0, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 1, 0}});
             EXPECT_TRUE(r.ok) << r.message;
             EXPECT_EQ(r.split_faces, 2);
         },
         UndoCompare::KeepSlots},
        {"close a run that reaches no edge", two_squares,
         [](Mesh& m) {
             // The last point is still on the top edge, but the first is at x = 0.2, inside the
             // face. One end on an edge is not enough.
             return std::make_unique<CloseRingThroughEdgesCommand>(
                 &m, std::vector<Vec3>{{0.2f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 1, 0}});
         },
         nullptr},
        {"close a stroke across linework", curve_u,
         [](Mesh& m) {
             return std::make_unique<HealFacesCommand>(
                 &m, std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}, "Freehand");
         },
         [](Mesh& m) {
             const CloseStrokeResult r = close_stroke_into_face(m, {{0, 0, 0}, {1, 0, 0}});
             EXPECT_TRUE(r.ok) << r.message;
         },
         UndoCompare::KeepSlots},
        {"close a stroke that meets nothing", curve_u,
         [](Mesh& m) {
             // The stroke lies far from all three curves, so there is no loop to close.
             return std::make_unique<HealFacesCommand>(
                 &m, std::vector<Vec3>{{5, 5, 0}, {6, 5, 0}}, "Freehand");
         },
         nullptr},
        {"knife with one point", two_squares,
         [](Mesh& m) {
             return std::make_unique<KnifePathCommand>(&m, std::vector<Vec3>{{0, 0, 0}}, "Knife");
         },
         nullptr},
    };
    for (const CommandCase& c : cases) run_command_case(c);
}

TEST(CutCommands, SplitReportsItsCountsAndLabel) {
    Mesh m;
    two_squares(m);
    SplitFacesAlongPolylineCommand split(&m, {{0.5f, 0, 0}, {0.5f, 1, 0}});
    EXPECT_EQ(split.label(), "Split Faces");
    // A command that has not run yet does not report itself as a no-op; that is settled by redo().
    EXPECT_FALSE(split.is_noop());
    split.redo();
    EXPECT_TRUE(split.result.ok);
    EXPECT_EQ(split.result.splits, 1u);
    // The line at x = 0.5 crosses only the first square, from its bottom edge to its top edge: two
    // edge points, one split, and three faces where there were two.
    EXPECT_EQ(split.result.edge_points, 2u);
    EXPECT_EQ(m.count_alive_faces(), 3u);
}

TEST(CutCommands, RefusedStrokeKeepsItsMessageAndLabel) {
    Mesh m;
    curve_u(m);
    // A single point makes no segment. The refusal's message must stay readable on the command
    // after redo(), and the label is still the one given to the constructor.
    HealFacesCommand heal(&m, {{0, 0, 0}}, "Freehand");
    heal.redo();
    EXPECT_TRUE(heal.is_noop());
    EXPECT_EQ(heal.result.message, "the stroke is too short to close anything");
    EXPECT_EQ(heal.label(), "Freehand");
}

}  // namespace
}  // namespace zelkor
