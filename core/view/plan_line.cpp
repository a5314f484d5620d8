/*
 * Counts the plan lines whose kind equals the given one; no lines give 0.
 */
#include "core/view/plan_line.h"

namespace zelkor {

std::uint64_t count_plan_lines_of_kind(const std::vector<PlanLine>& lines, std::uint8_t kind) {
    std::uint64_t n = 0;
    for (const PlanLine& line : lines) n += line.kind == kind ? 1 : 0;
    return n;
}

}  // namespace zelkor
