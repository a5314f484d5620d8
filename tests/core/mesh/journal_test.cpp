// Mesh edit journal: undo and redo restore exactly the saved block images (whole mesh,
// counts and ids included), the keep-ids rules, rollback, nesting of journals on one mesh,
// the out-of-order end of a journal, and what write-back does to snapshots and stamps.
#include "core/mesh/journal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "core/mesh/link_twins.h"
#include "core/mesh/snapshot.h"
#include "tests/core/mesh/mesh_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_unit_cube;
using testing_fixtures::add_unit_square;

// Compares raw bytes, so every field counts, even ones added to a record later, and 0.0 differs
// from -0.0. The size check comes first because the loop indexes both arrays by the length of a. A
// failed ASSERT leaves this helper but not its caller.
template <class T>
void expect_same_records(const StampedArray<T>& a, const StampedArray<T>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::uint64_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << what << " record " << i;
    }
}

// The whole mesh apart from serial, revision and caches.
void expect_same_mesh(const Mesh& a, const Mesh& b) {
    expect_same_records(a.vertices(), b.vertices(), "vertex");
    expect_same_records(a.half_edges(), b.half_edges(), "half-edge");
    expect_same_records(a.edges(), b.edges(), "edge");
    expect_same_records(a.faces(), b.faces(), "face");
    expect_same_records(a.corner_uvs(), b.corner_uvs(), "corner UV");
    // Guides, curves, notes and dimensions are compared by chosen fields, not by bytes. Sizes are
    // asserted before each loop so that b is not read past its end. A new field in one of these
    // types has to be added here to be covered.
    ASSERT_EQ(a.guides().size(), b.guides().size());
    for (std::size_t i = 0; i < a.guides().size(); ++i) {
        EXPECT_EQ(a.guides()[i].a, b.guides()[i].a);
        EXPECT_EQ(a.guides()[i].b, b.guides()[i].b);
    }
    ASSERT_EQ(a.curves().size(), b.curves().size());
    for (std::size_t i = 0; i < a.curves().size(); ++i) {
        EXPECT_EQ(a.curves()[i].points, b.curves()[i].points);
        EXPECT_EQ(a.curves()[i].alive, b.curves()[i].alive);
    }
    ASSERT_EQ(a.notes().size(), b.notes().size());
    for (std::size_t i = 0; i < a.notes().size(); ++i) {
        EXPECT_EQ(a.notes()[i].text, b.notes()[i].text);
    }
    ASSERT_EQ(a.dimensions().size(), b.dimensions().size());
    for (std::size_t i = 0; i < a.dimensions().size(); ++i) {
        EXPECT_EQ(a.dimensions()[i].text, b.dimensions()[i].text);
        EXPECT_EQ(a.dimensions()[i].b, b.dimensions()[i].b);
    }
    EXPECT_TRUE(a.layer_bits() == b.layer_bits());
    EXPECT_EQ(a.valid_uv_count(), b.valid_uv_count());
}

// A mesh of 40 separate linked cubes with a curve, a guide, a note and a dimension.
Mesh make_model() {
    Mesh m;
    // Cubes stand at x = 0, 2, up to 78 with unit gaps, so linking cannot join two of them. This
    // gives 320 vertices and 240 faces, enough to fill several blocks of 64 records, and the tests
    // can write to blocks far apart.
    for (int i = 0; i < 40; ++i) add_unit_cube(m, {float(2 * i), 0, 0});
    m.link_shared_edges();
    m.add_curve({{0, 0, 5}, {1, 0, 5}}, false);
    m.add_guide({0, 0, 0}, {0, 0, 1}, 0);
    TextNote note;
    note.text = "north";
    m.notes().push_back(note);
    m.dimensions().add({0, 0, 0}, {1, 0, 0}, "");
    return m;
}

struct EditCase {
    const char* name;
    std::function<void(Mesh&)> edit;
};

// The list is built once, on the first call. The rollback test picks the "mixed" case by its index
// 3, so new cases belong at the end.
const std::vector<EditCase>& edit_cases() {
    static const std::vector<EditCase> cases = {
        {"nothing", [](Mesh&) {}},
        {"move vertices",
         [](Mesh& m) {
             // Vertices 3 and 300 lie in blocks 0 and 4, so the journal has to save two separate
             // blocks of one array.
             m.vertices().write(3).x = 9.0f;
             m.vertices().write(300).z = -1.0f;
         }},
        {"append linked faces",
         [](Mesh& m) {
             add_unit_cube(m, {0, 5, 0});
             add_unit_square(m, 3.0f);
             m.link_shared_edges();
         }},
        {"mixed",
         [](Mesh& m) {
             // Writes old records, appends new ones and changes the data kept outside the block
             // arrays, all in one recording. Face 100 is killed by its flag alone, so its
             // half-edges and edges are not touched.
             m.faces().write(7).material = 4;
             m.faces().write(100).alive = 0;
             m.set_corner_uv(m.faces()[8].first_half_edge, 0.5f, 0.25f);
             add_unit_square(m, 7.0f);
             m.add_curve({{0, 1, 2}, {3, 4, 5}}, true);
             m.guides().clear();
             m.notes()[0].text = "south";
             m.dimensions()[0].b = {2, 0, 0};
             m.set_layer_visible(9, false);
         }},
    };
    return cases;
}

TEST(MeshEditJournal, UndoAndRedoRestoreTheWholeMesh) {
    for (const EditCase& c : edit_cases()) {
        SCOPED_TRACE(c.name);
        Mesh m = make_model();
        // Full copies taken before and after the edit are the reference that undo and redo are
        // compared with.
        const Mesh before(m);
        MeshEditJournal j;
        j.begin(m);
        c.edit(m);
        j.finish(m);
        // Holds for the "nothing" case as well: a recording without a single write still counts as
        // recorded.
        ASSERT_TRUE(j.recorded());
        const Mesh after(m);
        // The second round shows that the saved images are not used up or altered by the first
        // undo and redo.
        for (int round = 0; round < 2; ++round) {
            std::uint64_t rev = m.revision();
            j.undo(m);
            // Undo moves the revision forward, never back to its old value, although the contents
            // return to an earlier state. The same holds for redo.
            EXPECT_GT(m.revision(), rev);
            expect_same_mesh(m, before);
            rev = m.revision();
            j.redo(m);
            EXPECT_GT(m.revision(), rev);
            expect_same_mesh(m, after);
        }
    }
}

TEST(MeshEditJournal, AppendOnlyEditLogsOnlyTheStraddlingBlock) {
    Mesh m;
    for (int i = 0; i < 70; ++i) m.add_vertex({float(i), 0, 0});  // blocks 0 and 1 (6 used)
    MeshEditJournal j;
    j.begin(m);
    // Vertices 70 to 127 fill up block 1 and 128 to 169 go into block 2, 42 records of it.
    for (int i = 0; i < 100; ++i) m.add_vertex({0, float(i), 0});
    j.finish(m);
    const auto& g = j.vertex_group();
    EXPECT_EQ(g.log.count, 70u);
    // Block 0 was not written, and block 2 held nothing before the edit. Block 1 is the one block
    // with old records that the appends touched.
    EXPECT_EQ(g.log.block_ids, std::vector<std::uint32_t>{1});
    EXPECT_EQ(g.log.offsets, (std::vector<std::uint32_t>{0, 6}));  // only its old records
    EXPECT_EQ(g.count_after, 170u);
    EXPECT_EQ(g.after.block_ids, (std::vector<std::uint32_t>{1, 2}));
    // The offsets are running totals over the saved blocks: block 1 is full with 64 records and
    // block 2 adds 42, which makes 106.
    EXPECT_EQ(g.after.offsets, (std::vector<std::uint32_t>{0, 64, 106}));
    EXPECT_TRUE(g.log.logged.empty());  // bitmaps are freed at finish

    j.undo(m);
    EXPECT_EQ(m.vertices().size(), 70u);
    j.redo(m);
    EXPECT_EQ(m.vertices().size(), 170u);
    // Vertex 169 is the hundredth one appended, written with i = 99.
    EXPECT_EQ(m.vertices()[169].y, 99.0f);
}

TEST(MeshEditJournal, KeepIdsUndoMarksAppendedElementsDead) {
    Mesh m = make_model();
    const Mesh before(m);
    MeshEditJournal j;
    j.set_keep_ids(true);
    j.begin(m);
    const std::uint32_t square = add_unit_square(m, 4.0f);
    // Corner UVs are indexed by half-edge id, so this id finds the square's first corner again
    // after the undo.
    const std::uint32_t corner = m.faces()[square].first_half_edge;
    ASSERT_TRUE(m.set_corner_uv(corner, 1.0f, 1.0f));
    j.finish(m);
    const Mesh after(m);
    j.undo(m);
    EXPECT_TRUE(j.keep_ids());
    // With keep-ids on, undo leaves the arrays at their longer length. The loops below walk just
    // the appended slots, which start at the old sizes.
    EXPECT_EQ(m.vertices().size(), after.vertices().size());
    EXPECT_EQ(m.faces().size(), after.faces().size());
    EXPECT_EQ(m.corner_uvs().size(), after.corner_uvs().size());
    for (std::uint64_t i = before.vertices().size(); i < m.vertices().size(); ++i) {
        EXPECT_EQ(m.vertices()[i].alive, 0);
    }
    for (std::uint64_t i = before.half_edges().size(); i < m.half_edges().size(); ++i) {
        EXPECT_EQ(m.half_edges()[i].alive, 0);
    }
    for (std::uint64_t i = before.edges().size(); i < m.edges().size(); ++i) {
        EXPECT_EQ(m.edges()[i].alive, 0);
    }
    EXPECT_EQ(m.faces().back().alive, 0);
    EXPECT_EQ(m.corner_uvs()[corner].valid, 1);  // corner UVs stay as they are
    // The count of alive faces is back to the old value although the face array is longer than
    // before.
    EXPECT_EQ(m.count_alive_faces(), before.count_alive_faces());
    j.redo(m);
    // Redo brings the dead slots back to life under the same ids, byte for byte as the edit left
    // them.
    expect_same_mesh(m, after);
}

TEST(MeshEditJournal, UndoBeneathALaterHiddenAppendKeepsLengths) {
    Mesh m = make_model();
    const Mesh before(m);
    MeshEditJournal first;
    first.begin(m);
    const std::uint32_t own = add_unit_square(m, 4.0f);
    first.finish(m);
    const Mesh after_first(m);
    // A later edit appended elements and was undone by hiding them, not removing them.
    const std::uint32_t later = add_unit_square(m, 6.0f);
    // Just the face is marked dead here; the four vertices of the later square are still alive
    // when the first journal is undone.
    m.faces().write(later).alive = 0;
    const std::uint64_t faces_now = m.faces().size();

    first.undo(m);
    // The first journal does not keep ids, yet undo must not shorten the arrays: slots of the
    // later edit lie beyond its own and would be cut off with them.
    EXPECT_EQ(m.faces().size(), faces_now);
    EXPECT_EQ(m.faces()[own].alive, 0);
    EXPECT_EQ(m.faces()[later].alive, 0);
    // The last vertex belongs to the later square and was alive until now. Undo marks everything
    // past the first edit's old length dead, not just what that edit appended.
    EXPECT_EQ(m.vertices().back().alive, 0);
    EXPECT_EQ(m.count_alive_faces(), before.count_alive_faces());

    // Redo never shortens: the later edit's slots stay, dead.
    first.redo(m);
    EXPECT_EQ(m.faces().size(), faces_now);
    EXPECT_EQ(m.faces()[own].alive, 1);
    EXPECT_EQ(m.faces()[later].alive, 0);
    EXPECT_EQ(m.vertices().back().alive, 0);
    // Compares just the faces that existed when the first edit finished. The slots behind them
    // belong to the later edit and are expected to differ.
    for (std::uint64_t f = 0; f < after_first.faces().size(); ++f) {
        ASSERT_EQ(std::memcmp(&m.faces()[f], &after_first.faces()[f], sizeof(Face)), 0);
    }
}

TEST(MeshEditJournal, RedoGrowsShorterArraysFirst) {
    Mesh m = make_model();
    MeshEditJournal j;
    j.begin(m);
    add_unit_square(m, 4.0f);
    j.finish(m);
    const Mesh after(m);
    // This mesh never saw the edit, so its arrays lack the added square. Redo has to lengthen them
    // before it writes the saved records, or the writes would land past the end.
    Mesh older = make_model();  // a mesh as before the edit, of the same contents
    j.redo(older);
    expect_same_mesh(older, after);
}

TEST(MeshEditJournal, CurvesAddedByTheEditAreRemovedOrKeptDead) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep ids" : "plain");
        Mesh m = make_model();
        MeshEditJournal j;
        j.set_keep_ids(keep);
        j.begin(m);
        m.add_curve({{0, 0, 0}, {0, 1, 0}}, false);
        m.add_curve({{0, 0, 0}, {0, 2, 0}}, false);
        j.finish(m);
        j.undo(m);
        // The model brings one curve and the edit adds two. Plain undo removes both, while
        // keep-ids leaves three entries with the last two dead. Redo ends in the same state either
        // way.
        ASSERT_EQ(m.curves().size(), keep ? 3u : 1u);
        EXPECT_EQ(m.curves()[0].alive, 1);
        if (keep) {
            EXPECT_EQ(m.curves()[1].alive, 0);
            EXPECT_EQ(m.curves()[2].alive, 0);
        }
        j.redo(m);
        ASSERT_EQ(m.curves().size(), 3u);
        EXPECT_EQ(m.curves()[2].alive, 1);
    }
}

TEST(MeshEditJournal, RollbackPutsEverythingBackAndEmptiesTheJournal) {
    Mesh m = make_model();
    const Mesh before(m);
    MeshEditJournal j;
    j.set_keep_ids(true);
    j.begin(m);
    edit_cases()[3].edit(m);
    // Called while still recording, with no finish before it. Rollback takes the place of finish:
    // it restores the mesh, detaches the journal and clears what was recorded, but the keep-ids
    // setting survives.
    j.rollback(m);
    expect_same_mesh(m, before);  // keep_ids does not stop rollback from cutting back
    EXPECT_FALSE(j.recorded());
    EXPECT_TRUE(j.keep_ids());
    EXPECT_EQ(j.attached_mesh(), nullptr);
    EXPECT_FALSE(m.vertices().has_logs());
    // An empty log still holds one offset, 0, because offsets have one more entry than there are
    // saved blocks.
    EXPECT_EQ(j.face_group().log.offsets, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(j.face_group().log.saved.empty());

    // Undo, redo, finish and rollback of an empty journal change nothing.
    const std::uint64_t rev = m.revision();
    j.undo(m);
    j.redo(m);
    j.finish(m);
    j.rollback(m);
    EXPECT_EQ(m.revision(), rev);
}

TEST(MeshEditJournal, CallsOnTheWrongMeshOrStateAreIgnored) {
    Mesh m = make_model();
    Mesh other = make_model();
    MeshEditJournal j;
    j.undo(m);  // not recorded
    EXPECT_FALSE(j.recorded());
    j.begin(m);
    // The other mesh has equal contents, so the journal must recognise its own mesh by identity.
    // None of the three calls may end the recording on m, which the checks below confirm.
    j.finish(other);  // not attached to other
    j.rollback(other);
    j.detach(other);
    EXPECT_EQ(j.attached_mesh(), &m);
    EXPECT_TRUE(m.faces().has_logs());
    m.faces().write(0).material = 3;
    j.finish(m);
    const std::uint64_t rev = m.revision();
    // Once finished, the edit can be taken back with undo but no longer with rollback: material 3
    // stays and the record is kept.
    j.rollback(m);  // rollback after finish does nothing
    EXPECT_EQ(m.revision(), rev);
    EXPECT_TRUE(j.recorded());
    EXPECT_EQ(m.faces()[0].material, 3);
}

TEST(MeshEditJournal, BeginOnASecondMeshLeavesTheFirst) {
    Mesh a = make_model();
    Mesh b = make_model();
    MeshEditJournal j;
    j.begin(a);
    // No finish was called on the first mesh. Beginning on another one takes the logs off every
    // array of the first, so its later writes go unrecorded.
    j.begin(b);
    EXPECT_FALSE(a.vertices().has_logs());
    EXPECT_FALSE(a.corner_uvs().has_logs());
    EXPECT_EQ(j.attached_mesh(), &b);
    a.vertices().write(0).x = 5.0f;  // no longer recorded
    b.vertices().write(0).x = 7.0f;
    j.finish(b);
    j.undo(b);
    EXPECT_EQ(b.vertices()[0].x, 0.0f);
    EXPECT_EQ(a.vertices()[0].x, 5.0f);
}

TEST(MeshEditJournal, NestedJournalsOnOneMesh) {
    Mesh m = make_model();
    const Mesh start(m);
    MeshEditJournal outer;
    outer.begin(m);
    m.vertices().write(1).x = 3.0f;
    // Copied after the outer journal's first write, so the inner undo must stop here and keep that
    // write.
    Mesh inner_start(m);
    {
        MeshEditJournal inner;
        inner.begin(m);
        // The newest journal sits at the head of each array's log chain, and finishing it makes
        // the outer one the head again.
        EXPECT_EQ(m.vertices().log_chain(), &inner.vertex_group().log);
        add_unit_square(m, 8.0f);
        m.vertices().write(2).y = 4.0f;
        inner.finish(m);
        EXPECT_EQ(m.vertices().log_chain(), &outer.vertex_group().log);
        const Mesh inner_end(m);
        // The outer journal is still recording, so the inner undo and redo write through its logs
        // like any other edit.
        inner.undo(m);
        expect_same_mesh(m, inner_start);
        inner.redo(m);
        expect_same_mesh(m, inner_end);
    }
    outer.finish(m);
    const Mesh end(m);
    // The outer journal saw the inner edit and the inner write-backs.
    outer.undo(m);
    expect_same_mesh(m, start);
    outer.redo(m);
    expect_same_mesh(m, end);
}

TEST(MeshEditJournal, WriteBackIsLoggedByAnOuterJournalAndRolledBack) {
    Mesh m = make_model();
    MeshEditJournal inner;
    inner.begin(m);
    add_unit_square(m, 8.0f);
    m.faces().write(3).material = 6;
    inner.finish(m);
    const Mesh done(m);
    MeshEditJournal trial;
    // The trial journal opens before the undo, so it records the write-back itself. That undo also
    // cuts off the appended square, so rollback has to restore array lengths as well as the old
    // material.
    trial.begin(m);
    inner.undo(m);
    trial.rollback(m);
    expect_same_mesh(m, done);
}

TEST(MeshEditJournal, WriteBackPreservesForSnapshotsAndRestampsOnlyWrittenBlocks) {
    Mesh m;
    // One hundred full blocks, so a restamp of too many blocks would show up in the loop below.
    m.vertices().resize(64 * 100);
    MeshEditJournal j;
    j.begin(m);
    // 1000 / 64 is 15 with 40 left over.
    m.vertices().write(1000).x = 1.0f;  // block 15
    j.finish(m);
    const Mesh after(m);
    MeshSnapshot snap(m, false);
    // Taken after the edit and the snapshot, so a stamp at or above this value marks a block
    // written by the undo. Block 15 must have one and the other 99 must not.
    const std::uint32_t epoch = open_block_epoch();
    j.undo(m);
    EXPECT_EQ(m.vertices()[1000].x, 0.0f);
    for (std::uint64_t k = 0; k < m.vertices().block_stamps().size(); ++k) {
        EXPECT_EQ(m.vertices().block_stamps()[k] >= epoch, k == 15) << k;
    }
    // The undo had nothing to write in the face array, so that array's stamp stays older.
    EXPECT_LT(m.faces().array_stamp(), epoch);
    snap.complete();
    // The undo overwrote one block the snapshot still needed, so one chunk was saved first. The
    // snapshot therefore shows the mesh as it was before the undo.
    EXPECT_EQ(snap.preserved_chunk_count(), 1u);
    expect_same_mesh(snap.mesh(), after);
}

TEST(MeshEditJournal, UnlinkingALogFindsItAnywhereInTheChain) {
    struct Case {
        int remove;  // index into the chain a -> b -> c, or 3 for a log not on it
        std::vector<int> left;
        bool found;
    };
    const std::vector<Case> cases = {
        {0, {1, 2}, true}, {1, {0, 2}, true}, {2, {0, 1}, true}, {3, {0, 1, 2}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        // The first three logs are chained by hand. The fourth stays apart, to show that a log
        // that is not found leaves the chain alone.
        BlockLog<Edge> logs[4];
        logs[0].next = &logs[1];
        logs[1].next = &logs[2];
        BlockLog<Edge>* head = &logs[0];
        // Removing the first log must also move the head to the second, so head can change here.
        // The removed log's own next is cleared, so it no longer points into the chain.
        EXPECT_EQ(unlink_block_log(head, &logs[c.remove]), c.found);
        EXPECT_EQ(logs[c.remove].next, nullptr);
        std::vector<int> left;
        for (BlockLog<Edge>* l = head; l != nullptr; l = l->next) left.push_back(int(l - logs));
        EXPECT_EQ(left, c.left);
    }
}

TEST(MeshEditJournal, EndingOutOfOrderUnlinksWithoutCuttingTheChain) {
    // This style runs the death test in a freshly started process, which goes through the test
    // again from its start up to the expected death.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Mesh m = make_model();
    // Held by pointer so that the test can destroy the outer journal while the inner one is still
    // recording.
    auto outer = std::make_unique<MeshEditJournal>();
    MeshEditJournal inner;
    outer->begin(m);
    inner.begin(m);
#ifdef NDEBUG
    // Without assertions the outer journal still leaves cleanly: its freed log is not left
    // on the chains and the inner journal's log stays linked.
    outer.reset();
    // The chain was inner, then outer. With the outer log gone, the inner one must be the head and
    // its next null, since otherwise the write below would follow a pointer to freed memory.
    EXPECT_EQ(m.vertices().log_chain(), &inner.vertex_group().log);
    EXPECT_EQ(inner.vertex_group().log.next, nullptr);
    m.vertices().write(0).x = 2.0f;
    inner.finish(m);
    EXPECT_FALSE(m.vertices().has_logs());
    inner.undo(m);
    EXPECT_EQ(m.vertices()[0].x, 0.0f);
#else
    // Journals on one mesh nest; ending the outer one first is caught in checked builds.
    EXPECT_DEATH(outer.reset(), "reverse order");
    // The death happened in the child process, so both journals are still alive here and are ended
    // in the proper order, the inner one first.
    inner.finish(m);
    outer->finish(m);
    EXPECT_FALSE(m.vertices().has_logs());
#endif
}

}  // namespace
}  // namespace zelkor
