// Splitting curves at points (see curve_split.h).
#include "core/mesh/curve_split.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

// Cuts a curve's point list at given positions and puts the pieces back into the mesh.
// split_polyline_at_points snaps splits to existing points where it can, merges the rest into a
// refined list with a parallel flag per point, then walks that list and cuts at the flags.
// split_curve_at_points runs it on a copy of the curve, records the junctions, and only then
// rewrites the curve and appends the other pieces.
std::vector<std::vector<Vec3>> split_polyline_at_points(const Curve& curve,
                                                        std::vector<CurveSplitPoint> splits,
                                                        float tolerance) {
    std::vector<std::vector<Vec3>> pieces;
    const std::vector<Vec3>& pts = curve.points;
    const std::size_t n = pts.size();
    if (n < 2 || splits.empty()) return pieces;
    const bool closed = curve.closed != 0;
    // A closed curve has one more segment, from the last point back to the first: four points make
    // 4 segments, or 3 when open.
    const std::size_t segments = closed ? n : n - 1;
    std::vector<std::uint8_t> mark(n, 0);
    std::vector<std::vector<CurveSplitPoint>> on_segment(segments);
    for (const CurveSplitPoint& s : splits) {
        if (s.segment >= segments) continue;
        const std::size_t i = static_cast<std::size_t>(s.segment);
        const std::size_t j = (i + 1) % n;
        // Snapping to a stored point avoids a sliver segment shorter than the tolerance. The
        // segment's start wins when both ends are in reach.
        if (length(s.position - pts[i]) <= tolerance) {
            mark[i] = 1;
        } else if (length(s.position - pts[j]) <= tolerance) {
            mark[j] = 1;
        } else {
            on_segment[i].push_back(s);
        }
    }
    // Cutting an open curve at its own end would separate nothing, so those marks are dropped.
    if (!closed) {
        mark.front() = 0;
        mark.back() = 0;
    }
    std::vector<Vec3> refined;
    std::vector<std::uint8_t> flag;
    for (std::size_t i = 0; i < n; ++i) {
        refined.push_back(pts[i]);
        flag.push_back(mark[i]);
        if (i >= segments) continue;
        std::vector<CurveSplitPoint>& list = on_segment[i];
        // Splits may arrive in any order, but points must enter the refined list in the order they
        // lie along the segment.
        std::stable_sort(list.begin(), list.end(), [](const CurveSplitPoint& a,
                                                      const CurveSplitPoint& b) {
            return a.parameter < b.parameter;
        });
        for (const CurveSplitPoint& s : list) {
            // Splits within the tolerance of the one before them share a single cut.
            if (length(s.position - refined.back()) <= tolerance) {
                flag.back() = 1;
            } else {
                refined.push_back(s.position);
                flag.push_back(1);
            }
        }
    }
    const std::size_t m = refined.size();
    if (std::find(flag.begin(), flag.end(), 1) == flag.end()) return pieces;
    if (closed) {
        const std::size_t o =
            static_cast<std::size_t>(std::find(flag.begin(), flag.end(), 1) - flag.begin());
        std::vector<Vec3> piece{refined[o]};
        // Starts at the first flagged point and takes m steps, so the walk ends on that flagged
        // point and closes the last piece. With m = 4 and flags at 1 and 3, the pieces are 1-2-3
        // and 3-0-1.
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t k = (o + j) % m;
            piece.push_back(refined[k]);
            if (flag[k]) {
                pieces.push_back(piece);
                piece = {refined[k]};
            }
        }
        // A single cut at 2 of 4 gives 2-3-0-1-2; the repeated end goes because a closed curve
        // stores no closing point.
        if (pieces.size() == 1) pieces.front().pop_back();  // the loop opened at o
        return pieces;
    }
    std::vector<Vec3> piece{refined[0]};
    for (std::size_t j = 1; j < m; ++j) {
        piece.push_back(refined[j]);
        if (flag[j] || j == m - 1) {
            pieces.push_back(piece);
            piece = {refined[j]};
        }
    }
    if (pieces.size() < 2) pieces.clear();
    return pieces;
}

std::uint64_t split_curve_at_points(Mesh& mesh, std::uint64_t curve,
                                    std::vector<CurveSplitPoint> splits, float tolerance,
                                    std::vector<Vec3>& junctions,
                                    std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs,
                                    std::vector<std::uint64_t>* out) {
    if (curve >= mesh.curves().size()) return 0;
    // A copy, because the record's points and closed flag are overwritten below while the old
    // values are still needed.
    const Curve source = mesh.curves()[curve];
    std::vector<std::vector<Vec3>> pieces =
        split_polyline_at_points(source, std::move(splits), tolerance);
    if (pieces.empty()) return 0;
    for (const std::vector<Vec3>& piece : pieces) {
        const Vec3 p = piece.front();
        if (!source.closed && !source.points.empty() &&
            length(p - source.points.front()) <= tolerance) {
            continue;
        }
        // Junctions already in the list count too, so curves split at a shared point add it once.
        const bool known = std::any_of(junctions.begin(), junctions.end(),
                                       [&](Vec3 q) { return length(q - p) <= tolerance; });
        if (!known) junctions.push_back(p);
    }
    const std::size_t count = pieces.size();
    // Writes through this reference finish before add_curve makes the list grow.
    Curve& first = mesh.curves()[curve];
    first.points = pieces.front();
    // A closed curve cut once stays closed with a new starting point, and still returns 1; two or
    // more cuts leave open pieces.
    first.closed = (source.closed && count == 1) ? 1 : 0;
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint64_t index = mesh.add_curve(std::move(pieces[i]), false);
        pairs.emplace_back(curve, index);
        if (out != nullptr) out->push_back(index);
    }
    return count;
}

}  // namespace zelkor
