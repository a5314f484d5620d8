// The windowing layer of the interactive program: one abstract backend whose
// operations each stand for one classic desktop call (create a window, post,
// send, timers, paint, capture, message box, popup menu, tooltip, DPI), with a
// GTK 3 (X11) implementation and a headless one that records calls for tests.
// Application code talks only to this header; it never includes GTK or X11.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/messages.h"
#include "platform/gui/paint_surface.h"

namespace zelkor::gui {

// A window procedure: every message of a window goes through it.
using WindowProc = std::function<LRESULT(WindowId, std::uint32_t, WPARAM, LPARAM)>;

struct WindowSpec {
    std::string class_name;  // kept for messages between instances and for tests
    std::string title;
    int width = 0;   // outer size in device pixels
    int height = 0;
    bool visible = false;
};

struct MenuItem {
    int id = 0;  // 0 with an empty label: a separator
    std::string label;  // '&' marks the mnemonic, a tab comes before the shortcut text
    std::vector<MenuItem> children{};  // a popup when not empty
    bool checked = false;  // MF_CHECKED
    bool grayed = false;   // MF_GRAYED: shown, but cannot be chosen
    // An item whose check mark changes while the menu lives (a check item in GTK);
    // a checked item is always one.
    bool checkable = false;
    // An optional picture before the label: premultiplied ARGB32 pixels (cairo's image
    // format), rows top-down.
    std::vector<std::uint32_t> image{};
    int image_width = 0;
    int image_height = 0;
};

// A popup of the menu bar as WM_INITMENUPOPUP hands it over in WPARAM; 0 is none.
using MenuHandle = std::uint64_t;

// One file dialog: the OPENFILENAME fields the program sets.
struct FileDialogSpec {
    bool save = false;  // a save dialog (else an open dialog)
    std::string title;  // empty: the system's default title
    // Filter pairs in order: the label and its patterns ("*.zelk;*.obj").
    std::vector<std::pair<std::string, std::string>> filters;
    int filter_index = 1;           // 1-based filter shown first
    std::string default_extension;  // appended to a typed name that has none (save)
    std::string initial_folder;     // empty: the system's choice
    std::string initial_name;       // the file name box (save)
    bool overwrite_prompt = false;  // ask before replacing an existing file
    bool file_must_exist = false;   // the chosen file must exist (open)
};

enum class StockCursor { Arrow, Cross, UpArrow };
// A cursor made from an image; 0 is none.
using CursorHandle = std::uint64_t;

class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::string name() const = 0;

    // --- windows (CreateWindowEx, DestroyWindow, ShowWindow, ...) -----------------
    // Sends WM_CREATE (a result of -1 refuses the window and gives 0), then
    // WM_SIZE with the client size.
    virtual WindowId create_window(const WindowSpec& spec, WindowProc proc) = 0;
    // Sends WM_DESTROY, then forgets the window; its timers die with it.
    virtual bool destroy_window(WindowId window) = 0;
    virtual bool is_window(WindowId window) const = 0;
    virtual void show_window(WindowId window, bool show) = 0;
    virtual void set_window_text(WindowId window, const std::string& text) = 0;
    virtual std::string window_text(WindowId window) const = 0;
    virtual Rect client_rect(WindowId window) const = 0;
    virtual bool set_window_pos(WindowId window, const Rect& outer) = 0;
    // The work area of the monitor nearest the window.
    virtual Rect work_area(WindowId window) const = 0;
    // The smallest outer size the user can size the window to.
    virtual void set_min_size(WindowId window, int width, int height) = 0;
    // Sets the window icons from a PNG file, scaled to these sizes.
    virtual void set_window_icons(WindowId window, const std::string& png_path, int big_px,
                                  int small_px) = 0;
    // Default handling: WM_CLOSE destroys the window; an unhandled key goes back
    // to the toolkit (mnemonics, closing shortcuts); WM_SETCURSOR sets the arrow.
    virtual LRESULT def_window_proc(WindowId window, std::uint32_t message, WPARAM wparam,
                                    LPARAM lparam) = 0;

    // --- messages ----------------------------------------------------------------
    // PostMessage: thread-safe. OWNED (may be empty) frees a record travelling in
    // the parameters when the message is never delivered (the window is gone or
    // the program ends first); a delivered message hands it to the receiver.
    virtual bool post_message(WindowId window, std::uint32_t message, WPARAM wparam,
                              LPARAM lparam, std::function<void()> owned = {}) = 0;
    // SendMessage: a direct call of the window procedure (UI thread only).
    virtual LRESULT send_message(WindowId window, std::uint32_t message, WPARAM wparam,
                                 LPARAM lparam) = 0;
    // PeekMessage without removing: the first waiting message for WINDOW (any
    // window when 0), input events included.
    virtual bool peek_message(WindowId window, Message& out) = 0;
    // GetQueueStatus: the QS_* kinds among FLAGS that wait, in the high word.
    virtual std::uint32_t queue_status(std::uint32_t flags) = 0;
    // GetMessage/DispatchMessage until WM_QUIT; AFTER_DISPATCH runs after every
    // dispatched message. Returns the quit code.
    virtual int run_message_loop(const std::function<void()>& after_dispatch) = 0;
    virtual void post_quit_message(int code) = 0;

    // --- timers ------------------------------------------------------------------
    // SetTimer: (re)arms timer ID of WINDOW; each tick is a WM_TIMER with wParam ID.
    virtual bool set_timer(WindowId window, std::uintptr_t id, std::uint32_t ms) = 0;
    virtual bool kill_timer(WindowId window, std::uintptr_t id) = 0;

    // --- painting ----------------------------------------------------------------
    // InvalidateRect over the whole client area (no erase).
    virtual void invalidate(WindowId window) = 0;
    // InvalidateRect over RECT of the client area (no erase); an empty rectangle does nothing.
    virtual void invalidate_rect(WindowId window, const Rect& rect) = 0;
    // The update region of the WM_PAINT being handled, as rectangles in client pixels
    // (the whole client area when the system gives no finer region); empty outside one.
    virtual std::vector<Rect> paint_rects(WindowId window) const = 0;
    // A memory surface of WIDTH x HEIGHT that the window's paint draws into and then
    // copies from (copy_rect); it is kept by the caller between paints.
    virtual std::unique_ptr<ImagePaintSurface> create_back_buffer(WindowId window, int width, int height) = 0;
    // UpdateWindow: paints now when something is invalid.
    virtual void update_window(WindowId window) = 0;
    // Runs the window's WM_PAINT at once over its whole client area into an off-screen image
    // and drops the image, for a caller that needs what the paint makes before the system has
    // painted the window (the screen is painted by the system's next frame as usual).
    virtual void paint_now(WindowId window) = 0;
    // The surface of the WM_PAINT being handled; null outside one.
    virtual PaintSurface* paint_surface(WindowId window) = 0;
    // Paints the client area into an image (through WM_PAINT) and writes it as a
    // PNG file with the safe writer.
    virtual bool write_window_png(WindowId window, const std::string& path,
                                  std::string* error) = 0;

    // --- input -------------------------------------------------------------------
    virtual void set_capture(WindowId window) = 0;  // WM_CAPTURECHANGED when lost
    virtual void release_capture() = 0;
    virtual WindowId get_capture() const = 0;
    virtual void set_cursor(StockCursor cursor) = 0;
    // CreateIconIndirect as a cursor: WIDTH x HEIGHT premultiplied 0xAARRGGBB pixels, top row
    // first, with the hotspot (HOT_X, HOT_Y) in pixels. 0 when the display shows no image
    // cursors or the cursor cannot be made (the caller falls back to a stock cursor).
    virtual CursorHandle create_image_cursor(const std::uint32_t* pixels, int width, int height, int hot_x,
                                             int hot_y) = 0;
    // SetCursor with a cursor of create_image_cursor; DestroyCursor.
    virtual void set_image_cursor(CursorHandle cursor) = 0;
    virtual void destroy_image_cursor(CursorHandle cursor) = 0;
    virtual bool cursor_client_pos(WindowId window, Point& out) const = 0;
    // ScreenToClient: a screen point in the window's client coordinates (the wheel
    // message carries screen coordinates). Without a screen, client = screen.
    virtual Point screen_to_client(WindowId, Point screen) const { return screen; }
    // GetDoubleClickTime and SM_CXDOUBLECLK / SM_CYDOUBLECLK: the time and the
    // distance within which a second press makes a double click.
    virtual std::uint32_t double_click_time_ms() const { return 500; }
    virtual Point double_click_size() const { return {4, 4}; }

    // --- dialogs, menus, tooltips --------------------------------------------------
    // MessageBox: returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int message_box(WindowId owner, const std::string& text, const std::string& caption,
                            std::uint32_t type) = 0;
    // GetOpenFileName / GetSaveFileName: a modal file dialog over OWNER. True with
    // the chosen path (UTF-8) and the 1-based index of the chosen filter when the
    // user confirmed; false, both untouched, when cancelled or not available.
    virtual bool file_dialog(WindowId, const FileDialogSpec&, std::string&, int&) { return false; }
    // ShellExecute "open" (EXPLORE false) or "explore" (EXPLORE true) of a file or
    // folder with the desktop's default program; true when it was handed over.
    virtual bool shell_open(const std::string&, bool) { return false; }
    // MessageBeep: the default system sound.
    virtual void message_beep() {}
    // TrackPopupMenu with return of the chosen id (0 when dismissed).
    virtual int track_popup_menu(WindowId window, const std::vector<MenuItem>& items,
                                 Point client) = 0;
    // The menu bar above the client area, replacing the previous bar; a chosen item
    // sends WM_COMMAND and a popup about to open sends WM_INITMENUPOPUP (synchronously,
    // WPARAM its MenuHandle) first. False when the bar could not be set (the old stays).
    virtual bool set_menu_bar(WindowId window, const std::vector<MenuItem>& items) = 0;
    // The bar as it stands now, with the changes made through the calls below.
    virtual std::vector<MenuItem> menu_bar_items(WindowId) const { return {}; }
    // Operations on a popup of the bar. By command id they find the first item with
    // that id in the popup or its submenus (false when there is none or the handle is
    // stale); by position they address the popup's own items.
    virtual bool check_menu_item(MenuHandle, int /*id*/, bool /*checked*/) { return false; }
    virtual bool enable_menu_item(MenuHandle, int /*id*/, bool /*enabled*/) { return false; }
    virtual bool set_menu_item_text(MenuHandle, int /*id*/, const std::string& /*label*/) { return false; }
    // Position of the popup's own item with that id; -1 when it holds none.
    virtual int menu_item_position(MenuHandle, int /*id*/) const { return -1; }
    // Number of the popup's own items (-1 for a stale handle), and the id at a position
    // (0 for a separator or a submenu, -1 out of range).
    virtual int menu_item_count(MenuHandle) const { return -1; }
    virtual int menu_item_id(MenuHandle, int /*position*/) const { return -1; }
    virtual bool delete_menu_item(MenuHandle, int /*position*/) { return false; }
    // Inserts before the item at POSITION (at the end when POSITION is the count).
    virtual bool insert_menu_item(MenuHandle, int /*position*/, const MenuItem&) { return false; }
    // The one tracking tooltip of a window.
    virtual void show_tooltip(WindowId window, const std::string& text, Point client) = 0;
    virtual void hide_tooltip(WindowId window) = 0;

    // --- the native child window for GL -------------------------------------------
    // A child of the client area with its own native (X11) window, for a GL
    // surface: placed in client coordinates, shown or hidden; its handle is the
    // X11 window id (0 until the child exists and is realized).
    virtual bool create_gl_child(WindowId window) = 0;
    virtual void place_gl_child(WindowId window, const Rect& client) = 0;
    virtual void show_gl_child(WindowId window, bool show) = 0;
    virtual std::uint64_t gl_child_native_handle(WindowId window) const = 0;
    // The native display (X11 Display*) the windows live on; null headless.
    virtual void* native_display() const = 0;
    // The toolkit's own top-level window of WINDOW (a GtkWindow*), for dialogs
    // it owns; null headless or for an unknown window.
    virtual void* native_toplevel(WindowId) const { return nullptr; }

    // --- outside events -------------------------------------------------------------
    // Runs ON_READABLE on the UI thread whenever FD has data (the per-user
    // channel's socket); unwatch before closing the descriptor.
    virtual void watch_fd(int fd, std::function<void()> on_readable) = 0;
    virtual void unwatch_fd(int fd) = 0;

    // --- DPI and fonts -------------------------------------------------------------
    // Device scale times the screen resolution; with window 0 the system DPI.
    // A change reaches the window as WM_DPICHANGED.
    virtual unsigned window_dpi(WindowId window) const = 0;
    // The desktop's message font at 96 DPI.
    virtual FontDesc message_font() const = 0;
};

// The session-end pair for a request to close (SIGTERM, an installer): sends
// WM_QUERYENDSESSION with ENDSESSION_CLOSEAPP, then WM_ENDSESSION with its answer.
void end_session_for_close(Backend& backend, WindowId window);

// RegisterWindowMessage: one id per name for the process, from 0xC000 up.
std::uint32_t register_window_message(const std::string& name);

// The GTK 3 backend on X11; null (with a sentence) when no display opens.
std::unique_ptr<Backend> make_gtk_backend(std::string* error);

}  // namespace zelkor::gui
