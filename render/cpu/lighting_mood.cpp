// Names of the lighting presets, indexed by mood number.
#include "render/cpu/lighting_mood.h"

#include <array>

namespace zelkor {

std::string_view lighting_mood_name(std::int32_t mood) {
    static constexpr std::array<std::string_view, 5> kNames = {"exterior_sun", "overcast",
                                                               "interior_warm", "dusk", "night"};
    return mood >= 0 && mood < static_cast<std::int32_t>(kNames.size())
               ? kNames[static_cast<std::size_t>(mood)]
               : "unknown";
}

}  // namespace zelkor
