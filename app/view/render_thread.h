// The render thread: it draws camera-only frames of the read-back present mode and reads
// them back while the UI thread keeps painting the last finished frame. One mutex and one
// condition guard its record; the GL context is current on one thread at a time and moves
// only by release on one side and make-current on the other. Results are exchanged by
// swapping vectors under the mutex, never copied across threads.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "render/gl/gpu_viewport.h"

namespace zelkor {

// What the thread does with the GL context; the shell's default works on the application
// object's viewport, tests give their own.
struct RenderThreadOps {
    // On the render thread: take the context (true when it is current).
    std::function<bool()> make_current;
    // On the render thread: give the context up.
    std::function<void()> release_current;
    // On the render thread: draw the frame and read it back into the pixels; false when the
    // read-back failed.
    std::function<bool(const FrameKey&, std::vector<std::uint8_t>&, GpuFrameStats&)> render;
    // On the render thread, under the mutex: ask the main window to repaint (must not block).
    std::function<void()> frame_done;
    // On the UI thread before each post: release the context there.
    std::function<void()> release_on_ui_thread;
};

struct RenderThreadState {
    RenderThreadState();
    ~RenderThreadState();  // ends and joins the thread
    RenderThreadState(const RenderThreadState&) = delete;
    RenderThreadState& operator=(const RenderThreadState&) = delete;

    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool failed = false;
    bool holds_context = false;
    bool pause = false;
    bool busy = false;
    bool pending = false;
    FrameKey request;
    bool result_ready = false;
    FrameKey result_params;
    std::vector<std::uint8_t> result_pixels;
    GpuFrameStats result_stats;
    bool last_posted_valid = false;
    FrameKey last_posted;

    // UI thread only.
    bool started = false;
    bool disabled = false;  // ZELKOR_NO_RENDER_THREAD, read when the record is made
    std::uint64_t requests_rendered = 0;  // written under the mutex
    std::thread thread;
    RenderThreadOps ops;
};

// Where a finished frame lands on the UI thread.
struct HeldFrame {
    std::vector<std::uint8_t>& pixels;
    std::int32_t& width;
    std::int32_t& height;
    bool& valid;
    bool& cached;
    FrameKey& params;
    GpuFrameStats& stats;
    bool& produced;
};

// Queues a frame (an equal one already posted queues nothing) and adopts a finished one of
// the same size into HELD; false when the thread is switched off or has failed, so that the
// caller draws synchronously. Starts the thread on the first call.
bool post_frame(RenderThreadState& state, const FrameKey& params, HeldFrame held);
// Drops queued and finished work and waits until the thread neither renders nor holds the
// context; nothing when it was never started.
void quiesce_render_thread(RenderThreadState& state);
// Ends the thread and joins it (the window's destruction).
void shutdown_render_thread(RenderThreadState& state);
// The thread body.
void render_thread_main(RenderThreadState* state);

// The default operations on the application object's viewport and main window.
RenderThreadOps viewport_render_ops();

// The application object's render thread, and the two calls the paint road makes on it.
bool post_frame(const FrameKey& params);
void quiesce_render_thread();

// Present pacing read once from ZELKOR_PRESENT_PACING: 0 none, 1 "vsync", 2 "dwm" (any case).
int present_pacing();
// The rule behind present_pacing for one value of the variable (null: unset).
int present_pacing_for(const char* value);

}  // namespace zelkor
