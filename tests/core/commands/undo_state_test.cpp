// Undo-state schemes through the command harness: journaled edits, copy and
// keep, appended ranges with saved link arrays; failed and throwing first runs;
// slots kept when something else appended; and the shared operations.
#include "core/commands/undo_state.h"

#include <gtest/gtest.h>

#include <new>

#include "command_harness.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::expect_same_mesh;
using testing::run_command_case;
using testing::UndoCompare;

// How the sample edit ends. In all three cases the mesh has been changed by then, so a failure or
// an exception leaves real work to roll back.
enum class Outcome { Succeed, Fail, Throw };

// A quad split into two triangles sharing an edge.
void build_two_triangles(Mesh& mesh) {
    // The vertices get ids 0 to 3 and the triangles are 0, 1, 2 and 0, 2, 3. Both use vertices 0
    // and 2, and the ids written out in the tests below rely on this order.
    const auto a = mesh.add_vertex({0, 0, 0});
    const auto b = mesh.add_vertex({1, 0, 0});
    const auto c = mesh.add_vertex({1, 1, 0});
    const auto d = mesh.add_vertex({0, 1, 0});
    mesh.add_triangle(a, b, c);
    mesh.add_triangle(a, c, d);
}

// The edit the test commands make: move vertex 0, soften edge 0, append a
// triangle above. A generator (the appended-ranges scheme) only appends and
// relinks: it leaves existing vertices in place and erases the face it
// appended again in the same run.
bool sample_edit(Mesh& mesh, Outcome outcome, bool generator = false) {
    mesh.touch(kDirtyAll);
    // The guards here and on the next line are needed because one case runs the edit on an empty
    // mesh, where there is no vertex 0 or edge 0.
    if (!generator && !mesh.vertices().empty()) mesh.vertices().write(0).set_position({-1, -1, 0});
    if (!mesh.edges().empty()) mesh.set_edge_soft(0, 1);
    const auto a = mesh.add_vertex({0, 0, 2});
    const auto b = mesh.add_vertex({1, 0, 2});
    const auto c = mesh.add_vertex({0, 1, 2});
    const auto face = mesh.add_triangle(a, b, c);
    // The result is tested before it is used, since add_triangle may return no face. Only the face
    // is marked dead; its three new vertices stay alive.
    if (generator && face) mesh.faces().write(*face).alive = 0;
    // Thrown after all the changes are made, so the scheme has to take back a complete edit while
    // the exception passes through.
    if (outcome == Outcome::Throw) throw std::bad_alloc();
    return outcome == Outcome::Succeed;
}

// The first redo runs the edit under a journal and later ones replay that journal. After a failed
// run executed_ stays false, so undo does nothing and the next redo tries the edit again.
class JournalEditCommand : public Command {
  public:
    JournalEditCommand(Mesh& mesh, Outcome outcome) : mesh_(mesh), outcome_(outcome) {}
    std::string label() const override { return "Journal Edit"; }
    void redo() override {
        if (executed_) {
            journal_.redo(mesh_);
            return;
        }
        // If the edit throws, neither this assignment nor the next one takes place. Both flags
        // keep their old value of false, and the command does not count as applied.
        failed_ = !journal_first_run(journal_, mesh_, [&] { return sample_edit(mesh_, outcome_); });
        executed_ = !failed_;
    }
    void undo() override {
        if (executed_) journal_.undo(mesh_);
    }
    // False until a first run has failed, unlike the two commands below, which report a no-op
    // until a run has succeeded.
    bool is_noop() const override { return failed_; }

  private:
    Mesh& mesh_;
    Outcome outcome_;
    MeshEditJournal journal_;
    bool executed_ = false;
    bool failed_ = false;
};

// Keeps no flag of its own: the state object records whether the run succeeded, and both redo and
// is_noop ask it. Undo goes straight to the state without a check here.
class CopyKeepCommand : public Command {
  public:
    CopyKeepCommand(Mesh& mesh, Outcome outcome) : mesh_(mesh), outcome_(outcome) {}
    std::string label() const override { return "Copy Edit"; }
    void redo() override {
        if (state_.executed) {
            state_.redo(mesh_);
            return;
        }
        state_.first_run(mesh_, [&] { return sample_edit(mesh_, outcome_); });
    }
    void undo() override { state_.undo(mesh_); }
    bool is_noop() const override { return !state_.executed; }
    const CopyAndKeepState& state() const { return state_; }

  private:
    Mesh& mesh_;
    Outcome outcome_;
    CopyAndKeepState state_;
};

// The edit is run once at most. The flag ran_ says that a first run was started, while
// log_.executed says that it succeeded, so after a failure a further redo calls replay and does
// not repeat the edit.
class GeneratorCommand : public Command {
  public:
    GeneratorCommand(Mesh& mesh, Outcome outcome) : mesh_(mesh), outcome_(outcome) {}
    std::string label() const override { return "Generate"; }
    void redo() override {
        if (ran_) {
            log_.replay(mesh_);
            return;
        }
        // Set before the run, so it stays true even when the edit throws.
        ran_ = true;
        log_.first_run(mesh_, [&] { return sample_edit(mesh_, outcome_, true); });
    }
    void undo() override { log_.undo(mesh_); }
    bool is_noop() const override { return !log_.executed; }

  private:
    Mesh& mesh_;
    Outcome outcome_;
    LinkedAppendLog log_;
    bool ran_ = false;
};

// Returns a factory for one command type with a fixed outcome. The commands keep a reference to
// the mesh, so the mesh has to outlive whatever the factory makes.
template <class C>
std::function<std::unique_ptr<Command>(Mesh&)> maker(Outcome outcome) {
    return [outcome](Mesh& mesh) { return std::make_unique<C>(mesh, outcome); };
}

TEST(UndoSchemes, HarnessRunsEverySchemeBothWays) {
    const auto edit = [](Mesh& m) { sample_edit(m, Outcome::Succeed); };
    // Must pass the same generator flag as GeneratorCommand does. Without it this run would move
    // vertex 0 and leave the new face alive, and would differ from the command's result.
    const auto edit_killing = [](Mesh& m) { sample_edit(m, Outcome::Succeed, true); };
    // A null build function means an empty start mesh. An empty run function goes with the failing
    // edits, which must change nothing.
    const CommandCase cases[] = {
        {"journal", build_two_triangles, maker<JournalEditCommand>(Outcome::Succeed), edit},
        {"journal on empty mesh", nullptr, maker<JournalEditCommand>(Outcome::Succeed), edit},
        {"journal failure", build_two_triangles, maker<JournalEditCommand>(Outcome::Fail), {}},
        {"copy and keep", build_two_triangles, maker<CopyKeepCommand>(Outcome::Succeed), edit},
        {"copy and keep failure", build_two_triangles, maker<CopyKeepCommand>(Outcome::Fail), {}},
        {"appended ranges", build_two_triangles, maker<GeneratorCommand>(Outcome::Succeed),
         edit_killing, UndoCompare::KeepSlots, 3},
    };
    for (const auto& c : cases) run_command_case(c);
}

TEST(UndoSchemes, FailedAppendingRunKillsWhatItAdded) {
    // The generator scheme never shortens arrays: a failed run leaves its
    // elements dead and the link arrays as they were.
    Mesh mesh;
    build_two_triangles(mesh);
    const Mesh before = mesh;
    CommandHistory history;
    history.execute(std::make_unique<GeneratorCommand>(mesh, Outcome::Fail));
    // A command that turns out to be a no-op is not kept by the history.
    EXPECT_EQ(history.size(), 0u);
    testing::expect_restored(mesh, before, UndoCompare::KeepSlots);
}

TEST(UndoSchemes, ThrowingFirstRunLeavesMeshAndHistoryAsBefore) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Command>(Mesh&)> make;
        UndoCompare compare;
    };
    const Case cases[] = {
        {"journal", maker<JournalEditCommand>(Outcome::Throw), UndoCompare::Exact},
        {"copy and keep", maker<CopyKeepCommand>(Outcome::Throw), UndoCompare::Exact},
        {"appended ranges", maker<GeneratorCommand>(Outcome::Throw), UndoCompare::KeepSlots},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        build_two_triangles(mesh);
        // Taken before the failing command runs, so the comparison at the end covers both that
        // command and the throwing one.
        const Mesh before = mesh;
        CommandHistory history;
        // This failing edit leaves no step behind. The stamp is read after it, so the check that
        // follows concerns the throwing command alone.
        history.execute(std::make_unique<JournalEditCommand>(mesh, Outcome::Fail));
        const auto stamp = history.stamp();
        // The exception has to reach the caller of execute; a history that swallowed it would hide
        // the failure.
        EXPECT_THROW(history.execute(c.make(mesh)), std::bad_alloc);
        EXPECT_EQ(history.stamp(), stamp);
        testing::expect_restored(mesh, before, c.compare);
    }
}

TEST(UndoSchemes, JournalUndoKeepsSlotsAfterOutsideAppend) {
    Mesh mesh;
    build_two_triangles(mesh);
    // The mesh starts with 4 vertices and the edit appends ids 4 to 6, so the vertex added from
    // outside gets id 7.
    const std::uint64_t vertices_before = mesh.vertices().size();
    CommandHistory history;
    history.execute(std::make_unique<JournalEditCommand>(mesh, Outcome::Succeed));
    const std::uint32_t outside = mesh.add_vertex({5, 5, 5});  // not through the history
    history.undo();
    // Undo may not cut the array back to 4, since slot 7 was not added by the command. All 8 slots
    // stay, and 4 to 7 are dead.
    ASSERT_EQ(mesh.vertices().size(), static_cast<std::uint64_t>(outside) + 1);
    for (std::uint64_t v = vertices_before; v < mesh.vertices().size(); ++v)
        EXPECT_EQ(mesh.vertices()[v].alive, 0) << v;
    EXPECT_EQ(mesh.vertices()[0].position(), (Vec3{0, 0, 0}));
    // Redo after the undo restores the after state; the extra slot stays dead.
    history.redo();
    // The command's own change is back, while slot 7, which undo marked dead, is not revived: the
    // journal has no record of it.
    EXPECT_EQ(mesh.vertices()[0].position(), (Vec3{-1, -1, 0}));
    EXPECT_EQ(mesh.vertices()[outside].alive, 0);
}

TEST(UndoSchemes, CopyKeepUndoKeepsLaterSlotsDead) {
    Mesh mesh;
    build_two_triangles(mesh);
    const std::uint64_t before_vertices = mesh.vertices().size();
    CommandHistory history;
    history.execute(std::make_unique<CopyKeepCommand>(mesh, Outcome::Succeed));
    const std::uint32_t outside = mesh.add_vertex({5, 5, 5});
    history.undo();
    // Asks only that the outside slot still exists, so the array may hold more than 8 vertices.
    ASSERT_GT(mesh.vertices().size(), outside);
    for (std::uint64_t v = before_vertices; v < mesh.vertices().size(); ++v)
        EXPECT_EQ(mesh.vertices()[v].alive, 0) << v;
    EXPECT_EQ(mesh.vertices()[0].position(), (Vec3{0, 0, 0}));
}

TEST(UndoSchemes, BackupWithUnsetCountsAppendsNothing) {
    Mesh live;
    build_two_triangles(live);
    Mesh longer = live;
    longer.add_vertex({1, 2, 3});
    MeshElementCounts counts;  // never taken
    {
        // The guard acts when its scope ends, after the mesh has been overwritten inside it. That
        // is why the checks stand outside the braces.
        MeshBackup guard(longer, &counts, true);
        longer = live;
    }
    // Counts that were not taken give no length to fill up to. The mesh keeps the 4 vertices of
    // the copy and gets no dead slot for the fifth.
    EXPECT_EQ(longer.vertices().size(), live.vertices().size());
    // Redo direction: the counts follow the restored mesh, and the slots it
    // lacks come back dead.
    Mesh target;
    build_two_triangles(target);
    target.add_vertex({9, 9, 9});
    {
        // With false as the last argument the counts are written instead of read. The restored
        // mesh has 4 vertices, which is stored, and the fifth slot that target had before is added
        // again as a dead one.
        MeshBackup guard(target, &counts, false);
        target = live;
    }
    EXPECT_EQ(counts.vertices, live.vertices().size());
    EXPECT_EQ(target.vertices().size(), live.vertices().size() + 1);
    EXPECT_EQ(target.vertices().back().alive, 0);
}

TEST(SharedOperations, FaceNormalLog) {
    Mesh mesh;
    build_two_triangles(mesh);
    std::vector<FaceNormalChange> log;
    // Face 99 does not exist and gets no entry. This call must come before the edit, because it
    // saves the old normals.
    record_face_normals(log, mesh, {0, 1, 99});
    ASSERT_EQ(log.size(), 2u);
    mesh.faces().write(1).normal = {0, 0, -1};
    // Runs after the edit: it stores the new normals and drops entries whose normal did not
    // change. Face 0 kept its normal, so one entry is left.
    keep_changed_face_normals(log, mesh);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].face, 1u);
    EXPECT_EQ(log[0].new_normal, (Vec3{0, 0, -1}));
    apply_old_face_normals(log, mesh);
    EXPECT_EQ(mesh.faces()[1].normal, (Vec3{0, 0, 1}));
    apply_new_face_normals(log, mesh);
    EXPECT_EQ(mesh.faces()[1].normal, (Vec3{0, 0, -1}));
    const auto revision = mesh.revision();
    apply_new_face_normals({}, mesh);
    // An empty log must not count as a change to the mesh, so the revision stays the same.
    EXPECT_EQ(mesh.revision(), revision);
}

TEST(SharedOperations, VertexPositionsAndRecords) {
    Mesh mesh;
    build_two_triangles(mesh);
    const Mesh before = mesh;
    std::vector<FaceNormalChange> normals;
    // Both triangles use vertex 2, so the move below tilts both and both normals have to be saved
    // first.
    record_face_normals(normals, mesh, {0, 1});
    mesh.vertices().write(2).set_position({1, 1, 3});
    mesh.update_face_normal(0);
    mesh.update_face_normal(1);
    // Ids and positions are paired by index. Vertex 77 does not exist, so its pair is skipped, and
    // the normals come back from the log.
    restore_vertex_positions(mesh, {2, 77}, {{1, 1, 0}, {0, 0, 0}}, normals);
    expect_same_mesh(mesh, before);

    const HalfEdge saved = mesh.half_edges()[0];
    mesh.half_edges().write(0).next = 5;
    // Two ids with one record cannot be paired, so the whole group is left alone and the altered
    // link stays 5.
    restore_half_edge_and_face_records(mesh, {0, 1}, {saved}, {}, {});  // lengths differ
    EXPECT_EQ(mesh.half_edges()[0].next, 5u);
    // The lengths now agree. Id 0 is restored and id 999, which lies beyond the array, is passed
    // over.
    restore_half_edge_and_face_records(mesh, {0, 999}, {saved, saved}, {}, {});
    EXPECT_EQ(mesh.half_edges()[0].next, saved.next);
}

TEST(SharedOperations, WholeArraysGrowButNeverShrink) {
    Mesh mesh;
    build_two_triangles(mesh);
    std::vector<Edge> saved(mesh.edges().begin(), mesh.edges().end());
    // Two default edges are added to the saved copy, so restoring it has to lengthen the mesh's
    // array.
    saved.resize(saved.size() + 2);
    restore_edge_array(mesh, saved);
    EXPECT_EQ(mesh.edges().size(), saved.size());
    // Restoring one record overwrites slot 0 and keeps the others, since shortening the array
    // would leave higher edge ids pointing past its end.
    restore_edge_array(mesh, {Edge{}});
    EXPECT_EQ(mesh.edges().size(), saved.size());
    const Edge blank;
    EXPECT_EQ(std::memcmp(&mesh.edges()[0], &blank, sizeof(Edge)), 0);
    // Replaying saved arrays feeds no attached journal.
    MeshEditJournal journal;
    // From here the journal is attached to the mesh. Restoring saved arrays must go past it, or
    // undoing one command would be recorded as an edit by another.
    journal.begin(mesh);
    restore_edge_array(mesh, saved);
    EXPECT_TRUE(journal.edge_group().log.block_ids.empty());
    journal.detach(mesh);
}

TEST(SharedOperations, ReviveEdgesAndUniqueVertices) {
    Mesh mesh;
    build_two_triangles(mesh);
    // The half-edge is looked up first, then it and its edge are marked dead. The revive call gets
    // the edge id alone and has to find the half-edge through the edge.
    const std::uint32_t h = mesh.edges()[0].half_edge;
    mesh.edges().write(0).alive = 0;
    mesh.half_edges().write(h).alive = 0;
    revive_edges(mesh, {0, 12345});
    EXPECT_EQ(mesh.edges()[0].alive, 1);
    EXPECT_EQ(mesh.half_edges()[h].alive, 1);
    // The triangles share vertices 0 and 2, and each id is listed once. Face 55 does not exist and
    // adds nothing; below, a dead face adds nothing either.
    EXPECT_EQ(unique_face_vertex_ids(mesh, {0, 1, 55}), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    mesh.faces().write(1).alive = 0;
    EXPECT_EQ(unique_face_vertex_ids(mesh, {1}), (std::vector<std::uint32_t>{}));
}

TEST(SharedOperations, MarksBeyondArraysTouchOnlyExisting) {
    Mesh mesh;
    build_two_triangles(mesh);
    AppendLog log;
    log.open(mesh);
    // The log was opened with 4 vertices and nothing was appended. An end of 1000 must be cut back
    // to the array's size, so the kill touches no vertex and adds none.
    log.ranges.vertices.end = 1000;
    log.kill(mesh);  // nothing appended; must not reach past the arrays
    EXPECT_EQ(mesh.vertices().size(), 4u);
    // The range now starts inside the array, so vertices 2 and 3 are marked dead and vertex 1,
    // just before it, is spared.
    log.ranges.vertices.first = 2;
    log.kill(mesh);
    EXPECT_EQ(mesh.vertices()[2].alive, 0);
    EXPECT_EQ(mesh.vertices()[1].alive, 1);
}

TEST(SharedOperations, ArcFramePoints) {
    // The fourth value is 0 and the axes are left empty, so angle 0 points along x: 1 + 2 = 3,
    // with y and z as in the centre.
    ArcFrame flat{{1, 2, 3}, 2.0f, 0, {}, {}};
    const Vec3 p = flat.point_at(0.0f);
    EXPECT_EQ(p, (Vec3{3, 2, 3}));
    // With 1 as the fourth value the given axes count. Angle 0 lies on the first one, so the point
    // is the centre plus 1 x (0, 1, 0).
    ArcFrame tilted{{0, 0, 0}, 1.0f, 1, {0, 1, 0}, {0, 0, 1}};
    const Vec3 q = tilted.point_at(0.0f);
    EXPECT_EQ(q, (Vec3{0, 1, 0}));
}

TEST(SharedOperations, NodeWalkListsDefinitionMeshOnce) {
    Document doc;
    ComponentDefinition def;
    def.id = "d";
    doc.add_definition(std::move(def));
    SceneNode* g = doc.create_group(doc.root(), "G");
    doc.create_instance(g, "d", "I1", Mat4{}, false);
    doc.create_instance(g, "d", "I2", Mat4{}, false);
    Mesh own;
    // The walk goes below the nodes it is given, since the instances are not in the list. The
    // group is both listed and below the root but appears once, the two instances share one
    // definition mesh, and the null pointer is skipped.
    const auto meshes = meshes_of_nodes(doc, {doc.root(), g, nullptr}, &own);
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0], &own);
    EXPECT_EQ(meshes[1], &g->mesh);
    EXPECT_EQ(meshes[2], &doc.definitions[0].mesh);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST(SharedOperations, SwapEmptyArraysExchangesOnlyEmptyStorage) {
    Mesh a;
    Mesh b;
    // Each array is judged separately. The vertices of b hold an element and must stay where they
    // are, while its faces have reserved room but no content, so that storage may move to a.
    b.vertices().reserve(500);
    b.add_vertex({1, 2, 3});
    b.faces().reserve(300);
    swap_empty_arrays(a, b);
    EXPECT_EQ(a.faces().capacity(), 300u);
    EXPECT_EQ(b.faces().capacity(), 0u);
    EXPECT_EQ(b.vertices().size(), 1u);  // not empty in both: left alone
    EXPECT_EQ(a.vertices().size(), 0u);
    // The reserved room for 500 vertices stayed with b, because exchanging it would have moved a
    // living vertex too.
    EXPECT_LT(a.vertices().capacity(), 500u);
}

TEST(SharedOperations, RestoreNodeVerticesPutsPositionsAndNormalsBack) {
    Document doc;
    SceneNode* node = doc.create_group(doc.root(), "N");
    build_two_triangles(node->mesh);
    // The second entry keeps its default state without a node, which the restore has to pass over.
    std::vector<SavedNodeVertices> saved(2);
    saved[0].node = node;
    saved[0].vertices.assign(node->mesh.vertices());
    for (const Face& f : node->mesh.faces()) saved[0].normals.push_back(f.normal);
    const Mesh before = node->mesh;
    // Vertex 1 belongs to face 0 alone, so updating that one normal is enough to bring the mesh in
    // line with the move.
    node->mesh.vertices().write(1).set_position({4, 4, 4});
    node->mesh.update_face_normal(0);
    restore_node_vertices(saved);  // the second entry has no node and is skipped
    expect_same_mesh(node->mesh, before);
}

TEST(SharedOperations, EraseIsolatedEdgesKeepsEdgesOfAliveFaces) {
    Mesh mesh;
    build_two_triangles(mesh);
    const auto a = mesh.add_vertex({5, 0, 0});
    const auto b = mesh.add_vertex({6, 0, 0});
    // Builds an edge by hand that no face uses. The two halves must name each other as twin and
    // both must name the edge, or the mesh would be inconsistent before the call under test.
    const std::uint32_t loose_first_half = mesh.append_half_edge();
    const std::uint32_t loose_second_half = mesh.append_half_edge();
    mesh.half_edges().write(loose_first_half).vertex = a;
    mesh.half_edges().write(loose_second_half).vertex = b;
    mesh.half_edges().write(loose_first_half).twin = loose_second_half;
    mesh.half_edges().write(loose_second_half).twin = loose_first_half;
    const std::uint32_t loose = mesh.make_edge(loose_first_half, loose_second_half);
    mesh.half_edges().write(loose_first_half).edge = loose;
    mesh.half_edges().write(loose_second_half).edge = loose;
    std::vector<std::uint32_t> erased;
    // Edge 0 belongs to a living triangle and stays, and 4242 does not exist. The output list gets
    // just the edge that was really erased, so a caller can revive exactly that one.
    erase_isolated_edges(mesh, {0, loose, 4242}, erased);
    EXPECT_EQ(erased, (std::vector<std::uint32_t>{loose}));
    EXPECT_EQ(mesh.edges()[loose].alive, 0);
    EXPECT_EQ(mesh.edges()[0].alive, 1);
}

}  // namespace
}  // namespace zelkor
