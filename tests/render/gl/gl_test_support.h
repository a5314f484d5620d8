// Test support for the GL viewport: a window host over plain X11 windows on the test's own
// display connection (Xvfb under the test command), a top-level test window, and the helpers
// that read pixels of a frame and save it as a PNG a person can look at.
#pragma once
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/x11_windows.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor::test {

class X11TestHost : public GlWindowHost {
  public:
    X11TestHost(Display* display, std::uint64_t parent) : display_(display), parent_(parent) {}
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
    Display* display_;
    std::uint64_t parent_;
};

// One X connection and one 800 x 600 top-level window for the whole test program: the EGL
// display is set up once per process on it.
struct TestDisplay {
    Display* display = nullptr;
    std::uint64_t top = 0;
    static TestDisplay& get() {
        static TestDisplay d = [] {
            TestDisplay t;
            t.display = XOpenDisplay(nullptr);
            if (t.display) t.top = gui::x11_create_top_level(t.display, 0, 0, 800, 600);
            return t;
        }();
        return d;
    }
};

#define ZELKOR_SKIP_WITHOUT_X_DISPLAY()                                                          \
    if (!std::getenv("DISPLAY") || !::zelkor::test::TestDisplay::get().display)                  \
    GTEST_SKIP() << "no display (the test command runs these under Xvfb)"

// Pixel (x, y) counted from the bottom of a BGRA read-back, as red, green, blue.
struct Rgb {
    int r, g, b;
};
inline Rgb pixel_at(const std::vector<std::uint8_t>& px, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) * 4;
    return {px[i + 2], px[i + 1], px[i]};
}

// Writes the BGRA bottom-up frame as a top-down RGBA PNG under the test output folder.
std::string save_frame_png(const std::string& name, const std::vector<std::uint8_t>& bgra, int width,
                           int height);

// A temporary folder for XDG_STATE_HOME and the like, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
};

// Runs this test program again with one test selected and extra environment entries; returns
// the exit status (0 = the child's test passed).
int run_child_test(const std::string& filter, const std::vector<std::string>& env);

}  // namespace zelkor::test
