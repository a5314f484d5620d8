// Splitting a region with holes into simple polygons: triangulate, then merge neighbouring
// pieces along shared edges while no piece would repeat an index. The written scan restarts
// after every merge and so always merges the first mergeable pair in (j, k) order; here the
// mergeable pairs wait in an ordered set, a merge looks only at the edges it brings in, and
// index sets merge small into large, which gives the same merges in the same order at close
// to n log n (the merged piece's list is still copied once per merge).
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

uint64_t directed_key(uint32_t from, uint32_t to) {
    return (static_cast<uint64_t>(from) << 32) | static_cast<uint64_t>(to);
}

class PieceMerger {
  public:
    PieceMerger(std::vector<std::vector<uint32_t>> pieces)
        : pieces_(std::move(pieces)), alive_(pieces_.size(), 1), sets_(pieces_.size()) {
        for (uint32_t p = 0; p < pieces_.size(); ++p) {
            sets_[p].insert(pieces_[p].begin(), pieces_[p].end());
            const size_t n = pieces_[p].size();
            for (size_t i = 0; i < n; ++i) owners_[edge_of(p, i)].push_back(p);
        }
        for (uint32_t p = 0; p < pieces_.size(); ++p) {
            for (size_t i = 0; i < pieces_[p].size(); ++i)
                queue_partner(p, reversed(edge_of(p, i)));
        }
    }

    std::vector<std::vector<uint32_t>> run() {
        while (!queue_.empty()) {
            const auto [j, k] = *queue_.begin();
            queue_.erase(queue_.begin());
            // A pair stays mergeable until one of its pieces grows into a shared index or
            // goes; it never becomes mergeable again, so stale entries are simply dropped.
            if (!alive_[j] || !alive_[k] || !mergeable(j, k)) continue;
            merge(j, k);
        }
        std::vector<std::vector<uint32_t>> out;
        for (size_t p = 0; p < pieces_.size(); ++p) {
            if (alive_[p]) out.push_back(std::move(pieces_[p]));
        }
        return out;
    }

  private:
    uint64_t edge_of(uint32_t p, size_t i) const {
        const std::vector<uint32_t>& poly = pieces_[p];
        return directed_key(poly[i], poly[(i + 1) % poly.size()]);
    }
    static uint64_t reversed(uint64_t key) { return (key << 32) | (key >> 32); }

    bool owns(uint64_t key, uint32_t p) const {
        const auto it = owners_.find(key);
        return it != owners_.end() &&
               std::find(it->second.begin(), it->second.end(), p) != it->second.end();
    }

    void disown(uint64_t key, uint32_t p) {
        const auto it = owners_.find(key);
        if (it == owners_.end()) return;
        std::vector<uint32_t>& list = it->second;
        const auto at = std::find(list.begin(), list.end(), p);
        if (at != list.end()) list.erase(at);
        if (list.empty()) owners_.erase(it);
    }

    // Two pieces without repeated indices that share an edge in opposite directions merge
    // without a repeat exactly when they share no index besides that edge's two ends.
    bool mergeable(uint32_t a, uint32_t b) const {
        const bool a_small = pieces_[a].size() <= pieces_[b].size();
        const std::vector<uint32_t>& small = pieces_[a_small ? a : b];
        const std::unordered_set<uint32_t>& large = sets_[a_small ? b : a];
        size_t shared = 0;
        for (uint32_t id : small) shared += large.count(id);
        if (shared != 2) return false;
        for (size_t i = 0; i < pieces_[b].size(); ++i) {
            if (owns(reversed(edge_of(b, i)), a)) return true;
        }
        return false;
    }

    // Queues (p, q) for every live piece q that holds the edge key, when the two merge.
    void queue_partner(uint32_t p, uint64_t key) {
        const auto it = owners_.find(key);
        if (it == owners_.end()) return;
        for (uint32_t q : it->second) {
            if (q == p || !alive_[q] || !mergeable(p, q)) continue;
            queue_.insert({std::min(p, q), std::max(p, q)});
        }
    }

    // Joins k into j along their shared edge: j's indices from h round to g, then k's beyond
    // the edge.
    void merge(uint32_t j, uint32_t k) {
        const std::vector<uint32_t>& pk = pieces_[k];
        const size_t nk = pk.size();
        size_t l = 0;
        while (!owns(directed_key(pk[(l + 1) % nk], pk[l]), j)) ++l;
        const uint32_t h = pk[l], g = pk[(l + 1) % nk];
        const std::vector<uint32_t>& pj = pieces_[j];
        const size_t nj = pj.size();
        const size_t i = static_cast<size_t>(std::find(pj.begin(), pj.end(), g) - pj.begin());
        std::vector<uint32_t> candidate;
        candidate.reserve(nj + nk - 2);
        for (size_t s = 0; s < nj; ++s) candidate.push_back(pj[(i + 1 + s) % nj]);
        for (size_t s = 2; s < nk; ++s) candidate.push_back(pk[(l + s) % nk]);

        disown(directed_key(g, h), j);
        std::vector<uint64_t> gained;
        for (size_t s = 0; s < nk; ++s) {
            const uint64_t key = edge_of(k, s);
            disown(key, k);
            if (s != l) gained.push_back(key);
        }
        for (uint64_t key : gained) owners_[key].push_back(j);
        if (sets_[j].size() < sets_[k].size()) sets_[j].swap(sets_[k]);
        sets_[j].insert(sets_[k].begin(), sets_[k].end());
        sets_[k].clear();
        pieces_[j] = std::move(candidate);
        pieces_[k].clear();
        alive_[k] = 0;
        for (uint64_t key : gained) queue_partner(j, reversed(key));
    }

    std::vector<std::vector<uint32_t>> pieces_;
    std::vector<char> alive_;
    std::vector<std::unordered_set<uint32_t>> sets_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> owners_;
    std::set<std::pair<uint32_t, uint32_t>> queue_;
};

// How far a ring point may lie off the line between its neighbours and still be no corner.
constexpr double kStraightPoint = 1e-5;

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double l2 = dx * dx + dy * dy;
    const double px = double(p.x) - a.x, py = double(p.y) - a.y;
    if (!(l2 > 0.0)) return std::sqrt(px * px + py * py);
    const double t = std::clamp((px * dx + py * dy) / l2, 0.0, 1.0);
    const double ex = px - t * dx, ey = py - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

// Per ring point: whether it is a corner. A point strictly between its two neighbours on the
// line through them is none, as long as every such run of points stays on the line between
// the corners around it; a ring with fewer than three corners keeps them all.
std::vector<char> ring_corners(const std::vector<Vec2>& ring) {
    const size_t n = ring.size();
    std::vector<char> corner(n, 1);
    if (n <= 3) return corner;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[(i + n - 1) % n], p = ring[i], b = ring[(i + 1) % n];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / (dx * dx + dy * dy);
        if (t > 0.0 && t < 1.0 && distance_to_segment(p, a, b) <= kStraightPoint) corner[i] = 0;
    }
    size_t corners = 0;
    for (char c : corner) corners += c != 0;
    if (corners < 3) return std::vector<char>(n, 1);
    // Each run of points between two corners must lie on the segment joining them.
    size_t start = 0;
    while (!corner[start]) ++start;
    for (size_t k = 0; k < n;) {
        const size_t from = (start + k) % n;
        size_t m = 1;
        while (!corner[(from + m) % n]) ++m;
        const size_t to = (from + m) % n;
        bool straight = true;
        for (size_t j = 1; j < m; ++j)
            straight = straight && distance_to_segment(ring[(from + j) % n], ring[from], ring[to]) <=
                                       kStraightPoint;
        if (!straight)
            for (size_t j = 1; j < m; ++j) corner[(from + j) % n] = 1;
        k += m;
    }
    return corner;
}

}  // namespace

std::vector<std::vector<uint32_t>> split_region_into_polygons(
    const std::vector<Vec2>& outer, const std::vector<std::vector<Vec2>>& holes) {
    std::vector<std::vector<uint32_t>> polygons;
    if (holes.empty()) {
        std::vector<uint32_t> all(outer.size());
        for (size_t i = 0; i < outer.size(); ++i) all[i] = static_cast<uint32_t>(i);
        polygons.push_back(std::move(all));
        return polygons;
    }
    // The cuts between the rings run from corner to corner: the points on the rings' straight
    // sides are left out of the triangulation and put back on the sides they lie on, so no
    // seam ends at a point that is no corner (and no sliver runs up to one).
    std::vector<Vec2> reduced_outer;
    std::vector<std::vector<Vec2>> reduced_holes;
    std::vector<uint32_t> original;            // reduced index -> index into outer + holes
    std::unordered_map<uint64_t, std::vector<uint32_t>> between;  // ring side -> points on it
    uint32_t base = 0;
    const auto reduce = [&](const std::vector<Vec2>& ring, std::vector<Vec2>& out) {
        const std::vector<char> corner = ring_corners(ring);
        const size_t n = ring.size();
        size_t first = 0;
        while (first < n && !corner[first]) ++first;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (first + k) % n;
            if (!corner[i]) continue;
            out.push_back(ring[i]);
            original.push_back(base + static_cast<uint32_t>(i));
            std::vector<uint32_t> on_side;
            size_t j = (i + 1) % n;
            for (; !corner[j]; j = (j + 1) % n) on_side.push_back(base + static_cast<uint32_t>(j));
            if (!on_side.empty())
                between[directed_key(base + static_cast<uint32_t>(i), base + static_cast<uint32_t>(j))] =
                    std::move(on_side);
        }
        base += static_cast<uint32_t>(n);
    };
    reduce(outer, reduced_outer);
    for (const auto& hole : holes) reduce(hole, reduced_holes.emplace_back());

    std::vector<Vec2> points = reduced_outer;
    for (const auto& hole : reduced_holes) points.insert(points.end(), hole.begin(), hole.end());
    for (const TriangleIndices& t : triangulate_with_holes(reduced_outer, reduced_holes)) {
        if (std::fabs(triangle_signed_area_2d(points[t.a], points[t.b], points[t.c])) > 1e-12f) {
            polygons.push_back({original[t.a], original[t.b], original[t.c]});
        }
    }
    if (!between.empty()) {
        // A piece's side along a ring side takes that side's points back, in its own direction.
        for (std::vector<uint32_t>& piece : polygons) {
            std::vector<uint32_t> full;
            for (size_t i = 0; i < piece.size(); ++i) {
                const uint32_t a = piece[i], b = piece[(i + 1) % piece.size()];
                full.push_back(a);
                if (const auto it = between.find(directed_key(a, b)); it != between.end()) {
                    full.insert(full.end(), it->second.begin(), it->second.end());
                } else if (const auto back = between.find(directed_key(b, a)); back != between.end()) {
                    full.insert(full.end(), back->second.rbegin(), back->second.rend());
                }
            }
            piece = std::move(full);
        }
    }
    return PieceMerger(std::move(polygons)).run();
}

}  // namespace zelkor
