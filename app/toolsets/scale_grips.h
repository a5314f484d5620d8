// The Scale tool's 26 grips on the selection box (eight corners, twelve edge
// middles, six face centres): their positions, the grip under the cursor, the
// fixed point and factors of a grip drag, the grip and measurement-box texts and
// the reading of typed scale values. All O(1) per grip; UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/actions/scale_grip_state.h"
#include "core/foundation/units.h"
#include "core/math/vec.h"
#include "generators/kelvo_scale.h"

namespace zelkor {

struct SceneNode;

// The grips, their codes (kBoxGripCodes: a grip scales along the axes whose code is not 1)
// and positions (scale_grip_position) and the axis colour names come from the grip-box
// deformation's tables.

enum class GripKind : std::uint8_t { Face = 1, Edge = 2, Corner = 3 };

struct ScaleFactors {
    float uniform = 1.0f;
    float x = 1.0f, y = 1.0f, z = 1.0f;
    bool ok = false;
};

struct ScaleEntry {
    double value = 0.0;
    bool is_length = false;
    bool ok = false;
};

bool grip_is_uniform(std::int32_t grip, bool toggle);
// Bit 0 x, bit 1 y, bit 2 z.
std::uint32_t grip_scaled_axes(std::int32_t grip, bool toggle, Vec3 box_min, Vec3 box_max);
// "Uniform" or the axis names joined by "/", then " Scale about " and "Center" or
// "Opposite Point"; empty when the grip scales nothing.
std::string scale_grip_label(std::int32_t grip, bool toggle, bool about_centre, Vec3 box_min, Vec3 box_max);
// The label with the drag's stored toggle and about-centre flags.
std::string scale_grip_label_wide(std::int32_t grip, Vec3 box_min, Vec3 box_max);
Vec3 scale_anchor(Vec3 box_min, Vec3 box_max, std::int32_t grip, bool about_centre);
Vec3 grip_scale_vector(std::int32_t grip, const ScaleFactors& factors, bool toggle);
ScaleFactors scale_factors_on_ray(Vec3 anchor, Vec3 grip_point, Vec3 ray_origin, Vec3 ray_direction,
                                  std::int32_t grip);
// The factors of the active drag for a viewport position.
ScaleFactors scale_factors_at_screen(std::int32_t x, std::int32_t y);
// Stores the modifiers; true when one changed (an active drag then follows them).
bool set_scale_modifiers(bool about_centre, bool toggle);
// The grip under a viewport position, or -1.
std::int32_t scale_grip_at_screen(std::int32_t x, std::int32_t y);
// The nearest distance within RADIUS; among the distances within SLACK of it the
// grip of the highest kind. Negative distances are no candidates.
std::int32_t pick_grip(const float* distances, std::int32_t count, float radius, float slack);
std::string scale_box_label(std::int32_t grip, bool toggle, Vec3 box_min, Vec3 box_max);
std::string scale_box_value(std::int32_t grip, bool toggle, float fx, float fy, float fz, Vec3 box_min,
                            Vec3 box_max);
ScaleEntry parse_scale_entry(std::string_view text, LengthUnit unit);
bool parse_typed_scale(std::int32_t grip, bool uniform, std::string_view text, Vec3 box_min, Vec3 box_max,
                       LengthUnit unit, float out[3]);

}  // namespace zelkor
