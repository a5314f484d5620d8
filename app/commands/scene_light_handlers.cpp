// The handler names of the scene, section-plane and light commands.
#include "app/actions/light_commands.h"
#include "app/actions/scene_playback.h"
#include "app/actions/section_commands.h"
#include "app/commands/handler_groups.h"

namespace zelkor {

// Fills the caller's table with one small lambda per command name, so a name looked up later runs
// the matching action. Each lambda takes a window id and an argument text because the table holds
// a single signature. Adding, renaming and deleting a scene pass the window on; the other entries
// ignore it, and none reads the argument. With a standard map's emplace, a name that is already
// present keeps its earlier handler, so names must be unique across the groups that share the
// table.
void add_scene_light_handlers(HandlerTable& table) {
    table.emplace("do_add_scene", [](gui::WindowId w, const std::string&) { do_add_scene(w); });
    table.emplace("do_update_scene", [](gui::WindowId, const std::string&) { do_update_scene(); });
    table.emplace("do_rename_scene", [](gui::WindowId w, const std::string&) { do_rename_scene(w); });
    table.emplace("do_delete_scene", [](gui::WindowId w, const std::string&) { do_delete_scene(w); });
    table.emplace("do_duplicate_scene", [](gui::WindowId, const std::string&) { do_duplicate_scene(); });
    table.emplace("do_activate_section", [](gui::WindowId, const std::string&) { do_activate_section(); });
    table.emplace("do_delete_section", [](gui::WindowId, const std::string&) { do_delete_section(); });
    table.emplace("do_add_ceiling_panel_light",
                  [](gui::WindowId, const std::string&) { do_add_ceiling_panel_light(); });
    table.emplace("do_add_point_light_at_camera",
                  [](gui::WindowId, const std::string&) { do_add_point_light_at_camera(); });
    table.emplace("do_toggle_all_lights", [](gui::WindowId, const std::string&) { do_toggle_all_lights(); });
    table.emplace("do_delete_all_lights", [](gui::WindowId, const std::string&) { do_delete_all_lights(); });
}

}  // namespace zelkor
