// Undo-state schemes and their shared operations: the MeshBackup guard,
// copy-and-keep replays, appended-range replays, saved normals, positions,
// records and whole link arrays. Costs are linear in what was saved; the
// whole-array restores write every block once.
#include "core/commands/undo_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace zelkor {

// These are array lengths, so dead elements count too. Comparing them tells whether slots were
// added, not whether elements were killed or revived.
MeshElementCounts MeshElementCounts::of(const Mesh& mesh) {
    return {mesh.vertices().size(), mesh.half_edges().size(), mesh.edges().size(),
            mesh.faces().size(), mesh.curves().size()};
}


// ---------------------------------------------------------------- MeshBackup

MeshBackup::MeshBackup(Mesh& t, MeshElementCounts* c, bool u)
    : target(&t), backup(t), counts(c), undoing(u) {}

// Runs after the caller has overwritten the mesh, and compares the saved copy with it. A redo
// notes the restored lengths before anything is re-appended, so the counts describe the command's
// own result. An undo re-appends only when the copy outgrew those counts: if the command left 12
// faces and the copy has 12, the shorter array stands, but with 15 in the copy, elements were
// added later and their slots must exist again.
MeshBackup::~MeshBackup() {
    if (undoing) {
        const MeshElementCounts b = MeshElementCounts::of(backup);
        const bool beyond = b.vertices > counts->vertices || b.half_edges > counts->half_edges ||
                            b.edges > counts->edges || b.faces > counts->faces ||
                            b.curves > counts->curves;
        // The mesh is as the command left it: the shorter restored arrays stand.
        if (!counts->taken() || !beyond) return;
    } else {
        *counts = MeshElementCounts::of(*target);
    }
    try {
        target->append_missing_elements(backup);
    } catch (...) {
        // A destructor must not throw; the slots stay missing when memory ran out.
    }
}

void CopyAndKeepState::redo(Mesh& live) {
    if (!executed) return;
    // The guard has to be built before the assignment, because it copies the mesh that is about to
    // be overwritten; its destructor then runs on return, with the after state in place.
    MeshBackup guard(live, &after_counts, false);
    live = after;
}

void CopyAndKeepState::undo(Mesh& live) {
    if (!executed) return;
    MeshBackup guard(live, &after_counts, true);
    live = before;
}

// ---------------------------------------------------------------- whole arrays

namespace {

// Copies the saved records over the front of the array: each block is first
// preserved for running snapshots and then stamped; no journal is fed, since
// these writes replay a record rather than make an edit.
template <class T>
void restore_array(StampedArray<T>& array, const std::vector<T>& saved) {
    // Growing comes first so the block count below covers every record written. A longer array
    // keeps its tail: with 10 records and 6 saved, records 0 to 5 are replaced and 6 to 9 stay.
    if (array.size() < saved.size()) array.resize(saved.size());
    const std::uint32_t stamp = current_block_stamp();
    const std::uint64_t blocks = block_count_for(array.size());
    for (std::uint64_t k = 0; k < blocks; ++k) {
        // Preserving must precede the memcpy, or a running snapshot would read the replayed
        // records in place of the ones it was taken over.
        if (array.has_snapshots()) array.preserve_block(k);
        array.raw_stamps()[k] = stamp;
    }
    array.set_array_stamp(stamp);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!saved.empty()) {
        std::memcpy(static_cast<void*>(array.raw_data()), saved.data(), saved.size() * sizeof(T));
    }
}

}  // namespace

void restore_half_edge_array(Mesh& mesh, const std::vector<HalfEdge>& saved) {
    restore_array(mesh.half_edges(), saved);
}

void restore_edge_array(Mesh& mesh, const std::vector<Edge>& saved) {
    restore_array(mesh.edges(), saved);
}

void restore_vertex_array(Mesh& mesh, const std::vector<Vertex>& saved) {
    restore_array(mesh.vertices(), saved);
}

void LinkedAppendLog::replay(Mesh& mesh) const {
    if (!executed) return;
    // The appended elements are revived first, then the saved arrays overwrite half-edges and
    // edges whole, so their links and alive flags end exactly as the first run left them.
    log.replay(mesh);
    mesh.touch(kDirtyHalfEdges);
    restore_half_edge_array(mesh, half_edges_after);
    mesh.touch(kDirtyEdges);
    restore_edge_array(mesh, edges_after);
}

void LinkedAppendLog::undo(Mesh& mesh) const {
    if (!executed) return;
    take_back(mesh);
}

// Has no executed check, since first_run also calls it for a run that failed and never set the
// flag.
void LinkedAppendLog::take_back(Mesh& mesh) const {
    // The restores below write only as far as the saved length, so the kill is what makes the
    // appended tail dead. With 100 half-edges before and 124 now, 0 to 99 are rewritten and 100 to
    // 123 are left as killed.
    log.kill(mesh);
    mesh.touch(kDirtyHalfEdges);
    restore_half_edge_array(mesh, half_edges_before);
    mesh.touch(kDirtyEdges);
    restore_edge_array(mesh, edges_before);
}

// ---------------------------------------------------------------- face normals

void record_face_normals(std::vector<FaceNormalChange>& list, const Mesh& mesh,
                         const std::vector<std::uint32_t>& faces) {
    list.clear();
    for (std::uint32_t f : faces) {
        // The new normal is a placeholder until keep_changed_face_normals fills it in after the
        // edit; applying new normals before that would write the placeholder.
        if (f < mesh.faces().size()) list.push_back({f, mesh.faces()[f].normal, Vec3{}});
    }
}

void record_face_normal(std::vector<FaceNormalChange>& list, const Mesh& mesh, std::uint32_t face) {
    record_face_normals(list, mesh, {face});
}

void capture_face_normals(std::vector<FaceNormalChange>& list, const Mesh& mesh,
                          std::uint64_t limit) {
    list.clear();
    const std::uint64_t n = std::min<std::uint64_t>(limit, mesh.faces().size());
    list.reserve(n);
    for (std::uint64_t f = 0; f < n; ++f) {
        list.push_back({static_cast<std::uint32_t>(f), mesh.faces()[f].normal, Vec3{}});
    }
}

void keep_changed_face_normals(std::vector<FaceNormalChange>& list, const Mesh& mesh) {
    // Compacts the list in place. The write position never passes the read position, so no unread
    // entry is lost: if only entries 1 and 3 of five changed, they move to 0 and 1 and the list
    // shrinks to 2.
    std::size_t kept = 0;
    for (const FaceNormalChange& entry : list) {
        if (entry.face >= mesh.faces().size()) continue;
        const Vec3 now = mesh.faces()[entry.face].normal;
        const Vec3 old = entry.old_normal;
        const bool same = now.x == old.x && now.y == old.y && now.z == old.z;
        if (same) continue;
        list[kept++] = {entry.face, old, now};
    }
    list.resize(kept);
}

namespace {

void apply_face_normals(const std::vector<FaceNormalChange>& list, Mesh& mesh, bool use_new) {
    // Returning before the touch keeps an empty list from marking the faces dirty.
    if (list.empty()) return;
    mesh.touch(kDirtyFaces);
    for (const FaceNormalChange& entry : list) {
        if (entry.face >= mesh.faces().size()) continue;
        mesh.faces().write(entry.face).normal = use_new ? entry.new_normal : entry.old_normal;
    }
}

}  // namespace

void apply_new_face_normals(const std::vector<FaceNormalChange>& list, Mesh& mesh) {
    apply_face_normals(list, mesh, true);
}

void apply_old_face_normals(const std::vector<FaceNormalChange>& list, Mesh& mesh) {
    apply_face_normals(list, mesh, false);
}

void restore_face_normals(Mesh& mesh, const std::vector<Vec3>& normals) {
    mesh.touch(kDirtyFaces);
    const std::uint64_t n = std::min<std::uint64_t>(mesh.faces().size(), normals.size());
    for (std::uint64_t i = 0; i < n; ++i) mesh.faces().write(i).normal = normals[i];
}

void restore_vertex_positions(Mesh& mesh, const std::vector<std::uint32_t>& ids,
                              const std::vector<Vec3>& positions,
                              const std::vector<FaceNormalChange>& normals) {
    mesh.touch(kDirtyVertices);
    const std::size_t n = std::min(ids.size(), positions.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (ids[i] < mesh.vertices().size())
            mesh.vertices().write(ids[i]).set_position(positions[i]);
    }
    // Waits until all positions are written, since one face can use several of the moved vertices.
    for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
        if (mesh.faces()[f].alive) mesh.update_face_normal(static_cast<std::uint32_t>(f));
    }
    // Must come last, or the recomputation above would overwrite the saved normals with values
    // that may differ by rounding.
    apply_old_face_normals(normals, mesh);
}

void restore_half_edge_and_face_records(Mesh& mesh, const std::vector<std::uint32_t>& half_edges,
                                        const std::vector<HalfEdge>& half_edge_records,
                                        const std::vector<std::uint32_t>& faces,
                                        const std::vector<Face>& face_records) {
    // Ids and records are matched by position, so a list whose lengths differ is skipped whole;
    // the face lists are checked on their own and may still be restored.
    if (half_edges.size() == half_edge_records.size()) {
        mesh.touch(kDirtyHalfEdges);
        for (std::size_t i = 0; i < half_edges.size(); ++i) {
            if (half_edges[i] < mesh.half_edges().size())
                mesh.half_edges().write(half_edges[i]) = half_edge_records[i];
        }
    }
    if (faces.size() == face_records.size()) {
        mesh.touch(kDirtyFaces);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (faces[i] < mesh.faces().size()) mesh.faces().write(faces[i]) = face_records[i];
        }
    }
}

void revive_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges) {
    mesh.touch(kDirtyEdges);
    mesh.touch(kDirtyHalfEdges);
    // Taken once, because the loop only sets alive flags and never grows the array.
    const std::uint64_t hc = mesh.half_edges().size();
    for (std::uint32_t e : edges) {
        if (e >= mesh.edges().size()) continue;
        mesh.edges().write(e).alive = 1;
        // Relies on a dead edge still holding its half-edge index, and likewise on the half-edge
        // holding its twin. An index outside the array ends the chain there, with what came before
        // it already revived.
        const std::uint32_t h = mesh.edges()[e].half_edge;
        if (h >= hc) continue;
        mesh.half_edges().write(h).alive = 1;
        const std::uint32_t twin = mesh.half_edges()[h].twin;
        if (twin < hc) mesh.half_edges().write(twin).alive = 1;
    }
}

std::vector<std::uint32_t> unique_face_vertex_ids(const Mesh& mesh,
                                                  const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        ids.insert(ids.end(), ring.begin(), ring.end());
    }
    // Sorting has to come first because std::unique drops only adjacent repeats: rings 4, 7, 9 and
    // 7, 9, 2 give 2, 4, 7, 9.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

namespace {

template <class T>
void swap_if_both_empty(StampedArray<T>& a, StampedArray<T>& b) {
    // One record on either side is enough to leave both arrays alone, so the swap moves capacity
    // and never an element.
    if (!a.empty() || !b.empty()) return;
    a.prepare_append(0);
    b.prepare_append(0);
    if (&a != &b) a.raw_records().swap(b.raw_records());
}

}  // namespace

void swap_empty_arrays(Mesh& a, Mesh& b) {
    swap_if_both_empty(a.vertices(), b.vertices());
    swap_if_both_empty(a.half_edges(), b.half_edges());
    swap_if_both_empty(a.edges(), b.edges());
    swap_if_both_empty(a.faces(), b.faces());
}

void restore_node_vertices(const std::vector<SavedNodeVertices>& saved) {
    for (const SavedNodeVertices& entry : saved) {
        if (!entry.node) continue;
        Mesh& mesh = entry.node->mesh;
        mesh.touch(kDirtyVertices);
        mesh.vertices().assign(entry.vertices);
        // The normals come from the saved list and are not recomputed from the vertices just
        // assigned.
        restore_face_normals(mesh, entry.normals);
    }
}

Vec3 ArcFrame::point_at(float angle) const {
    // The angle is in radians. A flat arc ignores u and v and keeps the centre's z: centre (1, 1,
    // 0) with radius 2 at angle 0 gives (3, 1, 0). Off the plane, u and v must be perpendicular
    // unit vectors for the points to lie at the radius.
    const float c = std::cos(angle), s = std::sin(angle);
    if (three_d) return centre + u * (radius * c) + v * (radius * s);
    return {centre.x + radius * c, centre.y + radius * s, centre.z};
}

std::vector<Mesh*> meshes_of_nodes(Document& document, const std::vector<SceneNode*>& nodes,
                                   Mesh* own_mesh) {
    std::vector<Mesh*> meshes;
    std::unordered_set<const Mesh*> seen;
    auto note = [&](Mesh* mesh) {
        // The set only answers whether a mesh was seen; the vector keeps the order. Nodes that
        // resolve to the same mesh, or listed nodes whose subtrees overlap, therefore add it once.
        if (mesh && seen.insert(mesh).second) meshes.push_back(mesh);
    };
    note(own_mesh);
    for (SceneNode* start : nodes) {
        if (!start || start == document.root()) continue;
        std::vector<SceneNode*> stack{start};
        while (!stack.empty()) {
            SceneNode* node = stack.back();
            stack.pop_back();
            // Skipping here also skips the node's children, since they are pushed further down.
            if (node->kind != SceneNode::Group && node->kind != SceneNode::ComponentInstance)
                continue;
            note(&document.mutable_node_mesh(node));
            // Pushed in reverse so that the first child is popped first, which gives parent before
            // children and siblings in tree order.
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                stack.push_back(it->get());
        }
    }
    return meshes;
}

}  // namespace zelkor
