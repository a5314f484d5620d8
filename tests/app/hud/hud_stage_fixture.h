// A fresh window state for the HUD stage tests: a 240 x 160 viewport looking straight down
// an orthographic camera at 10 pixels per metre, the UI scale 1, the drags and the snap
// cleared; and the stage run on either route (the painting surface, pixels read back; the
// overlay canvas, primitives and texts read back).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/actions/tool_measures.h"
#include "app/actions/tool_values.h"
#include "app/hud/gdi_overlay.h"
#include "app/hud/hud_frame.h"
#include "app/hud/hud_test_fonts.h"
#include "app/toolsets/scale_grips.h"
#include "app/selection/screen_picking.h"
#include "app/shell_fixture.h"
#include "app/view/viewport_presentation.h"
#include "app/input/window_input.h"
#include "core/foundation/utf16_text.h"
#include "render/gl/gpu_viewport.h"
#include "render/gl/overlay_canvas.h"

namespace zelkor::testing {

inline constexpr int kStageW = 240, kStageH = 160;

class HudStageTest : public ShellTest {
  public:
    // The pixels a stage painted (0xAARRGGBB), row by row.
    struct Shot {
        std::vector<gui::Argb> px;
        gui::Argb pixel(int x, int y) const {
            if (x < 0 || y < 0 || x >= kStageW || y >= kStageH) return 0;
            return px[static_cast<std::size_t>(y) * kStageW + static_cast<std::size_t>(x)];
        }
    };

  protected:
    void SetUp() override {
        input_state() = WindowInputState{};
        saved_scale_ = g_ui_scale;
        g_ui_scale = 1.0f;
        state_.view_width = kStageW;
        state_.view_height = kStageH;
        Camera& c = state_.view_camera;
        c.eye = {0.0f, 0.0f, 20.0f};
        c.target = {0.0f, 0.0f, 0.0f};
        c.up = {0.0f, 1.0f, 0.0f};
        c.ortho = true;
        c.ortho_height = static_cast<float>(kStageH) / 10.0f;
        clear_drags();
    }
    void TearDown() override {
        g_ui_scale = saved_scale_;
        input_state() = WindowInputState{};
        clear_drags();
    }
    static void clear_drags() {
        push_pull_drag() = PushPullDrag{};
        offset_drag() = OffsetDrag{};
        scale_grip_drag() = ScaleGripDrag{};
        app().shape_marker = 0;
        gpu_drew_selection = false;
        pending_ghost() = PendingGhost{};
    }
    // The stage on the device-context route, on a transparent surface.
    static Shot on_surface(const std::function<void(GdiOverlay&)>& stage) {
        gui::ImagePaintSurface s(kStageW, kStageH);
        {
            GdiOverlay painter(s, test_measurer(), dejavu());
            stage(painter);
        }
        Shot out;
        out.px.reserve(static_cast<std::size_t>(kStageW) * kStageH);
        for (int y = 0; y < kStageH; ++y)
            for (int x = 0; x < kStageW; ++x) out.px.push_back(s.pixel(x, y));
        return out;
    }
    // The stage on the canvas route.
    static OverlayCanvas on_canvas(const std::function<void(GdiOverlay&)>& stage) {
        OverlayCanvas c;
        c.begin_frame(view_projection(app().view_camera, kStageW, kStageH), kStageW, kStageH);
        {
            GdiOverlay painter(c, test_measurer(), dejavu());
            stage(painter);
        }
        return c;
    }
    // The texts queued on a canvas, in order.
    static std::vector<std::u16string> texts(const OverlayCanvas& c) {
        std::vector<std::u16string> out;
        for (const OverlayBatch& b : c.batches)
            if (b.kind == kBatchText) out.push_back(c.text.substr(b.text_offset, b.text_length));
        return out;
    }
    // The colours of the stroked segments queued on a canvas (one per segment), in order.
    static std::vector<PackedColour> stroke_colours(const OverlayCanvas& c,
                                                    std::vector<float>* half_widths = nullptr) {
        std::vector<PackedColour> out;
        for (std::size_t i = 0; i + 5 < c.vertices.size();) {
            const int mode = static_cast<int>(c.vertices[i].a_pm[1]);
            if (mode != kModeStroke && mode != kModeStrokeRound) {
                ++i;
                continue;
            }
            const std::uint8_t* a = c.vertices[i].a_color;
            out.push_back(packed_colour(a[0], a[1], a[2], a[3]));
            if (half_widths) half_widths->push_back(c.vertices[i].a_p[0]);
            i += 6;
        }
        return out;
    }
    // The pixel of a world point on the screen.
    static gui::Point screen_of(Vec3 p) {
        float x = 0, y = 0;
        EXPECT_TRUE(world_to_screen(p, x, y));
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
    // The number of pixels of the surface that are exactly COLOUR (0xAARRGGBB).
    static int count_pixels(const Shot& s, gui::Argb colour) {
        int n = 0;
        for (int y = 0; y < kStageH; ++y)
            for (int x = 0; x < kStageW; ++x)
                if (s.pixel(x, y) == colour) ++n;
        return n;
    }
    static int painted_pixels(const Shot& s) {
        int n = 0;
        for (int y = 0; y < kStageH; ++y)
            for (int x = 0; x < kStageW; ++x)
                if (s.pixel(x, y) >> 24) ++n;
        return n;
    }

    float saved_scale_ = 1.0f;
};

}  // namespace zelkor::testing
