/*
 * Runs a prompt that pushes faces by a typed offset or repeats the push on a click in empty space.
 * Both ways go through commit_jpp, which runs the command in the history and stores its faces, its
 * parameters and the history stamp in the session. While the session's state is armed, that stamp
 * lets a new value or Escape take back the last push, provided the history has not changed since.
 */
#include "app/toolsets/joined_push_pull_prompt.h"

#include <algorithm>
#include <memory>

#include "app/app_state.h"
#include "app/actions/tool_switching.h"
#include "app/services/gui_services.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/typed_value.h"
#include "app/input/window_input.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "generators/jpp_command.h"
#include "tools/inference.h"
#include "tools/select_tool.h"

namespace zelkor {

JppSession& jpp_session() {
    static JppSession session;
    return session;
}

void reset_jpp_session() { jpp_session() = JppSession{}; }

// The Select tool is made active because jpp_prompt_press ignores clicks under any other tool. The
// old prompt is cancelled before the new one is filled in, since cancelling afterwards would close
// the one just opened.
void start_jpp(std::int32_t mode) {
    AppState& s = app();
    if (s.active_tool_kind != kToolSelect || !s.active_tool) activate_tool(kToolSelect);
    cancel_typed_prompt();
    jpp_session().state.begin(static_cast<std::uint32_t>(mode), target_faces());
    TypedPrompt& p = s.typing.prompt;
    p.kind = kJppPromptKind;
    p.text.clear();
    update_modal_prompt_status();
    s.scene_dirty = true;
}

// Entry i gets id 3600 + i, so a choice of 3602 starts modes[2]. A result outside the range, as
// when the menu is dismissed, starts nothing.
void show_jpp_mode_menu(gui::WindowId window) {
    std::vector<gui::MenuItem> items;
    const std::vector<std::int32_t> modes = jpp_menu_modes();
    for (std::size_t i = 0; i < modes.size(); ++i)
        items.push_back({3600 + static_cast<int>(i), jpp_mode(modes[i]).menu_label, {}});
    gui::Point cursor{};
    backend().cursor_client_pos(window, cursor);
    const int chosen = backend().track_popup_menu(window, items, cursor);
    if (chosen >= 3600 && chosen < 3600 + static_cast<int>(modes.size())) start_jpp(modes[chosen - 3600]);
}

std::string jpp_prompt_status() {
    const JppSession& j = jpp_session();
    return j.state.prompt(j.last);
}

namespace {

// Drops the selected faces that are out of range or dead, in order, in the window's list and
// the Select tool's; a dead primary face gives way to the first face left, else -1.
void drop_dead_selected_faces(AppState& s, const Mesh& mesh) {
    // The range test comes first, so a stale index never reads past the face list.
    const auto dead = [&](std::uint32_t f) { return f >= mesh.faces().size() || !mesh.faces()[f].alive; };
    const auto fix_primary = [&](std::int32_t& primary, const std::vector<std::uint32_t>& faces) {
        if (primary < 0 || dead(static_cast<std::uint32_t>(primary)))
            primary = faces.empty() ? -1 : static_cast<std::int32_t>(faces.front());
    };
    // Erased before the primary face is fixed, because the replacement is the list's first entry
    // and has to be a live face.
    std::erase_if(s.selected_faces, dead);
    fix_primary(s.primary_face, s.selected_faces);
    // The cast gives null when another tool is active, and then only the window's list is cleaned.
    if (auto* select = dynamic_cast<SelectTool*>(s.active_tool.get())) {
        std::erase_if(select->faces, dead);
        fix_primary(select->primary_face, select->faces);
    }
}

}  // namespace

// Returns true only when the push succeeded. On failure the session keeps the faces, parameters
// and stamp of the previous push, and the status line gives the reason.
bool commit_jpp(const JppParams& params, const std::vector<std::uint32_t>& faces) {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    auto command = std::make_unique<JppCommand>(&mesh, faces, params);
    const JppCommand* run = command.get();
    if (!run_command(s, std::move(command))) return false;  // it threw: the status says so
    // The command can run without throwing and still report that it made no push, so its own
    // result is checked too.
    if (!run->result.ok) {
        s.status_text = std::string(jpp_mode(params.mode).code) + ": " + run->result.message;
        return false;
    }
    JppSession& j = jpp_session();
    // FACES may be this very vector, as run_joined_push_pull passes it; assigning it to itself
    // leaves it unchanged.
    j.state.faces = faces;
    j.state.remember(params, j.last);
    // Read after the run, so it names the history state that undo_last_jpp must find again.
    j.commit_stamp = s.history.stamp();
    drop_dead_selected_faces(s, mesh);
    rebuild_inference_with_index(s.inference, mesh);
    s.scene_dirty = true;
    update_modal_prompt_status();
    return true;
}

// False means either that no run was asked for or that it failed; jpp_prompt_press checks
// request.run first to tell them apart.
bool run_joined_push_pull(const JppEmptyClick& request) {
    JppSession& j = jpp_session();
    if (!request.run) return false;
    if (!commit_jpp(request.params, j.state.faces)) return false;
    // The repeat a successful run arms is spent by the click that ran it.
    j.state.take_repeat_armed();
    return true;
}

// Takes the text out of the prompt, parses it and pushes. If the last push is still armed and the
// selection is empty or the same, the new value replaces that push instead of adding to it.
void apply_jpp_typed_offset() {
    AppState& s = app();
    TypedPrompt& prompt = s.typing.prompt;
    const std::string text = prompt.text;
    prompt.text.clear();
    s.scene_dirty = true;
    if (text.empty()) return;
    JppSession& j = jpp_session();
    const JppTypedResult typed = j.state.parse_typed(text, jpp_default_unit(s.document.length_unit), j.last);
    // Kind 0 ends quietly and kind 1 beeps; any other kind carries parameters to run.
    if (typed.kind == 0) return;
    if (typed.kind == 1) {
        backend().message_beep();
        return;
    }
    std::vector<std::uint32_t> faces = target_faces();
    if (j.state.armed) {
        // Sorted copies are compared because the order of selection does not matter: {7, 4} and
        // {4, 7} are the same faces. The originals keep their order for the command.
        std::vector<std::uint32_t> now = faces, before = j.state.faces;
        std::sort(now.begin(), now.end());
        std::sort(before.begin(), before.end());
        if (faces.empty() || now == before) {
            // The value replaces the last push.
            faces = j.state.faces;
            undo_last_jpp();
        }
        // Disarmed before the new push, so if that one fails, a later Escape does not try to undo
        // again.
        j.state.take_repeat_armed();
    }
    if (faces.empty()) {
        s.status_text = std::string(jpp_mode(typed.params.mode).code) + ": select the faces first, then type the offset";
        return;
    }
    commit_jpp(typed.params, faces);
}

// Undoes only when the push is still the latest change: the state must be armed, a step must
// exist, and the stamp must match the one stored at the commit. Otherwise it does nothing, so that
// a later edit is never undone in its place.
void undo_last_jpp() {
    AppState& s = app();
    const JppSession& j = jpp_session();
    if (!j.state.armed || s.history.index() == 0 || s.history.stamp() != j.commit_stamp) return;
    // note_history_change compares against the stamp from before the undo, so it has to be saved
    // first.
    const std::uint64_t before = s.history.stamp();
    s.history.undo();
    // The window's root mesh is the document root's own mesh, so nothing is copied back; a
    // group the undo took away no longer holds the edit context or the selection.
    note_history_change(s, before);
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    request_repaint(s);
}

// Takes only clicks in the viewport that hit neither a face nor a node. The others return false
// and remain ordinary selection clicks.
bool jpp_prompt_press(gui::WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    TypedPrompt& prompt = s.typing.prompt;
    if (prompt.kind != kJppPromptKind || s.active_tool_kind != kToolSelect || !inside_viewport(p)) return false;
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    if (pick.face >= 0 || pick.node) return false;
    JppSession& j = jpp_session();
    // Unarmed, the click pushes what a command would act on now (the selection may have
    // changed since the last push).
    if (!j.state.armed) j.state.faces = target_faces();
    const JppEmptyClick request = j.state.click_empty_space(j.last);
    // Set only when a run was asked for and did not succeed; the branches below then leave
    // commit_jpp's message in the status line.
    const bool failed = request.run && !run_joined_push_pull(request);
    if (request.exit) {
        prompt.kind = 0;
        prompt.text.clear();
        if (!failed) s.status_text = kShortcutSummary;
    } else if (!failed) {
        update_modal_prompt_status();
    }
    s.scene_dirty = true;
    backend().invalidate(window);
    return true;
}

// Each press undoes one stage. With text typed after a push, the first clears the text, the second
// takes back the push and the third closes the prompt.
bool jpp_escape() {
    AppState& s = app();
    TypedPrompt& prompt = s.typing.prompt;
    if (prompt.kind != kJppPromptKind) return false;
    JppSession& j = jpp_session();
    if (!prompt.text.empty()) {
        prompt.text.clear();
        update_modal_prompt_status();
    } else if (j.state.armed) {
        undo_last_jpp();
        // Disarmed even if the undo was refused, so the next Escape closes the prompt.
        j.state.take_repeat_armed();
        update_modal_prompt_status();
    } else {
        cancel_typed_prompt();
        s.status_text = kShortcutSummary;
    }
    s.scene_dirty = true;
    return true;
}

}  // namespace zelkor
