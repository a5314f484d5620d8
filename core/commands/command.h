// The undoable edit interface and the compound command that runs a labelled
// list of commands as one step. Every change a user can undo derives from
// Command; the history owns commands once they are executed. Cost: virtual calls.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace zelkor {

class Command {
  public:
    virtual ~Command() = default;
    // The undo/redo text, e.g. "Add Label".
    virtual std::string label() const = 0;
    // Performs the edit; the first execution and every redo.
    virtual void redo() = 0;
    // Reverses the last redo.
    virtual void undo() = 0;
    // Asked once, right after the first redo: true when that run changed nothing.
    virtual bool is_noop() const { return false; }
};

// The child-command scheme of composite commands: redo first to last, undo last to first.
void redo_children(const std::vector<std::unique_ptr<Command>>& children);
void undo_children(const std::vector<std::unique_ptr<Command>>& children);

// A labelled group of commands run first to last and undone last to first.
class CompoundCommand : public Command {
  public:
    explicit CompoundCommand(std::string label_text) : text(std::move(label_text)) {}
    ~CompoundCommand() override;

    // Appends an owned child; an empty pointer adds nothing.
    void add(std::unique_ptr<Command> child);

    std::string label() const override { return text; }
    void redo() override;
    void undo() override;
    // A compound with no children changed nothing; one whose children all
    // changed nothing is still recorded.
    bool is_noop() const override { return children.empty(); }

    std::string text;
    std::vector<std::unique_ptr<Command>> children;
};

}  // namespace zelkor
