// Path fills of the anti-aliased surface: on the canvas, figure by figure as polygons (the
// fill triangles read back from the queued vertices); on the device-context route, the
// whole path under its fill rule (pixels read back).
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_test_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zelkor {
namespace {

// The canvas is declared before the painter and so is destroyed after it. The painter is made only
// once begin_frame has run.
struct SurfaceCanvasPainter {
    OverlayCanvas canvas;
    std::unique_ptr<GdiOverlay> painter;
    SurfaceCanvasPainter() {
        canvas.begin_frame(Mat4{}, 64, 64);
        painter = std::make_unique<GdiOverlay>(canvas, testing::test_measurer(), testing::dejavu());
    }
};

// The corners of the fill triangles queued on the canvas (pixel positions), and the mode
// of each.
struct FillVertex {
    float x, y;
    int mode;
    bool operator==(const FillVertex&) const = default;
};
// Flattens every fill on the canvas into one list of corners, three per triangle, and leaves out
// strokes and other modes. The mode is kept so that a hatched fill can be told from a solid one.
std::vector<FillVertex> fill_vertices(const OverlayCanvas& c) {
    std::vector<FillVertex> out;
    for (const OverlayVertex& v : c.vertices) {
        const int mode = static_cast<int>(v.a_pm[1]);
        if (mode == kModeFill || mode == kModeStipple) out.push_back({v.a_uv[0], v.a_uv[1], mode});
    }
    return out;
}

// Does not check that both lists have the same length; one case below depends on passing fewer
// types than points.
GdiplusPath path_of(std::vector<GdiplusPointF> points, std::vector<std::uint8_t> types) {
    GdiplusPath p;
    p.points = std::move(points);
    p.types = std::move(types);
    return p;
}

// Short names that keep the type lists readable. C is a flag joined to the type of a figure's last
// point, as in L | C, not a type of its own.
constexpr std::uint8_t S = GdiplusPath::kStart, L = GdiplusPath::kLine, B = GdiplusPath::kBezier,
                       C = GdiplusPath::kCloseSubpath;

// Each figure is taken as a separate polygon, so the number of queued triangles tells which
// figures were accepted, and the least x tells whether the pixel offset was applied.
TEST(GdiplusSurfaceTest, OnTheCanvasAPathIsFilledFigureByFigure) {
    const GdiplusBrush red{GdiplusBrushType::Solid, 0xFFFF0000u, 0};
    const GdiplusBrush hatch{GdiplusBrushType::Hatch, 0x6E285AE6u, 0};
    // The second triangle begins at x 20, so a least x of 20.5 can only mean that the first figure
    // was dropped.
    const std::vector<GdiplusPointF> two_triangles{{0, 0}, {10, 0}, {0, 10}, {20, 20}, {30, 20}, {20, 30}};
    struct Case {
        const char* name;
        GdiplusPath path;
        const GdiplusBrush* brush;
        std::uint32_t offset_mode;
        int triangles;    // fill triangles queued
        float min_x;      // the least x of the corners queued
        int mode;         // the fill's vertex mode
    };
    // Without an offset mode the corners move by half a pixel, so x 0 becomes 0.5; the half and
    // high-quality modes leave it at 0. Four curve points make a four-cornered polygon of two
    // triangles. With five types for six points the second figure is left with two points and
    // fills nothing.
    const Case cases[] = {
        {"two closed figures", path_of(two_triangles, {S, L, L | C, S, L, L | C}), &red, 0, 2, 0.5f, kModeFill},
        {"a new start ends the open figure before it", path_of(two_triangles, {S, L, L, S, L, L}), &red, 0, 2, 0.5f,
         kModeFill},
        {"no offset in the half-pixel mode", path_of(two_triangles, {S, L, L | C, S, L, L | C}), &red,
         GdiplusSurface::kPixelOffsetHalf, 2, 0.0f, kModeFill},
        {"no offset in the high-quality mode", path_of(two_triangles, {S, L, L | C, S, L, L | C}), &red,
         GdiplusSurface::kPixelOffsetHighQuality, 2, 0.0f, kModeFill},
        {"a figure of two points fills nothing",
         path_of({{0, 0}, {5, 5}, {20, 20}, {30, 20}, {20, 30}}, {S, L | C, S, L, L | C}), &red, 0, 1, 20.5f,
         kModeFill},
        {"curve points are corners", path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {S, B, B, B | C}), &red, 0, 2, 0.5f,
         kModeFill},
        {"a hatch brush fills hatched", path_of(two_triangles, {S, L, L | C, S, L, L | C}), &hatch, 0, 2, 0.5f,
         kModeStipple},
        {"types shorter than the points end the path", path_of(two_triangles, {S, L, L | C, S, L}), &red, 0, 1, 0.5f,
         kModeFill},
        {"an empty path", path_of({}, {}), &red, 0, 0, 0, kModeFill},
        {"no brush", path_of(two_triangles, {S, L, L | C, S, L, L | C}), nullptr, 0, 0, 0, kModeFill},
    };
    for (const Case& k : cases) {
        SurfaceCanvasPainter c;
        {
            GdiplusSurface surface(*c.painter);
            surface.pixel_offset_mode = k.offset_mode;
            // The status is 0 in every case, including the empty path and the missing brush, so
            // only the queued vertices show whether anything was drawn.
            EXPECT_EQ(surface.fill_path(k.brush, &k.path), 0) << k.name;
        }
        const std::vector<FillVertex> v = fill_vertices(c.canvas);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(k.triangles) * 3) << k.name;
        // The cases that expect no triangles end here, before v[0] is read.
        if (v.empty()) continue;
        float min_x = v[0].x;
        for (const FillVertex& f : v) {
            min_x = std::min(min_x, f.x);
            EXPECT_EQ(f.mode, k.mode) << k.name;
        }
        EXPECT_EQ(min_x, k.min_x) << k.name;
    }
    SurfaceCanvasPainter none;
    GdiplusSurface surface(*none.painter);
    EXPECT_EQ(surface.fill_path(&red, nullptr), 0);
    EXPECT_TRUE(none.canvas.vertices.empty());
}

// The last of the three points carries the closing flag. One point, or a null pointer with a
// count, leaves the path as it was, so three points and types remain.
TEST(GdiplusSurfaceTest, AddPolygonMakesOneClosedFigure) {
    GdiplusPath path(GdiplusPath::Winding);
    const GdiplusPointF tri[3] = {{0, 0}, {4, 0}, {0, 4}};
    path.add_polygon(tri, 3);
    path.add_polygon(tri, 1);  // too short: nothing
    path.add_polygon(nullptr, 3);
    EXPECT_EQ(path.fill_mode, GdiplusPath::Winding);
    EXPECT_EQ(path.types, (std::vector<std::uint8_t>{S, L, L | C}));
    ASSERT_EQ(path.points.size(), 3u);
    EXPECT_EQ(path.points[1].x, 4.0f);
}

std::string surface_rows(const gui::ImagePaintSurface& s, int x0, int y0, int x1, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y) {
        // A pixel counts only when its alpha is above 0x80, roughly half covered, so light
        // anti-aliasing at an edge does not show in the picture.
        for (int x = x0; x < x1; ++x) out += (s.pixel(x, y) >> 24) > 0x80 ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Two overlapping squares turning the same way: the winding rule fills their overlap, the
// alternate rule leaves it empty, as the whole path is filled at once.
TEST(GdiplusSurfaceTest, OnTheDeviceContextRouteThePathsFillRuleHolds) {
    const GdiplusBrush red{GdiplusBrushType::Solid, 0xFFFF0000u, 0};
    // The squares share columns 2 and 3 of rows 2 and 3. Both turn the same way, so the winding
    // number there is 2: nonzero fills it, while the alternate rule sees an even count and leaves
    // a hole.
    const GdiplusPointF a[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const GdiplusPointF b[4] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    struct Case {
        std::int32_t mode;
        const char* pixels;
    };
    const Case cases[] = {
        {GdiplusPath::Winding, "####..\n####..\n######\n######\n..####\n..####\n"},
        {GdiplusPath::Alternate, "####..\n####..\n##..##\n##..##\n..####\n..####\n"},
    };
    for (const Case& k : cases) {
        GdiplusPath path(k.mode);
        path.add_polygon(a, 4);
        path.add_polygon(b, 4);
        gui::ImagePaintSurface s(6, 6);
        {
            GdiOverlay painter(s, testing::test_measurer(), testing::dejavu());
            GdiplusSurface surface(painter);
            // In this mode whole-number corners fall on pixel edges, so the squares cover complete
            // pixels and the corner pixel below has its exact, fully opaque colour.
            surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
            surface.fill_path(&red, &path);
        }
        EXPECT_EQ(surface_rows(s, 0, 0, 6, 6), k.pixels) << k.mode;
        EXPECT_EQ(s.pixel(0, 0), 0xFFFF0000u);
    }
    // A curve is drawn as a curve: its bulge leaves the corner of the control polygon empty.
    GdiplusPath round = path_of({{0, 0}, {16, 0}, {16, 16}, {0, 16}}, {S, B, B, B | C});
    gui::ImagePaintSurface s(16, 16);
    {
        GdiOverlay painter(s, testing::test_measurer(), testing::dejavu());
        GdiplusSurface surface(painter);
        surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
        surface.fill_path(&red, &round);
    }
    // The curve's x is 48t(1 - t), which peaks at 12 for t = 0.5, so column 15 stays empty. Pixel
    // (9, 6) lies well inside the bulge and is fully covered.
    EXPECT_EQ(s.pixel(15, 0) >> 24, 0u);
    EXPECT_EQ(s.pixel(9, 6) >> 24, 0xFFu);
}

}  // namespace
}  // namespace zelkor
