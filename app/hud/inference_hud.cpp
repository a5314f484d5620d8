// The HUD's inference marker: the symbol of the snap under the cursor in the snap's colour,
// the dotted guide line from the point the inference runs from, and the snap's name in a
// hint label. A few primitives per paint.
#include <cmath>

#include "app/actions/chrome_queries.h"
#include "app/actions/tool_measures.h"
#include "app/app_state.h"
#include "app/hud/gdiplus_surface.h"
#include "app/hud/hud_labels.h"
#include "app/selection/screen_picking.h"
#include "app/services/ui_scale.h"

namespace zelkor {

namespace {

// A device-context colour as an opaque surface colour (0xAARRGGBB).
std::uint32_t opaque_argb(ColorRef c) {
    // Device-context colours hold red in the low byte, so the outer bytes are swapped and the
    // alpha is set to full: 0x000000FF, pure red, becomes 0xFFFF0000.
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace

// Works from the hover snap alone: it finds the marker's place, then draws guide line, symbol and
// label in that order, so the symbol covers the end of the guide. Nothing is drawn for a snap
// without a label.
void GdiOverlay::draw_inference_hud() {
    AppState& s = app();
    const SnapResult& snap = s.hover_snap;
    // The tools whose cursor snaps are marked are those that take the snap.
    if (snap.kind == 0 || !tool_uses_snap_point(s.active_tool_kind)) return;
    const std::u16string* label = snap_label_wide(snap);
    if (!label) return;
    const ColorRef colour = snap_hint_color(snap);
    const float sc = g_ui_scale;
    const float r = 5.5f * sc;
    float x = 0, y = 0;
    // A snap position that does not project falls back to the last mouse position, so symbol and
    // label still appear.
    if (!world_to_screen(snap.position, x, y)) {
        x = static_cast<float>(s.last_mouse[0]);
        y = static_cast<float>(s.last_mouse[1]);
    }
    GdiplusSurface surface(*this);
    surface.pixel_offset_mode = GdiplusSurface::kPixelOffsetHalf;
    const std::uint32_t ink = opaque_argb(colour);
    const GdiplusBrush fill{GdiplusBrushType::Solid, ink, 0};
    GdiplusPen dark;
    dark.width = sc;
    dark.argb = 0xFF1E1E1Eu;
    // The lambda captures x, y and ink by reference, so it must be called after the marker's
    // position is settled.
    auto ring = [&](float radius, float width) {
        GdiplusPen pen;
        pen.width = width;
        pen.argb = ink;
        surface.draw_ellipse(pen, x - radius, y - radius, 2 * radius, 2 * radius);
    };
    const int kind = snap.kind;
    if (kind >= 5 && kind <= 11) {
        // Kind 10 runs from the inference's from_point, the other kinds in this range from its
        // anchor.
        const std::optional<Vec3>& reference =
            kind == 10 ? s.inference.from_point : s.inference.anchor;
        float rx = 0, ry = 0;
        // The test for a value comes first because the next operand dereferences it. The distance
        // test drops a guide whose two ends coincide in the model.
        if (reference && length(*reference - snap.position) > 1e-4f &&
            world_to_screen(*reference, rx, ry)) {
            draw_styled_line(surface, colour, rx, ry, x, y, 1.5f * sc, 2);
            if (kind == 10) {
                const float d = 3.5f * sc;
                surface.fill_ellipse(&fill, rx - d, ry - d, 2 * d, 2 * d);
            }
        }
    }
    switch (kind) {
        case 1:
        case 2:
        case 14:
            surface.fill_ellipse(&fill, x - r, y - r, 2 * r, 2 * r);
            surface.draw_ellipse(dark, x - r, y - r, 2 * r, 2 * r);
            break;
        case 3: {
            // At scale 1, r is 5.5 and h is 4.675, so the square is 9.35 pixels wide against 11
            // for the disc.
            const float h = 0.85f * r;
            surface.fill_rectangle(&fill, x - h, y - h, 2 * h, 2 * h);
            surface.draw_rectangle(dark, x - h, y - h, 2 * h, 2 * h);
            break;
        }
        case 4: {
            const float d = r + sc;
            const GdiplusPointF diamond[4] = {{x, y - d}, {x + d, y}, {x, y + d}, {x - d, y}};
            surface.fill_polygon(&fill, diamond, 4);
            surface.draw_polygon(dark, diamond, 4);
            break;
        }
        case 12: {
            ring(r + sc, 2 * sc);
            const float d = 2 * sc;
            surface.fill_ellipse(&fill, x - d, y - d, 2 * d, 2 * d);
            break;
        }
        case 13: {
            GdiplusPen pen;
            pen.width = 2 * sc;
            pen.argb = ink;
            const float c = 0.75f * r;
            surface.draw_line(pen, x - c, y - c, x + c, y + c);
            surface.draw_line(pen, x + c, y - c, x - c, y + c);
            ring(r + sc, 1.2f * sc);
            break;
        }
        default:
            // Kinds 5 to 11 share this small ring and differ by label, colour and guide. A kind
            // outside every case gets no symbol but still gets its label.
            if (kind >= 5 && kind <= 11) ring(0.8f * r, 1.6f * sc);
            break;
    }
    // A copy, because the suffix below must not reach the string that label points to.
    std::u16string text = *label;
    // Of the guided kinds, 5, 6 and 10 never carry the suffix, even while a direction is locked.
    if (s.inference.locked_dir && tool_uses_inference_lock(s.active_tool_kind) &&
        (kind == 7 || kind == 8 || kind == 9 || kind == 11))
        text += u" (locked)";
    draw_hint_label(surface, *this, x, y, text, s.view_width, s.view_height);
}

}  // namespace zelkor
