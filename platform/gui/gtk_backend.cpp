// The GTK 3 backend on X11. Each window is a GtkWindow holding an optional menu
// bar over a drawing area (the client area). Posted messages wait in a locked
// queue drained by an idle source of the main context; timers are one GLib
// source per (window, id); SIGTERM reaches the UI thread through a self-pipe
// and becomes the session-end pair. Double clicks are made the classic way
// from gtk-double-click-time and -distance (a third press is a plain press).
#include <cairo.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <pango/pangocairo.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/files.h"
#include "platform/gui/backend.h"
#include "platform/gui/pango_font.h"
#include "platform/gui/task_dialog.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace zelkor::gui {
namespace {

// Runs Win32-style window procedures on top of GTK 3: toolkit signals become messages, and calls
// on the backend become widget operations. Signal handlers receive a GtkWin and go through
// send_message, which runs the procedure at once, while posted messages wait in a locked queue and
// are dispatched one per run of an idle source. Painting, whether asked for by GTK or by a
// capture, ends in paint_into, which publishes the current surface for the length of WM_PAINT. A
// procedure may destroy its own window during a message, after which the id finds nothing.
int g_sigterm_pipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed, so it puts one byte in the pipe and leaves
// the rest to on_sigterm_pipe on the main loop. The write end does not block: when the pipe is
// full the byte is dropped, which loses nothing because the bytes already there wake the loop.
void on_sigterm(int) {
    const char b = 1;
    if (g_sigterm_pipe[1] >= 0) {
        ssize_t r = ::write(g_sigterm_pipe[1], &b, 1);
        (void)r;
    }
}

// Translates an X keysym to a virtual-key code, 0 when there is none. Letters of either case share
// a code: GDK_KEY_c and GDK_KEY_C both give 'A' + 2, which is 'C'. Punctuation is paired as on a
// US keyboard, the plain and the shifted symbol on one code. Shifted digits such as "exclam" give
// 0 here and are resolved by the second lookup in on_key.
std::uint32_t vk_from_keyval(guint keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return VK_F1 + (keyval - GDK_KEY_F1);
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return VK_NUMPAD0 + (keyval - GDK_KEY_KP_0);
    switch (keyval) {
        case GDK_KEY_BackSpace: return VK_BACK;
        case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return VK_TAB;
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
        case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
        case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
        case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: return VK_MENU;
        case GDK_KEY_Pause: return VK_PAUSE;
        case GDK_KEY_Caps_Lock: return VK_CAPITAL;
        case GDK_KEY_Escape: return VK_ESCAPE;
        case GDK_KEY_space: return VK_SPACE;
        case GDK_KEY_Page_Up: return VK_PRIOR;
        case GDK_KEY_Page_Down: return VK_NEXT;
        case GDK_KEY_End: return VK_END;
        case GDK_KEY_Home: return VK_HOME;
        case GDK_KEY_Left: return VK_LEFT;
        case GDK_KEY_Up: return VK_UP;
        case GDK_KEY_Right: return VK_RIGHT;
        case GDK_KEY_Down: return VK_DOWN;
        case GDK_KEY_Insert: return VK_INSERT;
        case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return VK_DELETE;
        case GDK_KEY_semicolon: case GDK_KEY_colon: return VK_OEM_1;
        case GDK_KEY_plus: case GDK_KEY_equal: return VK_OEM_PLUS;
        case GDK_KEY_comma: case GDK_KEY_less: return VK_OEM_COMMA;
        case GDK_KEY_minus: case GDK_KEY_underscore: return VK_OEM_MINUS;
        case GDK_KEY_period: case GDK_KEY_greater: return VK_OEM_PERIOD;
        case GDK_KEY_slash: case GDK_KEY_question: return VK_OEM_2;
        case GDK_KEY_grave: case GDK_KEY_asciitilde: return VK_OEM_3;
        case GDK_KEY_bracketleft: case GDK_KEY_braceleft: return VK_OEM_4;
        case GDK_KEY_backslash: case GDK_KEY_bar: return VK_OEM_5;
        case GDK_KEY_bracketright: case GDK_KEY_braceright: return VK_OEM_6;
        case GDK_KEY_apostrophe: case GDK_KEY_quotedbl: return VK_OEM_7;
        case GDK_KEY_KP_Add: return VK_ADD;
        case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
        case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
        case GDK_KEY_KP_Divide: return VK_DIVIDE;
        case GDK_KEY_KP_Decimal: return VK_DECIMAL;
        default: return 0;
    }
}

// GDK numbers the buttons left 1, middle 2, right 3, so the third mask is the right button. The
// state is the one from before the event; on_button corrects it for the button being pressed or
// released.
WPARAM mk_flags(guint state) {
    WPARAM f = 0;
    if (state & GDK_BUTTON1_MASK) f |= MK_LBUTTON;
    if (state & GDK_BUTTON3_MASK) f |= MK_RBUTTON;
    if (state & GDK_BUTTON2_MASK) f |= MK_MBUTTON;
    if (state & GDK_SHIFT_MASK) f |= MK_SHIFT;
    if (state & GDK_CONTROL_MASK) f |= MK_CONTROL;
    return f;
}

// Floor and not truncation, because a captured pointer can be left of or above the client area:
// -0.5 must become -1, which is outside, and not 0, which is inside.
LPARAM point_lparam(double x, double y) {
    return make_lparam(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

class GtkBackend;

// The state of one window. windows_ holds it through a unique_ptr, so its address stays put and
// can serve as the data pointer of the signal handlers. The widgets nest as window, box, then the
// menu bar above the overlay, with the drawing area inside the overlay. They go with the toplevel,
// apart from the tooltip, a toplevel of its own, and im, whose reference is dropped by hand.
struct GtkWin {
    GtkBackend* owner = nullptr;
    WindowId id = 0;
    WindowProc proc;
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    GtkWidget* menu_bar = nullptr;
    // The live popups of the bar by their handles (serial numbers, never reused, so a
    // handle kept past a rebuild finds nothing).
    std::map<MenuHandle, GtkWidget*> menus;
    // Between the first popup of the bar showing and the bar letting go of the keyboard.
    bool in_menu_loop = false;
    GtkWidget* area = nullptr;
    GtkWidget* overlay = nullptr;
    GtkWidget* gl_child = nullptr;
    GtkWidget* tooltip = nullptr;
    GtkWidget* tooltip_label = nullptr;
    GtkIMContext* im = nullptr;
    std::string title;
    // Set before the widgets are torn down: it ends a nested destroy_window at once and keeps draw
    // and size signals from reaching the procedure.
    bool destroying = false;
    int last_scale = 0;
    // Classic double clicks.
    guint last_button = 0;
    guint32 last_press_time = 0;
    double last_press_x = 0, last_press_y = 0;
    // True when the previous press went out as a double click; the next press is then a plain one,
    // whatever its timing.
    bool last_was_double = false;
    // The virtual keys now held. A press of a key already in the set is an autorepeat, and a stale
    // modifier in it gets a late release in on_key.
    std::set<std::uint32_t> keys_down;
    // An answer passed sideways: on_key clears it, def_window_proc sets it when the procedure
    // leaves the key alone, and on_key then lets GTK have the event.
    bool key_unhandled = false;
};

// The lock covers the posted-message queue and its flags; windows, timers, cursors and painting
// state are used without one and so belong to the UI thread. Window ids and handles count from 1,
// which leaves 0 to mean none or failure. The GLib sources carry raw pointers to a record or to
// the backend, so a source has to be removed before what it points at is freed.
class GtkBackend : public Backend {
  public:
    GtkBackend() = default;
    ~GtkBackend() override;

    std::string name() const override { return "gtk"; }
    WindowId create_window(const WindowSpec& spec, WindowProc proc) override;
    bool destroy_window(WindowId window) override;
    bool is_window(WindowId window) const override { return windows_.count(window) != 0; }
    void show_window(WindowId window, bool show) override;
    void set_window_text(WindowId window, const std::string& text) override;
    std::string window_text(WindowId window) const override;
    Rect client_rect(WindowId window) const override;
    bool set_window_pos(WindowId window, const Rect& outer) override;
    Rect work_area(WindowId window) const override;
    void set_min_size(WindowId window, int width, int height) override;
    void set_window_icons(WindowId window, const std::string& png_path, int big_px, int small_px) override;
    LRESULT def_window_proc(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam) override;
    bool post_message(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam,
                      std::function<void()> owned) override;
    LRESULT send_message(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam) override;
    bool peek_message(WindowId window, Message& out) override;
    std::uint32_t queue_status(std::uint32_t flags) override;
    int run_message_loop(const std::function<void()>& after_dispatch) override;
    void post_quit_message(int code) override;
    bool set_timer(WindowId window, std::uintptr_t id, std::uint32_t ms) override;
    bool kill_timer(WindowId window, std::uintptr_t id) override;
    void invalidate(WindowId window) override;
    void invalidate_rect(WindowId window, const Rect& rect) override;
    // Valid just while that window's WM_PAINT runs; at other times, or for another window, the
    // list is empty.
    std::vector<Rect> paint_rects(WindowId window) const override {
        return painting_window_ == window && painting_ ? painting_rects_ : std::vector<Rect>{};
    }
    std::unique_ptr<ImagePaintSurface> create_back_buffer(WindowId, int width, int height) override {
        return std::make_unique<ImagePaintSurface>(width, height);
    }
    void update_window(WindowId window) override;
    PaintSurface* paint_surface(WindowId window) override {
        return painting_window_ == window ? painting_ : nullptr;
    }
    void paint_now(WindowId window) override;
    bool write_window_png(WindowId window, const std::string& path, std::string* error) override;
    void set_capture(WindowId window) override;
    void release_capture() override;
    WindowId get_capture() const override { return capture_; }
    void set_cursor(StockCursor cursor) override;
    CursorHandle create_image_cursor(const std::uint32_t* pixels, int width, int height, int hot_x,
                                     int hot_y) override;
    void set_image_cursor(CursorHandle cursor) override;
    void destroy_image_cursor(CursorHandle cursor) override;
    void show_cursor(GdkCursor* cursor);
    bool cursor_client_pos(WindowId window, Point& out) const override;
    Point screen_to_client(WindowId window, Point screen) const override;
    std::uint32_t double_click_time_ms() const override;
    Point double_click_size() const override;
    int message_box(WindowId owner, const std::string& text, const std::string& caption,
                    std::uint32_t type) override;
    bool task_dialog(WindowId owner, const TaskDialogSpec& spec, int& pressed);
    bool file_dialog(WindowId owner, const FileDialogSpec& spec, std::string& path, int& filter_index) override;
    bool shell_open(const std::string& path, bool explore) override;
    void message_beep() override;
    int track_popup_menu(WindowId window, const std::vector<MenuItem>& items, Point client) override;
    bool set_menu_bar(WindowId window, const std::vector<MenuItem>& items) override;
    std::vector<MenuItem> menu_bar_items(WindowId window) const override;
    bool check_menu_item(MenuHandle menu, int id, bool checked) override;
    bool enable_menu_item(MenuHandle menu, int id, bool enabled) override;
    bool set_menu_item_text(MenuHandle menu, int id, const std::string& label) override;
    int menu_item_position(MenuHandle menu, int id) const override;
    int menu_item_count(MenuHandle menu) const override;
    int menu_item_id(MenuHandle menu, int position) const override;
    bool delete_menu_item(MenuHandle menu, int position) override;
    bool insert_menu_item(MenuHandle menu, int position, const MenuItem& item) override;
    void show_tooltip(WindowId window, const std::string& text, Point client) override;
    void hide_tooltip(WindowId window) override;
    bool create_gl_child(WindowId window) override;
    void place_gl_child(WindowId window, const Rect& client) override;
    void show_gl_child(WindowId window, bool show) override;
    std::uint64_t gl_child_native_handle(WindowId window) const override;
    void* native_display() const override { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
    void* native_toplevel(WindowId window) const override {
        GtkWin* w = find(window);
        return w ? w->window : nullptr;
    }
    void watch_fd(int fd, std::function<void()> on_readable) override;
    void unwatch_fd(int fd) override;
    unsigned window_dpi(WindowId window) const override;
    FontDesc message_font() const override;

    bool init(std::string* error);

    // Signal handlers.
    static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data);
    static void on_size_allocate(GtkWidget*, GdkRectangle* a, gpointer data);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean on_button(GtkWidget*, GdkEventButton* e, gpointer data);
    static gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data);
    static gboolean on_scroll(GtkWidget*, GdkEventScroll* e, gpointer data);
    static gboolean on_child_button(GtkWidget*, GdkEventButton* e, gpointer data);
    static gboolean on_child_motion(GtkWidget*, GdkEventMotion* e, gpointer data);
    static gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer data);
    static void on_commit(GtkIMContext*, const gchar* text, gpointer data);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean on_grab_broken(GtkWidget*, GdkEvent*, gpointer data);
    static void on_scale_factor(GObject*, GParamSpec*, gpointer data);
    static gboolean on_drain(gpointer data);
    static gboolean on_timer(gpointer data);
    static gboolean on_sigterm_pipe(gint fd, GIOCondition, gpointer data);
    static gboolean on_fd(gint fd, GIOCondition, gpointer data);

  private:
    // A posted message and the cleanup for what it carries. owned runs when the message is dropped
    // undelivered; on delivery it is not called, so the receiving procedure then has charge of the
    // payload.
    struct Queued {
        Message msg;
        std::function<void()> owned;
    };
    // Handed to GLib as the timer's data pointer, so it sits on the heap, where its address holds
    // while the map around it changes.
    struct TimerRec {
        GtkBackend* owner;
        WindowId window;
        std::uintptr_t id;
        guint source = 0;
    };
    struct FdRec {
        GtkBackend* owner;
        int fd;
        std::function<void()> callback;
        guint source = 0;
    };

    // The live popup of some window's bar that MENU names (with its window); null for a
    // stale handle.
    GtkWidget* find_menu(MenuHandle menu, GtkWin** owner) const;
    GtkWin* find(WindowId id) const {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second.get();
    }
    void dispatched() {
        if (after_dispatch_) after_dispatch_();
    }
    void paint_into(GtkWin& w, cairo_t* cr, int width, int height);

    std::map<WindowId, std::unique_ptr<GtkWin>> windows_;
    WindowId next_id_ = 1;
    // Guards queue_, drain_scheduled_, drain_source_ and quitting_. It is not held while a
    // procedure runs, so a handler may post messages without a deadlock.
    mutable std::mutex mutex_;
    std::deque<Queued> queue_;
    // True while an idle source waits to run on_drain, so that a burst of posts adds one source
    // and not one per message.
    bool drain_scheduled_ = false;
    guint drain_source_ = 0;  // the idle source of the scheduled drain, while there is one
    std::map<std::pair<WindowId, std::uintptr_t>, std::unique_ptr<TimerRec>> timers_;
    std::map<int, std::unique_ptr<FdRec>> fds_;
    std::function<void()> after_dispatch_;
    int quit_code_ = 0;
    // Set once WM_QUIT is taken off the queue; from then on post_message refuses and
    // run_message_loop returns without entering gtk_main.
    bool quitting_ = false;
    WindowId capture_ = 0;
    std::map<CursorHandle, GdkCursor*> image_cursors_;
    CursorHandle next_cursor_ = 1;
    PaintSurface* painting_ = nullptr;
    WindowId painting_window_ = 0;
    std::vector<Rect> painting_rects_;
    guint sigterm_source_ = 0;
};

// Takes down what GLib or GTK could still call back into. The task dialog runner, which captures
// this object, goes first; then cursors and sources, then the undelivered messages, whose cleanups
// are run, and the windows last. No WM_DESTROY is sent on this path, so procedures cannot rely on
// it when the backend itself goes away.
GtkBackend::~GtkBackend() {
    set_task_dialog_runner({});
    for (auto& [id, c] : image_cursors_) g_object_unref(c);
    image_cursors_.clear();
    for (auto& [key, t] : timers_)
        if (t->source) g_source_remove(t->source);
    timers_.clear();
    for (auto& [fd, f] : fds_)
        if (f->source) g_source_remove(f->source);
    fds_.clear();
    if (sigterm_source_) g_source_remove(sigterm_source_);
    std::deque<Queued> left;
    {
        // A drain still scheduled would run on a later turn of the main loop with this
        // backend gone.
        std::lock_guard lock(mutex_);
        if (drain_scheduled_) g_source_remove(drain_source_);
        drain_scheduled_ = false;
        // Taken out under the lock and run after it is released, so a cleanup that touches the
        // queue does not wait on a mutex its own thread holds.
        left.swap(queue_);
    }
    for (auto& q : left)
        if (q.owned) q.owned();
    for (auto& [id, w] : windows_) {
        w->destroying = true;
        if (w->im) g_object_unref(w->im);
        if (w->tooltip) gtk_widget_destroy(w->tooltip);
        if (w->window) gtk_widget_destroy(w->window);
    }
    windows_.clear();
}

// Brings up GTK and installs the process-wide hooks. The choice of X11 and the locale setting have
// an effect only when made before gtk_init_check. When no display opens, nothing has been
// installed yet. When the pipe cannot be made, init still succeeds and SIGTERM keeps the
// disposition it had.
bool GtkBackend::init(std::string* error) {
    gdk_set_allowed_backends("x11");
    // The program keeps LC_NUMERIC at "C": GTK must not switch the locale.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) {
        if (error) *error = "no X11 display could be opened (is DISPLAY set?)";
        return false;
    }
    set_task_dialog_runner(
        [this](WindowId owner, const TaskDialogSpec& spec, int& pressed) { return task_dialog(owner, spec, pressed); });
    // A submenu opens as soon as the pointer is on its item: the toolkit's own pause of about
    // a quarter of a second reads as a menu that does not answer.
    GTK_MENU_SHELL_CLASS(g_type_class_ref(GTK_TYPE_MENU))->get_popup_delay = [](GtkMenuShell*) { return 0; };
    // The pipe is process-wide like the handler that writes to it, so it is made once and reused
    // by a later backend. Both ends are non-blocking: the handler must not stall, and the reader's
    // loop ends when it finds the pipe empty.
    if (g_sigterm_pipe[0] < 0 && ::pipe2(g_sigterm_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_sigterm_pipe[0] = g_sigterm_pipe[1] = -1;
    }
    if (g_sigterm_pipe[0] >= 0) {
        struct sigaction sa {};
        sa.sa_handler = on_sigterm;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigterm_source_ = g_unix_fd_add(g_sigterm_pipe[0], G_IO_IN, on_sigterm_pipe, this);
    }
    return true;
}

// All pending bytes are read first, so several SIGTERMs that have piled up cause one pass over the
// windows.
gboolean GtkBackend::on_sigterm_pipe(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    char buf[64];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    // The ids are copied because a window that closes during the pass would invalidate an iterator
    // into the map.
    std::vector<WindowId> ids;
    for (auto& [id, w] : self->windows_) ids.push_back(id);
    for (WindowId id : ids) end_session_for_close(*self, id);
    return G_SOURCE_CONTINUE;
}

// Builds the widgets, registers the window and then sends WM_CREATE, in that order, so the
// procedure can already use the id with the other calls. An answer of -1 undoes the window and
// gives 0, and so does a procedure that destroys the window during WM_CREATE. The window is
// realized either way but stays hidden unless spec.visible is set.
WindowId GtkBackend::create_window(const WindowSpec& spec, WindowProc proc) {
    auto w = std::make_unique<GtkWin>();
    const WindowId id = next_id_++;
    w->owner = this;
    w->id = id;
    w->proc = std::move(proc);
    w->title = spec.title;
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->window), spec.title.c_str());
    gtk_window_set_wmclass(GTK_WINDOW(w->window), spec.class_name.c_str(), spec.class_name.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w->window), spec.width, spec.height);
    w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w->window), w->box);
    w->area = gtk_drawing_area_new();
    // A drawing area takes no focus and asks for no input events by itself; without these two
    // calls the button, motion and wheel handlers below would stay silent.
    gtk_widget_set_can_focus(w->area, TRUE);
    gtk_widget_add_events(w->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                       GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    // The client area sits in an overlay so a native child can lie on it.
    w->overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(w->overlay), w->area);
    gtk_box_pack_end(GTK_BOX(w->box), w->overlay, TRUE, TRUE, 0);
    GtkWin* raw = w.get();
    g_signal_connect(w->area, "draw", G_CALLBACK(on_draw), raw);
    g_signal_connect(w->area, "size-allocate", G_CALLBACK(on_size_allocate), raw);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(w->area, "button-press-event", G_CALLBACK(on_button), raw);
    g_signal_connect(w->area, "button-release-event", G_CALLBACK(on_button), raw);
    g_signal_connect(w->area, "motion-notify-event", G_CALLBACK(on_motion), raw);
    g_signal_connect(w->area, "scroll-event", G_CALLBACK(on_scroll), raw);
    // Connected to the toplevel, whose own handler does mnemonics and accelerators afterwards; a
    // TRUE from on_key stops that.
    g_signal_connect(w->window, "key-press-event", G_CALLBACK(on_key), raw);
    g_signal_connect(w->window, "key-release-event", G_CALLBACK(on_key), raw);
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(on_focus_out), raw);
    g_signal_connect(w->area, "grab-broken-event", G_CALLBACK(on_grab_broken), raw);
    g_signal_connect(w->window, "notify::scale-factor", G_CALLBACK(on_scale_factor), raw);
    w->im = gtk_im_multicontext_new();
    g_signal_connect(w->im, "commit", G_CALLBACK(on_commit), raw);
    windows_[id] = std::move(w);
    if (send_message(id, WM_CREATE, 0, 0) == -1) {
        GtkWin* gw = find(id);
        gw->destroying = true;
        g_object_unref(gw->im);
        gtk_widget_destroy(gw->window);
        windows_.erase(id);
        return 0;
    }
    if (!is_window(id)) return 0;
    send_message(id, WM_GETMINMAXINFO, 0, 0);
    // Shows the contents but not the toplevel, then realizes it: the input method needs a
    // GdkWindow to attach to, even while the window is still hidden.
    gtk_widget_show_all(raw->box);
    gtk_widget_realize(raw->window);
    gtk_im_context_set_client_window(raw->im, gtk_widget_get_window(raw->area));
    raw->last_scale = gtk_widget_get_scale_factor(raw->window);
    if (spec.visible) show_window(id, true);
    return id;
}

// WM_DESTROY goes out while the id is still valid, so the procedure can use its window a last
// time; then the timers, the capture and the widgets go, and the id is erased at the end. False
// for an unknown id or when destruction is already under way, which ends a nested call from
// WM_DESTROY at once.
bool GtkBackend::destroy_window(WindowId window) {
    GtkWin* w = find(window);
    if (!w || w->destroying) return false;
    w->destroying = true;
    send_message(window, WM_DESTROY, 0, 0);
    // Done after WM_DESTROY, so that a timer armed by that message is removed as well.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == window) {
            g_source_remove(it->second->source);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    // Done while the window is still registered, so that it still receives its WM_CAPTURECHANGED.
    if (capture_ == window) release_capture();
    w = find(window);
    if (w) {
        if (w->im) g_object_unref(w->im);
        if (w->tooltip) gtk_widget_destroy(w->tooltip);
        gtk_widget_destroy(w->window);
        windows_.erase(window);
    }
    return true;
}

void GtkBackend::show_window(WindowId window, bool show) {
    if (GtkWin* w = find(window)) {
        if (show) {
            gtk_widget_show_all(w->window);
            gtk_widget_grab_focus(w->area);
        } else {
            gtk_widget_hide(w->window);
        }
    }
}

void GtkBackend::set_window_text(WindowId window, const std::string& text) {
    if (GtkWin* w = find(window)) {
        w->title = text;
        gtk_window_set_title(GTK_WINDOW(w->window), text.c_str());
    }
}

std::string GtkBackend::window_text(WindowId window) const {
    const GtkWin* w = find(window);
    return w ? w->title : std::string();
}

// The client area in its own coordinates, so left and top are 0. Before the first layout GTK
// reports an allocation of 1 by 1; the default size stands in then, so a handler of WM_CREATE gets
// usable measures. A window specified as 800 by 600 gives {0, 0, 800, 600} at that stage, with no
// menu bar taken off.
Rect GtkBackend::client_rect(WindowId window) const {
    const GtkWin* w = find(window);
    if (!w) return {};
    GtkAllocation a;
    gtk_widget_get_allocation(w->area, &a);
    if (a.width <= 1 && a.height <= 1) {
        int ww = 0, hh = 0;
        gtk_window_get_default_size(GTK_WINDOW(w->window), &ww, &hh);
        return {0, 0, ww, hh};
    }
    return {0, 0, a.width, a.height};
}

bool GtkBackend::set_window_pos(WindowId window, const Rect& outer) {
    GtkWin* w = find(window);
    if (!w) return false;
    gtk_window_move(GTK_WINDOW(w->window), outer.left, outer.top);
    gtk_window_resize(GTK_WINDOW(w->window), std::max(1, outer.width()), std::max(1, outer.height()));
    return true;
}

// Prefers the monitor the window is on, then the primary one, then the first, since an X11 setup
// need not have a primary monitor. Right and bottom are exclusive: a 1920 by 1080 monitor that
// starts at x 1920 and has a 30-pixel panel on top gives {1920, 30, 3840, 1080}.
Rect GtkBackend::work_area(WindowId window) const {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = nullptr;
    const GtkWin* w = find(window);
    if (w && gtk_widget_get_window(w->window))
        monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(w->window));
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

void GtkBackend::set_min_size(WindowId window, int width, int height) {
    GtkWin* w = find(window);
    if (!w) return;
    GdkGeometry g{};
    g.min_width = width;
    g.min_height = height;
    gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &g, GDK_HINT_MIN_SIZE);
}

// Loads the picture once per size, so that GTK can pick the better one for each use. A size that
// fails to load is left out, and when both fail the icons already set stay. The window takes its
// own references, so the list is freed whole.
void GtkBackend::set_window_icons(WindowId window, const std::string& png_path, int big_px, int small_px) {
    GtkWin* w = find(window);
    if (!w) return;
    GList* list = nullptr;
    for (int px : {big_px, small_px}) {
        GdkPixbuf* pb = gdk_pixbuf_new_from_file_at_size(png_path.c_str(), px, px, nullptr);
        if (pb) list = g_list_append(list, pb);
    }
    if (list) {
        gtk_window_set_icon_list(GTK_WINDOW(w->window), list);
        g_list_free_full(list, g_object_unref);
    }
}

// What a procedure falls back on for messages it does not handle. The answers matter: 1 to
// WM_QUERYENDSESSION agrees to the end of the session, and WM_CLOSE destroys the window, so a
// procedure that wants to refuse closing must not pass that message on.
LRESULT GtkBackend::def_window_proc(WindowId window, std::uint32_t message, WPARAM, LPARAM) {
    GtkWin* w = find(window);
    switch (message) {
        case WM_CLOSE: destroy_window(window); return 0;
        case WM_SETCURSOR: set_cursor(StockCursor::Arrow); return 1;
        case WM_ERASEBKGND: return 1;
        case WM_QUERYENDSESSION: return 1;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // Unhandled keys go back to GTK (mnemonics, closing shortcuts).
            if (w) w->key_unhandled = true;
            return 0;
        default: return 0;
    }
}

// Can be called from other threads: the queue is locked, and GLib lets any thread add an idle
// source. False after a quit, and owned is not called then. An unknown window is not refused here;
// on_drain drops its message and runs owned. The default priority puts posted messages ahead of
// GTK's layout and redraw, which run at idle priorities.
bool GtkBackend::post_message(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam,
                              std::function<void()> owned) {
    std::lock_guard lock(mutex_);
    if (quitting_) return false;
    queue_.push_back({{window, message, wparam, lparam}, std::move(owned)});
    if (!drain_scheduled_) {
        drain_scheduled_ = true;
        drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, on_drain, this, nullptr);
    }
    return true;
}

// Delivers one message per run and then ends, leaving a fresh source behind when more wait, so
// toolkit events can get in between. With two messages queued, the first run takes one, schedules
// a second source and sends; the second run finds the queue empty after taking its message and
// schedules nothing. Messages for windows that are gone are passed over within the same run.
gboolean GtkBackend::on_drain(gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    for (;;) {
        Queued q;
        {
            std::lock_guard lock(self->mutex_);
            if (self->queue_.empty()) {
                self->drain_scheduled_ = false;
                return G_SOURCE_REMOVE;
            }
            q = std::move(self->queue_.front());
            self->queue_.pop_front();
        }
        if (q.msg.message == WM_QUIT) {
            self->quit_code_ = static_cast<int>(q.msg.wparam);
            // Without a running gtk_main there is nothing to leave; quitting_ then makes a later
            // run_message_loop return at once.
            if (gtk_main_level() > 0) gtk_main_quit();
            std::lock_guard lock(self->mutex_);
            self->drain_scheduled_ = false;
            // What still waits in the queue is not delivered any more; the destructor runs its
            // cleanups.
            self->quitting_ = true;
            return G_SOURCE_REMOVE;
        }
        if (!self->find(q.msg.window)) {
            if (q.owned) q.owned();
            continue;
        }
        {
            // A handler may run a nested loop (a modal dialog); GLib does not
            // dispatch this source again inside it, so a fresh one drains the
            // messages that wait or arrive meanwhile, and this one ends.
            std::lock_guard lock(self->mutex_);
            if (self->queue_.empty()) {
                // Cleared before the handler runs, so that a message it posts schedules a source
                // of its own.
                self->drain_scheduled_ = false;
            } else {
                self->drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, on_drain, self, nullptr);
            }
        }
        self->send_message(q.msg.window, q.msg.message, q.msg.wparam, q.msg.lparam);
        self->dispatched();
        return G_SOURCE_REMOVE;
    }
}

LRESULT GtkBackend::send_message(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    GtkWin* w = find(window);
    if (!w) return 0;
    // Copied because the procedure can destroy its window, which frees the GtkWin and the function
    // stored in it in the middle of the call.
    WindowProc proc = w->proc;
    return proc(window, message, wparam, lparam);
}

namespace {
// A rough view of a GDK event as a message, for peek_message and queue_status. Motion alone fills
// in flags and position; for the other kinds the caller learns the type and no more. Keys are
// reported as plain WM_KEYDOWN and WM_KEYUP, without the system-key distinction made by on_key.
bool event_message(GdkEvent* e, Message& out) {
    switch (e->type) {
        case GDK_MOTION_NOTIFY:
            out.message = WM_MOUSEMOVE;
            out.wparam = mk_flags(e->motion.state);
            out.lparam = point_lparam(e->motion.x, e->motion.y);
            return true;
        case GDK_BUTTON_PRESS:
            out.message = e->button.button == 3 ? WM_RBUTTONDOWN : e->button.button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
            return true;
        case GDK_BUTTON_RELEASE:
            out.message = e->button.button == 3 ? WM_RBUTTONUP : e->button.button == 2 ? WM_MBUTTONUP : WM_LBUTTONUP;
            return true;
        case GDK_KEY_PRESS: out.message = WM_KEYDOWN; return true;
        case GDK_KEY_RELEASE: out.message = WM_KEYUP; return true;
        case GDK_EXPOSE: out.message = WM_PAINT; return true;
        default: return false;
    }
}
}  // namespace

// Looks without removing: posted messages first, then the next event GDK holds. A window of 0
// matches all of them. An event that hits no known window is reported with window 0, so it passes
// an unfiltered peek alone. gdk_event_peek gives a copy, hence the free.
bool GtkBackend::peek_message(WindowId window, Message& out) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& q : queue_)
            if (window == 0 || q.msg.window == window) {
                out = q.msg;
                return true;
            }
    }
    GdkEvent* e = gdk_event_peek();
    if (!e) return false;
    Message m;
    bool ok = event_message(e, m);
    if (ok) {
        // Events belong to the window whose drawing area or frame they hit.
        m.window = 0;
        for (auto& [id, w] : windows_) {
            GdkWindow* gw = e->any.window;
            if (gw == gtk_widget_get_window(w->area) || gw == gtk_widget_get_window(w->window)) m.window = id;
        }
        ok = window == 0 || m.window == window;
        if (ok) out = m;
    }
    gdk_event_free(e);
    return ok;
}

// Answers in the form of GetQueueStatus: the kinds waiting now go to the high word, limited to
// those asked for, and the low word stays 0. It examines the posted queue and the next GDK event.
std::uint32_t GtkBackend::queue_status(std::uint32_t flags) {
    std::uint32_t kinds = 0;
    {
        std::lock_guard lock(mutex_);
        if (!queue_.empty()) kinds |= QS_POSTMESSAGE;
    }
    if (GdkEvent* e = gdk_event_peek()) {
        Message m;
        if (event_message(e, m)) {
            if (is_keyboard_message(m.message)) kinds |= QS_KEY;
            else if (m.message == WM_MOUSEMOVE) kinds |= QS_MOUSEMOVE;
            else if (is_mouse_message(m.message)) kinds |= QS_MOUSEBUTTON;
            else if (m.message == WM_PAINT) kinds |= QS_PAINT;
        }
        gdk_event_free(e);
    }
    return (kinds & flags) << 16;
}

// Blocks until WM_QUIT has been drained. The quit may have been drained before this call, by the
// nested loop of a modal dialog for example; gtk_main would then have nothing left to end it, so
// it is not entered and the stored code is returned.
int GtkBackend::run_message_loop(const std::function<void()>& after_dispatch) {
    after_dispatch_ = after_dispatch;
    bool already = false;
    {
        std::lock_guard lock(mutex_);
        already = quitting_;
    }
    if (!already) gtk_main();
    after_dispatch_ = nullptr;
    return quit_code_;
}

// Queued behind the messages already posted, which are therefore dispatched before the loop ends.
void GtkBackend::post_quit_message(int code) {
    std::lock_guard lock(mutex_);
    queue_.push_back({{0, WM_QUIT, static_cast<WPARAM>(code), 0}, {}});
    if (!drain_scheduled_) {
        drain_scheduled_ = true;
        drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, on_drain, this, nullptr);
    }
}

// Sends WM_TIMER directly and not through the queue. Owner, window and id are copied first because
// the handler can free the record; afterwards its address is compared but not followed.
gboolean GtkBackend::on_timer(gpointer data) {
    auto* t = static_cast<TimerRec*>(data);
    GtkBackend* self = t->owner;
    const WindowId window = t->window;
    const std::uintptr_t id = t->id;
    self->send_message(window, WM_TIMER, id, 0);
    self->dispatched();
    // The handler may have re-armed or killed this timer: its record is then gone.
    auto it = self->timers_.find({window, id});
    return (it != self->timers_.end() && it->second.get() == t) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Arming a (window, id) pair that exists restarts it with the new interval, as SetTimer does. The
// record has to exist before g_timeout_add, which is given its address. An interval of 0 is raised
// to 1 ms, since a source that is always ready would keep the loop spinning.
bool GtkBackend::set_timer(WindowId window, std::uintptr_t id, std::uint32_t ms) {
    if (!find(window)) return false;
    auto key = std::make_pair(window, id);
    auto it = timers_.find(key);
    if (it != timers_.end()) {
        g_source_remove(it->second->source);
        timers_.erase(it);
    }
    auto t = std::make_unique<TimerRec>(TimerRec{this, window, id, 0});
    t->source = g_timeout_add(std::max<std::uint32_t>(ms, 1), on_timer, t.get());
    timers_[key] = std::move(t);
    return true;
}

bool GtkBackend::kill_timer(WindowId window, std::uintptr_t id) {
    auto it = timers_.find({window, id});
    if (it == timers_.end()) return false;
    g_source_remove(it->second->source);
    timers_.erase(it);
    return true;
}

void GtkBackend::invalidate(WindowId window) {
    if (GtkWin* w = find(window)) gtk_widget_queue_draw(w->area);
}

void GtkBackend::invalidate_rect(WindowId window, const Rect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    if (GtkWin* w = find(window)) gtk_widget_queue_draw_area(w->area, rect.left, rect.top, rect.width(), rect.height());
}

// Carries out the pending repaint now instead of at the next frame, so WM_PAINT has run when this
// returns. With nothing invalid, nothing is painted.
void GtkBackend::update_window(WindowId window) {
    GtkWin* w = find(window);
    if (!w || !gtk_widget_get_realized(w->area)) return;
    if (GdkWindow* gw = gtk_widget_get_window(w->area)) gdk_window_process_updates(gw, TRUE);
}

// Sends one WM_PAINT that draws into cr. While it runs, paint_surface offers the surface and
// paint_rects the clip. The earlier values are saved and put back because a handler can start
// another paint, through paint_now for instance, before its own is finished.
void GtkBackend::paint_into(GtkWin& w, cairo_t* cr, int width, int height) {
    // The draw signal's clip is the region GTK repaints; its rectangles are the paint's.
    std::vector<Rect> rects;
    if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr)) {
        if (list->status == CAIRO_STATUS_SUCCESS)
            for (int i = 0; i < list->num_rectangles; ++i) {
                const cairo_rectangle_t& c = list->rectangles[i];
                // Rounded outwards so that partly covered pixels are painted too: x 10.25 with
                // width 5.5 gives left 10 and right 16.
                const Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                             static_cast<int>(std::ceil(c.x + c.width)), static_cast<int>(std::ceil(c.y + c.height))};
                if (r.width() > 0 && r.height() > 0) rects.push_back(r);
            }
        else
            rects.push_back({0, 0, width, height});
        cairo_rectangle_list_destroy(list);
    }
    PaintSurface surface(cr, width, height);
    PaintSurface* saved = painting_;
    const WindowId saved_window = painting_window_;
    std::vector<Rect> saved_rects = std::move(painting_rects_);
    painting_ = &surface;
    painting_window_ = w.id;
    painting_rects_ = std::move(rects);
    send_message(w.id, WM_PAINT, 0, 0);
    painting_ = saved;
    painting_window_ = saved_window;
    painting_rects_ = std::move(saved_rects);
}

gboolean GtkBackend::on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    if (w->destroying) return TRUE;
    w->owner->paint_into(*w, cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    w->owner->dispatched();
    return TRUE;
}

namespace {
// The bytes of a PNG file (8-bit RGB, no row filters, deflated at zlib's fastest level) of a
// CAIRO_FORMAT_RGB24 image; empty when zlib fails. The capture requests that drive the window
// tests write one several times a second, and cairo's own writer (row filters tried on every
// row, the default level) took more of the program's time than painting.
std::string fast_rgb24_png(const unsigned char* data, int width, int height, int stride) {
    // One filter byte leads each row: a width of 2 gives 7 bytes, the filter byte and two RGB
    // triples. The string is zero-filled, so the filter bytes need no write of their own.
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3 + 1;
    std::string rows(row_bytes * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y) {
        char* out = rows.data() + row_bytes * static_cast<std::size_t>(y) + 1;  // filter byte 0
        const unsigned char* in = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            std::uint32_t px;  // xRGB in the machine's byte order
            std::memcpy(&px, in, 4);
            // PNG wants red first whatever the machine's byte order: the pixel 0x00112233 is
            // written as 11 22 33.
            out[0] = static_cast<char>((px >> 16) & 0xFF);
            out[1] = static_cast<char>((px >> 8) & 0xFF);
            out[2] = static_cast<char>(px & 0xFF);
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                  Z_BEST_SPEED) != Z_OK)
        return {};
    packed.resize(packed_size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    const auto be32 = [](std::string& to, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    // A chunk is length, type, body and CRC. The length counts the body alone while the CRC covers
    // type and body, which is why start is taken after the length has been written.
    const auto chunk = [&](const char* type, const std::string& body) {
        be32(png, static_cast<std::uint32_t>(body.size()));
        const std::size_t start = png.size();
        png.append(type, 4);
        png += body;
        be32(png, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(png.data() + start),
                                                   static_cast<uInt>(png.size() - start))));
    };
    std::string header;
    be32(header, static_cast<std::uint32_t>(width));
    be32(header, static_cast<std::uint32_t>(height));
    // The length is given because the string holds zero bytes, at which a plain C string would
    // end; with the two sizes the body comes to 13 bytes.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}
}  // namespace

// Runs WM_PAINT at once on a scratch image of the client size and discards the picture, so what
// remains is whatever else the handler does while painting. The fresh context has the whole image
// as its clip, so paint_rects reports the full client area.
void GtkBackend::paint_now(WindowId window) {
    GtkWin* w = find(window);
    const Rect r = client_rect(window);
    if (!w || r.width() <= 0 || r.height() <= 0) return;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width(), r.height());
    cairo_t* cr = cairo_create(image);
    paint_into(*w, cr, r.width(), r.height());
    cairo_destroy(cr);
    cairo_surface_destroy(image);
}

// Has the procedure paint the client area afresh into an image instead of reading the screen, so a
// hidden or covered window can be captured as well. An encoding failure is reported before any
// file is written.
bool GtkBackend::write_window_png(WindowId window, const std::string& path, std::string* error) {
    GtkWin* w = find(window);
    const Rect r = client_rect(window);
    if (!w || r.width() <= 0 || r.height() <= 0) {
        if (error) *error = "the window has no client area";
        return false;
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width(), r.height());
    cairo_t* cr = cairo_create(image);
    paint_into(*w, cr, r.width(), r.height());
    cairo_destroy(cr);
    // Drawing that cairo still holds back has to reach the pixel memory before it is read
    // directly.
    cairo_surface_flush(image);
    const std::string png =
        cairo_surface_status(image) == CAIRO_STATUS_SUCCESS
            ? fast_rgb24_png(cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
                             cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image))
            : std::string();
    cairo_surface_destroy(image);
    if (png.empty()) {
        if (error) *error = "the image could not be encoded";
        return false;
    }
    auto res = platform::write_file_atomic(path, png);
    if (!res && error) *error = res.error;
    return res.ok;
}

void GtkBackend::on_size_allocate(GtkWidget*, GdkRectangle* a, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    if (w->destroying) return;
    w->owner->send_message(w->id, WM_SIZE, 0, make_lparam(a->width, a->height));
}

gboolean GtkBackend::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    GtkBackend* self = w->owner;
    self->send_message(w->id, WM_CLOSE, 0, 0);
    self->dispatched();
    return TRUE;  // the procedure decides; default handling destroys
}

// A press is a double click when it has the same button as the last one, lies within the time and
// distance settings, and the last one was not itself a double. With a limit of 400 ms, presses at
// 1000, 1200 and 1350 ms give down, double, down. Presses on the GL child arrive here too, already
// moved to client coordinates.
gboolean GtkBackend::on_button(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    GtkBackend* self = w->owner;
    // GDK sends these on top of the plain presses; passing them on would report one press twice.
    if (e->type == GDK_2BUTTON_PRESS || e->type == GDK_3BUTTON_PRESS) return TRUE;  // made below
    if (e->button < 1 || e->button > 3) return FALSE;
    const int b = e->button == 1 ? 0 : e->button == 2 ? 2 : 1;  // left, right, middle
    static const std::uint32_t down[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const std::uint32_t up[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const std::uint32_t dbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    // The button itself counts in the flags of its own press, not of its release.
    WPARAM flags = mk_flags(e->state);
    const WPARAM bit = b == 0 ? MK_LBUTTON : b == 1 ? MK_RBUTTON : MK_MBUTTON;
    std::uint32_t message;
    if (e->type == GDK_BUTTON_PRESS) {
        gtk_widget_grab_focus(w->area);
        flags |= bit;
        gint time_ms = 400, distance = 5;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time_ms, "gtk-double-click-distance",
                     &distance, nullptr);
        // last_button is 0 until the first press, so that one cannot count as a double. The
        // unsigned subtraction keeps the time difference right when the 32-bit event clock wraps.
        const bool is_double = !w->last_was_double && w->last_button == e->button &&
                               e->time - w->last_press_time <= static_cast<guint32>(time_ms) &&
                               std::abs(e->x - w->last_press_x) <= distance &&
                               std::abs(e->y - w->last_press_y) <= distance;
        message = is_double ? dbl[b] : down[b];
        w->last_was_double = is_double;
        w->last_button = e->button;
        w->last_press_time = e->time;
        w->last_press_x = e->x;
        w->last_press_y = e->y;
    } else {
        flags &= ~bit;
        message = up[b];
    }
    self->send_message(w->id, message, flags, point_lparam(e->x, e->y));
    self->dispatched();
    return TRUE;
}

namespace {
// An event of the GL child moved into the client area's coordinates.
template <typename Event>
Event in_client_area(GtkWidget* child, GtkWidget* area, const Event* e) {
    Event moved = *e;
    int x = 0, y = 0;
    // With the child at (30, 40) of the client area, a press at (5, 6) of the child becomes (35,
    // 46). The shift is made on a copy, so GDK's own event stays as it was.
    gtk_widget_translate_coordinates(child, area, 0, 0, &x, &y);
    moved.x += x;
    moved.y += y;
    return moved;
}
}  // namespace

gboolean GtkBackend::on_child_button(GtkWidget* child, GdkEventButton* e, gpointer data) {
    GdkEventButton moved = in_client_area(child, static_cast<GtkWin*>(data)->area, e);
    return on_button(static_cast<GtkWin*>(data)->area, &moved, data);
}

gboolean GtkBackend::on_child_motion(GtkWidget* child, GdkEventMotion* e, gpointer data) {
    GdkEventMotion moved = in_client_area(child, static_cast<GtkWin*>(data)->area, e);
    return on_motion(static_cast<GtkWin*>(data)->area, &moved, data);
}

gboolean GtkBackend::on_motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    // As on the desktop the cursor is chosen before each move, unless a capture holds it.
    if (!w->owner->capture_)
        w->owner->send_message(w->id, WM_SETCURSOR, w->id, make_lparam(static_cast<int>(HTCLIENT), WM_MOUSEMOVE));
    w->owner->send_message(w->id, WM_MOUSEMOVE, mk_flags(e->state), point_lparam(e->x, e->y));
    w->owner->dispatched();
    return TRUE;
}

// Turns wheel movement into units of 120 per notch. Smooth deltas are positive downwards, so the
// sign is turned: a delta_y of -1.0 gives 120 and one of 0.25 gives -30. A sideways step, or a
// smooth move that rounds to 0, is swallowed without a message.
gboolean GtkBackend::on_scroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    int delta = 0;
    if (e->direction == GDK_SCROLL_UP) delta = 120;
    else if (e->direction == GDK_SCROLL_DOWN) delta = -120;
    else if (e->direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(std::lround(-e->delta_y * 120.0));
    if (delta == 0) return TRUE;
    // The wheel message carries the delta in the high word and screen coordinates.
    const WPARAM wp = (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) | mk_flags(e->state);
    // A delta of -120 sits in the high word as FF88, which the receiver has to read as signed.
    // Because the position is in root coordinates, the GL child can use this handler without a
    // shift.
    w->owner->send_message(w->id, WM_MOUSEWHEEL, wp, point_lparam(e->x_root, e->y_root));
    w->owner->dispatched();
    return TRUE;
}

// Finds the virtual key, settles stale modifiers, sends the key message and then offers the event
// to the input method, whose commit signal sends WM_CHAR; the key message thus comes before its
// character. A key without a virtual code sends no key message but can still produce text. The
// result tells GTK whether to go on with its own handling.
gboolean GtkBackend::on_key(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    GtkBackend* self = w->owner;
    const bool press = e->type == GDK_KEY_PRESS;
    std::uint32_t vk = vk_from_keyval(e->keyval);
    if (vk == 0) {
        // Shifted punctuation and digits (Shift+1 gives "exclam"): the key's own code is
        // that of its unshifted symbol, as the virtual-key codes have it.
        guint base = 0;
        if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                                e->hardware_keycode, static_cast<GdkModifierType>(0), e->group,
                                                &base, nullptr, nullptr, nullptr))
            vk = vk_from_keyval(base);
    }
    // A modifier whose release went to another window (a modal dialog opened by a shortcut
    // takes the releases made while it is open) still counts as held here: the event's own
    // modifier state says it is up, so its release is delivered now, before this key.
    for (const auto& [mod_vk, mask] : {std::pair<std::uint32_t, guint>{VK_SHIFT, GDK_SHIFT_MASK},
                                       {VK_CONTROL, GDK_CONTROL_MASK},
                                       {VK_MENU, GDK_MOD1_MASK}}) {
        // The state in a GDK event is the one from before it, so the press of Shift itself carries
        // no Shift bit; the key at hand is therefore left out of the check.
        if (mod_vk == vk || (e->state & mask) != 0 || w->keys_down.count(mod_vk) == 0) continue;
        w->keys_down.erase(mod_vk);
        const LPARAM up = 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31);
        self->send_message(w->id, mod_vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP, mod_vk, up);
        if (!self->find(w->id)) return TRUE;
    }
    // The press of Alt does not carry its own modifier bit yet, so the key is tested too.
    const bool alt = (e->state & GDK_MOD1_MASK) != 0 || vk == VK_MENU;
    const bool ctrl = (e->state & GDK_CONTROL_MASK) != 0;
    gboolean handled = FALSE;
    if (vk != 0) {
        // Bit 30: the key was already down; bit 31: released; bits 16-23: scan code.
        const bool was_down = w->keys_down.count(vk) != 0;
        // Hardware keycode 38 (0x26) without Alt gives 0x00260001 on the first press, 0x40260001
        // on a repeat and 0xC0260001 on release.
        LPARAM lp = 1 | (static_cast<LPARAM>(e->hardware_keycode & 0xFF) << 16);
        if (alt) lp |= LPARAM{1} << 29;
        if (press) {
            if (was_down) lp |= LPARAM{1} << 30;
            w->keys_down.insert(vk);
        } else {
            lp |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
            w->keys_down.erase(vk);
        }
        // Alt held, and F10 alone, are system keys.
        const bool sys = (alt && !ctrl) || (vk == VK_F10 && !ctrl);
        // Ctrl takes a key out of the system class: Alt+F goes out as WM_SYSKEYDOWN, Ctrl+Alt+F as
        // WM_KEYDOWN.
        const std::uint32_t msg = sys ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
        w->key_unhandled = false;
        self->send_message(w->id, msg, vk, lp);
        self->dispatched();
        handled = !w->key_unhandled;
        if (!self->find(w->id)) return TRUE;
    }
    // Characters come from the input method (WM_CHAR), not from the key.
    if (!ctrl && !alt && gtk_im_context_filter_keypress(w->im, e)) return TRUE;
    return handled;
}

// The text is UTF-8, possibly several characters at once, and goes out as one WM_CHAR per UTF-16
// unit. U+1F600 therefore arrives as two messages, D83D and DE00, which the receiver has to join.
// Text that is not valid UTF-8 is dropped.
void GtkBackend::on_commit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    glong n = 0;
    gunichar2* utf16 = g_utf8_to_utf16(text, -1, nullptr, &n, nullptr);
    if (!utf16) return;
    for (glong i = 0; i < n; ++i) {
        w->owner->send_message(w->id, WM_CHAR, utf16[i], 1);
        if (!w->owner->find(w->id)) break;
    }
    g_free(utf16);
    w->owner->dispatched();
}

// Releases made while another window has the focus are not reported here, so the held keys are
// forgotten; otherwise the next press of such a key would look like an autorepeat. FALSE lets GTK
// do its own focus handling.
gboolean GtkBackend::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    w->keys_down.clear();
    gtk_im_context_focus_out(w->im);
    w->owner->send_message(w->id, WM_KILLFOCUS, 0, 0);
    return FALSE;
}

// The grab was taken away from outside, so there is nothing to ungrab. capture_ is cleared before
// the message, and a handler that answers with release_capture then finds nothing to do.
gboolean GtkBackend::on_grab_broken(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    if (w->owner->capture_ == w->id) {
        w->owner->capture_ = 0;
        w->owner->send_message(w->id, WM_CAPTURECHANGED, 0, 0);
    }
    return FALSE;
}

// Both words carry the same DPI, one for each axis: 192 gives 0x00C000C0. lParam is 0, so a
// handler gets no suggested rectangle.
void GtkBackend::on_scale_factor(GObject*, GParamSpec*, gpointer data) {
    auto* w = static_cast<GtkWin*>(data);
    const int scale = gtk_widget_get_scale_factor(w->window);
    if (scale == w->last_scale) return;
    w->last_scale = scale;
    const unsigned dpi = w->owner->window_dpi(w->id);
    w->owner->send_message(w->id, WM_DPICHANGED, (static_cast<WPARAM>(dpi) << 16) | dpi, 0);
}

// Sends pointer events to the client area until the release. The previous holder is told first.
// With owner_events FALSE, events over other widgets are reported to the area as well, in its
// coordinates, so positions can be negative or beyond its size. An area that is not realized has
// no window to grab with, and the call is ignored.
void GtkBackend::set_capture(WindowId window) {
    GtkWin* w = find(window);
    if (!w || !gtk_widget_get_realized(w->area)) return;
    if (capture_ && capture_ != window) send_message(capture_, WM_CAPTURECHANGED, 0, 0);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_seat_grab(seat, gtk_widget_get_window(w->area), GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr,
                  nullptr, nullptr);
    capture_ = window;
}

void GtkBackend::release_capture() {
    const WindowId old = capture_;
    if (!old) return;
    // Cleared ahead of the message, so that a handler which calls release_capture again returns at
    // once.
    capture_ = 0;
    gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
    send_message(old, WM_CAPTURECHANGED, 0, 0);
}

// Values other than Arrow and Cross show the vertical resize cursor. The reference is dropped at
// once because each GdkWindow holds its own. A theme without the name gives null, which makes a
// window use its parent's cursor.
void GtkBackend::set_cursor(StockCursor cursor) {
    const char* name = cursor == StockCursor::Arrow ? "default" : cursor == StockCursor::Cross ? "crosshair" : "n-resize";
    GdkCursor* c = gdk_cursor_new_from_name(gdk_display_get_default(), name);
    show_cursor(c);
    if (c) g_object_unref(c);
}

// The map owns the cursor behind the handle until destroy_image_cursor or the destructor drops it.
// The result is 0 for an empty picture, for one over 1024 pixels a side and on displays without
// colour or alpha cursors, so callers need a fallback. The rows of pixels follow each other
// without padding, and the hot spot is moved inside the picture if need be.
CursorHandle GtkBackend::create_image_cursor(const std::uint32_t* pixels, int width, int height, int hot_x,
                                             int hot_y) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !pixels || width <= 0 || height <= 0 || width > 1024 || height > 1024) return 0;
    if (!gdk_display_supports_cursor_alpha(display) || !gdk_display_supports_cursor_color(display)) return 0;
    // GDK takes premultiplied pixels as they are: no conversion to straight alpha.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return 0;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty(image);
    GdkCursor* cursor = gdk_cursor_new_from_surface(display, image, std::clamp(hot_x, 0, width - 1),
                                                    std::clamp(hot_y, 0, height - 1));
    cairo_surface_destroy(image);
    if (!cursor) return 0;
    const CursorHandle id = next_cursor_++;
    image_cursors_[id] = cursor;
    return id;
}

void GtkBackend::set_image_cursor(CursorHandle cursor) {
    const auto it = image_cursors_.find(cursor);
    if (it == image_cursors_.end()) return;
    show_cursor(it->second);
}

void GtkBackend::show_cursor(GdkCursor* cursor) {
    // The client area and the GL child over it (a native window of its own, which would
    // keep its own cursor otherwise).
    for (auto& [id, w] : windows_) {
        if (GdkWindow* gw = gtk_widget_get_window(w->area)) gdk_window_set_cursor(gw, cursor);
        if (w->gl_child && gtk_widget_get_realized(w->gl_child))
            if (GdkWindow* gl = gtk_widget_get_window(w->gl_child)) gdk_window_set_cursor(gl, cursor);
    }
}

void GtkBackend::destroy_image_cursor(CursorHandle cursor) {
    const auto it = image_cursors_.find(cursor);
    if (it == image_cursors_.end()) return;
    g_object_unref(it->second);
    image_cursors_.erase(it);
}

bool GtkBackend::cursor_client_pos(WindowId window, Point& out) const {
    const GtkWin* w = find(window);
    if (!w) return false;
    GdkWindow* gw = gtk_widget_get_window(w->area);
    if (!gw) return false;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    int x = 0, y = 0;
    gdk_window_get_device_position(gw, pointer, &x, &y, nullptr);
    out = {x, y};
    return true;
}

// With the client origin at (100, 80), the screen point (130, 95) becomes (30, 15). Without a
// realized window the point comes back unchanged.
Point GtkBackend::screen_to_client(WindowId window, Point screen) const {
    const GtkWin* w = find(window);
    GdkWindow* gw = w ? gtk_widget_get_window(w->area) : nullptr;
    if (!gw) return screen;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gw, &ox, &oy);
    return {screen.x - ox, screen.y - oy};
}

std::uint32_t GtkBackend::double_click_time_ms() const {
    gint time_ms = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time_ms, nullptr);
    return static_cast<std::uint32_t>(std::max(0, time_ms));
}

Point GtkBackend::double_click_size() const {
    gint distance = 5;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-distance", &distance, nullptr);
    return {distance, distance};
}

// In the type word the lowest hex digit names the buttons, the next the icon and the third the
// default button. The Win32 ids serve directly as GTK response ids: they are positive while GTK's
// own are negative, so Esc or the close box cannot pass for a button. The dialog runs a nested
// loop in which timers and posted messages go on.
int GtkBackend::message_box(WindowId owner, const std::string& text, const std::string& caption, std::uint32_t type) {
    GtkWin* w = find(owner);
    const std::uint32_t buttons = type & 0xF;
    const std::uint32_t icon = type & 0xF0;
    GtkMessageType mt = icon == MB_ICONERROR ? GTK_MESSAGE_ERROR
                        : icon == MB_ICONQUESTION ? GTK_MESSAGE_QUESTION
                        : icon == MB_ICONWARNING ? GTK_MESSAGE_WARNING
                                                 : GTK_MESSAGE_INFO;
    // The function takes a printf format, so the text is passed through "%s" and may hold percent
    // signs.
    GtkWidget* d = gtk_message_dialog_new(w ? GTK_WINDOW(w->window) : nullptr, GTK_DIALOG_MODAL, mt, GTK_BUTTONS_NONE,
                                          "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(d), caption.c_str());
    if (buttons == MB_YESNOCANCEL || buttons == MB_YESNO) {
        gtk_dialog_add_button(GTK_DIALOG(d), "_Yes", IDYES);
        gtk_dialog_add_button(GTK_DIALOG(d), "_No", IDNO);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(d), "_OK", IDOK);
    }
    if (buttons == MB_YESNOCANCEL || buttons == MB_OKCANCEL) gtk_dialog_add_button(GTK_DIALOG(d), "_Cancel", IDCANCEL);
    if ((type & 0xF00) == MB_DEFBUTTON2)
        gtk_dialog_set_default_response(GTK_DIALOG(d), buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDCANCEL);
    const int r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    // The box had the keyboard: the releases made while it was open (the modifiers of the
    // shortcut that opened it among them) never reached the owner, which forgets what it
    // took as held, as when it loses the focus.
    if ((w = find(owner)) != nullptr) {
        w->keys_down.clear();
        send_message(owner, WM_KILLFOCUS, 0, 0);
    }
    if (r == IDYES || r == IDNO || r == IDOK || r == IDCANCEL) return r;
    // For Esc and the close box: a lone OK counts as pressed, Yes/No answers No, and the sets with
    // a Cancel button answer Cancel.
    return buttons == MB_OK ? IDOK : buttons == MB_YESNO ? IDNO : IDCANCEL;
}

// The runner that init registers. True says the dialog was shown, whatever was pressed; the answer
// is in pressed. Cancel is added here, after the buttons of the spec, and a default_button of 0
// leaves the default to GTK.
bool GtkBackend::task_dialog(WindowId owner, const TaskDialogSpec& spec, int& pressed) {
    GtkWin* w = find(owner);
    GtkWidget* d = gtk_message_dialog_new(w ? GTK_WINDOW(w->window) : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                          GTK_BUTTONS_NONE, "%s", spec.main_instruction.c_str());
    if (!spec.content.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", spec.content.c_str());
    gtk_window_set_title(GTK_WINDOW(d), spec.title.c_str());
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER_ON_PARENT);
    for (const auto& [id, label] : spec.buttons) gtk_dialog_add_button(GTK_DIALOG(d), label.c_str(), id);
    gtk_dialog_add_button(GTK_DIALOG(d), "_Cancel", IDCANCEL);
    if (spec.default_button != 0) gtk_dialog_set_default_response(GTK_DIALOG(d), spec.default_button);
    const int r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    // Esc and the close box end the dialog without a button: that is Cancel.
    bool known = false;
    for (const auto& button : spec.buttons) known = known || button.first == r;
    pressed = known ? r : IDCANCEL;
    return true;
}

namespace {
// A Windows filter pattern matches names in any case; GTK's globs are exact, so each
// letter becomes a bracket of both cases ("*.obj" -> "*.[oO][bB][jJ]").
std::string any_case_glob(const std::string& pattern) {
    std::string out;
    for (char c : pattern) {
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
        if (!lower && !upper) {
            out += c;
            continue;
        }
        const char l = lower ? c : static_cast<char>(c + 32);
        out += '[';
        out += l;
        out += static_cast<char>(l - 32);
        out += ']';
    }
    return out;
}
}  // namespace

// path and filter_index are written just when a file is accepted; a cancel leaves both alone and
// gives false. Filter indices count from 1, as in the Win32 dialog, while the vector counts from
// 0. The chooser owns the filters, so the current one has to be compared before the dialog is
// destroyed.
bool GtkBackend::file_dialog(WindowId owner, const FileDialogSpec& spec, std::string& path, int& filter_index) {
    GtkWin* w = find(owner);
    const std::string title = spec.title.empty() ? (spec.save ? "Save As" : "Open") : spec.title;
    GtkWidget* d = gtk_file_chooser_dialog_new(
        title.c_str(), w ? GTK_WINDOW(w->window) : nullptr,
        spec.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
        spec.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, spec.overwrite_prompt ? TRUE : FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    std::vector<GtkFileFilter*> filters;
    for (const auto& [label, patterns] : spec.filters) {
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, label.c_str());
        std::size_t start = 0;
        // Splits at semicolons: "*.obj;*.stl" has 11 characters and gives the pieces from 0 to 5
        // and from 6 to 11, after which start is 12 and the loop ends. Empty pieces are skipped.
        while (start <= patterns.size()) {
            const std::size_t end = std::min(patterns.find(';', start), patterns.size());
            const std::string one = patterns.substr(start, end - start);
            if (!one.empty()) gtk_file_filter_add_pattern(f, any_case_glob(one).c_str());
            start = end + 1;
        }
        gtk_file_chooser_add_filter(chooser, f);  // the chooser takes the floating reference
        filters.push_back(f);
    }
    const int shown = spec.filter_index >= 1 && spec.filter_index <= static_cast<int>(filters.size())
                          ? spec.filter_index
                          : 1;
    if (!filters.empty()) gtk_file_chooser_set_filter(chooser, filters[static_cast<std::size_t>(shown - 1)]);
    if (!spec.initial_folder.empty()) gtk_file_chooser_set_current_folder(chooser, spec.initial_folder.c_str());
    if (spec.save && !spec.initial_name.empty()) gtk_file_chooser_set_current_name(chooser, spec.initial_name.c_str());
    bool ok = false;
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            std::string chosen = name;
            g_free(name);
            if (spec.save && !spec.default_extension.empty()) {
                // The dot is looked for in the last component alone: /home/v1.2/part gets the
                // extension although its folder has a dot.
                const std::size_t slash = chosen.find_last_of('/');
                const std::string leaf = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
                if (leaf.find('.') == std::string::npos) chosen += "." + spec.default_extension;
            }
            filter_index = shown;
            GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
            for (std::size_t i = 0; i < filters.size(); ++i)
                if (filters[i] == current) filter_index = static_cast<int>(i) + 1;
            path = std::move(chosen);
            ok = true;
        }
    }
    gtk_widget_destroy(d);
    return ok;
}

// The second argument changes nothing here. False when the path cannot be turned into a URI or no
// handler can be launched; true says that the launch was accepted, not that the program has opened
// the file.
bool GtkBackend::shell_open(const std::string& path, bool) {
    // A folder opens in the file manager and a file in its program: both are the
    // desktop's default handler of the path's URI.
    // A relative path (the path trace writes under the current folder) is taken from the
    // current folder, as the shell's open does; a URI can only name an absolute one.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return false;
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &error);
    if (!uri) {
        if (error) g_error_free(error);
        return false;
    }
    const gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (error) g_error_free(error);
    return ok == TRUE;
}

namespace {
// Lives on the stack of track_popup_menu, which blocks until the loop ends; the handlers of the
// menu write through pointers to it.
struct PopupRun {
    GMainLoop* loop = nullptr;
    int chosen = 0;
};

// A menu label as written for Win32 ("&Rename\tCtrl+Alt+,"): '&' marks the mnemonic ("&&" a
// plain '&'), the text after a tab is the shortcut shown at the right.
struct GtkMenuLabel {
    std::string mnemonic;
    std::string shortcut;
};

// The label above splits into "_Rename" and "Ctrl+Alt+,". GTK marks a mnemonic with an underscore,
// so a real underscore has to be doubled: "a_b && c" becomes "a__b & c". Without a tab, find gives
// npos and substr takes the whole label. read_menu_label does the reverse.
GtkMenuLabel gtk_menu_label(const std::string& label) {
    GtkMenuLabel out;
    const std::size_t tab = label.find('\t');
    const std::string text = label.substr(0, tab);
    if (tab != std::string::npos) out.shortcut = label.substr(tab + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out.mnemonic += '&';
                ++i;
            } else {
                out.mnemonic += '_';
            }
        } else if (text[i] == '_') {
            out.mnemonic += "__";
        } else {
            out.mnemonic += text[i];
        }
    }
    return out;
}

// The label's parts and the optional picture, packed into the item's one child.
void set_menu_item_content(GtkWidget* mi, const std::string& label, const MenuItem* picture) {
    // A menu item holds one child, so the old content must go before the new is added. The labels
    // that zelkor-text and zelkor-keys point to go with it, and both entries are set anew below.
    if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(mi))) gtk_widget_destroy(old);
    const GtkMenuLabel l = gtk_menu_label(label);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    // The pixel count is checked against the stated size, so an image that is too short shows no
    // picture instead of being read past its end.
    if (picture && picture->image_width > 0 && picture->image_height > 0 &&
        picture->image.size() >= static_cast<std::size_t>(picture->image_width) * picture->image_height) {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture->image_width, picture->image_height);
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < picture->image_height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            // The item's pixels are cairo's own premultiplied ARGB32.
            std::memcpy(row, picture->image.data() + static_cast<std::size_t>(y) * picture->image_width,
                        static_cast<std::size_t>(picture->image_width) * 4);
        }
        cairo_surface_mark_dirty(surface);
        GtkWidget* image = gtk_image_new_from_surface(surface);
        cairo_surface_destroy(surface);
        gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
        gtk_box_set_spacing(GTK_BOX(box), 6);
    }
    GtkWidget* text = gtk_label_new_with_mnemonic(l.mnemonic.c_str());
    gtk_label_set_mnemonic_widget(GTK_LABEL(text), mi);
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), text, TRUE, TRUE, 0);
    g_object_set_data(G_OBJECT(mi), "zelkor-text", text);
    // Cleared first; otherwise an item whose new label has no shortcut would keep a pointer to the
    // destroyed one.
    g_object_set_data(G_OBJECT(mi), "zelkor-keys", nullptr);
    if (!l.shortcut.empty()) {
        GtkWidget* keys = gtk_label_new(l.shortcut.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(keys), "accelerator");
        gtk_box_pack_end(GTK_BOX(box), keys, FALSE, FALSE, 0);
        g_object_set_data(G_OBJECT(mi), "zelkor-keys", keys);
    }
    gtk_container_add(GTK_CONTAINER(mi), box);
    gtk_widget_show_all(box);
}

GtkWidget* new_menu_item(const MenuItem& item) {
    // An item that may be ticked later must be a check item from the start, because
    // check_menu_item refuses a plain one.
    const bool check = item.checked || item.checkable;
    GtkWidget* mi = check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    // Set before an activate handler is connected, so that building a ticked item sends no
    // command.
    if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(mi), TRUE);
    set_menu_item_content(mi, item.label, &item);
    if (item.grayed) gtk_widget_set_sensitive(mi, FALSE);
    return mi;
}

// What fill_menu calls for each command item (to connect its activation) and for each
// submenu it creates.
struct MenuHooks {
    std::function<void(GtkWidget*, int)> item;
    std::function<void(GtkWidget*)> submenu;
};

GtkWidget* new_menu_entry(const MenuItem& item, const MenuHooks& hooks);

void fill_menu(GtkWidget* menu, const std::vector<MenuItem>& items, const MenuHooks& hooks) {
    for (const MenuItem& item : items) gtk_menu_shell_append(GTK_MENU_SHELL(menu), new_menu_entry(item, hooks));
}

// An entry with no id, label or children is a separator. The parent of a submenu is stored with id
// 0 even if its item had one, so it is not found or sent as a command. The submenu hook runs
// before the children are built, so an outer popup gets its handle ahead of the inner ones.
GtkWidget* new_menu_entry(const MenuItem& item, const MenuHooks& hooks) {
    if (item.id == 0 && item.label.empty() && item.children.empty()) return gtk_separator_menu_item_new();
    GtkWidget* mi = new_menu_item(item);
    g_object_set_data(G_OBJECT(mi), "zelkor-id", GINT_TO_POINTER(item.children.empty() ? item.id : 0));
    if (!item.children.empty()) {
        GtkWidget* sub = gtk_menu_new();
        if (hooks.submenu) hooks.submenu(sub);
        fill_menu(sub, item.children, hooks);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(mi), sub);
    } else if (hooks.item) {
        hooks.item(mi, item.id);
    }
    return mi;
}

// 0 stands for whatever is no command, such as separators and the parents of submenus, so an id of
// 0 cannot be looked up.
int menu_entry_id(GtkWidget* mi) {
    if (!GTK_IS_MENU_ITEM(mi) || GTK_IS_SEPARATOR_MENU_ITEM(mi) || gtk_menu_item_get_submenu(GTK_MENU_ITEM(mi)))
        return 0;
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(mi), "zelkor-id"));
}

std::vector<GtkWidget*> menu_children(GtkWidget* menu) {
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = list; l; l = l->next) out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
}

// Searches depth first through the submenus and gives the first match in menu order, so the calls
// that tick, gray or rename by id also reach entries nested below the named popup.
GtkWidget* find_menu_entry(GtkWidget* menu, int id) {
    if (id == 0) return nullptr;
    for (GtkWidget* mi : menu_children(menu)) {
        if (!GTK_IS_MENU_ITEM(mi)) continue;
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(mi))) {
            if (GtkWidget* found = find_menu_entry(sub, id)) return found;
        } else if (menu_entry_id(mi) == id) {
            return mi;
        }
    }
    return nullptr;
}

// The Win32 form of a realized item's label, read back from its GTK labels.
std::string read_menu_label(GtkWidget* mi) {
    std::string out;
    auto* text = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(mi), "zelkor-text"));
    if (text) {
        // Undoes gtk_menu_label: "_Rename" reads back as "&Rename", "__" as "_" and a plain '&' as
        // "&&". The tab is put back when there is a shortcut label.
        const std::string m = gtk_label_get_label(GTK_LABEL(text));
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (m[i] == '_' && i + 1 < m.size() && m[i + 1] == '_') {
                out += '_';
                ++i;
            } else if (m[i] == '_') {
                out += '&';
            } else if (m[i] == '&') {
                out += "&&";
            } else {
                out += m[i];
            }
        }
    }
    if (auto* keys = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(mi), "zelkor-keys")))
        out += std::string("\t") + gtk_label_get_text(GTK_LABEL(keys));
    return out;
}

// Rebuilds the item list from the live widgets, so later changes of text, ticks and graying show
// in it. A separator comes out as a default MenuItem, and pictures are not read back.
std::vector<MenuItem> read_menu(GtkWidget* menu) {
    std::vector<MenuItem> out;
    for (GtkWidget* mi : menu_children(menu)) {
        MenuItem item;
        if (GTK_IS_MENU_ITEM(mi) && !GTK_IS_SEPARATOR_MENU_ITEM(mi)) {
            item.id = menu_entry_id(mi);
            item.label = read_menu_label(mi);
            item.grayed = !gtk_widget_get_sensitive(mi);
            if (GTK_IS_CHECK_MENU_ITEM(mi)) {
                item.checkable = true;
                item.checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(mi)) == TRUE;
            }
            if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(mi))) item.children = read_menu(sub);
        }
        out.push_back(std::move(item));
    }
    return out;
}
}  // namespace

void GtkBackend::message_beep() {
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
}

// Shows the popup and blocks in a loop of its own until it closes; the result is the id chosen, 0
// when it is dismissed. Just the item hook is set, so submenus of such a popup get no handle and
// send no WM_INITMENUPOPUP: ticks and graying have to be right in the items passed in.
int GtkBackend::track_popup_menu(WindowId window, const std::vector<MenuItem>& items, Point client) {
    GtkWin* w = find(window);
    if (!w || items.empty()) return 0;
    PopupRun run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    GtkWidget* menu = gtk_menu_new();
    MenuHooks hooks;
    hooks.item = [&run](GtkWidget* mi, int) {
        g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* m, gpointer d) {
                             static_cast<PopupRun*>(d)->chosen =
                                 GPOINTER_TO_INT(g_object_get_data(G_OBJECT(m), "zelkor-id"));
                         }),
                         &run);
    };
    fill_menu(menu, items, hooks);
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer d) {
                         // Activation is delivered after deactivation: leave on the next idle.
                         g_idle_add(+[](gpointer l) {
                             g_main_loop_quit(static_cast<GMainLoop*>(l));
                             return G_SOURCE_REMOVE;
                         },
                                    static_cast<PopupRun*>(d)->loop);
                     }),
                     &run);
    gtk_widget_show_all(menu);
    GdkRectangle r{client.x, client.y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(w->area), &r, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    // Other sources go on running in this loop, so the window may be gone when it ends; the
    // message after it goes by id, which then finds nothing.
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    gtk_widget_destroy(menu);
    // As a popup of the bar: what lay under it is painted again.
    send_message(window, WM_UNINITMENUPOPUP, 0, 0);
    return run.chosen;
}

namespace {
// The hooks for menus of a bar: commands become WM_COMMAND, and popups get a handle and report
// when they show and hide. insert_menu_item uses them too, so entries added later behave like the
// first ones.
MenuHooks bar_hooks(GtkWin* w) {
    MenuHooks hooks;
    hooks.item = [w](GtkWidget* mi, int) {
        const gulong handler = g_signal_connect(
            mi, "activate", G_CALLBACK(+[](GtkMenuItem* m, gpointer d) {
                auto* win = static_cast<GtkWin*>(d);
                const int cmd = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(m), "zelkor-id"));
                win->owner->send_message(win->id, WM_COMMAND, static_cast<WPARAM>(cmd & 0xFFFF), 0);
            }),
            w);
        // Kept on the item so that check_menu_item can block this one handler while it changes the
        // tick.
        g_object_set_data(G_OBJECT(mi), "zelkor-activate", reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(handler)));
    };
    hooks.submenu = [w](GtkWidget* sub) {
        // Static and so shared by all windows: a handle names one popup in the whole process,
        // which find_menu relies on when it searches window by window. Counting starts at 1, so 0
        // names no popup.
        static MenuHandle serial = 0;
        const MenuHandle handle = ++serial;
        w->menus[handle] = sub;
        g_object_set_data(G_OBJECT(sub), "zelkor-menu", reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(handle)));
        // "show" comes before the popup maps: the window fixes marks and labels first. The
        // first popup of the bar starts the menu loop, in which the window holds its idle work.
        g_signal_connect(sub, "show", G_CALLBACK(+[](GtkWidget* m, gpointer d) {
                             auto* win = static_cast<GtkWin*>(d);
                             if (!win->in_menu_loop) {
                                 win->in_menu_loop = true;
                                 win->owner->send_message(win->id, WM_ENTERMENULOOP, 0, 0);
                             }
                             const auto h = reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(m), "zelkor-menu"));
                             win->owner->send_message(win->id, WM_INITMENUPOPUP, static_cast<WPARAM>(h), 0);
                         }),
                         w);
        // A popup that goes leaves its picture on what paints only when asked (the view's GL
        // child window): the window hears of it to paint that again.
        g_signal_connect(sub, "hide", G_CALLBACK(+[](GtkWidget* m, gpointer d) {
                             auto* win = static_cast<GtkWin*>(d);
                             const auto h = reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(m), "zelkor-menu"));
                             win->owner->send_message(win->id, WM_UNINITMENUPOPUP, static_cast<WPARAM>(h), 0);
                         }),
                         w);
    };
    return hooks;
}

// Drops the handles of the popups below menu, at any depth. It walks the widgets, so it has to run
// before they are destroyed. The handle of menu itself is not covered; delete_menu_item erases
// that one separately.
void forget_menus(GtkWin* w, GtkWidget* menu) {
    for (GtkWidget* mi : menu_children(menu))
        if (GTK_IS_MENU_ITEM(mi))
            if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(mi))) {
                w->menus.erase(reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(sub), "zelkor-menu")));
                forget_menus(w, sub);
            }
}

}  // namespace

GtkWidget* GtkBackend::find_menu(MenuHandle menu, GtkWin** owner) const {
    for (const auto& [id, w] : windows_) {
        auto it = w->menus.find(menu);
        if (it == w->menus.end()) continue;
        if (owner) *owner = w.get();
        return it->second;
    }
    return nullptr;
}

// Replaces the whole bar; an empty list removes it. The old handles are forgotten while the old
// widgets can still be walked, and the new popups get new numbers, so callers must fetch handles
// again.
bool GtkBackend::set_menu_bar(WindowId window, const std::vector<MenuItem>& items) {
    GtkWin* w = find(window);
    if (!w) return false;
    if (w->menu_bar) {
        forget_menus(w, w->menu_bar);
        gtk_widget_destroy(w->menu_bar);
        w->menu_bar = nullptr;
    }
    if (items.empty()) return true;
    w->menu_bar = gtk_menu_bar_new();
    fill_menu(w->menu_bar, items, bar_hooks(w));
    // The bar's menus take the keyboard while open; the window hears when they close.
    g_signal_connect(w->menu_bar, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer d) {
                         auto* win = static_cast<GtkWin*>(d);
                         // Reset before the message, so that the next popup to show starts a new
                         // menu loop.
                         win->in_menu_loop = false;
                         win->owner->send_message(win->id, WM_EXITMENULOOP, 0, 0);
                     }),
                     w);
    gtk_box_pack_start(GTK_BOX(w->box), w->menu_bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(w->box), w->menu_bar, 0);
    gtk_widget_show_all(w->menu_bar);
    return true;
}

std::vector<MenuItem> GtkBackend::menu_bar_items(WindowId window) const {
    GtkWin* w = find(window);
    return w && w->menu_bar ? read_menu(w->menu_bar) : std::vector<MenuItem>{};
}

bool GtkBackend::check_menu_item(MenuHandle menu, int id, bool checked) {
    GtkWidget* m = find_menu(menu, nullptr);
    GtkWidget* mi = m ? find_menu_entry(m, id) : nullptr;
    if (!mi || !GTK_IS_CHECK_MENU_ITEM(mi)) return false;
    // Setting the state emits "activate": keep it from sending the item's command.
    const auto handler = static_cast<gulong>(
        reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(mi), "zelkor-activate")));
    if (handler) g_signal_handler_block(mi, handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(mi), checked ? TRUE : FALSE);
    if (handler) g_signal_handler_unblock(mi, handler);
    return true;
}

bool GtkBackend::enable_menu_item(MenuHandle menu, int id, bool enabled) {
    GtkWidget* m = find_menu(menu, nullptr);
    GtkWidget* mi = m ? find_menu_entry(m, id) : nullptr;
    if (!mi) return false;
    gtk_widget_set_sensitive(mi, enabled ? TRUE : FALSE);
    return true;
}

bool GtkBackend::set_menu_item_text(MenuHandle menu, int id, const std::string& label) {
    GtkWidget* m = find_menu(menu, nullptr);
    GtkWidget* mi = m ? find_menu_entry(m, id) : nullptr;
    if (!mi) return false;
    set_menu_item_content(mi, label, nullptr);
    return true;
}

// The position among the popup's direct entries, separators counted; unlike the calls that change
// an item by id, it does not descend into submenus. -1 for a stale handle, for id 0 and when
// nothing matches.
int GtkBackend::menu_item_position(MenuHandle menu, int id) const {
    GtkWidget* m = find_menu(menu, nullptr);
    if (!m || id == 0) return -1;
    const std::vector<GtkWidget*> children = menu_children(m);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (menu_entry_id(children[i]) == id) return static_cast<int>(i);
    return -1;
}

int GtkBackend::menu_item_count(MenuHandle menu) const {
    GtkWidget* m = find_menu(menu, nullptr);
    return m ? static_cast<int>(menu_children(m).size()) : -1;
}

// -1 means there is no such position, 0 an entry that is a separator or opens a submenu.
int GtkBackend::menu_item_id(MenuHandle menu, int position) const {
    GtkWidget* m = find_menu(menu, nullptr);
    if (!m || position < 0) return -1;
    const std::vector<GtkWidget*> children = menu_children(m);
    if (static_cast<std::size_t>(position) >= children.size()) return -1;
    return menu_entry_id(children[static_cast<std::size_t>(position)]);
}

// The submenu of the entry goes with it, so its handle and those below it are erased first; they
// would otherwise name destroyed widgets. Later entries move up by one, so deleting several by
// position works from the end.
bool GtkBackend::delete_menu_item(MenuHandle menu, int position) {
    GtkWin* w = nullptr;
    GtkWidget* m = find_menu(menu, &w);
    if (!m || position < 0) return false;
    const std::vector<GtkWidget*> children = menu_children(m);
    if (static_cast<std::size_t>(position) >= children.size()) return false;
    GtkWidget* mi = children[static_cast<std::size_t>(position)];
    if (GTK_IS_MENU_ITEM(mi))
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(mi))) {
            w->menus.erase(reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(sub), "zelkor-menu")));
            forget_menus(w, sub);
        }
    gtk_widget_destroy(mi);
    return true;
}

// A position equal to the count appends. find_menu also yields the window, whose hooks the new
// entry needs to send its commands.
bool GtkBackend::insert_menu_item(MenuHandle menu, int position, const MenuItem& item) {
    GtkWin* w = nullptr;
    GtkWidget* m = find_menu(menu, &w);
    if (!m || position < 0 || static_cast<std::size_t>(position) > menu_children(m).size()) return false;
    GtkWidget* mi = new_menu_entry(item, bar_hooks(w));
    gtk_menu_shell_insert(GTK_MENU_SHELL(m), mi, position);
    gtk_widget_show_all(mi);
    return true;
}

// The tooltip is made on first use and kept; hide_tooltip just hides it. A popup window is placed
// in root coordinates, so the client origin is added: origin (100, 80) and client point (12, 30)
// give (112, 110).
void GtkBackend::show_tooltip(WindowId window, const std::string& text, Point client) {
    GtkWin* w = find(window);
    if (!w) return;
    if (!w->tooltip) {
        w->tooltip = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_type_hint(GTK_WINDOW(w->tooltip), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_window_set_transient_for(GTK_WINDOW(w->tooltip), GTK_WINDOW(w->window));
        w->tooltip_label = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(w->tooltip_label), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(w->tooltip_label), 40);
        gtk_container_set_border_width(GTK_CONTAINER(w->tooltip), 4);
        gtk_container_add(GTK_CONTAINER(w->tooltip), w->tooltip_label);
    }
    gtk_label_set_text(GTK_LABEL(w->tooltip_label), text.c_str());
    int ox = 0, oy = 0;
    if (GdkWindow* gw = gtk_widget_get_window(w->area)) gdk_window_get_origin(gw, &ox, &oy);
    gtk_window_move(GTK_WINDOW(w->tooltip), ox + client.x, oy + client.y);
    gtk_widget_show_all(w->tooltip);
}

void GtkBackend::hide_tooltip(WindowId window) {
    if (GtkWin* w = find(window); w && w->tooltip) gtk_widget_hide(w->tooltip);
}

// A window has one such child, and a second call just gives true. The child is realized here and
// not when first shown, so that gl_child_native_handle has an X window to name before the child is
// visible. Its size is 1 by 1 until place_gl_child gives it another.
bool GtkBackend::create_gl_child(WindowId window) {
    GtkWin* w = find(window);
    if (!w) return false;
    if (w->gl_child) return true;
    w->gl_child = gtk_drawing_area_new();
    // Start alignment lets the margins set by place_gl_child act as its position; with the default
    // fill the child would stretch over the client area.
    gtk_widget_set_halign(w->gl_child, GTK_ALIGN_START);
    gtk_widget_set_valign(w->gl_child, GTK_ALIGN_START);
    gtk_widget_set_size_request(w->gl_child, 1, 1);
    // GL draws into it directly: no double buffer or background from GTK.
    gtk_widget_set_app_paintable(w->gl_child, TRUE);
    gtk_widget_set_double_buffered(w->gl_child, FALSE);
    gtk_overlay_add_overlay(GTK_OVERLAY(w->overlay), w->gl_child);
    // Input goes to the client area below, as for a child that ignores it.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(w->overlay), w->gl_child, TRUE);
    // Its native window takes the pointer from the client area below it whatever the
    // overlay's pass-through says: its clicks, moves and wheel turns are the client area's.
    gtk_widget_add_events(w->gl_child, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                           GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(w->gl_child, "button-press-event", G_CALLBACK(on_child_button), w);
    g_signal_connect(w->gl_child, "button-release-event", G_CALLBACK(on_child_button), w);
    g_signal_connect(w->gl_child, "motion-notify-event", G_CALLBACK(on_child_motion), w);
    g_signal_connect(w->gl_child, "scroll-event", G_CALLBACK(on_scroll), w);
    gtk_widget_realize(w->gl_child);
    if (GdkWindow* gw = gtk_widget_get_window(w->gl_child)) gdk_window_ensure_native(gw);
    return true;
}

void GtkBackend::place_gl_child(WindowId window, const Rect& client) {
    GtkWin* w = find(window);
    if (!w || !w->gl_child) return;
    const int width = std::max(1, client.width()), height = std::max(1, client.height());
    gtk_widget_set_margin_start(w->gl_child, client.left);
    gtk_widget_set_margin_top(w->gl_child, client.top);
    gtk_widget_set_size_request(w->gl_child, width, height);
    // GTK lays the child out on its next cycle; a GL surface reads the native window's size
    // at once, so the native window is given its place and size now as well (the layout
    // gives it the same ones later).
    GdkWindow* gw = gtk_widget_get_window(w->gl_child);
    GdkWindow* top = gtk_widget_get_window(w->window);
    if (!gw || !top || !gtk_widget_get_realized(w->area)) return;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(w->area, w->window, client.left, client.top, &x, &y)) return;
    // x and y are relative to the toplevel but gw is placed relative to its parent, so the offsets
    // of the windows in between come off. A child at client (10, 20) below a 25-pixel menu bar is
    // at (10, 45) of the toplevel; with a parent window at (0, 25) it is moved to (10, 20).
    for (GdkWindow* p = gdk_window_get_parent(gw); p && p != top; p = gdk_window_get_parent(p)) {
        int px = 0, py = 0;
        gdk_window_get_position(p, &px, &py);
        x -= px;
        y -= py;
    }
    gdk_window_move_resize(gw, x, y, width, height);
}

void GtkBackend::show_gl_child(WindowId window, bool show) {
    GtkWin* w = find(window);
    if (!w || !w->gl_child) return;
    if (show) gtk_widget_show(w->gl_child);
    else gtk_widget_hide(w->gl_child);
}

std::uint64_t GtkBackend::gl_child_native_handle(WindowId window) const {
    const GtkWin* w = find(window);
    if (!w || !w->gl_child) return 0;
    GdkWindow* gw = gtk_widget_get_window(w->gl_child);
    return gw && GDK_IS_X11_WINDOW(gw) ? static_cast<std::uint64_t>(gdk_x11_window_get_xid(gw)) : 0;
}

gboolean GtkBackend::on_fd(gint, GIOCondition, gpointer data) {
    auto* f = static_cast<FdRec*>(data);
    auto callback = f->callback;
    callback();
    f->owner->dispatched();
    // The watch stays on. It goes by level, so a callback that leaves data unread is called again
    // on the next turn of the loop.
    return G_SOURCE_CONTINUE;
}

void GtkBackend::watch_fd(int fd, std::function<void()> on_readable) {
    unwatch_fd(fd);
    auto rec = std::make_unique<FdRec>(FdRec{this, fd, std::move(on_readable), 0});
    rec->source = g_unix_fd_add(fd, G_IO_IN, on_fd, rec.get());
    fds_[fd] = std::move(rec);
}

void GtkBackend::unwatch_fd(int fd) {
    auto it = fds_.find(fd);
    if (it == fds_.end()) return;
    g_source_remove(it->second->source);
    fds_.erase(it);
}

// The window's scale factor times the font resolution: scale 2 at 96 gives 192. GDK gives -1 when
// no resolution is set; the negated test turns that, 0 and NaN into 96. For an unknown window the
// scale of the primary monitor is used.
unsigned GtkBackend::window_dpi(WindowId window) const {
    int scale = 1;
    const GtkWin* w = find(window);
    if (w) scale = gtk_widget_get_scale_factor(w->window);
    else if (GdkMonitor* m = gdk_display_get_primary_monitor(gdk_display_get_default())) scale = gdk_monitor_get_scale_factor(m);
    double res = gdk_screen_get_resolution(gdk_screen_get_default());
    if (!(res > 0)) res = 96.0;
    const double dpi = std::lround(static_cast<double>(std::max(scale, 1)) * res);
    return dpi < 1 ? 96u : static_cast<unsigned>(dpi);
}

// Pango sizes are in units of PANGO_SCALE, and points become pixels at 96 per inch whatever the
// screen's resolution: "Sans 10" gives 10 * 96 / 72, about 13.3 pixels. An absolute size is in
// pixels already. A family or size the setting leaves out keeps the default of FontDesc.
FontDesc GtkBackend::message_font() const {
    FontDesc f;
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    if (name) {
        PangoFontDescription* fd = pango_font_description_from_string(name);
        if (const char* family = pango_font_description_get_family(fd)) f.family = family;
        const int size = pango_font_description_get_size(fd);
        if (size > 0) {
            const double v = static_cast<double>(size) / PANGO_SCALE;
            f.size_px = pango_font_description_get_size_is_absolute(fd) ? v : v * 96.0 / 72.0;
        }
        pango_font_description_free(fd);
        g_free(name);
    }
    return f;
}

}  // namespace

// Null, with the reason in error, when no display opens; the backend made so far is destroyed on
// the way out.
std::unique_ptr<Backend> make_gtk_backend(std::string* error) {
    auto b = std::make_unique<GtkBackend>();
    if (!b->init(error)) return nullptr;
    return b;
}

}  // namespace zelkor::gui
