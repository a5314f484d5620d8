// The small widgets of the Entity Info panel: check boxes, colour swatches, labelled value
// fields and count headings, painted on the tray's surface. The clickable ones append an
// area of kind 17 (entity_field) to the tray's areas. Sizes are dip times the UI scale,
// rounded.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/paint_surface.h"

namespace zelkor {

// A check box in a row of 18 dip at (x, y) with its label; LABEL_WIDTH 0 means 80 dip.
void draw_check_box(gui::PaintSurface& dc, int x, int y, const std::string& label, bool is_on,
                    std::int32_t value, int label_width);
// A filled swatch with a grey outline; CROSSED draws a diagonal (no material).
void draw_colour_swatch(gui::PaintSurface& dc, const gui::Rect& rect, std::uint32_t rgb,
                        bool crossed);
// A label of 64 dip, then a field box to RIGHT holding TEXT (ending in an ellipsis when
// too long); only an editable field is white and clickable.
void draw_value_field(gui::PaintSurface& dc, int x, int right, int y, const std::string& label,
                      const std::string& text, std::int32_t value, bool editable);
// "N plurals" for more than one, else the singular alone; with the developer setting on,
// two spaces, the tag letter and the id follow.
std::string count_heading(const std::string& singular, const std::string& plural,
                          std::uint64_t count, char tag, std::uint32_t id);

}  // namespace zelkor
