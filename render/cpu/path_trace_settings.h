// The path tracer's vocabulary: the per-frame settings, and the document's lights flattened
// into the render lights the pixel workers sample. Building the lights is linear in the list.
#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/document/document.h"
#include "core/math/vec.h"
#include "render/cpu/lighting_mood.h"

namespace zelkor {

struct PathTraceSettings {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::int32_t samples_per_pixel = 4;  // below 1 counts as 1
    LightingMood mood = LightingMood::exterior_sun;
    bool denoise = true;
    // Interactive mode: at most 4 samples through the pixel centre, the sun's shadow ray on
    // even samples only, an early stop on low variance, no sky bounce, always filtered.
    bool fast = true;
    double time_budget_seconds = 0.5;  // 0 or less: no budget
    // A sub-rectangle of the frame, used only when both sizes are at least 1.
    std::int32_t region_x = 0;
    std::int32_t region_y = 0;
    std::int32_t region_width = 0;
    std::int32_t region_height = 0;

    // The interactive defaults ("4 spp, denoise, 0.5s"); a size below 2 is stored as 1.
    PathTraceSettings(std::int32_t width, std::int32_t height);
};

struct RenderLight {
    std::int32_t kind = kLightSun;  // 0 sun, 1 rect, 2 point, 3 spot
    Vec3 position;
    Vec3 direction;    // unit
    Vec3 half_axis_u;  // rect only
    Vec3 half_axis_v;  // rect only
    std::array<float, 3> colour{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float area = 0.0f;  // rect only
    float cos_inner = 1.0f;
    float cos_outer = 0.0f;
};

// The usable lights in list order: enabled, with intensity and colour above 0 and, for a rect,
// an area above 0. Null gives none.
std::vector<RenderLight> build_render_lights(const std::vector<Light>* lights);

// Half the panel's width and height as vectors: the width along up' x n, the height along the
// up vector made perpendicular to the direction n (a reference axis when they are parallel).
std::pair<Vec3, Vec3> rect_light_axes(const Light& light);

}  // namespace zelkor
