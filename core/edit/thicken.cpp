// Thicken and its previews: one core (usable faces, ring-edge counts on 64-bit pair keys,
// area-weighted normals, mitre factors) shared by the edit and the two previews.
#include "core/edit/thicken.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Turns a face selection into a closed solid, or into the line drawing of one. plan_thicken
// filters the faces, finds one direction and one stretch factor per vertex and refuses input that
// cannot be offset, all before the mesh is written. RingEdgeCounts then decides which sides lie
// between two selected faces and which need a wall, and OffsetPoints fixes the moved positions.
// thicken_faces adds vertices, outer copies, inner copies and walls in that order, links them,
// sets soft edges, and erases the source last because the earlier steps still read it. The
// previews take the same plan, counts and points but emit segments.
constexpr float kMinDistance = 1e-6f;
// Smallest cosine between neighbouring wall normals at which their shared edge is softened. Around
// a flat round patch of 24 sides the walls turn 15 degrees (cosine 0.966) and blend; with 12 sides
// they turn 30 degrees (0.866) and stay hard.
constexpr float kSoftWallCosine = 0.9396926f;  // cos 20 degrees

// The halves do not overlap, so the key keeps both ids intact and thicken_faces can split it
// again. Order matters: (2, 7) and (7, 2) give different keys.
std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint64_t>(a) << 32) ^ b;
}
// Smaller id in the high half, so both directions of a side share one key.
std::uint64_t undirected_key(std::uint32_t a, std::uint32_t b) {
    return pair_key(std::min(a, b), std::max(a, b));
}

// Accepts negative distances, since the sign only picks the side. NaN, infinity and anything up to
// and including 1e-6 in size are refused, which keeps the outer and inner copies from coinciding.
bool distance_usable(float d) {
    return std::isfinite(d) && std::fabs(d) > kMinDistance;
}

// Directed and undirected ring-edge counts of the usable rings.
struct RingEdgeCounts {
    std::unordered_map<std::uint64_t, std::uint32_t> directed;
    std::unordered_map<std::uint64_t, std::uint32_t> undirected;

    // The rings must come from distinct faces: a face listed twice would count its sides twice and
    // none of them could pair.
    explicit RingEdgeCounts(const std::vector<std::vector<std::uint32_t>>& rings) {
        std::size_t total = 0;
        for (const auto& r : rings) total += r.size();
        directed.reserve(total);
        undirected.reserve(total);
        for (const auto& r : rings) {
            for (std::size_t i = 0; i < r.size(); ++i) {
                const std::uint32_t a = r[i];
                // The modulo adds the closing side: ring 4, 5, 6 yields 4-5, 5-6 and 6-4.
                const std::uint32_t b = r[(i + 1) % r.size()];
                ++directed[pair_key(a, b)];
                ++undirected[undirected_key(a, b)];
            }
        }
    }
    // Looks up with find rather than operator[], so asking about an absent side returns 0 without
    // adding an entry.
    std::uint32_t count(std::uint32_t a, std::uint32_t b) const {
        const auto it = directed.find(pair_key(a, b));
        return it == directed.end() ? 0 : it->second;
    }
    // True when exactly one ring runs a to b and exactly one runs b to a, as for two neighbours
    // wound alike. Rings 0, 1, 2 and 2, 1, 3 pair on side 1-2. Two rings both running 1 to 2 do
    // not pair, nor do three faces on one side; such sides get walls. The answer is the same with
    // a and b swapped.
    bool paired(std::uint32_t a, std::uint32_t b) const {
        return count(a, b) == 1 && count(b, a) == 1;
    }
};

// The shared first steps of the edit and the preview: refusals, normals, offsets and factors.
struct ThickenPlan {
    std::string error;  // empty when the plan stands
    // faces and rings run in parallel, ring i being the corners of face i.
    std::vector<std::uint32_t> faces;
    std::vector<std::vector<std::uint32_t>> rings;
    // vertices, normals and factors run in parallel; OffsetPoints indexes all three with one
    // position.
    std::vector<std::uint32_t> vertices;  // ascending
    std::vector<Vec3> normals;
    std::vector<float> factors;
    // Signed offsets along the vertex normal, with inner <= 0 <= outer whatever the sign of the
    // requested distance. The windings chosen in thicken_faces rely on that order.
    float outer = 0.0f;
    float inner = 0.0f;
};

enum class PlanError { kNone, kDistance, kNoFaces, kFolds };

// Fills the plan from cheapest check to dearest and stops at the first refusal, leaving the plan
// part filled, so callers must use it only after kNone. It reads the mesh without changing it,
// which lets a refused edit leave no trace.
PlanError plan_thicken(const Mesh& mesh, const std::vector<std::uint32_t>& ids,
                       const ThickenOptions& options, ThickenPlan& plan) {
    if (!distance_usable(options.distance)) return PlanError::kDistance;
    if (!usable_faces(mesh, ids, plan.faces, plan.rings)) return PlanError::kNoFaces;
    plan.normals = area_weighted_vertex_normals(mesh, plan.faces, plan.vertices);
    for (const Vec3& n : plan.normals) {
        // Each normal is either unit length or the zero vector, so 0.5 merely tells the two apart.
        // Zero arises when the faces at a vertex cancel, for example two equal areas facing
        // opposite ways.
        if (length_squared(n) < 0.5f) return PlanError::kFolds;
    }
    const float d = options.distance;
    // A distance of 2 gives outer 1 and inner -1 with both_sides, where the sign is ignored.
    // One-sided, 2 gives outer 2 and inner 0, and -2 gives outer 0 and inner -2, so one copy stays
    // on the source surface.
    if (options.both_sides) {
        plan.outer = std::fabs(d) / 2.0f;
        plan.inner = -std::fabs(d) / 2.0f;
    } else {
        plan.outer = std::max(d, 0.0f);
        plan.inner = std::min(d, 0.0f);
    }
    if (options.miter) {
        plan.factors =
            miter_scales(mesh, plan.faces, plan.vertices, plan.normals, options.max_miter_scale);
    } else {
        plan.factors.assign(plan.vertices.size(), 1.0f);
    }
    return PlanError::kNone;
}

// Outer and inner points of every plan vertex, by vertex id.
struct OffsetPoints {
    std::unordered_map<std::uint32_t, std::size_t> index;
    std::vector<Vec3> outer;
    std::vector<Vec3> inner;

    // Positions are copied out here, so vertices can be added to the mesh afterwards without
    // disturbing them. Entry i of outer and inner belongs to plan.vertices[i], and index leads
    // from a vertex id to that i.
    OffsetPoints(const Mesh& mesh, const ThickenPlan& plan) {
        index.reserve(plan.vertices.size() * 2);
        for (std::size_t i = 0; i < plan.vertices.size(); ++i) {
            const Vec3 p = mesh.vertices()[plan.vertices[i]].position();
            const Vec3 n = plan.normals[i];
            const float s = plan.factors[i];
            index.emplace(plan.vertices[i], i);
            // The factor lengthens the step, not the direction: outer 1 with factor 1.414 moves
            // the point 1.414 along its normal.
            outer.push_back(p + n * (plan.outer * s));
            inner.push_back(p + n * (plan.inner * s));
        }
    }
};

void copy_face_attributes(Mesh& mesh, std::uint32_t from, std::uint32_t to) {
    // Held by value, so the setters below cannot change what is still to be read.
    const Face source = mesh.faces()[from];
    mesh.set_face_material(to, source.material);
    mesh.set_face_layer(to, source.layer);
    mesh.set_face_visible(to, source.visible);
}

}  // namespace

// ---------------------------------------------------------------- shared queries

bool usable_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                  std::vector<std::uint32_t>& out_faces,
                  std::vector<std::vector<std::uint32_t>>& out_rings) {
    // The outputs are emptied before the input is read, so out_faces must not be the same vector
    // as faces.
    out_faces.clear();
    out_rings.clear();
    std::vector<std::uint32_t> ids = faces;
    std::sort(ids.begin(), ids.end());
    // Repeated ids go, or the same face would be copied twice and its sides would fail to pair.
    // Input 7, 3, 7 becomes 3, 7.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::uint32_t f : ids) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (ring.size() < 3) continue;
        const bool corners_alive = std::all_of(ring.begin(), ring.end(), [&](std::uint32_t v) {
            return v < mesh.vertices().size() && mesh.vertices()[v].alive;
        });
        if (!corners_alive) continue;
        out_faces.push_back(f);
        out_rings.push_back(std::move(ring));
    }
    // On false both outputs are empty.
    return !out_faces.empty();
}

std::vector<std::uint32_t> face_set_edges(const Mesh& mesh,
                                          const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> edges;
    const std::uint64_t half_edges = mesh.half_edges().size();
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        const std::uint32_t first = mesh.faces()[f].first_half_edge;
        if (first >= half_edges) continue;
        std::uint32_t h = first;
        // The step limit ends the walk when a damaged loop circles without coming back to first;
        // an out-of-range next ends it too.
        for (std::uint64_t steps = 0; steps <= half_edges; ++steps) {
            const HalfEdge& he = mesh.half_edges()[h];
            if (he.edge != kNoId) edges.push_back(he.edge);
            h = he.next;
            if (h == first || h >= half_edges) break;
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

std::uint64_t naked_edge_count_of_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    std::uint64_t count = 0;
    const std::uint64_t half_edges = mesh.half_edges().size();
    // The edge list is already distinct, so an edge between two listed faces counts once. Edges
    // that are dead or lack a valid half-edge or twin are passed over, not counted as naked.
    for (std::uint32_t e : face_set_edges(mesh, faces)) {
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
        const std::uint32_t h = mesh.edges()[e].half_edge;
        if (h >= half_edges) continue;
        const std::uint32_t t = mesh.half_edges()[h].twin;
        if (t >= half_edges) continue;
        if (mesh.half_edges()[h].face == kNoId || mesh.half_edges()[t].face == kNoId) ++count;
    }
    return count;
}

// Works from current positions instead of the stored face normal. The corner ids are used
// unchecked, so the face must have valid corners.
Vec3 face_newell_normal(const Mesh& mesh, std::uint32_t face) {
    std::vector<Vec3> points;
    for (std::uint32_t v : mesh.face_vertices(face))
        points.push_back(mesh.vertices()[v].position());
    const Vec3 n = newell_sum(points.data(), points.size());
    const float len = length(n);
    // Written as a negated comparison so that a NaN length also yields the zero vector.
    if (!(len > 1e-12f)) return {0, 0, 0};
    return n * (1.0f / len);
}

std::vector<Vec3> area_weighted_vertex_normals(const Mesh& mesh,
                                               const std::vector<std::uint32_t>& faces,
                                               std::vector<std::uint32_t>& vertices) {
    vertices.clear();
    std::vector<std::uint32_t> usable;
    std::vector<std::vector<std::uint32_t>> rings;
    if (!usable_faces(mesh, faces, usable, rings)) return {};
    std::unordered_map<std::uint32_t, Vec3> sums;
    sums.reserve(mesh.vertices().size() * 2);
    for (std::size_t i = 0; i < usable.size(); ++i) {
        // Weighting by area lets large faces dominate: area 3 facing +z and area 1 facing +x sum
        // to (1, 0, 3), which normalises to about (0.316, 0, 0.949).
        const Vec3 weight = mesh.faces()[usable[i]].normal * mesh.face_area(usable[i]);
        for (std::uint32_t v : rings[i]) {
            // try_emplace stores the weight for a vertex seen first; only later faces add to it,
            // so the first weight is not counted twice.
            const auto [it, fresh] = sums.try_emplace(v, weight);
            if (!fresh) it->second = it->second + weight;
        }
    }
    vertices.reserve(sums.size());
    for (const auto& entry : sums) vertices.push_back(entry.first);
    // Hash order is not dependable; sorting fixes the order in which thicken_faces creates its new
    // vertices.
    std::sort(vertices.begin(), vertices.end());
    std::vector<Vec3> normals;
    normals.reserve(vertices.size());
    for (std::uint32_t v : vertices) {
        const Vec3 s = sums[v];
        const float len = length(s);
        normals.push_back(len < 1e-12f ? Vec3{0, 0, 0} : s * (1.0f / len));
    }
    return normals;
}

// Moving a vertex by d along its normal moves a face at angle t to it by only d times cos t;
// dividing by the cosine restores the full thickness. For two equal faces folded at 90 degrees the
// cosine is 0.707 and the factor 1.414. Where several faces meet, the one leaning furthest
// decides.
std::vector<float> miter_scales(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                const std::vector<std::uint32_t>& vertices,
                                const std::vector<Vec3>& normals, float limit) {
    std::vector<float> factors(vertices.size(), 1.0f);
    // Lists that do not match in length cannot be paired up, so every factor stays 1.
    if (vertices.size() != normals.size()) return factors;
    const float cap = std::max(limit, 1.0f);
    std::unordered_map<std::uint32_t, std::size_t> index;
    index.reserve(vertices.size() * 2);
    for (std::size_t i = 0; i < vertices.size(); ++i) index.emplace(vertices[i], i);
    // Starting at 1 keeps a dot product that rounds above 1 from shrinking the offset.
    std::vector<float> smallest(vertices.size(), 1.0f);
    std::vector<std::uint32_t> usable;
    std::vector<std::vector<std::uint32_t>> rings;
    usable_faces(mesh, faces, usable, rings);
    for (std::size_t i = 0; i < usable.size(); ++i) {
        const Vec3 fn = mesh.faces()[usable[i]].normal;
        for (std::uint32_t v : rings[i]) {
            const auto it = index.find(v);
            if (it == index.end()) continue;
            smallest[it->second] = std::min(smallest[it->second], dot(fn, normals[it->second]));
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const float m = smallest[i];
        // A face perpendicular to the vertex normal or turned away from it takes the cap, which
        // also avoids dividing by zero or a negative cosine. With a cap of 4, it applies to every
        // cosine below 0.25.
        const float f = m > 1e-4f ? std::min(cap, 1.0f / m) : cap;
        factors[i] = std::max(f, 1.0f);
    }
    return factors;
}

// ---------------------------------------------------------------- the edit

ThickenResult thicken_faces(Mesh& mesh, const std::vector<std::uint32_t>& ids,
                            const ThickenOptions& options) {
    ThickenResult result;
    ThickenPlan plan;
    switch (plan_thicken(mesh, ids, options, plan)) {
        case PlanError::kDistance:
            result.message = "Thicken: distance is zero";
            return result;
        case PlanError::kNoFaces:
            result.message = "Thicken: no usable faces selected";
            return result;
        case PlanError::kFolds:
            result.message =
                "Thicken: the selection folds back on itself (a vertex has no outward side)";
            return result;
        case PlanError::kNone:
            break;
    }
    const RingEdgeCounts counts(plan.rings);
    // Counts sides used more than once that do not form a proper pair: three faces on a side, or
    // two running the same way. The count only affects the final message, not the building.
    for (const auto& [key, n] : counts.undirected) {
        const auto a = static_cast<std::uint32_t>(key >> 32);
        const auto b = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
        if (n != 1 && !counts.paired(a, b)) ++result.nonmanifold_edges;
    }
    // Soft map: a paired side stays soft only when every face meets it across a soft edge.
    std::unordered_map<std::uint64_t, bool> soft;
    for (std::uint32_t f : plan.faces) {
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            const HalfEdge& he = mesh.half_edges()[h];
            if (he.next >= mesh.half_edges().size()) continue;
            const std::uint32_t a = he.vertex;
            const std::uint32_t b = mesh.half_edges()[he.next].vertex;
            if (!counts.paired(a, b)) continue;
            const bool s = he.edge < mesh.edges().size() && mesh.edges()[he.edge].alive &&
                           mesh.edges()[he.edge].soft;
            // Both faces of a pair reach this key, and one hard answer makes the side hard for
            // good.
            const auto [it, fresh] = soft.try_emplace(undirected_key(a, b), s);
            if (!fresh) it->second = it->second && s;
        }
    }

    // New vertices alternate outer, inner in source-vertex order.
    const OffsetPoints points(mesh, plan);
    // Leads from either copy back to its source vertex, so the soft map, keyed by source ids, can
    // be consulted for the new faces.
    std::unordered_map<std::uint32_t, std::uint32_t> source_of;
    source_of.reserve(plan.vertices.size() * 4);
    std::vector<std::uint32_t> outer_id(plan.vertices.size());
    std::vector<std::uint32_t> inner_id(plan.vertices.size());
    for (std::size_t i = 0; i < plan.vertices.size(); ++i) {
        outer_id[i] = mesh.add_vertex(points.outer[i]);
        inner_id[i] = mesh.add_vertex(points.inner[i]);
        source_of.emplace(outer_id[i], plan.vertices[i]);
        source_of.emplace(inner_id[i], plan.vertices[i]);
    }
    // at() finds every ring vertex because plan.vertices was gathered from these same faces.
    auto outer_of = [&](std::uint32_t v) { return outer_id[points.index.at(v)]; };
    auto inner_of = [&](std::uint32_t v) { return inner_id[points.index.at(v)]; };

    std::vector<std::uint32_t> ring;
    for (std::size_t i = 0; i < plan.faces.size(); ++i) {
        ring.clear();
        for (std::uint32_t v : plan.rings[i]) ring.push_back(outer_of(v));
        if (const auto made = mesh.add_ngon(ring)) {
            copy_face_attributes(mesh, plan.faces[i], *made);
            result.faces.push_back(*made);
            // Raised only for faces really made, because the later passes use outer + inner as the
            // position of the first wall in result.faces.
            ++result.outer;
        }
    }
    for (std::size_t i = 0; i < plan.faces.size(); ++i) {
        ring.clear();
        // Walked backwards so the inner copy faces the other way: source 0, 1, 2, 3 gives inner 3,
        // 2, 1, 0.
        for (auto it = plan.rings[i].rbegin(); it != plan.rings[i].rend(); ++it) {
            ring.push_back(inner_of(*it));
        }
        if (const auto made = mesh.add_ngon(ring)) {
            copy_face_attributes(mesh, plan.faces[i], *made);
            result.faces.push_back(*made);
            ++result.inner;
        }
    }
    std::unordered_set<std::uint32_t> walls;
    for (std::size_t i = 0; i < plan.faces.size(); ++i) {
        const std::vector<std::uint32_t>& r = plan.rings[i];
        for (std::size_t k = 0; k < r.size(); ++k) {
            const std::uint32_t a = r[k];
            const std::uint32_t b = r[(k + 1) % r.size()];
            if (counts.paired(a, b)) continue;
            // Counts ring sides rather than distinct edges, so an edge shared by three selected
            // faces adds three, and it counts even when the wall cannot be made.
            ++result.boundary_edges;
            // This order runs against both copies: the outer ring has a to b and the wall b to a,
            // the inner ring has b to a and the wall a to b. Walls that follow each other round
            // the boundary also cross their common upright in opposite directions. Changing the
            // order would break that pairing.
            const auto made = mesh.add_ngon({inner_of(a), inner_of(b), outer_of(b), outer_of(a)});
            if (!made) continue;
            copy_face_attributes(mesh, plan.faces[i], *made);
            result.faces.push_back(*made);
            walls.insert(*made);
            ++result.sides;
        }
    }

    // Measured on both sides of the link, so the result shows how many open edges linking closed;
    // the second figure decides watertight.
    result.shell_naked_before = naked_edge_count_of_faces(mesh, result.faces);
    result.linked = mesh.link_shared_edges();
    result.shell_naked_after = naked_edge_count_of_faces(mesh, result.faces);

    if (!soft.empty()) {
        const std::uint64_t copies = result.outer + result.inner;
        // Only the copies are visited, since they occupy the front of result.faces. Edge ids are
        // read afresh here, after linking.
        for (std::uint64_t i = 0; i < copies; ++i) {
            for (std::uint32_t h : mesh.face_half_edges(result.faces[i])) {
                const HalfEdge& he = mesh.half_edges()[h];
                if (he.next >= mesh.half_edges().size()) continue;
                const auto a = source_of.find(he.vertex);
                const auto b = source_of.find(mesh.half_edges()[he.next].vertex);
                if (a == source_of.end() || b == source_of.end()) continue;
                const auto s = soft.find(undirected_key(a->second, b->second));
                if (s != soft.end() && s->second) mesh.set_edge_soft(he.edge, 1);
            }
        }
    }
    // Walls along a finely divided curved boundary read as one smooth band.
    for (std::uint64_t i = result.outer + result.inner; i < result.faces.size(); ++i) {
        for (std::uint32_t h : mesh.face_half_edges(result.faces[i])) {
            const std::uint32_t e = mesh.half_edges()[h].edge;
            if (e >= mesh.edges().size() || !mesh.edges()[e].alive || mesh.edges()[e].soft)
                continue;
            const std::vector<std::uint32_t> beside = mesh.edge_faces(e);
            // Only an edge between exactly two walls qualifies, so this pass leaves the rim
            // between a wall and a copy alone.
            if (beside.size() != 2 || !walls.count(beside[0]) || !walls.count(beside[1])) continue;
            // A degenerate wall has a zero normal, so the dot product is 0 and the edge stays
            // hard.
            if (dot(face_newell_normal(mesh, beside[0]), face_newell_normal(mesh, beside[1])) >=
                kSoftWallCosine) {
                mesh.set_edge_soft(e, 1);
            }
        }
    }

    if (!options.keep_source) {
        // Gathered before the faces are erased, as the list is found by walking their loops.
        const std::vector<std::uint32_t> old_edges = face_set_edges(mesh, plan.faces);
        for (std::uint32_t f : plan.faces) mesh.erase_face(f);
        // True for a live edge with no face on either side; a missing twin counts as a side
        // without a face. It indexes the edge array unchecked, hence the range test before the
        // call below. An edge still used by an unselected neighbour is therefore kept.
        auto faceless = [&](std::uint32_t e) {
            const Edge& edge = mesh.edges()[e];
            if (!edge.alive || edge.half_edge >= mesh.half_edges().size()) return false;
            const HalfEdge& h = mesh.half_edges()[edge.half_edge];
            const bool twin_faceless =
                h.twin >= mesh.half_edges().size() || mesh.half_edges()[h.twin].face == kNoId;
            return h.face == kNoId && twin_faceless;
        };
        for (std::uint32_t e : old_edges) {
            if (e < mesh.edges().size() && faceless(e)) mesh.erase_edge(e);
        }
        // Catches faceless edges that join the same two vertices as a selected side but were not
        // erased through the loop walk. The endpoints are matched against the source sides, so
        // unrelated loose edges survive.
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
            if (!faceless(e)) continue;
            std::uint32_t a = kNoId;
            std::uint32_t b = kNoId;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            if (counts.undirected.count(undirected_key(a, b))) mesh.erase_edge(e);
        }
    }

    // Means the shell was built, not that it closed; callers that need a solid must look at
    // watertight too.
    result.ok = true;
    result.watertight = result.shell_naked_after == 0;
    if (result.shell_naked_after != 0) {
        result.message =
            "Thicken: built, but the shell did not close -- some edge is shared by more than two "
            "selected faces and could not be paired up";
    } else if (result.nonmanifold_edges != 0) {
        result.message =
            "Thicken: built and closed, but the patch is not a surface -- some edge is shared by "
            "more than two selected faces";
    } else {
        result.message = "Thicken: ok";
    }
    return result;
}

// ---------------------------------------------------------------- previews

ThickenOptions board_thicken_options(float thickness) {
    ThickenOptions options;
    options.distance = thickness;
    options.both_sides = false;
    options.keep_source = false;
    options.miter = true;
    options.max_miter_scale = 4.0f;
    return options;
}

ToolPreview thicken_preview(const Mesh& mesh, const std::vector<std::uint32_t>& ids,
                            const ThickenOptions& options) {
    ToolPreview preview;
    ThickenPlan plan;
    // Using the edit's own plan means a selection refused here for its distance, faces or folds is
    // refused there as well.
    switch (plan_thicken(mesh, ids, options, plan)) {
        case PlanError::kDistance:
            preview.set_failed("Thicken: distance is zero");
            return preview;
        case PlanError::kNoFaces:
            preview.set_failed("Thicken: no usable faces selected");
            return preview;
        case PlanError::kFolds:
            preview.set_failed("Thicken: the selection folds back on itself");
            return preview;
        case PlanError::kNone:
            break;
    }
    const RingEdgeCounts counts(plan.rings);
    const OffsetPoints points(mesh, plan);
    std::vector<Vec3> outer;
    std::vector<Vec3> inner;
    for (const std::vector<std::uint32_t>& r : plan.rings) {
        outer.clear();
        inner.clear();
        for (std::uint32_t v : r) {
            const std::size_t i = points.index.at(v);
            outer.push_back(points.outer[i]);
            inner.push_back(points.inner[i]);
        }
        preview.add_polyline(outer, true);
        preview.add_polyline(inner, true);
        for (std::size_t k = 0; k < r.size(); ++k) {
            const std::uint32_t a = r[k];
            const std::uint32_t b = r[(k + 1) % r.size()];
            if (counts.paired(a, b)) continue;
            const std::size_t ia = points.index.at(a);
            const std::size_t ib = points.index.at(b);
            // Draws the uprights at both ends of each open side, so neighbouring open sides repeat
            // one: a lone quad gives 8 uprights for 4 corners.
            preview.segments.push_back({points.inner[ia], points.outer[ia]});
            preview.segments.push_back({points.inner[ib], points.outer[ib]});
        }
    }
    preview.message = "Thicken";
    return preview;
}

ToolPreview push_face_preview(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                              float thickness) {
    ToolPreview preview;
    // Tested once up front; otherwise each face would fail in turn and the message would blame the
    // selection instead of the thickness.
    if (!distance_usable(thickness)) {
        preview.set_failed("Push Face: zero thickness");
        return preview;
    }
    const ThickenOptions options = board_thicken_options(thickness);
    std::size_t shown = 0;
    for (std::uint32_t f : faces) {
        // Planned alone, a face does not pair with its neighbours or share their normals, so two
        // adjacent faces each show a wall along their common side. Repeated ids are drawn again,
        // as duplicates are removed only within one call.
        const ToolPreview one = thicken_preview(mesh, {f}, options);
        // One unusable face does not spoil the rest; the preview fails only when none could be
        // shown, which includes an empty list.
        if (!one.ok) continue;
        preview.segments.insert(preview.segments.end(), one.segments.begin(), one.segments.end());
        preview.triangles.insert(preview.triangles.end(), one.triangles.begin(),
                                 one.triangles.end());
        preview.markers.insert(preview.markers.end(), one.markers.begin(), one.markers.end());
        ++shown;
    }
    if (shown == 0) {
        preview.set_failed("Push Face: no usable face selected");
        return preview;
    }
    preview.message = "Push Face";
    return preview;
}

}  // namespace zelkor
