// Box deformation by the grips of a box around a selection: the four modes (scaling,
// tapering, planar shearing, stretching), the 26 grips with their codes and positions, what
// a picked grip means, the parameters of one deformation, the mapping of a point in box
// space and the preview of the deformed box. Everything is a small value function: O(1) per
// point, the preview eight corners and twelve edges; no state, nothing thrown.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/math/vec.h"
#include "core/view/tool_preview.h"

namespace zelkor {

inline constexpr std::int32_t kKelvoBoxScaling = 0;
inline constexpr std::int32_t kKelvoBoxTapering = 1;
inline constexpr std::int32_t kKelvoBoxPlanarShearing = 2;
inline constexpr std::int32_t kKelvoBoxStretching = 3;

// One row of the constant mode table; `mode` equals the row's position.
struct KelvoScaleMode {
    std::int32_t mode;
    std::string_view label;
    std::string_view title;
    std::string_view tooltip;
    std::string_view command_suffix;
    std::string_view icon_file;
};

// Modes 0 to 3; any other value, negative ones included, gives row 0.
const KelvoScaleMode& kelvo_scale_mode(std::int32_t mode);

inline constexpr std::int32_t kBoxGripCount = 26;
// Per grip and axis x, y, z: 0 the box minimum, 1 its middle, 2 its maximum. Corners 0-7
// (bit 0 x, bit 1 y, bit 2 z at the maximum), edge middles 8-19, face centres 20-25. An
// axis whose code is not 1 is an outer axis of the grip.
extern const std::array<std::array<std::uint8_t, 3>, kBoxGripCount> kBoxGripCodes;

// The grip's point on the box: per axis the minimum, the middle or the maximum; the box
// centre for an index outside 0-25.
Vec3 scale_grip_position(Vec3 box_min, Vec3 box_max, std::int32_t grip);
// The grip (0-25) whose position lies nearest the point (squared distance; the lower index
// on a tie); -1 when the box's minimum exceeds its maximum on an axis or no distance is
// below 1e30 (a point that is not finite).
std::int32_t scale_grip_nearest_point(Vec3 box_min, Vec3 box_max, Vec3 point);

// The colour names of the axes of a mask (bit 0 "Red", bit 1 "Green", bit 2 "Blue") in the
// order x, y, z, joined by the separator.
std::string axis_colour_names(std::uint32_t mask, std::string_view separator);

// What a picked grip means for one mode.
struct KelvoGripPick {
    std::uint8_t valid = 0;
    std::int32_t grip = -1;
    std::array<std::uint8_t, 3> axes{0, 0, 0};  // the axes the deformation changes
    std::int32_t ref_axis = -1;    // tapering and shearing: the axis the effect grows along
    std::int32_t ref_side = 1;     // the grip's code on ref_axis; 1 without one
    std::int32_t shear_axis = -1;  // shearing: the axis points move along
    std::int32_t shear_sign = 0;   // shearing: +1 when the grip's code on shear_axis is 2, else -1
};

// Everything one deformation needs; box, factors and angle are in box space (the angle in
// radians).
struct KelvoScaleParams {
    std::int32_t mode = kKelvoBoxScaling;
    KelvoGripPick pick;
    Aabb box;
    std::array<float, 3> factors{1.0f, 1.0f, 1.0f};
    double angle = 0.0;
    std::uint8_t about_centre = 0;

    // True when the deformation changes nothing: no valid pick; in shearing an angle below
    // 1e-12 in magnitude; otherwise no flagged axis with a factor more than 1e-9 from 1.
    bool is_identity() const;
};

bool kelvo_grip_allowed(std::int32_t mode, std::int32_t grip);
// PREFERRED_AXIS 0, 1, 2 for x, y, z or -1 for none; it is taken as the reference axis of
// tapering and shearing when it is an outer axis of the grip.
KelvoGripPick kelvo_pick_grip(std::int32_t mode, std::int32_t grip, std::int32_t preferred_axis);

// The point mapped by the deformation, box space to box space, computed in double and
// returned as 32-bit floats; unchanged for a pick that is not valid, and unchanged when the
// mapped point would not be finite in 32 bits (a box or factor out of range).
Vec3 kelvo_transform_point(const KelvoScaleParams& params, Vec3 point);

// True when the box, the factors and the angle are all finite: the commands deform nothing
// otherwise.
bool kelvo_params_finite(const KelvoScaleParams& params);
// True when the mapping turns space inside out: scaling or stretching with an odd number of
// negative factors on the flagged axes. Faces deformed by such a mapping are reversed so
// that closed solids keep their outward side.
bool kelvo_mirrors(const KelvoScaleParams& params);

// The deformed box in world space (FRAME maps box space to world): eight mapped corners,
// their twelve edges and one marker of kind 1 at the undeformed pivot. With a pick that is
// not valid the preview is ok but empty.
ToolPreview kelvo_preview(const KelvoScaleParams& params, const Mat4& frame);

}  // namespace zelkor
