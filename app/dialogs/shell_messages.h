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

// The area in the document's unit, as the status line and boxes show it.
std::string wide_area_text(double square_metres);

}  // namespace zelkor
