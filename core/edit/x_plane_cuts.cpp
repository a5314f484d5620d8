// Cuts by several planes x = constant in one rebuild. Successive whole-mesh splits would read
// and rebuild every face once per plane; here the face records are read once, each plane in
// turn splits only those pieces of the records whose x range it crosses that still reach
// beyond it (in record order, so seam vertices are made in the order the successive splits
// make them), and the face set is rebuilt once. Cost: one pass over the faces, a binary
// search per face, the work of the crossings and one rebuild, whatever the number of planes.
#include "core/edit/x_plane_cuts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/edit/plane_cuts.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

constexpr float kSide = 1e-6f;  // as the whole-mesh split: beyond this a vertex is on a side

struct SeamKey {
    std::uint32_t lo, hi, plane;
    bool operator==(const SeamKey&) const = default;
};
struct SeamKeyHash {
    std::size_t operator()(const SeamKey& k) const {
        std::uint64_t h = (std::uint64_t(k.lo) << 32) ^ k.hi;
        h ^= std::uint64_t(k.plane) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
};

class XSplitter {
  public:
    XSplitter(Mesh& mesh) : mesh_(mesh) {}

    // The signed distance of vertex V from the plane, as the whole-mesh split measures it
    // (a dead vertex counts as on the plane).
    float distance(std::uint32_t v, const Plane& plane) const {
        const Vertex& rec = mesh_.vertices()[v];
        return rec.alive ? dot(rec.position() - plane.point, plane.normal) : 0.0f;
    }

    // Cuts REC into its two halves when the plane crosses it. BEYOND tells whether a corner
    // lies beyond the plane's positive side (or could not be read): without one the plane
    // leaves the piece alone, and so does every plane after it in ascending order.
    bool split(const FaceRecord& rec, std::uint32_t k, const Plane& plane, FaceRecord& pos,
               FaceRecord& neg, bool& beyond) {
        const std::size_t n = rec.ring.size();
        const std::uint64_t vc = mesh_.vertices().size();
        bool above = false, below = false;
        beyond = true;
        d_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (rec.ring[i] >= vc) return false;
            d_[i] = distance(rec.ring[i], plane);
            above = above || d_[i] > kSide;
            below = below || d_[i] < -kSide;
        }
        beyond = above;
        if (!above || !below) return false;
        positive_.clear();
        negative_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t v = rec.ring[i], w = rec.ring[(i + 1) % n];
            const float dv = d_[i], dw = d_[(i + 1) % n];
            if (dv >= -kSide) positive_.push_back(v);
            if (dv <= kSide) negative_.push_back(v);
            const bool crosses = (dv > kSide && dw < -kSide) || (dv < -kSide && dw > kSide);
            if (!crosses) continue;
            const std::uint32_t lo = std::min(v, w), hi = std::max(v, w);
            const float dlo = v == lo ? dv : dw, dhi = v == lo ? dw : dv;
            const std::uint32_t x = seam_vertex(lo, hi, k, dlo / (dlo - dhi), plane);
            if (x == kNoId) return false;
            positive_.push_back(x);
            negative_.push_back(x);
        }
        dedupe_ring(positive_);
        dedupe_ring(negative_);
        if (positive_.size() < 3 || negative_.size() < 3) return false;
        neg = half(rec, negative_);
        pos = half(rec, positive_);
        return true;
    }

  private:
    static FaceRecord half(const FaceRecord& cut, const std::vector<std::uint32_t>& ring) {
        FaceRecord h;
        h.ring = ring;
        h.material = cut.material;
        h.layer = cut.layer;
        h.visible = cut.visible;
        h.extras = cut.extras;
        return h;
    }

    // One vertex per crossed end pair and plane: a + t (b - a) moved onto the plane.
    std::uint32_t seam_vertex(std::uint32_t a, std::uint32_t b, std::uint32_t k, float t,
                              const Plane& plane) {
        if (!std::isfinite(t)) return kNoId;
        // Only the faces a plane crosses ask for its seam vertices, all while that plane is
        // applied: the previous plane's entries can go, which keeps the table small.
        if (k != plane_) {
            for (const SeamKey& old : keys_) seams_.erase(old);
            keys_.clear();
            plane_ = k;
        }
        const SeamKey key{a, b, k};
        const auto found = seams_.find(key);
        if (found != seams_.end()) return found->second;
        const Vec3 pa = mesh_.vertices()[a].position();
        const Vec3 pb = mesh_.vertices()[b].position();
        Vec3 p = pa + (pb - pa) * t;
        p = p - plane.normal * dot(p - plane.point, plane.normal);
        const std::uint32_t id = mesh_.add_vertex(p);
        seams_.emplace(key, id);
        keys_.push_back(key);
        return id;
    }

    Mesh& mesh_;
    std::unordered_map<SeamKey, std::uint32_t, SeamKeyHash> seams_;
    std::vector<SeamKey> keys_;  // the entries of plane_
    std::uint32_t plane_ = 0;
    std::vector<float> d_;
    std::vector<std::uint32_t> positive_, negative_;
};

}  // namespace

void split_by_x_planes(Mesh& mesh, const std::vector<float>& xs) {
    if (xs.empty()) return;
    const bool usable = std::is_sorted(xs.begin(), xs.end()) &&
                        std::all_of(xs.begin(), xs.end(), [](float x) { return std::isfinite(x); });
    if (!usable) {
        for (float x : xs) mesh.split_by_plane({x, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        return;
    }
    const Vec3 normal = normalize(Vec3{1.0f, 0.0f, 0.0f});
    std::vector<FaceRecord> records = mesh.face_records();
    if (records.empty()) return;

    // Which planes can cross each record: those strictly inside its x range.
    const auto& vs = mesh.vertices();
    std::vector<std::vector<std::uint32_t>> by_plane(xs.size());
    for (std::uint32_t r = 0; r < records.size(); ++r) {
        float lo = 0.0f, hi = 0.0f;
        bool any = false;
        for (std::uint32_t v : records[r].ring) {
            if (v >= vs.size()) continue;
            const float x = vs[v].alive ? vs[v].x : 0.0f;
            if (!std::isfinite(x)) continue;
            lo = any ? std::min(lo, x) : x;
            hi = any ? std::max(hi, x) : x;
            any = true;
        }
        if (!any) continue;
        const auto first = std::upper_bound(xs.begin(), xs.end(), lo);
        const auto last = std::lower_bound(xs.begin(), xs.end(), hi);
        for (auto it = first; it < last; ++it) by_plane[it - xs.begin()].push_back(r);
    }

    // Each cut record's pieces in output order: a list threaded through `next` over one store,
    // a piece's halves in its place (positive side first). `open` keeps, in list order, the
    // pieces a later plane may still cut: a piece with no corner beyond a plane's positive
    // side has none beyond any later plane (the planes ascend and the distance of a corner
    // only falls), so it leaves the list for good. Each plane then reads the pieces it can
    // cut, not every piece made so far, and the splits happen in the same order as before.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::vector<FaceRecord> store;
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> head(records.size(), kNone);
    std::vector<std::vector<std::uint32_t>> open(records.size());
    std::vector<std::uint32_t> still_open;
    XSplitter splitter(mesh);
    bool any_split = false;
    for (std::uint32_t k = 0; k < xs.size(); ++k) {
        const Plane plane{{xs[k], 0.0f, 0.0f}, normal};
        for (std::uint32_t r : by_plane[k]) {
            if (head[r] == kNone) {
                head[r] = static_cast<std::uint32_t>(store.size());
                store.push_back(std::move(records[r]));
                next.push_back(kNone);
                open[r].push_back(head[r]);
            }
            still_open.clear();
            for (const std::uint32_t piece : open[r]) {
                FaceRecord pos, neg;
                bool beyond = false;
                if (splitter.split(store[piece], k, plane, pos, neg, beyond)) {
                    store[piece] = std::move(pos);
                    const auto added = static_cast<std::uint32_t>(store.size());
                    store.push_back(std::move(neg));
                    next.push_back(next[piece]);
                    next[piece] = added;
                    // Neither half is cut again by this plane.
                    still_open.push_back(piece);
                    still_open.push_back(added);
                    any_split = true;
                } else if (beyond) {
                    still_open.push_back(piece);
                }
            }
            open[r].swap(still_open);
        }
    }
    if (!any_split) return;
    std::vector<FaceRecord> out;
    out.reserve(records.size() + store.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (head[r] == kNone) {
            out.push_back(std::move(records[r]));
        } else {
            for (std::uint32_t p = head[r]; p != kNone; p = next[p])
                out.push_back(std::move(store[p]));
        }
    }
    mesh.rebuild_faces(out);
}

std::unordered_set<std::uint64_t> alive_edge_pairs(const Mesh& mesh) {
    std::unordered_set<std::uint64_t> pairs;
    const auto& es = mesh.edges();
    pairs.reserve(es.size());
    for (std::uint64_t e = 0; e < es.size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (es[e].alive && mesh.edge_endpoints(static_cast<std::uint32_t>(e), a, b))
            pairs.insert(edge_key(a, b));
    }
    return pairs;
}

std::vector<std::uint32_t> new_edges_in_one_plane(const Mesh& mesh,
                                                  const std::unordered_set<std::uint64_t>& before,
                                                  const std::function<std::int64_t(float)>& plane_of) {
    std::vector<std::uint32_t> out;
    const auto& es = mesh.edges();
    const auto& vs = mesh.vertices();
    for (std::uint64_t e = 0; e < es.size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!es[e].alive || !mesh.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) continue;
        if (before.count(edge_key(a, b))) continue;
        const std::int64_t k = plane_of(vs[a].x);
        if (k >= 0 && k == plane_of(vs[b].x)) out.push_back(static_cast<std::uint32_t>(e));
    }
    return out;
}

}  // namespace zelkor
