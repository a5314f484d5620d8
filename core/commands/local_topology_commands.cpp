// Collapse, dissolve, turn and split commands.
#include "core/commands/local_topology_commands.h"

namespace zelkor {

// Runs local edge and vertex operators on a mesh and reverses them, with an undo method chosen per
// operator. Dissolve and turn copy the records in the operator's footprint just before running it,
// and undo writes those copies back. The opening edge split toggles old and new faces around a log
// of appended elements. Collapse and the welded split hand their edit to a journal, and the vertex
// splits to a saved state.
void snapshot_half_edges_and_faces(const Mesh& mesh, const std::vector<std::uint32_t>& half_edges,
                                   std::vector<HalfEdge>& half_edge_records,
                                   const std::vector<std::uint32_t>& faces,
                                   std::vector<Face>& face_records) {
    half_edge_records.clear();
    half_edge_records.reserve(half_edges.size());
    for (std::uint32_t h : half_edges) {
        if (h < mesh.half_edges().size()) half_edge_records.push_back(mesh.half_edges()[h]);
    }
    face_records.clear();
    face_records.reserve(faces.size());
    for (std::uint32_t f : faces) {
        if (f < mesh.faces().size()) face_records.push_back(mesh.faces()[f]);
    }
}

// ---------------------------------------------------------------- collapse

CollapseEdgeCommand::CollapseEdgeCommand(Mesh* mesh, std::uint32_t edge, std::int32_t target)
    : mesh(mesh), edge(edge), target(target) {
    // Not run yet reads as a refusal, so the command is a no-op until it succeeds.
    result.kind = CollapseFailure::kInvalidEdge;
}

void CollapseEdgeCommand::redo() {
    journal_redo_until_done(mesh, executed, journal, [&] {
        result = collapse_edge(*mesh, edge, static_cast<CollapseTarget>(target));
        return result.kind == CollapseFailure::kOk;
    });
}

void CollapseEdgeCommand::undo() { journal_final_undo(mesh, executed, journal); }

// ---------------------------------------------------------------- dissolve

DissolveEdgeCommand::DissolveEdgeCommand(Mesh* mesh, std::uint32_t edge, float tolerance)
    : mesh(mesh), edge(edge), tolerance(tolerance) {
    // Starting as a refusal makes `undo` do nothing and `is_noop` return true until a dissolve has
    // succeeded.
    result.kind = DissolveFailure::kInvalidEdge;
}

void DissolveEdgeCommand::redo() {
    if (mesh == nullptr) return;
    // Planned afresh each time: undo restores the rewritten records bit for bit, so every
    // run plans and edits exactly as the first.
    if (dissolve_edge_footprint(*mesh, edge, half_edge_ids, face_ids, edge_id, tolerance)) {
        // The copies must be taken before `dissolve_edge` below rewrites these records.
        snapshot_half_edges_and_faces(*mesh, half_edge_ids, half_edge_records, face_ids,
                                      face_records);
        if (edge_id < mesh->edges().size()) edge_record = mesh->edges()[edge_id];
    }
    // Runs even when no footprint was found, so `result` always describes this attempt and undo
    // can rely on it.
    result = dissolve_edge(*mesh, edge, tolerance);
}

void DissolveEdgeCommand::undo() {
    if (mesh == nullptr || result.kind != DissolveFailure::kOk) return;
    restore_half_edge_and_face_records(*mesh, half_edge_ids, half_edge_records, face_ids,
                                       face_records);
    if (edge_id < mesh->edges().size()) {
        mesh->touch(kDirtyEdges);
        mesh->edges().write(edge_id) = edge_record;
    }
}

// ---------------------------------------------------------------- turn

TurnEdgeCommand::TurnEdgeCommand(Mesh* mesh, std::uint32_t edge, float tolerance)
    : mesh(mesh), edge(edge), tolerance(tolerance) {
    result.kind = TurnEdgeFailure::kInvalidEdge;
}

void TurnEdgeCommand::redo() {
    if (mesh == nullptr) return;
    // The footprint fills the id lists that undo later pairs with the saved records, so both are
    // refreshed together before the turn.
    if (mesh->turn_edge_footprint(edge, half_edge_ids, face_ids, tolerance)) {
        snapshot_half_edges_and_faces(*mesh, half_edge_ids, half_edge_records, face_ids,
                                      face_records);
    }
    result = turn_edge(*mesh, edge, tolerance);
}

void TurnEdgeCommand::undo() {
    if (mesh == nullptr || result.kind != TurnEdgeFailure::kOk) return;
    restore_half_edge_and_face_records(*mesh, half_edge_ids, half_edge_records, face_ids,
                                       face_records);
}

// ---------------------------------------------------------------- split edge

void SplitEdgeCommand::redo() {
    if (mesh == nullptr) return;
    Mesh& m = *mesh;
    // A repeated run does not split again: the log brings back the appended elements, then the old
    // faces are switched off and the new ones on. The face ids from the first run therefore stay
    // in use.
    if (executed) {
        log.replay(m);
        for (std::uint32_t f : replaced_faces) m.erase_face(f);
        for (std::uint32_t f : new_faces) m.restore_face(f);
        applied = true;
        return;
    }
    std::vector<std::uint32_t> on_edge;
    // Gives `kNoId` for a half-edge with no face, an out-of-range face or a dead one.
    const auto usable_face = [&](std::uint32_t h) {
        const std::uint32_t f = m.half_edges()[h].face;
        return f != kNoId && f < m.faces().size() && m.faces()[f].alive ? f : kNoId;
    };
    if (edge < m.edges().size() && m.edges()[edge].alive) {
        const std::uint32_t h = m.edges()[edge].half_edge;
        if (h < m.half_edges().size() && m.half_edges()[h].alive) {
            const std::uint32_t f = usable_face(h);
            if (f != kNoId) on_edge.push_back(f);
            const std::uint32_t tw = m.half_edges()[h].twin;
            if (tw < m.half_edges().size() && m.half_edges()[tw].alive) {
                const std::uint32_t g = usable_face(tw);
                // When both sides of the edge belong to one face, it is listed once, so undo and
                // redo do not toggle it twice.
                if (g != kNoId && (on_edge.empty() || on_edge[0] != g)) on_edge.push_back(g);
            }
        }
    }
    // Taken before the split so that the appended faces can be told apart: with 10 faces before
    // and 12 after, `new_faces` becomes 10 and 11.
    const std::uint64_t face_count = m.faces().size();
    Mesh::SplitResult split;
    if (!log.run(m, [&] {
            split = m.split_edge(edge, t);
            return split.ok != 0;
        })) {
        // On a refusal `executed` stays false: the command reads as a no-op and a later redo tries
        // the split again.
        return;
    }
    new_vertex = static_cast<std::int32_t>(split.id);
    new_faces.clear();
    for (std::uint64_t f = face_count; f < m.faces().size(); ++f) {
        new_faces.push_back(static_cast<std::uint32_t>(f));
    }
    replaced_faces.clear();
    // The faces on the edge were collected while alive; only those the split killed are to be
    // restored by undo.
    for (std::uint32_t f : on_edge) {
        if (!m.faces()[f].alive) replaced_faces.push_back(f);
    }
    executed = true;
    applied = true;
}

void SplitEdgeCommand::undo() {
    if (mesh == nullptr || !applied) return;
    for (std::uint32_t f : new_faces) mesh->erase_face(f);
    log.kill(*mesh);
    for (std::uint32_t f : replaced_faces) mesh->restore_face(f);
    // Blocks a second undo in a row, while `executed` stays set so that the next redo replays the
    // log.
    applied = false;
}

// ---------------------------------------------------------------- welded and vertex splits

void SplitEdgeWeldedCommand::redo() {
    journal_redo_until_done(mesh, executed, journal, [&] {
        result = split_edge_welded(*mesh, edge, t);
        return result.ok;
    });
}

void SplitEdgeWeldedCommand::undo() { journal_final_undo(mesh, executed, journal); }

void SplitVertexCommand::redo() {
    if (mesh == nullptr) return;
    state.run(*mesh, [&] {
        // The empty list selects the unweld, the same test that picks the label.
        result = faces.empty() ? unweld_vertex(*mesh, vertex) : split_vertex(*mesh, vertex, faces);
        return result.ok;
    });
}

void SplitVertexCommand::undo() {
    if (mesh != nullptr && result.ok) state.undo(*mesh);
}

}  // namespace zelkor
