// The document's component definitions as the window offers them: the current definition
// (the library copy is document/definition_library's) and the Duplicate and Rename actions on
// the current definition (the one the Place Component tool places). Each action is one undo step through
// the window's history and writes one status line. UI thread only; the copy costs one pass
// over the library's meshes, the actions one definition copy or rename.
#pragma once
#include <vector>

#include "app/document/definition_library.h"

namespace zelkor {

class Document;
struct AppState;
struct ComponentDefinition;

// The place definition (after the built-in catalogue was copied into an empty document), or
// null when the document has none; an out-of-range index falls back to 0.
ComponentDefinition* current_definition(AppState& state);

// Ctrl+Alt+Shift+Q: copies the current definition under a free name and makes the copy
// current.
void do_duplicate_definition();
// Ctrl+Alt+N: asks for a new display name of the current definition.
void do_rename_definition();

}  // namespace zelkor
