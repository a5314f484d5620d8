// The document's component definitions as the window offers them: the built-in library
// copied into a document that has none, and the Duplicate and Rename actions on the current
// definition (the one the Place Component tool places). Each action is one undo step through
// the window's history and writes one status line. UI thread only; the copy costs one pass
// over the library's meshes, the actions one definition copy or rename.
#pragma once
#include <vector>

namespace zelkor {

class Document;
struct AppState;
struct ComponentDefinition;

// Appends a full copy of every definition of LIBRARY, in order, when DOCUMENT has no
// definitions; nothing otherwise or when LIBRARY is null or empty. Not undoable.
void copy_library_definitions(Document& document, const std::vector<ComponentDefinition>* library);
// The window document's definitions filled from the built-in component library when empty.
void ensure_library_definitions();
// The library ensure_library_definitions copies: LIBRARY in place of the built-in one (tests
// give a library of their own); null returns to the built-in one.
void set_library_definitions_source(const std::vector<ComponentDefinition>* library);
// The library in use now (the built-in one unless a test gave its own); null when none loads.
const std::vector<ComponentDefinition>* library_definitions_source();

// The place definition (after the built-in catalogue was copied into an empty document), or
// null when the document has none; an out-of-range index falls back to 0.
ComponentDefinition* current_definition(AppState& state);

// Ctrl+Alt+Shift+Q: copies the current definition under a free name and makes the copy
// current.
void do_duplicate_definition();
// Ctrl+Alt+N: asks for a new display name of the current definition.
void do_rename_definition();

}  // namespace zelkor
