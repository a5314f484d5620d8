// Knife path and polyline split commands.
#include "core/commands/cut_commands.h"

#include "core/commands/undo_state.h"

namespace zelkor {

namespace {

// The redo of a journaled cut: the operation once (kept on success, rolled back otherwise),
// then replays while it succeeded.
template <class Command, class Operation>
void journaled_cut_redo(Command& c, Operation&& operation) {
    if (c.mesh == nullptr) return;
    if (c.executed) {
        if (c.result.ok) c.journal.redo(*c.mesh);
        return;
    }
    c.executed = true;
    journal_first_run(c.journal, *c.mesh, [&] {
        c.result = operation();
        return c.result.ok != 0;
    });
}

template <class Command>
void journaled_cut_undo(Command& c) {
    if (c.mesh != nullptr && c.executed && c.result.ok) c.journal.undo(*c.mesh);
}

}  // namespace

void KnifePathCommand::redo() {
    journaled_cut_redo(*this, [&] { return mesh->knife_path(points); });
}

void KnifePathCommand::undo() { journaled_cut_undo(*this); }

void SplitFacesAlongPolylineCommand::redo() {
    journaled_cut_redo(*this, [&] { return face_new_edges(*mesh, points); });
}

void SplitFacesAlongPolylineCommand::undo() { journaled_cut_undo(*this); }

void CloseRingThroughEdgesCommand::redo() {
    journaled_cut_redo(*this, [&] { return close_run_into_face(*mesh, points); });
}

void CloseRingThroughEdgesCommand::undo() { journaled_cut_undo(*this); }

}  // namespace zelkor
