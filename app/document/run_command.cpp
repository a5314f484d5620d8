#include "app/document/run_command.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/document/autosave.h"
#include "app/document/document_files.h"
#include "app/selection/curve_snap_data.h"
#include "app/selection/edit_selection.h"
#include "app/services/gui_services.h"
#include "app/services/perf_trace.h"
#include "core/commands/history.h"
#include "core/document/model_bounds.h"
#include "core/document/node_search.h"
#include "core/foundation/utf8.h"
#include "app/services/shell_state.h"

namespace zelkor {

namespace {

constexpr std::int32_t kEditsPerAutosave = 50;

// The revision, the title and the autosave belong to the program's document: a
// state that is not the current application object keeps its own flags only.
bool is_program_state(const AppState& s) { return &s == &app(); }

// Counts one change toward the autosave; from the 50th on each change tries to
// start one (the step returns at once while an earlier one is still running).
void count_toward_autosave(AppState& s) {
    ++s.change_count;
    if (s.change_count >= kEditsPerAutosave && s.main_window && is_program_state(s))
        autosave_tick(s.main_window, false);
}

// The done position inside a history stamp (see CommandHistory::stamp).
std::uint64_t done_position(std::uint64_t stamp) { return (stamp >> 2) & 0xFFFFFFFFu; }

}  // namespace

bool take_back_out_of_bounds(AppState& s, std::uint64_t done_before) {
    CommandHistory& h = s.history;
    const std::uint64_t done = h.index();
    if (done <= done_before || h.open_group_count() != 0) return false;
    const std::string fault = model_bound_fault(s.document, s.materials, s.root_mesh);
    if (fault.empty()) return false;
    while (h.index() > done_before) h.undo();
    if (!model_bound_fault(s.document, s.materials, s.root_mesh).empty()) {
        // The model held such a number before the edit (the save refuses it all the same):
        // the edit stands, so that the user can still mend it.
        while (h.index() < done) h.redo();
        return false;
    }
    // No save could keep the result, so the edit does not stand.
    h.drop_redo_tail();
    s.status_text = "The edit was taken back: " + fault + ".";
    s.scene_dirty = true;
    return true;
}

void mark_document_modified(AppState& s) {
    if (is_program_state(s)) ++document_revision;
    s.modified_since_autosave = true;
    if (!s.modified) {
        s.modified = true;
        if (is_program_state(s)) update_window_title();
    }
}

void mark_document_modified() { mark_document_modified(app()); }

void drop_stale_nodes(AppState& s) {
    // An undone group creation can take the open container with it.
    if (s.open_node && !s.document.contains_node(s.open_node)) s.open_node = nullptr;
    prune_missing_nodes(s.document, s.node_selection);
    // A node whose tag (or a tag above it) was hidden is no longer shown, so no longer selected.
    std::erase_if(s.node_selection, [&](const SceneNode* n) { return n && !node_tags_shown(s.document, n); });
}

Command* run_command(AppState& s, std::unique_ptr<Command> command) {
    if (!command) return nullptr;
    Command* raw = command.get();
    const std::string label = command->label();  // the command is gone if it throws
    const std::uint64_t done_before = s.history.index();
    {
        PhaseTimer exec("exec");
        try {
            s.history.execute(std::move(command));
        } catch (const std::bad_alloc&) {
            // The model is too large for what the command needed: the command rolled its
            // edit back, so the model is the one the user had, and the user is told so.
            s.status_text =
                "Out of memory while running " + label + "; the model was left as it was.";
            raw = nullptr;
            if (is_program_state(s) && s.main_window) show_info_message(s.status_text);
        } catch (const std::exception& e) {
            // What the command did before it failed is still in the document.
            s.status_text = std::string("The command failed: ") + e.what();
            raw = nullptr;
        }
        if (take_back_out_of_bounds(s, done_before)) raw = nullptr;
    }
    drop_stale_nodes(s);
    PhaseTimer tail("tail");
    refresh_curve_snap_data(s);
    mark_document_modified(s);
    count_toward_autosave(s);
    return raw;
}

Command* run_command(std::unique_ptr<Command> command) { return run_command(app(), std::move(command)); }

void note_history_change(AppState& s, std::uint64_t old_stamp) {
    if (s.history.stamp() == old_stamp) return;
    // Taken back or not, the edit may have made and selected nodes that are gone now.
    take_back_out_of_bounds(s, done_position(old_stamp));
    drop_stale_nodes(s);
    // A tool's commit, an undo or a redo is a command too: the snap data follow it.
    refresh_curve_snap_data(s);
    mark_document_modified(s);
    count_toward_autosave(s);
    s.scene_dirty = true;
}

void note_history_change(std::uint64_t old_stamp) { note_history_change(app(), old_stamp); }

void show_info_message(std::string_view text) {
    backend().message_box(app().main_window, std::string(text), "Zelkor", gui::MB_OK | gui::MB_ICONINFORMATION);
}

std::u16string utf8_to_wide(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    return utf8_to_utf16(text);
}

Mesh& active_mesh(AppState& s) { return s.open_node ? s.document.mutable_node_mesh(s.open_node) : *s.root_mesh; }

void request_repaint(const AppState& s) {
    if (shell().backend && s.main_window) backend().invalidate(s.main_window);
}

void sync_face_layers_to_tags() {
    AppState& s = app();
    Document& d = s.document;
    apply_tag_visibility_to_mesh(s.root_mesh ? *s.root_mesh : d.model_mesh(), d.tags);
    for (ComponentDefinition& definition : d.definitions) apply_tag_visibility_to_mesh(definition.mesh, d.tags);
    // Depth first, parents before children, without recursion: trees can be deep. Each
    // node's own mesh, never the definition mesh an instance shows.
    std::vector<SceneNode*> pending;
    if (SceneNode* root = d.root()) push_children_reversed(*root, pending);
    while (!pending.empty()) {
        SceneNode* n = pending.back();
        pending.pop_back();
        apply_tag_visibility_to_mesh(n->mesh, d.tags);
        push_children_reversed(*n, pending);
    }
    s.scene_dirty = true;
    request_repaint(s);
}

}  // namespace zelkor
