// The HUD painter on both routes: the canvas primitives it queues (decoded back into
// segments and fill boxes) and the pixels the device-context route paints.
#include "app/hud/gdi_overlay.h"
#include "app/hud/hud_test_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zelkor {
namespace {

using testing::dejavu;
GdiFont ui_font() { return dejavu(); }
const gui::TextMeasurer& measurer() { return testing::test_measurer(); }

// One stroked segment as the canvas queued it.
struct Segment {
    float ax, ay;    // start
    float len;       // length (square caps included)
    float half;      // half width
    float on, off;   // dash
    float phase;     // dash phase at the start
};

// The segments of a canvas: every stroke quad is six vertices whose first corner is
// (start, -side) along the segment's direction.
std::vector<Segment> segments(const OverlayCanvas& c) {
    std::vector<Segment> out;
    // The bound i + 5 keeps a whole quad inside the array, since the body reads vertex i + 2 and
    // then skips six. The step is made in the body because it differs by vertex kind.
    for (std::size_t i = 0; i + 5 < c.vertices.size();) {
        const OverlayVertex& v0 = c.vertices[i];
        const OverlayVertex& v2 = c.vertices[i + 2];
        const int mode = static_cast<int>(v0.a_pm[1]);
        if (mode != kModeStroke && mode != kModeStrokeRound) {
            ++i;
            continue;
        }
        i += 6;
        // Undoes the projection: divide by w, map x from -1..1 to 0..width, and flip y, because
        // clip space points up and pixels point down. On the 64-pixel canvas a clip x of 0 becomes
        // 32.
        auto px = [&](const OverlayVertex& v) {
            return Vec2{(v.a_pos[0] / v.a_pos[3] + 1.0f) * c.width / 2.0f,
                        (1.0f - v.a_pos[1] / v.a_pos[3]) * c.height / 2.0f};
        };
        const Vec2 p0 = px(v0), p2 = px(v2);
        // Corners 0 and 2 are taken as opposite ends of the same long side, so their pixel
        // distance divided by their difference in a_uv[0] is a unit direction. The normal is that
        // direction turned by a quarter.
        const float along = v2.a_uv[0] - v0.a_uv[0];
        const Vec2 u{(p2.x - p0.x) / along, (p2.y - p0.y) / along};
        const Vec2 n{-u.y, u.x};
        const float s = v0.a_uv[0], across = v0.a_uv[1];
        // Corner 0 lies s along and across sideways from the segment's start, so both offsets are
        // subtracted to land on the start itself. The values after it follow the field order of
        // Segment: length is a_p[1] and half width a_p[0], not the order in which the vertex holds
        // them.
        out.push_back({p0.x - s * u.x - across * n.x, p0.y - s * u.y - across * n.y, v0.a_p[1], v0.a_p[0],
                       v0.a_p[2], v0.a_p[3], v0.a_pm[0]});
    }
    return out;
}

// The bounding boxes of the fills (each fill's triangles carry pixel positions in a_uv).
struct Box {
    float x0, y0, x1, y1;
};
// Gives one box per geometry batch, not per fill: fills that share a batch are merged into one
// box. A batch holding only strokes adds none, so an empty result means that nothing was filled.
std::vector<Box> fill_boxes(const OverlayCanvas& c) {
    std::vector<Box> out;
    for (const OverlayBatch& b : c.batches) {
        if (b.kind != kBatchGeometry) continue;
        // Starts inside out, so that the first fill vertex replaces all four sides through min and
        // max.
        Box box{1e9f, 1e9f, -1e9f, -1e9f};
        bool any = false;
        for (std::uint32_t i = b.first; i < b.first + b.count; ++i) {
            const OverlayVertex& v = c.vertices[i];
            if (static_cast<int>(v.a_pm[1]) != kModeFill) continue;
            any = true;
            box = {std::min(box.x0, v.a_uv[0]), std::min(box.y0, v.a_uv[1]), std::max(box.x1, v.a_uv[0]),
                   std::max(box.y1, v.a_uv[1])};
        }
        if (any) out.push_back(box);
    }
    return out;
}

// The painter sits behind a pointer so that it can be built after begin_frame has given the canvas
// its size. The canvas is declared first and therefore outlives the painter that draws on it.
struct CanvasPainter {
    OverlayCanvas canvas;
    std::unique_ptr<GdiOverlay> painter;
    CanvasPainter() {
        canvas.begin_frame(Mat4{}, 64, 64);
        painter = std::make_unique<GdiOverlay>(canvas, measurer(), ui_font());
    }
};

// Pins the defaults that the other tests lean on without selecting anything: a one-pixel black pen
// and a white brush. The two routes differ in background mode and in the font index, which is -1
// on the device-context route.
TEST(GdiOverlayTest, StartsInEachRoutesInitialState) {
    CanvasPainter c;
    const GdiOverlay& p = *c.painter;
    EXPECT_TRUE(p.on_canvas());
    EXPECT_EQ(p.bk_mode, gdi::TRANSPARENT);
    EXPECT_EQ(p.text_color, 0x000000u);
    EXPECT_EQ(p.bk_color, 0xFFFFFFu);
    EXPECT_TRUE(p.hairline);
    EXPECT_FALSE(p.null_pen);
    EXPECT_EQ(p.pen.width, 1.0f);
    EXPECT_EQ(p.pen.colour, 0xFF000000u);
    EXPECT_EQ(p.pen.cap, kCapButt);
    EXPECT_FALSE(p.null_brush);
    EXPECT_EQ(p.brush_color, 0xFFFFFFu);
    EXPECT_GE(p.font_index, 0);
    EXPECT_TRUE(p.font_desc_valid);

    gui::ImagePaintSurface surface(16, 16);
    GdiOverlay d(surface, measurer(), ui_font());
    EXPECT_FALSE(d.on_canvas());
    EXPECT_EQ(d.bk_mode, gdi::OPAQUE);
    EXPECT_EQ(d.font_index, -1);
    EXPECT_TRUE(d.hairline);
}

// Checks the save and restore idiom: select_object hands back what it replaced, and selecting that
// value again brings the earlier state back.
TEST(GdiOverlayTest, SelectObjectReturnsThePreviousObjectOfItsKind) {
    CanvasPainter c;
    GdiOverlay& p = *c.painter;
    const GdiPen red = create_pen(gdi::PS_SOLID, 3, rgb_ref(255, 0, 0));
    const GdiObject old_pen = p.select_object(red);
    EXPECT_EQ(object_type(old_pen), gdi::OBJ_PEN);
    EXPECT_EQ(std::get<GdiPen>(old_pen), std::get<GdiPen>(stock_object(gdi::BLACK_PEN)));
    EXPECT_EQ(p.pen.width, 3.0f);
    // The colour carries red in its lowest byte and full alpha in its highest, so rgb_ref(255, 0,
    // 0) becomes 0xFF0000FF.
    EXPECT_EQ(p.pen.colour, 0xFF0000FFu);
    const GdiObject old_brush = p.select_object(stock_object(gdi::NULL_BRUSH));
    EXPECT_EQ(object_type(old_brush), gdi::OBJ_BRUSH);
    EXPECT_TRUE(p.null_brush);
    // An empty object matches no kind, so the call returns an empty one of type 0. The pen and
    // brush selected before it stay in place, as the restoring calls below rely on.
    EXPECT_EQ(object_type(p.select_object(std::monostate{})), 0);
    p.select_object(old_brush);
    p.select_object(old_pen);
    EXPECT_FALSE(p.null_brush);
    EXPECT_TRUE(p.hairline);
    // A font that cannot be made keeps the old index.
    const int index = p.font_index;
    // Only the height differs from the working font, so the failure comes from the size alone. The
    // description is marked invalid while the index still names the last usable font.
    GdiFont huge = ui_font();
    huge.height = -1000000;
    p.select_font(huge);
    EXPECT_FALSE(p.font_desc_valid);
    EXPECT_EQ(p.font_index, index);
    EXPECT_EQ(object_type(GdiObject{ext_create_pen(gdi::PS_SOLID, 1, 0, {})}), gdi::OBJ_EXTPEN);
    EXPECT_EQ(object_type(GdiObject{ui_font()}), gdi::OBJ_FONT);
}

// The y expected is the centre line of the stroke. Width 1 at 0.5 covers row 0, width 2 at 0
// covers rows -1 and 0, and width 3 at 0.5 covers rows -1 to 1, its ends also shifted by half a
// pixel.
TEST(GdiOverlayTest, PenWidthsFallOnThePixelGridAsRasterLinesDo) {
    struct Case {
        int width;
        float y, x0, x1;
    };
    // A hairline covers pixels 0..9 of (0,0)-(10,0); even widths straddle the boundary.
    for (const Case& k : {Case{1, 0.5f, 0.0f, 10.0f}, Case{2, 0.0f, 0.0f, 10.0f}, Case{3, 0.5f, 0.5f, 10.5f}}) {
        CanvasPainter c;
        c.painter->select_object(create_pen(gdi::PS_SOLID, k.width, 0));
        c.painter->line({0, 0}, {10, 0});
        const auto s = segments(c.canvas);
        ASSERT_EQ(s.size(), 1u) << k.width;
        EXPECT_NEAR(s[0].ay, k.y, 1e-4) << k.width;
        EXPECT_NEAR(s[0].ax, k.x0, 1e-4) << k.width;
        // The line runs towards positive x, so start plus length is its right end.
        EXPECT_NEAR(s[0].ax + s[0].len, k.x1, 1e-4) << k.width;
    }
}

// Separates two kinds of dash state: line_to continues the phase kept in the painter, while
// polyline counts from zero on its own and leaves the painter's phase as it was.
TEST(GdiOverlayTest, LinesCarryTheDashPhaseAndPolylinesStartAtZero) {
    CanvasPainter c;
    GdiOverlay& p = *c.painter;
    p.select_object(create_pen(gdi::PS_DASH, 1, 0));
    EXPECT_EQ(p.pen.dash_on, 18.0f);
    EXPECT_EQ(p.pen.dash_off, 6.0f);
    p.move_to(0, 0);
    p.line_to(10, 0);
    p.line_to(10, 7);
    // The phase is the distance travelled since move_to: 10 across and 7 down make 17, still
    // inside the 24-pixel period of 18 on and 6 off.
    EXPECT_NEAR(p.dash_phase, 17.0f, 1e-4);
    const gui::Point tri[3] = {{0, 0}, {10, 0}, {10, 10}};
    p.polyline(tri, 3, false);
    EXPECT_NEAR(p.dash_phase, 17.0f, 1e-4);  // untouched
    p.move_to(3, 3);
    // move_to begins a new run, so the next line_to would start with a full dash.
    EXPECT_EQ(p.dash_phase, 0.0f);
    const auto s = segments(c.canvas);
    // Two segments come from the line_to calls and two from the open polyline, in the order of
    // drawing.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_NEAR(s[1].phase, 10.0f, 1e-4);
    EXPECT_NEAR(s[2].phase, 0.0f - 0.5f, 1e-4);  // polyline: square-capped hairline from phase 0
    // The second polyline segment starts after 10 pixels of travel, and its square cap reaches
    // half a pixel back, which gives 9.5.
    EXPECT_NEAR(s[3].phase, 10.0f - 0.5f, 1e-4);
}

// A closed run adds an edge from the last point to the first, so three points give three segments
// closed and two open. A pair of equal points has no direction and yields no segment, and a single
// point yields none either.
TEST(GdiOverlayTest, PolylineSegmentsSkipCoincidentPoints) {
    struct Case {
        std::vector<gui::Point> points;
        bool closed;
        std::size_t segments;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}}, true, 3},
        {{{0, 0}, {10, 0}, {10, 10}}, false, 2},
        {{{0, 0}, {0, 0}, {10, 0}}, false, 1},
        {{{5, 5}}, false, 0},
    };
    for (const Case& k : cases) {
        CanvasPainter c;
        c.painter->polyline(k.points.data(), static_cast<int>(k.points.size()), k.closed);
        EXPECT_EQ(segments(c.canvas).size(), k.segments);
    }
    CanvasPainter c;
    c.painter->select_object(create_pen(gdi::PS_DOT, 1, 0));
    // The duplicate comes first, so a phase advanced by mistake would show in the one segment that
    // is left.
    const gui::Point pts[3] = {{0, 0}, {0, 0}, {6, 0}};
    c.painter->polyline(pts, 3, false);
    const auto s = segments(c.canvas);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].phase, -0.5f, 1e-4);  // the empty segment moved no phase
}

// With a null pen the fill stops one pixel short on the right and bottom. With a pen it runs to
// the full corner and the outline is stroked over its edge pixels.
TEST(GdiOverlayTest, RectanglesFollowTheNullPenRule) {
    {
        CanvasPainter c;
        c.painter->select_object(stock_object(gdi::NULL_PEN));
        // The corners are given in reverse. They are first ordered to 0..10, then the null pen
        // takes one pixel off, which leaves 9 as the far side.
        c.painter->rectangle(10, 10, 0, 0);  // normalised
        const auto boxes = fill_boxes(c.canvas);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].x0, 0);
        EXPECT_EQ(boxes[0].x1, 9);
        EXPECT_EQ(boxes[0].y1, 9);
        EXPECT_TRUE(segments(c.canvas).empty());
    }
    CanvasPainter c;
    c.painter->rectangle(0, 0, 10, 10);
    const auto boxes = fill_boxes(c.canvas);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].x1, 10);
    EXPECT_EQ(boxes[0].y1, 10);
    const auto s = segments(c.canvas);
    ASSERT_EQ(s.size(), 4u);
    // Square-capped hairline through the pixel centres of (0,0), (9,0), (9,9), (0,9).
    EXPECT_NEAR(s[0].ax, 0.0f, 1e-4);
    EXPECT_NEAR(s[0].ay, 0.5f, 1e-4);
    // The centres of the first and last pixel are 9 apart, and each square cap adds half a pixel,
    // so the edge is 10 long.
    EXPECT_NEAR(s[0].len, 10.0f, 1e-4);
    // Segment 2 is the bottom edge, drawn from right to left. It starts at the centre 9.5, and its
    // cap pushes the start outwards to 10.
    EXPECT_NEAR(s[2].ax, 10.0f, 1e-4);
    EXPECT_NEAR(s[2].ay, 9.5f, 1e-4);
}

// fill_rect reports whether it painted: 0 for no brush or a hollow one, 1 for a solid one. The
// polygon uses the painter's own brush, which is still the initial white.
TEST(GdiOverlayTest, FillRectAndPolygonNeedAFilledBrush) {
    CanvasPainter c;
    GdiOverlay& p = *c.painter;
    const GdiBrush hollow{gdi::BS_NULL, 0, 0};
    const GdiBrush red = create_solid_brush(rgb_ref(255, 0, 0));
    EXPECT_EQ(p.fill_rect({0, 0, 4, 4}, nullptr), 0);
    EXPECT_EQ(p.fill_rect({0, 0, 4, 4}, &hollow), 0);
    EXPECT_EQ(p.fill_rect({0, 0, 4, 4}, &red), 1);
    const gui::Point tri[3] = {{0, 0}, {4, 0}, {0, 4}};
    // Two points enclose no area and add no vertices. The box below could not show them anyway if
    // they did fill, as the triangle's corners cover the same range.
    p.polygon(tri, 2);  // too few points
    p.polygon(tri, 3);
    const auto boxes = fill_boxes(c.canvas);
    ASSERT_EQ(boxes.size(), 1u);  // one geometry batch holds both fills
    EXPECT_EQ(boxes[0].x0, 0.0f);
    EXPECT_EQ(boxes[0].x1, 4.5f);  // the polygon's corners sit on pixel centres
}

// Covers measuring, centring, right alignment and clipping in turn, each compared with text_extent
// so that no expected number depends on the font's metrics.
TEST(GdiOverlayTest, DrawTextMeasuresPlacesAndClips) {
    CanvasPainter c;
    GdiOverlay& p = *c.painter;
    TextSize size;
    ASSERT_TRUE(p.text_extent(u"Width", -1, size));
    ASSERT_GT(size.cx, 0);
    // The rectangle starts smaller than the text on purpose. DT_CALCRECT keeps the left and top
    // corner at 10 and moves the right and bottom out to the measured size.
    gui::Rect r{10, 10, 12, 12};
    EXPECT_EQ(p.draw_text(u"Width", -1, r, gdi::DT_CALCRECT), size.cy);
    EXPECT_EQ(r.right, 10 + size.cx);
    EXPECT_EQ(r.bottom, 10 + size.cy);
    EXPECT_TRUE(c.canvas.batches.empty());  // measuring draws nothing

    gui::Rect box{0, 0, 100, 40};
    // The canvas starts out transparent, so the mode must be set for a background fill to be
    // queued along with the text.
    p.set_bk_mode(gdi::OPAQUE);
    EXPECT_EQ(p.draw_text(u"Width", -1, box, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE), size.cy);
    // This refers to an element of the canvas's batch list. It is read in full before the next
    // draw_text, which may add batches and move the elements.
    const OverlayBatch& text = c.canvas.batches.back();
    ASSERT_EQ(text.kind, kBatchText);
    // The halving is done in integers before the cast, so an odd remainder is cut: a width of 33
    // puts the text at 33, not 33.5.
    EXPECT_EQ(text.x, static_cast<float>((100 - size.cx) / 2));
    EXPECT_EQ(text.y, static_cast<float>((40 - size.cy) / 2));
    EXPECT_EQ(text.max_x, 100.0f);
    EXPECT_EQ(text.colour, 0xFF000000u);
    ASSERT_FALSE(fill_boxes(c.canvas).empty());  // the opaque background
    gui::Rect right{0, 0, 100, 40};
    // The count of 3 draws only the first three letters, so the right alignment is checked against
    // the extent of "Wid", not of the whole word.
    p.draw_text(u"Width", 3, right, gdi::DT_RIGHT | gdi::DT_NOCLIP);
    TextSize wid;
    p.text_extent(u"Wid", 3, wid);
    EXPECT_EQ(c.canvas.batches.back().x, static_cast<float>(100 - wid.cx));
    // DT_NOCLIP lifts the right limit to a huge value, where the clipped call above had the
    // rectangle's own edge, 100.
    EXPECT_GT(c.canvas.batches.back().max_x, 1e29f);
}

// The batch position is the top left corner of the run, while text_out takes a reference point.
// With TA_BASELINE the ascent is subtracted: an ascent of 12 would put the top at 18 for a
// baseline at 30.
TEST(GdiOverlayTest, TextOutAlignsOnTheBaseline) {
    CanvasPainter c;
    GdiOverlay& p = *c.painter;
    const int a = p.text_ascent();
    ASSERT_GT(a, 0);
    TextSize size;
    p.text_extent(u"Ag", 2, size);
    EXPECT_LT(a, size.cy);
    p.text_align = gdi::TA_CENTER | gdi::TA_BASELINE;
    p.text_out(50, 30, u"Ag", 2);
    EXPECT_EQ(c.canvas.batches.back().x, static_cast<float>(50 - size.cx / 2));
    EXPECT_EQ(c.canvas.batches.back().y, static_cast<float>(30 - a));
    const std::size_t n = c.canvas.batches.size();
    // A count of zero returns before anything is queued, so the number of batches stays the same.
    p.text_out(0, 0, u"Ag", 0);
    EXPECT_EQ(c.canvas.batches.size(), n);
}

// A styled pen made by create_pen keeps its dashes only up to width 1; at width 3 it turns solid
// with round caps. A geometric pen keeps its own cap and its user style, whose lengths 5 and 2 are
// not multiplied by the width.
TEST(GdiOverlayTest, PensFromStylesWidthsAndTheScale) {
    CanvasPainter c;
    GdiOverlay& p = *c.painter;
    struct Case {
        GdiPen pen;
        bool null_pen, hairline;
        float width, on, off;
        std::uint8_t cap;
    };
    // A pattern is reduced to one dash and one gap, so PS_DASHDOT keeps 9 on and 6 off and its dot
    // is dropped. Width 0 counts as 1, and the null pen resets the width to 1 whatever was asked
    // for.
    const Case cases[] = {
        {create_pen(gdi::PS_DASHDOT, 1, 0), false, true, 1, 9, 6, kCapButt},
        {create_pen(gdi::PS_DASHDOT, 3, 0), false, false, 3, 0, 0, kCapRound},
        {create_pen(gdi::PS_DOT, 0, 0), false, true, 1, 3, 3, kCapButt},
        {create_pen(gdi::PS_DASHDOTDOT, 1, 0), false, true, 1, 9, 3, kCapButt},
        {create_pen(gdi::PS_ALTERNATE, 1, 0), false, true, 1, 1, 1, kCapButt},
        {create_pen(gdi::PS_NULL, 4, 0), true, true, 1, 0, 0, kCapButt},
        {ext_create_pen(gdi::PS_GEOMETRIC | gdi::PS_ENDCAP_SQUARE, 4, 0, {}), false, false, 4, 0, 0, kCapSquare},
        {ext_create_pen(gdi::PS_COSMETIC | gdi::PS_DOT, 1, 0, {}), false, true, 1, 3, 3, kCapButt},
        {ext_create_pen(gdi::PS_GEOMETRIC | gdi::PS_USERSTYLE, 2, 0, {5, 2}), false, false, 2, 5, 2, kCapRound},
    };
    // One painter serves all the cases, so each selection must also clear what the one before it
    // set, such as the null flag or a dash.
    for (const Case& k : cases) {
        p.select_object(k.pen);
        EXPECT_EQ(p.null_pen, k.null_pen) << k.pen.style;
        EXPECT_EQ(p.hairline, k.hairline) << k.pen.style;
        EXPECT_EQ(p.pen.width, k.width) << k.pen.style;
        EXPECT_EQ(p.pen.dash_on, k.on) << k.pen.style;
        EXPECT_EQ(p.pen.dash_off, k.off) << k.pen.style;
        EXPECT_EQ(p.pen.cap, k.cap) << k.pen.style;
    }
    // The dotted pen: one cosmetic pixel up to a scale rounding to 1, else dashed at that width.
    EXPECT_EQ(make_dotted_pen(rgb_ref(1, 2, 3), 1.4f), create_pen(gdi::PS_DOT, 1, rgb_ref(1, 2, 3)));
    // The scale 1.6 rounds to 2, which gives a two-pixel pen with dashes and gaps of two pixels.
    // At 1.4 it rounds to 1 and stays a plain PS_DOT pen.
    p.select_object(make_dotted_pen(0, 1.6f));
    EXPECT_EQ(p.pen.width, 2.0f);
    EXPECT_EQ(p.pen.dash_on, 2.0f);
    EXPECT_EQ(p.pen.dash_off, 2.0f);
    EXPECT_EQ(p.pen.cap, kCapButt);
    EXPECT_FALSE(p.hairline);
}

TEST(GdiOverlayTest, SurfacePensAndBrushesReachTheCanvasColourOrder) {
    GdiplusPen dot;
    dot.width = 0.5f;
    dot.dash = GdiplusDash::Dot;
    dot.start_cap = GdiplusCap::Round;
    // A width of 0.5 still gives dashes and gaps of a whole pixel. The round start cap is not
    // carried over to a dashed pen.
    OverlayPen o = overlay_pen_from_gdiplus(dot, false);
    EXPECT_EQ(o.dash_on, 1.0f);
    EXPECT_EQ(o.dash_off, 1.0f);
    EXPECT_EQ(o.cap, kCapButt);
    GdiplusPen red;
    red.argb = 0xFFFF0000u;
    red.width = 2.5f;
    red.end_cap = GdiplusCap::Square;
    o = overlay_pen_from_gdiplus(red, false);
    // The surface colour has red above blue, the canvas colour has blue above red, so 0xFFFF0000
    // turns into 0xFF0000FF with alpha in place.
    EXPECT_EQ(o.colour, 0xFF0000FFu);
    EXPECT_EQ(o.cap, kCapSquare);
    EXPECT_EQ(o.width, 2.5f);
    red.join = GdiplusJoin::Round;
    // The second argument makes the join decide the cap: the same pen had a square cap without it.
    EXPECT_EQ(overlay_pen_from_gdiplus(red, true).cap, kCapRound);
    red.dash = GdiplusDash::DashDot;
    // Dash lengths scale with the pen: three times the width 2.5 is 7.5.
    EXPECT_EQ(overlay_pen_from_gdiplus(red, false).dash_on, 7.5f);
    red.solid_fill = false;
    // A pen without a solid fill has no single colour to pass on and falls back to opaque black,
    // whatever argb holds.
    EXPECT_EQ(overlay_pen_from_gdiplus(red, false).colour, 0xFF000000u);

    const GdiplusBrush solid{GdiplusBrushType::Solid, 0xFFFF0000u, 0};
    const GdiplusBrush gradient{GdiplusBrushType::LinearGradient, 0xFFFF0000u, 0};
    const GdiplusBrush hatch{GdiplusBrushType::Hatch, 0x8000FF00u, 0};
    EXPECT_EQ(gdiplus_brush_color(&solid), 0xFF0000FFu);
    // A gradient becomes a fixed mid grey that ignores its colour value. A hatch keeps its colour
    // and alpha, and no brush at all gives 0, which is fully transparent.
    EXPECT_EQ(gdiplus_brush_color(&gradient), 0xFF808080u);
    EXPECT_EQ(gdiplus_brush_color(&hatch), 0x8000FF00u);
    EXPECT_EQ(gdiplus_brush_color(nullptr), 0u);
    // The starting value 7 shows that a refused brush leaves the output untouched.
    ColorRef colour = 7;
    EXPECT_FALSE(gdi_brush_color(nullptr, colour));
    const GdiBrush hollow{gdi::BS_NULL, 0, 0};
    EXPECT_FALSE(gdi_brush_color(&hollow, colour));
    EXPECT_EQ(colour, 7u);
}

// --- the device-context route's pixels ------------------------------------------------------

std::string rows(const gui::ImagePaintSurface& s, int x0, int y0, int x1, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y) {
        // Marks a pixel that has any alpha at all, so even a faint stray pixel would break the
        // expected picture.
        for (int x = x0; x < x1; ++x) out += (s.pixel(x, y) >> 24) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Both routes must agree on which pixels a shape covers. The right and bottom coordinates are
// exclusive: the outline of (1, 1, 7, 5) reaches column 6 and row 4, and the null pen fill stops
// at column 5 and row 3.
TEST(GdiOverlayTest, TheDeviceContextRouteDrawsTheSameGeometry) {
    struct Case {
        const char* name;
        GdiPen pen;
        bool null_brush;
        const char* pixels;  // rectangle (1, 1, 7, 5) over 8 x 6
    };
    const Case cases[] = {
        {"hairline outline", create_pen(gdi::PS_SOLID, 1, 0), true,
         "........\n.######.\n.#....#.\n.#....#.\n.######.\n........\n"},
        {"null pen fill, one pixel less", create_pen(gdi::PS_NULL, 1, 0), false,
         "........\n.#####..\n.#####..\n.#####..\n........\n........\n"},
        {"filled with outline", create_pen(gdi::PS_SOLID, 1, 0), false,
         "........\n.######.\n.######.\n.######.\n.######.\n........\n"},
    };
    for (const Case& k : cases) {
        gui::ImagePaintSurface s(8, 6);
        {
            // The painter lives in its own block, so it is destroyed before the surface is read.
            GdiOverlay p(s, measurer(), ui_font());
            p.select_object(k.pen);
            if (k.null_brush) p.select_object(stock_object(gdi::NULL_BRUSH));
            p.rectangle(1, 1, 7, 5);
        }
        EXPECT_EQ(rows(s, 0, 0, 8, 6), k.pixels) << k.name;
    }
    // A one-pixel line covers its first pixel and not its last.
    gui::ImagePaintSurface line(12, 2);
    {
        GdiOverlay p(line, measurer(), ui_font());
        p.line({0, 0}, {10, 0});
    }
    EXPECT_EQ(rows(line, 0, 0, 12, 2), "##########..\n............\n");
    // Dashed: 18 on, 6 off from the start.
    gui::ImagePaintSurface dashed(40, 1);
    {
        GdiOverlay p(dashed, measurer(), ui_font());
        p.select_object(create_pen(gdi::PS_DASH, 1, rgb_ref(50, 160, 255)));
        p.move_to(0, 0);
        // The 40 pixels hold one full period of 24 and then 16 pixels of the next dash.
        p.line_to(40, 0);
    }
    EXPECT_EQ(rows(dashed, 0, 0, 40, 1), "##################......################\n");
    // Surface pixels are read with red above blue, so the channels 50, 160, 255 appear in that
    // order as 32, A0, FF.
    EXPECT_EQ(dashed.pixel(0, 0), 0xFF32A0FFu);
}

// Sets no background mode or colour, so the white behind the text comes from the device-context
// route's initial opaque state.
TEST(GdiOverlayTest, TheDeviceContextRouteDrawsTextWithItsBackground) {
    gui::ImagePaintSurface s(120, 30);
    gui::Rect r{0, 0, 120, 30};
    int h = 0;
    {
        GdiOverlay p(s, measurer(), ui_font());
        p.set_text_color(rgb_ref(255, 0, 0));
        h = p.draw_text(u"Zoom", -1, r, gdi::DT_SINGLELINE | gdi::DT_VCENTER);
    }
    ASSERT_GT(h, 0);
    // The opaque white background behind the run, red ink on it.
    EXPECT_EQ(s.pixel(1, (30 - h) / 2 + 1), 0xFFFFFFFFu);
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const gui::Argb c = s.pixel(x, y);
            // Adds 1 for a pixel with high red and low blue. White fails on blue and an unpainted
            // pixel fails on red, so only the ink counts.
            red += ((c >> 16) & 0xFF) > 200 && (c & 0xFF) < 100;
        }
    EXPECT_GT(red, 10);
}

TEST(GdiOverlayTest, BadCoordinatesAndHugeTextsDrawNothingOrStayBounded) {
    CanvasPainter c;
    GdiOverlay& p = *c.painter;
    // From -big to big is 4294967294, more than an int can hold, so these calls exercise
    // coordinate differences that do not fit the type of the coordinates.
    const int big = std::numeric_limits<int>::max();
    p.line({-big, -big}, {big, big});
    p.rectangle(big, big, -big, -big);
    const std::u16string huge(100000, u'x');
    gui::Rect r{0, 0, 200, 20};
    // The text is far wider than the rectangle, yet a height is still returned.
    EXPECT_GT(p.draw_text(huge, -1, r, gdi::DT_SINGLELINE), 0);
    gui::ImagePaintSurface s(16, 16);
    GdiOverlay d(s, measurer(), ui_font());
    // The same extremes on the device-context route. No pixel is compared here; the calls have to
    // return.
    d.line({-big, -big}, {big, big});
    d.rectangle(big, big, -big, -big);
    gui::Rect rr{0, 0, 16, 16};
    d.draw_text(huge, -1, rr, 0);
}

}  // namespace
}  // namespace zelkor
