// The woodworking board every joint works on: its axes and sides, the measured box with its
// validity test, the joint options, 2-D rectangles and the ring builders (rectangles, notched
// rectangles, corner notches, frames) that joints are made of, and the check every ring list
// passes before a mesh is touched. All pure value functions; each costs O(points).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"

namespace zelkor {

class Mesh;

// A board axis: 0 length, 1 width, 2 thickness.
using PanelAxis = std::uint8_t;
inline constexpr PanelAxis kPanelLength = 0;
inline constexpr PanelAxis kPanelWidth = 1;
inline constexpr PanelAxis kPanelThickness = 2;

// A board side = axis * 2 + end; end 0 is the side at coordinate 0 of the axis, end 1 the side
// at the axis' full extent. A min side faces -axis, a max side +axis.
using BoardSide = std::uint8_t;
inline constexpr BoardSide kLengthMin = 0;
inline constexpr BoardSide kLengthMax = 1;
inline constexpr BoardSide kWidthMin = 2;
inline constexpr BoardSide kWidthMax = 3;
inline constexpr BoardSide kThicknessMin = 4;
inline constexpr BoardSide kThicknessMax = 5;

// "length", "width", "thickness"; "?" for any other value.
std::string_view panel_axis_name(PanelAxis axis);

// One rectangular board: a panel-local point (x, y, z) with x in [0, length], y in [0, width]
// and z in [0, thickness] lies at origin + x * x_axis + y * y_axis + z * z_axis.
struct PanelBox {
    Vec3 origin{0.0f, 0.0f, 0.0f};
    Vec3 x_axis{1.0f, 0.0f, 0.0f};
    Vec3 y_axis{0.0f, 1.0f, 0.0f};
    Vec3 z_axis{0.0f, 0.0f, 1.0f};
    float length = 0.6f;
    float width = 0.4f;
    float thickness = 0.018f;

    // length for axis 0, width for axis 1, thickness for any other value.
    float extent(int axis) const;
    // True when the extents exceed the tolerance and the axes form a unit, perpendicular,
    // right-handed frame within it (a NaN anywhere fails). Callers pass 1e-4.
    bool is_valid(float tolerance) const;
};

// The box of an oriented box fit: the same axes, full extents, and the corner at
// centre - h0 * axis0 - h1 * axis1 - h2 * axis2. Not tested for validity.
PanelBox panel_box_from_obb(const OrientedBox& box);

// Options shared by every joint. The interactive program passes the defaults below.
struct PanelOptions {
    // Weld tolerance of the joints in metres (finer than the mesh-wide 1e-4).
    float weld_eps = 1e-5f;
    // Material of faces a cut exposes; -1 takes the material of the face that was cut.
    std::int32_t cut_material = -1;
};

// The options' cut material when it is not -1; otherwise the material of the face when the id
// is inside the face array (alive or not), else 0.
std::int32_t cut_material_for(const Mesh& mesh, std::uint32_t face, const PanelOptions& options);

// A rectangle in the (u, v) coordinates of one face. Corners c0 (u_min, v_min),
// c1 (u_max, v_min), c2 (u_max, v_max), c3 (u_min, v_max); edge k runs from c_k to c_(k+1).
struct PanelRect {
    float u_min = 0.0f;
    float u_max = 0.0f;
    float v_min = 0.0f;
    float v_max = 0.0f;
};

// The boundary of one new board face in panel-local coordinates, the outward direction it must
// face (a unit board axis) and its material. Point order is free: the emitter reverses a ring
// whose own normal disagrees with `normal`.
struct JointRing {
    std::vector<Vec3> points;
    Vec3 normal;
    std::int32_t material = 0;
};

// Points lifted from the (u, v) plane of a face onto the plane where coordinate `fixed` is
// `coordinate`: (s, t) becomes the point with that coordinate, s on the u axis, t on the v axis.
// Axis numbers above 2 stand for the thickness axis, as in PanelBox::extent.
std::vector<Vec3> lift_ring(const std::vector<Vec2>& points, PanelAxis fixed, float coordinate,
                            PanelAxis u_axis, PanelAxis v_axis);
// The ring (u_from, v_from), (u_to, v_from), (u_to, v_to), (u_from, v_to) lifted onto the plane.
std::vector<Vec3> side_rectangle(PanelAxis fixed, float coordinate, PanelAxis u_axis, float u_from,
                                 float u_to, PanelAxis v_axis, float v_from, float v_to);

// The corners c0, c1, c2, c3.
std::vector<Vec2> rect_ring(const PanelRect& rect);
// The outer rectangle with the notch rectangle taken out of edge 0..3 (eight points), reaching
// from that edge to the notch's far side. An edge number outside 0..3 gives an empty ring.
std::vector<Vec2> notched_rect_ring(const PanelRect& outer, const PanelRect& notch, int edge);
// The rectangle with corner 0..3 cut away by a size_u x size_v rectangle (six points, an L).
// A corner number outside 0..3 gives an empty ring.
std::vector<Vec2> corner_notched_ring(const PanelRect& rect, int corner, float size_u,
                                      float size_v);
// The four quads that tile the outer rectangle around the inner one; quad k is outer c_k,
// outer c_(k+1), inner c_(k+1), inner c_k.
std::array<std::vector<Vec2>, 4> frame_quads(const PanelRect& outer, const PanelRect& inner);

// Twice the vector area of a ring, unnormalised; zero for fewer than three points.
Vec3 ring_normal(const std::vector<Vec3>& points);

// Refusal texts of validate_rings.
inline constexpr std::string_view kRingTooFewPoints = "internal: ring with fewer than three points";
inline constexpr std::string_view kRingBelowWeld =
    "joint feature is smaller than the weld tolerance";
inline constexpr std::string_view kRingDegenerate = "internal: degenerate ring";

// Checks rings in order; the first failure's text, or an empty view when every ring passes.
// A distance counts as within the tolerance when it is not greater than it.
std::string_view validate_rings(const std::vector<JointRing>& rings, float tolerance);

}  // namespace zelkor
