// The handler names of Section Cut, the selected plane's actions and the two actions on the
// plane list.
#include "app/actions/section_collection.h"
#include "app/actions/section_planes.h"
#include "app/commands/handler_groups.h"

namespace zelkor {

void add_section_handlers(HandlerTable& table) {
    table.emplace("do_toggle_section_cut", [](gui::WindowId, const std::string&) { do_toggle_section_cut(); });
    table.emplace("do_move_section_plane", [](gui::WindowId, const std::string&) { do_move_section_plane(); });
    table.emplace("do_rotate_section_plane", [](gui::WindowId, const std::string&) { do_rotate_section_plane(); });
    table.emplace("do_reverse_section_plane", [](gui::WindowId, const std::string&) { do_reverse_section_plane(); });
    table.emplace("do_zoom_section_plane", [](gui::WindowId, const std::string&) { do_zoom_section_plane(); });
    table.emplace("do_rename_section", [](gui::WindowId, const std::string&) { do_rename_section(); });
    table.emplace("do_update_section", [](gui::WindowId, const std::string&) { do_update_section(); });
}

}  // namespace zelkor
