// The remembered opening values of the Opening tool.
#include "app/actions/opening_settings.h"

#include "app/app_state.h"
#include "tools/opening_tools.h"

namespace zelkor {

OpeningSettings& opening_settings() { return app().typing.opening; }

void apply_opening_settings() {
    AppState& s = app();
    if (s.active_tool_kind != kToolOpening) return;
    auto* tool = dynamic_cast<OpeningTool*>(s.active_tool.get());
    if (!tool) return;
    give_opening_settings(*tool, s.typing);
}

}  // namespace zelkor
