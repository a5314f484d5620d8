// The Shape Bend and Soft Move commands over one record of moved vertices.
#include "core/commands/bend_commands.h"

namespace zelkor {

namespace {

// Positive and negative zero compare equal, so a change of sign on a zero is not recorded.
bool differs(Vec3 a, Vec3 b) {
    // Any unequal component, or a NaN on either side, is a change.
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}

// The shared redo: a later run writes the record back, the first one makes it.
template <class Edit>
void redo_vertex_edit(Mesh* mesh, bool& executed, MovedVertexRecord& moved, Edit&& edit) {
    if (!mesh) return;
    if (executed) {
        moved.write(*mesh, true);
        return;
    }
    // Set before the edit runs, so a refused edit is not tried again: the next redo finds an empty
    // record and writes nothing.
    executed = true;
    moved.record(*mesh, edit);
}

}  // namespace

void MovedVertexRecord::collect(const Mesh& mesh, const std::vector<Vec3>& copy) {
    // Only indices present both before and after the edit are compared; a vertex beyond either
    // length has no partner position.
    const std::uint64_t n = std::min<std::uint64_t>(copy.size(), mesh.vertices().size());
    for (std::uint64_t v = 0; v < n; ++v) {
        const Vec3 now = mesh.vertices()[v].position();
        if (!differs(now, copy[v])) continue;
        // The three lists grow together, so entry i of each describes the same vertex. If vertices
        // 1 and 3 of five moved, ids is {1, 3} and before and after hold two positions each.
        ids.push_back(static_cast<std::uint32_t>(v));
        before.push_back(copy[v]);
        after.push_back(now);
    }
}

void MovedVertexRecord::write(Mesh& mesh, bool forward) const {
    if (ids.empty()) return;
    restore_vertex_positions(mesh, ids, forward ? after : before, {});
    if (forward) {
        apply_new_face_normals(normals, mesh);
    } else {
        apply_old_face_normals(normals, mesh);
    }
    mesh.touch(kDirtyAll);
}

ShapeBendCommand::ShapeBendCommand(Mesh* m, std::vector<std::uint32_t> ids, ShapeBendOptions o,
                                   bool by_faces)
    : mesh(m), use_faces(by_faces), options(std::move(o)) {
    (use_faces ? faces : vertices) = std::move(ids);
}

void ShapeBendCommand::redo() {
    // Read before the shared redo sets the flag. Later runs mark the mesh dirty inside write, so
    // just the first needs its own touch.
    const bool first = !executed;
    redo_vertex_edit(mesh, executed, moved, [&] {
        result = use_faces ? shape_bend_faces(*mesh, faces, options)
                           : shape_bend_vertices(*mesh, vertices, options);
        return result.ok;
    });
    // A non-empty record also proves that mesh is not null, since the shared redo returns before
    // recording anything on a null mesh.
    if (first && !moved.ids.empty()) mesh->touch(kDirtyAll);
}

void ShapeBendCommand::undo() {
    if (mesh && executed) moved.write(*mesh, false);
}

SoftMoveVerticesCommand::SoftMoveVerticesCommand(Mesh* m, std::vector<std::uint32_t> h, Vec3 d,
                                                 SoftMoveOptions o)
    : mesh(m), handles(std::move(h)), delta(d), options(o) {}

void SoftMoveVerticesCommand::redo() {
    const bool first = !executed;
    redo_vertex_edit(mesh, executed, moved, [&] {
        result = soft_move_vertices(*mesh, handles, delta, options);
        return result.ok;
    });
    // The test here is the result, not the record, so an accepted move that shifted nothing still
    // marks the mesh dirty.
    if (first && mesh && result.ok) mesh->touch(kDirtyAll);
}

void SoftMoveVerticesCommand::undo() {
    if (mesh && executed) moved.write(*mesh, false);
}

}  // namespace zelkor
