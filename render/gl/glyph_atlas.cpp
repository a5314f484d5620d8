/*
 * Turns runs of text into textured triangles, drawing each distinct cluster once per font with
 * Pango and cairo and packing its coverage into a texture atlas. A run is split into clusters, its
 * font is looked up or described, and each cluster is fetched from the font's cache or rasterised,
 * packed and uploaded. All this shares one layout, one scratch surface and one packing position.
 * The atlas size starts at 0, so reset_atlas must give it a size before a visible glyph can be
 * placed. When space runs out, atlas_full is set and layout fails until the atlas is reset.
 */
#include "render/gl/glyph_atlas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "core/foundation/utf16_text.h"
#include "platform/gui/pango_font.h"

namespace zelkor {

namespace {

// True for UTF-16 units that attach to the character before them: combining marks, variation
// selectors and the zero-width joiner U+200D.
bool joins_previous(char16_t u) {
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F) ||
           u == 0x200D;
}

// Widens byte by byte, which is right for ASCII only; the font key needs no more than digits,
// minus signs and bars.
std::u16string ascii_u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A LOGFONT height of 0 asks for the default size: a 12-pixel character height.
constexpr int kDefaultCharacterHeight = 12;

}  // namespace

// Cuts the text into spans that are drawn as one glyph each. The spans are in order and cover the
// text without gaps: "e", U+0301, "x" gives (0, 2) and (2, 1).
std::vector<ClusterSpan> split_clusters(std::u16string_view text) {
    std::vector<ClusterSpan> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char16_t u = text[i++];
        // A high surrogate takes the low one after it, so a pair is never cut. An unpaired
        // surrogate stays a cluster of its own.
        if (u >= 0xD800 && u <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) ++i;
        while (i < text.size() && joins_previous(text[i])) ++i;
        out.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i - start)});
    }
    return out;
}

// The key has to hold every field that affects the drawn glyphs, or two fonts would share one
// cache. Face "Sans", height -12, weight 400 and italic give "Sans|-12|400|i"; the bars keep
// neighbouring numbers apart.
std::u16string overlay_font_key(const FontSpec& font) {
    std::u16string key = font.face;
    key += ascii_u16("|" + std::to_string(font.height) + "|" + std::to_string(font.weight) + "|");
    if (font.italic) key += u'i';
    if (font.underline) key += u'u';
    return key;
}

// One font and its cached glyphs. The description is freed by Impl::clear_fonts, not by this
// struct. Pointers to cached glyphs survive further insertions, but not a clear.
struct GlyphAtlas::FontEntry {
    PangoFontDescription* font = nullptr;
    double scale = 1.0;  // above 1: larger than any glyph the atlas can hold
    bool underline = false;
    std::unordered_map<std::u16string, GlyphInfo> glyphs;
};

struct GlyphAtlas::Impl {
    GlyphAtlasTexture* texture = nullptr;
    std::int32_t atlas_size = 0;
    // Glyphs are packed on shelves: pack_x is the next free column, pack_y the top of the current
    // shelf, and shelf_height its tallest glyph so far.
    std::int32_t pack_x = 0, pack_y = 0, shelf_height = 0;
    bool atlas_full = false;
    std::uint64_t glyphs_made = 0;
    std::map<std::u16string, FontEntry> fonts;
    PangoFontMap* font_map = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::int32_t surface_w = 0, surface_h = 0;
    std::vector<std::uint8_t> coverage;

    // Layout and surface are made on first use, so each may still be null here.
    ~Impl() {
        clear_fonts();
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
        if (font_map) g_object_unref(font_map);
    }

    void clear_fonts() {
        for (auto& [key, entry] : fonts)
            if (entry.font) pango_font_description_free(entry.font);
        fonts.clear();
    }

    // The layout every cluster is measured and drawn with: antialiased greyscale, no hinting
    // of the metrics, so that widths do not depend on the machine's font settings.
    bool ensure_layout() {
        if (layout) return true;
        font_map = pango_cairo_font_map_new();
        if (!font_map) return false;
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(font_map), 96.0);
        context = pango_font_map_create_context(font_map);
        gui::configure_text_context(context);
        layout = pango_layout_new(context);
        return layout != nullptr;
    }

    // The font description of a LOGFONT-style spec: below 0 the character height in pixels,
    // above 0 the cell height (ascent plus descent), 0 the default. A size beyond the largest
    // atlas is described at that size and SCALE keeps the ratio: no glyph of it can be placed,
    // and the font engine is not asked for absurd sizes (labels zoomed very far).
    PangoFontDescription* describe(const FontSpec& spec, double& scale) {
        // The caller owns the result and frees it with pango_font_description_free.
        PangoFontDescription* d = pango_font_description_new();
        const std::string face = utf16_to_utf8(spec.face);
        pango_font_description_set_family(d, face.empty() ? "Sans" : face.c_str());
        // A weight of 0 or less means normal, 400; others are held between 100 and 1000.
        const int weight = spec.weight <= 0 ? 400 : std::clamp<int>(spec.weight, 100, 1000);
        pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
        pango_font_description_set_style(d, spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        double size = spec.height == 0 ? kDefaultCharacterHeight : std::fabs(double(spec.height));
        if (spec.height > 0) {
            // The size whose ascent plus descent is the cell height asked for.
            constexpr double kReference = 100.0;
            // Family, weight and style are already set, so the metrics are those of the real face.
            // If its ascent plus descent is 125 at the reference size of 100, a cell height of 20
            // gives a size of 20 * 100 / 125 = 16. Without usable metrics the height is used as
            // the size.
            pango_font_description_set_absolute_size(d, kReference * PANGO_SCALE);
            PangoFontMetrics* m = pango_context_get_metrics(context, d, nullptr);
            const double cell = m ? double(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) /
                                        PANGO_SCALE
                                  : 0.0;
            if (m) pango_font_metrics_unref(m);
            if (cell > 0) size = size * kReference / cell;
        }
        scale = 1.0;
        // A size of twice kGrownSize is described at kGrownSize with a scale of 2, which glyph()
        // uses to stretch the advance.
        if (size > GlyphAtlas::kGrownSize) {
            scale = size / GlyphAtlas::kGrownSize;
            size = GlyphAtlas::kGrownSize;
        }
        pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
        return d;
    }

    // A drawing surface of at least W x H, never smaller than before.
    bool ensure_surface(std::int32_t w, std::int32_t h) {
        if (surface && surface_w >= w && surface_h >= h) return true;
        // Each side is the largest of the request, the present side and 64, so growing one never
        // shrinks the other.
        const std::int32_t nw = std::max({w, surface_w, 64}), nh = std::max({h, surface_h, 64});
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, nw, nh);
        // cairo returns an error surface rather than null, so the status is tested. The old
        // surface is replaced only after success and stays usable otherwise.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return false;
        }
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        surface = s;
        cr = cairo_create(surface);
        surface_w = nw;
        surface_h = nh;
        return true;
    }

    // Loads one cluster into the shared layout. Font, attributes and text are all set each time,
    // because the layout still holds those of the previous cluster.
    void set_cluster(FontEntry& entry, std::u16string_view cluster) {
        pango_layout_set_font_description(layout, entry.font);
        PangoAttrList* attrs = pango_attr_list_new();
        if (entry.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        // The text is passed with its length in UTF-8 bytes, not in UTF-16 units.
        const std::string utf8 = utf16_to_utf8(cluster);
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    }
};

GlyphAtlas::GlyphAtlas(GlyphAtlasTexture* texture) : impl_(std::make_unique<Impl>()) { impl_->texture = texture; }

// Defined here because destroying the unique_ptr needs the complete Impl.
GlyphAtlas::~GlyphAtlas() = default;

// Starts an empty atlas of the given size. The cached glyphs go with it, since their texture
// coordinates belong to the old contents; the font descriptions stay.
void GlyphAtlas::reset_atlas(std::int32_t size) {
    Impl& a = *impl_;
    if (a.texture) a.texture->reset(size);
    a.atlas_size = size;
    a.pack_x = a.pack_y = a.shelf_height = 0;
    a.atlas_full = false;
    for (auto& [key, entry] : a.fonts) entry.glyphs.clear();
}

// Drops the glyph records without calling the texture object. With a size of 0 no visible glyph
// fits, so reset_atlas has to follow before text is laid out again.
void GlyphAtlas::forget_texture() {
    Impl& a = *impl_;
    a.atlas_size = 0;
    a.pack_x = a.pack_y = a.shelf_height = 0;
    for (auto& [key, entry] : a.fonts) entry.glyphs.clear();
}

GlyphAtlas::FontEntry* GlyphAtlas::font_entry(const FontSpec& font) {
    Impl& a = *impl_;
    const std::u16string key = overlay_font_key(font);
    if (auto it = a.fonts.find(key); it != a.fonts.end()) return &it->second;
    // At the font limit every font is dropped, which invalidates all entry and glyph pointers. The
    // atlas space of the dropped glyphs isn't reclaimed here, so the atlas is marked full to make
    // callers stop until it is reset.
    if (a.fonts.size() >= static_cast<std::size_t>(kMaxFonts)) {
        a.clear_fonts();
        a.atlas_full = true;
    }
    FontEntry& entry = a.fonts[key];
    if (a.ensure_layout()) entry.font = a.describe(font, entry.scale);
    entry.underline = font.underline != 0;
    return &entry;
}

// Returns the cached glyph or makes it. Null means it couldn't be made: there is no font, no
// surface or no room, and only the last sets atlas_full. Nothing is cached on failure, so a later
// call tries again.
const GlyphInfo* GlyphAtlas::glyph(FontEntry& entry, std::u16string_view cluster) {
    Impl& a = *impl_;
    const std::u16string key(cluster);
    if (auto it = entry.glyphs.find(key); it != entry.glyphs.end()) return &it->second;
    if (!entry.font || !a.layout || !a.ensure_surface(64, 64)) return nullptr;
    a.set_cluster(entry, cluster);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(a.layout, nullptr, &logical);
    const std::int32_t cx = std::max(0, logical.width), cy = logical.height;
    GlyphInfo info;
    info.advance = entry.scale > 1.0 ? static_cast<std::int32_t>(std::lround(cx * entry.scale)) : cx;
    const bool blank = key == u" " || key == u"\t" || key == u"\r" || key == u"\n";
    // A margin on all sides catches ink that reaches outside the logical box. A cluster 8 wide and
    // 16 high gets m = 10 and a work area of 28 x 36.
    const std::int32_t m = cy / 2 + 2;
    // A cluster whose work area is larger than the largest atlas could never be placed
    // (labels zoomed to huge heights): it keeps only its advance, without drawing anything.
    const bool oversize = entry.scale > 1.0 || cx + 2 * m > kGrownSize || cy + 2 * m > kGrownSize;
    // These are cached with a width of 0, which layout_text_run takes as "advance only".
    if (blank || cy <= 0 || oversize) return &(entry.glyphs[key] = info);
    const std::int32_t work_w = cx + 2 * m, work_h = cy + 2 * m;
    if (!a.ensure_surface(work_w, work_h)) return nullptr;
    // cairo wants a flush before its pixels are touched directly and a mark_dirty after. The data
    // pointer is fetched after ensure_surface, which may have replaced the surface.
    cairo_surface_flush(a.surface);
    unsigned char* bits = cairo_image_surface_get_data(a.surface);
    const int stride = cairo_image_surface_get_stride(a.surface);
    // Clears only the work area, the part that is scanned below, as the surface may be larger and
    // still hold earlier glyphs.
    for (std::int32_t y = 0; y < work_h; ++y) std::fill_n(bits + std::size_t(y) * stride, work_w, 0);
    cairo_surface_mark_dirty(a.surface);
    cairo_set_operator(a.cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(a.cr, 1, 1, 1, 1);
    cairo_move_to(a.cr, m, m);
    pango_cairo_show_layout(a.cr, a.layout);
    cairo_surface_flush(a.surface);
    // The box starts inverted, so the first inked pixel sets all four sides; x1 still at -1
    // afterwards means nothing was drawn.
    std::int32_t x0 = work_w, y0 = work_h, x1 = -1, y1 = -1;
    for (std::int32_t y = 0; y < work_h; ++y) {
        const unsigned char* row = bits + std::size_t(y) * stride;
        for (std::int32_t x = 0; x < work_w; ++x)
            if (row[x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return &(entry.glyphs[key] = info);
    const std::int32_t gw = x1 - x0 + 1, gh = y1 - y0 + 1;
    // A glyph that doesn't fit in the rest of the shelf opens a new one below. The extra 1 leaves
    // an empty texel between neighbours: a glyph 10 wide at column 0 moves pack_x to 11.
    if (a.pack_x + gw + 1 > a.atlas_size) {
        a.pack_x = 0;
        a.pack_y += a.shelf_height + 1;
        a.shelf_height = 0;
    }
    if (a.pack_y + gh + 1 > a.atlas_size || gw + 1 > a.atlas_size) {
        a.atlas_full = true;
        return nullptr;
    }
    const std::int32_t px = a.pack_x, py = a.pack_y;
    a.pack_x += gw + 1;
    a.shelf_height = std::max(a.shelf_height, gh);
    // Copies the inked box out of the surface without its stride, so the texture gets rows of
    // exactly gw bytes.
    a.coverage.resize(std::size_t(gw) * std::size_t(gh));
    for (std::int32_t y = 0; y < gh; ++y)
        std::copy_n(bits + std::size_t(y0 + y) * stride + x0, gw, a.coverage.data() + std::size_t(y) * gw);
    if (a.texture) a.texture->upload(px, py, gw, gh, a.coverage.data());
    const float size = static_cast<float>(a.atlas_size);
    // Offsets run from the pen position at (m, m) to the ink: with m = 10, ink starting at column
    // 9 gives -1, an overhang to the left.
    info.offset_x = x0 - m;
    info.offset_y = y0 - m;
    info.width = gw;
    info.height = gh;
    info.u_left = px / size;
    info.v_top = py / size;
    info.u_right = (px + gw) / size;
    info.v_bottom = (py + gh) / size;
    ++a.glyphs_made;
    return &(entry.glyphs[key] = info);
}

// Appends six vertices for each visible cluster. A batch with a bad font index or text range is
// skipped and counts as done. False means a glyph or the atlas failed; vertices already appended
// for this run stay in out.
bool GlyphAtlas::layout_text_run(const OverlayCanvas& canvas, const OverlayBatch& batch,
                                 std::vector<OverlayVertex>& out) {
    Impl& a = *impl_;
    if (batch.font < 0 || batch.font >= static_cast<int>(canvas.fonts.size())) return true;
    if (std::size_t(batch.text_offset) + batch.text_length > canvas.text.size()) return true;
    FontEntry* entry = font_entry(canvas.fonts[static_cast<std::size_t>(batch.font)]);
    if (a.atlas_full) return false;
    const std::u16string_view text =
        std::u16string_view(canvas.text).substr(batch.text_offset, batch.text_length);
    // The start is rounded to whole pixels, and advances and offsets are integers, so glyph texels
    // line up with screen pixels.
    float x = std::floor(batch.x + 0.5f);
    const float y = std::floor(batch.y + 0.5f);
    const float cw = static_cast<float>(canvas.width), ch = static_cast<float>(canvas.height);
    for (const ClusterSpan& c : split_clusters(text)) {
        const GlyphInfo* g = glyph(*entry, text.substr(c.start, c.length));
        if (!g) return false;
        // The run is cut before the first cluster that would pass max_x by more than half a pixel,
        // and that still counts as success.
        if (x + static_cast<float>(g->advance) > batch.max_x + 0.5f) break;
        if (g->width > 0) {
            const float left = x + static_cast<float>(g->offset_x), top = y + static_cast<float>(g->offset_y);
            const float right = left + static_cast<float>(g->width), bottom = top + static_cast<float>(g->height);
            auto vertex = [&](float px, float py, float u, float v) {
                OverlayVertex vx{};
                // Maps pixels to clip space with y turned upwards: on an 800 x 600 canvas, the
                // point (200, 150) becomes (-0.5, 0.5).
                vx.a_pos[0] = 2.0f * px / cw - 1.0f;
                vx.a_pos[1] = 1.0f - 2.0f * py / ch;
                vx.a_pos[2] = 0;
                vx.a_pos[3] = 1;
                vx.a_uv[0] = u;
                vx.a_uv[1] = v;
                vx.a_pm[1] = static_cast<float>(kModeText);
                // The lowest byte of the colour comes first: 0x80112233 is stored as 33, 22, 11,
                // 80.
                for (int i = 0; i < 4; ++i) vx.a_color[i] = static_cast<std::uint8_t>(batch.colour >> (8 * i));
                out.push_back(vx);
            };
            vertex(left, top, g->u_left, g->v_top);
            vertex(right, top, g->u_right, g->v_top);
            vertex(left, bottom, g->u_left, g->v_bottom);
            vertex(left, bottom, g->u_left, g->v_bottom);
            vertex(right, top, g->u_right, g->v_top);
            vertex(right, bottom, g->u_right, g->v_bottom);
        }
        x += static_cast<float>(g->advance);
    }
    return true;
}

// Makes up to limit missing glyphs ahead of use. False means more are left, so call again; true
// means finished, or that going on is pointless because the atlas is full or a glyph failed.
// Cached clusters don't count towards the limit: with five missing and a limit of 2, three calls
// are needed.
bool GlyphAtlas::warm_glyphs(const FontSpec& font, std::u16string_view text, int limit) {
    Impl& a = *impl_;
    FontEntry* entry = font_entry(font);
    if (a.atlas_full) return true;
    int made = 0;
    for (const ClusterSpan& c : split_clusters(text)) {
        const std::u16string_view cluster = text.substr(c.start, c.length);
        if (entry->glyphs.count(std::u16string(cluster))) continue;
        if (made >= limit) return false;
        if (!glyph(*entry, cluster)) return true;
        ++made;
    }
    return true;
}

std::int32_t GlyphAtlas::atlas_size() const { return impl_->atlas_size; }
bool GlyphAtlas::atlas_full() const { return impl_->atlas_full; }
std::uint64_t GlyphAtlas::glyphs_made() const { return impl_->glyphs_made; }
std::size_t GlyphAtlas::font_count() const { return impl_->fonts.size(); }
std::int32_t GlyphAtlas::surface_width() const { return impl_->surface_w; }
std::int32_t GlyphAtlas::surface_height() const { return impl_->surface_h; }

}  // namespace zelkor
