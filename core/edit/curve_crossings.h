// Cutting a new curve and the curves it crosses at their crossing points
// (Mesh::split_curves_at_crossings).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace zelkor {

struct CurveCrossings {
    std::vector<std::uint64_t> curves;  // the given curve, then the pieces cut from it
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;  // (source, new), all curves
    std::uint64_t crossings = 0;  // distinct cut points
};

}  // namespace zelkor
