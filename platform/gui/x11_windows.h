// Small X11 window queries and child windows for the GL viewport: which window shows at a
// screen point (the layer's window-at-point: XTranslateCoordinates down from the root),
// client-to-screen mapping, visibility and the iconic state of the top-level window, and a
// plain child window for a GL surface. Displays and windows are passed as Display* (void*)
// and X11 ids so that callers need no X11 header.
#pragma once
#include <cstdint>

namespace zelkor::gui {

// The deepest mapped window at the root point (0 when none but the root).
std::uint64_t x11_window_at(void* display, int screen_x, int screen_y);
// A client point of `window` in root coordinates; false when the window is unknown.
bool x11_client_to_screen(void* display, std::uint64_t window, int x, int y, int& screen_x,
                          int& screen_y);
// Mapped with all its ancestors.
bool x11_window_viewable(void* display, std::uint64_t window);
// The top-level ancestor carries WM_STATE IconicState.
bool x11_top_level_iconic(void* display, std::uint64_t window);
// True when the window at that client point of `window` is the window itself, one of its own
// children, or no window at all (nothing covers the point).
bool x11_point_shows_window(void* display, std::uint64_t window, int x, int y);

// A plain input-output child of `parent` (no background, so GL owns every pixel).
std::uint64_t x11_create_child(void* display, std::uint64_t parent, int x, int y, int width,
                               int height, bool visible);
void x11_destroy_window(void* display, std::uint64_t window);
void x11_move_window(void* display, std::uint64_t window, int x, int y, int width, int height);
void x11_show_window(void* display, std::uint64_t window, bool visible);
// A top-level window at (x, y) of the screen, mapped and waited for (for tests and tools).
std::uint64_t x11_create_top_level(void* display, int x, int y, int width, int height);

}  // namespace zelkor::gui
