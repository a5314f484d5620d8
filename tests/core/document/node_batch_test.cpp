/*
 * Exercises three batch operations on document nodes: aligning or distributing them along a world
 * axis, renaming them by a pattern, and isolating some of them with a later restore. Each
 * operation takes a node list and returns a result with an ok flag, a message, counts and the list
 * position to blame. The refusal tests check that a rejected call leaves the nodes as they were.
 * Isolation also carries state between calls: isolating fills an IsolationState with what it hid,
 * and restoring reads and clears it, so the two must run in that order. The last test runs all
 * three on a very deep tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/document/node_batch.h"
#include "core/document/node_fixtures.h"

namespace zelkor {
namespace {

using testing_fixtures::add_cube_group;

float world_min_x(const Document& d, const SceneNode* n) {
    Aabb box;
    EXPECT_TRUE(d.node_world_bounds(n, box));
    return box.min.x;
}

// Snapshots the transforms so that a whole list can be compared before and after a call. A null
// entry becomes the identity, which keeps the result index for index with the input.
std::vector<Mat4> transforms_of(const std::vector<SceneNode*>& nodes) {
    std::vector<Mat4> out;
    for (const SceneNode* n : nodes) out.push_back(n ? n->transform : Mat4{});
    return out;
}

// ---------------------------------------------------------------- align

TEST(AlignNodes, RefusesTheWholeListAndBlamesThePosition) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A", {0, 0, 0});
    SceneNode* b = add_cube_group(doc, doc.root(), "B", {3, 0, 0});
    SceneNode* hidden = add_cube_group(doc, doc.root(), "H", {6, 0, 0});
    hidden->visible = false;
    SceneNode* flat = doc.create_group(doc.root(), "Flat");
    // Scaling x by 0 leaves this group's transform without an inverse. A world shift then cannot
    // be turned into a local translation for its child, so the child cannot be aligned.
    flat->transform = Mat4::scale({0, 1, 1});
    SceneNode* inside_flat = add_cube_group(doc, flat, "In");
    Document other;
    SceneNode* foreign = add_cube_group(other, other.root(), "F");

    struct Case {
        std::vector<SceneNode*> list;
        const char* message;
        std::int64_t blame;
        std::uint64_t dropped;
    };
    // The blamed position is an index into the list as passed in, duplicates included; -1 means
    // the list as a whole is at fault. In the first case the repeated node has already been
    // counted as dropped when the null at index 2 is met. In the third, two entries shrink to one
    // distinct node, which is too few.
    const Case cases[] = {
        {{a, a, nullptr}, "a null node pointer", 2, 1},
        {{}, "align needs at least two distinct nodes", -1, 0},
        {{a, a}, "align needs at least two distinct nodes", -1, 1},
        {{a, doc.root()}, "the document root cannot be aligned", 1, 0},
        {{a, b, foreign}, "a node is not in this document", 2, 0},
        {{a, hidden}, "a node has no visible geometry to bound", 1, 0},
        {{a, inside_flat}, "a node's parent transform is not invertible", 1, 0},
    };
    const std::vector<SceneNode*> all{a, b, hidden, inside_flat};
    const std::vector<Mat4> before = transforms_of(all);
    for (const Case& c : cases) {
        // The two numbers are the axis and the mode. Axis 0 is x and 1 is y; mode 0 aligns minima,
        // 1 centres, 2 maxima, and 3 distributes.
        const AlignResult r = align_nodes(doc, c.list, 0, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_EQ(r.blame_node, c.blame) << c.message;
        EXPECT_EQ(r.duplicates_dropped, c.dropped) << c.message;
        EXPECT_EQ(r.considered, 0u);
        EXPECT_EQ(r.span_before, 0.0f);
        EXPECT_EQ(transforms_of(all), before) << c.message;
    }
}

TEST(AlignNodes, MinimumMovesEveryNodeOntoTheSmallestMinimum) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A", {0, 0, 0});
    SceneNode* b = add_cube_group(doc, doc.root(), "B", {3, 0, 0});
    SceneNode* c = add_cube_group(doc, doc.root(), "C", {5, 2, 0});
    // The unit cubes start at x = 0, 3 and 5, so together they span 0 to 6. B moves by 3 and C by
    // 5, leaving all of them on 0 to 1. The second mention of A is dropped and not refused.
    const AlignResult r = align_nodes(doc, {c, a, b, a}, 0, 0);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.considered, 3u);
    EXPECT_EQ(r.duplicates_dropped, 1u);
    EXPECT_EQ(r.moved, 2u);  // A is already there
    EXPECT_EQ(r.target, 0.0f);
    EXPECT_EQ(r.span_before, 6.0f);
    EXPECT_EQ(r.span_after, 1.0f);
    EXPECT_EQ(r.max_move, 5.0f);
    for (SceneNode* n : {a, b, c}) EXPECT_EQ(world_min_x(doc, n), 0.0f) << n->name;
    // Index 13 is the y translation. C's offset of 2 in y is in its geometry and not in its
    // transform, so this entry starts at 0 and must stay there.
    EXPECT_EQ(c->transform.m[13], 0.0f);  // only the axis moves
}

TEST(AlignNodes, CentreTwiceMovesNothingTheSecondTime) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A", {0, 0, 0});
    SceneNode* b = add_cube_group(doc, doc.root(), "B", {0, 4, 0});
    // On y the cubes cover 0 to 1 and 4 to 5, so the union runs from 0 to 5 with its centre at
    // 2.5. A goes up by 2 and B down by 2; both then cover 2 to 3, whose centre is again 2.5, and
    // the second call finds nothing to do.
    const AlignResult first = align_nodes(doc, {a, b}, 1, 1);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.target, 2.5f);  // centre of the union box, not the mean of centres
    EXPECT_EQ(first.moved, 2u);
    const AlignResult second = align_nodes(doc, {a, b}, 1, 1);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.moved, 0u);
}

TEST(AlignNodes, DistributeMovesOnlyTheInnerNodesAndKeepsTheSpan) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A", {-0.5f, 0, 0});
    SceneNode* b = add_cube_group(doc, doc.root(), "B", {4.5f, 0, 0});
    SceneNode* m = add_cube_group(doc, doc.root(), "M", {0.5f, 0, 0});
    // The centres lie at x = 0, 5 and 1. The outer two stay, the step is (5 - 0) / 2 = 2.5, and M
    // goes from 1 to 2.5, a move of 1.5. M comes last in the list yet is treated as the inner
    // node, so the order comes from position and not from the list.
    const AlignResult three = align_nodes(doc, {a, b, m}, 0, 3);
    ASSERT_TRUE(three.ok);
    EXPECT_EQ(three.step, 2.5f);
    EXPECT_EQ(three.moved, 1u);
    EXPECT_EQ(three.max_move, 1.5f);
    EXPECT_EQ(m->transform.m[12], 1.5f);
    EXPECT_EQ(a->transform.m[12], 0.0f);
    EXPECT_EQ(three.span_after, three.span_before);

    // Two nodes have no inner node between them. That is a success with a step of 0, not a
    // refusal.
    const AlignResult two = align_nodes(doc, {a, b}, 0, 3);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.step, 0.0f);
    EXPECT_EQ(two.moved, 0u);
}

TEST(AlignNodes, ATinyShiftIsNotAMove) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A", {0, 0, 0});
    SceneNode* b = add_cube_group(doc, doc.root(), "B", {1e-10f, 0, 0});
    const AlignResult r = align_nodes(doc, {a, b}, 0, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.moved, 0u);
    // The comparison is with the exact identity: a shift of about 1e-10 must not be written into
    // the transform at all, not merely be left out of the count.
    EXPECT_EQ(b->transform, Mat4{});
}

TEST(AlignNodes, ANodeInATurnedGroupMovesAlongTheWorldAxis) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A", {0, 0, 0});
    SceneNode* turned = doc.create_group(doc.root(), "Turned");
    // A quarter turn about z sends local (x, y) to world (-y, x). The inner cube, at 2 to 3 on
    // both local axes, therefore covers world x from -3 to -2 and y from 2 to 3.
    turned->transform = Mat4::rotation_z(1.5707963f);
    SceneNode* inner = add_cube_group(doc, turned, "Inner", {2, 2, 0});
    Aabb before;
    ASSERT_TRUE(doc.node_world_bounds(inner, before));
    const AlignResult r = align_nodes(doc, {a, inner}, 0, 2);  // max x
    ASSERT_TRUE(r.ok);
    Aabb box_a, box_inner;
    ASSERT_TRUE(doc.node_world_bounds(a, box_a));
    ASSERT_TRUE(doc.node_world_bounds(inner, box_inner));
    EXPECT_NEAR(box_a.max.x, box_inner.max.x, 1e-5f);
    EXPECT_NEAR(box_inner.min.y, before.min.y, 1e-5f);  // no drift off the axis
    // The world x shift went into the local y translation of the turned frame.
    EXPECT_NEAR(inner->transform.m[12], 0.0f, 1e-5f);
    // The largest maximum is A's, at x = 1, so the inner cube moves by +3 in world x. Seen from
    // the turned frame that is -3 along local y.
    EXPECT_GT(std::fabs(inner->transform.m[13]), 0.5f);
}

// ---------------------------------------------------------------- rename

TEST(ExpandRenamePattern, ReadsThePatternOnceAndSubstitutesWithoutRescanning) {
    struct Case {
        const char* find;
        const char* replace;
        const char* pattern;
        const char* name;
        std::int64_t counter;
        std::int32_t pad;
        std::uint64_t position;
        const char* expected;
    };
    // Text that has been put in is not read again: a node named {n} stays {n}, and replacing ab by
    // a in aabb gives aab although that holds ab once more. An unknown brace such as {nam is
    // copied as it stands. Padding counts digits without the sign, so -5 padded to 3 becomes -005.
    // An empty pattern yields the name after find and replace, and an empty find replaces nothing.
    const Case cases[] = {
        {"", "", "{name}_{n}", "A", 1, 3, 0, "A_001"},
        {"", "", "{i}", "A", 9, 0, 1, "1"},
        {"", "", "{name}", "{n}", 4, 0, 0, "{n}"},
        {"", "", "{nam{n}", "X", 2, 0, 0, "{nam2"},
        {"ab", "a", "", "aabb", 0, 0, 0, "aab"},
        {"", "", "{n}", "A", -5, 3, 0, "-005"},
        {"x", "{n}", "{name}", "x", 7, 0, 0, "{n}"},
        {"o", "0", "Wall {n} {name}", "door", 12, 0, 3, "Wall 12 d00r"},
        {"", "", "", "same", 1, 0, 0, "same"},
    };
    for (const Case& c : cases) {
        RenameRule rule;
        rule.find = c.find;
        rule.replace = c.replace;
        rule.pattern = c.pattern;
        rule.pad = c.pad;
        EXPECT_EQ(expand_rename_pattern(rule, c.name, c.counter, c.position), c.expected)
            << c.pattern << " on " << c.name;
    }
}

TEST(BatchRename, CountsStepsAndPads) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A");
    SceneNode* b = add_cube_group(doc, doc.root(), "B");
    RenameRule rule;
    rule.pattern = "{name}_{n}";
    rule.start = 1;
    rule.step = 2;
    rule.pad = 3;
    // The counter is start plus position times step: 1 + 0 * 2 = 1 for A and 1 + 1 * 2 = 3 for B,
    // each padded to three digits.
    const RenameResult r = batch_rename_nodes(doc, {a, b}, rule);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(a->name, "A_001");
    EXPECT_EQ(b->name, "B_003");
    EXPECT_EQ(r.considered, 2u);
    EXPECT_EQ(r.renamed, 2u);
    EXPECT_EQ(r.unchanged, 0u);
    EXPECT_EQ(r.names, (std::vector<std::string>{"A_001", "B_003"}));
}

TEST(BatchRename, RefusesBeforeAnyChange) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A");
    SceneNode* b = add_cube_group(doc, doc.root(), "B");
    Document other;
    SceneNode* foreign = add_cube_group(other, other.root(), "F");
    RenameRule plain;
    plain.pattern = "{name}!";
    RenameRule pad13 = plain, pad_negative = plain, empties = plain;
    // 13 and -1 lie just outside the allowed range of 0 to 12 digits.
    pad13.pad = 13;
    pad_negative.pad = -1;
    empties.pattern = "";
    // With no pattern and no replacement text, the name B turns into an empty string while A is
    // left alone. The refusal must therefore blame position 1, and come before anything is
    // written.
    empties.find = "B";
    struct Case {
        std::vector<SceneNode*> list;
        RenameRule rule;
        const char* message;
        std::int64_t blame;
    };
    // Unlike aligning, which drops repeated nodes, renaming refuses them: the same node would fall
    // on two counter values. The blamed position is that of the second mention.
    const Case cases[] = {
        {{}, plain, "no nodes to rename", -1},
        {{a}, pad13, "counter padding must be between 0 and 12 digits", -1},
        {{a}, pad_negative, "counter padding must be between 0 and 12 digits", -1},
        {{a, nullptr}, plain, "a null node pointer", 1},
        {{doc.root()}, plain, "the document root cannot be renamed", 0},
        {{a, foreign}, plain, "a node is not in this document", 1},
        {{a, b, a}, plain, "the same node appears twice in the batch", 2},
        {{a, b}, empties, "a node would be renamed to the empty string", 1},
    };
    for (const Case& c : cases) {
        const RenameResult r = batch_rename_nodes(doc, c.list, c.rule);
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_EQ(r.blame_node, c.blame) << c.message;
        // These refusals return no names. The strict refusal of duplicate names is different: it
        // lists the names it worked out.
        EXPECT_TRUE(r.names.empty()) << c.message;
        EXPECT_EQ(a->name, "A");
        EXPECT_EQ(b->name, "B");
    }
}

TEST(BatchRename, CollisionsAreCountedAndStrictRefusesWithTheNamesListed) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A");
    SceneNode* b = add_cube_group(doc, doc.root(), "B");
    SceneNode* c = add_cube_group(doc, doc.root(), "C");
    add_cube_group(doc, doc.root(), "Taken");
    RenameRule same;
    same.pattern = "Wall";
    same.strict = true;
    const RenameResult refused = batch_rename_nodes(doc, {a, b}, same);
    EXPECT_FALSE(refused.ok);
    EXPECT_STREQ(refused.message, "the rename would produce duplicate names");
    // Every batch node whose new name is shared counts once, so two nodes both becoming Wall make
    // 2 collisions, not 1 pair.
    EXPECT_EQ(refused.collisions, 2u);
    EXPECT_EQ(refused.names, (std::vector<std::string>{"Wall", "Wall"}));
    EXPECT_EQ(a->name, "A");

    // Without strict the same collisions are only reported, and the rename goes through.
    same.strict = false;
    const RenameResult allowed = batch_rename_nodes(doc, {a, b}, same);
    ASSERT_TRUE(allowed.ok);
    EXPECT_EQ(allowed.collisions, 2u);
    EXPECT_EQ(a->name, "Wall");
    EXPECT_EQ(b->name, "Wall");

    RenameRule outside;
    outside.find = "C";
    outside.replace = "Taken";
    // The new name clashes with a node that is not in the batch. Only C is counted, so the result
    // is 1 where a clash inside the batch gave 2.
    const RenameResult clash = batch_rename_nodes(doc, {c}, outside);
    ASSERT_TRUE(clash.ok);
    EXPECT_EQ(clash.collisions, 1u);
}

TEST(BatchRename, UnchangedNamesAndDryRunsWriteNothing) {
    Document doc;
    SceneNode* a = add_cube_group(doc, doc.root(), "A");
    SceneNode* b = add_cube_group(doc, doc.root(), "B");
    RenameRule rule;
    rule.find = "A";
    rule.replace = "Z";
    rule.dry_run = true;
    // A dry run fills in the counts and names as a real run would: A would become Z, while B does
    // not contain the searched text and counts as unchanged. The node itself must still be called
    // A afterwards.
    const RenameResult dry = batch_rename_nodes(doc, {a, b}, rule);
    ASSERT_TRUE(dry.ok);
    EXPECT_EQ(dry.renamed, 1u);
    EXPECT_EQ(dry.unchanged, 1u);
    EXPECT_EQ(dry.collisions, 0u);
    EXPECT_EQ(dry.names, (std::vector<std::string>{"Z", "B"}));
    EXPECT_EQ(a->name, "A");
}

// ---------------------------------------------------------------- isolate and restore

struct NestedTree {
    Document doc;
    // Raw pointers into the tree of doc, for the tests to name nodes directly. The shape is root >
    // G1 (S1, G2 (K (KC), S2)), R, Hand. Hand is hidden from the start, and the loose mesh has two
    // square faces, 0 and 1.
    SceneNode *g1, *s1, *g2, *k, *kc, *s2, *r, *by_hand;
    NestedTree() {
        g1 = add_cube_group(doc, doc.root(), "G1");
        s1 = add_cube_group(doc, g1, "S1");
        g2 = add_cube_group(doc, g1, "G2");
        k = add_cube_group(doc, g2, "K");
        kc = add_cube_group(doc, k, "KC");
        s2 = add_cube_group(doc, g2, "S2");
        r = add_cube_group(doc, doc.root(), "R");
        by_hand = add_cube_group(doc, doc.root(), "Hand");
        by_hand->visible = false;
        testing_fixtures::add_unit_square(doc.model_mesh());
        testing_fixtures::add_unit_square(doc.model_mesh(), 1.0f);
    }
};

TEST(IsolateNodes, HidesAroundANestedNodeAndRestoreShowsExactlyThat) {
    NestedTree t;
    // Face 1 is hidden before isolating, as Hand is among the nodes. Both must be counted as
    // already hidden and stay out of the recorded state, or the restore would show them.
    t.doc.model_mesh().hide_face(1);
    IsolationState state;
    IsolateOptions options;
    options.hide_loose_geometry = true;
    const IsolateResult r = isolate_nodes(t.doc, {t.k}, state, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.reached, 1u);
    EXPECT_EQ(r.ancestors_kept, 2u);
    EXPECT_EQ(r.kept_under_hidden, 0u);
    // Keeping K visible needs its ancestors G2 and G1, which make the count of 2; the root is not
    // counted. What gets hidden are the siblings along that path, recorded in tree order. KC lies
    // under K and is left alone.
    EXPECT_EQ(state.hidden_nodes, (std::vector<SceneNode*>{t.s1, t.s2, t.r}));
    EXPECT_EQ(r.hid_nodes, 3u);
    EXPECT_EQ(r.already_hidden_nodes, 1u);
    EXPECT_EQ(state.hidden_faces, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(r.already_hidden_faces, 1u);
    EXPECT_TRUE(t.g1->visible && t.g2->visible && t.k->visible && t.kc->visible);
    EXPECT_FALSE(t.doc.model_mesh().faces()[0].visible);

    // A state holds one isolation at a time. The second call is refused and the three recorded
    // nodes stay in place for the restore.
    const IsolateResult again = isolate_nodes(t.doc, {t.k}, state, options);
    EXPECT_FALSE(again.ok);
    EXPECT_STREQ(again.message, "this isolation state is already active; restore it first");
    EXPECT_EQ(state.hidden_nodes.size(), 3u);

    Mesh other;
    // A mesh other than the one used for isolating is refused, and the state stays active so that
    // a correct restore can still follow.
    const RestoreIsolationResult wrong = restore_isolation(t.doc, state, &other);
    EXPECT_FALSE(wrong.ok);
    EXPECT_STREQ(wrong.message, "restore was given a different loose mesh than the isolate");
    EXPECT_TRUE(state.active);

    // Passing null for the mesh is accepted and still brings the hidden face back.
    const RestoreIsolationResult back = restore_isolation(t.doc, state, nullptr);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.nodes_shown, 3u);
    EXPECT_EQ(back.faces_shown, 1u);
    EXPECT_TRUE(t.s1->visible && t.s2->visible && t.r->visible);
    EXPECT_FALSE(t.by_hand->visible);
    EXPECT_FALSE(t.doc.model_mesh().faces()[1].visible);
    EXPECT_FALSE(state.active);
    EXPECT_TRUE(state.hidden_nodes.empty());

    const RestoreIsolationResult none = restore_isolation(t.doc, state, nullptr);
    EXPECT_FALSE(none.ok);
    EXPECT_STREQ(none.message, "no isolation to restore");
}

TEST(IsolateNodes, RestoreSkipsWhatLeftTheTreeOrDied) {
    NestedTree t;
    IsolationState state;
    IsolateOptions options;
    options.hide_loose_geometry = true;
    // Keeping G2 hides S1 and R, and both loose faces, since neither was hidden beforehand.
    ASSERT_TRUE(isolate_nodes(t.doc, {t.g2}, state, options).ok);
    SceneNodePtr held;
    // The detached node is held here, so it stays alive outside the tree. Restoring must skip it
    // and leave its visible flag off, just as it skips the erased face 0; S1 and face 1 are still
    // shown.
    ASSERT_TRUE(t.doc.root()->detach_child(t.r, held));
    t.doc.model_mesh().erase_face(0);
    const RestoreIsolationResult back = restore_isolation(t.doc, state, nullptr);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.nodes_shown, 1u);  // S1
    EXPECT_EQ(back.nodes_skipped, 1u);
    EXPECT_EQ(back.faces_shown, 1u);
    EXPECT_EQ(back.faces_skipped, 1u);
    EXPECT_FALSE(held->visible);
}

TEST(IsolateNodes, RefusalsChangeNothing) {
    NestedTree t;
    Document other;
    SceneNode* foreign = add_cube_group(other, other.root(), "F");
    IsolationState active;
    active.active = true;
    struct Case {
        std::vector<SceneNode*> keep;
        bool active;
        const char* message;
        std::int64_t blame;
    };
    // -1 stands for a fault in the state or in the list as a whole; other values index the
    // offending entry. The state is made afresh for each case so that one refusal cannot affect
    // the next.
    const Case cases[] = {
        {{t.k}, true, "this isolation state is already active; restore it first", -1},
        {{}, false, "no nodes to isolate", -1},
        {{t.k, nullptr}, false, "a null node pointer", 1},
        {{t.doc.root()}, false, "the document root cannot be isolated", 0},
        {{foreign}, false, "a node is not in this document", 0},
    };
    for (const Case& c : cases) {
        IsolationState state;
        state.active = c.active;
        const IsolateResult r = isolate_nodes(t.doc, c.keep, state, {});
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_EQ(r.blame_keep_entry, c.blame);
        EXPECT_TRUE(state.hidden_nodes.empty());
        EXPECT_TRUE(t.r->visible && t.s1->visible);
    }
}

TEST(IsolateNodes, CountsKeptNodesUnderAHiddenAncestor) {
    NestedTree t;
    t.g2->visible = false;
    IsolationState state;
    // K counts through an ancestor and Hand through its own flag. Neither is a reason to refuse:
    // the call succeeds and only reports that 2 kept nodes still cannot be seen.
    const IsolateResult r = isolate_nodes(t.doc, {t.k, t.by_hand}, state, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.kept_under_hidden, 2u);  // K below hidden G2, Hand hidden itself
    EXPECT_FALSE(t.g2->visible);         // isolate never shows anything
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST(NodeBatchOperations, DeepTreesAreWalkedWithoutRecursion) {
    Document doc;
    SceneNode* parent = doc.root();
    // A chain of 50000 nested groups. A walk that used one call frame per level could run out of
    // stack here, so the operations have to keep their own list of pending nodes or climb parent
    // links in a loop.
    for (int depth = 0; depth < 50000; ++depth) parent = doc.create_group(parent, "L");
    SceneNode* deep = testing_fixtures::add_cube_group(doc, parent, "Deep");
    SceneNode* other = testing_fixtures::add_cube_group(doc, doc.root(), "Other", {4, 0, 0});
    IsolationState state;
    const IsolateResult isolated = isolate_nodes(doc, {deep}, state, {});
    ASSERT_TRUE(isolated.ok);
    EXPECT_EQ(isolated.ancestors_kept, 50000u);
    EXPECT_FALSE(other->visible);
    // Restoring has to come before the alignment below: Other is hidden by now, and aligning
    // refuses a node without visible geometry.
    EXPECT_TRUE(restore_isolation(doc, state, nullptr).ok);
    RenameRule rule;
    // Only the pattern is set, so Deep1 also shows that the counter starts at 1 by default.
    rule.pattern = "{name}{n}";
    EXPECT_TRUE(batch_rename_nodes(doc, {deep}, rule).ok);
    EXPECT_EQ(deep->name, "Deep1");
    const AlignResult aligned = align_nodes(doc, {deep, other}, 0, 0);
    ASSERT_TRUE(aligned.ok);
    // The groups add no offset, so Deep's minimum in x is 0 in the world too. Other starts at 4
    // and moves by -4.
    EXPECT_EQ(other->transform.m[12], -4.0f);
}

}  // namespace
}  // namespace zelkor
