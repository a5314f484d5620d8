// The idle warm-up: after the first paint, timer 9 spends idle moments on what
// the first interactions would otherwise pay for: the UI fonts' glyph caches
// (on a joinable worker drawing with pango and cairo), the tool cursors, the
// toolbar icons, the tooltip, and the overlay glyph atlas for the chrome's
// fonts. Each call does one small step; the warm-up ends for good at -1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/backend.h"
#include "render/gl/overlay_canvas.h"

namespace zelkor {

struct WarmUpState {
    std::int32_t step_index = 0;  // -1: finished
    bool timer_started = false;   // set by the first paint when it starts timer 9
    std::int32_t icon_next = 0;
    bool tooltip_warmed = false;
    bool fonts_built = false;
    std::vector<FontSpec> fonts;
    std::int32_t font_next = 0;
    std::int32_t cursors_made = 0;
    std::int32_t icons_drawn = 0;
};
WarmUpState& warm_up_state();

// The 95 printable ASCII characters and 26 more the chrome writes: 121 in all.
extern const char16_t kWarmGlyphSet[];
inline constexpr int kWarmGlyphCount = 121;

// One step (nothing while input or a paint waits, during a drag, before timer 9
// or after the end).
void warm_up_step();
// The font warm-up worker's body: lays out and draws the glyph set in both UI
// fonts, plain and anti-aliased, into a 1024 x 64 image, measured and centred.
void warm_ui_fonts(const gui::FontDesc& message, const gui::FontDesc& semibold);

}  // namespace zelkor
