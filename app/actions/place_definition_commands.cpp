/*
 * These commands share one piece of state, the place index into the document's definition list.
 * Stepping changes only that edit state, while the category change and the deletion go through
 * run_recorded and read the command's executed flag to choose their status text. The index must be
 * valid for the list afterwards, so stepping wraps it and deletion clamps it.
 */
#include "app/actions/place_definition_commands.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/actions/definition_actions.h"
#include "app/actions/door_window_placement.h"
#include "app/app_state.h"
#include "app/document/recorded_command.h"
#include "core/commands/definition_commands.h"
#include "core/commands/node_properties.h"
#include "tools/opening_tools.h"

namespace zelkor {

namespace {

constexpr std::array<std::string_view, 6> kCategoryCycle = {"", "doors", "windows", "railings", "stairs", "sanitary"};

std::string label_of(const ComponentDefinition& d) { return d.id.empty() ? d.name : d.id; }

}  // namespace

void step_place_definition(int delta) {
    AppState& s = app();
    // This comes before the count is read, so the count and the wrap below use the list as the
    // call leaves it.
    ensure_library_definitions();
    const auto count = static_cast<std::int32_t>(s.document.definitions.size());
    if (count == 0) {
        // No definitions: the keys choose between doors and windows.
        s.edit.place_kind = s.edit.place_kind == 1 ? 0 : 1;
        if (PlaceComponentTool* tool = active_place_tool(s)) tool->place_kind = s.edit.place_kind;
    } else {
        // The stored index is first brought into range, because the list can have shrunk since it
        // was set. C++ remainders keep the sign of the dividend, hence the correction below: with
        // 3 definitions, index 0 and delta -1, the sum gives -1 and becomes 2. Reducing delta
        // first keeps the sum small for large steps.
        const std::int32_t here = s.edit.place_index < 0 ? 0 : s.edit.place_index % count;
        const std::int32_t index = (here + delta % count) % count;
        s.edit.place_index = index < 0 ? index + count : index;
        sync_door_window_kind();
    }
    show_place_opening_prompt();
}

void do_cycle_definition_category() {
    AppState& s = app();
    const ComponentDefinition* d = current_definition(s);
    if (!d) {
        s.status_text = "Place defs empty — nothing to categorize";
        return;
    }
    // A category outside the cycle counts as its first entry.
    const auto at = std::find(kCategoryCycle.begin(), kCategoryCycle.end(), d->category);
    // "sanitary" is entry 5, so (5 + 1) % 6 gives 0 and the category becomes empty again. An
    // unknown category is taken as entry 0 and moves to "doors".
    const std::size_t here = at == kCategoryCycle.end() ? 0 : static_cast<std::size_t>(at - kCategoryCycle.begin());
    const std::string next(kCategoryCycle[(here + 1) % kCategoryCycle.size()]);
    const std::string label = label_of(*d);
    auto* c = run_recorded<SetDefinitionCategoryCommand, &SetDefinitionCategoryCommand::executed>(
        s, &s.document, s.edit.place_index, next);
    s.status_text = c && c->executed ? "Place def «" + label + "» category «" + next + "»"
                                     : std::string("Set Place def category failed");
}

void do_delete_place_definition() {
    AppState& s = app();
    const ComponentDefinition* d = current_definition(s);
    if (!d) {
        s.status_text = "Place defs empty — nothing to delete";
        return;
    }
    // The label is copied before the command runs, since the definition behind the pointer may be
    // gone once the deletion is done.
    const std::string label = label_of(*d);
    auto* c = run_recorded<DeleteDefinitionCommand, &DeleteDefinitionCommand::executed>(s, &s.document,
                                                                                       s.edit.place_index);
    if (!c || !c->executed) {
        s.status_text = "Place def «" + label + "» in use — instances still reference it";
        return;
    }
    const auto left = static_cast<std::int32_t>(s.document.definitions.size());
    // Deleting the last of 5 moves the index from 4 to 3; deleting one further up leaves the index
    // number as it is. An empty list gets 0, the value stepping also starts from.
    s.edit.place_index = left == 0 ? 0 : std::min(s.edit.place_index, left - 1);
    s.status_text = "Deleted Place def «" + label + "»";
}

}  // namespace zelkor
