/*
 * Runs node alignment, distribution and batch renaming through execute, undo and redo, and checks
 * that refused or pointless requests leave the document alone. Most cases hand a table entry to
 * the shared harness: a setup that fills the document, a factory that builds the command from it,
 * and a check of the edited state, left empty where no change is expected. The node list lives
 * outside those lambdas and is captured by reference, because the setup must fill it before the
 * factory and the check read it. The later tests drive a command history directly, to look at
 * recorded transforms, at the result record shared with the caller, and at edits made inside an
 * open group.
 */
#include <gtest/gtest.h>

#include "core/commands/align_rename.h"
#include "core/commands/site_command.h"
#include "core/commands/visibility.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::DocumentCommandCase;
using testing::run_document_case;
using testing_fixtures::add_cube_group;

std::vector<SceneNode*> three_cubes(Document& d) {
    // The x positions 0, 2 and 5 all differ, so aligning to the minimum x leaves A in place and
    // moves B and C. C is also offset in y.
    return {add_cube_group(d, d.root(), "A", {0, 0, 0}), add_cube_group(d, d.root(), "B", {2, 0, 0}),
            add_cube_group(d, d.root(), "C", {5, 1, 0})};
}

TEST(AlignNodesCommand, UndoAndRedoWriteTheRecordedTransformsBitForBit) {
    std::vector<SceneNode*> nodes;
    run_document_case({"align min x",
                       [&](Document& d) {
                           nodes = three_cubes(d);
                           // With a rotated B, the lowest x of its bounds no longer follows from
                           // its translation alone, so the check below compares world bounds
                           // rather than positions.
                           nodes[1]->transform = Mat4::rotation_z(0.3f);
                       },
                       [&](Document& d) {
                           return std::make_unique<AlignNodesCommand>(&d, nodes, 0, 0);
                       },
                       [&](Document& d) {
                           for (SceneNode* n : nodes) {
                               Aabb box;
                               ASSERT_TRUE(d.node_world_bounds(n, box));
                               EXPECT_NEAR(box.min.x, 0.0f, 1e-6f) << n->name;
                           }
                       }});
}

TEST(AlignNodesCommand, RedoReplaysWithoutTheEngine) {
    Document d;
    std::vector<SceneNode*> nodes = three_cubes(d);
    CommandHistory history;
    auto command = std::make_unique<AlignNodesCommand>(&d, nodes, 0, 2);
    // The history takes ownership on execute; this plain pointer is for reading the command
    // afterwards and is valid only while the history keeps it.
    AlignNodesCommand* raw = command.get();
    history.execute(std::move(command));
    const std::vector<Mat4> after = raw->after;
    history.undo();
    // A change the engine would answer differently is not looked at again.
    nodes[2]->mesh.clear();
    history.redo();
    // Compared exactly, without a tolerance: redo has to write back the stored matrices, not
    // recompute them from bounds that changed when C lost its mesh.
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->transform, after[i]);
    EXPECT_EQ(raw->label(), "Align x");
    EXPECT_EQ(AlignNodesCommand(&d, {}, 2, 3).label(), "Distribute z");
}

TEST(AlignNodesCommand, RefusalsAndAlignedNodesAreNoOps) {
    std::vector<SceneNode*> nodes;
    run_document_case({"root in the list",
                       [&](Document& d) { nodes = three_cubes(d); },
                       [&](Document& d) {
                           // One valid node accompanies the root, so a command that skipped the
                           // root and still handled the rest would have to be told apart from a
                           // full refusal.
                           return std::make_unique<AlignNodesCommand>(
                               &d, std::vector<SceneNode*>{nodes[0], d.root()}, 0, 0);
                       },
                       {}});
    run_document_case({"already aligned",
                       [&](Document& d) {
                           // B differs from A only in y, so both already share the same minimum x
                           // and there is nothing to move.
                           nodes = {add_cube_group(d, d.root(), "A"),
                                    add_cube_group(d, d.root(), "B", {0, 3, 0})};
                       },
                       [&](Document& d) {
                           return std::make_unique<AlignNodesCommand>(&d, nodes, 0, 0);
                       },
                       {}});
}

TEST(BatchRenameCommand, UndoRestoresEveryKeptName) {
    std::vector<SceneNode*> nodes;
    RenameRule rule;
    rule.pattern = "{name}_{n}";
    // The number is start + i * step, padded with zeros to three digits: 1, 3 and 5 become 001,
    // 003 and 005.
    rule.start = 1;
    rule.step = 2;
    rule.pad = 3;
    run_document_case({"rename",
                       [&](Document& d) { nodes = three_cubes(d); },
                       [&](Document& d) {
                           return std::make_unique<BatchRenameCommand>(&d, nodes, rule);
                       },
                       [&](Document&) {
                           EXPECT_EQ(nodes[0]->name, "A_001");
                           EXPECT_EQ(nodes[1]->name, "B_003");
                           EXPECT_EQ(nodes[2]->name, "C_005");
                       }});
}

TEST(BatchRenameCommand, DryRunsUnchangedNamesAndRefusalsAreNoOps) {
    std::vector<SceneNode*> nodes;
    RenameRule dry;
    dry.pattern = "X{n}";
    dry.dry_run = true;
    RenameRule same;  // empty pattern and find: every name stays
    RenameRule strict;
    // Without {n} in the pattern, all three nodes would get the same name, which strict mode
    // refuses.
    strict.pattern = "Same";
    strict.strict = true;
    for (const RenameRule& rule : {dry, same, strict}) {
        run_document_case({"no-op rename",
                           [&](Document& d) { nodes = three_cubes(d); },
                           [&](Document& d) {
                               return std::make_unique<BatchRenameCommand>(&d, nodes, rule);
                           },
                           {}});
    }
}

TEST(SiteCommand, HandsTheRecordOverAndRedoWritesItAgain) {
    Document d;
    std::vector<SceneNode*> nodes = three_cubes(d);
    CommandHistory history;
    const auto run = run_site_command<AlignNodesCommand>(history, &d, nodes, std::uint8_t(0),
                                                         std::uint8_t(0));
    EXPECT_TRUE(run.changed);
    EXPECT_TRUE(run.result.ok);
    // A already sits at the minimum, so only B and C count as moved.
    EXPECT_EQ(run.result.moved, 2u);
    ASSERT_EQ(history.size(), 1u);
    auto* adapter = dynamic_cast<SiteCommand<AlignNodesCommand>*>(history.command_at(0));
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->label(), "Align x");
    adapter->result->moved = 99;  // a stale value: undo must not touch it, redo rewrites it
    history.undo();
    EXPECT_EQ(adapter->result->moved, 99u);
    history.redo();
    EXPECT_EQ(adapter->result->moved, 2u);
    EXPECT_EQ(adapter->owner.use_count(), 1);  // the factory's share was released

    const auto refused = run_site_command<AlignNodesCommand>(
        history, &d, std::vector<SceneNode*>{nodes[0], nullptr}, std::uint8_t(0), std::uint8_t(0));
    EXPECT_FALSE(refused.changed);
    EXPECT_FALSE(refused.result.ok);
    EXPECT_STREQ(refused.result.message, "a null node pointer");
    // The index of the null pointer within the list passed in, not a node of the document.
    EXPECT_EQ(refused.result.blame_node, 1);
    EXPECT_EQ(history.size(), 1u);
}

TEST(SiteCommand, AnEditInsideAnOpenGroupReportsAChange) {
    Document d;
    std::vector<SceneNode*> nodes = three_cubes(d);
    CommandHistory history;
    history.begin_group("Tidy");
    RenameRule rule;
    rule.pattern = "N{n}";
    const auto run = run_site_command<BatchRenameCommand>(history, &d, nodes, rule);
    // The group is still open here, so the change has to be reported before the history gains its
    // finished entry.
    EXPECT_TRUE(run.changed);
    EXPECT_EQ(run.result.renamed, 3u);
    EXPECT_EQ(run.result.names, (std::vector<std::string>{"N1", "N2", "N3"}));
    const auto isolate = run_site_command<IsolateSelectionCommand>(
        history, &d, std::vector<SceneNode*>{nodes[0]}, IsolateOptions{});
    EXPECT_TRUE(isolate.changed);
    // Isolating A hides the other two cubes.
    EXPECT_EQ(isolate.result.hid_nodes, 2u);
    history.end_group();
    // The rename and the isolation end up as a single undo entry.
    EXPECT_EQ(history.size(), 1u);
}

}  // namespace
}  // namespace zelkor
