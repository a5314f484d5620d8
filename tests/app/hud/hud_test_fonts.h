// The font and the measuring context the HUD tests draw with.
#pragma once
#include "app/hud/gdi_objects.h"
#include "platform/gui/paint_surface.h"

namespace zelkor::testing {

inline GdiFont dejavu(std::int32_t height = -12) {
    GdiFont f;
    f.face = "DejaVu Sans";
    f.height = height;
    return f;
}

inline const gui::TextMeasurer& test_measurer() {
    static const gui::TextMeasurer m;
    return m;
}

}  // namespace zelkor::testing
