// Dimension builders: auto dimensioning with first-fit row packing, ray chains and
// re-anchoring. Every dimension is made by make_along_dimension, so all carry the same
// layout fields and an automatic label.
#include "core/document/dimension_builders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/commands/annotation_commands.h"
#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "core/mesh/ray_queries.h"

namespace zelkor {

namespace {

// The anchor keeps the vertex index and also the position it had at this moment. That stored point
// is what dimension_is_stale compares against, and what the anchor falls back on if the vertex
// later disappears.
DimensionAnchor vertex_anchor(std::uint32_t vertex, Vec3 point) {
    DimensionAnchor anchor;
    anchor.kind = kAnchorVertex;
    anchor.element = vertex;
    anchor.t = 0.0f;
    anchor.point = point;
    return anchor;
}

// The stored point is deliberately left alone. A free anchor resolves to its own point, so the
// dimension keeps its last known end and stops being dangling.
void cut_loose(DimensionAnchor& anchor) {
    anchor.kind = kAnchorFree;
    anchor.element = kNoId;
    anchor.t = 0.0f;
}

}  // namespace

Dimension make_along_dimension(Vec3 a, Vec3 b, Vec3 direction, float offset, float extension_gap,
                               float extension_overshoot, std::uint8_t end_mark) {
    Dimension d;
    d.kind = kDimAlong;
    d.a = a;
    d.b = b;
    d.direction = direction;
    d.offset = offset;
    d.extension_gap = extension_gap;
    d.extension_overshoot = extension_overshoot;
    d.end_mark = end_mark;
    // The anchor points start equal to a and b, so reanchor_dimension finds no difference on a
    // dimension whose anchors stay free. Callers that know the vertices replace both anchors
    // afterwards.
    d.anchor_a.point = a;
    d.anchor_b.point = b;
    // The endpoints, direction and offset must be set before measuring, and the label is taken
    // after it, the same order reanchor_dimension uses. Storing exactly auto_label() as the text
    // also marks the label as automatic for later re-anchoring.
    d.remeasure();
    d.text = d.auto_label();
    return d;
}

std::vector<int> pack_intervals_into_rows(const std::vector<std::pair<float, float>>& spans,
                                          float row_gap) {
    std::vector<int> rows(spans.size(), -1);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [lo, hi] = spans[i];
        // A non-finite end cannot be ordered; such a span takes no part, like a reversed one.
        if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) continue;
        order.push_back(i);
    }
    // Ties fall through to the end and then to the list index, so equal spans get the same rows on
    // every run. The filter above has removed NaN, which would break the ordering std::sort
    // requires.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (spans[a].first != spans[b].first) return spans[a].first < spans[b].first;
        if (spans[a].second != spans[b].second) return spans[a].second < spans[b].second;
        return a < b;
    });
    // A negative gap counts as zero; otherwise spans that overlap slightly could share a row.
    const float gap = std::max(row_gap, 0.0f);
    // One entry per row: the end of the last span placed there. Because spans arrive by rising
    // start, that single value is enough to tell whether the next one fits.
    std::vector<float> ends;
    // With gap 0.1 and spans (0, 2), (1, 3), (2.5, 4): the first opens row 0, the second needs 1
    // >= 2.1 and opens row 1, the third passes 2.5 >= 2.1 and returns to row 0. The result is 0,
    // 1, 0.
    for (std::size_t i : order) {
        const auto [lo, hi] = spans[i];
        std::size_t row = 0;
        while (row < ends.size() && !(lo >= gap + ends[row])) ++row;
        if (row == ends.size()) {
            ends.push_back(hi);
        } else {
            ends[row] = hi;
        }
        // Written at the span's original index, so the result lines up with the input and not with
        // the sorted order.
        rows[i] = static_cast<int>(row);
    }
    return rows;
}

namespace {

// The listed faces' extents along the measuring direction (those of at least the minimum
// span), in list order, and how far the faces reach across it; the refusal text when none.
struct AutoDimensionIntervals {
    Vec3 d;
    Vec3 n;
    // Starts at the lowest float so that the first corner replaces it, even when the whole
    // selection lies at negative positions along n.
    float far = std::numeric_limits<float>::lowest();
    std::vector<DimensionInterval> intervals;
    std::string error;
};

// Counting and generating both go through this function, so they agree on which faces qualify and
// on the refusal text. A face listed twice yields two intervals.
AutoDimensionIntervals auto_dimension_intervals(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                                const DimensionGenerator& options) {
    AutoDimensionIntervals out;
    if (faces.empty()) {
        out.error = "empty selection";
        return out;
    }
    Vec3 d = normalize(options.measure_dir);
    // The negated comparison also catches a NaN length, so a direction that cannot be normalized
    // falls back to the X axis.
    if (!(length_squared(d) > 0.5f)) d = {1.0f, 0.0f, 0.0f};
    const Vec3 n = perpendicular_direction(d, options.view_dir);
    out.d = d;
    out.n = n;

    float& far = out.far;
    std::vector<DimensionInterval>& intervals = out.intervals;
    std::vector<std::uint32_t> ring;
    const auto& vertices = mesh.vertices();
    for (std::uint32_t face : faces) {
        if (face >= mesh.faces().size() || !mesh.faces()[face].alive) continue;
        // The ring buffer is shared by all faces, which saves an allocation per face.
        mesh.face_vertices_into(face, ring);
        if (ring.size() < 3) continue;
        // The span's fields default to zero, so the first usable corner has to set both ends
        // regardless of value. Without this flag, corners at 5 and 8 would give a minimum of 0.
        bool found = false;
        DimensionInterval span;
        for (std::uint32_t v : ring) {
            if (v >= vertices.size()) continue;
            const Vec3 p = vertices[v].position();
            const float t = dot(p, d);
            if (!found || t < span.min) {
                span.min = t;
                span.min_vertex = v;
                span.min_point = p;
            }
            if (!found || t > span.max) {
                span.max = t;
                span.max_vertex = v;
                span.max_point = p;
            }
            found = true;
            // Taken before the extent test below, so a face too short to be dimensioned still
            // pushes the dimension lines outwards and is not crossed by them.
            far = std::max(far, dot(p, n));
        }
        if (found && span.max - span.min >= options.min_extent) intervals.push_back(span);
    }
    if (intervals.empty()) out.error = "no face in the selection has extent along measure_dir";
    return out;
}

// The two intervals the overall dimension runs between: the lowest start and the highest end,
// the first of equals.
std::pair<std::size_t, std::size_t> overall_ends(const std::vector<DimensionInterval>& intervals) {
    // Starting at index 0 requires a non-empty list; both callers return earlier when there are no
    // intervals. The two results may name different faces.
    std::size_t lowest = 0;
    std::size_t highest = 0;
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        if (intervals[i].min < intervals[lowest].min) lowest = i;
        if (intervals[i].max > intervals[highest].max) highest = i;
    }
    return {lowest, highest};
}

// Mirrors the condition under which pack_intervals_into_rows gives a row instead of -1. The two
// must change together, or the count would differ from what is generated.
bool packable(const DimensionInterval& s) { return std::isfinite(s.min) && std::isfinite(s.max) && s.max >= s.min; }

}  // namespace

AutoDimensionCount count_auto_dimensions(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                         const DimensionGenerator& options) {
    AutoDimensionCount count;
    const AutoDimensionIntervals found = auto_dimension_intervals(mesh, faces, options);
    count.error = found.error;
    if (found.intervals.empty()) return count;
    for (const DimensionInterval& s : found.intervals)
        if (packable(s)) ++count.dimensions;
    // The overall dimension counts on top of the individual ones, even for a single face: one face
    // running from 0 to 4 gives two dimensions.
    if (options.overall) {
        const auto [lowest, highest] = overall_ends(found.intervals);
        if (found.intervals[highest].max - found.intervals[lowest].min >= options.min_extent) ++count.dimensions;
    }
    return count;
}

AutoDimensionResult generate_auto_dimensions(const Mesh& mesh,
                                             const std::vector<std::uint32_t>& faces,
                                             const DimensionGenerator& options) {
    AutoDimensionResult result;
    AutoDimensionIntervals found = auto_dimension_intervals(mesh, faces, options);
    if (found.intervals.empty()) {
        result.error = std::move(found.error);
        return result;
    }
    const Vec3 d = found.d;
    const Vec3 n = found.n;
    const float far = found.far;
    const std::vector<DimensionInterval>& intervals = found.intervals;

    // Built in interval order without skipping, so rows[i] belongs to intervals[i].
    std::vector<std::pair<float, float>> spans;
    for (const DimensionInterval& s : intervals) spans.emplace_back(s.min, s.max);
    const std::vector<int> rows = pack_intervals_into_rows(spans, options.row_gap);
    // The position of row 0 along n, measured from the origin and not from a particular face.
    const float line = far + options.offset;
    // A dimension's offset is relative to its own start point, so that point's position along n is
    // subtracted. With far 3, offset 1, pitch 0.6 and row 2 the line lies at 5.2: a start at 1
    // gets offset 4.2 and a start at 3 gets 2.2, yet both end up on the same line.
    auto make = [&](const DimensionInterval& from, const DimensionInterval& to, int row) {
        Dimension dim = make_along_dimension(
            from.min_point, to.max_point, d,
            static_cast<float>(row) * options.pitch + line - dot(n, from.min_point),
            options.extension_gap, options.extension_overshoot, options.end_mark);
        // Replaces the free anchors with vertex anchors, so that reanchor_dimension can follow the
        // mesh when these corners move.
        dim.anchor_a = vertex_anchor(from.min_vertex, from.min_point);
        dim.anchor_b = vertex_anchor(to.max_vertex, to.max_point);
        result.dimensions.push_back(std::move(dim));
    };
    // Stays at -1 when no interval received a row, which makes the row count 0 and puts the
    // overall dimension on row 0.
    int top = -1;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (rows[i] < 0) continue;
        make(intervals[i], intervals[i], rows[i]);
        top = std::max(top, rows[i]);
    }
    result.rows = top + 1;
    if (options.overall) {
        const auto [lowest, highest] = overall_ends(intervals);
        if (intervals[highest].max - intervals[lowest].min >= options.min_extent) {
            // Rows are numbered from 0, so the current count is the index of the next free row. It
            // is raised only after use.
            make(intervals[lowest], intervals[highest], result.rows);
            ++result.rows;
        }
    }
    return result;
}

std::vector<Dimension> chain_dimensions(const std::vector<Vec3>& points, Vec3 direction,
                                        const DimensionChainOptions& options) {
    std::vector<Dimension> out;
    if (points.size() < 2) return out;
    Vec3 d = normalize(direction);
    // Without a usable direction the chain runs from the first point to the last. If those
    // coincide there is nothing to measure along, and the result is empty.
    if (!(length_squared(d) >= 0.5f)) {
        d = normalize(points.back() - points.front());
        if (!(length_squared(d) >= 0.5f)) return out;
    }
    const Vec3 n = perpendicular_direction(d, options.view_dir);
    float line = std::numeric_limits<float>::lowest();
    // Taking the farthest point along n puts all links of the chain on one common line that lies
    // beyond every point.
    for (const Vec3& p : points) line = std::max(line, dot(p, n));
    line += options.offset;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The absolute value accepts points that run against d. A skipped pair is not merged into
        // its neighbour: positions 0, 2, 2.001 and 5 with min_gap 0.005 give 0 to 2 and 2.001 to
        // 5.
        if (!(std::fabs(dot(points[i] - points[i - 1], d)) >= options.min_gap)) continue;
        out.push_back(make_along_dimension(points[i - 1], points[i], d,
                                           line - dot(n, points[i - 1]), options.extension_gap,
                                           options.extension_overshoot, options.end_mark));
    }
    // Added only when at least one link exists. Its line lies overall_offset beyond the chain's:
    // with the defaults, 1.0 and 1.6 past the farthest point.
    if (options.overall && !out.empty() &&
        std::fabs(dot(points.back() - points.front(), d)) >= options.min_gap) {
        out.push_back(make_along_dimension(points.front(), points.back(), d,
                                           line + options.overall_offset - dot(n, points.front()),
                                           options.extension_gap, options.extension_overshoot,
                                           options.end_mark));
    }
    return out;
}

std::uint64_t record_dimensions(Mesh& mesh, CommandHistory& history,
                                const std::vector<Dimension>& dimensions,
                                const std::string& group_label) {
    if (dimensions.empty()) return 0;
    CommandGroupScope group(history, group_label);
    for (const Dimension& dim : dimensions)
        history.execute(std::make_unique<AddDimensionCommand>(&mesh, dim));
    // Cleared before the group is ended by hand, so that the scope object does not end it again on
    // leaving. Ending it here is what supplies the return value.
    group.active = false;
    return history.end_group();
}

std::uint64_t chain_dimensions_along_ray(Mesh& mesh, CommandHistory& history, Vec3 origin,
                                         Vec3 direction, float length,
                                         const DimensionChainOptions& options) {
    const Vec3 d = normalize(direction);
    if (!(length_squared(d) >= 0.5f)) return 0;
    std::vector<Vec3> points;
    // The points keep the order in which the hits are returned, and chain_dimensions pairs
    // neighbours in exactly that order. Fewer than two hits give an empty chain, for which no undo
    // group is opened.
    for (const RayHit& hit : mesh.ray_hits(origin, d, length, 1e-4f))
        points.push_back({hit.x, hit.y, hit.z});
    return record_dimensions(mesh, history, chain_dimensions(points, d, options),
                             "Chain Dimensions");
}

// ---------------------------------------------------------------- re-anchoring

bool dimension_is_dangling(const Mesh& mesh, const Dimension& dimension) {
    // Only whether the anchors resolve matters here; the position is discarded.
    Vec3 p;
    return !mesh.resolve_dimension_anchor(dimension.anchor_a, p) ||
           !mesh.resolve_dimension_anchor(dimension.anchor_b, p);
}

bool dimension_is_stale(const Mesh& mesh, const Dimension& dimension) {
    Vec3 pa;
    Vec3 pb;
    // A dangling dimension is reported as not stale, so the two states exclude each other.
    if (!mesh.resolve_dimension_anchor(dimension.anchor_a, pa) ||
        !mesh.resolve_dimension_anchor(dimension.anchor_b, pb)) {
        return false;
    }
    const float moved = std::max(length(pa - dimension.anchor_a.point),
                                 length(pb - dimension.anchor_b.point));
    return moved > 0.0001f;
}

// Writes out only when it returns true; callers may not use it after a failure. Element indices
// are range-checked because an anchor can outlive the geometry it names.
bool Mesh::resolve_dimension_anchor(const DimensionAnchor& anchor, Vec3& out) const {
    switch (anchor.kind) {
    case kAnchorFree:
        out = anchor.point;
        return true;
    case kAnchorVertex:
        if (anchor.element >= vertices_.size() || !vertices_[anchor.element].alive) return false;
        out = vertices_[anchor.element].position();
        return true;
    // The point lies at fraction t between the edge's ends, so it moves along with them. With ends
    // at x = 2 and x = 6, t = 0.25 gives 3, while t = 1.5 is clamped to 1 and gives 6.
    case kAnchorEdge: {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        if (!edge_endpoints(anchor.element, a, b)) return false;
        if (a >= vertices_.size() || b >= vertices_.size()) return false;
        const Vec3 first = vertices_[a].position();
        const Vec3 second = vertices_[b].position();
        out = first + (second - first) * std::clamp(anchor.t, 0.0f, 1.0f);
        return true;
    }
    case kAnchorFace:
        if (anchor.element >= faces_.size() || !faces_[anchor.element].alive) return false;
        out = face_center(anchor.element);
        return true;
    default:
        return false;
    }
}

bool reanchor_dimension(const Mesh& mesh, Dimension& dim) {
    // Finer than the 0.0001 used by dimension_is_stale: a shift of 0.00005 is not stale, yet it
    // counts as a change here.
    constexpr float kTolerance = 1e-6f;
    // Must be decided before the geometry is touched, because afterwards the old text would no
    // longer match. A text that differs from the automatic label is kept as it is.
    const bool automatic = dim.text == dim.auto_label();
    bool changed = false;
    Vec3 p;
    if (mesh.resolve_dimension_anchor(dim.anchor_a, p)) {
        // Both the anchor's stored point and the dimension's own end are compared, so an end that
        // has drifted from its anchor is also pulled back and reported.
        changed = distance(p, dim.anchor_a.point) > kTolerance || distance(p, dim.a) > kTolerance;
        dim.anchor_a.point = p;
        dim.a = p;
    } else {
        cut_loose(dim.anchor_a);
        changed = true;
    }
    if (mesh.resolve_dimension_anchor(dim.anchor_b, p)) {
        const bool same =
            !(distance(p, dim.anchor_b.point) > kTolerance) && !(distance(p, dim.b) > kTolerance);
        dim.anchor_b.point = p;
        dim.b = p;
        // The early exit needs both ends unchanged; a change at the first anchor alone still
        // requires measuring again.
        if (same && !changed) return false;
    } else {
        // No flag is needed, since this path runs on to the remeasuring and returns true.
        cut_loose(dim.anchor_b);
    }
    dim.remeasure();
    if (automatic) dim.text = dim.auto_label();
    return true;
}

std::uint64_t reanchor_dimensions(Mesh& mesh) {
    std::uint64_t count = 0;
    for (Dimension& dim : mesh.dimensions().items)
        if (reanchor_dimension(mesh, dim)) ++count;
    return count;
}

}  // namespace zelkor
