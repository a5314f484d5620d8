// Undo and Redo: one step of the command history and the refresh that follows it.
#include "app/input/edit_history.h"

#include "app/actions/tag_actions.h"
#include "app/app_state.h"
#include "app/toolsets/divodavu_start.h"
#include "app/selection/window_selection.h"
#include "app/services/gui_services.h"
#include "app/selection/inference_refresh.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/document/run_command.h"
#include "app/toolsets/toolset_sessions.h"

namespace zelkor {

namespace {

// The gestures that keep references into the edited geometry between mouse messages end
// before the history changes the model under them.
void end_model_gestures() {
    end_divodavu_session();
    cancel_kelvo_scale_session();
    end_didovovazov_session();
    jpp_session().state.take_repeat_armed();  // a push can no longer be amended
}

// A step that changed the tag list or a tag's visibility leaves the face layers of every
// mesh to be synced to the tags again.
bool changes_tags(const std::string& label) {
    static const char* const kTagLabels[] = {"Add Tag",  "Duplicate Tag", "Delete Tag",    "Show Tag",
                                             "Hide Tag", "Show All Tags", "Hide All Tags"};
    for (const char* l : kTagLabels)
        if (label == l) return true;
    return false;
}

void finish_history_step(AppState& s, std::uint64_t stamp_before, const char* verb) {
    clear_face_selection(s);
    note_history_change(s, stamp_before);  // drops a removed open node and pruned nodes too
    drop_stale_nodes(s);
    const std::string label = s.history.last_label();
    refresh_inference_after_label(s, label);
    s.scene_dirty = true;
    if (changes_tags(label)) sync_face_layers_to_tags();
    s.status_text = verb + label;
}

}  // namespace

void do_undo() {
    AppState& s = app();
    end_model_gestures();
    if (s.history.index() == 0) {
        s.status_text = "Nothing to undo";
        return;
    }
    const std::uint64_t before = s.history.stamp();
    s.history.undo();
    finish_history_step(s, before, "Undo: ");
}

void do_redo() {
    AppState& s = app();
    end_model_gestures();
    if (!s.history.can_redo()) {
        s.status_text = "Nothing to redo";
        return;
    }
    const std::uint64_t before = s.history.stamp();
    s.history.redo();
    finish_history_step(s, before, "Redo: ");
}

}  // namespace zelkor
