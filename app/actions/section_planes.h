// What the window does with the document's section planes outside the Section Plane tool:
// the Section Cut command, moving, rotating, reversing and zooming to the selected plane,
// each plane's drawn rectangle, picking a plane by its rectangle on screen, the plane under
// the cursor that the planar drawing tools use, the cut's state text, the cached bounds of
// the model and the middle of its Y range. Every edit is an undoable command. Picking is
// linear in the planes; the bounds are cached until the model changes. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/selection/screen_hit_tests.h"
#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

// The Section Cut command: on adds "Section 1" to an empty model or re-activates the plane
// that was active before; off clears every plane's active flag.
void do_toggle_section_cut();
// The selected plane's actions; each does nothing without a selected plane (the zoom then
// zooms to the selection).
void do_move_section_plane();
void do_rotate_section_plane();
void do_reverse_section_plane();
void do_zoom_section_plane();

// The selected plane's index after checking it against the plane list (a stale index is
// written back as -1).
std::int32_t valid_selected_section();

// The four corners of the plane's rectangle: the model's bounds projected on the plane's two
// axes, widened by the larger of 5 % and 0.25 m (-4..4 m without bounds). False for a normal
// without length.
bool section_plane_corners(const SectionPlane& plane, std::array<Vec3, 4>& corners);
// One plane's drawn outline: empty for a plane without corners, else exactly eight lists of
// runs (0 to 3 the borders from corner i to corner i + 1, 4 to 7 the ticks from corner i
// along the unit normal, max(6 % of the first border, 0.15 m) long).
using SectionPlaneOutline = std::vector<std::vector<SectionRun>>;
// Every plane's outline split into visible and hidden runs (one budget of 2,400 test pieces
// for the whole rebuild; the active plane cuts away while Section Cut is on). Rebuilt only
// when the history, the cut, the viewport, the camera, a plane, a tag's visibility or the
// model changed.
const std::vector<SectionPlaneOutline>& section_plane_outlines();
// The visible pieces of the active plane's cut lines SEGMENTS (points two by two), as points
// two by two: each segment cut into one piece per 6 pixels (1 to 64) within one budget of
// 6,000, the plane's cut-away side not hiding. Rebuilt when the segments, the plane or the
// camera changed.
const std::vector<Vec3>& visible_cut_segments(const SectionPlane& active, const std::vector<Vec3>& segments);
// The plane whose rectangle passes nearest the pixel within 6 pixels (times the UI scale),
// with the view camera; ties keep the earlier plane; -1 while planes are hidden.
std::int32_t section_plane_at_screen(std::int32_t x, std::int32_t y);
// Refreshes the tool context's hover plane for the pixel; FACE is the hover pick's face or -1.
void update_hover_plane(std::int32_t x, std::int32_t y, std::int32_t face);
// "OFF", "ON", "ON · <name> · offset <offset>" or "ON · offset <offset>".
std::string section_cut_state_text();
// The world bounds of the root mesh and its top-level nodes; false without geometry.
bool cached_model_bounds(Aabb& out);
// The middle of the root mesh's live vertices' Y range; 6.0 without vertices.
float model_mid_y();

}  // namespace zelkor
