// Face split, triangulation and reversing commands.
#include "core/commands/face_split_commands.h"

#include <algorithm>
#include <utility>

#include "core/mesh/parallel_ranges.h"

namespace zelkor {

namespace {

// The first run shared by the one-face replacements: on success the new faces are every
// face id from the count before.
template <class Operation>
bool replace_face_first_run(Mesh& mesh, AppendLog& log, std::vector<std::uint32_t>& new_faces,
                            Operation&& operation) {
    // Must be read before the run: with 10 faces before and 12 after, new_faces becomes 10 and 11.
    // A failed run returns before the list is cleared.
    const std::uint64_t face_count = mesh.faces().size();
    if (!log.run(mesh, std::forward<Operation>(operation))) return false;
    new_faces.clear();
    for (std::uint64_t f = face_count; f < mesh.faces().size(); ++f) {
        new_faces.push_back(static_cast<std::uint32_t>(f));
    }
    return true;
}

// The log brings the appended elements back first, because the new faces are then restored by
// their old ids. undo_replacement takes the same three steps in reverse.
void replay_replacement(Mesh& mesh, const AppendLog& log, std::uint32_t old_face,
                        const std::vector<std::uint32_t>& new_faces) {
    log.replay(mesh);
    mesh.erase_face(old_face);
    for (std::uint32_t f : new_faces) mesh.restore_face(f);
}

void undo_replacement(Mesh& mesh, const AppendLog& log, std::uint32_t old_face,
                      const std::vector<std::uint32_t>& new_faces) {
    for (std::uint32_t f : new_faces) mesh.erase_face(f);
    log.kill(mesh);
    mesh.restore_face(old_face);
}

}  // namespace

void SplitFaceByPlaneCommand::redo() {
    if (mesh == nullptr) return;
    // A filled list means the split has succeeded once, so its kept ids are replayed instead of
    // cutting again. After a refused split the list is still empty and the next redo tries afresh.
    if (!new_faces.empty()) {
        replay_replacement(*mesh, log, face, new_faces);
        applied = true;
        return;
    }
    applied = replace_face_first_run(*mesh, log, new_faces, [&] {
        return mesh->split_face_by_plane(face, point, normal);
    });
}

void SplitFaceByPlaneCommand::undo() {
    if (mesh == nullptr || !applied) return;
    undo_replacement(*mesh, log, face, new_faces);
    applied = false;
}

void TriangulateFaceCommand::redo() {
    if (mesh == nullptr) return;
    // Unlike applied, executed survives an undo, which is what sends a later redo to the replay.
    if (executed) {
        replay_replacement(*mesh, log, face, new_faces);
        applied = true;
        return;
    }
    executed = replace_face_first_run(*mesh, log, new_faces,
                                      [&] { return mesh->triangulate_face(face); });
    applied = executed;
}

void TriangulateFaceCommand::undo() {
    if (mesh == nullptr || !applied) return;
    undo_replacement(*mesh, log, face, new_faces);
    applied = false;
}

namespace {

// Pairs ids[i] with saved[i], stopping at the shorter list and skipping ids past the end of the
// array.
template <class T>
void put_records(StampedArray<T>& array, const RecordVector<std::uint32_t>& ids,
                 const RecordVector<T>& saved) {
    for (std::size_t i = 0; i < ids.size() && i < saved.size(); ++i) {
        if (ids[i] < array.size()) array.write(ids[i]) = saved[i];
    }
}

}  // namespace

void TriangulateAllCommand::redo() {
    if (mesh == nullptr) return;
    Mesh& m = *mesh;
    if (executed) {
        m.set_alive_since_marks(ranges, true);
        for (std::uint32_t f : replaced_faces) m.erase_face(f);
        m.touch(kDirtyAll);
        // The link records are written last, so they override whatever reviving and erasing faces
        // left in them.
        put_records(m.half_edges(), records.half_edge_ids, records.half_edges_after);
        put_records(m.edges(), records.edge_ids, records.edges_after);
        return;
    }
    m.take_marks(ranges);
    const std::uint64_t existing = m.faces().size();
    // One byte per face lets the parallel chunks write neighbouring entries without sharing
    // storage, which the packed bits of vector<bool> would not allow.
    std::vector<std::uint8_t> alive_before(existing);
    // A whole-mesh pass: both face loops run in parallel parts.
    parallel_chunks_yielding(existing, 65536,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 const Face* faces = m.faces().data();
                                 for (std::uint64_t f = first; f < last; ++f) {
                                     alive_before[f] = faces[f].alive;
                                 }
                             });
    count = triangulate_all_noting(m, &records);
    m.close_marks(ranges);
    // The face pointer is fetched again here because appending triangles may have moved the array.
    const Face* after = m.faces().data();
    // Only ids below the old count are tested, so new triangles are never listed. Alive flags 1,
    // 1, 0 before and 1, 0, 0 after give just face 1.
    gather_ids_parallel(existing, replaced_faces,
                        [&](std::uint32_t f) { return alive_before[f] && !after[f].alive; });
    executed = count != 0;
}

void TriangulateAllCommand::undo() {
    if (mesh == nullptr || !executed) return;
    mesh->set_alive_since_marks(ranges, false);
    mesh->touch(kDirtyAll);
    // Here the old records go back before the replaced faces are restored, and the appended
    // triangles are already dead by then.
    put_records(mesh->half_edges(), records.half_edge_ids, records.half_edges_before);
    put_records(mesh->edges(), records.edge_ids, records.edges_before);
    for (std::uint32_t f : replaced_faces) mesh->restore_face(f);
}

void ReverseFacesCommand::redo() {
    if (mesh != nullptr) count = mesh->reverse_all_faces();
}

void ReverseFacesCommand::undo() {
    // Reversing is its own inverse. The count is left alone so that is_noop still answers for the
    // last redo.
    if (mesh != nullptr) mesh->reverse_all_faces();
}

void ReverseFaceSubsetCommand::redo() {
    if (mesh == nullptr) return;
    // The old normals have to be captured before the reversal changes them.
    record_face_normals(normals, *mesh, faces);
    count = mesh->reverse_faces(faces);
    keep_changed_face_normals(normals, *mesh);
}

void ReverseFaceSubsetCommand::undo() {
    if (mesh == nullptr) return;
    mesh->reverse_faces(faces);
    // Runs after the reversal, which would otherwise alter the normals just put back.
    apply_old_face_normals(normals, *mesh);
}

}  // namespace zelkor
