// Welding coincident vertices: each alive vertex, in ascending id order, joins the lowest
// surviving earlier vertex within the tolerance (the result of the all-pairs scan in id
// order), found through a hash grid of tolerance-sized cells; O(V + H) for ordinary models.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/edit/reach_grid.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The weld's distance test: squared distance in 32-bit floats, at most the squared tolerance.
bool within_weld_reach(const Vertex& a, const Vertex& b, float limit_sq) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= limit_sq;
}

bool has_finite_position(const Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// target[k] = the vertex that k joins (k itself when it survives), by the pairwise scan;
// used where the squared tolerance is infinite and a grid has no cell size.
void weld_targets_by_scan(const StampedArray<Vertex>& vs, float limit_sq,
                          std::vector<std::uint32_t>& target) {
    const std::uint64_t n = vs.size();
    std::vector<std::uint32_t> survivors;
    for (std::uint64_t k = 0; k < n; ++k) {
        if (!vs[k].alive) continue;
        for (std::uint32_t i : survivors) {
            if (within_weld_reach(vs[k], vs[i], limit_sq)) {
                target[k] = i;
                break;
            }
        }
        if (target[k] == k) survivors.push_back(static_cast<std::uint32_t>(k));
    }
}

// The same result through the grid: survivors are inserted in ascending id order, so the
// first match in each cell is that cell's lowest id. A vertex with a coordinate that is not
// finite is never within a finite reach of anything.
void weld_targets_by_grid(const StampedArray<Vertex>& vs, float limit_sq,
                          std::vector<std::uint32_t>& target) {
    const std::uint64_t n = vs.size();
    double extent = 0.0;
    for (std::uint64_t k = 0; k < n; ++k) {
        if (vs[k].alive) extent = finite_extent(extent, vs[k].position());
    }
    ReachGrid grid(reach_for_squared_limit(limit_sq), extent, n);
    for (std::uint64_t k = 0; k < n; ++k) {
        const Vertex& v = vs[k];
        if (!v.alive || !has_finite_position(v)) continue;
        std::uint32_t best = kNoId;
        grid.for_each_near(v.position(), [&](std::uint32_t i) {
            if (i >= best) return true;
            if (!within_weld_reach(v, vs[i], limit_sq)) return false;
            best = i;
            return true;
        });
        if (best != kNoId) {
            target[k] = best;
        } else {
            grid.insert(v.position(), static_cast<std::uint32_t>(k));
        }
    }
}

}  // namespace

std::uint64_t Mesh::weld_vertices(float tolerance) {
    const float limit_sq = tolerance * tolerance;
    if (std::isnan(limit_sq)) return 0;
    const std::uint64_t n = vertices_.size();
    std::vector<std::uint32_t> target(n);
    for (std::uint64_t k = 0; k < n; ++k) target[k] = static_cast<std::uint32_t>(k);
    if (std::isinf(limit_sq)) {
        weld_targets_by_scan(vertices_, limit_sq, target);
    } else {
        weld_targets_by_grid(vertices_, limit_sq, target);
    }

    std::uint64_t count = 0;
    for (std::uint64_t k = 0; k < n; ++k) {
        if (target[k] == k) continue;
        vertices_.write(k).alive = 0;
        ++count;
    }
    if (count == 0) return 0;

    const std::uint64_t fc = faces_.size();
    std::vector<std::uint8_t> touched(fc, 0);
    const std::uint64_t hc = half_edges_.size();
    for (std::uint64_t h = 0; h < hc; ++h) {
        const HalfEdge& he = half_edges_[h];
        if (!he.alive || he.vertex >= n || target[he.vertex] == he.vertex) continue;
        const std::uint32_t to = target[he.vertex];
        half_edges_.write(h).vertex = to;
        // Faces beyond the array are touched too, but have no block to stamp.
        if (he.face < fc) touched[he.face] = 1;
    }
    touch(kDirtyAll);
    for (std::uint64_t f = 0; f < fc; ++f) {
        if (!touched[f]) continue;
        faces_.write(f);
        if (faces_[f].alive) update_face_normal(static_cast<std::uint32_t>(f));
    }
    return count;
}

}  // namespace zelkor
