// The steps the woodworking commands share: measuring the board they cut from the selected
// faces (or the whole edited mesh), the refusal when no board can be measured, and the
// second half of their status line, which reports what the cut did to the mesh and whether
// the board is still a sound solid. Linear in the faces measured. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generators/board_faces.h"
#include "generators/panel_box.h"

namespace zelkor {

class Mesh;
struct AppState;

// The oriented box of the listed faces of MESH as a board; false for an empty list, when the
// box cannot be fitted or when it is not a valid board at tolerance 1e-4.
bool measure_board(const Mesh& mesh, const std::vector<std::uint32_t>& faces, PanelBox& box);
// The faces of selected_or_all_faces that are alive in the root mesh, counted into MEASURED,
// then measure_board of them on the root mesh.
bool selected_board(AppState& state, PanelBox& box, std::size_t& measured);
// Writes the no-board refusal of COMMAND ("Groove", "Rabbet", ...) into the status line.
void refuse_no_board(AppState& state, std::string_view command, std::size_t measured);
// " | ... faces ... | solid OK/BROKEN: V - E + F = ... | ... m³" and " · Ctrl+Z undoes" when
// CHANGED, else " · nothing cut"; at most what a buffer of 512 UTF-16 units holds.
std::string board_cut_report(const ReringStats& stats, bool changed);

// printf into a string of any length (the numbers in the "C" form the window keeps).
std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// TEXT cut to what a status buffer of CAPACITY characters (UTF-16 units, the terminator
// included) holds, never inside a code point.
std::string bounded_status(const std::string& text, std::size_t capacity);

}  // namespace zelkor
