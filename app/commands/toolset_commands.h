// The Tools menu's toolset commands: the one-click repair and clean-up of the selection or the
// whole model, the Selection Kit's face and instance rules, Face Maker (faces from closed flat
// loops of loose lines), the quad-face tools' menu (grow, shrink, loops, rings, Make Planar,
// Count Polygons) and the cut-list nesting of the top-level parts. Each finds its targets,
// refuses in the status line, runs at most one undo step and reports in one status text (or a
// message box where the toolset shows one). UI thread only.
#pragma once
#include <cstdint>
#include <string_view>

namespace zelkor {

// Repairs the selected nodes and elements, or with nothing selected the whole model and then,
// when the user agrees, purges what nothing uses; repair and purge undo as one step.
void do_fixit101();

// Selection Kit item ID: 3950-3958 and 3980-3982 the face rules, 3959 the opposite face, 3960
// and 3990-3992 the instance rules. Any other id does nothing.
void do_selection_toy(std::int32_t id);

// The angle typed for "Connected Faces by Angle": the leading decimal number of TEXT (blanks
// and a plus sign in front allowed; no number reads as 0). False for a value outside 0 to 180
// degrees, a number too large to hold and a text that names no finite number.
bool read_toy_angle(std::string_view text, float& degrees);

// Faces from the closed flat loops of the selected loose lines of the edited mesh and of every
// loose line of the selected groups, as one undo step.
void do_face_maker();

// Quad-face tools entry K (0 to 44; any other value reads as entry 0).
void run_roridara_tool(std::int32_t k);

// Nests the largest board pile of the top-level parts on 2440 x 1220 mm sheets and reports the
// layout; the model, the selection and the picture are left as they were.
void do_nest_cut_list();

}  // namespace zelkor
