// The building generator and auto-dimension commands as named handlers of the dispatch table.
#include <string>

#include "app/commands/building_commands.h"
#include "app/commands/commands_internal.h"
#include "app/commands/handler_groups.h"

namespace zelkor {

using namespace command_detail;

namespace {

// The item after the COMMA-th comma of A (0: the first item).
std::string arg_item(const std::string& a, int comma) {
    std::size_t start = 0;
    for (int i = 0; i < comma; ++i) {
        const std::size_t at = a.find(',', start);
        // Too few commas give an empty item, so a missing argument reaches the handlers as empty
        // text.
        if (at == std::string::npos) return {};
        start = at + 1;
    }
    const std::size_t end = a.find(',', start);
    std::string item = a.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only leading spaces are removed: item 1 of "2, 3" is cut out as " 3" and becomes "3". For an
    // item of spaces alone the search returns npos, and the erase empties it.
    item.erase(0, item.find_first_not_of(' '));
    return item;
}

}  // namespace

// Assigning through the index replaces a handler already stored under the same name, whereas the
// emplace used for the centre finders keeps the earlier one. The lambdas capture nothing, so the
// entries depend on no object's lifetime.
void add_building_handlers(HandlerTable& table) {
    table["do_railing_along_edge"] = [](gui::WindowId, const std::string& a) {
        do_railing_along_edge(arg_int(a));
    };
    table["do_railing_round_face"] = [](gui::WindowId, const std::string& a) {
        do_railing_round_face(arg_int(a));
    };
    table["do_flat_roof"] = [](gui::WindowId, const std::string&) { do_flat_roof(); };
    table["do_hip_roof"] = [](gui::WindowId, const std::string&) { do_hip_roof(); };
    table["do_pitched_roof"] = [](gui::WindowId, const std::string&) { do_pitched_roof(); };
    table["do_tile_face"] = [](gui::WindowId, const std::string& a) { do_tile_face(arg_int(a)); };
    table["do_clapboard"] = [](gui::WindowId, const std::string&) { do_clapboard(); };
    // "horizontal, 0.15, 30": the blades' orientation, their spacing in metres, their angle.
    table["do_facade_screen"] = [](gui::WindowId, const std::string& a) {
        // Only the exact word "vertical" gives 1; anything else, an empty item or a trailing space
        // included, falls back to horizontal. "vertical, 0.15, 30" calls do_facade_screen(1, 0.15,
        // 30).
        do_facade_screen(arg_item(a, 0) == "vertical" ? 1 : 0, arg_float(arg_item(a, 1)),
                         arg_float(arg_item(a, 2)));
    };
    table["do_toggle_opening_joinery"] = [](gui::WindowId, const std::string&) {
        do_toggle_opening_joinery();
    };
    // "2, 3": columns, then rows.
    table["do_opening_joinery_grid"] = [](gui::WindowId, const std::string& a) {
        do_opening_joinery_grid(arg_int(arg_item(a, 0)), arg_int(arg_item(a, 1)));
    };
    table["do_auto_dimension"] = [](gui::WindowId, const std::string& a) {
        do_auto_dimension(arg_vec3(a));
    };
    table["do_update_dimensions"] = [](gui::WindowId, const std::string&) {
        do_update_dimensions();
    };
}

}  // namespace zelkor
