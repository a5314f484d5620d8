// Erase and delete commands over edges and faces.
#include "core/commands/erase_commands.h"

#include <algorithm>

#include "core/commands/undo_state.h"
#include "core/edit/edge_lookup.h"
#include "core/edit/local_topology.h"

namespace zelkor {

namespace {

// Erases edges and faces in two ways that differ in how undo works. The single erases and the face
// list remember ids: undo marks the edges and half-edges alive first, then restores the faces that
// use them. The selection delete and the coplanar heal may rebuild geometry, so their first run
// goes through a journal and later redos and undos replay it instead of deciding again. For these
// two, executed stays true after an undo and changed tells whether the journal has anything to
// replay. The tolerance here serves both for matching curve ends and for dissolving edges.
constexpr float kDeleteTolerance = 1e-4f;

// The first alive two-point curve lying on the segment (either direction).
std::int64_t two_point_curve_at(const Mesh& mesh, Vec3 a, Vec3 b) {
    const std::vector<Curve>& curves = mesh.curves();
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[i];
        // Erased curves stay in the array with alive cleared, and longer curves are passed over
        // even when their ends match.
        if (!c.alive || c.points.size() != 2) continue;
        const Vec3 p = c.points[0];
        const Vec3 q = c.points[1];
        if ((distance(p, a) <= kDeleteTolerance && distance(q, b) <= kDeleteTolerance) ||
            (distance(p, b) <= kDeleteTolerance && distance(q, a) <= kDeleteTolerance)) {
            return static_cast<std::int64_t>(i);
        }
    }
    return -1;
}

// One segment of the delete; true when something was removed.
bool delete_segment(Mesh& mesh, SegmentEdgeFinder& finder, Vec3 a, Vec3 b,
                    bool keep_single_face) {
    const std::int32_t found = finder.find(a, b);
    // No mesh edge lies on the segment, so a loose two-point curve there is removed instead. A
    // segment whose edge went with an earlier removal also comes here, and counts as removed only
    // if such a curve exists.
    if (found < 0) {
        const std::int64_t curve = two_point_curve_at(mesh, a, b);
        return curve >= 0 && mesh.erase_curve(static_cast<std::uint64_t>(curve));
    }
    const std::uint32_t edge = static_cast<std::uint32_t>(found);
    const std::size_t faces = mesh.edge_faces(edge).size();
    // A border edge is refused before any attempt when its only face is to be kept.
    if (faces == 1 && keep_single_face) return false;
    // The gentlest removal is tried first: dissolving the edge, then rebuilding its flat region.
    // The plain erase below is the last resort, because it takes the adjoining faces with the
    // edge.
    if (faces >= 2) {
        if (mesh.check_dissolve_edge(edge, kDeleteTolerance) == DissolveFailure::kOk &&
            dissolve_edge(mesh, edge, kDeleteTolerance).kind == DissolveFailure::kOk) {
            return true;
        }
        if (edge_lies_in_flat_region(mesh, edge) && heal_coplanar_edge(mesh, edge)) return true;
    }
    return mesh.erase_edge(edge);
}

// The edge and its two half-edges (each when inside its array) alive or dead.
void set_edge_alive(Mesh& m, std::uint32_t edge, std::uint32_t half_edge, std::uint32_t twin,
                    std::uint8_t alive) {
    if (edge < m.edges().size()) {
        m.touch(kDirtyEdges);
        m.edges().write(edge).alive = alive;
    }
    // Ids outside the array are skipped, which lets callers pass kNoId for a missing twin.
    for (std::uint32_t h : {half_edge, twin}) {
        if (h >= m.half_edges().size()) continue;
        m.touch(kDirtyHalfEdges);
        m.half_edges().write(h).alive = alive;
    }
}

}  // namespace

// ---------------------------------------------------------------- erase edge

void EraseEdgeCommand::redo() {
    if (mesh == nullptr) return;
    Mesh& m = *mesh;
    if (applied) {
        // A second redo with no undo between: erase what the first one erased again.
        for (std::uint32_t f : erased_faces) m.erase_face(f);
        set_edge_alive(m, edge, half_edge, twin, 0);
        return;
    }
    if (edge >= m.edges().size() || !m.edges()[edge].alive) return;
    // Both half-edge ids are read while the edge is still alive, since undo needs them to revive
    // exactly these records.
    half_edge = m.edges()[edge].half_edge;
    twin = half_edge < m.half_edges().size() ? m.half_edges()[half_edge].twin : kNoId;
    // After an undo the list still holds the previous run's faces; it is emptied so that it names
    // only those erased now.
    erased_faces.clear();
    applied = m.erase_edge(edge, &erased_faces);
}

void EraseEdgeCommand::undo() {
    if (!applied || mesh == nullptr) return;
    set_edge_alive(*mesh, edge, half_edge, twin, 1);
    for (std::uint32_t f : erased_faces) mesh->restore_face(f);
    applied = false;
}

// ---------------------------------------------------------------- erase faces

void EraseFaceCommand::redo() {
    if (mesh == nullptr || applied) return;
    // When the mesh refuses the erase, applied stays false and undo will not revive a face that
    // this command did not erase.
    applied = mesh->erase_face(face);
}

void EraseFaceCommand::undo() {
    if (mesh == nullptr || !applied || face >= mesh->faces().size()) return;
    mesh->restore_face(face);
    applied = false;
}

void EraseFacesCommand::redo() {
    if (mesh == nullptr || applied) return;
    Mesh& m = *mesh;
    // The soft and seam sides of the faces, read while the rings still name them.
    std::vector<std::uint32_t> sides;
    if (joins) {
        for (std::uint32_t f : faces) {
            if (!m.face_alive(f)) continue;
            for (std::uint32_t e : m.face_edges(f))
                if (e < m.edges().size() && (m.edges()[e].soft || m.edges()[e].seam))
                    sides.push_back(e);
        }
        // An edge between two listed faces was collected once from each, so repeats are dropped
        // before the edges are erased.
        std::sort(sides.begin(), sides.end());
        sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(faces.size());
    for (std::uint32_t f : faces) {
        if (m.erase_face(f)) kept.push_back(f);
    }
    // Undo restores every face in this list, so a face that was already dead must not stay in it.
    faces = std::move(kept);
    applied = !faces.empty();
    joined_edges.clear();
    joined_half_edges.clear();
    if (!applied) return;
    for (std::uint32_t e : sides) {
        if (!m.edges()[e].alive) continue;
        const std::uint32_t h = m.edges()[e].half_edge;
        const std::uint32_t t = h < m.half_edges().size() ? m.half_edges()[h].twin : kNoId;
        // The edge goes only when neither side has a face left. A soft edge between two erased
        // faces is removed, while one between an erased face and a surviving neighbour stays as
        // that neighbour's border.
        if (m.live_half_edge_has_face(h) || m.live_half_edge_has_face(t)) continue;
        if (!m.erase_edge(e)) continue;
        joined_edges.push_back(e);
        // Each edge adds two entries here, even when the twin is kNoId, so edge i has its
        // half-edges at 2 * i and 2 * i + 1, where undo reads them.
        joined_half_edges.push_back(h);
        joined_half_edges.push_back(t);
    }
}

void EraseFacesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    for (std::size_t i = 0; i < joined_edges.size(); ++i)
        set_edge_alive(*mesh, joined_edges[i], joined_half_edges[2 * i],
                       joined_half_edges[2 * i + 1], 1);
    for (std::uint32_t f : faces) mesh->restore_face(f);
    applied = false;
}

// ---------------------------------------------------------------- delete edges

void DeleteEdgesCommand::redo() {
    if (mesh == nullptr) return;
    Mesh& m = *mesh;
    if (executed) {
        if (changed) journal.redo(m);
        return;
    }
    executed = true;
    // Segments first: a removal may rebuild the faces and edges around the next edge.
    std::vector<std::pair<Vec3, Vec3>> segments;
    segments.reserve(edges.size());
    for (std::uint32_t e : edges) {
        std::uint32_t a = kNoId;
        std::uint32_t b = kNoId;
        // Edges whose ends can't be read are dropped from the selection without stopping the rest.
        if (!m.edge_endpoints(e, a, b)) continue;
        if (a >= m.vertices().size() || b >= m.vertices().size()) continue;
        segments.emplace_back(m.vertices()[a].position(), m.vertices()[b].position());
    }
    removed = 0;
    changed = journal_first_run(journal, m, [&] {
        // Removals never move a vertex or give an edge other ends, so the segments are found
        // again without refreshing the spatial index after each one.
        SegmentEdgeFinder finder(m);
        for (const auto& [a, b] : segments) {
            if (delete_segment(m, finder, a, b, keep_single_face)) ++removed;
        }
        // This result tells the journal run whether the mesh was edited at all.
        return removed > 0;
    });
    // Keeps the count in step with changed when the journal run reports no change.
    if (!changed) removed = 0;
}

void DeleteEdgesCommand::undo() {
    if (mesh != nullptr && executed && changed) journal.undo(*mesh);
}

// ---------------------------------------------------------------- heal coplanar edge

void HealCoplanarEdgeCommand::redo() {
    if (mesh == nullptr) return;
    if (executed) {
        if (changed) journal.redo(*mesh);
        return;
    }
    executed = true;
    // Executed is already set, so an edge outside a flat region leaves the command a lasting
    // no-op: a later redo does not test it again.
    if (!edge_lies_in_flat_region(*mesh, edge)) return;
    changed = journal_first_run(journal, *mesh, [&] { return heal_coplanar_edge(*mesh, edge); });
}

void HealCoplanarEdgeCommand::undo() {
    if (mesh != nullptr && changed) journal.undo(*mesh);
}

}  // namespace zelkor
