/*
 * Fills an empty document from a component library and picks the door or window to place next.
 * Choosing fills first, then searches the document's own list, so the stored index counts in that
 * list, not in the library. Changing the source affects later fills only.
 */
#include "app/document/definition_library.h"

#include <cstddef>

#include "app/app_state.h"
#include "core/document/catalogs.h"
#include "core/document/document.h"
#include "tools/opening_tools.h"

namespace zelkor {

namespace {
// Not owned: a vector set here must outlive its use; null selects the built-in library.
const std::vector<ComponentDefinition>* g_library_source = nullptr;
}  // namespace

void copy_library_definitions(Document& document, const std::vector<ComponentDefinition>* library) {
    if (!document.definitions.empty() || library == nullptr) return;
    for (const ComponentDefinition& definition : *library) document.add_definition(definition);
}

void ensure_library_definitions() {
    Document& document = app().document;
    // The library is only loaded for a document that needs it.
    if (document.definitions.empty()) copy_library_definitions(document, library_definitions_source());
}

const std::vector<ComponentDefinition>* library_definitions_source() {
    return g_library_source ? g_library_source : component_library();
}

void set_library_definitions_source(const std::vector<ComponentDefinition>* library) {
    g_library_source = library;
}

PlaceComponentTool* active_place_tool(AppState& s) {
    // With no active tool the cast takes null and gives null.
    return dynamic_cast<PlaceComponentTool*>(s.active_tool.get());
}

void choose_door_or_window(std::int32_t kind) {
    AppState& s = app();
    ensure_library_definitions();
    s.edit.place_kind = kind;
    // Any kind other than 0 searches for windows.
    const char* category = kind == 0 ? "doors" : "windows";
    // First match wins: categories windows, doors, doors with kind 0 store index 1.
    for (std::size_t i = 0; i < s.document.definitions.size(); ++i)
        if (s.document.definitions[i].category == category) {
            s.edit.place_index = static_cast<std::int32_t>(i);
            break;
        }
    if (PlaceComponentTool* tool = active_place_tool(s)) tool->place_kind = kind;
}

}  // namespace zelkor
