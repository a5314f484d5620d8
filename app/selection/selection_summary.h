// The status line's sentence about the selection: how many faces (as the user sees them,
// surfaces joined by soft edges counting once), distinct edges, vertices, groups,
// components, guides and curves are selected, with the faces' area or the lines' length.
// The face count and the area are memoised in two slots each (lists under 4096 ids and
// longer ones); a selection of 20,000 faces and edges or more is summarised after the next
// painted frame instead of inside the click. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/status_texts.h"
#include "core/mesh/mesh.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

struct AppState;

// Face and edge list lengths (duplicates counted) from which the summary is owed.
inline constexpr std::size_t kDeferredSummary = 20000;
inline constexpr const char* kCountingSelection = "Counting the selection\xe2\x80\xa6";

// Mesh::count_surfaces of the list and Mesh::area_of_faces of it, through their caches.
std::uint64_t cached_surface_count(const Mesh& mesh, const std::vector<std::uint32_t>& faces);
float cached_selection_area(const Mesh& mesh, const std::vector<std::uint32_t>& faces);
// How often either cache computed (statistics for tests and benchmarks).
std::uint64_t selection_measure_computations();

// What the selection holds, counted as the user sees it, for the status line and Entity
// Info alike: faces as surfaces (Mesh::count_surfaces of TARGETS, the target faces), distinct
// edges plus the open two-point curves, vertices, groups and components (null entries left
// out), one selected guide, the other selected curves. CURVE_LENGTH, when given, gets the
// selected curves' total length.
SelectionCounts selection_counts(AppState& state, const std::vector<std::uint32_t>& targets,
                                 float* curve_length = nullptr);

// The summary sentence of the current selection.
std::string selection_summary_text(AppState& state);
// With the main window open and 20,000 or more selected edges plus faces the summary is owed
// (the flag set), else the flag is cleared; returns the flag.
bool defer_selection_counts_if_large(AppState& state);
// The status text becomes the summary, or "Counting the selection…" with the summary owed.
void update_selection_summary(AppState& state);
// After a painted frame: posts the owed summary's message once (0x8C10).
void post_owed_selection_summary(AppState& state);
// The message: the owed summary replaces "Counting the selection…" while that still shows.
void finish_owed_selection_summary(AppState& state);

}  // namespace zelkor
