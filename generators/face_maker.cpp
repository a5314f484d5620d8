// Face Maker's loop finder and command. The finder welds curve points, lists the candidate
// planes the selected curves span, and per plane prunes dangling runs, orders each point's
// segments by angle and walks closed loops; loops already filled by a face are dropped
// through a hash of face corner positions rather than a scan of every face per loop.
#include "generators/face_maker.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "core/commands/repair_commands.h"
#include "core/commands/shape_commands.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Loop geometry is worked in doubles because products and differences of float coordinates would
// lose digits that the small tolerances here depend on.
struct D3 {
    double x, y, z;
};
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }
D3 sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dotd(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double lengthd(D3 a) { return std::sqrt(dotd(a, a)); }

// floor(v / cell) as a 64-bit integer, saturating (with room for the neighbour offsets).
std::int64_t saturating_cell(double v) {
    constexpr std::int64_t kLimit = std::int64_t(1) << 62;
    const double c = std::floor(v / PointWelder::kCell);
    // NaN fails this negated test and lands in the lowest cell. Clamping at 4.0e18 comes before
    // the cast because converting a double outside the int64 range is undefined.
    if (!(c > -4.0e18)) return -kLimit;
    if (!(c < 4.0e18)) return kLimit;
    return static_cast<std::int64_t>(c);
}

// Unsigned arithmetic lets the products wrap without undefined behaviour. Different cells can
// share a key, so a hit is just a candidate: both lookups confirm it by measuring real distances.
std::uint64_t cell_key(std::int64_t i, std::int64_t j, std::int64_t k) {
    return (std::uint64_t(i) * 73856093u) ^ (std::uint64_t(j) * 19349663u) ^
           (std::uint64_t(k) * 83492791u);
}

bool finite_point(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A curve contributes segments when it is alive, not bound, has two points or more and
// every point is finite.
bool eligible(const Curve& c) {
    return c.alive && !c.bound && c.points.size() >= 2 &&
           std::all_of(c.points.begin(), c.points.end(), finite_point);
}

// Alive face corners by welding cell, to find the faces that already fill a loop.
class FaceCornerIndex {
  public:
    // A face is filed once per corner, so it can appear several times in one cell or in
    // neighbouring cells. The index is a snapshot of the mesh and must not outlive a change to its
    // faces.
    explicit FaceCornerIndex(const Mesh& mesh) : mesh_(mesh) {
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            if (!mesh.faces()[f].alive) continue;
            mesh.face_vertices_into(f, ring);
            for (std::uint32_t v : ring) {
                if (v >= mesh.vertices().size()) continue;
                const Vec3 p = mesh.vertices()[v].position();
                if (!finite_point(p)) continue;
                cells_[key_of(p)].push_back(f);
            }
        }
    }

    // Whether an alive face with as many corners as the loop has a corner within 1e-4 of
    // every loop point.
    bool filled(const CurveLoop& loop) const {
        // A face that fills the loop has a corner near each loop point, so searching around the
        // first point is enough to gather candidates. Neighbouring cells are included because a
        // corner within tolerance may lie across a cell border; the reach is sufficient while
        // kCell is at least 1e-4.
        const Vec3 first = loop.points.front();
        std::vector<std::uint32_t> candidates;
        const std::int64_t ci = saturating_cell(first.x), cj = saturating_cell(first.y),
                           ck = saturating_cell(first.z);
        for (std::int64_t di = -1; di <= 1; ++di)
            for (std::int64_t dj = -1; dj <= 1; ++dj)
                for (std::int64_t dk = -1; dk <= 1; ++dk) {
                    const auto it = cells_.find(cell_key(ci + di, cj + dj, ck + dk));
                    if (it != cells_.end())
                        candidates.insert(candidates.end(), it->second.begin(), it->second.end());
                }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f : candidates) {
            mesh_.face_vertices_into(f, ring);
            // Equal corner counts keep a larger face that merely passes through all the loop's
            // points from counting as its fill. The test below ignores corner order, so start
            // point and direction do not matter.
            if (ring.size() != loop.points.size()) continue;
            const bool all = std::all_of(loop.points.begin(), loop.points.end(), [&](Vec3 p) {
                return std::any_of(ring.begin(), ring.end(), [&](std::uint32_t v) {
                    return v < mesh_.vertices().size() &&
                           lengthd(sub(d3(mesh_.vertices()[v].position()), d3(p))) <= 1e-4;
                });
            });
            if (all) return true;
        }
        return false;
    }

  private:
    static std::uint64_t key_of(Vec3 p) {
        return cell_key(saturating_cell(p.x), saturating_cell(p.y), saturating_cell(p.z));
    }
    const Mesh& mesh_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

// Shoelace sum over the points projected on u and v. The result is signed: a unit square gives +1
// when walked counter-clockwise about the plane normal and -1 the other way, which the caller uses
// to tell inner walks from outer ones.
double loop_area(const std::vector<std::int32_t>& ids, const PointWelder& welder, D3 u, D3 v) {
    double sum = 0.0;
    const std::size_t n = ids.size();
    for (std::size_t i = 0; i < n; ++i) {
        const D3 p = d3(welder.point(ids[i]));
        const D3 q = d3(welder.point(ids[(i + 1) % n]));
        sum += dotd(p, u) * dotd(q, v) - dotd(q, u) * dotd(p, v);
    }
    return 0.5 * sum;
}

// The loops of one candidate plane, appended to `out` in walk order.
void loops_in_plane(const LoopPlane& plane, const std::vector<LoopSegment>& segments,
                    const PointWelder& welder, const std::set<std::uint64_t>& selected,
                    LoopKeySet& keys, const Mesh& mesh,
                    std::unique_ptr<FaceCornerIndex>& corner_index, std::vector<CurveLoop>& out) {
    // 1-2. In-plane segments and the ordered adjacency of their points.
    std::vector<std::uint32_t> in_plane;
    // Segments are straight, so both ends on the plane puts the whole segment on it.
    for (std::uint32_t s = 0; s < segments.size(); ++s) {
        if (is_on_loop_plane(plane, welder, segments[s].a) && is_on_loop_plane(plane, welder, segments[s].b))
            in_plane.push_back(s);
    }
    const std::uint64_t k = in_plane.size();
    std::map<std::int32_t, std::vector<std::uint32_t>> adjacency;
    for (std::uint32_t s : in_plane) {
        adjacency[segments[s].a].push_back(s);
        adjacency[segments[s].b].push_back(s);
    }
    // 3. Pruning: points left with one segment lose it until none is left; the result does
    // not depend on the order, so a work list replaces the repeated passes.
    std::vector<std::int32_t> work;
    for (const auto& [p, list] : adjacency) {
        if (list.size() == 1) work.push_back(p);
    }
    while (!work.empty()) {
        const std::int32_t p = work.back();
        work.pop_back();
        auto& list = adjacency[p];
        // A point can lose its last segment after it was queued. For an isolated segment both ends
        // are queued; handling one empties the other's list, and the second visit must stop here.
        if (list.size() != 1) continue;
        const std::uint32_t s = list.front();
        list.clear();
        const std::int32_t other = segment_other_end(segments[s], p);
        auto& other_list = adjacency[other];
        // Each surviving segment is listed at both of its ends and is removed from both together,
        // so the find cannot miss.
        other_list.erase(std::find(other_list.begin(), other_list.end(), s));
        // The removal travels along a dangling run: with A-B-C hanging from a square at C, A goes
        // first, then B, while C keeps the square's two segments and stays.
        if (other_list.size() == 1) work.push_back(other);
    }
    // 4. The plane frame.
    const D3 n = d3(plane.normal);
    // The reference axis must not be nearly parallel to the normal, or u would be divided by a
    // length near zero. With Z used just below 0.9, the cross product is at least about 0.43 long.
    const D3 ref = std::fabs(plane.normal.z) >= 0.9f ? D3{1, 0, 0} : D3{0, 0, 1};
    D3 u = cross(ref, n);
    const double ul = lengthd(u);
    u = {u.x / ul, u.y / ul, u.z / ul};
    // The normal and u are perpendicular unit vectors, so v needs no normalising, and angles from
    // u towards v grow counter-clockwise about the normal.
    const D3 v = cross(n, u);
    // 5. Angular order at every point with two segments or more.
    std::unordered_map<std::int32_t, std::vector<std::uint32_t>> order;
    for (auto& [p, list] : adjacency) {
        // Pruned points have empty lists and get no entry in the order map, so a missing entry
        // later means that no walk can pass there.
        if (list.size() < 2) continue;
        const D3 origin = d3(welder.point(p));
        std::vector<std::pair<double, std::uint32_t>> keyed;
        for (std::uint32_t s : list) {
            const D3 d = sub(d3(welder.point(segment_other_end(segments[s], p))), origin);
            keyed.push_back({std::atan2(dotd(d, v), dotd(d, u)), s});
        }
        // Segments leaving at the same angle, such as two curves drawn over one edge, keep their
        // index order, which makes the walks repeatable.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        auto& sorted = order[p];
        for (const auto& e : keyed) sorted.push_back(e.second);
    }
    // 6-10. Walks from the selected in-plane segments, both directions.
    DirectedEdgeSet walked_pairs;
    // A segment counts as used when its stamp equals the current walk's number. Raising the number
    // starts a fresh walk without clearing the array, and numbering from 1 keeps the initial zeros
    // from matching.
    std::vector<std::uint32_t> walked_stamp(segments.size(), 0);
    std::uint32_t stamp = 0;
    auto position_in = [](const std::vector<std::uint32_t>& list, std::uint32_t s) -> std::int64_t {
        const auto it = std::find(list.begin(), list.end(), s);
        return it == list.end() ? -1 : it - list.begin();
    };
    for (std::uint32_t start : in_plane) {
        // Walks start on selected curves, but the steps that follow may use segments of unselected
        // ones, so one selected edge can find a loop completed by its neighbours.
        if (selected.count(segments[start].curve) == 0) continue;
        // A segment can border a loop on either side, and each direction of travel traces the loop
        // on one side.
        for (int direction = 0; direction < 2; ++direction) {
            const std::int32_t c = direction == 0 ? segments[start].a : segments[start].b;
            const std::int32_t b0 = segment_other_end(segments[start], c);
            const auto oc = order.find(c);
            if (oc == order.end() || order.find(b0) == order.end()) continue;
            if (position_in(oc->second, start) < 0 || walked_pairs.contains(c, b0)) continue;
            ++stamp;
            std::int32_t p = c, q = b0;
            std::uint32_t segment = start;
            std::uint64_t steps = 0;
            std::vector<std::int32_t> points;
            std::vector<std::uint64_t> curves;
            bool closed = false;
            for (;;) {
                walked_pairs.insert(p, q);
                points.push_back(p);
                // Meeting a segment twice in one walk abandons it. This happens on a bridge
                // between two rings, which pruning leaves because both its ends still have other
                // segments.
                if (walked_stamp[segment] == stamp) break;
                walked_stamp[segment] = stamp;
                curves.push_back(segments[segment].curve);
                const auto oq = order.find(q);
                if (oq == order.end()) break;
                const std::int64_t at = position_in(oq->second, segment);
                if (at < 0) break;
                const std::int64_t size = std::int64_t(oq->second.size());
                // Taking the entry just before the arrival segment is the next one clockwise,
                // which keeps the enclosed region on the left and traces the smallest loop there.
                // With segments at -90, 90 and 180 degrees, arriving by the one at 180 leaves by
                // the one at 90. Adding size before the modulo wraps index 0 to the last entry
                // instead of going negative.
                const std::uint32_t next = oq->second[std::size_t((at - 1 + size) % size)];
                const std::int32_t w = segment_other_end(segments[next], q);
                // Closure means the next step would repeat the first directed edge. Returning to
                // the start point alone is not enough, since loops that touch at a point can pass
                // through it midway.
                if (q == c && w == b0) {
                    closed = true;
                    break;
                }
                if (++steps > k + 1) break;
                p = q;
                q = w;
                segment = next;
            }
            if (!closed || points.size() < 3) continue;
            const double area = loop_area(points, welder, u, v);
            // The outer side of an outline is walked clockwise and has negative area, so a lone
            // square walked both ways is kept once. The threshold also drops slivers, and the
            // negated test drops NaN.
            if (!(area > 1e-10)) continue;
            // Sorted ids identify a loop whatever its start point or direction. The key is a copy
            // because the walk order in points is still needed for the loop's corners and
            // vertex_ids.
            std::vector<std::int32_t> key = points;
            std::sort(key.begin(), key.end());
            if (!keys.insert(std::move(key))) continue;
            CurveLoop loop;
            for (std::int32_t id : points) loop.points.push_back(welder.point(id));
            std::sort(curves.begin(), curves.end());
            // A curve with several segments in the loop was recorded once for each of them; the
            // loop lists it once.
            curves.erase(std::unique(curves.begin(), curves.end()), curves.end());
            loop.curves = std::move(curves);
            loop.area = area;
            loop.vertex_ids = std::move(points);
            // The index is built when the first loop reaches this test and then shared by the
            // remaining planes, so a call that finds no loop does not scan the faces.
            if (!corner_index) corner_index = std::make_unique<FaceCornerIndex>(mesh);
            if (corner_index->filled(loop)) continue;
            out.push_back(std::move(loop));
        }
    }
}

}  // namespace

// The id must be one of the segment's two ends; any other id returns a without warning.
std::int32_t segment_other_end(const LoopSegment& segment, std::int32_t id) {
    return segment.a == id ? segment.b : segment.a;
}

// Returns the id of the first stored point found within kTolerance, not necessarily the closest,
// so the order of calls can decide the weld. Stored positions are not moved by later matches,
// which stops a weld from creeping along a chain of close points. Searching one cell to each side
// is enough while kTolerance does not exceed kCell.
std::int32_t PointWelder::find_or_add(Vec3 position) {
    const std::int64_t ci = saturating_cell(position.x), cj = saturating_cell(position.y),
                       ck = saturating_cell(position.z);
    const D3 p = d3(position);
    for (std::int64_t di = -1; di <= 1; ++di) {
        for (std::int64_t dj = -1; dj <= 1; ++dj) {
            for (std::int64_t dk = -1; dk <= 1; ++dk) {
                const auto it = cells.find(cell_key(ci + di, cj + dj, ck + dk));
                if (it == cells.end()) continue;
                for (std::int32_t id : it->second) {
                    if (lengthd(sub(d3(points[std::size_t(id)]), p)) <= kTolerance) return id;
                }
            }
        }
    }
    // Ids are indexes into points, dense from 0, which lets find_edge_loops use a plain vector for
    // its adjacency.
    const auto id = static_cast<std::int32_t>(points.size());
    points.push_back(position);
    cells[cell_key(ci, cj, ck)].push_back(id);
    return id;
}

bool plane_through_points(Vec3 a, Vec3 b, Vec3 c, LoopPlane& out) {
    const D3 pa = d3(a);
    D3 n = cross(sub(d3(b), pa), sub(d3(c), pa));
    const double len = lengthd(n);
    // The length is twice the triangle's area, so collinear or coincident points define no plane
    // and are refused, leaving out unchanged.
    if (!(len > 1e-9)) return false;
    n = {n.x / len, n.y / len, n.z / len};
    bool flip;
    // Point order decides which way the cross product faces, so the first component beyond 1e-6 is
    // made positive. (0, 0, -1) becomes (0, 0, 1) and (-0.6, 0, 0.8) becomes (0.6, 0, -0.8).
    // Without this, same_loop_plane would take one plane found from two orders as two planes.
    if (std::fabs(n.x) > 1e-6) {
        flip = n.x < 0;
    } else if (std::fabs(n.y) > 1e-6) {
        flip = n.y < 0;
    } else {
        flip = n.z < 0;
    }
    if (flip) n = {-n.x, -n.y, -n.z};
    out.normal = Vec3{float(n.x), float(n.y), float(n.z)};
    // The offset uses the rounded float normal, the same one is_on_loop_plane later multiplies by.
    out.d = dot(out.normal, a);
    return true;
}

bool same_loop_plane(const LoopPlane& p, const LoopPlane& q) {
    // The cosine limit allows about 0.08 degrees between normals. Opposite normals do not match,
    // which relies on plane_through_points having fixed the sign.
    return dot(p.normal, q.normal) > 0.999999f && std::fabs(p.d - q.d) <= 1e-4f;
}

bool is_on_loop_plane(const LoopPlane& plane, const PointWelder& welder, std::int32_t id) {
    return std::fabs(dot(plane.normal, welder.point(id)) - plane.d) <= 1e-4f;
}

bool LoopKeySet::insert(std::vector<std::int32_t> key) { return keys_.insert(std::move(key)).second; }

// The sum is not normalised: its length is twice the loop's area, so a unit square in the XY plane
// gives z of 2 or -2. Adding over all edges keeps the direction right for concave loops, where a
// single corner could point the wrong way.
NewellNormal loop_newell_normal(const CurveLoop& loop) {
    NewellNormal n;
    const std::size_t count = loop.points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const D3 p = d3(loop.points[i]);
        const D3 q = d3(loop.points[(i + 1) % count]);
        n.x += p.y * q.z - p.z * q.y;
        n.y += p.z * q.x - p.x * q.z;
        n.z += p.x * q.y - p.y * q.x;
    }
    return n;
}

// Two neighbouring loops agree when they run their shared edge in opposite directions. Reversing
// changes points and vertex_ids together, because both must describe the same walk; the stored
// area stays positive.
void orient_loops(std::vector<CurveLoop>& loops) {
    struct Entry {
        std::size_t loop;
        int sign;
    };
    auto pair_key = [](std::int32_t a, std::int32_t b) {
        const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
        // The smaller id goes in the upper half, so both directions of an edge give one key.
        // Direction is kept apart in the entry's sign: +1 for a loop running 3 to 7, -1 for one
        // running 7 to 3.
        return std::uint64_t(std::uint32_t(lo)) << 32 | std::uint32_t(hi);
    };
    // 1. Edge map with each loop's direction at construction; `flipped` tracks reversals.
    std::unordered_map<std::uint64_t, std::vector<Entry>> edges;
    std::vector<std::vector<std::uint64_t>> loop_keys(loops.size());
    for (std::size_t l = 0; l < loops.size(); ++l) {
        const auto& ids = loops[l].vertex_ids;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::int32_t a = ids[i], b = ids[(i + 1) % ids.size()];
            const std::uint64_t key = pair_key(a, b);
            edges[key].push_back({l, a < b ? 1 : -1});
            loop_keys[l].push_back(key);
        }
    }
    std::vector<bool> flipped(loops.size(), false);
    auto reverse = [&](std::size_t l) {
        std::reverse(loops[l].points.begin(), loops[l].points.end());
        std::reverse(loops[l].vertex_ids.begin(), loops[l].vertex_ids.end());
        flipped[l] = !flipped[l];
    };
    // Stored signs describe the loops as they arrived. Combining them with the flipped flag means
    // a reversal does not have to rewrite the edge map.
    auto current_sign = [&](const Entry& e) { return flipped[e.loop] ? -e.sign : e.sign; };
    // 2. Groups by breadth-first search over shared edge keys.
    std::vector<std::int64_t> group(loops.size(), -1);
    std::int64_t next_group = 0;
    for (std::size_t start = 0; start < loops.size(); ++start) {
        if (group[start] >= 0) continue;
        std::vector<std::size_t> members{start};
        group[start] = next_group;
        // The members list is also the search queue and grows inside this loop, so it is walked by
        // index; iterators would be invalidated by push_back.
        for (std::size_t i = 0; i < members.size(); ++i) {
            for (std::uint64_t key : loop_keys[members[i]]) {
                for (const Entry& e : edges[key]) {
                    if (group[e.loop] >= 0) continue;
                    group[e.loop] = next_group;
                    members.push_back(e.loop);
                }
            }
        }
        ++next_group;
        // 3. Seed: the first loop lying nearly horizontal, else the first; made to face up.
        std::size_t seed = members.front();
        for (std::size_t l : members) {
            const NewellNormal n = loop_newell_normal(loops[l]);
            const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // The limit accepts loops within about 2.6 degrees of horizontal. A loop of zero
            // length fails the strict comparison and cannot be picked here.
            if (std::fabs(n.z) > 0.999 * len) {
                seed = l;
                break;
            }
        }
        if (loop_newell_normal(loops[seed]).z < 0.0) reverse(seed);
        // 4. Propagation: neighbours run shared edges the other way.
        std::vector<bool> visited(loops.size(), false);
        visited[seed] = true;
        std::deque<std::size_t> queue{seed};
        while (!queue.empty()) {
            const std::size_t b = queue.front();
            queue.pop_front();
            const auto& ids = loops[b].vertex_ids;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const std::int32_t f = ids[i], g = ids[(i + 1) % ids.size()];
                const int direction = f < g ? 1 : -1;  // B runs F to G
                for (const Entry& e : edges[pair_key(f, g)]) {
                    if (e.loop == b || visited[e.loop]) continue;
                    // Equal directions along the shared edge mean the neighbour faces the other
                    // way, so it is turned. Each loop is decided once, by the first neighbour to
                    // reach it, so the search ends even where three or more loops share an edge.
                    if (current_sign(e) == direction) reverse(e.loop);
                    visited[e.loop] = true;
                    queue.push_back(e.loop);
                }
            }
        }
        // 5. Closed shells of four loops or more face out.
        if (members.size() < 4) continue;
        // A shell is closed when each of its edges is shared by exactly two loop sides. The
        // smallest flat-sided solid, a tetrahedron, has four faces, hence the limit above.
        bool closed = true;
        for (std::size_t l : members) {
            for (std::uint64_t key : loop_keys[l]) closed = closed && edges[key].size() == 2;
        }
        if (!closed) continue;
        // Each loop is split into a fan of triangles, and each triangle adds six times the signed
        // volume of its tetrahedron with the origin. A unit cube facing out sums to 6; the sign is
        // all that is used.
        double volume = 0.0;
        for (std::size_t l : members) {
            const auto& pts = loops[l].points;
            if (pts.size() < 3) continue;
            const D3 p0 = d3(pts[0]);
            for (std::size_t j = 2; j < pts.size(); ++j)
                volume += dotd(p0, cross(d3(pts[j - 1]), d3(pts[j])));
        }
        // The seed was made to face up, which is inward if it happens to be a box's floor. The sum
        // is then negative, and turning every member keeps neighbours in agreement while facing
        // the shell out.
        if (volume < 0.0) {
            for (std::size_t l : members) reverse(l);
        }
    }
}

// The list holds indexes into the mesh's curves. Segments come from every eligible curve, while
// the selected ones decide which planes are tried and where walks begin. The mesh is only read.
std::vector<CurveLoop> find_edge_loops(const Mesh& mesh, const std::vector<std::uint64_t>& curve_list) {
    const std::set<std::uint64_t> selected(curve_list.begin(), curve_list.end());
    // 2-3. Segments of every eligible curve over welded points.
    PointWelder welder;
    std::vector<LoopSegment> segments;
    const auto& all = mesh.curves();
    for (std::uint64_t ci = 0; ci < all.size(); ++ci) {
        const Curve& curve = all[ci];
        if (!eligible(curve)) continue;
        const std::size_t n = curve.points.size();
        // A closed curve has one more segment, from its last point back to the first: four points
        // give 4 segments closed and 3 open.
        const std::size_t count = curve.closed ? n : n - 1;
        for (std::size_t j = 0; j < count; ++j) {
            const std::int32_t a = welder.find_or_add(curve.points[j]);
            const std::int32_t b = welder.find_or_add(curve.points[(j + 1) % n]);
            // A segment shorter than the weld tolerance can collapse to a single id. It has no
            // direction or other end, so it is left out of the adjacency.
            if (a != b) segments.push_back({a, b, ci});
        }
    }
    // 4. Point adjacency over all segments.
    std::vector<std::vector<std::uint32_t>> at_point(welder.points.size());
    for (std::uint32_t s = 0; s < segments.size(); ++s) {
        at_point[std::size_t(segments[s].a)].push_back(s);
        at_point[std::size_t(segments[s].b)].push_back(s);
    }
    // 5. Candidate planes in order of discovery.
    std::vector<LoopPlane> planes;
    for (std::uint32_t s = 0; s < segments.size(); ++s) {
        if (selected.count(segments[s].curve) == 0) continue;
        for (std::int32_t v : {segments[s].a, segments[s].b}) {
            const std::int32_t b = segment_other_end(segments[s], v);
            // Each pair of segments meeting at a point spans a plane, unless they are in line. The
            // second need not be selected. A selected square proposes its plane 8 times, from 4
            // segments with 2 ends each, and it is stored once.
            for (std::uint32_t m : at_point[std::size_t(v)]) {
                if (m == s) continue;
                LoopPlane plane;
                if (!plane_through_points(welder.point(v), welder.point(b),
                                          welder.point(segment_other_end(segments[m], v)), plane))
                    continue;
                const bool known = std::any_of(planes.begin(), planes.end(),
                                               [&](const LoopPlane& q) { return same_loop_plane(q, plane); });
                if (!known) planes.push_back(plane);
            }
        }
    }
    // 6. Loops per plane, one key set for the call.
    LoopKeySet keys;
    std::vector<CurveLoop> loops;
    std::unique_ptr<FaceCornerIndex> corner_index;
    for (const LoopPlane& plane : planes)
        loops_in_plane(plane, segments, welder, selected, keys, mesh, corner_index, loops);
    // 8. Orientation, then the largest first.
    orient_loops(loops);
    // Sorting follows orientation because orient_loops prefers earlier loops as seeds, so another
    // order could change the facing. Equal areas keep their order of discovery.
    std::stable_sort(loops.begin(), loops.end(),
                     [](const CurveLoop& a, const CurveLoop& b) { return a.area > b.area; });
    return loops;
}

void FaceMakerCommand::redo() {
    // The search runs on the first call alone. Later calls replay the stored children, so a redo
    // repeats the same edits instead of searching a mesh that may give other loops.
    if (ran) {
        redo_children(children);
        return;
    }
    ran = true;
    if (mesh == nullptr) return;
    const std::vector<CurveLoop> loops = find_edge_loops(*mesh, curves);
    for (const CurveLoop& loop : loops) {
        auto close = std::make_unique<CloseLoopIntoFaceCommand>(
            mesh, std::vector<Vec3>(loop.points), std::vector<std::uint64_t>(loop.curves),
            std::string("Face Maker"), false);
        close->redo();
        // The outcome is known after close has run. A close that made no face is dropped, so undo
        // and redo have no empty step to replay.
        if (close->is_noop() || close->face == -1) continue;
        created_faces.push_back(std::uint32_t(close->face));
        children.push_back(std::move(close));
    }
    // Stitching waits until all faces exist, since it joins edges between them, and a single new
    // face does not trigger it. It is stored after the faces so that the list keeps the order in
    // which the edits were made.
    if (created_faces.size() >= 2) {
        auto stitch = std::make_unique<StitchNakedEdgesCommand>(mesh, 1e-4f);
        stitch->redo();
        children.push_back(std::move(stitch));
    }
}

// The children stay in the list and ran stays set, which is what lets the next redo replay them.
void FaceMakerCommand::undo() { undo_children(children); }

}  // namespace zelkor
