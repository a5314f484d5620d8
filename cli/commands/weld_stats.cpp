// Welded statistics in one walk over the faces: a hash map from welded key to index (given in
// order of first appearance) and a hash set of welded edge pairs.
#include "cli/commands/weld_stats.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zelkor {
namespace {

struct WeldKeyHash {
    std::size_t operator()(const WeldKey& k) const {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        for (const std::int64_t v : k) {
            h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
        }
        return static_cast<std::size_t>(h);
    }
};

}  // namespace

WeldKey weld_key(Vec3 p) {
    return {std::llround(static_cast<double>(p.x) * 100000.0),
            std::llround(static_cast<double>(p.y) * 100000.0),
            std::llround(static_cast<double>(p.z) * 100000.0)};
}

bool weld_key_less(const WeldKey& a, const WeldKey& b) {
    return a < b;
}

MeshWeldStats mesh_weld_stats(const Mesh& mesh) {
    MeshWeldStats stats;
    std::unordered_map<WeldKey, std::uint64_t, WeldKeyHash> index;
    std::unordered_set<std::uint64_t> edges;
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    std::vector<std::uint32_t> ring;
    std::vector<std::uint64_t> welded;
    bool first = true;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        ++stats.faces;
        welded.clear();
        for (const std::uint32_t v : ring) {
            const Vec3 p = vertices[v].position();
            const auto [it, added] = index.try_emplace(weld_key(p), index.size());
            welded.push_back(it->second);
            if (first) {
                stats.bounds_min = stats.bounds_max = p;
                first = false;
            } else {
                stats.bounds_min = {std::min(stats.bounds_min.x, p.x),
                                    std::min(stats.bounds_min.y, p.y),
                                    std::min(stats.bounds_min.z, p.z)};
                stats.bounds_max = {std::max(stats.bounds_max.x, p.x),
                                    std::max(stats.bounds_max.y, p.y),
                                    std::max(stats.bounds_max.z, p.z)};
            }
        }
        for (std::size_t i = 0; i < welded.size(); ++i) {
            const std::uint64_t a = welded[i];
            const std::uint64_t b = welded[(i + 1) % welded.size()];
            if (a == b) continue;
            edges.insert((std::min(a, b) << 32) | std::max(a, b));
        }
    }
    stats.vertices = index.size();
    stats.edges = edges.size();
    return stats;
}

}  // namespace zelkor
