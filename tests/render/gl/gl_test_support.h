// Test support for the GL viewport: the test's own display connection (Xvfb under the test
// command) with a top-level test window, and the helpers
// that read pixels of a frame and save it as a PNG a person can look at.
#pragma once
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/gui/x11_windows.h"
#include "render/gl/gpu_viewport.h"
#include "render/gl/x11_window_host.h"

namespace zelkor::test {

using X11TestHost = X11WindowHost;

// One X connection and one 800 x 600 top-level window for the whole test program, on a
// private Xvfb started for this process (so that test programs running side by side never
// cover each other's windows); the EGL display is set up once per process on it. Child
// processes of the test reuse the parent's server.
struct TestDisplay {
    Display* display = nullptr;
    std::uint64_t top = 0;
    static TestDisplay& get();
};

#define ZELKOR_SKIP_WITHOUT_X_DISPLAY()                                                          \
    if (!::zelkor::test::TestDisplay::get().display)                                             \
    GTEST_SKIP() << "no X server (Xvfb is not installed and DISPLAY is not set)"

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

// An environment variable set for the life of the object, then unset.
struct ScopedEnv {
    std::string name;
    ScopedEnv(const char* n, const char* value) : name(n) { platform::set_env(n, value); }
    ~ScopedEnv() { platform::unset_env(name); }
};

// A temporary folder for XDG_STATE_HOME and the like, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
};

// A single-sample RGBA8 framebuffer of the test's own, with a depth and stencil buffer when
// asked, made on the current context and deleted with the object (the context still
// current).
struct TestFramebuffer {
    std::uint32_t fbo = 0, colour = 0, depth = 0;
    // Makes and binds it; false when it is not complete.
    bool create(int width, int height, bool with_depth);
    ~TestFramebuffer();
    // Its pixels as red, green, blue, alpha bytes, the bottom row first.
    std::vector<std::uint8_t> read_rgba(int width, int height) const;
};

// Runs this test program again with one test selected and extra environment entries; returns
// the exit status (0 = the child's test passed).
int run_child_test(const std::string& filter, const std::vector<std::string>& env);

}  // namespace zelkor::test
