// The knife path: path points on edges become T-vertices (one per place, shared through a
// seam cache), segments lying across faces split them, and the faces replaced on the way are
// linked once at the end. Edge and face searches look within the path's boxes grown by 0.001;
// the final bookkeeping reads one stamp per 64 faces.
#include "core/edit/knife.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/mesh/pick_queries.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {
namespace {

constexpr float kSnap = 0.001f;
constexpr float kOnPlane = 1e-4f;
constexpr float kEndParameter = 1e-4f;
constexpr float kShortSegment = 1e-5f;
constexpr float kDegenerate = 1e-20f;

Aabb box_around(Vec3 a, Vec3 b, float grow) {
    Aabb box;
    box.min = {std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow, std::min(a.z, b.z) - grow};
    box.max = {std::max(a.x, b.x) + grow, std::max(a.y, b.y) + grow, std::max(a.z, b.z) + grow};
    return box;
}

// Distance from p to the segment a-b, the parameter clamped; a degenerate side is its start.
float segment_distance(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = length_squared(ab);
    const float t = len2 > kDegenerate ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return length(p - (a + ab * t));
}

float segment_distance_2d(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = 0.0f;
    if (len2 > kDegenerate) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
    const float ex = p.x - (a.x + dx * t), ey = p.y - (a.y + dy * t);
    return std::sqrt(ex * ex + ey * ey);
}

// Inclusive overlap of a with b grown by pad on every side.
bool overlaps_grown(const Aabb& a, const Aabb& b, float pad) {
    return a.min.x <= b.max.x + pad && b.min.x - pad <= a.max.x && a.min.y <= b.max.y + pad &&
           b.min.y - pad <= a.max.y && a.min.z <= b.max.z + pad && b.min.z - pad <= a.max.z;
}

// An element near the path with the box the index tests it by.
struct NearElement {
    std::uint32_t id = 0;
    Aabb box;
};

// How many times a chunk whose hierarchy no walk has prepared has its items tested in turn
// instead (the count the index's own ascending edge query uses): the knife asks once per cut.
constexpr std::uint32_t kScansBeforeWalks = 16;
constexpr float kIndexPad = 0.001f;  // the index's padding of a face's corner box

// Whether local face f's corner box (the corners with a valid id, padded as the index pads
// it) meets the box; writes the padded box when it does. The minima and maxima are those
// Aabb::include_point takes, one axis at a time: most faces lie off the box along the first.
bool padded_face_box_meets(const MeshSpatialIndex::FaceChunk& c, std::uint32_t f,
                           std::uint64_t vertex_count, const Aabb& reach, Aabb& box) {
    const std::uint32_t first = c.ring_offsets[f], last = c.ring_offsets[f + 1];
    const std::uint32_t* ids = c.ring_vertex_ids.data();
    const Vec3* points = c.ring_positions.data();
    auto axis_meets = [&](auto coordinate, float& lo, float& hi, float reach_lo, float reach_hi) {
        for (std::uint32_t k = first; k < last; ++k) {
            if (ids[k] >= vertex_count) continue;
            lo = std::min(lo, coordinate(points[k]));
            hi = std::max(hi, coordinate(points[k]));
        }
        lo -= kIndexPad;
        hi += kIndexPad;
        return reach_hi >= lo && hi >= reach_lo;
    };
    return axis_meets([](Vec3 p) { return p.x; }, box.min.x, box.max.x, reach.min.x, reach.max.x) &&
           axis_meets([](Vec3 p) { return p.y; }, box.min.y, box.max.y, reach.min.y, reach.max.y) &&
           axis_meets([](Vec3 p) { return p.z; }, box.min.z, box.max.z, reach.min.z, reach.max.z);
}

// Calls take(j) for the items of the chunk's hierarchy that a walk with the box test can
// reach: every item while no walk has prepared the hierarchy (every node box takes in the
// item boxes below it, so take's own test of each item finds the items the walk finds).
template <class Take>
void chunk_items_near(const LazyBvh& tree, std::size_t items, const Aabb& reach, Take&& take) {
    if (tree.scan_instead(kScansBeforeWalks)) {
        for (std::size_t j = 0; j < items; ++j) take(static_cast<std::uint32_t>(j));
    } else {
        tree.walk([&](const Aabb& node) { return boxes_overlap(reach, node); }, take);
    }
}

void sort_by_id(std::vector<NearElement>& list) {
    std::sort(list.begin(), list.end(),
              [](const NearElement& a, const NearElement& b) { return a.id < b.id; });
}

// The faces faces_in_box gives for the box, each with its padded corner box, ascending by id.
std::vector<NearElement> faces_near(const MeshSpatialIndex& index, const Aabb& reach) {
    std::vector<NearElement> out;
    auto chunk = [&](std::uint32_t, const MeshSpatialIndex::FaceChunk& c) {
        chunk_items_near(c.tree, c.boxed_faces.size(), reach, [&](std::uint32_t j) {
            const std::uint32_t f = c.boxed_faces[j];
            Aabb box;
            if (padded_face_box_meets(c, f, index.vertex_count, reach, box)) {
                out.push_back({c.face_ids[f], box});
            }
        });
    };
    index.face_chunks.walk(
        [&](const MeshSpatialIndex::FaceSummary& s) { return boxes_overlap(reach, s.box_a); },
        chunk);
    sort_by_id(out);
    return out;
}

// The edges edges_in_box gives for the box, each with its padded segment box, ascending by id.
std::vector<NearElement> edges_near(const MeshSpatialIndex& index, const Aabb& reach) {
    std::vector<NearElement> out;
    auto chunk = [&](std::uint32_t, const MeshSpatialIndex::EdgeChunk& c) {
        chunk_items_near(c.tree, c.edge_ids.size(), reach, [&](std::uint32_t j) {
            const Vec3 a = c.first_endpoints[j], b = c.second_endpoints[j];
            if (overlaps_padded_segment(reach, a, b)) {
                out.push_back({c.edge_ids[j], padded_segment_box(a, b)});
            }
        });
    };
    index.edge_chunks.walk(
        [&](const MeshSpatialIndex::EdgeSummary& s) { return boxes_overlap(reach, s.box); }, chunk);
    sort_by_id(out);
    return out;
}

bool box_within(const Aabb& inner, const Aabb& outer) {
    return outer.min.x <= inner.min.x && inner.max.x <= outer.max.x && outer.min.y <= inner.min.y &&
           inner.max.y <= outer.max.y && outer.min.z <= inner.min.z && inner.max.z <= outer.max.z;
}

// The mesh's faces and edges as the knife searches them. The spatial index is taken once, at
// the start; it stays right for every face and edge that was there then (vertices do not move,
// a split side keeps within its old box, dead ones are passed over), and what the cut makes
// (ids only grow) is looked at directly. Asking the mesh's index after every split would
// rebuild it for the whole mesh once per point. The index is asked once for the path's box
// grown by a few snaps, and a question inside that box is answered from that list with the
// index's own box test (one that reaches past it asks the index); answers come in ascending id
// order, as the index's sorted answers did. Where each chunk of the index spreads over the
// whole model, every chunk meets any box, and a walk of each question would build the
// hierarchy of every chunk on the model's first cut.
class PathRegion {
  public:
    PathRegion(Mesh& mesh, const std::vector<Vec3>& path)
        : mesh_(mesh),
          index_(mesh.spatial_index()),
          first_new_face_(mesh.faces().size()),
          first_new_edge_(mesh.edges().size()) {
        for (const Vec3& p : path) reach_.include_point(p);
        reach_.min -= Vec3{4 * kSnap, 4 * kSnap, 4 * kSnap};
        reach_.max += Vec3{4 * kSnap, 4 * kSnap, 4 * kSnap};
        if (index_ != nullptr) {
            near_faces_ = faces_near(*index_, reach_);
            near_edges_ = edges_near(*index_, reach_);
        }
    }

    // Alive faces whose corner box, grown by kSnap, meets the box.
    std::vector<std::uint32_t> faces_touching(const Aabb& box) const {
        const std::vector<std::uint32_t> old =
            ask(near_faces_, box,
                [&](std::vector<std::uint32_t>& ids) { index_->faces_in_box(box, ids); });
        std::vector<std::uint32_t> out;
        for (std::uint32_t f : old) {
            if (f < first_new_face_ && mesh_.faces()[f].alive) out.push_back(f);
        }
        for (std::uint64_t f = first_new_face_; f < mesh_.faces().size(); ++f) {
            if (!mesh_.faces()[f].alive) continue;
            Aabb fb;
            for (std::uint32_t v : mesh_.face_vertices(static_cast<std::uint32_t>(f))) {
                if (v < mesh_.vertices().size()) fb.include_point(mesh_.vertices()[v].position());
            }
            if (!fb.is_empty() && overlaps_grown(box, fb, kSnap)) {
                out.push_back(static_cast<std::uint32_t>(f));
            }
        }
        return out;
    }

    // Calls visit(e) in ascending id order for every edge that may lie within kSnap of p.
    template <class Visit>
    void for_each_edge_near(Vec3 p, Visit&& visit) const {
        const Aabb box = box_around(p, p, kSnap);
        const std::vector<std::uint32_t> old =
            ask(near_edges_, box,
                [&](std::vector<std::uint32_t>& ids) { index_->edges_in_box(box, ids); });
        for (std::uint32_t e : old) {
            if (e < first_new_edge_) visit(std::uint64_t{e});
        }
        for (std::uint64_t e = first_new_edge_; e < mesh_.edges().size(); ++e) visit(e);
    }

    // find_edge_at's answer: the last edge at the least distance within kSnap.
    std::uint32_t edge_at(Vec3 p) const {
        float best = kSnap;
        std::uint32_t result = kNoId;
        for_each_edge_near(p, [&](std::uint64_t e) {
            const float d = findable_edge_distance(mesh_, e, p);
            if (d >= 0.0f && best >= d) {
                best = d;
                result = static_cast<std::uint32_t>(e);
            }
        });
        return result;
    }

  private:
    // The old elements the index gives for the box, ascending without repeats: from the list
    // near the path when the box lies inside its reach, else through query(ids).
    template <class Query>
    std::vector<std::uint32_t> ask(const std::vector<NearElement>& near, const Aabb& box,
                                   Query&& query) const {
        std::vector<std::uint32_t> ids;
        if (index_ != nullptr && box_within(box, reach_)) {
            for (const NearElement& n : near) {
                if (boxes_overlap(box, n.box)) ids.push_back(n.id);
            }
            return ids;
        }
        query(ids);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }

    Mesh& mesh_;
    std::shared_ptr<MeshSpatialIndex> index_;
    std::uint64_t first_new_face_ = 0;
    std::uint64_t first_new_edge_ = 0;
    Aabb reach_;
    std::vector<NearElement> near_faces_;
    std::vector<NearElement> near_edges_;
};

// The new face stands for the old one: material, layer (-1 kept: the layer setter refuses
// it), extras and the hidden flag.
void take_face_attributes(Mesh& mesh, std::uint32_t made, const Face& old) {
    mesh.set_face_material(made, old.material);
    mesh.set_face_layer(made, old.layer);
    if (old.layer == kInvalidLayer) mesh.faces().write(made).layer = kInvalidLayer;
    mesh.set_face_extras(made, old.extras);
    if (!old.visible) mesh.set_face_visible(made, 0);
}

// Faces among `near` whose side runs through the vertex without having it as a corner take
// it into that side; returns the number replaced (left unlinked).
std::uint64_t splice_vertex_into_listed_faces(Mesh& mesh, std::uint32_t vertex,
                                              const std::vector<std::uint32_t>& near) {
    const StampedArray<Vertex>& vertices = mesh.vertices();
    if (vertex >= vertices.size()) return 0;
    const Vec3 p = vertices[vertex].position();
    const std::uint64_t face_count = mesh.faces().size();
    std::uint64_t replaced = 0;
    for (std::uint32_t f : near) {
        if (f >= face_count || !mesh.faces()[f].alive) continue;
        std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        const std::size_t n = ring.size();
        if (n < 3 || std::find(ring.begin(), ring.end(), vertex) != ring.end()) continue;
        bool readable = true;
        for (std::uint32_t v : ring) readable = readable && v < vertices.size();
        if (!readable) continue;
        std::size_t side = n;
        for (std::size_t i = 0; i < n && side == n; ++i) {
            const Vec3 a = vertices[ring[i]].position();
            const Vec3 ab = vertices[ring[(i + 1) % n]].position() - a;
            const float len2 = length_squared(ab);
            if (len2 < kDegenerate) continue;
            const float t = dot(p - a, ab) / len2;
            if (t > kEndParameter && t < 1.0f - kEndParameter &&
                length(p - (a + ab * t)) <= kSnap) {
                side = i;
            }
        }
        if (side == n) continue;
        ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(side) + 1, vertex);
        const Face old = mesh.faces()[f];
        mesh.erase_face(f);
        const auto made = mesh.add_ngon(ring);
        if (!made) continue;
        // The face is the same face with one more corner: it keeps its extras too.
        take_face_attributes(mesh, *made, old);
        ++replaced;
    }
    return replaced;
}

// The point, projected on the plane of the ring, lies inside it or within the tolerance of a
// side (the in-plane test of point_in_face).
bool ring_points_hold(const std::vector<Vec3>& points, Vec3 p, float tolerance) {
    const PlaneFrame frame = PlaneFrame::from_ring(points);
    if (!frame.has_normal()) return false;
    std::vector<Vec2> flat;
    flat.reserve(points.size());
    for (const Vec3& q : points) flat.push_back(frame.to_local(q));
    const Vec2 local = frame.to_local(p);
    if (ring_contains_point(local, flat)) return true;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (segment_distance_2d(local, flat[i], flat[(i + 1) % flat.size()]) <= tolerance) {
            return true;
        }
    }
    return false;
}

// A piece of five or more corners left by an earlier split is kept as triangles joined by seam
// edges, so a later segment across that piece ends on the piece, not on the triangle that holds
// its midpoint: splitting that triangle alone would build faces over its neighbours. When both
// ends lie on the outline of the triangles joined to `face` across seams in its plane, those
// triangles become one face over that outline (same attributes) and its id is returned; else
// nothing changes and kNoId is returned (no seams, a hole or a pinch in the outline, an end off
// the piece).
std::uint32_t whole_seam_piece(Mesh& mesh, std::uint32_t face, Vec3 a, Vec3 b) {
    const StampedArray<HalfEdge>& hes = mesh.half_edges();
    const StampedArray<Edge>& edges = mesh.edges();
    const StampedArray<Face>& faces = mesh.faces();
    const std::uint64_t nh = hes.size(), nf = faces.size();
    auto walk = [&](std::uint32_t f, auto&& take) {
        const std::uint32_t first = faces[f].first_half_edge;
        if (first >= nh) return false;
        std::uint32_t h = first;
        for (std::uint64_t steps = 0; steps <= nh; ++steps) {
            take(h);
            h = hes[h].next;
            if (h == first) return true;
            if (h >= nh) return false;
        }
        return false;
    };
    std::vector<std::uint32_t> piece{face};
    std::unordered_set<std::uint32_t> in_piece{face};
    for (std::size_t i = 0; i < piece.size(); ++i) {
        bool readable = walk(piece[i], [&](std::uint32_t h) {
            const std::uint32_t e = hes[h].edge, t = hes[h].twin;
            if (e >= edges.size() || !edges[e].alive || !edges[e].seam || t >= nh) return;
            const std::uint32_t g = hes[t].face;
            if (g >= nf || !faces[g].alive || in_piece.count(g) != 0) return;
            for (std::uint32_t v : mesh.face_vertices(g)) {
                if (v >= mesh.vertices().size() ||
                    !mesh.point_on_face_plane(face, mesh.vertices()[v].position(), kOnPlane)) {
                    return;
                }
            }
            in_piece.insert(g);
            piece.push_back(g);
        });
        if (!readable) return kNoId;
    }
    if (piece.size() < 2) return kNoId;
    // The outline: sides whose twin lies outside the piece, chained end to start.
    std::unordered_map<std::uint32_t, std::uint32_t> side_from;
    for (std::uint32_t f : piece) {
        bool pinched = false;
        walk(f, [&](std::uint32_t h) {
            const std::uint32_t t = hes[h].twin;
            const bool inner = t < nh && hes[t].face < nf && in_piece.count(hes[t].face) != 0;
            if (!inner && !side_from.emplace(hes[h].vertex, h).second) pinched = true;
        });
        if (pinched) return kNoId;
    }
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> points;
    const std::uint32_t start = side_from.begin()->first;
    std::uint32_t v = start;
    do {
        const auto side = side_from.find(v);
        if (side == side_from.end() || ring.size() >= side_from.size()) return kNoId;
        ring.push_back(v);
        points.push_back(mesh.vertices()[v].position());
        v = hes[hes[side->second].next].vertex;
    } while (v != start);
    if (ring.size() != side_from.size()) return kNoId;  // a hole
    if (!ring_points_hold(points, a, kSnap) || !ring_points_hold(points, b, kSnap)) return kNoId;
    const Face old = faces[face];
    const auto made = mesh.add_ngon(ring);
    if (!made) return kNoId;
    for (std::uint32_t f : piece) mesh.erase_face(f);
    take_face_attributes(mesh, *made, old);
    return *made;
}

}  // namespace

bool Mesh::point_on_face_boundary(std::uint32_t face, Vec3 p) const {
    const std::vector<std::uint32_t> ring = face_vertices(face);
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (ring[i] >= vertices_.size() || ring[(i + 1) % n] >= vertices_.size()) return false;
        const Vec3 a = vertices_[ring[i]].position();
        const Vec3 b = vertices_[ring[(i + 1) % n]].position();
        if (segment_distance(p, a, b) <= kSnap) return true;
    }
    return false;
}

bool Mesh::point_in_face(std::uint32_t face, Vec3 p, float tolerance) const {
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return false;
    std::vector<Vec3> points;
    points.reserve(ring.size());
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size()) return false;
        points.push_back(vertices_[v].position());
    }
    return ring_points_hold(points, p, tolerance);
}

std::uint64_t Mesh::splice_vertex_into_faces(std::uint32_t vertex) {
    if (vertex >= vertices_.size()) return 0;
    const Vec3 p = vertices_[vertex].position();
    return splice_vertex_into_listed_faces(*this, vertex,
                                           faces_touching_aabb(box_around(p, p, kSnap)));
}

KnifeResult Mesh::knife_path(const std::vector<Vec3>& path) {
    KnifeResult result;
    if (path.size() < 2) return result;
    for (const Vec3& p : path) {
        if (!is_finite(p)) return result;  // refused before anything changes
    }
    PathRegion region(*this, path);
    auto splice = [&](std::uint32_t v) {
        const Vec3 p = vertices_[v].position();
        return splice_vertex_into_listed_faces(*this, v,
                                               region.faces_touching(box_around(p, p, kSnap)));
    };
    SeamCache cache(*this);
    std::unordered_set<std::uint32_t> made;
    const std::uint64_t start_faces = faces_.size();
    const std::uint32_t epoch = open_block_epoch();

    // Points on edges.
    for (const Vec3& p : path) {
        std::uint32_t e = region.edge_at(p);
        if (e == kNoId) continue;
        if (edge_faces(e).empty()) {
            // An edge with no face is no place for a T-vertex: take the nearest edge with one.
            e = kNoId;
            float best = kSnap;
            region.for_each_edge_near(p, [&](std::uint64_t c) {
                std::uint32_t a = kNoId, b = kNoId;
                if (!edge_endpoints(static_cast<std::uint32_t>(c), a, b)) return;
                const Vec3 pa = vertices_[a].position(), pb = vertices_[b].position();
                if (length_squared(pb - pa) < kDegenerate) return;
                const float d = segment_distance(p, pa, pb);
                if (d > best || edge_faces(static_cast<std::uint32_t>(c)).empty()) return;
                best = d;
                e = static_cast<std::uint32_t>(c);
            });
            if (e == kNoId) continue;
        }
        std::uint32_t a = kNoId, b = kNoId;
        if (!edge_endpoints(e, a, b)) continue;
        const Vec3 pa = vertices_[a].position(), ab = vertices_[b].position() - pa;
        const float len2 = length_squared(ab);
        if (len2 < kDegenerate) continue;
        const float t = dot(p - pa, ab) / len2;
        if (t <= kEndParameter || t >= 1.0f - kEndParameter) {
            const std::uint32_t end = t <= kEndParameter ? a : b;
            if (made.count(end) != 0) ++result.t_vertices_reused;
            result.faces_spliced += splice(end);
            continue;
        }
        if (cache.find(e, a, b, t) != kNoId) {
            ++result.t_vertices_reused;
            continue;
        }
        const SplitResult split = split_edge(e, t);
        if (!split.ok) continue;
        splice(split.id);
        // Keyed under the edge as it was before the split.
        cache.remember(e, a, b, t, split.id);
        made.insert(split.id);
        ++result.t_vertices;
    }

    // Segments across faces.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec3 a = path[i], b = path[i + 1];
        if (length(b - a) <= kShortSegment) continue;
        const Vec3 m = (a + b) * 0.5f;
        bool loose = false;
        for (std::uint32_t f : region.faces_touching(box_around(a, b, kSnap))) {
            if (f >= faces_.size() || !faces_[f].alive) continue;
            if (!point_on_face_plane(f, a, kOnPlane) || !point_on_face_plane(f, b, kOnPlane) ||
                !point_in_face(f, m, kSnap)) {
                continue;
            }
            const bool on_a = point_on_face_boundary(f, a);
            const bool on_b = point_on_face_boundary(f, b);
            if (path.size() == 2) {
                if ((!on_a && point_in_face(f, a, 0.0f)) || (!on_b && point_in_face(f, b, 0.0f))) {
                    loose = true;
                    continue;
                }
                if (on_a && on_b && point_on_face_boundary(f, m)) continue;
            }
            // A triangle of a piece joined by seams is split as the whole piece; a face on its
            // own only when the segment's ends lie on it.
            std::uint32_t target = whole_seam_piece(*this, f, a, b);
            if (target == kNoId) {
                if (!point_in_face(f, a, kSnap) || !point_in_face(f, b, kSnap)) continue;
                target = f;
            }
            if (split_face_with_edge(target, a, b).ok) ++result.faces_split;
        }
        if (loose) {
            add_curve({a, b}, false);
            ++result.curves_added;
        }
    }

    // Splicing an end vertex replaces faces too: finish whenever anything was replaced.
    result.ok = (result.faces_split > 0 || result.t_vertices > 0 || result.curves_added > 0 ||
                 result.faces_spliced > 0)
                    ? 1
                    : 0;
    if (result.faces_split > 0 || result.t_vertices > 0 || result.faces_spliced > 0) {
        std::vector<std::uint32_t> removed, added;
        const std::vector<std::uint32_t>& stamps = faces_.block_stamps();
        for (std::uint64_t k = 0; k < stamps.size(); ++k) {
            if (stamps[k] < epoch) continue;
            const std::uint64_t last = std::min<std::uint64_t>((k + 1) * 64, faces_.size());
            for (std::uint64_t f = k * 64; f < last; ++f) {
                if (!faces_[f].alive) removed.push_back(static_cast<std::uint32_t>(f));
            }
        }
        for (std::uint64_t f = start_faces; f < faces_.size(); ++f) {
            if (faces_[f].alive) added.push_back(static_cast<std::uint32_t>(f));
        }
        finish_face_replacement(removed, added);
    }
    return result;
}

}  // namespace zelkor
