// The one 3-D cursor point the tool-side handlers take, and the values the measurement box
// and the heads-up display derive from it while a tool works: the rotation, the wall's
// length or bulge, the direction toward the cursor, the axis offered while a Rotate value is
// typed (the typed copy count that turns the last Move copy into an array is the typed
// values', in input/). UI thread only; each call is O(1) apart from the one screen pick of
// tool_cursor_point.
#pragma once
#include <cstdint>
#include <string>

#include "app/actions/tool.h"
#include "core/math/vec.h"
#include "tools/inference.h"
#include "tools/rotate_tool.h"

namespace zelkor {

// Line, Rectangle, Move, Rotate, Offset, Tape, Dimensions, Circle, Pie, Arc, 2 Point Arc,
// Mirror, Wall and Place Component: the current snap replaces their cursor point, the hover
// timer and mouse moves refresh the snap only for them, and only theirs is marked.
bool tool_uses_snap_point(ToolKind kind);

// The cursor point of the active tool: frozen while the view is being navigated; else the
// model point under the last mouse position, replaced by the current snap for the tools
// that take it (tool_uses_snap_point), then pulled onto a square or golden rectangle while
// the Rectangle tool drags its second corner. The result is remembered for the frozen case.
Vec3 tool_cursor_point();

// While the Rectangle tool drags its second corner on a level plane (|normal.z| >= 0.999)
// and the hover snap is none or On Face: POINT moved so that the rectangle is a square (side
// ratio within 0.035 of 1: both sides take the longer) or a golden rectangle (within 0.05 of
// 1.618034: the shorter side becomes the longer / 1.618034), signs kept, z unchanged; else
// POINT unchanged. Sets the application's shape marker to 1, 2 or 0 to match.
Vec3 snap_rectangle_corner(Vec3 point);

// The Rotate tool's (or the Protractor's) rotation toward the cursor point; false for any
// other tool or before the centre is placed.
bool rotate_tool_measure(RotationFrame& measure);

// The Wall tool's measure in plan (x and y only): "Bulge" and the cursor's distance from the
// pending arc's chord while an arc waits for its bulge, else "Length" and the distance from
// the last placed point. False without a placed point (or for a chord shorter than 1e-6).
bool wall_tool_measure(const char*& label, float& value);

// The unit direction from POINT toward the cursor point: the locked axis (1, 2, 3), turned to
// the cursor's side, when one is held; false when the cursor is within 1e-5 of POINT.
bool cursor_direction_from(Vec3 point, Vec3& direction);

// The axis offered while a Rotate value is typed: the locked axis, else the direction the
// current snap implies, else the remembered last direction; false when none.
bool rotate_axis_hint(Vec3& direction);

// The direction a snap implies: its own direction normalised when longer than 1e-5, else the
// unit axis of an On Red / Green / Blue Axis snap; false otherwise.
bool snap_implied_direction(const SnapResult& snap, Vec3& direction);

}  // namespace zelkor
