// The 2D plan view: one storey seen from straight above, cut by a level plane at the storey
// base plus the cut height. Switching it on and off, stepping storeys by 3.3 m, keeping the
// section up to date (rebuilt only for new geometry or a moved cut plane), the cursor's plan
// snap on the storey floor and the status texts of the plan and of the snap. UI thread only;
// a refresh that finds nothing changed costs one fingerprint of the cut mesh.
#pragma once
#include <cstdint>
#include <string>

#include "app/view/plan_view_state.h"
#include "core/math/vec.h"
#include "tools/plan.h"

namespace zelkor {

PlanViewState& plan_state();

void do_toggle_plan_view();
// STEP +1 for a storey up, -1 for a storey down.
void do_plan_storey_step(std::int32_t step);
// Rebuilds the section when the cut geometry or the cut plane changed; false when plan view
// is off or nothing changed.
bool refresh_plan_section();
// The plan snap at the last cursor position while the active tool takes plan snaps; the
// default snap otherwise.
void refresh_plan_hover();
const PlanPickHit& plan_snap_at_screen(std::int32_t x, std::int32_t y);
// The point a click in plan mode gives: the snap's floor point when one was found, else the
// pick under the pixel. Clears the plan summary.
Vec3 plan_pick_at_screen(std::int32_t x, std::int32_t y);
std::string plan_summary_text();
void update_plan_prompt(const PlanPickHit& snap);
// The size of one viewport pixel in metres at the orbit target (0.05 for an empty viewport).
float model_units_per_pixel();

}  // namespace zelkor
