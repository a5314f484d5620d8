// The guides of the two Panel prompts that wait for a typed value: the pale tip beside the
// cursor while Push Face asks for a thickness (kept inside the view), and the block of
// coloured lines at the top left while the rotate-object prompt asks for an angle (angle,
// axis, the keys that change it, a tip and, in copy mode, the copy notice). O(1).
#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/hud/gdiplus_surface.h"
#include "app/services/ui_scale.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

// These must equal the kinds with which the prompts are opened, since each guide compares
// typing.prompt.kind with its own number.
constexpr std::int32_t kPushFacePrompt = 24, kRotatePrompt = 25;

}  // namespace

// Measures both lines, sizes one box for the wider line and the sum of the heights, then flips the
// box to the other side of the cursor on either axis where it would pass the view's edge.
void GdiOverlay::draw_pending_op_cursor_tip() {
    const AppState& s = app();
    if (s.typing.prompt.kind != kPushFacePrompt) return;
    const float sc = g_ui_scale;
    GdiplusSurface surface(*this);
    GdiplusFont font{font_handle, 0};
    const std::u16string line1 = u"Nh\u1EADp \u0111\u1ED9 d\u00E0y [Enter]";
    const std::u16string line2 = u"Sau \u0111\u00F3 [Enter] \u0111\u1EC3 Diva&Zorad";
    TextSize e1, e2;
    surface.font_index(font, line1, e1);
    surface.font_index(font, line2, e2);
    const float h1 = static_cast<float>(e1.cy);
    // The padding is 1.5 scaled pixels above and below and 4 on each side. The text offsets used
    // when drawing repeat these numbers, so both places must change together.
    const float h = h1 + static_cast<float>(e2.cy) + 2.0f * 1.5f * sc;
    const float w = static_cast<float>(std::max(e1.cx, e2.cx)) + 2.0f * 4.0f * sc;
    // The rounded-up sizes are used only for drawing; the edge tests work with the exact w and h.
    const float bw = std::ceil(w), bh = std::ceil(h);
    const float cx = static_cast<float>(s.last_mouse[0]), cy = static_cast<float>(s.last_mouse[1]);
    float y = cy + 12.0f * sc;
    // At scale 1 in a view 600 high, a cursor at 580 and h = 35 would end at 627, past 598, so y
    // becomes 580 - 12 - 35 = 533.
    if (y + h > static_cast<float>(s.view_height) - 2.0f) y = cy - 12.0f * sc - h;
    float x = cx + 10.0f * sc;
    if (x + w > static_cast<float>(s.view_width) - 2.0f) x = cx - 10.0f * sc - w;
    x = std::floor(x) + 0.5f;
    y = std::floor(y) + 0.5f;
    const GdiplusBrush fill{GdiplusBrushType::Solid, 0xF5FFFFD6u, 0};
    surface.fill_rectangle(&fill, x, y, bw, bh);
    GdiplusPen border;
    border.width = 1.0f;
    border.argb = 0xFF46463Cu;
    surface.draw_rectangle(border, x, y, bw, bh);
    const GdiplusBrush ink{GdiplusBrushType::Solid, 0xFF141414u, 0};
    surface.draw_string(line1, -1, font, {x + 4.0f * sc, y + 1.5f * sc}, &ink);
    // The second line starts below the first by that line's measured height, not by a fixed row
    // height.
    surface.draw_string(line2, -1, font, {x + 4.0f * sc, y + 1.5f * sc + h1}, &ink);
}

// Builds the full list of lines, then draws them downwards from the top left corner with a running
// y.
void GdiOverlay::draw_rotxyz_guide() {
    const AppState& s = app();
    const TypedPrompt& prompt = s.typing.prompt;
    if (prompt.kind != kRotatePrompt || !prompt.guided) return;
    const float sc = g_ui_scale;
    GdiplusSurface surface(*this);
    // The UI font's family at 16 px times the scale.
    GdiplusFont font{font_handle, 0};
    if (font.font.face.empty()) font.font.face = "Sans";
    // The result of lround is unspecified for a value that is not finite, so such a scale falls
    // back to 16.
    const long px = std::isfinite(sc) ? std::lround(16.0f * sc) : 16;
    // By the GDI convention a negative height gives the character height without the internal
    // leading. At scale 1.5 this is -24, and the clamp keeps it from reaching zero, which would
    // ask for a default size.
    font.font.height = -static_cast<std::int32_t>(std::clamp<long>(px, 1, kMaxFontHeight));
    font.font.weight = 0;
    font.font.italic = false;
    font.font.underline = false;

    constexpr std::uint32_t kRed = 0xFFE60000u, kGreen = 0xFF008000u, kBlue = 0xFF0000E6u;
    // The clamped axis indexes both tables below, so a value of 5 reads as Z.
    const std::int32_t axis = std::clamp(prompt.axis, 0, 2);
    const std::uint32_t axis_colour[3] = {kRed, kGreen, kBlue};
    const char16_t* axis_name[3] = {u"X", u"Y", u"Z"};
    struct Line {
        std::u16string text;
        std::uint32_t colour;
        float gap;
    };
    const Line lines[] = {
        {u"Zelkor Panel - Xoay \u0111\u1ED1i t\u01B0\u1EE3ng", 0xFF800080u, 0},
        {u"G\u00F3c xoay hi\u1EC7n t\u1EA1i: " + utf8_to_utf16(format_number(prompt.angle, 1)) + u"\u00B0", kRed, 14},
        {u"Ho\u1EB7c nh\u1EADp v\u00E0o g\u00F3c t\u00F9y ch\u1EC9nh", kRed, 0},
        {std::u16string(u"Tr\u1EE5c hi\u1EC7n t\u1EA1i: Xoay theo tr\u1EE5c ") + axis_name[axis], axis_colour[axis],
         14},
        {u"Ph\u00EDm \u2191 Xoay theo tr\u1EE5c Z", kBlue, 14},
        {u"Ph\u00EDm \u2190 Xoay theo tr\u1EE5c Y", kGreen, 14},
        {u"Ph\u00EDm \u2192 Xoay theo tr\u1EE5c X", kRed, 14},
        {u"M\u1EB9o: c\u00F3 th\u1EC3 d\u00F9ng ph\u00EDm [TAB] \u0111\u1EC3 Xoay, d\u1EF1a tr\u00EAn tr\u1EE5c hi\u1EC7n t\u1EA1i",
         kRed, 14},
        {u"Ctrl: l\u1EA7n xoay t\u1EDBi t\u1EA1o B\u1EA2N SAO", 0xFFC4602Cu, 14},
    };
    // The copy notice must stay last in lines, because leaving copy mode only shortens the count
    // by one.
    const std::size_t count = prompt.copy ? 9 : 8;
    const float x = 24.0f * sc;
    float y = 24.0f * sc;
    for (std::size_t i = 0; i < count; ++i) {
        // The gap comes before a line and the row height after it. At scale 1 the title is at 24,
        // the second line at 24 + 21 + 14 = 59 and the third, without a gap, at 80.
        y += lines[i].gap * sc;
        const GdiplusBrush brush{GdiplusBrushType::Solid, lines[i].colour, 0};
        surface.draw_string(lines[i].text, -1, font, {x, y}, &brush);
        y += 21.0f * sc;
    }
}

}  // namespace zelkor
