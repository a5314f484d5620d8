// Headless backend: windows and the queue in memory, a test-driven clock, and the
// shared painter over an image per paint (text runs are drawn and recorded), so the
// window image can be written as a PNG.
#include "platform/gui/headless.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace zelkor::gui {

// Plays the part of a window system in memory, so that window code can run and be checked without
// a display. Posted messages wait in queue_ until dispatch_one passes them to the window's
// procedure, while send_message calls the procedure at once; paints wait until the queue is empty
// and go out as WM_PAINT with a Surface set for that call. Timers fire as advance() moves the
// clock, and dialogs and popup menus take their results from answers queued beforehand. Much of
// what is called leaves a line in the log, which shares mutex_ with the queue and the text runs.
struct HeadlessBackend::Window {
    WindowSpec spec;
    WindowProc proc;
    std::string title;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool invalid = false;
    // What the next paint covers: the whole client area, or these rectangles.
    bool invalid_whole = false;
    std::vector<Rect> invalid_rects;
    bool destroying = false;
};

// The window's image: the shared painter over a kept image, with every fill, copy and text
// run logged.
class HeadlessBackend::Surface : public ImagePaintSurface {
  public:
    Surface(HeadlessBackend& owner, int w, int h) : ImagePaintSurface(w, h), owner_(owner) {}
    // The log gives edges, not sizes: a fill at 10,20 that is 30 wide and 40 high reads "fill_rect
    // 10,20,40,60". draw_image logs its corner and then its size.
    void fill_rect(const Rect& r, std::uint32_t rgb) override {
        owner_.log("fill_rect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                   std::to_string(r.right) + "," + std::to_string(r.bottom));
        ImagePaintSurface::fill_rect(r, rgb);
    }
    void draw_image(int x0, int y0, const std::uint8_t* bgrx, int w, int h, bool bottom_up) override {
        owner_.log("draw_image " + std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(w) + "x" +
                   std::to_string(h));
        ImagePaintSurface::draw_image(x0, y0, bgrx, w, h, bottom_up);
    }
    void copy_rect(const ImagePaintSurface& source, const Rect& r) override {
        owner_.log("copy_rect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                   std::to_string(r.right) + "," + std::to_string(r.bottom));
        ImagePaintSurface::copy_rect(source, r);
    }
    using ImagePaintSurface::draw_image;
    using ImagePaintSurface::fill_rect;

  protected:
    void on_text_run(std::string_view text, const Rect& r) override {
        owner_.record_text_run(text, r);
    }

  private:
    HeadlessBackend& owner_;
};

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend::~HeadlessBackend() {
    // Owned records of messages that were never delivered are freed here.
    std::deque<Queued> left;
    {
        // The queue is swapped out under the lock and the callbacks run after it is released, so
        // one that logs or posts does not wait on a mutex this thread already holds.
        std::lock_guard lock(mutex_);
        left.swap(queue_);
    }
    for (auto& q : left)
        if (q.owned) q.owned();
}

void HeadlessBackend::record_text_run(std::string_view text, const Rect& r) {
    std::string line = "draw_text ";
    // The log line keeps the first 200 bytes of the text; text_runs_ below gets the whole of it.
    line.append(text.substr(0, 200));
    line += " @" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
            std::to_string(r.bottom);
    // log() takes mutex_ itself, so it has to finish before the lock on the next line is taken.
    log(std::move(line));
    std::lock_guard lock(mutex_);
    text_runs_.push_back({std::string(text), r});
}

std::vector<HeadlessBackend::TextRun> HeadlessBackend::text_runs() const {
    std::lock_guard lock(mutex_);
    return text_runs_;
}

void HeadlessBackend::log(std::string line) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(line));
}

std::vector<std::string> HeadlessBackend::calls() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void HeadlessBackend::clear_calls() {
    std::lock_guard lock(mutex_);
    log_.clear();
    text_runs_.clear();
}

// Matches the start of a line only: "set_timer" finds "set_timer 1 50", but "timer" does not. An
// empty prefix matches as soon as anything is logged.
bool HeadlessBackend::called(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return std::any_of(log_.begin(), log_.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The pointer holds until the window is erased. Any message sent may destroy the window, so
// callers look it up again or stop using it after a send.
HeadlessBackend::Window* HeadlessBackend::find(WindowId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.get();
}

WindowId HeadlessBackend::create_window(const WindowSpec& spec, WindowProc proc) {
    const WindowId id = next_id_++;
    auto w = std::make_unique<Window>();
    w->spec = spec;
    w->proc = std::move(proc);
    w->title = spec.title;
    w->width = spec.width;
    w->height = spec.height;
    w->visible = spec.visible;
    // The window is registered before WM_CREATE, so its procedure can already use the id for
    // titles, timers or menus.
    windows_[id] = std::move(w);
    log("create_window " + spec.class_name + " " + spec.title + " " + std::to_string(spec.width) +
        "x" + std::to_string(spec.height));
    // A procedure refuses creation by returning -1; the window is then erased and the caller gets
    // 0, which stands for no window.
    if (send_message(id, WM_CREATE, 0, 0) == -1) {
        windows_.erase(id);
        return 0;
    }
    // The procedure learns its first client size here, as it does after a later resize, so one
    // WM_SIZE handler can do the layout for both.
    send_message(id, WM_SIZE, 0, make_lparam(spec.width, spec.height));
    if (spec.visible) invalidate(id);
    return id;
}

bool HeadlessBackend::destroy_window(WindowId window) {
    Window* w = find(window);
    if (!w || w->destroying) return false;
    // Marks the window before WM_DESTROY goes out, so a second destroy_window from inside the
    // handler returns false instead of recursing.
    w->destroying = true;
    log("destroy_window");
    // The window is still in the map during WM_DESTROY, so its handler can read the title or kill
    // timers. The cleanup comes afterwards and so also removes timers and a menu bar set by that
    // handler.
    send_message(window, WM_DESTROY, 0, 0);
    for (auto it = timers_.begin(); it != timers_.end();)
        it = it->first.first == window ? timers_.erase(it) : std::next(it);
    if (capture_ == window) capture_ = 0;
    if (auto bar = menu_bars_.find(window); bar != menu_bars_.end()) {
        // Handles are dropped while the popups still exist, because menus_ holds plain pointers to
        // them and forget_menu walks the tree.
        forget_menu(*bar->second);
        menu_bars_.erase(bar);
    }
    windows_.erase(window);
    return true;
}

bool HeadlessBackend::is_window(WindowId window) const { return find(window) != nullptr; }

void HeadlessBackend::show_window(WindowId window, bool show) {
    if (Window* w = find(window)) {
        w->visible = show;
        log(show ? "show_window" : "hide_window");
        // Showing asks for a full repaint even if the window was visible before. Hiding leaves a
        // pending paint in place; it waits until the window is shown again.
        if (show) w->invalid = w->invalid_whole = true;
    }
}

void HeadlessBackend::set_window_text(WindowId window, const std::string& text) {
    if (Window* w = find(window)) {
        w->title = text;
        log("set_window_text " + text);
    }
}

std::string HeadlessBackend::window_text(WindowId window) const {
    const Window* w = find(window);
    return w ? w->title : std::string();
}

Rect HeadlessBackend::client_rect(WindowId window) const {
    const Window* w = find(window);
    return w ? Rect{0, 0, w->width, w->height} : Rect{};
}

// There is no frame here, so the outer size becomes the client size and the position is not kept.
bool HeadlessBackend::set_window_pos(WindowId window, const Rect& outer) {
    if (!find(window)) return false;
    log("set_window_pos " + std::to_string(outer.width()) + "x" + std::to_string(outer.height()));
    resize_client(window, outer.width(), outer.height());
    return true;
}

void HeadlessBackend::resize_client(WindowId window, int width, int height) {
    Window* w = find(window);
    if (!w) return;
    // The new size is stored before WM_SIZE is sent, so client_rect gives the new values inside
    // the handler.
    w->width = width;
    w->height = height;
    send_message(window, WM_SIZE, 0, make_lparam(width, height));
}

Rect HeadlessBackend::work_area(WindowId) const { return work_area_; }

void HeadlessBackend::set_min_size(WindowId, int width, int height) {
    log("set_min_size " + std::to_string(width) + "x" + std::to_string(height));
}

void HeadlessBackend::set_window_icons(WindowId, const std::string&, int big_px, int small_px) {
    log("set_window_icons " + std::to_string(big_px) + " " + std::to_string(small_px));
}

// Handles what a window procedure passes on. Keys that end up here are logged as "key_to_toolkit",
// which lets a test see that the window did not use them.
LRESULT HeadlessBackend::def_window_proc(WindowId window, std::uint32_t message, WPARAM, LPARAM) {
    switch (message) {
        case WM_CLOSE: destroy_window(window); return 0;
        case WM_SETCURSOR: set_cursor(StockCursor::Arrow); return 1;
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: log("key_to_toolkit"); return 0;
        case WM_QUERYENDSESSION: return 1;
        default: return 0;
    }
}

// Window 0 is accepted without a lookup. For an unknown window the result is false and owned is
// dropped without being called, so the record stays with the caller.
bool HeadlessBackend::post_message(WindowId window, std::uint32_t message, WPARAM wparam,
                                   LPARAM lparam, std::function<void()> owned) {
    std::lock_guard lock(mutex_);
    if (window != 0 && windows_.find(window) == windows_.end()) return false;
    queue_.push_back({{window, message, wparam, lparam}, std::move(owned)});
    return true;
}

LRESULT HeadlessBackend::send_message(WindowId window, std::uint32_t message, WPARAM wparam,
                                      LPARAM lparam) {
    Window* w = find(window);
    if (!w) return 0;
    WindowProc proc = w->proc;  // the procedure may destroy its window
    return proc(window, message, wparam, lparam);
}

// Copies the first matching message and leaves it in the queue; window 0 matches any. out is
// unchanged when nothing matches.
bool HeadlessBackend::peek_message(WindowId window, Message& out) {
    std::lock_guard lock(mutex_);
    for (const auto& q : queue_) {
        if (window == 0 || q.msg.window == window) {
            out = q.msg;
            return true;
        }
    }
    return false;
}

std::uint32_t HeadlessBackend::queue_status(std::uint32_t flags) {
    std::uint32_t kinds = 0;
    {
        std::lock_guard lock(mutex_);
        for (const auto& q : queue_) {
            const auto m = q.msg.message;
            if (is_keyboard_message(m)) kinds |= QS_KEY;
            else if (m == WM_MOUSEMOVE) kinds |= QS_MOUSEMOVE;
            else if (is_mouse_message(m)) kinds |= QS_MOUSEBUTTON;
            else kinds |= QS_POSTMESSAGE;
        }
    }
    for (const auto& [id, w] : windows_)
        if (w->invalid && w->visible) kinds |= QS_PAINT;
    // As with GetQueueStatus on Windows, the kinds now waiting are in the high word: QS_KEY,
    // 0x0001, comes back as 0x00010000. The low word stays 0.
    return (kinds & flags) << 16;
}

// Returns true whenever a message left the queue, even if it had no window to go to; false means
// the queue was empty. The message is moved out under the lock and handled after it, so procedures
// can post.
bool HeadlessBackend::dispatch_one() {
    Queued q;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        q = std::move(queue_.front());
        queue_.pop_front();
    }
    if (q.msg.message == WM_QUIT) {
        quit_ = true;
        quit_code_ = static_cast<int>(q.msg.wparam);
        return true;
    }
    // The window was destroyed after the message was posted, or the message had none. No procedure
    // will receive the record, so owned frees it here; after a delivery owned is not called, and
    // the record is the procedure's to free.
    if (!find(q.msg.window)) {
        if (q.owned) q.owned();
        return true;
    }
    send_message(q.msg.window, q.msg.message, q.msg.wparam, q.msg.lparam);
    return true;
}

// Sets the surface, window and rectangles that paint_surface and paint_rects report during
// WM_PAINT, then puts the former ones back. Saving them lets a paint run inside another, as when a
// WM_PAINT handler calls update_window for a second window. The surface must not be kept after the
// handler returns.
void HeadlessBackend::paint_into(WindowId window, Surface& surface, std::vector<Rect> rects) {
    Surface* saved = painting_;
    WindowId saved_window = painting_window_;
    std::vector<Rect> saved_rects = std::move(painting_rects_);
    painting_ = &surface;
    painting_window_ = window;
    painting_rects_ = std::move(rects);
    send_message(window, WM_PAINT, 0, 0);
    painting_ = saved;
    painting_window_ = saved_window;
    painting_rects_ = std::move(saved_rects);
}

void HeadlessBackend::paint(WindowId window) {
    Window* w = find(window);
    if (!w) return;
    // The pending state is cleared before WM_PAINT is sent, so whatever the handler invalidates
    // counts towards a further paint.
    w->invalid = false;
    std::vector<Rect> rects;
    // With no rectangles recorded, the whole client area is painted.
    if (w->invalid_whole || w->invalid_rects.empty())
        rects.push_back({0, 0, w->width, w->height});
    else
        rects = w->invalid_rects;
    w->invalid_whole = false;
    w->invalid_rects.clear();
    // The image starts afresh for each paint and is dropped afterwards; what lasts is the log and
    // the text runs. w is not used after paint_into, since the handler may destroy the window.
    Surface surface(*this, w->width, w->height);
    paint_into(window, surface, std::move(rects));
}

// Runs until no message and no visible invalid window is left, or until quit, and returns messages
// plus paints. A message goes before any paint, and after a paint the queue is looked at again.
int HeadlessBackend::pump() {
    int n = 0;
    while (!quit_) {
        if (dispatch_one()) {
            ++n;
            continue;
        }
        WindowId to_paint = 0;
        // The loop just picks an id, and the paint follows outside it, because a window procedure
        // may add or remove windows.
        for (const auto& [id, w] : windows_)
            if (w->invalid && w->visible) {
                to_paint = id;
                break;
            }
        if (!to_paint) break;
        paint(to_paint);
        ++n;
    }
    return n;
}

// Steps the clock from one due timer to the next and delivers each WM_TIMER before looking for
// another. With a 100 ms timer set at time 0, advance(250) fires it at 100 and 200, leaves it due
// at 300 and ends with the clock at 250.
void HeadlessBackend::advance(std::uint64_t ms) {
    const std::uint64_t end = now_ + ms;
    for (;;) {
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > end) continue;
            // The earliest due time wins; timers due together fire in the order they were set.
            if (best == timers_.end() || it->second.due < best->second.due ||
                (it->second.due == best->second.due && it->second.order < best->second.order))
                best = it;
        }
        if (best == timers_.end()) break;
        now_ = std::max(now_, best->second.due);
        // The key is copied because the pump below may erase this timer and leave best dangling.
        const auto key = best->first;
        // The next due time is set before delivery, so a handler that kills or resets its timer
        // has the last word. A period of 0 counts as 1 ms, without which the timer would stay due
        // and the loop would not end.
        best->second.due = now_ + std::max<std::uint32_t>(best->second.period, 1);
        post_message(key.first, WM_TIMER, key.second, 0);
        pump();
    }
    now_ = end;
}

// Takes one message or, failing that, one paint per round, then calls after_dispatch. That call is
// skipped after the quit message and after an idle step. With nothing to do and no idle step set,
// it returns kLoopStalled instead of waiting.
int HeadlessBackend::run_message_loop(const std::function<void()>& after_dispatch) {
    for (;;) {
        if (quit_) return quit_code_;
        bool did = dispatch_one();
        if (!did) {
            WindowId to_paint = 0;
            for (const auto& [id, w] : windows_)
                if (w->invalid && w->visible) {
                    to_paint = id;
                    break;
                }
            if (to_paint) {
                paint(to_paint);
                did = true;
            }
        }
        if (did) {
            if (quit_) return quit_code_;
            if (after_dispatch) after_dispatch();
            continue;
        }
        if (!idle_) return kLoopStalled;
        // Copied and cleared before the call, so that the idle step can itself set the next one
        // without having it wiped.
        auto idle = idle_;
        idle_ = nullptr;  // one idle step per call of set_idle
        idle();
    }
}

void HeadlessBackend::post_quit_message(int code) {
    log("post_quit_message " + std::to_string(code));
    std::lock_guard lock(mutex_);
    // Quit goes to the back of the queue, so messages posted earlier are still delivered first.
    queue_.push_back({{0, WM_QUIT, static_cast<WPARAM>(code), 0}, {}});
}

bool HeadlessBackend::set_timer(WindowId window, std::uintptr_t id, std::uint32_t ms) {
    if (!find(window)) return false;
    // Setting an id the window already uses replaces that timer: the wait starts again from now
    // and its place among equal due times moves to the end.
    timers_[{window, id}] = Timer{ms, now_ + std::max<std::uint32_t>(ms, 1), timer_order_++};
    log("set_timer " + std::to_string(id) + " " + std::to_string(ms));
    return true;
}

// The call is logged even when there is no such timer; the result tells the two cases apart.
bool HeadlessBackend::kill_timer(WindowId window, std::uintptr_t id) {
    log("kill_timer " + std::to_string(id));
    return timers_.erase({window, id}) > 0;
}

std::map<std::uintptr_t, std::uint32_t> HeadlessBackend::timers(WindowId window) const {
    std::map<std::uintptr_t, std::uint32_t> out;
    for (const auto& [key, t] : timers_)
        if (key.first == window) out[key.second] = t.period;
    return out;
}

void HeadlessBackend::invalidate(WindowId window) {
    if (Window* w = find(window)) w->invalid = w->invalid_whole = true;
}

// Clips to the client area first: in a 100x80 window, -5,10,120,50 becomes 0,10,100,50. A
// rectangle left empty by this is neither recorded nor logged.
void HeadlessBackend::invalidate_rect(WindowId window, const Rect& rect) {
    Window* w = find(window);
    if (!w) return;
    const Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, w->width),
                 std::min(rect.bottom, w->height)};
    if (r.width() <= 0 || r.height() <= 0) return;
    log("invalidate_rect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
        "," + std::to_string(r.bottom));
    w->invalid = true;
    // A pending full repaint already covers the rectangle, so it need not be added.
    if (!w->invalid_whole) w->invalid_rects.push_back(r);
}

// Gives rectangles only while this window is inside WM_PAINT, and an empty list at other times.
std::vector<Rect> HeadlessBackend::paint_rects(WindowId window) const {
    return painting_window_ == window && painting_ ? painting_rects_ : std::vector<Rect>{};
}

// The buffer is a Surface as well, so drawing into it lands in the same log and text runs as
// drawing to the window.
std::unique_ptr<ImagePaintSurface> HeadlessBackend::create_back_buffer(WindowId, int width, int height) {
    log("create_back_buffer " + std::to_string(width) + "x" + std::to_string(height));
    return std::make_unique<Surface>(*this, width, height);
}

bool HeadlessBackend::is_invalid(WindowId window) const {
    const Window* w = find(window);
    return w && w->invalid;
}

std::size_t HeadlessBackend::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void HeadlessBackend::update_window(WindowId window) {
    Window* w = find(window);
    if (w && w->invalid && w->visible) paint(window);
}

PaintSurface* HeadlessBackend::paint_surface(WindowId window) {
    return painting_window_ == window ? painting_ : nullptr;
}

// Paints at once, whether or not the window is visible or invalid, and leaves its pending state
// alone, so a later pump still delivers a due paint.
void HeadlessBackend::paint_now(WindowId window) {
    Window* w = find(window);
    if (!w || w->width <= 0 || w->height <= 0) return;
    Surface surface(*this, w->width, w->height);
    paint_into(window, surface, {{0, 0, w->width, w->height}});
}

// Paints the window anew for the picture, so a hidden window can be written too. On failure the
// result is false, error is filled if given, and last_png_ keeps its former value.
bool HeadlessBackend::write_window_png(WindowId window, const std::string& path, std::string* error) {
    Window* w = find(window);
    if (!w || w->width <= 0 || w->height <= 0) {
        if (error) *error = "the window has no client area";
        return false;
    }
    Surface surface(*this, w->width, w->height);
    paint_into(window, surface, {{0, 0, w->width, w->height}});
    std::string png;
    const std::vector<std::uint8_t> rgba = surface.rgba();
    // The encoder hands over its output through the callback, which appends to png; the file is
    // written once the picture is complete. Rows are packed, so the stride is four bytes times the
    // width.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
        },
        &png, surface.width(), surface.height(), 4, rgba.data(), surface.width() * 4);
    auto r = platform::write_file_atomic(path, png);
    if (!r) {
        if (error) *error = r.error;
        return false;
    }
    last_png_ = path;
    log("write_window_png " + path);
    return true;
}

void HeadlessBackend::set_capture(WindowId window) {
    // The former holder is told while it still has the capture. Setting the capture again for the
    // same window sends nothing.
    if (capture_ && capture_ != window) send_message(capture_, WM_CAPTURECHANGED, 0, 0);
    capture_ = window;
    log("set_capture");
}

void HeadlessBackend::release_capture() {
    const WindowId old = capture_;
    // Cleared before the message goes out, so a handler that calls release_capture again finds no
    // holder and sends no second message.
    capture_ = 0;
    log("release_capture");
    if (old) send_message(old, WM_CAPTURECHANGED, 0, 0);
}

void HeadlessBackend::set_cursor(StockCursor cursor) {
    shown_cursor_ = cursor == StockCursor::Arrow ? "arrow" : cursor == StockCursor::Cross ? "cross" : "uparrow";
    log("set_cursor " + shown_cursor_);
}

CursorHandle HeadlessBackend::create_image_cursor(const std::uint32_t* pixels, int width, int height, int hot_x,
                                                  int hot_y) {
    // 0 means that no cursor was made. Each side must be between 1 and 1024 pixels.
    if (!image_cursors_ || !pixels || width <= 0 || height <= 0 || width > 1024 || height > 1024) return 0;
    ImageCursor c{width, height, hot_x, hot_y,
                  std::vector<std::uint32_t>(pixels, pixels + static_cast<std::size_t>(width) * height)};
    const CursorHandle id = next_cursor_++;
    image_cursor_list_.emplace(id, std::move(c));
    log("create_image_cursor " + std::to_string(width) + "x" + std::to_string(height) + " hot " +
        std::to_string(hot_x) + "," + std::to_string(hot_y));
    return id;
}

// An unknown handle, such as one already destroyed, leaves the shown cursor as it was.
void HeadlessBackend::set_image_cursor(CursorHandle cursor) {
    const auto it = image_cursor_list_.find(cursor);
    if (it == image_cursor_list_.end()) return;
    const ImageCursor& c = it->second;
    shown_cursor_ = "image " + std::to_string(c.width) + "x" + std::to_string(c.height) + " hot " +
                    std::to_string(c.hot_x) + "," + std::to_string(c.hot_y);
    log("set_cursor " + shown_cursor_);
}

void HeadlessBackend::destroy_image_cursor(CursorHandle cursor) {
    if (image_cursor_list_.erase(cursor)) log("destroy_image_cursor");
}

bool HeadlessBackend::cursor_client_pos(WindowId window, Point& out) const {
    if (!cursor_known_ || !find(window)) return false;
    out = cursor_;
    return true;
}

// Takes the next queued answer. With none queued, a box with just OK returns IDOK and others
// return IDCANCEL: type 0x31 has button bits 1, which is OK and Cancel, so it gives IDCANCEL.
int HeadlessBackend::message_box(WindowId, const std::string& text, const std::string& caption,
                                 std::uint32_t type) {
    boxes_.push_back(caption + "|" + text);
    log("message_box " + caption + "|" + text);
    if (box_answers_.empty()) {
        const auto buttons = type & 0xF;
        return buttons == MB_OK ? IDOK : IDCANCEL;
    }
    const int a = box_answers_.front();
    box_answers_.pop_front();
    return a;
}

bool HeadlessBackend::file_dialog(WindowId, const FileDialogSpec& spec, std::string& path, int& filter_index) {
    const std::string line = std::string(spec.save ? "save" : "open") + "|" + spec.title + "|" + spec.initial_folder +
                             "|" + spec.initial_name;
    file_dialogs_.push_back(line);
    log("file_dialog " + line);
    if (file_answers_.empty()) return false;
    auto answer = std::move(file_answers_.front());
    file_answers_.pop_front();
    // A queued answer with an empty path stands for a cancelled dialog. It is used up, and path
    // and filter_index keep their values.
    if (answer.first.empty()) return false;
    path = std::move(answer.first);
    filter_index = answer.second;
    return true;
}

bool HeadlessBackend::shell_open(const std::string& path, bool explore) {
    shell_opens_.push_back(std::string(explore ? "explore " : "open ") + path);
    log("shell_open " + shell_opens_.back());
    return shell_open_ok_;
}

void HeadlessBackend::message_beep() { log("message_beep"); }

int HeadlessBackend::track_popup_menu(WindowId, const std::vector<MenuItem>& items, Point client) {
    log("track_popup_menu " + std::to_string(items.size()));
    popups_.push_back({items, client});
    // Without a queued answer the menu closes with nothing chosen, which is 0.
    if (popup_answers_.empty()) return 0;
    const int a = popup_answers_.front();
    popup_answers_.pop_front();
    return a;
}

bool HeadlessBackend::set_menu_bar(WindowId window, const std::vector<MenuItem>& items) {
    log("set_menu_bar " + std::to_string(items.size()));
    if (!find(window) || !menu_bar_ok_) return false;
    auto& bar = menu_bars_[window];
    // The old popups' handles are dropped before the assignment below frees them, so a handle kept
    // from the old bar is no longer found.
    if (bar) forget_menu(*bar);
    bar = make_menu(items);
    return true;
}

namespace {

bool is_menu_separator(const MenuItem& item) { return item.id == 0 && item.label.empty() && item.children.empty(); }

// A label as the user reads it: markers removed, "&&" as '&', no shortcut text.
std::string shown_label(const std::string& label) {
    // For example, "&Cut && Paste\tCtrl+X" gives "Cut & Paste". A single marker at the end of the
    // label is dropped.
    std::string out;
    for (std::size_t i = 0; i < label.size() && label[i] != '\t'; ++i) {
        if (label[i] != '&') {
            out += label[i];
        } else if (i + 1 < label.size() && label[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

}  // namespace

HeadlessBackend::MenuNode HeadlessBackend::make_menu_node(const MenuItem& item) {
    MenuNode node;
    node.item = item;
    // The children live in node.sub from here on; a second copy in the item would miss later
    // changes. menu_items_of puts them back when it builds a plain list.
    node.item.children.clear();
    if (!item.children.empty()) node.sub = make_menu(item.children);
    return node;
}

std::unique_ptr<HeadlessBackend::MenuPopup> HeadlessBackend::make_menu(const std::vector<MenuItem>& items) {
    auto menu = std::make_unique<MenuPopup>();
    menu->handle = next_menu_++;
    // The plain pointer stays good when items are inserted or deleted around a popup, because the
    // popup sits behind a unique_ptr and does not move with its node. It must be removed through
    // forget_menu before the popup is freed.
    menus_[menu->handle] = menu.get();
    menu->items.reserve(items.size());
    for (const MenuItem& item : items) menu->items.push_back(make_menu_node(item));
    return menu;
}

void HeadlessBackend::forget_menu(const MenuPopup& menu) {
    menus_.erase(menu.handle);
    for (const MenuNode& node : menu.items)
        if (node.sub) forget_menu(*node.sub);
}

HeadlessBackend::MenuPopup* HeadlessBackend::find_menu(MenuHandle menu) const {
    auto it = menus_.find(menu);
    return it == menus_.end() ? nullptr : it->second;
}

// Lists items depth first, in the order they appear. An entry that opens a popup adds the popup's
// items but not itself, and items with id 0 are left out.
void HeadlessBackend::list_menu_nodes(MenuPopup& menu, std::vector<std::pair<int, MenuNode*>>& out) {
    for (MenuNode& node : menu.items) {
        if (node.sub) {
            list_menu_nodes(*node.sub, out);
        } else if (node.item.id != 0) {
            out.emplace_back(node.item.id, &node);
        }
    }
}

// The first item with ID in MENU's walk order (a popup below it searched where it stands, its
// own entry never matching). The window sets some eighty items each time a popup opens, so
// the items are looked up in a list by id, made again once an item was inserted or deleted
// anywhere (which moves items and may add or drop ids).
HeadlessBackend::MenuNode* HeadlessBackend::find_menu_node(MenuPopup& menu, int id) {
    if (id == 0) return nullptr;
    // The list holds pointers into the item vectors, which an insert or delete can move. A changed
    // menu_shape_ means that they may be stale and the list must be rebuilt.
    if (menu.by_id_shape != menu_shape_) {
        menu.by_id.clear();
        list_menu_nodes(menu, menu.by_id);
        // The sort must be stable so that repeated ids stay in walk order: 7, 3, 7 becomes 3, 7,
        // 7, and the search for 7 finds the one that came first in the menu.
        std::stable_sort(menu.by_id.begin(), menu.by_id.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        menu.by_id_shape = menu_shape_;
    }
    const auto it = std::lower_bound(menu.by_id.begin(), menu.by_id.end(), id,
                                     [](const auto& entry, int key) { return entry.first < key; });
    return it != menu.by_id.end() && it->first == id ? it->second : nullptr;
}

std::vector<MenuItem> HeadlessBackend::menu_items_of(const MenuPopup& menu) {
    std::vector<MenuItem> out;
    out.reserve(menu.items.size());
    for (const MenuNode& node : menu.items) {
        out.push_back(node.item);
        if (node.sub) out.back().children = menu_items_of(*node.sub);
    }
    return out;
}

std::vector<MenuItem> HeadlessBackend::menu_bar_items(WindowId window) const {
    auto it = menu_bars_.find(window);
    return it == menu_bars_.end() ? std::vector<MenuItem>{} : menu_items_of(*it->second);
}

// Follows the labels as the user reads them, one popup per step, and returns 0 without sending
// anything if a step is not found. Only the last popup gets WM_INITMENUPOPUP, with its position in
// its parent.
MenuHandle HeadlessBackend::open_menu_popup(WindowId window, const std::vector<std::string>& path) {
    auto it = menu_bars_.find(window);
    if (it == menu_bars_.end() || path.empty()) return 0;
    MenuPopup* menu = it->second.get();
    int position = 0;
    for (const std::string& step : path) {
        MenuPopup* next = nullptr;
        for (std::size_t i = 0; i < menu->items.size() && !next; ++i) {
            if (menu->items[i].sub && shown_label(menu->items[i].item.label) == step) {
                next = menu->items[i].sub.get();
                position = static_cast<int>(i);
            }
        }
        if (!next) return 0;
        menu = next;
    }
    // Taken before the message is sent, since the handler may rebuild the menu and free this
    // popup. The handler has finished its updates by the time the caller gets the handle.
    const MenuHandle handle = menu->handle;
    log("open_menu_popup " + path.back());
    send_message(window, WM_INITMENUPOPUP, static_cast<WPARAM>(handle), static_cast<LPARAM>(position));
    return handle;
}

// The id is looked for in this popup and in those below it, so the handle of a parent popup also
// works.
bool HeadlessBackend::check_menu_item(MenuHandle menu, int id, bool checked) {
    MenuPopup* m = find_menu(menu);
    MenuNode* node = m ? find_menu_node(*m, id) : nullptr;
    if (!node) return false;
    node->item.checked = checked;
    return true;
}

bool HeadlessBackend::enable_menu_item(MenuHandle menu, int id, bool enabled) {
    MenuPopup* m = find_menu(menu);
    MenuNode* node = m ? find_menu_node(*m, id) : nullptr;
    if (!node) return false;
    node->item.grayed = !enabled;
    return true;
}

bool HeadlessBackend::set_menu_item_text(MenuHandle menu, int id, const std::string& label) {
    MenuPopup* m = find_menu(menu);
    MenuNode* node = m ? find_menu_node(*m, id) : nullptr;
    if (!node) return false;
    // A new label changes neither the ids nor where the items are stored, so menu_shape_ stays as
    // it is.
    node->item.label = label;
    log("set_menu_item_text " + std::to_string(id) + " " + label);
    return true;
}

// Looks at this popup's own items and not below, because a position has meaning only within one
// popup.
int HeadlessBackend::menu_item_position(MenuHandle menu, int id) const {
    const MenuPopup* m = find_menu(menu);
    if (!m || id == 0) return -1;
    for (std::size_t i = 0; i < m->items.size(); ++i)
        if (!m->items[i].sub && m->items[i].item.id == id) return static_cast<int>(i);
    return -1;
}

int HeadlessBackend::menu_item_count(MenuHandle menu) const {
    const MenuPopup* m = find_menu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// Gives 0 for a separator or an entry that opens a popup, and -1 for an unknown menu or a position
// out of range.
int HeadlessBackend::menu_item_id(MenuHandle menu, int position) const {
    const MenuPopup* m = find_menu(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return -1;
    const MenuNode& node = m->items[static_cast<std::size_t>(position)];
    return node.sub || is_menu_separator(node.item) ? 0 : node.item.id;
}

bool HeadlessBackend::delete_menu_item(MenuHandle menu, int position) {
    MenuPopup* m = find_menu(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return false;
    auto it = m->items.begin() + position;
    // The handles of a popup under this entry go first, while it still exists; the erase then
    // frees it.
    if (it->sub) forget_menu(*it->sub);
    m->items.erase(it);
    ++menu_shape_;
    log("delete_menu_item " + std::to_string(position));
    return true;
}

bool HeadlessBackend::insert_menu_item(MenuHandle menu, int position, const MenuItem& item) {
    MenuPopup* m = find_menu(menu);
    // A position equal to the item count is allowed and appends; deleting needs an existing item.
    if (!m || position < 0 || static_cast<std::size_t>(position) > m->items.size()) return false;
    m->items.insert(m->items.begin() + position, make_menu_node(item));
    ++menu_shape_;
    log("insert_menu_item " + std::to_string(position) + " " + std::to_string(item.id) + " " + item.label);
    return true;
}

void HeadlessBackend::show_tooltip(WindowId, const std::string& text, Point) { log("show_tooltip " + text); }

void HeadlessBackend::hide_tooltip(WindowId) { log("hide_tooltip"); }

bool HeadlessBackend::create_gl_child(WindowId window) {
    if (!find(window)) return false;
    // The child starts with an empty rectangle until place_gl_child gives it one.
    gl_children_[window] = Rect{};
    log("create_gl_child");
    return true;
}

void HeadlessBackend::place_gl_child(WindowId window, const Rect& client) {
    auto it = gl_children_.find(window);
    if (it == gl_children_.end()) return;
    it->second = client;
    log("place_gl_child " + std::to_string(client.left) + "," + std::to_string(client.top) + " " +
        std::to_string(client.width()) + "x" + std::to_string(client.height()));
}

void HeadlessBackend::show_gl_child(WindowId window, bool show) {
    if (gl_children_.count(window)) log(show ? "show_gl_child" : "hide_gl_child");
}

// Headless children have no native window.
std::uint64_t HeadlessBackend::gl_child_native_handle(WindowId) const { return 0; }

// One watcher per descriptor: a second call replaces the first. The descriptor itself is not read
// here; fire_fd runs the function.
void HeadlessBackend::watch_fd(int fd, std::function<void()> on_readable) {
    fd_watchers_[fd] = std::move(on_readable);
}

void HeadlessBackend::unwatch_fd(int fd) { fd_watchers_.erase(fd); }

bool HeadlessBackend::fire_fd(int fd) {
    auto it = fd_watchers_.find(fd);
    if (it == fd_watchers_.end()) return false;
    // Runs a copy, so the function can unwatch its own descriptor without destroying itself in
    // mid-call.
    auto f = it->second;
    f();
    return true;
}

unsigned HeadlessBackend::window_dpi(WindowId) const { return dpi_; }

}  // namespace zelkor::gui
