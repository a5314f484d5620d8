// The glyph atlas of the overlay: text runs of the overlay canvas are split into grapheme
// clusters, each cluster is rasterised once per font (pango and cairo, antialiased white on
// black) and packed on shelves into one single-channel texture, and a run becomes textured
// quads. The texture itself belongs to the caller (the overlay renderer gives the GL one;
// tests give a recorder), so the packing and layout rules need no GL context.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/gl/overlay_canvas.h"

namespace zelkor {

// One grapheme cluster of a UTF-16 text: START and LENGTH in code units.
struct ClusterSpan {
    std::uint32_t start = 0, length = 0;
    friend bool operator==(const ClusterSpan&, const ClusterSpan&) = default;
};
// The clusters covering TEXT: a surrogate pair stays whole, and combining marks, variation
// selectors and the zero-width joiner stay with the unit before them.
std::vector<ClusterSpan> split_clusters(std::u16string_view text);

// "face|height|weight|" followed by "i" when italic and "u" when underlined.
std::u16string overlay_font_key(const FontSpec& font);

struct GlyphInfo {
    std::int32_t offset_x = 0, offset_y = 0;  // bitmap top-left relative to the pen (cell top-left)
    std::int32_t width = 0, height = 0;       // 0: nothing to draw
    float u_left = 0, v_top = 0, u_right = 0, v_bottom = 0;
    std::int32_t advance = 0;
};

// Where the atlas pixels go.
class GlyphAtlasTexture {
  public:
    virtual ~GlyphAtlasTexture() = default;
    // A new SIZE x SIZE texture of zeros in place of the old one.
    virtual void reset(std::int32_t size) = 0;
    // WIDTH x HEIGHT coverage bytes (rows packed) at (X, Y).
    virtual void upload(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        const std::uint8_t* coverage) = 0;
};

class GlyphAtlas {
  public:
    static constexpr int kMaxFonts = 48;
    static constexpr std::int32_t kFirstSize = 1024;
    // The size an atlas grows to after an overflow, and so the largest glyph work area.
    static constexpr std::int32_t kGrownSize = 2048;

    // TEXTURE may be null (bookkeeping only); it must outlive the atlas.
    explicit GlyphAtlas(GlyphAtlasTexture* texture);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A fresh SIZE x SIZE atlas: shelves emptied, the full mark cleared, every font's glyphs
    // forgotten (the fonts stay).
    void reset_atlas(std::int32_t size);
    // The texture is gone with its context: size 0 and every font's glyphs forgotten.
    void forget_texture();

    struct FontEntry;
    // The font's entry, made on first use; the 49th distinct font empties the table first
    // and marks the atlas full (it is reset before the next layout).
    FontEntry* font_entry(const FontSpec& font);
    // The cluster's glyph in this font, rasterised and packed on first use; null when the
    // atlas has no room (the full mark is set) or there is no surface to draw on.
    const GlyphInfo* glyph(FontEntry& entry, std::u16string_view cluster);

    // Appends the quads of text batch BATCH of CANVAS to OUT (mode 3, the batch colour);
    // false when a glyph did not fit (or the atlas is marked full).
    bool layout_text_run(const OverlayCanvas& canvas, const OverlayBatch& batch, std::vector<OverlayVertex>& out);
    // Rasterises up to LIMIT new clusters of TEXT; false when more remain.
    bool warm_glyphs(const FontSpec& font, std::u16string_view text, int limit);

    std::int32_t atlas_size() const;
    bool atlas_full() const;
    std::uint64_t glyphs_made() const;
    std::size_t font_count() const;
    // Width and height of the drawing surface the clusters are rasterised on (0 before the first).
    std::int32_t surface_width() const;
    std::int32_t surface_height() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelkor
