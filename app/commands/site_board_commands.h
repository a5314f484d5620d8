// The Site and Panel menus' commands and the align and numbering commands of the parts:
// contour checks and repairs, draping, moving, flattening and cropping the site, buildings
// from linework, merged masses, roads, boards and their joinery, Push Face, aligning the
// top-level parts and numbering them. Each finds its targets, refuses in the status line
// with a sentence that says what to select, runs one undoable command and reports in one
// status text. The apply steps take the typed prompt's value in metres. UI thread only.
#pragma once
#include <cstdint>

namespace zelkor {

// ---- Contours (site_handlers.cpp) ----
void do_check_contours();
void do_join_contours();
void do_extrude_up_to_contours();

// ---- Moving, flattening and cropping the site (site_handlers.cpp) ----
// DIRECTION 1 lands the vertices on the geometry above them, 0 on what lies below.
void do_drape(std::int32_t direction);
void apply_move_to_z(float z);
void do_move_to_plane();
void apply_flatten_to_z(float z);
void do_crop_to_boundary();

// ---- Buildings and roads (site_handlers.cpp) ----
void apply_generate_buildings(float height);
void do_merge_buildings();
void apply_road_profile(float drop);

// ---- Boards and joinery (board_handlers.cpp) ----
void apply_new_board(float thickness);
// KIND 0 LED strip, 1 sliding-door track, 2 flush handle.
void apply_groove(std::int32_t kind, float offset);
void apply_rabbet(float width);
void apply_rabbet_pair(float lap);
// AXIS 0 length, 1 width, 2 thickness; TENON false sinks a mortise LENGTH deep.
void apply_tenon_or_mortise(std::int32_t axis, bool tenon, float length);
void apply_dowel_row(float pitch);
void apply_push_face_boards(float thickness);

// ---- The top-level parts (part_handlers.cpp) ----
void set_align_axis(std::int32_t axis);
// MODE 0 min, 1 centre, 2 max, 3 distribute.
void do_align_parts(std::int32_t mode);
void do_number_parts(bool preview);

// The typed prompt's apply step of KIND (4 to 7, 9 to 14, 20 and 24) with the joinery choice
// the prompt remembers; false for the kinds that are not these commands'.
bool apply_site_board_prompt(std::int32_t kind, std::int32_t joinery, float value);
// Hands the typed prompt apply_site_board_prompt as the applier of each of those kinds.
// Called once at the program's start.
void add_site_board_prompt_appliers();

}  // namespace zelkor
