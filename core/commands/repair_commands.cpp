// Weld, stitch, fill, merge, replace and topology repair commands.
#include "core/commands/repair_commands.h"

#include <cstring>

namespace zelkor {

// Entry f is the normal of face f, with no test for alive, so the list lines up with the face
// array by id and can be written back by position.
std::vector<Vec3> face_normals_of(const Mesh& mesh) {
    std::vector<Vec3> out;
    out.reserve(mesh.faces().size());
    for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) out.push_back(mesh.faces()[f].normal);
    return out;
}

// ---------------------------------------------------------------- weld

namespace {

// Serves both directions: undo passes the before arrays, a repeated redo the after arrays. Edges,
// and the face fields other than the normal, are not written here; changes the settling makes to
// those are left to settled.
void write_weld_state(Mesh& mesh, const std::vector<Vertex>& vertices,
                      const std::vector<HalfEdge>& half_edges, const std::vector<Vec3>& normals) {
    mesh.touch(kDirtyVertices);
    restore_vertex_array(mesh, vertices);
    mesh.touch(kDirtyHalfEdges);
    restore_half_edge_array(mesh, half_edges);
    restore_face_normals(mesh, normals);
}

}  // namespace

void WeldVerticesCommand::redo() {
    if (mesh == nullptr) return;
    if (executed) {
        // The after arrays were copied before the collapsed rings were settled, so they go in
        // first and settled.redo brings the settled mesh on top. In the other order the arrays
        // would overwrite the settled half-edges.
        write_weld_state(*mesh, vertices_after, half_edges_after, normals_after);
        settled.redo(*mesh);
        return;
    }
    vertices_before.assign(mesh->vertices().begin(), mesh->vertices().end());
    half_edges_before.assign(mesh->half_edges().begin(), mesh->half_edges().end());
    normals_before = face_normals_of(*mesh);
    std::vector<std::uint32_t> faces;
    welded = mesh->weld_vertices(tolerance, &faces);
    vertices_after.assign(mesh->vertices().begin(), mesh->vertices().end());
    half_edges_after.assign(mesh->half_edges().begin(), mesh->half_edges().end());
    normals_after = face_normals_of(*mesh);
    // Undo tests this flag, so a run that welded nothing leaves the mesh untouched on undo.
    applied = welded != 0;
    executed = true;
    // The settling rewrites faces and edges, which the arrays above do not hold: the mesh is
    // kept whole before and after it, only when the weld collapsed a face.
    if (!faces.empty()) {
        settled.first_run(*mesh, [&] {
            collapsed = settle_collapsed_rings(*mesh, faces);
            return collapsed.changed();
        });
    }
}

void WeldVerticesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    // Settling ran last, so it is taken back first; the before arrays then replace the welded
    // state it stood on. settled is called here even when no face collapsed and first_run never
    // ran.
    settled.undo(*mesh);
    write_weld_state(*mesh, vertices_before, half_edges_before, normals_before);
}

void WeldSelectedVerticesCommand::redo() {
    if (mesh == nullptr) return;
    // The callback returns result.ok, the same flag undo tests before it asks state to go back.
    state.run(*mesh, [&] {
        result = weld_selected_vertices(*mesh, vertices, tolerance);
        return result.ok;
    });
}

void WeldSelectedVerticesCommand::undo() {
    if (mesh != nullptr && result.ok) state.undo(*mesh);
}

// ---------------------------------------------------------------- stitch

void StitchNakedEdgesCommand::redo() {
    if (mesh == nullptr) return;
    if (executed) {
        mesh->touch(kDirtyHalfEdges);
        restore_half_edge_array(*mesh, half_edges_after);
        mesh->touch(kDirtyEdges);
        restore_edge_array(*mesh, edges_after);
        applied = true;
        return;
    }
    half_edges_before.assign(mesh->half_edges().begin(), mesh->half_edges().end());
    edges_before.assign(mesh->edges().begin(), mesh->edges().end());
    stitched = mesh->stitch_naked_edges(tolerance);
    half_edges_after.assign(mesh->half_edges().begin(), mesh->half_edges().end());
    edges_after.assign(mesh->edges().begin(), mesh->edges().end());
    // Set even when nothing was stitched: it says the after state is in the mesh, not that it
    // differs from the before state. is_noop answers that by comparing the arrays.
    applied = true;
    executed = true;
}

namespace {

// Compares bytes, not values, so T has to be a plain record. The sizes are compared first, and the
// empty test keeps a possibly null data() away from memcmp.
template <class T>
bool same_records(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

// True before the first run. Afterwards the answer rests on the kept arrays alone, so undo and
// redo do not change it.
bool StitchNakedEdgesCommand::is_noop() const {
    return !executed || (same_records(half_edges_before, half_edges_after) &&
                         same_records(edges_before, edges_after));
}

void StitchNakedEdgesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    mesh->touch(kDirtyHalfEdges);
    restore_half_edge_array(*mesh, half_edges_before);
    mesh->touch(kDirtyEdges);
    restore_edge_array(*mesh, edges_before);
    applied = false;
}

std::unique_ptr<StitchNakedEdgesCommand> make_stitch_naked_edges_command(Mesh* mesh,
                                                                         const float* tolerance) {
    // A null tolerance becomes 0. The value is read here and passed on by value, so the caller's
    // float need not outlive the call.
    return std::make_unique<StitchNakedEdgesCommand>(mesh, tolerance ? *tolerance : 0.0f);
}

// ---------------------------------------------------------------- appended faces

namespace {

// The logged records come back first, then the faces by id; kill_appended runs the same two steps
// backwards. The ids stay usable because undo marks appended faces erased and redo restores those
// same ids.
void revive_appended(Mesh& mesh, const AppendLog& log, const std::vector<std::uint32_t>& faces) {
    log.replay(mesh);
    for (std::uint32_t f : faces) mesh.restore_face(f);
}

void kill_appended(Mesh& mesh, const AppendLog& log, const std::vector<std::uint32_t>& faces) {
    for (std::uint32_t f : faces) mesh.erase_face(f);
    log.kill(mesh);
}

}  // namespace

void FillHolesCommand::redo() {
    if (mesh == nullptr) return;
    // A non-empty new_faces doubles as the sign of an earlier run with a result. If the first run
    // filled nothing, the next redo searches for holes again.
    if (!new_faces.empty()) {
        revive_appended(*mesh, log, new_faces);
        applied = true;
        return;
    }
    const std::uint64_t face_count = mesh->faces().size();
    log.run(*mesh, [&] {
        filled = mesh->fill_holes();
        return true;
    });
    // New faces are appended, so each id from the old count upwards belongs to the fill: with 10
    // faces before and 12 after, new_faces becomes 10 and 11.
    for (std::uint64_t f = face_count; f < mesh->faces().size(); ++f) {
        new_faces.push_back(static_cast<std::uint32_t>(f));
    }
    applied = !new_faces.empty();
}

void FillHolesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    kill_appended(*mesh, log, new_faces);
    applied = false;
}

void MergeMeshCommand::redo() {
    if (mesh == nullptr || source == nullptr) return;
    if (!new_faces.empty()) {
        revive_appended(*mesh, log, new_faces);
        applied = true;
        return;
    }
    log.run(*mesh, [&] {
        // Taken before the merge so that linking starts at the first edge the merge appends.
        const std::uint64_t first_edge = mesh->edges().size();
        mesh->merge_mesh(new_faces, *source, transform, keep_ngons);
        // The faces went in as islands: their shared sides are linked as a load links them,
        // so the copy is edited (erased, selected, cut) as the reopened file would be.
        mesh->link_naked_edges_from(first_edge);
        return true;
    });
    applied = !new_faces.empty();
}

void MergeMeshCommand::undo() {
    if (mesh == nullptr || !applied) return;
    kill_appended(*mesh, log, new_faces);
    applied = false;
}

// ---------------------------------------------------------------- replace

void ReplaceMeshCommand::redo() {
    if (mesh == nullptr) return;
    if (!executed) {
        // Copied on the first run only. Undo leaves executed set, so a later redo keeps these
        // copies and undo can write them back again.
        saved_live = *mesh;
        if (mirror != nullptr) saved_mirror = *mirror;
    }
    {
        // The inner block ends this guard before the mirror gets its own, so the two meshes are
        // handled one after the other, each with its own counts.
        MeshBackup guard(*mesh, &live_counts, false);
        *mesh = replacement;
    }
    if (mirror != nullptr) {
        MeshBackup guard(*mirror, &mirror_counts, false);
        *mirror = replacement;
    }
    executed = true;
}

void ReplaceMeshCommand::undo() {
    if (mesh == nullptr || !executed) return;
    {
        MeshBackup guard(*mesh, &live_counts, true);
        *mesh = saved_live;
    }
    if (mirror != nullptr) {
        MeshBackup guard(*mirror, &mirror_counts, true);
        *mirror = saved_mirror;
    }
}

// ---------------------------------------------------------------- topology repair

void RepairTopologyCommand::redo() {
    if (mesh == nullptr) return;
    // Each step is created once and kept, so a later redo calls the same commands, with the state
    // they recorded, in the same order.
    if (!weld) weld = std::make_unique<WeldVerticesCommand>(mesh, tolerance);
    weld->redo();
    welded = weld->welded;
    if (!first_stitch) first_stitch = make_stitch_naked_edges_command(mesh, &tolerance);
    first_stitch->redo();
    if (!fill) fill = std::make_unique<FillHolesCommand>(mesh);
    fill->redo();
    filled = fill->filled;
    // A second stitch is needed because the fill may have appended faces that the first one never
    // saw.
    if (!second_stitch) second_stitch = make_stitch_naked_edges_command(mesh, &tolerance);
    second_stitch->redo();
    stitched = first_stitch->stitched + second_stitch->stitched;
}

bool RepairTopologyCommand::is_noop() const {
    // A step not yet created counts as quiet, so the command is a no-op until it has run.
    const auto quiet = [](const auto& step) { return !step || step->is_noop(); };
    return quiet(weld) && quiet(first_stitch) && quiet(fill) && quiet(second_stitch);
}

void RepairTopologyCommand::undo() {
    // Strictly the reverse of redo: the weld and stitch steps write whole arrays back, and those
    // fit only the mesh their own step left behind.
    if (second_stitch) second_stitch->undo();
    if (fill) fill->undo();
    if (first_stitch) first_stitch->undo();
    if (weld) weld->undo();
}

// ---------------------------------------------------------------- solid repair

std::string RepairSolidCommand::label() const {
    switch (defect_class) {
        case 0: return "Remove Degenerate Faces";
        case 2: return "Remove Duplicate Faces";
        case 3: return "Remove Internal Faces";
        case 4: return "Erase Stray Edges";
        case 7: return "Orient Faces Consistently";
        default: return "Repair Solid";
    }
}

void RepairSolidCommand::redo() {
    if (mesh == nullptr) return;
    if (!executed) {
        // A negative class reads as one past the eight: no ids.
        const auto kind = static_cast<DefectClass>(static_cast<std::uint32_t>(defect_class));
        // The mesh is inspected on the first redo only; later ones rerun the commands built from
        // these ids. Classes without a branch below build none, so fixed stays 0.
        ids = inspect_solid(*mesh, options).ids(kind);
        if ((defect_class == 0 || defect_class == 2 || defect_class == 3) && !ids.empty()) {
            erase_faces = std::make_unique<EraseFacesCommand>(mesh, std::vector<std::uint32_t>(ids));
        } else if (defect_class == 4) {
            // One command per edge, so each keeps its own outcome. An empty id list simply adds
            // none.
            for (std::uint32_t e : ids) erase_edges.push_back(std::make_unique<EraseEdgeCommand>(mesh, e));
        } else if (defect_class == 7 && !ids.empty()) {
            reverse = std::make_unique<ReverseFaceSubsetCommand>(mesh, std::vector<std::uint32_t>(ids));
        }
        executed = true;
    }
    fixed = 0;
    if (erase_faces) {
        erase_faces->redo();
        fixed = erase_faces->applied ? erase_faces->faces.size() : 0;
    } else if (reverse) {
        reverse->redo();
        fixed = reverse->count;
    } else {
        for (const auto& child : erase_edges) {
            child->redo();
            // Only edges really erased count: with 3 ids and one command not applied, fixed is 2.
            if (child->applied) ++fixed;
        }
    }
}

void RepairSolidCommand::undo() {
    if (erase_faces) erase_faces->undo();
    if (reverse) reverse->undo();
    // Last erased, first restored, so each edge command meets the mesh as it left it.
    for (auto it = erase_edges.rbegin(); it != erase_edges.rend(); ++it) (*it)->undo();
    fixed = 0;
}

}  // namespace zelkor
