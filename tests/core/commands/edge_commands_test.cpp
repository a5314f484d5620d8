// Erase, delete, local topology and edge flag commands: each through the command harness
// (first run, undo back to the state before, redo to the state after), the refusals that
// make a command a no-op, and the lookups the delete relies on.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/local_topology_commands.h"
#include "core/edit/edge_lookup.h"
#include "core/edit/local_topology.h"
#include "tests/support/box_mesh.h"
#include "topology_fixtures.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::run_command_case;
using testing::UndoCompare;
using namespace topology_fixtures;

// edge_at finds an edge from a point on it, so the cases name edges by their middles instead of by
// ids that depend on build order.
constexpr Vec3 kDiagonal{0.5f, 0.5f, 0.0f};
// The middle of the diagonal of cell (20, 20) of the indexed grid.
constexpr Vec3 kGridDiagonal{20.5f, 20.5f, 0.0f};

// A 40 x 40 grid of triangle pairs that keeps a current spatial index, as an open model does.
void indexed_triangle_grid(Mesh& m) {
    test::add_triangle_grid(m, 40, 40);
    // Called for its effect, the returned index is not used. Building it here means the commands
    // that follow edit a mesh whose index already exists.
    m.spatial_index();
}

// Two triangles on the edge from (0, 0, 0) to (1, 0, 0) and a third, unlinked one along it.
void three_faces_on_one_edge(Mesh& m) {
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({0.5f, 1, 0});
    const std::uint32_t d = m.add_vertex({0.5f, -1, 0});
    const std::uint32_t e = m.add_vertex({0.5f, 0, 1});
    m.add_triangle(a, b, c);
    m.add_triangle(b, a, d);
    // Has to come before the third triangle is added: it pairs the first two along their common
    // edge, while the last one merely uses the same two vertices.
    m.link_shared_edges();
    m.add_triangle(a, b, e);
}

TEST(EdgeCommands, HarnessCases) {
    // In most of these cases the expected state comes from calling the underlying mesh operation
    // directly, and the command has to arrive at the same mesh. A null in that place means that
    // the command must refuse and change nothing. The last entries, where given, choose how
    // strictly the undone mesh is compared.
    const std::vector<CommandCase> cases = {
        {"dissolve the diagonal", square_of_two_triangles,
         [](Mesh& m) {
             return std::make_unique<DissolveEdgeCommand>(&m, edge_at(m, kDiagonal), 1e-4f);
         },
         [](Mesh& m) {
             ASSERT_EQ(dissolve_edge(m, edge_at(m, kDiagonal), 1e-4f).kind,
                       DissolveFailure::kOk);
             EXPECT_EQ(m.count_alive_faces(), 1u);
         }},
        {"dissolve a naked edge", square_of_two_triangles,
         [](Mesh& m) {
             // An outer side has a face on one side only, so there is no second face to merge
             // with.
             return std::make_unique<DissolveEdgeCommand>(&m, edge_at(m, {0.5f, 0, 0}), 1e-4f);
         },
         nullptr},
        {"turn the diagonal", square_of_two_triangles,
         [](Mesh& m) {
             return std::make_unique<TurnEdgeCommand>(&m, edge_at(m, kDiagonal), 1e-4f);
         },
         [](Mesh& m) {
             ASSERT_EQ(turn_edge(m, edge_at(m, kDiagonal), 1e-4f).kind, TurnEdgeFailure::kOk);
         }},
        {"turn an edge between squares", two_squares,
         [](Mesh& m) {
             // Turning swaps the diagonal of two triangles, and the neighbours here are squares.
             return std::make_unique<TurnEdgeCommand>(&m, edge_at(m, {1, 0.5f, 0}), 1e-4f);
         },
         nullptr},
        {"collapse a border edge", two_squares,
         [](Mesh& m) {
             // The 0 selects the midpoint, matching the kMidpoint used for the expected mesh. The
             // left side from (0, 0) to (0, 1) shrinks to (0, 0.5).
             return std::make_unique<CollapseEdgeCommand>(&m, edge_at(m, {0, 0.5f, 0}), 0);
         },
         [](Mesh& m) {
             ASSERT_EQ(collapse_edge(m, edge_at(m, {0, 0.5f, 0}), CollapseTarget::kMidpoint).kind,
                       CollapseFailure::kOk);
         },
         UndoCompare::Exact, 2, UndoCompare::KeepSlots},
        {"collapse a dead edge id", two_squares,
         [](Mesh& m) { return std::make_unique<CollapseEdgeCommand>(&m, 999u, 0); }, nullptr},
        {"split the shared edge", two_squares,
         [](Mesh& m) {
             return std::make_unique<SplitEdgeCommand>(&m, edge_at(m, {1, 0.5f, 0}), 0.25f);
         },
         [](Mesh& m) {
             ASSERT_TRUE(m.split_edge(edge_at(m, {1, 0.5f, 0}), 0.25f).ok);
         },
         UndoCompare::KeepSlots},
        {"split edge welded", two_squares,
         [](Mesh& m) {
             return std::make_unique<SplitEdgeWeldedCommand>(&m, edge_at(m, {1, 0.5f, 0}), 0.5f);
         },
         [](Mesh& m) {
             ASSERT_TRUE(split_edge_welded(m, edge_at(m, {1, 0.5f, 0}), 0.5f).ok);
         }},
        // On a model with a current spatial index: the journal holds every block the
        // collapse wrote, its replaced faces and its relinked neighbours among them.
        {"collapse a diagonal of an indexed grid", indexed_triangle_grid,
         [](Mesh& m) {
             return std::make_unique<CollapseEdgeCommand>(&m, edge_at(m, kGridDiagonal), 0);
         },
         [](Mesh& m) {
             ASSERT_EQ(collapse_edge(m, edge_at(m, kGridDiagonal), CollapseTarget::kMidpoint).kind,
                       CollapseFailure::kOk);
         }},
        {"split edge welded on an indexed grid", indexed_triangle_grid,
         [](Mesh& m) {
             // Splits away from the middle, at a quarter, so that mixing up the two ends of the
             // edge would give a different vertex.
             return std::make_unique<SplitEdgeWeldedCommand>(&m, edge_at(m, kGridDiagonal), 0.25f);
         },
         [](Mesh& m) { ASSERT_TRUE(split_edge_welded(m, edge_at(m, kGridDiagonal), 0.25f).ok); }},
        // A third face along the edge: the split rebuilds the whole face set.
        {"split edge welded along three faces", three_faces_on_one_edge,
         [](Mesh& m) {
             return std::make_unique<SplitEdgeWeldedCommand>(&m, edge_at(m, {0.5f, 0, 0}), 0.5f);
         },
         [](Mesh& m) {
             const SplitEdgeWeldedResult r = split_edge_welded(m, edge_at(m, {0.5f, 0, 0}), 0.5f);
             ASSERT_TRUE(r.ok);
             // All three faces are rewritten, the unlinked one included. Following the links from
             // the edge would reach just two and leave the third without the new vertex.
             EXPECT_EQ(r.faces_rewritten, 3u);
         }},
        {"split edge welded at t 0", two_squares,
         [](Mesh& m) {
             // At t = 0 the new vertex would fall on an end of the edge and leave a piece without
             // length, so the split is refused.
             return std::make_unique<SplitEdgeWeldedCommand>(&m, edge_at(m, {1, 0.5f, 0}), 0.0f);
         },
         nullptr},
        {"unweld a shared corner", two_squares,
         [](Mesh& m) {
             // An empty face list means that the corner is separated for the faces around it; the
             // next case names face 1 and splits the corner for that one.
             return std::make_unique<SplitVertexCommand>(&m, 1u, std::vector<std::uint32_t>{});
         },
         [](Mesh& m) { ASSERT_TRUE(unweld_vertex(m, 1).ok); }},
        {"split a corner for one face", two_squares,
         [](Mesh& m) {
             return std::make_unique<SplitVertexCommand>(&m, 1u, std::vector<std::uint32_t>{1});
         },
         [](Mesh& m) { ASSERT_TRUE(split_vertex(m, 1, {1}).ok); }},
        {"erase the diagonal", square_of_two_triangles,
         [](Mesh& m) { return std::make_unique<EraseEdgeCommand>(&m, edge_at(m, kDiagonal)); },
         [](Mesh& m) {
             // Erasing the edge takes both triangles with it, unlike dissolving it, which merges
             // them into one face.
             std::vector<std::uint32_t> faces;
             ASSERT_TRUE(m.erase_edge(edge_at(m, kDiagonal), &faces));
             EXPECT_EQ(faces.size(), 2u);
         }},
        {"erase a face", two_squares,
         [](Mesh& m) { return std::make_unique<EraseFaceCommand>(&m, 1u); },
         [](Mesh& m) { ASSERT_TRUE(m.erase_face(1)); }},
        {"erase faces with a repeat", two_squares,
         [](Mesh& m) {
             // Face 1 is listed twice and face 7 does not exist, so the outcome must equal a
             // single erase of face 1.
             return std::make_unique<EraseFacesCommand>(&m, std::vector<std::uint32_t>{1, 1, 7});
         },
         [](Mesh& m) { ASSERT_TRUE(m.erase_face(1)); }},
        // With the joins: the soft or seam edge between two erased faces goes with them; one
        // that a face is left on, or a hard one, stays.
        {"erase two faces and the soft join between them",
         [](Mesh& m) {
             two_squares(m);
             m.set_edge_soft(edge_at(m, {1, 0.5f, 0}), 1);
         },
         [](Mesh& m) {
             // The last argument turns on the removal of joins; without it the command erases just
             // the faces.
             return std::make_unique<EraseFacesCommand>(&m, std::vector<std::uint32_t>{0, 1}, true);
         },
         [](Mesh& m) {
             // Looked up first, while the mesh is still whole, because the faces on both sides are
             // gone by the time the edge is erased.
             const std::uint32_t join = edge_at(m, {1, 0.5f, 0});
             ASSERT_TRUE(m.erase_face(0));
             ASSERT_TRUE(m.erase_face(1));
             ASSERT_TRUE(m.erase_edge(join));
         }},
        {"erase two faces and the seam between them",
         [](Mesh& m) {
             two_squares(m);
             m.set_edge_seam(edge_at(m, {1, 0.5f, 0}), 1);
         },
         [](Mesh& m) {
             // Lists the faces in the opposite order to the soft case, and the expected mesh
             // erases them in that order too.
             return std::make_unique<EraseFacesCommand>(&m, std::vector<std::uint32_t>{1, 0}, true);
         },
         [](Mesh& m) {
             // A seam is no edge a pick finds: the one on corners 1 and 4.
             std::uint32_t join = kNoId;
             for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
                 std::uint32_t a = 0, b = 0;
                 // The endpoints may come in either order. A sum of 5 also fits the pairs 0 and 5
                 // or 2 and 3, so one end must be 1 as well, which leaves 1 and 4.
                 if (m.edge_endpoints(e, a, b) && a + b == 5 && (a == 1 || b == 1)) join = e;
             }
             ASSERT_TRUE(m.erase_face(1));
             ASSERT_TRUE(m.erase_face(0));
             ASSERT_TRUE(m.erase_edge(join));
         }},
        {"erase one face beside a soft join",
         [](Mesh& m) {
             two_squares(m);
             m.set_edge_soft(edge_at(m, {1, 0.5f, 0}), 1);
         },
         [](Mesh& m) {
             // Face 0 still stands on the join, so the join has to stay although it is soft and
             // the option is on.
             return std::make_unique<EraseFacesCommand>(&m, std::vector<std::uint32_t>{1}, true);
         },
         [](Mesh& m) { ASSERT_TRUE(m.erase_face(1)); }},
        {"erase two faces with a hard edge between them", two_squares,
         [](Mesh& m) {
             // The edge ends up with no face on either side and stays all the same, since it is
             // neither soft nor a seam.
             return std::make_unique<EraseFacesCommand>(&m, std::vector<std::uint32_t>{0, 1}, true);
         },
         [](Mesh& m) {
             ASSERT_TRUE(m.erase_face(0));
             ASSERT_TRUE(m.erase_face(1));
         }},
        {"soften one edge", two_squares,
         [](Mesh& m) {
             return std::make_unique<SetEdgeSoftCommand>(&m, edge_at(m, {1, 0.5f, 0}), true);
         },
         [](Mesh& m) {
             m.set_edge_soft(edge_at(m, {1, 0.5f, 0}), 1);
         }},
        {"soften an edge outside the array", two_squares,
         [](Mesh& m) { return std::make_unique<SetEdgeSoftCommand>(&m, 500u, true); }, nullptr},
        {"hide one edge", two_squares,
         [](Mesh& m) {
             return std::make_unique<SetEdgeVisibleCommand>(&m, edge_at(m, {0, 0.5f, 0}), false);
         },
         [](Mesh& m) {
             m.set_edge_visible(edge_at(m, {0, 0.5f, 0}), 0);
         }},
        {"show a shown edge", two_squares,
         [](Mesh& m) {
             // The edge is visible from the start, so setting the same value changes nothing and
             // must not count as an edit.
             return std::make_unique<SetEdgeVisibleCommand>(&m, edge_at(m, {0, 0.5f, 0}), true);
         },
         nullptr},
        {"soften by angle", [](Mesh& m) { cube(m, false); },
         [](Mesh& m) { return std::make_unique<SoftenEdgesCommand>(&m, 95.0f); },
         [](Mesh& m) { EXPECT_EQ(m.soften_edges_by_angle(95.0f), 12); }},
        {"harden all",
         [](Mesh& m) {
             // Starts from a softened cube, because there would be nothing to harden on a fresh
             // one.
             cube(m, false);
             m.soften_edges_by_angle(95.0f);
         },
         [](Mesh& m) { return std::make_unique<HardenEdgesCommand>(&m); },
         [](Mesh& m) { EXPECT_EQ(m.harden_all_edges(), 12u); }},
        {"join coplanar faces", two_squares,
         [](Mesh& m) { return std::make_unique<JoinFacesCommand>(&m, 0.999f); },
         [](Mesh& m) { EXPECT_EQ(m.merge_coplanar_faces(0.999f), 1u); }},
        {"heal the diagonal", square_of_two_triangles,
         [](Mesh& m) {
             return std::make_unique<HealCoplanarEdgeCommand>(&m, edge_at(m, kDiagonal));
         },
         [](Mesh& m) { ASSERT_TRUE(heal_coplanar_edge(m, edge_at(m, kDiagonal))); },
         UndoCompare::KeepSlots},
        {"heal a border edge", square_of_two_triangles,
         [](Mesh& m) {
             // With a triangle on one side only there is no coplanar partner to heal with.
             return std::make_unique<HealCoplanarEdgeCommand>(&m, edge_at(m, {0.5f, 0, 0}));
         },
         nullptr},
    };
    for (const CommandCase& c : cases) run_command_case(c);
}

TEST(EdgeCommands, RefusedLocalEditsAreNoOpsBeforeAndAfterTheirRun) {
    Mesh m;
    two_squares(m);
    const Mesh before = m;
    DissolveEdgeCommand dissolve(&m, edge_at(m, {0, 0.5f, 0}), 1e-4f);
    TurnEdgeCommand turn(&m, edge_at(m, {1, 0.5f, 0}), 1e-4f);
    CollapseEdgeCommand collapse(&m, 12345u, 0);
    // Asked before the first run as well as after it: a command that has done nothing yet must
    // also say so. Edge 12345 lies outside the mesh.
    EXPECT_TRUE(dissolve.is_noop());
    EXPECT_TRUE(turn.is_noop());
    EXPECT_TRUE(collapse.is_noop());
    dissolve.redo();
    turn.redo();
    collapse.redo();
    // A refusal keeps its reason in the result, so a caller can tell a border edge from neighbours
    // that are not triangles.
    EXPECT_EQ(dissolve.result.kind, DissolveFailure::kNakedEdge);
    EXPECT_EQ(turn.result.kind, TurnEdgeFailure::kNotTriangles);
    EXPECT_TRUE(dissolve.is_noop() && turn.is_noop() && collapse.is_noop());
    // Undo after a refused run has nothing recorded to reverse and must leave the mesh as it was.
    dissolve.undo();
    turn.undo();
    collapse.undo();
    testing::expect_same_mesh(m, before);
}

TEST(EdgeCommands, LabelsFollowTheirForms) {
    Mesh m;
    // The mesh is empty and vertex 0 does not exist, so the label has to come from the arguments
    // alone: no faces listed reads as unweld, a listed face as split.
    EXPECT_EQ(SplitVertexCommand(&m, 0, {}).label(), "Unweld Vertex");
    EXPECT_EQ(SplitVertexCommand(&m, 0, {3}).label(), "Split Vertex");
    EXPECT_EQ(SetEdgeSoftCommand(&m, 0, false).label(), "Soften Edge");
    EXPECT_EQ(SetEdgeVisibleCommand(&m, 0, true).label(), "Hide Edge");
    EXPECT_EQ(DeleteEdgesCommand(&m, {}, false, "Delete Edges").label(), "Delete Edges");
}

TEST(EdgeCommands, SplitEdgeReportsItsVertexAndKeepsIds) {
    Mesh m;
    two_squares(m);
    CommandHistory history;
    auto owned = std::make_unique<SplitEdgeCommand>(&m, edge_at(m, {1, 0.5f, 0}), 0.5f);
    SplitEdgeCommand* split = owned.get();
    history.execute(std::move(owned));
    ASSERT_GE(split->new_vertex, 0);
    // Both squares on the shared side are replaced, since each needs the new vertex on its border.
    // The old faces are kept as dead entries for the undo.
    EXPECT_EQ(split->replaced_faces, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(split->new_faces.size(), 2u);
    const Vec3 p = m.vertices()[split->new_vertex].position();
    // Halfway between (1, 0) and (1, 1).
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 0.5f);
    history.undo();
    EXPECT_TRUE(m.faces()[0].alive && m.faces()[1].alive);
    history.redo();
    EXPECT_FALSE(m.faces()[0].alive || m.faces()[1].alive);
    // The ids were recorded in the first run. Redo has to revive those same faces, otherwise later
    // commands that stored the ids would point at dead ones.
    for (std::uint32_t f : split->new_faces) EXPECT_TRUE(m.faces()[f].alive);
}

TEST(EdgeCommands, SplitOfADeadEdgeChangesNothing) {
    Mesh m;
    two_squares(m);
    const std::uint32_t e = edge_at(m, {1, 0.5f, 0});
    // Kills the edge record directly and leaves its faces alone, so that the command meets a dead
    // edge under a valid id.
    m.edges().write(e).alive = 0;
    const Mesh before = m;
    SplitEdgeCommand split(&m, e, 0.5f);
    split.redo();
    EXPECT_FALSE(split.applied);
    // With nothing applied, undo must not try to bring back faces or remove a vertex.
    split.undo();
    testing::expect_restored(m, before, UndoCompare::KeepSlots);
}

// ---------------------------------------------------------------- delete edges

struct DeleteCase {
    const char* name;
    // A plain function pointer, so a lambda given here may not capture anything.
    void (*build)(Mesh&);
    std::vector<Vec3> picks;  // edges by a point on them
    // When set, an edge with one face on it is kept together with that face; when clear, both go.
    bool keep_single_face;
    // Zero also means that the command must leave no entry in the history.
    std::uint64_t removed;
    std::uint64_t faces_after;
};

TEST(DeleteEdgesCommand, RemovesDissolvesOrKeeps) {
    // An edge between coplanar faces dissolves: two triangles become one face. A border edge takes
    // its face along, so the diagonal followed by a border goes from 2 faces to 1 to 0. The cube's
    // faces meet at right angles and cannot merge, so the first edge removes the top and one side.
    // The top is already gone when the second edge is reached, and it removes one more side: 6 - 3
    // = 3.
    const DeleteCase cases[] = {
        {"diagonal dissolves", square_of_two_triangles, {kDiagonal}, false, 1, 1},
        {"border kept with its face", square_of_two_triangles, {{0.5f, 0, 0}}, true, 0, 2},
        {"border goes with its face", square_of_two_triangles, {{0.5f, 0, 0}}, false, 1, 1},
        {"shared side of squares", two_squares, {{1, 0.5f, 0}}, false, 1, 1},
        {"diagonal then a border", square_of_two_triangles, {kDiagonal, {0.5f, 0, 0}}, false, 2, 0},
        {"two shared sides of the cube top", [](Mesh& m) { cube(m, false); },
         {{0.5f, 0, 1}, {1, 0.5f, 1}}, false, 2, 6 - 3},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        c.build(m);
        const Mesh before = m;
        std::vector<std::uint32_t> ids;
        // Ids are resolved before the command runs. Where two edges are picked, the second id has
        // to stay usable after the first edge has been removed.
        for (Vec3 p : c.picks) ids.push_back(edge_at(m, p));
        CommandHistory history;
        auto owned = std::make_unique<DeleteEdgesCommand>(&m, std::move(ids), c.keep_single_face,
                                                          "Delete Edges");
        DeleteEdgesCommand* command = owned.get();
        history.execute(std::move(owned));
        EXPECT_EQ(command->removed, c.removed);
        EXPECT_EQ(m.count_alive_faces(), c.faces_after);
        if (c.removed == 0) {
            // The history drops a command that did nothing, so there is no undo to try and the
            // case ends here.
            EXPECT_EQ(history.size(), 0u);
            testing::expect_same_mesh(m, before);
            continue;
        }
        const Mesh after = m;
        // The second round checks that redo leaves the records in a state that can be undone once
        // more.
        for (int cycle = 0; cycle < 2; ++cycle) {
            history.undo();
            testing::expect_restored(m, before, UndoCompare::KeepSlots);
            history.redo();
            testing::expect_same_mesh(m, after);
        }
    }
}

TEST(DeleteEdgesCommand, ErasesATwoPointCurveWhereNoEdgeIsLeft) {
    Mesh m;
    square_of_two_triangles(m);
    const std::uint32_t e = edge_at(m, kDiagonal);
    // The curve lies over the diagonal in the opposite direction; the edge goes first.
    m.add_curve({{1, 1, 0}, {0, 0, 0}}, false);
    // An exact twin of the first curve, there to show that one request removes one curve.
    m.add_curve({{1, 1, 0}, {0, 0, 0}}, false);
    // The same id twice: the first removes the diagonal, the second finds no edge left and falls
    // back to a curve over the same two points. That makes two removals, and the lower of the two
    // curves goes.
    DeleteEdgesCommand del(&m, {e, e}, false, "Delete Edges");
    del.redo();
    EXPECT_EQ(del.removed, 2u);
    EXPECT_FALSE(m.curves()[0].alive);
    EXPECT_TRUE(m.curves()[1].alive);
    del.undo();
    EXPECT_TRUE(m.curves()[0].alive);
    EXPECT_EQ(m.count_alive_faces(), 2u);
}

TEST(DeleteEdgesCommand, UnknownIdsAreSkippedAndNothingRemovedIsANoOp) {
    Mesh m;
    two_squares(m);
    const Mesh before = m;
    // Neither id names an edge. Both must be skipped without being used to read the edge array.
    DeleteEdgesCommand del(&m, {100000u, kNoId}, false, "Delete Edges");
    del.redo();
    EXPECT_TRUE(del.is_noop());
    EXPECT_EQ(del.removed, 0u);
    testing::expect_same_mesh(m, before);
}

// ---------------------------------------------------------------- lookups

TEST(EdgeLookup, FindsTheLowestNonSeamEdgeBySegmentEitherWay) {
    Mesh m;
    two_squares(m);
    const std::uint32_t shared = edge_at(m, {1, 0.5f, 0});
    EXPECT_EQ(find_edge_by_segment(m, {1, 0, 0}, {1, 1, 0}), std::int32_t(shared));
    // The ends are given in reverse and one is off by 0.00005, which still matches. The next query
    // misses the corner by 0.1 and must find nothing.
    EXPECT_EQ(find_edge_by_segment(m, {1, 1, 0}, {1, 0.00005f, 0}), std::int32_t(shared));
    EXPECT_EQ(find_edge_by_segment(m, {1, 0, 0}, {1, 0.9f, 0}), -1);
    // As a seam the edge is no longer an answer, even though its ends fit exactly.
    m.set_edge_seam(shared, 1);
    EXPECT_EQ(find_edge_by_segment(m, {1, 0, 0}, {1, 1, 0}), -1);
    // Two separate squares over the same side: the lower edge id answers.
    Mesh twice;
    quad(twice, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    quad(twice, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    const std::int32_t found = find_edge_by_segment(twice, {1, 0, 0}, {1, 1, 0});
    ASSERT_GE(found, 0);
    std::uint32_t a = 0, b = 0;
    // Walks through the edges with a lower id than the answer and makes sure that none of them has
    // both ends at x = 1. One that did would have been the right answer instead.
    for (std::uint32_t e = 0; e < std::uint32_t(found); ++e) {
        ASSERT_TRUE(twice.edge_endpoints(e, a, b));
        EXPECT_FALSE(twice.vertices()[a].x == 1 && twice.vertices()[b].x == 1) << e;
    }
}

// The finder keeps the index of the start and files the edges added since: between edits
// that dissolve, heal flat regions (rebuilding their faces), erase edges and add faces over
// existing sides, it must answer every segment as a freshly refreshed index does.
TEST(EdgeLookup, SegmentFinderAnswersAsTheRefreshedIndexAcrossEdits) {
    Mesh m;
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 5; ++i) {
            const Vec3 a{float(i), float(j), 0}, b{float(i + 1), float(j), 0};
            const Vec3 c{float(i + 1), float(j + 1), 0}, d{float(i), float(j + 1), 0};
            // Cells get their own four vertices, so neighbours merely touch until the weld below.
            const std::uint32_t ia = m.add_vertex(a), ib = m.add_vertex(b);
            const std::uint32_t ic = m.add_vertex(c), id = m.add_vertex(d);
            // Mixes squares with triangle pairs, so the edits meet both kinds: cell (1, 2) stays a
            // square since 3 divides evenly, while cell (1, 1) is cut in two.
            if ((i + j) % 3 == 0) {
                m.add_ngon({ia, ib, ic, id});
            } else {
                m.add_ngon({ia, ib, ic});
                m.add_ngon({ia, ic, id});
            }
        }
    }
    // Welding comes first, because neighbours can share an edge only once they use the same
    // vertices.
    m.weld_vertices(1e-5f);
    m.link_shared_edges();
    // A wall standing on the grid's far side, off the flat region.
    quad(m, {0, 5, 0}, {5, 5, 0}, {5, 5, 1}, {0, 5, 1});
    m.link_shared_edges();
    // Stored as positions, not ids: the edits below kill edges and create others over the same
    // segments, so an id would not last.
    std::vector<std::pair<Vec3, Vec3>> segments;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (m.edge_endpoints(e, a, b)) {
            segments.emplace_back(m.vertices()[a].position(), m.vertices()[b].position());
        }
    }
    // Built once, before the first edit, and used unchanged to the end. It is not told about the
    // edits and has to cope with them by itself.
    SegmentEdgeFinder finder(m);
    const auto agree = [&](int step) {
        // Asks for every stored segment in both directions, those whose edge has gone included,
        // where both lookups should report -1. A failed assertion leaves only this lambda, so the
        // later steps still run and report.
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const auto [a, b] = segments[k];
            ASSERT_EQ(finder.find(a, b), find_edge_by_segment(m, a, b)) << step << " " << k;
            ASSERT_EQ(finder.find(b, a), find_edge_by_segment(m, b, a)) << step << " " << k;
        }
    };
    agree(-1);
    int healed = 0;
    // Takes every third segment and rotates through four kinds of edit. For example, k = 6 is step
    // 2 and erases an edge, and k = 9 is step 3 and adds a face.
    for (std::size_t k = 0; k < segments.size(); k += 3) {
        const int step = static_cast<int>(k / 3);
        // The id is looked up afresh, since an earlier step may have removed or replaced the edge.
        // When nothing is found the edit is skipped, but the answers are still compared.
        const std::int32_t e = find_edge_by_segment(m, segments[k].first, segments[k].second);
        if (e >= 0) {
            const std::uint32_t edge = std::uint32_t(e);
            switch (step % 4) {
                case 0:
                    dissolve_edge(m, edge, 1e-4f);
                    break;
                case 1:
                    // The flat test guards the heal, and successes are counted so that the check
                    // at the end can tell whether this branch did anything.
                    if (edge_lies_in_flat_region(m, edge) && heal_coplanar_edge(m, edge)) ++healed;
                    break;
                case 2:
                    m.erase_edge(edge);
                    break;
                default: {
                    // A face over the side with new vertices: the lower id dies next step.
                    const Vec3 a = segments[k].first, b = segments[k].second;
                    // Stands upright on the segment with four vertices of its own, so two edges
                    // now lie over the same side and the finder has to choose the lower id as the
                    // index does.
                    quad(m, a, b, b + Vec3{0, 0, 2}, a + Vec3{0, 0, 2});
                    m.link_shared_edges();
                    break;
                }
            }
        }
        agree(step);
    }
    // These two guard against an empty test: at least one region was healed, and the edge array
    // has grown, so the finder did have new edges to deal with.
    EXPECT_GT(healed, 0);
    EXPECT_GT(m.edges().size(), segments.size());
}

TEST(EdgeLookup, FlatRegionNeedsTwoCoplanarFacesOnThePair) {
    Mesh flat;
    two_squares(flat);
    EXPECT_TRUE(edge_lies_in_flat_region(flat, edge_at(flat, {1, 0.5f, 0})));
    // A border edge has a single face on it, and an unknown id counts as not flat instead of
    // failing.
    EXPECT_FALSE(edge_lies_in_flat_region(flat, edge_at(flat, {0, 0.5f, 0})));
    EXPECT_FALSE(edge_lies_in_flat_region(flat, 99999u));
    // Corners 1 and 4 are the ends of the shared side, so both squares are listed. No side joins
    // corners 0 and 4, so that pair gives an empty list.
    EXPECT_EQ(faces_on_vertex_pair(flat, 1, 4), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(faces_on_vertex_pair(flat, 0, 4).empty());
    Mesh box;
    cube(box, false);
    // Two faces do meet at this edge, but at a right angle.
    EXPECT_FALSE(edge_lies_in_flat_region(box, edge_at(box, {0.5f, 0, 0})));
}

// ---------------------------------------------------------------- flags

TEST(EdgeFlagCommands, SoftenWithAListChangesOnlyListedEdges) {
    Mesh m;
    cube(m, false);
    const std::uint32_t listed = edge_at(m, {0.5f, 0, 0});
    const std::uint32_t unlisted = edge_at(m, {0.5f, 1, 0});
    // In spite of its name this edge is not handed to the command either, so it has to stay hard
    // like the unlisted one.
    const std::uint32_t hard_listed = edge_at(m, {0, 0.5f, 0});
    CommandHistory history;
    auto owned = std::make_unique<SoftenEdgesCommand>(
        &m, 95.0f, std::vector<std::uint32_t>{listed, 70000u});
    SoftenEdgesCommand* soften = owned.get();
    history.execute(std::move(owned));
    // The limit of 95 degrees would let all 12 edges through, so it is the list that holds the
    // count at 1. Id 70000 lies outside the mesh and is not counted.
    EXPECT_EQ(soften->count, 1u);
    EXPECT_EQ(m.edges()[listed].soft, 1);
    EXPECT_EQ(m.edges()[unlisted].soft, 0);
    EXPECT_EQ(m.edges()[hard_listed].soft, 0);
    history.undo();
    EXPECT_EQ(m.edges()[listed].soft, 0);
    // Looks at the whole mesh, not just the listed edge, so a flag set elsewhere by mistake would
    // show up too.
    EXPECT_EQ(m.soft_edge_count(), 0u);
}

TEST(EdgeFlagCommands, UndoKeepsTheFlagsOfDeadAndLaterEdges) {
    Mesh m;
    cube(m, false);
    m.soften_edges_by_angle(95.0f);
    const std::uint32_t dead = edge_at(m, {0.5f, 0, 0});
    // The edge dies while its soft flag is set, which leaves a dead record that still reads as
    // soft.
    m.edges().write(dead).alive = 0;
    HardenEdgesCommand harden(&m);
    harden.redo();
    // Of the 12 softened edges 11 are alive. The dead one is neither counted nor changed.
    EXPECT_EQ(harden.count, 11u);
    EXPECT_EQ(m.edges()[dead].soft, 1);
    harden.undo();
    // Counts living edges only: the dead one still has its flag set and would otherwise make it
    // 12. Undo must not bring that edge back to life either.
    EXPECT_EQ(m.soft_edge_count(), 11u);
    EXPECT_EQ(m.edges()[dead].soft, 1);
    EXPECT_EQ(m.edges()[dead].alive, 0);
}

}  // namespace
}  // namespace zelkor
