// Small meshes for the repair pass tests: raw faces and edge records with no checks (the
// damaged shapes a file can hold), vertices shared by position, and blocks of unit cubes
// whose shared walls exist once.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::test {

using Ring = std::vector<std::uint32_t>;

// A face over the ring's vertices as raw half-edges, with no checks: the only way to make the
// two-vertex and repeated-vertex faces a damaged file can hold.
inline std::uint32_t raw_face(Mesh& m, const Ring& ring) {
    const auto base = static_cast<std::uint32_t>(m.half_edges().size());
    const auto n = static_cast<std::uint32_t>(ring.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t h = m.append_half_edge();
        HalfEdge& he = m.half_edges().write(h);
        he.vertex = ring[i];
        he.next = base + (i + 1) % n;
        he.prev = base + (i + n - 1) % n;
    }
    return m.make_face(base);
}

// A face-less edge record from vertex a to vertex b (a == b gives ends that coincide).
inline std::uint32_t wire_edge(Mesh& m, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t ha = m.append_half_edge();
    const std::uint32_t hb = m.append_half_edge();
    m.half_edges().write(ha).vertex = a;
    m.half_edges().write(hb).vertex = b;
    return m.make_edge(ha, hb);
}

// The alive edge record joining the two vertices, or kNoId.
inline std::uint32_t edge_between(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t x = 0, y = 0;
        if (m.edges()[e].alive && m.edge_endpoints(e, x, y) &&
            std::minmax(x, y) == std::minmax(a, b))
            return e;
    }
    return kNoId;
}

// Vertices shared by exact position.
class VertexAt {
  public:
    explicit VertexAt(Mesh& mesh) : mesh_(mesh) {}
    std::uint32_t operator()(Vec3 p) {
        const auto key = std::make_tuple(p.x, p.y, p.z);
        const auto it = ids_.find(key);
        if (it != ids_.end()) return it->second;
        const std::uint32_t v = mesh_.add_vertex(p);
        ids_.emplace(key, v);
        return v;
    }

  private:
    Mesh& mesh_;
    std::map<std::tuple<float, float, float>, std::uint32_t> ids_;
};

// Unit cubes at the integer cells (x, y, z) of the list, outward quads on shared vertices; a
// wall two cubes share is made once (by the first cube). Returns the ids of the shared walls.
inline std::vector<std::uint32_t> add_cube_cells(Mesh& mesh,
                                                 const std::vector<std::array<int, 3>>& cells) {
    VertexAt at(mesh);
    std::set<std::vector<std::uint32_t>> made;
    std::map<std::vector<std::uint32_t>, std::uint32_t> face_of;
    std::vector<std::uint32_t> shared;
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& c : cells) {
        std::array<std::uint32_t, 8> v{};
        for (int i = 0; i < 8; ++i) {
            v[i] = at(Vec3{float(c[0] + (i & 1)), float(c[1] + ((i >> 1) & 1)),
                           float(c[2] + ((i >> 2) & 1))});
        }
        for (const auto& q : quads) {
            std::vector<std::uint32_t> key{v[q[0]], v[q[1]], v[q[2]], v[q[3]]};
            std::sort(key.begin(), key.end());
            if (made.count(key)) {
                shared.push_back(face_of[key]);
                continue;
            }
            made.insert(key);
            const auto f = mesh.add_ngon({v[q[0]], v[q[1]], v[q[2]], v[q[3]]});
            if (f) face_of[key] = *f;
        }
    }
    mesh.link_shared_edges();
    std::sort(shared.begin(), shared.end());
    return shared;
}

}  // namespace zelkor::test
