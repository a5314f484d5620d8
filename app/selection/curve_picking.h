// Curves of the edited mesh inside a marquee: every point of a curve is put in world space
// (through the open node's transform when a node is open and no override camera is
// installed), projected with the view frame and tested on screen. One pass over the curves'
// points; UI thread only. The pick at one pixel is pick_curve_at_screen (curve_pick.h).
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// The pixel points of curve CURVE of MESH (integer pixels stored as floats) in OUT; false
// (OUT partly filled) as soon as a point does not project (behind the eye, an empty view).
bool curve_screen_points(const Mesh& mesh, std::uint64_t curve, std::vector<Vec2>& out);

// The pickable curves of the edited mesh (Mesh::curve_selectable) whose points all project and
// that the rectangle catches (window: every point inside, crossing: a segment meets it), in
// index order.
std::vector<std::uint64_t> curves_in_marquee(std::int32_t left, std::int32_t top,
                                             std::int32_t right, std::int32_t bottom, int crossing);

}  // namespace zelkor
