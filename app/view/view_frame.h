// The orthonormal frame of the camera in use, built once per paint step and
// reused for every world-to-pixel projection, and the two scopes that choose
// that camera: ViewCameraScope expresses the view camera in an open group's
// coordinates; ActiveCameraGuard switches back to the world camera for a block.
// All O(1); UI thread only.
#pragma once
#include "app/app_state.h"
#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

// Null: the view camera of the application object is used.
extern const Camera* active_camera;

// The frame of the open edit context (identity when no group is open). Asked
// on every paint and mouse move, so the last result is kept and reused while
// the open node, the history's stamp and the node's own transform stay the same
// (a parent's transform is not part of the key).
ContextFrame edit_context_frame(AppState& state);

struct ViewFrame {
    bool valid = false;
    Vec3 eye, forward, right, up;
    float aspect = 1.0f;
    float half_width = 1.0f;
    float half_height = 1.0f;
    float tan_half_fov = 1.0f;
    bool ortho = false;

    ViewFrame();
    // Column and row of a world point; false (outputs untouched) when the frame
    // is invalid or the point is not more than 1e-4 in front of the eye.
    bool project(Vec3 p, int& column, int& row) const;
};

class ViewCameraScope {
  public:
    ViewCameraScope();
    ~ViewCameraScope();
    ViewCameraScope(const ViewCameraScope&) = delete;
    ViewCameraScope& operator=(const ViewCameraScope&) = delete;
    bool active() const { return active_; }

  private:
    Camera camera_;
    const Camera* previous_ = nullptr;
    bool active_ = false;
};

class ActiveCameraGuard {
  public:
    ActiveCameraGuard() : saved_(active_camera) {}
    ~ActiveCameraGuard() { active_camera = saved_; }
    ActiveCameraGuard(const ActiveCameraGuard&) = delete;
    ActiveCameraGuard& operator=(const ActiveCameraGuard&) = delete;

  private:
    const Camera* saved_;
};

}  // namespace zelkor
