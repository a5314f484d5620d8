// Contour checks: can a set of contours (the mesh's curves, each a polyline at one level)
// describe one terrain, a single height at every plan point? Read-only; the first offending
// pair of segments in a fixed order is blamed. Pairs come from a uniform grid sized so that
// both its cells and its entries stay bounded, each tested once in its owner cell, within a
// budget of pair tests.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/records.h"

namespace zelkor {

struct ContourCheckOptions {
    float tolerance = 0.0001f;
    std::uint64_t pair_budget = 20000000;
    std::uint64_t max_grid_cells = 1048576;
};

struct ContourCheckResult {
    bool ok = false;
    const char* message = "";
    std::int64_t contour_a = -1;
    std::int64_t contour_b = -1;
    float point_x = 0.0f;
    float point_y = 0.0f;
    float elevation_a = 0.0f;
    float elevation_b = 0.0f;
    std::uint64_t crossings = 0;
    std::uint64_t touches = 0;
    std::uint64_t closed = 0;
    std::uint64_t open = 0;
    std::uint64_t segments = 0;
    std::uint64_t pair_tests = 0;
    std::uint64_t grid_cells = 0;
    std::uint64_t grid_entries = 0;
    float worst_elevation_spread = 0.0f;
};

struct ContourSegment {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    std::uint32_t contour = 0;
};

struct SegmentGrid {
    double origin_x = 0.0;
    double origin_y = 0.0;
    double cell_size = 1.0;
    std::uint64_t columns = 0;
    std::uint64_t rows = 0;
    std::vector<std::uint32_t> cell_start;
    std::vector<std::uint32_t> entries;
    std::vector<std::uint32_t> min_column;
    std::vector<std::uint32_t> min_row;
    std::vector<std::uint32_t> max_column;
    std::vector<std::uint32_t> max_row;
    std::uint64_t entry_count = 0;
};

ContourCheckResult check_contours(const std::vector<Curve>& curves,
                                  const ContourCheckOptions& options);
// The mean z of the points, summed in double precision; 0 without points.
float contour_elevation(const Curve& curve);
SegmentGrid build_segment_grid(const std::vector<ContourSegment>& segments,
                               std::uint64_t max_grid_cells);
// 0 nothing, 1 a crossing, 2 a touch (only looked for between different levels); the plan
// point of a finding is written to x and y.
int intersect_contour_segments(const ContourSegment& a, const ContourSegment& b, double tolerance,
                               bool different_levels, double& x, double& y);
// Plan distance from (px, py) to the segment.
double point_segment_distance(double px, double py, double ax, double ay, double bx, double by);

}  // namespace zelkor
