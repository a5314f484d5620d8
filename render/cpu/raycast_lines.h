// Line work over a shaded frame: one depth-tested routine with an anti-aliased disc brush and
// a blocky brush one cell thick, the edge passes of the render core (faded, hidden, edges and
// profiles, ghosts, selected outlines) and the model axes. Widths are in pixels of the image
// being drawn, times the render scale. A segment costs its clipped pixel length times the
// brush area.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/image/image.h"
#include "render/cpu/raycast_scene.h"
#include "render/cpu/raycast_settings.h"

namespace zelkor {

struct RenderLists;

struct LineStyle {
    std::uint8_t hidden_only = 0;  // 0: only in front of the surface; 1: only behind it
    float dash_period = 0.0f;      // pixels along the line; 0 solid
    float dash_duty = 0.5f;        // drawn fraction of a period
    float extend_px = 0.0f;        // pixels added beyond both ends
    float taper_near = 0.0f;       // view depth of the widest width
    float taper_far = 0.0f;        // view depth of the base width; active when far > near
    float near_width_factor = 1.0f;
    std::int32_t block_size = 0;  // cell size of the blocky brush; below 1 the disc brush

    bool tapered() const { return taper_far > taper_near; }
};

using LineColour = std::array<float, 3>;

// True when a line sample at view depth z lies behind the surface depth there.
inline bool line_sample_behind(float z, float surface) {
    return z - (0.003f * z + 0.02f) > surface;
}

// Segments through the settings' camera, near-clipped at depth 0.001, with the disc brush
// (or the blocky brush for a block size of 1 or more without taper).
void draw_lines(Image& image, const std::vector<float>& depth, const RaycastSettings& settings,
                const std::vector<LineSegment>& segments, const LineColour& colour, float width,
                float opacity, const LineStyle& style);

// The blocky brush for one projected segment (pixel x, y and view depth of each end).
void draw_block_lines(Image& image, const std::vector<float>& depth,
                      const RaycastSettings& settings, const std::array<float, 3>& a,
                      const std::array<float, 3>& b, const LineColour& colour, float opacity,
                      const LineStyle& style);

// The three model axes at the transform: solid positive halves, dashed negative halves.
void draw_axes(Image& image, const std::vector<float>& depth, const RaycastSettings& settings,
               float base_width, const Mat4& axes_transform);

// The edge passes of a frame in their order: faded segments, hidden edges (X-ray or back
// edges), edges (profiles bold when asked), ghost segments, selected outlines.
void draw_edge_passes(Image& image, const std::vector<float>& depth,
                      const RaycastSettings& settings, const ShadeOptions& options,
                      const RenderLists& lists, float scale);

}  // namespace zelkor
