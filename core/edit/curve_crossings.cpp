// Curve crossings: every segment of the given curve against every segment of each other
// alive curve, in that nesting order, by their closest approach. Pairs whose boxes (grown by
// the tolerance) miss cannot meet and are passed over: a box hierarchy over the given
// curve's segments finds each other segment's candidates, and the candidate pairs are tested
// in the nesting order, so the hits and their order are those of the full double loop.
#include "core/edit/curve_crossings.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/curve_split.h"
#include "core/mesh/mesh.h"
#include "core/spatial/bvh.h"

namespace zelkor {

namespace {

std::size_t segment_count(const Curve& c) {
    const std::size_t n = c.points.size();
    if (n < 2) return 0;
    return c.closed ? n : n - 1;
}

Aabb segment_box(const Curve& c, std::size_t i, float grow) {
    const Vec3 a = c.points[i];
    const Vec3 b = c.points[(i + 1) % c.points.size()];
    Aabb box;
    box.include_point(a);
    box.include_point(b);
    // The closest points are computed in floats: a little more than the tolerance keeps
    // every pair the test could accept.
    float m = 1.0f;
    for (float v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}) {
        m = std::max(m, std::fabs(v));
    }
    const float g = grow + m * 1e-5f;
    box.min -= Vec3{g, g, g};
    box.max += Vec3{g, g, g};
    return box;
}

}  // namespace

CurveCrossings Mesh::split_curves_at_crossings(std::uint64_t curve, float tolerance) {
    CurveCrossings result;
    result.curves.push_back(curve);
    if (curve >= curves_.size()) return result;
    const Curve given = curves_[curve];  // a copy: cutting the others leaves it alone
    if (!given.alive || given.points.size() < 2) return result;
    const std::size_t given_segments = segment_count(given);
    const float grow = std::isfinite(tolerance) && tolerance > 0.0f ? tolerance : 0.0f;

    std::vector<Aabb> boxes(given_segments);
    Aabb given_box;
    for (std::size_t i = 0; i < given_segments; ++i) {
        boxes[i] = segment_box(given, i, grow);
        given_box.expand(boxes[i]);
    }
    Bvh tree;
    bvh_build(tree, boxes.data(), static_cast<std::uint32_t>(given_segments));

    std::vector<CurveSplitPoint> given_hits;
    std::vector<std::pair<std::uint64_t, std::vector<CurveSplitPoint>>> remembered;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (given segment, other)
    for (std::uint64_t k = 0; k < curves_.size(); ++k) {
        if (k == curve) continue;
        const Curve& other = curves_[k];
        if (!other.alive || other.points.size() < 2) continue;
        pairs.clear();
        const std::size_t other_segments = segment_count(other);
        for (std::size_t j = 0; j < other_segments; ++j) {
            const Aabb box = segment_box(other, j, 0.0f);
            if (!boxes_overlap(given_box, box)) continue;
            bvh_walk(
                tree, [&](const Aabb& node) { return boxes_overlap(box, node); },
                [&](std::uint32_t i) {
                    if (boxes_overlap(box, boxes[i])) {
                        pairs.emplace_back(i, static_cast<std::uint32_t>(j));
                    }
                });
        }
        std::sort(pairs.begin(), pairs.end());
        std::vector<CurveSplitPoint> other_hits;
        for (const auto& [i, j] : pairs) {
            const Vec3 a0 = given.points[i];
            const Vec3 a1 = given.points[(i + 1) % given.points.size()];
            const Vec3 b0 = other.points[j];
            const Vec3 b1 = other.points[(j + 1) % other.points.size()];
            float s = 0.0f;
            float t = 0.0f;
            if (!segments_closest_approach(a0, a1, b0, b1, tolerance, s, t)) continue;
            const Vec3 point = a0 + (a1 - a0) * s;
            given_hits.push_back(CurveSplitPoint{i, s, point});
            other_hits.push_back(CurveSplitPoint{j, t, point});
        }
        if (!other_hits.empty()) remembered.emplace_back(k, std::move(other_hits));
    }

    std::vector<Vec3> cut_points;
    for (auto& [index, hits] : remembered) {
        split_curve_at_points(*this, index, std::move(hits), tolerance, cut_points,
                              result.pieces);
    }
    if (!given_hits.empty()) {
        split_curve_at_points(*this, curve, std::move(given_hits), tolerance, cut_points,
                              result.pieces, &result.curves);
    }
    result.crossings = cut_points.size();
    return result;
}

}  // namespace zelkor
