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

void CompoundCommand::redo() {
    for (auto& child : children) child->redo();
}

void CompoundCommand::undo() {
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->undo();
}

}  // namespace zelkor
