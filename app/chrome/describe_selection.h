// The words of the status line's selection sentence: counts of each kind with the
// area or length text that belongs to them. Pure text; no state.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

// "Nothing selected"; for one kind "<n> <word> selected" (faces with " · Area " and the
// area text, edges, curves or one guide with " · Length " and the length text, each
// only when its text is not empty); for several kinds "<total> entities selected", with
// " · Length " and the length text when only edges and curves are selected.
std::string describe_selection(std::uint64_t faces, std::uint64_t edges, std::uint64_t vertices,
                               std::uint64_t groups, std::uint64_t components, std::uint64_t guides,
                               std::uint64_t curves, const std::string& area_text,
                               const std::string& length_text);

}  // namespace zelkor
