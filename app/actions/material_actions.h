// The window's actions on the current material of the document's library: its name texts
// and the Paint prompt, choosing it by number, duplicate, systematic rename, the four factor
// nudges, the procedural texture, painting the selected faces and the two-click quick
// replacement of one material by another across the model. Every edit is one undo step
// through run_command and ends in one status sentence. UI thread only; each action costs a
// pass over the library, the painted faces or (replacement) the document's meshes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

// The material's name; "mat%u" with its index when the name is empty, "(none)" for an index
// outside the library.
std::string material_name(std::uint32_t index);
// material_name; with Developer Info on "%s (%u)": the name and the index.
std::string material_display_name(std::int32_t index);
// While the Paint tool is active: "Click a face to paint it with " and the current
// material's display name and "."; otherwise PREFIX directly followed by that name.
void show_paint_prompt(const std::string& prefix);
// Nothing with an empty library; else the current material and the Paint tool's material
// become N modulo the library size, and the Paint (or "Mat: ") prompt shows.
void select_material_index(std::uint32_t n);

// The current material brought back to the last valid index when it lies at or past the
// library's end (the Paint tool's material follows). Nothing with an empty library.
void clamp_current_material();

void do_duplicate_material();
// No dialog: the current material i is named "Mat <i+1>", with "_2", "_3", ... appended
// while another material has that name.
void do_rename_material();
// Each channel (or the factor) moves by STEP and is held to 0..1.
void do_nudge_material_albedo(float step);
void do_nudge_material_metallic(float step);
void do_nudge_material_opacity(float step);
void do_nudge_material_roughness(float step);
// PATTERN 0 none, 1 checker, 2 brick, tiled WIDTH x HEIGHT metres; offset and rotation kept.
void do_texture_material(std::uint8_t pattern, float width, float height);

// Paints FACES of the edited mesh (the open group's, else the root mesh) with the current
// material; false (and "Paint: no face selected") when no face could be painted.
bool do_paint_selection(const std::vector<std::uint32_t>& faces);

// "Default" for a negative id, else material_name of the id.
std::string replace_material_label(std::int64_t id);
// The quick replacement switched on: waiting for the material to replace.
void begin_replace_material();
// Esc: switches the quick replacement off; false (nothing written) while it is off.
bool cancel_replace_material();
// A left press at viewport pixel (X, Y): false while the quick replacement is off; else the
// press is consumed, a hit takes the source material or, with one taken, replaces it by the
// hit's material everywhere; a miss changes nothing.
bool handle_replace_material_click(std::int32_t x, std::int32_t y);

}  // namespace zelkor
