// What the viewport needs of the windowing layer for its GL child window: the X display,
// a child window in the parent's client area with its own X11 window, its placement and
// visibility, and whether a client point of the child shows the child itself (nothing
// covers it there). The shell adapts its windowing backend to this; tests use the plain X11
// host of the windowing layer.
#pragma once
#include <cstdint>

namespace zelkor {

class GlWindowHost {
  public:
    virtual ~GlWindowHost() = default;
    // The X11 Display* the windows live on; null when there is none.
    virtual void* x_display() = 0;
    // Creates the child at (x, y) of the parent's client area; its X11 window id, 0 on failure.
    virtual std::uint64_t create_child(int x, int y, int width, int height, bool visible) = 0;
    virtual void destroy_child(std::uint64_t child) = 0;
    virtual void place_child(std::uint64_t child, int x, int y, int width, int height) = 0;
    virtual void show_child(std::uint64_t child, bool visible) = 0;
    // Shown on the screen (mapped, with its parents).
    virtual bool child_shown(std::uint64_t child) = 0;
    // The top-level window holding the child is minimised.
    virtual bool root_minimised(std::uint64_t child) = 0;
    // The window at the screen point under the child's client point is the child or none.
    virtual bool child_at(std::uint64_t child, int client_x, int client_y) = 0;
};

}  // namespace zelkor
