// Edge lookup by segment, the flat-region test and the coplanar heal.
#include "core/edit/edge_lookup.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

constexpr float kMatch = 1e-4f;

// The faces of the surfaces on both sides of the end pair, in order of first appearance.
std::vector<std::uint32_t> flat_region_around(Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> region;
    for (std::uint32_t seed : faces_on_vertex_pair(mesh, a, b)) {
        for (std::uint32_t f : mesh.flat_surface_faces(seed)) {
            if (std::find(region.begin(), region.end(), f) == region.end()) region.push_back(f);
        }
    }
    return region;
}

}  // namespace

std::int32_t find_edge_by_segment(Mesh& mesh, Vec3 a, Vec3 b) {
    const Vec3 m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    Aabb box;
    box.expand(m - Vec3{kMatch, kMatch, kMatch});
    box.expand(m + Vec3{kMatch, kMatch, kMatch});
    std::vector<std::uint32_t> ids;
    const std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index();
    if (index == nullptr) return -1;
    index->edges_in_box(box, ids);
    std::sort(ids.begin(), ids.end());
    const auto& edges = mesh.edges();
    const auto& vertices = mesh.vertices();
    for (std::uint32_t id : ids) {
        if (id >= edges.size() || !edges[id].alive || edges[id].seam) continue;
        std::uint32_t s = kNoId;
        std::uint32_t t = kNoId;
        if (!mesh.edge_endpoints(id, s, t)) continue;
        if (s >= vertices.size() || t >= vertices.size()) continue;
        const Vec3 p = vertices[s].position();
        const Vec3 q = vertices[t].position();
        if ((distance(p, a) <= kMatch && distance(q, b) <= kMatch) ||
            (distance(p, b) <= kMatch && distance(q, a) <= kMatch)) {
            return static_cast<std::int32_t>(id);
        }
    }
    return -1;
}

std::vector<std::uint32_t> faces_on_vertex_pair(Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> candidates;
    // The faces at `a` come from the spatial index (its face rings are those of the current
    // revision), so the cost follows the faces around the vertex, not the mesh; a tiny mesh
    // is cheaper to scan than to index.
    const auto& vertices = mesh.vertices();
    std::shared_ptr<MeshSpatialIndex> index;
    if (vertices.size() >= 16 && a < vertices.size()) index = mesh.spatial_index();
    if (index != nullptr) {
        index->faces_at_vertex(a, vertices[a].position(), candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    } else {
        candidates = mesh.faces_using_vertices({a});
    }
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : candidates) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = ring[i];
            const std::uint32_t q = ring[(i + 1) % n];
            if ((p == a && q == b) || (p == b && q == a)) {
                out.push_back(f);
                break;
            }
        }
    }
    return out;
}

bool edge_lies_in_flat_region(Mesh& mesh, std::uint32_t edge) {
    std::uint32_t a = kNoId;
    std::uint32_t b = kNoId;
    if (!mesh.edge_endpoints(edge, a, b) || a == b) return false;
    if (a >= mesh.vertices().size()) return false;
    const std::vector<std::uint32_t> faces = faces_on_vertex_pair(mesh, a, b);
    if (faces.size() < 2) return false;
    const Vec3 n0 = mesh.faces()[faces[0]].normal;
    const Vec3 p0 = mesh.vertices()[a].position();
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (dot(mesh.faces()[f].normal, n0) < 0.999f) return false;
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v >= mesh.vertices().size()) return false;
            if (std::fabs(dot(mesh.vertices()[v].position() - p0, n0)) > kMatch) return false;
        }
    }
    return true;
}

bool heal_coplanar_edge(Mesh& mesh, std::uint32_t edge) {
    std::uint32_t s = kNoId;
    std::uint32_t t = kNoId;
    if (!mesh.edge_endpoints(edge, s, t)) return false;
    const std::vector<std::uint32_t> region = flat_region_around(mesh, s, t);
    const PlanarRegionResult r = mesh.dissolve_edges(region, s, t);
    if (!r.ok) return false;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : r.new_faces) {
        mesh.face_vertices_into(f, ring);
        ids.insert(ids.end(), ring.begin(), ring.end());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    mesh.relink_edges_near_vertices(ids);
    return true;
}

}  // namespace zelkor
