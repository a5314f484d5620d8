// The remembered joinery of the Opening tool.
#include "app/actions/opening_settings.h"

#include "app/app_state.h"
#include "tools/opening_tools.h"

namespace zelkor {

OpeningSettings& opening_settings() {
    static OpeningSettings settings;
    return settings;
}

void apply_opening_settings() {
    AppState& s = app();
    if (s.active_tool_kind != kToolOpening) return;
    auto* tool = dynamic_cast<OpeningTool*>(s.active_tool.get());
    if (!tool) return;
    const TypedValueState& ty = s.typing;
    tool->set_width(ty.opening_width);
    tool->set_height(ty.opening_height);
    tool->set_sill(ty.opening_sill);
    tool->set_depth(ty.opening_depth);
    tool->joinery = opening_settings().joinery;
    tool->with_joinery = opening_settings().fit_joinery;
}

}  // namespace zelkor
