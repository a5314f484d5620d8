// What a tool shows before it commits: line segments, triangle outlines and
// marker points in model space, with an ok flag and the refusal text. Plain
// value record; the helpers append in caller order. Cost: linear in the points.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct PreviewMarker {
    Vec3 point;
    std::int32_t kind = 0;  // how the painter draws it (square, circle, cross)
};

struct ToolPreview {
    std::vector<std::array<Vec3, 2>> segments;
    std::vector<std::array<Vec3, 3>> triangles;
    std::vector<PreviewMarker> markers;
    bool ok = true;
    std::string message;  // shown when !ok

    // Drops all geometry and shows MESSAGE as the refusal instead.
    void set_failed(std::string text);

    // One segment per pair of consecutive points; with CLOSED and more than two
    // points also the segment from the last point back to the first. Fewer
    // than two points add nothing.
    void add_polyline(const std::vector<Vec3>& points, bool closed);

    void add_marker(Vec3 point, std::int32_t kind);
};

}  // namespace zelkor
