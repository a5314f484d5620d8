// Command history: execution with the no-op held aside, the redo tail cut even
// inside groups, nested groups recorded as one step, undo and redo.
#include "core/commands/history.h"

namespace zelkor {

CommandHistory::~CommandHistory() {
    last_noop_.reset();
    for (auto& group : open_groups_) group.reset();
    open_groups_.clear();
    last_label_.clear();
    for (auto& command : commands_) command.reset();
    commands_.clear();
}

void CommandHistory::cut_redo_tail() {
    if (index_ >= commands_.size()) return;
    // Destroy the undone commands oldest first, then drop their slots.
    for (std::size_t i = index_; i < commands_.size(); ++i) commands_[i].reset();
    commands_.resize(index_);
}

void CommandHistory::execute(std::unique_ptr<Command> command) {
    if (!command) return;
    // A throwing redo leaves the history untouched; the command is destroyed
    // as the exception passes. Rolling the model back is the command's part.
    command->redo();
    if (command->is_noop()) {
        last_noop_ = std::move(command);
        return;
    }
    last_noop_.reset();
    cut_redo_tail();
    if (!open_groups_.empty()) {
        open_groups_.back()->add(std::move(command));
        return;
    }
    commands_.push_back(std::move(command));
    index_ = commands_.size();
}

void CommandHistory::undo() {
    if (!open_groups_.empty() || index_ == 0) return;
    --index_;
    Command* command = commands_[index_].get();
    last_label_ = command->label();
    command->undo();
}

void CommandHistory::redo() {
    if (!open_groups_.empty() || index_ >= commands_.size()) return;
    Command* command = commands_[index_].get();
    last_label_ = command->label();
    command->redo();
    ++index_;
}

void CommandHistory::begin_group(std::string label_text) {
    open_groups_.push_back(std::make_unique<CompoundCommand>(std::move(label_text)));
}

std::uint64_t CommandHistory::end_group() {
    if (open_groups_.empty()) return 0;
    std::unique_ptr<CompoundCommand> group = std::move(open_groups_.back());
    open_groups_.pop_back();
    const std::uint64_t n = group->children.size();
    if (n == 0) return 0;
    if (!open_groups_.empty()) {
        open_groups_.back()->add(std::move(group));
        return n;
    }
    cut_redo_tail();
    commands_.push_back(std::move(group));
    index_ = commands_.size();
    return n;
}

void CommandHistory::clear() {
    for (auto& command : commands_) command.reset();
    commands_.clear();
    index_ = 0;
    last_label_.clear();
    for (auto& group : open_groups_) group.reset();
    open_groups_.clear();
    last_noop_.reset();
}

Command* CommandHistory::command_at(std::uint64_t position) const {
    return position < commands_.size() ? commands_[position].get() : nullptr;
}

std::uint64_t CommandHistory::stamp() const {
    std::uint64_t s = ((static_cast<std::uint64_t>(commands_.size()) << 32) | index_) << 2;
    if (can_redo()) s |= 1;
    if (can_undo()) s |= 2;
    return s;
}

CommandGroupScope::CommandGroupScope(CommandHistory& h, std::string label_text)
    : history(&h), active(true) {
    history->begin_group(std::move(label_text));
}

CommandGroupScope::~CommandGroupScope() {
    if (active) {
        active = false;
        history->end_group();
    }
}

}  // namespace zelkor
