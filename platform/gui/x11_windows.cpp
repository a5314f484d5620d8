#include "platform/gui/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace zelkor::gui {
namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// The queries below walk windows of every client on the display (the window at a
// point, the ancestors of our own window): any of them can be destroyed between two
// requests, and the X server then answers BadWindow. The default handlers end the
// process on such an error, so each query runs under a trap and reads the failed
// request as "no such window". On the display GDK opened, GDK's own trap is used (it
// keeps GDK's handler in place for everything else); on a display opened directly
// with Xlib, a handler that ignores errors is installed for the query's duration.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* d) : display_(d), gdk_(d ? gdk_x11_lookup_xdisplay(d) : nullptr) {
        if (!display_) return;
        if (gdk_) {
            gdk_x11_display_error_trap_push(gdk_);
        } else {
            XSync(display_, False);
            previous_ = XSetErrorHandler(&ignore_x_error);
        }
    }
    ~ErrorTrap() {
        if (!display_) return;
        if (gdk_) {
            gdk_x11_display_error_trap_pop_ignored(gdk_);
        } else {
            XSync(display_, False);
            XSetErrorHandler(previous_);
        }
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

  private:
    Display* display_;
    GdkDisplay* gdk_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

}  // namespace

std::uint64_t x11_window_at(void* display, int screen_x, int screen_y) {
    Display* d = dpy(display);
    if (!d) return 0;
    ErrorTrap trap(d);
    const Window root = DefaultRootWindow(d);
    Window current = root;
    Window found = 0;
    int x = screen_x, y = screen_y;
    // Walk down: each step finds the mapped child of `current` that contains the point.
    for (int depth = 0; depth < 64; ++depth) {
        Window child = 0;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(d, root, current, screen_x, screen_y, &cx, &cy, &child)) break;
        (void)x;
        (void)y;
        if (!child) break;
        found = child;
        current = child;
    }
    return found;
}

bool x11_client_to_screen(void* display, std::uint64_t window, int x, int y, int& sx, int& sy) {
    Display* d = dpy(display);
    if (!d || !window) return false;
    ErrorTrap trap(d);
    Window child = 0;
    return XTranslateCoordinates(d, static_cast<Window>(window), DefaultRootWindow(d), x, y, &sx, &sy,
                                 &child) != 0;
}

bool x11_window_viewable(void* display, std::uint64_t window) {
    Display* d = dpy(display);
    if (!d || !window) return false;
    ErrorTrap trap(d);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, static_cast<Window>(window), &a)) return false;
    return a.map_state == IsViewable;
}

bool x11_top_level_iconic(void* display, std::uint64_t window) {
    Display* d = dpy(display);
    if (!d || !window) return false;
    ErrorTrap trap(d);
    Window w = static_cast<Window>(window);
    const Window root = DefaultRootWindow(d);
    for (int depth = 0; depth < 64; ++depth) {
        Window r = 0, parent = 0;
        Window* children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n)) return false;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        w = parent;
    }
    const Atom wm_state = XInternAtom(d, "WM_STATE", True);
    if (wm_state == None) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(d, w, wm_state, 0, 2, False, wm_state, &type, &format, &items, &after,
                           &data) == Success &&
        data && items >= 1 && format == 32) {
        iconic = reinterpret_cast<long*>(data)[0] == 3;  // IconicState
    }
    if (data) XFree(data);
    return iconic;
}

bool x11_point_shows_window(void* display, std::uint64_t window, int x, int y) {
    int sx = 0, sy = 0;
    if (!x11_client_to_screen(display, window, x, y, sx, sy)) return false;
    std::uint64_t at = x11_window_at(display, sx, sy);
    if (at == 0 || at == window) return true;
    // A window inside ours (a child of the viewport) still shows the viewport's surface owner.
    Display* d = dpy(display);
    ErrorTrap trap(d);
    Window w = static_cast<Window>(at);
    for (int depth = 0; depth < 64; ++depth) {
        Window r = 0, parent = 0;
        Window* children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n)) return false;
        if (children) XFree(children);
        if (parent == static_cast<Window>(window)) return true;
        if (parent == r || parent == 0) return false;
        w = parent;
    }
    return false;
}

std::uint64_t x11_create_child(void* display, std::uint64_t parent, int x, int y, int width,
                               int height, bool visible) {
    Display* d = dpy(display);
    if (!d || !parent) return 0;
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    const Window w = XCreateWindow(d, static_cast<Window>(parent), x, y,
                                   static_cast<unsigned>(width < 1 ? 1 : width),
                                   static_cast<unsigned>(height < 1 ? 1 : height), 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixmap, &a);
    if (!w) return 0;
    if (visible) XMapWindow(d, w);
    XSync(d, False);
    return w;
}

void x11_destroy_window(void* display, std::uint64_t window) {
    Display* d = dpy(display);
    if (!d || !window) return;
    XDestroyWindow(d, static_cast<Window>(window));
    XSync(d, False);
}

void x11_move_window(void* display, std::uint64_t window, int x, int y, int width, int height) {
    Display* d = dpy(display);
    if (!d || !window) return;
    XMoveResizeWindow(d, static_cast<Window>(window), x, y, static_cast<unsigned>(width < 1 ? 1 : width),
                      static_cast<unsigned>(height < 1 ? 1 : height));
    XSync(d, False);
}

void x11_show_window(void* display, std::uint64_t window, bool visible) {
    Display* d = dpy(display);
    if (!d || !window) return;
    if (visible)
        XMapWindow(d, static_cast<Window>(window));
    else
        XUnmapWindow(d, static_cast<Window>(window));
    XSync(d, False);
}

std::uint64_t x11_create_top_level(void* display, int x, int y, int width, int height) {
    Display* d = dpy(display);
    if (!d) return 0;
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    a.override_redirect = True;  // placed exactly where asked, with or without a window manager
    const Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}

}  // namespace zelkor::gui
