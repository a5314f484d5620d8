// Remove-lines: the heal scan with its restarts answered from a recheck list, all heals of a
// mesh under one journal, then the loose curves.
#include "core/commands/redundant_lines.h"

#include <algorithm>

#include "core/commands/curve_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/undo_state.h"
#include "core/document/document.h"
#include "core/edit/corner_lookup.h"
#include "core/edit/edge_lookup.h"
#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The edges at each vertex, by their end pair; edges appended later join on catch_up.
struct EdgesAtVertices {
    std::vector<std::vector<std::uint32_t>> at;
    std::uint64_t indexed = 0;

    void catch_up(const Mesh& mesh) {
        for (; indexed < mesh.edges().size(); ++indexed) {
            std::uint32_t p = kNoId;
            std::uint32_t q = kNoId;
            if (!mesh.edge_endpoints(static_cast<std::uint32_t>(indexed), p, q)) continue;
            const std::uint32_t top = std::max(p, q);
            if (top >= at.size()) at.resize(std::uint64_t(top) + 1);
            at[p].push_back(static_cast<std::uint32_t>(indexed));
            if (q != p) at[q].push_back(static_cast<std::uint32_t>(indexed));
        }
    }
};

// Vertices gathered once each per heal.
struct VertexGather {
    std::vector<std::uint32_t> stamp;
    std::uint32_t generation = 0;
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> ring;

    void start() {
        ++generation;
        vertices.clear();
    }
    void add_face(const Mesh& mesh, std::uint32_t face) {
        mesh.face_vertices_into(face, ring);
        for (std::uint32_t v : ring) {
            if (v >= stamp.size()) stamp.resize(std::uint64_t(v) + 1, 0);
            if (stamp[v] == generation) continue;
            stamp[v] = generation;
            vertices.push_back(v);
        }
    }
};

}  // namespace

bool redundant_edge_candidate(Mesh& mesh, std::uint32_t edge) {
    if (!edge_lies_in_flat_region(mesh, edge)) return false;
    std::uint32_t p = kNoId;
    std::uint32_t q = kNoId;
    if (!mesh.edge_endpoints(edge, p, q)) return false;
    const std::vector<std::uint32_t> faces = faces_on_vertex_pair(mesh, p, q);
    if (faces.empty()) return false;
    const std::int32_t material = mesh.faces()[faces[0]].material;
    for (std::uint32_t f : faces)
        if (mesh.faces()[f].material != material) return false;
    const std::vector<std::uint32_t> surface = mesh.flat_surface_faces(faces[0]);
    for (std::size_t k = 1; k < faces.size(); ++k)
        if (std::find(surface.begin(), surface.end(), faces[k]) != surface.end()) return false;
    return true;
}

std::string RemoveRedundantLinesCommand::label() const {
    return mesh ? "Delete Coplanar Edges Loose" : "Xóa nét dư thừa trong đối tượng được chọn";
}

void CoplanarHealRun::redo() {
    if (mesh != nullptr) journal.redo(*mesh);
}

void CoplanarHealRun::undo() {
    if (mesh != nullptr) journal.undo(*mesh);
}

void RemoveRedundantLinesCommand::heal_coplanar_edges(Mesh& target) {
    auto run = std::make_unique<CoplanarHealRun>(&target);
    // One journal over the whole run; each heal attempt has a journal of its own only to take
    // a refused heal back (its record is dropped when the heal applies, and its buffers are
    // reused by the next attempt).
    run->journal.begin(target);
    MeshEditJournal attempt;
    try {
        scan_and_heal(target, attempt, run->healed);
    } catch (...) {
        if (attempt.attached_mesh() == &target) attempt.rollback(target);
        run->journal.rollback(target);
        throw;
    }
    if (run->healed.empty()) {
        run->journal.detach(target);
        return;
    }
    // The after images allocate: a failure there takes the whole run back.
    try {
        run->journal.finish(target);
    } catch (...) {
        run->journal.rollback(target);
        throw;
    }
    edges_healed += run->healed.size();
    children.push_back(std::move(run));
}

void RemoveRedundantLinesCommand::scan_and_heal(Mesh& target, MeshEditJournal& attempt,
                                                std::vector<std::uint32_t>& healed_edges) {
    const std::uint64_t pass_limit = target.edges().size() + 1;
    EdgesAtVertices ends;
    ends.catch_up(target);
    VertexGather gather;
    // Faces gathered once each per heal.
    std::vector<std::uint32_t> face_stamp;
    std::uint32_t face_generation = 0;
    std::vector<std::uint32_t> region;
    std::vector<std::uint32_t> changed;
    std::vector<std::uint32_t> next;
    // The heals and the questions between them take the faces round a vertex from a lookup
    // kept current with the blocks each heal wrote, not from the mesh's spatial index, which
    // would be rebuilt after every heal.
    LiveFaceCorners corners(target);
    const FacesNearBox near_box = [&](const Aabb& box, std::vector<std::uint32_t>& out) {
        corners.query(box, out);
    };
    const FacesAtVertex at_vertex = [&](std::uint32_t vertex, std::vector<std::uint32_t>& out) {
        corners.faces_at(vertex, out);
    };
    const FacesNearBoxScope scope(target, near_box, &at_vertex);
    // Invariant at the start of a pass: every edge below the cursor that is not in the
    // recheck list would not heal in the mesh as it is.
    std::uint64_t cursor = 0;
    std::vector<std::uint32_t> recheck;  // ascending, all below the cursor
    for (std::uint64_t pass = 0; pass < pass_limit; ++pass) {
        std::size_t next_recheck = 0;
        bool healed = false;
        while (!healed) {
            std::uint32_t edge;
            if (next_recheck < recheck.size()) {
                edge = recheck[next_recheck++];
            } else if (cursor < target.edges().size()) {
                edge = static_cast<std::uint32_t>(cursor++);
            } else {
                break;
            }
            if (!redundant_edge_candidate(target, edge)) continue;
            // The faces the heal may rebuild: the flat surfaces on both sides of the pair.
            std::uint32_t p = kNoId;
            std::uint32_t q = kNoId;
            target.edge_endpoints(edge, p, q);
            region.clear();
            for (std::uint32_t seed : faces_on_vertex_pair(target, p, q))
                for (std::uint32_t f : target.flat_surface_faces(seed)) region.push_back(f);
            std::sort(region.begin(), region.end());
            region.erase(std::unique(region.begin(), region.end()), region.end());
            gather.start();
            for (std::uint32_t f : region) gather.add_face(target, f);
            const std::uint64_t faces_before = target.faces().size();

            // The heal of one edge as its own command would run it: the candidate test above
            // already asked whether the edge lies in a flat region, and nothing has changed
            // since. A refused heal leaves the mesh as it was.
            attempt.begin(target);
            bool applied = false;
            try {
                applied = heal_coplanar_edge(target, edge);
            } catch (...) {
                attempt.rollback(target);
                throw;
            }
            if (!applied) {
                attempt.rollback(target);
                continue;
            }
            attempt.detach(target);
            healed_edges.push_back(edge);
            healed = true;

            // Edges whose answer the heal may have changed: those at the vertices of the
            // faces it rebuilt and of the flat surfaces those faces now belong to.
            changed.clear();
            for (std::uint32_t f : region)
                if (target.faces()[f].alive) changed.push_back(f);
            for (std::uint64_t f = faces_before; f < target.faces().size(); ++f)
                if (target.faces()[f].alive) changed.push_back(static_cast<std::uint32_t>(f));
            if (face_stamp.size() < target.faces().size())
                face_stamp.resize(target.faces().size(), 0);
            ++face_generation;
            for (std::uint32_t f : changed) {
                if (face_stamp[f] == face_generation) continue;
                for (std::uint32_t g : target.flat_surface_faces(f)) {
                    if (g >= face_stamp.size()) face_stamp.resize(std::uint64_t(g) + 1, 0);
                    if (face_stamp[g] == face_generation) continue;
                    face_stamp[g] = face_generation;
                    gather.add_face(target, g);
                }
            }
            ends.catch_up(target);
            next.assign(recheck.begin() + static_cast<std::ptrdiff_t>(next_recheck), recheck.end());
            for (std::uint32_t v : gather.vertices) {
                if (v >= ends.at.size()) continue;
                for (std::uint32_t e : ends.at[v])
                    if (e < cursor) next.push_back(e);
            }
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            recheck.swap(next);
        }
        if (!healed) break;
    }
}

void RemoveRedundantLinesCommand::erase_loose_curves(Mesh& target) {
    for (std::uint64_t i = 0; i < target.curves().size(); ++i) {
        const Curve& curve = target.curves()[i];
        if (!curve.alive || curve.bound) continue;
        auto erase = std::make_unique<EraseCurveCommand>(&target, i);
        erase->redo();
        if (!erase->erased) continue;
        children.push_back(std::move(erase));
        ++curves_erased;
    }
}

void RemoveRedundantLinesCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    executed = true;
    if (!document) return;
    for (Mesh* target : meshes_of_nodes(*document, nodes, mesh)) {
        heal_coplanar_edges(*target);
        erase_loose_curves(*target);
    }
}

void RemoveRedundantLinesCommand::undo() {
    undo_children(children);
}

}  // namespace zelkor
