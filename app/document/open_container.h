// Opening and closing a group or component for editing as an undoable step:
// the command switches the open container between two nodes through a setter,
// so Undo reopens or recloses in one step and reopening the open container
// records nothing. UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

struct AppState;

using SetOpenContainer = std::function<void(SceneNode* node)>;

class OpenContainerCommand : public Command {
  public:
    // PREVIOUS and NEXT are not owned; null stands for the top level.
    OpenContainerCommand(SceneNode* previous, SceneNode* next, SetOpenContainer set);
    std::string label() const override { return next_ ? "Open" : "Close"; }
    void redo() override { set_(next_); }
    void undo() override { set_(previous_); }
    bool is_noop() const override { return previous_ == next_; }

    SceneNode* previous() const { return previous_; }
    SceneNode* next() const { return next_; }

  private:
    SceneNode* previous_;
    SceneNode* next_;
    SetOpenContainer set_;
};

// Makes NODE (null: the top level) the open container of the application
// object: clears the element, curve and node selections, resets the active tool
// and writes the status line.
void set_edit_context(AppState& state, SceneNode* node);
// Closes the open container into its parent (the top level when the parent is
// the root), through the history.
void close_open_container(AppState& state);
// Opens NODE when it is set and not already open, through the history.
void open_container_node(AppState& state, SceneNode* node);

}  // namespace zelkor
