// The render thread with stand-in GL operations: one request per distinct post, adoption of
// a finished frame of the same size only, quiesce waiting for a frame in flight and dropping
// it, the context never current on two threads, refusal after a failure, and the switch that
// keeps the thread from starting.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/view/render_thread.h"

using namespace zelkor;

namespace {

// Stand-in GL: a context that records which thread holds it, a render that can be held at
// a gate, and counters of what happened.
struct FakeGl {
    std::atomic<int> owner{0};  // 0 free, 1 UI thread, 2 render thread
    std::atomic<int> both{0};   // times it was taken while held elsewhere
    std::atomic<int> renders{0};
    std::atomic<int> frames_done{0};
    std::atomic<bool> fail_current{false};
    std::atomic<bool> fail_read{false};
    std::mutex gate_mutex;
    std::condition_variable gate_cv;
    bool gate_closed = false;
    bool in_render = false;

    void take(int who) {
        int expected = 0;
        if (!owner.compare_exchange_strong(expected, who) && expected != who) ++both;
    }
    void give(int who) {
        int expected = who;
        owner.compare_exchange_strong(expected, 0);
    }
    RenderThreadOps ops() {
        RenderThreadOps o;
        o.make_current = [this] {
            if (fail_current) return false;
            take(2);
            return true;
        };
        o.release_current = [this] { give(2); };
        o.render = [this](const FrameKey& p, std::vector<std::uint8_t>& px, GpuFrameStats& stats) {
            {
                std::unique_lock<std::mutex> lock(gate_mutex);
                in_render = true;
                gate_cv.notify_all();
                gate_cv.wait(lock, [&] { return !gate_closed; });
                in_render = false;
            }
            if (owner.load() != 2) ++both;
            ++renders;
            px.assign(static_cast<std::size_t>(p.width) * p.height * 4, 7);
            stats.draw_ms = 1;
            return !fail_read.load();
        };
        o.frame_done = [this] { ++frames_done; };
        o.release_on_ui_thread = [this] { give(1); };
        return o;
    }
    void close_gate() {
        std::lock_guard<std::mutex> lock(gate_mutex);
        gate_closed = true;
    }
    void open_gate() {
        std::lock_guard<std::mutex> lock(gate_mutex);
        gate_closed = false;
        gate_cv.notify_all();
    }
    void wait_in_render() {
        std::unique_lock<std::mutex> lock(gate_mutex);
        gate_cv.wait(lock, [&] { return in_render; });
    }
    // The UI thread takes the context after a quiesce, as a synchronous frame does.
    void ui_takes() { take(1); }
};

// The UI side's held frame.
struct Held {
    std::vector<std::uint8_t> pixels;
    std::int32_t width = 0, height = 0;
    bool valid = false, cached = false, produced = false;
    FrameKey params;
    GpuFrameStats stats;
    HeldFrame view() { return {pixels, width, height, valid, cached, params, stats, produced}; }
};

FrameKey params_of(int w, int h, float eye_x) {
    FrameKey p;
    p.width = w;
    p.height = h;
    p.camera.eye = {eye_x, -10, 5};
    return p;
}

// Waits (without a clock) until the thread has rendered N requests.
void wait_rendered(RenderThreadState& st, std::uint64_t n) {
    std::unique_lock<std::mutex> lock(st.mutex);
    st.wake.wait(lock, [&] { return st.requests_rendered >= n && !st.busy; });
}

class RenderThreadTest : public ::testing::Test {
  protected:
    RenderThreadTest() { ::unsetenv("ZELKOR_NO_RENDER_THREAD"); }
    FakeGl gl;
    Held held;
};

}  // namespace

TEST_F(RenderThreadTest, EqualPostsQueueOneRequestAndTheResultIsAdoptedOnTheNextPost) {
    RenderThreadState st;
    st.ops = gl.ops();
    const FrameKey p = params_of(8, 4, 1.0f);
    gl.close_gate();
    ASSERT_TRUE(post_frame(st, p, held.view()));
    gl.wait_in_render();
    // The same parameters again while the first is in flight: nothing new is queued.
    ASSERT_TRUE(post_frame(st, p, held.view()));
    ASSERT_TRUE(post_frame(st, p, held.view()));
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        EXPECT_FALSE(st.pending);
    }
    gl.open_gate();
    wait_rendered(st, 1);
    EXPECT_FALSE(held.valid);
    ASSERT_TRUE(post_frame(st, p, held.view()));
    EXPECT_TRUE(held.valid);
    EXPECT_TRUE(held.cached);
    EXPECT_TRUE(held.produced);
    EXPECT_EQ(held.width, 8);
    EXPECT_EQ(held.height, 4);
    EXPECT_EQ(held.pixels.size(), 8u * 4u * 4u);
    EXPECT_TRUE(held.params == p);
    EXPECT_EQ(held.stats.draw_ms, 1);
    EXPECT_EQ(gl.renders.load(), 1);
    EXPECT_EQ(gl.frames_done.load(), 1);
    shutdown_render_thread(st);
    EXPECT_EQ(gl.both.load(), 0);
    EXPECT_EQ(gl.owner.load(), 0);
}

TEST_F(RenderThreadTest, AResultOfAnotherSizeIsDropped) {
    RenderThreadState st;
    st.ops = gl.ops();
    ASSERT_TRUE(post_frame(st, params_of(8, 4, 1.0f), held.view()));
    wait_rendered(st, 1);
    // The window was resized meanwhile: the finished 8 x 4 frame is not taken.
    gl.close_gate();
    ASSERT_TRUE(post_frame(st, params_of(9, 4, 1.0f), held.view()));
    EXPECT_FALSE(held.valid);
    EXPECT_FALSE(held.cached);
    EXPECT_TRUE(held.pixels.empty());
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        EXPECT_FALSE(st.result_ready);
    }
    gl.open_gate();
    shutdown_render_thread(st);
}

TEST_F(RenderThreadTest, QuiesceWaitsForAFrameInFlightAndDropsIt) {
    RenderThreadState st;
    st.ops = gl.ops();
    gl.close_gate();
    ASSERT_TRUE(post_frame(st, params_of(8, 4, 1.0f), held.view()));
    gl.wait_in_render();
    std::atomic<bool> quiesced{false};
    std::thread ui([&] {
        quiesce_render_thread(st);
        quiesced = true;
    });
    // The quiesce cannot end while the frame renders; open the gate and it does.
    gl.open_gate();
    ui.join();
    EXPECT_TRUE(quiesced.load());
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        EXPECT_FALSE(st.holds_context);
        EXPECT_FALSE(st.busy);
        EXPECT_FALSE(st.result_ready);
        EXPECT_FALSE(st.pending);
        EXPECT_FALSE(st.last_posted_valid);
    }
    EXPECT_EQ(gl.owner.load(), 0);
    gl.ui_takes();
    // The next post after a synchronous frame queues again even with equal parameters.
    gl.give(1);
    ASSERT_TRUE(post_frame(st, params_of(8, 4, 1.0f), held.view()));
    wait_rendered(st, 2);
    EXPECT_FALSE(held.valid);  // the dropped frame was never adopted
    shutdown_render_thread(st);
    EXPECT_EQ(gl.renders.load(), 2);
    EXPECT_EQ(gl.both.load(), 0);
}

TEST_F(RenderThreadTest, AFailureMakesLaterPostsRefuse) {
    struct Case {
        const char* name;
        bool fail_current;
        bool fail_read;
    };
    for (const Case c : {Case{"context not current", true, false}, Case{"read-back failed", false, true}}) {
        SCOPED_TRACE(c.name);
        FakeGl g;
        g.fail_current = c.fail_current;
        g.fail_read = c.fail_read;
        Held h;
        RenderThreadState st;
        st.ops = g.ops();
        ASSERT_TRUE(post_frame(st, params_of(4, 4, 1.0f), h.view()));
        wait_rendered(st, 1);
        EXPECT_FALSE(post_frame(st, params_of(4, 4, 2.0f), h.view()));
        EXPECT_FALSE(h.valid);
        shutdown_render_thread(st);
    }
}

TEST_F(RenderThreadTest, TheSwitchKeepsTheThreadFromStarting) {
    ::setenv("ZELKOR_NO_RENDER_THREAD", "1", 1);
    RenderThreadState st;
    ::unsetenv("ZELKOR_NO_RENDER_THREAD");
    st.ops = gl.ops();
    EXPECT_FALSE(post_frame(st, params_of(4, 4, 1.0f), held.view()));
    EXPECT_FALSE(st.started);
    EXPECT_FALSE(st.thread.joinable());
    quiesce_render_thread(st);  // nothing to do for a thread never started
    shutdown_render_thread(st);
    EXPECT_EQ(gl.renders.load(), 0);
}

// Posts, quiesces with the UI thread taking the context, and shutdown racing: the context
// is never current on two threads (run under ThreadSanitizer too).
TEST_F(RenderThreadTest, PostsQuiescesAndShutdownRace) {
    for (int round = 0; round < 20; ++round) {
        FakeGl g;
        Held h;
        RenderThreadState st;
        st.ops = g.ops();
        for (int i = 0; i < 50; ++i) {
            post_frame(st, params_of(4, 4, static_cast<float>(i % 7)), h.view());
            if (i % 5 == 4) {
                quiesce_render_thread(st);
                g.ui_takes();
                g.give(1);
            }
        }
        shutdown_render_thread(st);
        EXPECT_EQ(g.both.load(), 0);
        EXPECT_EQ(g.owner.load(), 0);
        EXPECT_FALSE(st.thread.joinable());
    }
}

TEST(PresentPacing, ValuesAndTheirModes) {
    struct Case {
        const char* value;
        int mode;
    };
    for (const Case c : {Case{nullptr, 0}, Case{"", 0}, Case{"vsync", 1}, Case{"VSync", 1}, Case{"VSYNC", 1},
                         Case{"dwm", 2}, Case{"DWM", 2}, Case{"dwm ", 0}, Case{"vsync1", 0}, Case{"none", 0},
                         Case{"vsyncvsyncvsyncv", 0}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(present_pacing_for(c.value), c.mode);
    }
}
