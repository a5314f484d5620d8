// The undoable openings: cuts at a point and by sill, into one face and through the wall, give
// the cut's own mesh on execute, revive the wall faces with their ids and normals on undo and
// bring the same new faces back on redo; refused cuts change nothing. Placements keep one node
// object across undo and redo, use the default definitions, and carry their tag.
#include "generators/opening_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/commands/command_harness.h"
#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "generators/demo_buildings.h"
#include "generators/wall_runs.h"
#include "wall_test_paths.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::DocumentCommandCase;
using testing::seg;
using testing::UndoCompare;

// One straight wall 4 m long, 3 m high and 0.2 m thick along the x axis.
void wall(Mesh& mesh) {
    WallRunOptions o;
    build_wall_run(mesh, {seg(0, 0, 4, 0)}, 3.0f, 0.2f, 1, o);
}

// The largest alive face whose normal points along `n`.
std::uint32_t face_facing(const Mesh& mesh, Vec3 n) {
    std::uint32_t best = kNoId;
    float best_area = 0.0f;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        // Dead faces keep their slot in the array, so they must be skipped by hand. The 0.99 limit
        // admits normals within about 8 degrees of a unit vector n.
        if (!mesh.faces()[f].alive || dot(mesh.faces()[f].normal, n) < 0.99f) continue;
        const float a = mesh.face_area(f);
        // The strict comparison keeps the lowest index when areas are equal, which makes the
        // choice repeatable. If no face qualifies the result stays kNoId, and callers that index
        // with it need a match to exist.
        if (a > best_area) {
            best_area = a;
            best = f;
        }
    }
    return best;
}

// The front face's plane point at (x, z).
Vec3 on_front(const Mesh& mesh, float x, float z) {
    const std::uint32_t f = face_facing(mesh, {0, -1, 0});
    // One vertex is enough because the front face lies in a plane of constant y. x and z are not
    // checked against the outline, which lets a case ask for a point beside the wall.
    const float y = mesh.vertices()[mesh.face_vertices(f)[0]].position().y;
    return {x, y, z};
}

// The search runs afresh on each call. After a cut it can return a different face, so a test that
// needs the original id has to store it first.
std::uint32_t front(const Mesh& m) { return face_facing(m, {0, -1, 0}); }

TEST(CutOpeningCommand, ExecuteUndoRedoThroughTheHarness) {
    // The type of the sixth constructor argument selects the cut: a Vec3 cuts at a point, a float
    // cuts by sill height. The fourth entry of a case makes the same cut with a direct Mesh call,
    // and refused cases leave it empty because there is no result to match.
    const CommandCase cases[] = {
        {"door through the wall at a point, far face found", wall,
         [](Mesh& m) {
             // The final 0.0 matches the last argument of the direct call below, and leaves the
             // far face to be found in the mesh rather than given by a thickness.
             return std::make_unique<CutOpeningCommand>(m, front(m), 2, 0.9f, 2.0f,
                                                        on_front(m, 1.5f, 1.0f), 0.0f);
         },
         [](Mesh& m) { m.cut_opening_through(front(m), on_front(m, 1.5f, 1.0f), 0.9f, 2.0f, 0.0f); },
         UndoCompare::KeepSlots, 3},
        {"window at a point into one face (a plain kind)", wall,
         [](Mesh& m) {
             // Kind 5 has no name of its own, yet a cut at a point is accepted and goes into the
             // one face, just like a plain rectangular opening.
             return std::make_unique<CutOpeningCommand>(m, front(m), 5, 1.2f, 1.0f,
                                                        on_front(m, 2.0f, 1.5f), 0.2f);
         },
         [](Mesh& m) { m.cut_rectangular_opening(front(m), on_front(m, 2.0f, 1.5f), 1.2f, 1.0f); },
         UndoCompare::KeepSlots, 3},
        {"window by sill into one face", wall,
         [](Mesh& m) {
             return std::make_unique<CutOpeningCommand>(m, front(m), 1, 1.2f, 1.0f, 0.9f, 0.2f);
         },
         [](Mesh& m) { m.cut_wall_opening(front(m), 1.2f, 1.0f, 0.9f); }, UndoCompare::KeepSlots,
         3},
        {"window by sill through the wall", wall,
         [](Mesh& m) {
             return std::make_unique<CutOpeningCommand>(m, front(m), 3, 1.2f, 1.0f, 0.9f, 0.0f);
         },
         [](Mesh& m) { m.cut_door_opening_through(front(m), 1.2f, 1.0f, 0.9f, 0.0f); },
         UndoCompare::KeepSlots, 3},
        {"refused: window larger than the face", wall,
         [](Mesh& m) {
             // The opening is 6 wide and the wall only 4 long, so no sill height could make it
             // fit.
             return std::make_unique<CutOpeningCommand>(m, front(m), 1, 6.0f, 1.0f, 0.9f, 0.2f);
         },
         {}},
        {"refused: door through at a point off the face", wall,
         [](Mesh& m) {
             // The wall ends at x = 4, so x = 9 is in the plane of the front face but outside its
             // outline.
             return std::make_unique<CutOpeningCommand>(m, front(m), 2, 0.9f, 2.0f,
                                                        on_front(m, 9.0f, 1.0f), 0.0f);
         },
         {}},
        {"refused: centred cut of a plain kind", wall,
         [](Mesh& m) {
             // With a sill instead of a point, an unnamed kind has no cut to run. Kind 5 above
             // succeeds only because it is given a point.
             return std::make_unique<CutOpeningCommand>(m, front(m), 7, 1.0f, 1.0f, 0.5f, 0.2f);
         },
         {}},
        // The cut refreshes the face's normal before it finds the rectangle too large: the
        // stale normal must come back bit for bit.
        {"refused: window too large on a face with a stale normal",
         [](Mesh& m) {
             wall(m);
             std::vector<Vec3> normals;
             for (std::uint64_t f = 0; f < m.faces().size(); ++f)
                 normals.push_back(m.faces()[f].normal);
             // The replacement has unit length (0.36 + 0.64 = 1) but is tilted well away from the
             // true -y direction. One entry is pushed for each face slot, dead ones included, so
             // that the list lines up with the face indices.
             normals[front(m)] = {0.0f, -0.6f, 0.8f};
             restore_face_normals(m, normals);
         },
         [](Mesh& m) {
             // front() can no longer find this face, since its stored normal gives a dot product
             // of only 0.6 with -y. It is looked up by the stale normal instead.
             const std::uint32_t stale = face_facing(m, {0.0f, -0.6f, 0.8f});
             // EXPECT is used because this lambda returns a value, and the ASSERT macros return
             // without one.
             EXPECT_NE(stale, kNoId);
             return std::make_unique<CutOpeningCommand>(m, stale, 1, 6.0f, 1.0f, 0.9f, 0.2f);
         },
         {}},
        {"refused: a face that does not exist", wall,
         [](Mesh& m) {
             // The index is far past the few faces of a single straight wall, so the command must
             // refuse it before reading the face.
             return std::make_unique<CutOpeningCommand>(m, 999u, 0, 1.0f, 2.0f, 0.0f, 0.2f);
         },
         {}},
    };
    for (const CommandCase& c : cases) testing::run_command_case(c);
}

TEST(CutOpeningCommand, DoorAtAPointRevivesBothWallFacesWithIdsAndNormals) {
    Mesh mesh;
    wall(mesh);
    // Both ids are taken before the cut. Afterwards the largest face in each direction is a new
    // one, and the test could no longer name the faces that have to come back.
    const std::uint32_t near_face = front(mesh);
    const std::uint32_t far_face = face_facing(mesh, {0, 1, 0});
    const Mesh before = mesh;
    CommandHistory history;
    auto owned = std::make_unique<CutOpeningCommand>(mesh, near_face, 2, 0.9f, 2.0f,
                                                     on_front(mesh, 1.5f, 1.0f), 0.0f);
    // The history takes ownership in the next step, so this pointer only observes the command and
    // is valid for as long as the history keeps it.
    CutOpeningCommand* command = owned.get();
    history.execute(std::move(owned));
    ASSERT_TRUE(command->executed());
    EXPECT_EQ(command->label(), "Door Opening Through");
    // Both wall faces are replaced (a neighbour the rectangle touches may be rebuilt too).
    const std::vector<std::uint32_t>& killed = command->killed_faces();
    EXPECT_TRUE(std::is_sorted(killed.begin(), killed.end()));
    EXPECT_NE(std::find(killed.begin(), killed.end(), near_face), killed.end());
    EXPECT_NE(std::find(killed.begin(), killed.end(), far_face), killed.end());
    const Mesh after = mesh;
    // The second cycle undoes a redo rather than the first execute, so it catches state that redo
    // fails to record again.
    for (int cycle = 0; cycle < 2; ++cycle) {
        history.undo();
        EXPECT_TRUE(mesh.faces()[near_face].alive);
        EXPECT_TRUE(mesh.faces()[far_face].alive);
        for (std::uint32_t f = 0; f < before.faces().size(); ++f) {
            const Vec3 a = mesh.faces()[f].normal;
            const Vec3 b = before.faces()[f].normal;
            // Bytes are compared rather than values: a recomputed normal could differ in the last
            // bit or turn 0.0 into -0.0, which == would accept.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "normal of face " << f;
        }
        history.redo();
        EXPECT_FALSE(mesh.faces()[near_face].alive);
        EXPECT_FALSE(mesh.faces()[far_face].alive);
        testing::expect_same_mesh(mesh, after);
    }
}

TEST(CutOpeningCommand, LabelsFollowTheKind) {
    // The mesh stays empty and nothing is executed, so the label has to come from the kind alone.
    // Both constructors are tried, and values outside 0 to 3, negative ones included, fall back to
    // "Opening".
    Mesh mesh;
    const std::pair<std::int32_t, const char*> table[] = {{0, "Door Opening"},
                                                          {1, "Window Opening"},
                                                          {2, "Door Opening Through"},
                                                          {3, "Window Opening Through"},
                                                          {4, "Opening"},
                                                          {-1, "Opening"}};
    for (const auto& [kind, text] : table) {
        EXPECT_EQ(CutOpeningCommand(mesh, 0, kind, 1, 1, 0.0f, 0.0f).label(), text);
        EXPECT_EQ(CutOpeningCommand(mesh, 0, kind, 1, 1, Vec3{}, 0.0f).label(), text);
    }
}

TEST(CutOpeningCommand, RefusedCutFailsAndLaterStepsDoNothing) {
    Mesh mesh;
    wall(mesh);
    const Mesh before = mesh;
    CutOpeningCommand command(mesh, front(mesh), 1, 6.0f, 1.0f, 0.9f, 0.2f);
    // Called without a history, the first redo is what attempts the cut. The refusal must be
    // remembered: the undo that follows has nothing to take back, and the second redo must not
    // leave a partial cut.
    command.redo();
    EXPECT_TRUE(command.failed());
    EXPECT_TRUE(command.is_noop());
    EXPECT_FALSE(command.executed());
    command.undo();
    command.redo();
    testing::expect_restored(mesh, before, UndoCompare::KeepSlots);
}

// ---------------------------------------------------------------- placement

void add_plate_definition(Document& doc, const std::string& id) {
    // The definition holds one flat quad, 1 by 0.1, which is enough to be found and placed. The id
    // doubles as the name.
    ComponentDefinition def;
    def.id = id;
    def.name = id;
    def.category = "custom";
    Mesh& m = def.mesh;
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 0.1f, 0});
    const std::uint32_t d = m.add_vertex({0, 0.1f, 0});
    m.add_quad(a, b, c, d);
    // m refers to the mesh inside def, so it must not be used once def has been moved into the
    // document.
    doc.add_definition(std::move(def));
}

std::unique_ptr<Command> place(Document& doc, std::int32_t kind, std::string id,
                               std::int32_t tag = -1) {
    // The result is returned as a plain Command, so tests that need placed() or applied() cast it
    // back. The parent is the document's root, which is why they look for the new node among the
    // root's children.
    return std::make_unique<PlaceOpeningCommand>(doc, doc.root(), kind, 0.9f, 2.1f,
                                                 Vec3{1, 0, 0}, Vec3{0, -1, 0}, std::move(id),
                                                 tag);
}

TEST(PlaceOpeningCommand, ExecuteUndoRedoKeepsTheSameNode) {
    // The definitions are added under the command's constants but checked against literal ids, so
    // a changed default id fails here. The size assertion in each check comes first because
    // children[0] is read right after it.
    const DocumentCommandCase cases[] = {
        {"door by the default id, its definition present",
         [](Document& d) { add_plate_definition(d, PlaceOpeningCommand::kDefaultDoorId); },
         [](Document& d) { return place(d, 0, ""); },
         [](Document& d) {
             ASSERT_EQ(d.root()->children.size(), 1u);
             EXPECT_EQ(d.root()->children[0]->definition_id, "door_go_2canh_90");
         }},
        {"window by the default id, tagged",
         [](Document& d) {
             add_plate_definition(d, PlaceOpeningCommand::kDefaultWindowId);
             // The tag is created during setup, before the command is built, and the command then
             // refers to it by index 0.
             d.ensure_tag("Openings");
         },
         [](Document& d) { return place(d, 1, "", 0); },
         [](Document& d) {
             ASSERT_EQ(d.root()->children.size(), 1u);
             EXPECT_EQ(d.root()->children[0]->definition_id, "window_nhom_120x140");
             EXPECT_EQ(d.root()->children[0]->tag, 0);
         }},
        {"component by its id", [](Document& d) { add_plate_definition(d, "shelf"); },
         [](Document& d) { return place(d, 2, "shelf"); },
         [](Document& d) {
             ASSERT_EQ(d.root()->children.size(), 1u);
             EXPECT_EQ(d.root()->children[0]->definition_id, "shelf");
         }},
    };
    for (const DocumentCommandCase& c : cases) testing::run_document_case(c);
}

TEST(PlaceOpeningCommand, DefaultsLabelsAndRefusals) {
    // A door with an empty id makes its fallback definition under the default id.
    {
        Document doc;
        CommandHistory history;
        auto owned = place(doc, 0, "");
        auto* command = static_cast<PlaceOpeningCommand*>(owned.get());
        history.execute(std::move(owned));
        ASSERT_NE(command->placed(), nullptr);
        EXPECT_NE(doc.find_definition("door_go_2canh_90"), nullptr);
        // The address is kept only for comparison and is not followed while the placement is
        // undone. After redo it must match again, which shows that the command held on to the node
        // rather than building a new one.
        SceneNode* first = command->placed();
        history.undo();
        EXPECT_EQ(command->placed(), nullptr);
        EXPECT_TRUE(doc.root()->children.empty());
        history.redo();
        EXPECT_EQ(command->placed(), first);
        ASSERT_EQ(doc.root()->children.size(), 1u);
        EXPECT_EQ(doc.root()->children[0].get(), first);
    }
    // A component whose id names no definition places nothing and takes no undo step.
    for (const char* id : {"", "missing"}) {
        // Kind 2 has no default id, so an empty string is not replaced as it is for a door, and it
        // ends the same way as an unknown id.
        Document doc;
        CommandHistory history;
        auto owned = place(doc, 2, id);
        auto* command = static_cast<PlaceOpeningCommand*>(owned.get());
        history.execute(std::move(owned));
        EXPECT_EQ(history.size(), 0u);
        // The history drops the command from its steps but still exposes it through last_noop(),
        // which is how the test can go on to query it.
        EXPECT_EQ(history.last_noop(), command);
        EXPECT_FALSE(command->applied());
        // The history is empty at this point, so both calls must be harmless and must not retry
        // the placement.
        history.undo();
        history.redo();
        EXPECT_TRUE(doc.root()->children.empty());
        // The fallback definition is for doors with an empty id. A failed component must not add
        // one to the document.
        EXPECT_EQ(doc.definition_count(), 0u);
    }
    Document doc;
    const std::pair<std::int32_t, const char*> labels[] = {
        {0, "Place door"}, {1, "Place window"}, {2, "Place component"}, {-3, "Place component"}};
    // The id "x" names no definition, but these commands are never executed, so one document can
    // serve all four. Kinds other than 0 and 1 read as a component, negative ones included.
    for (const auto& [kind, text] : labels) EXPECT_EQ(place(doc, kind, "x")->label(), text);
}


// ---------------------------------------------------------------- undo on a built wall

// A door cut through the side wall of the generated townhouse (walls 0.15 m, a door already
// in the front wall), where the wall's surface is rebuilt around the opening: one undo gives
// back the model it was cut into, element for element.
TEST(CutOpeningCommand, UndoOnTheTownhouseSideWallGivesBackTheWholeWall) {
    TownhouseSpec spec;
    spec.windows = false;
    Mesh mesh = make_townhouse_shell(spec, 0.15f, nullptr);
    std::uint32_t wall = kNoId;
    float best = 0.0f;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        // Only faces that look towards -x are candidates, but this also admits surfaces inside the
        // building. face_facing would simply take the largest, so the loop adds its own test of
        // position.
        if (!mesh.faces()[f].alive || mesh.faces()[f].normal.x > -0.99f) continue;
        bool outer = true;
        for (std::uint32_t v : mesh.face_vertices(f))
            outer = outer && std::fabs(mesh.vertices()[v].position().x) < 1e-4f;
        if (outer && mesh.face_area(f) > best) {
            best = mesh.face_area(f);
            wall = f;
        }
    }
    ASSERT_NE(wall, kNoId);
    const Mesh before = mesh;
    CommandHistory history;
    // The height of the point, 1.05, is half the opening's 2.1, just as the 2.0 door in the
    // straight wall is cut at 1.0.
    auto owned = std::make_unique<CutOpeningCommand>(mesh, wall, 2, 0.9f, 2.1f,
                                                     Vec3{0.0f, 6.0f, 1.05f}, 0.0f);
    CutOpeningCommand* command = owned.get();
    history.execute(std::move(owned));
    ASSERT_TRUE(command->executed());
    const Mesh after = mesh;
    // Cutting through replaces faces and adds the sides of the opening, so the number of live
    // faces must rise. Without this check a cut that did nothing could pass the undo comparison.
    EXPECT_GT(after.count_alive_faces(), before.count_alive_faces());
    for (int cycle = 0; cycle < 2; ++cycle) {
        // The comparisons run inside shared helpers, so the trace is what tells which of the two
        // cycles failed.
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        history.undo();
        // Live elements are counted instead of array sizes, because faces that are no longer alive
        // still occupy slots. The counts give a short first hint before the full comparison.
        EXPECT_EQ(mesh.count_alive_faces(), before.count_alive_faces());
        EXPECT_EQ(mesh.count_alive_edges(), before.count_alive_edges());
        testing::expect_restored(mesh, before, UndoCompare::KeepSlots);
        history.redo();
        testing::expect_same_mesh(mesh, after);
    }
}

}  // namespace
}  // namespace zelkor
