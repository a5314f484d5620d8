// Small decisions and state updates of the window's key and mouse routing: plain clicks, the
// selected section plane, the remembered snap direction and the single-node selection. O(1)
// each.
#include "app/actions/tool_measures.h"
#include "app/app_state.h"
#include "app/input/window_input.h"

namespace zelkor {

bool plain_click_applies(bool condition, bool shift, bool ctrl, bool alt) {
    return condition && !shift && !ctrl && !alt;
}

std::int32_t selected_section_index() {
    AppState& s = app();
    if (s.selected_section >= 0 && static_cast<std::size_t>(s.selected_section) < s.document.sections.size())
        return s.selected_section;
    s.selected_section = -1;
    return -1;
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

void select_single_node(SceneNode* node) {
    AppState& s = app();
    s.node_selection.clear();
    if (node) s.node_selection.push_back(node);
}

}  // namespace zelkor
