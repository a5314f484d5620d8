// Clipboard, groups and components, delete: the window's handlers of this group.
#include "app/actions/definition_actions.h"
#include "app/commands/edit_commands.h"
#include "app/commands/group_commands.h"
#include "app/commands/handler_groups.h"

namespace zelkor {

namespace {

// Most handlers of the group take no argument.
template <void (*Run)()>
CommandHandler plain() {
    // Run is fixed at compile time, so plain<do_copy> and plain<do_cut> are separate
    // instantiations, each giving a lambda that needs no captured state and ignores both of its
    // parameters.
    return [](gui::WindowId, const std::string&) { Run(); };
}

}  // namespace

// Fills the caller's table and keeps nothing itself. Functions that take no argument mostly go
// through plain; a handler that uses its argument text is written out as a lambda.
void add_edit_handlers(HandlerTable& table) {
    table.emplace("do_copy", plain<do_copy>());
    table.emplace("do_cut", plain<do_cut>());
    // The argument is compared as text: "1" means in place, while "", "0" and "true" all give the
    // offset paste.
    table.emplace("do_paste", [](gui::WindowId, const std::string& a) { do_paste(a == "1"); });
    table.emplace("do_delete_selection", [](gui::WindowId, const std::string&) { do_delete_selection(); });
    table.emplace("hide_selection", plain<hide_selection>());
    table.emplace("unhide_selection", plain<unhide_selection>());
    table.emplace("do_unhide_last", plain<do_unhide_last>());
    table.emplace("do_isolate", plain<do_isolate>());
    table.emplace("do_toggle_hide_around", plain<do_toggle_hide_around>());
    table.emplace("do_deep_unhide_all", plain<do_deep_unhide_all>());
    table.emplace("do_place_instance", plain<do_place_instance>());
    table.emplace("do_delete_node", plain<do_delete_node>());
    // This key does not carry the name of the function it runs, so a search for one does not find
    // the other.
    table.emplace("step_place_definition_category", plain<do_cycle_definition_category>());
    table.emplace("do_delete_place_definition", plain<do_delete_place_definition>());
    table.emplace("do_duplicate_definition", plain<do_duplicate_definition>());
    table.emplace("do_rename_definition", plain<do_rename_definition>());
    table.emplace("do_make_group", plain<do_make_group>());
    table.emplace("do_make_component", plain<do_make_component>());
    table.emplace("do_explode", plain<do_explode>());
    table.emplace("do_explode_nested", plain<do_explode_nested>());
    table.emplace("do_merge_node", plain<do_merge_node>());
    table.emplace("do_duplicate_node", plain<do_duplicate_node>());
    table.emplace("do_reparent_to_root", plain<do_reparent_to_root>());
    table.emplace("do_rename_node", plain<do_rename_node>());
    table.emplace("do_make_unique", plain<do_make_unique>());
    table.emplace("do_bake_transform", plain<do_bake_transform>());
    table.emplace("do_wex_replace_components", plain<do_wex_replace_components>());
    table.emplace("do_batch_group", plain<do_group_loose_pieces>());
    table.emplace("do_wex_explode", plain<do_wex_explode>());
    table.emplace("do_reset_group_axis", plain<do_reset_group_axis>());
    // The nested choice gives three modes: "1" to 1, "2" to 2, and everything else, such as "3" or
    // an empty argument, to 0.
    table.emplace("do_clean_group_names", [](gui::WindowId, const std::string& a) {
        do_rename_groups(a == "1" ? 1 : a == "2" ? 2 : 0);
    });
    // Passes its text on unread; do_quick_rotate has to make sense of it.
    table.emplace("do_quick_rotate", [](gui::WindowId, const std::string& a) { do_quick_rotate(a); });
}

}  // namespace zelkor
