// The small widgets of the Entity Info panel, drawn with cairo: check boxes,
// colour swatches, labelled value fields and count headings. The clickable
// ones append a hit region of kind 17 to the tray's regions. Sizes are dip
// times the UI scale, rounded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

typedef struct _cairo cairo_t;

namespace zelkor {


// A check box in a row of 18 dip at (x, y) with its label; LABEL_WIDTH 0 means 80 dip.
void draw_check_box(cairo_t* cr, int x, int y, const std::string& label, bool is_on, std::int32_t value,
                    int label_width);
// A filled swatch with a grey outline; CROSSED draws a diagonal (no material).
void draw_colour_swatch(cairo_t* cr, const gui::Rect& rect, std::uint32_t rgb, bool crossed);
// A label of 64 dip, then a field box to RIGHT holding TEXT (ending in an
// ellipsis when too long); only an editable field is clickable.
void draw_value_field(cairo_t* cr, int x, int right, int y, const std::string& label, const std::string& text,
                      std::int32_t value, bool editable);
// "N plurals" for more than one, else the singular alone; with the developer
// setting on, two spaces, the tag letter and the id follow.
std::string count_heading(const std::string& singular, const std::string& plural, std::uint64_t count, char tag,
                          std::uint32_t id);

}  // namespace zelkor
