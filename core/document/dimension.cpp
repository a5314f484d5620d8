// Dimensions: measuring, the plain label, the layout of lines, extension lines
// and text for each kind, and the list operations of a mesh's dimension set.
// Pure 32-bit float geometry; degenerate input gives 0 or an invalid layout.
#include <algorithm>
#include <cmath>

#include "core/document/dimension_ops.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"

namespace zelkor {

namespace {

constexpr float kRadToDeg = 57.29578f;

Vec3 midpoint(Vec3 a, Vec3 b) {
    return (a + b) * 0.5f;
}

// The exact comparison with zero means that even a tiny value counts as set.
bool nonzero(float x) {
    return !(x == 0.0f);
}  // a NaN counts as non-zero

DimensionAnchor free_anchor(Vec3 point) {
    DimensionAnchor anchor;
    anchor.point = point;
    return anchor;
}

}  // namespace

// The tests of squared length against 0.5 tell a unit vector from a collapsed one. Along a
// direction only the projection counts: b - a = (3, 4, 0) measured along x gives 3, while without
// a direction it gives the full 5.
float Dimension::measure() const {
    switch (kind) {
        case kDimAlong: {
            const Vec3 d = normalize(length_squared(direction) > 0.0f ? direction : b - a);
            if (length_squared(d) < 0.5f) return 0.0f;
            return std::fabs(dot(b - a, d));
        }
        case kDimAngle: {
            const Vec3 u = normalize(a - centre);
            const Vec3 w = normalize(b - centre);
            if (length_squared(u) < 0.5f || length_squared(w) < 0.5f) return 0.0f;
            // Rounding can push the dot product of two unit vectors just past 1, where acos would
            // return NaN; hence the clamp. The result lies between 0 and 180 degrees.
            return std::acos(std::clamp(dot(u, w), -1.0f, 1.0f)) * kRadToDeg;
        }
        case kDimRadius:
            return distance(a, centre);
        default:
            return distance(a, b);
    }
}

// The labels print the stored value, so this must run after a point moves; measure alone leaves
// value as it was.
float Dimension::remeasure() {
    value = measure();
    return value;
}

std::string Dimension::auto_label() const {
    switch (kind) {
        case kDimAngle:
            return format_fixed(value, 1) + " deg";
        case kDimRadius:
            return "R " + format_fixed(value, 3) + " m";
        case kDimDiameter:
            return "D " + format_fixed(value, 3) + " m";
        default:
            return format_fixed(value, 3) + " m";
    }
}

// A text of the user's own wins over the number and ignores the unit.
std::string Dimension::display_text(std::int32_t unit) const {
    if (!text.empty()) return text;
    switch (kind) {
        case kDimAngle:
            return format_degrees(value);
        case kDimRadius:
            return "R " + format_length_approx(value, unit);
        case kDimDiameter:
            return "\xC3\x98 " + format_length_approx(value, unit);
        default:
            return format_length_approx(value, unit);
    }
}

// Tells whether anything beyond the two points, value and text is set; those four are not looked
// at.
bool Dimension::has_extras() const {
    return kind != 0 || end_mark != 0 || nonzero(offset) || nonzero(extension_gap) ||
           nonzero(extension_overshoot) || nonzero(length_squared(direction)) ||
           nonzero(length_squared(centre)) || nonzero(length_squared(side)) ||
           anchor_a.kind != kAnchorFree || anchor_b.kind != kAnchorFree;
}

bool is_auto_length_text(const std::string& text, float value) {
    return text == format_fixed(value, 3) + " m";
}

// The cross product is perpendicular to both inputs, so with a view direction as hint the offset
// shows at full length on screen: d = +X seen along -Z gives +Y.
Vec3 perpendicular_direction(Vec3 dir, Vec3 hint) {
    const Vec3 d = normalize(dir);
    if (length_squared(d) < 0.5f) return {0.0f, 0.0f, 1.0f};
    Vec3 h = normalize(hint);
    if (length_squared(h) < 0.5f) h = {0.0f, 0.0f, -1.0f};
    Vec3 c = cross(d, h);
    if (!(length_squared(c) > 1e-10f)) {
        // Reached when the hint is parallel to d. Z is tried first, then X; d cannot be parallel
        // to both, so one of them gives a usable vector.
        c = cross(d, {0.0f, 0.0f, 1.0f});
        if (!(length_squared(c) > 1e-10f)) c = cross(d, {1.0f, 0.0f, 0.0f});
    }
    return normalize(c);
}

void extension_line(Vec3 point, Vec3 line_end, float gap, float overshoot, Vec3& start, Vec3& end) {
    const float f = distance(point, line_end);
    if (f < 1e-6f) {
        start = point;
        end = point;
        return;
    }
    const Vec3 dir = (line_end - point) * (1.0f / f);
    // The gap is kept just short of the full distance, so the start cannot pass the dimension
    // line. At distance 0.5, gap 0.1 and overshoot 0.05, the line runs from 0.1 to 0.55.
    const float g = gap >= 0.0f ? std::min(std::max(f - 1e-6f, 0.0f), gap) : 0.0f;
    start = point + dir * g;
    end = line_end + dir * std::max(overshoot, 0.0f);
}

DimensionLayout Dimension::layout(Vec3 view_dir) const {
    DimensionLayout out;
    const float gap = std::max(extension_gap, 0.0f);
    const float overshoot = std::max(extension_overshoot, 0.0f);
    if (kind == kDimAngle) {
        const float m = distance(a, centre);
        const float t = distance(b, centre);
        // Degenerate input returns before valid is set, here and in the other kinds, so callers
        // must test valid before using the points.
        if (m < 1e-6f || t < 1e-6f) return out;
        // For an angle, offset is the arc radius; without one the mean of the arms is used, so
        // arms of 2 and 4 give 3.
        const float r = offset > 1e-6f ? offset : (m + t) / 2.0f;
        const Vec3 u1 = (a - centre) * (1.0f / m);
        const Vec3 u2 = (b - centre) * (1.0f / t);
        out.line_start = centre + u1 * r;
        out.line_end = centre + u2 * r;
        Vec3 bisector = normalize(u1 + u2);
        // Opposite arms cancel out in the sum, so at 180 degrees the middle of the arc is chosen
        // from the view direction.
        if (length_squared(bisector) < 0.5f) bisector = perpendicular_direction(u1, view_dir);
        out.text_pos = centre + bisector * r;
        out.dir = bisector;
        out.offset_dir = bisector;
        extension_line(a, out.line_start, gap, overshoot, out.ext1_start, out.ext1_end);
        extension_line(b, out.line_end, gap, overshoot, out.ext2_start, out.ext2_end);
        out.show_extensions =
            overshoot > 0.0f || std::fabs(m - r) > 1e-6f || std::fabs(t - r) > 1e-6f;
        out.value = measure();
        out.valid = 1;
        return out;
    }
    if (kind == kDimRadius) {
        const float e = distance(a, centre);
        if (e < 1e-6f) return out;
        const Vec3 u = (a - centre) * (1.0f / e);
        out.line_start = centre;
        out.line_end = a;
        out.dir = u;
        out.offset_dir = perpendicular_direction(u, view_dir);
        // For a radius, offset moves just the text, outwards past the point on the circle.
        out.text_pos = a + u * offset;
        out.ext1_start = out.ext1_end = a;
        out.ext2_start = out.ext2_end = centre;
        out.show_extensions = 0;
        out.value = e;
        out.valid = 1;
        return out;
    }
    const bool along_dir = kind == kDimAlong && length_squared(direction) > 0.0f;
    const Vec3 d = normalize(along_dir ? direction : b - a);
    if (length_squared(d) < 0.5f) return out;
    out.dir = d;
    Vec3 n = perpendicular_direction(d, view_dir);
    const bool has_side = length_squared(side) > 1e-12f;
    if (has_side) {
        // Removing the part of side that runs along d leaves the perpendicular rest: d = (1, 0, 0)
        // and side = (1, 1, 0) give n = (0, 1, 0). A side parallel to d leaves nothing, and the
        // view-based n stays.
        const Vec3 perp = side - d * dot(side, d);
        if (length_squared(perp) > 1e-10f) n = normalize(perp);
    }
    out.offset_dir = n;
    if (kind == kDimDiameter) {
        out.line_start = a;
        out.line_end = b;
        out.text_pos = midpoint(a, b) + n * offset;
        // A side parallel to the diameter puts the text beyond one end instead: past b when it
        // points along d, past a when it points the other way.
        if (has_side && length(cross(normalize(side), d)) < 0.001f) {
            if (dot(side, d) >= 0.0f) {
                out.offset_dir = d;
                out.text_pos = b + d * offset;
            } else {
                out.offset_dir = -d;
                out.text_pos = a - d * offset;
            }
        }
        out.ext1_start = out.ext1_end = a;
        out.ext2_start = out.ext2_end = b;
        out.show_extensions = 0;
        out.value = distance(a, b);
        out.valid = 1;
        return out;
    }
    // Both ends are projected onto the line through w along d, as b need not lie level with a.
    // With a at the origin, b = (3, 4, 0), d = +X, n = +Y and offset 1, the line runs from (0, 1,
    // 0) to (3, 1, 0).
    const Vec3 w = a + n * offset;
    out.line_start = w + d * dot(a - w, d);
    out.line_end = w + d * dot(b - w, d);
    out.text_pos = midpoint(out.line_start, out.line_end);
    extension_line(a, out.line_start, gap, overshoot, out.ext1_start, out.ext1_end);
    extension_line(b, out.line_end, gap, overshoot, out.ext2_start, out.ext2_end);
    out.show_extensions = distance(a, out.line_start) > 1e-6f ||
                          distance(b, out.line_end) > 1e-6f || overshoot > 0.0f;
    // Measured afresh from the points, so the layout does not depend on the stored value.
    out.value = measure();
    out.valid = 1;
    return out;
}

// Count is the number of segments, so the result has count + 1 points, both ends included: 90
// degrees with count 4 steps by 22.5 degrees.
std::vector<Vec3> angular_arc_points(const DimensionLayout& layout, Vec3 centre, int count) {
    std::vector<Vec3> points;
    if (!layout.valid || count <= 0) return points;
    const float m = distance(layout.line_start, centre);
    const float o = distance(layout.line_end, centre);
    if (m < 1e-6f || o < 1e-6f) return points;
    const Vec3 u1 = (layout.line_start - centre) * (1.0f / m);
    const Vec3 w = normalize(layout.line_end - centre);
    const float angle = std::acos(std::clamp(dot(u1, w), -1.0f, 1.0f));
    // Taking out the part of w along u1 leaves the second axis of the arc's plane. At 180 degrees
    // nothing is left, and the layout's bisector supplies the axis; at zero angle that fails too
    // and the list stays empty.
    Vec3 v = w - u1 * dot(w, u1);
    if (length_squared(v) < 1e-12f) {
        v = layout.dir - u1 * dot(layout.dir, u1);
        if (length_squared(v) < 1e-12f) return points;
    }
    v = normalize(v);
    points.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const float t = static_cast<float>(i) * angle / static_cast<float>(count);
        points.push_back(centre + (u1 * std::cos(t) + v * std::sin(t)) * m);
    }
    return points;
}

Dimension* DimensionSet::add(Vec3 a, Vec3 b, const std::string& text) {
    Dimension d;
    d.a = a;
    d.b = b;
    d.kind = kDimAligned;
    d.anchor_a = free_anchor(a);
    d.anchor_b = free_anchor(b);
    d.value = distance(a, b);
    // A text equal to the generated label is not stored, so the display can follow later changes.
    // For points 2 m apart "2.000 m" is dropped, while "about 2 m" is kept as an override.
    if (!text.empty() && !is_auto_length_text(text, d.value)) d.text = text;
    items.push_back(std::move(d));
    // The pointer leads into the list, so a later insertion or removal can invalidate it.
    return &items.back();
}

// Takes the dimension as it stands: value and anchors are not recomputed as add does.
Dimension* DimensionSet::push(Dimension d) {
    items.push_back(std::move(d));
    return &items.back();
}

void DimensionSet::insert(std::size_t index, Dimension d) {
    // An index past the end is brought back to the end, so the dimension is appended rather than
    // refused.
    index = std::min(index, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(d));
}

void DimensionSet::erase(std::size_t index) {
    if (index >= items.size()) return;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace zelkor
