// Edge lookup by segment, the flat-region test and the coplanar heal.
#include "core/edit/edge_lookup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

constexpr float kLookupMatch = 1e-4f;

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

Vec3 midpoint(Vec3 a, Vec3 b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// The box the index is asked about: the segment's midpoint grown by the match tolerance. Any
// edge whose ends match lies with its midpoint inside it, so its padded box overlaps it.
Aabb match_box(Vec3 a, Vec3 b) {
    const Vec3 m = midpoint(a, b);
    Aabb box;
    box.include_point(m - Vec3{kLookupMatch, kLookupMatch, kLookupMatch});
    box.include_point(m + Vec3{kLookupMatch, kLookupMatch, kLookupMatch});
    return box;
}

// The lowest of the candidate edges (sorted here) that is alive, not a seam and has its ends
// within the tolerance of a and b, either way round; -1 when none.
std::int32_t first_matching_edge(const Mesh& mesh, std::vector<std::uint32_t>& ids, Vec3 a,
                                 Vec3 b) {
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
        if ((distance(p, a) <= kLookupMatch && distance(q, b) <= kLookupMatch) ||
            (distance(p, b) <= kLookupMatch && distance(q, a) <= kLookupMatch)) {
            return static_cast<std::int32_t>(id);
        }
    }
    return -1;
}

// Added edges are filed by the cell of their midpoint.
std::int64_t cell_number(double v, double cell) {
    const double k = std::floor(v / cell);
    if (!(k == k)) return 0;
    return static_cast<std::int64_t>(std::clamp(k, -4.0e18, 4.0e18));
}

struct CellKey {
    std::int64_t x = 0, y = 0, z = 0;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::int64_t v : {k.x, k.y, k.z}) h = (h ^ std::uint64_t(v)) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

}  // namespace

std::int32_t find_edge_by_segment(Mesh& mesh, Vec3 a, Vec3 b) {
    std::vector<std::uint32_t> ids;
    const std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index();
    if (index == nullptr) return -1;
    index->edges_in_box(match_box(a, b), ids);
    return first_matching_edge(mesh, ids, a, b);
}

struct SegmentEdgeFinder::State {
    std::shared_ptr<MeshSpatialIndex> start_index;  // the index as the run found it
    std::uint64_t seen = 0;                         // edges added before this are filed
    std::unordered_map<CellKey, std::vector<std::uint32_t>, CellKeyHash> added;
    std::vector<std::uint32_t> unplaced;  // added edges without usable ends when filed
    std::vector<std::uint32_t> ids;
    // 1 cm, or a millionth of the model's reach where float steps are coarser than that, so
    // the rounding of a midpoint never passes more than one cell.
    double cell = 0.01;
};

SegmentEdgeFinder::SegmentEdgeFinder(Mesh& mesh) : mesh_(mesh), state_(std::make_unique<State>()) {
    state_->start_index = mesh.spatial_index();
    state_->seen = mesh.edges().size();
    if (state_->start_index != nullptr) {
        const Aabb all = state_->start_index->bounds();
        if (!all.is_empty()) {
            const double reach =
                std::max({std::fabs(double(all.min.x)), std::fabs(double(all.min.y)),
                          std::fabs(double(all.min.z)), std::fabs(double(all.max.x)),
                          std::fabs(double(all.max.y)), std::fabs(double(all.max.z))});
            if (std::isfinite(reach)) state_->cell = std::max(0.01, reach * 1e-6);
        }
    }
}

SegmentEdgeFinder::~SegmentEdgeFinder() = default;

std::int32_t SegmentEdgeFinder::find(Vec3 a, Vec3 b) {
    State& s = *state_;
    if (s.start_index == nullptr) return find_edge_by_segment(mesh_, a, b);
    const auto& vertices = mesh_.vertices();
    for (; s.seen < mesh_.edges().size(); ++s.seen) {
        const std::uint32_t e = static_cast<std::uint32_t>(s.seen);
        std::uint32_t p = kNoId;
        std::uint32_t q = kNoId;
        if (!mesh_.edge_endpoints(e, p, q)) {
            if (mesh_.edges()[e].alive) s.unplaced.push_back(e);
            continue;
        }
        const Vec3 m = midpoint(vertices[p].position(), vertices[q].position());
        s.added[{cell_number(m.x, s.cell), cell_number(m.y, s.cell), cell_number(m.z, s.cell)}]
            .push_back(e);
    }
    s.ids.clear();
    s.start_index->edges_in_box(match_box(a, b), s.ids);
    if (!s.added.empty()) {
        // A matching edge's midpoint lies within the tolerance of this one, give or take the
        // rounding of the two midpoints (a few float steps).
        const Vec3 m = midpoint(a, b);
        std::int64_t lo[3], hi[3];
        const float c[3] = {m.x, m.y, m.z};
        bool few = true;
        for (int k = 0; k < 3; ++k) {
            const double pad = 2.0 * kLookupMatch + 4e-7 * std::fabs(double(c[k]));
            lo[k] = cell_number(double(c[k]) - pad, s.cell);
            hi[k] = cell_number(double(c[k]) + pad, s.cell);
            few = few && std::isfinite(c[k]) && hi[k] - lo[k] <= 2;
        }
        const std::int64_t x0 = lo[0], x1 = hi[0], y0 = lo[1], y1 = hi[1], z0 = lo[2], z1 = hi[2];
        if (few) {
            for (std::int64_t x = x0; x <= x1; ++x) {
                for (std::int64_t y = y0; y <= y1; ++y) {
                    for (std::int64_t z = z0; z <= z1; ++z) {
                        const auto it = s.added.find({x, y, z});
                        if (it != s.added.end()) {
                            s.ids.insert(s.ids.end(), it->second.begin(), it->second.end());
                        }
                    }
                }
            }
        } else {
            // A box that is not finite (or wider than the cells, at huge coordinates where a
            // float step passes a cell) asks every added edge.
            for (const auto& [key, list] : s.added)
                s.ids.insert(s.ids.end(), list.begin(), list.end());
        }
    }
    s.ids.insert(s.ids.end(), s.unplaced.begin(), s.unplaced.end());
    return first_matching_edge(mesh_, s.ids, a, b);
}

std::vector<std::uint32_t> faces_on_vertex_pair(Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> candidates;
    // The faces at `a` come from the spatial index (its face rings are those of the current
    // revision), so the cost follows the faces around the vertex, not the mesh; a tiny mesh
    // is cheaper to scan than to index.
    const auto& vertices = mesh.vertices();
    // A loop of rebuilds that keeps its own face lookup current answers for the index.
    const FacesAtVertex* at_vertex = FacesNearBoxScope::find_at_vertex(mesh);
    std::shared_ptr<MeshSpatialIndex> index;
    if (at_vertex == nullptr && vertices.size() >= 16 && a < vertices.size())
        index = mesh.spatial_index();
    if (at_vertex != nullptr) {
        (*at_vertex)(a, candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    } else if (index != nullptr) {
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
            if (std::fabs(dot(mesh.vertices()[v].position() - p0, n0)) > kLookupMatch) return false;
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
