// The viewport image the CPU ray-caster makes when no GPU frame is shown: its sample count
// (one while the view moves and for 150 ms after, then the anti-aliasing level), the key it
// was made with and the test that lets a paint show it again, the render itself, and the
// square thumbnail of one item's geometry. Rendering is linear in the pixels times the
// samples; the key test is linear in the selected faces. UI thread only, except
// render_thumbnail, which runs on the thumbnail worker on geometry the worker owns.
#pragma once
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/image/image.h"

namespace zelkor {

class MaterialLibrary;
class Mesh;
struct RaycastSettings;

// The key of a CPU frame: what it shows and the size it was asked for.
struct CpuFrameKey {
    Camera camera;
    bool beauty = false;
    std::int32_t samples = 1;
    std::int32_t hovered_face = -1;
    std::vector<std::uint32_t> selected_faces;
    std::int32_t width = 0, height = 0;
    std::uint64_t fingerprint = 0;
};

// The last CPU (or read-back) image: BGRA pixels, rows top-down unless bottom_up.
struct CpuFrame {
    std::vector<std::uint8_t> pixels;
    std::int32_t width = 0, height = 0;
    bool bottom_up = false;
    bool from_gpu = false;
    CpuFrameKey key;
};

std::int32_t frame_sample_count();
bool cpu_frame_is_current(std::int32_t width, std::int32_t height);
void render_cpu_frame(std::int32_t width, std::int32_t height);

// The ray-caster's settings for the view: camera, materials, styles and flags, sun, section,
// fog, vignette and exposure (no highlights).
RaycastSettings view_raycast_settings();

// A SIZE x SIZE picture of GEOMETRY from the front right above; false when it has no
// alive vertex or the render falls short.
bool render_thumbnail(const Mesh& geometry, const MaterialLibrary& materials, std::int32_t size,
                      Image& out);

// The current view rendered by the CPU ray-caster at WIDTH x HEIGHT into RGBA
// pixels, rows top-down.
bool raycast_view(std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace zelkor
