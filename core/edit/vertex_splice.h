// Splicing a chain of new vertices into every face that runs along a segment, so that a
// face beside an edge that was cut into pieces takes the new corners too and no
// T-junction is left. Defined in vertex_splice.cpp as a Mesh member.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// The segment's two end positions and the vertices to insert, ordered from the first
// point to the second.
struct SegmentSplice {
    Vec3 first;
    Vec3 second;
    std::vector<std::uint32_t> vertices;
};

}  // namespace zelkor
