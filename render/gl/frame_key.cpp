// Equality of two frame keys: a held frame is reused only for an equal record.
#include <cstring>

#include "render/gl/gpu_viewport.h"

namespace zelkor {

namespace {
// Exact comparison without tolerance: the smallest camera move counts as a change, and a NaN
// component never equals itself, so such a key matches nothing.
bool same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

// Covers the camera alone; the frame size is compared in same_settings.
bool FrameKey::same_view(const FrameKey& a, const FrameKey& b) {
    const Camera& x = a.camera;
    const Camera& y = b.camera;
    return same(x.eye, y.eye) && same(x.target, y.target) && same(x.up, y.up) && x.fov == y.fov &&
           x.ortho == y.ortho && x.ortho_height == y.ortho_height;
}

bool FrameKey::same_settings(const FrameKey& a, const FrameKey& b) {
    return a.width == b.width && a.height == b.height && a.world_axes == b.world_axes &&
           a.scale_figure == b.scale_figure && a.beauty == b.beauty && a.show_edges == b.show_edges &&
           a.exposure == b.exposure && a.vignette == b.vignette && a.fog_density == b.fog_density &&
           a.xray == b.xray && a.monochrome == b.monochrome && a.hidden_line == b.hidden_line &&
           a.back_faces_tinted == b.back_faces_tinted && a.wireframe == b.wireframe &&
           std::memcmp(a.axes_transform.m, b.axes_transform.m, sizeof a.axes_transform.m) == 0 &&
           a.profiles == b.profiles && a.back_edges == b.back_edges && a.extension == b.extension &&
           a.depth_cue == b.depth_cue && a.shadows == b.shadows && a.sun_lit == b.sun_lit &&
           same(a.sun, b.sun) && a.photo_background == b.photo_background &&
           a.section_active == b.section_active && same(a.section_point, b.section_point) &&
           same(a.section_normal, b.section_normal);
}

}  // namespace zelkor
