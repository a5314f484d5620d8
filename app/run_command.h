// Running a command through the window's history and the bookkeeping after any
// edit: the document marked modified, the edit counted for the autosave, an open
// container that the edit took away closed. Each takes the state it acts on (the
// program passes the application object). UI thread only.
#pragma once
#include <cstdint>
#include <memory>

namespace zelkor {

class Command;
struct AppState;

// Runs COMMAND through STATE's history and notes the change; returns the command
// while the history holds it (null when it was refused or threw: the status line
// then names the failure).
Command* run_command(AppState& state, std::unique_ptr<Command> command);
Command* run_command(std::unique_ptr<Command> command);

// After an edit: when the history's stamp moved from OLD_STAMP the document is
// modified (the title shows it), the edit is counted (every 50 start an autosave
// of the program's window), the picture is rebuilt and an open container that no
// longer belongs to the document is left.
void note_history_change(AppState& state, std::uint64_t old_stamp);
void note_history_change(std::uint64_t old_stamp);
// The same for an edit that leaves the history's stamp where it was (a command replaced
// in place).
void note_document_edit(AppState& state);

}  // namespace zelkor
