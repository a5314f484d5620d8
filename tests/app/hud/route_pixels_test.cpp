// The painter's two routes give one picture: each case draws the same calls on the canvas
// (rendered by the overlay renderer on a real GL context under Xvfb and read back) and on
// the painting surface (cairo), and the two sets of painted pixels are compared pixel by
// pixel, up to the canvas's antialiased cap ends. The cases are the axis-aligned shapes the
// HUD draws; the dashed ones have dash ends on pixel centres.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/gdi_overlay.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_test_fonts.h"
#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_test_support.h"
#include "render/gl/overlay_renderer.h"

namespace zelkor {
namespace {

constexpr int kW = 96, kH = 64;
const ColorRef kInk = rgb_ref(50, 160, 255);

struct RouteFixture : ::testing::Test {
    test::TempDir state;
    std::unique_ptr<test::ScopedEnv> xdg;
    std::unique_ptr<test::X11TestHost> host;
    GpuViewport v;
    OverlayRenderer renderer;
    test::TestFramebuffer target;

    void SetUp() override {
        ZELKOR_SKIP_WITHOUT_X_DISPLAY();
        xdg = std::make_unique<test::ScopedEnv>("XDG_STATE_HOME", state.path.c_str());
        host = std::make_unique<test::X11TestHost>(test::TestDisplay::get().display, test::TestDisplay::get().top);
        ASSERT_TRUE(v.create(host.get(), 0, 0, kW, kH, 4, 1)) << v.error_text;
        ASSERT_TRUE(v.make_current());
        ASSERT_TRUE(target.create(kW, kH, false));
        ASSERT_TRUE(renderer.build());
    }

    // The calls on the canvas route, rendered: a row-by-row picture, '#' where the ink is.
    std::string on_canvas(const std::function<void(GdiOverlay&)>& draw) {
        OverlayCanvas c;
        c.begin_frame(Mat4{}, kW, kH);
        {
            GdiOverlay painter(c, testing::test_measurer(), testing::dejavu());
            draw(painter);
        }
        gl::gl_entry_points().glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kW, kH);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer.draw(c);
        const std::vector<std::uint8_t> px = target.read_rgba(kW, kH);
        std::string out;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* p = &px[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4];
                out += p[0] == 50 && p[1] == 160 && p[2] == 255 ? '#' : p[0] || p[1] || p[2] ? '?' : '.';
            }
            out += '\n';
        }
        return out;
    }
    // The same calls on the painting surface.
    static std::string on_surface(const std::function<void(GdiOverlay&)>& draw) {
        gui::ImagePaintSurface s(kW, kH);
        {
            GdiOverlay painter(s, testing::test_measurer(), testing::dejavu());
            draw(painter);
        }
        std::string out;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const gui::Argb p = s.pixel(x, y);
                out += p == 0xFF32A0FFu ? '#' : p ? '?' : '.';
            }
            out += '\n';
        }
        return out;
    }
};

// Pixels painted in the ink on one route and left empty on the other. A pixel the canvas
// covers only in part ('?': the antialiased edge of a round or square cap) is antialiasing,
// which the surface's aliased shapes do not have, and counts for neither.
int differing(const std::string& canvas, const std::string& surface) {
    if (canvas.size() != surface.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < canvas.size(); ++i)
        if (canvas[i] != '?' && canvas[i] != surface[i]) ++n;
    return n;
}

TEST_F(RouteFixture, AxisAlignedShapesPaintTheSamePixelsOnBothRoutes) {
    const GdiBrush ink_brush = create_solid_brush(kInk);
    auto with = [](GdiPen pen, bool hollow, std::function<void(GdiOverlay&)> body) {
        return [pen, hollow, body](GdiOverlay& p) {
            p.select_object(pen);
            if (hollow) p.select_object(stock_object(gdi::NULL_BRUSH));
            body(p);
        };
    };
    struct Case {
        const char* name;
        std::function<void(GdiOverlay&)> draw;
    };
    const Case cases[] = {
        {"hairline rectangle", with(create_pen(gdi::PS_SOLID, 1, kInk), true,
                                    [](GdiOverlay& p) { p.rectangle(10, 10, 70, 40); })},
        {"inverted rectangle", with(create_pen(gdi::PS_SOLID, 1, kInk), true,
                                    [](GdiOverlay& p) { p.rectangle(70, 40, 10, 10); })},
        {"dashed marquee", with(create_pen(gdi::PS_DASH, 1, kInk), true,
                                [](GdiOverlay& p) { p.rectangle(5, 5, 86, 51); })},
        {"dotted box at scale one", with(make_dotted_pen(kInk, 1.0f), true,
                                         [](GdiOverlay& p) { p.rectangle(5, 5, 86, 51); })},
        {"dotted box at scale two", with(make_dotted_pen(kInk, 2.0f), true,
                                         [](GdiOverlay& p) { p.rectangle(5, 5, 86, 51); })},
        {"two-pixel rectangle", with(create_pen(gdi::PS_SOLID, 2, kInk), true,
                                     [](GdiOverlay& p) { p.rectangle(10, 10, 70, 40); })},
        {"three-pixel lines", with(create_pen(gdi::PS_SOLID, 3, kInk), true,
                                   [](GdiOverlay& p) {
                                       p.move_to(10, 20);
                                       p.line_to(80, 20);
                                       p.move_to(40, 5);
                                       p.line_to(40, 60);
                                   })},
        {"dashed lines carry the phase", with(create_pen(gdi::PS_DASH, 1, kInk), true,
                                              [](GdiOverlay& p) {
                                                  p.move_to(2, 30);
                                                  p.line_to(31, 30);
                                                  p.line_to(31, 60);
                                              })},
        {"null-pen fill", with(create_pen(gdi::PS_NULL, 1, 0), false,
                               [&](GdiOverlay& p) {
                                   p.select_object(ink_brush);
                                   p.rectangle(10, 10, 30, 25);
                               })},
        {"filled and outlined", with(create_pen(gdi::PS_SOLID, 1, kInk), false,
                                     [&](GdiOverlay& p) {
                                         p.select_object(ink_brush);
                                         p.rectangle(10, 10, 30, 25);
                                     })},
        {"fill_rect", with(create_pen(gdi::PS_SOLID, 1, 0), false,
                           [&](GdiOverlay& p) { p.fill_rect(gui::Rect{3, 4, 50, 9}, &ink_brush); })},
        {"polygon and its outline", with(create_pen(gdi::PS_SOLID, 1, kInk), false,
                                         [&](GdiOverlay& p) {
                                             p.select_object(ink_brush);
                                             const gui::Point pts[4] = {{20, 10}, {60, 10}, {60, 40}, {20, 40}};
                                             p.polygon(pts, 4);
                                             p.polyline(pts, 4, true);
                                         })},
        {"hatched fill", [](GdiOverlay& p) {
             // The device context's checkerboard takes the canvas's rows counted from the bottom.
             p.hatch_phase = (kH + 1) & 1;
             const GdiplusBrush hatch{GdiplusBrushType::Hatch, 0xFF32A0FFu, 0};
             GdiplusSurface surface(p);
             surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
             surface.fill_rectangle(&hatch, 20, 10, 41, 31);
         }},
        {"open hairline polyline", with(create_pen(gdi::PS_SOLID, 1, kInk), true,
                                        [](GdiOverlay& p) {
                                            const gui::Point pts[3] = {{5, 50}, {50, 50}, {50, 8}};
                                            p.polyline(pts, 3, false);
                                        })},
    };
    for (const Case& k : cases) {
        const std::string gl = on_canvas(k.draw);
        const std::string cairo = on_surface(k.draw);
        EXPECT_NE(cairo.find('#'), std::string::npos) << k.name;
        EXPECT_EQ(cairo.find('?'), std::string::npos) << k.name;
        EXPECT_EQ(differing(gl, cairo), 0) << k.name << "\ncanvas:\n" << gl << "surface:\n" << cairo;
    }
}

}  // namespace
}  // namespace zelkor
