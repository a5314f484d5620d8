// The chrome scale: one process-wide factor by which every chrome size in
// device-independent pixels is multiplied, set from the window's DPI or the
// ZELKOR_UI_SCALE override, plus the UI message fonts at that scale.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/gui/backend.h"

namespace zelkor {

extern float g_ui_scale;

// Size in device-independent pixels times the scale, rounded half away from zero.
std::int32_t ui_scaled(std::int32_t dip);

// The scale text parser: spaces and tabs ignored, ',' as the decimal point, a
// trailing '%' divides by 100; the rest must be one number from 0.5 to 4. 0 when the
// text gives no valid scale.
float parse_ui_scale(std::string_view text);
// ZELKOR_UI_SCALE parsed once (1 to 31 UTF-16 units, characters above 127 read
// as '?'); 0 when absent or unusable.
float ui_scale_override();
void reset_ui_scale_for_testing();

// The window's DPI (96 when unknown); with window 0 the system DPI.
unsigned window_dpi(gui::Backend& backend, gui::WindowId window);
// Sets the scale for a DPI (the override wins), drops the caches that depend on
// it, and sets the window's icons for the DPI (32 and 16 pixels at 96 DPI).
void apply_window_dpi(gui::Backend& backend, gui::WindowId window, unsigned dpi);
// Increased whenever the scale changes; the icon bitmaps and thumbnails made at an older
// one are dropped by their caches.
std::uint64_t thumbnail_generation();

// The UI font at the current scale, and its semibold variant; each is rebuilt
// only when the scale changed.
gui::FontDesc ui_message_font(gui::Backend& backend);
gui::FontDesc ui_semibold_font(gui::Backend& backend);
// How many times the message font was built (the cache's misses).
int ui_message_font_builds();

}  // namespace zelkor
