/*
 * Turns overlay font descriptions into layout fonts and remembers the sizes and ascents measured
 * with them, so repeated text costs a lookup instead of a layout. An extent request first finds or
 * adds its font, then looks the text up under that font's place in the list. Ascent requests take
 * a separate path keyed by the font's own text. All state sits in one shared object, and failed
 * measurements are not stored, so the next call tries again.
 */
#include "app/hud/text_caches.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

constexpr std::size_t kMaxFonts = 32;
constexpr std::size_t kMaxExtents = 4096;
constexpr std::size_t kMaxAscents = 256;
// Longer texts are measured every time: a cache of 4096 such keys would hold too much.
constexpr std::size_t kMaxCachedTextUnits = 1024;

struct Fnv {
    std::size_t operator()(const std::u16string& key) const { return static_cast<std::size_t>(fnv1a_utf16(key)); }
};

struct FontEntry {
    GdiFont font;
    gui::FontDesc desc;
};

// An extent key starts with an index into FONTS, so FONTS must not be cleared or reordered while
// EXTENTS keeps its entries. ASCENTS does not depend on those indices.
struct Caches {
    std::vector<FontEntry> fonts;
    std::unordered_map<std::u16string, TextSize, Fnv> extents;
    std::unordered_map<std::u16string, std::int32_t, Fnv> ascents;
    std::uint64_t measurements = 0;
};

Caches& caches() {
    static Caches c;
    return c;
}

std::u16string font_key(const GdiFont& font) { return utf8_to_utf16(font.text()); }

}  // namespace

std::uint64_t fnv1a_utf16(std::u16string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Each unit goes in as two bytes, so u'A' (0x0041) mixes 0x41 and then 0x00. The
    // multiplication wraps modulo 2^64, which the hash relies on.
    for (char16_t u : key) {
        h = (h ^ (static_cast<std::uint64_t>(u) & 0xFF)) * 0x100000001b3ull;
        h = (h ^ (static_cast<std::uint64_t>(u) >> 8)) * 0x100000001b3ull;
    }
    return h;
}

bool font_desc_for(const GdiFont& font, const gui::TextMeasurer& measurer, gui::FontDesc& out) {
    if (!font_height_usable(font.height)) return false;
    gui::FontDesc d;
    d.family = font.face.empty() ? "Sans" : font.face;
    // Weight 0 means "not given" and becomes 400; other values are forced into 100 to 1000, so 50
    // becomes 100.
    d.weight = font.weight == 0 ? 400 : std::clamp(font.weight, 100, 1000);
    d.italic = font.italic;
    d.underline = font.underline;
    // A negative height is the font size itself: -16 gives 16 px. A positive one is a cell height
    // and is converted below.
    d.size_px = font.height < 0 ? -static_cast<double>(font.height) : 0.0;
    if (font.height > 0) {
        // The size whose line (ascent plus descent) is the cell height asked for.
        constexpr double kReference = 100.0;
        gui::FontDesc ref = d;
        ref.size_px = kReference;
        const gui::TextExtent e = measurer.measure("", ref);
        if (!e.ok || e.height <= 0) return false;
        // Assumes the line height grows in proportion to the size. If the 100 px reference has a
        // line of 125, a cell height of 20 gives 20 * 100 / 125 = 16 px.
        d.size_px = font.height * kReference / e.height;
    }
    if (!gui::font_usable(d)) return false;
    // OUT is written only here, after every refusal, so a false return leaves the caller's value
    // intact.
    out = std::move(d);
    return true;
}

void measure_text_extent(const GdiFont& font, std::u16string_view text, const gui::TextMeasurer& measurer,
                         TextSize& out) {
    Caches& c = caches();
    std::size_t index = 0;
    for (; index < c.fonts.size(); ++index)
        if (c.fonts[index].font == font) break;
    if (index == c.fonts.size()) {
        gui::FontDesc desc;
        if (!font_desc_for(font, measurer, desc)) return;
        if (c.fonts.size() >= kMaxFonts) {
            // The next font takes index 0 again. Extents left behind under "0|" would then be
            // returned for the wrong font, so both containers are emptied together.
            c.fonts.clear();
            c.extents.clear();
            index = 0;
        }
        c.fonts.push_back({font, std::move(desc)});
    }
    const gui::FontDesc& desc = c.fonts[index].desc;
    const bool cacheable = text.size() <= kMaxCachedTextUnits;
    std::u16string key;
    if (cacheable) {
        // The key is the index in digits, a bar, then the text: "12" in font 3 becomes "3|12". The
        // index holds digits only, so the first bar ends it and bars within the text cannot make
        // two keys collide.
        const std::string n = std::to_string(index);
        key.assign(n.begin(), n.end());
        key += u'|';
        key.append(text);
        if (auto it = c.extents.find(key); it != c.extents.end()) {
            out = it->second;
            return;
        }
    }
    ++c.measurements;
    const gui::TextExtent e = measurer.measure(utf16_to_utf8(text), desc);
    if (!e.ok) return;
    out = TextSize{e.width, e.height};
    if (!cacheable) return;
    // Clearing the extents alone is fine, because the font indices stay as they were.
    if (c.extents.size() >= kMaxExtents) c.extents.clear();
    c.extents.emplace(std::move(key), out);
}

std::int32_t resolve_overlay_font(OverlayCanvas& canvas, GdiplusFont* font, TextSize& out, std::u16string_view text,
                                  const gui::TextMeasurer& measurer) {
    // Zeroed first because measure_text_extent leaves OUT alone on failure; the caller then gets a
    // zero size, not a stale one.
    out = TextSize{};
    if (!font) return -1;
    if (!font_height_usable(font->font.height)) {
        font->status = 2;  // InvalidParameter
        return -1;
    }
    measure_text_extent(font->font, text, measurer, out);
    return canvas.font_index(overlay_font_spec(font->font));
}

void fill_polygon_via_overlay(OverlayCanvas& canvas, const GdiplusBrush* brush, const std::vector<Vec2>& points) {
    if (points.size() < 3 || !brush) return;
    const PackedColour colour = gdiplus_brush_color(brush);
    if (brush->type == GdiplusBrushType::Hatch)
        canvas.fill_polygon_hatched(points.data(), points.size(), colour);
    else
        canvas.fill_polygon(points.data(), points.size(), colour);
}

std::int32_t cached_text_ascent(const GdiFont& font, const gui::TextMeasurer& measurer) {
    Caches& c = caches();
    std::u16string key = font_key(font);
    if (auto it = c.ascents.find(key); it != c.ascents.end()) return it->second;
    gui::FontDesc desc;
    if (!font_desc_for(font, measurer, desc)) return -1;
    ++c.measurements;
    // Empty text is enough here, since only the ascent is read from the result.
    const gui::TextExtent e = measurer.measure("", desc);
    if (!e.ok) return -1;
    if (c.ascents.size() >= kMaxAscents) c.ascents.clear();
    c.ascents.emplace(std::move(key), e.ascent);
    return e.ascent;
}

TextCacheStats text_cache_stats() {
    const Caches& c = caches();
    return {c.fonts.size(), c.extents.size(), c.ascents.size(), c.measurements};
}

// Zeroes the miss counter as well, so that a test can count layouts from a known start.
void reset_text_caches_for_testing() {
    Caches& c = caches();
    c.fonts.clear();
    c.extents.clear();
    c.ascents.clear();
    c.measurements = 0;
}

}  // namespace zelkor
