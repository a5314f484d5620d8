// The ray-caster's viewport frame: its sample count around a navigation drag, the key that
// lets a paint show it again, the half-size frames while the view moves, the measurement
// box's place, the viewport's minimum size and the thumbnail render.
#include "app/view/cpu_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/shell/chrome_services.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

using CpuFrames = WindowInput;

// The fixture's tick_ stands in for the clock, so the test sets the time since a drag ended
// without waiting. The count is a function of three state fields and that tick; no frame is
// rendered here.
TEST_F(CpuFrames, SamplesAreOneWhileMovingAndFor150MillisecondsAfter) {
    struct Case {
        bool interacting;
        std::uint64_t end_tick;  // 0: never
        std::int32_t level;
        std::int32_t samples;
    };
    tick_ = 10000;
    // With the clock at 10000, an end at 9851 is 149 ms ago and still gives one sample, while 9850
    // is exactly 150 ms ago and gives the configured 4 again. A level of -3 comes out as 1, so a
    // bad setting cannot yield a frame without samples.
    const Case cases[] = {
        {true, 0, 4, 1},     {false, 0, 4, 4}, {false, 9900, 4, 1}, {false, 9851, 4, 1},
        {false, 9850, 4, 4}, {false, 0, 1, 1}, {false, 0, 2, 2},    {false, 0, -3, 1},
    };
    for (const Case& c : cases) {
        state_.interacting = c.interacting;
        state_.interaction_end_tick = c.end_tick;
        state_.ssaa = c.level;
        EXPECT_EQ(frame_sample_count(), c.samples)
            << c.interacting << " " << c.end_tick << " " << c.level;
    }
}

// Each round renders a frame, checks that it counts as current, makes one change and asks again.
// The state is not reset between rounds, so a change is measured against a frame drawn with all
// earlier changes in place.
TEST_F(CpuFrames, TheKeyHoldsUntilSomethingShownChanges) {
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // Starting from one sample makes the last case, which raises the level to 3, a real difference
    // in the key.
    state_.ssaa = 1;
    struct Case {
        const char* name;
        std::function<void(AppState&)> change;
        bool current;
    };
    // The order matters where cases build on each other: the ortho height is changed while the
    // ortho case has already switched that projection on. The two eye cases bracket the tolerance:
    // a shift of 5e-6 keeps the frame, one of 1e-3 does not. The samples case comes last, so no
    // frame is rendered at the costlier level.
    const Case cases[] = {
        {"nothing", [](AppState&) {}, true},
        {"eye by 5e-6", [](AppState& s) { s.view_camera.eye.x += 5e-6f; }, true},
        {"eye by 1e-3", [](AppState& s) { s.view_camera.eye.x += 1e-3f; }, false},
        {"up",
         [](AppState& s) {
             s.view_camera.up = {0, 0.1f, 1};
         },
         false},
        {"fov", [](AppState& s) { s.view_camera.fov += 1e-4f; }, false},
        {"ortho", [](AppState& s) { s.view_camera.ortho = true; }, false},
        {"ortho height", [](AppState& s) { s.view_camera.ortho_height += 0.5f; }, false},
        {"hovered face", [](AppState& s) { s.hovered_face = 2; }, false},
        {"selection", [](AppState& s) { s.selected_faces = {1}; }, false},
        {"redraw", [](AppState& s) { s.scene_dirty = true; }, false},
        {"beauty", [](AppState& s) { s.beauty = !s.beauty; }, false},
        {"hidden node", [](AppState& s) { s.document.create_group(s.document.root(), "More"); },
         false},
        {"samples", [](AppState& s) { s.ssaa = 3; }, false},
    };
    for (const Case& c : cases) {
        render_cpu_frame(80, 60);
        ASSERT_EQ(state_.cpu_frame.width, 80) << c.name;
        // Rendering has to clear the redraw flag. After the redraw case it is still set when the
        // next round begins, and if it stayed set, no later frame would count as current.
        EXPECT_FALSE(state_.scene_dirty);
        EXPECT_TRUE(cpu_frame_is_current(80, 60)) << c.name;
        // The size asked for is part of the match: a frame of 80 by 60 does not serve a paint of
        // 81 by 60.
        EXPECT_FALSE(cpu_frame_is_current(81, 60)) << c.name;
        c.change(state_);
        EXPECT_EQ(cpu_frame_is_current(80, 60), c.current) << c.name;
    }
}

TEST_F(CpuFrames, AnOrbitDragRendersHalfFramesAndTheReleaseAFullOne) {
    // Without acceleration the paint takes the CPU path, which fills cpu_frame.
    state_.gl_enabled = false;
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    backend_.pump();
    EXPECT_EQ(state_.cpu_frame.width, state_.view_width);
    send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(500, 400));
    // The drag needs the button press first and then a move with the button still held, here 40
    // pixels to the right. The paint that follows falls inside the interaction.
    move(540, 400, MK_MBUTTON);
    backend_.pump();
    EXPECT_TRUE(state_.interacting);
    EXPECT_EQ(state_.cpu_frame.width, state_.view_width / 2);
    EXPECT_EQ(state_.cpu_frame.height, state_.view_height / 2);
    EXPECT_EQ(state_.cpu_frame.key.samples, 1);
    send(WM_MBUTTONUP, 0, make_lparam(540, 400));
    // The explicit invalidation guarantees that the next pump has something to paint, whatever the
    // release itself invalidated.
    backend_.invalidate(window_);
    backend_.pump();
    EXPECT_FALSE(state_.interacting);
    EXPECT_EQ(state_.cpu_frame.width, state_.view_width);
    // The clock has not advanced since the release, so the frame is full size again but still
    // within the 150 ms of single sampling. Size and sample count recover at different moments.
    EXPECT_EQ(state_.cpu_frame.key.samples, 1);
    // 150 ms on, the configured samples.
    state_.ssaa = 2;
    // Exactly 150 ms is the first moment at which the configured level applies. The sample count
    // is in the key, so the kept single-sample frame no longer matches and is rendered again.
    tick_ += 150;
    backend_.invalidate(window_);
    backend_.pump();
    EXPECT_EQ(state_.cpu_frame.key.samples, 2);
}

TEST_F(CpuFrames, TheFirstPaintStartsTheRedrawTimerOnce) {
    state_.gl_enabled = false;
    backend_.clear_calls();
    // If the fixture's setup has already painted, the timer was started then and its call is gone
    // from the cleared log. The expected count is therefore 0 in that case and 1 otherwise.
    const bool painted_before = shell().first_paint_done;
    // The second paint is the one that would reveal a timer started per paint.
    for (int i = 0; i < 2; ++i) {
        backend_.invalidate(window_);
        backend_.pump();
    }
    int timers = 0;
    // The comparison adds 1 for an exact match and 0 for any other call.
    for (const std::string& c : backend_.calls()) timers += c == "set_timer 9 15";
    EXPECT_EQ(timers, painted_before ? 0 : 1);
    EXPECT_TRUE(shell().first_paint_done);
}

// Returns the logged calls that begin with the prefix, in the order they were made, so comparing
// the result with a list also checks the order. The rfind from position 0 matches only at the
// start of the text, not further in.
std::vector<std::string> calls_starting(const gui::HeadlessBackend& b, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : b.calls())
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// Writes the edges in the form the backend's log uses, so {0, 5, 10, 6} becomes "0,5,10,6". These
// are right and bottom edges, not a width and height.
std::string rect_text(const gui::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(CpuFrames, AnExposedStatusRowIsTheOnlyPartPaintedAndCopied) {
    state_.gl_enabled = false;
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    backend_.invalidate(window_);
    backend_.pump();
    // A mark in the kept frame shows whether the paint rendered it again.
    ASSERT_FALSE(state_.cpu_frame.pixels.empty());
    // XOR with a non-zero mask changes the byte whatever its value, and a new render would
    // overwrite it.
    state_.cpu_frame.pixels[0] = static_cast<std::uint8_t>(state_.cpu_frame.pixels[0] ^ 0x5A);
    const std::uint8_t mark = state_.cpu_frame.pixels[0];
    const int top = status_bar_top();
    const int w = chrome_client_width();
    const gui::Rect row{0, top, w, top + status_bar_height()};
    // The viewport lies right of the palette and below the toolbar and ends where the status row
    // begins, so the two rectangles touch without overlapping.
    const gui::Rect viewport{palette_width(), toolbar_area_height(), palette_width() + state_.view_width, top};
    // Drops the calls of the first full paint, so the lists below hold only what the exposed row
    // caused.
    backend_.clear_calls();
    backend_.invalidate_rect(window_, row);
    backend_.pump();
    // The frame is reused, the viewport is neither drawn nor copied, only the row goes out.
    EXPECT_EQ(state_.cpu_frame.pixels[0], mark);
    EXPECT_EQ(calls_starting(backend_, "copy_rect"), std::vector<std::string>{"copy_rect " + rect_text(row)});
    EXPECT_TRUE(calls_starting(backend_, "draw_image").empty());
    EXPECT_TRUE(calls_starting(backend_, "create_back_buffer").empty());
    // The row's white and its top line.
    EXPECT_EQ(calls_starting(backend_, "fill_rect"),
              (std::vector<std::string>{"fill_rect " + rect_text(row),
                                        "fill_rect " + rect_text({row.left, row.top, row.right, row.top + 1})}));

    // The viewport's own invalidation paints the view and the status row, and copies both.
    backend_.clear_calls();
    invalidate_viewport(window_);
    backend_.pump();
    // Two separate copies are expected, viewport first, instead of one rectangle around both,
    // which would also take in the palette's side of the row above.
    EXPECT_EQ(calls_starting(backend_, "copy_rect"),
              (std::vector<std::string>{"copy_rect " + rect_text(viewport), "copy_rect " + rect_text(row)}));
    EXPECT_FALSE(calls_starting(backend_, "draw_image").empty());
}

TEST_F(CpuFrames, AResizeReplacesTheBackBufferAndCopiesTheWholeWindow) {
    state_.gl_enabled = false;
    backend_.invalidate(window_);
    backend_.pump();
    ASSERT_NE(shell().back_buffer, nullptr);
    backend_.clear_calls();
    // A pump with nothing invalidated must not copy anything; this shows that the copies further
    // down come from the resize.
    backend_.pump();
    EXPECT_TRUE(calls_starting(backend_, "copy_rect").empty());
    backend_.resize_client(window_, 900, 640);
    backend_.pump();
    ASSERT_NE(shell().back_buffer, nullptr);
    const int w = chrome_client_width();
    const int h = status_bar_top() + status_bar_height();
    EXPECT_EQ(shell().back_buffer->width(), w);
    EXPECT_EQ(shell().back_buffer->height(), h);
    EXPECT_EQ(calls_starting(backend_, "create_back_buffer"),
              std::vector<std::string>{"create_back_buffer " + std::to_string(w) + "x" + std::to_string(h)});
    // Only the first copy has to cover the whole window; later ones are allowed.
    const auto copies = calls_starting(backend_, "copy_rect");
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies.front(), "copy_rect " + rect_text({0, 0, w, h}));
}

TEST_F(CpuFrames, MeasurementBoxAndViewportMinimum) {
    struct Case {
        float scale;
        std::int32_t width, right_gap, top_gap, bottom_gap;
    };
    // All distances grow with the scale: at 1.5 the width 150 becomes 225 and the gaps 10 and 4
    // become 15 and 6. The row of 24 becomes 36, so the box is 24 - 4 - 4 = 16 high at scale 1 and
    // 36 - 6 - 6 = 24 at 1.5.
    for (const Case c : {Case{1.0f, 150, 10, 4, 4}, Case{1.5f, 225, 15, 6, 6}}) {
        g_ui_scale = c.scale;
        const gui::Rect r = measurement_box_rect();
        const std::int32_t row_top = toolbar_area_height() + state_.view_height;
        EXPECT_EQ(r.right - r.left, c.width) << c.scale;
        EXPECT_EQ(chrome_client_width() - r.right, c.right_gap) << c.scale;
        EXPECT_EQ(r.top - row_top, c.top_gap) << c.scale;
        EXPECT_EQ(row_top + ui_scaled(24) - r.bottom, c.bottom_gap) << c.scale;
    }
    // The scale is a global, so it is put back before the size check and for whatever runs later
    // in the process. The checks above are non-fatal, so a mismatch there still reaches this line.
    g_ui_scale = 1.0f;
    // A client area this small leaves less than the minimum in both directions, so width and
    // height are each raised to 64.
    backend_.resize_client(window_, 100, 40);
    update_viewport_size(window_);
    EXPECT_EQ(state_.view_width, 64);
    EXPECT_EQ(state_.view_height, 64);
}

TEST_F(CpuFrames, ThumbnailsOfGeometryAndOfNothing) {
    Mesh box;
    zelkor::test::add_box(box, {0, 0, 0}, {1, 2, 3});
    Image out;
    ASSERT_TRUE(render_thumbnail(box, state_.materials, 32, out));
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(out.height, 32);
    EXPECT_EQ(out.pixels.size(), 32u * 32u * 4u);
    // The box stands in the middle: the centre pixel differs from the corner's sky.
    const std::size_t centre = (16 * 32 + 16) * 4, corner = 0;
    EXPECT_NE(
        std::vector<std::uint8_t>(out.pixels.begin() + centre, out.pixels.begin() + centre + 3),
        std::vector<std::uint8_t>(out.pixels.begin() + corner, out.pixels.begin() + corner + 3));
    Mesh empty;
    Image none;
    // A mesh without geometry is reported as a failure instead of giving a picture of bare sky.
    EXPECT_FALSE(render_thumbnail(empty, state_.materials, 32, none));
}

}  // namespace
}  // namespace zelkor::testing

// The overlays of a frame read back from the GPU follow the camera that frame was drawn with
// when the view has moved on since; otherwise, and for every other frame, the view camera.
TEST(OverlayCamera, AReadBackFrameThatLagsTheViewLendsItsCamera) {
    struct Case {
        const char* what;
        bool gpu_ready, readback_valid, gl_enabled, gl_failed, same_camera;
        bool frame_camera;
    };
    // The first case meets every condition for using the frame's camera, and each other case
    // breaks exactly one of them, so a dropped condition shows up under its own name.
    const Case cases[] = {
        {"GPU frame behind the view", true, true, true, false, false, true},
        {"GPU frame of the view's camera", true, true, true, false, true, false},
        {"no GPU this paint", false, true, true, false, false, false},
        {"no read-back frame", true, false, true, false, false, false},
        {"acceleration off", true, true, false, false, false, false},
        {"GPU marked failed", true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_unique<zelkor::AppState>();
        s->view_camera.eye = {10, 0, 5};
        s->last_frame_params.camera = s->view_camera;
        // The cameras differ only in eye.x, 9 for the frame and 10 for the view, so that one
        // number tells which was returned.
        if (!c.same_camera) s->last_frame_params.camera.eye = {9, 0, 5};  // drawn a moment ago
        s->readback_valid = c.readback_valid;
        s->gl_enabled = c.gl_enabled;
        s->gl_failed = c.gl_failed;
        const zelkor::Camera got = zelkor::overlay_camera(*s, c.gpu_ready);
        EXPECT_EQ(got.eye.x, c.frame_camera ? 9.0f : 10.0f);
    }
}

// The CPU frame is half the viewport while the view moves, and while the OpenGL viewport
// that will replace it is still being prepared (unless acceleration is off or failed).
TEST(CpuFrameSize, HalfWhileMovingOrWhileTheGlViewportIsPrepared) {
    struct Case {
        const char* what;
        bool interacting, gl_preparing, gl_enabled, gl_failed;
        bool half;
    };
    // Movement halves the frame even with acceleration off, whereas preparation halves it only
    // while acceleration is enabled and not marked failed.
    const Case cases[] = {
        {"still, nothing prepared", false, false, true, false, false},
        {"orbit drag", true, false, true, false, true},
        {"GL being prepared", false, true, true, false, true},
        {"GL being prepared, acceleration off", false, true, false, false, false},
        {"GL being prepared, marked failed", false, true, true, true, false},
        {"orbit drag, acceleration off", true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_unique<zelkor::AppState>();
        // The odd width shows the rounding: 801 / 2 gives 400. A height of 1 would halve to 0 and
        // has to be raised back to 1.
        s->view_width = 801;
        s->view_height = 1;
        s->interacting = c.interacting;
        s->gl_enabled = c.gl_enabled;
        s->gl_failed = c.gl_failed;
        const zelkor::CpuFrameSize got = zelkor::cpu_frame_size(*s, c.gl_preparing);
        EXPECT_EQ(got.width, c.half ? 400 : 801);
        EXPECT_EQ(got.height, 1);  // never below one row
    }
}
