// Building a face clipboard from a mesh and a list of face ids.
#include "core/commands/face_clipboard.h"

#include <algorithm>

namespace zelkor {

// Walks the listed faces in order and renumbers their vertices into a compact point list, using a
// table that holds -1 for a vertex not yet copied. A repeated face id is copied again but shares
// its points. The centroid is the plain average of the gathered points, so a vertex shared by
// several faces weighs once.
FaceClipboard build_face_clipboard(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    FaceClipboard clip;
    const std::uint64_t vertex_count = mesh.vertices().size();
    std::vector<std::int64_t> remap(vertex_count, -1);
    clip.faces.reserve(faces.size());
    clip.points.reserve(std::min<std::uint64_t>(4 * faces.size(), vertex_count));
    std::vector<std::uint32_t> ring;
    for (std::uint32_t id : faces) {
        if (id >= mesh.faces().size() || !mesh.faces()[id].alive) continue;
        mesh.face_vertices_into(id, ring);
        if (ring.size() < 3) continue;
        ClipboardFace face;
        bool dropped = false;
        for (std::uint32_t v : ring) {
            if (v >= vertex_count) {
                dropped = true;  // points already added for this face stay
                break;
            }
            // Rings 7, 3, 9 and then 9, 3, 5 become indices 0, 1, 2 and 2, 1, 3 over four points.
            if (remap[v] < 0) {
                remap[v] = static_cast<std::int64_t>(clip.points.size());
                clip.points.push_back(mesh.vertices()[v].position());
            }
            face.indices.push_back(static_cast<std::uint32_t>(remap[v]));
        }
        if (dropped) continue;
        const Face& source = mesh.faces()[id];
        face.material = source.material;
        face.layer = source.layer;
        face.visible = source.visible;
        clip.faces.push_back(std::move(face));
    }
    if (!clip.points.empty()) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        for (const Vec3& p : clip.points) {
            x += p.x;
            y += p.y;
            z += p.z;
        }
        const float n = static_cast<float>(clip.points.size());
        clip.centroid = {x / n, y / n, z / n};
    }
    // A face dropped partway can leave points behind with no face using them, so points and
    // centroid are reset.
    if (clip.faces.empty()) {
        clip.points.clear();
        clip.centroid = Vec3{};
    }
    return clip;
}

}  // namespace zelkor
