// Guides and dimensions drawn over the finished frame: hard two-pixel lines without depth
// test, after exposure and vignette, so they keep their exact colours. A line costs its
// clipped pixel length.
#pragma once
#include <cstdint>

#include "core/image/image.h"
#include "core/math/vec.h"
#include "core/mesh/dimension.h"
#include "render/cpu/raycast_settings.h"

namespace zelkor {

// A guide of kind 0 between a and b; any other kind an endless line through them (drawn
// 2000 units long), dashed 6 pixels on, 4 off, in (88, 112, 150).
void draw_guide(Image& image, const RaycastSettings& settings, Vec3 a, Vec3 b, std::uint8_t kind);

// A dimension laid out for the view direction, through the placement transform when given.
void draw_dimension(Image& image, const RaycastSettings& settings, const Dimension& dimension,
                    const Mat4* transform);

// The dimension line from start to end with its end marks (0 ticks, 1 arrows, 2 bars, 3 none).
void draw_dimension_line(Image& image, const RaycastSettings& settings, Vec3 start, Vec3 end,
                         std::uint8_t end_mark);

// A plain dimension-coloured segment between two world points.
void draw_dimension_segment(Image& image, const RaycastSettings& settings, Vec3 a, Vec3 b);

// The dimension-coloured pixel line between two pixel positions, two pixels wide.
void plot_line(Image& image, float x0, float y0, float x1, float y1);

}  // namespace zelkor
