// Small decisions and state updates of the window's key and mouse routing: plain clicks and
// the remembered snap direction. O(1) each.
#include "app/actions/tool_measures.h"
#include "app/app_state.h"
#include "app/input/window_input.h"

namespace zelkor {

bool plain_click_applies(bool condition, bool shift, bool ctrl, bool alt) {
    return condition && !shift && !ctrl && !alt;
}

void remember_snap_direction(const SnapResult& snap) {
    AppState& s = app();
    Vec3 direction;
    if (!snap_implied_direction(snap, direction)) return;
    // While a lock holds the remembered direction, the hover writes the kept copy.
    if (s.typing.direction_saved) {
        s.typing.saved_direction = direction;
        s.typing.saved_direction_valid = true;
        return;
    }
    s.typing.last_direction = direction;
    s.typing.last_direction_valid = true;
}

}  // namespace zelkor
