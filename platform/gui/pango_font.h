// A pango font description from the layer's font record: one place that turns a
// FontDesc (family, pixel height at 96 DPI, weight) into what pango lays text out with.
#pragma once
#include <memory>

#include "platform/gui/backend.h"

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoContext PangoContext;

namespace zelkor::gui {

struct PangoFontFree {
    void operator()(PangoFontDescription* fd) const;
};
using PangoFontPtr = std::unique_ptr<PangoFontDescription, PangoFontFree>;

// The family, the absolute size in pixels and the weight of FONT.
PangoFontPtr pango_font(const FontDesc& font);

// The options every text of the program is laid out with, so that a text measured in one
// place has the same size everywhere: greyscale antialiasing, slight hinting and
// whole-pixel metrics, at 96 DPI.
void configure_text_context(PangoContext* context);

}  // namespace zelkor::gui
