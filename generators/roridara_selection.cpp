// The selection verbs of the quad-face tools: the entity list that reads a selection as
// edges, whole quads and lone faces, the growing assembly and the order-keeping subtraction,
// and the grow, shrink, region, bounding-edge, quads-from-edges, loop, ring and
// deselect-triangulation verbs. Each call owns one QftTopology; its cost is the elements its
// units and walks visit, each a cached lookup.
#include <algorithm>
#include <unordered_set>

#include "generators/roridara_tools.h"

namespace zelkor {

namespace {

// The ids the growing verbs add; sorted by the assembly. A face is kept once however many
// walks reach it.
struct Collected {
    // One mark per face slot of the mesh, so add_face tests for a repeat with one array read.
    explicit Collected(const Mesh& mesh) : face_marks(mesh.faces().size(), 0) {}

    std::vector<std::uint32_t> edges;
    std::vector<std::uint32_t> faces;
    QftIdSet edge_set;  // filled only by the verbs that ask whether an edge is collected
    std::vector<std::uint8_t> face_marks;  // the faces collected so far

    void add_face(std::uint32_t face) {
        // An id beyond the mark table skips the repeat test and is still appended.
        if (face < face_marks.size()) {
            if (face_marks[face]) return;
            face_marks[face] = 1;
        }
        faces.push_back(face);
    }
    void add_faces(const std::vector<std::uint32_t>& ids) {
        for (const std::uint32_t f : ids) add_face(f);
    }
    // Records each edge in edge_set as well as in the list, which is what lets collect_edge_walk
    // see that a later entry was already covered.
    void add_edges_tracked(const std::vector<std::uint32_t>& ids) {
        for (const std::uint32_t e : ids) {
            if (edge_set.insert(e).second) edges.push_back(e);
        }
    }
};

// Starts from a copy of the input, so its vertices, curves and existing entries carry over and a
// growing verb takes nothing away. The collected ids are only appended here; normalize then puts
// the result in order.
ElementSelection grown(const ElementSelection& selection, const Collected& collected) {
    ElementSelection out = selection;
    out.edges.insert(out.edges.end(), collected.edges.begin(), collected.edges.end());
    out.faces.insert(out.faces.end(), collected.faces.begin(), collected.faces.end());
    out.normalize();
    return out;
}

QftIdSet id_set(const std::vector<std::uint32_t>& ids) {
    return QftIdSet(ids.begin(), ids.end());
}

// The boundary edges of a quad or lone-face entity: the quad's sides or the face's ring.
QftIds entity_edges(QftTopology& t, const QftEntity& entity) {
    // The span points into the quad record kept by the topology, not into the entity, so it stays
    // valid after the entity is gone.
    if (entity.kind == kQftEntityQuad) return QftIds(entity.quad->sides.data(), 4);
    return t.face_edges(entity.face);
}

// Either triangle of a joined pair brings in both faces, so a growing verb does not add half a
// quad.
void collect_faces_of(QftTopology& t, std::uint32_t face, Collected& out) {
    if (const QftQuad* q = t.quad_of_face(face)) {
        out.add_faces(q->faces);
    } else {
        out.add_face(face);
    }
}

using EdgeWalk = std::vector<std::uint32_t> (*)(QftTopology&, std::uint32_t, bool);

// An edge entry of the loop and ring verbs collects its walk, unless the edge is a diagonal
// or, when not growing, an earlier entry's walk already passed through it.
void collect_edge_walk(QftTopology& t, std::uint32_t edge, bool grow, EdgeWalk walk, Collected& c) {
    if (t.is_triangulation_diagonal(edge)) return;
    // Growing must not take this shortcut, because a growing walk reaches only the nearest edges.
    // With a loop 3, 4, 5, 6 and entries 4 and 5, the walk from 4 collects 3, 4 and 5; edge 5 is
    // then in the set, yet only its own walk reaches 6.
    if (!grow && c.edge_set.count(edge) != 0) return;
    c.add_edges_tracked(walk(t, edge, grow));
}

// The selection's edge entries that are no triangulation diagonal, in entry order.
std::vector<std::uint32_t> plain_edge_entries(QftTopology& t, const ElementSelection& selection) {
    std::vector<std::uint32_t> out;
    for (const QftEntity& entity : qft_entities(t, selection)) {
        if (entity.kind == kQftEntityEdge && !t.is_triangulation_diagonal(entity.edge))
            out.push_back(entity.edge);
    }
    return out;
}

}  // namespace

// Edge entries come first and faces follow, both in selection order. Dead or out-of-range ids are
// dropped here, so the verbs can use the ids of an entity without testing them again.
std::vector<QftEntity> qft_entities(QftTopology& topology, const ElementSelection& selection) {
    const Mesh& mesh = topology.mesh();
    std::vector<QftEntity> out;
    out.reserve(selection.edges.size() + selection.faces.size());
    const auto& edges = mesh.edges();
    for (const std::uint32_t e : selection.edges) {
        if (e == kNoId || e >= edges.size() || !edges[e].alive) continue;
        QftEntity entity;
        entity.kind = kQftEntityEdge;
        entity.edge = e;
        out.push_back(entity);
    }
    // Quads are told apart by address, which works because quad_of_face gives the same record for
    // both triangles of a pair. Selected faces 7 and 8 that form one pair yield a single entity
    // whose face is 7. Lone faces are not filtered, so one listed twice yields two entities.
    std::unordered_set<const QftQuad*> seen;
    for (const std::uint32_t f : selection.faces) {
        if (!topology.is_face_alive(f)) continue;
        QftEntity entity;
        entity.face = f;
        if (const QftQuad* q = topology.quad_of_face(f)) {
            if (!seen.insert(q).second) continue;
            entity.kind = kQftEntityQuad;
            entity.quad = q;
        } else {
            entity.kind = kQftEntityLoneFace;
        }
        out.push_back(entity);
    }
    return out;
}

// Vertices and curves pass through untouched. The result is not normalised, since that could
// disturb the order being kept; removed ids that were not selected have no effect.
ElementSelection qft_subtract_selection(const ElementSelection& selection,
                                        const QftIdSet& removed_edges,
                                        const QftIdSet& removed_faces) {
    ElementSelection out;
    out.vertices = selection.vertices;
    out.curves = selection.curves;
    out.edges.reserve(selection.edges.size());
    for (const std::uint32_t e : selection.edges) {
        if (removed_edges.count(e) == 0) out.edges.push_back(e);
    }
    out.faces.reserve(selection.faces.size());
    for (const std::uint32_t f : selection.faces) {
        if (removed_faces.count(f) == 0) out.faces.push_back(f);
    }
    return out;
}

// Reads its units from the input and writes to a separate collection, so newly added elements do
// not spread further and one call grows by one step.
ElementSelection qft_grow_selection(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    Collected c(mesh);
    for (const QftEntity& entity : qft_entities(t, selection)) {
        if (entity.kind == kQftEntityEdge) {
            std::uint32_t ends[2];
            if (!mesh.edge_endpoints(entity.edge, ends[0], ends[1])) continue;
            for (const std::uint32_t z : ends) {
                // An edge grows to the edges meeting it at either end. Diagonals are left out
                // because they are inner lines of a quad, not part of the quad wireframe.
                for (const std::uint32_t e : t.vertex_edges(z)) {
                    if (!t.is_triangulation_diagonal(e)) c.edges.push_back(e);
                }
            }
            continue;
        }
        // Faces spread only across shared sides; a quad that touches the unit at just a corner is
        // not added. The unit's own faces come back too, which completes a pair of which only one
        // triangle was selected.
        for (const std::uint32_t side : entity_edges(t, entity)) {
            for (const std::uint32_t f : t.edge_faces(side)) collect_faces_of(t, f, c);
        }
    }
    return grown(selection, c);
}

// Membership is tested against sets of the original selection while removals gather elsewhere. An
// entry that is already due for removal still counts as selected for its neighbours, so one call
// peels off one layer whatever the order of the entries.
ElementSelection qft_shrink_selection(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    const QftIdSet edges = id_set(selection.edges);
    const QftIdSet faces = id_set(selection.faces);
    QftIdSet removed_edges, removed_faces;
    for (const QftEntity& entity : qft_entities(t, selection)) {
        if (entity.kind == kQftEntityEdge) {
            std::uint32_t ends[2];
            if (!mesh.edge_endpoints(entity.edge, ends[0], ends[1])) continue;
            for (const std::uint32_t z : ends) {
                for (const std::uint32_t e : t.vertex_edges(z)) {
                    // One unselected edge at either end is enough to drop the entry. Unselected
                    // diagonals do not count, otherwise edges on a triangulated surface would go
                    // merely because the diagonals were not picked.
                    if (!t.is_triangulation_diagonal(e) && edges.count(e) == 0) {
                        removed_edges.insert(entity.edge);
                    }
                }
            }
            continue;
        }
        bool border = false;
        for (const std::uint32_t side : entity_edges(t, entity)) {
            // A side on the mesh border lists only the unit's own face and so does not make it a
            // border unit by itself. A pair with one triangle unselected does count as border,
            // because the sides of that triangle list a face outside the set.
            for (const std::uint32_t f : t.edge_faces(side)) border = border || faces.count(f) == 0;
        }
        if (border) {
            for (const std::uint32_t f : qft_entity_faces(entity)) removed_faces.insert(f);
        }
    }
    return qft_subtract_selection(selection, removed_edges, removed_faces);
}

// Works in two passes: first the whole region is gathered as distinct units, then the sides of
// each unit are tested against it. The second pass needs the complete region, or sides between two
// units would look like its outline.
ElementSelection qft_region_to_loop(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    std::vector<QftEntity> units;
    QftIdSet region;
    std::unordered_set<const QftQuad*> quads_taken;
    QftIdSet lone_taken;
    // Takes the whole quad of a face, or the face alone, once. For a pair 7 and 8, taking 7 puts
    // both into the region, and taking 8 later stops at the quad already seen.
    const auto take = [&](std::uint32_t f) {
        if (!t.is_face_alive(f)) return;
        QftEntity unit;
        unit.face = f;
        if (const QftQuad* q = t.quad_of_face(f)) {
            if (!quads_taken.insert(q).second) return;
            unit.kind = kQftEntityQuad;
            unit.quad = q;
            region.insert(q->faces.begin(), q->faces.end());
        } else {
            if (!lone_taken.insert(f).second) return;
            unit.kind = kQftEntityLoneFace;
            region.insert(f);
        }
        units.push_back(unit);
    };
    for (const QftEntity& entity : qft_entities(t, selection)) {
        if (entity.kind == kQftEntityEdge) {
            // A selected edge stands for the faces on both of its sides, so even a selection of
            // edges alone describes a region.
            for (const std::uint32_t f : t.edge_faces(entity.edge)) take(f);
        } else {
            for (const std::uint32_t f : qft_entity_faces(entity)) take(f);
        }
    }
    ElementSelection out;
    for (const QftEntity& unit : units) {
        for (const std::uint32_t e : entity_edges(t, unit)) {
            const QftIds faces = t.edge_faces(e);
            if (faces.empty()) continue;
            // Two neighbouring units in the region share a side whose faces are both inside, so
            // that side is skipped. A side with a single face lies on the mesh border and belongs
            // to the outline even though nothing is outside it.
            const bool outside =
                std::any_of(faces.begin(), faces.end(),
                            [&region](std::uint32_t f) { return region.count(f) == 0; });
            if (faces.size() == 1 || outside) out.edges.push_back(e);
        }
    }
    out.normalize();
    return out;
}

ElementSelection qft_select_bounding_edges(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    Collected c(mesh);
    for (const QftEntity& entity : qft_entities(t, selection)) {
        if (entity.kind == kQftEntityEdge) continue;
        const QftIds sides = entity_edges(t, entity);
        c.edges.insert(c.edges.end(), sides.begin(), sides.end());
        // Selecting one triangle of a pair is enough to find the quad, so its other triangle is
        // added here. A lone face needs nothing, being in the selection already.
        if (entity.kind == kQftEntityQuad) c.add_faces(entity.quad->faces);
    }
    return grown(selection, c);
}

// Two selected sides are needed for a quad to be taken, and they may be adjacent or opposite. The
// selected edges remain in the result beside the new faces.
ElementSelection qft_select_quads_from_edges(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    const QftIdSet edges = id_set(selection.edges);
    Collected c(mesh);
    for (const std::uint32_t edge : plain_edge_entries(t, selection)) {
        for (const std::uint32_t f : t.edge_faces(edge)) {
            const QftQuad* q = t.quad_of_face(f);
            if (q == nullptr) continue;
            // Counts sides through the set, so an edge listed twice in the selection still counts
            // as one side. A quad with selected sides 0 and 1 is found from both of them, and
            // add_faces keeps it once.
            const auto selected =
                std::count_if(q->sides.begin(), q->sides.end(),
                              [&edges](std::uint32_t s) { return edges.count(s) != 0; });
            if (selected >= 2) c.add_faces(q->faces);
        }
    }
    return grown(selection, c);
}

// Edges follow their edge loop, and quads follow a strip whose direction comes from their selected
// neighbours. Lone faces have no opposite sides to follow, so they start nothing.
ElementSelection qft_select_loop(const Mesh& mesh, const ElementSelection& selection, bool grow) {
    QftTopology t(mesh);
    const QftIdSet faces = id_set(selection.faces);
    Collected c(mesh);
    for (const QftEntity& entity : qft_entities(t, selection)) {
        if (entity.kind == kQftEntityEdge) {
            collect_edge_walk(t, entity.edge, grow, qft_edge_loop, c);
            continue;
        }
        if (entity.kind != kQftEntityQuad) continue;
        // Only neighbours with all their faces selected give a direction; a pair with one selected
        // triangle does not.
        std::vector<const QftQuad*> partners = qft_neighbour_quads(t, *entity.quad, &faces);
        if (partners.empty()) {
            // Without a direction, growing adds the neighbours on all sides and stops there, while
            // the full verb runs a strip through each of them. A single quad inside a regular grid
            // thus gives a cross of two strips.
            if (grow) {
                for (const QftQuad* p : qft_neighbour_quads(t, *entity.quad, nullptr))
                    c.add_faces(p->faces);
                continue;
            }
            partners = qft_neighbour_quads(t, *entity.quad, nullptr);
        }
        for (const QftQuad* p : partners) c.add_faces(qft_face_loop(t, *entity.quad, *p, grow));
    }
    return grown(selection, c);
}

ElementSelection qft_shrink_loop(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    const QftIdSet edges = id_set(selection.edges);
    QftIdSet removed;
    for (const std::uint32_t edge : plain_edge_entries(t, selection)) {
        if (t.edge_faces(edge).size() != 2) continue;
        // The growing walk yields the edge and its nearest loop neighbours. If one of these is
        // unselected, the edge is an end of the selected run and goes; in a selected run 4, 5, 6
        // of a longer loop, 4 and 6 go and 5 stays.
        for (const std::uint32_t e : qft_edge_loop(t, edge, true)) {
            if (edges.count(e) == 0) removed.insert(edge);
        }
    }
    return qft_subtract_selection(selection, removed, {});
}

// Edges follow their edge ring. For quads, the selected neighbours show the direction of the strip
// they lie in, and the verb takes the strip that crosses it; with grow set, quads add nothing.
ElementSelection qft_select_ring(const Mesh& mesh, const ElementSelection& selection, bool grow) {
    QftTopology t(mesh);
    const QftIdSet faces = id_set(selection.faces);
    Collected c(mesh);
    for (const QftEntity& entity : qft_entities(t, selection)) {
        if (entity.kind == kQftEntityEdge) {
            collect_edge_walk(t, entity.edge, grow, qft_edge_ring, c);
            continue;
        }
        if (entity.kind != kQftEntityQuad || grow) continue;
        const QftQuad& quad = *entity.quad;
        const std::vector<const QftQuad*> partners = qft_neighbour_quads(t, quad, &faces);
        // More than two selected neighbours do not name a single direction, and with none there is
        // no partners[0] to read below.
        if (partners.empty() || partners.size() > 2) continue;
        const std::uint32_t reference = qft_shared_side(quad, *partners[0]);
        // Two neighbours agree on a direction only when they sit on opposite sides. If the first
        // shares sides[0], the second must share sides[2]; one on sides[1] would form a corner,
        // and the quad is passed over.
        if (partners.size() == 2 &&
            qft_shared_side(quad, *partners[1]) != qft_opposite_side(quad, reference)) {
            continue;
        }
        // The side after the shared one leads across the strip: with sides[0] shared, the walk
        // starts through sides[1] and runs at right angles to the selected neighbours.
        const std::uint32_t cross = qft_next_side(quad, reference);
        if (cross == kNoId) continue;
        const QftQuad* across = t.quad_across(quad, cross);
        if (across == nullptr) continue;
        c.add_faces(qft_face_loop(t, quad, *across, false));
    }
    return grown(selection, c);
}

// An entry survives when the ring edge beyond it is selected on both sides. In a selected ring run
// 4, 5, 6 that goes on unselected, 4 and 6 go and 5 stays.
ElementSelection qft_shrink_ring(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    const QftIdSet edges = id_set(selection.edges);
    QftIdSet removed;
    for (const std::uint32_t edge : plain_edge_entries(t, selection)) {
        const QftIds faces = t.edge_faces(edge);
        // Edges without exactly two faces are left in the selection untested.
        if (faces.size() != 2) continue;
        for (const std::uint32_t f : faces) {
            const QftQuad* q = t.quad_of_face(f);
            const std::uint32_t opposite = q == nullptr ? kNoId : qft_opposite_side(*q, edge);
            // A face in no quad ends the ring, so the entry beside it counts as an end and is
            // removed.
            if (opposite == kNoId || edges.count(opposite) == 0) {
                removed.insert(edge);
                break;
            }
        }
    }
    return qft_subtract_selection(selection, removed, {});
}

ElementSelection qft_deselect_triangulation(const Mesh& mesh, const ElementSelection& selection) {
    QftTopology t(mesh);
    QftIdSet diagonals;
    // Reads the raw edge list; dead or out-of-range ids are no diagonals and therefore stay in the
    // result.
    for (const std::uint32_t e : selection.edges) {
        if (t.is_triangulation_diagonal(e)) diagonals.insert(e);
    }
    return qft_subtract_selection(selection, diagonals, {});
}

}  // namespace zelkor
