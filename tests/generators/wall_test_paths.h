// Wall axis fixtures shared by the wall tests: one segment, and consecutive segments through
// plan points (closed adds the segment back to the first point).
#pragma once
#include <vector>

#include "generators/wall_bands.h"

namespace zelkor::testing {

inline WallSegment seg(float x0, float y0, float x1, float y1, float z = 0.0f) {
    return {{x0, y0, z}, {x1, y1, z}};
}

inline std::vector<WallSegment> path(const std::vector<Vec2>& points, bool closed, float z = 0.0f) {
    std::vector<WallSegment> out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        out.push_back(seg(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, z));
    }
    if (closed) out.push_back(seg(points.back().x, points.back().y, points[0].x, points[0].y, z));
    return out;
}

}  // namespace zelkor::testing
