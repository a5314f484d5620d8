// Erase Duplicate Faces of RodorAd3: each face is compared only with the faces sharing a ring
// step with it, vertices at the very same place counting as one; a neighbour that repeats its
// ring, or whose vertices are all its own and whose probe point just inside a side lies inside
// it, is erased. Cost: one index build and one hash of the vertex positions, and per face its
// neighbours' ring comparisons; a plane only when a probe needs it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/rodorad3_passes.h"

namespace zelkor {

bool point_in_ring(const Mesh& mesh, std::span<const std::uint32_t> ring,
                   const std::array<double, 3>& n, const std::array<double, 3>& on, Vec3 point) {
    const double px = point.x, py = point.y, pz = point.z;
    const double distance = n[0] * (px - on[0]) + n[1] * (py - on[1]) + n[2] * (pz - on[2]);
    if (!(std::fabs(distance) <= 2.54e-5)) return false;
    // The crossing axis s and the ray axis r of the projection that drops the largest normal
    // component.
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    int s = 2, r = 1;  // drop x
    if (az > ax && az > ay) {
        s = 1;
        r = 0;
    } else if (ay > ax) {
        s = 0;
        r = 2;
    }
    if (ring.empty()) return false;
    const auto& verts = mesh.vertices();
    const auto coords = [&](std::uint32_t id) {
        const Vertex& v = verts[id];
        return std::array<double, 3>{v.x, v.y, v.z};
    };
    const std::array<double, 3> p{px, py, pz};
    bool inside = false;
    const std::size_t count = ring.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::array<double, 3> a = coords(ring[(i + count - 1) % count]);
        const std::array<double, 3> b = coords(ring[i]);
        // On the outline (within 1e-6 of the side) counts as inside.
        const std::array<double, 3> ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        double t = 0.0;
        if (len2 > 1e-18) {
            t = ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1] + (p[2] - a[2]) * ab[2]) / len2;
            t = std::clamp(t, 0.0, 1.0);
        }
        const double dx = p[0] - (a[0] + ab[0] * t), dy = p[1] - (a[1] + ab[1] * t),
                     dz = p[2] - (a[2] + ab[2] * t);
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 1e-6) return true;
        // Even-odd: the side from P = a to Q = b.
        if ((a[s] > p[s]) != (b[s] > p[s]) &&
            p[r] < b[r] + (a[r] - b[r]) * (p[s] - b[s]) / (a[s] - b[s]))
            inside = !inside;
    }
    return inside;
}

namespace {

// Every vertex id mapped to the smallest id of a vertex at the very same position (+0 and -0
// one position): a face drawn twice on vertices of its own, as a shape drawn again over a
// loaded model is, repeats the first face's ring through this map.
std::vector<std::uint32_t> same_place_ids(const Mesh& mesh) {
    const auto& verts = mesh.vertices();
    std::vector<std::uint32_t> out(verts.size());
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_place;
    const auto bits = [](float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); };
    for (std::uint32_t v = 0; v < verts.size(); ++v) {
        out[v] = v;
        if (!verts[v].alive) continue;
        const Vec3 p = verts[v].position();
        const std::uint64_t key = (std::uint64_t(bits(p.x)) * 0x9E3779B97F4A7C15ull) ^
                                  (std::uint64_t(bits(p.y)) * 0xC2B2AE3D27D4EB4Full) ^ bits(p.z);
        std::vector<std::uint32_t>& here = by_place[key];
        for (const std::uint32_t w : here) {
            const Vec3 q = verts[w].position();
            if (bits(q.x) == bits(p.x) && bits(q.y) == bits(p.y) && bits(q.z) == bits(p.z)) {
                out[v] = w;
                break;
            }
        }
        if (out[v] == v) here.push_back(v);
    }
    return out;
}

}  // namespace

std::uint64_t rodorad3_erase_duplicate_faces(Mesh& mesh, const Rodorad3MeshScope& scope) {
    MeshTopologyIndex index;
    index.build(mesh);
    // Rings and ring steps through the same-place map; a ring that meets itself through it (a
    // face with two corners at one place) is not compared.
    const std::vector<std::uint32_t> place = same_place_ids(mesh);
    const std::size_t count = index.faces.size();
    std::vector<std::vector<std::uint32_t>> canonical(count), sorted(count), scoped(count);
    std::vector<std::uint8_t> usable(count, 1);
    MeshTopologyIndex::PairFaces pair_faces;
    for (std::size_t p = 0; p < count; ++p) {
        scoped[p] = sorted_ids(index.rings[p]);
        for (std::uint32_t& v : index.rings[p]) v = place[v];
        sorted[p] = sorted_ids(index.rings[p]);
        usable[p] = std::adjacent_find(sorted[p].begin(), sorted[p].end()) == sorted[p].end();
        if (!usable[p]) continue;
        canonical[p] = canonical_ring(index.rings[p]);
        const auto& ring = index.rings[p];
        for (std::size_t i = 0; i < ring.size(); ++i) {
            auto& list = pair_faces[VertexPair::of(ring[i], ring[(i + 1) % ring.size()])];
            if (list.empty() || list.back() != p) list.push_back(p);
        }
    }
    std::vector<std::uint8_t> marked(count, 0);
    std::vector<std::uint64_t> neighbours;
    VertexPairSet own_steps;
    const auto& verts = mesh.vertices();
    for (std::size_t a = 0; a < count; ++a) {
        if (marked[a] || !usable[a] || !scope.contains_sorted(scoped[a])) continue;
        const auto& ring = index.rings[a];
        const std::size_t n = ring.size();
        neighbours.clear();
        own_steps.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const VertexPair step = VertexPair::of(ring[i], ring[(i + 1) % n]);
            insert_pair(own_steps, step);
            for (const std::uint64_t q : pair_faces.at(step)) {
                if (q != a) neighbours.push_back(q);
            }
        }
        std::sort(neighbours.begin(), neighbours.end());
        neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
        RingPlane plane;
        bool plane_done = false;
        for (const std::uint64_t b : neighbours) {
            if (marked[b] || !usable[b] || !scope.contains_sorted(scoped[b])) continue;
            if (canonical[b] == canonical[a]) {
                marked[b] = 1;
                continue;
            }
            if (sorted[b] == sorted[a]) continue;
            if (!std::includes(sorted[a].begin(), sorted[a].end(), sorted[b].begin(),
                               sorted[b].end()))
                continue;
            // B's first ring step that is not one of A's.
            const auto& ring_b = index.rings[b];
            const std::size_t nb = ring_b.size();
            std::size_t k = 0;
            while (k < nb &&
                   contains_pair(own_steps, VertexPair::of(ring_b[k], ring_b[(k + 1) % nb])))
                ++k;
            if (k == nb) continue;
            if (!plane_done) {
                plane = ring_newell_plane(mesh, ring);
                plane_done = true;
            }
            if (!plane.ok) continue;
            const Vec3 m = verts[ring_b[k]].position();
            const Vec3 o = verts[ring_b[(k + 1) % nb]].position();
            const Vec3 d = o - m;
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            Vec3 probe = m;
            if (len >= 1e-12f) {
                const Vec3 unit{d.x / len, d.y / len, d.z / len};
                probe =
                    Vec3{m.x + unit.x * 2.54e-4f, m.y + unit.y * 2.54e-4f, m.z + unit.z * 2.54e-4f};
            }
            if (point_in_ring(mesh, ring, plane.normal, plane.centroid, probe)) marked[b] = 1;
        }
    }
    std::vector<std::uint32_t> erase;
    for (std::size_t p = 0; p < count; ++p) {
        if (marked[p]) erase.push_back(index.faces[p]);
    }
    std::sort(erase.begin(), erase.end());
    std::uint64_t erased = 0;
    for (const std::uint32_t f : erase) {
        if (mesh.erase_face(f)) ++erased;
    }
    return erased;
}

}  // namespace zelkor
