// The path tracer's lighting presets: the LightingMood numbers, their names, sun directions
// and sky colours.
// A mood is a plain 32-bit number, so a value outside the five presets can be
// carried (it renders with a neutral sky) and is named "unknown". Constant time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/math/vec.h"

namespace zelkor {

// Any 32-bit value may be stored; only 0..4 are presets.
enum class LightingMood : std::int32_t {
    exterior_sun = 0,
    overcast = 1,
    interior_warm = 2,
    dusk = 3,
    night = 4,
};

// 0 "exterior_sun", 1 "overcast", 2 "interior_warm", 3 "dusk", 4 "night";
// any other value "unknown".
std::string_view lighting_mood_name(std::int32_t mood);

// Unit direction from the scene towards the mood's sun; (0, 0, 1) for a value outside the
// presets.
Vec3 mood_sun_direction(LightingMood mood);

// The mood's linear sky colour for a unit direction whose vertical component is z.
std::array<float, 3> mood_sky_colour(LightingMood mood, float z);

}  // namespace zelkor
