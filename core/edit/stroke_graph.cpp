// Stroke graph: node grid, lazy expansion over the spatial index and the curve grid, the
// split of edges at recorded stroke ends, and the covered-segment walk.
#include "core/edit/stroke_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/edit/close_run.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// Ends closer than this become one node. It must stay below the 0.001 cell width in cell_index,
// because find_node looks only one cell to each side.
constexpr float kMerge = 2e-4f;
// Wider than the merge distance on purpose: as a box margin it gathers candidates that exact
// distance tests then narrow down, and in the covered walk it is the slack on total length.
constexpr float kNear = 4e-4f;

// Floor rather than truncation keeps the cells equally wide across zero: 0.0025 falls in cell 2
// and -0.0005 in cell -1. The negated comparison below also catches NaN, which lands in the
// highest cell.
std::int64_t cell_index(float c) {
    const float f = std::floor(c / 0.001f);
    // Saturated: a conversion past the 64-bit range is undefined.
    if (!(f < 9.2233720368547758e18f)) return std::numeric_limits<std::int64_t>::max();
    if (!(f > -9.2233720368547758e18f)) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

// Puts the smaller id in the high half, so an edge has one key whichever way it is asked for: (7,
// 3) and (3, 7) both give 3 * 2^32 + 7.
std::uint64_t pair_key(std::int32_t a, std::int32_t b) {
    const auto lo = static_cast<std::uint64_t>(std::min(a, b));
    const auto hi = static_cast<std::uint64_t>(std::max(a, b));
    return (lo << 32) | hi;
}

}  // namespace

// The offsets are added as unsigned values, so stepping past a saturated cell wraps instead of
// overflowing. Different cells may share a key, so whoever reads a bucket must still test
// distances.
std::uint64_t StrokeGraph::cell_key(Vec3 p, int di, int dj, int dk) {
    const std::uint64_t i = static_cast<std::uint64_t>(cell_index(p.x)) + std::uint64_t(std::int64_t(di));
    const std::uint64_t j = static_cast<std::uint64_t>(cell_index(p.y)) + std::uint64_t(std::int64_t(dj));
    const std::uint64_t k = static_cast<std::uint64_t>(cell_index(p.z)) + std::uint64_t(std::int64_t(dk));
    return (i * 73856093u) ^ (j * 19349663u) ^ (k * 83492791u);
}

// The graph holds the mesh by reference, so the mesh must outlive it. The spatial index is fetched
// once here and may be null, in which case no mesh edges are found.
StrokeGraph::StrokeGraph(Mesh& mesh, bool include_curves)
    : mesh_(mesh), index_(mesh.spatial_index()), include_curves_(include_curves) {}

std::int32_t StrokeGraph::find_node(Vec3 p) const {
    std::int32_t best = -1;
    float best_d = std::numeric_limits<float>::infinity();
    for (int di = -1; di <= 1; ++di) {
        for (int dj = -1; dj <= 1; ++dj) {
            for (int dk = -1; dk <= 1; ++dk) {
                const auto it = node_grid_.find(cell_key(p, di, dj, dk));
                if (it == node_grid_.end()) continue;
                for (std::int32_t n : it->second) {
                    const float d = distance(positions_[n], p);
                    // The limit is inclusive, and a point with a NaN coordinate fails the test
                    // against every node, so it never merges.
                    if (d <= kMerge && d <= best_d) {
                        best_d = d;
                        best = n;
                    }
                }
            }
        }
    }
    return best;
}

// A node keeps the position of the first point that made it; later points within reach take its id
// without moving it. The position, edge list and expanded flag are parallel arrays indexed by node
// id and must grow together.
std::int32_t StrokeGraph::find_or_add_node(Vec3 p) {
    const std::int32_t found = find_node(p);
    if (found >= 0) return found;
    const auto id = static_cast<std::int32_t>(positions_.size());
    positions_.push_back(p);
    node_edges_.emplace_back();
    expanded_.push_back(0);
    node_grid_[cell_key(p)].push_back(id);
    return id;
}

// Looks only at what has been linked so far: -1 can also mean that neither end has been expanded
// yet.
std::int32_t StrokeGraph::find_edge(std::int32_t a, std::int32_t b) const {
    const auto it = edge_lookup_.find(pair_key(a, b));
    return it == edge_lookup_.end() ? -1 : it->second;
}

// Both ends must be existing, different nodes. Adding an edge can move the edge array, so a
// reference to an Edge must not be held across this call.
std::int32_t StrokeGraph::find_or_add_edge(std::int32_t a, std::int32_t b) {
    const std::int32_t found = find_edge(a, b);
    if (found >= 0) return found;
    const auto id = static_cast<std::int32_t>(edges_.size());
    Edge e;
    e.a = a;
    e.b = b;
    edges_.push_back(std::move(e));
    edge_lookup_[pair_key(a, b)] = id;
    node_edges_[a].push_back(id);
    node_edges_[b].push_back(id);
    return id;
}

// The returned reference lasts only until another node is added, since that can relocate the
// lists.
const std::vector<std::int32_t>& StrokeGraph::adjacent_edges(std::int32_t node) {
    expand_node(node);
    return node_edges_[node];
}

std::int32_t StrokeGraph::other_end(std::int32_t edge, std::int32_t node) const {
    const Edge& e = edges_[edge];
    return node == e.a ? e.b : e.a;
}

// Sorting makes the order independent of how the index walks, so callers meet the lowest edge id
// first; a null index gives an empty list.
std::vector<std::uint32_t> StrokeGraph::edges_near(Vec3 p) const {
    std::vector<std::uint32_t> ids;
    if (index_ == nullptr) return ids;
    Aabb box;
    box.include_point(p - Vec3{kNear, kNear, kNear});
    box.include_point(p + Vec3{kNear, kNear, kNear});
    index_->edges_in_box(box, ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool StrokeGraph::usable_edge(std::uint32_t edge, Vec3& p0, Vec3& p1, std::uint32_t& a,
                              std::uint32_t& b) const {
    if (edge >= mesh_.edges().size()) return false;
    const auto& e = mesh_.edges()[edge];
    if (!e.alive || e.seam) return false;
    if (!mesh_.edge_endpoints(edge, a, b)) return false;
    if (a == b || a >= mesh_.vertices().size() || b >= mesh_.vertices().size()) return false;
    p0 = mesh_.vertices()[a].position();
    p1 = mesh_.vertices()[b].position();
    return true;
}

// Runs once per node. Mesh edges are split at the ends recorded by then, so an end marked later
// does not divide what this node has already linked.
void StrokeGraph::expand_node(std::int32_t x) {
    if (expanded_[x]) return;
    expanded_[x] = 1;
    const Vec3 px = positions_[x];
    for (std::uint32_t e : edges_near(px)) {
        Vec3 p0, p1;
        std::uint32_t a = 0, b = 0;
        if (usable_edge(e, p0, p1, a, b)) insert_mesh_edge(e, p0, p1, x);
    }
    if (!include_curves_) return;
    index_curves();
    for (int di = -1; di <= 1; ++di) {
        for (int dj = -1; dj <= 1; ++dj) {
            for (int dk = -1; dk <= 1; ++dk) {
                const auto it = curve_grid_.find(cell_key(px, di, dj, dk));
                if (it == curve_grid_.end()) continue;
                const std::vector<std::uint32_t> filed = it->second;
                for (std::uint32_t s : filed) {
                    const CurveSegment seg = curve_segments_[s];
                    // Neighbouring cells and shared keys also bring in segments that do not touch
                    // this node; one end must lie within the merge distance.
                    if (distance(seg.start, px) > kMerge && distance(seg.end, px) > kMerge)
                        continue;
                    const std::int32_t p = find_or_add_node(seg.start);
                    const std::int32_t q = find_or_add_node(seg.end);
                    // A segment longer than the merge distance can still collapse: ends 3e-4 apart
                    // on either side of an existing node both merge into it.
                    if (p == q) continue;
                    Edge& edge = edges_[find_or_add_edge(p, q)];
                    const std::pair<std::uint64_t, std::uint64_t> ref{seg.curve, seg.segment};
                    // The same segment can turn up again from its other end or another cell, so
                    // its reference is stored once.
                    if (std::find(edge.curve_segments.begin(), edge.curve_segments.end(), ref) ==
                        edge.curve_segments.end()) {
                        edge.curve_segments.push_back(ref);
                    }
                }
            }
        }
    }
}

// Cuts the edge at every recorded end lying on its interior, then links only the pieces touching
// x. With ends at 0.3 and 0.7 of the edge, expanding the node at 0.3 links 0 to 0.3 and 0.3 to
// 0.7; the piece from 0.7 to 1 waits until one of its own nodes is expanded.
void StrokeGraph::insert_mesh_edge(std::uint32_t mesh_edge, Vec3 p0, Vec3 p1, std::int32_t x) {
    std::vector<std::pair<float, Vec3>> kept;
    for (const EndOnEdge& end : ends_) {
        const Vec3 q = positions_[end.node];
        float t = 0.0f;
        if (point_segment_distance(q, p0, p1, &t) <= kMerge && t > 0.0f && t < 1.0f)
            kept.emplace_back(t, q);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<Vec3> chain{p0};
    for (const auto& k : kept) chain.push_back(k.second);
    chain.push_back(p1);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const std::int32_t u = find_or_add_node(chain[i]);
        const std::int32_t w = find_or_add_node(chain[i + 1]);
        if (u == w || (u != x && w != x)) continue;
        Edge& e = edges_[find_or_add_edge(u, w)];
        if (std::find(e.mesh_edges.begin(), e.mesh_edges.end(), mesh_edge) == e.mesh_edges.end())
            e.mesh_edges.push_back(mesh_edge);
    }
}

// Reads the curves once, at the first expansion that wants them; curves changed afterwards are not
// seen.
void StrokeGraph::index_curves() {
    if (curves_indexed_) return;
    curves_indexed_ = true;
    const std::vector<Curve>& curves = mesh_.curves();
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const Curve& curve = curves[c];
        if (!curve.alive || curve.bound || curve.points.size() < 2) continue;
        const std::size_t n = curve.points.size();
        // A closed curve of 4 points has 4 segments, the last running from point 3 back to point
        // 0; an open one has 3. Two points give a single segment even when closed, as the way back
        // would repeat it.
        const std::size_t segments = curve.closed && n > 2 ? n : n - 1;
        std::uint64_t count = 0;
        for (std::size_t k = 0; k < segments; ++k) {
            const Vec3 s = curve.points[k];
            const Vec3 e = curve.points[(k + 1) % n];
            // Segments too short to join two nodes are left out of the count too, while the others
            // keep their original number k.
            if (!(distance(s, e) > kMerge)) continue;
            const auto id = static_cast<std::uint32_t>(curve_segments_.size());
            curve_segments_.push_back({c, k, s, e});
            curve_grid_[cell_key(s)].push_back(id);
            curve_grid_[cell_key(e)].push_back(id);
            ++count;
        }
        curve_counts_[c] = count;
    }
}

void StrokeGraph::mark_end_on_edge(Vec3 p) {
    for (std::uint32_t e : edges_near(p)) {
        Vec3 pa, pb;
        std::uint32_t a = 0, b = 0;
        if (!usable_edge(e, pa, pb, a, b)) continue;
        // Near a corner the point merges with that vertex's node, so the edge needs no cut there.
        if (distance(p, pa) <= kMerge || distance(p, pb) <= kMerge) continue;
        float t = 0.0f;
        if (!(point_segment_distance(p, pa, pb, &t) <= kMerge && t > 0.0f && t < 1.0f)) continue;
        const std::int32_t node = find_or_add_node(p);
        const bool known = std::any_of(ends_.begin(), ends_.end(), [&](const EndOnEdge& r) {
            return r.node == node && r.edge == e;
        });
        if (!known) ends_.push_back({node, e, a, b});
        return;
    }
}

// Builds a throwaway graph without curves, tries a single edge between the two nodes, then walks
// from a towards b. For a length of 1 covered by edges of 0.4 and 0.6, the first step brings the
// walk to 0.4 and the second reaches b's node.
bool segment_covered_by_edges(Mesh& mesh, Vec3 a, Vec3 b) {
    if (distance(a, b) <= kMerge) return false;
    StrokeGraph graph(mesh, false);
    const std::int32_t s = graph.find_or_add_node(a);
    const std::int32_t g = graph.find_or_add_node(b);
    if (s == g) return false;
    graph.expand_node(s);
    graph.expand_node(g);
    const std::int32_t direct = graph.find_edge(s, g);
    if (direct >= 0 && !graph.edge(direct).mesh_edges.empty()) return true;
    const Vec3 d = normalize(b - a);
    const float total = distance(a, b);
    float walked = 0.0f;
    std::int32_t current = s;
    for (int step = 0; step < 64; ++step) {
        const std::vector<std::int32_t> list = graph.adjacent_edges(current);
        std::int32_t next = -1;
        float step_length = 0.0f;
        for (std::int32_t e : list) {
            if (graph.edge(e).mesh_edges.empty()) continue;
            const std::int32_t o = graph.other_end(e, current);
            const Vec3 v = graph.node_position(o) - graph.node_position(current);
            const float len = length(v);
            // The cosine limit allows about a quarter of a degree off the direction to b. The
            // first edge that passes is taken, and the walk never backs up.
            if (!(len > kMerge) || dot(v * (1.0f / len), d) < 0.99999f ||
                walked + len > total + kNear) {
                continue;
            }
            next = o;
            step_length = len;
            break;
        }
        if (next < 0) return false;
        if (next == g) return true;
        walked += step_length;
        current = next;
    }
    // A chain that has not reached b's node after 64 edges counts as not covered.
    return false;
}

}  // namespace zelkor
