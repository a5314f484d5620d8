// The naked-edge and alive-face counts the mesh keeps between edits: always the values of the
// whole-mesh passes, through the welded splits and collapses that keep them and through any
// other edit, which leaves them to be counted again.
#include <gtest/gtest.h>

#include <functional>

#include "core/edit/local_topology.h"
#include "core/edit/vertex_split.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

// A 5 x 5 grid of quads, linked (naked along its border) unless told otherwise, and a lone
// triangle beside it.
Mesh kept_count_grid(bool linked = true) {
    Mesh m;
    std::uint32_t v[6][6];
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) v[j][i] = m.add_vertex({float(i), float(j), 0});
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) m.add_quad(v[j][i], v[j][i + 1], v[j + 1][i + 1], v[j + 1][i]);
    if (linked) m.link_shared_edges();
    testing::add_face(m, {{7, 0, 0}, {8, 0, 0}, {7, 1, 0}});
    return m;
}

// The first alive edge whose nakedness is NAKED.
std::uint32_t first_edge(const Mesh& m, bool naked) {
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edges()[e].alive && m.is_naked_edge(e) == naked) return e;
    }
    return kNoId;
}

void expect_passes(Mesh& m) {
    EXPECT_EQ(m.kept_naked_edge_count(), m.naked_edge_count());
    EXPECT_EQ(m.kept_alive_face_count(), m.count_alive_faces());
}

TEST(KeptCounts, SplitsAndCollapsesKeepThePassValues) {
    Mesh m = kept_count_grid();
    expect_passes(m);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const SplitEdgeWeldedResult inner = split_edge_welded(m, first_edge(m, false), 0.5f);
        ASSERT_TRUE(inner.ok);
        EXPECT_EQ(inner.naked_after, m.naked_edge_count());
        expect_passes(m);
        const SplitEdgeWeldedResult border = split_edge_welded(m, first_edge(m, true), 0.25f);
        ASSERT_TRUE(border.ok);
        EXPECT_EQ(border.naked_before, inner.naked_after);
        EXPECT_EQ(border.naked_after, m.naked_edge_count());
        expect_passes(m);
        const CollapseResult collapsed =
            collapse_edge(m, first_edge(m, false), CollapseTarget::kMidpoint);
        ASSERT_EQ(collapsed.kind, CollapseFailure::kOk);
        EXPECT_EQ(collapsed.faces_after, m.count_alive_faces());
        expect_passes(m);
        // A copy carries the counts with its arrays.
        Mesh copy(m);
        expect_passes(copy);
    }
}

TEST(KeptCountsAreCountedAgainAfterOtherEdits, EachEdit) {
    const struct {
        const char* name;
        bool linked;
        bool writes_faces;  // else the kept face count still holds
        std::function<void(Mesh&)> edit;
    } rows[] = {
        {"erase a face", true, true, [](Mesh& m) { m.erase_face(3); }},
        {"erase an edge", true, true, [](Mesh& m) { m.erase_edge(first_edge(m, true)); }},
        {"a new face", true, true,
         [](Mesh& m) { testing::add_face(m, {{9, 0, 0}, {10, 0, 0}, {9, 1, 0}}); }},
        {"linking the grid's sides", false, false, [](Mesh& m) { m.link_shared_edges(); }},
        {"an assignment", true, true, [](Mesh& m) { m = kept_count_grid(false); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m = kept_count_grid(row.linked);
        // Counts kept for the mesh as it is now hold until it changes.
        m.keep_naked_edge_count(1000);
        m.keep_alive_face_count(1000);
        EXPECT_EQ(m.kept_naked_edge_count(), 1000u);
        EXPECT_EQ(m.kept_alive_face_count(), 1000u);
        row.edit(m);
        EXPECT_EQ(m.kept_naked_edge_count(), m.naked_edge_count());
        EXPECT_EQ(m.kept_alive_face_count(), row.writes_faces ? m.count_alive_faces() : 1000u);
    }
}

// Copy assignment carries the counts the source holds, whatever the target held before,
// and never a count the source no longer holds.
TEST(KeptCounts, CopyAssignmentCarriesTheSourcesCounts) {
    const struct {
        const char* name;
        std::function<Mesh()> target;
    } rows[] = {
        {"an empty mesh", [] { return Mesh(); }},
        {"the same grid", [] { return kept_count_grid(); }},
        {"the grid unlinked", [] { return kept_count_grid(false); }},
        {"a larger mesh",
         [] {
             Mesh t = kept_count_grid();
             for (int i = 0; i < 200; ++i)
                 testing::add_face(t, {{float(i), 9, 0}, {float(i) + 1, 9, 0}, {float(i), 10, 0}});
             return t;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh target = row.target();
        target.keep_naked_edge_count(7);
        target.keep_alive_face_count(7);
        Mesh source = kept_count_grid();
        // Values no pass gives: they come back only if kept, not counted again.
        source.keep_naked_edge_count(1000);
        source.keep_alive_face_count(1001);
        target = source;
        EXPECT_EQ(target.kept_naked_edge_count(), 1000u);
        EXPECT_EQ(target.kept_alive_face_count(), 1001u);
        // Kept for the target's own arrays: an edit of the target is counted again.
        target.erase_face(3);
        expect_passes(target);
        EXPECT_EQ(source.kept_alive_face_count(), 1001u);
    }
}

// A move carries the counts the source holds (values no pass gives, so a recount would
// show), whatever the target held; the moved-from mesh is left empty, counting nothing.
TEST(KeptCounts, MovesCarryTheSourcesCounts) {
    const struct {
        const char* name;
        std::function<Mesh(Mesh&)> move;
    } rows[] = {
        {"move construction", [](Mesh& s) { return Mesh(std::move(s)); }},
        {"move assignment to an empty mesh",
         [](Mesh& s) {
             Mesh t;
             t = std::move(s);
             return t;
         }},
        {"move assignment over a mesh with its own counts",
         [](Mesh& s) {
             Mesh t = kept_count_grid(false);
             t.keep_naked_edge_count(7);
             t.keep_alive_face_count(7);
             t = std::move(s);
             return t;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh source = kept_count_grid();
        source.keep_naked_edge_count(1000);
        source.keep_alive_face_count(1001);
        Mesh target = row.move(source);
        EXPECT_EQ(target.kept_naked_edge_count(), 1000u);
        EXPECT_EQ(target.kept_alive_face_count(), 1001u);
        EXPECT_EQ(target.faces().size(), 26u);
        // Kept for the target's own arrays: an edit of the target is counted again.
        target.erase_face(3);
        expect_passes(target);
        EXPECT_TRUE(source.faces().empty());
        EXPECT_TRUE(source.edges().empty());
        EXPECT_TRUE(source.half_edges().empty());
        EXPECT_EQ(source.kept_naked_edge_count(), 0u);
        EXPECT_EQ(source.kept_alive_face_count(), 0u);
        // The moved-from mesh takes new content and counts it.
        testing::add_face(source, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        expect_passes(source);
        EXPECT_EQ(source.kept_alive_face_count(), 1u);
    }
}

TEST(KeptCounts, MovesDropACountTheSourceNoLongerHolds) {
    for (const bool construct : {true, false}) {
        SCOPED_TRACE(construct ? "construction" : "assignment");
        Mesh source = kept_count_grid();
        source.keep_naked_edge_count(1000);
        source.keep_alive_face_count(1000);
        source.faces().write(0);
        if (construct) {
            Mesh target(std::move(source));
            expect_passes(target);
        } else {
            Mesh target;
            target = std::move(source);
            expect_passes(target);
        }
    }
}

// A self move keeps the mesh and the counts it holds.
TEST(KeptCounts, SelfMoveKeepsTheCounts) {
    Mesh m = kept_count_grid();
    m.keep_naked_edge_count(1000);
    m.keep_alive_face_count(1001);
    Mesh& alias = m;
    m = std::move(alias);
    EXPECT_EQ(m.faces().size(), 26u);
    EXPECT_EQ(m.kept_naked_edge_count(), 1000u);
    EXPECT_EQ(m.kept_alive_face_count(), 1001u);
}

TEST(KeptCounts, CopyAssignmentDropsACountTheSourceNoLongerHolds) {
    // The target's blocks are older than the source's kept counts and equal to its records,
    // so the assignment rewrites none of them.
    Mesh target = kept_count_grid();
    Mesh source = kept_count_grid();
    source.keep_naked_edge_count(1000);
    source.keep_alive_face_count(1000);
    // A write that changes no record still outdates the counts.
    source.faces().write(0);
    target = source;
    expect_passes(target);
}

}  // namespace
}  // namespace zelkor
