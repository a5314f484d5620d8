// The joinery the Opening tool fits into the openings it cuts, remembered for the window's
// life and handed to the tool whenever the joinery commands change it. The remembered kind and
// sizes are the typed-value state's (the Opening tool's typed width, height, sill and depth).
// UI thread only.
#pragma once
#include "generators/window_joinery.h"

namespace zelkor {

struct OpeningSettings {
    bool fit_joinery = false;
    // One light across and up, glazed and with a sill, until a joinery command changes them.
    WindowJoinerySpec joinery;
};
OpeningSettings& opening_settings();

// When the Opening tool is active: gives it the remembered sizes (through its setters), the
// joinery block and the fit-joinery flag; otherwise does nothing.
void apply_opening_settings();

}  // namespace zelkor
