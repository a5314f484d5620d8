// What a solid boolean asks of its two operands before it cuts: both closed (no naked edge)
// and neither crossing itself (no two of its faces passing through each other), since an open
// surface has no inside and a self-crossing one has no single inside. The console's boolean
// and the window's Solid Tools refuse with these checks and these sentences; the window also
// measures its result with boolean_naked_edges. Cost: the naked-edge walk of each operand,
// then (both closed) the self-crossing search of each, O(n log n).
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

class Mesh;

// How many crossing face pairs are counted in each operand before the search stops.
inline constexpr std::uint64_t kBooleanCrossingsCounted = 1000;

// The refusals' sentences, without the word in front that names who refuses.
inline constexpr const char* kBooleanNeedsClosed =
    "a boolean needs two CLOSED solids, and \"inside\" is not a property an open surface has.";
inline constexpr const char* kBooleanNeedsUncrossed =
    "a boolean needs two solids whose faces do not pass through each other, or \"inside\" has "
    "no single answer.";

struct BooleanOperandCheck {
    std::uint64_t target_naked = 0;
    std::uint64_t tool_naked = 0;
    // Looked for only when both operands are closed; each stops at kBooleanCrossingsCounted.
    std::uint64_t target_crossings = 0;
    std::uint64_t tool_crossings = 0;

    bool open() const { return target_naked != 0 || tool_naked != 0; }
    bool crossing() const { return target_crossings != 0 || tool_crossings != 0; }
    bool ok() const { return !open() && !crossing(); }
};

// The naked edges of MESH as the solid inspection counts them: alive edges short of a face on
// a side.
std::uint64_t boolean_naked_edges(const Mesh& mesh);

// Both operands' naked edges, then, when both are closed, their self-crossings.
BooleanOperandCheck check_boolean_operands(const Mesh& target, const Mesh& tool);

// A crossing count as the refusals write it: "at least 1000" once the search stopped there.
std::string crossing_count_text(std::uint64_t crossings);

// The refusal on one line: WHO + " refused: ", the sentence, then each operand at fault by
// the name given (TARGET, TOOL) with its naked edges or crossing pairs, "; " between, and a
// full stop. For a CHECK that is not ok.
std::string boolean_refusal_line(const std::string& who, const BooleanOperandCheck& check,
                                 const std::string& target, const std::string& tool);

}  // namespace zelkor
