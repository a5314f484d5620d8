// Dissolve, collapse and turn of one edge, with their plans and dry runs. Dissolve and turn
// relink half-edges in place through the arrays' write access and keep every id; collapse
// replaces the faces through the removed vertex from their records (each keeps its face id;
// their half-edges and edges are new) and leaves the rest of the mesh alone.
#include "core/edit/local_topology.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/edit/planar_region.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

// ---------------- shared queries ----------------

namespace {

// Calls visit(e, a, b) for each alive edge with an end at vertex x, in ascending edge order,
// with its ends as the edge pair cache has them (a the end of the edge's half-edge). The
// edges come from the spatial index's edges around x's position (each edge is filed under
// the box of its two ends), so the cost follows the edges near x; without an index, or when
// x has no finite position, the edge pair cache is read in full.
class EdgesAtVertex {
  public:
    explicit EdgesAtVertex(Mesh& mesh) : mesh_(mesh), index_(mesh.spatial_index()) {}

    template <class Visit>
    void each(std::uint32_t x, Visit visit) {
        const Vec3 p = x < mesh_.vertices().size() ? mesh_.vertices()[x].position()
                                                   : Vec3{NAN, NAN, NAN};
        if (index_ == nullptr || !std::isfinite(p.x) || !std::isfinite(p.y) ||
            !std::isfinite(p.z)) {
            if (pairs_ == nullptr) pairs_ = mesh_.edge_vertex_pairs();
            const std::vector<std::uint64_t>& pairs = *pairs_;
            for (std::uint64_t e = 0; e < pairs.size(); ++e) {
                const std::uint64_t key = pairs[e];
                if (key == ~std::uint64_t{0}) continue;
                const auto a = static_cast<std::uint32_t>(key);
                const auto b = static_cast<std::uint32_t>(key >> 32);
                if (a == x || b == x) visit(static_cast<std::uint32_t>(e), a, b);
            }
            return;
        }
        ids_.clear();
        index_->edges_in_box_ascending(padded_segment_box(p, p), ids_);
        for (const std::uint32_t e : ids_) {
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            if (!mesh_.edge_endpoints(e, a, b)) continue;
            if (a == x || b == x) visit(e, a, b);
        }
    }

  private:
    Mesh& mesh_;
    std::shared_ptr<MeshSpatialIndex> index_;
    std::shared_ptr<std::vector<std::uint64_t>> pairs_;
    std::vector<std::uint32_t> ids_;
};

// True when an alive edge runs between vertices a and b (either way round): one look at the
// edges at a, or at b when b has no finite position (whose edges only the full read finds).
bool edge_joins_vertices(Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    const Vec3 pb = mesh.vertices()[b].position();
    const bool b_finite = std::isfinite(pb.x) && std::isfinite(pb.y) && std::isfinite(pb.z);
    bool joined = false;
    EdgesAtVertex(mesh).each(b_finite ? a : b,
                             [&](std::uint32_t, std::uint32_t x, std::uint32_t y) {
                                 if ((x == a && y == b) || (x == b && y == a)) joined = true;
                             });
    return joined;
}

}  // namespace

bool Mesh::face_alive(std::uint32_t face) const {
    return face < faces_.size() && faces_[face].alive;
}

bool Mesh::vertex_alive(std::uint32_t vertex) const {
    return vertex < vertices_.size() && vertices_[vertex].alive;
}

bool Mesh::edge_face_pair(std::uint32_t edge, EdgeFacePair& out) const {
    const std::uint64_t nh = half_edges_.size();
    if (edge >= edges_.size() || !edges_[edge].alive) return false;
    const std::uint32_t h = edges_[edge].half_edge;
    if (h >= nh || !half_edges_[h].alive) return false;
    const std::uint32_t t = half_edges_[h].twin;
    if (t >= nh || !half_edges_[t].alive) return false;
    const std::uint32_t f = half_edges_[h].face;
    const std::uint32_t g = half_edges_[t].face;
    if (!face_alive(f) || !face_alive(g) || f == g) return false;
    out = {h, t, f, g};
    return true;
}

std::vector<std::uint32_t> face_half_edge_ring(const Mesh& mesh, std::uint32_t face) {
    std::vector<std::uint32_t> ring;
    const auto& hes = mesh.half_edges();
    const std::uint64_t nh = hes.size();
    if (!mesh.face_alive(face)) return ring;
    const std::uint32_t first = mesh.faces()[face].first_half_edge;
    if (first >= nh || !hes[first].alive) return ring;
    std::uint32_t h = first;
    for (std::uint64_t steps = 0; steps <= nh; ++steps) {
        ring.push_back(h);
        h = hes[h].next;
        if (h == first) return ring;
        if (h >= nh) break;
    }
    ring.clear();
    return ring;
}

bool clean_ring(std::vector<std::uint32_t>& ring) {
    std::vector<std::uint32_t> copy;
    copy.reserve(ring.size());
    for (const std::uint32_t v : ring) {
        if (copy.empty() || copy.back() != v) copy.push_back(v);
    }
    while (copy.size() >= 2 && copy.back() == copy.front()) copy.pop_back();
    if (copy.size() < 3) return false;
    std::vector<std::uint32_t> sorted = copy;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    ring = std::move(copy);
    return true;
}

// ---------------- dissolve ----------------

DissolveFailure Mesh::plan_dissolve_edge(std::uint32_t edge, float tolerance,
                                         DissolvePlan& plan) const {
    if (edge >= edges_.size() || !edges_[edge].alive) return DissolveFailure::kInvalidEdge;
    EdgeFacePair pair;
    if (!edge_face_pair(edge, pair)) return DissolveFailure::kNakedEdge;
    const bool first_kept = pair.face < pair.twin_face;
    plan.kept_face = first_kept ? pair.face : pair.twin_face;
    plan.removed_face = first_kept ? pair.twin_face : pair.face;
    plan.kept_half_edge = first_kept ? pair.half_edge : pair.twin;
    plan.removed_half_edge = first_kept ? pair.twin : pair.half_edge;
    plan.kept_ring = face_half_edge_ring(*this, plan.kept_face);
    plan.removed_ring = face_half_edge_ring(*this, plan.removed_face);
    if (plan.kept_ring.size() < 3 || plan.removed_ring.size() < 3) {
        return DissolveFailure::kDegenerate;
    }
    const std::uint64_t nv = vertices_.size();
    std::vector<Vec3> kept_points;
    kept_points.reserve(plan.kept_ring.size());
    for (const std::uint32_t h : plan.kept_ring) {
        const std::uint32_t v = half_edges_[h].vertex;
        if (v >= nv) return DissolveFailure::kDegenerate;
        kept_points.push_back(vertices_[v].position());
    }
    const Plane plane = newell_plane(kept_points.data(), kept_points.size());
    if (length_squared(plane.normal) <= 0.5f) return DissolveFailure::kDegenerate;
    float deviation = 0.0f;
    for (const auto* ring : {&plan.kept_ring, &plan.removed_ring}) {
        for (const std::uint32_t h : *ring) {
            const std::uint32_t v = half_edges_[h].vertex;
            if (v >= nv) return DissolveFailure::kDegenerate;
            const float d = std::fabs(dot(vertices_[v].position() - plane.point, plane.normal));
            if (d > deviation) deviation = d;  // a NaN distance never raises it
        }
    }
    plan.deviation = deviation;
    if (deviation > tolerance) return DissolveFailure::kNotCoplanar;

    // The merged ring: the kept ring from after the kept half-edge, then the removed ring
    // from after the removed half-edge, each without the shared edge's far end.
    std::vector<std::uint32_t> merged;
    for (const auto& [ring, start] : {std::pair{&plan.kept_ring, plan.kept_half_edge},
                                      std::pair{&plan.removed_ring, plan.removed_half_edge}}) {
        const auto at = std::find(ring->begin(), ring->end(), start);
        if (at == ring->end()) return DissolveFailure::kDegenerate;
        const std::size_t n = ring->size();
        const std::size_t k = static_cast<std::size_t>(at - ring->begin());
        for (std::size_t i = 1; i < n; ++i) {
            merged.push_back(half_edges_[(*ring)[(k + i) % n]].vertex);
        }
    }
    std::vector<std::uint32_t> sorted = merged;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return DissolveFailure::kSharedTwice;
    }
    if (merged.size() < 3) return DissolveFailure::kDegenerate;
    plan.merged_ring_size = merged.size();
    return DissolveFailure::kOk;
}

DissolveFailure Mesh::check_dissolve_edge(std::uint32_t edge, float tolerance) const {
    DissolvePlan plan;
    return plan_dissolve_edge(edge, tolerance, plan);
}

DissolveResult dissolve_edge(Mesh& mesh, std::uint32_t edge, float tolerance) {
    DissolveResult r;
    DissolvePlan plan;
    r.kind = mesh.plan_dissolve_edge(edge, tolerance, plan);
    r.kept_face = plan.kept_face;
    r.removed_face = plan.removed_face;
    r.merged_ring_size = plan.merged_ring_size;
    r.deviation = plan.deviation;
    for (const std::uint32_t f : {plan.kept_face, plan.removed_face}) {
        if (mesh.face_alive(f)) r.area_before += mesh.face_area(f);
    }
    r.area_after = r.area_before;
    if (r.kind != DissolveFailure::kOk) return r;

    auto& hes = mesh.half_edges();
    const std::uint32_t kept = plan.kept_half_edge;
    const std::uint32_t removed = plan.removed_half_edge;
    const std::uint32_t p = hes[kept].prev;
    const std::uint32_t n = hes[kept].next;
    const std::uint32_t p2 = hes[removed].prev;
    const std::uint32_t n2 = hes[removed].next;
    mesh.touch(kDirtyHalfEdges);
    hes.write(p).next = n2;
    hes.write(n2).prev = p;
    hes.write(p2).next = n;
    hes.write(n).prev = p2;
    const std::uint64_t nh = hes.size();
    std::uint32_t h = n;
    for (std::uint64_t steps = 0; steps < nh && h < nh; ++steps) {
        if (hes[h].face != plan.kept_face) hes.write(h).face = plan.kept_face;
        h = hes[h].next;
        if (h == n) break;
    }

    mesh.touch(kDirtyFaces);
    mesh.faces().write(plan.kept_face).first_half_edge = n;
    mesh.faces().write(plan.removed_face).alive = 0;
    hes.write(kept).alive = 0;
    hes.write(removed).alive = 0;

    mesh.touch(kDirtyEdges);
    mesh.edges().write(edge).alive = 0;

    mesh.update_face_normal(plan.kept_face);
    r.area_after = mesh.face_area(plan.kept_face);
    return r;
}

bool dissolve_edge_footprint(const Mesh& mesh, std::uint32_t edge,
                             std::vector<std::uint32_t>& half_edges,
                             std::vector<std::uint32_t>& faces, std::uint32_t& edge_out,
                             float tolerance) {
    half_edges.clear();
    faces.clear();
    edge_out = kNoId;
    DissolvePlan plan;
    if (mesh.plan_dissolve_edge(edge, tolerance, plan) != DissolveFailure::kOk) return false;
    half_edges = plan.kept_ring;
    half_edges.insert(half_edges.end(), plan.removed_ring.begin(), plan.removed_ring.end());
    std::sort(half_edges.begin(), half_edges.end());
    half_edges.erase(std::unique(half_edges.begin(), half_edges.end()), half_edges.end());
    faces = {std::min(plan.kept_face, plan.removed_face),
             std::max(plan.kept_face, plan.removed_face)};
    edge_out = edge;
    return true;
}

const char* dissolve_failure_name(DissolveFailure kind) {
    switch (kind) {
        case DissolveFailure::kOk:
            return "ok";
        case DissolveFailure::kInvalidEdge:
            return "invalid-edge";
        case DissolveFailure::kNakedEdge:
            return "naked-edge";
        case DissolveFailure::kNotCoplanar:
            return "not-coplanar";
        case DissolveFailure::kSharedTwice:
            return "shared-twice";
        case DissolveFailure::kDegenerate:
            return "degenerate";
    }
    return "unknown";
}

// ---------------- collapse ----------------

namespace {

// Neighbours and boundary state of vertices, read one vertex at a time from the edges at it:
// the collapse checks visit a handful of vertices, so each costs the edges near it instead of
// an adjacency built over the whole mesh.
class LocalAdjacency {
  public:
    explicit LocalAdjacency(Mesh& mesh) : mesh_(mesh), edges_(mesh) {}

    struct Entry {
        std::vector<std::uint32_t> neighbours;  // sorted, unique
        bool boundary = false;                  // an end of an alive edge with fewer than two faces
    };

    const Entry& of(std::uint32_t x) {
        auto [slot, fresh] = cache_.try_emplace(x);
        if (!fresh) return slot->second;
        Entry& entry = slot->second;
        edges_.each(x, [&](std::uint32_t e, std::uint32_t a, std::uint32_t b) {
            if (a == b) return;
            entry.neighbours.push_back(a == x ? b : a);
            if (!entry.boundary && mesh_.edge_faces(e).size() < 2) entry.boundary = true;
        });
        std::sort(entry.neighbours.begin(), entry.neighbours.end());
        entry.neighbours.erase(std::unique(entry.neighbours.begin(), entry.neighbours.end()),
                               entry.neighbours.end());
        return entry;
    }

  private:
    Mesh& mesh_;
    EdgesAtVertex edges_;
    std::unordered_map<std::uint32_t, Entry> cache_;
};

// The faces round the corners of the replacement rings, gathered while the spatial index is
// still current, answer the replacement's relinking: every alive face through one of those
// corners afterwards is one of them that survived or a face made by the replacement (ids from
// `first_new` on), so its answers are those of a fresh index or a scan, and the edit does not
// bring the index up to date half-way through (which costs the chunks round the edit, each of
// a thousand elements). A vertex outside the corners is answered by the scan.
class FacesAtCorners {
  public:
    FacesAtCorners(const Mesh& mesh, std::vector<std::uint32_t> corners)
        : mesh_(mesh), corners_(std::move(corners)) {
        std::sort(corners_.begin(), corners_.end());
        corners_.erase(std::unique(corners_.begin(), corners_.end()), corners_.end());
        near_ = mesh.faces_using_vertices(corners_);
        first_new_ = mesh.faces().size();
    }

    void operator()(std::uint32_t x, std::vector<std::uint32_t>& out) const {
        if (!std::binary_search(corners_.begin(), corners_.end(), x)) {
            const std::vector<std::uint32_t> all = mesh_.faces_using_vertices({x});
            out.insert(out.end(), all.begin(), all.end());
            return;
        }
        std::vector<std::uint32_t> ring;
        auto visit = [&](std::uint32_t f) {
            if (!mesh_.face_alive(f)) return;
            mesh_.face_vertices_into(f, ring);
            if (std::find(ring.begin(), ring.end(), x) != ring.end()) out.push_back(f);
        };
        for (const std::uint32_t f : near_) visit(f);
        for (std::uint64_t f = first_new_; f < mesh_.faces().size(); ++f) {
            visit(static_cast<std::uint32_t>(f));
        }
    }

  private:
    const Mesh& mesh_;
    std::vector<std::uint32_t> corners_;  // sorted, unique
    std::vector<std::uint32_t> near_;     // alive faces through a corner before the edit
    std::uint64_t first_new_ = 0;
};

// How many of the listed faces are alive.
std::uint64_t count_alive_among(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    std::uint64_t n = 0;
    for (const std::uint32_t f : faces) n += mesh.face_alive(f) ? 1 : 0;
    return n;
}

// What the collapse needs to know about the two ends' edges, read from the edges at each
// (in edge order): the loose edges (no face on either side) at the removed vertex and the far
// ends of the kept vertex's edges.
struct EndEdges {
    std::vector<std::uint32_t> loose_at_removed;
    std::vector<std::uint32_t> kept_neighbours;
};

EndEdges end_edges(Mesh& mesh, std::uint32_t u, std::uint32_t v) {
    EndEdges out;
    EdgesAtVertex edges(mesh);
    edges.each(u, [&](std::uint32_t, std::uint32_t a, std::uint32_t b) {
        out.kept_neighbours.push_back(a == u ? b : a);
    });
    edges.each(v, [&](std::uint32_t e, std::uint32_t, std::uint32_t) {
        if (mesh.edge_faces(e).empty()) out.loose_at_removed.push_back(e);
    });
    return out;
}

// The loose edges at the removed vertex end at the kept one instead; one that would join the
// kept vertex to itself, or double an edge the kept vertex has, is retired. The neighbours
// are the kept vertex's after the faces were replaced.
void follow_loose_edges(Mesh& mesh, std::uint32_t u, std::uint32_t v,
                        const std::vector<std::uint32_t>& loose,
                        std::vector<std::uint32_t> neighbours) {
    if (loose.empty()) return;
    std::sort(neighbours.begin(), neighbours.end());
    mesh.touch(kDirtyHalfEdges | kDirtyEdges);
    auto& half_edges = mesh.mutable_half_edges();
    const std::uint64_t hc = half_edges.size();
    for (const std::uint32_t e : loose) {
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
        std::uint32_t h = mesh.edges()[e].half_edge;
        if (h >= hc || half_edges[h].twin >= hc) continue;
        if (half_edges[h].vertex != v) h = half_edges[h].twin;
        const std::uint32_t t = half_edges[h].twin;
        const std::uint32_t far = half_edges[t].vertex;
        if (half_edges[h].vertex != v) continue;
        if (far == u || far == v || std::binary_search(neighbours.begin(), neighbours.end(), far)) {
            clear_edge_alive(mesh.mutable_edges().write(e));
            clear_half_edge_alive(half_edges.write(h));
            clear_half_edge_alive(half_edges.write(t));
            continue;
        }
        half_edges.write(h).vertex = u;
        neighbours.insert(std::upper_bound(neighbours.begin(), neighbours.end(), far), far);
    }
}

}  // namespace

CollapseFailure Mesh::plan_collapse_edge(std::uint32_t edge, CollapseResult& out) {
    std::uint32_t a = kNoId, b = kNoId;
    if (edge >= edges_.size() || !edges_[edge].alive || !edge_endpoints(edge, a, b) ||
        !vertex_alive(a) || !vertex_alive(b)) {
        return CollapseFailure::kInvalidEdge;
    }
    if (a == b) return CollapseFailure::kDegenerate;
    const std::uint32_t u = std::min(a, b);
    const std::uint32_t v = std::max(a, b);
    out.kept_vertex = u;
    out.removed_vertex = v;
    const std::vector<std::uint32_t> on_edge = edge_faces(edge);
    if (on_edge.empty()) return CollapseFailure::kNoFace;

    LocalAdjacency adjacency(*this);
    const std::vector<std::uint32_t> nu = adjacency.of(u).neighbours;
    std::uint64_t shared = 0;
    for (const std::uint32_t w : adjacency.of(v).neighbours) {
        if (w != u && w != v && std::binary_search(nu.begin(), nu.end(), w)) ++shared;
    }
    out.shared = shared;

    std::vector<std::uint32_t> opposite;
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t f : on_edge) {
        face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        if (n < 3) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t x = ring[i];
            const std::uint32_t before = ring[(i + n - 1) % n];
            const std::uint32_t after = ring[(i + 1) % n];
            if (x == u || x == v) continue;
            if ((before == u && after == v) || (before == v && after == u)) {
                opposite.push_back(x);
            }
        }
    }
    std::sort(opposite.begin(), opposite.end());
    opposite.erase(std::unique(opposite.begin(), opposite.end()), opposite.end());
    out.expected = opposite.size();
    if (out.shared != out.expected) return CollapseFailure::kLinkCondition;
    if (adjacency.of(u).boundary && adjacency.of(v).boundary && on_edge.size() >= 2) {
        return CollapseFailure::kBoundaryPinch;
    }

    // The component walk stops as soon as the answer is known: a boundary vertex or a
    // fifth vertex makes the collapse safe.
    std::vector<std::uint32_t> stack{u};
    std::unordered_set<std::uint32_t> visited{u};
    while (!stack.empty()) {
        const std::uint32_t x = stack.back();
        stack.pop_back();
        const LocalAdjacency::Entry& entry = adjacency.of(x);
        if (entry.boundary) return CollapseFailure::kOk;
        for (const std::uint32_t w : entry.neighbours) {
            if (visited.insert(w).second) stack.push_back(w);
        }
        if (visited.size() >= 5) return CollapseFailure::kOk;
    }
    return CollapseFailure::kTooFewVertices;
}

CollapseFailure Mesh::check_collapse_edge(std::uint32_t edge) {
    CollapseResult out;
    return plan_collapse_edge(edge, out);
}

CollapseResult collapse_edge(Mesh& mesh, std::uint32_t edge, CollapseTarget target) {
    CollapseResult r;
    r.faces_before = mesh.kept_alive_face_count();
    r.faces_after = r.faces_before;
    if (target != CollapseTarget::kMidpoint && target != CollapseTarget::kFirst &&
        target != CollapseTarget::kSecond) {
        r.kind = CollapseFailure::kBadTarget;
        return r;
    }
    r.kind = mesh.plan_collapse_edge(edge, r);
    if (r.kind != CollapseFailure::kOk) return r;
    const std::uint32_t u = r.kept_vertex;
    const std::uint32_t v = r.removed_vertex;
    const Vec3 pu = mesh.vertices()[u].position();
    const Vec3 pv = mesh.vertices()[v].position();
    switch (target) {
        case CollapseTarget::kMidpoint:
            r.new_position = {pu.x + (pv.x - pu.x) * 0.5f, pu.y + (pv.y - pu.y) * 0.5f,
                              pu.z + (pv.z - pu.z) * 0.5f};
            break;
        case CollapseTarget::kFirst:
            r.new_position = pu;
            break;
        case CollapseTarget::kSecond:
            r.new_position = pv;
            break;
    }

    // Only the faces through the removed vertex change: each is replaced, keeping its id, by
    // its record with the kept vertex in the removed one's place, or dropped when its ring
    // falls below three distinct corners. The other faces and their edges stay as they are.
    // One pass finds the faces through either end: those through the removed vertex are
    // replaced, and all that survive get fresh normals once the kept vertex has moved.
    const std::vector<std::uint32_t> at_ends = mesh.faces_using_vertices({u, v});
    EndEdges ends = end_edges(mesh, u, v);
    std::erase(ends.kept_neighbours, v);
    std::vector<std::uint32_t> around;
    std::vector<FaceRecord> records;
    for (const std::uint32_t f : at_ends) {
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (std::find(ring.begin(), ring.end(), v) == ring.end()) continue;
        FaceRecord rec;
        if (face_record(mesh, f, rec)) {
            std::replace(rec.ring.begin(), rec.ring.end(), v, u);
            rec.edges.clear();
            if (!clean_ring(rec.ring)) rec.ring.clear();
            const std::size_t n = rec.ring.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (rec.ring[i] != u) continue;
                ends.kept_neighbours.push_back(rec.ring[(i + 1) % n]);
                ends.kept_neighbours.push_back(rec.ring[(i + n - 1) % n]);
            }
        }
        around.push_back(f);
        records.push_back(std::move(rec));
    }
    // Only the replaced faces and the slots appended by the replacement can change state, so
    // the count after is the count before moved by theirs.
    const std::uint64_t face_slots = mesh.faces().size();
    const std::uint64_t around_alive = count_alive_among(mesh, around);
    {
        std::vector<std::uint32_t> corners;
        for (const FaceRecord& rec : records) corners.insert(corners.end(), rec.ring.begin(), rec.ring.end());
        const FacesAtVertex at_corners = FacesAtCorners(mesh, std::move(corners));
        // Box questions go to the mesh's own index (brought up to date if they are asked).
        const FacesNearBox near_box = [&mesh](const Aabb& box, std::vector<std::uint32_t>& out) {
            std::vector<FaceCorner> found;
            mesh.spatial_index()->face_corners_in_box(box, found);
            for (const FaceCorner& c : found) {
                if (mesh.face_alive(c.face)) out.push_back(c.face);
            }
        };
        const FacesNearBoxScope scope(mesh, near_box, &at_corners);
        replace_faces_in_place(mesh, around, records);
    }
    follow_loose_edges(mesh, u, v, ends.loose_at_removed, std::move(ends.kept_neighbours));

    mesh.touch(kDirtyVertices);
    mesh.vertices().write(u).set_position(r.new_position);
    mesh.vertices().write(v).alive = 0;
    // The kept vertex moved: every face through it gets the normal of its new shape.
    for (const std::uint32_t f : at_ends) {
        if (mesh.face_alive(f)) mesh.update_face_normal(f);
    }
    std::uint64_t appended_alive = 0;
    for (std::uint64_t f = face_slots; f < mesh.faces().size(); ++f) {
        if (mesh.faces()[f].alive) ++appended_alive;
    }
    r.faces_after = r.faces_before - around_alive + count_alive_among(mesh, around) + appended_alive;
    r.faces_dropped = r.faces_before > r.faces_after ? r.faces_before - r.faces_after : 0;
    mesh.keep_alive_face_count(r.faces_after);
    return r;
}

const char* collapse_failure_name(CollapseFailure kind) {
    switch (kind) {
        case CollapseFailure::kOk:
            return "ok";
        case CollapseFailure::kInvalidEdge:
            return "invalid-edge";
        case CollapseFailure::kNoFace:
            return "no-face";
        case CollapseFailure::kLinkCondition:
            return "link-condition";
        case CollapseFailure::kBoundaryPinch:
            return "boundary-pinch";
        case CollapseFailure::kTooFewVertices:
            return "too-few-vertices";
        case CollapseFailure::kDegenerate:
            return "degenerate";
        default:
            break;
    }
    return "unknown";
}

// ---------------- turn ----------------

TurnEdgeFailure Mesh::plan_turn_edge(std::uint32_t edge, float tolerance, TurnEdgePlan& plan) {
    if (edge >= edges_.size() || !edges_[edge].alive) return TurnEdgeFailure::kInvalidEdge;
    EdgeFacePair pair;
    if (!edge_face_pair(edge, pair)) return TurnEdgeFailure::kNakedEdge;
    if (face_half_edge_ring(*this, pair.face).size() != 3 ||
        face_half_edge_ring(*this, pair.twin_face).size() != 3) {
        return TurnEdgeFailure::kNotTriangles;
    }
    const std::uint64_t nh = half_edges_.size();
    plan.h = pair.half_edge;
    plan.t = pair.twin;
    plan.h_next = half_edges_[plan.h].next;
    plan.h_prev = half_edges_[plan.h].prev;
    plan.t_next = half_edges_[plan.t].next;
    plan.t_prev = half_edges_[plan.t].prev;
    plan.first_face = pair.face;
    plan.second_face = pair.twin_face;
    if (plan.h_next >= nh || plan.h_prev >= nh || plan.t_next >= nh || plan.t_prev >= nh) {
        return TurnEdgeFailure::kInvalidEdge;
    }
    plan.u = half_edges_[plan.h].vertex;
    plan.v = half_edges_[plan.t].vertex;
    plan.a = half_edges_[plan.h_prev].vertex;
    plan.b = half_edges_[plan.t_prev].vertex;
    for (const std::uint32_t x : {plan.u, plan.v, plan.a, plan.b}) {
        if (!vertex_alive(x)) return TurnEdgeFailure::kInvalidEdge;
    }
    if (plan.u == plan.v || plan.a == plan.b) return TurnEdgeFailure::kDegenerate;
    const Vec3 pu = vertices_[plan.u].position();
    const Vec3 pv = vertices_[plan.v].position();
    const Vec3 pa = vertices_[plan.a].position();
    const Vec3 pb = vertices_[plan.b].position();
    const Vec3 n = normalize(cross(pv - pu, pa - pu));
    if (length_squared(n) <= 0.5f) return TurnEdgeFailure::kDegenerate;
    plan.deviation = std::fabs(dot(n, pb - pu));
    if (plan.deviation > tolerance) return TurnEdgeFailure::kNonPlanar;

    if (edge_joins_vertices(*this, plan.a, plan.b)) return TurnEdgeFailure::kDuplicateEdge;

    const Vec3 ab = pb - pa;
    const float s1 = dot(n, cross(ab, pu - pa));
    const float s2 = dot(n, cross(ab, pv - pa));
    const float l = std::max({length(pa - pb), length(pu - pv), length(pu - pa), length(pv - pb)});
    const float eps = 1e-6f * l * l;
    if (std::fabs(s1) <= eps || std::fabs(s2) <= eps || s1 * s2 > 0.0f) {
        return TurnEdgeFailure::kNonConvex;
    }
    return TurnEdgeFailure::kOk;
}

TurnEdgeFailure Mesh::check_turn_edge(std::uint32_t edge, float tolerance) {
    TurnEdgePlan plan;
    return plan_turn_edge(edge, tolerance, plan);
}

bool Mesh::turn_edge_footprint(std::uint32_t edge, std::vector<std::uint32_t>& half_edges,
                               std::vector<std::uint32_t>& faces, float tolerance) {
    half_edges.clear();
    faces.clear();
    TurnEdgePlan plan;
    if (plan_turn_edge(edge, tolerance, plan) != TurnEdgeFailure::kOk) return false;
    half_edges = {plan.h, plan.h_next, plan.h_prev, plan.t, plan.t_next, plan.t_prev};
    std::sort(half_edges.begin(), half_edges.end());
    half_edges.erase(std::unique(half_edges.begin(), half_edges.end()), half_edges.end());
    faces = {std::min(plan.first_face, plan.second_face),
             std::max(plan.first_face, plan.second_face)};
    return true;
}

TurnEdgeResult turn_edge(Mesh& mesh, std::uint32_t edge, float tolerance) {
    TurnEdgeResult r;
    TurnEdgePlan plan;
    r.kind = mesh.plan_turn_edge(edge, tolerance, plan);
    r.first_face = plan.first_face;
    r.second_face = plan.second_face;
    r.u = plan.u;
    r.v = plan.v;
    r.a = plan.a;
    r.b = plan.b;
    r.deviation = plan.deviation;
    for (const std::uint32_t f : {plan.first_face, plan.second_face}) {
        if (mesh.face_alive(f)) r.area_before += mesh.face_area(f);
    }
    r.area_after = r.area_before;
    if (r.kind != TurnEdgeFailure::kOk) return r;

    auto& hes = mesh.half_edges();
    mesh.touch(kDirtyHalfEdges);
    hes.write(plan.h).vertex = plan.b;
    hes.write(plan.t).vertex = plan.a;
    const std::uint32_t first[3] = {plan.t_next, plan.h, plan.h_prev};
    const std::uint32_t second[3] = {plan.t_prev, plan.h_next, plan.t};
    for (const auto& [ring, face] :
         {std::pair{first, plan.first_face}, std::pair{second, plan.second_face}}) {
        for (int i = 0; i < 3; ++i) {
            HalfEdge& he = hes.write(ring[i]);
            he.next = ring[(i + 1) % 3];
            he.prev = ring[(i + 2) % 3];
            he.face = face;
        }
    }
    mesh.touch(kDirtyFaces);
    mesh.faces().write(plan.first_face).first_half_edge = plan.h;
    mesh.faces().write(plan.second_face).first_half_edge = plan.t;
    mesh.update_face_normal(plan.first_face);
    mesh.update_face_normal(plan.second_face);
    r.area_after = mesh.face_area(plan.second_face) + mesh.face_area(plan.first_face);
    return r;
}

const char* turn_edge_failure_name(TurnEdgeFailure kind) {
    switch (kind) {
        case TurnEdgeFailure::kOk:
            return "ok";
        case TurnEdgeFailure::kInvalidEdge:
            return "invalid-edge";
        case TurnEdgeFailure::kNakedEdge:
            return "naked-edge";
        case TurnEdgeFailure::kNotTriangles:
            return "not-triangles";
        case TurnEdgeFailure::kNonPlanar:
            return "non-planar";
        case TurnEdgeFailure::kNonConvex:
            return "non-convex";
        case TurnEdgeFailure::kDuplicateEdge:
            return "duplicate-edge";
        case TurnEdgeFailure::kDegenerate:
            return "degenerate";
    }
    return "unknown";
}

}  // namespace zelkor
