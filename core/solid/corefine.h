// Solid booleans by corefinement: the faces of two closed solids that cross are found through
// a box hierarchy, cut along their exact intersection seams, and whole regions between seams
// are kept, dropped or turned over by one inside test each (regions on a face of the other
// solid by how the two are turned). Faces the other solid does not touch come back with their
// rings and attributes. Cost: O((n + k) log n) for n faces and k
// crossing face pairs, plus one winding sum over the other solid per region.
#pragma once
#include <cstdint>
#include <string>

#include "core/mesh/mesh.h"

namespace zelkor {

// The operation; the values are those of the Solid menu's boolean command.
enum class CsgOp : std::int32_t { unite = 0, subtract = 1, intersect = 2 };

// The corefined result, or ok false with the reason the inputs are outside what the cut
// handles (an open or inward operand, solids that cross through a corner or side lying on the
// other, a degenerate face). Solids that touch or share a plane are cut like any others.
struct CorefineOutcome {
    bool ok = false;
    std::string reason;
    Mesh mesh;
    std::uint64_t crossing_pairs = 0;  // pairs of triangles whose interiors cross
    std::uint64_t cut_faces = 0;       // faces of either operand cut along a seam
};

// Target and tool are read only; subtract is target minus tool.
CorefineOutcome corefine_boolean(const Mesh& target, const Mesh& tool, CsgOp op);

}  // namespace zelkor
