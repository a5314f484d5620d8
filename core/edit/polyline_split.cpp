// Face splits along a polyline: candidates, refinement at side crossings, point references,
// the boundary-to-boundary split passes and the one-step face replacement. The crossings and
// the point references look only at the loops whose box reaches the segment or point (a box
// hierarchy over the loops), and a split pass resumes at the loop it split instead of starting
// again from the first: loops before it are unchanged, so they would fail again. Both give
// what trying every loop at every step gives, at a cost that follows the faces near the drawing.
#include "core/edit/polyline_split.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/geometry/polygon2d.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "core/spatial/bvh.h"

namespace zelkor {

namespace {

constexpr float kSplitPointTolerance = 1e-4f;
constexpr float kSplitPlaneTolerance = 0.001f;
constexpr std::uint64_t kMaxSplits = 256;

struct FaceLoop {
    std::vector<std::int32_t> ring;
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    std::uint32_t source = kNoId;
    bool from_face = false;  // made from an existing face, not by a split
    bool coplanar = false;
    Vec3 normal;
};

// FNV-1a over the key's eight bytes, low byte first.
struct EdgeKeyHash {
    std::size_t operator()(std::uint64_t key) const {
        std::uint64_t h = 14695981039346656037ull;
        for (int i = 0; i < 8; ++i) {
            h ^= (key >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

std::uint64_t split_pair_key(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t lo = std::min(a, b);
    const std::uint32_t hi = std::max(a, b);
    return (std::uint64_t(lo) << 32) | hi;
}

bool finite_point(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

std::ptrdiff_t position_in(const std::vector<std::int32_t>& ring, std::int32_t ref) {
    const auto it = std::find(ring.begin(), ring.end(), ref);
    return it == ring.end() ? -1 : it - ring.begin();
}

bool strictly_inside(const PointPool& pool, const std::vector<std::int32_t>& ring, Vec3 p) {
    const RingContainment c = ring_contains_point(pool, ring, p);
    return c.inside && c.distance > kSplitPointTolerance;
}

// The largest coordinate magnitude of the box (0 for an empty one).
float box_scale(const Aabb& box) {
    if (box.is_empty()) return 0.0f;
    return std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.min.z),
                     std::fabs(box.max.x), std::fabs(box.max.y), std::fabs(box.max.z)});
}

Aabb grown(Aabb box, float by) {
    box.min -= Vec3{by, by, by};
    box.max += Vec3{by, by, by};
    return box;
}

bool box_holds(const Aabb& outer, const Aabb& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

// Padding for rounding: the tolerances below are absolute, the float steps of the
// coordinates relative.
float rounding_pad(float scale) { return 2e-4f + scale * 1e-5f; }

// The loops (as the run made them from the candidate faces) that can matter near a box.
// Each loop is filed under a reach box: its ring's bounds grown by what the steps it serves
// can reach. A point within the point tolerance of a ring point or side lies within the
// ring's bounds grown by that tolerance; a kept crossing of a coplanar loop lies on the
// segment within the plane tolerance plus the ring's own departure from its plane (and the
// side's parameter margin) of the ring's bounds. A loop whose ring grows (points inserted
// into its sides) beyond its reach box, or whose ring is not finite, is always tried.
// In scanning mode every loop is tried, in order: the plain form the index must agree with.
class LoopLookup {
  public:
    LoopLookup(const PointPool& pool, const std::vector<FaceLoop>& loops, bool scanning)
        : scanning_(scanning), count_(static_cast<std::uint32_t>(loops.size())) {
        if (scanning_) {
            for (std::uint32_t l = 0; l < count_; ++l) found_.push_back(l);
            return;
        }
        reach_.resize(count_);
        always_.assign(count_, 0);
        for (std::uint32_t l = 0; l < count_; ++l) {
            const FaceLoop& loop = loops[l];
            Aabb ring;
            bool finite = true;
            for (std::int32_t r : loop.ring) {
                const Vec3 p = pool.position(r);
                finite = finite && finite_point(p);
                ring.include_point(p);
            }
            float reach = rounding_pad(box_scale(ring));
            if (finite && loop.coplanar) {
                const Vec3 origin = pool.position(loop.ring[0]);
                float departure = 0.0f;
                float longest = 0.0f;
                const std::size_t n = loop.ring.size();
                for (std::size_t i = 0; i < n; ++i) {
                    const Vec3 a = pool.position(loop.ring[i]);
                    departure = std::max(departure, std::fabs(dot(loop.normal, a - origin)));
                    longest = std::max(longest, length(pool.position(loop.ring[(i + 1) % n]) - a));
                }
                reach += 2.0f * kSplitPlaneTolerance + 2.0f * departure + 2e-5f * longest;
            }
            if (!finite || !std::isfinite(reach)) {
                mark_always(l);
                continue;
            }
            reach_[l] = grown(ring, reach);
        }
        bvh_build(bvh_, reach_.data(), count_);
    }

    // The loops to try for anything inside the box, ascending.
    const std::vector<std::uint32_t>& near(const Aabb& query) {
        if (scanning_) return found_;
        found_.clear();
        if (finite_point(query.min) && finite_point(query.max)) {
            const Aabb box = grown(query, rounding_pad(box_scale(query)));
            bvh_walk(
                bvh_, [&](const Aabb& node) { return boxes_overlap(box, node); },
                [&](std::uint32_t l) {
                    if (!always_[l] && boxes_overlap(box, reach_[l])) found_.push_back(l);
                });
        }
        found_.insert(found_.end(), always_list_.begin(), always_list_.end());
        std::sort(found_.begin(), found_.end());
        return found_;
    }

    // A point joined the loop's ring.
    void joined(std::uint32_t l, Vec3 p) {
        if (scanning_ || always_[l]) return;
        Aabb point;
        point.include_point(p);
        if (!finite_point(p) || !box_holds(reach_[l], point)) mark_always(l);
    }

  private:
    void mark_always(std::uint32_t l) {
        always_[l] = 1;
        always_list_.push_back(l);
    }

    bool scanning_;
    std::uint32_t count_;
    std::vector<Aabb> reach_;
    std::vector<std::uint8_t> always_;
    std::vector<std::uint32_t> always_list_;
    Bvh bvh_;
    std::vector<std::uint32_t> found_;
};

Aabb segment_box(Vec3 a, Vec3 b) {
    Aabb box;
    box.include_point(a);
    box.include_point(b);
    return box;
}

// Step 4: every segment's crossings with the coplanar rings' sides, in order along it.
std::vector<Vec3> refine(const PointPool& pool, const std::vector<Vec3>& polyline,
                         const std::vector<FaceLoop>& loops, LoopLookup& lookup) {
    std::vector<Vec3> out;
    std::vector<float> params;
    for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
        const Vec3 p0 = polyline[k];
        const Vec3 d = polyline[k + 1] - p0;
        const float len = length(d);
        out.push_back(p0);
        if (len < 1e-7f) continue;
        params.clear();
        for (std::uint32_t l : lookup.near(segment_box(p0, polyline[k + 1]))) {
            const FaceLoop& loop = loops[l];
            if (!loop.coplanar) continue;
            const std::size_t n = loop.ring.size();
            for (std::size_t i = 0; i < n; ++i) {
                const Vec3 a = pool.position(loop.ring[i]);
                const Vec3 e = pool.position(loop.ring[(i + 1) % n]) - a;
                const Vec3 r = a - p0;
                const float den = dot(cross(d, e), loop.normal);
                if (std::fabs(den) < 1e-12f) continue;
                const float s = dot(cross(r, e), loop.normal) / den;
                const float t = dot(cross(r, d), loop.normal) / den;
                if (s * len > kSplitPointTolerance && (1.0f - s) * len > kSplitPointTolerance &&
                    t >= -1e-5f && t <= 1.00001f) {
                    params.push_back(s);
                }
            }
        }
        // Sorted values: the order the loops were tried in does not show.
        std::sort(params.begin(), params.end());
        float previous = 0.0f;
        for (float s : params) {
            if ((s - previous) * len < kSplitPointTolerance) continue;
            out.push_back(p0 + d * s);
            previous = s;
        }
    }
    out.push_back(polyline.back());
    std::vector<Vec3> kept;
    for (Vec3 p : out) {
        if (kept.empty() || distance(p, kept.back()) > kSplitPointTolerance) kept.push_back(p);
    }
    return kept;
}

// Step 6: the reference of one refined point, inserting it into the sides it lies on. Only
// the loops near the point can hold a ring point or a side within the tolerance; they are
// tried in loop order, as every loop would be.
std::int32_t resolve_point(PointPool& pool, std::vector<FaceLoop>& loops, LoopLookup& lookup,
                           Vec3 p, const std::unordered_set<std::uint64_t, EdgeKeyHash>& soft_keys,
                           std::vector<std::pair<std::int32_t, std::int32_t>>& soft_halves,
                           std::uint64_t& edge_points) {
    const std::vector<std::uint32_t> near = lookup.near(segment_box(p, p));
    for (std::uint32_t l : near) {
        for (std::int32_t ref : loops[l].ring) {
            if (distance(pool.position(ref), p) <= kSplitPointTolerance) return ref;
        }
    }
    std::int32_t taken = 0;
    bool took = false;
    for (std::uint32_t l : near) {
        FaceLoop& loop = loops[l];
        const std::size_t n = loop.ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t ra = loop.ring[i];
            const std::int32_t rb = loop.ring[(i + 1) % n];
            const Vec3 a = pool.position(ra);
            const Vec3 ab = pool.position(rb) - a;
            const float ll = dot(ab, ab);
            if (ll < 1e-20f) continue;
            const float q = dot(p - a, ab) / ll;
            if (!(q > 0.0f && q < 1.0f)) continue;
            if (distance(p, a + ab * q) > kSplitPointTolerance) continue;
            if (!took) {
                taken = pool.add(p);
                took = true;
            }
            loop.ring.insert(loop.ring.begin() + std::ptrdiff_t(i) + 1, taken);
            lookup.joined(l, p);
            if (ra >= 0 && rb >= 0 &&
                soft_keys.count(split_pair_key(std::uint32_t(ra), std::uint32_t(rb))) != 0) {
                soft_halves.emplace_back(ra, taken);
                soft_halves.emplace_back(taken, rb);
            }
            break;
        }
    }
    if (took) {
        ++edge_points;
        return taken;
    }
    return pool.add(p);
}

// Step 7, one start S on one loop: the split rings, or false when the start is abandoned.
bool try_split(const PointPool& pool, const FaceLoop& loop, const std::vector<Vec3>& points,
               const std::vector<std::int32_t>& refs, std::size_t s, std::vector<std::int32_t>& ring_a,
               std::vector<std::int32_t>& ring_b) {
    const std::vector<std::int32_t>& ring = loop.ring;
    const std::ptrdiff_t i = position_in(ring, refs[s]);
    if (i < 0) return false;
    std::size_t e = s + 1;
    std::ptrdiff_t j = -1;
    for (; e < refs.size(); ++e) {
        j = position_in(ring, refs[e]);
        if (j >= 0) break;
        if (!strictly_inside(pool, ring, points[e])) return false;
    }
    if (j < 0 || j == i) return false;
    for (std::size_t k = s; k < e; ++k) {
        const Vec3 mid = (points[k] + points[k + 1]) * 0.5f;
        if (!strictly_inside(pool, ring, mid)) return false;
    }
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(ring.size());
    if (e == s + 1 && ((i + 1) % n == j || (j + 1) % n == i)) return false;
    ring_a.clear();
    for (std::ptrdiff_t k = i;; k = (k + 1) % n) {
        ring_a.push_back(ring[k]);
        if (k == j) break;
    }
    for (std::size_t k = e - 1; k > s; --k) ring_a.push_back(refs[k]);
    ring_b.clear();
    for (std::ptrdiff_t k = j;; k = (k + 1) % n) {
        ring_b.push_back(ring[k]);
        if (k == i) break;
    }
    for (std::size_t k = s + 1; k < e; ++k) ring_b.push_back(refs[k]);
    return ring_a.size() >= 3 && ring_b.size() >= 3;
}

}  // namespace

std::int32_t PointPool::add(Vec3 p) {
    new_points.push_back(p);
    return new_ref(static_cast<std::uint32_t>(new_points.size() - 1));
}

Vec3 PointPool::position(std::int32_t ref) const {
    if (is_new(ref)) return new_points[new_index(ref)];
    return mesh->vertices()[static_cast<std::uint32_t>(ref)].position();
}

Vec3 ring_normal(const PointPool& pool, const std::vector<std::int32_t>& ring) {
    if (ring.empty()) return {};
    const Vec3 p0 = pool.position(ring[0]);
    Vec3 sum{};
    for (std::size_t i = 0; i < ring.size(); ++i) {
        sum += cross(pool.position(ring[i]) - p0, pool.position(ring[(i + 1) % ring.size()]) - p0);
    }
    const float len = length(sum);
    if (!(len > 1e-12f)) return {};
    return sum * (1.0f / len);
}

RingContainment ring_contains_point(const PointPool& pool, const std::vector<std::int32_t>& ring,
                                    Vec3 point) {
    std::vector<Vec3> pts;
    pts.reserve(ring.size());
    for (std::int32_t r : ring) pts.push_back(pool.position(r));
    if (pts.size() < 3) return {};
    const PlaneFrame frame = PlaneFrame::from_ring(pts);
    if (!frame.has_normal()) return {};
    std::vector<Vec2> local;
    local.reserve(pts.size());
    for (Vec3 p : pts) local.push_back(frame.to_local(p));
    const Vec2 q = frame.to_local(point);
    RingContainment out;
    out.distance = 1e30f;
    const std::size_t n = local.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vec2 a = local[k];
        const Vec2 b = local[(k + 1) % n];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        const float ll = ex * ex + ey * ey;
        float t = 0.0f;
        if (ll > 1e-20f) t = std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / ll, 0.0f, 1.0f);
        const float dx = q.x - (a.x + ex * t);
        const float dy = q.y - (a.y + ey * t);
        out.distance = std::min(out.distance, std::sqrt(dx * dx + dy * dy));
        if ((a.y < q.y) != (b.y < q.y)) {
            const float x = a.x + (b.x - a.x) * (q.y - a.y) / (b.y - a.y);
            if (q.x < x) out.inside = !out.inside;
        }
    }
    return out;
}

namespace {

// Starts of split walks on a ring: the refined points (all but the last) whose reference the
// ring holds, ascending.
class StartFinder {
  public:
    explicit StartFinder(const std::vector<std::int32_t>& refs) {
        for (std::size_t s = 0; s + 1 < refs.size(); ++s) at_[refs[s]].push_back(s);
    }
    const std::vector<std::size_t>& starts(const std::vector<std::int32_t>& ring) {
        starts_.clear();
        for (std::int32_t r : ring) {
            const auto it = at_.find(r);
            if (it != at_.end()) starts_.insert(starts_.end(), it->second.begin(), it->second.end());
        }
        std::sort(starts_.begin(), starts_.end());
        starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
        return starts_;
    }

  private:
    std::unordered_map<std::int32_t, std::vector<std::size_t>> at_;
    std::vector<std::size_t> starts_;
};

PolylineSplitResult split_along(Mesh& mesh, const std::vector<Vec3>& polyline, bool scanning) {
    if (polyline.size() < 2) return {};
    // A point that is not a number would make every box and crossing meaningless.
    for (Vec3 p : polyline) {
        if (!finite_point(p)) return {};
    }
    PointPool pool;
    pool.mesh = &mesh;

    // Candidates from the index, one box per segment.
    std::vector<std::uint32_t> candidates;
    for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
        Aabb box;
        box.include_point(polyline[k]);
        box.include_point(polyline[k + 1]);
        box.min -= Vec3{kSplitPlaneTolerance, kSplitPlaneTolerance, kSplitPlaneTolerance};
        box.max += Vec3{kSplitPlaneTolerance, kSplitPlaneTolerance, kSplitPlaneTolerance};
        const std::vector<std::uint32_t> found = mesh.faces_touching_aabb(box);
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    std::vector<FaceLoop> loops;
    std::vector<std::uint32_t> ring_ids;
    for (std::uint32_t f : candidates) {
        mesh.face_vertices_into(f, ring_ids);
        if (ring_ids.size() < 3) continue;
        FaceLoop loop;
        loop.ring.assign(ring_ids.begin(), ring_ids.end());
        const Face& face = mesh.faces()[f];
        loop.material = face.material;
        loop.layer = face.layer;
        loop.visible = face.visible;
        loop.source = f;
        loop.from_face = true;
        loops.push_back(std::move(loop));
    }

    bool any_coplanar = false;
    for (FaceLoop& loop : loops) {
        loop.normal = ring_normal(pool, loop.ring);
        if (length(loop.normal) < 0.5f) continue;
        const Vec3 origin = pool.position(loop.ring[0]);
        loop.coplanar = std::all_of(polyline.begin(), polyline.end(), [&](Vec3 p) {
            return std::fabs(dot(loop.normal, p - origin)) <= kSplitPlaneTolerance;
        });
        any_coplanar = any_coplanar || loop.coplanar;
    }
    if (!any_coplanar) return {};

    LoopLookup lookup(pool, loops, scanning);
    const std::vector<Vec3> points = refine(pool, polyline, loops, lookup);
    if (points.size() < 2) return {};

    std::unordered_set<std::uint64_t, EdgeKeyHash> soft_keys;
    for (std::uint32_t f : candidates) {
        for (std::uint32_t e : mesh.face_edges(f)) {
            if (e >= mesh.edges().size() || !mesh.edges()[e].alive || !mesh.edges()[e].soft)
                continue;
            std::uint32_t a = kNoId;
            std::uint32_t b = kNoId;
            if (mesh.edge_endpoints(e, a, b)) soft_keys.insert(split_pair_key(a, b));
        }
    }

    PolylineSplitResult result;
    std::vector<std::pair<std::int32_t, std::int32_t>> soft_halves;
    std::vector<std::int32_t> refs;
    refs.reserve(points.size());
    for (Vec3 p : points) {
        refs.push_back(resolve_point(pool, loops, lookup, p, soft_keys, soft_halves,
                                     result.edge_points));
    }

    // Each pass splits at the first loop and start that allow it. A split changes only that
    // loop and appends one; every loop before it failed in this pass and is unchanged, so the
    // next pass can take up at the same loop (scanning mode starts again from the first).
    std::vector<std::int32_t> ring_a;
    std::vector<std::int32_t> ring_b;
    std::vector<std::size_t> every_start;
    for (std::size_t s = 0; s + 1 < refs.size(); ++s) every_start.push_back(s);
    StartFinder finder(refs);
    std::size_t l = 0;
    while (result.splits < kMaxSplits && l < loops.size()) {
        if (!loops[l].coplanar) {
            ++l;
            continue;
        }
        bool split = false;
        for (std::size_t s : scanning ? every_start : finder.starts(loops[l].ring)) {
            if (!try_split(pool, loops[l], points, refs, s, ring_a, ring_b)) continue;
            FaceLoop added = loops[l];
            added.from_face = false;
            added.ring = ring_b;
            loops[l].ring = ring_a;
            loops.push_back(std::move(added));
            ++result.splits;
            split = true;
            break;
        }
        if (!split) {
            ++l;
        } else if (scanning) {
            l = 0;
        }
    }
    if (result.splits == 0) return {};

    // Commit: vertices for the new points the rings use, then one face replacement.
    std::vector<std::uint32_t> vertex_of(pool.new_points.size(), kNoId);
    const auto vertex_for = [&](std::int32_t ref) {
        if (!PointPool::is_new(ref)) return static_cast<std::uint32_t>(ref);
        std::uint32_t& v = vertex_of[PointPool::new_index(ref)];
        if (v == kNoId) v = mesh.add_vertex(pool.new_points[PointPool::new_index(ref)]);
        return v;
    };
    std::vector<std::uint32_t> removed;
    std::vector<FaceRecord> records;
    std::vector<std::uint32_t> sources;
    for (const FaceLoop& loop : loops) {
        if (loop.from_face) {
            mesh.face_vertices_into(loop.source, ring_ids);
            const bool same = ring_ids.size() == loop.ring.size() &&
                              std::equal(ring_ids.begin(), ring_ids.end(), loop.ring.begin(),
                                         [](std::uint32_t v, std::int32_t r) {
                                             return r >= 0 && std::uint32_t(r) == v;
                                         });
            if (same) continue;
            removed.push_back(loop.source);
        }
        FaceRecord record;
        for (std::int32_t r : loop.ring) record.ring.push_back(vertex_for(r));
        record.material = loop.material;
        record.layer = loop.layer;
        record.visible = loop.visible;
        records.push_back(std::move(record));
        sources.push_back(loop.source);
    }
    const std::vector<std::uint32_t> added = mesh.replace_faces(removed, records, &sources);

    if (!soft_halves.empty()) {
        std::unordered_set<std::uint64_t, EdgeKeyHash> halves;
        for (const auto& [a, b] : soft_halves)
            halves.insert(split_pair_key(vertex_for(a), vertex_for(b)));
        for (std::uint32_t f : added) {
            if (f == kNoId) continue;
            for (std::uint32_t e : mesh.face_edges(f)) {
                if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
                std::uint32_t a = kNoId;
                std::uint32_t b = kNoId;
                if (mesh.edge_endpoints(e, a, b) && halves.count(split_pair_key(a, b)) != 0)
                    mesh.set_edge_soft(e, 1);
            }
        }
    }
    result.ok = true;
    return result;
}

}  // namespace

PolylineSplitResult face_new_edges(Mesh& mesh, const std::vector<Vec3>& polyline) {
    return split_along(mesh, polyline, false);
}

PolylineSplitResult face_new_edges_scanning(Mesh& mesh, const std::vector<Vec3>& polyline) {
    return split_along(mesh, polyline, true);
}

}  // namespace zelkor
