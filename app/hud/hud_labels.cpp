/*
 * Draws a hint label, a framed text box and a styled line onto a surface or painter that the
 * caller owns. Both text routines measure first, then place the box against the view's size, then
 * paint background, frame and text in that order, so later strokes cover earlier ones. They treat
 * edges differently: the hint label flips to the other side of its anchor, while the framed box is
 * clamped inside a margin.
 */
#include "app/hud/hud_labels.h"

#include <algorithm>
#include <cmath>

#include "app/services/ui_scale.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"

namespace zelkor {

void draw_hint_label(GdiplusSurface& surface, GdiOverlay& painter, float x_anchor, float y_anchor,
                     std::u16string_view raw, int view_width, int view_height) {
    // The text ends at its first NUL, so a label from a fixed-size buffer shows none of the units
    // behind the terminator.
    const std::size_t nul = raw.find(u'\0');
    if (nul != std::u16string_view::npos) raw = raw.substr(0, nul);
    if (raw.empty()) return;
    // The decimal mark is converted before measuring, so the box fits the text that is drawn.
    const std::u16string text = utf8_to_utf16(to_display_decimal(utf16_to_utf8(raw)));
    const float s = g_ui_scale;
    GdiplusFont font{painter.font_handle, 0};
    TextSize e;
    surface.font_index(font, text, e);
    // The surface's measured box: the extent and a sixth of its height each side.
    const float tw = static_cast<float>(e.cx) + static_cast<float>(e.cy) / 3.0f;
    const float th = static_cast<float>(e.cy);
    const float w = std::ceil(tw + 8 * s), h = std::ceil(th + 3 * s);
    float x = x_anchor + 10 * s;
    // Each axis flips on its own. At scale 1 with a view 800 wide, an anchor at 780 and tw 60, the
    // right edge would be 858, past 798, so x becomes 780 - 10 - 68 = 702.
    if (x_anchor + 10 * s + tw + 8 * s > static_cast<float>(view_width) - 2) x = x_anchor - 10 * s - (tw + 8 * s);
    float y = y_anchor + 12 * s;
    if (y_anchor + 12 * s + th + 3 * s > static_cast<float>(view_height) - 2) y = y_anchor - 12 * s - (th + 3 * s);
    x = std::floor(x) + 0.5f;
    y = std::floor(y) + 0.5f;
    const GdiplusBrush fill{GdiplusBrushType::Solid, 0xF5FFFFD6u, 0};
    GdiplusPen outline;
    outline.width = 1.0f;
    outline.argb = 0xFF46463Cu;
    const GdiplusBrush ink{GdiplusBrushType::Solid, 0xFF141414u, 0};
    surface.fill_rectangle(&fill, x, y, w, h);
    surface.draw_rectangle(outline, x, y, w, h);
    surface.draw_string(text, -1, font, {x + 4 * s, y + 1.5f * s}, &ink);
}

void draw_boxed_text(GdiOverlay& painter, int x, int y, std::u16string_view text, ColorRef colour, int view_width,
                     int view_height) {
    if (text.empty()) return;
    TextSize e;
    if (!painter.text_extent(text, static_cast<int>(text.size()), e)) e = {};
    const int w = e.cx, h = e.cy;
    const int mx = ui_scaled(6), my = ui_scaled(3), px = ui_scaled(4), py = ui_scaled(1);
    // The outer max keeps the upper bound from falling below the margin, so a text wider than the
    // view stays at the left margin and runs out on the right.
    x = std::min(std::max(x, mx), std::max(mx, view_width - mx - w));
    y = std::min(std::max(y, my), std::max(my, view_height - my - h));
    const gui::Rect box{x - px, y - py, x + px + w, y + py + h};
    const GdiBrush white = create_solid_brush(rgb_ref(255, 255, 255));
    painter.fill_rect(box, &white);
    // The side strips start and stop one pixel short of the corners, so the four strips never
    // overlap.
    if (box.right - box.left >= 1 && box.bottom - box.top >= 1) {
        // A one-pixel frame as four strips.
        const PackedColour frame = canvas_opaque(rgb_ref(196, 199, 206));
        const auto l = static_cast<float>(box.left), t = static_cast<float>(box.top);
        const auto r = static_cast<float>(box.right), b = static_cast<float>(box.bottom);
        painter.out_fill_rect(l, t, r, t + 1, frame);
        painter.out_fill_rect(l, b - 1, r, b, frame);
        painter.out_fill_rect(l, t + 1, l + 1, b - 1, frame);
        painter.out_fill_rect(r - 1, t + 1, r, b - 1, frame);
    }
    painter.set_bk_mode(gdi::TRANSPARENT);
    painter.set_text_color(colour);
    painter.text_out(x, y, text, static_cast<int>(text.size()));
}

void draw_styled_line(GdiplusSurface& surface, ColorRef colour, float x0, float y0, float x1, float y1, float width,
                      std::int32_t dash_style) {
    GdiplusPen pen;
    // Red and blue change places: a colour of 0x00FF8040 becomes 0xFF4080FF.
    pen.argb = 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
    pen.width = width;
    pen.dash = dash_style == 1 ? GdiplusDash::Dash : dash_style == 2 ? GdiplusDash::Dot : GdiplusDash::Solid;
    surface.draw_line(pen, x0, y0, x1, y1);
}

}  // namespace zelkor
