// The X11 window queries of the GL viewport on a window that is gone: other clients'
// windows (and our own, at shutdown) can be destroyed between two requests, and the
// answer must be "no such window", never the end of the process.
#include <gtest/gtest.h>

#include "support/display.h"
#include <X11/Xlib.h>

#include <memory>

#include "platform/gui/backend.h"
#include "platform/gui/x11_windows.h"

using namespace zelkor::gui;

namespace {

// Every query on a destroyed window id, on one display.
void expect_gone_window_reads_as_absent(void* display) {
    const std::uint64_t alive = x11_create_top_level(display, 10, 10, 64, 48);
    ASSERT_NE(alive, 0u);
    int sx = -1, sy = -1;
    EXPECT_TRUE(x11_client_to_screen(display, alive, 1, 2, sx, sy));
    EXPECT_EQ(sx, 11);
    EXPECT_EQ(sy, 12);
    const std::uint64_t gone = alive;
    x11_destroy_window(display, gone);
    EXPECT_FALSE(x11_client_to_screen(display, gone, 1, 2, sx, sy));
    EXPECT_FALSE(x11_window_viewable(display, gone));
    EXPECT_FALSE(x11_top_level_iconic(display, gone));
    EXPECT_FALSE(x11_point_shows_window(display, gone, 1, 1));
    // The display is still usable afterwards.
    const std::uint64_t next = x11_create_top_level(display, 20, 20, 32, 32);
    EXPECT_NE(next, 0u);
    EXPECT_TRUE(x11_window_viewable(display, next));
    x11_destroy_window(display, next);
}

}  // namespace

TEST(X11Queries, AGoneWindowReadsAsAbsentOnGdksDisplay) {
    ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
    std::string error;
    std::unique_ptr<Backend> backend = make_gtk_backend(&error);
    ASSERT_NE(backend, nullptr) << error;
    void* display = backend->native_display();
    ASSERT_NE(display, nullptr);
    expect_gone_window_reads_as_absent(display);
}

TEST(X11Queries, AGoneWindowReadsAsAbsentOnADirectXlibDisplay) {
    ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    expect_gone_window_reads_as_absent(display);
    XCloseDisplay(display);
}
