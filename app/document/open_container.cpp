/*
 * Switches which node is being edited as a step of the undo history. Closing and opening each pick
 * a target node and meet in run_open_command, whose command calls set_edit_context now and again
 * on Undo and Redo.
 */
#include "app/document/open_container.h"

#include "app/app_state.h"
#include "app/document/run_command.h"

namespace zelkor {

OpenContainerCommand::OpenContainerCommand(SceneNode* previous, SceneNode* next, SetOpenContainer set)
    : previous_(previous), next_(next), set_(std::move(set)) {}

void set_edit_context(AppState& s, SceneNode* node) {
    s.open_node = node;
    s.primary_face = -1;
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_vertices.clear();
    s.selected_curve_ids.clear();
    s.node_selection.clear();
    // The reset comes after open_node and the selections have changed, so the tool restarts in the
    // new context.
    if (s.active_tool) s.active_tool->reset();
    if (!node) {
        s.status_text = "Closed — editing the model";
        return;
    }
    s.status_text = "Editing «" + node->name + "» — " +
                    (s.active_tool_kind != kToolSelect ? "Space then Esc to close it" : "Esc to close it");
}

namespace {

// Through the window's command road, so that the step counts as an edit of the document.
void run_open_command(AppState& s, SceneNode* next) {
    // The setter stays in the command after this call, so the state it points to must outlive the
    // history.
    AppState* state = &s;
    if (!run_command(s, std::make_unique<OpenContainerCommand>(
                            s.open_node, next, [state](SceneNode* node) { set_edit_context(*state, node); })))
        return;
    // The tools now edit another mesh.
    rebuild_inference_with_index(s.inference, active_mesh(s));
}

}  // namespace

void close_open_container(AppState& s) {
    if (!s.open_node) return;
    SceneNode* parent = s.document.parent_of(s.open_node);
    // The top level is passed as null, not as the root: a group directly under the root closes to
    // null, a nested one to its outer group.
    run_open_command(s, parent == s.document.root() ? nullptr : parent);
}

void open_container_node(AppState& s, SceneNode* node) {
    if (!node || node == s.open_node) return;
    run_open_command(s, node);
}

}  // namespace zelkor
