// Hiding and showing again: Hide, Unhide, Unhide Last and the hide-around toggle, with the
// hide history they keep (AppState::edit). Each runs its edit as one undo step through the
// window's history and writes one status line; a refusal leaves the model and the history
// as they were. UI thread only; they act on the application object.
#pragma once

namespace zelkor {

// Hides the selected faces and the visible selected groups and instances.
void hide_selection();
// Shows the hidden faces among the targets, else everything hidden.
void unhide_selection();
// Shows what the last Hide hid that is still there and hidden.
void do_unhide_last();
// Hides everything around the selection, or shows again what the last press hid.
void do_toggle_hide_around();

}  // namespace zelkor
