// Quad readings of faces (native quads, triangle pairs across one soft edge,
// diagonals), the quad loop through an edge, and the two small topology
// members they stand on: the ring edges of a face and the valence of a vertex.
// Each walk is bounded by the half-edge count; nothing here writes the mesh.
#include "core/mesh/quad_queries.h"

#include <algorithm>
#include <cmath>

namespace zelkor {
namespace {

bool live_face(const Mesh& mesh, std::uint32_t face) {
    return face != kNoId && face < mesh.faces().size() && mesh.faces()[face].alive;
}

bool soft_edge(const Mesh& mesh, std::uint32_t edge) {
    if (edge == kNoId || edge >= mesh.edges().size()) return false;
    const Edge& e = mesh.edges()[edge];
    return e.alive && e.soft;
}

float vertex_distance(const Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    const Vec3 pa = mesh.vertices()[a].position();
    const Vec3 pb = mesh.vertices()[b].position();
    const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::vector<std::uint32_t> Mesh::face_edges(std::uint32_t face) const {
    // The half-edge walk already stops at a broken link and gives nothing for
    // a ring that does not close within the half-edge count.
    std::vector<std::uint32_t> out = face_half_edges(face);
    for (std::uint32_t& h : out) h = half_edges_[h].edge;
    return out;
}

std::size_t Mesh::vertex_valence(std::uint32_t vertex) const {
    if (vertex >= vertices_.size() || !vertices_[vertex].alive) return 0;
    return vertex_edges(vertex).size();
}

bool is_quad(const Mesh& mesh, std::uint32_t face) {
    return live_face(mesh, face) && mesh.face_vertices(face).size() == 4;
}

QuadDiagonals quad_diagonal(const Mesh& mesh, std::uint32_t face) {
    QuadDiagonals d;
    if (!live_face(mesh, face)) return d;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.size() != 4) return d;
    // A damaged ring naming a missing vertex has no length to measure.
    for (const std::uint32_t v : ring) {
        if (v >= mesh.vertices().size()) return d;
    }
    d.diagonal0_first = ring[0];
    d.diagonal0_second = ring[2];
    d.diagonal1_first = ring[1];
    d.diagonal1_second = ring[3];
    d.length0 = vertex_distance(mesh, ring[0], ring[2]);
    d.length1 = vertex_distance(mesh, ring[1], ring[3]);
    d.first_not_longer = d.length0 <= d.length1;
    d.valid = true;
    return d;
}

QuadInfo quad_at(const Mesh& mesh, std::uint32_t face) {
    QuadInfo q;
    if (!live_face(mesh, face)) return q;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.size() == 4) {
        for (int i = 0; i < 4; ++i) q.corners[i] = ring[i];
        q.face0 = face;
        q.native = true;
        q.valid = true;
        return q;
    }
    if (ring.size() != 3) return q;
    const std::vector<std::uint32_t> edges = mesh.face_edges(face);
    if (edges.size() != 3) return q;
    // Exactly one soft ring edge: none means no diagonal was declared, several
    // would make the choice a guess.
    int k = -1;
    for (int i = 0; i < 3; ++i) {
        if (!soft_edge(mesh, edges[i])) continue;
        if (k >= 0) return q;
        k = i;
    }
    if (k < 0) return q;
    const std::uint32_t s = edges[k];
    const std::vector<std::uint32_t> sides = mesh.edge_faces(s);
    if (sides.size() != 2) return q;
    const std::uint32_t t = sides[0] == face ? sides[1] : sides[0];
    if (!live_face(mesh, t)) return q;
    const std::vector<std::uint32_t> other = mesh.face_vertices(t);
    if (other.size() != 3) return q;
    const std::uint32_t e = ring[k];
    const std::uint32_t f = ring[(k + 1) % 3];
    const std::uint32_t g = ring[(k + 2) % 3];
    std::uint32_t h = kNoId;
    for (const std::uint32_t v : other) {
        if (v != e && v != f) h = v;
    }
    if (h == kNoId) return q;
    q.corners[0] = e;
    q.corners[1] = h;
    q.corners[2] = f;
    q.corners[3] = g;
    q.face0 = face;
    q.face1 = t;
    q.diagonal_edge = s;
    q.valid = true;
    return q;
}

std::vector<std::uint32_t> quad_loop_faces(const Mesh& mesh, std::uint32_t edge) {
    std::vector<std::uint32_t> out;
    if (edge >= mesh.edges().size() || !mesh.edges()[edge].alive) return out;
    // Every face beside the edge seeds a loop, a triangle too: the strip it
    // crosses may still hold quads, and only those are kept.
    for (const std::uint32_t seed : mesh.edge_faces(edge)) {
        for (const std::uint32_t f : mesh.face_loop(seed, edge)) {
            if (is_quad(mesh, f)) out.push_back(f);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace zelkor
