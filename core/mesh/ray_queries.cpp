// Ray and neighbour queries: the nearest visible face under a ray (with the tie rules that
// prefer loose patches and smaller faces, past what a section cuts away), all faces along a
// ray, whether a face shares a side with another, and the far face of a wall. Ray queries
// cost a spatial-index walk plus exact tests of the candidates' triangles (a convex ring's
// fan, else its triangulation); the neighbour test scans faces only on small meshes.
#include "core/mesh/ray_queries.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/math/cut_away_plane.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// Positions of a face ring that the ray tests may use: visible, at least three vertices, all
// inside the vertex array. False otherwise.
bool testable_ring(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& ids,
                   std::vector<Vec3>& points) {
    if (!mesh.is_face_visible(face)) return false;
    mesh.face_vertices_into(face, ids);
    if (ids.size() < 3) return false;
    const auto& vertices = mesh.vertices();
    points.clear();
    for (std::uint32_t v : ids) {
        if (v >= vertices.size()) return false;
        points.push_back(vertices[v].position());
    }
    return true;
}

// The triangles a ray is tested against for one face ring: its triangulation (the fan for a
// triangle or a convex ring), the fan when that gives nothing. The fan of a ring that turns
// back on itself covers ground outside the face and misses some inside it.
void ring_triangles(const std::vector<Vec3>& points, std::vector<TriangleIndices>& triangles) {
    triangles.clear();
    // A triangle and a convex quad (nearly every face) are their own fans; the quad's test is
    // triangulate_ring's, asked without a second look at the ring.
    const std::size_t n = points.size();
    const bool own_fan =
        n == 3 || (n == 4 && is_convex_quad_3d(points[0], points[1], points[2], points[3]));
    if (!own_fan) triangulate_ring(points, triangles);
    if (triangles.empty()) fan_triangles_into(n, triangles);
}

}  // namespace

bool ray_triangle_hit(Vec3 origin, Vec3 direction, Vec3 a, Vec3 b, Vec3 c, float& t) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    if (!(std::fabs(det) >= 1e-8f)) return false;
    const float inv = 1.0f / det;
    const Vec3 s = origin - a;
    const float u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const Vec3 q = cross(s, e1);
    const float v = dot(direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float hit = dot(e2, q) * inv;
    if (!(hit > 1e-4f)) return false;
    t = hit;
    return true;
}

std::uint32_t Mesh::pick_face(Vec3 origin, Vec3 direction, float* out_t, const CutAwayPlane* cut) {
    std::shared_ptr<MeshSpatialIndex> index = spatial_index();
    std::vector<FaceRayCandidate> candidates;
    index->faces_on_ray(origin, direction, 1e30f, candidates);
    std::sort(candidates.begin(), candidates.end(),
              [](const FaceRayCandidate& a, const FaceRayCandidate& b) {
                  return a.t0 < b.t0 || (a.t0 == b.t0 && a.face < b.face);
              });
    // A face none of whose vertices another indexed face uses: a patch drawn loose on top.
    auto free_standing = [&](std::uint32_t f) {
        const std::vector<std::uint32_t>& counts = index->vertex_face_counts();
        std::vector<std::uint32_t> ring;
        face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v < counts.size() && counts[v] > 1) return false;
        }
        return true;
    };
    float best = 1e30f;
    std::uint32_t result = kNoId;
    std::vector<std::uint32_t> ids;
    std::vector<Vec3> points;
    std::vector<TriangleIndices> triangles;
    for (const FaceRayCandidate& c : candidates) {
        const std::uint32_t f = c.face;
        if (!testable_ring(*this, f, ids, points)) continue;
        ring_triangles(points, triangles);
        for (const TriangleIndices& tri : triangles) {
            float t = 0.0f;
            if (!ray_triangle_hit(origin, direction, points[tri.a], points[tri.b], points[tri.c],
                                  t)) {
                continue;
            }
            if (cut && cut->cuts_away(origin + direction * t)) continue;
            const float tol =
                best < 1e29f ? (std::fabs(best) + 1.0f) * 1e-5f : (std::fabs(t) + 1.0f) * 1e-5f;
            if (t < best - tol) {
                best = t;
                result = f;
            } else if (std::fabs(t - best) <= tol && result != kNoId && result != f) {
                bool take = free_standing(f);
                if (take == free_standing(result)) take = face_area(f) < face_area(result);
                if (take) {
                    best = t;
                    result = f;
                }
            }
        }
    }
    if (result != kNoId && out_t != nullptr) *out_t = best;
    return result;
}

std::vector<RayHit> Mesh::ray_hits(Vec3 origin, Vec3 direction, float max_distance, float min_gap) {
    std::vector<RayHit> hits;
    const Vec3 d = normalize(direction);
    if (length_squared(d) < 0.5f) return hits;
    std::vector<FaceRayCandidate> candidates;
    spatial_index()->faces_on_ray(origin, d, max_distance, candidates);
    std::vector<std::uint32_t> ids;
    std::vector<Vec3> points;
    std::vector<TriangleIndices> triangles;
    for (const FaceRayCandidate& c : candidates) {
        if (!testable_ring(*this, c.face, ids, points)) continue;
        ring_triangles(points, triangles);
        for (const TriangleIndices& tri : triangles) {
            float t = 0.0f;
            if (!ray_triangle_hit(origin, d, points[tri.a], points[tri.b], points[tri.c], t)) {
                continue;
            }
            if (!(t <= max_distance)) continue;
            const Vec3 p = origin + d * t;
            hits.push_back(RayHit{c.face, t, p.x, p.y, p.z});
            break;
        }
    }
    std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
        return a.t < b.t || (a.t == b.t && a.face < b.face);
    });
    if (min_gap > 0.0f && hits.size() >= 2) {
        std::size_t kept = 1;
        for (std::size_t i = 1; i < hits.size(); ++i) {
            if (hits[i].t - hits[kept - 1].t > min_gap) hits[kept++] = hits[i];
        }
        hits.resize(kept);
    }
    return hits;
}

bool Mesh::face_has_edge_neighbour(std::uint32_t face) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    const std::vector<std::uint32_t> ring = face_vertices(face);
    const std::size_t n = ring.size();
    if (n < 3) return false;
    std::vector<std::uint64_t> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) keys.push_back(edge_key(ring[i], ring[(i + 1) % n]));
    std::sort(keys.begin(), keys.end());
    const std::uint64_t nv = vertices_.size();
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> other;
    if (nv < 16 * n || faces_fewer_than_a_chunk()) {
        std::vector<std::uint8_t> marked(nv, 0);
        for (std::uint32_t v : ring) {
            if (v < nv) marked[v] = 1;
        }
        // Each ring is read in place up to its first marked vertex: a face listed here
        // whose ring turns out broken is read again below, and dropped there.
        const auto is_marked = [&](std::uint32_t v) { return v < nv && marked[v] != 0; };
        for (std::uint64_t f = 0; f < faces_.size(); ++f) {
            const auto id = static_cast<std::uint32_t>(f);
            if (face_ring_may_hold(id, is_marked)) candidates.push_back(id);
        }
    } else {
        std::shared_ptr<MeshSpatialIndex> index = spatial_index();
        for (std::uint32_t v : ring) {
            if (v < nv) index->faces_at_vertex(v, vertices_[v].position(), candidates);
        }
        sort_unique_ids(candidates);
    }
    for (std::uint32_t g : candidates) {
        if (g == face || g >= faces_.size() || !faces_[g].alive) continue;
        face_vertices_into(g, other);
        const std::size_t m = other.size();
        if (m < 3) continue;
        for (std::size_t i = 0; i < m; ++i) {
            if (std::binary_search(keys.begin(), keys.end(),
                                   edge_key(other[i], other[(i + 1) % m]))) {
                return true;
            }
        }
    }
    return false;
}

std::uint32_t Mesh::find_parallel_far_face(std::uint32_t face, float* out_distance) const {
    if (out_distance != nullptr) *out_distance = 0.0f;
    if (face >= faces_.size() || !faces_[face].alive) return kNoId;
    const Vec3 n = faces_[face].normal;
    const Vec3 c0 = face_center(face);
    float best = 1e30f;
    std::uint32_t result = kNoId;
    for (std::uint64_t f = 0; f < faces_.size(); ++f) {
        const auto id = static_cast<std::uint32_t>(f);
        if (id == face || !faces_[f].alive) continue;
        if (!(std::fabs(dot(faces_[f].normal, n)) >= 0.85f)) continue;
        if (face_side_count(id) < 3) continue;
        const Vec3 d = face_center(id) - c0;
        const float r = dot(d, n);
        if (!(std::fabs(r) >= 0.001f)) continue;
        if (length_squared(d - n * r) > 1.0f) continue;
        if (std::fabs(r) < best) {
            best = std::fabs(r);
            result = id;
        }
    }
    if (result != kNoId && out_distance != nullptr) *out_distance = best;
    return result;
}

}  // namespace zelkor
