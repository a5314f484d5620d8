// Text measurement of the heads-up display with its two process-wide caches: fonts (at
// most 32 descriptions, each with its layout font) with the extents measured in them (at
// most 4096), and font ascents (at most 256). Each cache is emptied wholesale when full.
// A hit costs one hash of the key; a miss one pango layout. UI thread only; the first use
// is guarded by a function-local static.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/hud/gdi_objects.h"
#include "platform/gui/paint_surface.h"

namespace zelkor {

struct TextSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const TextSize&, const TextSize&) = default;
};

// The layout font of a description; false (OUT untouched) for a height that is refused.
bool font_desc_for(const GdiFont& font, const gui::TextMeasurer& measurer, gui::FontDesc& out);

// The width and height of TEXT in FONT, measured on MEASURER once per font and text. A
// font that cannot be made leaves OUT as it was.
void measure_text_extent(const GdiFont& font, std::u16string_view text, const gui::TextMeasurer& measurer,
                         TextSize& out);

// The overlay font index of a surface font, with the extent of TEXT in it in OUT (zero
// first); -1 without a font or when the font cannot be made (its status set).
struct GdiplusFont {
    GdiFont font;
    int status = 0;
};
std::int32_t resolve_overlay_font(OverlayCanvas& canvas, GdiplusFont* font, TextSize& out, std::u16string_view text,
                                  const gui::TextMeasurer& measurer);

// Fills a polygon of at least three points on the canvas in the brush's colour, hatched
// for a hatch brush; nothing without a brush.
void fill_polygon_via_overlay(OverlayCanvas& canvas, const GdiplusBrush* brush, const std::vector<Vec2>& points);

// The ascent of FONT in pixels through the ascent cache; -1 when the font is refused.
std::int32_t cached_text_ascent(const GdiFont& font, const gui::TextMeasurer& measurer);

// The 64-bit FNV-1a hash of the UTF-16 units of KEY, low byte first.
std::uint64_t fnv1a_utf16(std::u16string_view key);

struct TextCacheStats {
    std::size_t fonts = 0;
    std::size_t extents = 0;
    std::size_t ascents = 0;
    std::uint64_t measurements = 0;  // layouts made for extents and ascents
};
TextCacheStats text_cache_stats();
void reset_text_caches_for_testing();

}  // namespace zelkor
