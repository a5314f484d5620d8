// Door and window openings cut through walls: the record of a face side that a cut
// rectangle touches, whose corners the faces sharing that side take in. The operations are
// Mesh members (core/mesh/mesh.h) defined in wall_openings.cpp.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// One side of a cut face's outline that the opening rectangle lies on: the side's two end
// positions and the new corner vertices on it, ordered from start to end.
struct SplitRecord {
    Vec3 start;
    Vec3 end;
    std::vector<std::uint32_t> vertices;
};

}  // namespace zelkor
