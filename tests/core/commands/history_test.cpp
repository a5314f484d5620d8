// Command history: recording, the no-op held aside, the redo tail, groups,
// labels and the stamp, with commands that log what runs and what is destroyed.
#include "core/commands/history.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelkor {
namespace {

using Log = std::vector<std::string>;

// Logs redo, undo and destruction as "<event> <name>".
class LoggingCommand : public Command {
  public:
    LoggingCommand(Log& log, std::string name, bool noop = false, bool throws = false)
        : log_(log), name_(std::move(name)), noop_(noop), throws_(throws) {}
    // Destruction writes to the log, so the log has to outlive each command that refers to it.
    ~LoggingCommand() override { log_.push_back("destroy " + name_); }
    std::string label() const override { return name_; }
    void redo() override {
        log_.push_back("redo " + name_);
        ++redo_count;
        // Thrown after the entry and the count are written, so a failed redo still shows in the
        // log.
        if (throws_) throw std::bad_alloc();
    }
    void undo() override { log_.push_back("undo " + name_); }
    bool is_noop() const override { return noop_; }
    int redo_count = 0;

  private:
    Log& log_;
    std::string name_;
    bool noop_;
    bool throws_;
};

struct HistoryFixture : ::testing::Test {
    // Declared before the history on purpose: members are destroyed in reverse order, so the log
    // is still there when the history destroys its commands.
    Log log;
    CommandHistory history;
    // The returned pointer is good only while the history keeps the command. For a no-op that ends
    // at the next execute that succeeds.
    LoggingCommand* run(const std::string& name, bool noop = false) {
        auto command = std::make_unique<LoggingCommand>(log, name, noop);
        LoggingCommand* raw = command.get();
        history.execute(std::move(command));
        return raw;
    }
    bool logged(const std::string& event) const {
        for (const auto& e : log)
            if (e == event) return true;
        return false;
    }
};

TEST_F(HistoryFixture, ChangingCommandIsRecorded) {
    run("A");
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.index(), 1u);
    EXPECT_TRUE(history.can_undo());
    EXPECT_FALSE(history.can_redo());
    // Execute runs the command itself, once, by calling redo; callers must not run it beforehand.
    EXPECT_EQ(log, (Log{"redo A"}));
}

TEST_F(HistoryFixture, NoopIsHeldAsideAndReplacedByNextExecute) {
    run("A");
    run("B");
    history.undo();
    // B is undone at this point and forms the redo tail. A no-op must not cost the user that tail,
    // so size stays 2 and index stays 1.
    LoggingCommand* noop = run("N", true);
    // Nothing recorded, the redo tail kept, the no-op still readable.
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.index(), 1u);
    EXPECT_EQ(history.last_noop(), noop);
    EXPECT_EQ(noop->redo_count, 1);
    EXPECT_FALSE(logged("destroy N"));
    run("N2", true);
    EXPECT_TRUE(logged("destroy N"));
    EXPECT_EQ(history.size(), 2u);
    // A changing command drops the kept no-op too.
    run("C");
    EXPECT_TRUE(logged("destroy N2"));
    EXPECT_EQ(history.last_noop(), nullptr);
}

TEST_F(HistoryFixture, ChangingCommandCutsRedoTailOldestFirst) {
    run("A");
    run("B");
    run("C");
    history.undo();
    history.undo();
    log.clear();
    run("D");
    // The new command runs before the tail is cut, then B and C go, the older one first. A and D
    // remain, hence a size of 2.
    EXPECT_EQ(log, (Log{"redo D", "destroy B", "destroy C"}));
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.index(), 2u);
}

TEST_F(HistoryFixture, UndoRedoMoveIndexAndSetLabel) {
    run("A");
    run("B");
    run("C");
    history.undo();
    EXPECT_EQ(history.index(), 2u);
    // The label names the command just undone, not the one now on top, which is B.
    EXPECT_EQ(history.last_label(), "C");
    history.redo();
    EXPECT_EQ(history.index(), 3u);
    EXPECT_EQ(history.last_label(), "C");
    log.clear();
    history.redo();  // nothing to redo
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(history.index(), 3u);
    history.clear();
    EXPECT_EQ(history.last_label(), "");
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(history.index(), 0u);
}

TEST_F(HistoryFixture, EmptyHistoryUndoRedoChangeNothing) {
    run("A");
    history.undo();
    ASSERT_EQ(history.last_label(), "A");
    log.clear();
    history.undo();  // index 0
    EXPECT_TRUE(log.empty());
    // An undo at index 0 leaves the label alone too, so it still names the last step that really
    // happened.
    EXPECT_EQ(history.last_label(), "A");
    CommandHistory empty;
    empty.undo();
    empty.redo();
    EXPECT_EQ(empty.index(), 0u);
    EXPECT_EQ(empty.last_label(), "");
}

TEST_F(HistoryFixture, EmptyGroupRecordsNothingAndKeepsRedoTail) {
    run("A");
    history.undo();
    history.begin_group("G");
    // end_group returns the number of children. Opening a group does not cut the redo tail by
    // itself, so A can still be redone after an empty one.
    EXPECT_EQ(history.end_group(), 0u);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.index(), 0u);
    EXPECT_TRUE(history.can_redo());
    EXPECT_EQ(history.end_group(), 0u);  // no open group
}

TEST_F(HistoryFixture, GroupOfNoopsIsDiscarded) {
    history.begin_group("G");
    run("N1", true);
    run("N2", true);
    // No-ops run inside a group but do not become children, so this group closes as empty and
    // leaves no step to undo.
    EXPECT_EQ(history.end_group(), 0u);
    EXPECT_EQ(history.size(), 0u);
}

TEST_F(HistoryFixture, GroupIsOneStepUndoneInReverse) {
    history.begin_group("Group");
    run("A");
    run("B");
    run("C");
    // Children belong to the open group until it closes; the history itself grows by one step at
    // that point.
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(history.end_group(), 3u);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.index(), 1u);
    log.clear();
    history.undo();
    EXPECT_EQ(log, (Log{"undo C", "undo B", "undo A"}));
    EXPECT_EQ(history.last_label(), "Group");
    EXPECT_EQ(history.index(), 0u);
    log.clear();
    history.redo();
    EXPECT_EQ(log, (Log{"redo A", "redo B", "redo C"}));
    EXPECT_EQ(history.index(), 1u);
}

TEST_F(HistoryFixture, NestedGroupsBecomeChildren) {
    history.begin_group("Outer");
    run("O");
    history.begin_group("Inner");
    run("I");
    EXPECT_EQ(history.end_group(), 1u);
    // The outer group has two children, O and the whole inner group. The count does not look
    // inside nested groups.
    EXPECT_EQ(history.end_group(), 2u);
    ASSERT_EQ(history.size(), 1u);
    auto* outer = dynamic_cast<CompoundCommand*>(history.command_at(0));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->children.size(), 2u);
    EXPECT_EQ(outer->children[1]->label(), "Inner");
    log.clear();
    history.undo();
    EXPECT_EQ(log, (Log{"undo I", "undo O"}));
}

TEST_F(HistoryFixture, GroupCutsRedoTailAtOnceButRecordsOnClose) {
    run("A");
    run("B");
    history.undo();
    history.begin_group("G");
    run("C");
    // C has changed the state that B was recorded on, so B can't be redone and goes at once,
    // although the group itself is recorded only when it closes.
    EXPECT_TRUE(logged("destroy B"));
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.index(), 1u);
    history.end_group();
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.index(), 2u);
}

TEST_F(HistoryFixture, UndoRedoIgnoredWhileGroupOpen) {
    run("A");
    run("B");
    history.undo();
    const std::string label = history.last_label();
    history.begin_group("G");
    log.clear();
    // There is one step to undo and one to redo here, so it is the open group that blocks both
    // calls. The label must not change either.
    history.undo();
    history.redo();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(history.index(), 1u);
    EXPECT_EQ(history.last_label(), label);
}

TEST_F(HistoryFixture, StampFollowsFormula) {
    EXPECT_EQ(history.stamp(), 0u);
    run("A");
    run("B");
    // With A and B done, size and index are both 2. They fill the upper and lower halves of the
    // number, and the low two bits are 2 while only an undo is possible.
    EXPECT_EQ(history.stamp(), (((2ull << 32) | 2) << 2) | 2);
    history.undo();
    // Size stays 2 and index drops to 1. The low bits become 3, as both undo and redo are now
    // possible.
    EXPECT_EQ(history.stamp(), (((2ull << 32) | 1) << 2) | 3);
    const auto before = history.stamp();
    run("N", true);
    EXPECT_EQ(history.stamp(), before);
    // Inside a group the stamp stays put unless a redo tail is cut.
    history.redo();
    history.begin_group("G");
    const auto in_group = history.stamp();
    run("C");
    EXPECT_EQ(history.stamp(), in_group);
    history.end_group();
    EXPECT_NE(history.stamp(), in_group);
}

TEST_F(HistoryFixture, ThrowingRedoLeavesHistoryAsItWas) {
    run("A");
    run("N", true);
    const auto stamp = history.stamp();
    auto bad = std::make_unique<LoggingCommand>(log, "X", false, true);
    EXPECT_THROW(history.execute(std::move(bad)), std::bad_alloc);
    EXPECT_TRUE(logged("destroy X"));
    EXPECT_EQ(history.stamp(), stamp);
    // N is still held although another command was tried after it: the kept no-op is replaced only
    // once the new command has run without throwing.
    EXPECT_NE(history.last_noop(), nullptr);
}

TEST_F(HistoryFixture, CompoundCommandNoopRule) {
    auto empty = std::make_unique<CompoundCommand>("Empty");
    EXPECT_TRUE(empty->is_noop());
    log.clear();
    empty->redo();
    EXPECT_TRUE(log.empty());
    auto compound = std::make_unique<CompoundCommand>("Both");
    compound->add(std::make_unique<LoggingCommand>(log, "N1", true));
    compound->add(nullptr);
    compound->add(std::make_unique<LoggingCommand>(log, "N2", true));
    // The null command was ignored, so the list holds no null children.
    EXPECT_EQ(compound->children.size(), 2u);
    // A compound counts as a no-op only when it has no children; it does not ask them. It is
    // therefore recorded here, unlike a group, which leaves no-ops out as they run.
    EXPECT_FALSE(compound->is_noop());
    history.execute(std::move(compound));
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(log, (Log{"redo N1", "redo N2"}));
}

TEST_F(HistoryFixture, ScopeClosesGroupUnlessClosedExplicitly) {
    {
        CommandGroupScope scope(history, "S");
        run("A");
    }
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.open_group_count(), 0u);
    history.begin_group("Outer");
    {
        CommandGroupScope scope(history, "Inner");
        run("B");
        // Tells the scope that its group is being closed by hand. Left active, its destructor
        // would call end_group once more and close Outer instead.
        scope.active = false;
        EXPECT_EQ(history.end_group(), 1u);
    }
    // The outer group is still open: the scope closed nothing more.
    EXPECT_EQ(history.open_group_count(), 1u);
    EXPECT_EQ(history.end_group(), 1u);
    EXPECT_EQ(history.size(), 2u);
}

TEST_F(HistoryFixture, DestructionOrderKeepsNoopFirst) {
    {
        Log local;
        {
            CommandHistory h;
            h.execute(std::make_unique<LoggingCommand>(local, "A"));
            h.begin_group("G");
            h.execute(std::make_unique<LoggingCommand>(local, "B"));
            h.execute(std::make_unique<LoggingCommand>(local, "N", true));
            // Drops the redo entries, so that the log holds only what the destruction of the
            // history writes.
            local.clear();
        }
        // The held no-op goes first, then the child of the group that was still open, then the
        // recorded step. No undo is logged: destroying the history leaves the changes in place.
        EXPECT_EQ(local, (Log{"destroy N", "destroy B", "destroy A"}));
    }
}

}  // namespace
}  // namespace zelkor
