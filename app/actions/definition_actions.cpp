/*
 * Finds the definition that placement currently uses and duplicates or renames it as a command.
 * Each entry point first has the library definitions ensured, then handles an empty list and only
 * then brings the shared place index into range, since index 0 is valid only when something is in
 * the list. After a successful command the placement prompt is shown again and the outcome is put
 * in front of its text.
 */
#include "app/actions/definition_actions.h"

#include <cstddef>
#include <memory>
#include <string>

#include "app/actions/door_window_placement.h"
#include "app/app_state.h"
#include "app/dialogs/dialogs.h"
#include "app/services/gui_services.h"
#include "app/document/run_command.h"
#include "core/commands/definition_commands.h"
#include "core/commands/node_properties.h"
#include "core/document/catalogs.h"
#include "core/document/document.h"
#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

// The current definition's index after an out-of-range index was reset to 0 (the list is
// not empty here).
std::size_t current_definition_index(AppState& s) {
    // The sign is tested before the cast, as a negative value would otherwise become a huge
    // unsigned one. The corrected index is written back to the edit state, so other readers of it
    // see the reset too.
    if (s.edit.place_index < 0 ||
        static_cast<std::size_t>(s.edit.place_index) >= s.document.definitions.size())
        s.edit.place_index = 0;
    return static_cast<std::size_t>(s.edit.place_index);
}

}  // namespace

ComponentDefinition* current_definition(AppState& s) {
    ensure_library_definitions();
    if (s.document.definitions.empty()) return nullptr;
    // The pointer refers to the element in the document's list and not to a copy, so it should be
    // fetched anew after commands that change the list.
    return &s.document.definitions[current_definition_index(s)];
}

void do_duplicate_definition() {
    AppState& s = app();
    ensure_library_definitions();
    if (s.document.definitions.empty()) {
        s.status_text = "Place defs empty — nothing to duplicate";
        return;
    }
    const std::size_t index = current_definition_index(s);
    auto command =
        std::make_unique<DuplicateDefinitionCommand>(&s.document, static_cast<std::int32_t>(index));
    // Ownership passes to run_command, so the raw pointer is taken first to read the outcome. The
    // test below reads it only when run_command returned something, thanks to the short-circuit.
    DuplicateDefinitionCommand* duplicate = command.get();
    if (!run_command(s, std::move(command)) || !duplicate->executed || duplicate->copy_index < 0) {
        s.status_text = "Duplicate Place def failed";
        return;
    }
    // Makes the copy the current definition, and does so before the prompt is shown so that the
    // prompt works with the new index.
    s.edit.place_index = duplicate->copy_index;
    show_place_opening_prompt();
    // The prefix goes in front of what the status line holds after the prompt call; setting it
    // earlier could let the prompt overwrite it.
    s.status_text = "Component duplicated. " + s.status_text;
}

void do_rename_definition() {
    AppState& s = app();
    ensure_library_definitions();
    if (s.document.definitions.empty()) {
        s.status_text = "Place defs empty — nothing to rename";
        return;
    }
    const std::size_t index = current_definition_index(s);
    const ComponentDefinition& definition = s.document.definitions[index];
    // An unnamed definition offers its id as the starting text, so the dialog does not open blank.
    std::string typed = definition.name.empty() ? definition.id : definition.name;
    if (!prompt_text("Rename Component", "Component name:", typed, "Rename")) {
        s.status_text = "Rename cancelled";
        return;
    }
    // The name is settled before the command is built, so the command receives the final text and
    // not the raw input.
    std::string name = unique_definition_name(utf8_to_utf16(typed), s.document.definitions,
                                              static_cast<int>(index));
    // Blanks only: nothing is renamed and the status line keeps what it said.
    if (name.empty()) return;
    auto command = std::make_unique<RenameDefinitionCommand>(
        &s.document, static_cast<std::int32_t>(index), std::move(name));
    RenameDefinitionCommand* rename = command.get();
    // A null return is tested before the pointer is read, as in the duplication; on failure the
    // prompt is not shown again and the place index stays as it was.
    if (!run_command(s, std::move(command)) || !rename->executed) {
        s.status_text = "Rename Place def failed";
        return;
    }
    show_place_opening_prompt();
    s.status_text = "Component renamed. " + s.status_text;
}

}  // namespace zelkor
