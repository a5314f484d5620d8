// The remembered opening values of the Opening tool (its typed sizes and its joinery, kept in
// the typed-value state) and their hand-over to the tool. UI thread only.
#pragma once
#include "app/app_state.h"

namespace zelkor {

// The remembered joinery of the window's Opening tool.
OpeningSettings& opening_settings();

// When the Opening tool is active: gives it the remembered sizes (through its setters), the
// joinery block and the fit-joinery flag; otherwise does nothing.
void apply_opening_settings();

}  // namespace zelkor
