// Undoable add and delete of a document's text labels. A label has no name:
// its slot in the list is its identity, so an add that is redone after an
// undo appends again at the end. Cost: one list insert or erase.
#pragma once

#include <cstdint>
#include <string>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

class AddLabelCommand : public Command {
  public:
    AddLabelCommand(Document* document, TextLabel label)
        : document(document), text_label(std::move(label)) {}

    std::string label() const override { return "Add Label"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !added; }

    Document* document;
    TextLabel text_label;
    std::int32_t index = -1;  // the slot the label went to; -1 before a redo and after an undo
    bool added = false;       // set by the first redo that stored the label
};

class DeleteLabelCommand : public Command {
  public:
    DeleteLabelCommand(Document* document, std::int32_t index)
        : document(document), index(index) {}

    std::string label() const override { return "Delete Label"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !deleted; }

    Document* document;
    std::int32_t index;
    TextLabel saved;       // the deleted label, for the undo
    bool deleted = false;  // set by the first redo that removed the label
};

}  // namespace zelkor
