// Opening placement on a face: the centre at a sill height, the frame around a point, the fit
// test of the rectangle against every side of the face, and the four corners. Linear in the
// face's ring length.
#include "core/edit/opening.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

bool Mesh::face_ring_in_frame(std::uint32_t face, const OpeningFrame& frame,
                              std::vector<std::uint32_t>& out_ids, std::vector<float>& out_u,
                              std::vector<float>& out_v) {
    out_ids.clear();
    out_u.clear();
    out_v.clear();
    if (face >= faces_.size() || !faces_[face].alive) return false;
    std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return false;
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size()) return false;
    }
    for (std::uint32_t v : ring) {
        const Vec3 d = vertices_[v].position() - frame.centre;
        out_u.push_back(dot(d, frame.U));
        out_v.push_back(dot(d, frame.V));
    }
    out_ids = std::move(ring);
    return true;
}

bool Mesh::rectangle_fits_face(std::uint32_t face, const OpeningFrame& frame) {
    std::vector<std::uint32_t> ids;
    std::vector<float> us, vs;
    if (!face_ring_in_frame(face, frame, ids, us, vs)) return false;
    const float twice_area = shoelace_sum(us, vs);
    if (!(std::fabs(twice_area) >= 1e-9f)) return false;
    const float s = twice_area > 0.0f ? 1.0f : -1.0f;
    const float w = frame.half_width;
    const float h = frame.half_height;
    const float corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    const std::size_t n = us.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const float du = us[j] - us[i];
        const float dv = vs[j] - vs[i];
        const float g = std::sqrt(du * du + dv * dv);
        if (!(g >= 1e-6f)) continue;
        for (const auto& corner : corners) {
            const float side = s * (du * (corner[1] - vs[i]) - dv * (corner[0] - us[i])) / g;
            if (side < -0.001f) return false;
        }
    }
    return true;
}

bool Mesh::opening_frame_on_face(std::uint32_t face, Vec3 point, float width, float height,
                                 OpeningFrame& out_frame) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    if (!(width > 1e-4f) || !(height > 1e-4f)) return false;
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (ring[i] >= vertices_.size()) return false;
    }
    OpeningFrame frame;
    frame.normal = faces_[face].normal;
    const Vec3 n = frame.normal;
    const Vec3 p0 = vertices_[ring[0]].position();
    const Vec3 up_in_plane = Vec3{0.0f, 0.0f, 1.0f} - n * n.z;
    if (length_squared(up_in_plane) > 1e-6f) {
        // A wall or a slope: V is the world up in the plane and U runs to its right, so
        // that U x V is the face normal.
        frame.V = normalize(up_in_plane);
        frame.U = normalize(cross(frame.V, n));
    } else {
        // A floor or ceiling has no up: U follows the face's first side.
        const auto in_plane = [&](std::size_t i) {
            const Vec3 d = vertices_[ring[i]].position() - p0;
            return d - n * dot(d, n);
        };
        Vec3 u = in_plane(1);
        if (length_squared(u) < 1e-10f) u = in_plane(2);
        if (length_squared(u) < 1e-10f) return false;
        frame.U = normalize(u);
        frame.V = normalize(cross(n, frame.U));
    }
    if (length_squared(frame.U) < 1e-10f) return false;
    frame.centre = point - frame.normal * dot(point - p0, frame.normal);
    frame.half_width = width * 0.5f;
    frame.half_height = height * 0.5f;
    out_frame = frame;
    return rectangle_fits_face(face, frame);
}

bool Mesh::opening_center_on_face(std::uint32_t face, float height, float sill, Vec3& out_point) {
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.empty() || ring[0] >= vertices_.size()) return false;
    update_face_normal(face);
    const Vec3 n = faces_[face].normal;
    const Vec3 c = face_center(face);
    const Vec3 q = c - Vec3{0.0f, 0.0f, 1.0f} * (c.z - (sill + 0.5f * height));
    const Vec3 p0 = vertices_[ring[0]].position();
    out_point = q - n * dot(q - p0, n);
    return true;
}

bool Mesh::fit_opening_on_face(std::uint32_t face, float width, float height, float sill,
                               std::vector<Vec3>& out_corners) {
    out_corners.clear();
    if (face >= faces_.size() || !faces_[face].alive) return false;
    Vec3 centre;
    if (!opening_center_on_face(face, height, sill, centre)) return false;
    OpeningFrame frame;
    if (!opening_frame_on_face(face, centre, width, height, frame)) return false;
    const std::array<Vec3, 4> c = opening_corners(frame);
    out_corners.assign(c.begin(), c.end());
    return true;
}

std::array<Vec3, 4> opening_corners(const OpeningFrame& frame) {
    const Vec3 c = frame.centre;
    const Vec3 u = frame.U * frame.half_width;
    const Vec3 v = frame.V * frame.half_height;
    return {c - u - v, c + u - v, c + u + v, c - u + v};
}

}  // namespace zelkor
