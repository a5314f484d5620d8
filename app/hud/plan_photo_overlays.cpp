// What the plan view and Match Photo draw under the rest of the HUD: the vanishing lines
// with their extensions and grips and the origin grip of a photo being matched; the storey's
// plan (filled wall cut with its holes, dotted, beyond and cut lines, the model's labels);
// and the marker and name of the plan snap under the cursor. Linear in the plan's rings,
// lines and labels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/actions/plan_view.h"
#include "app/app_state.h"
#include "app/hud/gdiplus_surface.h"
#include "app/toolsets/match_photo_session.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/foundation/utf8.h"

namespace zelkor {

// Maps the photo's grips into the view and draws each vanishing line in three layers: a faint
// extension, the solid segment, then its two square grips. The origin grip comes last and so lies
// over all of them.
void GdiOverlay::draw_match_photo() {
    const MatchPhotoState& m = match_photo();
    if (m.photo.width <= 0 || m.photo.height <= 0 || !m.photo_shown || !m.active) return;
    MatchPhotoFit fit;
    if (!fit_match_photo(fit)) return;
    const float sc = g_ui_scale;
    // Turns a grip's photo coordinates into view pixels by the fit's scale and offset: with scale
    // 0.5 and left 100, x = 400 lands at 300.
    const auto screen = [&](std::int32_t grip) {
        float x = 0, y = 0;
        match_photo_grip(m, grip, x, y);
        return Vec2{fit.scale * x + fit.left, fit.scale * y + fit.top};
    };
    GdiplusSurface surface(*this);
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::uint32_t rgb = i < 2 ? 0xDC2828u : 0x1EA03Cu;
        const Vec2 a = screen(2 * i), b = screen(2 * i + 1);
        const Vec2 d{b.x - a.x, b.y - a.y};
        GdiplusPen extension;
        extension.width = sc;
        extension.argb = 0x6E000000u | rgb;
        // The direction d is not normalised, so the extension reaches 20 times the segment's own
        // length past each end: from 100 to 150 it runs from -900 to 1150.
        surface.draw_line(extension, a.x - 20.0f * d.x, a.y - 20.0f * d.y, b.x + 20.0f * d.x, b.y + 20.0f * d.y);
        GdiplusPen line;
        line.width = 2.5f * sc;
        line.argb = 0xFF000000u | rgb;
        surface.draw_line(line, a.x, a.y, b.x, b.y);
        const GdiplusBrush grip{GdiplusBrushType::Solid, 0xFF000000u | rgb, 0};
        const float half = 4.0f * sc;
        surface.fill_rectangle(&grip, a.x - half, a.y - half, 8.0f * sc, 8.0f * sc);
        surface.fill_rectangle(&grip, b.x - half, b.y - half, 8.0f * sc, 8.0f * sc);
    }
    const Vec2 o = screen(8);
    const GdiplusBrush yellow{GdiplusBrushType::Solid, 0xFFFAC81Eu, 0};
    surface.fill_ellipse(&yellow, o.x - 6.0f * sc, o.y - 6.0f * sc, 12.0f * sc, 12.0f * sc);
    GdiplusPen dark;
    dark.width = 1.5f * sc;
    dark.argb = 0xFF3C3200u;
    surface.draw_ellipse(dark, o.x - 6.0f * sc, o.y - 6.0f * sc, 12.0f * sc, 12.0f * sc);
}

// Paints from the bottom up: wall fill, holes, the three kinds of line, then labels. Everything is
// projected at the storey's base height, so the drawing lies in one plane.
void GdiOverlay::draw_plan_overlay() {
    const AppState& s = app();
    const PlanViewState& p = s.plan;
    const PlanDrawing& plan = p.section.plan;
    if (!p.plan_view || plan.lines.empty()) return;
    const float z = p.storey_base;
    const ViewFrame frame;

    // The filled cut of the walls, then the holes over it.
    const GdiObject old_pen = select_object(stock_object(gdi::NULL_PEN));
    const GdiObject old_brush = select_object(create_solid_brush(rgb_ref(196, 196, 190)));
    std::vector<gui::Point> polygon_points;
    // Two passes over the rings put every hole after every solid ring. In a single pass a solid
    // ring later in the list could paint over a hole already drawn.
    for (int pass = 0; pass < 2; ++pass) {
        // The brush returned here is this function's own grey one, so it is not kept; old_brush
        // still holds the caller's.
        if (pass == 1) select_object(create_solid_brush(rgb_ref(250, 250, 248)));
        for (const PocheRing& ring : plan.poche_rings) {
            // Pass 0 takes solid rings and pass 1 holes. A ring of fewer than three points
            // encloses no area.
            if ((ring.hole != 0) != (pass == 1) || ring.points.size() < 3) continue;
            polygon_points.resize(ring.points.size());
            bool all = true;
            for (std::size_t i = 0; i < ring.points.size() && all; ++i)
                all = frame.project({ring.points[i].x, ring.points[i].y, z}, polygon_points[i].x, polygon_points[i].y);
            // A ring is filled only if all its points project, since a polygon with points missing
            // would have a different shape.
            if (all) polygon(polygon_points.data(), static_cast<int>(polygon_points.size()));
        }
    }
    select_object(old_brush);
    select_object(old_pen);

    // Dotted, beyond and cut lines, so that the cut lies on top.
    const GdiPen pens[3] = {make_dotted_pen(rgb_ref(150, 150, 150), g_ui_scale),
                            create_pen(gdi::PS_SOLID, ui_scaled(1), rgb_ref(120, 120, 120)),
                            create_pen(gdi::PS_SOLID, ui_scaled(3), rgb_ref(20, 20, 20))};
    // The order must match pens above: kinds[pass] selects the lines and pens[pass] draws them.
    const std::uint8_t kinds[3] = {kPlanLineHidden, kPlanLineBeyond, kPlanLineCut};
    for (int pass = 0; pass < 3; ++pass) {
        const GdiObject previous = select_object(pens[pass]);
        for (const PlanLine& line : plan.lines) {
            if (line.kind != kinds[pass]) continue;
            gui::Point a, b;
            if (!frame.project({line.x0, line.y0, z}, a.x, a.y) || !frame.project({line.x1, line.y1, z}, b.x, b.y))
                continue;
            move_to(a.x, a.y);
            line_to(b.x, b.y);
        }
        select_object(previous);
    }

    // Returning before the text mode and colour are changed leaves nothing to restore.
    if (s.document.labels.empty()) return;
    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    const ColorRef old_colour = set_text_color(rgb_ref(20, 20, 20));
    for (const TextLabel& label : s.document.labels) {
        if (label.text.empty()) continue;
        const std::int32_t tag = label.tag_index;
        // Only a valid tag index can hide a label. A negative index, or one past the tag list,
        // leaves the label shown.
        if (tag >= 0 && static_cast<std::size_t>(tag) < s.document.tags.size() &&
            !s.document.tags[static_cast<std::size_t>(tag)].visible)
            continue;
        gui::Point at;
        // The label's own height is replaced by the storey's base, so it lands at its plan
        // position.
        if (!frame.project({label.position.x, label.position.y, z}, at.x, at.y)) continue;
        const std::u16string text = utf8_to_utf16(label.text);
        TextSize size;
        // When measuring fails the size is reset to its default, rather than centring by whatever
        // the call left behind.
        if (!text_extent(text, static_cast<int>(text.size()), size)) size = TextSize{};
        text_out(at.x - size.cx / 2, at.y - size.cy / 2, text, static_cast<int>(text.size()));
    }
    set_text_color(old_colour);
    set_bk_mode(old_mode);
}

namespace {

// The plan snap marker of half size R around C: a square, a triangle or a bar by kind.
void draw_snap_shape(GdiOverlay& p, int kind, gui::Point c, int r) {
    if (kind == 1) {
        // The + 1 follows the GDI rule that the right and bottom edges are left out: with c.x =
        // 100 and r = 11 the square covers 89 to 111, even on both sides. The bar below needs it
        // for the same reason.
        p.rectangle(c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
    } else if (kind == 2 || kind == 3) {
        const gui::Point tri[3] = {{c.x, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
        p.polyline(tri, 3, true);
    } else {
        p.move_to(c.x - r, c.y);
        p.line_to(c.x + r + 1, c.y);
    }
}

}  // namespace

void GdiOverlay::draw_plan_snap_marker() {
    const PlanViewState& p = app().plan;
    const PlanSnap& snap = p.snap.snap;
    // This range check also guards the two tables below, which are indexed by kind - 1.
    if (!p.plan_view || snap.kind < 1 || snap.kind > 4) return;
    static const char16_t* const kNames[4] = {u"Endpoint", u"Intersection", u"Midpoint", u"On Line"};
    static const ColorRef kColours[4] = {rgb_ref(48, 220, 96), rgb_ref(255, 180, 48), rgb_ref(40, 200, 220),
                                         rgb_ref(230, 72, 72)};
    const std::u16string name = snap.kind == 2 && snap.extended ? u"Intersection (extended)" : kNames[snap.kind - 1];
    const ColorRef colour = kColours[snap.kind - 1];
    gui::Point c;
    if (!ViewFrame().project({snap.x, snap.y, p.storey_base}, c.x, c.y)) return;
    const int r = ui_scaled(11);
    const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, ui_scaled(2), colour));
    // Without the null brush the square of kind 1 would be filled and hide the plan under it.
    const GdiObject old_brush = select_object(stock_object(gdi::NULL_BRUSH));
    draw_snap_shape(*this, snap.kind, c, r);
    // A held snap gets a second, dotted shape 5 scaled pixels further out. The variable solid
    // keeps the marker's first pen, so that it can be put back before old_pen is.
    if (snap.held) {
        const GdiObject solid = select_object(make_dotted_pen(colour, g_ui_scale));
        draw_snap_shape(*this, snap.kind, c, r + ui_scaled(5));
        select_object(solid);
    }
    select_object(old_brush);
    select_object(old_pen);
    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    const ColorRef old_colour = set_text_color(colour);
    text_out(c.x + r + ui_scaled(6), c.y - ui_scaled(8), name, static_cast<int>(name.size()));
    set_text_color(old_colour);
    set_bk_mode(old_mode);
}

}  // namespace zelkor
