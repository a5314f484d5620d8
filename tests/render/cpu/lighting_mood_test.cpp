// Lighting preset names: every preset by number, and the fallback for values
// outside the five presets (negative, just past the end, the extremes).
#include "render/cpu/lighting_mood.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelkor {
namespace {

TEST(LightingMoodName, NamesEveryPresetByNumber) {
    struct Case {
        LightingMood mood;
        std::string_view name;
    };
    const Case cases[] = {{LightingMood::exterior_sun, "exterior_sun"},
                          {LightingMood::overcast, "overcast"},
                          {LightingMood::interior_warm, "interior_warm"},
                          {LightingMood::dusk, "dusk"},
                          {LightingMood::night, "night"}};
    std::int32_t expected_number = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<std::int32_t>(c.mood), expected_number++) << c.name;
        EXPECT_EQ(lighting_mood_name(static_cast<std::int32_t>(c.mood)), c.name);
    }
}

TEST(LightingMoodName, AnyOtherValueIsUnknown) {
    for (std::int32_t mood : {5, -1, 100, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(lighting_mood_name(mood), "unknown") << mood;
    }
}

}  // namespace
}  // namespace zelkor
