// The component definitions a document starts with and the one the Place Component tool
// places: the built-in library copied into a document that has none (tests give a library
// of their own), and the door/window choice a new model starts with. Opening or starting a
// model calls these, so they sit beside the document's files. UI thread only; the copy costs
// one pass over the library's meshes.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Document;
class PlaceComponentTool;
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

// The active tool when it is the Place Component tool, else null.
PlaceComponentTool* active_place_tool(AppState& state);
// Sets the window's door/window kind (0 door, 1 window), makes the first definition of the
// category "doors" or "windows" current (unchanged when there is none) and hands the kind to
// an active Place Component tool. Writes no status.
void choose_door_or_window(std::int32_t kind);

}  // namespace zelkor
