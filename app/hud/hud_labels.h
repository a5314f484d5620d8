// The two looks of short HUD texts beside the cursor or a model point (a pale hint label
// that flips away from the viewport's edges, and a white framed box kept inside the
// viewport), an anti-aliased styled line, and the shortening of long texts with "…". Each
// costs one measurement (cached) and a few primitives.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/hud/gdiplus_surface.h"

namespace zelkor {

// A hint label anchored at (X, Y) in viewport pixels of a VIEW_WIDTH x VIEW_HEIGHT viewport;
// numbers in TEXT show the user's decimal mark. Nothing for an empty text.
void draw_hint_label(GdiplusSurface& surface, GdiOverlay& painter, float x, float y, std::u16string_view text,
                     int view_width, int view_height);

// One line of TEXT in COLOUR with its top-left near (X, Y), in a white framed box kept
// inside the viewport. Leaves the painter's background transparent and its text colour
// COLOUR.
void draw_boxed_text(GdiOverlay& painter, int x, int y, std::u16string_view text, ColorRef colour, int view_width,
                     int view_height);

// One anti-aliased line in a device-context colour with a width and a dash style (0 solid,
// 1 dash, 2 dot).
void draw_styled_line(GdiplusSurface& surface, ColorRef colour, float x0, float y0, float x1, float y1, float width,
                      std::int32_t dash_style);


}  // namespace zelkor
