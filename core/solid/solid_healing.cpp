// Healing rounds, hairline-gap snapping (a hash grid of tolerance-sized cells keeps the
// snapping near linear with the results of the plain pairwise scan), face merging and side
// softening.
#include "core/solid/solid_healing.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/edit/local_topology.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/solid/face_probes.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

void add_polygon_triangles(Mesh& mesh, const std::vector<Vec3>& ring) {
    if (ring.size() < 3 || !(ring_area(ring) > 1e-9f)) return;
    const std::uint32_t first = mesh.add_vertex(ring[0]);
    for (std::size_t k = 1; k < ring.size(); ++k) mesh.add_vertex(ring[k]);
    if (ring.size() == 3) {
        mesh.add_triangle(first, first + 1, first + 2);
        return;
    }
    for (const TriangleIndices& t : triangulate_polygon3d(ring, {})) {
        if (t.a >= ring.size() || t.b >= ring.size() || t.c >= ring.size()) continue;
        const Vec3 pi = ring[t.a], pj = ring[t.b], pk = ring[t.c];
        if (!(length(cross(pk - pi, pj - pi)) > 2e-9f)) continue;
        mesh.add_triangle(first + t.a, first + t.b, first + t.c);
    }
}

std::uint64_t erase_degenerate_faces(Mesh& mesh) {
    std::vector<std::uint32_t> doomed;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        bool bad = ring.size() < 3;
        if (!bad) {
            std::sort(ring.begin(), ring.end());
            bad = std::adjacent_find(ring.begin(), ring.end()) != ring.end();
        }
        if (!bad) bad = mesh.face_area(f) <= 1e-9f;
        if (bad) doomed.push_back(f);
    }
    for (std::uint32_t f : doomed) mesh.erase_face(f);
    return doomed.size();
}

int heal_rounds(Mesh& mesh, float weld_tolerance, int max_rounds) {
    int changed = 0;
    for (int round = 0; round < max_rounds; ++round) {
        const std::uint64_t welded = mesh.weld_vertices(weld_tolerance);
        const std::uint64_t erased = erase_degenerate_faces(mesh);
        const std::uint64_t split = mesh.split_edges_at_t_junctions(0.0001f, 100000);
        mesh.link_shared_edges();
        const std::uint64_t stitched = mesh.stitch_naked_edges(0.0001f);
        if (welded == 0 && erased == 0 && split == 0 && stitched == 0) break;
        ++changed;
    }
    return changed;
}

void heal_solid(Mesh& mesh) {
    heal_rounds(mesh, 0.00001f, 6);
}

std::uint64_t inspected_naked_edges(const Mesh& mesh) {
    return inspect_solid(mesh, {1e-9f, 0.0001f}).naked_edges.size();
}

std::uint64_t close_hairline_gaps(Mesh& mesh, float tolerance) {
    const SolidInspectionReport report = inspect_solid(mesh, {1e-9f, 0.0001f});
    if (report.naked_edges.empty()) return 0;
    std::vector<std::uint32_t> ends;
    for (std::uint32_t e : report.naked_edges) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(e, a, b)) continue;
        ends.push_back(a);
        ends.push_back(b);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());

    // Cells of the tolerance's size: a partner lies in one of the 27 cells around a point.
    // Non-finite points and points beyond the cell range take no part.
    const auto& verts = mesh.vertices();
    const double cell = tolerance > 0.0f ? double(tolerance) : 1.0;
    const float tol2 = tolerance * tolerance;
    auto cell_of = [&](Vec3 p, std::int64_t out[3]) {
        const double c[3] = {p.x / cell, p.y / cell, p.z / cell};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k]) || std::fabs(c[k]) > 1e15) return false;
            out[k] = static_cast<std::int64_t>(std::floor(c[k]));
        }
        return true;
    };
    auto key_of = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               std::uint64_t(z) * 0x165667B19E3779F9ull;
    };
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> grid;  // key -> indices in ends
    for (std::uint32_t i = 0; i < ends.size(); ++i) {
        std::int64_t c[3];
        if (cell_of(verts[ends[i]].position(), c)) grid[key_of(c[0], c[1], c[2])].push_back(i);
    }
    std::vector<std::uint32_t> target(ends.size(), kNoId);
    std::uint64_t snapped = 0;
    std::vector<std::uint32_t> near;
    for (std::uint32_t i = 0; i < ends.size(); ++i) {
        if (target[i] != kNoId) continue;
        const Vec3 p = verts[ends[i]].position();
        std::int64_t c[3];
        if (!cell_of(p, c)) continue;
        near.clear();
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = grid.find(key_of(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (it == grid.end()) continue;
                    near.insert(near.end(), it->second.begin(), it->second.end());
                }
            }
        }
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        for (std::uint32_t j : near) {
            if (j <= i || target[j] != kNoId) continue;
            if (length_squared(verts[ends[j]].position() - p) <= tol2) {
                target[j] = ends[i];
                ++snapped;
            }
        }
    }
    if (snapped == 0) return 0;
    std::unordered_map<std::uint32_t, std::uint32_t> to;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (target[i] != kNoId) to[ends[i]] = target[i];
    }
    std::vector<FaceRecord> records = mesh.face_records();
    std::vector<FaceRecord> kept;
    kept.reserve(records.size());
    for (FaceRecord& r : records) {
        bool changed = false;
        for (std::uint32_t& v : r.ring) {
            const auto it = to.find(v);
            if (it != to.end()) {
                v = it->second;
                changed = true;
            }
        }
        if (changed) {
            dedupe_ring(r.ring);
            r.edges.clear();
        }
        if (r.ring.size() >= 3) kept.push_back(std::move(r));
    }
    mesh.rebuild_faces(kept);
    return snapped;
}

void merge_result_faces(Mesh& mesh) {
    for (int pass = 0; pass < 64; ++pass) {
        bool any = false;
        const std::uint64_t ec = mesh.edges().size();
        for (std::uint64_t e = 0; e < ec; ++e) {
            if (!mesh.edges()[e].alive) continue;
            const std::uint32_t id = static_cast<std::uint32_t>(e);
            if (mesh.check_dissolve_edge(id, 0.0001f) != DissolveFailure::kOk) continue;
            if (dissolve_edge(mesh, id, 0.0001f).kind == DissolveFailure::kOk) any = true;
        }
        if (!any) break;
    }
    const std::uint64_t ec = mesh.edges().size();
    for (std::uint64_t e = 0; e < ec; ++e) {
        const std::uint32_t id = static_cast<std::uint32_t>(e);
        if (!mesh.edges()[id].alive) continue;
        const std::vector<std::uint32_t> faces = mesh.edge_faces(id);
        if (faces.size() != 2 || !faces_coplanar_same_facing(mesh, faces[0], faces[1])) continue;
        mesh.set_edge_soft(id, 1);
        mesh.set_edge_seam(id, 1);
    }
}

void soften_parallel_side_edges(Mesh& mesh, Vec3 d) {
    const std::uint64_t ec = mesh.edges().size();
    for (std::uint64_t e = 0; e < ec; ++e) {
        const std::uint32_t id = static_cast<std::uint32_t>(e);
        const Edge& edge = mesh.edges()[id];
        if (!edge.alive || edge.soft) continue;
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(id, a, b)) continue;
        const Vec3 v = mesh.vertices()[b].position() - mesh.vertices()[a].position();
        const float len = length(v);
        if (!(len >= 0.000001f)) continue;
        if (!(std::fabs(dot(v * (1.0f / len), d)) >= 0.999f)) continue;
        const std::vector<std::uint32_t> faces = mesh.edge_faces(id);
        if (faces.size() != 2) continue;
        const Vec3 na = ring_unit_normal(face_positions(mesh, faces[0]));
        const Vec3 nb = ring_unit_normal(face_positions(mesh, faces[1]));
        if (std::fabs(dot(na, d)) <= 0.001f && std::fabs(dot(nb, d)) <= 0.001f &&
            dot(na, nb) >= 0.9396926f) {
            mesh.set_edge_soft(id, 1);
        }
    }
}

}  // namespace zelkor
