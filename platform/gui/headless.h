// The headless backend: the whole windowing layer in memory for tests. It keeps
// windows, a message queue, timers on a test-driven clock, an invalid flag per
// window, and a log of every call; message boxes and popup menus answer from a
// script. Nothing here waits on a real clock or a display.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor::gui {

class HeadlessBackend : public Backend {
  public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // --- test controls ----------------------------------------------------------
    // Every call as one line ("create_window Untitled - Zelkor 1440x900", ...).
    std::vector<std::string> calls() const;
    void clear_calls();
    bool called(const std::string& prefix) const;
    // Dispatches queued messages, then a paint per invalid window, until nothing
    // is left; returns how many were dispatched. Stops after WM_QUIT.
    int pump();
    // Moves the clock on by MS, firing due timers in time order (ties by the
    // order they were set) and pumping after each.
    void advance(std::uint64_t ms);
    std::uint64_t now_ms() const { return now_; }
    // Answers of the next message boxes / popup menus, first in first out;
    // IDCANCEL / 0 when the script is empty.
    void script_message_box(int answer) { box_answers_.push_back(answer); }
    void script_popup(int answer) { popup_answers_.push_back(answer); }
    // Every popup menu shown, with its items and the client point it opened at.
    struct Popup {
        std::vector<MenuItem> items;
        Point client;
    };
    const std::vector<Popup>& popups() const { return popups_; }
    std::vector<std::string> message_boxes() const { return boxes_; }
    // The answer of the next set_menu_bar calls (true until set).
    void set_menu_bar_result(bool ok) { menu_bar_ok_ = ok; }
    // Opens the popup of the window's bar found by PATH (each step a label as shown:
    // markers removed, "&&" read as '&', the shortcut text left out), sending
    // WM_INITMENUPOPUP with its handle as a real popup does; 0 when there is none.
    MenuHandle open_menu_popup(WindowId window, const std::vector<std::string>& path);
    // Answers of the next file dialogs: a path (with the filter chosen), or an
    // empty path for Cancel; Cancel when the script is empty. Each dialog shown is
    // kept as "open|title|initial folder|initial name" (or "save|...").
    void script_file_dialog(std::string path, int filter_index = 1) {
        file_answers_.push_back({std::move(path), filter_index});
    }
    std::vector<std::string> file_dialogs() const { return file_dialogs_; }
    // The answer of shell_open (false until set) and the paths handed to it ("open
    // PATH" or "explore PATH").
    void set_shell_open_result(bool ok) { shell_open_ok_ = ok; }
    std::vector<std::string> shell_opens() const { return shell_opens_; }
    void set_dpi(unsigned dpi) { dpi_ = dpi; }
    void set_work_area(const Rect& r) { work_area_ = r; }
    void set_cursor_pos(Point p) { cursor_ = p; cursor_known_ = true; }
    // Image cursors: whether the display shows them (true until set), the live ones by
    // handle, and the one shown last ("arrow", "cross", "uparrow" or "image WxH hot X,Y").
    struct ImageCursor {
        int width = 0, height = 0, hot_x = 0, hot_y = 0;
        std::vector<std::uint32_t> pixels;
    };
    void set_image_cursors_supported(bool on) { image_cursors_ = on; }
    const std::map<CursorHandle, ImageCursor>& image_cursors() const { return image_cursor_list_; }
    std::string shown_cursor() const { return shown_cursor_; }
    void set_message_font(FontDesc f) { font_ = std::move(f); }
    // Timers armed on a window: id -> period.
    std::map<std::uintptr_t, std::uint32_t> timers(WindowId window) const;
    bool is_invalid(WindowId window) const;
    // The paints log "invalidate_rect L,T,R,B" for each rectangle invalidated, "copy_rect
    // L,T,R,B" for each block copied onto a window and "create_back_buffer WxH"; a paint
    // covers the whole client area after invalidate, else the rectangles invalidated.
    std::size_t queued() const;
    bool quit_posted() const { return quit_; }
    int quit_code() const { return quit_code_; }
    // What the loop does when the queue runs dry before WM_QUIT: IDLE runs (it may
    // post, advance or close); when it left nothing to do the loop gives up and
    // returns kLoopStalled.
    static constexpr int kLoopStalled = -1000;
    void set_idle(std::function<void()> idle) { idle_ = std::move(idle); }
    // Simulates a resize of the client area (WM_SIZE).
    void resize_client(WindowId window, int width, int height);
    std::string last_png_path() const { return last_png_; }
    // Every text run painted since the last clear_calls, with the rectangle its layout
    // covers in client pixels (also logged as "draw_text TEXT @left,top,right,bottom").
    struct TextRun {
        std::string text;
        Rect rect;
    };
    std::vector<TextRun> text_runs() const;
    // Runs the watcher of FD as if data had arrived; false when none watches it.
    bool fire_fd(int fd);

    // --- Backend ----------------------------------------------------------------
    std::string name() const override { return "headless"; }
    WindowId create_window(const WindowSpec& spec, WindowProc proc) override;
    bool destroy_window(WindowId window) override;
    bool is_window(WindowId window) const override;
    void show_window(WindowId window, bool show) override;
    void set_window_text(WindowId window, const std::string& text) override;
    std::string window_text(WindowId window) const override;
    Rect client_rect(WindowId window) const override;
    bool set_window_pos(WindowId window, const Rect& outer) override;
    Rect work_area(WindowId window) const override;
    void set_min_size(WindowId window, int width, int height) override;
    void set_window_icons(WindowId window, const std::string& png_path, int big_px, int small_px) override;
    LRESULT def_window_proc(WindowId window, std::uint32_t message, WPARAM wparam,
                            LPARAM lparam) override;
    bool post_message(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam,
                      std::function<void()> owned = {}) override;
    LRESULT send_message(WindowId window, std::uint32_t message, WPARAM wparam,
                         LPARAM lparam) override;
    bool peek_message(WindowId window, Message& out) override;
    std::uint32_t queue_status(std::uint32_t flags) override;
    int run_message_loop(const std::function<void()>& after_dispatch) override;
    void post_quit_message(int code) override;
    bool set_timer(WindowId window, std::uintptr_t id, std::uint32_t ms) override;
    bool kill_timer(WindowId window, std::uintptr_t id) override;
    void invalidate(WindowId window) override;
    void invalidate_rect(WindowId window, const Rect& rect) override;
    std::vector<Rect> paint_rects(WindowId window) const override;
    std::unique_ptr<ImagePaintSurface> create_back_buffer(WindowId window, int width, int height) override;
    void update_window(WindowId window) override;
    PaintSurface* paint_surface(WindowId window) override;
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
    bool cursor_client_pos(WindowId window, Point& out) const override;
    int message_box(WindowId owner, const std::string& text, const std::string& caption,
                    std::uint32_t type) override;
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
    void* native_display() const override { return nullptr; }
    void watch_fd(int fd, std::function<void()> on_readable) override;
    void unwatch_fd(int fd) override;
    unsigned window_dpi(WindowId window) const override;
    FontDesc message_font() const override { return font_; }

  private:
    struct Window;
    struct MenuPopup;
    struct MenuNode {
        MenuItem item;  // its children are kept in sub
        std::unique_ptr<MenuPopup> sub;
    };
    struct MenuPopup {
        MenuHandle handle = 0;
        std::vector<MenuNode> items;
        // The items of this popup and of the popups below it, by id in walk order, made
        // when menu_shape_ was by_id_shape (0: never made).
        std::vector<std::pair<int, MenuNode*>> by_id;
        std::uint64_t by_id_shape = 0;
    };
    std::unique_ptr<MenuPopup> make_menu(const std::vector<MenuItem>& items);
    MenuNode make_menu_node(const MenuItem& item);
    void forget_menu(const MenuPopup& menu);
    MenuPopup* find_menu(MenuHandle menu) const;
    MenuNode* find_menu_node(MenuPopup& menu, int id);
    static void list_menu_nodes(MenuPopup& menu, std::vector<std::pair<int, MenuNode*>>& out);
    static std::vector<MenuItem> menu_items_of(const MenuPopup& menu);
    struct Queued {
        Message msg;
        std::function<void()> owned;
    };
    struct Timer {
        std::uint32_t period = 0;
        std::uint64_t due = 0;
        std::uint64_t order = 0;
    };
    class Surface;

    void log(std::string line);
    void record_text_run(std::string_view text, const Rect& rect);
    bool dispatch_one();
    void paint(WindowId window);
    void paint_into(WindowId window, Surface& surface, std::vector<Rect> rects);
    Window* find(WindowId window) const;

    mutable std::mutex mutex_;  // queue and log: posts may come from workers
    std::deque<Queued> queue_;
    std::vector<std::string> log_;
    std::map<WindowId, std::unique_ptr<Window>> windows_;
    std::map<std::pair<WindowId, std::uintptr_t>, Timer> timers_;
    WindowId next_id_ = 1;
    std::uint64_t now_ = 0;
    std::uint64_t timer_order_ = 0;
    bool quit_ = false;
    int quit_code_ = 0;
    std::deque<int> box_answers_;
    std::deque<int> popup_answers_;
    std::vector<Popup> popups_;
    std::vector<std::string> boxes_;
    std::deque<std::pair<std::string, int>> file_answers_;
    std::vector<std::string> file_dialogs_;
    bool shell_open_ok_ = false;
    std::vector<std::string> shell_opens_;
    unsigned dpi_ = 96;
    Rect work_area_{0, 0, 1920, 1040};
    Point cursor_{};
    bool cursor_known_ = false;
    bool image_cursors_ = true;
    std::map<CursorHandle, ImageCursor> image_cursor_list_;
    CursorHandle next_cursor_ = 1;
    std::string shown_cursor_ = "arrow";
    FontDesc font_{"Sans", 12.0, 400};
    WindowId capture_ = 0;
    std::function<void()> idle_;
    Surface* painting_ = nullptr;
    WindowId painting_window_ = 0;
    std::vector<Rect> painting_rects_;
    std::string last_png_;
    std::vector<TextRun> text_runs_;
    std::map<int, std::function<void()>> fd_watchers_;
    std::map<WindowId, Rect> gl_children_;
    bool menu_bar_ok_ = true;
    std::map<WindowId, std::unique_ptr<MenuPopup>> menu_bars_;
    std::map<MenuHandle, MenuPopup*> menus_;
    MenuHandle next_menu_ = 0x1000;
    std::uint64_t menu_shape_ = 1;  // counts the items inserted into and deleted from menus
};

}  // namespace zelkor::gui
