// Text letters: ring cleaning, triangulated caps, side walls and outline ribbons.
#include "generators/glyph_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/edit/stitch.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

bool near(Vec2 a, Vec2 b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
}

bool finite_rings(const std::vector<Vec2>& outer, const std::vector<std::vector<Vec2>>& holes) {
    auto finite = [](const std::vector<Vec2>& ring) {
        return std::all_of(ring.begin(), ring.end(),
                           [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    };
    return finite(outer) && std::all_of(holes.begin(), holes.end(), finite);
}

// The cleaned, oriented rings (outer counter-clockwise, holes clockwise) and their
// triangles; false when nothing can be built.
bool prepare(const std::vector<Vec2>& outer_in, const std::vector<std::vector<Vec2>>& holes_in,
             std::vector<std::vector<Vec2>>& rings, std::vector<TriangleIndices>& triangles) {
    rings.clear();
    std::vector<Vec2> outer = clean_glyph_ring(outer_in);
    if (outer.size() < 3) return false;
    if (signed_area_2d(outer) < 0.0f) std::reverse(outer.begin(), outer.end());
    rings.push_back(std::move(outer));
    for (const auto& h : holes_in) {
        std::vector<Vec2> hole = clean_glyph_ring(h);
        if (hole.size() < 3) continue;
        if (signed_area_2d(hole) > 0.0f) std::reverse(hole.begin(), hole.end());
        rings.push_back(std::move(hole));
    }
    const std::vector<std::vector<Vec2>> holes(rings.begin() + 1, rings.end());
    triangles = triangulate_with_holes(rings[0], holes);
    return !triangles.empty();
}

// Stitches what a letter whose edges start at FIRST_EDGE left open: through NAKED (the
// mesh's naked edges before the letter; the letter's are added and the stitched ones leave)
// when given, else by the mesh's own scan. Edges are only ever appended, and a stitch only
// closes edges, so the list stays the mesh's naked edges in ascending order.
void stitch_letter(Mesh& mesh, std::uint64_t first_edge, std::vector<std::uint32_t>* naked) {
    constexpr float kReach = 0.0001f;
    if (!naked) {
        mesh.stitch_naked_edges(kReach);
        return;
    }
    for (std::uint64_t e = first_edge; e < mesh.edges().size(); ++e)
        if (mesh.is_naked_edge(static_cast<std::uint32_t>(e))) naked->push_back(static_cast<std::uint32_t>(e));
    if (stitch_naked_edges_among(mesh, *naked, kReach) > 0)
        std::erase_if(*naked, [&](std::uint32_t e) { return !mesh.is_naked_edge(e); });
}

}  // namespace

std::vector<Vec2> clean_glyph_ring(const std::vector<Vec2>& ring) {
    std::vector<Vec2> out;
    for (const Vec2& p : ring) {
        if (out.empty() || !near(p, out.back())) out.push_back(p);
    }
    while (out.size() >= 2 && near(out.back(), out.front())) out.pop_back();
    return out;
}

std::int64_t build_glyph_solid(Mesh& mesh, const std::vector<Vec2>& outer,
                               const std::vector<std::vector<Vec2>>& holes, float base,
                               float depth, std::vector<std::uint32_t>* naked) {
    if (!std::isfinite(base) || !std::isfinite(depth) || !finite_rings(outer, holes)) return -1;
    if (!(depth > 0.0f)) return -1;
    std::vector<std::vector<Vec2>> rings;
    std::vector<TriangleIndices> triangles;
    if (!prepare(outer, holes, rings, triangles)) return -1;
    const std::uint64_t first_edge = mesh.edges().size();
    std::vector<std::uint32_t> bottom, top;
    for (const auto& ring : rings) {
        for (const Vec2& p : ring) {
            bottom.push_back(mesh.add_vertex({p.x, p.y, base}));
            top.push_back(mesh.add_vertex({p.x, p.y, base + depth}));
        }
    }
    const std::size_t count = bottom.size();
    std::vector<std::uint32_t> faces;
    std::int64_t first = -1;
    for (const TriangleIndices& t : triangles) {
        if (t.a >= count || t.b >= count || t.c >= count) continue;
        if (const auto f = mesh.add_triangle(bottom[t.a], bottom[t.c], bottom[t.b])) {
            if (first < 0) first = *f;
            faces.push_back(*f);
        }
        if (const auto f = mesh.add_triangle(top[t.a], top[t.b], top[t.c])) faces.push_back(*f);
    }
    std::size_t start = 0;
    for (const auto& ring : rings) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t a = start + i, b = start + (i + 1) % n;
            if (const auto f = mesh.add_triangle(bottom[a], bottom[b], top[b])) faces.push_back(*f);
            if (const auto f = mesh.add_triangle(bottom[a], top[b], top[a])) faces.push_back(*f);
        }
        start += n;
    }
    stitch_letter(mesh, first_edge, naked);
    mesh.soften_edges_between(faces, 30.0f);
    return first;
}

std::int64_t build_glyph_face(Mesh& mesh, const std::vector<Vec2>& outer,
                              const std::vector<std::vector<Vec2>>& holes, float z,
                              std::vector<std::uint32_t>* naked) {
    if (!std::isfinite(z) || !finite_rings(outer, holes)) return -1;
    std::vector<std::vector<Vec2>> rings;
    std::vector<TriangleIndices> triangles;
    if (!prepare(outer, holes, rings, triangles)) return -1;
    const std::uint64_t first_edge = mesh.edges().size();
    std::vector<std::uint32_t> ids;
    for (const auto& ring : rings) {
        for (const Vec2& p : ring) ids.push_back(mesh.add_vertex({p.x, p.y, z}));
    }
    std::vector<std::uint32_t> faces;
    std::int64_t first = -1;
    for (const TriangleIndices& t : triangles) {
        if (t.a >= ids.size() || t.b >= ids.size() || t.c >= ids.size()) continue;
        if (const auto f = mesh.add_triangle(ids[t.a], ids[t.b], ids[t.c])) {
            if (first < 0) first = *f;
            faces.push_back(*f);
        }
    }
    stitch_letter(mesh, first_edge, naked);
    mesh.soften_edges_between(faces, 1.0f);
    return first;
}

std::uint64_t build_glyph_outline(Mesh& mesh, const std::vector<Vec2>& outer,
                                  const std::vector<std::vector<Vec2>>& holes, float z,
                                  float width) {
    if (!std::isfinite(z) || !std::isfinite(width) || !finite_rings(outer, holes)) return 0;
    if (outer.size() < 2 || !(width > 0.0f)) return 0;
    std::uint64_t made = 0;
    auto ribbons = [&](const std::vector<Vec2>& ring) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = ring[i], b = ring[(i + 1) % n];
            if (!(std::hypot(b.x - a.x, b.y - a.y) >= 1e-6f)) continue;
            if (mesh.create_line_ribbon({a.x, a.y, z}, {b.x, b.y, z}, width) != kNoId) ++made;
        }
    };
    ribbons(outer);
    for (const auto& h : holes) ribbons(h);
    return made;
}

}  // namespace zelkor
