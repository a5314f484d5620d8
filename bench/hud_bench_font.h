// The font the heads-up display's benchmarks draw with.
#pragma once
#include "app/hud/gdi_objects.h"

namespace zelkor {

inline GdiFont hud_font() {
    GdiFont f;
    f.face = "DejaVu Sans";
    f.height = -12;
    return f;
}

}  // namespace zelkor
