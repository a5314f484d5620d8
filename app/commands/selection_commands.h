// The selection commands of the Edit ▸ Select menu and their keys: Select All, Invert,
// Grow and Shrink, and the commands that walk the mesh from what is selected (connected
// and coplanar faces, up-facing faces, edge loops and rings, face and quad loops, the
// outline of the selected faces, the faces in an expanded box or of similar area), plus the
// centroid and perimeter reports. None of them is an edit of the document: they only
// replace the window's selection and write the status line. UI thread only; they act on
// the application object.
#pragma once
#include <cstdint>
#include <optional>

namespace zelkor {

struct AppState;

// The one alive edge of the edited mesh (the open group's, else the model's: the mesh the
// selected ids belong to) among the selected edges (repeats merged); none after writing
// "Select an edge first." (none) or "Select just one edge, then try again." (several).
std::optional<std::uint32_t> the_one_selected_edge(AppState& s);

void do_select_all();
void do_invert_selection();
void do_grow_selection();
void do_shrink_selection();
void do_select_connected();
void do_select_coplanar();
void do_select_up_facing();
void do_select_edge_loop();
void do_select_edge_ring();
void do_select_face_loop();
void do_select_quad_loop();
void do_select_boundary_edges();
void do_select_in_region();
void do_select_similar_area();
void do_report_selection_centroid();
void do_report_selection_perimeter();

}  // namespace zelkor
