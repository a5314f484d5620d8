/*
 * Chooses the camera in use and turns it into a frame that projects world points to pixels.
 * ViewCameraScope moves the view camera into the open node's coordinates and points active_camera
 * at its own copy. A ViewFrame reads that pointer once, when it is built, so the scope has to
 * exist before the frame does.
 */
#include "app/view/view_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zelkor {

const Camera* active_camera = nullptr;

ContextFrame edit_context_frame(AppState& state) {
    if (!state.open_node) return {};
    EditFrameCache& c = state.edit_frame_cache;
    const std::uint64_t stamp = state.history.stamp();
    const Mat4& local = state.open_node->transform;
    if (c.valid && c.node == state.open_node && c.stamp == stamp &&
        std::memcmp(c.local.m, local.m, sizeof local.m) == 0)
        return c.frame;
    // Node, stamp and local matrix are the key tested above, so each is stored along with the new
    // frame.
    c.frame = ContextFrame::for_node(state.document, state.open_node);
    c.node = state.open_node;
    c.stamp = stamp;
    c.local = local;
    c.valid = true;
    ++c.computations;
    return c.frame;
}

ViewFrame::ViewFrame() {
    const AppState& s = app();
    // Without a view area the frame stays invalid and project() refuses each point; it also keeps
    // the aspect from dividing by zero.
    if (s.view_width <= 0 || s.view_height <= 0) return;
    const Camera& cam = active_camera ? *active_camera : s.view_camera;
    forward = normalize(cam.target - cam.eye);
    right = normalize(cross(forward, cam.up));
    up = normalize(cross(right, forward));
    aspect = static_cast<float>(s.view_width) / static_cast<float>(s.view_height);
    eye = cam.eye;
    ortho = cam.ortho;
    if (ortho) {
        half_height = std::max(cam.ortho_height * 0.5f, 1e-6f);
        half_width = half_height * aspect;
    } else {
        tan_half_fov = std::tan(cam.fov * 0.5f * 3.14159265358979323846f / 180.0f);
    }
    valid = true;
}

bool ViewFrame::project(Vec3 p, int& column, int& row) const {
    const Vec3 d = p - eye;
    const float depth = dot(d, forward);
    // Written as a negation so that a NaN depth fails too.
    if (!valid || !(depth > 1e-4f)) return false;
    float x = dot(d, right);
    float y = dot(d, up);
    if (ortho) {
        x /= half_width;
        y /= half_height;
    } else {
        x /= depth * aspect * tan_half_fov;
        y /= tan_half_fov * depth;
    }
    const AppState& s = app();
    // x runs from -1 to 1 across the view: with a width of 800, x = 0 gives column 400. Rows count
    // downwards, so y is flipped.
    const float cx = (x + 1.0f) * 0.5f * static_cast<float>(s.view_width) - 0.5f + 0.5f;
    const float cy = (1.0f - y) * 0.5f * static_cast<float>(s.view_height) - 0.5f + 0.5f;
    if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
    // A point far off to the side lands far off the screen, in the same direction; converting a
    // pixel beyond the range of int would be undefined.
    constexpr float kFarPixel = 1e9f;
    column = static_cast<int>(std::clamp(cx, -kFarPixel, kFarPixel));
    row = static_cast<int>(std::clamp(cy, -kFarPixel, kFarPixel));
    return true;
}

ViewCameraScope::ViewCameraScope() : camera_(default_view_camera()), previous_(active_camera) {
    AppState& s = app();
    s.edit_frame = edit_context_frame(s);
    s.edit_frame_node = s.open_node;
    // A nested scope leaves the outer camera in place: active_ stays false and its destructor
    // changes nothing.
    if (s.edit_frame.is_identity || previous_ != nullptr) return;
    camera_ = s.edit_frame.camera_to_local(s.view_camera);
    active_ = true;
    active_camera = &camera_;
}

ViewCameraScope::~ViewCameraScope() {
    if (active_) active_camera = previous_;
}

}  // namespace zelkor
