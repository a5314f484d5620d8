// Make Planar of the quad-face tools: every distinct vertex of the listed faces projected onto
// one least-squares plane in 32-bit floats, and the undoable command that records the
// positions around its first run and writes them back on undo and redo. Linear in the listed
// rings plus one pass over the mesh's faces for the normals.
#include <cmath>

#include "core/edit/make_planar.h"
#include "generators/roridara_tools.h"

namespace zelkor {

namespace {

// The distinct vertices of the alive listed faces in first-seen order.
std::vector<std::uint32_t> planar_vertices(const Mesh& mesh,
                                           const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> out;
    const std::uint64_t fc = mesh.faces().size();
    const std::uint64_t vc = mesh.vertices().size();
    std::vector<std::uint8_t> seen(vc, 0);
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t f : faces) {
        if (f >= fc || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (const std::uint32_t v : ring) {
            if (v >= vc || seen[v]) continue;  // an id past the array has no position to move
            seen[v] = 1;
            out.push_back(v);
        }
    }
    return out;
}

std::vector<Vec3> positions_of(const Mesh& mesh, const std::vector<std::uint32_t>& vertices) {
    std::vector<Vec3> out;
    out.reserve(vertices.size());
    for (const std::uint32_t v : vertices) out.push_back(mesh.vertices()[v].position());
    return out;
}

// Writes POSITIONS to the recorded vertices still in the array and refreshes every alive
// face's normal.
void write_positions(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                     const std::vector<Vec3>& positions) {
    mesh.touch(kDirtyVertices);
    auto& verts = mesh.vertices();
    for (std::size_t i = 0; i < vertices.size() && i < positions.size(); ++i) {
        if (vertices[i] < verts.size()) verts.write(vertices[i]).set_position(positions[i]);
    }
    const std::uint64_t fc = mesh.faces().size();
    for (std::uint64_t f = 0; f < fc; ++f) {
        if (mesh.faces()[f].alive) mesh.update_face_normal(static_cast<std::uint32_t>(f));
    }
}

}  // namespace

QftPlanarResult qft_make_planar(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                float tolerance) {
    QftPlanarResult result;
    const std::vector<std::uint32_t> vertices = planar_vertices(mesh, faces);
    result.considered = vertices.size();
    if (vertices.size() < 3) return result;
    const std::vector<Vec3> points = positions_of(mesh, vertices);
    const FittedPlane plane = fit_plane_least_squares(points.data(), points.size());
    if (!plane.ok) return result;
    result.plane_point = plane.point;
    result.plane_normal = plane.normal;
    mesh.touch(kDirtyVertices);

    const Vec3 o = plane.point;
    const Vec3 n = plane.normal;
    auto& verts = mesh.vertices();
    std::vector<std::uint8_t> moved(verts.size(), 0);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec3 p = points[i];
        const float d = (p.x - o.x) * n.x + (p.y - o.y) * n.y + (p.z - o.z) * n.z;
        const Vec3 q{p.x - d * n.x, p.y - d * n.y, p.z - d * n.z};
        const float dx = p.x - q.x;
        const float dy = p.y - q.y;
        const float dz = p.z - q.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(distance > tolerance)) continue;
        verts.write(vertices[i]).set_position(q);
        moved[vertices[i]] = 1;
        ++result.moved;
        if (distance > result.longest) result.longest = distance;
    }
    result.changed = result.moved != 0;
    if (!result.changed) return result;
    const std::uint64_t fc = mesh.faces().size();
    std::vector<std::uint32_t> ring;
    for (std::uint64_t i = 0; i < fc; ++i) {
        const auto f = static_cast<std::uint32_t>(i);
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (const std::uint32_t v : ring) {
            if (v < moved.size() && moved[v]) {
                mesh.update_face_normal(f);
                break;
            }
        }
    }
    return result;
}

QftMakePlanarCommand::QftMakePlanarCommand(Mesh* target, std::vector<std::uint32_t> face_ids,
                                           float tolerance_value)
    : mesh(target), faces(std::move(face_ids)), tolerance(tolerance_value) {}

void QftMakePlanarCommand::redo() {
    if (mesh == nullptr) return;
    if (applied) {
        write_positions(*mesh, vertices, new_positions);
        return;
    }
    vertices = planar_vertices(*mesh, faces);
    old_positions = positions_of(*mesh, vertices);
    result = qft_make_planar(*mesh, faces, tolerance);
    if (!result.changed) return;
    new_positions = positions_of(*mesh, vertices);
    applied = true;
}

void QftMakePlanarCommand::undo() {
    if (mesh == nullptr || !result.changed) return;
    write_positions(*mesh, vertices, old_positions);
}

}  // namespace zelkor
