// Shape bend: the plan (refusals, de-duplicated curve, arc lengths, corner measures, the seed
// frame turned onto the curve's first tangent, rotation-minimising frames), the point map and
// its application to vertex and face lists.
#include "core/edit/shape_bend.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Carries mesh vertices from along a straight reference line onto a polyline. A request is first
// turned into a plan or refused with a text; bend_point then splits a point into a distance along
// the line and two offsets across it, and rebuilds those on the frame of one curve segment. The
// vertex pass plans once, maps the listed vertices and gathers counts and extremes; the face pass
// collects corner vertices and hands them on. bend_reference_line can fill in the reference line
// and up direction beforehand.
constexpr float kMinLength = 1e-4f;
constexpr float kMaxTurn = 3.0543263f;  // 175 degrees: at 180 the frames fold onto themselves

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

ShapeBendPlan refuse_bend(const char* text) {
    ShapeBendPlan plan;
    plan.error = text;
    return plan;
}

}  // namespace

std::vector<Vec3> dedupe_polyline(const std::vector<Vec3>& points, bool closed) {
    std::vector<Vec3> kept;
    kept.reserve(points.size());
    for (const Vec3& p : points) {
        // The comparison is with the last kept point, not the previous input, so tiny steps add
        // up: points at 0, 0.00006 and 0.00012 on a line keep the first and third.
        if (kept.empty() || distance(p, kept.back()) > kMinLength) kept.push_back(p);
    }
    if (closed && kept.size() >= 2 && !(distance(kept.back(), kept.front()) > kMinLength)) {
        kept.pop_back();
    }
    return kept;
}

Vec3 rotate_about_axis(Vec3 v, Vec3 k, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The axis must be unit length. Positive angles turn right-handed: x about z by a quarter turn
    // gives y.
    return v * c + cross(k, v) * s + k * (dot(k, v) * (1.0f - c));
}

std::size_t arc_length_segment(const std::vector<float>& arc_lengths, std::size_t frames, float s) {
    // upper_bound finds the first entry beyond s, so k counts the entries not above s. With arc
    // lengths 0, 2, 5 and two frames, s = 2 gives k = 2 and segment 1, while s = 5 gives k = 3,
    // which the clamp brings back to segment 1.
    const auto k = static_cast<std::size_t>(
        std::upper_bound(arc_lengths.begin(), arc_lengths.end(), s) - arc_lengths.begin());
    if (k == 0 || frames == 0) return 0;
    return std::min(k, frames) - 1;
}

ShapeBendPlan make_shape_bend_plan(const ShapeBendOptions& request) {
    if (!finite(request.ref_start) || !finite(request.ref_end)) {
        return refuse_bend("reference line is not finite");
    }
    if (!finite(request.seed_up)) return refuse_bend("reference up direction is not finite");
    for (const Vec3& p : request.curve) {
        if (!finite(p)) return refuse_bend("target curve is not finite");
    }
    const Vec3 reference = request.ref_end - request.ref_start;
    const float h = length(reference);
    if (!(h > kMinLength)) return refuse_bend("reference line has no length");
    const Vec3 dir = reference * (1.0f / h);
    // Only the part of the seed across the line survives. A zero or parallel seed leaves nothing
    // to normalise, so a perpendicular is chosen instead.
    Vec3 up = request.seed_up - dir * dot(request.seed_up, dir);
    if (length(up) < 1e-6f) up = any_perpendicular(dir);
    up = normalize(up);
    const Vec3 side = cross(dir, up);

    std::vector<Vec3> points = dedupe_polyline(request.curve, request.closed);
    if (points.size() < (request.closed ? 3u : 2u)) {
        return refuse_bend(request.closed ? "closed target curve needs three distinct points"
                                          : "target curve needs two distinct points");
    }
    std::vector<float> arcs = polyline_cumulative_lengths(points, request.closed);
    const float total = arcs.back();
    if (!(total > kMinLength)) return refuse_bend("target curve has no length");

    const std::size_t count = points.size();
    // A closed curve has an extra segment from the last point back to the first: four points give
    // four segments closed, three open.
    const std::size_t n = request.closed ? count : count - 1;
    std::vector<Vec3> tangents(n);
    std::vector<float> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 d = points[(i + 1) % count] - points[i];
        lengths[i] = length(d);
        // The de-duplication drops at most one closing point, so the wrap segment can still be too
        // short. It must be refused before the division below.
        if (!(lengths[i] > kMinLength))
            return refuse_bend("target curve has a zero-length segment");
        tangents[i] = d * (1.0f / lengths[i]);
    }
    const std::size_t joints = request.closed ? n : n - 1;
    float max_turn = 0.0f;
    float min_radius = std::numeric_limits<float>::infinity();
    for (std::size_t j = 0; j < joints; ++j) {
        const std::size_t k = (j + 1) % n;
        // Rounding can push the dot product of two unit vectors just past 1, where acos would
        // return NaN.
        const float turn = std::acos(std::clamp(dot(tangents[j], tangents[k]), -1.0f, 1.0f));
        max_turn = std::max(max_turn, turn);
        // Radius of the arc that touches both segments half the shorter one away from the corner.
        // A 90 degree turn between lengths 2 and 4 gives 2 / (2 * 1) = 1. Straight joints have t =
        // 0 and leave the radius infinite.
        const float t = std::tan(turn / 2.0f);
        if (t > 0.0f)
            min_radius = std::min(min_radius, std::min(lengths[j], lengths[k]) / (2.0f * t));
    }
    if (max_turn > kMaxTurn) return refuse_bend("target curve doubles back on itself");
    float stretch = 1.0f;
    // Preserving keeps stretch at 1 and may leave the curve's tail unused. Any other fit value
    // scales: a line of 10 on a curve of 25 gives 2.5, so a point 4 along lands at arc length 10.
    if (request.fit == kBendPreserve) {
        if (h - kMinLength > total)
            return refuse_bend("target curve is shorter than the reference line");
    } else {
        stretch = total / h;
    }

    // The reference frame turned rigidly onto the curve's first tangent.
    const Vec3 c = cross(dir, tangents[0]);
    const float d = dot(dir, tangents[0]);
    Vec3 seed = up;
    // The cross product's length is the sine and d the cosine of the turn. When the sine vanishes
    // the directions either agree, and the seed stands, or oppose, and a half turn about some
    // perpendicular is needed since the cross product gives no axis.
    if (length(c) >= 1e-7f) {
        seed = rotate_about_axis(up, normalize(c), std::atan2(length(c), d));
    } else if (d < 0.0f) {
        seed = rotate_about_axis(up, any_perpendicular(dir), 3.14159265f);
    }
    std::vector<CurveFrame> frames = rotation_minimizing_frames(points, request.closed, seed);
    // bend_point indexes frames by segment number, so there must be exactly one for each segment.
    if (frames.size() != n) return refuse_bend("target curve frames could not be built");

    ShapeBendPlan plan;
    plan.ok = true;
    plan.ref_start = request.ref_start;
    plan.ref_dir = dir;
    plan.ref_up = up;
    plan.ref_side = side;
    plan.ref_length = h;
    plan.points = std::move(points);
    plan.arc_lengths = std::move(arcs);
    plan.frames = std::move(frames);
    plan.closed = request.closed;
    plan.curve_length = total;
    plan.stretch = stretch;
    plan.overhang = request.overhang;
    plan.max_turn = max_turn;
    plan.corners = joints;
    plan.min_curve_radius = min_radius;
    return plan;
}

Vec3 bend_point(const ShapeBendPlan& plan, Vec3 p) {
    if (!plan.ok || plan.frames.empty()) return p;
    const Vec3 d = p - plan.ref_start;
    // Stretch applies along the line only; the two offsets across it keep their size.
    float s = dot(d, plan.ref_dir) * plan.stretch;
    const float u = dot(d, plan.ref_up);
    const float w = dot(d, plan.ref_side);
    const bool extend = plan.overhang == kBendExtend;
    std::size_t m = 0;
    Vec3 on;
    if (plan.closed) {
        // fmod keeps the sign of s, so on a length of 10, s = -1 becomes 9 after the addition. A
        // tiny negative s may round up to the full length, which arc_length_segment clamps to the
        // last frame.
        s = std::fmod(s, plan.curve_length);
        if (s < 0.0f) s += plan.curve_length;
        m = s == 0.0f ? 0 : arc_length_segment(plan.arc_lengths, plan.frames.size(), s);
        on = point_at_arc_length(plan.points, plan.arc_lengths, s);
    } else if (s <= 0.0f) {
        // m stays 0 here. Extending continues straight backwards, as s is negative; clamping puts
        // all points before the start into the first frame's cross-section.
        on = plan.points.front();
        if (extend) on = on + plan.frames.front().tangent * s;
    } else if (s >= plan.curve_length) {
        m = plan.frames.size() - 1;
        on = plan.points.back();
        if (extend) on = on + plan.frames.back().tangent * (s - plan.curve_length);
    } else {
        m = arc_length_segment(plan.arc_lengths, plan.frames.size(), s);
        on = point_at_arc_length(plan.points, plan.arc_lengths, s);
    }
    return on + plan.frames[m].normal * u + plan.frames[m].binormal * w;
}

ShapeBendResult shape_bend_vertices(Mesh& mesh, const std::vector<std::uint32_t>& ids,
                                    const ShapeBendOptions& request) {
    ShapeBendResult result;
    const ShapeBendPlan plan = make_shape_bend_plan(request);
    if (!plan.ok) {
        result.error = plan.error;
        return result;
    }
    result.ok = true;
    result.ref_length = plan.ref_length;
    result.curve_length = plan.curve_length;
    result.stretch_ratio = plan.stretch;
    result.max_turn = plan.max_turn;
    result.corners = plan.corners;
    result.min_curve_radius = plan.min_curve_radius;
    result.closed = plan.closed;
    mesh.touch(kDirtyVertices);
    // The map is not idempotent: each vertex is mapped once however often it is listed.
    std::unordered_set<std::uint32_t> handled;
    handled.reserve(ids.size() * 2);
    for (std::uint32_t id : ids) {
        // Dead and out-of-range ids are passed over before any count, so they never appear as
        // duplicates.
        if (id >= mesh.vertices().size() || !mesh.vertices()[id].alive) continue;
        if (!handled.insert(id).second) {
            ++result.duplicated;
            continue;
        }
        const Vec3 p = mesh.vertices()[id].position();
        const Vec3 d = p - plan.ref_start;
        const float t = dot(d, plan.ref_dir) / plan.ref_length;
        const float a = dot(d, plan.ref_up);
        const float b = dot(d, plan.ref_side);
        const float offset = std::sqrt(a * a + b * b);
        // The first vertex sets both ends of the range; starting from the default 0 would falsely
        // include the line's start.
        if (result.considered == 0) {
            result.t_min = result.t_max = t;
        } else {
            result.t_min = std::min(result.t_min, t);
            result.t_max = std::max(result.t_max, t);
        }
        ++result.considered;
        result.max_offset = std::max(result.max_offset, offset);
        if (t < 0.0f || t > 1.0f) ++result.outside_span;
        const Vec3 q = bend_point(plan, p);
        // The vertex keeps its position but remains in the considered count, the t range and
        // max_offset.
        if (!finite(q)) {
            ++result.skipped_nonfinite;
            continue;
        }
        if (length(q - p) > 1e-9f) {
            mesh.vertices().write(id).set_position(q);
            ++result.moved;
            // Unlike max_offset, this covers only vertices that really moved.
            result.fold_offset = std::max(result.fold_offset, offset);
        }
    }
    if (result.fold_offset > 0.0f) {
        // Length of curve beside the sharpest corner over which the inner side overlaps: a 90
        // degree turn with offset 2 gives 1 * 2 = 2.
        result.fold_arclength = std::tan(result.max_turn * 0.5f) * result.fold_offset;
    }
    if (result.moved > 0) {
        // Faces outside the selection may share moved vertices, so the normals of all alive faces
        // are refreshed.
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            if (mesh.faces()[f].alive) mesh.update_face_normal(f);
        }
    }
    return result;
}

ShapeBendResult shape_bend_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                 const ShapeBendOptions& request) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        for (std::uint32_t v : mesh.face_vertices(f)) ids.push_back(v);
    }
    // Neighbouring faces share corners. Removing repeats here keeps them out of the result's
    // duplicated count.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return shape_bend_vertices(mesh, ids, request);
}

bool bend_reference_line(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                         ShapeBendOptions& options) {
    Aabb box;
    if (!mesh.compute_aabb_of_faces(faces, box)) return false;
    const float e[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    // y counts as larger than x only when strictly longer.
    const int larger_xy = e[1] > e[0] ? 1 : 0;
    const int other_xy = 1 - larger_xy;
    int longest = 0;
    int second = 0;
    if (e[2] > e[larger_xy]) {
        longest = 2;
        // A box of 2 by 5 by 3 takes y as the line and z as up. On ties x goes before y and y
        // before z, so a cube gets x and y.
        second = larger_xy;
    } else {
        longest = larger_xy;
        second = e[2] > e[other_xy] ? 2 : other_xy;
    }
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vec3 centre = (box.min + box.max) * 0.5f;
    const Vec3 half = axes[longest] * (e[longest] * 0.5f);
    const Vec3 start = centre - half;
    const Vec3 end = centre + half;
    if (!(distance(start, end) > kMinLength)) return false;
    options.ref_start = start;
    options.ref_end = end;
    options.seed_up = axes[second];
    return true;
}

}  // namespace zelkor
