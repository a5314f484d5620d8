// The viewport's window host over plain X11 windows: children of one parent window on one
// display connection, through the windowing layer's X11 helpers. Tools and tests use it; the
// shell adapts its own windowing backend instead.
#pragma once
#include <cstdint>

#include "platform/gui/x11_windows.h"
#include "render/gl/gl_window_host.h"

namespace zelkor {

class X11WindowHost : public GlWindowHost {
  public:
    X11WindowHost(void* display, std::uint64_t parent) : display_(display), parent_(parent) {}
    void* x_display() override { return display_; }
    std::uint64_t create_child(int x, int y, int w, int h, bool visible) override {
        return gui::x11_create_child(display_, parent_, x, y, w, h, visible);
    }
    void destroy_child(std::uint64_t c) override { gui::x11_destroy_window(display_, c); }
    void place_child(std::uint64_t c, int x, int y, int w, int h) override {
        gui::x11_move_window(display_, c, x, y, w, h);
    }
    void show_child(std::uint64_t c, bool v) override { gui::x11_show_window(display_, c, v); }
    bool child_shown(std::uint64_t c) override { return gui::x11_window_viewable(display_, c); }
    bool root_minimised(std::uint64_t c) override { return gui::x11_top_level_iconic(display_, c); }
    bool child_at(std::uint64_t c, int x, int y) override {
        return gui::x11_point_shows_window(display_, c, x, y);
    }

  private:
    void* display_;
    std::uint64_t parent_;
};

}  // namespace zelkor
