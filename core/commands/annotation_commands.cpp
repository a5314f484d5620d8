// Guide, dimension and text note commands. Insertions clamp their position to the list's
// end and removals skip a position past it, so a list changed outside the history is never
// read or written outside its bounds.
#include "core/commands/annotation_commands.h"

#include <algorithm>

#include "core/mesh/mesh.h"

namespace zelkor {

AddGuideCommand::AddGuideCommand(Mesh* m, Vec3 pa, Vec3 pb, std::uint8_t k)
    : mesh(m), a(pa), b(pb), kind(k) {}

void AddGuideCommand::redo() {
    if (!mesh) return;
    auto& guides = mesh->guides();
    if (!executed) {
        index = mesh->add_guide(a, b, kind);
        guide = guides[index];
        executed = true;
        return;
    }
    index = std::min<std::uint64_t>(index, guides.size());
    guides.insert(guides.begin() + static_cast<std::ptrdiff_t>(index), guide);
}

void AddGuideCommand::undo() {
    if (mesh && executed) mesh->erase_guide(index);
}

EraseGuideCommand::EraseGuideCommand(Mesh* m, std::uint64_t i) : mesh(m), index(i) {}

void EraseGuideCommand::redo() {
    if (erased || !mesh || index >= mesh->guides().size()) return;
    saved = mesh->guides()[index];
    erased = mesh->erase_guide(index);
}

void EraseGuideCommand::undo() {
    if (!erased || !mesh) return;
    auto& guides = mesh->guides();
    const std::uint64_t at = std::min<std::uint64_t>(index, guides.size());
    guides.insert(guides.begin() + static_cast<std::ptrdiff_t>(at), saved);
    erased = false;
}

ClearGuidesCommand::ClearGuidesCommand(Mesh* m) : mesh(m) {}

void ClearGuidesCommand::redo() {
    if (!mesh) return;
    if (!done) saved = mesh->guides();
    mesh->clear_guides();
    done = true;
}

void ClearGuidesCommand::undo() {
    if (!mesh || !done) return;
    mesh->guides() = saved;
    done = false;
}

AddDimensionCommand::AddDimensionCommand(Mesh* m, Dimension d) : mesh(m), dimension(std::move(d)) {}

void AddDimensionCommand::redo() {
    if (!mesh) return;
    if (!executed) {
        index = mesh->dimensions().size();
        mesh->dimensions().push(dimension);
        executed = true;
        return;
    }
    mesh->dimensions().insert(index, dimension);
}

void AddDimensionCommand::undo() {
    if (mesh && executed) mesh->dimensions().erase(index);
}

ClearDimensionsCommand::ClearDimensionsCommand(Mesh* m) : mesh(m) {}

void ClearDimensionsCommand::redo() {
    if (!mesh) return;
    if (!done) saved = mesh->dimensions().items;
    mesh->clear_dimensions();
    done = true;
}

void ClearDimensionsCommand::undo() {
    if (!mesh || !done) return;
    DimensionSet& set = mesh->dimensions();
    set.clear();
    for (const Dimension& d : saved) set.push(d);
    done = false;
}

AddTextNoteCommand::AddTextNoteCommand(Mesh* m, Vec3 an, Vec3 pos, std::string t)
    : mesh(m), anchor(an), position(pos), text(std::move(t)) {}

void AddTextNoteCommand::redo() {
    if (!mesh) return;
    auto& notes = mesh->notes();
    // A later run revives the note it killed. The undo of an edit made before this one may
    // have put back a note list from before the note existed (the edit's own copy of the
    // annotations); the note is then appended again, as the first run made it.
    if (executed && index < notes.size()) {
        notes[index].alive = 1;
        return;
    }
    TextNote note;
    note.anchor = anchor;
    note.position = position;
    note.text = text;
    note.alive = 1;
    note.screen_text = screen_text ? 1 : 0;
    note.screen_x = screen_x;
    note.screen_y = screen_y;
    index = notes.size();
    notes.push_back(std::move(note));
    executed = true;
}

void AddTextNoteCommand::undo() {
    if (mesh && executed && index < mesh->notes().size()) mesh->notes()[index].alive = 0;
}

}  // namespace zelkor
