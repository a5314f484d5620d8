// Plain linework from what the user drew or selected, for the site commands: the single
// open run of selected edges a road follows as its centerline, and the plan linework
// (guides, curves and the outlines of the target faces) that buildings are chained from.
// Both read the root mesh and change nothing. Linear in the edges, guides, curve points and
// face corners read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "generators/site_linework.h"

namespace zelkor {

struct AppState;

// The points of the selected edges of the root mesh as one open run, starting at the run
// end with the smaller vertex id; false with the refusal in ERROR.
bool road_centerline_from_selection(AppState& state, std::vector<Vec3>& points, std::string& error);

// How many plan segments each source gave.
struct SiteLineworkCounts {
    std::uint64_t guides = 0;
    std::uint64_t curves = 0;
    std::uint64_t face_rings = 0;
};
// The plan segments of the root mesh: each segment guide (kind 0), the consecutive points of
// each alive curve of two or more points (and its closing pair when closed), and the ring of
// every alive target face; z is dropped.
std::vector<LineworkSegment> site_linework(AppState& state, SiteLineworkCounts& counts);

}  // namespace zelkor
