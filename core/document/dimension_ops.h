// Geometric steps of dimension layout shared with the dimension builders and
// the drawers: extension lines and the points of an angle's arc. Pure
// functions on 32-bit floats; no allocation except the arc's point list.
#pragma once
#include <vector>

#include "core/mesh/dimension.h"

namespace zelkor {

// The extension line from a measured point towards a dimension-line end: it
// starts `gap` short of the point's side (never swallowing the whole line)
// and runs `overshoot` past the line end.
void extension_line(Vec3 point, Vec3 line_end, float gap, float overshoot, Vec3& start, Vec3& end);

// count + 1 points of an angle layout's arc from the first arm to the second;
// empty for an invalid layout, count <= 0 or degenerate arms.
std::vector<Vec3> angular_arc_points(const DimensionLayout& layout, Vec3 centre, int count);

}  // namespace zelkor
