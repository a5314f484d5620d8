// The run closing: plane, ends on edges, the ring graph of the coplanar faces, snapping,
// Dijkstra's search with banned first segments, the ring tests and the local edits.
#include "core/edit/close_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <utility>

#include "core/geometry/path_sampling.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Equal to one step of the PointKey grid, so the distance tests and the keys work at the same
// scale.
constexpr float kPointTolerance = 1e-4f;
constexpr float kPlaneTolerance = 0.001f;
// Each refused ring costs one more search with one more banned segment, so this caps the number of
// searches for a run.
constexpr int kMaxCandidates = 6;

const char* const kTooShort = "the run is too short to close anything";
const char* const kEndNotOnEdge = "an end of the run is not on an edge";
const char* const kNotFlat = "the run is not flat, so it encloses nothing";
const char* const kNoEdges = "there are no edges in that plane to close the run through";
const char* const kSameEnds = "both ends of the run are the same point";
const char* const kNoRing = "no ring of edges closes that run";
const char* const kCollapsed = "the ring collapsed when it was welded";
const char* const kNoFace = "the ring produced no face";
const char* const kNotFinite = "a point of the run is not a number";

std::int64_t key_coordinate(float c) {
    // Keys are whole steps of 1e-4: 0.12344 becomes 1234 and 0.12346 becomes 1235. Equal keys mean
    // the same grid cell, not merely nearby points, which is why run ends are matched by distance
    // and only then by key.
    const float scaled = c * 10000.0f;
    const float rounded = std::round(scaled);  // halves away from zero
    // Past the 64-bit range a conversion is undefined: saturate instead.
    if (rounded >= 9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

// One direction of a ring segment, stored at the node it leaves. The position is the corner's own
// coordinate, not the key's rounded one, so a path is built from real corners.
struct Neighbour {
    PointKey key;
    float length = 0.0f;
    Vec3 position;
};

using KeyPair = std::pair<PointKey, PointKey>;

// Both directions of a segment give the same pair, so one entry in the banned set blocks it either
// way.
KeyPair ordered(PointKey a, PointKey b) { return a < b ? KeyPair{a, b} : KeyPair{b, a}; }

struct RunPlane {
    Vec3 origin;
    Vec3 normal;
    // This is a true distance only while the normal has unit length. A zero normal would put every
    // point at distance 0, so close_run_into_face replaces such a plane before using it.
    float distance(Vec3 p) const { return std::fabs(dot(p - origin, normal)); }
};

std::vector<Vec3> positions_of(const Mesh& mesh, std::uint32_t face) {
    std::vector<Vec3> out;
    for (std::uint32_t v : mesh.face_vertices(face)) out.push_back(mesh.vertices()[v].position());
    return out;
}

Aabb point_box(Vec3 p, float grow = 0.0f) {
    Aabb box;
    box.include_point(p - Vec3{grow, grow, grow});
    box.include_point(p + Vec3{grow, grow, grow});
    return box;
}

// A face of three or more corners, every one within 0.001 of the run's plane.
bool coplanar_ring(const Mesh& mesh, std::uint32_t face, const RunPlane& plane,
                   std::vector<Vec3>& ring) {
    // Ids that are out of range or belong to dead faces are turned away before the corners are
    // read. The ring may already be filled when a later test fails, so use it only after a true
    // result.
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return false;
    ring = positions_of(mesh, face);
    if (ring.size() < 3) return false;
    return std::all_of(ring.begin(), ring.end(),
                       [&](Vec3 q) { return plane.distance(q) <= kPlaneTolerance; });
}

// The graph of the ring segments of the coplanar faces, built node by node as the search
// reaches it: a node's list holds the segments at it in the order of the faces (by id) and
// their rings, each undirected segment once, which is the order a whole-mesh build gives.
struct RingGraph {
    // The nodes map is both a cache and the place of local edits. A node is read from the mesh
    // once; after that its list changes only through remove_neighbour and add_neighbour, so a
    // split made there is not overwritten by the mesh's still unsplit rings.
    Mesh& mesh;
    RunPlane plane;
    std::map<PointKey, std::vector<Neighbour>> nodes;

    const std::vector<Neighbour>& neighbours(const PointKey& key) {
        auto it = nodes.find(key);
        if (it != nodes.end()) return it->second;
        // The entry is created before it is filled, so a key with no segments is remembered as
        // empty and not searched again. Map references stay valid when other nodes are added.
        std::vector<Neighbour>& list = nodes[key];
        std::vector<Vec3> ring;
        // A key's position can be half a grid step off the real corner on each axis, so the box is
        // grown to still meet that corner's faces.
        for (std::uint32_t f : mesh.faces_touching_aabb(point_box(key.position(), 0.001f))) {
            if (!coplanar_ring(mesh, f, plane, ring)) continue;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const Vec3 a = ring[i];
                const Vec3 b = ring[(i + 1) % ring.size()];
                // A side this short can have both ends under one key, which would make a node its
                // own neighbour.
                if (!(distance(a, b) > kPointTolerance)) continue;
                const PointKey ka = PointKey::of(a);
                const PointKey kb = PointKey::of(b);
                const float len = distance(a, b);
                const auto add = [&](const PointKey& other, Vec3 where) {
                    // A side shared by two faces turns up once from each; the first one found
                    // stays.
                    const bool known = std::any_of(list.begin(), list.end(),
                                                   [&](const Neighbour& n) { return n.key == other; });
                    if (!known) list.push_back({other, len, where});
                };
                // A corner meets two sides of its ring, as the start of one and the end of the
                // other, so both ends are compared with the key.
                if (ka == key) add(kb, b);
                if (kb == key) add(ka, a);
            }
        }
        return list;
    }
    void remove_neighbour(const PointKey& from, const PointKey& to) {
        // Fills the node first. Otherwise the access below would create an empty entry, which
        // later calls would take for a finished list.
        neighbours(from);
        auto& list = nodes[from];
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Neighbour& n) { return n.key == to; }),
                   list.end());
    }
    void add_neighbour(const PointKey& at, const Neighbour& n) {
        // A node in the middle of an edge is no ring's corner, so this call gives it an empty
        // list, and the pushed neighbours become its only ones.
        neighbours(at);
        nodes[at].push_back(n);
    }
    // The nodes whose segments come near the point, in key order.
    std::vector<PointKey> nodes_near(Vec3 p) {
        std::set<PointKey> keys;
        std::vector<Vec3> ring;
        for (std::uint32_t f : mesh.faces_touching_aabb(point_box(p, 2e-4f))) {
            if (!coplanar_ring(mesh, f, plane, ring)) continue;
            for (Vec3 q : ring) keys.insert(PointKey::of(q));
        }
        std::vector<PointKey> out;
        for (const PointKey& k : keys) {
            // Keys whose corners have no usable segment are dropped, since a run end snapped there
            // could not be left again.
            if (!neighbours(k).empty()) out.push_back(k);
        }
        return out;
    }
};

// The key is set when the end lies on a vertex; a and b, the ends of the segment it divides, are
// set when it does not. The point is set in both cases.
struct RunEnd {
    Vec3 point;
    bool on_vertex = false;
    PointKey key;
    Vec3 a;
    Vec3 b;
};

float distance_to_boundary(const std::vector<Vec3>& ring, Vec3 p) {
    // An empty ring leaves infinity, which fails each caller's tolerance test.
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        best = std::min(best, point_segment_distance(p, ring[i], ring[(i + 1) % ring.size()]));
    }
    return best;
}

// Step 2: the plane of a straight run, from a face around its first point.
bool plane_from_face(Mesh& mesh, const std::vector<Vec3>& points, RunPlane& plane) {
    for (std::uint32_t f : mesh.faces_touching_aabb(point_box(points[0]))) {
        const std::vector<Vec3> ring = positions_of(mesh, f);
        if (ring.size() < 3) continue;
        // A straight run spans no plane of its own, so it borrows one from a face. Newell's normal
        // is either unit length or zero, and 0.5 tells the two apart.
        const Vec3 n = newell_normal(ring);
        if (length(n) < 0.5f) continue;
        const RunPlane candidate{ring[0], n};
        const bool flat = std::all_of(points.begin(), points.end(), [&](Vec3 p) {
            return candidate.distance(p) <= kPlaneTolerance;
        });
        // The whole run must be flat in this face's plane, and its first point must lie on the
        // face's outline, not just inside it. Where several faces qualify, the first one returned
        // by the query wins.
        if (!flat || distance_to_boundary(ring, points[0]) > kPointTolerance) continue;
        plane = candidate;
        return true;
    }
    return false;
}

// Step 4.
bool end_on_coplanar_edge(Mesh& mesh, const RunPlane& plane, Vec3 p) {
    // An early check with twice the tolerances used later, 0.002 for the plane and 2e-4 for the
    // edge. It can refuse a run cheaply, but snap_run_end makes the final decision at 1e-4.
    for (std::uint32_t f : mesh.faces_touching_aabb(point_box(p))) {
        const std::vector<Vec3> ring = positions_of(mesh, f);
        if (ring.size() < 3) continue;
        const bool in_plane = std::all_of(ring.begin(), ring.end(), [&](Vec3 q) {
            return plane.distance(q) <= 0.002f;
        });
        if (in_plane && distance_to_boundary(ring, p) <= 2e-4f) return true;
    }
    return false;
}

// Step 6: over the nodes near the point in key order (nodes farther away can neither be
// within 1e-4 nor carry a segment that is).
bool snap_run_end(RingGraph& graph, Vec3 p, RunEnd& end) {
    const std::vector<PointKey> near = graph.nodes_near(p);
    float best = std::numeric_limits<float>::infinity();
    const PointKey* found = nullptr;
    for (const PointKey& key : near) {
        const float d = distance(key.position(), p);
        // The nearest vertex wins, and on an exact tie the later key does. Vertices are tried
        // before segments, so an end beside a corner reuses that corner instead of dividing the
        // edge next to it.
        if (d <= kPointTolerance && d <= best) {
            best = d;
            found = &key;
        }
    }
    if (found != nullptr) {
        end.on_vertex = true;
        end.key = *found;
        end.point = found->position();
        return true;
    }
    best = kPointTolerance;
    bool any = false;
    for (const PointKey& key : near) {
        const Vec3 a = key.position();
        for (const Neighbour& n : graph.neighbours(key)) {
            float t = 0.0f;
            const float d = point_segment_distance(p, a, n.position, &t);
            // t is a fraction of the segment, so the parts next to its ends are left out: 0.001 at
            // each end of a segment 10 long. A division there would leave a sliver of an edge.
            if (d <= best && t > 1e-4f && t < 0.9999f) {
                best = d;
                // The end moves onto the segment itself, so the vertex later inserted from it does
                // not bend the edge.
                end.point = a + (n.position - a) * t;
                end.a = a;
                end.b = n.position;
                any = true;
            }
        }
    }
    end.on_vertex = false;
    // The search starts at the tolerance and accepts equality, so this strict test turns away an
    // end lying exactly 1e-4 from its best segment.
    return any && best < kPointTolerance;
}

struct HeapEntry {
    float distance;
    PointKey key;
    bool operator>(const HeapEntry& o) const {
        // With std::greater the heap gives the shortest distance first. Equal distances give the
        // smaller key first, so the chosen path does not depend on the order of insertion.
        if (distance != o.distance) return distance > o.distance;
        return o.key < key;
    }
};

std::vector<Vec3> shortest_edge_path(RingGraph& graph, const PointKey& start,
                                     Vec3 start_point, const PointKey& goal,
                                     const std::set<KeyPair>& banned) {
    std::map<PointKey, float> dist;
    std::map<PointKey, PointKey> previous;
    std::map<PointKey, Vec3> where;
    std::priority_queue<HeapEntry, std::vector<HeapEntry>, std::greater<HeapEntry>> heap;
    dist[start] = 0.0f;
    where[start] = start_point;
    heap.push({0.0f, start});
    bool reached = false;
    while (!heap.empty()) {
        const HeapEntry top = heap.top();
        heap.pop();
        // A shorter way to a node pushes a second entry and leaves the old one in the heap. If a
        // node was first reached at 5 and then at 3, the entry with 5 is skipped here.
        if (top.distance > dist[top.key] + 1e-6f) continue;
        if (top.key == goal) {
            reached = true;
            break;
        }
        const std::vector<Neighbour> list = graph.neighbours(top.key);
        for (const Neighbour& n : list) {
            if (banned.count(ordered(top.key, n.key)) != 0) continue;
            const float candidate = top.distance + n.length;
            const auto known = dist.find(n.key);
            // An improvement must exceed 1e-6, so rounding noise between paths of equal length
            // does not rewrite the predecessors.
            if (known == dist.end() || candidate < known->second - 1e-6f) {
                dist[n.key] = candidate;
                previous[n.key] = top.key;
                where[n.key] = n.position;
                heap.push({candidate, n.key});
            }
        }
    }
    std::vector<Vec3> path;
    if (!reached) return path;
    PointKey at = goal;
    path.push_back(where[at]);
    // Walks back from the goal through the predecessors, so the path comes out goal first and is
    // reversed below. When start and goal differ, it holds both of them.
    while (!(at == start)) {
        const auto p = previous.find(at);
        if (p == previous.end()) return {};
        at = p->second;
        path.push_back(where[at]);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

float cross2(Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; }
Vec2 sub2(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }

// Decides whether a candidate ring may become a face: it must be flat, have some area, not cross
// itself and not surround the centre of a coplanar face already there. A refusal makes
// close_run_into_face look for another way round.
bool ring_is_acceptable(Mesh& mesh, const std::vector<Vec3>& ring, const RunPlane& plane) {
    const std::size_t n = ring.size();
    if (n < 3) return false;
    for (Vec3 p : ring) {
        if (plane.distance(p) > kPlaneTolerance) return false;
    }
    // Half the Newell vector's length is the area. A run that lies along the very edges of the
    // path goes out and comes back over the same line, encloses nothing and stops here.
    if (length(newell_vector(ring)) * 0.5f < 1e-6f) return false;
    const PlaneFrame frame = PlaneFrame::from_ring(ring);
    if (!(dot(frame.normal, frame.normal) > 0.5f)) return false;
    std::vector<Vec2> local;
    local.reserve(n);
    for (Vec3 p : ring) local.push_back(frame.to_local(p));
    for (std::size_t i = 0; i < n; ++i) {
        // Neighbouring sides share a corner and cannot properly cross, so j starts two sides on,
        // and the next test leaves out the first and last side. For four corners only the pairs
        // 0-2 and 1-3 remain.
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const Vec2 a = local[i], b = local[(i + 1) % n];
            const Vec2 c = local[j], d = local[(j + 1) % n];
            const float o1 = cross2(sub2(b, a), sub2(c, a));
            const float o2 = cross2(sub2(b, a), sub2(d, a));
            const float o3 = cross2(sub2(d, c), sub2(a, c));
            const float o4 = cross2(sub2(d, c), sub2(b, c));
            // A value near zero means that an end lies on the line of the other side. Such
            // touching or collinear pairs are not counted as crossings.
            if (std::fabs(o1) < 1e-9f || std::fabs(o2) < 1e-9f || std::fabs(o3) < 1e-9f ||
                std::fabs(o4) < 1e-9f) {
                continue;
            }
            // Each side must separate the ends of the other. For (0,0)-(2,2) and (0,2)-(2,0) the
            // four values are 4, -4, -4 and 4, so both pairs differ in sign and the ring is
            // refused.
            if ((o1 > 0) != (o2 > 0) && (o3 > 0) != (o4 > 0)) return false;
        }
    }
    // The coplanar faces whose centre can lie inside: those whose bounds meet the ring's.
    Aabb box;
    for (Vec3 p : ring) box.include_point(p);
    // The ring and a coplanar face may each lie 0.001 off the plane, on opposite sides, so their
    // bounds can be 0.002 apart and still have to meet.
    box.min -= Vec3{0.002f, 0.002f, 0.002f};
    box.max += Vec3{0.002f, 0.002f, 0.002f};
    std::vector<Vec3> face_ring;
    for (std::uint32_t f : mesh.faces_touching_aabb(box)) {
        if (!coplanar_ring(mesh, f, plane, face_ring)) continue;
        // A centre inside means that the ring would cover a face that already fills that place, so
        // the run has to be closed the other way round.
        if (point_in_polygon(local, frame.to_local(mesh.face_center(f)))) return false;
    }
    return true;
}

CloseRunResult refuse(const char* message) {
    CloseRunResult r;
    r.message = message;
    return r;
}

// The faces whose ring runs along A-B take the end's vertex (step 7, found locally).
void insert_end_vertex(Mesh& mesh, const RunEnd& end, std::map<std::uint32_t, std::vector<std::uint32_t>>& rings,
                       std::int64_t& split_faces) {
    // The vertex is made only when the first matching face turns up, and the other faces along the
    // edge then share it.
    std::uint32_t v = kNoId;
    std::vector<std::uint32_t> faces = mesh.faces_touching_aabb(point_box(end.point, 2e-4f));
    for (std::uint32_t f : faces) {
        if (!mesh.faces()[f].alive) continue;
        auto it = rings.find(f);
        // The other end of the run may already have changed this face, so its pending ring goes
        // before the mesh's. Ring 1 2 3 4 with 9 put on side 1-2 and 8 on side 3-4 becomes 1 9 2 3
        // 8 4; starting from the mesh again would lose the 9.
        std::vector<std::uint32_t> ring = it != rings.end() ? it->second : mesh.face_vertices(f);
        const std::size_t n = ring.size();
        if (n < 3) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 p = mesh.vertices()[ring[i]].position();
            const Vec3 q = mesh.vertices()[ring[(i + 1) % n]].position();
            // Both directions are accepted because two faces wound alike run their shared edge in
            // opposite ways.
            const bool match =
                (distance(p, end.a) <= kPointTolerance && distance(q, end.b) <= kPointTolerance) ||
                (distance(p, end.b) <= kPointTolerance && distance(q, end.a) <= kPointTolerance);
            if (!match) continue;
            if (v == kNoId) v = mesh.find_or_add_vertex(end.point, kPointTolerance);
            if (std::find(ring.begin(), ring.end(), v) == ring.end()) {
                ring.insert(ring.begin() + std::ptrdiff_t(i) + 1, v);
                // Only the pending ring is stored. The face itself changes later, once a closing
                // ring has been accepted and welded.
                rings[f] = std::move(ring);
                ++split_faces;
            }
            break;
        }
    }
}

}  // namespace

PointKey PointKey::of(Vec3 p) {
    return {key_coordinate(p.x), key_coordinate(p.y), key_coordinate(p.z)};
}

Vec3 PointKey::position() const {
    // Gives the grid point, not the original one: 0.12344 comes back as about 0.1234, up to half a
    // step off on each axis.
    return {static_cast<float>(x) * 1e-4f, static_cast<float>(y) * 1e-4f,
            static_cast<float>(z) * 1e-4f};
}

float point_segment_distance(Vec3 p, Vec3 a, Vec3 b, float* t_out) {
    const Vec3 d = b - a;
    const float dd = dot(d, d);
    float t = 0.0f;
    // A segment of almost no length keeps t at 0 and is measured as the point a. Otherwise the
    // clamp holds the foot on the segment: from (3,1) to the segment (0,0)-(2,0), t is 1.5,
    // becomes 1, and the distance is about 1.414.
    if (dd > 1e-20f) t = std::clamp(dot(p - a, d) / dd, 0.0f, 1.0f);
    if (t_out != nullptr) *t_out = t;
    return length(p - (a + d * t));
}

bool point_in_polygon(const std::vector<Vec2>& ring, Vec2 p) {
    bool inside = false;
    const std::size_t n = ring.size();
    // j trails i by one and starts at the last corner, so the closing side is included. For an
    // empty ring n - 1 wraps round, but the loop does not run and the answer is false.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 ai = ring[i];
        const Vec2 aj = ring[j];
        // Counts the sides crossed by a ray towards +x; an odd count is inside. The strict test on
        // both ends counts a corner on the ray for only one of two sides passing through it, and
        // it leaves out horizontal sides, which have no single crossing.
        if ((p.y < ai.y) != (p.y < aj.y) && p.x < ring_side_crossing_x(ai, aj, p.y)) {
            inside = !inside;
        }
    }
    return inside;
}

Vec3 newell_normal(const std::vector<Vec3>& ring) {
    const Vec3 v = newell_vector(ring);
    const float len = length(v);
    // A zero vector stands for "no plane": straight, collapsed or cancelling rings. The negated
    // test sends a length that is not a number the same way.
    if (!(len > 1e-12f)) return {};
    return v * (1.0f / len);
}

CloseRunResult close_run_into_face(Mesh& mesh, const std::vector<Vec3>& run) {
    // A point that is not a number is refused before any key is made from it.
    for (Vec3 p : run) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return refuse(kNotFinite);
    }
    std::vector<Vec3> points;
    for (Vec3 p : run) {
        // Compared with the last point kept, not the last one read, so small steps add up: x
        // values 0, 0.00006 and 0.00012 keep the first and the third.
        if (points.empty() || distance(p, points.back()) > kPointTolerance) points.push_back(p);
    }
    if (points.size() < 2) return refuse(kTooShort);

    RunPlane plane{points[0], newell_normal(points)};
    // A bent run defines its plane itself; a straight one, including every run of two points,
    // needs a face at its first point.
    if (length(plane.normal) < 0.5f && !plane_from_face(mesh, points, plane))
        return refuse(kEndNotOnEdge);
    for (Vec3 p : points) {
        if (plane.distance(p) > kPlaneTolerance) return refuse(kNotFlat);
    }
    if (!end_on_coplanar_edge(mesh, plane, points.front()) ||
        !end_on_coplanar_edge(mesh, plane, points.back())) {
        return refuse(kEndNotOnEdge);
    }

    // The first coplanar face (in id order) gives the orientation and the attributes; with no
    // coplanar face holding a segment longer than 1e-4 there is nothing to close through.
    std::int32_t first_coplanar = -1;
    bool any_segment = false;
    {
        std::vector<Vec3> ring;
        // Stops once both answers are known. They may come from different faces: the first
        // coplanar one counts even if its own sides are all too short, and the scan then goes on
        // for a usable segment.
        for (std::uint32_t f : mesh.alive_faces()) {
            if (!coplanar_ring(mesh, f, plane, ring)) continue;
            if (first_coplanar < 0) first_coplanar = static_cast<std::int32_t>(f);
            for (std::size_t i = 0; i < ring.size() && !any_segment; ++i) {
                any_segment = distance(ring[i], ring[(i + 1) % ring.size()]) > kPointTolerance;
            }
            if (any_segment) break;
        }
    }
    if (!any_segment) return refuse(kNoEdges);
    RingGraph graph{mesh, plane, {}};

    RunEnd ends[2];
    if (!snap_run_end(graph, points.front(), ends[0]) ||
        !snap_run_end(graph, points.back(), ends[1])) {
        return refuse(kEndNotOnEdge);
    }

    CloseRunResult result;
    std::map<std::uint32_t, std::vector<std::uint32_t>> split_rings;
    for (const RunEnd& end : ends) {
        // An end on an existing vertex already has its node in the graph, so nothing is divided
        // for it.
        if (end.on_vertex) continue;
        insert_end_vertex(mesh, end, split_rings, result.split_faces);
        const PointKey ka = PointKey::of(end.a);
        const PointKey kb = PointKey::of(end.b);
        const PointKey kp = PointKey::of(end.point);
        // The segment a-b is replaced by a-p and p-b, entered from both sides. For an edge of 5
        // divided 2 from a, the new lengths are 2 and 3. If a-b stayed, the search could run past
        // the end of the run instead of stopping at it.
        graph.remove_neighbour(ka, kb);
        graph.remove_neighbour(kb, ka);
        graph.add_neighbour(ka, {kp, distance(end.a, end.point), end.point});
        graph.add_neighbour(kb, {kp, distance(end.b, end.point), end.point});
        graph.add_neighbour(kp, {ka, distance(end.a, end.point), end.a});
        graph.add_neighbour(kp, {kb, distance(end.b, end.point), end.b});
    }

    const PointKey start = ends[0].on_vertex ? ends[0].key : PointKey::of(ends[0].point);
    const PointKey goal = ends[1].on_vertex ? ends[1].key : PointKey::of(ends[1].point);
    if (start == goal) return refuse(kSameEnds);

    std::set<KeyPair> banned;
    std::vector<Vec3> candidate;
    std::vector<Vec3> path;
    bool accepted = false;
    for (int round = 0; round < kMaxCandidates && !accepted; ++round) {
        path = shortest_edge_path(graph, start, ends[0].point, goal, banned);
        if (path.size() < 2) return refuse(kNoRing);
        candidate = points;
        // The run goes from start to goal, so the path is added backwards to lead home, without
        // its two ends, which the run already has. For the path s u v g this adds v and then u; a
        // path of a single edge adds nothing.
        for (std::size_t k = path.size() - 1; k-- > 1;) candidate.push_back(path[k]);
        if (ring_is_acceptable(mesh, candidate, plane)) {
            accepted = true;
            break;
        }
        // Banning the first segment forces the next search to leave the start another way. Bans
        // pile up over the rounds, and once no route to the goal is left, the search returns an
        // empty path and the run is refused.
        banned.insert(ordered(PointKey::of(path[0]), PointKey::of(path[1])));
    }
    if (!accepted) return refuse(kNoRing);
    result.path_edges = static_cast<std::int64_t>(path.size()) - 1;

    const Vec3 reference = newell_normal(positions_of(mesh, std::uint32_t(first_coplanar)));
    // The new face is turned to point the same way as the first coplanar face, whichever way the
    // run was drawn.
    if (dot(reference, newell_normal(candidate)) < 0.0f)
        std::reverse(candidate.begin(), candidate.end());

    std::vector<std::uint32_t> welded;
    for (Vec3 p : candidate) {
        // The candidate still holds the run's ends as drawn. Welding within 1e-4 brings them onto
        // the vertices they were snapped to, including one just added on an edge.
        const std::uint32_t v = mesh.find_or_add_vertex(p, kPointTolerance);
        if (welded.empty() || welded.back() != v) welded.push_back(v);
    }
    while (welded.size() > 1 && welded.back() == welded.front()) welded.pop_back();
    if (welded.size() < 3) {
        CloseRunResult r = refuse(kCollapsed);
        // By now the path is known, and the divided edges have been counted, so a late refusal
        // still reports both numbers.
        r.path_edges = result.path_edges;
        r.split_faces = result.split_faces;
        return r;
    }

    // The first coplanar face lends its material and layer; read before it may be replaced.
    const Face first = mesh.faces()[first_coplanar];
    // The faces along the ends' edges take their vertices; everything else stays as it is.
    if (!split_rings.empty()) {
        std::vector<std::uint32_t> old_faces;
        std::vector<FaceRecord> records;
        // Ids and records are filled in the same pass, so they match by position. Material, layer
        // and visibility are copied along, since the replacement is described by its record.
        for (const auto& [f, new_ring] : split_rings) {
            old_faces.push_back(f);
            FaceRecord record;
            record.ring = new_ring;
            const Face& face = mesh.faces()[f];
            record.material = face.material;
            record.layer = face.layer;
            record.visible = face.visible;
            records.push_back(std::move(record));
        }
        // Done before the new face is added, so the neighbouring rings already contain the ends'
        // vertices, and the new face meets them side to side instead of ending in the middle of an
        // edge.
        mesh.replace_faces(old_faces, records, &old_faces);
    }
    const std::optional<std::uint32_t> made = mesh.add_ngon(welded);
    if (!made) {
        CloseRunResult r = refuse(kNoFace);
        r.path_edges = result.path_edges;
        r.split_faces = result.split_faces;
        return r;
    }
    mesh.set_face_material(*made, first.material);
    mesh.set_face_layer(*made, first.layer);
    std::vector<std::uint32_t> near = welded;
    // Sorted first because unique removes only neighbouring repeats; each vertex is then handed on
    // once for relinking.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    mesh.relink_edges_near_vertices(near);
    result.ok = true;
    result.face = static_cast<std::int32_t>(*made);
    result.area = mesh.face_area(*made);
    return result;
}

}  // namespace zelkor
