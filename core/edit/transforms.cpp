// Vertex-set transforms: rotate, scale and scale-in-frame of a face selection, rotation of a
// vertex list, and the uniform scale of a whole mesh with its annotations. Each distinct
// vertex moves once; linear in the selection plus one scan of the faces for the normals.
#include <cmath>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The distinct vertex ids of the rings of the listed faces that are in range and alive, in
// order of first appearance.
std::vector<std::uint32_t> distinct_face_vertices(const Mesh& mesh,
                                                  const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> out;
    std::vector<char> seen(mesh.vertices().size(), 0);
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v < seen.size() && !seen[v]) {
                seen[v] = 1;
                out.push_back(v);
            }
        }
    }
    return out;
}

// Rodrigues' rotation of p about the unit axis k through pivot, with c = cos and s = sin.
Vec3 rotate_point(Vec3 p, Vec3 pivot, Vec3 k, float c, float s) {
    const Vec3 d = p - pivot;
    return pivot + d * c + cross(k, d) * s + k * (dot(k, d) * (1.0f - c));
}

}  // namespace

// Shared body of the face-selection transforms: moves every alive vertex of the selection
// whose new position lies more than 1e-6 away, then refreshes the faces around them.
template <class Move>
static std::uint32_t move_face_vertices(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                        bool refuse, Move move) {
    const std::vector<std::uint32_t> ids = distinct_face_vertices(mesh, faces);
    if (ids.empty()) return 0;
    const std::vector<std::uint32_t> around = mesh.faces_using_vertices(ids);
    if (refuse) return 0;
    std::uint32_t moved = 0;
    for (std::uint32_t v : ids) {
        if (v >= mesh.vertices().size() || !mesh.vertices()[v].alive) continue;
        const Vec3 p = mesh.vertices()[v].position();
        const Vec3 q = move(p);
        if (!(distance(p, q) > 1e-6f)) continue;
        mesh.vertices().write(v).set_position(q);
        ++moved;
    }
    if (moved == 0) return 0;
    mesh.touch(kDirtyVertices | kDirtyFaces);
    for (std::uint32_t f : around) {
        if (mesh.faces()[f].alive) mesh.update_face_normal(f);
    }
    return moved;
}

std::uint32_t Mesh::rotate_faces(const std::vector<std::uint32_t>& faces, Vec3 pivot, Vec3 axis,
                                 float angle) {
    const bool no_axis = length_squared(axis) < 1e-12f;
    const Vec3 k = normalize(axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return move_face_vertices(*this, faces, no_axis,
                              [&](Vec3 p) { return rotate_point(p, pivot, k, c, s); });
}

std::uint32_t Mesh::scale_faces(const std::vector<std::uint32_t>& faces, Vec3 pivot, Vec3 factors) {
    return move_face_vertices(*this, faces, false, [&](Vec3 p) {
        const Vec3 d = p - pivot;
        return pivot + Vec3{d.x * factors.x, d.y * factors.y, d.z * factors.z};
    });
}

std::uint32_t Mesh::scale_faces_in_frame(const std::vector<std::uint32_t>& faces,
                                         const OrientedBox& frame, Vec3 factors) {
    if (!(length_squared(frame.axis0) > 0.5f) || !(length_squared(frame.axis1) > 0.5f) ||
        !(length_squared(frame.axis2) > 0.5f)) {
        return 0;
    }
    return move_face_vertices(*this, faces, false, [&](Vec3 p) {
        const Vec3 d = p - frame.centre;
        return frame.centre + frame.axis0 * (dot(d, frame.axis0) * factors.x) +
               frame.axis1 * (dot(d, frame.axis1) * factors.y) +
               frame.axis2 * (dot(d, frame.axis2) * factors.z);
    });
}

void Mesh::rotate_vertices(const std::vector<std::uint32_t>& vertices, Vec3 pivot, Vec3 axis,
                           float angle) {
    const std::vector<std::uint32_t> around = faces_using_vertices(vertices);
    touch(kDirtyVertices | kDirtyFaces);
    if (!(length_squared(axis) < 1e-12f)) {
        const Vec3 k = normalize(axis);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        for (std::uint32_t v : vertices) {
            if (v >= vertices_.size() || !vertices_[v].alive) continue;
            const Vec3 p = vertices_[v].position();
            vertices_.write(v).set_position(rotate_point(p, pivot, k, c, s));
        }
    }
    for (std::uint32_t f : around) {
        if (faces_[f].alive) update_face_normal(f);
    }
}

void Mesh::scale_uniform_about(Vec3 point, float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    auto scale = [&](Vec3 p) { return point + (p - point) * factor; };
    for (Vertex& v : vertices_.write_all()) {
        if (v.alive) v.set_position(scale(v.position()));
    }
    for (Guide& g : guides_) {
        g.a = scale(g.a);
        g.b = scale(g.b);
    }
    for (Curve& c : curves_) {
        for (Vec3& p : c.points) p = scale(p);
    }
    for (TextNote& n : notes_) {
        n.anchor = scale(n.anchor);
        n.position = scale(n.position);
    }
    for (Dimension& d : dimensions_.items) {
        d.a = scale(d.a);
        d.b = scale(d.b);
        // The centre is a position only for the kinds that measure from it; an anchor's
        // point only for a fastened anchor.
        if (d.kind == kDimAngle || d.kind == kDimRadius) d.centre = scale(d.centre);
        for (DimensionAnchor* anchor : {&d.anchor_a, &d.anchor_b}) {
            if (anchor->kind != kAnchorFree) anchor->point = scale(anchor->point);
        }
        d.offset *= factor;
        d.remeasure();
    }
    touch(kDirtyVertices);
}

}  // namespace zelkor
