// The push-pull, offset, inset, extrusion, bevel and face visibility commands: each first
// run calls its one mesh operation under its record; replays only write records back.
#include "core/commands/modelling_commands.h"

#include <algorithm>

#include "core/edit/planar_region.h"
#include "core/edit/push_pull.h"

namespace zelkor {

// ---------------------------------------------------------------- push-pull

PushPullCommand::PushPullCommand(Mesh* m, std::uint32_t f, float d, bool keep)
    : mesh(m), face(f), distance(d), keep_base(keep) {}

void PushPullCommand::redo() {
    if (!mesh) return;
    // Later runs never repeat the geometry work; they replay the journal, so the face index and
    // distance are read on the first run only.
    if (executed) {
        journal.redo(*mesh);
        return;
    }
    // Set before the distance test, so a refused command is not tried again on the next redo; `ok`
    // stays false to tell the two cases apart.
    executed = true;
    // A distance this small would build sides of no area; refused before anything is written.
    if (!push_pull_distance_usable(distance)) return;
    ok = journal_first_run(journal, *mesh, [&] {
        // The marks are taken just before the edit and closed just after it. The result is held in
        // `pushed` so that they are closed after a failed push too.
        mesh->take_marks(ranges);
        const bool pushed = push_pull_joined(*mesh, face, distance, keep_base).has_value();
        mesh->close_marks(ranges);
        return pushed;
    });
}

void PushPullCommand::undo() {
    if (mesh && executed) journal.undo(*mesh);
}

// ---------------------------------------------------------------- offset

OffsetFaceCommand::OffsetFaceCommand(Mesh* m, std::uint32_t f, float d)
    : mesh(m), face(f), distance(d) {}

// Two flags give three states: neither set means not tried yet, `applied` means replay the
// journal, and `failed` means every later redo does nothing.
void OffsetFaceCommand::redo() {
    if (!mesh) return;
    if (applied) {
        journal.redo(*mesh);
        return;
    }
    if (failed) return;
    // A face that is alone on its flat surface is offset by itself. With two or more faces the
    // outline of the whole surface is offset instead, and its faces are rebuilt inside it.
    if (mesh->flat_surface_faces(face).size() < 2) {
        // Set before the first run so that it is in force while the journal records.
        journal.set_keep_ids(true);
        applied = journal_first_run(journal, *mesh,
                                    [&] { return mesh->offset_face(face, distance).has_value(); });
        failed = !applied;
        return;
    }
    // The outline is worked out before the journal opens, so a failure here ends the command with
    // nothing recorded.
    std::vector<Vec3> outline;
    if (!mesh->offset_surface_outline(face, distance, outline)) {
        failed = true;
        return;
    }
    applied = journal_first_run(journal, *mesh, [&] {
        const std::vector<std::uint32_t> surface = mesh->flat_surface_faces(face);
        return mesh->rebuild_faces_in_outline(surface, outline).ok;
    });
    // This sets the command's flag; the list of the same name inside the lambda is local to it.
    surface = applied;
    failed = !applied;
}

// `applied` stays set after an undo, which sends the next redo to the replay branch.
void OffsetFaceCommand::undo() {
    if (mesh && applied) journal.undo(*mesh);
}

// ---------------------------------------------------------------- inset and extrusion

namespace {

// Kills what the edit appended and writes the old normals back; a failed first run also
// forgets the normals, so the next redo starts from scratch.
void take_back_appended(AppendLog& log, std::vector<FaceNormalChange>& normals, Mesh& mesh,
                        bool forget) {
    log.kill(mesh);
    apply_old_face_normals(normals, mesh);
    // A plain undo keeps the normals, because the replay writes the new ones from the same list.
    if (!forget) return;
    normals.clear();
    // Clearing alone keeps the capacity; this asks for the memory back as well.
    normals.shrink_to_fit();
}

// Counterpart of the function above: the appended elements come back first, then the new normals
// are written.
void replay_appended(const AppendLog& log, const std::vector<FaceNormalChange>& normals,
                     Mesh& mesh) {
    log.replay(mesh);
    apply_new_face_normals(normals, mesh);
}

}  // namespace

InsetFaceCommand::InsetFaceCommand(Mesh* m, std::uint32_t f, float d)
    : mesh(m), face(f), distance(d) {}

void InsetFaceCommand::redo() {
    if (!mesh) return;
    // `ok` records that the first run succeeded and outlives undo, while `applied` tells whether
    // the inset is in the mesh now.
    if (ok) {
        replay_appended(log, normals, *mesh);
        applied = true;
        return;
    }
    // The normal has to be recorded before the edit, which may change it. The log is open only
    // around the edit, so it covers what the inset appends and nothing else.
    record_face_normal(normals, *mesh, face);
    log.open(*mesh);
    const std::optional<std::uint32_t> made = mesh->inset_face(face, distance);
    log.close(*mesh);
    ok = made.has_value();
    // On failure the 0 is only a filler and could be mistaken for a real face, so test `ok` before
    // using `new_face`.
    new_face = made.value_or(0);
    applied = ok;
    if (ok) {
        keep_changed_face_normals(normals, *mesh);
        return;
    }
    // A failed inset may already have appended something, so it is taken back in the same way as
    // an undo.
    take_back_appended(log, normals, *mesh, true);
}

void InsetFaceCommand::undo() {
    // With `applied` clear, a second undo in a row does nothing.
    if (!mesh || !applied) return;
    take_back_appended(log, normals, *mesh, false);
    applied = false;
}

ExtrudeFacesAlongVectorCommand::ExtrudeFacesAlongVectorCommand(Mesh* m,
                                                               std::vector<std::uint32_t> f, Vec3 v)
    : mesh(m), faces(std::move(f)), vector(v) {}

void ExtrudeFacesAlongVectorCommand::redo() {
    if (!mesh) return;
    // The list of new faces doubles as the success flag: it stays filled through undo, and an
    // empty one means the extrusion has yet to succeed and is tried again.
    if (!new_faces.empty()) {
        replay_appended(log, normals, *mesh);
        applied = true;
        return;
    }
    // Every listed face is recorded up front; after success the list is cut down to the normals
    // that changed.
    record_face_normals(normals, *mesh, faces);
    log.open(*mesh);
    new_faces = mesh->extrude_faces_along_vector(faces, vector);
    log.close(*mesh);
    applied = !new_faces.empty();
    if (applied) {
        keep_changed_face_normals(normals, *mesh);
        return;
    }
    take_back_appended(log, normals, *mesh, true);
}

void ExtrudeFacesAlongVectorCommand::undo() {
    if (!mesh || !applied) return;
    take_back_appended(log, normals, *mesh, false);
    applied = false;
}

// ---------------------------------------------------------------- chamfer and round

BevelEdgesCommand::BevelEdgesCommand(Mesh* m, std::vector<std::uint32_t> e, float s)
    : mesh(m), edges(std::move(e)), setback(s) {}

void BevelEdgesCommand::redo() {
    if (!mesh) return;
    if (state.executed) {
        state.redo(*mesh);
        return;
    }
    // Both bevel kinds share this path and differ only in run(). The full result is kept so that a
    // caller can read the status of a refusal; replays leave it as the first run set it.
    state.first_run(*mesh, [&] {
        result = run();
        return result.status == BevelStatus::kOk;
    });
}

void BevelEdgesCommand::undo() {
    if (mesh) state.undo(*mesh);
}

ChamferEdgesCommand::ChamferEdgesCommand(Mesh* m, std::vector<std::uint32_t> e, float s)
    : BevelEdgesCommand(m, std::move(e), s) {}

BevelResult ChamferEdgesCommand::run() {
    return chamfer_edges(*mesh, edges, setback);
}

RoundEdgesCommand::RoundEdgesCommand(Mesh* m, std::vector<std::uint32_t> e, float s, std::int32_t n)
    : BevelEdgesCommand(m, std::move(e), s), segments(n) {}

BevelResult RoundEdgesCommand::run() {
    // A negative count is out of range like any other; the engine gives the refusal.
    const std::uint32_t n = segments < 0 ? 0u : static_cast<std::uint32_t>(segments);
    return round_edges(*mesh, edges, setback, n);
}

// ---------------------------------------------------------------- face visibility

FaceVisibilityCommand::FaceVisibilityCommand(Mesh* m, std::vector<std::uint32_t> f, bool h)
    : mesh(m), faces(std::move(f)), hide(h) {}

void FaceVisibilityCommand::redo() {
    if (!mesh) return;
    const std::uint8_t flag = hide ? 0 : 1;
    // After the first run `faces` holds only the faces that really changed, so a replay needs no
    // checks.
    if (ran) {
        for (std::uint32_t f : faces) mesh->set_face_visible(f, flag);
        applied = !faces.empty();
        return;
    }
    ran = true;
    std::vector<std::uint32_t> changed;
    for (std::uint32_t f : faces) {
        if (f >= mesh->faces().size() || !mesh->faces()[f].alive) continue;
        // Faces already in the wanted state are dropped, so undo cannot flip them. Hiding faces 2
        // and 5 when 5 is hidden already keeps only 2, and undo then shows only 2. A face listed
        // twice is kept once.
        if (mesh->faces()[f].visible == flag) continue;
        if (mesh->set_face_visible(f, flag)) changed.push_back(f);
    }
    // The caller's list is replaced for good; when nothing changed it is empty and `applied` stays
    // false.
    faces = std::move(changed);
    applied = !faces.empty();
}

void FaceVisibilityCommand::undo() {
    if (!mesh || !applied) return;
    // One opposite flag is enough for the whole list, since each face kept in it was changed by
    // the first run.
    const std::uint8_t flag = hide ? 1 : 0;
    for (std::uint32_t f : faces) mesh->set_face_visible(f, flag);
    applied = false;
}

}  // namespace zelkor
