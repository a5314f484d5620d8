// The one snap call of the tools, the switch of the tools that take plan-view snaps, and
// the arc constructions of the arc tools (in the XY plane of the coordinates given). All
// O(1) apart from the inference query that snap_cursor runs.
#pragma once
#include "core/math/vec.h"
#include "tools/tool.h"

namespace zelkor {

// An arc running counter-clockwise from start about centre by sweep radians, in [0, 2 pi).
struct ArcDef {
    Vec3 centre;
    Vec3 start;
    float sweep = 0.0f;
    float radius = 0.0f;
};

// The tolerance of every tool snap, whatever the view.
inline constexpr float kToolSnapTolerance = 0.15f;

// The snapped point of p: the engine's answer (along the locked direction when lock is set)
// unless the point is exact or there is no engine; p when nothing snaps.
Vec3 snap_cursor(const ToolContext& context, Vec3 p, bool lock);

// True for the 18 kinds that draw on the plan's work plane while the plan view is on.
bool uses_plan_snaps(ToolKind kind);

// The arc from a to b whose middle lies bulge from the chord's midpoint along its left
// normal; false (out untouched) for a chord under 1e-6, a bulge under a thousandth of the
// half chord, or no output record.
bool arc_from_chord_and_bulge(Vec3 a, Vec3 b, float bulge, ArcDef* out);
// The arc from start through middle to end; false for collinear points, a radius not above
// 1e-5 or above 1e6, a sweep not above 1e-5, or no output record.
bool arc_through_three_points(Vec3 start, Vec3 middle, Vec3 end, ArcDef* out);

}  // namespace zelkor
