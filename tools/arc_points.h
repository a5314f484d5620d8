// The points of an arc in the level plane through its centre, shared by the arc tools and
// the interactive program. O(segments).
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// SEGMENTS + 1 points (at least 3) from START around CENTRE by SWEEP radians
// in the horizontal plane through CENTRE. Unless COUNT_IS_GIVEN, SEGMENTS is
// the count of a full turn and a partial sweep gets its share (rounded up).
// Empty for a radius or sweep of 1e-4 or less.
std::vector<Vec3> sample_arc_points(Vec3 centre, Vec3 start, float sweep, std::int32_t segments,
                                    bool count_is_given);

}  // namespace zelkor
