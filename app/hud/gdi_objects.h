// The drawing objects of the heads-up display as plain values: pens, brushes and fonts of
// the classic device context, and the pens, brushes and fonts of the anti-aliased surface.
// A painter takes and returns them by value; the stock objects are constants; an object's
// kind is which record it holds. Nothing here owns a system resource.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/gui/paint_surface.h"
#include "render/gl/overlay_canvas.h"

namespace zelkor {

// 0x00BBGGRR.
using ColorRef = std::uint32_t;
inline constexpr ColorRef rgb_ref(int r, int g, int b) {
    return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
           (static_cast<ColorRef>(b & 0xFF) << 16);
}
// A device-context colour on the canvas: the same byte order, always opaque.
inline constexpr PackedColour canvas_opaque(ColorRef c) { return (c & 0x00FFFFFFu) | 0xFF000000u; }
// A canvas colour (0xAABBGGRR) for the cairo painter (0xAARRGGBB).
inline constexpr gui::Argb canvas_to_argb(PackedColour c) {
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

namespace gdi {
// Pen styles and flags.
inline constexpr std::uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                               PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8,
                               PS_STYLE_MASK = 0xF, PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100,
                               PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00, PS_COSMETIC = 0,
                               PS_GEOMETRIC = 0x10000;
// Brush styles.
inline constexpr std::uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;
// Object kinds.
inline constexpr int OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_FONT = 6, OBJ_EXTPEN = 11;
// Stock objects.
inline constexpr int WHITE_BRUSH = 0, BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8;
// Background modes.
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Text-drawing flags.
inline constexpr std::uint32_t DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
                               DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400;
// Text-align flags.
inline constexpr std::uint32_t TA_LEFT = 0, TA_TOP = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8,
                               TA_BASELINE = 24;
}  // namespace gdi

struct GdiPen {
    bool extended = false;  // made with the extended call (kind OBJ_EXTPEN)
    std::uint32_t style = gdi::PS_SOLID;
    std::int32_t width = 0;
    ColorRef colour = 0;
    std::vector<std::uint32_t> user_style;  // dash, gap, ... of a PS_USERSTYLE pen
    friend bool operator==(const GdiPen&, const GdiPen&) = default;
};

struct GdiBrush {
    std::uint32_t style = gdi::BS_SOLID;
    ColorRef colour = 0;
    std::int32_t hatch = 0;
    friend bool operator==(const GdiBrush&, const GdiBrush&) = default;
};

// A font as a description: HEIGHT below 0 is the character height in pixels, above 0 the
// cell height (ascent plus descent). WEIGHT 0 means regular.
struct GdiFont {
    std::string face = "Sans";
    std::int32_t height = 0;
    std::int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const GdiFont&, const GdiFont&) = default;
    // The description as one text ("face|height|weight|" and "i", "u"): the key of caches.
    std::string text() const;
};

// Heights a font may have: 1 to kMaxFontHeight pixels either way. Others are refused
// before any layout is made.
inline constexpr std::int32_t kMaxFontHeight = 4096;
bool font_height_usable(std::int32_t height);

using GdiObject = std::variant<std::monostate, GdiPen, GdiBrush, GdiFont>;

// The object's kind: OBJ_PEN, OBJ_EXTPEN, OBJ_BRUSH, OBJ_FONT, or 0 for none.
int object_type(const GdiObject& object);
GdiObject stock_object(int which);
GdiPen create_pen(std::uint32_t style, std::int32_t width, ColorRef colour);
GdiPen ext_create_pen(std::uint32_t style, std::int32_t width, ColorRef colour, std::vector<std::uint32_t> user_style);
GdiBrush create_solid_brush(ColorRef colour);

// The overlay canvas's key of a font description.
FontSpec overlay_font_spec(const GdiFont& font);

// --- the anti-aliased surface's objects (colours 0xAARRGGBB) --------------------------------

enum class GdiplusBrushType : std::int32_t { Solid = 0, Hatch = 1, Texture = 2, PathGradient = 3, LinearGradient = 4 };
struct GdiplusBrush {
    GdiplusBrushType type = GdiplusBrushType::Solid;
    std::uint32_t argb = 0xFF000000u;  // the fill colour, or a hatch's foreground colour
    int status = 0;                    // the last failed query's status
};

enum class GdiplusDash : std::int32_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Custom = 5 };
enum class GdiplusCap : std::int32_t { Flat = 0, Square = 1, Round = 2, Triangle = 3 };
enum class GdiplusJoin : std::int32_t { Miter = 0, Bevel = 1, Round = 2, MiterClipped = 3 };
struct GdiplusPen {
    float width = 1.0f;
    bool solid_fill = true;  // false: a pen filled with a gradient or texture
    std::uint32_t argb = 0xFF000000u;
    GdiplusDash dash = GdiplusDash::Solid;
    std::vector<float> dash_pattern;  // Custom: dash, gap, ... in widths
    GdiplusCap start_cap = GdiplusCap::Flat, end_cap = GdiplusCap::Flat;
    GdiplusJoin join = GdiplusJoin::Miter;
    int status = 0;
};

// The fill colour a device-context brush paints with; false for none or a hollow brush.
bool gdi_brush_color(const GdiBrush* brush, ColorRef& colour);
// The canvas colour (0xAABBGGRR) of a surface brush: a solid brush's colour, a hatch's
// foreground, mid grey for every other kind; 0 for none.
PackedColour gdiplus_brush_color(const GdiplusBrush* brush);

}  // namespace zelkor
