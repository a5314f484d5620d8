// The one road of every edit of the window's document and the small helpers that
// nearly every handler uses (the edited mesh and the repaint request among them). A
// handler hands its command to run_command; a tool that executed through the history
// itself calls note_history_change with the stamp taken before; a change made outside
// the history calls mark_document_modified. All three move the document's revision, so
// a save that began before the change never clears the modified mark. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelkor {

class Command;
class Mesh;
struct AppState;

// Runs COMMAND through STATE's history, then: takes it back when it left a number
// of the model past its bounds (take_back_out_of_bounds), drops a stale edit context and
// selected nodes, rebuilds the curve snap data, marks the document modified and
// counts the change toward the autosave (the 50th change and each after it try
// to start one, never waiting). A command that turns out a no-op, or one kept in
// an open history group, counts all the same. Returns the command while the
// history holds it; null when it threw (the status line then names the failure).
// The perf spans "exec" and "tail" go to the trace when it is on.
Command* run_command(AppState& state, std::unique_ptr<Command> command);
Command* run_command(std::unique_ptr<Command> command);

// The after-steps for an edit that went through the history directly; nothing
// when the history's stamp is still OLD_STAMP. An edit that left a number of the
// model past its bounds is taken back first, as run_command takes it back.
void note_history_change(AppState& state, std::uint64_t old_stamp);
void note_history_change(std::uint64_t old_stamp);

// When the history holds done commands past position DONE_BEFORE (no group open) and
// the model now holds a number past its bounds (model_bound_fault) that it did not hold
// before them, undoes and forgets them, and the status line says so naming the value:
// "The edit was taken back: the instance "Door"'s translation x = 2e+12 m lies past the
// model's bound of 1e12 m." True when it took them back. Linear in the model's numbers
// (three passes when it finds one).
bool take_back_out_of_bounds(AppState& state, std::uint64_t done_before);

// A change made outside the history: bumps the revision, sets the autosave flag
// and, on the first change, the modified mark and the title. Counts nothing.
void mark_document_modified(AppState& state);
void mark_document_modified();

// The mesh the tools edit: the open container's, else the root mesh.
Mesh& active_mesh(AppState& state);

// Asks for a repaint of the main window (nothing without a window).
void request_repaint(const AppState& state);

// Every mesh of the document (the root's, each definition's in list order, then each node's
// own mesh depth first) shows its face layers 1 up to its highest face layer as the tag of
// the same index is shown, stopping at the first layer that has no tag; layer 0 stays.
// Then the scene is synced again and redrawn. Linear in the faces of the document.
void sync_face_layers_to_tags();

// Clears an edit context that is no longer in the document and removes null and
// missing nodes, and nodes on a hidden tag, from the selected-node list, keeping the order.
void drop_stale_nodes(AppState& state);

// A modal information box over the main window: the text, caption "Zelkor", the
// information icon and OK.
void show_info_message(std::string_view text);

// The UTF-16 text of UTF-8 TEXT read up to its first NUL; empty for an empty text.
std::u16string utf8_to_wide(std::string_view text);

}  // namespace zelkor
