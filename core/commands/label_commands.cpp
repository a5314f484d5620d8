// Label add and delete commands.
#include "core/commands/label_commands.h"

#include "core/document/console_services.h"

namespace zelkor {

// Adds and deletes labels by slot; undo acts only after a redo that succeeded.
void AddLabelCommand::redo() {
    if (!document) return;
    index = document->add_label(text_label);
    if (index >= 0) added = true;
}

void AddLabelCommand::undo() {
    if (!added || !document) return;
    if (index >= 0 && remove_label(*document, index)) index = -1;
}

void DeleteLabelCommand::redo() {
    if (!document) return;
    // `deleted` stays set after an undo, so later runs reuse the slot and the first saved copy.
    if (deleted) {
        remove_label(*document, index);
        return;
    }
    if (index >= 0 && static_cast<std::uint64_t>(index) < label_count(*document)) {
        saved = document->labels[index];
        deleted = remove_label(*document, index);
    }
}

void DeleteLabelCommand::undo() {
    if (!deleted || !document) return;
    // An index equal to the count is valid: the deleted label was the last one.
    if (index < 0 || static_cast<std::uint64_t>(index) > label_count(*document)) return;
    document->labels.insert(document->labels.begin() + index, saved);
}

}  // namespace zelkor
