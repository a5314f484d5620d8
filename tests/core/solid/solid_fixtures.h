// Small solids built in code for the solid tests: boxes wound outward (or with chosen faces
// reversed), sharing vertices within one box, linked.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mesh/mesh.h"
#include "sphere_fixture.h"

namespace zelkor::test {

// A fingerprint of a result's records: vertex count, then every alive face in id order with
// its corner positions (their bits), material and layer.
inline std::uint64_t result_fingerprint(const Mesh& m) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](std::uint64_t x) {
        for (int k = 0; k < 8; ++k) {
            h ^= (x >> (8 * k)) & 0xFFu;
            h *= 1099511628211ULL;
        }
    };
    mix(m.vertices().size());
    mix(m.naked_edge_count());
    for (std::uint32_t f : m.alive_faces()) {
        mix(f);
        for (std::uint32_t v : m.face_vertices(f)) {
            mix(v);
            const Vec3 p = m.vertices()[v].position();
            std::uint32_t bits[3];
            std::memcpy(bits, &p, sizeof bits);
            mix((std::uint64_t(bits[0]) << 32) | bits[1]);
            mix(bits[2]);
        }
        mix(std::uint64_t(std::uint32_t(m.faces()[f].material)) << 32 |
            std::uint32_t(m.faces()[f].layer));
    }
    return h;
}

// The six quads of a box over corners min..max, outward, as vertex offsets 0..7 where
// corner i has x = i & 1, y = i & 2, z = i & 4 (bottom, top, front, back, left, right).
inline const std::vector<std::vector<std::uint32_t>>& box_quads() {
    static const std::vector<std::vector<std::uint32_t>> q = {
        {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return q;
}

// Adds the eight corners (or reuses `corners` when given) and the faces not skipped;
// faces whose bit is set in `flip_mask` are wound inward. Returns the face ids.
inline std::vector<std::uint32_t> add_box(Mesh& m, Vec3 lo, Vec3 hi, std::uint32_t flip_mask = 0,
                                          std::uint32_t skip_mask = 0,
                                          std::vector<std::uint32_t>* corners = nullptr) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const Vec3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        v.push_back(corners && (*corners)[i] != kNoId ? (*corners)[i] : m.add_vertex(p));
    }
    if (corners) *corners = v;
    std::vector<std::uint32_t> faces;
    for (std::uint32_t f = 0; f < 6; ++f) {
        if (skip_mask & (1u << f)) continue;
        std::vector<std::uint32_t> ring;
        for (std::uint32_t k : box_quads()[f]) ring.push_back(v[k]);
        if (flip_mask & (1u << f)) std::reverse(ring.begin(), ring.end());
        faces.push_back(*m.add_ngon(ring));
    }
    m.link_shared_edges();
    return faces;
}

inline Mesh box_mesh(Vec3 lo, Vec3 hi, std::uint32_t flip_mask = 0) {
    Mesh m;
    add_box(m, lo, hi, flip_mask);
    return m;
}

// A 3 x 3 x 1 plate whose top is nine unit quads (the middle row is faces 3..5, the middle
// one face 4); its sides carry the top's grid points, so every side is shared by exactly two
// faces. Linked.
inline void grid_top_plate(Mesh& m) {
    auto v = [&](float x, float y, float z) { return m.find_or_add_vertex({x, y, z}, 1e-6f); };
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const float x = float(i), y = float(j);
            m.add_ngon({v(x, y, 1), v(x + 1, y, 1), v(x + 1, y + 1, 1), v(x, y + 1, 1)});
        }
    }
    m.add_ngon({v(0, 0, 0), v(0, 3, 0), v(3, 3, 0), v(3, 0, 0)});
    m.add_ngon({v(0, 0, 0), v(3, 0, 0), v(3, 0, 1), v(2, 0, 1), v(1, 0, 1), v(0, 0, 1)});
    m.add_ngon({v(3, 0, 0), v(3, 3, 0), v(3, 3, 1), v(3, 2, 1), v(3, 1, 1), v(3, 0, 1)});
    m.add_ngon({v(3, 3, 0), v(0, 3, 0), v(0, 3, 1), v(1, 3, 1), v(2, 3, 1), v(3, 3, 1)});
    m.add_ngon({v(0, 3, 0), v(0, 0, 0), v(0, 0, 1), v(0, 1, 1), v(0, 2, 1), v(0, 3, 1)});
    m.link_shared_edges();
}

// A closed prism over a regular polygon of `sides` corners around the z axis through base:
// 4 x sides - 4 triangles, linked.
inline Mesh prism(Vec3 base, float radius, float height, int sides) {
    Mesh m;
    std::vector<std::uint32_t> lo, hi;
    for (int j = 0; j < sides; ++j) {
        const float p = 2.0f * 3.14159265f * float(j) / float(sides);
        const Vec3 d{radius * std::cos(p), radius * std::sin(p), 0};
        lo.push_back(m.add_vertex(base + d));
        hi.push_back(m.add_vertex(base + d + Vec3{0, 0, height}));
    }
    for (int j = 1; j + 1 < sides; ++j) {
        m.add_triangle(lo[0], lo[j + 1], lo[j]);
        m.add_triangle(hi[0], hi[j], hi[j + 1]);
    }
    for (int j = 0; j < sides; ++j) {
        const int n = (j + 1) % sides;
        m.add_triangle(lo[j], lo[n], hi[n]);
        m.add_triangle(lo[j], hi[n], hi[j]);
    }
    m.link_shared_edges();
    return m;
}

// An outward torus around the z axis: `around` x `tube` quads, linked.
inline Mesh torus(Vec3 centre, float major, float minor, int around, int tube) {
    Mesh m;
    const float pi = 3.14159265358979f;
    std::vector<std::uint32_t> v;
    for (int i = 0; i < around; ++i) {
        const float a = 2.0f * pi * float(i) / float(around);
        for (int j = 0; j < tube; ++j) {
            const float b = 2.0f * pi * float(j) / float(tube);
            const float r = major + minor * std::cos(b);
            v.push_back(m.add_vertex(centre + Vec3{r * std::cos(a), r * std::sin(a),
                                                   minor * std::sin(b)}));
        }
    }
    auto at = [&](int i, int j) { return v[std::size_t((i % around) * tube + (j % tube))]; };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            m.add_quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    m.link_shared_edges();
    return m;
}

// A box lo..hi with a square hole of half width h through it along z around the centre of its
// top: eight quads on top and bottom, four outer and four inner walls. Linked.
inline Mesh box_with_hole(Vec3 lo, Vec3 hi, float h) {
    Mesh m;
    const float cx = 0.5f * (lo.x + hi.x), cy = 0.5f * (lo.y + hi.y);
    const float ox[4] = {lo.x, hi.x, hi.x, lo.x}, oy[4] = {lo.y, lo.y, hi.y, hi.y};
    const float ix[4] = {cx - h, cx + h, cx + h, cx - h}, iy[4] = {cy - h, cy - h, cy + h, cy + h};
    std::uint32_t o[2][4], in[2][4];
    for (int z = 0; z < 2; ++z) {
        for (int k = 0; k < 4; ++k) {
            o[z][k] = m.add_vertex({ox[k], oy[k], z ? hi.z : lo.z});
            in[z][k] = m.add_vertex({ix[k], iy[k], z ? hi.z : lo.z});
        }
    }
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        m.add_quad(o[1][k], o[1][n], in[1][n], in[1][k]);  // top, counter-clockwise from +z
        m.add_quad(o[0][n], o[0][k], in[0][k], in[0][n]);  // bottom
        m.add_quad(o[0][k], o[0][n], o[1][n], o[1][k]);    // outer wall
        m.add_quad(in[0][n], in[0][k], in[1][k], in[1][n]);  // inner wall, facing the hole
    }
    m.link_shared_edges();
    return m;
}

// The mesh turned by `degrees` about the axis through `pivot` along the unit `axis`.
inline Mesh turned(Mesh m, Vec3 pivot, Vec3 axis, float degrees) {
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    std::vector<VertexMove> moves;
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        const Vec3 p = m.vertices()[v].position() - pivot;
        const Vec3 r = p * c + cross(axis, p) * s + axis * (dot(axis, p) * (1.0f - c));
        moves.push_back({v, pivot + r});
    }
    m.apply_vertex_moves(moves);
    return m;
}

}  // namespace zelkor::test
