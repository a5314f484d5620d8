// Face split, triangulation and reversing commands.
#include "core/commands/face_split_commands.h"

#include <algorithm>
#include <utility>

namespace zelkor {

namespace {

// The first run shared by the one-face replacements: on success the new faces are every
// face id from the count before.
template <class Operation>
bool replace_face_first_run(Mesh& mesh, AppendLog& log, std::vector<std::uint32_t>& new_faces,
                            Operation&& operation) {
    const std::uint64_t face_count = mesh.faces().size();
    if (!log.run(mesh, std::forward<Operation>(operation))) return false;
    new_faces.clear();
    for (std::uint64_t f = face_count; f < mesh.faces().size(); ++f) {
        new_faces.push_back(static_cast<std::uint32_t>(f));
    }
    return true;
}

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

// The edges of every ring of more than three sides, and both half-edges of each: the only
// records of the mesh as it is that Mesh::triangulate_all writes (the faces aside).
void ngon_ring_records(const Mesh& m, std::vector<std::uint32_t>& edge_ids,
                       std::vector<std::uint32_t>& half_edge_ids) {
    const auto& hs = m.half_edges();
    const auto& es = m.edges();
    std::vector<std::uint8_t> seen(es.size(), 0);
    // The half-edges are marked and read off in id order: the ascending list without repeats
    // that sorting the ids gave, for one pass over the marks instead of a sort of them all.
    std::vector<std::uint8_t> half_edge_seen(hs.size(), 0);
    std::vector<std::uint32_t> ring;
    edge_ids.clear();
    half_edge_ids.clear();
    std::uint64_t marked = 0;
    for (std::uint64_t f = 0; f < m.faces().size(); ++f) {
        if (m.face_side_count(static_cast<std::uint32_t>(f)) < 4) continue;
        m.face_half_edges_into(static_cast<std::uint32_t>(f), ring);
        for (std::uint32_t h : ring) {
            const std::uint32_t e = hs[h].edge;
            if (e >= es.size() || seen[e]) continue;
            seen[e] = 1;
            edge_ids.push_back(e);
            for (std::uint32_t x : {es[e].half_edge, h, hs[h].twin}) {
                if (x < hs.size() && half_edge_seen[x] == 0) {
                    half_edge_seen[x] = 1;
                    ++marked;
                }
            }
        }
    }
    half_edge_ids.reserve(marked);
    for (std::uint64_t h = 0; h < half_edge_seen.size() && half_edge_ids.size() < marked; ++h) {
        if (half_edge_seen[h] != 0) half_edge_ids.push_back(static_cast<std::uint32_t>(h));
    }
}

template <class T>
void save_records(const StampedArray<T>& array, const std::vector<std::uint32_t>& ids,
                  std::vector<T>& out) {
    out.clear();
    out.reserve(ids.size());
    for (std::uint32_t id : ids) out.push_back(array[id]);
}

template <class T>
void put_records(StampedArray<T>& array, const std::vector<std::uint32_t>& ids,
                 const std::vector<T>& saved) {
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
        put_records(m.half_edges(), half_edge_ids, half_edges_after);
        put_records(m.edges(), edge_ids, edges_after);
        return;
    }
    ngon_ring_records(m, edge_ids, half_edge_ids);
    save_records(m.edges(), edge_ids, edges_before);
    save_records(m.half_edges(), half_edge_ids, half_edges_before);
    m.take_marks(ranges);
    const std::uint64_t existing = m.faces().size();
    std::vector<std::uint8_t> alive_before(existing);
    for (std::uint64_t f = 0; f < existing; ++f) alive_before[f] = m.faces()[f].alive;
    count = m.triangulate_all();
    m.close_marks(ranges);
    replaced_faces.clear();
    for (std::uint64_t f = 0; f < existing; ++f) {
        if (alive_before[f] && !m.faces()[f].alive) replaced_faces.push_back(std::uint32_t(f));
    }
    executed = count != 0;
    if (executed) {
        save_records(m.edges(), edge_ids, edges_after);
        save_records(m.half_edges(), half_edge_ids, half_edges_after);
    }
}

void TriangulateAllCommand::undo() {
    if (mesh == nullptr || !executed) return;
    mesh->set_alive_since_marks(ranges, false);
    mesh->touch(kDirtyAll);
    put_records(mesh->half_edges(), half_edge_ids, half_edges_before);
    put_records(mesh->edges(), edge_ids, edges_before);
    for (std::uint32_t f : replaced_faces) mesh->restore_face(f);
}

void ReverseFacesCommand::redo() {
    if (mesh != nullptr) count = mesh->reverse_all_faces();
}

void ReverseFacesCommand::undo() {
    if (mesh != nullptr) mesh->reverse_all_faces();
}

void ReverseFaceSubsetCommand::redo() {
    if (mesh == nullptr) return;
    record_face_normals(normals, *mesh, faces);
    count = mesh->reverse_faces(faces);
    keep_changed_face_normals(normals, *mesh);
}

void ReverseFaceSubsetCommand::undo() {
    if (mesh == nullptr) return;
    mesh->reverse_faces(faces);
    apply_old_face_normals(normals, *mesh);
}

}  // namespace zelkor
