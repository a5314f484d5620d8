// The shell's Area box: the area of the faces the Area command acts on (repeated on the
// status line).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/selection/window_selection.h"
#include "platform/gui/messages.h"

namespace zelkor {

// "N face(s)\n\nArea = " and the area text.
std::string selection_area_text(std::size_t faces, const std::string& area);
// The Area command: nothing when no face is targeted.
void show_selection_area(gui::WindowId window);

// The area and the volume in the document's unit at its display precision, as Entity Info
// and the Area box show them (format_area_shown, format_volume_shown).
std::string wide_area_text(double square_metres);
std::string wide_volume_text(double cubic_metres);

}  // namespace zelkor
