// The board box, its validity test and the joint ring builders: a handful of float
// operations per point, no allocation beyond the rings returned.
#include "generators/panel_box.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The panel-local coordinate of one axis; numbers above 2 mean the thickness axis.
float& coordinate_of(Vec3& p, PanelAxis axis) {
    // The result is a reference, so callers write a coordinate through it straight into the point.
    if (axis == kPanelLength) return p.x;
    if (axis == kPanelWidth) return p.y;
    return p.z;
}

Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}

Vec2 scaled(Vec2 v, float s) {
    return {v.x * s, v.y * s};
}

// The order is a contract: edge k joins c_k to c_(k+1) modulo 4, and the notch and frame builders
// index corners on that footing. The corners run counter-clockwise as long as each min is below
// its max.
std::array<Vec2, 4> corners(const PanelRect& r) {
    return {Vec2{r.u_min, r.v_min}, Vec2{r.u_max, r.v_min}, Vec2{r.u_max, r.v_max},
            Vec2{r.u_min, r.v_max}};
}

// Unit direction from a to b, zero when they are closer than 1e-12.
Vec2 unit_towards(Vec2 a, Vec2 b) {
    const Vec3 d = normalize(Vec3{b.x - a.x, b.y - a.y, 0.0f});
    return {d.x, d.y};
}

}  // namespace

std::string_view panel_axis_name(PanelAxis axis) {
    switch (axis) {
        case kPanelLength:
            return "length";
        case kPanelWidth:
            return "width";
        case kPanelThickness:
            return "thickness";
        default:
            return "?";
    }
}

float PanelBox::extent(int axis) const {
    if (axis == 0) return length;
    if (axis == 1) return width;
    return thickness;
}

bool PanelBox::is_valid(float tolerance) const {
    // Written as "not within" so that a NaN anywhere fails.
    if (!(length > tolerance) || !(width > tolerance) || !(thickness > tolerance)) return false;
    // Each axis must have unit length, and each pair is tested once (0-1, 0-2, 1-2) for a dot
    // product near zero.
    const Vec3 axes[3] = {x_axis, y_axis, z_axis};
    for (int i = 0; i < 3; ++i) {
        // The namespace is spelled out because the member named length hides the free function
        // here.
        if (!(std::fabs(zelkor::length(axes[i]) - 1.0f) <= tolerance)) return false;
        for (int j = i + 1; j < 3; ++j)
            if (!(std::fabs(dot(axes[i], axes[j])) <= tolerance)) return false;
    }
    // For unit, perpendicular axes the triple product is close to +1 or -1, so its sign alone
    // gives the handedness. Swapping the default x and y axes gives -1 and fails.
    return dot(x_axis, cross(y_axis, z_axis)) > 0.0f;
}

PanelBox panel_box_from_obb(const OrientedBox& box) {
    PanelBox out;
    out.x_axis = box.axis0;
    out.y_axis = box.axis1;
    out.z_axis = box.axis2;
    const Vec3 h = box.half_extents;
    out.length = 2.0f * h.x;
    out.width = 2.0f * h.y;
    out.thickness = 2.0f * h.z;
    out.origin = box.centre - box.axis0 * h.x - box.axis1 * h.y - box.axis2 * h.z;
    return out;
}

std::int32_t cut_material_for(const Mesh& mesh, std::uint32_t face, const PanelOptions& options) {
    // Only -1 asks for the face's own material; any other value, negative ones included, is
    // returned unchanged.
    if (options.cut_material != -1) return options.cut_material;
    if (face < mesh.faces().size()) return mesh.faces()[face].material;
    return 0;
}

// The three axes must differ, because a repeated axis has its coordinate overwritten by the later
// write. With thickness fixed at 0.018, u along length and v along width, (0.1, 0.2) becomes (0.1,
// 0.2, 0.018).
std::vector<Vec3> lift_ring(const std::vector<Vec2>& points, PanelAxis fixed, float coordinate,
                            PanelAxis u_axis, PanelAxis v_axis) {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (const Vec2& q : points) {
        Vec3 p;
        coordinate_of(p, fixed) = coordinate;
        coordinate_of(p, u_axis) = q.x;
        coordinate_of(p, v_axis) = q.y;
        out.push_back(p);
    }
    return out;
}

std::vector<Vec3> side_rectangle(PanelAxis fixed, float coordinate, PanelAxis u_axis, float u_from,
                                 float u_to, PanelAxis v_axis, float v_from, float v_to) {
    const std::vector<Vec2> ring = {{u_from, v_from}, {u_to, v_from}, {u_to, v_to}, {u_from, v_to}};
    return lift_ring(ring, fixed, coordinate, u_axis, v_axis);
}

std::vector<Vec2> rect_ring(const PanelRect& rect) {
    const std::array<Vec2, 4> c = corners(rect);
    return {c.begin(), c.end()};
}

// Walks the outer corners and inserts four notch points between c_k and c_(k+1). For an outer
// 0..10 by 0..6 and a notch u 3..5, v 0..2 on edge 0, s = 3, e = 5 and h = 2, giving (0,0), (3,0),
// (3,2), (5,2), (5,0), (10,0), (10,6), (0,6). The notch's side nearest the edge is not read: the
// cut starts at the edge itself.
std::vector<Vec2> notched_rect_ring(const PanelRect& outer, const PanelRect& notch, int edge) {
    if (edge < 0 || edge > 3) return {};
    const PanelRect& o = outer;
    const PanelRect& n = notch;
    // Per edge: its unit direction, its inward normal, and the notch's near side, far side
    // and depth measured along the edge from c_k and inward from the edge.
    static constexpr Vec2 kDirection[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    static constexpr Vec2 kInward[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    float s = 0.0f;
    float e = 0.0f;
    float h = 0.0f;
    switch (edge) {
        case 0:
            s = n.u_min - o.u_min;
            e = n.u_max - o.u_min;
            h = n.v_max - o.v_min;
            break;
        case 1:
            s = n.v_min - o.v_min;
            e = n.v_max - o.v_min;
            h = o.u_max - n.u_min;
            break;
        case 2:
            // Edges 2 and 3 run towards smaller coordinates, so distances are taken from the max
            // side and the notch's max comes first. A notch u 3..5 in an outer 0..10 gives s = 5
            // and e = 7.
            s = o.u_max - n.u_max;
            e = o.u_max - n.u_min;
            h = o.v_max - n.v_min;
            break;
        default:
            s = o.v_max - n.v_max;
            e = o.v_max - n.v_min;
            h = n.u_max - o.u_min;
            break;
    }
    const std::array<Vec2, 4> c = corners(outer);
    const Vec2 d = kDirection[edge];
    const Vec2 in = kInward[edge];
    const Vec2 ck = c[static_cast<std::size_t>(edge)];
    std::vector<Vec2> ring;
    ring.reserve(8);
    // Corners up to the start of the notched edge come first and the rest follow the notch, which
    // keeps the outer winding. For edge 3 all four corners precede the notch and the ring closes
    // back to c0.
    for (int i = 0; i <= edge; ++i) ring.push_back(c[static_cast<std::size_t>(i)]);
    const Vec2 near = ck + scaled(d, s);
    const Vec2 far = ck + scaled(d, e);
    ring.push_back(near);
    ring.push_back(near + scaled(in, h));
    ring.push_back(far + scaled(in, h));
    ring.push_back(far);
    for (int i = edge + 1; i < 4; ++i) ring.push_back(c[static_cast<std::size_t>(i)]);
    return ring;
}

// Replaces corner k by three points p, q, r. For a rectangle 0..10 by 0..6, corner 0, size_u 2 and
// size_v 1, they are (0,1), (2,1), (2,0), followed by c1, c2, c3.
std::vector<Vec2> corner_notched_ring(const PanelRect& rect, int corner, float size_u,
                                      float size_v) {
    if (corner < 0 || corner > 3) return {};
    const std::array<Vec2, 4> c = corners(rect);
    const auto k = static_cast<std::size_t>(corner);
    const Vec2 ck = c[k];
    // Adding 3 modulo 4 steps back one corner without taking the unsigned index below zero.
    const Vec2 to_prev = unit_towards(ck, c[(k + 3) % 4]);
    const Vec2 to_next = unit_towards(ck, c[(k + 1) % 4]);
    // A direction that runs along u is cut by the u size, any other by the v size.
    const auto cut_length = [&](Vec2 d) { return std::fabs(d.x) > 0.5f ? size_u : size_v; };
    const Vec2 p = ck + scaled(to_prev, cut_length(to_prev));
    const Vec2 q = p + scaled(to_next, cut_length(to_next));
    const Vec2 r = ck + scaled(to_next, cut_length(to_next));
    std::vector<Vec2> ring;
    ring.reserve(6);
    for (std::size_t i = 0; i < k; ++i) ring.push_back(c[i]);
    ring.push_back(p);
    ring.push_back(q);
    ring.push_back(r);
    for (std::size_t i = k + 1; i < 4; ++i) ring.push_back(c[i]);
    return ring;
}

// Neighbouring quads share the slanted side from outer c_k to inner c_k, so they meet without gap
// or overlap when the inner rectangle lies inside. Outer 0..4 and inner 1..3 on both axes give
// quad 0 as (0,0), (4,0), (3,1), (1,1).
std::array<std::vector<Vec2>, 4> frame_quads(const PanelRect& outer, const PanelRect& inner) {
    const std::array<Vec2, 4> o = corners(outer);
    const std::array<Vec2, 4> i = corners(inner);
    std::array<std::vector<Vec2>, 4> quads;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t next = (k + 1) % 4;
        quads[k] = {o[k], o[next], i[next], i[k]};
    }
    return quads;
}

Vec3 ring_normal(const std::vector<Vec3>& points) {
    const std::size_t n = points.size();
    Vec3 sum;
    if (n < 3) return sum;
    const Vec3 p0 = points[0];
    // Sums a triangle fan from p0; parts of a concave ring that turn the other way subtract, so
    // the total still matches the true area. Working relative to p0 keeps the products small for
    // rings far from the origin. A unit square gives length 2.
    for (std::size_t i = 0; i < n; ++i) sum += cross(points[i] - p0, points[(i + 1) % n] - p0);
    return sum;
}

std::string_view validate_rings(const std::vector<JointRing>& rings, float tolerance) {
    for (const JointRing& ring : rings) {
        const std::vector<Vec3>& p = ring.points;
        if (p.size() < 3) return kRingTooFewPoints;
        // Measures every side, the closing one included. The negated test makes a NaN distance
        // fail as well.
        for (std::size_t i = 0; i < p.size(); ++i)
            if (!(distance(p[i], p[(i + 1) % p.size()]) > tolerance)) return kRingBelowWeld;
        // Twice the ring's area against its own size: a sliver of a millimetre bore is as
        // sound as one of a metre-wide panel.
        float side = 0.0f;
        for (std::size_t i = 0; i < p.size(); ++i)
            side = std::max(side, length_squared(p[(i + 1) % p.size()] - p[i]));
        // Collinear points, or a symmetric bow-tie whose two halves cancel, can have long sides
        // and still enclose no net area; they are caught here. Both sides of the comparison are in
        // square metres, so the test does not depend on scale.
        if (!(zelkor::length(ring_normal(p)) >= 1e-7f * side)) return kRingDegenerate;
    }
    return {};
}

}  // namespace zelkor
