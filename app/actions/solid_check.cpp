// The Solid Check command over the active mesh.
#include "app/actions/solid_check.h"

#include <string>

#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/interactive_ops.h"
#include "app/window_input.h"
#include "core/solid/document_inspection.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

void do_solid_check() {
    AppState& s = app();
    s.tray_inspector_open = true;
    tray_state().scroll_to_panel = 8;  // the Solid Check page in the tray's order
    const Mesh& mesh = active_mesh(s);
    const SolidInspectionReport report = inspect_solid(mesh, SolidInspectionOptions{});
    // Naked edges that only border a flat open sheet are not counted as defects.
    const std::uint64_t borders = flat_sheet_naked_edges(mesh, report).size();
    s.status_text = "Solid Check: " + inspection_summary(report, borders) + ". Click a row to select it, or Fix to repair.";
    s.scene_dirty = true;
}

}  // namespace zelkor
