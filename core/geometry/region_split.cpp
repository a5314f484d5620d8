// Splitting a region with holes into simple polygons: triangulate, then merge neighbouring
// pieces along shared edges while no piece would repeat an index. Each merge attempt looks up
// shared edges through a hash of the first piece's edges; the scan restarts after every merge,
// so the cost grows roughly with the square of the triangle count.
#include <cmath>
#include <unordered_map>

#include "core/geometry/polygon2d.h"

namespace zelkor {
namespace {

uint64_t directed_key(uint32_t from, uint32_t to) {
    return (static_cast<uint64_t>(from) << 32) | static_cast<uint64_t>(to);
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
    std::vector<Vec2> points = outer;
    for (const auto& hole : holes) points.insert(points.end(), hole.begin(), hole.end());
    for (const TriangleIndices& t : triangulate_with_holes(outer, holes)) {
        if (std::fabs(triangle_signed_area_2d(points[t.a], points[t.b], points[t.c])) > 1e-12f) {
            polygons.push_back({t.a, t.b, t.c});
        }
    }

    std::unordered_map<uint64_t, uint32_t> edges_of_j;
    std::vector<uint32_t> mark(points.size(), 0);
    uint32_t stamp = 0;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t j = 0; j < polygons.size() && !merged; ++j) {
            const std::vector<uint32_t>& pj = polygons[j];
            const size_t nj = pj.size();
            edges_of_j.clear();
            for (size_t i = 0; i < nj; ++i) {
                edges_of_j.emplace(directed_key(pj[i], pj[(i + 1) % nj]), static_cast<uint32_t>(i));
            }
            for (size_t k = j + 1; k < polygons.size() && !merged; ++k) {
                const std::vector<uint32_t>& pk = polygons[k];
                const size_t nk = pk.size();
                // The first shared edge in j's order: j's edge (g, h) against k's (h, g).
                size_t best_i = nj;
                size_t best_l = 0;
                for (size_t l = 0; l < nk; ++l) {
                    const auto it = edges_of_j.find(directed_key(pk[(l + 1) % nk], pk[l]));
                    if (it != edges_of_j.end() && it->second < best_i) {
                        best_i = it->second;
                        best_l = l;
                    }
                }
                if (best_i == nj) continue;
                std::vector<uint32_t> candidate;
                candidate.reserve(nj + nk - 2);
                for (size_t s = 0; s < nj; ++s) candidate.push_back(pj[(best_i + 1 + s) % nj]);
                for (size_t s = 2; s < nk; ++s) candidate.push_back(pk[(best_l + s) % nk]);
                ++stamp;
                bool repeats = false;
                for (uint32_t id : candidate) {
                    if (mark[id] == stamp) {
                        repeats = true;
                        break;
                    }
                    mark[id] = stamp;
                }
                if (repeats) continue;
                polygons[j] = std::move(candidate);
                polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(k));
                merged = true;
            }
        }
    }
    return polygons;
}

}  // namespace zelkor
