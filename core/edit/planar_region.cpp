// Planar region rebuild: a set of coplanar faces (with an optional seed face or outline) is
// replaced by the faces traced from the planar arrangement of the sides that survive; regions
// with holes become hole-free faces joined by soft seam edges. Imprinting a face, dissolving
// edges and cutting an outline into faces are its three entries. Cost: the coplanar vertices
// beside the region come from a box round the region, asked of the caller's source or of the
// spatial index once the mesh keeps one (else from one pass over the mesh's faces), then the
// arrangement of the region's sides; point lookups go through a grid, so the rest follows the
// size of the region.
#include "core/edit/planar_region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/edit/vertex_splice.h"
#include "core/geometry/polygon2d.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

// Points closer than this (squared, in plane units) are the same point.
constexpr float kSamePointSquared = 9.999999e-9f;
// Open parameter range of a point strictly inside a segment.
constexpr float kInsideLow = 1e-6f;
constexpr float kInsideHigh = 0.999999f;
// Squared length below which a segment is a point and splits at nothing.
constexpr float kDegenerateSquared = 1e-12f;
// Distance from the plane within which a vertex lies in it.
constexpr float kRegionPlaneTolerance = 1e-4f;

bool same_point(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy <= kSamePointSquared;
}

// The parameter of p along a-b when p lies strictly inside the segment and within the
// tolerance of it; a negative value otherwise.
float parameter_inside(Vec2 a, Vec2 b, Vec2 p) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    if (len2 < kDegenerateSquared) return -1.0f;
    const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (!(t > kInsideLow && t < kInsideHigh)) return -1.0f;
    const float fx = a.x + t * dx - p.x;
    const float fy = a.y + t * dy - p.y;
    return fx * fx + fy * fy <= kSamePointSquared ? t : -1.0f;
}

// Whether p lies within the tolerance of the closed segment a-b (its ends included).
bool near_closed_segment(Vec2 a, Vec2 b, Vec2 p) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = 0.0f;
    if (len2 >= kDegenerateSquared) {
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
    }
    const float fx = a.x + t * dx - p.x;
    const float fy = a.y + t * dy - p.y;
    return fx * fx + fy * fy <= kSamePointSquared;
}

// The vertex lookup list: (plane point, vertex id) in order of addition. Cells as wide as the
// tolerance, each a chain of its entries reached through an open-addressed table of cell keys,
// find the earliest entry near a point among nine cells, which is the entry a scan of the list
// from the front would find.
class VertexLookup {
  public:
    void reserve(std::size_t count) {
        entries_.reserve(count);
        if (count * 2 > slots_.size()) rehash(count * 2);
    }
    void add(Vec2 p, std::uint32_t vertex) {
        if ((entries_.size() + 1) * 2 > slots_.size()) rehash((entries_.size() + 1) * 2);
        const auto id = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({p, vertex, key(cell(p.x), cell(p.y)), kNone});
        link(id);
    }
    // The vertex of the earliest entry within the tolerance of p, or kNoId.
    std::uint32_t find(Vec2 p) const {
        if (entries_.empty()) return kNoId;
        const std::int64_t cx = cell(p.x);
        const std::int64_t cy = cell(p.y);
        std::uint32_t best = kNone;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const Slot& slot = slots_[slot_of(key(cx + dx, cy + dy))];
                for (std::uint32_t i = slot.head; i != kNone; i = entries_[i].next) {
                    if (i < best && same_point(entries_[i].point, p)) best = i;
                }
            }
        }
        return best == kNone ? kNoId : entries_[best].vertex;
    }

  private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Entry {
        Vec2 point;
        std::uint32_t vertex;
        std::uint64_t key;
        std::uint32_t next;  // the next entry of the same cell key
    };
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t head = kNone;  // kNone: the slot is empty
    };
    static std::int64_t cell(float x) {
        const double c = std::floor(static_cast<double>(x) * 1e4);
        // Far or broken coordinates share the edge cells; the distance test still decides.
        if (!(c > -4e18)) return -4000000000000000000LL;
        if (!(c < 4e18)) return 4000000000000000000LL;
        return static_cast<std::int64_t>(c);
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
               static_cast<std::uint64_t>(y);
    }
    // The slot holding KEY, or the empty slot where it would go.
    std::size_t slot_of(std::uint64_t k) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>((k * 0xD6E8FEB86659FD93ull) >> 32) & mask;
        while (slots_[at].head != kNone && slots_[at].key != k) at = (at + 1) & mask;
        return at;
    }
    void link(std::uint32_t id) {
        Slot& slot = slots_[slot_of(entries_[id].key)];
        slot.key = entries_[id].key;
        entries_[id].next = slot.head;
        slot.head = id;
    }
    void rehash(std::size_t at_least) {
        std::size_t size = 16;
        while (size < at_least) size *= 2;
        if (size <= slots_.size()) return;
        slots_.assign(size, Slot{});
        for (std::uint32_t id = 0; id < entries_.size(); ++id) link(id);
    }
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

// Flags of the sides a segment came from: (soft, visible, fixed); fixed marks the seed's and
// the outline's sides, which always stay hard and visible.
struct SideFlags {
    bool soft = false;
    bool visible = true;
    bool fixed = false;
};

// Uses of the unordered vertex pairs by the listed faces' rings, sorted by pair: a pair used
// more than once with only soft or seam edges lies inside the region.
class EdgeUses {
  public:
    void reserve(std::size_t count) { uses_.reserve(count); }
    void add(std::uint64_t key, bool soft_or_seam) {
        uses_.emplace_back(key, soft_or_seam ? 0 : 1);
    }
    void finish() { std::sort(uses_.begin(), uses_.end()); }
    bool inside(std::uint64_t key) const {
        const auto first = std::lower_bound(uses_.begin(), uses_.end(),
                                            std::pair<std::uint64_t, std::uint8_t>{key, 0});
        const auto last = std::upper_bound(first, uses_.end(),
                                           std::pair<std::uint64_t, std::uint8_t>{key, 1});
        // (key, 0) sorts before (key, 1): no hard use when the last one is soft or seam.
        return last - first > 1 && std::prev(last)->second == 0;
    }

  private:
    std::vector<std::pair<std::uint64_t, std::uint8_t>> uses_;  // (pair, 1 when hard)
};

// Keeps the first item of each key, in their order. ID_COUNT, when not zero, bounds the keys
// (small ids), which lets a long list be marked off instead of sorted.
template <class T, class KeyOf>
void keep_first_of_each(std::vector<T>& items, KeyOf key_of, std::uint64_t id_count = 0) {
    std::vector<char> keep(items.size(), 0);
    if (id_count != 0 && items.size() * 16 >= id_count) {
        std::vector<char> seen(id_count, 0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            char& s = seen[key_of(items[i])];
            keep[i] = s == 0;
            s = 1;
        }
    } else {
        std::vector<std::pair<std::uint64_t, std::size_t>> order(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) order[i] = {key_of(items[i]), i};
        std::sort(order.begin(), order.end());
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i == 0 || order[i].first != order[i - 1].first) keep[order[i].second] = 1;
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (keep[i]) items[out++] = items[i];
    }
    items.resize(out);
}

// Coplanar vertices of the faces beside the region, with their plane points ordered by x so
// that a segment meets only those under its span.
class BesideVertices {
  public:
    void add(Vec2 p, std::uint32_t vertex) { items_.push_back({p, vertex}); }
    void finish() {
        order_.resize(items_.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return items_[a].point.x < items_[b].point.x;
        });
    }
    // (t, index) of each vertex strictly inside a-b, ascending in t (ties in list order).
    void inside(Vec2 a, Vec2 b, std::vector<std::pair<float, std::size_t>>& out) const {
        out.clear();
        const float lo = std::min(a.x, b.x) - kRegionPlaneTolerance;
        const float hi = std::max(a.x, b.x) + kRegionPlaneTolerance;
        auto it = std::lower_bound(order_.begin(), order_.end(), lo,
                                   [&](std::size_t i, float x) { return items_[i].point.x < x; });
        for (; it != order_.end() && items_[*it].point.x <= hi; ++it) {
            const float t = parameter_inside(a, b, items_[*it].point);
            if (t >= 0.0f) out.emplace_back(t, *it);
        }
        std::sort(out.begin(), out.end());
    }
    Vec2 point(std::size_t i) const { return items_[i].point; }
    std::uint32_t vertex(std::size_t i) const { return items_[i].vertex; }
    bool empty() const { return items_.empty(); }

  private:
    struct Item {
        Vec2 point;
        std::uint32_t vertex;
    };
    std::vector<Item> items_;
    std::vector<std::size_t> order_;
};

// One listed face (or the seed) read before anything changes.
struct RingRead {
    std::vector<std::uint32_t> half_edges;
    std::vector<std::uint32_t> vertices;
    std::vector<Vec2> flat;
};

// The box round the rings' vertices, widened so that it holds every point that can lie in
// the plane within the tolerance of a side: the rings' own distance from the plane, both
// tolerances and a float margin. False when a coordinate is not finite (the caller then scans
// every face).
bool box_near_rings(const Mesh& mesh, const std::vector<RingRead>& rings, const RingRead& seed,
                    const PlaneFrame& frame, Aabb& out) {
    Aabb box;
    float off_plane = 0.0f;
    float magnitude = 0.0f;
    auto take = [&](const RingRead& ring) {
        for (std::uint32_t v : ring.vertices) {
            const Vec3 p = mesh.vertices()[v].position();
            box.include_point(p);
            off_plane = std::max(off_plane, std::fabs(frame.signed_distance(p)));
            magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        }
    };
    for (const RingRead& ring : rings) take(ring);
    take(seed);
    if (box.is_empty() || !std::isfinite(off_plane) || !std::isfinite(magnitude)) return false;
    const float margin = off_plane + 2.0f * kRegionPlaneTolerance + 1e-3f + magnitude * 1e-6f;
    box.min = box.min - Vec3{margin, margin, margin};
    box.max = box.max + Vec3{margin, margin, margin};
    out = box;
    return true;
}

thread_local FacesNearBoxScope* t_innermost_scope = nullptr;

}  // namespace

FacesNearBoxScope::FacesNearBoxScope(const Mesh& mesh, const FacesNearBox& source,
                                     const FacesAtVertex* at_vertex)
    : mesh_(&mesh), source_(&source), at_vertex_(at_vertex), outer_(t_innermost_scope) {
    t_innermost_scope = this;
}

FacesNearBoxScope::~FacesNearBoxScope() { t_innermost_scope = outer_; }

const FacesNearBox* FacesNearBoxScope::find(const Mesh& mesh) {
    for (const FacesNearBoxScope* s = t_innermost_scope; s != nullptr; s = s->outer_) {
        if (s->mesh_ == &mesh) return s->source_;
    }
    return nullptr;
}

const FacesAtVertex* FacesNearBoxScope::find_at_vertex(const Mesh& mesh) {
    for (const FacesNearBoxScope* s = t_innermost_scope; s != nullptr; s = s->outer_) {
        if (s->mesh_ == &mesh) return s->at_vertex_;
    }
    return nullptr;
}

PlanarRegionResult Mesh::rebuild_planar_region(const std::vector<std::uint32_t>& faces,
                                               std::uint32_t seed_face,
                                               const std::vector<Vec3>& outline,
                                               bool keep_inside_seed, std::uint32_t drop_a,
                                               std::uint32_t drop_b, bool require_outline_overlap) {
    PlanarRegionResult result;
    const std::uint64_t nf = faces_.size();
    const std::uint64_t nv = vertices_.size();
    const std::uint64_t nh = half_edges_.size();
    if (faces.empty()) return result;
    for (std::uint32_t f : faces) {
        if (f >= nf || !faces_[f].alive) return result;
    }
    const bool seed_alive = seed_face < nf && faces_[seed_face].alive;
    const bool use_outline = outline.size() >= 3;
    for (Vec3 p : outline) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return result;
    }

    // Rings, read once; a ring naming a vertex outside the array or at a position that is not
    // finite (a damaged file) leaves the mesh alone.
    auto read_ring = [&](std::uint32_t f, RingRead& ring) {
        face_half_edges_into(f, ring.half_edges);
        ring.vertices.reserve(ring.half_edges.size());
        for (std::uint32_t h : ring.half_edges) {
            const std::uint32_t v = half_edges_[h].vertex;
            if (v >= nv) return false;
            const Vec3 p = vertices_[v].position();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
            ring.vertices.push_back(v);
        }
        return true;
    };
    std::vector<RingRead> rings(faces.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        if (!read_ring(faces[k], rings[k])) return result;
    }
    RingRead seed;
    if (seed_alive && !read_ring(seed_face, seed)) return result;

    // The plane: the seed's ring, else the first face's ring unless an outline is given.
    std::vector<Vec3> plane_points;
    if (seed_alive || !use_outline) {
        for (std::uint32_t v : (seed_alive ? seed : rings[0]).vertices) {
            plane_points.push_back(vertices_[v].position());
        }
    } else {
        plane_points = outline;
    }
    const PlaneFrame frame = PlaneFrame::from_ring(plane_points);
    if (!frame.has_normal()) return result;
    auto flat_of = [&](std::uint32_t v) { return frame.to_local(vertices_[v].position()); };
    for (RingRead& ring : rings) {
        ring.flat.reserve(ring.vertices.size());
        for (std::uint32_t v : ring.vertices) ring.flat.push_back(flat_of(v));
    }
    seed.flat.reserve(seed.vertices.size());
    for (std::uint32_t v : seed.vertices) seed.flat.push_back(flat_of(v));
    std::vector<Vec2> flat_outline;
    if (use_outline) {
        for (Vec3 p : outline) flat_outline.push_back(frame.to_local(p));
    }

    // Uses of each vertex pair: a pair used twice with only soft or seam edges lies inside.
    std::size_t ring_sides = 0;
    for (const RingRead& ring : rings) ring_sides += ring.half_edges.size();
    EdgeUses uses;
    uses.reserve(ring_sides);
    for (const RingRead& ring : rings) {
        for (std::uint32_t h : ring.half_edges) {
            const std::uint32_t n = half_edges_[h].next;
            if (n >= nh) continue;
            const std::uint32_t e = half_edges_[h].edge;
            uses.add(edge_key(half_edges_[h].vertex, half_edges_[n].vertex),
                     e < edges_.size() && (edges_[e].soft || edges_[e].seam));
        }
    }
    uses.finish();

    // Vertices of the other faces that lie in the plane, each once, in the order of the
    // lowest face using them. Only those strictly inside a side of the region (or the seed)
    // ever split one, so once the mesh keeps a spatial index (and has more than a chunk of
    // faces, below which a refresh costs more than the pass) the faces come from the box
    // round those sides: every face with a corner in the box is visited, in face-id order,
    // which keeps the order of the vertices that matter.
    std::vector<std::uint32_t> region_ids(faces.begin(), faces.end());
    if (seed_alive) region_ids.push_back(seed_face);
    std::sort(region_ids.begin(), region_ids.end());
    auto in_region = [&](std::uint32_t f) {
        return std::binary_search(region_ids.begin(), region_ids.end(), f);
    };
    // A vertex beside the region only ever splits a side it lies strictly inside; when no
    // vertex of the mesh in the plane does (the usual case: the neighbours meet the region at
    // its corners), the pass over every face would find none that counts, so it is spared.
    // Every vertex and every side is asked, so a yes is never missed.
    auto some_vertex_inside_a_side = [&] {
        const auto inside_ring = [](const RingRead& ring, Vec2 q) {
            const std::size_t n = ring.flat.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (parameter_inside(ring.flat[i], ring.flat[(i + 1) % n], q) >= 0.0f) return true;
            }
            return false;
        };
        for (std::uint64_t v = 0; v < nv; ++v) {
            const Vec3 p = vertices_[v].position();
            if (!(std::fabs(frame.signed_distance(p)) <= kRegionPlaneTolerance)) continue;
            const Vec2 q = frame.to_local(p);
            if (inside_ring(seed, q)) return true;
            for (const RingRead& ring : rings) {
                if (inside_ring(ring, q)) return true;
            }
        }
        return false;
    };
    BesideVertices beside;
    {
        std::vector<std::uint32_t> met;  // the visited faces' vertices, in visiting order
        // On a pass over every face the vertices met before are marked off as they come,
        // instead of being listed again and thinned out after.
        std::vector<std::uint8_t> seen;
        std::vector<std::uint32_t> ring;
        auto visit_face = [&](std::uint32_t f) {
            if (in_region(f) || !faces_[f].alive) return;
            face_vertices_into(f, ring);
            for (std::uint32_t v : ring) {
                if (v >= nv) continue;
                if (!seen.empty()) {
                    if (seen[v] != 0) continue;
                    seen[v] = 1;
                }
                met.push_back(v);
            }
        };
        // Extra faces in the list add no vertex that can lie inside a side: every face using
        // a vertex in the box is listed, so each such vertex keeps its lowest face.
        const FacesNearBox* near_box = FacesNearBoxScope::find(*this);
        Aabb box;
        if ((near_box != nullptr ||
             (caches_.spatial_index != nullptr && !faces_fewer_than_a_chunk())) &&
            box_near_rings(*this, rings, seed, frame, box)) {
            std::vector<std::uint32_t> nearby;
            if (near_box != nullptr) {
                (*near_box)(box, nearby);
            } else {
                std::vector<FaceCorner> corners;
                spatial_index()->face_corners_in_box(box, corners);
                nearby.reserve(corners.size());
                for (const FaceCorner& c : corners) nearby.push_back(c.face);
            }
            std::sort(nearby.begin(), nearby.end());
            nearby.erase(std::unique(nearby.begin(), nearby.end()), nearby.end());
            for (std::uint32_t f : nearby) {
                if (f < nf) visit_face(f);
            }
        } else if (some_vertex_inside_a_side()) {
            seen.assign(nv, 0);
            for (std::uint64_t f = 0; f < nf; ++f) visit_face(static_cast<std::uint32_t>(f));
        }
        if (seen.empty()) keep_first_of_each(met, [](std::uint32_t v) { return v; }, nv);
        for (const std::uint32_t v : met) {
            const Vec3 p = vertices_[v].position();
            if (std::fabs(frame.signed_distance(p)) <= kRegionPlaneTolerance) {
                beside.add(frame.to_local(p), v);
            }
        }
    }
    beside.finish();

    // Segments of the listed faces' kept sides and of the seed, split at the beside vertices
    // lying strictly inside them; then the outline's sides, unsplit. A segment's tag names its
    // flags.
    std::vector<PlanarSegment> segments;
    std::vector<SideFlags> flags;
    segments.reserve(ring_sides + seed.flat.size() + flat_outline.size());
    flags.reserve(ring_sides + seed.flat.size() + flat_outline.size());
    std::vector<std::uint32_t> on_edge;  // beside vertices met inside a segment, each once
    // Short lists are searched; a long one is mirrored in a set from then on.
    std::unordered_set<std::uint32_t> on_edge_seen;
    constexpr std::size_t kSearchedOnEdge = 32;
    auto first_meeting = [&](std::uint32_t v) {
        if (on_edge_seen.empty()) {
            if (on_edge.size() < kSearchedOnEdge) {
                return std::find(on_edge.begin(), on_edge.end(), v) == on_edge.end();
            }
            on_edge_seen.insert(on_edge.begin(), on_edge.end());
        }
        return on_edge_seen.insert(v).second;
    };
    std::vector<std::pair<float, std::size_t>> cuts;
    // The vertex pairs of the sides kept, for the neighbours' splice (each once, the first
    // of each pair kept, before the splice).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> side_pairs;
    side_pairs.reserve(ring_sides + seed.flat.size());
    auto remember_pair = [&](std::uint32_t a, std::uint32_t b) {
        if (a != b) side_pairs.emplace_back(a, b);
    };
    auto add_side = [&](Vec2 a, Vec2 b, SideFlags side, bool split) {
        const auto tag = static_cast<std::uint32_t>(flags.size());
        flags.push_back(side);
        cuts.clear();
        if (split && !beside.empty()) beside.inside(a, b, cuts);
        Vec2 from = a;
        for (const auto& [t, i] : cuts) {
            const Vec2 p = beside.point(i);
            segments.push_back(PlanarSegment{from, p, tag});
            from = p;
            const std::uint32_t v = beside.vertex(i);
            if (first_meeting(v)) on_edge.push_back(v);
        }
        segments.push_back(PlanarSegment{from, b, tag});
    };
    const bool drop_pair = drop_a != kNoId || drop_b != kNoId;
    const std::uint64_t drop_key = edge_key(drop_a, drop_b);
    // The sides left out (internal soft sides and the dropped side), each with the index of
    // its listed face: they run inside the merged region, not along it.
    struct LeftOut {
        std::size_t ring;
        Vec2 a, b;
    };
    std::vector<LeftOut> left_out;
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const RingRead& ring = rings[k];
        const std::size_t n = ring.vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = ring.vertices[i];
            const std::uint32_t b = ring.vertices[(i + 1) % n];
            if (a == b) continue;
            const std::uint64_t key = edge_key(a, b);
            if (uses.inside(key) || (drop_pair && key == drop_key)) {
                left_out.push_back({k, ring.flat[i], ring.flat[(i + 1) % n]});
                continue;
            }
            SideFlags side;
            const std::uint32_t e = half_edges_[ring.half_edges[i]].edge;
            if (e < edges_.size()) {
                side.soft = edges_[e].soft != 0;
                side.visible = edges_[e].visible != 0;
            }
            add_side(ring.flat[i], ring.flat[(i + 1) % n], side, true);
            remember_pair(a, b);
        }
    }
    for (std::size_t i = 0; i < seed.flat.size(); ++i) {
        const std::size_t next = (i + 1) % seed.flat.size();
        add_side(seed.flat[i], seed.flat[next], {false, true, true}, true);
        remember_pair(seed.vertices[i], seed.vertices[next]);
    }
    for (std::size_t i = 0; i < flat_outline.size(); ++i) {
        add_side(flat_outline[i], flat_outline[(i + 1) % flat_outline.size()], {false, true, true},
                 false);
    }

    const PlanarFaceRebuild arrangement = rebuild_planar_faces(segments, 1e-4f);
    if (arrangement.faces.empty()) return result;

    // Which regions survive: those lying in a listed face, and with keep_inside_seed those
    // inside a live seed.
    const std::vector<Vec2>& bound = seed_alive ? seed.flat : flat_outline;
    struct Kept {
        const PlanarFace* region;
        std::size_t owner;  // index into faces, or faces.size() for the default attributes
        bool inside;
    };
    std::vector<Kept> kept;
    kept.reserve(arrangement.faces.size());
    bool overlap = false;
    for (const PlanarFace& region : arrangement.faces) {
        const bool inside = bound.size() >= 3 && ring_contains_point(region.label_point, bound);
        std::size_t owner = faces.size();
        for (std::size_t k = 0; k < rings.size(); ++k) {
            if (ring_contains_point(region.label_point, rings[k].flat)) {
                owner = k;
                break;
            }
        }
        // A point on a side that was left out lies on the border of the faces that side
        // joined, and the crossing test may then put it in neither of them (two triangles of
        // a square split along the diagonal its triangulation does not use, whose centroid
        // lies on that diagonal). Such a side runs inside the merged region, so the region
        // lies in those faces: the first listed face holding that side owns it.
        for (std::size_t i = 0; owner == faces.size() && i < left_out.size(); ++i) {
            if (near_closed_segment(left_out[i].a, left_out[i].b, region.label_point)) {
                owner = left_out[i].ring;
            }
        }
        const bool owned = owner < faces.size();
        if (owned && inside) overlap = true;
        if (owned || (keep_inside_seed && seed_alive && inside)) {
            kept.push_back(Kept{&region, owner, inside});
        }
    }
    if (require_outline_overlap && !overlap) return result;

    std::vector<Face> attributes;
    attributes.reserve(faces.size() + 1);
    for (std::uint32_t f : faces) attributes.push_back(faces_[f]);
    attributes.push_back(seed_alive ? faces_[seed_face] : faces_[faces[0]]);

    VertexLookup lookup;
    {
        std::size_t entries = seed.vertices.size() + on_edge.size();
        for (const RingRead& ring : rings) entries += ring.vertices.size();
        lookup.reserve(entries);
    }
    for (const RingRead& ring : rings) {
        for (std::size_t i = 0; i < ring.vertices.size(); ++i) {
            lookup.add(ring.flat[i], ring.vertices[i]);
        }
    }
    for (std::size_t i = 0; i < seed.vertices.size(); ++i) {
        lookup.add(seed.flat[i], seed.vertices[i]);
    }
    for (std::uint32_t v : on_edge) lookup.add(flat_of(v), v);

    // From here on the mesh changes.
    std::vector<std::uint32_t> old_edges;
    old_edges.reserve(ring_sides + seed.half_edges.size());
    for (const RingRead& ring : rings) {
        for (std::uint32_t h : ring.half_edges) old_edges.push_back(half_edges_[h].edge);
    }
    for (std::uint32_t h : seed.half_edges) old_edges.push_back(half_edges_[h].edge);
    for (std::uint32_t f : faces) erase_face(f);
    if (seed_alive) erase_face(seed_face);
    result.faces_removed = faces.size() + (seed_alive ? 1 : 0);

    std::vector<std::uint32_t> point_vertex(arrangement.points.size(), kNoId);
    // (vertex, point) in the order vertex_for met them; a vertex standing for several points
    // keeps the last.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> vertex_point;
    auto vertex_for = [&](std::uint32_t p) {
        if (point_vertex[p] != kNoId) return point_vertex[p];
        const Vec2 q = arrangement.points[p];
        std::uint32_t v = lookup.find(q);
        for (std::size_t i = 0; v == kNoId && i < flat_outline.size(); ++i) {
            if (!same_point(flat_outline[i], q)) continue;
            v = add_vertex(outline[i]);
            lookup.add(flat_outline[i], v);
        }
        if (v == kNoId) v = add_vertex(frame.to_world(q));
        point_vertex[p] = v;
        vertex_point.emplace_back(v, p);
        return v;
    };
    std::vector<std::uint32_t> ids;
    for (const Kept& k : kept) {
        const Face& source = attributes[k.owner];
        std::vector<std::uint32_t> all_points = k.region->outer;
        std::vector<Vec2> outer;
        for (std::uint32_t p : k.region->outer) outer.push_back(arrangement.points[p]);
        std::vector<std::vector<Vec2>> holes;
        for (const std::vector<std::uint32_t>& hole : k.region->holes) {
            holes.emplace_back();
            for (std::uint32_t p : hole) {
                holes.back().push_back(arrangement.points[p]);
                all_points.push_back(p);
            }
        }
        for (const std::vector<std::uint32_t>& polygon : split_region_into_polygons(outer, holes)) {
            ids.clear();
            for (std::uint32_t i : polygon) {
                if (i >= all_points.size()) continue;
                const std::uint32_t v = vertex_for(all_points[i]);
                if (ids.empty() || ids.back() != v) ids.push_back(v);
            }
            while (ids.size() > 1 && ids.back() == ids.front()) ids.pop_back();
            if (ids.size() < 3) continue;
            if (dot(source.normal, frame.normal) < 0.0f) std::reverse(ids.begin(), ids.end());
            const std::optional<std::uint32_t> made = add_ngon(ids);
            if (!made) continue;
            set_face_material(*made, source.material);
            set_face_layer(*made, source.layer);
            set_face_visible(*made, source.visible);
            set_face_extras(*made, source.extras);
            result.new_faces.push_back(*made);
            if (k.inside) result.inside_faces.push_back(*made);
        }
    }

    std::stable_sort(vertex_point.begin(), vertex_point.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    {
        std::size_t out = 0;
        for (std::size_t i = 0; i < vertex_point.size(); ++i) {
            if (out > 0 && vertex_point[out - 1].first == vertex_point[i].first) {
                vertex_point[out - 1] = vertex_point[i];
            } else {
                vertex_point[out++] = vertex_point[i];
            }
        }
        vertex_point.resize(out);
    }
    auto point_of = [&](std::uint32_t v) -> const std::uint32_t* {
        const auto it = std::lower_bound(
            vertex_point.begin(), vertex_point.end(), v,
            [](const std::pair<std::uint32_t, std::uint32_t>& x, std::uint32_t w) {
                return x.first < w;
            });
        return it != vertex_point.end() && it->first == v ? &it->second : nullptr;
    };

    // Flags of the new sides from the arrangement edges under them; a side with no such edge
    // only cuts a region with holes into pieces, so it is soft and a seam.
    for (std::uint32_t f : result.new_faces) {
        for (std::uint32_t h : face_half_edges(f)) {
            const std::uint32_t n = half_edges_[h].next;
            const std::uint32_t e = half_edges_[h].edge;
            if (n >= half_edges_.size() || e >= edges_.size()) continue;
            const std::uint32_t* a = point_of(half_edges_[h].vertex);
            const std::uint32_t* b = point_of(half_edges_[n].vertex);
            const PlanarEdge* under =
                a != nullptr && b != nullptr ? arrangement.find_edge(*a, *b) : nullptr;
            Edge& edge = edges_.write(e);
            if (under == nullptr) {
                edge.soft = 1;
                edge.seam = 1;
            } else {
                bool any_fixed = false;
                bool all_soft = true;
                bool any_visible = false;
                for (std::uint32_t tag : under->tags) {
                    any_fixed = any_fixed || flags[tag].fixed;
                    all_soft = all_soft && flags[tag].soft;
                    any_visible = any_visible || flags[tag].visible;
                }
                edge.seam = 0;
                edge.soft = !any_fixed && all_soft ? 1 : 0;
                edge.visible = any_fixed || any_visible ? 1 : 0;
            }
            touch(kDirtyEdges);
        }
    }

    // Sides of the old faces that the new points now cut: the faces beyond them (walls round a
    // floor, neighbours outside the region) take the same points, so no T-junction is left.
    BesideVertices stand_ins;
    {
        std::vector<std::uint32_t> used;
        for (std::uint32_t v : point_vertex) {
            if (v != kNoId) used.push_back(v);
        }
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (std::uint32_t v : used) stand_ins.add(flat_of(v), v);
    }
    stand_ins.finish();
    if (!stand_ins.empty()) {
        keep_first_of_each(side_pairs, [](const std::pair<std::uint32_t, std::uint32_t>& p) {
            return edge_key(p.first, p.second);
        });
    }
    for (const auto& [a, b] : side_pairs) {
        if (stand_ins.empty()) break;
        stand_ins.inside(flat_of(a), flat_of(b), cuts);
        SegmentSplice splice{vertices_[a].position(), vertices_[b].position(), {}};
        for (const auto& [t, i] : cuts) {
            const std::uint32_t v = stand_ins.vertex(i);
            if (v != a && v != b) splice.vertices.push_back(v);
        }
        if (!splice.vertices.empty()) splice_vertices_into_faces(splice);
    }

    // Old sides that no face uses any more.
    for (std::uint32_t e : old_edges) {
        if (alive_edge_without_face(e)) erase_edge(e);
    }

    // Leftover linework stays visible as open two-point curves.
    for (const PlanarEdge& dangling : arrangement.dangling_edges) {
        auto end_point = [&](std::uint32_t p) {
            const std::uint32_t v = point_vertex[p];
            return v != kNoId ? vertices_[v].position() : frame.to_world(arrangement.points[p]);
        };
        add_curve({end_point(dangling.a), end_point(dangling.b)}, false);
        ++result.curves_added;
    }

    result.ok = true;
    return result;
}

PlanarRegionResult Mesh::imprint_coplanar_face(std::uint32_t face) {
    if (face >= faces_.size() || !faces_[face].alive) return {};
    update_face_normal(face);
    const std::vector<std::uint32_t> within = coplanar_faces_within_face(face);
    if (within.empty()) return {};
    return rebuild_planar_region(within, face, {}, true, kNoId, kNoId, true);
}

PlanarRegionResult Mesh::dissolve_edges(const std::vector<std::uint32_t>& faces, std::uint32_t a,
                                        std::uint32_t b) {
    return rebuild_planar_region(faces, kNoId, {}, false, a, b, false);
}

PlanarRegionResult Mesh::rebuild_faces_in_outline(const std::vector<std::uint32_t>& faces,
                                                  const std::vector<Vec3>& ring) {
    if (ring.size() <= 2) return {};
    return rebuild_planar_region(faces, kNoId, ring, false, kNoId, kNoId, true);
}

}  // namespace zelkor
