// The scale figure: a built-in picture of a standing person 1.75 m tall, decoded from its
// run-length levels into a ten-image chain (built once per process, then shared read-only by
// the ray-caster and the viewport's texture), a vertical quad turned towards the camera, and
// its drawing into a ray-cast frame with the depth test. Drawing costs the quad's pixel box.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/image/image.h"
#include "core/math/vec.h"
#include "render/cpu/raycast_settings.h"

namespace zelkor {

// Where both the ray-caster and the viewport stand the figure.
inline constexpr Vec3 kScaleFigureAnchor{-1.0f, -1.2f, 0.0f};

struct ScaleFigureQuad {
    Vec3 origin;  // bottom-left corner
    Vec3 width;   // horizontal
    Vec3 height;  // always (0, 0, 1.75)
};

// One size level of the sprite: 20 x 64, 40 x 128, 80 x 256 or 159 x 512 (level clamped to
// [0, 3]); transparent pixels are all zero.
Image decode_scale_figure(std::int32_t level);

// Half the size (integer division, at least 1), each byte the rounded mean of a 2 x 2 block
// with edge pixels repeated; colours stay weighted by coverage.
Image halve_image(const Image& image);

// Fills `out` with the chain 159 x 512, 79 x 256, ... down to 1 x 1 (ten images).
void build_scale_figure_mips(std::vector<Image>& out);

// The chain built on first use, safely from any thread, and kept for the process's life.
const std::vector<Image>& scale_figure_mips();

// The quad at the anchor facing the camera's eye around the vertical, narrowed when the view
// looks steeply down.
ScaleFigureQuad scale_figure_quad(const Camera& camera, Vec3 target, Vec3 anchor);

// Bilinear sample at (u, v) in [0, 1] (clamped), edge pixels repeated; channels in [0, 1].
std::array<float, 4> sample_bilinear(const Image& image, float u, float v);

// Draws the figure into a frame of width x height with its depth buffer (read, not written).
void draw_scale_figure(Image& image, const std::vector<float>& depth,
                       const RaycastSettings& settings, std::int32_t width, std::int32_t height);

}  // namespace zelkor
