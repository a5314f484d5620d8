/*
 * Builds and classifies pen, brush and font records, and turns their colours and font fields into
 * the form the canvas takes. Colours given to the pen and solid-brush makers are cut to 24 bits
 * and carry no alpha; the painter adds it when it draws. Surface brush colours already carry alpha
 * and only change byte order. No state is kept between calls, so they may come in any order.
 */
#include "app/hud/gdi_objects.h"

#include <cstdlib>

#include "core/foundation/utf8.h"

namespace zelkor {

std::string GdiFont::text() const {
    std::string t = face + "|" + std::to_string(height) + "|" + std::to_string(weight) + "|";
    if (italic) t += 'i';
    if (underline) t += 'u';
    return t;
}

// Comparing both ends directly avoids an absolute value, which would overflow for the smallest
// 32-bit integer.
bool font_height_usable(std::int32_t height) {
    return height != 0 && height >= -kMaxFontHeight && height <= kMaxFontHeight;
}

int object_type(const GdiObject& object) {
    if (const auto* pen = std::get_if<GdiPen>(&object)) return pen->extended ? gdi::OBJ_EXTPEN : gdi::OBJ_PEN;
    if (std::holds_alternative<GdiBrush>(object)) return gdi::OBJ_BRUSH;
    if (std::holds_alternative<GdiFont>(object)) return gdi::OBJ_FONT;
    return 0;
}

GdiObject stock_object(int which) {
    switch (which) {
    case gdi::WHITE_BRUSH: return GdiBrush{gdi::BS_SOLID, rgb_ref(255, 255, 255), 0};
    case gdi::BLACK_BRUSH: return GdiBrush{gdi::BS_SOLID, 0, 0};
    case gdi::NULL_BRUSH: return GdiBrush{gdi::BS_NULL, 0, 0};
    case gdi::WHITE_PEN: return create_pen(gdi::PS_SOLID, 0, rgb_ref(255, 255, 255));
    case gdi::BLACK_PEN: return create_pen(gdi::PS_SOLID, 0, 0);
    case gdi::NULL_PEN: return create_pen(gdi::PS_NULL, 0, 0);
    default: return std::monostate{};
    }
}

GdiPen create_pen(std::uint32_t style, std::int32_t width, ColorRef colour) {
    GdiPen p;
    p.style = style;
    // Negative widths become 0, which GdiOverlay::sync_pen strokes as one pixel.
    p.width = width < 0 ? 0 : width;
    p.colour = colour & 0x00FFFFFFu;
    return p;
}

GdiPen ext_create_pen(std::uint32_t style, std::int32_t width, ColorRef colour,
                      std::vector<std::uint32_t> user_style) {
    GdiPen p = create_pen(style, width, colour);
    p.extended = true;
    p.user_style = std::move(user_style);
    return p;
}

GdiBrush create_solid_brush(ColorRef colour) { return GdiBrush{gdi::BS_SOLID, colour & 0x00FFFFFFu, 0}; }

FontSpec overlay_font_spec(const GdiFont& font) {
    FontSpec spec;
    spec.face = utf8_to_utf16(font.face);
    spec.height = font.height;
    // An unset weight and an explicit 400 must give the same key.
    spec.weight = font.weight == 0 ? 400 : font.weight;
    spec.italic = font.italic ? 1 : 0;
    spec.underline = font.underline ? 1 : 0;
    return spec;
}

bool gdi_brush_color(const GdiBrush* brush, ColorRef& colour) {
    // COLOUR stays untouched on failure, so a caller must test the result before using it.
    if (!brush || brush->style == gdi::BS_NULL) return false;
    colour = brush->colour;
    return true;
}

PackedColour gdiplus_brush_color(const GdiplusBrush* brush) {
    if (!brush) return 0;
    std::uint32_t argb = 0xFF808080u;
    if (brush->type == GdiplusBrushType::Solid || brush->type == GdiplusBrushType::Hatch) argb = brush->argb;
    // Alpha and green stay put while red and blue trade places: 0x80112233 becomes 0x80332211.
    return (argb & 0xFF00FF00u) | ((argb & 0xFFu) << 16) | ((argb >> 16) & 0xFFu);
}

}  // namespace zelkor
