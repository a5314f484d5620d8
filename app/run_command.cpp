/*
 * Runs commands through the history and does the bookkeeping that follows a document edit.
 * run_command compares the history's stamp before and after, and note_document_edit follows only
 * if it moved. Code that changes the history by another way can take the stamp itself and call
 * note_history_change.
 */
#include "app/run_command.h"

#include <exception>
#include <string>

#include "app/app_state.h"
#include "app/autosave.h"
#include "app/chrome_services.h"
#include "core/commands/history.h"

namespace zelkor {

namespace {
constexpr std::int32_t kEditsPerAutosave = 50;
}

Command* run_command(AppState& s, std::unique_ptr<Command> command) {
    if (!command) return nullptr;
    // Taken before the move, which empties COMMAND; the history then owns the object, and callers
    // only borrow the pointer.
    Command* raw = command.get();
    const std::uint64_t before = s.history.stamp();
    try {
        s.history.execute(std::move(command));
    } catch (const std::exception& e) {
        // A command that throws yields null, and the edit bookkeeping is skipped.
        s.status_text = std::string("The command failed: ") + e.what();
        return nullptr;
    }
    note_history_change(s, before);
    s.scene_dirty = true;
    return raw;
}

Command* run_command(std::unique_ptr<Command> command) { return run_command(app(), std::move(command)); }

void note_history_change(AppState& s, std::uint64_t old_stamp) {
    if (s.history.stamp() != old_stamp) note_document_edit(s);
}

void note_history_change(std::uint64_t old_stamp) { note_history_change(app(), old_stamp); }

void note_document_edit(AppState& s) {
    // An undone group creation can take the open container with it.
    if (s.open_node && !s.document.contains_node(s.open_node)) s.open_node = nullptr;
    s.modified = true;
    s.modified_since_autosave = true;
    ++s.change_count;
    s.scene_dirty = true;
    // The revision, the title and the autosave belong to the program's document.
    if (&s != &app()) return;
    ++document_revision;
    update_window_title();
    // Holds from a count of 50 on, and only with a window.
    if (s.change_count >= kEditsPerAutosave && s.main_window) autosave_tick(s.main_window, false);
}

}  // namespace zelkor
