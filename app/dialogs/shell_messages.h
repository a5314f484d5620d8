// Two message boxes of the shell: what an import placed in the model, and the
// area of the faces the Area command acts on (repeated on the status line).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/selection/window_selection.h"
#include "platform/gui/messages.h"

namespace zelkor {

// The text of the import box; DETAILS holds items separated by " · ".
std::string import_results_text(const std::string& path, std::uint64_t faces, std::uint64_t lines,
                                std::uint64_t curves, bool locked, const std::string& details);
void show_import_results(gui::WindowId window, const std::string& path, std::uint64_t faces, std::uint64_t lines,
                         std::uint64_t curves, bool locked, const std::string& details);

// "N face(s)\n\nArea = " and the area text.
std::string selection_area_text(std::size_t faces, const std::string& area);
// The Area command: nothing when no face is targeted.
void show_selection_area(gui::WindowId window);

// The area in the document's unit, as the status line and boxes show it.
std::string wide_area_text(double square_metres);

}  // namespace zelkor
