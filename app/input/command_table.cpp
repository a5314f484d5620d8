/*
 * Answers two questions from constant tables: which handler and argument text belong to a menu
 * command id, and which belong to a key in a given column. Command rows cover runs of ids in a
 * compact notation; build_table expands them once into one entry per id, sorted so that
 * find_command can search by halves. Key rows are not expanded: the lookup finds the row and
 * splits the text of its cell on each call. Handlers and arguments are plain text here, and
 * nothing in this code calls them.
 */
#include "app/input/command_table.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/gui/messages.h"

namespace zelkor {

namespace {

// A run of ids: one handler (or one per id, split at '|') and one argument (or one per
// id, or "@N" for the id minus N).
struct Row {
    // Both ends belong to the run, so a row for one id repeats the number. The id minus this value
    // is the index of the piece that the id takes from a split list.
    std::uint16_t first;
    std::uint16_t last;
    // Split only at '|', and then one piece is needed for each id of the run: ids 1006 and 1007
    // take "do_undo" and "do_redo". A name without a bar serves the whole run.
    const char* handlers;
    // Commas are part of the text and do not split it: in "2, 0|2, 1" the second id gets "2, 1".
    // An id that takes no argument in a split list needs an empty piece to hold its place, as in
    // "||||1", where the first four ids get nothing and the fifth gets "1".
    const char* arguments;
};

// The runs must not overlap, because an id is expected to have one entry. Numbers between runs,
// such as 1042, simply have no entry. When an id is added to or taken from a run with split lists,
// the handler and argument pieces have to be changed with it, or the later ids of the run shift to
// the wrong piece.
constexpr Row kRows[] = {
    // Program, files and view switches.
    {1001, 1001, "do_new_document", ""},
    {1002, 1002, "do_open", "hwnd"},
    {1003, 1003, "do_save", "hwnd, true"},
    {1004, 1004, "do_save_as", "hwnd, true"},
    {1005, 1005, "inline", ""},
    {1006, 1007, "do_undo|do_redo", ""},
    {1008, 1008, "inline", ""},
    {1009, 1009, "do_toggle_antialiasing", ""},
    {1010, 1010, "do_toggle_projection", ""},
    {1011, 1012, "do_toggle_guides|do_toggle_dimensions", ""},
    {1013, 1013, "inline", ""},
    {1014, 1014, "do_toggle_walk", ""},
    {1015, 1017, "run_toolbar_command", "2006|2007|2008"},
    {1018, 1018, "show_keyboard_shortcuts", "hwnd"},
    {1019, 1019, "show_about_box", "hwnd"},
    {1020, 1025, "inline", ""},
    {1026, 1026, "do_export_model", "hwnd"},
    {1027, 1035, "inline", ""},
    {1036, 1036, "do_toggle_plan_view", ""},
    {1037, 1038, "do_plan_storey_step", "1|-1"},
    {1039, 1039, "connect_ai_apps", "hwnd"},
    {1040, 1040, "begin_update_check", "hwnd, true"},
    {1041, 1041, "inline", ""},
    {1043, 1043, "inline", ""},
    {1048, 1048, "show_welcome_window", "hwnd"},
    // Drawing tools, clipboard and node commands.
    {1101, 1107, "activate_tool", "1|15|2|12|3|6|25"},
    {1108, 1109, "do_load_demo_model", "0|1"},
    {1110, 1112, "activate_tool", "28|17|14"},
    {1131, 1133, "activate_tool", "13|35|32"},
    {1134, 1134, "do_delete_guides", ""},
    {1135, 1136, "do_cut|do_copy", ""},
    {1137, 1138, "do_paste", "0|1"},
    {1139, 1139, "inline", ""},
    {1140, 1140, "activate_tool", "33"},
    {1141, 1141, "do_make_component", ""},
    {1142, 1142, "activate_tool", "34"},
    {1143, 1144, "inline", ""},
    {1145, 1147, "do_lock_node|do_lock_node|do_unlock_all", "true|false|"},
    {1148, 1149, "activate_tool", "30|31"},
    {1201, 1209, "activate_tool", "0|7|10|4|5|23|8|9|26"},
    {1210, 1239, "inline", "@1211"},
    // Tray, scenes and views.
    {1301, 1301, "inline", ""},
    {1302, 1302, "do_toggle_default_tray", ""},
    {1401, 1402, "inline", ""},
    {1403, 1406, "hide_selection|unhide_selection|do_make_group|zoom_extents", ""},
    {1501, 1505, "do_add_scene|do_update_scene|do_rename_scene|do_delete_scene|do_duplicate_scene", ""},
    {1506, 1508, "inline", ""},
    {1510, 1517, "inline", ""},
    {1601, 1607, "inline", ""},
    {1608, 1608, "go_to_previous_view", ""},
    {1609, 1610, "inline", ""},
    {1611, 1611, "run_toolbar_command", "2009"},
    {1612, 1612, "go_to_next_view", ""},
    {1613, 1617, "inline", ""},
    {1618, 1618, "do_toggle_walk", ""},
    {1619, 1619, "inline", ""},
    {1620, 1621, "activate_tool", "18|19"},
    {1622, 1622, "inline", ""},
    {1623, 1624, "do_toggle_section_cut|do_update_section", ""},
    {1625, 1625, "activate_tool", "20"},
    {1626, 1633, "inline", ""},
    {1634, 1635, "open_typed_prompt", "17|18"},
    {1640, 1649, "inline", ""},
    {1650, 1650, "activate_tool", "22"},
    // Selection, editing and generators.
    {1701, 1701, "do_delete_selection", ""},
    {1702, 1702, "do_select_all", ""},
    {1703, 1703, "inline", ""},
    {1704, 1704, "do_invert_selection", ""},
    {1705, 1707, "hide_selection|unhide_selection|do_make_group", ""},
    {1708, 1714,
     "do_grow_selection|do_shrink_selection|do_select_connected|do_select_coplanar|"
     "do_select_faces_with_current_material|do_select_faces_on_active_layer|do_select_up_facing",
     ""},
    {1715, 1719, "do_select_edge_loop|do_select_edge_ring|do_select_face_loop|do_select_boundary_edges|"
                 "do_select_quad_loop",
     ""},
    {1720, 1721, "do_unhide_last|do_toggle_node_hidden", ""},
    {1722, 1722, "do_intersect_with_selection", ""},
    {1723, 1723, "activate_tool", "16"},
    {1724, 1725, "do_solid_split|do_explode", ""},
    {1726, 1727, "do_intersect_faces_with", "true|false"},
    {1800, 1800, "activate_tool", "29"},
    {1801, 1802, "do_auto_dimension", "1, 0, 0|0, 1, 0"},
    {1803, 1803, "do_update_dimensions", ""},
    {1810, 1810, "open_typed_prompt", "1"},
    {1811, 1816, "open_typed_prompt", "2, 0|2, 1|2, 2|2, 3|2, 4|2, 5"},
    {1817, 1817, "inline", ""},
    {1820, 1826,
     "do_flip_edge|do_collapse_edge|do_dissolve_edge|do_add_point_at_edge_middle|do_make_planar|do_merge_points|"
     "do_separate_faces_at_point",
     ""},
    {1840, 1844, "do_tile_face", "0|1|2|3|4"},
    {1845, 1848, "do_add_ceiling_panel_light|do_add_point_light_at_camera|do_toggle_all_lights|do_delete_all_lights", ""},
    {1849, 1850, "do_flat_roof|do_pitched_roof", ""},
    {1851, 1853, "do_railing_along_edge|do_railing_along_edge|do_railing_round_face", "1|3|1"},
    {1860, 1863, "do_facade_screen",
     "horizontal, 0.15, 30|horizontal, 0.05, 30|vertical, 0.1, 30|horizontal, 0.08, 90"},
    {1864, 1864, "do_toggle_opening_joinery", ""},
    {1865, 1867, "do_opening_joinery_grid", "1, 1|2, 2|2, 3"},
    {1873, 1873, "do_hip_roof", ""},
    {1874, 1876, "do_stairs", "0, straight|1, L-shaped|2, U-shaped"},
    {1880, 1882, "do_texture_material", "0, 1, 1|1, 0.6, 0.6|2, 0.2, 0.1"},
    {1883, 1883, "do_pin_texture", ""},
    {1896, 1896, "inline", ""},
    {1900, 1904, "do_check_contours|do_join_contours|do_extrude_up_to_contours|do_drape|do_drape", "||||1"},
    {1905, 1906, "open_typed_prompt", "4|5"},
    {1907, 1907, "do_crop_to_boundary", ""},
    {1908, 1908, "open_typed_prompt", "6"},
    {1909, 1909, "do_merge_buildings", ""},
    {1910, 1911, "open_typed_prompt", "7|8"},
    {1912, 1912, "do_move_to_plane", ""},
    {1920, 1920, "open_typed_prompt", "9"},
    {1921, 1923, "open_typed_prompt", "10, groove 0|10, groove 1|10, groove 2"},
    {1924, 1924, "open_typed_prompt", "11"},
    {1925, 1927, "open_typed_prompt", "12, direction 0|12, direction 1|12, direction 2"},
    {1928, 1930, "open_typed_prompt", "13, direction 0|13, direction 1|13, direction 2"},
    {1931, 1931, "open_typed_prompt", "14"},
    {1932, 1932, "do_nest_cut_list", ""},
    {1933, 1935, "set_align_axis", "0|1|2"},
    {1936, 1939, "do_align_parts", "0|1|2|3"},
    {1940, 1941, "do_number_parts", "true|false"},
    {1942, 1942, "do_isolate", ""},
    {1943, 1944, "open_typed_prompt", "15|16"},
    {1960, 1963, "set_workspace", "hwnd, 0|hwnd, 1|hwnd, 2|hwnd, 3"},
    {1980, 1982, "open_typed_prompt", "21|22|23"},
    {1983, 1984, "do_shape_bend", "0|1"},
    {1985, 1985, "do_import", "hwnd"},
    {1986, 1987, "inline", ""},
    {1988, 1988, "open_typed_prompt", "19"},
    {1989, 1989, "do_loft", "0"},
    {1990, 1990, "open_typed_prompt", "20"},
    {1991, 2022, "do_sweep_profile", "@1991"},
    // Display styles, panels and files.
    {2023, 2027, "do_toggle_xray|do_toggle_wireframe|do_toggle_hidden_line|toggle_profiles|toggle_hidden_geometry", ""},
    {2028, 2029, "toggle_display_flag", "back edges|extension"},
    {2030, 2049, "inline", "@2030"},
    {2050, 2050, "toggle_display_flag", "depth cue"},
    {2051, 2051, "do_loft", "1"},
    {2052, 2052, "do_match_new_photo", "hwnd"},
    {2053, 2053, "inline", ""},
    {2054, 2054, "do_edit_matched_photo", ""},
    {2055, 2055, "do_import_image", "hwnd"},
    {2056, 2056, "inline", ""},
    {2060, 2073, "inline", "@2060"},
    {2074, 2074, "inline", ""},
    {2091, 2091, "inline", ""},
    {3200, 3200, "do_save_copy_as", "hwnd, true"},
    {3201, 3201, "do_export_image", "hwnd"},
    {3203, 3204, "show_model_info|show_preferences", "hwnd"},
    {3210, 3214,
     "do_move_section_plane|do_rotate_section_plane|do_reverse_section_plane|do_activate_section|"
     "do_zoom_section_plane",
     ""},
    {3215, 3215, "inline", ""},
    {3217, 3217, "show_selection_area", "hwnd"},
    {3218, 3218, "do_reverse_faces", ""},
    {3219, 3219, "inline", ""},
    {3280, 3288, "inline", "@3280"},
    // Extras and toolsets.
    {3300, 3302, "inline", ""},
    {3303, 3305, "do_quick_rotate", "2, 90, false|0, 90, false|1, 90, false"},
    {3306, 3307, "inline", ""},
    {3308, 3308, "do_face_maker", ""},
    {3309, 3309, "inline", ""},
    {3310, 3313, "do_batch_group|do_find_centres|do_find_circle_centre|do_remove_stray_edges", ""},
    {3314, 3318, "do_wex_explode|do_explode_nested|do_deep_unhide_all|do_wex_toggle_tags|do_toggle_hide_around",
     ""},
    {3319, 3323,
     "open_object_search|do_wex_select_by_material|do_wex_replace_material|do_wex_replace_components|"
     "do_wex_monochrome",
     ""},
    {3324, 3331,
     "do_clean_group_names|do_wex_file_rodorad|do_wex_file_rodorad|do_wex_file_rodorad|do_purge_stray_lines|"
     "do_delete_all_dimensions|"
     "do_clean_group_names|do_clean_group_names",
     "0|1|2|3|||1|2"},
    {3332, 3339,
     "do_wex_quick_tags|set_display_mode|set_display_mode|set_display_mode|toggle_model_info_hover|"
     "do_wex_custom_lines|do_open_nesting_group|do_reset_group_axis",
     "|0|1|2||||"},
    {3390, 3390, "inline", ""},
    {3490, 3490, "do_fixit101", ""},
    {3520, 3520, "start_divodavu", ""},
    {3530, 3530, "start_didovovazov", ""},
    {3550, 3553, "start_kelvo_scale", "0|1|2|3"},
    {3600, 3606, "start_jpp", "@3600"},
    {3607, 3607, "show_jpp_mode_menu", "hwnd"},
    {3700, 3707, "inline", "@3700"},
    {3800, 3844, "run_roridara_tool", "@3800"},
    {3900, 3909, "do_tile_face", "12|13|11|10|9|5|8|6|7|16"},
    {3910, 3910, "inline", ""},
    {3911, 3912, "do_tile_face", "15|14"},
    {3913, 3913, "do_clapboard", ""},
    {3950, 3960, "do_selection_toy", "@0"},
    {3961, 3970, "do_selection_filter", "@0"},
    {3980, 3982, "do_selection_toy", "@0"},
    {3990, 3992, "do_selection_toy", "@0"},
};

// Piece I of a '|'-separated list; a list without '|' is the same for every piece.
std::string piece(std::string_view list, std::size_t i) {
    // Without a bar the index is ignored, which is how one handler or argument is shared by a run.
    // This also covers the empty list, which gives an empty text for each id.
    if (list.find('|') == std::string_view::npos) return std::string(list);
    std::size_t start = 0;
    for (std::size_t k = 0; k < i; ++k) {
        const std::size_t bar = list.find('|', start);
        // An index past the last piece gives an empty text instead of an error, so a list that is
        // too short shows up as entries with an empty handler or argument.
        if (bar == std::string_view::npos) return {};
        start = bar + 1;
    }
    // The last piece has no bar after it and runs to the end of the list. A list that ends in a
    // bar has an empty last piece: for "true|false|" and index 2 the start is 11, equal to the
    // length, which substr accepts.
    const std::size_t end = list.find('|', start);
    return std::string(list.substr(start, end == std::string_view::npos ? list.size() - start : end - start));
}

// Expands the rows into one entry per id, with the handler and argument copied into strings of
// their own. Runs once, when command_table is first called.
std::vector<CommandEntry> build_table() {
    std::vector<CommandEntry> out;
    for (const Row& r : kRows) {
        // The counter is wider than the 16-bit ends of the run, so it can step past the last id
        // and end the loop even for a run that reached 65535.
        for (std::uint32_t id = r.first; id <= r.last; ++id) {
            // Position of the id inside its run, counted from 0; the handler list and the argument
            // list are both cut with it, which keeps the two aligned.
            const std::size_t i = id - r.first;
            CommandEntry e;
            e.id = static_cast<CommandId>(id);
            e.handler = piece(r.handlers, i);
            const std::string_view args = r.arguments;
            // The number after '@' is subtracted as a signed value: with "@1991" id 1995 gets "4",
            // and with "@1211" id 1210 gets "-1". "@0" passes the id itself, so 3950 gets "3950".
            // The text after '@' must begin with a number, since std::stoi throws otherwise, and
            // that would happen on the first use of the table.
            if (!args.empty() && args[0] == '@')
                e.argument = std::to_string(static_cast<int>(id) - std::stoi(std::string(args.substr(1))));
            else
                e.argument = piece(args, i);
            // The entry is moved, as its strings are not needed here again.
            out.push_back(std::move(e));
        }
    }
    // find_command relies on this order. Sorting here means that a new row may stand wherever it
    // reads best in the list above. The comparison looks at the id alone, so two entries with the
    // same id would end up in no defined order.
    std::sort(out.begin(), out.end(), [](const CommandEntry& a, const CommandEntry& b) { return a.id < b.id; });
    return out;
}

// --- key tables -------------------------------------------------------------------

using namespace gui;

// One key: the cells of its columns, each "handler argument" split at the first space
// ("-" a dash, "rule" a key with its own rule).
struct KeyRow {
    // Letters and digits are written as characters, because their virtual-key codes equal the
    // codes of the capital letters and the digits. Function keys are counted from VK_F1, so VK_F1
    // + 7 is F8.
    std::uint32_t vk;
    // The position in the array is the column number that shortcut_cell takes, so the order of the
    // four texts carries meaning and a column without a command needs its "-".
    const char* cells[4];
};

// A row may consist of dashes alone, as for VK_PRIOR and VK_NEXT. Its cells come back as empty as
// those of a key without a row, but the key is still listed by shortcut_keys. A key must have one
// row only: the search stops at the first match, and a second row would never be reached.
constexpr KeyRow kShortcutRows[] = {
    {VK_BACK, {"-", "-", "-", "do_delete_tag hwnd"}},
    {VK_TAB, {"rule", "rule", "-", "-"}},
    {VK_RETURN, {"rule", "rule", "rule", "rule"}},
    {VK_ESCAPE, {"rule", "rule", "rule", "rule"}},
    {VK_SPACE, {"rule", "rule", "do_toggle_antialiasing", "do_toggle_antialiasing"}},
    {VK_PRIOR, {"-", "-", "-", "-"}},
    {VK_NEXT, {"-", "-", "-", "-"}},
    {VK_HOME, {"zoom_extents", "zoom_extents", "zoom_extents", "zoom_extents"}},
    {VK_LEFT, {"rule", "-", "-", "-"}},
    {VK_UP, {"rule", "-", "-", "-"}},
    {VK_RIGHT, {"rule", "-", "-", "-"}},
    {VK_DOWN, {"rule", "-", "-", "-"}},
    {VK_DELETE, {"rule", "rule", "rule", "rule"}},
    {'0', {"rule", "rule", "set_axis_lock 0", "set_axis_lock 0"}},
    {'1', {"rule", "rule", "set_axis_lock 1", "set_axis_lock 1"}},
    {'2', {"rule", "rule", "set_axis_lock 2", "set_axis_lock 2"}},
    {'3', {"rule", "rule", "set_axis_lock 3", "set_axis_lock 3"}},
    {'4', {"rule", "rule", "-", "-"}},
    {'5', {"rule", "rule", "-", "-"}},
    {'6', {"rule", "rule", "-", "-"}},
    {'7', {"rule", "rule", "-", "-"}},
    {'8', {"rule", "rule", "-", "-"}},
    {'9', {"rule", "rule", "-", "-"}},
    {'A', {"activate_tool 17", "activate_tool 11", "do_select_all", "do_toggle_antialiasing"}},
    {'B', {"activate_tool 10", "activate_tool 10", "activate_tool 10", "do_export_glb hwnd"}},
    {'C', {"activate_tool 12", "activate_tool 13", "do_copy", "do_export_ply hwnd"}},
    {'D', {"start_opening_tool 0", "start_opening_tool 0", "-", "do_export_dxf hwnd"}},
    {'E', {"activate_tool 7", "activate_tool 7", "do_export_image hwnd", "zoom_extents"}},
    {'F', {"activate_tool 6", "activate_tool 6", "zoom_extents", "do_soften_edges"}},
    {'G', {"do_make_component", "-", "do_make_group", "do_explode"}},
    {'H', {"run_toolbar_command 2007", "run_toolbar_command 2007", "hide_selection", "unhide_selection"}},
    {'I', {"rule", "-", "-", "do_invert_selection"}},
    {'J', {"activate_tool 26", "activate_tool 26", "-", "do_join_coplanar_edges"}},
    {'K', {"rule", "activate_tool 14", "-", "do_assign_tag"}},
    {'L', {"activate_tool 1", "activate_tool 1", "step_active_layer 1", "do_move_faces_to_active_layer"}},
    {'M', {"activate_tool 4", "activate_tool 4", "-", "-"}},
    {'N', {"-", "-", "do_new_document", "do_add_tag hwnd"}},
    {'O', {"run_toolbar_command 2006", "run_toolbar_command 2006", "do_open hwnd", "do_import hwnd"}},
    {'P', {"activate_tool 3", "activate_tool 3", "-", "step_path_trace_samples 1"}},
    {'Q', {"activate_tool 5", "activate_tool 5", "-", "do_duplicate_tag"}},
    {'R', {"activate_tool 2", "activate_tool 2", "-", "do_rename_tag 0"}},
    {'S', {"activate_tool 23", "activate_tool 23", "do_save hwnd", "do_save_as hwnd"}},
    {'T', {"activate_tool 8", "activate_tool 8", "rule", "do_delete_guides"}},
    {'U', {"activate_tool 25", "activate_tool 25", "-", "do_untag"}},
    {'V', {"activate_tool 0", "activate_tool 0", "do_paste 0", "do_paste 1"}},
    {'W', {"start_opening_tool 1", "do_toggle_walk", "-", "rule"}},
    {'X', {"-", "-", "do_cut", "do_toggle_section_cut"}},
    {'Y', {"rule", "rule", "do_redo", "do_export_stl hwnd"}},
    {'Z', {"run_toolbar_command 2009", "run_toolbar_command 2008", "do_undo", "-"}},
    {VK_F1, {"rule", "rule", "rule", "rule"}},
    {VK_F1 + 1, {"rule", "activate_tool 27", "do_rename_node", "-"}},
    {VK_F1 + 2, {"step_scene -1", "step_scene -1", "step_scene -1", "step_scene -1"}},
    {VK_F1 + 3, {"step_scene 1", "step_scene 1", "step_scene 1", "step_scene 1"}},
    {VK_F1 + 4, {"do_export_image hwnd", "do_export_image hwnd", "do_export_image hwnd", "do_export_image hwnd"}},
    {VK_F1 + 5, {"rule", "rule", "rule", "rule"}},
    {VK_F1 + 6, {"do_toggle_antialiasing", "do_toggle_antialiasing", "do_toggle_antialiasing", "do_toggle_antialiasing"}},
    {VK_F1 + 7, {"do_toggle_projection", "do_toggle_projection", "do_toggle_projection",
                 "do_toggle_projection"}},
    {VK_F1 + 8, {"open_last_export", "open_last_export", "open_last_export", "open_last_export"}},
    {VK_OEM_COMMA, {"rule", "rule", "-", "do_add_scene"}},
    {VK_OEM_PERIOD, {"rule", "rule", "-", "rule"}},
    {VK_OEM_3, {"activate_tool 15", "activate_tool 15", "-", "-"}},
    {VK_OEM_4, {"rule", "rule", "step_active_layer -1", "step_current_tag -1"}},
    {VK_OEM_5, {"-", "-", "do_toggle_guides", "do_toggle_dimensions"}},
    {VK_OEM_6, {"rule", "rule", "step_active_layer 1", "step_current_tag 1"}},
};

// The same layout as KeyRow with three columns. find_row is a template so that it can search both
// kinds of row; it needs no more from them than the vk member.
struct SysKeyRow {
    std::uint32_t vk;
    const char* cells[3];
};

// Keys here are looked up apart from the table above, so the same key can have a row in both with
// different handlers: 'S' saves or activates a tool there, and merges nodes or selects faces here.
// Keys without a row, such as VK_F1 + 3, give an empty cell.
constexpr SysKeyRow kSystemRows[] = {
    {VK_BACK, {"-", "do_delete_scene", "do_delete_section"}},
    {VK_PRIOR, {"-", "do_scale_node 1.1", "-"}},
    {VK_NEXT, {"-", "do_scale_node 0.909091", "do_reset_scale"}},
    {VK_HOME, {"-", "-", "do_zero_translation"}},
    {VK_LEFT, {"go_to_previous_view", "do_nudge -0.1, 0, 0", "do_rotate_node -15"}},
    {VK_UP, {"-", "do_nudge 0, 0.1, 0", "-"}},
    {VK_RIGHT, {"go_to_next_view", "do_nudge 0.1, 0, 0", "do_rotate_node 15"}},
    {VK_DOWN, {"-", "do_nudge 0, -0.1, 0", "-"}},
    {VK_DELETE, {"-", "-", "do_delete_last_material"}},
    {'0', {"-", "do_nudge_material_metallic 0.05", "do_scale_faces 0.909091"}},
    {'2', {"-", "-", "do_place_instance"}},
    {'3', {"-", "-", "do_duplicate_faces"}},
    {'8', {"-", "-", "do_add_material"}},
    {'9', {"-", "do_nudge_material_metallic -0.05", "do_scale_faces 1.1"}},
    {'A', {"-", "do_select_all", "do_select_faces_on_active_layer"}},
    {'B', {"-", "do_bake_transform", "do_reassign_material0_faces"}},
    {'C', {"-", "step_place_definition_category", "do_select_coplanar"}},
    {'D', {"-", "do_duplicate_node", "do_delete_node"}},
    {'E', {"-", "do_harden_edges", "do_export_selection_obj"}},
    {'F', {"-", "do_reverse_all_faces", "do_zoom_selection"}},
    {'G', {"do_toggle_tag_visibility", "weld", "do_select_connected"}},
    {'H', {"-", "do_toggle_node_hidden", "do_hide_material_faces"}},
    {'I', {"-", "do_inset_face", "do_invert_selection"}},
    {'J', {"-", "do_mirror_faces_by_view", "hide_layer_faces"}},
    {'K', {"-", "do_flatten_selection", "do_assign_material_faces_to_layer"}},
    {'L', {"do_toggle_layer_visibility", "do_fill_holes", "do_reassign_layer0_faces"}},
    {'M', {"-", "do_rename_material", "do_duplicate_material"}},
    {'N', {"-", "do_rename_definition", "do_delete_place_definition"}},
    {'O', {"-", "do_nudge_material_opacity -0.05", "do_selection_centroid"}},
    {'P', {"-", "do_nudge_material_opacity 0.05", "do_paint_layer_faces"}},
    {'Q', {"-", "do_duplicate_scene", "do_duplicate_definition"}},
    {'R', {"-", "do_reparent_to_root", "do_selection_perimeter"}},
    {'S', {"-", "do_merge_node", "do_select_faces_with_current_material"}},
    {'T', {"-", "do_triangulate_face", "do_select_similar_area"}},
    {'U', {"-", "do_make_unique", "do_select_up_facing"}},
    {'V', {"-", "do_extrude_along_view", "select_soft_hidden_faces"}},
    {'W', {"-", "count_open_edges", "do_split_face"}},
    {'X', {"-", "do_update_section", "report_mesh_volume"}},
    {'Y', {"-", "triangulate_all", "report_selection_area"}},
    {'Z', {"-", "do_reverse_faces", "do_select_in_region"}},
    {VK_ADD, {"-", "do_nudge_material_roughness 0.05", "do_grow_selection"}},
    {VK_SUBTRACT, {"-", "-", "do_shrink_selection"}},
    {VK_F1, {"show_about_box hwnd", "-", "-"}},
    {VK_F1 + 1, {"stitch", "-", "-"}},
    {VK_F1 + 2, {"do_repair_mesh", "-", "-"}},
    {VK_F1 + 4, {"do_translate_faces 0.1, 0, 0", "-", "-"}},
    {VK_F1 + 5, {"do_rotate_faces 0.261799", "-", "-"}},
    {VK_F1 + 6, {"show_material_faces", "-", "-"}},
    {VK_F1 + 7, {"show_layer_faces", "-", "-"}},
    {VK_OEM_1, {"-", "do_rename_section", "-"}},
    {VK_OEM_PLUS, {"-", "do_nudge_material_roughness 0.05", "do_grow_selection"}},
    {VK_OEM_COMMA, {"-", "do_rename_scene", "-"}},
    {VK_OEM_MINUS, {"-", "do_nudge_material_roughness -0.05", "do_shrink_selection"}},
    {VK_OEM_PERIOD, {"-", "do_update_scene", "-"}},
    {VK_OEM_4, {"-", "do_nudge_material_albedo -0.05", "-"}},
    {VK_OEM_5, {"-", "do_clear_dimensions", "-"}},
    {VK_OEM_6, {"-", "do_nudge_material_albedo 0.05", "-"}},
};

// Turns the text of a cell into handler and argument. "rule" comes back as a handler of that name
// with no argument, so the caller has to recognise the word itself.
KeyCell parse_cell(const char* text) {
    const std::string_view s = text;
    // The whole text is compared, so a minus sign in an argument does no harm: "step_scene -1"
    // still gives "step_scene" and "-1". An empty handler is how the caller sees that the cell
    // holds no command.
    if (s == "-") return {};
    const std::size_t space = s.find(' ');
    // A handler without an argument has no space; its argument stays empty.
    if (space == std::string_view::npos) return {std::string(s), {}};
    // Only the first space separates: "do_nudge 0, 0.1, 0" gives "do_nudge" and "0, 0.1, 0", with
    // the later spaces kept in the argument.
    return {std::string(s.substr(0, space)), std::string(s.substr(space + 1))};
}

// The '=' key and the keypad plus share the '=' row of the plain table (Ctrl with them
// changes segment counts before the table is reached).
template <typename R>
const R* find_row(const R* begin, const R* end, std::uint32_t vk) {
    // Goes through the rows one by one, so the search does not depend on the order of the table.
    // The pointer returned refers to a constant table and stays valid for the whole run.
    for (const R* r = begin; r != end; ++r)
        if (r->vk == vk) return r;
    return nullptr;
}

}  // namespace

// The table is built on the first call, and the language makes sure that this happens once even if
// two threads arrive together. It is never changed afterwards, so references and pointers into it
// can be kept.
const std::vector<CommandEntry>& command_table() {
    static const std::vector<CommandEntry> table = build_table();
    return table;
}

// Returns null for an id without an entry, so the result has to be tested before use. Otherwise it
// points into the shared table and must not be freed.
const CommandEntry* find_command(CommandId id) {
    const auto& t = command_table();
    // Finds the first entry whose id is not below the one asked for. This gives correct answers
    // only on a table sorted by id.
    const auto it = std::lower_bound(t.begin(), t.end(), id, [](const CommandEntry& e, CommandId v) { return e.id < v; });
    // The entry found may belong to a higher id: asking for 1042 stops at 1043, which is not
    // equal, so the answer is null. The end is tested first because an id above the last entry
    // leaves nothing to read.
    return it != t.end() && it->id == id ? &*it : nullptr;
}

KeyCell shortcut_cell(std::uint32_t vk, int column) {
    // Checked before the array is indexed, since the column comes from the caller. A column out of
    // range looks the same to the caller as a key without a command.
    if (column < 0 || column > 3) return {};
    const KeyRow* r = find_row(std::begin(kShortcutRows), std::end(kShortcutRows), vk);
    // Three cases end in the same empty cell: a bad column, a key without a row and a "-" in the
    // row. The caller cannot tell them apart. The strings are made anew on each call and belong to
    // the caller.
    return r ? parse_cell(r->cells[column]) : KeyCell{};
}

KeyCell system_key_cell(std::uint32_t vk, int column) {
    // One column fewer than in shortcut_cell: column 3 is valid there and gives an empty cell
    // here.
    if (column < 0 || column > 2) return {};
    const SysKeyRow* r = find_row(std::begin(kSystemRows), std::end(kSystemRows), vk);
    return r ? parse_cell(r->cells[column]) : KeyCell{};
}

// Lists the keys that have a row, including those whose cells are all dashes, so a key in this
// list need not have a command. The vector is a fresh copy that the caller may change.
std::vector<std::uint32_t> shortcut_keys() {
    std::vector<std::uint32_t> out;
    for (const KeyRow& r : kShortcutRows) out.push_back(r.vk);
    // Sorted by key code, which makes the result independent of the order of the rows. Repeated
    // keys are not removed; the list is free of duplicates as long as each key has one row.
    std::sort(out.begin(), out.end());
    return out;
}

// The same list for the system key table. A key found in both tables appears in both results, so
// the two need merging where one set of keys is wanted.
std::vector<std::uint32_t> system_keys() {
    std::vector<std::uint32_t> out;
    for (const SysKeyRow& r : kSystemRows) out.push_back(r.vk);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace zelkor
