// Undo and Redo as the Edit menu, Ctrl+Z / Ctrl+Y and the toolbar run them: they end the
// gestures that hold references into the model, step the history, clear the face selection,
// drop nodes the step removed, rebuild the snapping cache (cheaply for known bulk edits on
// large meshes) and say what they did. UI thread only.
#pragma once

namespace zelkor {

// "Nothing to undo" with nothing done; else undoes the newest done command and writes
// "Undo: " + its label.
void do_undo();
// "Nothing to redo" with nothing undone; else redoes the next command and writes
// "Redo: " + its label.
void do_redo();

}  // namespace zelkor
