// The site commands through execute, undo and redo cycles (every record compared byte for
// byte): crop and merge by whole copies, extrude-up and massing by appended ranges with
// their link arrays, roads by plain ranges, moved vertices by saved positions and normals,
// the stamp by saved positions with the normals around them refreshed, the contour join by
// padded curve lists, and flatten by saved node vertices. Refusals and runs that change
// nothing take no undo step (the stamp excepted) and leave every element as it was.
#include "generators/site_commands.h"

#include <gtest/gtest.h>

#include "core/commands/site_command.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;
using testing::CommandCase;
using testing::run_command_case;
using testing::square;
using testing::UndoCompare;

// The tables pair a function that fills a mesh with one that builds a command and one that makes
// the expected change by calling the engine directly; a null third function means that the run
// must change nothing and take no undo step. The remaining tests call redo and undo themselves, or
// go through a CommandHistory, to look at results, saved data and flags that a table cannot show.
// The fixtures add vertices and faces in a fixed order, and the cases name them by index, so
// reordering a fixture changes what a case selects.
std::vector<Vec2> site_rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Other fields keep their defaults. The outline is taken by value and moved in, so callers can
// pass a temporary without a second copy.
BuildingFootprint site_footprint(std::vector<Vec2> outer, float height = 3.0f) {
    BuildingFootprint f;
    f.outer = std::move(outer);
    f.height = height;
    return f;
}

// The closed mark is stored as a number, 1 or 0. The first point is not repeated at the end of a
// closed curve; the mark alone stands for the last edge.
Curve contour(std::vector<Vec3> points, bool closed) {
    Curve c;
    c.points = std::move(points);
    c.closed = closed ? 1 : 0;
    return c;
}

Curve square_contour(float x0, float y0, float x1, float y1, float z) {
    return contour({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, true);
}

void site_cube(Mesh& m) { add_cube(m, 10.0f); }

// The footprints meet along x = 10 over the same y range and height, so the boxes share one
// complete wall for the merge to work on. ASSERT macros return from the enclosing function without
// a value, which is why this helper and the checking lambdas return void.
void two_boxes(Mesh& m) {
    ASSERT_TRUE(
        generate_buildings(
            m, {site_footprint(site_rect(0, 0, 10, 10)), site_footprint(site_rect(10, 0, 20, 10))},
            {})
            .ok);
}

// The square is the sole face of a new mesh, so the extrude cases can select it as face 0.
void flat_square(Mesh& m) { add_face(m, square(0, 0, 10)); }

// A 19 x 19 grid of unit quads from (-4, -4), flat at z = 0.
void terrain(Mesh& m) {
    // x runs fastest, so the vertex at (i, j) has index (j + 4) * 19 + (i + 4); the point (0, 0)
    // is 4 * 19 + 4 = 80.
    for (int j = -4; j <= 14; ++j)
        for (int i = -4; i <= 14; ++i) m.add_vertex({float(i), float(j), 0.0f});
    for (int j = 0; j < 18; ++j) {
        for (int i = 0; i < 18; ++i) {
            // A row holds 19 vertices but 18 quads. For j = 1, i = 2 the corners are 21, 22, 41
            // and 40: counter-clockwise from above, so the normal points up. That quad's face
            // index is 1 * 18 + 2 = 20.
            const auto a = static_cast<std::uint32_t>(j * 19 + i);
            m.add_quad(a, a + 1, a + 20, a + 19);
        }
    }
    m.link_shared_edges();
}

// The grid reaches 4 units past this square on each side, which leaves room for the slope of width
// 2 that the stamp cases ask for.
const std::vector<Vec2> kStampSquare = site_rect(0, 0, 10, 10);

TEST(SiteCommands, BuildingCommandsUndoAndRedoExactly) {
    const std::vector<CommandCase> cases = {
        {"crop half a cube", site_cube,
         [](Mesh& m) {
             // The cube spans 0 to 10 in x and y, so only the side at x = 5 cuts it; the other
             // three lie 1 unit outside.
             return std::make_unique<CropToBoundaryCommand>(&m, site_rect(-1, -1, 5, 11), CropOptions{});
         },
         [](Mesh& m) { ASSERT_TRUE(crop_to_boundary(m, site_rect(-1, -1, 5, 11), {}).ok); },
         UndoCompare::KeepSlots, 2, UndoCompare::KeepSlots},
        // A boundary around everything applies no plane: it changes nothing and takes no step.
        {"crop around everything", site_cube,
         [](Mesh& m) {
             return std::make_unique<CropToBoundaryCommand>(&m, site_rect(-5, -5, 15, 15), CropOptions{});
         },
         nullptr},
        // One along the model's own outline applies planes that cut nothing: no step either.
        {"crop along the model's outline", site_cube,
         [](Mesh& m) {
             return std::make_unique<CropToBoundaryCommand>(&m, site_rect(0, 0, 10, 10), CropOptions{});
         },
         nullptr},
        {"crop refused: concave", site_cube,
         [](Mesh& m) {
             // An L-shaped outline: it turns left at five corners and right at (5, 5). It does not
             // cross itself, so concavity alone is what gets it refused.
             return std::make_unique<CropToBoundaryCommand>(
                 &m, std::vector<Vec2>{{-1, -1}, {11, -1}, {11, 5}, {5, 5}, {5, 11}, {-1, 11}},
                 CropOptions{});
         },
         nullptr},
        {"merge two abutting boxes", two_boxes,
         [](Mesh& m) {
             return std::make_unique<MergeSolidBuildingsCommand>(&m, MergeBuildingsOptions{});
         },
         [](Mesh& m) { ASSERT_TRUE(merge_solid_buildings(m, {}).ok); }, UndoCompare::KeepSlots, 2,
         UndoCompare::KeepSlots},
        {"merge with nothing to merge", site_cube,
         [](Mesh& m) {
             // A single cube has no neighbour to join, so the same command that merges two boxes
             // must leave it alone.
             return std::make_unique<MergeSolidBuildingsCommand>(&m, MergeBuildingsOptions{});
         },
         nullptr},
        {"extrude a square up to its contour", flat_square,
         [](Mesh& m) {
             // The contour at z = 3 surrounds the square with 5 units to spare, so the whole face
             // lies under it.
             return std::make_unique<ExtrudeUpToContoursCommand>(
                 &m, std::vector<std::uint32_t>{0},
                 std::vector<Curve>{square_contour(-5, -5, 15, 15, 3)}, ExtrudeUpOptions{});
         },
         [](Mesh& m) {
             ASSERT_TRUE(
                 extrude_up_to_contours(m, {0}, {square_contour(-5, -5, 15, 15, 3)}, {}).ok);
         },
         UndoCompare::KeepSlots},
        {"extrude with only an open contour", flat_square,
         [](Mesh& m) {
             // The same height as the contour above, but three points left open enclose no area,
             // so there is nothing to extrude up to.
             return std::make_unique<ExtrudeUpToContoursCommand>(
                 &m, std::vector<std::uint32_t>{0},
                 std::vector<Curve>{contour({{-5, -5, 3}, {15, -5, 3}, {15, 15, 3}}, false)},
                 ExtrudeUpOptions{});
         },
         nullptr},
        {"massing beside an existing box", site_cube,
         [](Mesh& m) {
             // The new box touches the cube along x = 10 and has the same height of 10, so new
             // geometry is appended right against faces that already exist and must come back
             // unchanged on undo.
             return std::make_unique<GenerateBuildingsCommand>(
                 &m,
                 std::vector<BuildingFootprint>{site_footprint(site_rect(10, 0, 20, 10), 10.0f)},
                 MassingOptions{});
         },
         [](Mesh& m) {
             ASSERT_TRUE(
                 generate_buildings(m, {site_footprint(site_rect(10, 0, 20, 10), 10.0f)}, {}).ok);
         },
         UndoCompare::KeepSlots},
        {"massing with an invalid footprint", site_cube,
         [](Mesh& m) {
             // Three points on the line y = 0 have the right count but enclose no area.
             return std::make_unique<GenerateBuildingsCommand>(
                 &m, std::vector<BuildingFootprint>{site_footprint({{0, 0}, {1, 0}, {2, 0}})},
                 MassingOptions{});
         },
         nullptr},
        {"straight road", nullptr,
         [](Mesh& m) {
             return std::make_unique<MakeRoadProfileCommand>(
                 &m, std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}}, RoadProfileOptions{});
         },
         [](Mesh& m) {
             ASSERT_TRUE(build_road_profile(m, {{0, 0, 0}, {10, 0, 0}}, {}).ok);
         },
         UndoCompare::KeepSlots},
        {"road with one point", site_cube,
         [](Mesh& m) {
             // One point gives the road no direction to run in.
             return std::make_unique<MakeRoadProfileCommand>(&m, std::vector<Vec3>{{0, 0, 0}},
                                                             RoadProfileOptions{});
         },
         nullptr},
    };
    for (const CommandCase& c : cases) run_command_case(c);
}

TEST(SiteCommands, RefusedFirstRunsKeepTheirResultAndNeverRunAgain) {
    Mesh m;
    flat_square(m);
    // A full copy is the reference: both the refused run and the undo and redo after it must leave
    // the mesh matching this state.
    const Mesh before = m;
    ExtrudeUpToContoursCommand extrude(&m, {0}, {contour({{-5, -5, 3}, {15, -5, 3}}, false)}, {});
    extrude.redo();
    EXPECT_FALSE(extrude.result.ok);
    EXPECT_STRNE(extrude.result.message, "");
    // The refusal is recorded twice over: failed marks the run, and is_noop is what keeps such a
    // command from counting as a step.
    EXPECT_TRUE(extrude.failed && extrude.is_noop());
    testing::expect_restored(m, before, UndoCompare::KeepSlots);
    extrude.undo();
    extrude.redo();
    testing::expect_restored(m, before, UndoCompare::KeepSlots);

    // A crop refusal stays ready: the next redo runs the engine again.
    CropToBoundaryCommand crop(&m, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {});
    // The boundary's edges from (0, 0) to (10, 10) and from (10, 0) to (0, 10) cross at (5, 5), so
    // the outline is a bow tie and is refused.
    crop.redo();
    EXPECT_FALSE(crop.result.ok);
    EXPECT_FALSE(crop.state.executed);
    // The boundary is read again on redo as long as executed is false, so replacing it here lets
    // the same command object succeed.
    crop.boundary = site_rect(-1, -1, 5, 11);
    crop.redo();
    EXPECT_TRUE(crop.result.ok);
    EXPECT_TRUE(crop.state.executed);
}

TEST(SiteCommands, AMassingThatFailsPartWayIsRolledBack) {
    Mesh m;
    site_cube(m);
    const Mesh before = m;
    // The first footprint is valid and the second is three points on one line, so the failure can
    // come after geometry for the first has been added.
    GenerateBuildingsCommand command(
        &m, {site_footprint(site_rect(20, 0, 30, 10)), site_footprint({{40, 0}, {41, 0}, {42, 0}})},
        {});
    command.redo();
    ASSERT_FALSE(command.result.ok);
    EXPECT_TRUE(command.is_noop());
    // The roll-back flag is demanded only if the result lists a building. A refusal before
    // anything was built has nothing to roll back, and the mesh comparison below covers both
    // outcomes.
    if (!command.result.buildings.empty()) {
        EXPECT_TRUE(command.rolled_back);
    }
    testing::expect_restored(m, before, UndoCompare::KeepSlots);
    EXPECT_EQ(m.count_alive_faces(), before.count_alive_faces());
}

TEST(SiteCommands, TheAdapterHandsTheResultToTheCaller) {
    Mesh m;
    site_cube(m);
    CommandHistory history;
    // The arguments after the history are those of the command's constructor. The caller gets the
    // engine's result together with a flag saying whether the mesh changed.
    const auto run = run_site_command<CropToBoundaryCommand>(history, &m, site_rect(-1, -1, 5, 11),
                                                             CropOptions{});
    EXPECT_TRUE(run.changed);
    EXPECT_TRUE(run.result.ok);
    EXPECT_GT(run.result.planes_applied, 0u);
    EXPECT_EQ(history.size(), 1u);
    const auto refused =
        run_site_command<MakeRoadProfileCommand>(history, &m, std::vector<Vec3>{}, RoadProfileOptions{});
    EXPECT_FALSE(refused.changed);
    EXPECT_FALSE(refused.result.ok);
    EXPECT_STRNE(refused.result.message, "");
    // Still 1: the refused road, which was given no points, left the crop as the one undo step.
    EXPECT_EQ(history.size(), 1u);
}

// ---------------------------------------------------------------- moved vertices

// Three corners of a flat square at z = 0 and 2, 2; one at 0.
void square_with_two_raised(Mesh& m) {
    // The cases rely on this order: indices 0 and 3 are the low corners at x = 0, 1 and 2 the
    // raised ones at x = 1.
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 2});
    const std::uint32_t c = m.add_vertex({1, 1, 2});
    const std::uint32_t d = m.add_vertex({0, 1, 0});
    m.add_quad(a, b, c, d);
}

TEST(SiteCommands, MovingCommandsRestorePositionsAndNormals) {
    const std::vector<CommandCase> cases = {
        {"move three to z = 2, two already there", square_with_two_raised,
         [](Mesh& m) {
             return std::make_unique<MoveVerticesToLevelCommand>(
                 &m, std::vector<std::uint32_t>{0, 1, 2}, 2.0f, 1e-6f);
         },
         [](Mesh& m) {
             const MoveResult r = set_vertices_z(m, {0, 1, 2}, 2.0f, 1e-6f);
             // Three vertices are selected, but 1 and 2 are already at z = 2 within the tolerance,
             // so only vertex 0 counts as moved.
             ASSERT_EQ(r.moved, 1u);
         }},
        {"move onto a tilted plane", square_with_two_raised,
         [](Mesh& m) {
             // The plane through (0, 0, 1) with normal (0.1, 0, 1) is z = 1 - 0.1x. The command
             // gets the ids as 3, 0 and the direct call as 0, 3, so the outcome must not depend on
             // their order.
             return std::make_unique<MoveVerticesToLevelCommand>(
                 &m, std::vector<std::uint32_t>{3, 0}, Vec3{0, 0, 1}, Vec3{0.1f, 0, 1}, true,
                 1e-6f);
         },
         [](Mesh& m) {
             ASSERT_TRUE(project_vertices_onto_plane(m, {0, 3}, Plane{{0, 0, 1}, {0.1f, 0, 1}},
                                                     true, 1e-6f)
                             .ok);
         }},
        {"move already at the level", square_with_two_raised,
         [](Mesh& m) {
             return std::make_unique<MoveVerticesToLevelCommand>(
                 &m, std::vector<std::uint32_t>{1, 2}, 2.0f, 1e-6f);
         },
         nullptr},
        {"stamp a plateau", terrain,
         [](Mesh& m) { return std::make_unique<StampTerrainCommand>(&m, kStampSquare, 5.0f, 2.0f); },
         [](Mesh& m) { ASSERT_GT(m.stamp_terrain(kStampSquare, 5.0f, 2.0f), 0u); }},
        {"stamp that reaches nothing still takes a step", terrain,
         [](Mesh& m) {
             // The footprint starts at 100 while the grid ends at 14, so no vertex is reached. The
             // empty function below, unlike a null one, says that a step is expected although the
             // mesh stays the same.
             return std::make_unique<StampTerrainCommand>(&m, site_rect(100, 100, 110, 110), 5.0f, 2.0f);
         },
         [](Mesh&) {}},
    };
    for (const CommandCase& c : cases) run_command_case(c);
}

TEST(SiteCommands, StampUndoRefreshesTheNormalsItLeavesBehind) {
    Mesh m;
    terrain(m);
    const Mesh before = m;
    StampTerrainCommand stamp(&m, kStampSquare, 5.0f, 2.0f);
    EXPECT_EQ(stamp.label(), "Stamp");
    stamp.redo();
    // Face index of the quad whose lower-left corner is (-2, 5): 9 * 18 + 2 = 164. It lies on the
    // slope just left of the square, so stamping must tilt its normal away from straight up.
    const std::uint32_t slope_face = (5 + 4) * 18 + (-2 + 4);
    EXPECT_LT(m.faces()[slope_face].normal.z, 0.99f);
    stamp.undo();
    testing::expect_same_mesh(m, before);
    // Putting positions back is not enough: a normal left from the stamped state would still be
    // tilted here.
    EXPECT_EQ(m.faces()[slope_face].normal.z, 1.0f);
    // A redo stamps again over the restored positions; the count is read directly.
    stamp.redo();
    // 121 grid points lie in or on the square (11 x 11), 44 lie one unit outside its sides (4 x
    // 11), and 4 sit diagonally off the corners at about 1.41. Points exactly 2 away are not
    // counted.
    EXPECT_EQ(stamp.count, 121 + 44 + 4);
    EXPECT_FALSE(stamp.is_noop());
    // A footprint that cannot stamp: nothing saved stays applied, undo does nothing.
    StampTerrainCommand none(&m, {{0, 0}, {1, 1}}, 5.0f, 2.0f);
    none.redo();
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.changed);
    // Compared with the stamped mesh, not the flat one: undoing the command that did nothing must
    // not take back the earlier stamp.
    const Mesh stamped = m;
    none.undo();
    testing::expect_same_mesh(m, stamped);
}

TEST(SiteCommands, DrapeTakesOnlyValidDistinctIds) {
    Mesh ground;
    add_face(ground, {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}});
    Mesh m;
    m.add_vertex({0, 0, 5});
    m.add_vertex({1, 0, 5});
    const std::uint32_t dead = m.add_vertex({2, 0, 5});
    // The flag is cleared directly, so the slot stays in place and the other indices do not shift.
    m.vertices().write(dead).alive = 0;
    const Mesh before = m;
    CommandHistory history;
    auto command = std::make_unique<DrapeVerticesCommand>(
        &m, std::vector<std::uint32_t>{1, dead, 99, 0, 1}, &ground, DrapeOptions{});
    // Ownership moves to the history on execute, so this plain pointer is kept to read the
    // command's fields afterwards.
    DrapeVerticesCommand* drape = command.get();
    EXPECT_EQ(drape->label(), "Project Down");
    history.execute(std::move(command));
    // From 1, 2, 99, 0, 1 the dead 2, the out-of-range 99 and the repeated 1 are dropped, and the
    // rest is sorted.
    EXPECT_EQ(drape->saved.ids, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(drape->result.moved, 2u);
    EXPECT_NEAR(m.vertices()[0].position().z, 0.0f, 1e-5f);
    EXPECT_EQ(m.vertices()[dead].position().z, 5.0f);
    history.undo();
    testing::expect_same_mesh(m, before);
    history.redo();
    EXPECT_NEAR(m.vertices()[1].position().z, 0.0f, 1e-5f);

    // The same command class serves both directions; this option also changes its label.
    DrapeOptions up;
    up.up = true;
    DrapeVerticesCommand magnet(&m, {dead, 99}, &ground, up);
    EXPECT_EQ(magnet.label(), "Magnet");
    magnet.redo();
    EXPECT_FALSE(magnet.result.ok);
    EXPECT_TRUE(magnet.is_noop());
    // With no usable id nothing is saved, so the undo below has nothing to write and the dead
    // vertex stays at z = 5.
    EXPECT_TRUE(magnet.saved.ids.empty());
    magnet.undo();
    EXPECT_EQ(m.vertices()[dead].position().z, 5.0f);
}

TEST(SiteCommands, OnlyUnusableIdsAreRefusedAsSuch) {
    // Every typed id dead or out of range: each verb says so rather than that nothing was
    // selected, and nothing moves.
    Mesh ground;
    add_face(ground, {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}});
    Mesh m;
    m.add_vertex({0, 0, 5});
    const std::uint32_t dead = m.add_vertex({2, 0, 5});
    m.vertices().write(dead).alive = 0;
    const Mesh before = m;
    // 4294967295 is the largest 32-bit index; adding 1 to it would wrap to 0. The dead id is
    // listed twice so that repeats are covered too.
    const std::vector<std::uint32_t> unusable{dead, 4294967295u, dead};
    DrapeVerticesCommand drape(&m, unusable, &ground, DrapeOptions{});
    MoveVerticesToLevelCommand level(&m, unusable, 1.0f, 1e-6f);
    MoveVerticesToLevelCommand plane(&m, unusable, Vec3{0, 0, 1}, Vec3{0, 0, 1}, false, 1e-6f);
    drape.redo();
    level.redo();
    plane.redo();
    for (const char* message : {drape.result.message, level.result.message, plane.result.message})
        EXPECT_STREQ(message, "every selected vertex is dead or out of range");
    EXPECT_TRUE(drape.is_noop() && level.is_noop() && plane.is_noop());
    testing::expect_same_mesh(m, before);
    // An empty list gets a different message from a list with no usable entry, so the two cases
    // can be told apart.
    MoveVerticesToLevelCommand empty(&m, {}, 1.0f, 1e-6f);
    empty.redo();
    EXPECT_STREQ(empty.result.message, "no vertices selected");
}

// ---------------------------------------------------------------- contours

TEST(SiteCommands, ContourJoinPadsTheListSoNoIndexDisappears) {
    const std::vector<CommandCase> cases = {
        {"two open ends at one level join",
         [](Mesh& m) {
             m.add_curve({{0, 0, 10}, {5, 0, 10}}, false);
             // The gap to the first curve's end is 0.1 at the same height, close enough to join
             // under the default options.
             m.add_curve({{5.1f, 0, 10}, {10, 0, 10}}, false);
         },
         [](Mesh& m) { return std::make_unique<JoinContourEndsCommand>(&m, ContourJoinOptions{}); },
         [](Mesh& m) {
             const ContourJoinResult r = join_contour_ends(m.curves(), {});
             ASSERT_TRUE(r.ok);
             ASSERT_EQ(r.curves.size(), 1u);
             // The engine returns one curve where the mesh had two. The joined curve goes into
             // slot 0, and slot 1 becomes a blank curve marked dead, so index 1 still exists after
             // the command.
             m.curves()[0] = r.curves[0];
             m.curves()[1] = Curve{};
             m.curves()[1].alive = 0;
         }},
        {"nothing to repair",
         [](Mesh& m) {
             m.add_curve({{0, 0, 10}, {5, 0, 10}, {5, 5, 10}}, true);
         },
         [](Mesh& m) { return std::make_unique<JoinContourEndsCommand>(&m, ContourJoinOptions{}); },
         nullptr},
    };
    for (const CommandCase& c : cases) run_command_case(c);
    // The label is read without running the command, so no mesh is needed.
    EXPECT_EQ(JoinContourEndsCommand(nullptr, {}).label(), "Join Contours");
}

// ---------------------------------------------------------------- flatten

TEST(SiteCommands, FlattenSavesEveryNodeBelowTheSelection) {
    using testing::DocumentCommandCase;
    // Set while the document is being filled and read later by the other two functions, which is
    // why they capture it by reference.
    SceneNode* outer = nullptr;
    testing::run_document_case(
        {"a group with two nested groups",
         [&](Document& d) {
             outer = d.create_group(d.root(), "outer");
             add_face(outer->mesh, square(0, 0, 1, 5));
             for (const char* name : {"a", "b"}) {
                 SceneNode* g = d.create_group(outer, name);
                 // These faces slope from z = 4 to z = 6, so flattening must change their normals
                 // as well as their heights; the flat face of the outer group could not show that.
                 add_face(g->mesh, {{0, 0, 4}, {1, 0, 6}, {1, 1, 6}, {0, 1, 4}});
             }
         },
         [&](Document& d) {
             FlattenOptions o;
             o.target_z = 0.0f;
             // Only the outer group is passed in; the nested groups have to be found through its
             // children.
             auto command =
                 std::make_unique<FlattenSelectionCommand>(&d, std::vector<SceneNode*>{outer}, o);
             EXPECT_EQ(command->label(), "Flatten Selection");
             return command;
         },
         [&](Document&) {
             EXPECT_EQ(outer->mesh.vertices()[0].position().z, 0.0f);
             // Vertex 1 of the nested face started at z = 6.
             EXPECT_EQ(outer->children[0]->mesh.vertices()[1].position().z, 0.0f);
             EXPECT_EQ(outer->children[0]->mesh.faces()[0].normal.z, 1.0f);
         }});
    // A node that is not in the document: no snapshot, a refused result, no step.
    Document d;
    // The node is owned by this local pointer and never attached to the document.
    SceneNodePtr stray = make_scene_node();
    add_face(stray->mesh, square(0, 0, 1, 5));
    CommandHistory history;
    auto command = std::make_unique<FlattenSelectionCommand>(
        &d, std::vector<SceneNode*>{stray.get()}, FlattenOptions{});
    FlattenSelectionCommand* flatten = command.get();
    history.execute(std::move(command));
    EXPECT_TRUE(flatten->saved.empty());
    EXPECT_FALSE(flatten->result.ok);
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(stray->mesh.vertices()[0].position().z, 5.0f);
}

}  // namespace
}  // namespace zelkor
