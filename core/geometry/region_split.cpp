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
    std::vector<Vec2> points = outer;
    for (const auto& hole : holes) points.insert(points.end(), hole.begin(), hole.end());
    for (const TriangleIndices& t : triangulate_with_holes(outer, holes)) {
        if (std::fabs(triangle_signed_area_2d(points[t.a], points[t.b], points[t.c])) > 1e-12f) {
            polygons.push_back({t.a, t.b, t.c});
        }
    }
    return PieceMerger(std::move(polygons)).run();
}

}  // namespace zelkor
