// The handler names of the tag, material, face layer and Entity Info commands.
#include "app/actions/entity_info_edit.h"
#include "app/actions/material_actions.h"
#include "app/actions/material_layers.h"
#include "app/actions/selection_filter.h"
#include "app/actions/tag_actions.h"
#include "app/actions/wex_commands.h"
#include "app/toolsets/find_show.h"
#include "app/commands/commands_internal.h"
#include "app/commands/handler_groups.h"

namespace zelkor {

using gui::WindowId;
using command_detail::arg_float;
using command_detail::arg_int;
using command_detail::arg_vec3;

// Binds command names to functions declared elsewhere, through small lambdas that share one
// signature: the window the command came from and its argument as text. Each lambda drops what its
// command doesn't need and converts the rest, so the functions themselves never see the raw text.
// The window is passed on only to adding, deleting and renaming a tag and to the object search.
// Steps, modes and filters read the text as an integer, the material nudges as a float, and
// renaming a tag turns any non-zero number into true. No state is kept here, so the order in which
// commands are called matters only to the functions behind them.
void add_collection_handlers(HandlerTable& table) {
    // The whole list goes in with one insert, which leaves a name already in the table with its
    // earlier handler; a name repeated within the list would likewise not replace the first. A new
    // command therefore needs a name that no other group of handlers has registered, spelled
    // exactly as its callers look it up.
    table.insert({
        {"do_add_tag", [](WindowId w, const std::string&) { do_add_tag(w); }},
        {"do_delete_tag", [](WindowId w, const std::string&) { do_delete_tag(w); }},
        {"do_duplicate_tag", [](WindowId, const std::string&) { do_duplicate_tag(); }},
        {"do_rename_tag", [](WindowId w, const std::string& a) { do_rename_tag(w, arg_int(a) != 0); }},
        {"do_toggle_tag_visibility", [](WindowId, const std::string&) { do_toggle_tag_visibility(); }},
        {"do_toggle_layer_visibility", [](WindowId, const std::string&) { do_toggle_layer_visibility(); }},
        {"do_untag", [](WindowId, const std::string&) { do_untag(); }},
        {"do_assign_tag", [](WindowId, const std::string&) { do_assign_tag(); }},
        {"step_current_tag", [](WindowId, const std::string& a) { step_current_tag(arg_int(a)); }},
        {"do_add_material", [](WindowId, const std::string&) { do_add_material(); }},
        {"do_delete_last_material", [](WindowId, const std::string&) { do_delete_last_material(); }},
        {"step_current_material", [](WindowId, const std::string& a) { step_current_material(arg_int(a)); }},
        {"do_duplicate_material", [](WindowId, const std::string&) { do_duplicate_material(); }},
        {"do_rename_material", [](WindowId, const std::string&) { do_rename_material(); }},
        {"do_nudge_material_albedo", [](WindowId, const std::string& a) { do_nudge_material_albedo(arg_float(a)); }},
        {"do_nudge_material_metallic",
         [](WindowId, const std::string& a) { do_nudge_material_metallic(arg_float(a)); }},
        {"do_nudge_material_opacity", [](WindowId, const std::string& a) { do_nudge_material_opacity(arg_float(a)); }},
        {"do_nudge_material_roughness",
         [](WindowId, const std::string& a) { do_nudge_material_roughness(arg_float(a)); }},
        {"do_texture_material",
         [](WindowId, const std::string& a) {
             // The vector parser is borrowed to read three unrelated numbers from one argument, so
             // their order is the contract with whoever writes the argument.
             const Vec3 v = arg_vec3(a);  // pattern, tile width, tile height
             // The pattern arrives as a float and the cast drops its fraction, so 2.9 selects
             // pattern 2. It has to lie within 0 to 255, since converting a float outside the
             // target's range is undefined in C++. A vector of (1, 0.6, 0.3) asks for pattern 1
             // with tiles 0.6 wide and 0.3 high.
             do_texture_material(static_cast<std::uint8_t>(v.x), v.y, v.z);
         }},
        {"step_active_layer", [](WindowId, const std::string& a) { step_active_layer(arg_int(a)); }},
        {"do_move_faces_to_active_layer", [](WindowId, const std::string&) { do_move_faces_to_active_layer(); }},
        {"do_reassign_layer0_faces", [](WindowId, const std::string&) { do_reassign_layer0_faces(); }},
        {"do_assign_material_faces_to_layer",
         [](WindowId, const std::string&) { do_assign_material_faces_to_layer(); }},
        {"do_paint_layer_faces", [](WindowId, const std::string&) { do_paint_layer_faces(); }},
        {"do_select_faces_on_active_layer", [](WindowId, const std::string&) { do_select_faces_on_active_layer(); }},
        {"do_select_faces_with_current_material",
         [](WindowId, const std::string&) { do_select_faces_with_current_material(); }},
        {"do_pin_texture", [](WindowId, const std::string&) { do_pin_texture(); }},
        {"do_wex_toggle_tags", [](WindowId, const std::string&) { do_wex_toggle_tags(); }},
        {"do_wex_select_by_material", [](WindowId, const std::string&) { do_wex_select_by_material(); }},
        {"do_wex_replace_material", [](WindowId, const std::string&) { do_wex_replace_material(); }},
        {"do_wex_monochrome", [](WindowId, const std::string&) { do_wex_monochrome(); }},
        {"do_wex_file_rodorad", [](WindowId, const std::string& a) { do_wex_file_rodorad(arg_int(a)); }},
        {"do_wex_quick_tags", [](WindowId, const std::string&) { do_wex_quick_tags(); }},
        {"do_wex_custom_lines", [](WindowId, const std::string&) { do_wex_custom_lines(); }},
        {"set_display_mode", [](WindowId, const std::string& a) { set_display_mode(arg_int(a)); }},
        {"toggle_model_info_hover", [](WindowId, const std::string&) { toggle_model_info_hover(); }},
        {"do_open_nesting_group", [](WindowId, const std::string&) { do_open_nesting_group(); }},
        {"open_object_search", [](WindowId w, const std::string&) { open_object_search(w); }},
        {"do_selection_filter", [](WindowId, const std::string& a) { do_selection_filter(arg_int(a)); }},
    });
}

}  // namespace zelkor
