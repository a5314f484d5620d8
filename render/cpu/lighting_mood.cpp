// Names of the lighting presets, indexed by mood number.
#include "render/cpu/lighting_mood.h"

#include <algorithm>
#include <array>

namespace zelkor {

// Maps a mood number to a name, a sun direction and a sky colour by three separate lookups that
// share no state. The path tracer takes the sun direction once per frame and the sky colour per
// sample, so each lookup has its own fallback for numbers outside the presets.
std::string_view lighting_mood_name(std::int32_t mood) {
    static constexpr std::array<std::string_view, 5> kNames = {"exterior_sun", "overcast",
                                                               "interior_warm", "dusk", "night"};
    return mood >= 0 && mood < static_cast<std::int32_t>(kNames.size())
               ? kNames[static_cast<std::size_t>(mood)]
               : "unknown";
}

Vec3 mood_sun_direction(LightingMood mood) {
    switch (mood) {
        case LightingMood::exterior_sun: return normalize(Vec3{0.35f, -0.25f, 0.9f});
        case LightingMood::overcast: return normalize(Vec3{0.2f, -0.2f, 1.0f});
        case LightingMood::interior_warm: return normalize(Vec3{0.1f, 0.2f, 0.9f});
        case LightingMood::dusk: return normalize(Vec3{0.8f, -0.1f, 0.25f});
        case LightingMood::night: return normalize(Vec3{0.2f, 0.1f, 1.0f});
    }
    // Reached only when the stored number matches no enumerator.
    return Vec3{0.0f, 0.0f, 1.0f};
}

std::array<float, 3> mood_sky_colour(LightingMood mood, float z) {
    switch (mood) {
        case LightingMood::exterior_sun: {
            // Brightness climbs from 0.5 at the horizon to 1 straight up: z = 0.5 gives t = 0.75
            // and blue 0.7125. Directions below the horizon stay at 0.5.
            const float t = 0.5f + 0.5f * std::max(0.0f, z);
            return {0.45f * t, 0.65f * t, 0.95f * t};
        }
        case LightingMood::overcast: return {0.70f, 0.72f, 0.75f};
        case LightingMood::interior_warm: return {0.15f, 0.12f, 0.10f};
        case LightingMood::dusk: {
            const float t = 0.4f + 0.6f * std::max(0.0f, z);
            return {0.55f * t, 0.35f * t, 0.35f * t};
        }
        case LightingMood::night: return {0.02f, 0.03f, 0.06f};
    }
    return {0.5f, 0.6f, 0.8f};
}

}  // namespace zelkor
