// Reopening the work kept for an update. The first instance that starts after
// the update claims the restore folder by renaming it (so only one instance
// works through it), reopens the installing window's model in its own window
// and starts one new instance per other record with "--restore-entry" and the
// record's path. A model with unsaved changes comes back with them, still
// marked not saved; whatever cannot be reopened is told in one message box and
// a recovery copy still needed is kept under the autosave folder's
// "discarded". Runs on the UI thread during start-up.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/restore_records.h"
#include "platform/gui/messages.h"

namespace zelkor {

// Start-up's call: true when something was reopened in this window. ENTRY is
// the value of --restore-entry (empty without it); FILE_NAMED is true when the
// command line names a file.
bool restore_after_update(gui::WindowId window, const std::string& entry, bool file_named);
// Reopens one record in this window; messages for the user are added to MESSAGES.
void restore_entry_here(gui::WindowId window, const restore::Found& found, std::vector<std::string>& messages);
// Starts a new instance for one record and waits up to IDLE_MS for its message
// loop to run empty; false when it could not be started.
bool spawn_restore_process(const restore::Found& found, int idle_ms);
// A copy of a recovery snapshot that is still needed, in the autosave folder's
// "discarded" folder; empty when none could be made.
std::filesystem::path discarded_snapshot_path(const std::filesystem::path& snapshot);
// “NAME” with typographic quotation marks.
std::string quote_display_name(const std::string& name);
// Opens the native model at PATH in this window, kept out of the recent files; true when
// the window's document is now exactly PATH.
bool open_and_check_current(const std::string& path);

// The environment variable naming the descriptor on which a started instance
// reports, with one byte, that its message loop first ran empty.
inline constexpr const char* kReadyFdVariable = "ZELKOR_READY_FD";
// Start-up: takes the descriptor from the environment (and removes the
// variable, so no grandchild inherits it). Returns -1 when there is none.
int take_ready_fd_from_environment();
// Writes the byte and closes the descriptor (once; nothing when -1).
void signal_ready(int& fd);

// Tests: the program started for a record instead of this executable (empty
// restores the executable).
void set_restore_program_for_testing(const std::string& program);

}  // namespace zelkor
