#include "platform/gui/pango_font.h"

#include <pango/pango.h>

namespace zelkor::gui {

void PangoFontFree::operator()(PangoFontDescription* fd) const { pango_font_description_free(fd); }

PangoFontPtr pango_font(const FontDesc& font) {
    PangoFontPtr fd(pango_font_description_new());
    pango_font_description_set_family(fd.get(), font.family.c_str());
    pango_font_description_set_absolute_size(fd.get(), font.size_px * PANGO_SCALE);
    pango_font_description_set_weight(fd.get(), static_cast<PangoWeight>(font.weight));
    return fd;
}

}  // namespace zelkor::gui
