// Box and ring extrusion: rings cleaned and oriented (outer counter-clockwise, holes
// clockwise), bottom and top vertices per point, polygon or triangulated caps, one side quad
// per ring edge.
#include "generators/extrusion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The extrusion's own convexity rule: corners with a cross product within 1e-6 are ignored,
// all others must turn the same way.
bool ring_turns_one_way(const std::vector<Vec2>& ring) {
    // Each corner is judged by the cross product of its two edges. The ring (0,0), (4,0), (1,1),
    // (0,4) gives 4 at its first corner and -8 at the dent, so it fails; a ring with only ignored
    // corners passes.
    const std::size_t n = ring.size();
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = ring[i];
        const Vec2 q = ring[(i + 1) % n];
        const Vec2 r = ring[(i + 2) % n];
        const float cross = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
        if (std::fabs(cross) <= 1e-6f) continue;
        const int s = cross > 0.0f ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

// The cleaned, oriented rings, or the refusal.
const char* prepare_rings(const std::vector<std::vector<Vec2>>& rings, float base_z, float height,
                          std::vector<std::vector<Vec2>>* out) {
    if (rings.empty()) return "no rings";
    if (!std::isfinite(base_z) || !std::isfinite(height) || !(height > 1e-6f))
        return "height must be finite and positive";
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::vector<Vec2> ring = rings[r];
        // Checked before the cleaning, so that clean_ring_2d gets finite points only.
        for (const Vec2& p : ring)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a ring has a non-finite point";
        clean_ring_2d(ring);
        // Counted after the cleaning, so what matters is the number of points it leaves, not the
        // number passed in.
        if (ring.size() < 3)
            return r == 0 ? "the outer ring needs three distinct points"
                          : "a hole ring needs three distinct points";
        const float area = signed_area_2d(ring);
        if (r == 0 && std::fabs(area) <= 1e-6f) return "the outer ring has zero area";
        if (out) {
            // A positive signed area means counter-clockwise, so the outer ring is turned when its
            // area is not positive and a hole when it is. The caps and side quads rely on this
            // order to face outward.
            const bool reverse = r == 0 ? !(area > 0.0f) : area > 0.0f;
            if (reverse) std::reverse(ring.begin(), ring.end());
            out->push_back(std::move(ring));
        }
    }
    return nullptr;
}

}  // namespace

// Runs the same checks as extrude_rings, in the same order and without a mesh, so for the same
// rings and heights both give the same refusal.
const char* check_extrusion(const std::vector<std::vector<Vec2>>& rings, float base_z,
                            float height) {
    return prepare_rings(rings, base_z, height, nullptr);
}

ExtrudeResult extrude_rings(Mesh& mesh, const std::vector<std::vector<Vec2>>& rings, float base_z,
                            float height, const ExtrudeOptions& options) {
    ExtrudeResult result;
    std::vector<std::vector<Vec2>> oriented;
    // Nothing has been added to the mesh yet, so a refusal leaves it as it was; rings already
    // collected are dropped.
    if (const char* refusal = prepare_rings(rings, base_z, height, &oriented)) {
        result.message = refusal;
        return result;
    }
    float area = 0.0f;
    // Holes are clockwise and so count negative: a 4 by 4 outer ring with a 1 by 1 hole gives 16 -
    // 1 = 15, and a height of 2 makes the volume 30.
    for (const auto& ring : oriented) area += signed_area_2d(ring);
    result.area = area;
    result.volume = area * height;

    std::vector<std::uint32_t> bottom, top;
    std::vector<std::size_t> first;
    const float top_z = base_z + height;
    for (const auto& ring : oriented) {
        // Bottom and top grow in step, so one index names both vertices of a point. With 4 outer
        // points and a hole of 3, the hole starts at 4 and its last edge runs from index 6 back to
        // 4.
        first.push_back(bottom.size());
        for (const Vec2& p : ring) {
            bottom.push_back(mesh.add_vertex({p.x, p.y, base_z}));
            top.push_back(mesh.add_vertex({p.x, p.y, top_z}));
        }
    }
    // A face the mesh did not make is passed over: it gets no material or layer and is neither
    // listed nor counted.
    auto record = [&](std::optional<std::uint32_t> face, std::uint64_t& counter) {
        if (!face) return;
        mesh.set_face_material(*face, static_cast<std::int32_t>(options.material));
        mesh.set_face_layer(*face, static_cast<std::int32_t>(options.layer));
        result.faces.push_back(*face);
        ++counter;
    };

    if (options.caps) {
        if (options.convex_ngon_caps && oriented.size() == 1 && ring_turns_one_way(oriented[0])) {
            record(mesh.add_ngon(top), result.cap_faces);
            ++result.ngon_caps;
            // The top keeps the counter-clockwise order and faces up; the bottom takes the reverse
            // order to face down.
            const std::vector<std::uint32_t> reversed(bottom.rbegin(), bottom.rend());
            record(mesh.add_ngon(reversed), result.cap_faces);
            ++result.ngon_caps;
        } else {
            const std::vector<std::vector<Vec2>> holes(oriented.begin() + 1, oriented.end());
            // The triangle indices are read as positions in the outer ring followed by the holes,
            // which is the order the vertices were added in. Swapping the last two corners turns
            // the bottom triangle downward.
            for (const TriangleIndices& t : triangulate_with_holes(oriented[0], holes)) {
                record(mesh.add_triangle(top[t.a], top[t.b], top[t.c]), result.cap_faces);
                record(mesh.add_triangle(bottom[t.a], bottom[t.c], bottom[t.b]), result.cap_faces);
            }
        }
    }
    for (std::size_t r = 0; r < oriented.size(); ++r) {
        const std::size_t n = oriented[r].size();
        const std::size_t f = first[r];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            // Going along the bottom edge and then up makes the quad face to the right of the
            // ring's direction: outward for the outer ring, and into the opening for a clockwise
            // hole.
            record(mesh.add_quad(bottom[f + i], bottom[f + j], top[f + j], top[f + i]),
                   result.side_faces);
        }
    }
    mesh.touch(kDirtyAll);
    result.ok = true;
    return result;
}

ExtrudeResult extrude_ring(Mesh& mesh, const std::vector<Vec2>& ring, float base_z, float height,
                           const ExtrudeOptions& options) {
    return extrude_rings(mesh, std::vector<std::vector<Vec2>>{ring}, base_z, height, options);
}

// Builds a rectangle centred on base_centre with its width along the direction, then extrudes it,
// so the height is checked there and not here. The comparisons are written so that a NaN side is
// refused too.
ExtrudeResult build_box(Mesh& mesh, Vec3 base_centre, Vec2 direction, float width, float depth,
                        float height, const ExtrudeOptions& options) {
    if (!(width > 1e-6f && depth > 1e-6f)) {
        ExtrudeResult refused;
        refused.message = "box sides must be positive";
        return refused;
    }
    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A direction too short to normalise, or one that is NaN, falls back to the x axis instead of
    // refusing the box.
    if (!(length > 1e-6f)) {
        direction = {1.0f, 0.0f};
        length = 1.0f;
    }
    const Vec2 a = length < 1e-12f ? Vec2{0.0f, 0.0f}
                                   : Vec2{direction.x / length, direction.y / length};
    // The second axis is the first turned a quarter counter-clockwise: direction (3,4) gives a =
    // (0.6,0.8) and b = (-0.8,0.6). The corners listed below therefore already run
    // counter-clockwise.
    const Vec2 b{-a.y, a.x};
    const float hx = width / 2.0f;
    const float hy = depth / 2.0f;
    const Vec2 c{base_centre.x, base_centre.y};
    const std::vector<Vec2> ring = {
        {c.x - hx * a.x - hy * b.x, c.y - hx * a.y - hy * b.y},
        {c.x + hx * a.x - hy * b.x, c.y + hx * a.y - hy * b.y},
        {c.x + hx * a.x + hy * b.x, c.y + hx * a.y + hy * b.y},
        {c.x - hx * a.x + hy * b.x, c.y - hx * a.y + hy * b.y},
    };
    return extrude_ring(mesh, ring, base_centre.z, height, options);
}

}  // namespace zelkor
