// The hover snap of the drawing tools: the inference engine's snap refined by the searches it
// does not make (exact edge midpoints, screen-near vertices through the pick frustum, guides,
// axis lines through the anchor and the from-point), then the document's angle and length
// steps; and the developer aid that writes an edge's length into the status line. One call
// per mouse move: the engine query plus a frustum query of the spatial index, never a scan of
// all vertices while a frustum exists. UI thread only; the caller installs the camera of the
// edit context (ViewCameraScope) so that points are in the edited mesh's coordinates.
#pragma once
#include <cstdint>
#include <string>

#include "core/math/vec.h"
#include "tools/inference.h"

namespace zelkor {

// The snap for cursor POINT at viewport pixel (X, Y).
SnapResult snap_hover_point(Vec3 point, std::int32_t x, std::int32_t y);
// The same, then turned onto the angle step about the Rotate tool's pivot (while it has its
// pivot and start ray) or moved onto the length step from the anchor; strong snaps (Endpoint,
// Midpoint, On Edge, Center, Intersection) and the plan view are left as they are.
SnapResult snap_hover_point_with_increments(Vec3 point, std::int32_t x, std::int32_t y);

// The hover of the tools that take the snap as their point (tool_uses_snap_point) at pixel
// (X, Y) with cursor POINT: the snap is found and becomes the shown one (AppState::hover_snap,
// which the marker draws), remembered with its pixel; for Move, Rotate and Line its direction
// becomes the remembered last direction. For any other tool the shown snap is cleared.
void show_hover_snap(Vec3 point, std::int32_t x, std::int32_t y);
// The point a snapping tool takes at pixel (X, Y): the shown snap when it was found for that
// pixel, else the snap found there now (shown from then on); POINT when nothing snaps. A
// click, a release and the tool's hover all take their point here, so that what is committed
// is what the marker showed.
Vec3 shown_snap_point(Vec3 point, std::int32_t x, std::int32_t y);
// Forgets the shown snap (a new model, a tool change): no marker stays on screen.
void clear_hover_snap();

// With Developer Info on: " len=" and the length of EDGE of the edited mesh (none for -1) or
// LENGTH (when above 0) in the document's unit, appended to TEXT.
void append_edge_length_info(std::string& text, std::int32_t edge);
void append_length_info(std::string& text, float length);

}  // namespace zelkor
