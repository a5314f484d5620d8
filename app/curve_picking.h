// Curves of the edited mesh under the cursor and inside a marquee: every point of a curve is
// put in world space (through the open node's transform when a node is open and no override
// camera is installed), projected with the view frame and tested on screen. A click costs
// one pass over the curves' points; a marquee the same. UI thread only.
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

struct CurvePick {
    std::uint64_t curve = 0;
    bool found = false;
};
// The alive, loose (not face-bound) curve of the edited mesh with two points or more, arcs
// only when ARCS_ONLY, whose projected polyline passes nearest to pixel (X, Y), under 7
// pixels; segments with an end that does not project are left out.
CurvePick pick_curve_at_screen(std::int32_t x, std::int32_t y, bool arcs_only);

}  // namespace zelkor
