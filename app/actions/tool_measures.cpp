// The tool's cursor point and the measures derived from it, and the typed copy count that
// turns the last Move copy into an array.
#include "app/actions/tool_measures.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "tools/snap_cursor.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/view/view_frame.h"
#include "app/services/window_input_state.h"
#include "app/view/viewport_presentation.h"
#include "tools/move_tool.h"
#include "tools/protractor_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/wall_tool.h"

namespace zelkor {

bool tool_uses_snap_point(ToolKind k) {
    switch (k) {
        case kToolLine: case kToolRectangle: case kToolMove: case kToolRotate: case kToolOffset:
        case kToolTape: case kToolMeasure: case kToolCircle: case kToolPie: case kToolCenterArc:
        case kToolTwoPointArc: case kToolMirror: case kToolWall:
        // A component goes where the marker shows, as a Move takes the selection there.
        case kToolPlaceComponent: return true;
        default: return false;
    }
}

namespace {

// Any number other than 1, 2 or 3 gives the zero vector, so callers pass a checked axis.
Vec3 unit_axis(int axis) {
    return {axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f};
}

// The locked axis 1, 2 or 3 while the inference lock holds one, else 0.
int held_axis(const AppState& s) {
    // A lock can hold a direction that is none of the three axes; that case also comes out as 0.
    if (!s.inference.locked_dir) return 0;
    const int axis = s.inference.locked_axis();
    return axis >= 1 && axis <= 3 ? axis : 0;
}

}  // namespace

Vec3 snap_rectangle_corner(Vec3 point) {
    AppState& s = app();
    // Cleared before any early return, so a marker from the last mouse position cannot stay on
    // screen.
    s.shape_marker = 0;
    if (s.active_tool_kind != kToolRectangle || !s.active_tool) return point;
    // The cast relies on the active kind and the tool object matching, as activate_tool sets them
    // together.
    const auto& r = static_cast<const RectangleTool&>(*s.active_tool);
    if (!r.has_corner || !(std::fabs(r.plane.normal.z) >= 0.999f)) return point;
    if (s.hover_snap.kind != 0 && s.hover_snap.kind != 4) return point;  // a real snap wins
    const float a = point.x - r.corner.x, b = point.y - r.corner.y;
    // Sides below 1e-4 are refused, which also keeps the division for the ratio away from zero;
    // the negated form refuses NaN.
    if (!(std::fabs(a) >= 1e-4f) || !(std::fabs(b) >= 1e-4f)) return point;
    const float longer = std::max(std::fabs(a), std::fabs(b)), shorter = std::min(std::fabs(a), std::fabs(b));
    constexpr float kGolden = 1.618034f;
    const float ratio = longer / shorter;
    if (!std::isfinite(ratio)) return point;
    float side_a = std::fabs(a), side_b = std::fabs(b);
    // Sides of 4 and 3.9 give a ratio of about 1.026, within 0.035 of 1, so both become 4.
    if (std::fabs(ratio - 1.0f) < 0.035f) {
        side_a = side_b = longer;
        s.shape_marker = 1;
    } else if (std::fabs(ratio - kGolden) < 0.05f) {
        (side_a < side_b ? side_a : side_b) = longer / kGolden;
        // Sides of 5 and 3.1 give about 1.613, so the shorter side becomes 5 / 1.618034, about
        // 3.09, and the longer stays.
        s.shape_marker = 2;
    } else {
        return point;
    }
    // The sides were handled as absolute lengths, so the signs of the drag are put back to keep
    // the rectangle on the cursor's side of the first corner.
    return {r.corner.x + std::copysign(side_a, a), r.corner.y + std::copysign(side_b, b), point.z};
}

// Each step may override the one before: the picked or plan point, then the hover snap, then the
// rectangle pull. The stored point is what later calls return during navigation.
Vec3 tool_cursor_point() {
    AppState& s = app();
    // In the edited context's coordinates, whoever asks (a paint, a key, a typed value).
    const ViewCameraScope scope;
    WindowInputState& in = input_state();
    // If no point was stored before the navigation began, one is worked out now and then held.
    if (in.cursor_point_valid && is_navigating(s)) return in.cursor_point;
    const PlanViewState& plan = s.plan;
    Vec3 point = plan.plan_view && uses_plan_snaps(s.active_tool_kind) && plan.snap.on_plane
                     ? plan.snap.world
                     : pick_at_screen(s.last_mouse[0], s.last_mouse[1]).point;
    if (tool_uses_snap_point(s.active_tool_kind) && s.hover_snap.kind != 0) point = s.hover_snap.position;
    // Must follow the snap, because the pull leaves the point alone when a snap other than kind 0
    // or 4 has set it.
    point = snap_rectangle_corner(point);
    in.cursor_point = point;
    in.cursor_point_valid = true;
    return point;
}

bool rotate_tool_measure(RotationFrame& measure) {
    AppState& s = app();
    if (!s.active_tool) return false;
    if (s.active_tool_kind == kToolRotate)
        return static_cast<const RotateTool&>(*s.active_tool).rotation_frame(tool_cursor_point(), measure);
    if (s.active_tool_kind == kToolProtractor)
        return static_cast<const ProtractorTool&>(*s.active_tool).rotation_frame(tool_cursor_point(), measure);
    return false;
}

bool wall_tool_measure(const char*& label, float& value) {
    AppState& s = app();
    if (s.active_tool_kind != kToolWall || !s.active_tool) return false;
    const auto& wall = static_cast<const WallTool&>(*s.active_tool);
    if (wall.points.empty()) return false;
    const Vec3 p = wall.points.back();
    const Vec3 c = tool_cursor_point();
    const float cx = c.x - p.x, cy = c.y - p.y;
    if (wall.curved && wall.arc_pending) {
        const float ex = wall.arc_end.x - p.x, ey = wall.arc_end.y - p.y;
        const float chord = std::sqrt(ex * ex + ey * ey);
        if (chord < 1e-6f) return false;
        label = "Bulge";
        // The cross product divided by the chord length is the distance to the chord's line. With
        // the chord (4, 0) and the cursor at (1, 2) from its start, |1*0 - 2*4| / 4 = 2.
        value = std::fabs(cx * ey - cy * ex) / chord;
        return true;
    }
    label = "Length";
    value = std::sqrt(cx * cx + cy * cy);
    return true;
}

bool cursor_direction_from(Vec3 point, Vec3& direction) {
    const AppState& s = app();
    const Vec3 d = tool_cursor_point() - point;
    if (const int axis = held_axis(s)) {
        const Vec3 u = unit_axis(axis);
        // With axis 1 held and the cursor at (-3, 1, 0) from the point, the result is (-1, 0, 0).
        // A held axis always gives a direction, even with the cursor on the point itself.
        direction = dot(d, u) < 0.0f ? -1.0f * u : u;
        return true;
    }
    const float len = length(d);
    if (!(len > 1e-5f)) return false;
    direction = d * (1.0f / len);
    return true;
}

bool snap_implied_direction(const SnapResult& snap, Vec3& direction) {
    const float len = length(snap.direction);
    if (len > 1e-5f) {
        direction = snap.direction * (1.0f / len);
        return true;
    }
    if (snap.kind >= 7 && snap.kind <= 9) {
        // Snap kinds 7, 8 and 9 map to the axes 1, 2 and 3.
        direction = unit_axis(snap.kind - 6);
        return true;
    }
    return false;
}

// Unlike cursor_direction_from, a held axis is returned in its positive sense, whichever side the
// cursor is on.
bool rotate_axis_hint(Vec3& direction) {
    const AppState& s = app();
    if (const int axis = held_axis(s)) {
        direction = unit_axis(axis);
        return true;
    }
    if (snap_implied_direction(s.hover_snap, direction)) return true;
    if (s.typing.last_direction_valid) {
        direction = s.typing.last_direction;
        return true;
    }
    return false;
}

}  // namespace zelkor
