/*
 * Mirror's dialogs and its follow-up selection all find the running tool through one checked
 * lookup and then act on the shared application state. The erase question is handed to the tool as
 * a callback when it is activated, and the refusal without a selection runs at the end of that
 * activation. The group refusal looks at the target faces and selected nodes before a click is
 * passed on. After a mirror step, the tool's results are copied into the window's selection, and a
 * selection mirror then gives way to the Select tool, which destroys the Mirror tool.
 */
#include "app/actions/tamix_mirror.h"

#include <algorithm>
#include <vector>

#include "app/actions/tool_switching.h"
#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/dialogs/shell_messages.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/selection/window_selection.h"
#include "core/document/element_selection.h"
#include "generators/mirror_selection.h"
#include "tools/mirror_tool.h"

namespace zelkor {

namespace {

// Gives null when another kind is active, when no tool exists or when the cast fails, so each
// caller tests the pointer before reading the mode.
MirrorTool* active_mirror_tool() {
    AppState& s = app();
    if (s.active_tool_kind != kToolMirror || !s.active_tool) return nullptr;
    return dynamic_cast<MirrorTool*>(s.active_tool.get());
}

// Puts the status text on screen at once: the question stands in the status line while the
// box is open.
void repaint_now(AppState& s) {
    if (!s.main_window) return;
    backend().invalidate(s.main_window);
    backend().update_window(s.main_window);
}

}  // namespace

bool confirm_erase_mirror_source() {
    AppState& s = app();
    s.status_text = "Mirror: Erase Original Selection ?";
    repaint_now(s);
    return backend().message_box(s.main_window, "Mirror: Erase Original Selection ? ", "",
                                 gui::MB_YESNO) == gui::IDYES;
}

void refuse_mirror_without_selection() {
    AppState& s = app();
    const MirrorTool* tool = active_mirror_tool();
    // A valid selection, another mode or another tool leaves without a message, so the call can
    // follow each entry into Mirror.
    if (!tool || tool->mode != MirrorTool::MirrorSelection || tool->selection_state.valid) return;
    s.status_text = "Mirror: NO Valid Selection !";
    backend().message_beep();
    repaint_now(s);
    backend().message_box(s.main_window, "Select Something Valid BEFORE Using Mirror...", "",
                          gui::MB_OK);
    activate_tool(kToolSelect);
}

bool refuse_mirror_of_groups() {
    AppState& s = app();
    const MirrorTool* tool = active_mirror_tool();
    if (!tool || (tool->mode != MirrorTool::AxisOffset && tool->mode != MirrorTool::FacePlane)) return false;
    // A target face makes the click usable, so the selected nodes are looked at only when there is
    // none.
    if (!target_faces().empty()) return false;
    const std::vector<SceneNode*> nodes = selected_nodes(s);
    const bool objects = std::any_of(nodes.begin(), nodes.end(), [](const SceneNode* n) {
        return n && (n->kind == SceneNode::Group || n->kind == SceneNode::ComponentInstance);
    });
    if (!objects) return false;
    s.status_text =
        "Mirror works on faces. To mirror the selected group, use Edit \xe2\x96\xb8 Flip Along (Red / Green / Blue), "
        "or double-click it and mirror its faces inside.";
    request_repaint(s);
    return true;
}

void select_tamix_mirror_result() {
    AppState& s = app();
    MirrorTool* tool = active_mirror_tool();
    if (!tool) return;
    if (tool->mode == MirrorTool::ObjectMirror) {
        if (!tool->tamix_done) return;
        const std::vector<SceneNode*> results = std::move(tool->tamix_results);
        // A moved-from vector has an unspecified content, so it is emptied explicitly before the
        // next mirror adds to it.
        tool->tamix_results.clear();
        tool->tamix_done = false;
        clear_selection();
        for (SceneNode* node : results)
            if (s.document.contains_node(node)) add_node_unique(s.node_selection, node);
        // The next drag mirrors the copies.
        tool->selection_state.selection = MirrorSelectionSet{s.node_selection, {}, {}};
        backend().message_beep();
        s.status_text = "Tamix Mirror";
        s.scene_dirty = true;
        request_repaint(s);
        return;
    }
    if (tool->mode != MirrorTool::MirrorSelection) return;
    MirrorSelectionState& state = tool->selection_state;
    // Leaves only while a valid selection still waits for its mirror. A finished mirror goes on to
    // select its results; an invalid selection without one just hands over to Select.
    if (!state.done && state.valid) return;
    const bool pending = state.done;
    // These are copies, not references, because activate_tool below replaces the tool that owns
    // the lists.
    const std::vector<SceneNode*> nodes = state.result_nodes;
    const std::vector<SceneNode*> locked = state.skipped_locked;
    const std::vector<std::uint32_t> faces = state.result_faces;
    const std::vector<std::uint64_t> curves = state.result_curves;
    const std::int32_t kind = state.last_mode;
    state.done = false;
    if (pending) {
        clear_selection();
        // The locked nodes the mirror left out stay selected with the results.
        for (const std::vector<SceneNode*>* list : {&nodes, &locked})
            for (SceneNode* node : *list)
                if (s.document.contains_node(node)) add_node_unique(s.node_selection, node);
        const Mesh& mesh = active_mesh(s);
        // The index is checked against the face count before the alive flag is read, so an
        // outdated index is skipped.
        for (std::uint32_t f : faces)
            if (f < mesh.faces().size() && mesh.faces()[f].alive) s.selected_faces.push_back(f);
        s.primary_face =
            s.selected_faces.empty() ? -1 : static_cast<std::int32_t>(s.selected_faces.front());
        s.selected_curve_ids = curves;
        activate_tool(kToolSelect);  // the tool and its state are gone from here on
        backend().message_beep();
        // Written after the switch, since activate_tool puts the new tool's prompt in the status
        // line.
        s.status_text = mirror_mode_label(kind);
    } else {
        activate_tool(kToolSelect);
    }
    s.scene_dirty = true;
    request_repaint(s);
}

}  // namespace zelkor
