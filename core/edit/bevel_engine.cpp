// The chamfer and round engine's input, corner checks, point placement, arcs, commit and the
// two entry points with their dry runs. Tables are hashed by vertex, (vertex, record) and
// directed vertex pairs; whatever is walked in order is walked through sorted keys or the
// records' order, never a hash map's.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/edit/roundcorner.h"
#include "core/edit/vertex_split.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The order of the halves matters: (v, x) is the slide from v towards x, and (x, v) is the one
// coming back along the same side. Sorting these keys orders them by the first vertex, then the
// second.
std::uint64_t pair_key(std::uint32_t high, std::uint32_t low) {
    return (std::uint64_t(high) << 32) | low;
}

// Stores the reason and the ids for the caller, with -1 where no edge or vertex applies, and
// returns the status so that a stage can stop in one statement. Radii go back to zero because a
// refused call has no arcs to report.
BevelStatus refuse(BevelContext& c, BevelStatus status, std::int32_t edge, std::int32_t vertex,
                   float measured = 0.0f, float limit = 0.0f) {
    BevelResult& r = c.result;
    r.status = status;
    r.edge = edge;
    r.vertex = vertex;
    r.measured = measured;
    r.limit = limit;
    r.radius_min = 0.0f;
    r.radius_max = 0.0f;
    return status;
}

std::int32_t as_id(std::uint32_t id) {
    return static_cast<std::int32_t>(id);
}

// The neighbours of a corner in its record's ring: (previous, next).
std::pair<std::uint32_t, std::uint32_t> ring_neighbours(const BevelContext& c, std::uint32_t record,
                                                        std::uint32_t position) {
    const std::vector<std::uint32_t>& ring = c.records[record].ring;
    const std::size_t n = ring.size();
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: position 0
    // in a ring of 4 gives 3 as the previous index.
    return {ring[(position + n - 1) % n], ring[(position + 1) % n]};
}

bool is_selected(const BevelContext& c, std::uint32_t a, std::uint32_t b) {
    return c.selected_pairs.count(edge_key(a, b)) != 0;
}

}  // namespace

// Takes a snapshot of the mesh that the later stages work from, so they need not read the mesh
// again until commit. Records, face_ids, planes, frames and orientation are parallel arrays
// indexed by record number. It expects a fresh context, because edges, corners and pairs are
// appended and never cleared.
BevelStatus gather_bevel_input(BevelContext& c, Mesh& mesh,
                               const std::vector<std::uint32_t>& edges) {
    c.mesh = &mesh;
    if (edges.empty()) return refuse(c, BevelStatus::kNoEdges, -1, -1);
    Aabb box;
    for (std::uint64_t v = 0; v < mesh.vertices().size(); ++v) {
        // Dead vertices are left out, since a stale position could inflate the extent that the
        // tolerances are scaled by.
        if (mesh.vertices()[v].alive) box.include_point(mesh.vertices()[v].position());
    }
    c.extent = box.is_empty() ? 0.0f : length(box.max - box.min);
    if (!(c.extent > 0.0f)) return refuse(c, BevelStatus::kBadEdge, -1, -1);
    const float least = 1e-6f * c.extent;
    // Refuses a zero, negative or NaN setback as well as one too small for the model's size. With
    // an extent of 100 the setback must exceed 0.0001.
    if (!(c.setback > least)) {
        return refuse(c, BevelStatus::kSetbackTooLarge, -1, -1, c.setback, least);
    }
    for (const std::uint32_t e : edges) {
        std::uint32_t a = kNoId, b = kNoId;
        // The range test has to come first, because the tests after it index the edge table with
        // e.
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive || !mesh.edge_endpoints(e, a, b) ||
            a == b || a == kNoId || b == kNoId) {
            return refuse(c, BevelStatus::kBadEdge, as_id(e), -1);
        }
        // Keyed by the endpoints, so two different edge ids that join the same two vertices also
        // count as a duplicate. The stored value is the edge's position in c.edges, taken before
        // the push below.
        const auto [slot, fresh] = c.selected_pairs.try_emplace(
            edge_key(a, b), static_cast<std::uint32_t>(c.edges.size()));
        if (!fresh) return refuse(c, BevelStatus::kDuplicateEdge, as_id(e), -1);
        c.edges.push_back(e);
        c.endpoints.emplace_back(a, b);
    }
    c.records = mesh.face_records();
    c.face_ids = ring_snapshot_face_ids(mesh);
    // Later stages name a face by using its record number as an index into face_ids, so the two
    // lists must have equal length.
    if (c.records.size() != c.face_ids.size()) return refuse(c, BevelStatus::kBadEdge, -1, -1);

    const auto& verts = mesh.vertices();
    // Dead slots are copied too, so a vertex id indexes points directly and points.size() marks
    // where the numbering of new points begins in the cut rings.
    c.points.resize(verts.size());
    for (std::uint64_t v = 0; v < verts.size(); ++v) c.points[v] = verts[v].position();
    const std::size_t nr = c.records.size();
    c.planes.resize(nr);
    c.frames.resize(nr);
    c.orientation.resize(nr);
    std::vector<Vec3> ring_points;
    std::vector<Vec2> flat;
    for (std::size_t r = 0; r < nr; ++r) {
        const std::vector<std::uint32_t>& ring = c.records[r].ring;
        ring_points.clear();
        for (const std::uint32_t v : ring) ring_points.push_back(c.points[v]);
        c.planes[r] = newell_plane(ring_points.data(), ring_points.size());
        // This covers all faces of the mesh, not just those beside the selection, so one face
        // without a usable normal stops the whole call.
        if (!(length_squared(c.planes[r].normal) > 0.5f)) {
            return refuse(c, BevelStatus::kParallelCornerEdges, -1, -1);
        }
        c.frames[r] = PlaneFrame::from_ring(ring_points);
        if (!(length_squared(c.frames[r].normal) > 0.5f)) {
            return refuse(c, BevelStatus::kParallelCornerEdges, -1, -1);
        }
        flat.clear();
        for (const Vec3& p : ring_points) flat.push_back(c.frames[r].to_local(p));
        // Remembers which way the old ring turns in its own frame. check_bevel_ring refuses a cut
        // ring with the opposite sign, which is what a face turned inside out by a large setback
        // would show.
        c.orientation[r] = signed_area_2d(flat) >= 0.0f ? 1.0f : -1.0f;
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Both faces on a side file themselves under the same pair key although they walk it
            // in opposite directions. A closed edge therefore ends up with two records, and a
            // border edge with one.
            c.edge_pair_records[edge_key(ring[i], ring[(i + 1) % n])].push_back(
                static_cast<std::uint32_t>(r));
            c.corners[ring[i]].emplace_back(static_cast<std::uint32_t>(r),
                                            static_cast<std::uint32_t>(i));
        }
    }
    return BevelStatus::kOk;
}

// Limits the selection to edges between exactly two faces that meet at an angle, with ends that
// are plain three-sided corners. The build step relies on this when it reads pair[0] and pair[1]
// and looks for a single third face. It also fills corner_vertices.
BevelStatus check_bevel_corners(BevelContext& c) {
    for (std::size_t i = 0; i < c.edges.size(); ++i) {
        const auto [a, b] = c.endpoints[i];
        const auto found = c.edge_pair_records.find(edge_key(a, b));
        const std::size_t count = found == c.edge_pair_records.end() ? 0 : found->second.size();
        if (count != 2) {
            return refuse(c, BevelStatus::kEdgeNotTwoFaces, as_id(c.edges[i]), -1, float(count),
                          2.0f);
        }
        const float d = dot(c.planes[found->second[0]].normal, c.planes[found->second[1]].normal);
        // This is the angle between the normals: 0 for a flat continuation, 90 for a cube's edge.
        // Without the clamp, rounding could push the dot product just past 1, acos would give NaN,
        // and the coplanar test below would let it through.
        const float angle = std::acos(std::clamp(d, -1.0f, 1.0f)) * 57.29578f;
        if (angle < 0.5f) {
            return refuse(c, BevelStatus::kCoplanarFaces, as_id(c.edges[i]), -1, angle, 0.5f);
        }
        c.corner_vertices.push_back(a);
        c.corner_vertices.push_back(b);
    }
    // Sorting and removing repeats means a corner shared by several selected edges is handled
    // once, and that points are created in the same order on each run.
    std::sort(c.corner_vertices.begin(), c.corner_vertices.end());
    c.corner_vertices.erase(std::unique(c.corner_vertices.begin(), c.corner_vertices.end()),
                            c.corner_vertices.end());
    for (const std::uint32_t v : c.corner_vertices) {
        const auto& list = c.corners[v];
        std::vector<std::uint32_t> neighbours;
        for (const auto& [record, position] : list) {
            const auto [p, q] = ring_neighbours(c, record, position);
            neighbours.push_back(p);
            neighbours.push_back(q);
        }
        std::sort(neighbours.begin(), neighbours.end());
        neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
        // In a closed corner each neighbour turns up twice, as the previous vertex in one face and
        // the next in another, so three faces give six entries and three distinct ones. Three
        // faces in an open fan would give four neighbours and are refused.
        if (list.size() != 3 || neighbours.size() != 3) {
            return refuse(c, BevelStatus::kEndpointNotValence3, -1, as_id(v),
                          float(neighbours.size()), 3.0f);
        }
    }
    return BevelStatus::kOk;
}

// Keeps one point for each slide from a corner towards a neighbour. When two selected edges meet
// at a corner, the faces beside them both slide along the remaining side; the first creates the
// point, and the second only has to agree on the distance. Sharing the index is what makes the two
// strips join.
BevelStatus add_corner_point(BevelContext& c, std::uint32_t corner, std::uint32_t neighbour,
                             float distance, Vec3 position) {
    const std::uint64_t key = pair_key(corner, neighbour);
    const auto found = c.corner_registry.find(key);
    if (found == c.corner_registry.end()) {
        c.corner_registry.emplace(key, std::pair{distance, std::uint32_t(c.new_points.size())});
        c.new_points.push_back(position);
        return BevelStatus::kOk;
    }
    const float gap = std::fabs(found->second.first - distance);
    BevelResult& r = c.result;
    r.worst_corner_gap = std::max(r.worst_corner_gap, gap);
    // The larger of a model-sized and a setback-sized tolerance: an extent of 10 and a setback of
    // 0.5 give 0.00001 and 0.00005, so 0.00005 applies.
    const float limit = std::max(1e-6f * c.extent, 1e-4f * c.setback);
    r.worst_corner_gap_limit = limit;
    if (gap > limit)
        return refuse(c, BevelStatus::kCornerPairMismatch, -1, as_id(corner), gap, limit);
    return BevelStatus::kOk;
}

// Runs in three passes because each needs the one before complete: a face with no selected side at
// the corner uses points that its neighbours register, and the overlap test needs the slides from
// both ends of a side.
BevelStatus place_setback_points(BevelContext& c) {
    const float s = c.setback;
    const float tol = c.extent * 1e-6f;
    // Pass 1: the setback points of every corner at an endpoint.
    for (const std::uint32_t v : c.corner_vertices) {
        for (const auto& [f, position] : c.corners[v]) {
            const auto [p, q] = ring_neighbours(c, f, position);
            const Vec3 pv = c.points[v];
            // Sides this short have no reliable direction, so they are refused before being
            // normalized.
            if (tol > length(c.points[p] - pv) || tol > length(c.points[q] - pv)) {
                return refuse(c, BevelStatus::kParallelCornerEdges, -1, as_id(v));
            }
            const Vec3 n = c.planes[f].normal;
            const Vec3 a = normalize(c.points[p] - pv);
            const Vec3 b = normalize(c.points[q] - pv);
            const Vec3 t = normalize(pv - c.points[p]);
            // The normal crossed with the direction of travel points into the face, so ip and iq
            // are the inward directions of the previous and next sides.
            const Vec3 ip = cross(n, t);
            const Vec3 iq = cross(n, b);
            const bool prev_selected = is_selected(c, p, v);
            const bool next_selected = is_selected(c, v, q);
            if (!prev_selected && !next_selected) continue;
            // Equals the sine of the face's angle at this corner: 1 for a right angle, 0.5 for 30
            // degrees, near 0 when the sides are in line, negative when the corner is reflex.
            // Dividing the setback by it gives the slide length, so 30 degrees slides twice the
            // setback.
            const float cosine = prev_selected ? dot(b, ip) : dot(a, iq);
            if (cosine < 1e-6f) {
                return refuse(c,
                              cosine < -1e-6f ? BevelStatus::kReflexCorner
                                              : BevelStatus::kParallelCornerEdges,
                              -1, as_id(v), cosine);
            }
            if (prev_selected && next_selected) {
                // Solves for the point at distance s from both selected sides. The step iq * s
                // gives the distance from the next side, and moving by j along that side leaves it
                // unchanged while reaching s from the previous one. At a square corner the dot
                // product is 0 and cosine is 1, so j = s and the point lies at (s, s).
                const float j = (1.0f - dot(iq, ip)) * s / cosine;
                // Filed by corner and face, since an inset point belongs to one face and is not
                // shared through the registry.
                c.interior_points[pair_key(v, f)] = static_cast<std::uint32_t>(c.new_points.size());
                c.new_points.push_back(pv + iq * s + b * j);
            } else if (next_selected) {
                // Slides along the unselected previous side until the point is s away from the
                // selected next side, measured in the face's plane. The branch below is its mirror
                // image.
                const float j = s / cosine;
                const BevelStatus st = add_corner_point(c, v, p, j, pv + a * j);
                if (st != BevelStatus::kOk) return st;
            } else {
                const float j = s / cosine;
                const BevelStatus st = add_corner_point(c, v, q, j, pv + b * j);
                if (st != BevelStatus::kOk) return st;
            }
        }
    }
    // Pass 2: the points that replace each endpoint in each of its faces' rings.
    auto slid = [&](std::uint32_t v, std::uint32_t x, std::vector<std::uint32_t>& out) {
        const auto found = c.corner_registry.find(pair_key(v, x));
        if (found == c.corner_registry.end()) return false;
        out.push_back(found->second.second);
        return true;
    };
    for (const std::uint32_t v : c.corner_vertices) {
        for (const auto& [f, position] : c.corners[v]) {
            const auto [p, q] = ring_neighbours(c, f, position);
            const bool prev_selected = is_selected(c, p, v);
            const bool next_selected = is_selected(c, v, q);
            std::vector<std::uint32_t> list;
            bool ok = true;
            if (prev_selected && next_selected) {
                list.push_back(c.interior_points.at(pair_key(v, f)));
            } else if (next_selected) {
                ok = slid(v, p, list);
            } else if (prev_selected) {
                ok = slid(v, q, list);
            } else {
                // Neither side is selected, so this face lies across the end of the bevel and its
                // corner is cut off by two points. The previous side comes first to follow the
                // ring's order, which both the cut ring and the arc rely on.
                ok = slid(v, p, list) && slid(v, q, list);
            }
            if (!ok) return refuse(c, BevelStatus::kEndpointNotValence3, -1, as_id(v));
            c.corner_lists[pair_key(v, f)] = std::move(list);
        }
    }
    // Pass 3: points slid along one unselected side from both of its ends must not meet.
    std::vector<std::uint64_t> keys;
    keys.reserve(c.corner_registry.size());
    for (const auto& entry : c.corner_registry) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    // Going through the keys in sorted order makes the refusal that gets reported the same on each
    // run.
    for (const std::uint64_t key : keys) {
        const auto v = static_cast<std::uint32_t>(key >> 32);
        const auto x = static_cast<std::uint32_t>(key);
        const float j = c.corner_registry.at(key).first;
        const float l = length(c.points[v] - c.points[x]);
        const auto back = c.corner_registry.find(pair_key(x, v));
        // Only endpoints of selected edges have slides, so an untouched far end counts as 0.
        const float k = back == c.corner_registry.end() ? 0.0f : back->second.first;
        // On a side of length 10, slides of 4 and 5 leave a gap and pass, while 5 and 5 meet and
        // are refused, as are 6 and 5. Inset points are not covered here; the ring checks in
        // bevel_edges deal with those.
        if (j <= tol || k + j >= l - tol) {
            return refuse(c, BevelStatus::kSetbackTooLarge, -1, as_id(v), k + j, l);
        }
    }
    return BevelStatus::kOk;
}

// Replaces the straight cut across the end face at each endpoint with points on a circle that
// touches both of its sides. Needs the corner_lists and registry from place_setback_points, and
// must run before bevel_edges, which reads the arcs for its strips.
BevelStatus build_round_arcs(BevelContext& c) {
    BevelResult& r = c.result;
    const float tol = c.extent * 1e-6f;
    bool any_radius = false;
    float radius_min = 0.0f, radius_max = 0.0f;
    for (const std::uint32_t v : c.corner_vertices) {
        std::vector<std::uint64_t> sides;
        for (const auto& [f, position] : c.corners[v]) {
            const auto [p, q] = ring_neighbours(c, f, position);
            sides.push_back(edge_key(v, p));
            sides.push_back(edge_key(v, q));
        }
        std::sort(sides.begin(), sides.end());
        sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
        std::uint32_t count = 0;
        for (const std::uint64_t k : sides) count += c.selected_pairs.count(k) ? 1 : 0;
        // Each corner has three sides, and exactly one may be selected. With two or more, no face
        // is left that crosses the end of the bevel and could carry the arc.
        if (count != 1) {
            return refuse(c, BevelStatus::kRoundNeedsSeparateEdges, -1, as_id(v), float(count),
                          1.0f);
        }
        std::uint32_t face = kNoId, position = 0;
        for (const auto& [f, pos] : c.corners[v]) {
            // The face across the end is the one whose list holds two points; the two faces beside
            // the selected edge hold one each.
            if (c.corner_lists[pair_key(v, f)].size() == 2) {
                face = f;
                position = pos;
                break;
            }
        }
        if (face == kNoId) {
            return refuse(c, BevelStatus::kRoundNeedsSeparateEdges, -1, as_id(v), float(count),
                          1.0f);
        }
        const auto [p, q] = ring_neighbours(c, face, position);
        const float dp = c.corner_registry.at(pair_key(v, p)).first;
        const float dq = c.corner_registry.at(pair_key(v, q)).first;
        const float limit = std::max(c.extent * 1e-6f, c.setback * 1e-4f);
        // A circle touches both sides only at equal distances from the corner, so unequal slides
        // rule out a tangent arc.
        const float gap = std::fabs(dp - dq);
        r.worst_corner_gap = std::max(r.worst_corner_gap, gap);
        r.worst_corner_gap_limit = limit;
        if (gap > limit) {
            return refuse(c, BevelStatus::kRoundTangentMismatch, -1, as_id(v), gap, limit);
        }
        const Vec3 pv = c.points[v];
        const Vec3 a = normalize(c.points[p] - pv);
        const Vec3 b = normalize(c.points[q] - pv);
        const Vec3 m = a + b;
        // The directions cancel when the two sides are in line, which leaves no bisector to put
        // the centre on.
        if (length(m) < 1e-6f) return refuse(c, BevelStatus::kParallelCornerEdges, -1, as_id(v));
        const Vec3 k = normalize(m);
        const float cosine = dot(k, a);
        if (cosine < 1e-6f)
            return refuse(c, BevelStatus::kParallelCornerEdges, -1, as_id(v), cosine);
        // The centre lies on the bisector, where the perpendicular at the slid point meets it. For
        // a right angle with slides of 1, cosine is 0.7071, the centre is 1.4142 from the corner,
        // and the radius comes out as 1. Averaging dp and dq spreads the gap allowed above.
        const Vec3 centre = pv + k * ((dp + dq) * 0.5f / cosine);
        const std::uint32_t t1 = c.corner_registry.at(pair_key(v, p)).second;
        const std::uint32_t t2 = c.corner_registry.at(pair_key(v, q)).second;
        const Vec3 r1 = c.new_points[t1] - centre;
        const float radius = length(r1);
        if (radius < tol) return refuse(c, BevelStatus::kParallelCornerEdges, -1, as_id(v));
        const Vec3 u = r1 * (1.0f / radius);
        const Vec3 r2 = c.new_points[t2] - centre;
        const float x = dot(r2, u);
        Vec3 w = r2 - u * x;
        // w is the part of r2 at right angles to u. If almost nothing is left, the two radii are
        // in line and the arc's plane cannot be found from them.
        if (length(w) < tol) return refuse(c, BevelStatus::kParallelCornerEdges, -1, as_id(v));
        w = normalize(w);
        // Because w points towards r2, the sweep lies between 0 and half a turn, so the arc takes
        // the short way round.
        const float sweep = std::atan2(dot(r2, w), x);
        if (!any_radius) {
            radius_min = radius_max = radius;
            any_radius = true;
        } else {
            radius_min = std::min(radius_min, radius);
            radius_max = std::max(radius_max, radius);
        }
        // The ends reuse the slid points instead of computing them again, so the arc shares its
        // end points with the faces beside it. Three segments over 90 degrees add points at 30 and
        // 60, four in all; one segment adds none and gives the chamfer's cut.
        std::vector<std::uint32_t> profile{t1};
        for (std::uint32_t i = 1; i < c.segments; ++i) {
            const float angle = float(i) * sweep / float(c.segments);
            profile.push_back(static_cast<std::uint32_t>(c.new_points.size()));
            c.new_points.push_back(centre + (u * std::cos(angle) + w * std::sin(angle)) * radius);
        }
        profile.push_back(t2);
        // Copied here before the move below empties profile. The strips read arcs, while the end
        // face's cut ring reads corner_lists, and both must hold the same indices for the edges to
        // match.
        c.arcs[v] = profile;
        c.corner_lists[pair_key(v, face)] = std::move(profile);
        c.arc_starts[v] = pair_key(v, p);
    }
    r.radius_min = radius_min;
    r.radius_max = radius_max;
    return BevelStatus::kOk;
}

// Call only after all stages have returned kOk, because nothing is checked here and the mesh is
// changed from the first added vertex on. It moves the records out of the context, so the context
// cannot be built from or committed again.
void commit_bevel(BevelContext& c, Mesh& mesh) {
    BevelResult& r = c.result;
    // The before figures have to be taken ahead of add_vertex, which would change the vertex
    // count.
    r.faces_before = mesh.count_alive_faces();
    r.vertices_before = mesh.count_alive_vertices();
    r.edges_before = mesh.count_alive_edges();
    r.volume_before = mesh.signed_volume();
    const auto base = static_cast<std::uint32_t>(c.points.size());
    std::vector<std::uint32_t> ids(c.new_points.size());
    for (std::size_t i = 0; i < c.new_points.size(); ++i) ids[i] = mesh.add_vertex(c.new_points[i]);
    // Ring entries below base are old ids and stay as they are. The rest go through ids, so the
    // code does not assume that add_vertex hands out consecutive numbers.
    auto to_vertex = [&](std::uint32_t entry) { return entry < base ? entry : ids[entry - base]; };
    std::vector<FaceRecord> out;
    out.reserve(c.records.size() + c.new_faces.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        // Uncut faces go through here too, since the list covers the whole mesh. Moving the record
        // keeps its other fields; only the ring is replaced, and the edges are dropped because
        // they described the old ring.
        FaceRecord rec = std::move(c.records[i]);
        rec.ring.clear();
        for (const std::uint32_t entry : c.cut_rings[i]) rec.ring.push_back(to_vertex(entry));
        rec.edges.clear();
        out.push_back(std::move(rec));
    }
    for (const std::vector<std::uint32_t>& face : c.new_faces) {
        FaceRecord rec;
        for (const std::uint32_t p : face) rec.ring.push_back(ids[p]);
        out.push_back(std::move(rec));
    }
    mesh.rebuild_faces(out);
    mesh.touch(kDirtyVertices);
    // The old corners are retired after the rebuild, when no ring uses them any more: each ring
    // that held one had it replaced in the cut. The after figures below depend on this having been
    // done.
    for (const std::uint32_t v : c.corner_vertices) mesh.vertices().write(v).alive = 0;
    r.vertices_retired = c.corner_vertices.size();
    r.faces_after = mesh.count_alive_faces();
    r.vertices_after = mesh.count_alive_vertices();
    r.edges_after = mesh.count_alive_edges();
    r.naked_after = mesh.naked_edges().size();
    r.volume_after = mesh.signed_volume();
}

namespace {

// The chain up to and including the build; the context keeps every stage's state.
BevelStatus run_stages(BevelContext& c, Mesh& mesh, const std::vector<std::uint32_t>& edges) {
    // Each stage needs what the previous one stored, so the first refusal skips the rest and
    // becomes the answer. Arcs come before the build because they replace corner lists that the
    // cut rings are made from.
    BevelStatus st = gather_bevel_input(c, mesh, edges);
    if (st == BevelStatus::kOk) st = check_bevel_corners(c);
    if (st == BevelStatus::kOk) st = place_setback_points(c);
    if (st == BevelStatus::kOk && c.round) st = build_round_arcs(c);
    if (st == BevelStatus::kOk) st = bevel_edges(c);
    return st;
}

bool segments_in_range(std::uint32_t segments) {
    return segments >= 1 && segments <= 64;
}

// Commits only when the whole chain has passed; a refusal returns the result as the failing stage
// filled it in. The segment count is tested before anything else, so a bad count is reported even
// when the edge list is empty.
BevelResult run_bevel(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback,
                      std::uint32_t segments, bool round) {
    BevelContext c;
    c.setback = setback;
    c.segments = segments;
    c.round = round;
    if (round && !segments_in_range(segments)) {
        refuse(c, BevelStatus::kRoundSegmentsOutOfRange, -1, -1);
        return c.result;
    }
    if (run_stages(c, mesh, edges) != BevelStatus::kOk) return c.result;
    c.result.status = BevelStatus::kOk;
    commit_bevel(c, mesh);
    return c.result;
}

// Follows the same tests in the same order as run_bevel but stops short of commit_bevel, and
// returns only the status, without the ids and measurements.
BevelStatus dry_run(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback,
                    std::uint32_t segments, bool round) {
    if (round && !segments_in_range(segments)) return BevelStatus::kRoundSegmentsOutOfRange;
    BevelContext c;
    c.setback = setback;
    c.segments = segments;
    c.round = round;
    return run_stages(c, mesh, edges);
}

}  // namespace

BevelResult chamfer_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback) {
    // The segment count is a placeholder here: only the arc step reads it, and that step is
    // skipped when round is false.
    return run_bevel(mesh, edges, setback, 1, false);
}

BevelResult round_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback,
                        std::uint32_t segments) {
    return run_bevel(mesh, edges, setback, segments, true);
}

BevelStatus check_chamfer_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                float setback) {
    return dry_run(mesh, edges, setback, 1, false);
}

BevelStatus check_round_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges, float setback,
                              std::uint32_t segments) {
    return dry_run(mesh, edges, setback, segments, true);
}

const char* bevel_error_text(BevelStatus status) {
    switch (status) {
        case BevelStatus::kOk:
            return "ok";
        case BevelStatus::kNoEdges:
            return "no edges given";
        case BevelStatus::kBadEdge:
            return "an edge id is dead, out of range or degenerate";
        case BevelStatus::kDuplicateEdge:
            return "the same edge was listed twice";
        case BevelStatus::kEdgeNotTwoFaces:
            return "an edge does not have exactly two faces on it";
        case BevelStatus::kEndpointNotValence3:
            return "an endpoint is not a 3-edge corner: this needs the general bevel";
        case BevelStatus::kCoplanarFaces:
            return "the two faces are coplanar: there is no corner here to cut";
        case BevelStatus::kSetbackTooLarge:
            return "the setback runs off the end of an edge";
        case BevelStatus::kCornerPairMismatch:
            return "two chamfers meet at a corner and their surfaces would not join";
        case BevelStatus::kReflexCorner:
            return "a face turns back on itself here: the bevel has nowhere to land";
        case BevelStatus::kParallelCornerEdges:
            return "a face's two edges at a corner are parallel";
        case BevelStatus::kRingCollapsed:
            return "the setback folds a face over itself";
        case BevelStatus::kRoundNeedsSeparateEdges:
            return "round: two selected edges share a corner; chamfer that corner or round them "
                   "apart";
        case BevelStatus::kRoundTangentMismatch:
            return "round: no circle is tangent to both faces at this corner";
        case BevelStatus::kRoundSegmentsOutOfRange:
            return "round: segments out of range";
    }
    // Reached only by a value outside the listed statuses. With no default label, compilers that
    // check switches over enums can point out a status that has no text.
    return "unknown";
}

const char* bevel_status_name(BevelStatus status) {
    static constexpr const char* kNames[] = {
        "kOk",
        "kNoEdges",
        "kBadEdge",
        "kDuplicateEdge",
        "kEdgeNotTwoFaces",
        "kEndpointNotValence3",
        "kCoplanarFaces",
        "kSetbackTooLarge",
        "kCornerPairMismatch",
        "kReflexCorner",
        "kParallelCornerEdges",
        "kRingCollapsed",
        "kRoundNeedsSeparateEdges",
        "kRoundTangentMismatch",
        "kRoundSegmentsOutOfRange",
    };
    // The names are picked by the status's numeric value, so the table must follow the enum's
    // order and grow with it. The unsigned cast turns a negative value into a large index, which
    // the range test sends to "unknown".
    const auto index = static_cast<std::uint32_t>(status);
    return index < std::size(kNames) ? kNames[index] : "unknown";
}

}  // namespace zelkor
