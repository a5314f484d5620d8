// The freehand closing: stroke cover, candidate planes, ring tracing with emptiness probes and
// the orientation vote, splits at the stroke's ends, the faces and the clean-up.
#include "core/edit/close_stroke.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "core/edit/close_run.h"
#include "core/edit/planar_region.h"
#include "core/edit/stroke_graph.h"
#include "core/mesh/mesh.h"
#include "core/mesh/records.h"

namespace zelkor {

namespace {

// Two points at most this far apart count as one place throughout the closing: for stroke points,
// ring sides, face corners and edge ends alike.
constexpr float kMerge = 2e-4f;
// Greatest distance from a candidate plane, on either side, at which a node still belongs to it.
// It also decides when two near-parallel candidate planes are one.
constexpr float kPlaneReach = 5e-4f;
constexpr float kTwoPi = 6.2831855f;

CloseStrokeResult refuse_stroke(const char* message) {
    CloseStrokeResult r;
    r.message = message;
    return r;
}

using DirectedPair = std::pair<std::int32_t, std::int32_t>;

bool in_plane(const StrokeGraph& g, const StrokePlane& plane, std::int32_t node) {
    return std::fabs(plane.signed_distance(g.node_position(node))) <= kPlaneReach;
}

// Walks from s over t, at each node taking the in-plane edge that keeps the enclosed region
// tightest on the left, until the step s to t comes up again. Success gives at least three
// distinct nodes, with out.edges[i] joining node i to node i + 1 and the last edge returning to
// node 0. A dead plane, a loop that misses the start or a missing edge gives false.
bool trace_ring(StrokeGraph& g, const StrokePlane& plane, std::int32_t s, std::int32_t t,
                std::set<DirectedPair>& traced, TracedRing& out) {
    std::vector<std::int32_t> ring{s};
    std::set<DirectedPair> visited{{s, t}};
    std::int32_t previous = s;
    std::int32_t current = t;
    int steps = 0;
    for (;;) {
        ring.push_back(current);
        const Vec2 pc = plane.to_local(g.node_position(current));
        const Vec2 pp = plane.to_local(g.node_position(previous));
        // Direction from the current node back to the one just left; each candidate's turn is
        // measured clockwise from it.
        const float alpha = std::atan2(pp.y - pc.y, pp.x - pc.x);
        const std::vector<std::int32_t> list = g.adjacent_edges(current);
        std::int32_t chosen = -1;
        float best = 1e9f;
        for (std::int32_t e : list) {
            if (g.edge(e).superseded) continue;
            const std::int32_t o = g.other_end(e, current);
            if (!in_plane(g, plane, o)) continue;
            float turn = 0.0f;
            if (o == previous) {
                // Going straight back ranks as a full turn, so it is taken only at a dead end. The
                // walk then comes out of a spur, and the spike is removed below.
                turn = kTwoPi;
            } else {
                const Vec2 po = plane.to_local(g.node_position(o));
                const float beta = std::atan2(po.y - pc.y, po.x - pc.x);
                // The turn is brought into the range just above 0 to a full circle, and the
                // smallest wins. Going from (0,0) to (1,0), the back direction is pi: a neighbour
                // at (1,1) gives pi/2 and one at (1,-1) gives 3pi/2, so the left turn is chosen. A
                // square walked counter-clockwise therefore keeps its inside on the left.
                turn = alpha - beta;
                while (turn <= 1e-6f) turn += kTwoPi;
                while (turn > kTwoPi) turn -= kTwoPi;
            }
            if (turn < best) {
                best = turn;
                chosen = o;
            }
        }
        if (chosen < 0) return false;
        // Reaching s is not enough to stop, since a ring may pass through s on its way out of a
        // spur. The walk is closed when it is about to repeat its first directed step; s was
        // pushed a second time by then and is taken off.
        if (current == s && chosen == t) {
            ring.pop_back();
            break;
        }
        // A directed step taken twice without meeting the start means the walk is circling
        // elsewhere and would not end. The step limit bounds very large outlines as well.
        if (!visited.insert({current, chosen}).second) return false;
        if (++steps >= 3000) return false;
        previous = current;
        current = chosen;
    }
    // Recorded before the spikes go and before the checks below, so the caller does not walk the
    // same outline again from another of its sides, even when this ring is refused.
    for (std::size_t i = 0; i < ring.size(); ++i) traced.insert({ring[i], ring[(i + 1) % ring.size()]});
    // Spikes: a node equal to the one two places back takes the last one away instead.
    std::vector<std::int32_t> clean;
    // For A B C B D, the second B finds B two places back, drops C and is not pushed itself, which
    // leaves A B D.
    for (std::int32_t n : ring) {
        if (clean.size() >= 2 && clean[clean.size() - 2] == n) {
            clean.pop_back();
        } else {
            clean.push_back(n);
        }
    }
    // The same for a spike whose tip is the first node, which the pass above cannot see: T B C D B
    // loses T and the last B and becomes B C D.
    while (clean.size() >= 3 && clean[1] == clean.back()) {
        clean.erase(clean.begin());
        clean.pop_back();
    }
    if (clean.size() < 3) return false;
    std::vector<std::int32_t> sorted = clean;
    std::sort(sorted.begin(), sorted.end());
    // A node that still occurs twice means the outline touches itself, and it could not serve as a
    // simple face boundary.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    out.nodes = clean;
    out.edges.clear();
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const std::int32_t e = g.find_edge(clean[i], clean[(i + 1) % clean.size()]);
        if (e < 0) return false;
        out.edges.push_back(e);
    }
    return true;
}

// Tells whether p lies inside a living face of the same plane, whichever way that face looks.
// Parallel faces are told apart by comparing the offset of their first corner with that of p, with
// 0.002 allowed.
bool point_in_coplanar_face(Mesh& mesh, const StrokePlane& plane, Vec3 p) {
    Aabb box;
    box.include_point(p - Vec3{kPlaneReach, kPlaneReach, kPlaneReach});
    box.include_point(p + Vec3{kPlaneReach, kPlaneReach, kPlaneReach});
    const float pd = plane.signed_distance(p);
    const Vec2 q = plane.to_local(p);
    std::vector<std::uint32_t> ring;
    std::vector<Vec2> local;
    for (std::uint32_t f : mesh.faces_touching_aabb(box)) {
        if (!mesh.faces()[f].alive) continue;
        if (std::fabs(dot(normalize(mesh.faces()[f].normal), plane.n)) < 0.999f) continue;
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        const Vec3 first = mesh.vertices()[ring[0]].position();
        if (std::fabs(plane.signed_distance(first) - pd) > 0.002f) continue;
        local.clear();
        for (std::uint32_t v : ring) local.push_back(plane.to_local(mesh.vertices()[v].position()));
        if (point_in_polygon(local, q)) return true;
    }
    return false;
}

// Neighbouring faces with consistent winding run along their shared edge in opposite directions.
// Each living face beside a ring side votes: running the same way as the ring speaks for reversing
// it, running the other way for keeping it. A tie, or no neighbour at all, keeps the ring as
// traced.
bool orientation_reversed(const Mesh& mesh, const StrokeGraph& g, const StrokePlane& plane,
                          const TracedRing& ring) {
    int same = 0;
    int opposite = 0;
    const auto& hes = mesh.half_edges();
    const std::size_t n = ring.nodes.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3 r = g.node_position(ring.nodes[(k + 1) % n]) - g.node_position(ring.nodes[k]);
        for (std::uint32_t e : g.edge(ring.edges[k]).mesh_edges) {
            if (e >= mesh.edges().size()) continue;
            const std::uint32_t h = mesh.edges()[e].half_edge;
            if (h >= hes.size()) continue;
            for (std::uint32_t side : {h, hes[h].twin}) {
                if (side >= hes.size() || !hes[side].alive) continue;
                const std::uint32_t f = hes[side].face;
                if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
                const std::uint32_t next = hes[side].next;
                if (next >= hes.size()) continue;
                // Directions are compared rather than end points, because a ring side may cover
                // just part of a mesh edge that the stroke's end has not split yet.
                const Vec3 gvec = mesh.vertices()[hes[next].vertex].position() -
                                  mesh.vertices()[hes[side].vertex].position();
                const float lg = length(gvec);
                const float lr = length(r);
                if (!(lg > kMerge && lr > kMerge)) continue;
                const float c = dot(r * (1.0f / lr), gvec * (1.0f / lg));
                // A coplanar neighbour counts four times, so one of them outvotes three faces that
                // meet the ring at an angle.
                const int weight =
                    std::fabs(dot(normalize(mesh.faces()[f].normal), plane.n)) > 0.999f ? 4 : 1;
                if (c > 0.9999f) same += weight;
                if (c < -0.9999f) opposite += weight;
            }
        }
    }
    return same > opposite;
}

// An accepted ring with its plane. The nodes stay counter-clockwise about plane.n; reverse tells
// face_of_ring to wind the face the other way.
struct StrokeRing {
    TracedRing ring;
    StrokePlane plane;
    bool reverse = false;
};

// Gathers, over all end splits, what the clean-up needs: vertices whose edges must be linked
// again, and edges of replaced faces that may have lost their last face. Both lists may hold
// duplicates.
struct SplitContext {
    std::vector<std::uint32_t> touched;
    std::vector<std::uint32_t> old_edges;
    std::int64_t split_faces = 0;
};

// A side of a face about to be replaced, with its edge record copied by value so that the flags
// outlive the erased face.
struct FlaggedSegment {
    Vec3 a;
    Vec3 b;
    Edge flags;
};

// True when a and b are the two ends of one ring side, in either order and by position. Such a
// stretch will be an edge of a new face and needs no curve of its own.
bool on_ring_side(const StrokeGraph& g, const std::vector<StrokeRing>& rings, Vec3 a, Vec3 b) {
    for (const StrokeRing& r : rings) {
        const std::size_t n = r.ring.nodes.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 p = g.node_position(r.ring.nodes[i]);
            const Vec3 q = g.node_position(r.ring.nodes[(i + 1) % n]);
            if ((distance(p, a) <= kMerge && distance(q, b) <= kMerge) ||
                (distance(p, b) <= kMerge && distance(q, a) <= kMerge)) {
                return true;
            }
        }
    }
    return false;
}

// Step 7 for one end record.
void split_faces_at_end(Mesh& mesh, const StrokeGraph& g, const StrokeGraph::EndOnEdge& end,
                        const std::vector<StrokeRing>& rings, SplitContext& ctx) {
    // The positions are copied before the new vertex is added. The sides to split are later found
    // by these places, not by vertex ids, so a face with its own vertices at the same spots is
    // split too.
    const Vec3 p = g.node_position(end.node);
    const Vec3 pa = mesh.vertices()[end.a].position();
    const Vec3 pb = mesh.vertices()[end.b].position();
    const std::uint32_t w = mesh.find_or_add_vertex(p, 1e-4f);
    bool found = false;
    Aabb box;
    box.include_point(p - Vec3{0.002f, 0.002f, 0.002f});
    box.include_point(p + Vec3{0.002f, 0.002f, 0.002f});
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : mesh.faces_touching_aabb(box)) {
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        // A face that already has w as a corner needs no split, and inserting w again would give
        // it a repeated corner.
        if (n < 3 || std::find(ring.begin(), ring.end(), w) != ring.end()) continue;
        std::size_t at = n;
        for (std::size_t i = 0; i < n && at == n; ++i) {
            const Vec3 x = mesh.vertices()[ring[i]].position();
            const Vec3 y = mesh.vertices()[ring[(i + 1) % n]].position();
            if ((distance(x, pa) <= kMerge && distance(y, pb) <= kMerge) ||
                (distance(x, pb) <= kMerge && distance(y, pa) <= kMerge)) {
                at = i;
            }
        }
        if (at == n) continue;
        found = true;
        // The sides and their flags have to be collected before erase_face, since the replacement
        // face starts without them.
        std::vector<FlaggedSegment> segments;
        const auto& hes = mesh.half_edges();
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            const std::uint32_t next = hes[h].next;
            const std::uint32_t e = hes[h].edge;
            if (next >= hes.size() || e >= mesh.edges().size()) continue;
            segments.push_back({mesh.vertices()[hes[h].vertex].position(),
                                mesh.vertices()[hes[next].vertex].position(), mesh.edges()[e]});
        }
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            if (hes[h].edge < mesh.edges().size()) ctx.old_edges.push_back(hes[h].edge);
        }
        const Face old = mesh.faces()[f];
        mesh.erase_face(f);
        std::vector<std::uint32_t> with_w = ring;
        // w goes between the two ends of the matched side: with corners a b c d and at = 1 the
        // ring becomes a b w c d; with at = 3 it goes to the end, between d and a.
        with_w.insert(with_w.begin() + std::ptrdiff_t(at) + 1, w);
        const std::optional<std::uint32_t> made = mesh.add_ngon(with_w);
        // When the replacement is refused the old face comes back. Its edges are already in
        // old_edges, but the clean-up spares an edge that has a face.
        if (!made) {
            mesh.restore_face(f);
            continue;
        }
        mesh.set_face_material(*made, old.material);
        mesh.touch(kDirtyFaces);
        {
            Face& rec = mesh.faces().write(*made);
            rec.layer = old.layer;
            rec.visible = old.visible;
            rec.extras = old.extras;
        }
        const auto& hes2 = mesh.half_edges();
        for (std::uint32_t h : mesh.face_half_edges(*made)) {
            const std::uint32_t next = hes2[h].next;
            const std::uint32_t e = hes2[h].edge;
            if (next >= hes2.size() || e >= mesh.edges().size()) continue;
            const Vec3 x = mesh.vertices()[hes2[h].vertex].position();
            const Vec3 y = mesh.vertices()[hes2[next].vertex].position();
            // A new edge takes the flags of the old side that holds both its ends. Both halves of
            // the split side lie on it, so each inherits its soft, visible and seam flags; the
            // other sides match themselves.
            for (const FlaggedSegment& s : segments) {
                if (point_segment_distance(x, s.a, s.b) <= kMerge &&
                    point_segment_distance(y, s.a, s.b) <= kMerge) {
                    mesh.touch(kDirtyEdges);
                    Edge& rec = mesh.edges().write(e);
                    rec.soft = s.flags.soft;
                    rec.visible = s.flags.visible;
                    rec.seam = s.flags.seam;
                    break;
                }
            }
        }
        ctx.touched.insert(ctx.touched.end(), with_w.begin(), with_w.end());
        ++ctx.split_faces;
    }
    // The undivided edge is retired once no face uses it. An edge that had no face to begin with
    // also comes here, with found still false.
    if (end.edge < mesh.edges().size() && mesh.edges()[end.edge].alive &&
        mesh.edge_faces(end.edge).empty()) {
        mesh.touch(kDirtyEdges);
        mesh.edges().write(end.edge).alive = 0;
        if (!found) {
            // Loose linework: its halves stay as curves unless a new face took them as sides.
            if (!on_ring_side(g, rings, pa, p)) mesh.add_curve({pa, p}, false);
            if (!on_ring_side(g, rings, p, pb)) mesh.add_curve({p, pb}, false);
        }
    }
}

// Step 8 for one accepted ring; -1 when no face was made.
std::int32_t face_of_ring(Mesh& mesh, StrokeGraph& g, const StrokeRing& sr,
                          std::vector<std::uint32_t>& touched,
                          std::set<std::pair<std::uint64_t, std::uint64_t>>& consumed) {
    std::vector<std::int32_t> nodes = sr.ring.nodes;
    std::vector<std::int32_t> edges = sr.ring.edges;
    // Edge i must join nodes i and i + 1, so the edges are looked up again rather than reversed.
    // Nodes A B C have edges AB, BC, CA; reversed to C B A they need CB, BA, AC, while the
    // reversed list would start with CA.
    if (sr.reverse) {
        std::reverse(nodes.begin(), nodes.end());
        edges.clear();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            edges.push_back(g.find_edge(nodes[i], nodes[(i + 1) % nodes.size()]));
    }
    const std::size_t n = nodes.size();
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 p = g.node_position(nodes[i]);
        std::uint32_t vertex = kNoId;
        // The corner is first sought among the ends of mesh edges under the two sides that meet
        // here, the incoming side first. Using that vertex joins the new face to its neighbours
        // where several vertices share one place.
        for (std::int32_t ge : {edges[(i + n - 1) % n], edges[i]}) {
            if (ge < 0 || vertex != kNoId) continue;
            for (std::uint32_t me : g.edge(ge).mesh_edges) {
                std::uint32_t a = kNoId, b = kNoId;
                if (!mesh.edge_endpoints(me, a, b)) continue;
                if (a < mesh.vertices().size() && distance(mesh.vertices()[a].position(), p) <= kMerge) {
                    vertex = a;
                } else if (b < mesh.vertices().size() &&
                           distance(mesh.vertices()[b].position(), p) <= kMerge) {
                    vertex = b;
                }
                if (vertex != kNoId) break;
            }
        }
        if (vertex == kNoId) vertex = mesh.find_or_add_vertex(p, 1e-4f);
        // Two successive nodes may resolve to one vertex; it is kept once, and the closing step
        // after the loop does the same for last and first. Fewer than three distinct corners then
        // make no face.
        if (ids.empty() || ids.back() != vertex) ids.push_back(vertex);
    }
    while (ids.size() > 1 && ids.back() == ids.front()) ids.pop_back();
    if (ids.size() < 3) return -1;
    const std::optional<std::uint32_t> made = mesh.add_ngon(ids);
    if (!made) return -1;
    // Nodes may lie slightly off the candidate plane, so the finished face is measured and taken
    // away again if it is not flat within 0.001.
    if (!mesh.is_face_planar(*made, 0.001f)) {
        mesh.erase_face(*made);
        return -1;
    }
    // Material and layer come from the first living coplanar neighbour met along the sides. The
    // new face itself is passed over, as it may already be listed at the edge. Without such a
    // neighbour it keeps what add_ngon gave it.
    bool attributed = false;
    for (std::int32_t ge : edges) {
        if (ge < 0 || attributed) continue;
        for (std::uint32_t me : g.edge(ge).mesh_edges) {
            if (attributed) break;
            for (std::uint32_t f : mesh.edge_faces(me)) {
                if (f == *made || f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
                if (std::fabs(dot(normalize(mesh.faces()[f].normal), sr.plane.n)) < 0.999f)
                    continue;
                const Face src = mesh.faces()[f];
                mesh.set_face_material(*made, src.material);
                mesh.touch(kDirtyFaces);
                mesh.faces().write(*made).layer = src.layer;
                attributed = true;
                break;
            }
        }
    }
    touched.insert(touched.end(), ids.begin(), ids.end());
    // Noted only once the face stands, so a ring that failed does not cause its curves to be
    // switched off.
    for (std::int32_t ge : edges) {
        if (ge < 0) continue;
        for (const auto& ref : g.edge(ge).curve_segments) consumed.insert(ref);
    }
    return static_cast<std::int32_t>(*made);
}

}  // namespace

// Adds the plane through p with normal along c, unless c is nearly zero, the plane is already
// listed or six are held. Planes found first win, so the order in which the caller offers them
// matters.
void add_candidate_plane(std::vector<StrokePlane>& planes, Vec3 c, Vec3 p) {
    const float len = length(c);
    if (!(len >= 1e-6f)) return;
    Vec3 n = normalize(c * (1.0f / len));
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const float largest = ax >= ay && ax >= az ? n.x : (ay >= az ? n.y : n.z);
    // The component of largest size is made positive, so opposite cross products give one normal:
    // (0,0,-2) and (0,0,3) both become (0,0,1).
    if (largest < 0.0f) n = -n;
    // The helper axis must not be nearly parallel to n, or the cross product would vanish. With u
    // and v built this way u x v = n, so a positive area in local coordinates means
    // counter-clockwise about n.
    const Vec3 h = std::fabs(n.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    const Vec3 u = normalize(cross(h, n));
    const Vec3 v = cross(n, u);
    for (const StrokePlane& q : planes) {
        if (std::fabs(dot(n, q.n)) > 0.9999f && std::fabs(dot(p - q.o, q.n)) <= kPlaneReach)
            return;
    }
    if (planes.size() >= 6) return;
    planes.push_back({n, u, v, p});
}

// Shoelace sum, positive for a counter-clockwise ring: (0,0), (2,0), (2,1), (0,1) gives 4 / 2 = 2.
// It is summed in double because the products of small rings far from the origin nearly cancel.
float polygon_signed_area(const std::vector<Vec2>& ring) {
    double sum = 0.0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[(i + 1) % n];
        sum += double(a.x) * double(b.y) - double(a.y) * double(b.x);
    }
    return static_cast<float>(sum * 0.5);
}

// Everything up to the accepted rings is search; the edits made here begin with the splits. The
// order matters: rings and votes are settled on the undivided mesh, faces are built once the
// stroke's ends are vertices, and edges and curves are retired last, when it is known what still
// uses them.
CloseStrokeResult close_stroke_into_face(Mesh& mesh, const std::vector<Vec3>& stroke) {
    std::vector<Vec3> points;
    for (Vec3 p : stroke) {
        // A point that is not a number is refused before any grid cell is made from it.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return refuse_stroke("a point of the stroke is not a number");
        if (points.empty() || distance(p, points.back()) > kMerge) points.push_back(p);
    }
    if (points.size() < 2) return refuse_stroke("the stroke is too short to close anything");
    if (distance(points.front(), points.back()) <= kMerge)
        return refuse_stroke("a closed stroke is made into a face by the loop rule");

    StrokeGraph g(mesh, true);
    g.mark_end_on_edge(points.front());
    g.mark_end_on_edge(points.back());
    std::vector<std::int32_t> stroke_nodes;
    for (Vec3 p : points) stroke_nodes.push_back(g.find_or_add_node(p));
    for (std::int32_t n : stroke_nodes) g.expand_node(n);
    // Counted before the stroke's own missing segments are added to the graph further down, so
    // those cannot make a loose end look connected.
    if (g.edges_at(stroke_nodes.front()).size() < 2 || g.edges_at(stroke_nodes.back()).size() < 2)
        return refuse_stroke("an end of the stroke meets no edge");

    // Cover the stroke by existing edges where it runs along them.
    std::vector<DirectedPair> pairs;
    std::vector<std::int32_t> superseded;
    // Each stroke segment is replaced by the chain of existing edges lying along it, if one leads
    // from a to b. A segment from 0 to 3 walked over nodes at 1 and 2 yields the pairs 0-1, 1-2
    // and 2-3.
    for (std::size_t i = 0; i + 1 < stroke_nodes.size(); ++i) {
        const std::int32_t a = stroke_nodes[i];
        const std::int32_t b = stroke_nodes[i + 1];
        if (a == b) continue;
        const std::int32_t direct = g.find_edge(a, b);
        const Vec3 d = normalize(g.node_position(b) - g.node_position(a));
        const float span = distance(g.node_position(b), g.node_position(a));
        std::vector<std::int32_t> path{a};
        std::int32_t current = a;
        float walked = 0.0f;
        bool reached = false;
        for (int step = 0; step < 64 && !reached; ++step) {
            const std::vector<std::int32_t> list = g.adjacent_edges(current);
            std::int32_t next = -1;
            float len = 0.0f;
            for (std::int32_t e : list) {
                const StrokeGraph::Edge& edge = g.edge(e);
                if ((edge.mesh_edges.empty() && edge.curve_segments.empty()) || edge.superseded)
                    continue;
                const std::int32_t o = g.other_end(e, current);
                const Vec3 v = g.node_position(o) - g.node_position(current);
                const float lv = length(v);
                // The next edge must point along the segment to within about a quarter of a degree
                // and may not overshoot its end by more than 4e-4. Each step therefore moves
                // forward, and 64 steps bound the walk.
                if (!(lv > kMerge) || dot(v * (1.0f / lv), d) < 0.99999f ||
                    walked + lv > span + 4e-4f) {
                    continue;
                }
                next = o;
                len = lv;
                break;
            }
            if (next < 0) break;
            path.push_back(next);
            walked += len;
            current = next;
            reached = next == b;
        }
        if (reached && path.size() >= 3) {
            // With a real chain of two or more edges, a direct edge without mesh edges would be a
            // second line over the same stretch. Marking it superseded makes the tracing follow
            // the chain.
            if (direct >= 0 && g.edge(direct).mesh_edges.empty()) {
                g.edge(direct).superseded = 1;
                superseded.push_back(direct);
            }
            for (std::size_t k = 0; k + 1 < path.size(); ++k) pairs.emplace_back(path[k], path[k + 1]);
        } else {
            // The bare segment has to be a graph edge, because trace_ring moves along edges and
            // looks up every side.
            if (direct < 0) g.find_or_add_edge(a, b);
            pairs.emplace_back(a, b);
        }
    }
    if (pairs.empty()) return refuse_stroke("the stroke does not lie on any edge");

    std::vector<StrokePlane> planes;
    for (const auto& [p, q] : pairs) {
        const Vec3 d = normalize(g.node_position(q) - g.node_position(p));
        for (std::int32_t node : {p, q}) {
            const std::vector<std::int32_t> list = g.edges_at(node);
            for (std::int32_t e : list) {
                if (g.edge(e).superseded) continue;
                const Vec3 v = g.node_position(g.other_end(e, node)) - g.node_position(node);
                const float lv = length(v);
                if (lv <= kMerge) continue;
                const Vec3 c = cross(d, v);
                // d has length one, so this compares the sine of the angle with 0.001: an edge
                // almost in line with the stroke fixes no plane.
                if (length(c) < 0.001f * lv) continue;
                add_candidate_plane(planes, c, g.node_position(p));
            }
        }
    }
    if (planes.empty()) return refuse_stroke("the edges that meet the stroke do not span a plane");

    std::vector<StrokeRing> accepted;
    // Shared by all planes, so a ring of the same nodes found in two nearly equal planes is faced
    // once.
    std::set<std::vector<std::int32_t>> seen;
    for (const StrokePlane& plane : planes) {
        std::set<DirectedPair> traced;
        for (const auto& [p, q] : pairs) {
            if (!in_plane(g, plane, p) || !in_plane(g, plane, q)) continue;
            // Each direction traces the region on its own left, so the two starts can find a ring
            // on either side of the stroke.
            for (const DirectedPair& start : {DirectedPair{p, q}, DirectedPair{q, p}}) {
                if (traced.count(start) != 0) continue;
                TracedRing ring;
                if (!trace_ring(g, plane, start.first, start.second, traced, ring)) continue;
                std::vector<Vec2> local;
                for (std::int32_t n : ring.nodes) local.push_back(plane.to_local(g.node_position(n)));
                // A walk round the outside of the linework comes out clockwise, with negative
                // area; it is dropped together with slivers.
                if (polygon_signed_area(local) < 1e-8f) continue;
                std::vector<std::int32_t> key = ring.nodes;
                std::sort(key.begin(), key.end());
                if (!seen.insert(key).second) continue;
                // Emptiness is tested just inside each side: plane.n x e points left, into the
                // ring, by a fifth of the side but at most 0.002. A side of 0.005 is probed 0.001
                // in, one of 0.01 or more 0.002 in. In a narrow ring the step can leave through
                // the opposite side, so the probe must also lie in the ring. One probe in an
                // existing face rejects the ring.
                bool hit = false;
                const std::size_t n = ring.nodes.size();
                for (std::size_t k = 0; k < n && !hit; ++k) {
                    const Vec3 a = g.node_position(ring.nodes[k]);
                    const Vec3 b = g.node_position(ring.nodes[(k + 1) % n]);
                    const float lab = distance(a, b);
                    if (lab < 0.002f) continue;
                    const Vec3 e = (b - a) * (1.0f / lab);
                    const Vec3 m = cross(plane.n, e);
                    const Vec3 probe = (a + b) * 0.5f + m * std::min(0.2f * lab, 0.002f);
                    hit = point_in_polygon(local, plane.to_local(probe)) &&
                          point_in_coplanar_face(mesh, plane, probe);
                }
                if (hit) continue;
                accepted.push_back({ring, plane, orientation_reversed(mesh, g, plane, ring)});
            }
        }
    }
    if (accepted.empty()) return refuse_stroke("no empty ring of edges closes there");

    CloseStrokeResult result;
    SplitContext ctx;
    // An end that no accepted ring uses leaves the faces beside it undivided.
    for (const StrokeGraph::EndOnEdge& end : g.ends_on_edges()) {
        const bool on_ring = std::any_of(accepted.begin(), accepted.end(), [&](const StrokeRing& r) {
            return std::find(r.ring.nodes.begin(), r.ring.nodes.end(), end.node) != r.ring.nodes.end();
        });
        if (on_ring) split_faces_at_end(mesh, g, end, accepted, ctx);
    }
    result.split_faces = ctx.split_faces;

    std::vector<std::int32_t> created;
    std::set<std::pair<std::uint64_t, std::uint64_t>> consumed;
    for (const StrokeRing& r : accepted) {
        const std::int32_t f = face_of_ring(mesh, g, r, ctx.touched, consumed);
        if (f >= 0) created.push_back(f);
    }
    // Splits already made are not undone by this refusal, so their number is still reported.
    if (created.empty()) {
        CloseStrokeResult r = refuse_stroke("the ring could not be faced");
        r.split_faces = ctx.split_faces;
        return r;
    }

    // Each vertex is passed once, and the relinking comes before the check for unused edges, which
    // asks which faces an edge has.
    std::sort(ctx.touched.begin(), ctx.touched.end());
    ctx.touched.erase(std::unique(ctx.touched.begin(), ctx.touched.end()), ctx.touched.end());
    mesh.relink_edges_near_vertices(ctx.touched);
    for (std::uint32_t e : ctx.old_edges) {
        if (e < mesh.edges().size() && mesh.edges()[e].alive && mesh.edge_faces(e).empty()) {
            mesh.touch(kDirtyEdges);
            mesh.edges().write(e).alive = 0;
        }
    }
    for (std::int32_t f : created) mesh.update_face_normal(std::uint32_t(f));

    std::map<std::uint64_t, std::uint64_t> used;
    for (const auto& ref : consumed) ++used[ref.first];
    for (std::int32_t e : superseded) {
        for (const auto& ref : g.edge(e).curve_segments) {
            ++used[ref.first];
            consumed.insert(ref);
        }
    }
    const auto& counts = g.curve_segment_counts();
    // A curve is switched off when as many segments are used as it has in the graph; with two of
    // three used it stays alive. A curve without a count is switched off too.
    for (const auto& [curve, n] : used) {
        const auto it = counts.find(curve);
        if (it == counts.end() || it->second <= n) mesh.set_curves_alive(curve, curve + 1, false);
    }

    result.faces = created;
    // A single new face may surround existing coplanar faces, since the probes look just inside
    // its border. It is then imprinted with them, and the resulting faces replace it in the
    // answer; if the imprint fails, the plain face is reported.
    if (created.size() == 1 && !mesh.coplanar_faces_within_face(std::uint32_t(created[0])).empty()) {
        const PlanarRegionResult re = mesh.imprint_coplanar_face(std::uint32_t(created[0]));
        if (re.ok) {
            const std::vector<std::uint32_t>& list = re.inside_faces.empty() ? re.new_faces : re.inside_faces;
            result.faces.assign(list.begin(), list.end());
        }
    }
    result.ok = !result.faces.empty();
    if (!result.ok) result.message = "no face was made";
    return result;
}

}  // namespace zelkor
