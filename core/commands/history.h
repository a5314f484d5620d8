// The undo history: recorded commands with an index that separates the done
// commands from the redo tail, nested open groups, and the last no-op held
// aside. One thread only, no lock. Cost: O(1) per step, plus the destruction
// of a cut redo tail.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"

namespace zelkor {

class CommandHistory {
  public:
    CommandHistory() = default;
    ~CommandHistory();
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;

    // Runs the command's redo and records it (or holds it aside as the last
    // no-op). Takes ownership in every case. When redo throws, the command is
    // destroyed, the history is left as it was and the exception propagates.
    void execute(std::unique_ptr<Command> command);

    // Walk the history back and forth by one; both do nothing while a group
    // is open or when there is nothing to undo or redo.
    void undo();
    void redo();
    // Forgets the undone commands, as the next execute would: an edit undone because it was
    // refused after the fact leaves nothing to redo.
    void drop_redo_tail() { cut_redo_tail(); }

    void begin_group(std::string label_text);
    // Closes the innermost group and returns how many commands it held.
    std::uint64_t end_group();

    // Forgets everything.
    void clear();

    bool can_undo() const { return index_ > 0; }
    bool can_redo() const { return index_ < commands_.size(); }
    std::uint64_t size() const { return commands_.size(); }
    std::uint64_t index() const { return index_; }
    const std::string& last_label() const { return last_label_; }
    std::uint64_t open_group_count() const { return open_groups_.size(); }
    // The most recently executed no-op, or null.
    const Command* last_noop() const { return last_noop_.get(); }
    // The recorded command at a position, or null past the end.
    Command* command_at(std::uint64_t position) const;

    // A summary of the position: ((size << 32) | index) << 2, or-ed with 1
    // when redo is possible and with 2 when undo is possible.
    std::uint64_t stamp() const;

  private:
    void cut_redo_tail();

    std::vector<std::unique_ptr<Command>> commands_;
    std::uint64_t index_ = 0;
    std::string last_label_;
    std::vector<std::unique_ptr<CompoundCommand>> open_groups_;
    std::unique_ptr<Command> last_noop_;
};

// Opens a group for its lifetime. A caller that closes the group itself
// clears `active` first, so the destructor closes nothing more.
class CommandGroupScope {
  public:
    CommandGroupScope(CommandHistory& history, std::string label_text);
    ~CommandGroupScope();
    CommandGroupScope(const CommandGroupScope&) = delete;
    CommandGroupScope& operator=(const CommandGroupScope&) = delete;

    CommandHistory* history;
    bool active;
};

}  // namespace zelkor
