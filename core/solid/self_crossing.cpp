// Self-crossing faces of a solid, by exact orientation signs over triangle pairs whose boxes
// meet (see the header).
#include "core/solid/self_crossing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/geometry/orient_predicates.h"
#include "core/geometry/polygon2d.h"
#include "core/geometry/exact_position_key.h"
#include "core/mesh/mesh.h"
#include "core/spatial/bvh.h"

namespace zelkor {
namespace {

using Tri = std::array<std::uint32_t, 3>;

// The triangles cross: each has corners strictly on both sides of the other's plane, and an
// edge of one passes strictly inside the other.
bool triangles_cross(const std::vector<Vec3d>& p, const Tri& a, const Tri& b) {
    const Tri* t[2] = {&a, &b};
    // side[k][i] is the sign of corner i of triangle k against the plane of the other triangle.
    int side[2][3];
    for (int k = 0; k < 2; ++k) {
        const Tri& plane = *t[1 - k];
        int pos = 0, neg = 0;
        for (int i = 0; i < 3; ++i) {
            side[k][i] = orient3d(p[plane[0]], p[plane[1]], p[plane[2]], p[(*t[k])[i]]);
            pos += side[k][i] > 0;
            neg += side[k][i] < 0;
        }
        // All corners on one side means no crossing. A sum below 3 means a zero sign: +, -, 0 adds
        // up to 2, so a corner on the plane is refused. Past this loop no sign is zero.
        if (pos == 0 || neg == 0 || pos + neg < 3) return false;
    }
    // Edges of both triangles are tried, because the segment where they meet may be bounded by
    // edges of either one.
    for (int k = 0; k < 2; ++k) {
        const Tri& own = *t[k];
        const Tri& other = *t[1 - k];
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if (side[k][i] == side[k][j]) continue;  // this edge stays on one side
            int pos = 0, neg = 0;
            for (int e = 0; e < 3; ++e) {
                // The line of this edge is compared with each side of the other triangle. Three
                // equal signs put it strictly inside; a zero means it touches a side, which does
                // not count.
                const int s = orient3d(p[own[i]], p[own[j]], p[other[e]], p[other[(e + 1) % 3]]);
                pos += s > 0;
                neg += s < 0;
            }
            if (pos == 3 || neg == 3) return true;
        }
    }
    return false;
}

}  // namespace

std::uint64_t count_self_crossings(const Mesh& mesh, std::uint64_t limit) {
    const auto& verts = mesh.vertices();
    // Corners at one position are one point, whichever vertex ids carry them.
    std::unordered_map<PositionKey, std::uint32_t, PositionKeyHash> by_position;
    // Vertex id to point id, with kNoId until the vertex is first met.
    std::vector<std::uint32_t> point_of(verts.size(), kNoId);
    std::vector<Vec3d> points;
    std::vector<Tri> tris;
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> corners;
    std::vector<TriangleIndices> pieces;
    for (const std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        bool usable = true;
        corners.clear();
        for (std::uint32_t& v : ring) {
            // One bad corner drops the whole face. The ring is then only partly rewritten to point
            // ids, so it must not be used.
            if (v >= verts.size()) {
                usable = false;
                break;
            }
            const Vec3 q = verts[v].position();
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
                usable = false;
                break;
            }
            corners.push_back(q);
            if (point_of[v] == kNoId) {
                // The next free point id is offered and taken only for a new position, which keeps
                // ids and points in step: the third distinct position gets id 2, and a later
                // vertex there gets 2 again.
                const auto [it, fresh] = by_position.try_emplace(
                    position_key(q), static_cast<std::uint32_t>(points.size()));
                if (fresh) points.push_back({double(q.x), double(q.y), double(q.z)});
                point_of[v] = it->second;
            }
            // From here the ring holds point ids, while corners keeps the positions in the same
            // order for the triangulation.
            v = point_of[v];
        }
        if (!usable) continue;
        if (ring.size() == 3) {
            tris.push_back({ring[0], ring[1], ring[2]});
            continue;
        }
        triangulate_ring(corners, pieces);
        for (const TriangleIndices& t : pieces) {
            if (t.a < ring.size() && t.b < ring.size() && t.c < ring.size()) {
                // The pieces index into the ring, so they are translated to point ids here.
                tris.push_back({ring[t.a], ring[t.b], ring[t.c]});
            }
        }
    }
    // Boxes and triangles share their indices, so an index the hierarchy reports names a triangle
    // directly.
    std::vector<Aabb> boxes(tris.size());
    for (std::size_t i = 0; i < tris.size(); ++i) {
        for (const std::uint32_t v : tris[i]) {
            boxes[i].include_point(Vec3{float(points[v].x), float(points[v].y), float(points[v].z)});
        }
    }
    Bvh bvh;
    bvh_build(bvh, boxes.data(), static_cast<std::uint32_t>(boxes.size()));
    std::uint64_t found = 0;
    std::vector<std::uint32_t> hits;
    // A limit of 0 returns 0 without testing a pair.
    for (std::uint32_t i = 0; i < tris.size() && found < limit; ++i) {
        hits.clear();
        bvh_walk(
            bvh, [&](const Aabb& node) { return boxes_overlap(boxes[i], node); },
            [&](std::uint32_t j) {
                // j > i drops the triangle itself and meets each pair once: 1 and 3 are paired
                // only while i is 1.
                if (j > i && boxes_overlap(boxes[i], boxes[j])) hits.push_back(j);
            });
        std::sort(hits.begin(), hits.end());
        for (const std::uint32_t j : hits) {
            const Tri& a = tris[i];
            const Tri& b = tris[j];
            bool shared = false;
            // Comparing point ids makes triangles neighbours even when their faces use separate
            // vertices at one position. A shared corner lies on both planes and would be refused
            // by triangles_cross anyway, so this spares the orientation tests.
            for (const std::uint32_t x : a) shared = shared || x == b[0] || x == b[1] || x == b[2];
            if (shared || !triangles_cross(points, a, b)) continue;
            // The break leaves only the inner loop; the outer condition then ends the count, so
            // the result never exceeds the limit.
            if (++found >= limit) break;
        }
    }
    return found;
}

}  // namespace zelkor
