// The place definition: stepping it with [ and ] while the Place Component tool is active,
// cycling its category, and deleting it.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "app/app_state.h"
#include "app/chrome_services.h"
#include "app/edit_commands.h"
#include "core/commands/definition_commands.h"
#include "core/commands/node_properties.h"
#include "tools/opening_tools.h"

namespace zelkor {

namespace {

constexpr std::array<std::string_view, 6> kCategoryCycle = {"", "doors", "windows", "railings", "stairs", "sanitary"};

// The id comes first and the name stands in for it; step_place_definition prefers them the other
// way round when it looks for a word.
std::string label_of(const ComponentDefinition& d) { return d.id.empty() ? d.name : d.id; }

// TEXT is a copy that is lowered in place, so WORD must already be in lower case. It matches
// inside longer words too. The unsigned char parameter keeps bytes above 127 from reaching tolower
// as negative values, which is undefined.
bool contains_word(std::string text, std::string_view word) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find(word) != std::string::npos;
}

// Null when no tool is active or the active one is of another type, so callers test it before use.
PlaceComponentTool* active_place_tool(AppState& s) { return dynamic_cast<PlaceComponentTool*>(s.active_tool.get()); }

}  // namespace

void step_place_definition(int delta) {
    AppState& s = app();
    // Comes before the count is read, so that definitions it adds are included.
    ensure_library_definitions();
    PlaceComponentTool* tool = active_place_tool(s);
    const auto count = static_cast<std::int32_t>(s.document.definitions.size());
    if (count == 0) {
        // No definitions: the keys choose between doors and windows.
        if (tool) tool->place_kind = tool->place_kind == 0 ? 1 : 0;
    } else {
        // The first remainder brings a stored index back into range if the list has shrunk. The
        // second can be negative, as C++ keeps the sign: index 0 with delta -1 of 5 gives -1, and
        // the next line turns it into 4.
        const std::int32_t index = ((s.edit.place_index % count) + delta) % count;
        s.edit.place_index = index < 0 ? index + count : index;
        // The kind follows the new definition's name.
        const ComponentDefinition& d = s.document.definitions[static_cast<std::size_t>(s.edit.place_index)];
        // "window" is tested first, so a name with both words counts as a window; a name with
        // neither leaves the kind as it was.
        if (tool && contains_word(d.name.empty() ? d.id : d.name, "window")) tool->place_kind = 1;
        else if (tool && contains_word(d.name.empty() ? d.id : d.name, "door")) tool->place_kind = 0;
    }
    // Read last, so the prompt can reflect the new index and kind.
    if (tool) s.status_text = tool->prompt();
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
    const std::size_t here = at == kCategoryCycle.end() ? 0 : static_cast<std::size_t>(at - kCategoryCycle.begin());
    // The remainder closes the cycle: "stairs" at 4 leads to "sanitary" at 5, and that leads back
    // to entry 0.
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
    // Copied before the command runs, because d points to a definition that the deletion removes.
    const std::string label = label_of(*d);
    auto* c = run_recorded<DeleteDefinitionCommand, &DeleteDefinitionCommand::executed>(s, &s.document,
                                                                                       s.edit.place_index);
    if (!c || !c->executed) {
        s.status_text = "Place def «" + label + "» in use — instances still reference it";
        return;
    }
    // Counted again after the deletion. Removing index 2 of 3 leaves 2, so the index drops to 1;
    // an emptied list resets it to 0.
    const auto left = static_cast<std::int32_t>(s.document.definitions.size());
    s.edit.place_index = left == 0 ? 0 : std::min(s.edit.place_index, left - 1);
    s.status_text = "Deleted Place def «" + label + "»";
}

}  // namespace zelkor
