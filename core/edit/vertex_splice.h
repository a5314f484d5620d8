// Splicing a chain of vertices into the faces that run along a segment, so that a side cut
// into pieces on one hand is cut the same way on the other (Mesh::splice_vertices_into_faces,
// declared in mesh.h). Costs one pass over the faces plus the rings rebuilt.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

struct SegmentSplice {
    Vec3 first;
    Vec3 second;
    std::vector<std::uint32_t> vertices;  // in order from first to second
};

}  // namespace zelkor
