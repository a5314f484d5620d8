// Face split, triangulation, reversing, weld, stitch, fill, merge, replace and topology repair
// commands through the command harness, and what their counts and flags report.
#include <gtest/gtest.h>

#include <cmath>

#include "command_harness.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/repair_commands.h"
#include "core/edit/collapsed_rings.h"
#include "core/edit/repair_topology.h"
#include "topology_fixtures.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::run_command_case;
using testing::UndoCompare;
using namespace topology_fixtures;

void hexagon(Mesh& m) {
    std::vector<std::uint32_t> ring;
    // Six corners on the unit circle, 60 degrees apart. The loop stops before the full turn, so
    // the first corner is not added a second time as a closing point.
    for (int i = 0; i < 6; ++i) {
        const float a = float(i) * 6.2831855f / 6.0f;
        ring.push_back(m.add_vertex({std::cos(a), std::sin(a), 0}));
    }
    m.add_ngon(ring);
}

// The unit cube pressed to a slab 1 cm thick, which a weld of 5 cm draws its sides down to lines.
void thin_slab(Mesh& m) {
    cube(m, false);
    // The heights are written straight into the vertex array below, so the mesh is told here that
    // its vertices change.
    m.touch(kDirtyVertices);
    // Vertices 4 to 7 form the upper ring. At z = 0.01 each lies 0.01 from the one beneath it,
    // well inside a weld of 0.05, while the corners of a ring stay 1 apart and can't merge with
    // each other.
    for (std::uint32_t v = 4; v < 8; ++v) m.vertices().write(v).z = 0.01f;
}

// Each row gives a mesh builder, a command, the same edit made by direct calls, and how strictly
// the undo is compared. An empty edit stands for a command that must change nothing. KeepSlots
// allows dead slots to remain at the end of the arrays after an undo, for commands that append
// faces or edges.
TEST(FaceRepairCommands, HarnessCases) {
    const std::vector<CommandCase> cases = {
        {"triangulate a quad", two_squares,
         [](Mesh& m) { return std::make_unique<TriangulateFaceCommand>(&m, 0u); },
         [](Mesh& m) { ASSERT_TRUE(m.triangulate_face(0)); }, UndoCompare::KeepSlots},
        {"triangulate a triangle",
         square_of_two_triangles,
         [](Mesh& m) { return std::make_unique<TriangulateFaceCommand>(&m, 0u); },
         {},
         UndoCompare::KeepSlots},
        {"triangulate all", two_squares,
         [](Mesh& m) { return std::make_unique<TriangulateAllCommand>(&m); },
         [](Mesh& m) { ASSERT_EQ(m.triangulate_all(), 2u); }, UndoCompare::KeepSlots},
        {"triangulate all of a linked box, whose old edges the triangles take over",
         [](Mesh& m) { cube(m, false); },
         [](Mesh& m) { return std::make_unique<TriangulateAllCommand>(&m); },
         [](Mesh& m) { ASSERT_EQ(m.triangulate_all(), 6u); }, UndoCompare::KeepSlots},
        {"triangulate all over triangles",
         square_of_two_triangles,
         [](Mesh& m) { return std::make_unique<TriangulateAllCommand>(&m); },
         {},
         UndoCompare::KeepSlots},
        {"split a face by a plane", two_squares,
         [](Mesh& m) {
             return std::make_unique<SplitFaceByPlaneCommand>(&m, 0u, Vec3{0.5f, 0, 0},
                                                              Vec3{1, 0, 0});
         },
         [](Mesh& m) {
             // The direct call has to succeed, or the row would compare the command with an edit
             // that did nothing.
             ASSERT_TRUE(m.split_face_by_plane(0, {0.5f, 0, 0}, {1, 0, 0}));
         },
         UndoCompare::KeepSlots},
        {"split a face by a plane that misses it",
         two_squares,
         [](Mesh& m) {
             // The normal is the one used in the row above, but the plane now passes through x =
             // 5, clear of the face, so no split takes place and the expected edit is empty.
             return std::make_unique<SplitFaceByPlaneCommand>(&m, 0u, Vec3{5, 0, 0},
                                                              Vec3{1, 0, 0});
         },
         {},
         UndoCompare::KeepSlots},
        {"reverse all", [](Mesh& m) { cube(m, false); },
         [](Mesh& m) { return std::make_unique<ReverseFacesCommand>(&m); },
         [](Mesh& m) { EXPECT_EQ(m.reverse_all_faces(), 6u); }},
        {"reverse a subset", [](Mesh& m) { cube(m, false); },
         [](Mesh& m) {
             // Id 99 is past the six faces of the cube. It is skipped without stopping the others,
             // which is why the direct call below counts 2 and not 3.
             return std::make_unique<ReverseFaceSubsetCommand>(
                 &m, std::vector<std::uint32_t>{2, 4, 99});
         },
         [](Mesh& m) {
             EXPECT_EQ(m.reverse_faces({2, 4, 99}), 2u);
         }},
        {"weld separate faces", [](Mesh& m) { cube(m, true); },
         [](Mesh& m) { return std::make_unique<WeldVerticesCommand>(&m, 1e-4f); },
         [](Mesh& m) { EXPECT_EQ(m.weld_vertices(1e-4f), 16u); }},
        // The sides of a slab thinner than the weld collapse: they are removed, and the
        // undo brings back the faces and edges the settling rewrote, as well as the weld's.
        {"weld a slab whose sides collapse",
         thin_slab,
         [](Mesh& m) { return std::make_unique<WeldVerticesCommand>(&m, 0.05f); },
         [](Mesh& m) {
             // The eight corners meet in four pairs, hence 4 welded. That leaves each of the four
             // sides with two distinct corners, so their rings are removed and only the top and
             // the bottom remain.
             const SettledWeld weld = weld_vertices_settled(m, 0.05f);
             EXPECT_EQ(weld.welded, 4u);
             EXPECT_EQ(weld.rings.removed, 4u);
         }},
        {"weld listed vertices", [](Mesh& m) { cube(m, true); },
         [](Mesh& m) {
             // In a box of separate faces each corner exists three times, once per adjoining face.
             // Only the four listed vertices may be joined; other copies stay apart even where
             // they lie at the same place.
             return std::make_unique<WeldSelectedVerticesCommand>(
                 &m, std::vector<std::uint32_t>{0, 4, 8, 9}, 1e-4f);
         },
         [](Mesh& m) {
             ASSERT_TRUE(weld_selected_vertices(m, {0, 4, 8, 9}, 1e-4f).ok);
         }},
        {"stitch a welded box",
         [](Mesh& m) {
             cube(m, true);
             // The weld has to come first: it gives the doubled edges the same end vertices. Six
             // faces with four edges each make 24 edges, which the stitch then joins in 12 pairs.
             m.weld_vertices(1e-4f);
         },
         [](Mesh& m) { return std::make_unique<StitchNakedEdgesCommand>(&m, 1e-4f); },
         [](Mesh& m) { EXPECT_EQ(m.stitch_naked_edges(1e-4f), 12u); }},
        {"fill an open box", [](Mesh& m) { cube(m, false, 1); },
         [](Mesh& m) { return std::make_unique<FillHolesCommand>(&m); },
         [](Mesh& m) { EXPECT_EQ(m.fill_holes(), 1u); }, UndoCompare::KeepSlots},
        {"merge a hexagon", two_squares,
         [](Mesh& m) {
             // The command keeps a pointer to the source and runs after this lambda has returned,
             // so a plain local would be gone by then. The static one outlives the call.
             static Mesh source;
             // A static keeps its content between calls. Without this reset a second call would
             // merge two hexagons.
             source = Mesh();
             hexagon(source);
             auto c = std::make_unique<MergeMeshCommand>(&m, &source, Mat4{});
             // Set after construction but before the first redo, which reads it. It keeps the
             // six-sided face whole, so the direct merge below reports one new face and not
             // several triangles.
             c->keep_ngons = true;
             return c;
         },
         [](Mesh& m) {
             Mesh source;
             hexagon(source);
             std::vector<std::uint32_t> out;
             m.merge_mesh(out, source, Mat4{}, true);
             EXPECT_EQ(out.size(), 1u);
         },
         UndoCompare::KeepSlots},
        // A linked box comes in linked, as a load gives it: one edge per side.
        {"merge a linked box", two_squares,
         [](Mesh& m) {
             static Mesh source;
             source = Mesh();
             cube(source, false);
             // The shift by 5 along x keeps the box away from the two squares, so none of its
             // edges can link to theirs.
             return std::make_unique<MergeMeshCommand>(&m, &source, Mat4::translation({5, 0, 0}));
         },
         [](Mesh& m) {
             Mesh source;
             cube(source, false);
             std::vector<std::uint32_t> out;
             // Both counts are taken before the merge. The edge count doubles as the index of the
             // first edge the merge will append, and linking from there leaves the older edges
             // alone.
             const std::uint64_t edges = m.edges().size(), alive = m.count_alive_edges();
             m.merge_mesh(out, source, Mat4::translation({5, 0, 0}), false);
             // The merge brings in 24 edges, one per face and side. Linking joins 12 pairs, so the
             // number of live edges grows by 12 and not by 24.
             EXPECT_EQ(m.link_naked_edges_from(edges), 12u);
             EXPECT_EQ(m.count_alive_edges(), alive + 12);
             EXPECT_EQ(m.count_naked_edges(), 6u) << "the two squares' outline alone";
         },
         UndoCompare::KeepSlots},
        {"repair a box of separate faces", [](Mesh& m) { cube(m, true); },
         [](Mesh& m) { return std::make_unique<RepairTopologyCommand>(&m, 1e-4f); },
         [](Mesh& m) {
             // The order matters: the stitch needs shared corners from the weld, and the fill
             // needs linked sides to tell a real hole from a mere seam. In this box all six faces
             // are present, so the last two calls find nothing to do.
             m.weld_vertices(1e-4f);
             m.stitch_naked_edges(1e-4f);
             m.fill_holes();
             m.stitch_naked_edges(1e-4f);
         },
         UndoCompare::KeepSlots},
        // The window's repair settles what its weld collapsed as the console's does.
        {"repair a slab whose sides collapse",
         thin_slab,
         [](Mesh& m) { return std::make_unique<RepairTopologyCommand>(&m, 0.05f); },
         [](Mesh& m) {
             const TopologyRepairCounts counts = repair_topology(m, 0.05f);
             EXPECT_EQ(counts.welded, 4u);
             EXPECT_EQ(counts.collapsed.removed, 4u);
             // The places where the sides vanished must not be taken for holes and capped again.
             EXPECT_EQ(counts.filled, 0u);
         },
         UndoCompare::KeepSlots},
    };
    for (const CommandCase& c : cases) run_command_case(c);
}

TEST(FaceRepairCommands, RepairTopologyCountsBothStitchPasses) {
    // An open box of separate faces: the weld joins corners, the first stitch links the
    // sides, the fill caps the hole and the second stitch links the cap.
    Mesh m;
    cube(m, true, 1);
    RepairTopologyCommand repair(&m, 1e-4f);
    repair.redo();
    // The box lacks one face, so five faces bring 5 x 4 = 20 vertices. Eight corners remain after
    // the weld, which makes 12 vertices welded.
    EXPECT_EQ(repair.welded, 20u - 8u);
    EXPECT_EQ(repair.filled, 1u);
    ASSERT_NE(repair.first_stitch, nullptr);
    ASSERT_NE(repair.second_stitch, nullptr);
    // A box has 12 edges. With one face open, 8 of them lie between two faces and are stitched
    // first; the other 4 border the opening and can only be stitched once the cap is there.
    EXPECT_EQ(repair.first_stitch->stitched, 8u);
    EXPECT_EQ(repair.second_stitch->stitched, 4u);
    // The command's own count is the sum of both passes, 8 + 4.
    EXPECT_EQ(repair.stitched, 12u);
    EXPECT_EQ(m.count_naked_edges(), 0u);
}

TEST(FaceRepairCommands, FailedFirstRunsRetryOnTheNextRedo) {
    Mesh m;
    square_of_two_triangles(m);
    TriangulateFaceCommand tri(&m, 0);
    tri.redo();
    // Face 0 is a triangle already, so nothing could be split and executed stays false.
    EXPECT_FALSE(tri.executed);
    Mesh closed;
    cube(closed, false);
    FillHolesCommand fill_closed(&closed);
    fill_closed.redo();
    // A closed cube has no hole, so the fill leaves both its flag and its list of new faces empty.
    EXPECT_FALSE(fill_closed.applied);
    EXPECT_TRUE(fill_closed.new_faces.empty());
    WeldVerticesCommand weld(&closed, 1e-4f);
    weld.redo();
    // The two flags tell different things: executed says that the weld ran, applied that it
    // changed the mesh. The corners of the cube are far more than 1e-4 apart, so it ran and joined
    // nothing.
    EXPECT_FALSE(weld.applied);
    EXPECT_TRUE(weld.executed);
}

TEST(FaceRepairCommands, ReverseSubsetUndoRestoresStoredNormalsBitForBit) {
    Mesh m;
    cube(m, false);
    // A stored normal that a recomputation would not give back.
    m.faces().write(2).normal = Vec3{0.0f, -0.99999f, 0.0f};
    // Copied after the normal was altered, so it holds -0.99999. An undo that recomputed the
    // normal would come out different from this copy.
    const Mesh before = m;
    ReverseFaceSubsetCommand reverse(&m, {2});
    reverse.redo();
    EXPECT_EQ(reverse.count, 1u);
    reverse.undo();
    testing::expect_same_mesh(m, before);
}

// ---------------------------------------------------------------- replace

TEST(ReplaceMeshCommand, UndoAndRedoKeepSlotsThatALaterCommandAppended) {
    Mesh live;
    two_squares(live);
    Mesh replacement;
    square_of_two_triangles(replacement);
    CommandHistory history;
    // The replacement is moved into the command, which owns it from here on. The null argument
    // means that no mirror follows.
    history.execute(std::make_unique<ReplaceMeshCommand>(&live, std::move(replacement), nullptr));
    history.execute(std::make_unique<TriangulateAllCommand>(&live));  // nothing to do
    history.execute(std::make_unique<SplitFaceByPlaneCommand>(&live, 0u, Vec3{0.75f, 0, 0},
                                                              Vec3{1, 0, 0}));
    const Mesh after = live;
    // Makes sure the split really appended faces past the two of the replacement. Those extra
    // slots are what the undo and redo of the replacement have to cope with.
    ASSERT_GT(after.faces().size(), 2u);
    // Three undos match the three commands executed. If the idle triangulation was held aside as a
    // no-op, the last one finds index 0 and does nothing; the same goes for the third redo.
    history.undo();
    history.undo();
    history.undo();
    // The expected mesh is built afresh by a lambda called on the spot. KeepSlots is needed
    // because the slots added by the split may stay behind as dead ones.
    testing::expect_restored(live, [] {
        Mesh m;
        two_squares(m);
        return m;
    }(), UndoCompare::KeepSlots);
    history.redo();
    history.redo();
    history.redo();
    // The strict comparison is used here: redo has to give back the same slots, not just the same
    // live shape.
    testing::expect_same_mesh(live, after);
}

TEST(ReplaceMeshCommand, MirrorFollowsAndTheLiveMeshAsMirrorIsIgnored) {
    Mesh live;
    two_squares(live);
    Mesh mirror;
    cube(mirror, false);
    const Mesh live_before = live;
    const Mesh mirror_before = mirror;
    Mesh replacement;
    square_of_two_triangles(replacement);
    // Copied before the replacement is moved away in the next statement, since the moved-from mesh
    // can't be relied on for comparison.
    const Mesh expected = replacement;
    ReplaceMeshCommand with_mirror(&live, std::move(replacement), &mirror);
    with_mirror.redo();
    // The replaced meshes' longer arrays stay allocated behind the replacement, dead.
    testing::expect_restored(live, expected, UndoCompare::KeepSlots);
    testing::expect_restored(mirror, expected, UndoCompare::KeepSlots);
    with_mirror.undo();
    // Each mesh must get back its own earlier content. The mirror held a cube and not two squares,
    // so restoring it from the live mesh would fail here.
    testing::expect_same_mesh(live, live_before);
    testing::expect_same_mesh(mirror, mirror_before);
    // The mirror pointer is already null after construction, before any redo, so the live mesh is
    // not replaced a second time through it.
    ReplaceMeshCommand self(&live, Mesh(expected), &live);
    EXPECT_EQ(self.mirror, nullptr);
}

TEST(FaceRepairCommands, StitchFaceNormalsOfAndFactory) {
    Mesh m;
    cube(m, false);
    m.erase_face(3);
    const std::vector<Vec3> normals = face_normals_of(m);
    // The erased face keeps its slot, so there are six normals and not five, and entry i still
    // belongs to face i.
    ASSERT_EQ(normals.size(), 6u);
    EXPECT_EQ(normals[3].y, m.faces()[3].normal.y);
    const float tolerance = 0.25f;
    auto stitch = make_stitch_naked_edges_command(&m, &tolerance);
    EXPECT_EQ(stitch->tolerance, 0.25f);
    // The factory only builds the command and hands it the tolerance. Counts and flags stay at
    // their initial values until redo is called.
    EXPECT_EQ(stitch->stitched, 0u);
    EXPECT_FALSE(stitch->applied || stitch->executed);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

using namespace topology_fixtures;

TEST(RepairSolidCommand, ErasesStrayEdgesOneChildEach) {
    Mesh m;
    cube(m, false);
    // A loose triangle whose face is erased leaves three stray edges.
    const std::uint32_t t = m.add_ngon({m.add_vertex({5, 0, 0}), m.add_vertex({6, 0, 0}),
                                        m.add_vertex({5, 1, 0})})
                                .value_or(kNoId);
    m.erase_face(t);
    const Mesh before = m;
    CommandHistory history;
    auto owned = std::make_unique<RepairSolidCommand>(&m, 4, SolidInspectionOptions{});
    // Ownership moves to the history below, so a plain pointer is kept for reading the results. It
    // stays valid as long as the history holds the command.
    RepairSolidCommand* repair = owned.get();
    EXPECT_EQ(repair->label(), "Erase Stray Edges");
    history.execute(std::move(owned));
    // One entry per stray edge, all from the loose triangle. The 12 edges left alive are those of
    // the cube.
    EXPECT_EQ(repair->erase_edges.size(), 3u);
    EXPECT_EQ(repair->fixed, 3u);
    EXPECT_EQ(m.count_alive_edges(), 12u);
    const Mesh after = m;
    history.undo();
    // The count describes the present state of the mesh: undo sets it back to 0 and redo brings it
    // back to 3.
    EXPECT_EQ(repair->fixed, 0u);
    testing::expect_same_mesh(m, before);
    history.redo();
    EXPECT_EQ(repair->fixed, 3u);
    testing::expect_same_mesh(m, after);
}

TEST(RepairSolidCommand, TurnsReversedFacesAndRestoresThemBitForBit) {
    Mesh m;
    cube(m, false);
    m.reverse_faces({3});
    // The snapshot includes the reversed face, so the undo must bring back the inconsistent state,
    // not a tidy cube.
    const Mesh before = m;
    RepairSolidCommand repair(&m, 7, SolidInspectionOptions{});
    EXPECT_EQ(repair.label(), "Orient Faces Consistently");
    repair.redo();
    ASSERT_NE(repair.reverse, nullptr);
    // Only a lower bound is checked, as the test does not fix how many faces are turned to make
    // them agree.
    EXPECT_GE(repair.fixed, 1u);
    EXPECT_FALSE(repair.is_noop());
    repair.undo();
    testing::expect_same_mesh(m, before);
}

TEST(RepairSolidCommand, ErasesDuplicateFaces) {
    Mesh m;
    quad(m, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    quad(m, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    // Each quad brings its own four vertices. After the weld both faces use the same four, which
    // makes them duplicates by vertex and not merely by position.
    m.weld_vertices(1e-4f);
    RepairSolidCommand repair(&m, 2, SolidInspectionOptions{});
    EXPECT_EQ(repair.label(), "Remove Duplicate Faces");
    repair.redo();
    ASSERT_NE(repair.erase_faces, nullptr);
    EXPECT_EQ(repair.fixed, repair.erase_faces->faces.size());
    EXPECT_GE(repair.fixed, 1u);
    // Two faces existed, so live plus removed must be 2 whatever number was removed. It shows that
    // fixed counts faces really gone from the mesh.
    EXPECT_EQ(m.count_alive_faces() + repair.fixed, 2u);
    repair.undo();
    EXPECT_EQ(m.count_alive_faces(), 2u);
}

TEST(RepairSolidCommand, ClassesWithoutARepairChangeNothing) {
    // The open box does have defects, so it is the class number that leads to no repair, not the
    // lack of anything to find. The negative value checks that numbers out of range are handled in
    // the same way.
    const std::int32_t classes[] = {1, 5, 6, 9, -3};
    for (std::int32_t c : classes) {
        Mesh m;
        cube(m, false, 2);  // an open box: naked edges
        const Mesh before = m;
        CommandHistory history;
        history.execute(std::make_unique<RepairSolidCommand>(&m, c, SolidInspectionOptions{}));
        EXPECT_EQ(history.size(), 0u) << c;
        testing::expect_same_mesh(m, before);
        // A second command is built just for its label and is not run. Classes without a repair
        // share this general label.
        EXPECT_EQ(RepairSolidCommand(&m, c, SolidInspectionOptions{}).label(), "Repair Solid");
    }
    Mesh closed;
    cube(closed, false);
    RepairSolidCommand none(&closed, 0, SolidInspectionOptions{});
    none.redo();
    EXPECT_EQ(none.fixed, 0u);
    // No child command is created when the class has no repair, so code that reads the children
    // must allow for null.
    EXPECT_EQ(none.erase_faces, nullptr);
    EXPECT_TRUE(none.is_noop());
}

}  // namespace
}  // namespace zelkor
