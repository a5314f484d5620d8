// Wall slabs, wall choice and openings of the demo buildings. A wall is one face and one
// push, costing what the wall adds; a wall choice is one pass over the faces; the cuts are the
// mesh's opening cuts.
#include "generators/building_walls.h"

#include <cmath>
#include <vector>

namespace zelkor {
namespace {

// The four corners as one face, pushed by t along its normal. The face stands on new corners,
// so no other face shares a side with it and the push needs no neighbour search.
std::uint32_t wall_from_face(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, float thickness) {
    const std::uint32_t va = mesh.add_vertex(a);
    const std::uint32_t vb = mesh.add_vertex(b);
    const std::uint32_t vc = mesh.add_vertex(c);
    const std::uint32_t vd = mesh.add_vertex(d);
    const std::optional<std::uint32_t> face = mesh.add_quad(va, vb, vc, vd);
    if (!face) return kNoId;
    const std::optional<std::uint32_t> pushed = mesh.push_pull_fresh_face(*face, thickness);
    return pushed ? *pushed : *face;
}

// wall_face_size of the face whose ring this is.
WallFaceSize ring_wall_size(const Mesh& mesh, const std::vector<std::uint32_t>& ring) {
    if (ring.size() < 4) return {};
    const auto& vertices = mesh.vertices();
    for (std::size_t k = 0; k < 3; ++k) {
        if (ring[k] >= vertices.size()) return {};
    }
    const Vec3 c0 = vertices[ring[0]].position();
    const Vec3 c1 = vertices[ring[1]].position();
    const Vec3 c2 = vertices[ring[2]].position();
    const float a = distance(c0, c1);
    const float b = distance(c1, c2);
    // A zero-length side divides to NaN, which is never steep.
    if (std::fabs(c1.z - c0.z) / a > 0.7f) return {b, a};
    if (std::fabs(c2.z - c1.z) / b > 0.7f) return {a, b};
    return {std::fmax(a, b), std::fmin(a, b)};
}

// Alive four-cornered faces whose centre lies in the band and which hold the opening with
// its margins; calls visit(face, centre, size) in id order.
template <typename Visit>
void for_each_wall_candidate(const Mesh& mesh, float zmin, float zmax, float width, float height,
                             Visit visit) {
    const float need_width = width + 0.3f;
    const float need_height = height + 0.15f;
    const auto& faces = mesh.faces();
    std::vector<std::uint32_t> ring;
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        const auto id = static_cast<std::uint32_t>(f);
        mesh.face_vertices_into(id, ring);
        if (ring.size() != 4) continue;
        const Vec3 centre = mesh.face_center(id);
        if (!(centre.z >= zmin && centre.z <= zmax)) continue;
        const WallFaceSize size = ring_wall_size(mesh, ring);
        if (!(size.width >= need_width && size.height >= need_height)) continue;
        visit(id, centre, size);
    }
}

}  // namespace

std::uint32_t add_front_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                             float thickness) {
    const float y = y0 + thickness;
    return wall_from_face(mesh, {x0, y, z0}, {x0 + length, y, z0}, {x0 + length, y, z0 + height},
                          {x0, y, z0 + height}, thickness);
}

std::uint32_t add_back_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                            float thickness) {
    const float y = y0 - thickness;
    return wall_from_face(mesh, {x0, y, z0}, {x0, y, z0 + height}, {x0 + length, y, z0 + height},
                          {x0 + length, y, z0}, thickness);
}

std::uint32_t add_left_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                            float thickness) {
    const float x = x0 + thickness;
    return wall_from_face(mesh, {x, y0, z0}, {x, y0, z0 + height}, {x, y0 + length, z0 + height},
                          {x, y0 + length, z0}, thickness);
}

std::uint32_t add_right_wall(Mesh& mesh, float x0, float y0, float z0, float length, float height,
                             float thickness) {
    const float x = x0 - thickness;
    return wall_from_face(mesh, {x, y0, z0}, {x, y0 + length, z0}, {x, y0 + length, z0 + height},
                          {x, y0, z0 + height}, thickness);
}

void add_storey_walls(Mesh& mesh, float width, float depth, float z, float height,
                      float thickness) {
    add_front_wall(mesh, 0.0f, 0.0f, z, width, height, thickness);
    add_back_wall(mesh, 0.0f, depth, z, width, height, thickness);
    const float side = std::fmax(depth - 2.0f * thickness, 0.05f);
    add_left_wall(mesh, 0.0f, thickness, z, side, height, thickness);
    add_right_wall(mesh, width, thickness, z, side, height, thickness);
}

WallFaceSize wall_face_size(const Mesh& mesh, std::uint32_t face) {
    return ring_wall_size(mesh, mesh.face_vertices(face));
}

std::uint32_t find_door_wall(const Mesh& mesh, float zmin, float zmax, float width, float height) {
    const float mid = (zmin + zmax) / 2.0f;
    std::uint32_t best = kNoId;
    float best_score = 0.0f;
    for_each_wall_candidate(
        mesh, zmin, zmax, width, height, [&](std::uint32_t f, Vec3 centre, WallFaceSize) {
            const Vec3 n = mesh.faces()[f].normal;
            if (!(std::fabs(n.y) >= 0.85f)) return;
            const float score = std::fabs(centre.z - mid) + (n.y < 0.0f ? 0.0f : 2.0f) +
                                0.05f * std::fabs(centre.x);
            if (best == kNoId || score < best_score) {
                best = f;
                best_score = score;
            }
        });
    return best;
}

std::uint32_t find_window_wall(const Mesh& mesh, float zmin, float zmax, float width, float height,
                               std::uint32_t excluded) {
    const float mid = (zmin + zmax) / 2.0f;
    std::uint32_t best = kNoId;
    float best_score = -1.0f;
    for_each_wall_candidate(
        mesh, zmin, zmax, width, height, [&](std::uint32_t f, Vec3 centre, WallFaceSize size) {
            if (f == excluded) return;
            const Vec3 n = mesh.faces()[f].normal;
            if (!(std::fabs(n.x) >= 0.85f)) return;
            const float score = size.width * size.height - 0.5f * std::fabs(centre.z - mid);
            if (score > best_score) {
                best = f;
                best_score = score;
            }
        });
    return best;
}

bool cut_opening_with_back(Mesh& mesh, std::uint32_t face, float width, float height, float sill,
                           float depth) {
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return false;
    std::vector<Vec3> corners;
    if (!mesh.fit_opening_on_face(face, width, height, sill, corners) || corners.size() != 4) {
        return false;
    }
    // A depth short of the far face makes the cut a recess, closed by its back face in the
    // wall's material on the jambs' own corners.
    return mesh.cut_door_opening_through(face, width, height, sill, depth);
}

bool cut_door_recess(Mesh& mesh, std::uint32_t face, float width, float height) {
    return cut_opening_with_back(mesh, face, width, height, 0.15f, 0.2f) ||
           cut_opening_with_back(mesh, face, 0.85f * width, 0.9f * height, 0.15f, 0.2f);
}

bool cut_door_through(Mesh& mesh, std::uint32_t face, float width, float height, float thickness) {
    if (face == kNoId) return false;
    return mesh.cut_door_opening_through(face, width, height, 0.0f, thickness) ||
           mesh.cut_door_opening_through(face, 0.85f * width, 0.9f * height, 0.0f, thickness);
}

bool cut_window_recess(Mesh& mesh, std::uint32_t face, float width, float height, float sill) {
    return cut_opening_with_back(mesh, face, width, height, sill, 0.15f) ||
           cut_opening_with_back(mesh, face, 0.85f * width, 0.85f * height, sill, 0.15f);
}

bool cut_window_through(Mesh& mesh, std::uint32_t face, float width, float height, float sill,
                        float thickness) {
    if (face == kNoId) return false;
    return mesh.cut_door_opening_through(face, width, height, sill, thickness) ||
           mesh.cut_door_opening_through(face, 0.85f * width, 0.85f * height, sill, thickness);
}

}  // namespace zelkor
