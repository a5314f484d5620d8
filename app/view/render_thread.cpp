/*
 * The UI thread leaves one request in a shared record, the render thread draws it with the mutex
 * released, and a later post collects the finished pixels by swapping buffers. The context stays
 * with the render thread between frames, so quiesce_render_thread has to come before GL work on
 * the UI thread. A failed frame sends later posts back to synchronous drawing.
 */
#include "app/view/render_thread.h"

#include <cctype>
#include <cstring>
#include <string>

#include "app/app_state.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "app/view/viewport_presentation.h"
#include "platform/env.h"
#include "platform/priority.h"

namespace zelkor {

RenderThreadState::RenderThreadState() : disabled(env_flag_set("ZELKOR_NO_RENDER_THREAD")) {}

RenderThreadState::~RenderThreadState() { shutdown_render_thread(*this); }

void render_thread_main(RenderThreadState* state) {
    RenderThreadState& st = *state;
    platform::set_current_thread_priority(platform::ThreadPriority::AboveNormal);
    std::vector<std::uint8_t> pixels;
    std::unique_lock<std::mutex> lock(st.mutex);
    for (;;) {
        // Tested before pending, so a pause or quit goes ahead of a queued frame. The mutex is
        // held throughout the loop except while waiting and while rendering.
        if (st.quit || st.pause) {
            if (st.holds_context) {
                // The context is given up only here, under the mutex, so the UI thread sees
                // holds_context clear only once it is really free.
                if (st.ops.release_current) st.ops.release_current();
            }
            st.holds_context = false;
            st.pause = false;
            st.wake.notify_all();
            if (st.quit) return;
            continue;
        }
        if (!st.pending) {
            st.wake.wait(lock);
            continue;
        }
        // Copied under the mutex because a new post may overwrite the request during rendering.
        // Clearing pending before the unlock lets such a post set it again for the next round.
        const FrameKey request = st.request;
        st.busy = true;
        st.pending = false;
        bool current = st.holds_context;
        lock.unlock();
        if (!current) current = st.ops.make_current && st.ops.make_current();
        bool read = false;
        GpuFrameStats stats;
        if (current && st.ops.render) read = st.ops.render(request, pixels, stats);
        lock.lock();
        // Recorded even when the read-back failed, since the context may still be current here and
        // must then be released on pause or quit.
        st.holds_context = current;
        if (current && read) {
            st.result_pixels.swap(pixels);
            st.result_params = request;
            st.result_stats = stats;
            st.result_ready = true;
        } else {
            st.failed = true;
        }
        ++st.requests_rendered;
        st.busy = false;
        st.wake.notify_all();
        if (st.ops.frame_done) st.ops.frame_done();
    }
}

bool post_frame(RenderThreadState& st, const FrameKey& params, HeldFrame held) {
    if (st.disabled) return false;
    if (!st.started) {
        st.thread = std::thread(render_thread_main, &st);
        st.started = true;
    }
    {
        // The lock is dropped again before the release callback below, which therefore runs
        // without the mutex.
        std::lock_guard<std::mutex> lock(st.mutex);
        if (st.failed) return false;
    }
    // The UI thread lets go before the request is queued; otherwise the render thread could wake
    // and try to take a context that is still current here.
    if (st.ops.release_on_ui_thread) st.ops.release_on_ui_thread();
    std::lock_guard<std::mutex> lock(st.mutex);
    // There is one request place, not a queue: if B and then C are posted while A is being drawn,
    // C replaces B and B is never rendered.
    if (!(st.last_posted_valid && params == st.last_posted)) {
        st.request = params;
        st.last_posted = params;
        st.pending = true;
        st.last_posted_valid = true;
        st.wake.notify_all();
    }
    // The result is used up even when its size differs, so an 800 x 600 frame finished after a
    // resize to 1024 x 768 is dropped. An adopted frame may show an earlier camera than params;
    // held.params tells which one it is.
    if (st.result_ready) {
        st.result_ready = false;
        if (st.result_params.width == params.width && st.result_params.height == params.height) {
            held.pixels.swap(st.result_pixels);
            held.params = st.result_params;
            held.stats = st.result_stats;
            held.cached = true;
            held.width = st.result_params.width;
            held.height = st.result_params.height;
            held.valid = true;
            held.produced = true;
        }
    }
    return true;
}

void quiesce_render_thread(RenderThreadState& st) {
    if (!st.started) return;
    std::unique_lock<std::mutex> lock(st.mutex);
    st.pending = false;
    st.result_ready = false;
    // Without this, posting the same frame again after the pause would count as a repeat and queue
    // nothing.
    st.last_posted_valid = false;
    if (st.holds_context || st.busy) {
        st.pause = true;
        st.wake.notify_all();
        // Both flags are needed: during a first frame holds_context is still clear while the
        // thread may already have taken the context, and only busy shows that.
        st.wake.wait(lock, [&] { return !st.holds_context && !st.busy; });
        // A frame that was being rendered is not wanted any more.
        st.pending = false;
        st.result_ready = false;
    }
}

void shutdown_render_thread(RenderThreadState& st) {
    if (!st.started) return;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.quit = true;
        st.wake.notify_all();
    }
    // Joined outside the lock, because the thread needs the mutex to see quit and leave its loop.
    if (st.thread.joinable()) st.thread.join();
    st.started = false;
}

RenderThreadOps viewport_render_ops() {
    RenderThreadOps ops;
    GpuViewport* v = &app().gpu_viewport;
    ShellState* sh = &shell();
    const gui::WindowId window = app().main_window;
    ops.make_current = [v] { return v->make_current(); };
    ops.release_current = [v] { v->release_current(); };
    ops.render = [v](const FrameKey& p, std::vector<std::uint8_t>& pixels, GpuFrameStats& stats) {
        v->draw_frame(p, p.width, p.height, stats, false);
        return v->read_frame(pixels, p.width, p.height, stats, true);
    };
    ops.frame_done = [sh, window] {
        if (sh->backend && window) sh->backend->post_message(window, kMsgFrameReady, 0, 0);
    };
    ops.release_on_ui_thread = [v] { v->release_current(); };
    return ops;
}

bool post_frame(const FrameKey& params) {
    AppState& s = app();
    // Filled in before the thread exists, as the thread reads the operations without a lock.
    // Operations that were set earlier are kept.
    if (!s.render_thread.started && !s.render_thread.ops.render) s.render_thread.ops = viewport_render_ops();
    return post_frame(s.render_thread, params,
                      HeldFrame{s.readback_pixels, s.readback_width, s.readback_height, s.readback_valid,
                                s.frame_cached, s.last_frame_params, s.last_frame_stats,
                                perf_trace().paint.frame_produced});
}

void quiesce_render_thread() { quiesce_render_thread(app().render_thread); }

int present_pacing_for(const char* value) {
    if (!value) return 0;
    // Read into a 16-character buffer as the system call would: longer values are not read.
    const std::size_t n = std::strlen(value);
    if (n == 0 || n >= 16) return 0;
    std::string v(value);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "vsync") return 1;
    if (v == "dwm") return 2;
    return 0;
}

int present_pacing() {
    // Evaluated on the first call only, so later changes to the variable have no effect.
    static const int mode = [] {
        const auto v = platform::get_env("ZELKOR_PRESENT_PACING");
        return present_pacing_for(v ? v->c_str() : nullptr);
    }();
    return mode;
}

}  // namespace zelkor
