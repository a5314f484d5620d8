// The cairo/pango painter shared by the GTK and headless backends. Every call checks its
// input before cairo sees it: a cairo context that meets a bad value (a negative dash, a
// singular matrix) stops drawing for good, so such calls are dropped here instead.
#include "platform/gui/paint_surface.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/gui/pango_font.h"

namespace zelkor::gui {

namespace {

// Draws shapes, text and images through cairo and Pango, on a borrowed context or on an image of
// its own. A PaintPath only records steps; clips, fills and strokes replay them into cairo once
// drawable() has passed them. Drawn and measured text share make_layout and layout_extent, so both
// follow the same rules for marks, wrapping and ellipsis. State set on the context stays until
// restore(), so methods that need a temporary clip, matrix or operator wrap it in a save and
// restore of their own.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Limits the magnitude only, so negative values and zero pass; callers that need a positive size
// test that themselves.
bool coordinate_ok(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxPaintCoordinate; }

void set_source(cairo_t* cr, Argb c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
}

// Replaces the context's current path, so nothing left from an earlier call is joined to it. The
// steps go to cairo unchecked: callers must have tested drawable() first.
void add_path(cairo_t* cr, const PaintPath& path) {
    cairo_new_path(cr);
    for (const PaintPath::Step& s : path.steps()) {
        switch (s.op) {
        case PaintPath::Op::Move: cairo_move_to(cr, s.v[0], s.v[1]); break;
        case PaintPath::Op::Line: cairo_line_to(cr, s.v[0], s.v[1]); break;
        case PaintPath::Op::Curve: cairo_curve_to(cr, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]); break;
        case PaintPath::Op::Arc: cairo_arc(cr, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4]); break;
        case PaintPath::Op::ArcNegative: cairo_arc_negative(cr, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4]); break;
        case PaintPath::Op::Close: cairo_close_path(cr); break;
        }
    }
}

cairo_fill_rule_t fill_rule(FillRule rule) {
    return rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// TEXT up to its first NUL, as valid UTF-8 (broken sequences become U+FFFD).
std::string clean_utf8(std::string_view text) {
    // The cut comes before the check because g_utf8_validate rejects a NUL inside the given
    // length.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid ? valid : "");
    g_free(valid);
    return out;
}

struct LayoutFree {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutFree>;

// The one layout of every drawn and measured text. WIDTH (pixels, > 0) is the line width
// for wrapping and for the end ellipsis.
LayoutPtr make_layout(PangoContext* context, std::string_view text, const FontDesc& font,
                      const TextFormat& format, int width) {
    std::string shown = clean_utf8(text);
    PangoAttrList* attrs = pango_attr_list_new();
    // Turns '&' marks into underlines: "Save &As" becomes "Save As" with bytes 5 to 6 underlined,
    // "A && B" becomes "A & B", and a lone '&' at the very end is kept as it is.
    if (format.prefix) {
        std::string out;
        out.reserve(shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != '&' || i + 1 == shown.size()) {
                out += shown[i];
                continue;
            }
            ++i;
            if (shown[i] == '&') {
                out += '&';
                continue;
            }
            // The character after the mark is underlined: all its bytes.
            const std::size_t start = out.size();
            // clean_utf8 has made the text valid, so the lead byte gives the sequence length: 0xC3
            // starts a two-byte character. Underlining only part of a character would split it.
            std::size_t len = 1;
            const auto lead = static_cast<unsigned char>(shown[i]);
            if (lead >= 0xF0) len = 4;
            else if (lead >= 0xE0) len = 3;
            else if (lead >= 0xC0) len = 2;
            len = std::min(len, shown.size() - i);
            out.append(shown, i, len);
            // One less than the length, as the loop's own increment takes the last byte.
            i += len - 1;
            PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            // Pango counts attribute positions in bytes of the final text, so they are taken from
            // the output, which has lost its marks; the end is exclusive.
            u->start_index = static_cast<guint>(start);
            u->end_index = static_cast<guint>(out.size());
            pango_attr_list_insert(attrs, u);
        }
        shown = std::move(out);
    }
    // With no start and end set, the attribute covers the whole text.
    if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    LayoutPtr layout(pango_layout_new(context));
    pango_layout_set_font_description(layout.get(), pango_font(font).get());
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout.get(), shown.data(), static_cast<int>(shown.size()));
    // Wrapping wins over the ellipsis when both are asked for. Without a positive width neither
    // applies and the text stays on one line.
    if (format.wrap && width > 0) {
        pango_layout_set_width(layout.get(), width * PANGO_SCALE);
        // Breaks between words, and inside a word only when it is too long for a line.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout.get(), format.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                                 : format.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                                    : PANGO_ALIGN_LEFT);
    } else {
        // Line breaks in the text do not start new lines in this mode. Alignment is not set here,
        // because show() moves the start point by the measured width instead.
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        if (format.end_ellipsis && width > 0) {
            pango_layout_set_width(layout.get(), width * PANGO_SCALE);
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        }
    }
    return layout;
}

// Uses the logical extents, not the inked ones, so spaces count and empty text still has a line
// height. The ascent is the distance from the top to the first baseline, rounded to whole pixels.
TextExtent layout_extent(PangoLayout* layout) {
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    TextExtent e;
    e.width = logical.width;
    e.height = logical.height;
    e.ascent = PANGO_PIXELS(pango_layout_get_baseline(layout));
    e.ok = true;
    return e;
}

// Gives -1 for "no limit", which make_layout recognises by its tests for a width above 0.
int layout_width(const TextFormat& format, int width) {
    return (format.wrap || format.end_ellipsis) && width > 0 ? width : -1;
}

}  // namespace

// A size of 0, a negative one, NaN and infinity are all refused; kMaxFontPx itself is allowed.
// Text calls return an empty extent for a font that fails.
bool font_usable(const FontDesc& font) {
    return std::isfinite(font.size_px) && font.size_px > 0.0 && font.size_px <= kMaxFontPx;
}

// --- PaintPath -------------------------------------------------------------------------

void PaintPath::move_to(double x, double y) { steps_.push_back({Op::Move, {x, y, 0, 0, 0, 0}}); }
void PaintPath::line_to(double x, double y) { steps_.push_back({Op::Line, {x, y, 0, 0, 0, 0}}); }
void PaintPath::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
    steps_.push_back({Op::Curve, {x1, y1, x2, y2, x3, y3}});
}
// A sweep beyond a full turn draws the same circle; it is cut to one turn so that the
// flattening stays bounded whatever the angles.
void PaintPath::arc(double cx, double cy, double r, double a0, double a1) {
    // Angles that are not finite are stored as they are; drawable() then refuses the whole path.
    if (std::isfinite(a0) && std::isfinite(a1) && a1 - a0 > kTwoPi) a1 = a0 + kTwoPi;
    steps_.push_back({Op::Arc, {cx, cy, r, a0, a1, 0}});
}
void PaintPath::arc_negative(double cx, double cy, double r, double a0, double a1) {
    // The mirror of arc(): only a falling sweep is cut, so 0 to -10 is stored as 0 to about
    // -6.283.
    if (std::isfinite(a0) && std::isfinite(a1) && a0 - a1 > kTwoPi) a1 = a0 - kTwoPi;
    steps_.push_back({Op::ArcNegative, {cx, cy, r, a0, a1, 0}});
}
// With positive sizes the corners run clockwise on a y-down surface. Making one of the two sizes
// negative reverses the direction, which matters under the winding rule where shapes overlap.
void PaintPath::rectangle(double x, double y, double w, double h) {
    move_to(x, y);
    line_to(x + w, y);
    line_to(x + w, y + h);
    line_to(x, y + h);
    close();
}
void PaintPath::close() { steps_.push_back({Op::Close, {0, 0, 0, 0, 0, 0}}); }

// One bad step refuses the whole path, so no shape is drawn in part. An empty path passes: the
// fills and strokes test empty() themselves, while clip_path() lets it clip everything away.
bool PaintPath::drawable() const {
    for (const Step& s : steps_) {
        switch (s.op) {
        case Op::Close: break;
        case Op::Move:
        case Op::Line:
            if (!coordinate_ok(s.v[0]) || !coordinate_ok(s.v[1])) return false;
            break;
        case Op::Curve:
            for (double v : s.v)
                if (!coordinate_ok(v)) return false;
            break;
        case Op::Arc:
        case Op::ArcNegative:
            // Centre, radius and both angles share the coordinate limit; the sixth value is unused
            // filler.
            if (!coordinate_ok(s.v[0]) || !coordinate_ok(s.v[1]) || !coordinate_ok(s.v[2]) ||
                !coordinate_ok(s.v[3]) || !coordinate_ok(s.v[4]))
                return false;
            break;
        }
    }
    return true;
}

// --- PaintSurface ------------------------------------------------------------------------

PaintSurface::PaintSurface(cairo_t* cr, int width, int height) : PaintSurface(cr, width, height, false) {}

PaintSurface::PaintSurface(cairo_t* cr, int width, int height, bool owns_context)
    : cr_(cr), width_(std::max(width, 0)), height_(std::max(height, 0)), owns_cr_(owns_context) {}

// Undoes the saves still open, so a borrowed context goes back at the level it came with. Clips
// and translations made outside any save() stay on it.
PaintSurface::~PaintSurface() {
    while (depth_ > 0) restore();
    if (context_) g_object_unref(context_);
    if (owns_cr_) cairo_destroy(cr_);
}

void PaintSurface::save() {
    cairo_save(cr_);
    ++depth_;
}

void PaintSurface::restore() {
    // A restore without a matching save would put the cairo context into its lasting error state.
    // The count covers only saves made through save().
    if (depth_ <= 0) return;
    cairo_restore(cr_);
    --depth_;
}

void PaintSurface::translate(double dx, double dy) {
    // Checks this one step only; accepted translations add up in the matrix until restore().
    if (!coordinate_ok(dx) || !coordinate_ok(dy)) return;
    cairo_translate(cr_, dx, dy);
}

// A bad or empty rectangle clips everything away instead of leaving the clip as it was, so later
// drawing cannot spill outside the area meant. Clips only ever shrink; restore() is the way back
// to a wider one.
void PaintSurface::clip_rect(double x, double y, double w, double h) {
    cairo_new_path(cr_);
    if (coordinate_ok(x) && coordinate_ok(y) && coordinate_ok(w) && coordinate_ok(h) && w > 0 && h > 0)
        cairo_rectangle(cr_, x, y, w, h);
    else
        cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
}

void PaintSurface::clip_path(const PaintPath& path, FillRule rule) {
    if (path.drawable()) {
        add_path(cr_, path);
    } else {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, 0, 0, 0, 0);
    }
    // The rule stays set on the context after the clip, which is why each path fill sets its own.
    cairo_set_fill_rule(cr_, fill_rule(rule));
    cairo_clip(cr_);
}

// Affects shapes only; cairo takes the antialiasing of text from the font options. save() and
// restore() cover this setting.
void PaintSurface::set_antialias(bool on) {
    cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void PaintSurface::fill_rect(const Rect& r, std::uint32_t rgb) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    set_source(cr_, opaque_rgb(rgb));
    cairo_new_path(cr_);
    // Subtracts in double, so a rectangle reaching from far negative to far positive does not
    // overflow an integer.
    cairo_rectangle(cr_, r.left, r.top, static_cast<double>(r.right) - r.left, static_cast<double>(r.bottom) - r.top);
    cairo_fill(cr_);
}

void PaintSurface::fill_rect(double x, double y, double w, double h, Argb colour) {
    // The coordinate checks come first because NaN would slip through the comparisons with 0.
    if (!coordinate_ok(x) || !coordinate_ok(y) || !coordinate_ok(w) || !coordinate_ok(h) || w <= 0 || h <= 0)
        return;
    set_source(cr_, colour);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

void PaintSurface::fill_path(const PaintPath& path, Argb colour, FillRule rule) {
    if (path.empty() || !path.drawable()) return;
    add_path(cr_, path);
    cairo_set_fill_rule(cr_, fill_rule(rule));
    set_source(cr_, colour);
    cairo_fill(cr_);
}

void PaintSurface::fill_path(const PaintPath& path, const LinearGradient& g, FillRule rule) {
    if (path.empty() || !path.drawable()) return;
    // Tested before the pattern exists, so this return has nothing to release.
    if (!coordinate_ok(g.x0) || !coordinate_ok(g.y0) || !coordinate_ok(g.x1) || !coordinate_ok(g.y1)) return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(g.x0, g.y0, g.x1, g.y1);
    for (const GradientStop& s : g.stops) {
        // std::clamp passes NaN through unchanged, so such stops are skipped. Finite offsets are
        // pulled into range: 1.4 becomes 1.0.
        if (!std::isfinite(s.offset)) continue;
        const Argb c = s.colour;
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(s.offset, 0.0, 1.0), ((c >> 16) & 0xFF) / 255.0,
                                          ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
    }
    // Without this, cairo extends the end colours past both ends of the gradient line.
    if (g.repeat) cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    add_path(cr_, path);
    cairo_set_fill_rule(cr_, fill_rule(rule));
    cairo_set_source(cr_, pattern);
    cairo_fill(cr_);
    // The context keeps its own reference to the source pattern, so only this one is dropped.
    cairo_pattern_destroy(pattern);
}

// Fills every other pixel and leaves the rest untouched, so the background shows between them.
// Only the lowest bit of the phase counts: 0 inks (0,0) and (1,1) of the tile, 1 inks the other
// two.
void PaintSurface::fill_path_checkered(const PaintPath& path, Argb colour, int phase, FillRule rule) {
    if (path.empty() || !path.drawable()) return;
    // A 2 x 2 tile repeated from the user origin, taken pixel for pixel.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        return;
    }
    cairo_surface_flush(tile);
    const std::uint32_t a = colour >> 24;
    // ARGB32 pixels hold colour already multiplied by alpha. Adding 127 rounds to nearest: 101 at
    // alpha 128 gives 51, where plain division would give 50.
    const auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    const std::uint32_t ink = a << 24 | premultiplied((colour >> 16) & 0xFF) << 16 |
                              premultiplied((colour >> 8) & 0xFF) << 8 | premultiplied(colour & 0xFF);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const std::uint32_t v = (x + y + (phase & 1)) % 2 == 0 ? ink : 0u;
            // Rows are found by cairo's stride, which need not be 8 bytes. Each pixel is a whole
            // 32-bit word in native byte order, so it is copied as one.
            std::memcpy(data + y * stride + x * 4, &v, 4);
        }
    // Pairs with the flush above: pixels written directly must be announced, or cairo may use a
    // stale copy.
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Keeps the pixels hard; a smoothing filter would blend ink and gaps into a flat tint at
    // fractional positions.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    add_path(cr_, path);
    cairo_set_fill_rule(cr_, fill_rule(rule));
    cairo_set_source(cr_, pattern);
    cairo_fill(cr_);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

void PaintSurface::stroke_path(const PaintPath& path, Argb colour, const StrokeStyle& style) {
    if (path.empty() || !path.drawable()) return;
    if (!std::isfinite(style.width) || style.width <= 0 || style.width > kMaxPaintCoordinate) return;
    double total = 0;
    // A single bad dash drops the whole stroke, before anything on the context has changed.
    for (double d : style.dashes) {
        if (!std::isfinite(d) || d < 0 || d > kMaxPaintCoordinate) return;
        total += d;
    }
    if (!std::isfinite(style.dash_offset)) return;
    add_path(cr_, path);
    cairo_set_line_width(cr_, style.width);
    cairo_set_line_cap(cr_, style.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : style.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, style.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : style.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
    // cairo treats a list of only zeros as an error, so it draws a solid line here, as an empty
    // list does.
    if (total > 0)
        cairo_set_dash(cr_, style.dashes.data(), static_cast<int>(style.dashes.size()),
                       std::fmod(style.dash_offset, total));
    else
        cairo_set_dash(cr_, nullptr, 0, 0);
    set_source(cr_, colour);
    cairo_stroke(cr_);
    // Leaves no dashes behind on the context for later drawing.
    cairo_set_dash(cr_, nullptr, 0, 0);
}

// The Pango context is made on first use and belongs to the surface; callers must not release it.
// It is updated on every call because translate() or restore() may have changed the matrix since
// the last text.
PangoContext* PaintSurface::context() {
    if (!context_) {
        context_ = pango_cairo_create_context(cr_);
        configure_text_context(context_);
    }
    pango_cairo_update_context(cr_, context_);
    return context_;
}

TextExtent PaintSurface::show(double x, double y, const Rect* clip, int width, std::string_view text,
                              const FontDesc& font, Argb colour, const TextFormat& format) {
    if (!font_usable(font) || !coordinate_ok(x) || !coordinate_ok(y)) return {};
    LayoutPtr layout = make_layout(context(), text, font, format, width);
    TextExtent e = layout_extent(layout.get());
    if (clip) {
        if (!format.wrap) {
            // x starts at the rectangle's left edge: 40 pixels of text in a 100-pixel rectangle at
            // 10 starts at 10 + 30 = 40. Text wider than the rectangle gets a negative shift and
            // sticks out on both sides. Wrapped text skips this, as Pango aligns its lines, and
            // always starts at the top.
            if (format.align == TextAlign::Center) x += (clip->width() - e.width) / 2;
            else if (format.align == TextAlign::Right) x = clip->right - e.width;
            if (format.vcenter) y += (clip->height() - e.height) / 2;
        }
    }
    cairo_save(cr_);
    if (clip && format.clip) {
        cairo_new_path(cr_);
        // A rectangle with a negative size becomes an empty clip: nothing shows, but the extent is
        // still reported and returned.
        cairo_rectangle(cr_, clip->left, clip->top, std::max(clip->width(), 0), std::max(clip->height(), 0));
        cairo_clip(cr_);
    }
    set_source(cr_, colour);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout.get());
    // Showing the layout leaves a current point, and cairo_restore does not bring back the earlier
    // path, so it is cleared by hand.
    cairo_new_path(cr_);
    cairo_restore(cr_);
    // Rounds down rather than towards zero, so -0.5 gives -1 and the box stays aligned left of the
    // origin too.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    // Passes the caller's own text, with any '&' marks still in it, and a box in user coordinates,
    // before any translation.
    on_text_run(text, Rect{ix, iy, ix + e.width, iy + e.height});
    return e;
}

void PaintSurface::draw_text(const Rect& rect, const std::string& text, const FontDesc& font, std::uint32_t rgb) {
    TextFormat f;
    f.vcenter = true;
    show(rect.left, rect.top, &rect, -1, text, font, opaque_rgb(rgb), f);
}

TextExtent PaintSurface::draw_text(const Rect& rect, std::string_view text, const FontDesc& font, Argb colour,
                                   const TextFormat& format) {
    return show(rect.left, rect.top, &rect, layout_width(format, rect.width()), text, font, colour, format);
}

// With no rectangle there is nothing to align to or clip by; the point is the top left of the
// text, not its baseline.
TextExtent PaintSurface::draw_text_at(double x, double y, std::string_view text, const FontDesc& font,
                                      Argb colour) {
    return show(x, y, nullptr, -1, text, font, colour, TextFormat{});
}

TextExtent PaintSurface::measure_text(std::string_view text, const FontDesc& font, const TextFormat& format,
                                      int wrap_width) {
    if (!font_usable(font)) return {};
    // The temporary layout lives until the end of the full expression, so the raw pointer stays
    // valid while it is measured.
    return layout_extent(make_layout(context(), text, font, format, layout_width(format, wrap_width)).get());
}

void PaintSurface::draw_image(int x, int y, const std::uint8_t* bgrx, int w, int h, bool bottom_up) {
    // 32767 is the largest side cairo accepts for an image; it also keeps w * 4 within an int.
    if (!bgrx || w <= 0 || h <= 0 || w > 32767 || h > 32767) return;
    ImageView view{bgrx, w, h, w * 4, false};
    if (!bottom_up) {
        draw_image(view, x, y, w, h, false);
        return;
    }
    // The last row first: the same copy through a flipped matrix.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
    if (stride != w * 4) return;
    cairo_surface_t* image = cairo_image_surface_create_for_data(const_cast<unsigned char*>(bgrx),
                                                                 CAIRO_FORMAT_RGB24, w, h, stride);
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_translate(cr_, x, static_cast<double>(y) + h);
    cairo_scale(cr_, 1, -1);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
    // Finishing makes cairo let go of the caller's pixels even if something still holds a
    // reference to the surface.
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
}

void PaintSurface::draw_image(const ImageView& img, double x, double y, double w, double h, bool filtered) {
    if (!img.pixels || img.width <= 0 || img.height <= 0 || img.width > 32767 || img.height > 32767) return;
    // Rows may be padded but not overlap, and must begin on whole 32-bit pixels.
    if (img.stride < img.width * 4 || img.stride % 4 != 0) return;
    if (!coordinate_ok(x) || !coordinate_ok(y) || !coordinate_ok(w) || !coordinate_ok(h) || w <= 0 || h <= 0)
        return;
    // The surface only borrows the rows; it is finished before this returns.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(img.pixels), img.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, img.width,
        img.height, img.stride);
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_translate(cr_, x, y);
    // Comes after the clip and the translation, which are in destination units; scaling first
    // would scale the offset too. A 100-pixel image drawn 50 wide gets a factor of 0.5.
    cairo_scale(cr_, w / img.width, h / img.height);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), filtered ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // Repeats the edge pixels outwards, so filtering at the border does not mix in transparency
    // and fade the edges.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
}

// Copies the rectangle to the same place it has in the source, measured from the user origin.
void PaintSurface::copy_rect(const ImagePaintSurface& source, const Rect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    cairo_surface_flush(source.image_);
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, source.image_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    // Replaces the target pixels, alpha included, instead of blending over them. The clip above
    // keeps the paint inside the rectangle.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void PaintSurface::on_text_run(std::string_view, const Rect&) {}

// --- ImagePaintSurface --------------------------------------------------------------------

namespace {
cairo_surface_t* new_image(int width, int height) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::clamp(width, 0, 32767),
                                      std::clamp(height, 0, 32767));
}
}  // namespace

// The size passed on is clamped just as new_image() clamps it, so width() and height() match the
// real image.
ImagePaintSurface::ImagePaintSurface(int width, int height)
    : ImagePaintSurface(new_image(width, height), std::clamp(width, 0, 32767), std::clamp(height, 0, 32767)) {}

ImagePaintSurface::ImagePaintSurface(cairo_surface_t* image, int width, int height)
    : PaintSurface(cairo_create(image), width, height, true), image_(image) {}

ImagePaintSurface::~ImagePaintSurface() {
    // The context holds its own reference to the image; the base releases the context.
    cairo_surface_destroy(image_);
}

// Returns straight alpha, undoing the stored multiplication. Points outside give 0, the same as a
// fully transparent pixel. Rounding loses some detail at low alpha: a stored 51 at alpha 128 gives
// (51 * 255 + 64) / 128 = 102.
Argb ImagePaintSurface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    cairo_surface_flush(image_);
    const unsigned char* data = cairo_image_surface_get_data(image_);
    const int stride = cairo_image_surface_get_stride(image_);
    if (!data) return 0;
    std::uint32_t v;
    std::memcpy(&v, data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, 4);
    const std::uint32_t a = v >> 24;
    // Also keeps the division below from dividing by zero.
    if (a == 0) return 0;
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

// Rows run from the top without padding, four bytes per pixel in the order red, green, blue,
// alpha: 0x80FF0000 becomes FF 00 00 80.
std::vector<std::uint8_t> ImagePaintSurface::rgba() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width()) * height() * 4);
    std::size_t k = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            const Argb c = pixel(x, y);
            out[k++] = static_cast<std::uint8_t>(c >> 16);
            out[k++] = static_cast<std::uint8_t>(c >> 8);
            out[k++] = static_cast<std::uint8_t>(c);
            out[k++] = static_cast<std::uint8_t>(c >> 24);
        }
    return out;
}

// --- TextMeasurer -------------------------------------------------------------------------

TextMeasurer::TextMeasurer() : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
    // The same setup as in PaintSurface::context(), so text measured without a surface uses the
    // same options.
    configure_text_context(context_);
}

TextMeasurer::~TextMeasurer() { g_object_unref(context_); }

// Works as measure_text() does, but no surface matrix is involved.
TextExtent TextMeasurer::measure(std::string_view text, const FontDesc& font, const TextFormat& format,
                                 int wrap_width) const {
    if (!font_usable(font)) return {};
    return layout_extent(make_layout(context_, text, font, format, layout_width(format, wrap_width)).get());
}

}  // namespace zelkor::gui
