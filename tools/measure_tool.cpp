/*
 * Turns clicks into linear, radius, diameter and angle dimensions. on_click snaps the point and
 * then tests the state in a fixed order: a running angle, a picked circle, angle mode, and last
 * the linear gesture. The first click fills a, b, corner or the arc fields, and a later click
 * builds a Dimension from them and hands it to add, which measures and stores it. preview and
 * prompt read the same flags in much the same order, so a new state has to be added to all three.
 * Clicking an edge can start a linear dimension that a second, meeting edge turns into an angle.
 */
#include "tools/measure_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/commands/annotation_commands.h"
#include "core/commands/history.h"
#include "core/mesh/curve_measure.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/rotate_tool.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Only the point is filled in, so the anchor keeps its default kind and is not tied to a vertex.
DimensionAnchor free_anchor(Vec3 point) {
    DimensionAnchor anchor;
    anchor.point = point;
    return anchor;
}

void clear_anchor(ToolContext& context) {
    if (context.inference != nullptr) context.inference->anchor.reset();
}

}  // namespace

// The given edge is taken without a distance test; the search at the point runs only when that
// edge is missing or dead. On an edge from (0,0,0) to (2,0,0), a click at (0.5,0,0) returns the
// edge, while (1,0,0) is the midpoint and returns -1, so the caller treats it as a point.
std::int32_t edge_for_dimension(const Mesh& mesh, Vec3 point, std::int32_t edge) {
    std::uint32_t e = kNoId;
    if (edge >= 0 && std::uint64_t(edge) < mesh.edges().size() && mesh.edges()[edge].alive) {
        e = std::uint32_t(edge);
    } else {
        e = mesh.find_edge_at(point, 1e-4f);
    }
    if (e == kNoId) return -1;
    std::uint32_t v0 = kNoId;
    std::uint32_t v1 = kNoId;
    // Both ends are range-checked here, which lets on_click index the vertices of a returned edge
    // without testing again.
    if (!mesh.edge_endpoints(e, v0, v1) || v0 >= mesh.vertices().size() || v1 >= mesh.vertices().size()) {
        return -1;
    }
    const Vec3 p0 = mesh.vertices()[v0].position();
    const Vec3 p1 = mesh.vertices()[v1].position();
    if (distance(point, p0) <= 1e-4f || distance(point, p1) <= 1e-4f ||
        distance(point, (p0 + p1) * 0.5f) <= 1e-4f) {
        return -1;
    }
    return std::int32_t(e);
}

// angle_mode survives, so another angle can be started right after one is placed. The points and
// anchors also keep their old values; they are written again by the first clicks of a gesture
// before anything reads them.
void MeasureTool::reset() {
    has_first = false;
    has_second = false;
    circle_mode = false;
    diameter = false;
    angle_active = false;
    angle_step = 0;
    length = 0.0f;
    first_edge = -1;
}

// Finds the end the two edges share and stores it as corner, with the far end of edge i in a and
// that of edge j in b. The three members are written only on success.
bool MeasureTool::set_angle_from_edges(const Mesh& mesh, std::int32_t i, std::int32_t j) {
    if (i < 0 || j < 0 || i == j) return false;
    std::uint32_t ie[2];
    std::uint32_t je[2];
    if (!mesh.edge_endpoints(std::uint32_t(i), ie[0], ie[1]) ||
        !mesh.edge_endpoints(std::uint32_t(j), je[0], je[1])) {
        return false;
    }
    for (std::uint32_t v : {ie[0], ie[1], je[0], je[1]}) {
        if (v >= mesh.vertices().size()) return false;
    }
    auto pos = [&](std::uint32_t v) { return mesh.vertices()[v].position(); };
    // k runs through the four pairings of ends: 0 is (0,0), 1 is (0,1), 2 is (1,0) and 3 is (1,1).
    for (int k = 0; k < 4; ++k) {
        const int si = k / 2;
        const int sj = k % 2;
        // Ends also count as shared when they are different vertices at nearly the same place, so
        // edges of unconnected geometry can form an angle.
        if (ie[si] != je[sj] && distance(pos(ie[si]), pos(je[sj])) > 1e-5f) continue;
        const Vec3 s = pos(ie[si]);
        const Vec3 fi = pos(ie[1 - si]);
        const Vec3 fj = pos(je[1 - sj]);
        // The cross product of two unit vectors has the sine of their angle as its length, so
        // edges that continue or cover each other are refused.
        if (zelkor::length(cross(normalize(fi - s), normalize(fj - s))) < 1e-4f) return false;
        corner = s;
        a = fi;
        b = fj;
        return true;
    }
    return false;
}

// Returns the part of x - a perpendicular to the line from a to b. With a = (0,0,0), b = (4,0,0)
// and x = (1,3,0), the share along the line is 4/16 of d, or (1,0,0), which leaves (0,3,0). When a
// and b coincide there is no line to measure from, and the early return avoids the division by
// zero.
Vec3 MeasureTool::offset_to(Vec3 x) const {
    const Vec3 d = b - a;
    const float dd = length_squared(d);
    if (dd < 1e-12f) return {};
    return (x - a) - d * (dot(x - a, d) / dd);
}

// The angle in degrees, or 0 until both sides are known or when a side has no direction.
float MeasureTool::current_angle() const {
    if (!angle_active || angle_step <= 1) return 0.0f;
    const Vec3 u1 = normalize(a - corner);
    const Vec3 u2 = normalize(b - corner);
    if (length_squared(u1) < 0.5f || length_squared(u2) < 0.5f) return 0.0f;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp.
    return std::acos(std::clamp(dot(u1, u2), -1.0f, 1.0f)) * 57.29578f;
}

// The dimension is remeasured before it is stored, so callers only set its geometry.
void MeasureTool::add(ToolContext& context, Dimension dimension) {
    dimension.remeasure();
    if (context.history != nullptr) {
        context.history->execute(std::make_unique<AddDimensionCommand>(context.mesh, std::move(dimension)));
    } else {
        context.mesh->dimensions().push(std::move(dimension));
    }
}

// The distance from p to the corner becomes the arc's radius. With move_points the side points
// slide along their sides onto that arc: for a corner at the origin, a = (2,0,0), b = (0,5,0) and
// p 3 away, they become (3,0,0) and (0,3,0). Without it they stay where they were picked. A click
// on the corner leaves the default offset.
Dimension MeasureTool::angle_dimension(Vec3 p, bool move_points) const {
    Dimension d;
    d.kind = kDimAngle;
    d.centre = corner;
    d.a = a;
    d.b = b;
    d.end_mark = 1;
    const float h = distance(p, corner);
    if (h >= 1e-4f) {
        d.offset = h;
        const Vec3 u1 = normalize(a - corner);
        const Vec3 u2 = normalize(b - corner);
        if (move_points && length_squared(u1) > 0.5f && length_squared(u2) > 0.5f) {
            d.a = corner + u1 * h;
            d.b = corner + u2 * h;
        }
    }
    d.anchor_a = free_anchor(d.a);
    d.anchor_b = free_anchor(d.b);
    return d;
}

void MeasureTool::place_angle_dimension(ToolContext& context, Vec3 p) {
    add(context, angle_dimension(p, true));
    reset();
    clear_anchor(context);
}

// The diameter is laid through the centre toward the click. If r gives no direction, a radius
// dimension is made even when diameter is set.
void MeasureTool::place_circle_dimension(ToolContext& context, Vec3 p) {
    const Vec3 r = across_axis(p - arc_center, arc_axis);
    Dimension d;
    if (diameter && length_squared(r) > 1e-12f) {
        const float radius = distance(arc_center, a);
        const Vec3 u = r * (1.0f / zelkor::length(r));
        d.kind = kDimDiameter;
        d.a = arc_center - u * radius;
        d.b = arc_center + u * radius;
        // The offset is how far the click lies beyond the near end of the diameter. With radius 2,
        // a click 5 out from the centre along u gives 3, and one 1 out gives -1, which is raised
        // to 0.
        d.offset = std::max(0.0f, dot(p - (arc_center + u * radius), u));
        d.side = u;
    } else {
        d.kind = kDimRadius;
        d.a = a;
        d.b = a;
        d.offset = distance(p, a);
    }
    d.centre = arc_center;
    d.end_mark = 1;
    d.anchor_a = free_anchor(d.a);
    d.anchor_b = free_anchor(d.b);
    add(context, std::move(d));
    reset();
    clear_anchor(context);
}

void MeasureTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    const Mesh& mesh = *context.mesh;
    const Vec3 p = snap_cursor(context, point, true);
    if (angle_active) {
        if (angle_step == 0) {
            // A click on the corner gives the side no direction, so it is ignored and the tool
            // keeps waiting.
            if (distance(p, corner) < 1e-6f) return;
            a = p;
            angle_step = 1;
        } else if (angle_step == 1) {
            if (distance(p, corner) < 1e-6f) return;
            const Vec3 u1 = normalize(a - corner);
            const Vec3 u2 = normalize(p - corner);
            // Sides at 0 or 180 degrees span no plane for an arc; the first side is kept and
            // another click is awaited.
            if (zelkor::length(cross(u1, u2)) < 1e-4f) return;
            b = p;
            angle_step = 2;
            // In the corner-and-two-sides gesture this click also sets the arc's radius, so no
            // separate placing click follows. Step 2 lasts between clicks only when the angle came
            // from two edges.
            place_angle_dimension(context, p);
        } else {
            place_angle_dimension(context, p);
        }
        return;
    }
    if (circle_mode) {
        place_circle_dimension(context, p);
        return;
    }
    if (angle_mode) {
        if (has_first && first_edge != -1) {
            const std::int32_t e = edge_for_dimension(mesh, p, context.hover_edge);
            if (e != -1 && set_angle_from_edges(mesh, first_edge, e)) {
                angle_active = true;
                angle_step = 2;
                first_edge = -1;
                return;
            }
            // The second click did not give a meeting edge, so the first edge is dropped and the
            // same click becomes the corner of a three-point angle below.
            first_edge = -1;
            has_first = false;
        } else if (!has_first) {
            const std::int32_t e = edge_for_dimension(mesh, p, context.hover_edge);
            if (e != -1) {
                first_edge = e;
                has_first = true;
                // The clicked spot is kept only so that preview can draw a line from it to the
                // cursor; set_angle_from_edges replaces it.
                a = p;
                return;
            }
        }
        angle_active = true;
        angle_step = 0;
        corner = p;
        if (context.inference != nullptr) context.inference->anchor = p;
        return;
    }
    if (!has_first) {
        const std::int32_t e = edge_for_dimension(mesh, p, context.hover_edge);
        if (e == -1) {
            // Anchors left from an earlier edge would tie this free point to the wrong vertex.
            anchor_a = DimensionAnchor{};
            anchor_b = DimensionAnchor{};
            first_edge = -1;
            a = p;
            has_first = true;
            length = 0.0f;
            if (context.inference != nullptr) context.inference->anchor = p;
            return;
        }
        const CurveMeasure fit = measure_edge_curve(mesh, std::uint32_t(e));
        if (fit.ok) {
            circle_mode = true;
            const float step = fit.segments >= 1 ? kTwoPi / float(fit.segments) : 0.0f;
            // A curve at most one segment short of a full turn counts as a circle. With 24
            // segments a step is 15 degrees: a sweep of 345 gives 345 + 15.15, which passes 360
            // and selects the diameter, while 330 reaches only 345.15 and stays a radius. The
            // extra hundredth of a step absorbs rounding.
            diameter = fit.sweep + 1.01f * step >= kTwoPi;
            has_first = true;
            has_second = true;
            arc_center = fit.centre;
            arc_axis = normalize(fit.normal);
            const Vec3 r = across_axis(p - arc_center, arc_axis);
            // A point on a straight edge of the curve lies slightly inside the circle, so it is
            // pushed out to the fitted radius.
            a = length_squared(r) > 1e-12f ? arc_center + r * (fit.radius / zelkor::length(r)) : p;
            length = fit.radius;
            return;
        }
        std::uint32_t v0 = kNoId;
        std::uint32_t v1 = kNoId;
        mesh.edge_endpoints(std::uint32_t(e), v0, v1);
        a = mesh.vertices()[v0].position();
        b = mesh.vertices()[v1].position();
        anchor_a = DimensionAnchor{kAnchorVertex, v0, 0.0f, a};
        anchor_b = DimensionAnchor{kAnchorVertex, v1, 0.0f, b};
        // Remembering the edge lets the next click choose between placing the line and picking a
        // second edge for an angle.
        first_edge = e;
        has_first = true;
        has_second = true;
        length = distance(a, b);
        return;
    }
    // Reached only after a first click on a point, because picking an edge sets both flags at
    // once.
    if (!has_second) {
        if (distance(p, a) < 1e-6f) return;
        b = p;
        has_second = true;
        length = distance(a, b);
        clear_anchor(context);
        return;
    }
    if (first_edge != -1) {
        const std::int32_t e = edge_for_dimension(mesh, p, context.hover_edge);
        if (e != -1 && e != first_edge) {
            const Vec3 keep_a = a;
            const Vec3 keep_b = b;
            // This click only picks the second edge; the angle is placed by the click after it.
            if (set_angle_from_edges(mesh, first_edge, e)) {
                angle_active = true;
                angle_step = 2;
                first_edge = -1;
                anchor_a = DimensionAnchor{};
                anchor_b = DimensionAnchor{};
                return;
            }
            a = keep_a;
            b = keep_b;
        }
    }
    const Vec3 o = offset_to(p);
    const float f = zelkor::length(o);
    Dimension d;
    d.kind = kDimAligned;
    d.a = a;
    d.b = b;
    // A click on the measured line itself has no usable side, so offset and side keep their
    // defaults.
    if (f > 1e-5f) {
        d.offset = f;
        d.side = o * (1.0f / f);
    }
    // Ends taken from an edge stay fastened to its vertices; the others get free anchors at the
    // measured points.
    d.anchor_a = anchor_a.kind != kAnchorFree ? anchor_a : free_anchor(a);
    d.anchor_b = anchor_b.kind != kAnchorFree ? anchor_b : free_anchor(b);
    anchor_a = DimensionAnchor{};
    anchor_b = DimensionAnchor{};
    first_edge = -1;
    add(context, std::move(d));
    // reset is not called here, so length still holds the value just measured.
    has_first = false;
    has_second = false;
    clear_anchor(context);
}

ToolPreview MeasureTool::preview(const ToolContext&, const Vec3& c) const {
    ToolPreview out;
    if (angle_active) {
        out.add_marker(corner, 1);
        if (angle_step == 0) {
            out.segments.push_back({corner, c});
        } else if (angle_step == 1) {
            out.segments.push_back({corner, a});
            out.segments.push_back({corner, c});
        } else {
            out.segments.push_back({corner, a});
            out.segments.push_back({corner, b});
            // The points are left unmoved, so the trial arc follows the cursor while the drawn
            // sides keep their picked lengths.
            const Dimension trial = angle_dimension(c, false);
            const DimensionLayout layout = trial.layout({0, 0, -1});
            if (layout.valid) {
                const std::vector<Vec3> arc = angular_arc_points(layout, corner, 24);
                for (std::size_t i = 0; i + 1 < arc.size(); ++i) out.segments.push_back({arc[i], arc[i + 1]});
            }
        }
        return out;
    }
    if (!has_first) return out;
    if (circle_mode) {
        const Vec3 r = across_axis(c - arc_center, arc_axis);
        if (diameter) {
            const Vec3 q = length_squared(r) > 1e-12f
                               ? arc_center + r * (distance(arc_center, a) / zelkor::length(r))
                               : a;
            // The far end is the near end q reflected through the centre: centre (1,0,0) and q =
            // (3,0,0) give (-1,0,0).
            out.segments.push_back({arc_center * 2.0f - q, q});
            out.segments.push_back({q, c});
            out.add_marker(arc_center, 1);
        } else {
            out.segments.push_back({arc_center, a});
            out.segments.push_back({a, c});
            out.add_marker(arc_center, 1);
            out.add_marker(a, 1);
        }
        return out;
    }
    if (has_second) {
        const Vec3 o = offset_to(c);
        // Draws the two extension lines and the dimension line, shifted by the same offset that a
        // click here would store.
        out.segments.push_back({a, a + o});
        out.segments.push_back({b, b + o});
        out.segments.push_back({a + o, b + o});
        out.add_marker(a, 1);
        out.add_marker(b, 1);
        return out;
    }
    out.segments.push_back({a, c});
    out.add_marker(a, 1);
    out.add_marker(c, 0);
    return out;
}

std::string MeasureTool::prompt() const {
    if (angle_active && angle_step == 0) return "Click a point on the first side of the angle";
    if (angle_active && angle_step == 1) return "Click a point on the second side of the angle";
    if (angle_active) return "Move out to where the arc goes, and click";
    // The circle prompts must come before the has_second ones, since picking a circle sets
    // has_first and has_second too.
    if (circle_mode && diameter) return "Move out to where the diameter goes, and click. Ctrl = radius";
    if (circle_mode) return "Move out to where the radius goes, and click. Ctrl = diameter";
    if (angle_mode && has_first) return "Click a second edge that meets the first";
    if (angle_mode) return "Click the corner of the angle, or one of its edges";
    if (has_second && first_edge == -1) return "Move out to where the dimension line goes, and click";
    if (has_second) {
        return "Move out to where the dimension line goes, and click, or click an edge that meets it for "
               "the angle";
    }
    if (has_first) return "Click the point to measure to";
    return "Click an edge, a point, or an arc or circle";
}

}  // namespace zelkor
