// Merging one mesh into another under a transform (fresh vertices, shared
// source vertices staying shared, face attributes and corner UVs kept), and
// adding rings as triangles. All source records are gathered before the first
// append, so a mesh can be merged into itself. Cost: linear in the source plus
// one triangulation per n-gon.
#include "core/document/mesh_merge.h"

#include <algorithm>

#include "core/geometry/polygon2d.h"

namespace zelkor {

void add_ring_as_triangles_with_corners(
    Mesh& mesh, const std::vector<std::uint32_t>& ring,
    const std::function<void(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)>& action) {
    const std::size_t n = ring.size();
    if (n <= 2) return;
    std::vector<Vec3> points;
    points.reserve(n);
    for (std::uint32_t v : ring)
        points.push_back(v < mesh.vertices().size() ? mesh.vertices()[v].position() : Vec3{});
    const std::vector<TriangleIndices> triangles = triangulate_or_fan(points);
    for (const TriangleIndices& t : triangles) {
        const auto face = mesh.add_triangle(ring[t.a], ring[t.b], ring[t.c]);
        if (face && action) action(*face, t.a, t.b, t.c);
    }
}

void add_ring_as_triangles(Mesh& mesh, const std::vector<std::uint32_t>& ring,
                           const std::function<void(std::uint32_t)>& action) {
    add_ring_as_triangles_with_corners(
        mesh, ring, [&](std::uint32_t face, std::uint32_t, std::uint32_t, std::uint32_t) {
            if (action) action(face);
        });
}

namespace {

struct FaceCopy {
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> points;  // a mirror copy's ring positions
    std::vector<Uv> uvs;
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    FaceExtras extras;
};

void copy_attributes(Mesh& mesh, std::uint32_t face, const FaceCopy& copy) {
    mesh.set_face_material(face, copy.material);
    mesh.set_face_layer(face, copy.layer);
    // The layer setter refuses -1 (where faces are put to be hidden); the copy keeps it.
    if (copy.layer == kInvalidLayer) mesh.faces().write(face).layer = kInvalidLayer;
    mesh.set_face_extras(face, copy.extras);
    if (copy.visible == 0) mesh.set_face_visible(face, 0);
}

// Stores corner UVs when the new face has exactly the expected corners;
// corners[k] names the ring index whose UV corner k takes.
void copy_uvs(Mesh& mesh, std::uint32_t face, const FaceCopy& copy,
              const std::vector<std::uint32_t>& corners) {
    if (copy.uvs.empty()) return;
    const std::vector<std::uint32_t> half_edges = mesh.face_half_edges(face);
    if (half_edges.size() != corners.size()) return;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Uv& uv = copy.uvs[corners[k]];
        mesh.set_corner_uv(half_edges[k], uv.u, uv.v);
    }
}

// Room for every copy at once (an island face of k corners takes 2k half-edges and k
// edges; a ring added as triangles at most k - 2 triangles), so a large copy grows each array
// once instead of reallocating it step by step.
void reserve_for_copies(Mesh& mesh, const std::vector<FaceCopy>& copies, bool keep_ngons,
                        bool own_vertices) {
    std::uint64_t corners = 0;
    std::uint64_t half_edges = 0;
    std::uint64_t faces = 0;
    for (const FaceCopy& copy : copies) {
        const std::uint64_t k = std::max(copy.ring.size(), copy.points.size());
        corners += k;
        const bool whole = k <= 4 || keep_ngons;
        half_edges += whole ? 2 * k : 6 * (k - 2);
        faces += whole ? 1 : k - 2;
    }
    mesh.reserve_more(own_vertices ? corners : 0, half_edges, half_edges / 2, faces);
}

}  // namespace

void Mesh::merge_mesh(std::vector<std::uint32_t>& out, const Mesh& source, const Mat4& transform,
                      bool keep_ngons) {
    // 1. Gather every alive source face first (the source may be this mesh).
    std::vector<FaceCopy> copies;
    const std::vector<std::uint32_t> alive = source.alive_faces();
    copies.reserve(alive.size());
    for (std::uint32_t f : alive) {
        FaceCopy copy;
        copy.ring = source.face_vertices(f);
        if (copy.ring.size() < 3) continue;
        if (!source.face_corner_uvs(f, copy.uvs) || copy.uvs.size() != copy.ring.size())
            copy.uvs.clear();
        const Face& face = source.faces()[f];
        copy.material = face.material;
        copy.layer = face.layer;
        copy.visible = face.visible;
        copy.extras = face.extras;
        copies.push_back(std::move(copy));
    }
    // 2. A mirroring transform reverses every ring with its UVs.
    if (transform.det3() < 0.0f) {
        for (FaceCopy& copy : copies) {
            std::reverse(copy.ring.begin(), copy.ring.end());
            std::reverse(copy.uvs.begin(), copy.uvs.end());
        }
    }
    reserve_for_copies(*this, copies, keep_ngons, false);
    reserve_more(source.count_alive_vertices(), 0, 0, 0);
    // 3-4. Map source vertices to fresh ones, once each.
    std::vector<std::int64_t> map(source.vertices().size(), -1);
    const std::uint64_t source_vertices = map.size();
    std::vector<std::uint32_t> ring;
    for (const FaceCopy& copy : copies) {
        ring.clear();
        bool dropped = false;
        for (std::uint32_t v : copy.ring) {
            if (v >= source_vertices) {
                dropped = true;
                break;
            }
            if (map[v] < 0) {
                if (!source.vertices()[v].alive) {
                    dropped = true;
                    break;
                }
                map[v] = add_vertex(transform.transform_point(source.vertices()[v].position()));
            }
            ring.push_back(static_cast<std::uint32_t>(map[v]));
        }
        if (dropped) continue;
        // 5-6. Add the face whole or as triangles and copy its attributes.
        const std::size_t n = ring.size();
        std::optional<std::uint32_t> whole;
        if (n == 3) {
            whole = add_triangle(ring[0], ring[1], ring[2]);
        } else if (n == 4) {
            whole = add_quad(ring[0], ring[1], ring[2], ring[3]);
        } else if (keep_ngons) {
            whole = add_ngon(ring);
        }
        if (whole) {
            copy_attributes(*this, *whole, copy);
            std::vector<std::uint32_t> corners(n);
            for (std::uint32_t k = 0; k < n; ++k) corners[k] = k;
            copy_uvs(*this, *whole, copy, corners);
            out.push_back(*whole);
            continue;
        }
        if (n <= 4) continue;  // a refused triangle or quad is skipped
        add_ring_as_triangles_with_corners(
            *this, ring,
            [&](std::uint32_t face, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
                copy_attributes(*this, face, copy);
                copy_uvs(*this, face, copy, {a, b, c});
                out.push_back(face);
            });
    }
}

void Mesh::mirror_faces(std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& faces,
                        Vec3 point, Vec3 normal, Mesh& destination) const {
    mirror_faces_about_plane(out, faces, Plane{point, normalize(normal)}, destination);
}

void Mesh::mirror_faces_about_plane(std::vector<std::uint32_t>& out,
                                    const std::vector<std::uint32_t>& faces, const Plane& plane,
                                    Mesh& destination) const {
    const Vec3 n = plane.normal;
    if (!(length_squared(n) > 0.5f) || faces.empty()) return;
    // 1. Gather every listed face first (the destination may be this mesh).
    std::vector<FaceCopy> copies;
    copies.reserve(faces.size());
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= faces_.size() || !faces_[f].alive) continue;
        face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        if (std::any_of(ring.begin(), ring.end(),
                        [&](std::uint32_t v) { return v >= vertices_.size(); })) {
            continue;
        }
        FaceCopy copy;
        copy.points.reserve(ring.size());
        for (std::uint32_t v : ring) copy.points.push_back(vertices_[v].position());
        const Face& face = faces_[f];
        copy.material = face.material;
        copy.layer = face.layer;
        copy.visible = face.visible;
        copy.extras = face.extras;
        copies.push_back(std::move(copy));
    }
    reserve_for_copies(destination, copies, false, true);
    // 2. Reflect and reverse each ring (outward stays outward); every copy gets vertices of
    // its own, so nothing is welded to the source or to other copies.
    for (FaceCopy& copy : copies) {
        ring.clear();
        for (auto p = copy.points.rbegin(); p != copy.points.rend(); ++p) {
            const Vec3 q = *p - n * (2.0f * dot(*p - plane.point, n));
            ring.push_back(destination.add_vertex(q));
        }
        auto keep = [&](std::uint32_t face) {
            copy_attributes(destination, face, copy);
            out.push_back(face);
        };
        std::optional<std::uint32_t> whole;
        if (ring.size() == 3) {
            whole = destination.add_triangle(ring[0], ring[1], ring[2]);
        } else if (ring.size() == 4) {
            whole = destination.add_quad(ring[0], ring[1], ring[2], ring[3]);
        } else {
            add_ring_as_triangles(destination, ring, keep);
        }
        if (whole) keep(*whole);
    }
}

}  // namespace zelkor
