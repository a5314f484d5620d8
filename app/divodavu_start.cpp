// DivoDavu start, commit and reset, and the session menu.
#include "app/divodavu_start.h"

#include "app/app_state.h"
#include "app/gui_services.h"
#include "app/inference_refresh.h"
#include "app/run_command.h"
#include "app/shell.h"
#include "generators/divodavu_command.h"

namespace zelkor {

// One record serves the whole program and is never replaced, only assigned to. A reference taken
// before end_divodavu_session therefore stays valid but then shows an empty session with null
// state and frame.
DivoDavuSession& divodavu_session() {
    static DivoDavuSession session;
    return session;
}

// Assigning an empty record frees the state and the preview frame. The node is only pointed to; it
// belongs to the document.
void end_divodavu_session() { divodavu_session() = DivoDavuSession{}; }

// The node pointer may be stale after an edit, so it is looked up in the document before anyone
// reads through it. Handlers call this before they use the session's pointers.
bool divodavu_session_valid() {
    const DivoDavuSession& s = divodavu_session();
    if (s.active && s.node && s.state && s.frame && app().document.contains_node(s.node)) return true;
    // A session whose instance left the document (an undo, a delete) ends here.
    if (s.active) end_divodavu_session();
    return false;
}

void commit_divodavu() {
    if (!divodavu_session_valid()) return;
    DivoDavuSession& s = divodavu_session();
    // With no direction there is no bend to run, and the session stays open.
    if (s.state->direction == 0) return;
    AppState& a = app();
    // The two switches are stored in the application state, from which start_divodavu fills the
    // next session.
    a.divodavu_segmented = s.state->segmented;
    a.divodavu_soft_smooth = s.state->soft_smooth;
    auto command = std::make_unique<DivoDavuCommand>(&a.document, s.node, s.state->options());
    const Command* ran = run_command(a, std::move(command));
    // The cast gives null both for a null result and for a command of another type; either is
    // reported as nothing to bend. The flag is read at once, before the calls below.
    const auto* bend = dynamic_cast<const DivoDavuCommand*>(ran);
    const bool effective = bend != nullptr && bend->effective;
    // From here on s refers to an emptied record, so nothing below may use its state or node.
    end_divodavu_session();
    refresh_active_inference(a);
    a.status_text = effective ? "Bend" : "DivoDavu: nothing to bend";
    a.scene_dirty = true;
}

// Clears the bend but leaves the session running; without a state it does nothing.
void reset_divodavu() {
    if (DivoDavuState* st = divodavu_session().state.get()) st->reset_bend();
}

std::string divodavu_prompt() { return divodavu_drag_prompt(divodavu_session().dragging); }

// A running session is ended and the mouse released first, even when the new selection is then
// refused. The new session is recorded only after all checks have passed, so a refusal leaves no
// half-filled record behind.
void start_divodavu(const std::vector<SceneNode*>& nodes, std::size_t others) {
    AppState& a = app();
    // End whatever gesture runs, as a tool switch does.
    end_divodavu_session();
    a.left_drag = false;
    backend().release_capture();

    std::vector<SceneNode*> selected;
    for (SceneNode* n : nodes)
        if (n) selected.push_back(n);
    BendFrame bounds;
    const int code = check_divodavu_selection(a.document, selected, others, bounds);
    if (code != 0) {
        backend().message_box(a.main_window, divodavu_selection_message(code), "Zelkor",
                              gui::MB_OK | gui::MB_ICONINFORMATION);
        return;
    }
    // front() needs a non-empty list, which rests on the check above having answered 0.
    SceneNode* node = selected.front();
    if (node->locked) {
        a.status_text = "DivoDavu: the selection is locked.";
        return;
    }
    // A model in metres is bent with millimetres as the session's unit; other units are taken over
    // as they are.
    const LengthUnit unit = a.document.length_unit == kUnitMetres ? kUnitMillimetres : a.document.length_unit;
    auto state = std::make_unique<DivoDavuState>(bounds, unit);
    state->segmented = a.divodavu_segmented;
    state->soft_smooth = a.divodavu_soft_smooth;
    auto frame = new_divodavu_preview();
    // The preview frame is prepared for the state's current segment count. On failure the local
    // state and frame are freed on return and no session exists.
    if (!a.document.prepare_bend_frame(node, static_cast<std::int32_t>(state->segments), *frame)) {
        backend().message_box(a.main_window, "Unable to bend because the distance along the x-axis is zero.",
                              "Zelkor", gui::MB_OK | gui::MB_ICONINFORMATION);
        return;
    }
    DivoDavuSession& s = divodavu_session();
    s = DivoDavuSession{};
    s.active = true;
    s.node = node;
    s.state = std::move(state);
    s.frame = std::move(frame);
    a.status_text = divodavu_prompt();
    a.scene_dirty = true;
}

// The ids are the ones show_divodavu_menu switches on. With Segmented off, the last entry is
// ticked and greyed whatever the soft flag holds; with Segmented on it is enabled and its tick
// follows the flag.
std::vector<DivoDavuMenuEntry> divodavu_menu_entries(const DivoDavuSession& session) {
    const bool bent = session.state && session.state->direction != 0;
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
    // The document may have changed while the menu was open, so the session is tested again before
    // its state is used.
    if (!divodavu_session_valid()) return;
    switch (chosen) {
        case 1: commit_divodavu(); break;
        // Cancel takes back the bend only; the session goes on and can be dragged again.
        case 2: reset_divodavu(); a.scene_dirty = true; break;
        // Both switches are written to the session and to the application state, so they outlast a
        // session that is never committed.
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
