/*
 * Runs a two-click replacement of component instances as a small state machine held in the
 * application's edit state. Arming stores the selected instances and raises a flag; a later click
 * is resolved to a top-level node and passed to replace_component_with, which disarms and runs one
 * command, and cancelling drops both flag and list. The boolean results tell the caller whether
 * the input was consumed, which is not the same as whether anything was replaced.
 */
#include "app/selection/edit_selection.h"
#include "app/actions/component_replacement.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "core/commands/definition_commands.h"
#include "core/document/node_search.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

bool replace_armed(const AppState& s) { return s.edit.replace_pick_armed; }

}  // namespace

void do_wex_replace_components() {
    AppState& s = app();
    s.edit.replace_sources.clear();
    for (SceneNode* n : s.node_selection)
        if (n && n->kind == SceneNode::ComponentInstance) s.edit.replace_sources.push_back(n);
    if (s.edit.replace_sources.empty()) {
        s.status_text = "Thay thế Components: chọn Component cần thay trước";
        return;
    }
    s.edit.replace_pick_armed = true;
    s.status_text = "Select Target Component:";
}

bool replace_component_with(SceneNode* hit) {
    AppState& s = app();
    if (!replace_armed(s)) return false;
    // This exit comes before the disarming, so a click on empty space or on another kind of node
    // is consumed and the user can try again.
    if (!hit || hit->kind != SceneNode::ComponentInstance) return true;
    s.edit.replace_pick_armed = false;
    // The list is taken out of the shared state before the command runs. A moved-from vector has
    // no guaranteed content, hence the explicit clear that follows.
    std::vector<SceneNode*> sources = std::move(s.edit.replace_sources);
    s.edit.replace_sources.clear();
    // Components armed before an undo or an erase may be gone since, and freed with the
    // history step that held them: only those still in the model are replaced.
    prune_missing_nodes(s.document, sources);
    auto* c = sources.empty() ? nullptr
                              : static_cast<ReplaceComponentCommand*>(run_command(
                                    s, std::make_unique<ReplaceComponentCommand>(&s.document, std::move(sources), hit)));
    // Covers three outcomes alike: no armed instance survived the pruning, the command was not
    // run, or it ran without producing an instance. The replacement is already disarmed by then,
    // so the user has to arm it again.
    if (!c || !c->new_instance) {
        s.status_text = "Thay thế Components: không thay được (chọn Component cần thay, rồi bấm Component đích)";
        return true;
    }
    SceneNode* made = c->new_instance;
    // Selects the new instance in place of the old selection, which may have named the nodes just
    // replaced.
    select_after_edit(s, EditSelection::of_nodes({made}));
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    s.status_text = "Đã thay Component • Ctrl+Z để hoàn tác";
    return true;
}

bool do_replace_component(int x, int y) {
    AppState& s = app();
    if (!replace_armed(s)) return false;
    const ScreenPick pick = pick_at_screen(x, y);
    // The pick can land deep inside a component, so it is traced back to the root's direct child
    // that contains it. Nothing under the cursor stays null, which replace_component_with consumes
    // without disarming.
    SceneNode* top = pick.node ? s.document.child_toward(s.document.root(), pick.node) : nullptr;
    return replace_component_with(top);
}

bool cancel_component_replacement() {
    AppState& s = app();
    if (!replace_armed(s)) return false;
    s.edit.replace_pick_armed = false;
    s.edit.replace_sources.clear();
    s.status_text = "Thay thế Components: đã hủy";
    return true;
}

}  // namespace zelkor
