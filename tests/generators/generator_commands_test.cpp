// The undoable roofs, railing, clapboards, facade screens and tiles through the command
// harness: execute gives the builder's own mesh, undo kills what was appended (and, for the
// linked builders, writes the relinked half-edges and edges back), redo brings the same ids
// back, over several cycles; refusals keep the builder's text and change nothing.
#include "generators/generator_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/commands/command_harness.h"
#include "core/commands/history.h"
#include "core/commands/site_command.h"
#include "core/mesh/mesh.h"
#include "face_fixtures.h"
#include "generators/wall_runs.h"
#include "wall_test_paths.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::seg;
using testing::UndoCompare;

// Runs the generator commands against the plain builder functions and checks that undo and redo
// move between exact mesh states. The first test feeds a table of cases to the shared harness,
// pairing a command factory with a direct builder call that gives the expected mesh. Later tests
// use CommandHistory, run_site_command or a bare command to look closer at relinked half-edges,
// refusal text, empty results and reused history. The helpers above them supply the inputs, and
// the table's factory and builder must receive equal arguments or the comparison means nothing.
const std::vector<Vec2> kCommandPlan = {{0, 0}, {6, 0}, {6, 4}, {0, 4}};

// Turns on edge sharing, which makes a roof change half-edges that were in the mesh before it, so
// undo has more to do than kill its own faces.
RoofOptions linking() {
    RoofOptions o;
    o.link_shared_edges = true;
    return o;
}

// A room of walls built without relinking: its faces are islands whose shared edges a roof
// built with linking pairs up, so half-edges and edges that existed before the roof change.
void unlinked_walls(Mesh& mesh) {
    WallRunOptions o;
    // If the walls linked their own edges here, a roof would find fewer unpaired edges to join.
    o.relink_edges = false;
    build_wall_run(mesh,
                   {seg(0, 0, 6, 0), seg(6, 0, 6, 4), seg(6, 4, 0, 4), seg(0, 4, 0, 0)}, 3.0f,
                   0.2f, 1, o);
}

PitchedRoofSpec pitched() {
    PitchedRoofSpec spec;
    // Equals the 3.0f height of the walls from unlinked_walls, so the roof meets their tops and
    // has edges to share.
    spec.base_z = 3.0f;
    spec.step = 0.5f;
    return spec;
}

Profile handrail() {
    Profile p;
    p.id = "rail_60";
    p.name = "Rail";
    // The section is 0.045 wide, centred on x = 0, and 0.06 high with its underside at y = 0.
    p.outline = {{-0.0225f, 0}, {0.0225f, 0}, {0.0225f, 0.06f}, {-0.0225f, 0.06f}};
    return p;
}

// Two legs with a right-angle corner, so the railing has to turn once.
const std::vector<Vec3> kRailPath = {{0, 0, 0}, {3, 0, 0}, {3, 2, 0}};

// An upright 3 by 2.5 rectangle in the plane y = 0, wound so that its normal points to minus y.
std::vector<Vec3> wall_face() { return {{0, 0, 0}, {3, 0, 0}, {3, 0, 2.5f}, {0, 0, 2.5f}}; }
// The face is the first in an empty mesh and gets id 0, the id the clapboard cases pass.
void one_wall_face(Mesh& mesh) { add_face(mesh, wall_face()); }
std::vector<Vec3> floor_square(float size) {
    return {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
}

TileSpec tiles(float size) {
    TileSpec spec;
    spec.length = size;
    spec.width = size;
    spec.joint = 0.002f;
    spec.materials = {4, 5};
    return spec;
}

PanelFrame screen_frame() { return face_frame({0, 0, 0}, {0, -1, 0}, {0, 0, 1}); }

// A null setup starts from an empty mesh. The cases that end in empty braces have no builder to
// compare with, because the command is expected to refuse.
TEST(GeneratorCommands, ExecuteUndoRedoThroughTheHarness) {
    const CommandCase cases[] = {
        {"flat roof on an empty mesh", nullptr,
         [](Mesh& m) {
             return std::make_unique<BuildFlatRoofCommand>(m, kCommandPlan, FlatRoofSpec{}, RoofOptions{});
         },
         [](Mesh& m) { build_flat_roof(m, kCommandPlan, FlatRoofSpec{}, RoofOptions{}); },
         UndoCompare::KeepSlots, 3},
        {"flat roof with parapet linked onto walls", unlinked_walls,
         [](Mesh& m) {
             // This spec is repeated in the builder lambda below; a change to one must be made in
             // the other.
             FlatRoofSpec spec;
             spec.base_z = 3.0f;
             spec.parapet = 0.6f;
             return std::make_unique<BuildFlatRoofCommand>(m, kCommandPlan, spec, linking());
         },
         [](Mesh& m) {
             FlatRoofSpec spec;
             spec.base_z = 3.0f;
             spec.parapet = 0.6f;
             build_flat_roof(m, kCommandPlan, spec, linking());
         },
         UndoCompare::KeepSlots, 3},
        {"pitched roof linked onto walls", unlinked_walls,
         [](Mesh& m) {
             return std::make_unique<BuildPitchedRoofCommand>(m, kCommandPlan, pitched(), linking());
         },
         [](Mesh& m) { build_pitched_roof(m, kCommandPlan, pitched(), linking()); },
         UndoCompare::KeepSlots, 3},
        {"skeleton roof with fascia", unlinked_walls,
         [](Mesh& m) {
             SkeletonRoofSpec spec;
             spec.base_z = 3.0f;
             spec.fascia = 0.2f;
             return std::make_unique<BuildSkeletonRoofCommand>(m, kCommandPlan, spec, linking());
         },
         [](Mesh& m) {
             SkeletonRoofSpec spec;
             spec.base_z = 3.0f;
             spec.fascia = 0.2f;
             build_skeleton_roof(m, kCommandPlan, spec, linking());
         },
         UndoCompare::KeepSlots, 2},
        {"railing with a handrail profile", unlinked_walls,
         [](Mesh& m) {
             // The profile is a local that dies when this lambda returns, before the harness can
             // run the command, so execute and redo cannot lean on this pointer.
             const Profile p = handrail();
             return std::make_unique<BuildRailingCommand>(m, kRailPath, RailingSpec{}, &p);
         },
         [](Mesh& m) {
             const Profile p = handrail();
             build_railing(m, kRailPath, RailingSpec{}, &p);
         },
         UndoCompare::KeepSlots, 3},
        {"railing without a profile", nullptr,
         [](Mesh& m) {
             return std::make_unique<BuildRailingCommand>(m, kRailPath, RailingSpec{}, nullptr);
         },
         [](Mesh& m) { build_railing(m, kRailPath, RailingSpec{}, nullptr); },
         UndoCompare::KeepSlots, 2},
        {"clapboards on a wall face", one_wall_face,
         [](Mesh& m) { return std::make_unique<ClapboardCommand>(m, 0u, ClapboardSpec{}); },
         [](Mesh& m) { lay_clapboards(m, 0u, ClapboardSpec{}); }, UndoCompare::KeepSlots, 3},
        {"facade screen in a frame", nullptr,
         [](Mesh& m) {
             // The command takes the spec before the frame, while build_facade_screen takes the
             // frame first.
             return std::make_unique<FacadeScreenCommand>(m, FacadeScreenSpec{}, screen_frame());
         },
         [](Mesh& m) { build_facade_screen(m, screen_frame(), FacadeScreenSpec{}); },
         UndoCompare::KeepSlots, 3},
        {"tiles on a floor", [](Mesh& m) { add_face(m, floor_square(1.0f)); },
         [](Mesh& m) { return std::make_unique<TileFaceCommand>(m, 0u, tiles(0.3f)); },
         [](Mesh& m) { tile_face(m, 0u, tiles(0.3f)); }, UndoCompare::KeepSlots, 3},
        // Refusals of the linked builders are held aside and leave the mesh as it was.
        {"refused: flat roof on two points", unlinked_walls,
         [](Mesh& m) {
             // The plan is a temporary too, gone before the command runs. Two points enclose no
             // area, which the roof builder refuses.
             return std::make_unique<BuildFlatRoofCommand>(
                 m, std::vector<Vec2>{{0, 0}, {1, 0}}, FlatRoofSpec{}, RoofOptions{});
         },
         {}},
        {"refused: railing on one point", nullptr,
         [](Mesh& m) {
             return std::make_unique<BuildRailingCommand>(m, std::vector<Vec3>{{1, 1, 0}},
                                                          RailingSpec{}, nullptr);
         },
         {}},
        // Refusals of the plain-range builders are held aside too.
        {"refused: clapboards on a missing face", one_wall_face,
         [](Mesh& m) { return std::make_unique<ClapboardCommand>(m, 99u, ClapboardSpec{}); },
         {}},
        {"refused: tiles on a missing face", [](Mesh& m) { add_face(m, floor_square(1.0f)); },
         [](Mesh& m) { return std::make_unique<TileFaceCommand>(m, 7u, tiles(0.3f)); },
         {}},
        {"refused: facade screen with a frame wider than the panel", nullptr,
         [](Mesh& m) {
             FacadeScreenSpec spec;
             // Only the frame width differs from the default spec that the earlier screen case
             // builds, so it alone causes the refusal.
             spec.frame_width = 2.0f;
             return std::make_unique<FacadeScreenCommand>(m, spec, screen_frame());
         },
         {}},
    };
    for (const CommandCase& c : cases) testing::run_command_case(c);
}

TEST(GeneratorCommands, PitchedRoofAgainstAWallRestoresItsHalfEdgesAndIds) {
    Mesh mesh;
    unlinked_walls(mesh);
    // A full copy is needed because the roof alters the wall's half-edges in place.
    const Mesh before = mesh;
    CommandHistory history;
    history.execute(std::make_unique<BuildPitchedRoofCommand>(mesh, kCommandPlan, pitched(), linking()));
    // A refused roof would leave the history empty, so one step confirms that there is something
    // to undo.
    ASSERT_EQ(history.size(), 1u);
    const Mesh built = mesh;
    // The roof really relinked half-edges of the wall (or the exact restore proves nothing).
    bool relinked = false;
    // The loop stops at the old count: slots beyond it belong to the roof and have nothing to
    // compare with. Comparing raw bytes covers every field of a half-edge.
    for (std::uint64_t h = 0; h < before.half_edges().size(); ++h)
        relinked |= std::memcmp(&built.half_edges()[h], &before.half_edges()[h],
                                sizeof(HalfEdge)) != 0;
    ASSERT_TRUE(relinked);
    history.undo();
    // Only the wall's slots are compared, since undo kills the appended elements and may leave
    // their slots in the arrays. The count of alive faces below covers the rest.
    for (std::uint64_t h = 0; h < before.half_edges().size(); ++h)
        ASSERT_EQ(std::memcmp(&mesh.half_edges()[h], &before.half_edges()[h], sizeof(HalfEdge)), 0)
            << "wall half-edge " << h;
    EXPECT_EQ(mesh.count_alive_faces(), before.count_alive_faces());
    history.redo();
    // Redo is held to the whole mesh as first built, ids and links included, not just to an equal
    // shape.
    testing::expect_same_mesh(mesh, built);
}

TEST(GeneratorCommands, RefusalsKeepTheBuildersText) {
    FlatRoofSpec inset;
    inset.parapet = 0.5f;
    // An inset of 5 from both sides needs 10, more than either the 6 or the 4 of the plan.
    inset.parapet_inset = 5.0f;
    Mesh mesh;
    CommandHistory history;
    // The returned pair keeps two answers apart: whether the mesh changed, and what the builder
    // said.
    const auto flat = run_site_command<BuildFlatRoofCommand>(history, mesh, kCommandPlan, inset,
                                                             RoofOptions{});
    EXPECT_FALSE(flat.changed);
    EXPECT_FALSE(flat.result.ok);
    EXPECT_STREQ(flat.result.message, "the parapet inset consumed the plan");

    // The path has two points but they coincide, so counting points is not enough to accept it.
    const auto rail = run_site_command<BuildRailingCommand>(
        history, mesh, std::vector<Vec3>{{1, 1, 0}, {1, 1, 0}}, RailingSpec{}, nullptr);
    EXPECT_FALSE(rail.changed);
    EXPECT_STREQ(rail.result.message, "a railing needs two distinct path points");

    const auto clap = run_site_command<ClapboardCommand>(history, mesh, 99u, ClapboardSpec{});
    EXPECT_FALSE(clap.changed) << "a refused clapboard takes no undo step";
    EXPECT_FALSE(clap.result.ok);
    EXPECT_FALSE(clap.result.message.empty());
    // Three refusals in a row have added no step, so a user's undo would not stop on something
    // that did nothing.
    EXPECT_EQ(history.size(), 0u);
}

TEST(GeneratorCommands, TilesThatLayNothingLeaveNothingApplied) {
    Mesh mesh;
    add_face(mesh, floor_square(1.0f));
    const Mesh before = mesh;
    TileSpec none = tiles(0.3f);
    // A tile without length cannot be laid, although the face itself exists.
    none.length = 0.0f;
    TileFaceCommand command(mesh, 0u, none);
    // The command is driven by hand without a history; this first redo is its initial run.
    command.redo();
    EXPECT_TRUE(command.new_faces().empty());
    EXPECT_FALSE(command.applied());
    EXPECT_TRUE(command.is_noop());
    // Undo and redo after an empty run must do no harm, so both are called before the mesh is
    // compared with its starting copy.
    command.undo();
    command.redo();
    testing::expect_same_mesh(mesh, before);
}

TEST(GeneratorCommands, ARoofMadeAfterAnUndoneRoofKeepsItsIds) {
    // The ids a replay brings back are the first run's: a second roof built while the first
    // is undone appends after it, and both come back whatever the order of undo and redo.
    Mesh mesh;
    CommandHistory history;
    history.execute(std::make_unique<BuildFlatRoofCommand>(mesh, kCommandPlan, FlatRoofSpec{},
                                                           RoofOptions{}));
    // Serves as the expected count for the second roof too, as that one has the same plan shape
    // and spec.
    const std::uint64_t first_faces = mesh.count_alive_faces();
    history.undo();
    EXPECT_EQ(mesh.count_alive_faces(), 0u);
    std::vector<Vec2> moved = kCommandPlan;
    // The plan is 6 wide, so a shift of 10 puts the second roof at x 10 to 16, clear of the first.
    for (Vec2& p : moved) p.x += 10.0f;
    // Runs while the first roof is undone, so its dead slots are still there and the new roof has
    // to append after them.
    history.execute(std::make_unique<BuildFlatRoofCommand>(mesh, moved, FlatRoofSpec{},
                                                           RoofOptions{}));
    EXPECT_EQ(mesh.count_alive_faces(), first_faces);
    history.undo();
    // Zero here means that undoing the second roof did not bring the first one back to life.
    EXPECT_EQ(mesh.count_alive_faces(), 0u);
    history.redo();
    EXPECT_EQ(mesh.count_alive_faces(), first_faces);
}

}  // namespace
}  // namespace zelkor
