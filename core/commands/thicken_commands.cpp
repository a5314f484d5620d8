// The thicken and Push Face commands.
#include "core/commands/thicken_commands.h"

#include "core/commands/make_group.h"

namespace zelkor {

// The faces are taken as ids into the given mesh, so they must still name the same faces when the
// first redo reads them; after a success only the journal is used.
ThickenFacesCommand::ThickenFacesCommand(Mesh* m, std::vector<std::uint32_t> f, ThickenOptions o)
    : mesh(m), faces(std::move(f)), options(o) {}

void ThickenFacesCommand::redo() {
    if (!mesh) return;
    if (executed) {
        journal.redo(*mesh);
        return;
    }
    // A refusal leaves nothing recorded, so the next redo tries again.
    executed = journal_first_run(journal, *mesh, [&] {
        // Storing the result in the member lets is_noop, and Push Face through result.ok, see a
        // refusal after the journal has rolled the mesh back.
        result = thicken_faces(*mesh, faces, options);
        return result.ok;
    });
}

void ThickenFacesCommand::undo() {
    if (mesh && executed) journal.undo(*mesh);
}

PushFacesCommand::PushFacesCommand(Document* d, SceneNode* p, Mesh* s, std::vector<std::uint32_t> f,
                                   float t, std::string name, std::int32_t tag_index)
    : document(d),
      parent(p),
      source(s),
      faces(std::move(f)),
      thickness(t),
      group_name(std::move(name)),
      tag(tag_index) {}

void PushFacesCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    // Set before the loop, so the first run is final even if every face fails. With three faces
    // and one refused, boards_made is 2, faces_unusable is 1 and children holds 4 commands.
    executed = true;
    boards_made = 0;
    faces_unusable = 0;
    for (std::uint32_t face : faces) {
        auto group = std::make_unique<MakeGroupFromFacesCommand>(
            document, parent, source, std::vector<std::uint32_t>{face}, group_name, tag);
        group->redo();
        if (!group->executed || !group->group) {
            ++faces_unusable;
            continue;
        }
        Mesh* board = &group->group->mesh;
        auto thicken = std::make_unique<ThickenFacesCommand>(board, board->alive_faces(),
                                                             board_thicken_options(thickness));
        thicken->redo();
        if (!thicken->result.ok) {
            // This group is not kept in children, so it must be taken back here; no later undo
            // would reach it.
            group->undo();
            ++faces_unusable;
            continue;
        }
        // The node pointer is read before the move, which leaves the local group null.
        groups.push_back(group->group);
        children.push_back(std::move(group));
        children.push_back(std::move(thicken));
        ++boards_made;
    }
}

void PushFacesCommand::undo() {
    // The executed flag, counts and groups stay as the first run left them, so the next redo
    // replays the children.
    undo_children(children);
}

}  // namespace zelkor
