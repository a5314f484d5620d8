// A line of the plan view: a segment in plan coordinates (model x and y) with
// its kind and the face it came from. Cost of the count: one pass.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

enum PlanLineKind : std::uint8_t {
    kPlanLineCut = 0,
    kPlanLineBeyond = 1,
    kPlanLineHidden = 2,
};

struct PlanLine {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint8_t kind = kPlanLineCut;
    std::int32_t face = -1;  // -1 for lines drawn from curves or guides
};

// How many of LINES have KIND.
std::uint64_t count_plan_lines_of_kind(const std::vector<PlanLine>& lines, std::uint8_t kind);

}  // namespace zelkor
