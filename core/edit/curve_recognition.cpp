// Curves and the mesh edges they were drawn with: the edges on a curve, the curve through an
// edge, and circles recognised in geometry that has no curve record (a regular face, or a
// closed chain of loose edges of at most 1,024 vertices). Edge look-ups go through the
// spatial index, so each costs the edges near the curve, not the whole mesh.
#include <algorithm>

#include "core/mesh/curve_measure.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

constexpr float kMatch = 1e-4f;    // two positions match below this distance
constexpr float kQueryGrow = 2e-4f;  // edge queries look this far around the points
constexpr std::size_t kChainLimit = 1024;

bool near(Vec3 a, Vec3 b) {
    return distance(a, b) < kMatch;
}

// True when (a, b) matches some consecutive pair of pts, in either order.
bool on_consecutive_pair(const std::vector<Vec3>& pts, Vec3 a, Vec3 b) {
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if ((near(pts[i - 1], a) && near(pts[i], b)) || (near(pts[i - 1], b) && near(pts[i], a))) {
            return true;
        }
    }
    return false;
}

Aabb grown_box(Aabb box) {
    box.min -= Vec3{kQueryGrow, kQueryGrow, kQueryGrow};
    box.max += Vec3{kQueryGrow, kQueryGrow, kQueryGrow};
    return box;
}

// Candidate edges of the box from the index, ascending without repeats.
std::vector<std::uint32_t> indexed_edges(Mesh& mesh, const Aabb& box) {
    std::vector<std::uint32_t> ids;
    const std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index();
    if (index == nullptr) return ids;
    index->edges_in_box(box, ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool regular_circle(const std::vector<Vec3>& points) {
    Vec3 centre;
    return is_regular_polygon(points.data(), static_cast<std::uint32_t>(points.size()), centre) &&
           measure_circle(points).ok;
}

}  // namespace

bool Mesh::curve_selectable(std::uint64_t curve) {
    if (curve >= curves_.size()) return false;
    const Curve& c = curves_[curve];
    if (!c.alive || c.bound || c.points.size() < 2) return false;
    return !c.arc || curve_edges(curve).empty();
}

std::vector<std::uint32_t> Mesh::curve_edges(std::uint64_t curve) {
    std::vector<std::uint32_t> out;
    if (curve >= curves_.size() || !curves_[curve].alive) return out;
    const std::vector<Vec3> pts = curves_[curve].polyline_points();
    if (pts.size() < 2) return out;
    Aabb box;
    for (const Vec3& p : pts) box.include_point(p);
    for (std::uint32_t e : indexed_edges(*this, grown_box(box))) {
        std::uint32_t a = kNoId;
        std::uint32_t b = kNoId;
        if (!edge_endpoints(e, a, b)) continue;
        if (on_consecutive_pair(pts, vertices_[a].position(), vertices_[b].position())) {
            out.push_back(e);
        }
    }
    return out;
}

std::optional<std::uint64_t> Mesh::find_curve_with_segment(Vec3 p, Vec3 q) const {
    for (std::uint64_t i = 0; i < curves_.size(); ++i) {
        const Curve& c = curves_[i];
        if (!c.alive || !(c.arc || c.is_closed_bound())) continue;
        if (on_consecutive_pair(c.polyline_points(), p, q)) return i;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> Mesh::vertex_neighbours_indexed(std::uint32_t vertex) {
    std::vector<std::uint32_t> out;
    if (vertex >= vertices_.size()) return out;
    const Vec3 p = vertices_[vertex].position();
    for (std::uint32_t e : indexed_edges(*this, grown_box(Aabb{p, p}))) {
        std::uint32_t a = kNoId;
        std::uint32_t b = kNoId;
        if (!edge_endpoints(e, a, b)) continue;
        if (a == vertex && b != vertex) out.push_back(b);
        if (b == vertex && a != vertex) out.push_back(a);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<std::vector<Vec3>> Mesh::recognise_circle_at_edge(std::uint32_t edge) {
    std::uint32_t a = kNoId;
    std::uint32_t b = kNoId;
    if (!edge_endpoints(edge, a, b) || a == b) return std::nullopt;
    // A face through the edge that is a regular polygon of five or more corners.
    for (std::uint32_t face : edge_faces(edge)) {
        const std::vector<std::uint32_t> ring = face_vertices(face);
        const std::size_t k = ring.size();
        if (k < 5) continue;
        bool neighbours = false;
        for (std::size_t i = 0; i < k && !neighbours; ++i) {
            const std::uint32_t u = ring[i];
            const std::uint32_t w = ring[(i + 1) % k];
            neighbours = (u == a && w == b) || (u == b && w == a);
        }
        if (!neighbours) continue;
        std::vector<Vec3> points;
        points.reserve(k);
        for (std::uint32_t v : ring) points.push_back(vertices_[v].position());
        if (regular_circle(points)) return points;
    }
    // A closed chain of loose edges, each vertex with exactly two neighbours.
    std::vector<std::uint32_t> chain{a, b};
    std::uint32_t previous = a;
    std::uint32_t current = b;
    for (;;) {
        const std::vector<std::uint32_t> around = vertex_neighbours_indexed(current);
        if (around.size() != 2) return std::nullopt;
        std::uint32_t next = kNoId;
        if (around[0] == previous) {
            next = around[1];
        } else if (around[1] == previous) {
            next = around[0];
        } else {
            return std::nullopt;
        }
        if (next == a) {
            if (chain.size() < 5 || vertex_neighbours_indexed(a).size() != 2) return std::nullopt;
            std::vector<Vec3> points;
            points.reserve(chain.size());
            for (std::uint32_t v : chain) points.push_back(vertices_[v].position());
            if (regular_circle(points)) return points;
            return std::nullopt;
        }
        if (std::find(chain.begin(), chain.end(), next) != chain.end()) return std::nullopt;
        chain.push_back(next);
        if (chain.size() > kChainLimit) return std::nullopt;
        previous = current;
        current = next;
    }
}

std::optional<std::uint64_t> Mesh::curve_for_edge(std::uint32_t edge) {
    std::uint32_t a = kNoId;
    std::uint32_t b = kNoId;
    if (!edge_endpoints(edge, a, b)) return std::nullopt;
    const std::optional<std::uint64_t> found =
        find_curve_with_segment(vertices_[a].position(), vertices_[b].position());
    if (found) {
        const Curve& c = curves_[*found];
        const bool measures =
            c.is_closed_bound() ? measure_circle(c.points).ok : measure_arc(c).ok;
        if (measures) return found;
    }
    if (std::optional<std::vector<Vec3>> ring = recognise_circle_at_edge(edge)) {
        const std::uint32_t index = add_curve(std::move(*ring), true);
        curves_[index].bound = 1;
        return index;
    }
    return found;
}

}  // namespace zelkor
