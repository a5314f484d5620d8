// Face-set queries: flood fills over linked sides, coplanar regions (neighbour normals and the
// seed's plane), coplanar faces over one face's extent, connection by coincident positions
// (a local index walk that hands large sets to the cached union-find), grow, invert, boundary
// edges, open boundary loops traced through vertex fans, face sides as segments, volume.
#include "core/mesh/face_sets.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "core/edit/planar_region.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/caches.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/walks.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// Calls take(h) for each half-edge of the face's ring: from the first half-edge (inside the
// array and alive) along next until it comes back, meets an id outside the array, or has
// taken more steps than there are half-edges.
template <class Take>
void for_each_ring_half_edge(const StampedArray<Face>& faces, const StampedArray<HalfEdge>& hes,
                             std::uint32_t face, Take&& take) {
    const std::uint64_t nh = hes.size();
    const std::uint32_t first = faces[face].first_half_edge;
    if (first >= nh || !hes[first].alive) return;
    std::uint32_t h = first;
    // A next chain can run into a cycle that misses the first half-edge; the step count ends such
    // a walk after as many steps as there are half-edges. The end test sits after take, so the
    // callback sees each id before next is read and a one-step ring is still visited once.
    for (std::uint64_t step = 0; step < nh; ++step) {
        take(h);
        h = hes[h].next;
        if (h == first || h >= nh) return;
    }
}

// The alive face across the half-edge's alive twin, or kNoId.
std::uint32_t face_across(const StampedArray<Face>& faces, const StampedArray<HalfEdge>& hes,
                          std::uint32_t h) {
    const std::uint32_t t = hes[h].twin;
    if (t >= hes.size() || !hes[t].alive) return kNoId;
    const std::uint32_t g = hes[t].face;
    return g < faces.size() && faces[g].alive ? g : kNoId;
}

// Integer grid cell of a position, with the matching tolerance as cell size. Whole numbers let
// positions be compared by cell instead of by float distance.
struct Cell {
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
};

Cell cell_of(Vec3 p, float t) {
    return {cell_coordinate(p.x, t), cell_coordinate(p.y, t), cell_coordinate(p.z, t)};
}

// Cells match when they differ by at most one step on each axis: x cells 4 and 5 match, 4 and 6 do
// not. Allowing the neighbour cell keeps two almost equal positions together when a cell border
// falls between them.
bool near_cells(const Cell& a, const Cell& b) {
    auto near = [](std::int64_t u, std::int64_t v) { return u - v <= 1 && v - u <= 1; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

}  // namespace

// Breadth-first fill in which the queue is also the result: the loop reads it by index while the
// callback appends to it. The seed is returned without asking accept, and a face that accept
// refuses stops the fill there.
std::vector<std::uint32_t> Mesh::faces_connected_where(
    std::uint32_t seed, const std::function<bool(std::uint32_t)>& accept) const {
    const std::uint64_t nf = faces_.size();
    if (seed >= nf || !faces_[seed].alive) return {};
    std::vector<std::uint8_t> visited(nf, 0);
    visited[seed] = 1;
    std::vector<std::uint32_t> queue{seed};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        for_each_ring_half_edge(faces_, half_edges_, queue[i], [&](std::uint32_t h) {
            const std::uint32_t g = face_across(faces_, half_edges_, h);
            if (g == kNoId || visited[g]) return;
            // Marked before accept is asked, so a refused face is not asked again from another
            // side. This suits a predicate that depends on the face id alone.
            visited[g] = 1;
            if (accept(g)) queue.push_back(g);
        });
    }
    std::sort(queue.begin(), queue.end());
    return queue;
}

std::vector<std::uint32_t> Mesh::connected_faces(std::uint32_t seed) const {
    return faces_connected_where(seed, [](std::uint32_t) { return true; });
}

std::vector<std::uint32_t> Mesh::coplanar_faces(std::uint32_t seed, float min_cosine) const {
    const std::uint64_t nf = faces_.size();
    const std::uint64_t nv = vertices_.size();
    if (seed >= nf || !faces_[seed].alive) return {};
    std::vector<std::uint8_t> visited(nf, 0);
    visited[seed] = 1;
    std::vector<std::uint32_t> queue{seed};
    std::vector<std::uint32_t> ring;
    // The neighbour's normal agrees with the queue face's, and it touches the seed's plane.
    auto joins = [&](std::uint32_t q, std::uint32_t g) {
        // The normal is compared with the face the fill came from, not with the seed, so small
        // turns could add up over many faces; the seed plane test below limits that drift. A
        // min_cosine of 0.999 allows about 2.6 degrees per step.
        if (dot(faces_[g].normal, faces_[q].normal) < min_cosine) return false;
        face_vertices_into(g, ring);
        // One alive corner on the seed's plane is enough. For a direct neighbour that shares an
        // edge with a flat seed this normally holds, which leaves the normal test to decide.
        return std::any_of(ring.begin(), ring.end(), [&](std::uint32_t v) {
            return v < nv && vertices_[v].alive &&
                   point_on_face_plane(seed, vertices_[v].position(), 1e-4f);
        });
    };
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::uint32_t q = queue[i];
        for_each_ring_half_edge(faces_, half_edges_, q, [&](std::uint32_t h) {
            const std::uint32_t g = face_across(faces_, half_edges_, h);
            // A face is marked visited only once it joins. One refused from this side may still be
            // accepted from another queue face with a closer normal, so marking it earlier would
            // make the result depend on the order of the walk.
            if (g == kNoId || visited[g] || !joins(q, g)) return;
            visited[g] = 1;
            queue.push_back(g);
        });
    }
    std::sort(queue.begin(), queue.end());
    return queue;
}

// Projects the face into its own plane frame, then looks for other faces on that plane whose 2D
// box overlaps its box. Each hit brings in its whole surface_faces region. The given face is left
// out of the result, which comes in order of discovery and is not sorted.
std::vector<std::uint32_t> Mesh::coplanar_faces_within_face(std::uint32_t face) {
    const std::uint64_t nf = faces_.size();
    const std::uint64_t nv = vertices_.size();
    if (face >= nf || !faces_[face].alive) return {};
    const std::vector<std::uint32_t> ids = face_vertices(face);
    if (ids.size() < 3) return {};
    std::vector<Vec3> points;
    for (std::uint32_t v : ids) {
        if (v >= nv) return {};
        points.push_back(vertices_[v].position());
    }
    const PlaneFrame frame = PlaneFrame::from_ring(points);
    const Vec3 n = frame.normal;
    // A unit normal has squared length 1, while a zero one fails the test. Writing it as a negated
    // greater-than also turns away NaN, for which a plain less-than test would be false.
    if (!(length_squared(n) > 0.5f)) return {};
    const Vec3 p0 = points[0];
    struct Box2 {
        // Starts inverted, so the first point added sets both ends of each range.
        float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
        void add(Vec2 q) {
            u0 = std::min(u0, q.x);
            u1 = std::max(u1, q.x);
            v0 = std::min(v0, q.y);
            v1 = std::max(v1, q.y);
        }
    };
    Box2 fbox;
    Aabb box3;
    for (Vec3 p : points) {
        fbox.add(frame.to_local(p));
        box3.include_point(p);
    }
    // True when at least two components are close to zero: (0, 0, -1) counts two and passes, (0.7,
    // 0.7, 0) counts one and fails.
    auto axis_aligned = [](Vec3 a) {
        const int small =
            (std::fabs(a.x) <= 1e-6f) + (std::fabs(a.y) <= 1e-6f) + (std::fabs(a.z) <= 1e-6f);
        return small >= 2;
    };
    std::vector<std::uint32_t> candidates;
    // With both frame axes along world axes, the 2D box and the 3D box cover the same extent, so a
    // box query can supply the candidates. In a turned frame the 2D box can reach past the 3D box,
    // and faces there would be missed, so every face becomes a candidate.
    if (axis_aligned(frame.u) && axis_aligned(frame.v)) {
        // The box of a flat face has no thickness along its normal; the margin gives it some. The
        // exact plane and overlap tests follow, so extra candidates cost only time.
        box3.min -= Vec3{0.05f, 0.05f, 0.05f};
        box3.max += Vec3{0.05f, 0.05f, 0.05f};
        candidates = faces_touching_aabb(box3);
    } else {
        candidates.resize(nf);
        for (std::uint64_t f = 0; f < nf; ++f) candidates[f] = static_cast<std::uint32_t>(f);
    }
    std::unordered_set<std::uint32_t> visited{face};
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t g : candidates) {
        if (visited.count(g) != 0 || g >= nf || !faces_[g].alive) continue;
        // The absolute value also admits faces that look the opposite way on the same plane.
        if (std::fabs(dot(n, faces_[g].normal)) < 0.999f) continue;
        face_vertices_into(g, ring);
        if (ring.size() < 3) continue;
        Box2 gbox;
        bool on_plane = true;
        for (std::uint32_t v : ring) {
            if (v >= nv || std::fabs(dot(vertices_[v].position() - p0, n)) > 1e-4f) {
                on_plane = false;
                break;
            }
            gbox.add(frame.to_local(vertices_[v].position()));
        }
        if (!on_plane) continue;
        // The boxes must overlap by more than 1e-4 on both axes. With the face spanning u from 0
        // to 1, a neighbour spanning 1 to 2 has u0 = 1, which is not below 0.9999, so merely
        // sharing a side does not count. Boxes are compared here, not outlines.
        if (gbox.u1 <= fbox.u0 + 1e-4f || gbox.u0 >= fbox.u1 - 1e-4f ||
            gbox.v1 <= fbox.v0 + 1e-4f || gbox.v0 >= fbox.v1 - 1e-4f) {
            continue;
        }
        // Region members are taken without the overlap test, so the result can extend beyond the
        // given face. Recording them as visited also makes the candidate loop skip them later,
        // which avoids growing the same region again.
        for (std::uint32_t s : surface_faces(g, true, 0.999f)) {
            if (visited.insert(s).second) out.push_back(s);
        }
    }
    return out;
}

// Fills outward from the seed through corners that lie in the same or neighbouring grid cells,
// whether or not the faces are linked. Once the queue passes kLocalPositionSearchLimit, the
// partial result is dropped and the answer is read from the cached component numbers instead.
std::vector<std::uint32_t> Mesh::connected_faces_by_position(std::uint32_t seed, float tolerance) {
    const std::uint64_t nf = faces_.size();
    const std::uint64_t nv = vertices_.size();
    if (seed >= nf || !faces_[seed].alive) return {};
    // Zero, a negative value and NaN all fail the comparison and select 1e-5.
    const float t = tolerance > 0.0f ? tolerance : 1e-5f;
    std::shared_ptr<MeshSpatialIndex> index = spatial_index();
    std::unordered_set<std::uint32_t> in_set;
    in_set.reserve(4096);
    std::unordered_set<std::uint32_t> seen_vertices;
    seen_vertices.reserve(8192);
    std::vector<std::uint32_t> queue{seed};
    in_set.insert(seed);
    std::vector<std::uint32_t> ring;
    std::vector<FaceCorner> corners;
    bool local = true;
    for (std::size_t i = 0; i < queue.size() && local; ++i) {
        face_vertices_into(queue[i], ring);
        for (std::uint32_t v : ring) {
            // Faces that share a vertex id share its position, so one search per vertex is enough.
            if (v >= nv || !seen_vertices.insert(v).second) continue;
            const Vec3 p = vertices_[v].position();
            const Cell c = cell_of(p, t);
            // Slack for float rounding, which grows with distance from the origin. For p = (100,
            // 0, 0) and t = 1e-5 it is 4e-5 + 5e-6 = 4.5e-5, several times the cell size; without
            // it, corners in a neighbour cell could fall outside the query box.
            const double s =
                (std::fabs(static_cast<double>(p.x)) + std::fabs(static_cast<double>(p.y)) +
                 std::fabs(static_cast<double>(p.z))) *
                    4e-7 +
                static_cast<double>(t) * 0.5;
            // Taking cell k as centred on k * t, the three cells k - 1 to k + 1 span (k - 1.5) * t
            // to (k + 1.5) * t. The slack widens that span at both ends.
            auto lo = [&](std::int64_t k) {
                return static_cast<float>((static_cast<double>(k) - 1.5) * t - s);
            };
            auto hi = [&](std::int64_t k) {
                return static_cast<float>((static_cast<double>(k) + 1.5) * t + s);
            };
            const Aabb box{{lo(c.x), lo(c.y), lo(c.z)}, {hi(c.x), hi(c.y), hi(c.z)}};
            corners.clear();
            index->face_corners_in_box(box, corners);
            for (const FaceCorner& corner : corners) {
                if (in_set.count(corner.face) != 0) continue;
                // The query box is wider than the cells it stands for, so the cell test makes the
                // real decision. The face is recorded only after it passes, which lets another
                // corner of the same face still match.
                if (!near_cells(cell_of(corner.position, t), c)) continue;
                in_set.insert(corner.face);
                queue.push_back(corner.face);
            }
            // The break leaves only the ring loop; the cleared flag is what ends the queue loop.
            if (queue.size() > kLocalPositionSearchLimit) {
                local = false;
                break;
            }
        }
    }
    if (local) {
        std::sort(queue.begin(), queue.end());
        return queue;
    }
    // Large sets: one union-find over all positions, cached in the mesh for repeated calls.
    if (!position_sets_current(*this, t)) caches_.position_sets = build_position_sets(t);
    const std::vector<std::uint32_t>& components = caches_.position_sets->face_components;
    const std::uint32_t k = components[seed];
    // A seed without a component is returned alone; comparing on would gather every other face
    // that has none.
    if (k == kNoId) return {seed};
    std::vector<std::uint32_t> out;
    gather_ids_parallel(nf, out, [&](std::uint32_t f) { return components[f] == k; });
    return out;
}

// The sorted, duplicate-free result is what lets boundary_edges_of_faces use a binary search on
// it.
std::vector<std::uint32_t> listed_alive_faces(const Mesh& mesh,
                                              const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> set;
    for (std::uint32_t f : faces) {
        if (f < mesh.faces().size() && mesh.faces()[f].alive) set.push_back(f);
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

// Grows by one step: neighbours are gathered for the listed faces only, not for those just added.
// Dead and out-of-range ids in the input are dropped.
std::vector<std::uint32_t> Mesh::grow_faces(const std::vector<std::uint32_t>& faces) const {
    const std::vector<std::uint32_t> set = listed_alive_faces(*this, faces);
    std::vector<std::uint32_t> out = set;
    for (std::uint32_t f : set) {
        const std::vector<std::uint32_t> around = adjacent_faces(f);
        out.insert(out.end(), around.begin(), around.end());
    }
    sort_unique_ids(out);
    return out;
}

std::vector<std::uint32_t> Mesh::invert_face_selection(
    const std::vector<std::uint32_t>& faces) const {
    std::vector<std::uint8_t> listed(faces_.size(), 0);
    for (std::uint32_t f : faces) {
        if (f < faces_.size()) listed[f] = 1;
    }
    std::vector<std::uint32_t> out;
    // Only alive faces are walked, so a dead id in the input has no effect on the result.
    for (std::uint32_t f : alive_faces()) {
        if (!listed[f]) out.push_back(f);
    }
    return out;
}

// Keeps the edge of each side that has no listed face across its alive twin. For two linked quads
// sharing one edge, the shared side is skipped from both faces, so 6 of the 8 sides remain. A side
// without a usable twin counts as boundary.
std::vector<std::uint32_t> Mesh::boundary_edges_of_faces(
    const std::vector<std::uint32_t>& faces) const {
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t ne = edges_.size();
    const std::vector<std::uint32_t> set = listed_alive_faces(*this, faces);
    auto in_set = [&](std::uint32_t f) { return std::binary_search(set.begin(), set.end(), f); };
    std::vector<std::uint32_t> out;
    for (std::uint32_t f : set) {
        for_each_ring_half_edge(faces_, half_edges_, f, [&](std::uint32_t h) {
            const std::uint32_t t = half_edges_[h].twin;
            if (t < nh && half_edges_[t].alive && in_set(half_edges_[t].face)) return;
            const std::uint32_t e = half_edges_[h].edge;
            if (e < ne && edges_[e].alive) out.push_back(e);
        });
    }
    sort_unique_ids(out);
    return out;
}

// Collects one border half-edge per open edge, counts how many of them meet at each vertex, then
// follows them from end to end. Loops come out as vertex ids in the direction of the faces beside
// the opening.
std::vector<std::vector<std::uint32_t>> Mesh::boundary_loops() const {
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t ne = edges_.size();
    const std::uint64_t nv = vertices_.size();
    // Alive, with a live face, on an alive edge, across from an alive twin without one.
    auto border = [&](std::uint32_t x) {
        if (x >= nh || !half_edges_[x].alive) return false;
        const std::uint32_t e = half_edges_[x].edge;
        if (e >= ne || !edges_[e].alive) return false;
        const std::uint32_t t = half_edges_[x].twin;
        if (t >= nh || !half_edges_[t].alive) return false;
        return half_edge_has_face(x) && !half_edge_has_face(t);
    };
    std::vector<std::uint32_t> listed;
    for (std::uint64_t e = 0; e < ne; ++e) {
        if (!edges_[e].alive) continue;
        const std::uint32_t h = edges_[e].half_edge;
        if (h >= nh) continue;
        const std::uint32_t t = half_edges_[h].twin;
        if (t >= nh) continue;
        if (border(h)) {
            listed.push_back(h);
        } else if (border(t)) {
            listed.push_back(t);
        }
    }
    // In a plain loop each vertex belongs to two border edges. A count of three or more marks a
    // vertex where openings touch, and a loop through it is not returned.
    std::vector<std::uint32_t> uses(nv, 0);
    for (std::uint32_t h : listed) {
        const std::uint32_t a = half_edges_[h].vertex;
        const std::uint32_t b = half_edges_[half_edges_[h].twin].vertex;
        if (a < nv) ++uses[a];
        if (b < nv) ++uses[b];
    }
    const std::uint64_t limit = 2 * naked_edge_count();
    std::vector<std::uint8_t> visited(nh, 0);
    std::vector<std::vector<std::uint32_t>> loops;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t s : listed) {
        if (visited[s]) continue;
        ring.clear();
        bool simple = true;
        std::uint32_t l = s;
        while (true) {
            if (visited[l]) break;
            visited[l] = 1;
            const std::uint32_t v = half_edges_[l].vertex;
            // A loop that is not simple is still followed to its end, so its half-edges are marked
            // and do not start another trace.
            if ((v < nv && uses[v] >= 3) || (!ring.empty() && ring.back() == v)) simple = false;
            ring.push_back(v);
            if (ring.size() > limit) break;
            // The next border half-edge: along the face, turning round the vertex when needed.
            std::uint32_t c = half_edges_[l].next;
            bool found = false;
            // The step from c to its twin's next gives another half-edge leaving the same vertex,
            // so the search turns through the faces round that vertex until it meets the border. A
            // missing twin ends the trace without a loop, and the turn count stops a fan that does
            // not close.
            for (std::uint64_t turn = 0; c < nh && turn <= nh + 1; ++turn) {
                if (border(c)) {
                    found = true;
                    break;
                }
                const std::uint32_t t = half_edges_[c].twin;
                if (t >= nh || !half_edges_[t].alive) break;
                c = half_edges_[t].next;
            }
            if (!found) break;
            // Only a return to the starting half-edge closes a loop. Running into one visited
            // earlier ends the trace at the top of the loop, and nothing is stored.
            if (c == s) {
                if (simple && ring.size() >= 3) loops.push_back(ring);
                break;
            }
            l = c;
        }
    }
    return loops;
}

// Dissolves each flat region of two or more faces and returns how many were merged. The result is
// kept only if the mesh has no more naked edges than before; otherwise the copy taken at the start
// is put back and 0 is returned.
std::uint64_t Mesh::merge_coplanar_regions() {
    const std::uint64_t before = naked_edge_count();
    Mesh kept_copy(*this);
    std::vector<std::uint8_t> visited(faces_.size(), 0);
    std::uint64_t merged = 0;
    // Fixed before any merge, so faces appended by a dissolve are not used as seeds. A region can
    // still contain such a face, hence the size check before marking it.
    const std::uint64_t nf = faces_.size();
    for (std::uint64_t j = 0; j < nf; ++j) {
        if (visited[j] || !faces_[j].alive) continue;
        const std::vector<std::uint32_t> region =
            surface_faces(static_cast<std::uint32_t>(j), true, 0.999f);
        // Marked before the dissolve, so a region that cannot be merged is not tried again from
        // its other faces.
        for (std::uint32_t f : region) {
            if (f < visited.size()) visited[f] = 1;
        }
        if (region.size() >= 2 &&
            dissolve_edges(region, kNoId, kNoId).ok) {
            ++merged;
        }
    }
    if (merged > 0) {
        // Naked edges are linked before they are counted, so sides that can be paired again do not
        // count as openings.
        link_naked_edges(naked_edges());
        if (naked_edge_count() > before) {
            // A merge that opens the surface undoes the whole pass.
            *this = std::move(kept_copy);
            return 0;
        }
    }
    return merged;
}

// One segment per side, in ring order and from corner to next corner. A side with a missing next
// or vertex is skipped, so there can be fewer segments than corners; one with an edge id out of
// range keeps the default flags.
std::vector<FaceEdgeSegment> Mesh::face_edge_segments(std::uint32_t face) const {
    std::vector<FaceEdgeSegment> out;
    if (face >= faces_.size()) return out;
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t nv = vertices_.size();
    for (std::uint32_t h : face_half_edges(face)) {
        const std::uint32_t n = half_edges_[h].next;
        if (n >= nh) continue;
        const std::uint32_t a = half_edges_[h].vertex;
        const std::uint32_t b = half_edges_[n].vertex;
        if (a >= nv || b >= nv) continue;
        FaceEdgeSegment s;
        s.start = vertices_[a].position();
        s.end = vertices_[b].position();
        const std::uint32_t e = half_edges_[h].edge;
        if (e < edges_.size()) {
            s.soft = edges_[e].soft;
            s.visible = edges_[e].visible;
            s.seam = edges_[e].seam;
        }
        out.push_back(s);
    }
    return out;
}

float Mesh::compute_volume() const {
    // The sign follows the winding of the faces, so dropping it gives an inside-out surface the
    // same volume.
    return std::fabs(signed_volume());
}

}  // namespace zelkor
