// The site commands' first runs, replays and undos.
#include "generators/site_commands.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/document/document.h"
#include "core/document/tree_walk.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// ---------------------------------------------------------------- shared operations

std::vector<Vec3> collect_face_normals(const Mesh& mesh) {
    std::vector<Vec3> normals;
    normals.reserve(mesh.faces().size());
    // Dead faces keep their slot here: skipping one would shift every later normal off its face
    // id.
    for (const Face& f : mesh.faces()) normals.push_back(f.normal);
    return normals;
}

void restore_curve_array(Mesh& mesh, const std::vector<Curve>& saved) {
    std::vector<Curve>& curves = mesh.curves();
    if (curves.size() < saved.size()) curves.resize(saved.size());
    // Curves past the saved length stay as they are, so a caller that wants them gone has to pass
    // a list that covers their indices too.
    for (std::size_t i = 0; i < saved.size(); ++i) curves[i] = saved[i];
}

// ---------------------------------------------------------------- copy and keep

void CropToBoundaryCommand::redo() {
    if (!mesh) return;
    // The lambda's return value hands the engine's verdict to the state, while the full record
    // stays in result for is_noop.
    state.run(*mesh, [&] {
        result = crop_to_boundary(*mesh, boundary, options);
        return result.ok;
    });
}

void CropToBoundaryCommand::undo() {
    if (mesh) state.undo(*mesh);
}

void MergeSolidBuildingsCommand::redo() {
    if (!mesh) return;
    state.run(*mesh, [&] {
        result = merge_solid_buildings(*mesh, options);
        return result.ok;
    });
}

void MergeSolidBuildingsCommand::undo() {
    if (mesh) state.undo(*mesh);
}

// ---------------------------------------------------------------- appended geometry

namespace {

void write_face_records(Mesh& mesh, const std::vector<std::uint32_t>& ids,
                        const std::vector<Face>& records) {
    mesh.touch(kDirtyFaces);
    // Stops at the shorter of the two lists and skips ids past the end of the face list. Elsewhere
    // records[i] belongs to ids[i], so both lists must keep the same order.
    for (std::size_t i = 0; i < ids.size() && i < records.size(); ++i)
        if (ids[i] < mesh.faces().size()) mesh.faces().write(ids[i]) = records[i];
}

std::vector<Face> face_records(const Mesh& mesh, const std::vector<std::uint32_t>& ids) {
    std::vector<Face> records;
    records.reserve(ids.size());
    // Indexes without a range check, so callers must pass ids already filtered against the face
    // count, as the extrude's first run does.
    for (std::uint32_t f : ids) records.push_back(mesh.faces()[f]);
    return records;
}

}  // namespace

void ExtrudeUpToContoursCommand::redo() {
    if (!mesh) return;
    if (executed) {
        // failed starts true and is cleared only after a successful first run, so a refused
        // command stays inert. The engine itself runs once; later redos replay its log.
        if (failed) return;
        log.replay(*mesh);
        write_face_records(*mesh, source_faces, source_after);
        apply_new_face_normals(normals, *mesh);
        return;
    }
    executed = true;
    // The saved list is the in-range part of faces, sorted and without repeats: with 10 faces, {7,
    // 3, 7, 12} becomes {3, 7}. The engine still receives the list as it was given.
    for (std::uint32_t f : faces)
        if (f < mesh->faces().size()) source_faces.push_back(f);
    std::sort(source_faces.begin(), source_faces.end());
    source_faces.erase(std::unique(source_faces.begin(), source_faces.end()), source_faces.end());
    // Records and normals are taken before the engine runs, because it overwrites both. The face
    // count is also read here, before any faces are appended.
    source_before = face_records(*mesh, source_faces);
    capture_face_normals(normals, *mesh, mesh->faces().size());
    const bool ok = log.first_run(*mesh, [&] {
        result = extrude_up_to_contours(*mesh, faces, contours, options);
        return result.ok;
    });
    if (ok) {
        source_after = face_records(*mesh, source_faces);
        keep_changed_face_normals(normals, *mesh);
        failed = false;
        return;
    }
    // After a refusal the old records and normals are written back before the saved lists are
    // emptied. Nothing reads those lists later, since failed is still true.
    write_face_records(*mesh, source_faces, source_before);
    apply_old_face_normals(normals, *mesh);
    normals = {};
    source_faces = {};
    source_before = {};
}

void ExtrudeUpToContoursCommand::undo() {
    if (!mesh || !executed || failed) return;
    // Mirrors the replay: the log goes first, then the source records and normals are set over
    // what it leaves, here with their values from before the run.
    log.undo(*mesh);
    write_face_records(*mesh, source_faces, source_before);
    apply_old_face_normals(normals, *mesh);
}

void GenerateBuildingsCommand::redo() {
    if (!mesh) return;
    if (executed) {
        // result still holds the first run's verdict, so a refused run is neither replayed nor
        // undone.
        if (result.ok) log.replay(*mesh);
        return;
    }
    executed = true;
    const bool ok = log.first_run(*mesh, [&] {
        result = generate_buildings(*mesh, footprints, options);
        return result.ok;
    });
    // A refused result that still lists buildings means some had been extruded before the refusal;
    // an empty list leaves the flag false.
    if (!ok) rolled_back = !result.buildings.empty();
}

void GenerateBuildingsCommand::undo() {
    if (mesh && executed && result.ok) log.undo(*mesh);
}

void MakeRoadProfileCommand::redo() {
    if (!mesh) return;
    if (executed) {
        if (result.ok) log.replay(*mesh);
        return;
    }
    executed = true;
    // The return value of the run is not needed: result.ok, set inside the lambda, is what later
    // redos and undos test.
    log.run(*mesh, [&] {
        result = build_road_profile(*mesh, centreline, options);
        return result.ok;
    });
}

void MakeRoadProfileCommand::undo() {
    if (mesh && executed && result.ok) log.kill(*mesh);
}

// ---------------------------------------------------------------- moved vertices

void PositionSnapshot::take(const Mesh& mesh, const std::vector<std::uint32_t>& input) {
    // positions is filled in the order of ids, so positions[i] belongs to ids[i]. normals is left
    // alone because each run of the engine captures its own.
    ids = valid_vertex_ids(mesh, input);
    positions.clear();
    positions.reserve(ids.size());
    for (std::uint32_t v : ids) positions.push_back(mesh.vertices()[v].position());
}

void PositionSnapshot::clear() {
    ids = {};
    positions = {};
    normals = {};
}

namespace {

// The first run saves the valid ids' positions and runs; one that moved nothing keeps
// nothing. Later runs run the engine again, on the mesh as the undo left it.
template <class MoveCommand>
void redo_vertex_move(MoveCommand& c) {
    if (!c.mesh) return;
    if (c.executed) {
        // The test reads the previous run's result, and apply then replaces it, so undo and the
        // next redo follow the latest run.
        if (c.result.ok && c.result.moved > 0) c.apply();
        return;
    }
    c.executed = true;
    // Must come before apply, which picks its ids from saved and then moves the very positions
    // being saved.
    c.saved.take(*c.mesh, c.vertices);
    c.apply();
    if (!c.result.ok || c.result.moved == 0) c.saved.clear();
}

template <class MoveCommand>
void undo_vertex_move(MoveCommand& c) {
    if (!c.mesh || !c.result.ok || c.result.moved == 0) return;
    restore_vertex_positions(*c.mesh, c.saved.ids, c.saved.positions, c.saved.normals);
}

// The ids a run hands its engine: the saved valid ones, or, when none of the typed ids was
// valid, the typed list itself, so that the engine refuses it for what it is (dead or out of
// range) rather than as an empty selection. The engines check every id before reading it.
const std::vector<std::uint32_t>& engine_ids(const PositionSnapshot& saved,
                                             const std::vector<std::uint32_t>& typed) {
    // For example, typed {99} on a mesh of 10 vertices saves no ids, so the engine is handed {99}.
    // The reference points into the command's own lists, which must not change while the engine
    // runs.
    return saved.ids.empty() ? typed : saved.ids;
}

}  // namespace

void DrapeVerticesCommand::apply() {
    // Normals are captured afresh on each run and reduced to the changed ones afterwards, so undo
    // restores what the latest run altered.
    capture_face_normals(saved.normals, *mesh, mesh->faces().size());
    const std::vector<std::uint32_t>& ids = engine_ids(saved, vertices);
    // A landing mesh takes precedence over the document.
    result = landing ? land_on_target(*mesh, ids, *landing, options)
                     : land_on_visible_geometry(*mesh, ids, *document, options);
    keep_changed_face_normals(saved.normals, *mesh);
}

void DrapeVerticesCommand::redo() {
    // apply dereferences the document when there is no landing mesh, so with neither set the run
    // is skipped.
    if (landing || document) redo_vertex_move(*this);
}

void DrapeVerticesCommand::undo() { undo_vertex_move(*this); }

void MoveVerticesToLevelCommand::apply() {
    capture_face_normals(saved.normals, *mesh, mesh->faces().size());
    const std::vector<std::uint32_t>& ids = engine_ids(saved, vertices);
    result = plane_mode ? project_vertices_onto_plane(*mesh, ids, Plane{plane_point, plane_normal},
                                                      along_normal, move_epsilon)
                        : set_vertices_z(*mesh, ids, level, move_epsilon);
    keep_changed_face_normals(saved.normals, *mesh);
}

void MoveVerticesToLevelCommand::redo() { redo_vertex_move(*this); }

void MoveVerticesToLevelCommand::undo() { undo_vertex_move(*this); }

void FlattenSelectionCommand::redo() {
    if (!document) return;
    if (executed) {
        // The saved vertices from the first run are kept and not taken again, so this rerun relies
        // on the undo having put the nodes back.
        if (!saved.empty()) result = flatten_nodes_to_z(*document, nodes, options);
        return;
    }
    executed = true;
    // The root is inserted by hand because the walk covers only the nodes below it.
    std::unordered_set<const SceneNode*> present{document->root()};
    detail::for_each_below(document->root(), [&](const SceneNode* n) {
        present.insert(n);
        return true;
    });
    bool all_present = true;
    for (const SceneNode* n : nodes) {
        // Membership compares addresses only, so a listed node is not read until it has been found
        // in the tree. One null or absent node leaves saved empty, though the engine still gets
        // the list and fills in result.
        if (!n || !present.count(n)) {
            all_present = false;
            break;
        }
    }
    if (all_present) {
        std::unordered_set<const SceneNode*> taken;
        const auto take = [&](SceneNode* n) {
            // Selecting a parent and its child reaches the child twice, once through the parent's
            // walk and once as a start; only the first visit saves it.
            if (!taken.insert(n).second) return;
            saved.push_back({n, n->mesh.vertices(), collect_face_normals(n->mesh)});
        };
        for (SceneNode* start : nodes) {
            take(start);
            detail::for_each_below(start, [&](const SceneNode* n) {
                take(const_cast<SceneNode*>(n));
                return true;
            });
        }
    }
    result = flatten_nodes_to_z(*document, nodes, options);
    // An empty saved list is what marks the command as having nothing to do, so both undo and
    // later redos then stop early.
    if (!result.ok || result.moved == 0) {
        restore_node_vertices(saved);
        saved.clear();
        saved.shrink_to_fit();
    }
}

void FlattenSelectionCommand::undo() {
    if (document && !saved.empty()) restore_node_vertices(saved);
}

void StampTerrainCommand::redo() {
    if (!mesh) return;
    // Undo does not reset changed, so once a stamp has moved something its first snapshot serves
    // every later redo and undo.
    if (!changed) {
        saved_ids.clear();
        saved_positions.clear();
        const auto& vertices = mesh->vertices();
        for (std::uint64_t v = 0; v < vertices.size(); ++v) {
            // Dead vertices are skipped, so list index and vertex id can differ: with vertex 2 of
            // 0 to 4 dead, saved_ids is {0, 1, 3, 4} and saved_positions[2] belongs to vertex 3.
            if (!vertices[v].alive) continue;
            saved_ids.push_back(static_cast<std::uint32_t>(v));
            saved_positions.push_back(vertices[v].position());
        }
    }
    count = static_cast<std::int32_t>(mesh->stamp_terrain(footprint, height, falloff));
    changed = count > 0;
}

void StampTerrainCommand::undo() {
    if (!mesh || !changed) return;
    // Only the vertices whose position differs are written (in one revision), and the
    // faces around them get fresh normals: the stamp refreshed those, so without this
    // graded faces would keep the stamped normals after the undo.
    std::vector<std::uint32_t> moved;
    const std::uint64_t n = mesh->vertices().size();
    for (std::size_t i = 0; i < saved_ids.size(); ++i) {
        const std::uint32_t v = saved_ids[i];
        if (v >= n) continue;
        const Vec3 now = mesh->vertices()[v].position();
        const Vec3 then = saved_positions[i];
        // A coordinate that is now NaN counts as moved, so the saved position replaces it.
        if (now.x != then.x || now.y != then.y || now.z != then.z ||
            std::isnan(now.x) || std::isnan(now.y) || std::isnan(now.z))
            moved.push_back(v);
    }
    if (moved.empty()) return;
    mesh->touch(kDirtyVertices | kDirtyFaces);
    std::size_t at = 0;
    // moved is an ascending subset of saved_ids, so one forward pass finds each match without
    // running off the end. With saved_ids {0, 1, 3, 4} and moved {1, 4}, at stops at 1 and then 3.
    for (std::uint32_t v : moved) {
        while (saved_ids[at] != v) ++at;
        mesh->vertices().write(v).set_position(saved_positions[at]);
    }
    // Runs after all positions are back, since a face can use several moved vertices and its
    // normal must come from their final places.
    for (std::uint32_t f : mesh->faces_using_vertices(moved))
        if (mesh->faces()[f].alive) mesh->update_face_normal(f);
}

// ---------------------------------------------------------------- curves

void JoinContourEndsCommand::redo() {
    if (!mesh) return;
    if (executed) {
        if (!failed) restore_curve_array(*mesh, after);
        return;
    }
    executed = true;
    before = mesh->curves();
    // The engine works from the saved copy, so the mesh's own list is untouched until the result
    // is accepted.
    result = join_contour_ends(before, options);
    // When every counter is zero nothing was joined, closed, dropped or rewound; failed stays true
    // and no undo step is offered.
    if (!result.ok || (result.joined == 0 && result.loops_closed == 0 &&
                       result.duplicate_points_dropped == 0 && result.rewound == 0))
        return;
    after = result.curves;
    // Dead padding keeps every curve index of the list before valid.
    if (after.size() < before.size()) {
        // With 5 curves before and 3 after, two dead ones fill indices 3 and 4. Without them the
        // restore, which never shrinks the list, would leave the old curves there alive beside the
        // joined ones.
        Curve dead;
        dead.alive = 0;
        after.resize(before.size(), dead);
    }
    restore_curve_array(*mesh, after);
    failed = false;
}

void JoinContourEndsCommand::undo() {
    if (mesh && executed && !failed) restore_curve_array(*mesh, before);
}

}  // namespace zelkor
