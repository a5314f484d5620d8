/*
 * Counts what would stop a solid boolean and words the refusal from those counts. The check fills
 * one result struct, and the refusal builder reads it back without looking at the meshes again.
 * Both branch on the same open test, so naked edges come before crossings in the counting and in
 * the sentence.
 */
#include "core/solid/boolean_operands.h"

#include "core/solid/self_crossing.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

std::uint64_t boolean_naked_edges(const Mesh& mesh) {
    return solid_naked_edges(mesh).size();
}

BooleanOperandCheck check_boolean_operands(const Mesh& target, const Mesh& tool) {
    BooleanOperandCheck check;
    check.target_naked = boolean_naked_edges(target);
    check.tool_naked = boolean_naked_edges(tool);
    // The crossing counts stay zero here, so in an open check zero means not searched, not
    // uncrossed.
    if (check.open()) return check;
    check.target_crossings = count_self_crossings(target, kBooleanCrossingsCounted);
    check.tool_crossings = count_self_crossings(tool, kBooleanCrossingsCounted);
    return check;
}

std::string crossing_count_text(std::uint64_t crossings) {
    return (crossings >= kBooleanCrossingsCounted ? "at least " : "") + std::to_string(crossings);
}

std::string boolean_refusal_line(const std::string& who, const BooleanOperandCheck& check,
                                 const std::string& target, const std::string& tool) {
    std::string text =
        who + " refused: " + (check.open() ? kBooleanNeedsClosed : kBooleanNeedsUncrossed);
    const auto fault = [&](const std::string& name, std::uint64_t naked, std::uint64_t crossings) {
        if (check.open())
            return naked == 0 ? std::string()
                              : name + " has " + std::to_string(naked) + " naked edge(s)";
        return crossings == 0 ? std::string()
                              : name + " crosses itself: " + crossing_count_text(crossings) +
                                    " pair(s) of faces";
    };
    const char* between = " ";
    // With 3 and 1 naked edges the tail reads "A has 3 naked edge(s); B has 1 naked edge(s)."; an
    // operand with a zero count adds neither text nor separator.
    for (const std::string& part : {fault(target, check.target_naked, check.target_crossings),
                                    fault(tool, check.tool_naked, check.tool_crossings)}) {
        if (part.empty()) continue;
        text += between + part;
        between = "; ";
    }
    return text + ".";
}

}  // namespace zelkor
