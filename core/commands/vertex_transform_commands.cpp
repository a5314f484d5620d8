// The vertex move, rotate, scale and mirror commands and the move's repair of bent faces.
#include "core/commands/vertex_transform_commands.h"

#include <algorithm>
#include <unordered_set>

namespace zelkor {

// Turns vertex edits into undoable commands: the base class decides whether a redo runs the edit
// or replays it, and the subclasses supply the edit through first_run. The first redo records the
// edit in the journal, and undo and later redos work from that record. The applied flag turns a
// second redo, or an undo with nothing applied, into a no-op. The move depends on order: it notes
// the surrounding faces and old positions, translates, then cuts the faces that became bent. Scale
// and mirror share a helper that writes positions, and face normals are refreshed after the last
// write.
VertexTransformCommand::VertexTransformCommand(Mesh* m, std::vector<std::uint32_t> v)
    : mesh(m), vertices(std::move(v)) {}

void VertexTransformCommand::redo() {
    if (!mesh || applied) return;
    if (journal.recorded()) {
        journal.redo(*mesh);
    } else {
        journal_first_run(journal, *mesh, [&] {
            first_run();
            return true;
        });
    }
    applied = true;
}

void VertexTransformCommand::undo() {
    if (!mesh || !applied) return;
    journal.undo(*mesh);
    applied = false;
}

// ---------------------------------------------------------------- move

MoveVerticesCommand::MoveVerticesCommand(Mesh* m, std::vector<std::uint32_t> v, Vec3 d)
    : VertexTransformCommand(m, std::move(v)), delta(d) {
    // The splits append elements: undo keeps their slots, dead, so ids stay stable.
    journal.set_keep_ids(true);
}

void MoveVerticesCommand::first_run() {
    around = mesh->faces_using_vertices(vertices);
    bent_before.clear();
    for (std::uint32_t f : around) {
        if (!mesh->faces()[f].alive) continue;
        // Three corners always lie in a plane, so testing starts at four. The list takes its order
        // from around, and split_bent_faces looks it up by binary search, so that order has to be
        // ascending.
        if (mesh->face_vertices(f).size() >= 4 && !mesh->is_face_planar(f, 1e-4f))
            bent_before.push_back(f);
    }
    old_positions.clear();
    old_positions.reserve(vertices.size());
    // Stays parallel to vertices: an id past the array still takes a slot, filled with a zero
    // placeholder, so index i means the same vertex in both lists.
    for (std::uint32_t v : vertices) {
        old_positions.push_back(v < mesh->vertices().size() ? mesh->vertices()[v].position()
                                                            : Vec3{0, 0, 0});
    }
    mesh->translate_vertices(vertices, delta);
    split_bent_faces();
    first_run_done = true;
    // split_bent_faces walks this list, so it can be released only after the split.
    around.clear();
    around.shrink_to_fit();
}

void MoveVerticesCommand::split_bent_faces() {
    const std::unordered_set<std::uint32_t> moved(vertices.begin(), vertices.end());
    auto was_bent = [&](std::uint32_t f) {
        return std::binary_search(bent_before.begin(), bent_before.end(), f);
    };
    std::vector<std::uint32_t> ring;
    // Cuts append faces while this loop runs, but the list was taken before the move, so the new
    // pieces are not visited.
    for (std::uint32_t f : around) {
        if (f >= mesh->faces().size() || !mesh->faces()[f].alive) continue;
        mesh->face_vertices_into(f, ring);
        if (ring.size() <= 3) continue;
        if (ring.size() == 4) {
            const auto first = std::find_if(ring.begin(), ring.end(),
                                            [&](std::uint32_t v) { return moved.count(v) != 0; });
            if (first == ring.end()) continue;
            // A quad that was bent before the move is left alone, and one that is still flat, for
            // instance because its four corners moved together, needs no cut.
            if (was_bent(f) || mesh->is_face_planar(f, 1e-4f)) continue;
            mesh->split_quad_at_corner(f, *first);
            continue;
        }
        std::size_t count = 0;
        std::size_t c = 0;
        // Finds how many corners moved and where the first one sits. For ring {7, 3, 9, 4, 8} with
        // 9 moved, count is 1 and c is 2; if 4 moved as well, count is 2 and the face is left
        // uncut.
        for (std::size_t i = 0; i < ring.size(); ++i) {
            if (moved.count(ring[i])) {
                if (count == 0) c = i;
                ++count;
            }
        }
        if (count != 1 || was_bent(f) || mesh->is_face_planar(f, 1e-4f)) continue;
        fan_bent_face(f, ring, c);
    }
}

bool MoveVerticesCommand::fan_bent_face(std::uint32_t face, const std::vector<std::uint32_t>& r,
                                        std::size_t c) {
    const std::size_t n = r.size();
    if (n < 4 || c >= n) return false;
    Vec3 old = mesh->vertices()[r[c]].position();
    // The mesh already holds the moved position, so the corner's earlier one comes from the list
    // saved before the translation.
    for (std::size_t i = 0; i < vertices.size() && i < old_positions.size(); ++i) {
        if (vertices[i] == r[c]) {
            old = old_positions[i];
            break;
        }
    }
    std::vector<Vec3> p(n);
    // Rebuilds the outline from before the move. Replacing corner c is enough, because the caller
    // passes faces in which no other corner moved.
    for (std::size_t i = 0; i < n; ++i) p[i] = i == c ? old : mesh->vertices()[r[i]].position();
    const Vec3 normal = newell_sum(p.data(), n);
    if (length_squared(normal) < 1e-20f) return false;
    // Every fan triangle must turn the face's way in its shape before the move.
    for (std::size_t k = c + 1; k <= c + n - 2; ++k) {
        // With n = 5 and c = 1, k runs over 2, 3 and 4, which tests the triangles (1,2,3), (1,3,4)
        // and (1,4,0). In a concave outline one of them can turn the other way, and the fan would
        // then leave the face.
        const Vec3 a = p[k % n] - old;
        const Vec3 b = p[(k + 1) % n] - old;
        // Written as a negated comparison so that a NaN product is rejected along with flat and
        // reversed triangles.
        if (!(dot(cross(a, b), normal) > 1e-12f)) return false;
    }
    if (mesh->face_half_edges(face).size() != n) return false;
    bool made = false;
    std::uint32_t current = face;
    // Makes n - 3 cuts: for n = 5 and c = 1 they run from corner 1 to corner 3, then from corner 1
    // to corner 4. A failed cut ends the loop, and the cuts made before it stay.
    for (std::size_t i = 2; i <= n - 2; ++i) {
        const Mesh::SplitResult split = mesh->split_face_at_corners(current, r[c], r[(c + i) % n]);
        if (!split.ok) break;
        made = true;
        // The next cut goes to the piece named by the split result, which has to be the one that
        // still holds the later corners.
        current = split.id;
    }
    return made;
}

// ---------------------------------------------------------------- rotate

RotateVerticesCommand::RotateVerticesCommand(Mesh* m, std::vector<std::uint32_t> v, Vec3 p, Vec3 a,
                                             float angle_radians)
    : VertexTransformCommand(m, std::move(v)), pivot(p), axis(a), angle(angle_radians) {}

void RotateVerticesCommand::first_run() {
    mesh->rotate_vertices(vertices, pivot, axis, angle);
}

// ---------------------------------------------------------------- scale and mirror

namespace {

// Writes every listed vertex inside the array (its block stamped, dead ones left as they are)
// under one revision, then refreshes the normals of the alive faces around them.
template <class Map>
void map_vertices(Mesh& mesh, const std::vector<std::uint32_t>& ids,
                  const std::vector<std::uint32_t>& around, Map map) {
    mesh.touch(kDirtyVertices);
    // The map is applied per list entry, so ids are expected once: with a factor of 2, an id
    // listed twice would end up scaled by 4.
    for (std::uint32_t id : ids) {
        if (id >= mesh.vertices().size()) continue;
        Vertex& v = mesh.vertices().write(id);
        if (v.alive) v.set_position(map(v.position()));
    }
    for (std::uint32_t f : around) {
        if (mesh.faces()[f].alive) mesh.update_face_normal(f);
    }
}

}  // namespace

ScaleVerticesCommand::ScaleVerticesCommand(Mesh* m, std::vector<std::uint32_t> v, Vec3 p, Vec3 k)
    : VertexTransformCommand(m, std::move(v)), pivot(p), factors(k) {}

ScaleVerticesCommand::ScaleVerticesCommand(Mesh* m, std::vector<std::uint32_t> v, Vec3 p, float k)
    : ScaleVerticesCommand(m, std::move(v), p, Vec3{k, k, k}) {}

// Scales the offset from the pivot on each axis separately. With pivot.x = 1 and factors.x = 2, a
// vertex at x = 4 goes to 1 + 3 * 2 = 7; a factor of 0 flattens the vertices onto the pivot's
// coordinate.
void ScaleVerticesCommand::scale() {
    map_vertices(*mesh, vertices, mesh->faces_using_vertices(vertices), [&](Vec3 p) {
        return Vec3{pivot.x + (p.x - pivot.x) * factors.x, pivot.y + (p.y - pivot.y) * factors.y,
                    pivot.z + (p.z - pivot.z) * factors.z};
    });
}

// ---------------------------------------------------------------- mirror

MirrorVerticesCommand::MirrorVerticesCommand(Mesh* m, std::vector<std::uint32_t> v, Vec3 p, Vec3 n,
                                             bool reverse)
    : VertexTransformCommand(m, std::move(v)),
      point(p),
      normal(normalize(n)),
      reverse_faces(reverse) {
    // A normalised vector has a squared length near 1, so 0.5 separates it clearly from a zero
    // result, and the negated test also catches NaN.
    if (!(length_squared(normal) > 0.5f)) normal = {0, 0, 1};
}

// Each vertex moves by twice its signed distance to the plane, against the normal. With the point
// at the origin and normal (0, 0, 1), z = 3 becomes 3 - 2 * 3 = -3. This relies on the normal
// having unit length.
void MirrorVerticesCommand::mirror() {
    const std::vector<std::uint32_t> faces = mesh->faces_using_vertices(vertices);
    std::vector<std::uint32_t> enclosed;
    if (reverse_faces) {
        const std::unordered_set<std::uint32_t> set(vertices.begin(), vertices.end());
        std::vector<std::uint32_t> ring;
        // Picks the faces whose corners are all listed, since those are mirrored whole and have
        // their winding turned. A face with even one unlisted corner is merely reshaped and keeps
        // its direction.
        for (std::uint32_t f : faces) {
            if (!mesh->faces()[f].alive) continue;
            mesh->face_vertices_into(f, ring);
            if (std::all_of(ring.begin(), ring.end(),
                            [&](std::uint32_t v) { return set.count(v) != 0; }))
                enclosed.push_back(f);
        }
    }
    // The reversal sits between the writes and the normal refresh: the faces it turns are
    // refreshed with the rest.
    map_vertices(*mesh, vertices, {},
                 [&](Vec3 p) { return p - normal * (2.0f * dot(p - point, normal)); });
    faces_reversed = reverse_faces ? static_cast<std::int32_t>(mesh->reverse_faces(enclosed)) : 0;
    for (std::uint32_t f : faces) {
        if (mesh->faces()[f].alive) mesh->update_face_normal(f);
    }
}

}  // namespace zelkor
