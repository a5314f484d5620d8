// Picking the curves of the edited mesh on screen: the curve under a viewport pixel (for
// clicks that pick arcs, circles, polygons and polylines) and the curves inside a marquee.
// Every point of a curve is put in world space (through the open node's transform when a
// node is open and no override camera is installed), projected with the view frame and
// tested on screen. One pass over the curves' points; UI thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// The alive, unbound curve (an arc curve only with ARCS_ONLY) of the edited mesh whose
// projected polyline passes nearest the pixel, measured to each segment between consecutive
// points (a closed curve's closing side is not tested), within 7 pixels; a segment must come
// strictly closer than the best so far. Points go through the open group's world transform
// unless a view-camera scope is installed.
std::optional<std::uint64_t> pick_curve_at_screen(std::int32_t x, std::int32_t y, bool arcs_only);

// The pixel points of curve CURVE of MESH (integer pixels stored as floats) in OUT; false
// (OUT partly filled) as soon as a point does not project (behind the eye, an empty view).
bool curve_screen_points(const Mesh& mesh, std::uint64_t curve, std::vector<Vec2>& out);

// The pickable curves of the edited mesh (Mesh::curve_selectable) whose points all project and
// that the rectangle catches (window: every point inside, crossing: a segment meets it), in
// index order.
std::vector<std::uint64_t> curves_in_marquee(std::int32_t left, std::int32_t top,
                                             std::int32_t right, std::int32_t bottom, int crossing);

// The marquee test of one curve projected to screen points: window mode (CROSSING false) wants
// every point inside the rectangle (borders included), crossing mode one segment meeting it
// (the closing segment too when CLOSED and three points or more). Fewer than two points: false.
bool polyline_meets_rect(bool crossing, int left, int top, int right, int bottom, const std::vector<Vec2>& points,
                         bool closed);

}  // namespace zelkor
