// Picking and measuring queries of a Mesh: nearest vertex, curve and guide by linear scans
// (ties to the later element), point-on-face tests against the stored normal, the perimeter
// of a face set, bounds and box queries through the spatial index, and the edges around a
// vertex in fan order. All read only; the index queries may rebuild the index first.
#include "core/mesh/pick_queries.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/math/cut_away_plane.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// The point of the segment A-B nearest P.
Vec3 nearest_on_segment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    const float dd = dot(d, d);
    // Below a squared length of 1e-12 the division by dd would be by zero or nearly so, and one
    // end serves as the nearest point.
    if (dd < 1e-12f) return a;
    // t is the projection of p along the segment, held to its ends: with a = (0,0,0), b = (4,0,0)
    // and p = (6,3,0), 24 / 16 = 1.5 becomes 1 and b is returned.
    const float t = std::clamp(dot(p - a, d) / dd, 0.0f, 1.0f);
    return a + d * t;
}

}  // namespace

float point_segment_distance(Vec3 p, Vec3 a, Vec3 b) {
    return length(p - nearest_on_segment(p, a, b));
}

std::uint32_t Mesh::nearest_vertex(Vec3 point, float max_distance, const CutAwayPlane* cut) const {
    std::uint32_t best = kNoId;
    float bound = max_distance;
    for (std::uint64_t v = 0; v < vertices_.size(); ++v) {
        if (!vertices_[v].alive) continue;
        if (cut && cut->cuts_away(vertices_[v].position())) continue;
        const float d = length(vertices_[v].position() - point);
        // The limit is inclusive and shrinks to each accepted distance, so a vertex exactly
        // max_distance away still counts; with none in reach the result stays kNoId.
        if (d <= bound) {
            best = static_cast<std::uint32_t>(v);
            bound = d;
        }
    }
    return best;
}

// out_index is written only when a curve qualifies and keeps the caller's value on false. It is a
// position in curves_, dead entries counted, and does not say which segment was nearest.
bool Mesh::nearest_curve(Vec3 point, float max_distance, std::uint64_t& out_index,
                         bool include_bound, const CutAwayPlane* cut) const {
    bool found = false;
    float bound = max_distance;
    for (std::uint64_t i = 0; i < curves_.size(); ++i) {
        const Curve& c = curves_[i];
        if (!c.alive || c.points.size() < 2 || (c.bound && !include_bound)) continue;
        const std::size_t n = c.points.size();
        // A closed curve has one more segment, from its last point back to its first: four points
        // give four segments closed and three open.
        const std::size_t segments = c.closed ? n : n - 1;
        for (std::size_t s = 0; s < segments; ++s) {
            const Vec3 at = nearest_on_segment(point, c.points[s], c.points[(s + 1) % n]);
            // The cut is tested at the segment's nearest point alone, so each segment is taken or
            // passed over as a whole.
            if (cut && cut->cuts_away(at)) continue;
            const float d = length(point - at);
            if (d <= bound) {
                bound = d;
                out_index = i;
                found = true;
            }
        }
    }
    return found;
}

bool Mesh::nearest_guide(Vec3 point, float max_distance, std::uint64_t& out_index) const {
    bool found = false;
    float bound = max_distance;
    for (std::uint64_t i = 0; i < guides_.size(); ++i) {
        Vec3 a = guides_[i].a;
        Vec3 b = guides_[i].b;
        // Two points within 1e-6 of each other give no direction to normalize, so such a guide
        // keeps its own ends.
        if (guides_[i].infinite != 0 && length(b - a) > 1e-6f) {
            // A line guide stands for a 2,000 m segment centred between its two points.
            const Vec3 mid = (a + b) * 0.5f;
            const Vec3 dir = normalize(b - a);
            // For points at x = 0 and x = 2 the middle is 1 and the ends become -999 and 1001; a
            // query point beyond an end is measured to that end.
            a = mid - dir * 1000.0f;
            b = mid + dir * 1000.0f;
        }
        const float d = point_segment_distance(point, a, b);
        if (d <= bound) {
            bound = d;
            out_index = i;
            found = true;
        }
    }
    return found;
}

bool Mesh::face_contains_point(std::uint32_t face, Vec3 point, float tolerance) const {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    const std::vector<std::uint32_t> ring = face_vertices(face);
    // The stored normal is used as it stands, not measured again from the ring; a face whose
    // normal is zero contains no point.
    const Vec3 n = faces_[face].normal;
    if (ring.size() < 3 || length_squared(n) < 1e-12f) return false;
    const std::uint64_t nv = vertices_.size();
    if (ring[0] >= nv) return false;
    const Vec3 q = vertices_[ring[0]].position();
    if (std::fabs(dot(point - q, n)) > tolerance) return false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const std::uint32_t a = ring[i];
        const std::uint32_t b = ring[(i + 1) % ring.size()];
        // The ring walk does not check vertex ids, so each is checked here before its position is
        // read.
        if (a >= nv || b >= nv) return false;
        const Vec3 va = vertices_[a].position();
        const Vec3 e = vertices_[b].position() - va;
        const float len = length(e);
        if (len < 1e-9f) continue;
        // Signed distance from the edge's line, positive on the inner side of a ring wound
        // counter-clockwise about n. For the edge (0,0,0) to (2,0,0), n = +z and the point
        // (1,-0.5,0) it is -1 / 2 = -0.5, outside for any tolerance below 0.5.
        const float s = dot(cross(e, point - va), n) / len;
        if (s < -tolerance) return false;
    }
    return true;
}

float Mesh::perimeter_of_faces(const std::vector<std::uint32_t>& faces) const {
    // Faces in first-appearance order, so the float sum has one defined order.
    std::vector<std::uint32_t> order;
    std::unordered_set<std::uint32_t> set;
    for (std::uint32_t f : faces) {
        // The set answers membership and drops repeats, while the separate list keeps the order,
        // which an unordered set does not.
        if (f < faces_.size() && faces_[f].alive && set.insert(f).second) order.push_back(f);
    }
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t nv = vertices_.size();
    std::unordered_set<std::uint32_t> seen;
    float sum = 0.0f;
    for (std::uint32_t f : order) {
        const std::uint32_t s = faces_[f].first_half_edge;
        if (s >= nh || !half_edges_[s].alive) continue;
        std::uint32_t h = s;
        // Bounds the walk when damaged links run into a cycle that never returns to s; lengths
        // added before the stop stay in the sum.
        std::uint64_t steps = 0;
        do {
            const HalfEdge& he = half_edges_[h];
            const std::uint32_t t = he.twin;
            // An edge with a listed face on its other side is not part of the outline: two unit
            // squares sharing an edge measure 6, not 8.
            const bool inner = t < nh && half_edges_[t].alive && set.count(half_edges_[t].face);
            if (!inner && seen.insert(he.edge).second) {
                float len = 0.0f;
                if (he.edge < edges_.size() && edges_[he.edge].alive) {
                    const std::uint32_t eh = edges_[he.edge].half_edge;
                    // An eh out of range turns into kNoId here, so the test of et below also
                    // guards the reads through eh.
                    const std::uint32_t et = eh < nh ? half_edges_[eh].twin : kNoId;
                    if (et < nh && half_edges_[eh].vertex < nv && half_edges_[et].vertex < nv) {
                        len = distance(vertices_[half_edges_[eh].vertex].position(),
                                       vertices_[half_edges_[et].vertex].position());
                    }
                }
                sum += len;
            }
            h = he.next;
        } while (h != s && h < nh && ++steps <= nh);
    }
    return sum;
}

bool Mesh::indexed_bounds(Aabb& out_box) {
    return spatial_index()->face_bounds(out_box);
}

std::vector<std::uint32_t> Mesh::faces_touching_aabb(const Aabb& box) {
    std::vector<std::uint32_t> out;
    // A box inverted on any axis returns before the index is asked for; a flat box, with min equal
    // to max, is still searched.
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return out;
    spatial_index()->faces_in_box(box, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::uint32_t> Mesh::edges_around_origin(std::uint32_t half_edge,
                                                     bool* out_closed) const {
    bool closed = false;
    const std::vector<std::uint32_t> fan = walk_vertex_fan(half_edge, &closed);
    if (out_closed != nullptr) *out_closed = closed;
    std::vector<std::uint32_t> out;
    const std::uint64_t nh = half_edges_.size();
    if (!fan.empty() && !closed) {
        // An open fan has one edge more than its half-edges name: the one leading into the first
        // of them. It goes in front to keep the order, so two half-edges can give three edges.
        const std::uint32_t p = half_edges_[fan.front()].prev;
        if (p < nh && half_edges_[p].alive && half_edges_[p].edge != kNoId) {
            out.push_back(half_edges_[p].edge);
        }
    }
    for (std::uint32_t h : fan) {
        // Half-edges without an edge id are left out, so the list can be shorter than the fan.
        if (half_edges_[h].edge != kNoId) out.push_back(half_edges_[h].edge);
    }
    return out;
}

}  // namespace zelkor
