#include "core/solid/boolean_operands.h"

#include "core/solid/self_crossing.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

std::uint64_t boolean_naked_edges(const Mesh& mesh) { return solid_naked_edges(mesh).size(); }

BooleanOperandCheck check_boolean_operands(const Mesh& target, const Mesh& tool) {
    BooleanOperandCheck check;
    check.target_naked = boolean_naked_edges(target);
    check.tool_naked = boolean_naked_edges(tool);
    if (check.open()) return check;
    check.target_crossings = count_self_crossings(target, kBooleanCrossingsCounted);
    check.tool_crossings = count_self_crossings(tool, kBooleanCrossingsCounted);
    return check;
}

std::string crossing_count_text(std::uint64_t crossings) {
    return (crossings >= kBooleanCrossingsCounted ? "at least " : "") + std::to_string(crossings);
}

}  // namespace zelkor
