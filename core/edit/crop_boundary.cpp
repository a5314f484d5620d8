// Crop to a plan boundary: validation, the convex path (one vertical cut per boundary edge)
// and the decomposed path (one cropped copy per boundary triangle, merged and welded).
#include "core/edit/crop_boundary.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/geometry/plan_predicates.h"
#include "core/math/vec.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Cross product of side a-b with side b-c, twice the signed area of the triangle: positive for a
// left turn, negative for a right one, zero when straight. For (0,0), (1,0), (1,1) it gives 1 * 1
// - 0 * 0 = 1.
float turn(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

}  // namespace

// Collects the directions in which the ring turns and fails only when both occur. Corners within
// the tolerance of straight set neither flag, so extra points along a side do no harm.
bool boundary_is_convex(const std::vector<Vec2>& ring, float relative_tolerance) {
    if (ring.size() < 3) return false;
    const float e = ring_extent_2d(ring);
    if (!(e > 0.0f)) return false;
    const std::vector<Vec2> r = drop_close_points_2d(ring, e * 1e-7f);
    const std::size_t n = r.size();
    if (n < 3) return false;
    // Extent times tolerance times extent is an area, the same unit as turn and signed_area_2d
    // return, so the verdict does not depend on the model's scale. An extent of 10 with 1e-6 gives
    // 1e-4.
    const float t = e * relative_tolerance * e;
    if (t >= std::fabs(signed_area_2d(r))) return false;
    bool left = false, right = false;
    for (std::size_t k = 0; k < n; ++k) {
        const float c = turn(r[k], r[(k + 1) % n], r[(k + 2) % n]);
        if (c > t) left = true;
        if (c < -t) right = true;
    }
    return !(left && right);
}

CropResult crop_to_boundary(Mesh& mesh, const std::vector<Vec2>& boundary,
                            const CropOptions& options) {
    // Every refusal below returns before the mesh is modified, with ok still false.
    CropResult r;
    // A non-finite tolerance would make every ring pass as convex and simple.
    if (!std::isfinite(options.epsilon) || options.epsilon < 0.0f) {
        r.message = "epsilon must be finite and non-negative";
        return r;
    }
    for (const Vec2& p : boundary) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            r.message = "boundary has a coordinate that is not a number";
            return r;
        }
    }
    const float v = ring_extent_2d(boundary);
    const float min_length = v * 1e-7f;
    if (boundary.size() < 3 || !(v > 0.0f)) {
        r.message = "boundary needs at least 3 distinct points";
        return r;
    }
    std::vector<Vec2> w = drop_close_points_2d(boundary, min_length);
    if (w.size() < 3) {
        r.message = "boundary needs at least 3 distinct points";
        return r;
    }
    const float area = signed_area_2d(w);
    if (v * options.epsilon * v >= std::fabs(area)) {
        r.message = "boundary encloses no area";
        return r;
    }
    // The cuts and the containment test both take inside as the left of each edge, so a clockwise
    // ring is turned round first.
    if (area < 0.0f) std::reverse(w.begin(), w.end());
    if (!boundary_is_simple(w, options.epsilon)) {
        r.message = "boundary crosses itself";
        return r;
    }
    r.convex = boundary_is_convex(w, options.epsilon);
    Aabb box;
    if (mesh.count_alive_faces() == 0 || !mesh.compute_aabb(box)) {
        r.message = "mesh has no faces to crop";
        return r;
    }
    float lx = w[0].x, hx = w[0].x, ly = w[0].y, hy = w[0].y;
    for (const Vec2& p : w) {
        lx = std::min(lx, p.x);
        hx = std::max(hx, p.x);
        ly = std::min(ly, p.y);
        hy = std::max(hy, p.y);
    }
    // The comparisons are strict: a boundary that merely touches the model's plan box goes on to
    // the crop.
    if (lx > box.max.x || box.min.x > hx || ly > box.max.y || box.min.y > hy) {
        r.message = "boundary does not overlap the model in plan";
        return r;
    }
    r.faces_before = mesh.count_alive_faces();
    const std::size_t n = w.size();
    if (r.convex) {
        // A boundary that holds the whole model's plan box clear of every edge cuts nothing:
        // no plane is applied at all (the ring runs counter-clockwise, inside on the left).
        const Vec2 corners[4] = {{box.min.x, box.min.y}, {box.max.x, box.min.y},
                                 {box.max.x, box.max.y}, {box.min.x, box.max.y}};
        // The cross product below is the corner's distance from the edge times the edge's length,
        // hence the comparison with min_length * len. For the edge (0,0) to (10,0) and the corner
        // (3,2) it is 20, a distance of 2.
        bool contains = true;
        for (std::size_t k = 0; contains && k < n; ++k) {
            const Vec2 a = w[k], b = w[(k + 1) % n];
            const float len = std::hypot(b.x - a.x, b.y - a.y);
            for (const Vec2& c : corners) {
                const float left = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                if (!(left > min_length * len)) contains = false;
            }
        }
        for (std::size_t k = 0; !contains && k < n; ++k) {
            mesh.cut_by_boundary_edge(w[k], w[(k + 1) % n], options.cap, r, min_length);
        }
        r.pieces = 1;
        r.faces_after = mesh.count_alive_faces();
        // Removing every face still counts as success; emptied is how the caller learns of it.
        r.emptied = r.faces_after == 0;
        r.ok = true;
        return r;
    }
    if (!options.decompose_concave) {
        r.message = "boundary is concave; enable decompose_concave or supply a convex boundary";
        return r;
    }
    if (options.cap) {
        r.message = "cap is not supported with decompose_concave; cap the merged result instead";
        return r;
    }
    const std::vector<TriangleIndices> triangles = triangulate_with_holes(w, {});
    if (triangles.empty()) {
        r.message = "concave boundary could not be triangulated";
        return r;
    }
    // Each triangle copies the whole model: bound the copies before the first one.
    if (static_cast<double>(triangles.size()) * static_cast<double>(mesh.faces().size() + mesh.vertices().size()) >
        static_cast<double>(kCropCopyBudget)) {
        r.message = "boundary has too many points to decompose over this model";
        return r;
    }
    Mesh accumulator;
    std::vector<std::uint32_t> merged;
    for (const TriangleIndices& t : triangles) {
        if (t.a >= n || t.b >= n || t.c >= n) continue;
        const Vec2 p = w[t.a];
        Vec2 q = w[t.b], s = w[t.c];
        const float signed_area =
            ((s.y - p.y) * (q.x - p.x) - (q.y - p.y) * (s.x - p.x)) * 0.5f;
        // Slivers have no reliable inside and are skipped; the limit is an area again, 1e-5 for an
        // extent of 100.
        if (std::fabs(signed_area) <= v * 1e-9f * v) continue;
        // Swapping two corners makes the triangle counter-clockwise, as the three cuts below need.
        if (signed_area < 0.0f) std::swap(q, s);
        // Each triangle starts from the uncut mesh, which stays as it was until the accumulator
        // replaces it at the end.
        Mesh copy(mesh);
        copy.cut_by_boundary_edge(p, q, false, r, min_length);
        copy.cut_by_boundary_edge(q, s, false, r, min_length);
        copy.cut_by_boundary_edge(s, p, false, r, min_length);
        if (copy.count_alive_faces() == 0) continue;
        accumulator.merge_mesh(merged, copy, Mat4{}, false);
        ++r.pieces;
    }
    // Neighbouring pieces were cut apart along their common diagonal, so the vertices there are
    // joined before the edges are linked.
    r.welded_vertices = accumulator.weld_vertices(options.weld_tolerance);
    r.linked_pairs = accumulator.link_shared_edges();
    r.duplicate_faces = accumulator.count_duplicate_faces();
    // The crop trims faces only: the model's curves, guides, notes, dimensions and layer
    // visibility come over unchanged, as on the convex path.
    accumulator.curves() = mesh.curves();
    // These copies have to be taken before the move below overwrites the mesh they come from.
    accumulator.guides() = mesh.guides();
    accumulator.notes() = mesh.notes();
    accumulator.dimensions() = mesh.dimensions();
    accumulator.layer_bits() = mesh.layer_bits();
    mesh = std::move(accumulator);
    mesh.touch(kDirtyAll);
    // Counted on mesh, since the accumulator has been moved from. If no triangle kept a face,
    // pieces is 0 and the result is an empty mesh with emptied set.
    r.faces_after = mesh.count_alive_faces();
    r.emptied = r.faces_after == 0;
    r.ok = true;
    return r;
}

}  // namespace zelkor
