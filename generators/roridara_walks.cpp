// The loop, ring and strip walks of the quad-face tools over a QftTopology: the edge loop
// straight through regular vertices (breadth first, both directions alternating), the edge
// ring across opposite sides of quads, and the face loop of a strip of quads. Each costs the
// elements it visits: every test is a cached lookup, and the sets are hash sets.
#include <algorithm>
#include <deque>
#include <utility>

#include "generators/roridara_tools.h"

namespace zelkor {

namespace {

// Extends a selection from an edge, or from a pair of quads, to the loop, ring or strip it belongs
// to. The walks ask the topology for neighbours and quads, and with grow set they stop after the
// first step in each direction. Edge loops find their way by exclusion, collecting the sides of
// the faces beside the path, whereas rings and strips step from one side of a quad to the opposite
// one. The strip walk keeps its visited marks inside the topology, so it overwrites any marks left
// there; the other two use local sets.
bool alive_edge(const Mesh& mesh, std::uint32_t edge) {
    return edge != kNoId && edge < mesh.edges().size() && mesh.edges()[edge].alive;
}

// An alive soft edge between two triangles, neither of which has a second alive soft edge:
// the edge loop neither counts nor follows it.
bool is_pure_diagonal(QftTopology& t, std::uint32_t edge) {
    if (!qft_alive_soft_edge(t.mesh(), edge)) return false;
    const QftIds faces = t.edge_faces(edge);
    if (faces.size() != 2) return false;
    for (const std::uint32_t f : faces) {
        if (t.face_vertex_count(f) != 3) return false;
        std::size_t soft = 0;
        for (const std::uint32_t e : t.face_edges(f))
            soft += qft_alive_soft_edge(t.mesh(), e) ? 1 : 0;
        // The count includes the edge itself, so 1 means that it is the only soft edge of this
        // triangle.
        if (soft != 1) return false;
    }
    return true;
}

}  // namespace

// Collects the edges the loop must not turn onto. For a triangulated quad these are its four
// sides, without the diagonal.
void mark_ring_sides(QftTopology& topology, std::uint32_t edge, QftIdSet& set) {
    for (const std::uint32_t f : topology.edge_faces(edge)) {
        if (const QftQuad* q = topology.quad_of_face(f)) {
            set.insert(q->sides.begin(), q->sides.end());
        } else {
            const QftIds ring = topology.face_edges(f);
            set.insert(ring.begin(), ring.end());
        }
    }
}

std::vector<std::uint32_t> qft_edge_loop(QftTopology& topology, std::uint32_t edge, bool grow) {
    std::vector<std::uint32_t> loop;
    const Mesh& mesh = topology.mesh();
    if (!alive_edge(mesh, edge)) return loop;
    const std::size_t m = topology.edge_faces(edge).size();
    // Only border edges (one face) and edges between two faces have a loop; m then holds the walk
    // to edges of the same sort.
    if (m != 1 && m != 2) return loop;

    QftIdSet ring_sides;
    mark_ring_sides(topology, edge, ring_sides);
    QftIdSet visited;
    std::deque<std::uint32_t> queue{edge};
    std::size_t step = 0;
    while (!queue.empty()) {
        const std::uint32_t v = queue.front();
        queue.pop_front();
        std::uint32_t ends[2] = {kNoId, kNoId};
        if (!alive_edge(mesh, v) || !mesh.edge_endpoints(v, ends[0], ends[1])) continue;
        // Worked out before v is marked visited; otherwise v would be seen at both of its ends and
        // the walk would stop at once.
        bool continues[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            std::size_t count = 0;
            bool seen = false;
            for (const std::uint32_t e : topology.vertex_edges(ends[k])) {
                if (is_pure_diagonal(topology, e)) continue;
                ++count;
                seen = seen || visited.count(e) != 0;
            }
            // The end the walk came from already touches a visited edge, so only the far end goes
            // on. More than four edges, diagonals aside, also stop it.
            continues[k] = count <= 4 && !seen;
        }
        if (visited.insert(v).second) loop.push_back(v);
        std::size_t accepted = 0;
        for (int k = 0; k < 2; ++k) {
            if (!continues[k]) continue;
            for (const std::uint32_t e : topology.vertex_edges(ends[k])) {
                if (e == v || is_pure_diagonal(topology, e)) continue;
                // At a vertex with four edges, the left and right ones are sides of the quads
                // beside v, so only the edge straight ahead remains.
                if (ring_sides.count(e) != 0 || visited.count(e) != 0) continue;
                if (topology.edge_faces(e).size() != m) continue;
                queue.push_back(e);
                // Marked right away, so the sides of this edge's faces are also closed to the
                // candidates still to be tested.
                mark_ring_sides(topology, e, ring_sides);
                ++accepted;
            }
        }
        if (grow) {
            // If the start edge accepts 2 continuations, the loop ends at 3 edges; with none it
            // ends at 1.
            if (v == edge) step = accepted;
            if (loop.size() > step) break;
        }
    }
    return loop;
}

std::vector<std::uint32_t> qft_edge_ring(QftTopology& topology, std::uint32_t edge, bool grow) {
    std::vector<std::uint32_t> ring;
    if (!alive_edge(topology.mesh(), edge)) return ring;
    const QftIds faces = topology.edge_faces(edge);
    if (faces.size() != 1 && faces.size() != 2) return ring;
    ring.push_back(edge);
    QftIdSet listed{edge};
    std::vector<const QftQuad*> starts;
    for (const std::uint32_t f : faces) {
        if (const QftQuad* q = topology.quad_of_face(f)) starts.push_back(q);
    }
    for (const QftQuad* q : starts) {
        const int i = qft_side_index(*q, edge);
        if (i < 0) continue;
        // Sides 0 and 2 face each other, as do 1 and 3: index 3 leads to (3 + 2) % 4 = 1.
        std::uint32_t c = q->sides[static_cast<std::size_t>((i + 2) % 4)];
        if (c == kNoId) continue;
        for (;;) {
            ring.push_back(c);
            listed.insert(c);
            if (grow) break;
            q = topology.quad_across(*q, c);
            if (q == nullptr) break;
            const int j = qft_side_index(*q, c);
            if (j < 0) break;
            c = q->sides[static_cast<std::size_t>((j + 2) % 4)];
            // Coming back to a listed side ends the walk, which is how a strip that closes on
            // itself terminates.
            if (c == kNoId || listed.count(c) != 0) break;
        }
    }
    return ring;
}

std::vector<std::uint32_t> qft_face_loop(QftTopology& topology, const QftQuad& a, const QftQuad& b,
                                         bool grow) {
    std::vector<std::uint32_t> loop;
    const std::uint32_t shared = qft_shared_side(a, b);
    if (shared == kNoId) return loop;
    // Each entry pairs a quad with the side to leave by, starting away from the shared side.
    std::deque<std::pair<const QftQuad*, std::uint32_t>> queue{{&a, qft_opposite_side(a, shared)},
                                                               {&b, qft_opposite_side(b, shared)}};
    // The marks live in the topology and outlast a call, so old ones would block this walk.
    topology.clear_taken_faces();
    for (const QftQuad* q : {&a, &b}) {
        loop.insert(loop.end(), q->faces.begin(), q->faces.end());
        for (const std::uint32_t f : q->faces) topology.take_face(f);
    }
    while (!queue.empty()) {
        const auto [q, exit] = queue.front();
        queue.pop_front();
        if (exit == kNoId) continue;
        const QftIds across = topology.edge_faces(exit);
        if (across.size() != 2) continue;
        std::uint32_t g = kNoId;
        for (const std::uint32_t f : across) {
            if (!qft_quad_has_face(*q, f)) {
                g = f;
                break;
            }
        }
        if (g == kNoId) continue;
        const QftQuad* p = topology.quad_of_face(g);
        if (p == nullptr) continue;
        // Meeting a taken face means the strip has closed or crosses itself.
        if (std::any_of(p->faces.begin(), p->faces.end(),
                        [&topology](std::uint32_t f) { return topology.is_face_taken(f); })) {
            continue;
        }
        loop.insert(loop.end(), p->faces.begin(), p->faces.end());
        for (const std::uint32_t f : p->faces) topology.take_face(f);
        // The side just entered by decides the exit: the one opposite it.
        if (!grow) queue.emplace_back(p, qft_opposite_side(*p, exit));
    }
    return loop;
}

}  // namespace zelkor
