// DivoDavu start and the session menu.
#include "app/divodavu_start.h"

#include "app/app_state.h"
#include "app/gui_services.h"
#include "app/shell.h"

namespace zelkor {

int divodavu_check_selection(const Document& document, const std::vector<SceneNode*>& nodes, std::size_t others,
                             DivoDavuAnalysis& analysis) {
    analysis = DivoDavuAnalysis{};
    if (nodes.size() != 1 || others != 0 || !nodes[0]) return 1;
    SceneNode* node = nodes[0];
    if (node->kind != SceneNode::Group && node->kind != SceneNode::ComponentInstance) return 1;
    analysis.node = node;
    Aabb box;
    if (!document.node_local_bounds(node, box) || box.is_empty()) return 2;
    analysis.extent_x = box.max.x - box.min.x;
    return analysis.extent_x > 1e-6f ? 0 : 2;
}

const char* divodavu_error_text(int code) {
    if (code == 1) return "Select a single Group or Component to bend.";
    if (code == 2) return "Unable to bend because the distance along the x-axis is zero.";
    return nullptr;
}

bool divodavu_prepare(const Document& document, SceneNode* node, std::int32_t segments, DivoDavuPreview& preview) {
    DivoDavuAnalysis analysis;
    if (divodavu_check_selection(document, {node}, 0, analysis) != 0) return false;
    preview.segments = std::max(2, segments);
    return true;
}

DivoDavuSession& divodavu_session() {
    static DivoDavuSession session;
    return session;
}

void end_divodavu_session() { divodavu_session() = DivoDavuSession{}; }

bool divodavu_session_valid() {
    const DivoDavuSession& s = divodavu_session();
    if (s.active && s.node && s.state && s.preview && app().document.contains_node(s.node)) return true;
    // A session whose instance left the document (an undo, a delete) ends here.
    if (s.active) end_divodavu_session();
    return false;
}

void commit_divodavu() { end_divodavu_session(); }

void reset_divodavu() {
    if (DivoDavuState* st = divodavu_session().state.get()) st->amount = 0;
}

std::string divodavu_prompt() { return "DivoDavu: drag the handle to bend; right-click for options."; }

void start_divodavu(const std::vector<SceneNode*>& nodes, std::size_t others) {
    AppState& a = app();
    // End whatever gesture runs, as a tool switch does.
    end_divodavu_session();
    a.left_drag = false;
    backend().release_capture();

    std::vector<SceneNode*> selected;
    for (SceneNode* n : nodes)
        if (n) selected.push_back(n);
    DivoDavuAnalysis analysis;
    const int code = divodavu_check_selection(a.document, selected, others, analysis);
    if (code != 0) {
        backend().message_box(a.main_window, divodavu_error_text(code), "Zelkor", gui::MB_OK | gui::MB_ICONINFORMATION);
        return;
    }
    if (analysis.node->locked) {
        a.status_text = "DivoDavu: the selection is locked.";
        return;
    }
    const LengthUnit unit = a.document.length_unit == kUnitMetres ? kUnitMillimetres : a.document.length_unit;
    auto state = std::make_unique<DivoDavuState>(analysis, unit);
    state->segmented = a.divodavu_segmented;
    state->soft_smooth = a.divodavu_soft_smooth;
    auto preview = new_divodavu_preview();
    if (!divodavu_prepare(a.document, analysis.node, state->segments, *preview)) {
        backend().message_box(a.main_window, "Unable to bend because the distance along the x-axis is zero.",
                              "Zelkor", gui::MB_OK | gui::MB_ICONINFORMATION);
        return;
    }
    DivoDavuSession& s = divodavu_session();
    s = DivoDavuSession{};
    s.active = true;
    s.node = analysis.node;
    s.state = std::move(state);
    s.preview = std::move(preview);
    a.status_text = divodavu_prompt();
    a.scene_dirty = true;
}

std::vector<DivoDavuMenuEntry> divodavu_menu_entries(const DivoDavuSession& session) {
    const bool bent = session.state && session.state->amount != 0;
    const bool segmented = session.state && session.state->segmented;
    const bool soft = session.state && session.state->soft_smooth;
    return {
        {1, "Commit", false, !bent},
        {2, "Cancel", false, !bent},
        {0, "", false, false},
        {3, "Segmented", segmented, false},
        {4, "Soften/Smooth Segments", !segmented || soft, !segmented},
    };
}

void show_divodavu_menu(gui::WindowId window, int x, int y) {
    DivoDavuSession& s = divodavu_session();
    if (!s.active) return;
    if (!divodavu_session_valid()) {
        end_divodavu_session();
        return;
    }
    std::vector<gui::MenuItem> items;
    for (const DivoDavuMenuEntry& e : divodavu_menu_entries(s)) items.push_back({e.id, e.label, {}, e.checked, e.greyed});
    const int chosen = backend().track_popup_menu(window, items, {x, y});
    AppState& a = app();
    if (!divodavu_session_valid()) return;
    switch (chosen) {
        case 1: commit_divodavu(); break;
        case 2: reset_divodavu(); a.scene_dirty = true; break;
        case 3:
            s.state->segmented = !s.state->segmented;
            a.divodavu_segmented = s.state->segmented;
            break;
        case 4:
            s.state->soft_smooth = !s.state->soft_smooth;
            a.divodavu_soft_smooth = s.state->soft_smooth;
            break;
        default: break;
    }
    backend().invalidate(window);
}

}  // namespace zelkor
