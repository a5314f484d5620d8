/*
 * Builds owned pango descriptions from FontDesc records and gives a pango context its fixed
 * rendering options and resolution.
 */
#include "platform/gui/pango_font.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace zelkor::gui {

void PangoFontFree::operator()(PangoFontDescription* fd) const { pango_font_description_free(fd); }

// The underline flag is not carried over: pango takes underlining as a layout attribute, not as
// part of a font description.
PangoFontPtr pango_font(const FontDesc& font) {
    PangoFontPtr fd(pango_font_description_new());
    pango_font_description_set_family(fd.get(), font.family.c_str());
    // Pango counts 1024 units to the pixel, so 12.0 becomes 12288.
    pango_font_description_set_absolute_size(fd.get(), font.size_px * PANGO_SCALE);
    pango_font_description_set_weight(fd.get(), static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_style(fd.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return fd;
}

void configure_text_context(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    // The context holds its own copy by now, so this one can go.
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96.0);
}

}  // namespace zelkor::gui
