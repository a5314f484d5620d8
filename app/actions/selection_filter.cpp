/*
 * Narrows the current selection to one kind of element, or takes that kind out, as told by a
 * command id. Faces, edges and curves each have their own list, while groups and components share
 * node_selection and are told apart by the node's kind. No command is run, so the filter adds no
 * undo step.
 */
#include "app/actions/selection_filter.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/selection/window_selection.h"
#include "app/actions/interactive_ops.h"

namespace zelkor {

namespace {

// Indexed by k below, so the order has to match the order of the ids.
constexpr const char* kKinds[5] = {"Faces", "Edges", "Groups", "Components", "Curves"};

// Keeps the nodes of KIND (or, with KEEP false, drops them), in order, null entries dropped.
void filter_nodes(AppState& s, std::uint32_t kind, bool keep) {
    std::erase_if(s.node_selection, [&](const SceneNode* n) { return !n || (n->kind == kind) != keep; });
}

}  // namespace

void do_selection_filter(std::int32_t id) {
    if (id < 3961 || id > 3970) return;
    AppState& s = app();
    const bool keep = id < 3966;
    // Both ranges map to the same 0 to 4: 3963 keeps groups and 3968 deselects them, each with k =
    // 2.
    const std::int32_t k = id - (keep ? 3961 : 3966);
    if (keep) {
        if (k != 0) clear_face_selection(s);
        if (k != 1) s.selected_edges.clear();
        if (k != 4) s.selected_curve_ids.clear();
        // Groups and components need a pass through the shared list. For the other three kinds no
        // node can stay, so the list is emptied.
        if (k == 2 || k == 3)
            filter_nodes(s, k == 2 ? SceneNode::Group : SceneNode::ComponentInstance, true);
        else
            s.node_selection.clear();
    } else {
        switch (k) {
            case 0: clear_face_selection(s); break;
            case 1: s.selected_edges.clear(); break;
            case 2: filter_nodes(s, SceneNode::Group, false); break;
            case 3: filter_nodes(s, SceneNode::ComponentInstance, false); break;
            // Only k = 4, curves, arrives here, because the id was checked on entry.
            default: s.selected_curve_ids.clear(); break;
        }
    }
    s.status_text = std::string(keep ? "Selection filter: keep only " : "Selection filter: deselect ") + kKinds[k];
    s.scene_dirty = true;
    request_repaint(s);
}

}  // namespace zelkor
