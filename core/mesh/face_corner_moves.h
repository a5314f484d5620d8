// Moving the corners of a face list: every distinct vertex of the listed faces' rings once,
// then the stored normals of every face using a moved vertex. Shared by the edits that move
// faces as a whole (translation, flattening onto a plane).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// Calls move(position, out) for every alive corner of the listed faces (bad and dead ids
// skipped, each vertex once, ascending); a corner is moved to out when move returns true.
// When any moved, the mesh is touched with `dirty` and the normals of the alive faces using
// the corners are refreshed. Returns the number of corners moved.
template <class Move>
std::uint64_t move_face_corners(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                std::uint8_t dirty, Move&& move) {
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size()) continue;
        mesh.face_vertices_into(f, ring);
        ids.insert(ids.end(), ring.begin(), ring.end());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty()) return 0;
    const std::vector<std::uint32_t> around = mesh.faces_using_vertices(ids);
    std::uint64_t moved = 0;
    for (std::uint32_t v : ids) {
        if (v >= mesh.vertices().size() || !mesh.vertices()[v].alive) continue;
        Vec3 to;
        if (!move(mesh.vertices()[v].position(), to)) continue;
        mesh.vertices().write(v).set_position(to);
        ++moved;
    }
    if (moved == 0) return 0;
    mesh.touch(dirty);
    for (std::uint32_t f : around) {
        if (f < mesh.faces().size() && mesh.faces()[f].alive) mesh.update_face_normal(f);
    }
    return moved;
}

}  // namespace zelkor
