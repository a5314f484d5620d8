// Compound command: children run first to last and are undone last to first.
#include "core/commands/command.h"

namespace zelkor {

CompoundCommand::~CompoundCommand() {
    // Children are destroyed in list order, oldest first.
    for (auto& child : children) child.reset();
}

void CompoundCommand::add(std::unique_ptr<Command> child) {
    if (child) children.push_back(std::move(child));
}

void redo_children(const std::vector<std::unique_ptr<Command>>& children) {
    for (const auto& child : children) child->redo();
}

void undo_children(const std::vector<std::unique_ptr<Command>>& children) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->undo();
}

void CompoundCommand::redo() {
    redo_children(children);
}

void CompoundCommand::undo() {
    undo_children(children);
}

}  // namespace zelkor
