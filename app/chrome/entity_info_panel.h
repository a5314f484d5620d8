// The Entity Info panel: the rows that describe the current selection (a measured arc,
// circle or polygon; curves; edges; faces or one smooth surface; a guide; one or several
// groups and component instances; vertices; a section plane; or a mix) and the areas its
// clicks land on. Everything is recomputed at every tray paint; the costly questions (the
// distinct-edge count, the alive-face count, the area, the surface test, the solid test) are
// memoised, so a paint over 100,000 selected faces is a run of cache hits. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/actions/chrome_queries.h"
#include "core/mesh/curve_measure.h"
#include "core/mesh/mesh.h"
#include "platform/gui/paint_surface.h"

namespace zelkor {

struct SceneNode;

// The perimeter of the regular N-gon of circumradius R: 2 n r sin(pi / n).
float polygon_length(std::int32_t n, float r);

// The number of alive faces among IDS of MESH, memoised in two slots by mesh, serial,
// stamps and list.
std::uint64_t count_alive_in(const Mesh& mesh, const std::vector<std::uint32_t>& ids);
// The summed length of the distinct listed edges (one per endpoint pair), memoised.
double unique_edge_length(Mesh& mesh, const std::vector<std::uint32_t>& edges);
// How many distinct edges the list holds (one per endpoint pair), memoised: the count every
// report of a selection gives (Entity Info, the status line, the measurement box).
std::uint64_t unique_edge_count(Mesh& mesh, const std::vector<std::uint32_t>& edges);

// Two or more target faces are one curved smooth surface: the surface of the shown face
// (soft edges, cosine 0.999) is exactly the sorted target list and not all its faces are
// parallel to the shown one. Memoised in two slots (lists under and from 4096 ids) keyed by
// mesh, serial and the list with the shown face, valid while no element array is written.
bool faces_form_one_surface(Mesh& mesh, std::uint32_t shown_face,
                            const std::vector<std::uint32_t>& targets);
// How many times the surface test was computed rather than answered from its slots.
std::uint64_t surface_test_computations();

// "(mixed)" when the non-null selected nodes carry different tags; else the first one's
// tag name, or "Untagged" when it has no valid tag.
std::string selected_nodes_tag_text();

// Paints the panel's body from TOP between LEFT and RIGHT, recording its areas; returns
// the y below its last row.
int paint_entity_info(gui::PaintSurface& dc, int left, int right, int top);
// The texts the panel shows for the current selection, in paint order (painted off screen
// at WIDTH; the tray's areas are left as they were). The window's capture lists them.
std::vector<std::string> entity_info_texts(int width);

}  // namespace zelkor
