// Soft move: the vertex graph along face edges, the plan (distances, weights and the seam
// counts) and the move itself.
#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "core/edit/organise.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"
#include "core/spatial/point_grid.h"

namespace zelkor {

// Moves handle vertices by a delta and takes nearby vertices along by a weight drawn from their
// distance. The graph builder turns the sides of alive faces into packed neighbour lists. The
// planner measures distance straight through space or along that graph, and lists weights without
// changing the mesh. The move builds the graph only for the surface metric, and writes positions
// once the whole plan is ready, so distances always refer to the shape before the move.
VertexGraph build_vertex_graph(const Mesh& mesh) {
    VertexGraph g;
    const std::uint64_t nv = mesh.vertices().size();
    const auto& verts = mesh.vertices();
    struct Pair {
        std::uint32_t u, v;
        float length;
    };
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 2) continue;
        bool usable = true;
        // One dead or out-of-range corner rejects the whole face, because joining the remaining
        // corners would invent edges the face does not have.
        for (const std::uint32_t v : ring) usable = usable && v < nv && verts[v].alive;
        if (!usable) continue;
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t u = ring[i];
            const std::uint32_t v = ring[(i + 1) % n];
            if (u == v) continue;
            const float len = distance(verts[u].position(), verts[v].position());
            // Sides touching a non-finite position are left out, so path lengths never pick up NaN
            // or infinity from a link.
            if (std::isfinite(len)) pairs.push_back({u, v, len});
        }
    }
    // Packed lists: count, place, then sort each list by neighbour and keep one entry each.
    std::vector<std::uint64_t> count(nv + 1, 0);
    for (const Pair& p : pairs) {
        // Each side is counted at both ends because it is stored once in each vertex's list.
        ++count[p.u];
        ++count[p.v];
    }
    std::vector<std::uint64_t> start(nv + 1, 0);
    // Running sum of the counts: 2, 1, 1 gives starts 0, 2, 3, 4, and list v occupies start[v] up
    // to start[v + 1].
    for (std::uint64_t v = 0; v < nv; ++v) start[v + 1] = start[v] + count[v];
    std::vector<VertexGraph::Link> raw(start[nv]);
    // A separate write cursor for each list; start must stay intact because the sorting below
    // still needs the bounds.
    std::vector<std::uint64_t> fill(start.begin(), start.end() - 1);
    for (const Pair& p : pairs) {
        raw[fill[p.u]++] = {p.v, p.length};
        raw[fill[p.v]++] = {p.u, p.length};
    }
    g.offsets.assign(nv + 1, 0);
    g.links.reserve(raw.size());
    for (std::uint64_t v = 0; v < nv; ++v) {
        auto first = raw.begin() + static_cast<std::ptrdiff_t>(start[v]);
        auto last = raw.begin() + static_cast<std::ptrdiff_t>(start[v + 1]);
        std::stable_sort(first, last, [](const VertexGraph::Link& a, const VertexGraph::Link& b) {
            return a.neighbour < b.neighbour;
        });
        for (auto it = first; it != last; ++it) {
            // Two faces sharing an edge file it twice. Sorting has put the copies side by side, so
            // comparing with the previous entry is enough to keep the first.
            if (it != first && it->neighbour == (it - 1)->neighbour) continue;
            g.links.push_back(*it);
        }
        // Written even for an empty list, so that the offsets stay continuous. Vertices without
        // links are not counted.
        g.offsets[v + 1] = g.links.size();
        if (g.offsets[v + 1] > g.offsets[v] && verts[v].alive) ++g.vertex_count;
    }
    // Each remaining edge is present in the lists of both its ends.
    g.edge_count = g.links.size() / 2;
    return g;
}

namespace {

// The box a point must lie in to be within reach of any point of the box.
bool outside_grown(const Aabb& box, Vec3 p, float reach) {
    // A NaN coordinate fails all these comparisons and would pass as inside, so callers test
    // is_finite first.
    return p.x < box.min.x - reach || p.x > box.max.x + reach || p.y < box.min.y - reach ||
           p.y > box.max.y + reach || p.z < box.min.z - reach || p.z > box.max.z + reach;
}

float falloff_weight(std::uint8_t falloff, float d, float radius) {
    if (d == 0.0f) return 1.0f;
    // Falls from 1 at a handle to 0 at the radius. At a quarter of the radius r is 0.75, which
    // gives 0.84375 smooth, 0.5625 sharp and 0.75 in the default case.
    const float r = 1.0f - d / radius;
    switch (falloff) {
        case kSoftSmooth: {
            const float u = std::clamp(r, 0.0f, 1.0f);
            return u * u * (3.0f - 2.0f * u);
        }
        case kSoftSharp:
            return r * r;
        case kSoftConstant:
            return 1.0f;
        default:
            return r;
    }
}

}  // namespace

SoftMovePlan plan_soft_move(const Mesh& mesh, const VertexGraph* graph,
                            const std::vector<std::uint32_t>& handles,
                            const SoftMoveOptions& options) {
    SoftMovePlan plan;
    const float radius = options.radius;
    if (handles.empty()) {
        plan.message = "no handle vertex given";
        return plan;
    }
    // The negated comparison rejects zero and negative values. The radius is a divisor in the
    // falloff, so this must come first.
    if (!std::isfinite(radius) || !(radius > 0.0f)) {
        plan.message = "radius must be finite and positive";
        return plan;
    }
    if (!std::isfinite(options.weld_tolerance) || !(options.weld_tolerance > 0.0f)) {
        plan.message = "weld tolerance must be finite and positive";
        return plan;
    }
    if (!std::isfinite(options.move_eps) || options.move_eps < 0.0f) {
        plan.message = "move epsilon must be finite and non-negative";
        return plan;
    }
    // Any metric value other than kSoftSpace is treated as surface, matching the choice made in
    // soft_move_vertices.
    const bool surface = options.metric != kSoftSpace;
    if (surface && graph == nullptr) {
        plan.message = "the surface metric needs a vertex graph";
        return plan;
    }
    const auto& verts = mesh.vertices();
    const std::uint64_t nv = verts.size();
    std::vector<std::uint32_t> hs;
    for (const std::uint32_t h : handles) {
        // Unusable handles are dropped quietly; the plan fails only when none remain. The reported
        // handle count is taken after removing repeats.
        if (h < nv && verts[h].alive && is_finite(verts[h].position())) hs.push_back(h);
    }
    std::sort(hs.begin(), hs.end());
    hs.erase(std::unique(hs.begin(), hs.end()), hs.end());
    if (hs.empty()) {
        plan.message = "no alive handle vertex";
        return plan;
    }
    plan.handles = hs.size();

    // Straight-line distance to the nearest handle, needed only below the radius: vertices
    // outside the handles' box grown by the radius are farther, the rest ask a grid of the
    // handles (a slightly wider query, then the exact float distance).
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity marks a vertex with no handle in reach, so it fails the later radius tests without
    // a special case.
    std::vector<float> s(nv, inf);
    Aabb handle_box;
    PointGrid handle_grid;
    for (const std::uint32_t h : hs) {
        handle_box.include_point(verts[h].position());
        handle_grid.add(h, verts[h].position());
    }
    handle_grid.build();
    const float reach = radius * 1.0001f + 1e-30f;
    for (std::uint64_t v = 0; v < nv; ++v) {
        if (!verts[v].alive) continue;
        const Vec3 p = verts[v].position();
        if (!is_finite(p) || outside_grown(handle_box, p, reach)) continue;
        for (const std::uint32_t h : handle_grid.within_radius(p, reach)) {
            // The wider query may store a distance at or just past the radius; the strict
            // comparisons further down exclude it.
            s[v] = std::min(s[v], distance(p, verts[h].position()));
        }
    }

    std::vector<float> d;
    if (!surface) {
        d = s;
    } else {
        plan.graph_vertices = graph->vertex_count;
        plan.graph_edges = graph->edge_count;
        d.assign(nv, inf);
        using Item = std::pair<float, std::uint32_t>;
        // std::greater puts the smallest distance on top, with the lower vertex id first on ties.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (const std::uint32_t h : hs) {
            d[h] = 0.0f;
            heap.push({0.0f, h});
        }
        const bool graph_fits = graph->offsets.size() == nv + 1;
        while (!heap.empty()) {
            const auto [dist, v] = heap.top();
            heap.pop();
            if (!(dist < radius)) break;
            // Shorter routes are pushed as new entries rather than updating old ones. If a vertex
            // was queued at 5 and then at 3, the 5 surfaces later and is discarded here.
            if (dist > d[v]) continue;
            // With a graph sized for another vertex count the lists cannot be indexed, so only the
            // handles themselves are reached, at distance 0.
            if (!graph_fits) continue;
            for (const VertexGraph::Link* l = graph->begin_of(v); l != graph->end_of(v); ++l) {
                const std::uint32_t n = l->neighbour;
                if (n >= nv || !verts[n].alive) continue;
                const float c = d[v] + l->length;
                // Routes that reach the radius are never queued, which bounds the search to the
                // neighbourhood of the handles.
                if (c < d[n] && c < radius) {
                    d[n] = c;
                    heap.push({c, n});
                }
            }
        }
    }

    PointGrid reached;
    Aabb reached_box;
    std::vector<std::uint8_t> is_reached(nv, 0);
    for (std::uint64_t vi = 0; vi < nv; ++vi) {
        if (!verts[vi].alive) continue;
        const auto v = static_cast<std::uint32_t>(vi);
        if (d[v] < radius) {
            is_reached[v] = 1;
            const float w = falloff_weight(options.falloff, d[v], radius);
            // A vertex whose weight rounds to zero is not listed, yet it still counts as reached
            // for the seam check.
            if (w > 0.0f || options.falloff == kSoftConstant) {
                plan.weights.push_back({v, d[v], w});
                plan.largest_distance = std::max(plan.largest_distance, d[v]);
            }
            reached.add(v, verts[v].position());
            // Near a handle in a straight line but not along the edges, such as the far side of a
            // narrow gap. With the space metric d equals s, so this stays 0.
            reached_box.include_point(verts[v].position());
        } else if (s[v] < radius) {
            ++plan.space_only;
        }
    }
    reached.build();
    const float tol = options.weld_tolerance;
    const float tol_reach = tol * 1.0001f + 1e-30f;
    // Counts vertices staying behind although a reached one lies within the weld tolerance, such
    // as the unlinked copy on a seam. With the space metric, vertices just beyond the radius can
    // count too.
    for (std::uint64_t v = 0; v < nv; ++v) {
        if (!verts[v].alive || is_reached[v]) continue;
        const Vec3 p = verts[v].position();
        if (!is_finite(p) || outside_grown(reached_box, p, tol_reach)) continue;
        if (!reached.within_radius(p, tol).empty()) ++plan.coincident_unreached;
    }
    plan.ok = true;
    return plan;
}

SoftMoveResult soft_move_vertices(Mesh& mesh, const std::vector<std::uint32_t>& handles, Vec3 delta,
                                  const SoftMoveOptions& options) {
    SoftMoveResult r;
    if (!is_finite(delta)) {
        r.message = "delta must be finite";
        return r;
    }
    SoftMovePlan plan;
    if (options.metric == kSoftSpace) {
        plan = plan_soft_move(mesh, nullptr, handles, options);
    } else {
        const VertexGraph graph = build_vertex_graph(mesh);
        plan = plan_soft_move(mesh, &graph, handles, options);
    }
    if (!plan.ok) {
        r.message = plan.message;
        return r;
    }
    r.handles = plan.handles;
    r.space_only = plan.space_only;
    r.coincident_unreached = plan.coincident_unreached;
    r.considered = plan.weights.size();
    // Failed plans have returned by now, so a refused move leaves the mesh untouched.
    mesh.touch(kDirtyVertices);
    auto& verts = mesh.vertices();
    for (const SoftMoveWeight& w : plan.weights) {
        if (w.vertex >= verts.size() || !verts[w.vertex].alive) continue;
        const Vec3 shift = delta * w.weight;
        const float m = length(shift);
        // The threshold applies to the weighted shift, not to delta: a delta of length 4 at weight
        // 0.5 is tested as 2. With an epsilon of 0, zero shifts are still skipped and not counted
        // as moved.
        if (!(m > options.move_eps)) continue;
        Vertex& rec = verts.write(w.vertex);
        rec.set_position(rec.position() + shift);
        ++r.moved;
        r.total_move += m;
        r.max_move = std::max(r.max_move, m);
        r.farthest_moved = std::max(r.farthest_moved, w.distance);
    }
    if (r.moved > 0) {
        // Unmoved corners can belong to faces that changed shape, so all alive faces get new
        // normals, once, after the last position is written.
        for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
            if (mesh.faces()[f].alive) mesh.update_face_normal(static_cast<std::uint32_t>(f));
        }
    }
    r.ok = true;
    return r;
}

}  // namespace zelkor
