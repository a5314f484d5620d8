// What the 2D plan view keeps between frames: whether it is on, the storey and its cut
// height, the section and its snap data, the cursor's plan snap and the scratch mesh the
// section is cut from. One record of the application object; UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/mesh/mesh.h"
#include "tools/plan.h"

namespace zelkor {

// The plan view's state, one record of the window.
struct PlanViewState {
    bool plan_view = false;
    float storey_base = 0.0f;
    float plan_cut_height = 1.2f;
    // The section and the 2-D snap data made from it.
    PlanCache section;
    PlanSnapEngine snap_data;
    // The cursor's plan snap: found flag (on_plane), raw and snapped floor points, the 3-D
    // point on the storey floor and the 2-D snap (kind, label, line, held, extended).
    PlanPickHit snap;
    float plan_snap_tolerance = 0.0f;
    // The plan summary last written to the status line.
    std::string plan_text;
    // The root mesh with the shown groups' curve segments added, for the section.
    Mesh scratch;
    bool scratch_made = false;
    std::uint64_t scratch_fingerprint = 0;
    std::uint64_t scratch_revision = 0;
};

}  // namespace zelkor
