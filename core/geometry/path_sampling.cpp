// Path sampling: arc-length tables and lookups, resampling, repeated-point removal, Newell
// vectors, rotation-minimising frames with the closing twist spread over a loop, and spacing.
#include "core/geometry/path_sampling.h"

#include <algorithm>
#include <cmath>

namespace zelkor {

// Crossing with the axis on which v has its smallest component keeps the product well away from
// zero: (0, 0, 2) takes the x axis and gives (0, 1, 0).
Vec3 any_perpendicular(Vec3 v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    Vec3 axis{0.0f, 0.0f, 1.0f};
    if (ax <= ay && ax <= az) axis = {1.0f, 0.0f, 0.0f};
    else if (ay <= az) axis = {0.0f, 1.0f, 0.0f};
    const Vec3 c = cross(v, axis);
    // Reached when v itself is almost zero and has no usable direction.
    if (length(c) < 1e-6f) return {1.0f, 0.0f, 0.0f};
    return normalize(c);
}

// The table never decreases. An open path gets one entry per point, a closed one an extra entry
// for the way back to the start; point_at_arc_length tells the two apart by that size alone.
std::vector<float> polyline_cumulative_lengths(const std::vector<Vec3>& points, bool closed) {
    std::vector<float> table;
    if (points.empty()) return table;
    table.reserve(points.size() + 1);
    table.push_back(0.0f);
    for (std::size_t i = 1; i < points.size(); ++i)
        table.push_back(table.back() + distance(points[i - 1], points[i]));
    if (closed && points.size() >= 2)
        table.push_back(table.back() + distance(points.back(), points.front()));
    return table;
}

Vec3 point_at_arc_length(const std::vector<Vec3>& points, const std::vector<float>& lengths,
                         float s) {
    const std::size_t count = points.size(), m = lengths.size();
    if (count == 0 || m == 0 || (m != count && m != count + 1)) return {0.0f, 0.0f, 0.0f};
    // The negated test also sends a NaN s to the first point.
    if (count == 1 || !(s > 0.0f)) return points.front();
    if (s >= lengths.back()) return m == count + 1 ? points.front() : points.back();
    // The first entry above s ends the segment that holds s, so zero-length segments from repeated
    // points are passed over.
    std::size_t b = static_cast<std::size_t>(
        std::upper_bound(lengths.begin(), lengths.end(), s) - lengths.begin());
    b = std::clamp<std::size_t>(b, 1, m - 1);
    const float a = lengths[b - 1], c = lengths[b];
    const float t = c - a > 0.0f ? (s - a) / (c - a) : 0.0f;
    const Vec3 p = points[b - 1];
    // The modulo serves the closing segment: on a closed unit square with s = 3.5, b is 4 and the
    // result lies halfway between points[3] and points[0].
    return p + (points[b % count] - p) * t;
}

std::vector<Vec3> resample_polyline(const std::vector<Vec3>& points, std::size_t n, bool closed) {
    // The input comes back unchanged here, so the result may not have n points.
    if (n < 2 || points.size() < 2) return points;
    const std::vector<float> table = polyline_cumulative_lengths(points, closed);
    const float total = table.back();
    if (!(total > 0.0f)) return std::vector<Vec3>(n, points.front());
    // A closed path leaves out the repeated start: for a total of 12 and n = 4, closed samples lie
    // at 0, 3, 6, 9 and open ones at 0, 4, 8, 12.
    const float step = closed ? total / static_cast<float>(n) : total / static_cast<float>(n - 1);
    std::vector<Vec3> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = point_at_arc_length(points, table, static_cast<float>(i) * step);
    // Rounding in i * step could miss the end slightly, so the exact end point is put in.
    if (!closed) out.back() = points.back();
    return out;
}

// Each point is compared with the last one kept, not with its input neighbour, so many tiny steps
// still add up to a kept point. The last point is not compared with the first.
std::vector<Vec3> drop_repeated_points(const std::vector<Vec3>& points) {
    std::vector<Vec3> kept;
    kept.reserve(points.size());
    for (const Vec3& p : points)
        if (kept.empty() || distance(p, kept.back()) > 1e-4f) kept.push_back(p);
    return kept;
}

// The vector is normal to the ring and twice its area long: a counter-clockwise unit square in the
// xy plane gives (0, 0, 2). Rings of fewer than three points give zero.
Vec3 newell_vector(const std::vector<Vec3>& ring) {
    Vec3 sum{0.0f, 0.0f, 0.0f};
    const std::size_t count = ring.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 a = ring[i], b = ring[(i + 1) % count];
        sum.x += (a.y - b.y) * (a.z + b.z);
        sum.y += (a.z - b.z) * (a.x + b.x);
        sum.z += (a.x - b.x) * (a.y + b.y);
    }
    return sum;
}

// Carries a normal to the next point by two reflections: the first mirrors across the plane
// perpendicular to the step, the second takes the mirrored tangent onto tangent_next. For unit
// tangents the pair acts as a rotation, adding no needless twist.
Vec3 double_reflection_step(Vec3 step, Vec3 tangent_prev, Vec3 normal_prev, Vec3 tangent_next) {
    const float c1 = dot(step, step);
    if (c1 < 1e-20f) return normal_prev;
    const Vec3 tangent_l = tangent_prev - step * ((2.0f / c1) * dot(step, tangent_prev));
    const Vec3 normal_l = normal_prev - step * ((2.0f / c1) * dot(step, normal_prev));
    const Vec3 w = tangent_next - tangent_l;
    const float c2 = dot(w, w);
    // The mirrored tangent already matches, and dividing by c2 would blow up.
    if (c2 < 1e-20f) return normal_l;
    return normal_l - w * ((2.0f / c2) * dot(w, normal_l));
}

namespace {

// v without its component along the unit tangent; a perpendicular of the tangent when too
// little is left; normalised.
Vec3 normal_across(Vec3 v, Vec3 tangent) {
    Vec3 n = v - tangent * dot(v, tangent);
    if (length(n) < 1e-6f) n = any_perpendicular(tangent);
    return normalize(n);
}

}  // namespace

// Makes one frame per segment, placed at the segment's start with its direction as tangent, so an
// open path has no frame at its last point.
std::vector<PathFrame> rotation_minimizing_frames(const std::vector<Vec3>& points, bool closed,
                                                  Vec3 up) {
    const std::size_t b = points.size();
    if (b < 2 || (closed && b < 3)) return {};
    const std::size_t count = closed ? b : b - 1;
    std::vector<Vec3> tangents(count), normals(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 d = points[(i + 1) % b] - points[i];
        const float len = length(d);
        // One zero-length segment empties the whole result. On a closed path this includes a last
        // point that repeats the first.
        if (len < 1e-12f) return {};
        tangents[i] = {d.x / len, d.y / len, d.z / len};
    }
    normals[0] = normal_across(up, tangents[0]);
    for (std::size_t i = 1; i < count; ++i) {
        const Vec3 carried = double_reflection_step(points[i] - points[i - 1], tangents[i - 1],
                                                    normals[i - 1], tangents[i]);
        // Projecting again at each step stops rounding errors from tilting the normal off its
        // plane.
        normals[i] = normal_across(carried, tangents[i]);
    }
    if (closed) {
        // Carrying the last normal over the closing segment shows how far it returns turned from
        // normals[0].
        Vec3 nc = double_reflection_step(points[0] - points[count - 1], tangents[count - 1],
                                         normals[count - 1], tangents[0]);
        nc = nc - tangents[0] * dot(nc, tangents[0]);
        if (length(nc) > 1e-6f) {
            nc = normalize(nc);
            // Signed angle about the first tangent from normals[0] to the returned normal.
            const float theta =
                std::atan2(dot(cross(tangents[0], normals[0]), nc), dot(normals[0], nc));
            if (std::fabs(theta) > 1e-6f) {
                for (std::size_t i = 0; i < count; ++i) {
                    // Frame i is turned back by i/count of the twist: with four frames and theta
                    // 0.4 the turns are 0, -0.1, -0.2 and -0.3, leaving the same share for the
                    // closing step. Frame 0 keeps its direction.
                    const float a = -(static_cast<float>(i) / static_cast<float>(count)) * theta;
                    const Vec3 k = tangents[i], v = normals[i];
                    const Vec3 r = v * std::cos(a) + cross(k, v) * std::sin(a) +
                                   k * (dot(k, v) * (1.0f - std::cos(a)));
                    normals[i] = normalize(r);
                }
            }
        }
    }
    std::vector<PathFrame> frames(count);
    for (std::size_t i = 0; i < count; ++i)
        frames[i] = {points[i], tangents[i], normals[i], cross(tangents[i], normals[i])};
    return frames;
}

SpacingResult spacing_positions(float length, float spacing, bool include_ends, bool even) {
    SpacingResult r;
    if (!std::isfinite(length) || !(length > 0.0f)) {
        r.message = "length must be finite and positive";
        return r;
    }
    if (!std::isfinite(spacing) || !(spacing > 0.0f)) {
        r.message = "spacing must be finite and positive";
        return r;
    }
    const float ratio = length / spacing;
    // The slack, relative for ratios above 1, keeps a ratio just over a whole number through
    // rounding from adding an interval. A true 2.5 still becomes 3.
    const float e = std::ceil(ratio - std::max(1.0f, ratio) * 1e-6f);
    std::uint64_t intervals = 1;
    // A ratio within the slack of zero gives e = 0 and keeps the single interval.
    if (e >= 1.0f) {
        if (e >= 1000000.0f) {
            r.message = "spacing is too small for this length (millimetres given as metres?)";
            return r;
        }
        intervals = static_cast<std::uint64_t>(e);
    }
    SpacingResult out;
    out.intervals = intervals;
    out.even_step = even ? length / static_cast<float>(intervals) : 0.0f;
    if (include_ends) out.positions.push_back(0.0f);
    for (std::uint64_t i = 1; i < intervals; ++i) {
        // For length 2.5 and spacing 1, even positions are about 0.833 and 1.667, while the others
        // are 1 and 2 with a shorter last gap of 0.5.
        if (even)
            out.positions.push_back(
                static_cast<float>(double(i) * double(length) / double(intervals)));
        else
            out.positions.push_back(static_cast<float>(i) * spacing);
    }
    if (include_ends) out.positions.push_back(length);
    out.max_gap = 0.0f;
    out.min_gap = length;
    float previous = 0.0f;
    for (float p : out.positions) {
        // End positions are skipped because the gaps are measured from 0 and up to length anyway,
        // so they come out the same with or without include_ends.
        if (!(p > 0.0f && p < length)) continue;
        const float gap = p - previous;
        out.max_gap = std::max(out.max_gap, gap);
        out.min_gap = std::min(out.min_gap, gap);
        previous = p;
    }
    // The stretch after the last inner position; with no inner positions it is the whole length,
    // and both gaps equal it.
    const float last = length - previous;
    out.max_gap = std::max(out.max_gap, last);
    out.min_gap = std::min(out.min_gap, last);
    out.ok = true;
    return out;
}

}  // namespace zelkor
