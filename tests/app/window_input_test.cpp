// The main window's input through the headless backend: the command table and the key
// tables cell by cell, the click road to the tools (click-drag-release, double and
// triple clicks), the navigation drags, the wheel and the view history, the keyboard
// routing (Ctrl tap, walking, Esc), the commands the window carries out itself (the
// solid tools, weld, triangulate all, view switches, toggles) and bad input.
#include "app/input/window_input.h"

#include <gtest/gtest.h>

#include "app/actions/plan_view.h"
#include "app/chrome/entity_info_panel.h"

#include <cmath>
#include <cstdio>

#include "app/input/command_table.h"
#include "app/dialogs/shortcuts_window.h"
#include "app/document/settings_store.h"
#include "core/view/camera.h"
#include "window_input_fixture.h"
#include "support/box_mesh.h"
#include "tools/line_tool.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

// --- the tables ----------------------------------------------------------------------

TEST(CommandTable, HoldsEveryIdOnceInOrder) {
    // The list is kept sorted by id, and lookups by id are checked against it. A strict less-than
    // between neighbours proves both the order and that no id occurs twice, so a new row has to go
    // in at its sorted place.
    const auto& t = command_table();
    // An exact count, so adding or removing a command means changing this number too.
    EXPECT_EQ(t.size(), 567u);
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1].id, t[i].id);
    for (const CommandEntry& e : t) {
        // A command without a named handler still fills this cell with the marker "inline"; an
        // empty cell is an error.
        EXPECT_FALSE(e.handler.empty()) << e.id;
        // This compares addresses, not contents: the lookup has to return a pointer to the element
        // in the table itself. That is why the loop variable must stay a reference.
        EXPECT_EQ(find_command(e.id), &e);
    }
}

// Handlers are found by name at run time, so a misspelt or unregistered name compiles and shows up
// only as a null pointer. The list samples names used by the command table, the key tables or
// both.
TEST(CommandTable, LandedDialogsJoinTheDispatch) {
    for (const char* name : {"show_keyboard_shortcuts", "show_model_info", "show_preferences", "show_welcome_window",
                             "activate_tool", "weld", "triangulate_all", "stitch", "do_select_all",
                             "do_grow_selection", "do_select_quad_loop", "do_selection_perimeter", "do_toggle_xray",
                             "toggle_display_flag", "do_toggle_default_tray", "show_selection_area", "zoom_extents",
                             "start_opening_tool", "step_scene", "do_flip_edge", "do_find_centres",
                             "do_find_circle_centre", "do_sweep_profile", "do_texture_material"})
        EXPECT_NE(find_handler(name), nullptr) << name;
    // "inline" and "rule" are markers that stand in handler cells of the tables, not names of
    // functions. They must not resolve, because callers tell these cells apart before they look up
    // a handler.
    for (const char* name : {"choose_opening_kind", "inline", "rule", ""})
        EXPECT_EQ(find_handler(name), nullptr) << name;
}

// Ids inside the used range that have no row, plus both ends of the 16-bit range, 0 and 65535. A
// lookup that returned the nearest row instead of an exact match would fail here.
TEST(CommandTable, GapsAreNotHandled) {
    for (CommandId id : {0, 1000, 1042, 1044, 1045, 1046, 1047, 1049, 1100, 1113, 1120, 1130, 1150, 1509, 1518, 1550,
                         1600, 1636, 1639, 1651, 1700, 1728, 1827, 1913, 1919, 2075, 2090, 3202, 3216, 3289, 3391,
                         3608, 3845, 3914, 3971, 3993, 65535})
        EXPECT_EQ(find_command(id), nullptr) << id;
}

// The argument is compared as raw text, so spacing counts: "hwnd, true" and "hwnd,true" are
// different cells. Arguments that are numbers are stored as text as well.
TEST(CommandTable, CellsHoldHandlerAndArgument) {
    struct Cell {
        CommandId id;
        const char* handler;
        const char* argument;
    };
    // For activate_tool the argument is the tool kind: row 1101 carries 1, and the window tests
    // below find kToolLine active after sending 1101. Renumbering the kinds therefore means
    // changing these cells as well.
    const Cell cells[] = {
        {1001, "do_new_document", ""},        {1002, "do_open", "hwnd"},
        {1003, "do_save", "hwnd, true"},      {1004, "do_save_as", "hwnd, true"},
        {1005, "inline", ""},                 {1006, "do_undo", ""},
        {1007, "do_redo", ""},                {1009, "do_toggle_antialiasing", ""},
        {1010, "do_toggle_projection", ""}, {1012, "do_toggle_dimensions", ""},
        {1014, "do_toggle_walk", ""},            {1015, "run_toolbar_command", "2006"},
        {1016, "run_toolbar_command", "2007"}, {1017, "run_toolbar_command", "2008"},
        {1018, "show_keyboard_shortcuts", "hwnd"}, {1019, "show_about_box", "hwnd"},
        {1026, "do_export_model", "hwnd"},    {1031, "inline", ""},
        {1037, "do_plan_storey_step", "1"},      {1038, "do_plan_storey_step", "-1"},
        {1040, "begin_update_check", "hwnd, true"}, {1048, "show_welcome_window", "hwnd"},
        {1101, "activate_tool", "1"},         {1102, "activate_tool", "15"},
        {1103, "activate_tool", "2"},         {1104, "activate_tool", "12"},
        {1105, "activate_tool", "3"},         {1106, "activate_tool", "6"},
        {1107, "activate_tool", "25"},        {1108, "do_load_demo_model", "0"},
        {1109, "do_load_demo_model", "1"},    {1110, "activate_tool", "28"},
        {1111, "activate_tool", "17"},        {1112, "activate_tool", "14"},
        {1131, "activate_tool", "13"},        {1132, "activate_tool", "35"},
        {1133, "activate_tool", "32"},        {1134, "do_delete_guides", ""},
        {1135, "do_cut", ""},                 {1136, "do_copy", ""},
        {1137, "do_paste", "0"},              {1138, "do_paste", "1"},
        {1140, "activate_tool", "33"},        {1141, "do_make_component", ""},
        {1142, "activate_tool", "34"},        {1144, "inline", ""},
        {1145, "do_lock_node", "true"},       {1146, "do_lock_node", "false"},
        {1147, "do_unlock_all", ""},          {1148, "activate_tool", "30"},
        {1149, "activate_tool", "31"},        {1201, "activate_tool", "0"},
        {1202, "activate_tool", "7"},         {1203, "activate_tool", "10"},
        {1204, "activate_tool", "4"},         {1205, "activate_tool", "5"},
        {1206, "activate_tool", "23"},        {1207, "activate_tool", "8"},
        {1208, "activate_tool", "9"},         {1209, "activate_tool", "26"},
        {1210, "inline", "-1"},               {1239, "inline", "28"},
        {1302, "do_toggle_default_tray", ""},    {1403, "hide_selection", ""},
        {1404, "unhide_selection", ""},       {1405, "do_make_group", ""},
        {1406, "zoom_extents", ""},           {1501, "do_add_scene", ""},
        {1502, "do_update_scene", ""},        {1503, "do_rename_scene", ""},
        {1504, "do_delete_scene", ""},        {1505, "do_duplicate_scene", ""},
        {1608, "go_to_previous_view", ""},       {1611, "run_toolbar_command", "2009"},
        {1612, "go_to_next_view", ""},           {1618, "do_toggle_walk", ""},
        {1620, "activate_tool", "18"},        {1621, "activate_tool", "19"},
        {1623, "do_toggle_section_cut", ""},  {1624, "do_update_section", ""},
        {1625, "activate_tool", "20"},        {1634, "open_typed_prompt", "17"},
        {1635, "open_typed_prompt", "18"},   {1650, "activate_tool", "22"},
        {1701, "do_delete_selection", ""},    {1702, "do_select_all", ""},
        {1703, "inline", ""},                 {1704, "do_invert_selection", ""},
        {1705, "hide_selection", ""},         {1706, "unhide_selection", ""},
        {1707, "do_make_group", ""},          {1708, "do_grow_selection", ""},
        {1714, "do_select_up_facing", ""},    {1715, "do_select_edge_loop", ""},
        {1719, "do_select_quad_loop", ""},    {1721, "do_toggle_node_hidden", ""},
        {1723, "activate_tool", "16"},        {1726, "do_intersect_faces_with", "true"},
        {1727, "do_intersect_faces_with", "false"}, {1800, "activate_tool", "29"},
        {1801, "do_auto_dimension", "1, 0, 0"}, {1802, "do_auto_dimension", "0, 1, 0"},
        {1803, "do_update_dimensions", ""},   {1810, "open_typed_prompt", "1"},
        {1811, "open_typed_prompt", "2, 0"}, {1816, "open_typed_prompt", "2, 5"},
        {1826, "do_separate_faces_at_point", ""}, {1844, "do_tile_face", "4"},
        {1848, "do_delete_all_lights", ""},   {1850, "do_pitched_roof", ""},
        {1851, "do_railing_along_edge", "1"}, {1852, "do_railing_along_edge", "3"},
        {1853, "do_railing_round_face", "1"}, {1864, "do_toggle_opening_joinery", ""},
        {1861, "do_facade_screen", "horizontal, 0.05, 30"}, {1863, "do_facade_screen", "horizontal, 0.08, 90"},
        {1867, "do_opening_joinery_grid", "2, 3"}, {1873, "do_hip_roof", ""},
        {1875, "do_stairs", "1, L-shaped"},   {1881, "do_texture_material", "1, 0.6, 0.6"},
        {1883, "do_pin_texture", ""},         {1903, "do_drape", ""},
        {1904, "do_drape", "1"},              {1908, "open_typed_prompt", "6"},
        {1911, "open_typed_prompt", "8"},    {1912, "do_move_to_plane", ""},
        {1922, "open_typed_prompt", "10, groove 1"}, {1930, "open_typed_prompt", "13, direction 2"},
        {1935, "set_align_axis", "2"},        {1939, "do_align_parts", "3"},
        {1941, "do_number_parts", "false"},   {1944, "open_typed_prompt", "16"},
        {1963, "set_workspace", "hwnd, 3"}, {1982, "open_typed_prompt", "23"},
        {1984, "do_shape_bend", "1"},         {1985, "do_import", "hwnd"},
        {1988, "open_typed_prompt", "19"},   {1989, "do_loft", "0"},
        {1990, "open_typed_prompt", "20"},   {1991, "do_sweep_profile", "0"},
        {2022, "do_sweep_profile", "31"},     {2023, "do_toggle_xray", ""},
        {2027, "toggle_hidden_geometry", ""}, {2029, "toggle_display_flag", "extension"},
        {2030, "inline", "0"},                {2049, "inline", "19"},
        {2050, "toggle_display_flag", "depth cue"}, {2051, "do_loft", "1"},
        {2055, "do_import_image", "hwnd"},    {2073, "inline", "13"},
        {3200, "do_save_copy_as", "hwnd, true"}, {3204, "show_preferences", "hwnd"},
        {3214, "do_zoom_section_plane", ""},  {3217, "show_selection_area", "hwnd"},
        {3218, "do_reverse_faces", ""},       {3288, "inline", "8"},
        {3304, "do_quick_rotate", "0, 90, false"}, {3308, "do_face_maker", ""},
        {3313, "do_remove_stray_edges", ""},  {3318, "do_toggle_hide_around", ""},
        {3319, "open_object_search", ""},        {3324, "do_clean_group_names", "0"},
        {3327, "do_wex_file_rodorad", "3"},              {3331, "do_clean_group_names", "2"},
        {3333, "set_display_mode", "0"},       {3339, "do_reset_group_axis", ""},
        {3490, "do_fixit101", ""},               {3520, "start_divodavu", ""},
        {3530, "start_didovovazov", ""},      {3553, "start_kelvo_scale", "3"},
        {3606, "start_jpp", "6"}, {3607, "show_jpp_mode_menu", "hwnd"},
        {3707, "inline", "7"},                {3844, "run_roridara_tool", "44"},
        {3900, "do_tile_face", "12"},         {3909, "do_tile_face", "16"},
        {3910, "inline", ""},                 {3912, "do_tile_face", "14"},
        {3913, "do_clapboard", ""},           {3960, "do_selection_toy", "3960"},
        {3961, "do_selection_filter", "3961"}, {3982, "do_selection_toy", "3982"},
        {3992, "do_selection_toy", "3992"},
    };
    for (const Cell& c : cells) {
        // The assertion after the lookup has to stop the test, since the two comparisons that
        // follow dereference the pointer.
        const CommandEntry* e = find_command(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->handler, c.handler) << c.id;
        EXPECT_EQ(e->argument, c.argument) << c.id;
    }
}

// Samples of the table for keys pressed without Alt. Letters and digits are looked up by their
// upper-case character code, the other keys by their VK_ code.
TEST(KeyTables, PlainShiftCtrlCells) {
    struct Cell {
        std::uint32_t vk;
        // 0 is the plain key, 1 Shift, 2 Ctrl and 3 Ctrl+Shift; that is, Shift adds 1 and Ctrl
        // adds 2.
        int column;
        const char* handler;  // "" for a dash
        const char* argument;
    };
    // Function keys are written as offsets from VK_F1, so VK_F1 + 2 is F3 and VK_F1 + 3 is F4.
    // Rows with two empty strings pin combinations that must stay unassigned, such as Ctrl+M or
    // Ctrl+Shift+Z.
    const Cell cells[] = {
        {'D', 0, "start_opening_tool", "0"}, {'D', 1, "start_opening_tool", "0"},
        {'W', 0, "start_opening_tool", "1"}, {'W', 1, "do_toggle_walk", ""},
        {'E', 2, "do_export_image", "hwnd"},  {'E', 3, "zoom_extents", ""},
        {'F', 2, "zoom_extents", ""},         {'G', 0, "do_make_component", ""},
        {'G', 1, "", ""},                     {'A', 0, "activate_tool", "17"},
        {'A', 1, "activate_tool", "11"},      {'B', 2, "activate_tool", "10"},
        {'C', 1, "activate_tool", "13"},      {'H', 0, "run_toolbar_command", "2007"},
        {'L', 2, "step_active_layer", "1"}, {'M', 2, "", ""},
        {'O', 0, "run_toolbar_command", "2006"}, {'R', 0, "activate_tool", "2"},
        {'S', 2, "do_save", "hwnd"},          {'Z', 0, "run_toolbar_command", "2009"},
        {'Z', 1, "run_toolbar_command", "2008"}, {'Z', 2, "do_undo", ""},
        {'Z', 3, "", ""},                     {VK_F1 + 2, 3, "step_scene", "-1"},
        {VK_F1 + 3, 0, "step_scene", "1"},    {VK_F1 + 8, 2, "open_last_export", ""},
        {VK_HOME, 1, "zoom_extents", ""},     {VK_PRIOR, 0, "", ""},
        {VK_NEXT, 3, "", ""},                 {VK_OEM_3, 0, "activate_tool", "15"},
        {VK_OEM_5, 2, "do_toggle_guides", ""}, {VK_OEM_4, 3, "step_current_tag", "-1"},
        {VK_BACK, 3, "do_delete_tag", "hwnd"}, {VK_SPACE, 2, "do_toggle_antialiasing", ""},
        {VK_OEM_COMMA, 3, "do_add_scene", ""}, {VK_OEM_COMMA, 2, "", ""},
        {'Q', 3, "do_duplicate_tag", ""},     {'R', 3, "do_rename_tag", "0"},
        {'U', 3, "do_untag", ""},
    };
    for (const Cell& c : cells) {
        const KeyCell k = shortcut_cell(c.vk, c.column);
        EXPECT_EQ(k.handler, c.handler) << c.vk << " " << c.column;
        EXPECT_EQ(k.argument, c.argument) << c.vk << " " << c.column;
    }
    // The digit itself becomes the argument: '3' - '0' is 3, so Ctrl+3 carries "3". With Shift
    // added only the handler is checked.
    for (std::uint32_t d = '0'; d <= '3'; ++d) {
        EXPECT_EQ(shortcut_cell(d, 2).handler, "set_axis_lock");
        EXPECT_EQ(shortcut_cell(d, 2).argument, std::to_string(d - '0'));
        EXPECT_EQ(shortcut_cell(d, 3).handler, "set_axis_lock");
    }
    // Only 0 to 3 lock an axis; the remaining digits must stay dashes in both Ctrl columns.
    for (std::uint32_t d = '4'; d <= '9'; ++d) {
        EXPECT_TRUE(shortcut_cell(d, 2).empty()) << d;
        EXPECT_TRUE(shortcut_cell(d, 3).empty()) << d;
    }
    EXPECT_TRUE(shortcut_cell(0x5B, 0).empty());  // a Windows key: not in the table
    // Columns run from 0 to 3, so 4 lies just past the row. The lookup has to answer with an empty
    // cell instead of reading beyond it.
    EXPECT_TRUE(shortcut_cell('A', 4).empty());
}

// The same kind of check for the separate table used while Alt is held. It has three columns where
// the other table has four.
TEST(KeyTables, AltAndCtrlAltCells) {
    struct Cell {
        std::uint32_t vk;
        // 0 is Alt, 1 Ctrl+Alt and 2 Ctrl+Shift+Alt. The numbers do not mean the same as the
        // columns of the table without Alt.
        int column;
        const char* handler;
        const char* argument;
    };
    // Paired keys undo each other: the nudges use equal steps of opposite sign, and the face
    // scales are 1.1 and 1 / 1.1 = 0.909091. The keypad and main-row plus share a cell under
    // Ctrl+Alt, while keypad minus is a dash there and main-row minus is not.
    const Cell cells[] = {
        {'F', 0, "", ""},                       {'F', 2, "do_zoom_selection", ""},
        {'G', 0, "do_toggle_tag_visibility", ""},
        {'L', 0, "do_toggle_layer_visibility", ""},  {'G', 1, "weld", ""},
        {'Y', 1, "triangulate_all", ""},        {'W', 1, "count_open_edges", ""},
        {'V', 2, "select_soft_hidden_faces", ""}, {'J', 2, "hide_layer_faces", ""},
        {VK_SUBTRACT, 1, "", ""},               {VK_OEM_MINUS, 1, "do_nudge_material_roughness", "-0.05"},
        {VK_ADD, 1, "do_nudge_material_roughness", "0.05"}, {VK_OEM_PLUS, 2, "do_grow_selection", ""},
        {VK_OEM_PLUS, 1, "do_nudge_material_roughness", "0.05"},
        {'0', 2, "do_scale_faces", "0.909091"}, {'9', 2, "do_scale_faces", "1.1"},
        {'0', 1, "do_nudge_material_metallic", "0.05"}, {'9', 1, "do_nudge_material_metallic", "-0.05"},
        {'2', 1, "", ""},
        {'M', 1, "do_rename_material", ""},     {'M', 2, "do_duplicate_material", ""},
        {'O', 1, "do_nudge_material_opacity", "-0.05"}, {'P', 1, "do_nudge_material_opacity", "0.05"},
        {VK_OEM_4, 1, "do_nudge_material_albedo", "-0.05"}, {VK_OEM_6, 1, "do_nudge_material_albedo", "0.05"},
        {VK_OEM_4, 2, "", ""},
        {VK_HOME, 1, "", ""},                   {VK_HOME, 2, "do_zero_translation", ""},
        {VK_UP, 2, "", ""},                     {VK_LEFT, 0, "go_to_previous_view", ""},
        {VK_RIGHT, 1, "do_nudge", "0.1, 0, 0"}, {VK_RIGHT, 2, "do_rotate_node", "15"},
        {VK_F1, 0, "show_about_box", "hwnd"},   {VK_F1 + 1, 0, "stitch", ""},
        {VK_F1 + 6, 0, "show_material_faces", ""}, {VK_F1 + 7, 0, "show_layer_faces", ""},
        {VK_F1 + 3, 0, "", ""},                 {VK_NEXT, 2, "do_reset_scale", ""},
        {VK_BACK, 1, "do_delete_scene", ""}, {VK_BACK, 2, "do_delete_section", ""},
        {VK_OEM_1, 1, "do_rename_section", ""},
        {'Q', 1, "do_duplicate_scene", ""},   {VK_OEM_COMMA, 1, "do_rename_scene", ""},
        {VK_OEM_PERIOD, 1, "do_update_scene", ""},
        {'X', 1, "do_update_section", ""},     {'8', 2, "do_add_material", ""},
        {VK_DELETE, 2, "do_delete_last_material", ""}, {'L', 2, "do_reassign_layer0_faces", ""},
        {'K', 2, "do_assign_material_faces_to_layer", ""}, {'P', 2, "do_paint_layer_faces", ""},
        {'A', 2, "do_select_faces_on_active_layer", ""}, {'S', 2, "do_select_faces_with_current_material", ""},
        {'N', 1, "do_rename_definition", ""},  {'N', 2, "do_delete_place_definition", ""},
        {'Q', 2, "do_duplicate_definition", ""},
    };
    // Both codes go into the failure text, since the key alone does not tell which of its columns
    // is wrong.
    for (const Cell& c : cells) {
        const KeyCell k = system_key_cell(c.vk, c.column);
        EXPECT_EQ(k.handler, c.handler) << c.vk << " " << c.column;
        EXPECT_EQ(k.argument, c.argument) << c.vk << " " << c.column;
    }
    // Every letter has a Ctrl+Alt cell.
    for (std::uint32_t k = 'A'; k <= 'Z'; ++k)
        EXPECT_FALSE(system_key_cell(k, 1).empty()) << k;
}

// Every cell of both key tables is a dash, a key with its own rule, or reaches a built handler.
TEST(KeyTables, EveryCellReachesAHandler) {
    // The keys come from the table's own list, so a row added later is covered without touching
    // this test.
    for (std::uint32_t vk : shortcut_keys())
        for (int column = 0; column < 4; ++column) {
            const KeyCell k = shortcut_cell(vk, column);
            // A "rule" cell marks a key that the window treats by a rule of its own, so there is
            // no handler name to look up.
            if (k.empty() || k.handler == "rule") continue;
            EXPECT_NE(find_handler(k.handler), nullptr) << "key " << vk << " column " << column << ": " << k.handler;
        }
    for (std::uint32_t vk : system_keys())
        for (int column = 0; column < 3; ++column) {
            const KeyCell k = system_key_cell(vk, column);
            // Only dashes are skipped here. A "rule" cell in this table would fail the next check,
            // because find_handler returns null for that word.
            if (k.empty()) continue;
            EXPECT_NE(find_handler(k.handler), nullptr) << "system key " << vk << " column " << column << ": "
                                                         << k.handler;
        }
}

// Every key the Keyboard Shortcuts window names has a cell that reaches a built handler or a
// key rule: "Ctrl+Shift+W", "Y / Shift+Y", "Right / Left / Up arrow", ", / ." and the like.
TEST(KeyTables, EveryShortcutOfTheListReachesAHandler) {
    // Only the keys whose printed name is neither a single capital letter nor F with a number need
    // an entry here.
    const std::pair<std::string_view, std::uint32_t> names[] = {
        {"Space", VK_SPACE}, {"Esc", VK_ESCAPE},  {"Delete", VK_DELETE}, {"Left", VK_LEFT},
        {"Right", VK_RIGHT}, {"Up", VK_UP},       {"Down", VK_DOWN},     {"`", VK_OEM_3},
        {",", VK_OEM_COMMA}, {".", VK_OEM_PERIOD}, {"\\", VK_OEM_5},
    };
    // Turns the printed name of a key into its virtual-key code, or 0 when the name is unknown. No
    // key has the code 0, so the caller can use it as a failure mark.
    auto key_code = [&](std::string_view k) -> std::uint32_t {
        for (const auto& [name, vk] : names)
            if (k == name) return vk;
        // This goes before the function-key rule, so a lone "F" is the letter, while "F3" has two
        // characters and falls through to the next line.
        if (k.size() == 1 && k[0] >= 'A' && k[0] <= 'Z') return static_cast<std::uint32_t>(k[0]);
        // "F3" gives VK_F1 + 3 - 1, the third function key. std::stoi throws when no digit follows
        // the F, so a new key name that starts with F needs an entry in the list above.
        if (k.size() >= 2 && k[0] == 'F') return VK_F1 + static_cast<std::uint32_t>(std::stoi(std::string(k.substr(1)))) - 1;
        return 0;
    };
    // Counts single key combinations, not list entries: "Y / Shift+Y" adds two.
    int checked = 0;
    for (const ShortcutEntry& e : kKeyboardShortcuts) {
        // An entry may have no shortcut at all, shown by a null pointer; building a std::string
        // from it would be undefined.
        if (!e.shortcut) continue;
        // A copy is needed because the explanatory words are cut out of it below.
        std::string text = e.shortcut;
        // Removes words that are not key names, so "Right / Left / Up arrow" becomes "Right / Left
        // / Up". Left in, the last piece would be "Up arrow", which key_code does not know.
        for (const char* tail : {", or hold Shift", " arrow"})
            if (const auto at = text.find(tail); at != std::string::npos) text.erase(at, std::string_view(tail).size());
        std::size_t start = 0;
        // Splits the text at " / ". For "Y / Shift+Y", 11 characters long, the first piece ends at
        // 1 and the next starts at 4; after the second piece start becomes 12, past the size, and
        // the loop ends.
        while (start <= text.size()) {
            const std::size_t bar = text.find(" / ", start);
            // The view points into text, so text must not change while the pieces are being read.
            std::string_view one = std::string_view(text).substr(start, bar == std::string::npos ? text.npos : bar - start);
            // The last piece sets start to one past the size, not to the size itself, since the
            // loop condition accepts the size and would run once more on an empty piece.
            start = bar == std::string::npos ? text.size() + 1 : bar + 3;
            bool ctrl = false, shift = false, alt = false;
            // Strips modifiers in whatever order they are written, going round until a pass
            // removes nothing. "Shift+Ctrl+W" loses Shift in the first pass and Ctrl in the
            // second. Something must remain after each prefix, so the key name itself is never
            // used up.
            for (bool found = true; found;) {
                found = false;
                for (auto [prefix, flag] : {std::pair<std::string_view, bool*>{"Ctrl+", &ctrl}, {"Shift+", &shift},
                                            {"Alt+", &alt}})
                    if (one.size() > prefix.size() && one.substr(0, prefix.size()) == prefix) {
                        *flag = true;
                        // Moves the start of the view only; the string behind it keeps its
                        // modifiers.
                        one.remove_prefix(prefix.size());
                        found = true;
                    }
            }
            const std::uint32_t vk = key_code(one);
            // Stops on an unknown name, because a lookup with key code 0 would only report a
            // misleading empty cell.
            ASSERT_NE(vk, 0u) << e.command << ": " << one;
            // "Ctrl+Shift+W" reads column 3 of the table without Alt, and "Ctrl+Alt+W" column 1 of
            // the other one. With Alt but no Ctrl, Shift is ignored and column 0 is used.
            const KeyCell cell = alt ? system_key_cell(vk, ctrl ? (shift ? 2 : 1) : 0)
                                     : shortcut_cell(vk, (shift ? 1 : 0) + (ctrl ? 2 : 0));
            ASSERT_FALSE(cell.empty()) << e.command << ": " << e.shortcut;
            // A key rule counts as reached; it has no named handler to find.
            if (cell.handler != "rule") {
                EXPECT_NE(find_handler(cell.handler), nullptr) << e.command << ": " << cell.handler;
            }
            ++checked;
        }
    }
    // A lower bound that keeps the test from passing when the list is empty or most of its entries
    // are skipped. It allows the list to grow.
    EXPECT_GE(checked, 62);
}

// --- the window ------------------------------------------------------------------------

TEST_F(WindowInput, TheViewportFollowsTheClientArea) {
    EXPECT_EQ(state_.view_width, 1200);  // the docked tray takes 240
    EXPECT_EQ(state_.view_height, 876);
    // Select is in place before any command is sent; other tests rely on that starting tool.
    ASSERT_NE(state_.active_tool, nullptr);
    EXPECT_EQ(state_.active_tool->kind(), kToolSelect);
}

// Tool kinds are the whole numbers from 0 up to, but not including, kToolKindCount, without gaps.
// The kind of each object is compared as well, so two swapped cases in make_tool are noticed.
TEST_F(WindowInput, ToolCommandsMakeEveryToolObject) {
    for (ToolKind k = 0; k < kToolKindCount; ++k) {
        auto t = make_tool(k);
        ASSERT_NE(t, nullptr) << k;
        EXPECT_EQ(t->kind(), k);
    }
    // One step outside the range at each end gives null, not a default tool.
    EXPECT_EQ(make_tool(-1), nullptr);
    EXPECT_EQ(make_tool(kToolKindCount), nullptr);
    // The same tool switch is tried by both roads: a command id, whose row holds the kind, and
    // then a key, whose cell names the same handler with kind 2.
    command(1101);
    ASSERT_NE(state_.active_tool, nullptr);
    EXPECT_EQ(state_.active_tool->kind(), kToolLine);
    key('R');
    EXPECT_EQ(state_.active_tool->kind(), kToolRectangle);
    // Changing the tool has to ask for a repaint, otherwise the window would go on showing the old
    // state until something else redraws it.
    EXPECT_TRUE(backend_.is_invalid(window_));
}

TEST_F(WindowInput, LineReleaseFarFromThePressCompletesTheSegment) {
    // Shows that press-drag-release and click-click both draw a segment. The distance between
    // press and release decides, with the limit somewhere between 3 and 5.
    command(1101);
    // Later counts are taken relative to this one, so the test does not depend on what the model
    // holds at the start.
    const std::uint64_t lines = state_.root_mesh->count_alive_curves();
    // 3 dip away: the tool waits for a second click.
    press(700, 500);
    release(703, 500);
    // After the short drag the tool keeps its first point, but no curve has been added yet.
    EXPECT_TRUE(state_.active_tool->is_busy());
    EXPECT_EQ(state_.root_mesh->count_alive_curves(), lines);
    // The mouse capture ends with the button, not with the tool: a waiting tool must not go on
    // holding the mouse.
    EXPECT_EQ(backend_.get_capture(), 0u);
    // A fresh Line: 5 dip away the release is the second click.
    key(VK_ESCAPE);
    // Esc drops the started segment without adding a curve, so the count taken at the beginning
    // still holds for the second attempt.
    EXPECT_FALSE(state_.active_tool->is_busy());
    press(700, 500);
    release(705, 500);
    // Exactly one curve more: the release acts as the second click, and the earlier abandoned
    // start left nothing behind.
    EXPECT_EQ(state_.root_mesh->count_alive_curves(), lines + 1);
    EXPECT_FALSE(state_.left_drag);
    EXPECT_TRUE(state_.modified);
    // The press and the release together make one undo step.
    EXPECT_EQ(state_.history.size(), 1u);
    // Ctrl at the click is restored after the handler, also through the re-sent press.
    EXPECT_FALSE(input_state().ctrl_at_click);
}

TEST_F(WindowInput, RectangleTwoClicksAddAFace) {
    key('R');
    const std::uint64_t faces = state_.root_mesh->count_alive_faces();
    // Press and release at the same pixel keep this a pair of plain clicks, so the drag road
    // tested for the Line is not taken.
    press(600, 500);
    release(600, 500);
    press(800, 600);
    release(800, 600);
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), faces + 1);
    // The asterisk in the title marks a changed document. Finding it shows that the edit also
    // reached the window text, not just the mesh.
    EXPECT_NE(backend_.window_text(window_).find('*'), std::string::npos);
}

TEST_F(WindowInput, DoubleClickSelectsTheSurfaceAndATripleClickEverythingAttached) {
    test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    // Makes neighbouring sides share their edges. Without this the box has four edges per side, 24
    // in all, and the count of 12 below would not hold.
    state_.root_mesh->link_shared_edges();
    // The click position is computed from a point in the model, so the test does not break when
    // the starting camera changes.
    const auto p = pixel_of({1.0f, 0.0f, 1.0f});  // the middle of the side facing the eye
    // Windows reports a double click as down, up, double-click, up, and the four messages here
    // follow that order.
    press(p[0], p[1]);
    release(p[0], p[1]);
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(p[0], p[1]));
    release(p[0], p[1]);
    // The status line also tells the user about the third click, so its text is part of the
    // behaviour.
    EXPECT_EQ(state_.status_text, "Face and 4 edges selected. Click again to select everything attached.");
    EXPECT_EQ(state_.selected_faces.size(), 1u);
    EXPECT_EQ(state_.selected_edges.size(), 4u);
    // The test's own clock, not real time. 100 ms is soon enough for the third click; a later test
    // shows that 600 is too late.
    ShellTest::tick_ += 100;
    // Windows has no triple-click message: the third press arrives as an ordinary button-down, and
    // the window has to recognise it by time and place.
    press(p[0], p[1]);
    release(p[0], p[1]);
    EXPECT_EQ(state_.status_text, "Selected everything attached: 6 faces, 12 edges");
    EXPECT_EQ(state_.selected_faces.size(), 6u);
    EXPECT_EQ(state_.selected_edges.size(), 12u);
}

TEST_F(WindowInput, ATripleClickCountsEachEdgeOnceAsEntityInfoDoes) {
    // Quads that were never linked: every face has edges of its own, two at each box edge.
    test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    // The same point as in the test before; only the missing link step differs, so the two tests
    // isolate its effect.
    const auto p = pixel_of({1.0f, 0.0f, 1.0f});
    // No plain click goes before it: the double-click message alone is enough to arm the third
    // click.
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(p[0], p[1]));
    release(p[0], p[1]);
    ShellTest::tick_ += 100;
    press(p[0], p[1]);
    release(p[0], p[1]);
    ASSERT_EQ(state_.selected_faces.size(), 6u);
    // The selection holds all edge records, six sides with four each, while the status line speaks
    // of the 12 edges a user sees.
    EXPECT_EQ(state_.selected_edges.size(), 24u);
    EXPECT_EQ(state_.status_text, "Selected everything attached: 6 faces, 12 edges");
    // Two edges at the same place count once here, so 24 records come out as 12.
    EXPECT_EQ(unique_edge_count(*state_.root_mesh, state_.selected_edges), 12u);
}

// A side of the box made of two coplanar faces across a soft edge is one face to the user:
// the double and the triple click say so in the status line, and Entity Info counts the same.
TEST_F(WindowInput, DoubleAndTripleClickCountTheirSelectionAsEntityInfoDoes) {
    Mesh& m = *state_.root_mesh;
    // The box starts with six linked sides; one of them is then replaced by two halves, which
    // makes seven faces.
    test::add_box(m, {-1, -1, 0}, {1, 1, 2});
    m.link_shared_edges();
    // Split the side facing +x (the one under the cursor) along z = 1 into two quads.
    std::uint32_t side = 0;
    // The normals of a box lie along the axes, so an x part above 0.9 fits only the side at x = 1.
    for (std::uint32_t f = 0; f < m.faces().size(); ++f)
        if (m.face_alive(f) && m.faces()[f].normal.x > 0.9f) side = f;
    // The old side has to go before the halves are added, or both would lie in the same plane on
    // top of each other.
    m.erase_face(side);
    // All points lie at x = 1, so only y and z are given.
    const auto v = [&](float y, float z) { return m.add_vertex({1, y, z}); };
    // a and b lie at z = 0, d and c at z = 1, f and e at z = 2. The edge between c and d is the
    // one both halves use.
    const std::uint32_t a = v(-1, 0), b = v(1, 0), c = v(1, 1), d = v(-1, 1), e = v(1, 2), f = v(-1, 2);
    // Both quads run the same way round as seen from +x, so the common edge is walked from c to d
    // here and from d to c in the next one. Their normals therefore agree.
    ASSERT_TRUE(m.add_quad(a, b, c, d));
    ASSERT_TRUE(m.add_quad(d, c, e, f));
    // Needed a second time, since the new quads were added after the first linking and have to be
    // joined to each other and to the rest of the box.
    m.link_shared_edges();
    // The edge between c and d is searched by its end points in either order, because its stored
    // direction is not known here. Edges whose end points cannot be read are skipped.
    for (std::uint32_t edge = 0; edge < m.edges().size(); ++edge) {
        std::uint32_t p0 = 0, p1 = 0;
        if (m.edge_endpoints(edge, p0, p1) && ((p0 == c && p1 == d) || (p0 == d && p1 == c))) m.set_edge_soft(edge, 1);
    }
    // The first line of the Entity Info panel. An empty panel gives an empty string, so a
    // comparison fails with a readable message instead of reading past the end.
    const auto heading = [] {
        const std::vector<std::string> texts = entity_info_texts(300);
        return texts.empty() ? std::string() : texts.front();
    };
    // z = 1.5 is the middle of the upper half, well clear of the soft edge at z = 1, so the click
    // hits a face and not the edge.
    const auto p = pixel_of({1.0f, 0.0f, 1.5f});
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(p[0], p[1]));
    release(p[0], p[1]);
    // One double click takes both halves, because the selection goes on across the soft edge.
    ASSERT_EQ(state_.selected_faces.size(), 2u);
    // The two quads' six hard edges; the soft one between them is not selected.
    EXPECT_EQ(state_.status_text, "Face and 6 edges selected. Click again to select everything attached.");
    // One face as the user sees it plus six edges. The two quads have 4 + 4 sides, and leaving out
    // the common one on both leaves six.
    EXPECT_EQ(heading(), "7 Entities");
    ShellTest::tick_ += 100;
    press(p[0], p[1]);
    release(p[0], p[1]);
    // Five untouched sides and two halves. The status line has to call them six faces, which is
    // checked below.
    ASSERT_EQ(state_.selected_faces.size(), 7u);
    unsigned long faces = 0, edges = 0;
    // The numbers are read out of the text instead of being fixed, so the panel can be compared
    // with whatever edge count the status line reports. A result of 2 means both were found.
    ASSERT_EQ(std::sscanf(state_.status_text.c_str(), "Selected everything attached: %lu faces, %lu edges", &faces,
                          &edges),
              2)
        << state_.status_text;
    EXPECT_EQ(faces, 6u);
    // The check that matters most: both places must use the same way of counting, whatever the
    // number is.
    EXPECT_EQ(heading(), std::to_string(faces + edges) + " Entities");
}

// Both limits of the third click, each broken by itself. The earlier tests show that 100 ms at the
// same pixel does work.
TEST_F(WindowInput, AThirdClickTooLateOrTooFarIsAPlainClick) {
    test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    const auto p = pixel_of({1.0f, 0.0f, 1.0f});
    struct Case {
        std::uint64_t later;
        int dx;
    };
    // The first case is late but at the same pixel; the second is in time but 8 pixels off.
    for (const Case c : {Case{600, 0}, Case{100, 8}}) {
        send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(p[0], p[1]));
        // Makes sure that the double click armed the third one, since otherwise the rest would
        // pass without testing anything.
        ASSERT_TRUE(input_state().second_click_armed);
        ShellTest::tick_ += c.later;
        press(p[0] + c.dx, p[1]);
        release(p[0] + c.dx, p[1]);
        // A press that misses disarms as well, so a fourth click cannot complete the triple click
        // later.
        EXPECT_FALSE(input_state().second_click_armed);
        // rfind with position 0 looks only at the start of the text, so npos here means the text
        // does not begin with these words.
        EXPECT_EQ(state_.status_text.rfind("Selected everything attached", 0), std::string::npos);
        // A plain click takes one face at most. The shifted click may land on a face or beside it,
        // so the exact number is left open.
        EXPECT_LE(state_.selected_faces.size(), 1u);
    }
}

TEST_F(WindowInput, MiddleDragOrbitsOrPansByShiftAtThePress) {
    // The starting angles are kept because the drag is checked by its change, not by absolute
    // values.
    const float yaw = state_.orbit_yaw, pitch = state_.orbit_pitch;
    send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(500, 400));
    move(600, 400, MK_MBUTTON);
    // 100 pixels to the right turn the view by 0.4 radians, that is 0.004 per pixel.
    EXPECT_NEAR(state_.orbit_yaw - yaw, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(state_.orbit_pitch, pitch);
    // Shift pressed during an orbit does not make it pan.
    move(600, 450, MK_MBUTTON | MK_SHIFT);
    // 50 pixels down at the same rate of 0.004 give 0.2.
    EXPECT_NEAR(state_.orbit_pitch - pitch, 0.2f, 1e-5f);
    send(WM_MBUTTONUP, 0, make_lparam(600, 450));
    // The whole drag makes one entry in the view history, however many moves it had.
    EXPECT_EQ(input_state().previous_views.size(), 1u);
    // With Shift at the press the drag pans: the target moves, the angles stay.
    const Vec3 target = state_.orbit_target;
    const float yaw2 = state_.orbit_yaw;
    // The choice between orbit and pan is made here and kept; the move that follows does not carry
    // the Shift flag and still pans.
    send(WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT, make_lparam(500, 400));
    move(560, 400, MK_MBUTTON);
    EXPECT_FLOAT_EQ(state_.orbit_yaw, yaw2);
    // Panning moves the target by the length that 60 pixels cover in the model, so the picture
    // follows the cursor.
    EXPECT_NEAR(length(state_.orbit_target - target), 60.0f * model_units_per_pixel(), 1e-3f);
    send(WM_MBUTTONUP, 0, make_lparam(560, 400));
    // The pitch stops at the limit.
    send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(500, 100));
    move(500, 800, MK_MBUTTON);
    // 700 pixels would add 2.8 radians. The limit 1.5533 is about 89 degrees, just short of
    // straight down, where the heading would no longer be defined.
    EXPECT_FLOAT_EQ(state_.orbit_pitch, 1.5533f);
    send(WM_MBUTTONUP, 0, make_lparam(500, 800));
}

TEST_F(WindowInput, ZoomAndFieldOfViewDrags) {
    // Row 1611 leads to the toolbar command 2009, the same one the Z key carries.
    command(1611);  // Zoom
    const float d = state_.orbit_distance;
    press(500, 300);
    move(500, 370, MK_LBUTTON);
    // Each pixel multiplies the distance by 1.01, so 70 pixels down give 1.01^70, about twice the
    // distance. A factor instead of a fixed step keeps the feel the same near and far.
    EXPECT_NEAR(state_.orbit_distance / d, std::pow(1.01f, 70.0f), 1e-3f);
    release(500, 370);
    EXPECT_EQ(input_state().previous_views.size(), 1u);
    // Down far beyond the limit stops at 200.
    press(500, 0);
    move(500, 870, MK_LBUTTON);
    // 870 pixels would multiply the distance by several thousand, so the limit must take hold. The
    // later wheel test stops at the same 200.
    EXPECT_FLOAT_EQ(state_.orbit_distance, 200.0f);
    release(500, 870);
    command(1613);
    // The mode is compared as a number, so reordering the enumeration would be noticed here.
    EXPECT_EQ(static_cast<int>(state_.nav_mode), 4);
    // Only the beginning is compared, because the angle that follows depends on the current
    // camera.
    EXPECT_EQ(state_.status_text.rfind("Field of view ", 0), 0u);
}

TEST_F(WindowInput, FieldOfViewDragWritesItsStatus) {
    command(1611);
    // A fixed start, so that the resulting angle can be worked out.
    state_.view_camera.fov = 35.0f;
    // Shift at the press turns the Zoom drag into one that changes the field of view.
    press(500, 300, MK_SHIFT);
    move(500, 320, MK_LBUTTON | MK_SHIFT);
    // 20 pixels down add 3 degrees to 35, that is 0.15 degrees per pixel.
    EXPECT_NEAR(state_.view_camera.fov, 38.0f, 1e-4f);
    EXPECT_EQ(state_.status_text, "Field of view 38.0°. Drag up or down, or type a value (60, or 35mm).");
    // Another 1000 pixels would add 150 degrees, so the value is cut off at 120.
    move(500, 1320, MK_LBUTTON | MK_SHIFT);
    EXPECT_FLOAT_EQ(state_.view_camera.fov, 120.0f);
    release(500, 1320);
}

TEST_F(WindowInput, WheelBurstsMakeOneHistoryEntryEach) {
    // One notch of the wheel is 120. A positive delta zooms in, which the check for a smaller
    // distance confirms.
    const float d = state_.orbit_distance;
    // Ten notches 50 ms apart count as one movement, so a single step back undoes the whole burst.
    for (int i = 0; i < 10; ++i) {
        wheel(120);
        ShellTest::tick_ += 50;
    }
    EXPECT_EQ(input_state().previous_views.size(), 1u);
    EXPECT_LT(state_.orbit_distance, d);
    // The pause is long enough to end the burst, so the next notch opens an entry of its own. With
    // the notch after it the total becomes 1 + 1 + 1 = 3.
    ShellTest::tick_ += 800;
    wheel(-120);
    ShellTest::tick_ += 800;
    wheel(-120);
    EXPECT_EQ(input_state().previous_views.size(), 3u);
    // Previous goes back through them; Next comes forward again.
    const Vec3 now = state_.orbit_target;
    // Back and forward again has to end at the same view, since Previous puts the current view on
    // the other stack before it leaves it.
    command(1608);
    command(1612);
    EXPECT_NEAR(length(state_.orbit_target - now), 0.0f, 1e-5f);
}

TEST_F(WindowInput, TheHistoryHoldsThirtyTwoAndAStillPressAddsNothing) {
    // A full second between notches makes each one a separate entry, 40 in all, of which the
    // history keeps 32.
    for (int i = 0; i < 40; ++i) {
        wheel(120);
        ShellTest::tick_ += 1000;
    }
    EXPECT_EQ(input_state().previous_views.size(), 32u);
    command(1608);
    // Going back takes one view off the first stack and puts one on the second: 32 becomes 31, and
    // 0 becomes 1.
    EXPECT_EQ(input_state().next_views.size(), 1u);
    // A press that does not move the camera keeps both stacks.
    send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(500, 400));
    send(WM_MBUTTONUP, 0, make_lparam(500, 400));
    // Had the press been recorded at once, this would be 32 again and the forward stack would be
    // lost. An entry may be made only when the camera has really changed.
    EXPECT_EQ(input_state().previous_views.size(), 31u);
    EXPECT_EQ(input_state().next_views.size(), 1u);
}

TEST_F(WindowInput, WalkingByDragWheelAndKeys) {
    // Shift+W switches Walk on by way of the key table, while W alone starts the opening tool
    // there.
    key(VK_SHIFT);
    key('W');
    // Shift goes up before W, so the release of W arrives without it. Walk must stay on all the
    // same.
    key(VK_SHIFT, false);
    key('W', false);
    // The rest of the test means nothing outside Walk, so it stops here if the switch failed.
    ASSERT_TRUE(input_state().walk_mode);
    // The walker's eye moves; its height stays.
    const Vec3 t0 = state_.view_camera.eye;
    wheel(120 * 40);  // whatever the delta: 0.6 along the heading
    // The distance between the two positions is measured, so the test does not depend on the
    // walker's heading.
    EXPECT_NEAR(length(state_.view_camera.eye - t0), 0.6f, 1e-4f);
    const Vec3 t1 = state_.view_camera.eye;
    key('W');
    // While walking, W is a step of 0.4 and no longer the shortcut from the key table.
    EXPECT_NEAR(length(state_.view_camera.eye - t1), 0.4f, 1e-4f);
    // Compared exactly on purpose: a step must not touch the height at all, even when the view is
    // tilted up or down.
    EXPECT_EQ(state_.view_camera.eye.z, t0.z);
    EXPECT_EQ(state_.status_text, "W A S D move you; hold Ctrl to run. Esc ends Walk.");
    key('W', false);
    const float yaw = state_.orbit_yaw;
    press(500, 400);
    move(510, 390, MK_LBUTTON);
    // 10 pixels give 0.04 radians, the same 0.004 per pixel as the orbit drag.
    EXPECT_NEAR(state_.orbit_yaw - yaw, 0.04f, 1e-5f);
    release(510, 390);
    // Esc is the way out of Walk and reports it in the status line.
    key(VK_ESCAPE);
    EXPECT_FALSE(input_state().walk_mode);
    EXPECT_EQ(state_.status_text, "Walk ended.");
}

TEST_F(WindowInput, ACtrlTapCyclesTheMoveCopyMode) {
    // Row 1204 activates tool kind 4, whose Ctrl tap steps through three modes.
    command(1204);
    // Starting from 0, three taps give 1, 2 and then 0 again.
    for (int expected : {1, 2, 0}) {
        tap(VK_CONTROL);
        EXPECT_EQ(input_state().copy_toggle, expected);
    }
    // Ctrl+C in between is not a tap; an auto-repeated Ctrl does not arm it again.
    key(VK_CONTROL);
    // Another key between the press and the release of Ctrl makes it a shortcut, so the release
    // must not change the mode.
    key('C');
    key('C', false);
    key(VK_CONTROL, false);
    EXPECT_EQ(input_state().copy_toggle, 0);
    key(VK_CONTROL);
    key('C');
    // Bit 30 of the parameter says that the key was already down, which is how Windows marks an
    // auto-repeat. Treated as a fresh press, it would arm the tap again after the C.
    send(WM_KEYDOWN, VK_CONTROL, 0x40000001);
    key(VK_CONTROL, false);
    EXPECT_EQ(input_state().copy_toggle, 0);
    // Rotate has two modes.
    command(1205);
    // Set by hand, so the count of two taps below starts from a known mode.
    input_state().copy_toggle = 0;
    tap(VK_CONTROL);
    tap(VK_CONTROL);
    // With two modes the second tap is back at 0; with three it would be 2.
    EXPECT_EQ(input_state().copy_toggle, 0);
}

TEST_F(WindowInput, CtrlDigitsAndArrowsLockAnAxis) {
    command(1101);  // Line
    // Ctrl stays held for all the digits that follow, so each one is read from the Ctrl column.
    key(VK_CONTROL);
    key('3');
    EXPECT_EQ(state_.inference.locked_axis(), 3);
    // 0 is the value for no lock, so Ctrl+0 frees the axis.
    key('0');
    EXPECT_EQ(state_.inference.locked_axis(), 0);
    key('5');  // nothing
    EXPECT_EQ(state_.inference.locked_axis(), 0);
    key(VK_CONTROL, false);
    // Ctrl is already released here; the arrows lock without a modifier while a drawing tool is
    // active.
    key(VK_RIGHT);
    EXPECT_EQ(state_.inference.locked_axis(), 1);
    key(VK_RIGHT);  // the same arrow again frees it
    EXPECT_EQ(state_.inference.locked_axis(), 0);
    // With the Select tool, Left goes to the previous view and Right does nothing.
    command(1201);
    // Gives the history one view to go back to. Without it Left would have nothing to do and the
    // check would prove nothing.
    wheel(120);
    const Vec3 zoomed = state_.orbit_target;
    key(VK_RIGHT);
    EXPECT_NEAR(length(state_.orbit_target - zoomed), 0.0f, 1e-6f);
    key(VK_LEFT);
    // The single entry has moved from the back stack to the forward stack.
    EXPECT_TRUE(input_state().previous_views.empty());
    EXPECT_EQ(input_state().next_views.size(), 1u);
}

TEST_F(WindowInput, SegmentKeysStayInRange) {
    command(1104);  // Circle
    // One below the upper limit, so the first press reaches 999 and the second has to stay there.
    state_.shape_segments = 998;
    key(VK_CONTROL);
    key(VK_OEM_PLUS);
    key(VK_OEM_PLUS);
    EXPECT_EQ(state_.shape_segments, 999);
    // The status line is written at the limit too, so the user sees why the number no longer
    // changes.
    EXPECT_EQ(state_.status_text, "Segments: 999");
    command(1111);  // 2 Point Arc
    // Arcs have a count of their own with a lower limit of 2; changing the circle's segments does
    // not touch it. Ctrl is still held from above when the minus key comes.
    state_.arc_segments = 2;
    key(VK_SUBTRACT);
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.arc_segments, 2);
    EXPECT_EQ(state_.status_text, "Arc sides: 2");
}

TEST_F(WindowInput, SystemKeysRunTheirCommandsOrGoBack) {
    // Alt+F is not in the table: the key goes back to the toolkit (the menu bar).
    backend_.clear_calls();
    // Bit 29 says that Alt was down during the key, and the 1 in the low bits is the repeat count.
    send(WM_SYSKEYDOWN, 'F', 1 | (1 << 29));
    EXPECT_TRUE(backend_.called("key_to_toolkit"));
    // Ctrl+Alt+W counts the open edges through the key-down case.
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    // Without linking, every edge of the box would belong to one face only and be counted as open.
    state_.root_mesh->link_shared_edges();
    // With Ctrl and Alt both held Windows sends ordinary key-down messages, so the window has to
    // remember Alt itself. That is why Alt is sent first and W then goes through key().
    key(VK_CONTROL);
    send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
    backend_.clear_calls();
    key('W');
    EXPECT_EQ(state_.status_text, "0 open edges — mesh is a fully closed/watertight solid");
    // A key that ran a command must not go on to the toolkit, where Alt with a letter could open a
    // menu.
    EXPECT_FALSE(backend_.called("key_to_toolkit"));
    key('Y');  // triangulate all
    EXPECT_EQ(state_.status_text, "Triangulated 6 faces");
    // Six quads split in two give 12 triangles. Running it again must find nothing left to split.
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 12u);
    key('Y');
    EXPECT_EQ(state_.status_text, "Triangulated 0 faces (already all triangles)");
    // Welding finds nothing to merge, and the status line has to say so instead of reporting a
    // success.
    key('G');  // weld
    EXPECT_EQ(state_.status_text, "Welded 0 vertices (nothing within tolerance)");
    // Shift moves the following keys from column 1 to column 2, so Y now stands for the area
    // instead of the triangles.
    send(WM_KEYDOWN, VK_SHIFT, 1);
    key('Y');  // the selection area
    EXPECT_EQ(state_.status_text, "Selection area: no faces selected");
    // Written straight into the selection, because picking is not what is tested here.
    state_.selected_faces = {0, 1};
    key('Y');
    EXPECT_EQ(state_.status_text.rfind("Selection area: ", 0), 0u);
    EXPECT_NE(state_.status_text.find(" (2 face(s))"), std::string::npos);
    // A closed box of 1 by 1 by 1 has the volume 1. Only the beginning is compared, so the number
    // of decimals and the unit stay free.
    key('X');  // the mesh volume of the unit box
    EXPECT_EQ(state_.status_text.rfind("Mesh volume: 1", 0), 0u) << state_.status_text;
    key(VK_SHIFT, false);
    // Ctrl+Alt+keypad minus is passed on.
    backend_.clear_calls();
    // This cell is a dash, so the key goes back to the toolkit even though Ctrl, Alt and Shift
    // were in use just before.
    key(VK_SUBTRACT);
    EXPECT_TRUE(backend_.called("key_to_toolkit"));
    key(VK_CONTROL, false);
    // Bits 30 and 31 mark a release. It is sent so that Alt does not count as held when the test
    // ends.
    send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
}

// A menu opened with Alt+letter keeps the Alt release to itself: once the menu loop ends the
// window no longer takes Alt as held, so Ctrl+W is not read as Ctrl+Alt+W.
TEST_F(WindowInput, AKeyReleasedInsideAMenuIsNotHeldAfterIt) {
    // The closed box makes the text in the final check exactly the one Ctrl+Alt+W would write, so
    // a misread key is noticed.
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    // Alt goes down and no release follows, just as the window sees it when a menu swallows the
    // release.
    send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
    // Windows sends this message when a menu closes. It is the window's chance to forget keys
    // whose release it did not get.
    send(WM_EXITMENULOOP, 0, 0);
    key(VK_CONTROL);
    // Cleared so that the check below looks only at what this key press writes.
    state_.status_text.clear();
    key('W');
    EXPECT_NE(state_.status_text, "0 open edges — mesh is a fully closed/watertight solid");
    key(VK_CONTROL, false);
}

TEST_F(WindowInput, UnionWithOneGroupMergesItIntoTheModel) {
    // The two boxes overlap in the cube from 1 to 2, so the union has to cut faces and not just
    // put the shapes side by side.
    test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    SceneNode* group = state_.document.create_group(state_.document.root(), "Group 1");
    ASSERT_NE(group, nullptr);
    test::add_box(group->mesh, {1, 1, 1}, {3, 3, 3});
    // With only one group selected, the loose geometry of the model serves as the second solid.
    app().node_selection = {group};
    command(1627);
    EXPECT_EQ(state_.status_text, "Solid: Union applied — the two solids are one now (Ctrl+Z undoes)");
    EXPECT_TRUE(state_.document.root()->children.empty());
    // The group no longer exists after the union, so a selection that still pointed to it would
    // dangle.
    EXPECT_TRUE(app().node_selection.empty());
    EXPECT_GT(state_.root_mesh->count_alive_faces(), 6u);
    // No edge belongs to a single face, which means the result is closed and can be used in
    // another solid operation.
    EXPECT_EQ(state_.root_mesh->count_naked_edges(), 0u);
    // One undo step puts both back.
    EXPECT_EQ(state_.history.size(), 1u);
    command(1006);
    // Undo brings back both the group and the untouched box with its six faces. The mesh and the
    // tree have to be part of the same step.
    EXPECT_EQ(state_.document.root()->children.size(), 1u);
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 6u);
}

TEST_F(WindowInput, SolidToolsRefuseWithTheirTexts) {
    struct Case {
        CommandId id;
        const char* text;
    };
    // For Union, Outer Shell and Intersect any group will do, so the text asks for one. Subtract
    // and Trim depend on which solid is the cutter, so their texts state the order.
    for (const Case c : {Case{1627, "Union: select a group or component first"},
                         Case{1630, "Outer Shell: select a group or component first"},
                         Case{1629, "Intersect: select a group or component first"},
                         Case{1144, "Subtract: select the cutter first, then Shift+click the solid to cut."},
                         Case{1628, "Trim: select the cutter first, then Shift+click the solid to cut."}}) {
        command(c.id);
        EXPECT_EQ(state_.status_text, c.text);
    }
    SceneNode* empty = state_.document.create_group(state_.document.root(), "Empty");
    // One group with an empty mesh gets a different text from no selection at all.
    app().node_selection = {empty};
    command(1627);
    EXPECT_EQ(state_.status_text, "Union: that group has no geometry");
    SceneNode* other = state_.document.create_group(state_.document.root(), "Other");
    test::add_box(other->mesh, {0, 0, 0}, {1, 1, 1});
    // One of the two has geometry now, which is still not enough.
    app().node_selection = {empty, other};
    command(1627);
    EXPECT_EQ(state_.status_text, "Union: both selected groups need geometry");
    // The first group is still empty, yet the text speaks of the lock. The lock is therefore
    // checked before the geometry.
    other->locked = true;
    command(1628);
    EXPECT_EQ(state_.status_text, "Trim: one of the two groups is locked");
    // A refused command leaves no undo step; otherwise Ctrl+Z would seem to do nothing.
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(WindowInput, InlineTogglesAndViews) {
    // The next level depends on the range the current value lies in: 0.2 goes to the strong level
    // 0.7, while 0.6 already counts as strong and goes to 0.
    state_.vignette = 0.2f;
    command(1139);
    EXPECT_FLOAT_EQ(state_.vignette, 0.7f);
    EXPECT_EQ(state_.status_text, "Vignette Strong — beauty only");
    state_.vignette = 0.6f;
    command(1139);
    EXPECT_FLOAT_EQ(state_.vignette, 0.0f);
    state_.fog = 0.0f;
    command(3301);
    // Switching on sets a fixed strength, and the second call switches it off again.
    EXPECT_FLOAT_EQ(state_.fog, 0.55f);
    EXPECT_EQ(state_.status_text, "Fog on.");
    command(3301);
    EXPECT_EQ(state_.status_text, "Fog off.");
    command(1602);
    // The view from above stops at the same pitch limit as the orbit drag. The yaw is minus a
    // quarter turn.
    EXPECT_FLOAT_EQ(state_.orbit_pitch, 1.5533f);
    EXPECT_FLOAT_EQ(state_.orbit_yaw, -1.5708f);
    command(1008);
    // The flag is read after the toggle, so the test accepts either starting state and only
    // requires the text to match the result.
    EXPECT_EQ(state_.status_text, state_.beauty ? "Beauty shading on." : "Beauty shading off.");
    command(1617);
    // A camera mode that Esc has to end, back to 0. Esc reports this with a text of its own,
    // different from the one for Walk.
    EXPECT_EQ(static_cast<int>(state_.nav_mode), 6);
    key(VK_ESCAPE);
    EXPECT_EQ(state_.status_text, "Camera tool cancelled");
    EXPECT_EQ(static_cast<int>(state_.nav_mode), 0);
    command(1703);
    EXPECT_EQ(state_.status_text, "Selection cleared");
}

TEST_F(WindowInput, ExitPostsCloseWithoutPainting) {
    // Works off the pending messages, including the first paint, so that a new request to paint
    // would be visible.
    backend_.pump();
    ASSERT_FALSE(backend_.is_invalid(window_));
    command(1005);
    EXPECT_FALSE(backend_.is_invalid(window_));
    // The close is waiting in the queue and has not run yet, so the window still exists when the
    // command returns.
    EXPECT_EQ(backend_.queued(), 1u);
}

TEST_F(WindowInput, BadInputChangesNothing) {
    // Brings the window to rest first; only then does a window that needs no painting show that
    // the input was ignored.
    backend_.pump();
    const std::string status = state_.status_text;
    const float yaw = state_.orbit_yaw, dist = state_.orbit_distance;
    // Unknown command ids and gaps.
    for (CommandId id : {0, 1509, 3289, 65535}) command(id);
    // An unknown id must not even write a status text or ask for a repaint.
    EXPECT_EQ(state_.status_text, status);
    EXPECT_FALSE(backend_.is_invalid(window_));
    // Unknown keys.
    send(WM_KEYDOWN, 0xFF, 1);
    // 0x5B is the left Windows key, which the key table does not hold.
    send(WM_KEYDOWN, 0x5B, 1);
    send(WM_KEYUP, 0x5B, 0xC0000001);
    // Virtual-key codes fit in one byte. A larger value must not be used as an index into a table
    // of key states.
    send(WM_KEYDOWN, 0x12345, 1);
    // Extreme client coordinates.
    for (auto [x, y] : {std::pair{-32768, -32768}, std::pair{32767, 32767}, std::pair{-1, 400}}) {
        // Client coordinates travel as signed 16-bit numbers, so these are the largest and
        // smallest that a message can carry. The pair with x = -1 lies just outside the window.
        press(x, y);
        move(x, y, MK_LBUTTON);
        release(x, y);
        send(WM_LBUTTONDBLCLK, MK_LBUTTON, make_lparam(x, y));
        send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(x, y));
        send(WM_MBUTTONUP, 0, make_lparam(x, y));
        // Zooming at a point far outside the view must not spoil the camera, which the checks on
        // the distance confirm.
        wheel(120, x, y);
    }
    // Huge wheel deltas stop at the distance limits.
    wheel(-32768);
    // About 273 notches in one message end at the same far limit as the Zoom drag.
    EXPECT_FLOAT_EQ(state_.orbit_distance, 200.0f);
    wheel(32767);
    EXPECT_GE(state_.orbit_distance, 0.01f);
    // A value that is not a number would fail the comparison above, but an infinite one would pass
    // it.
    EXPECT_TRUE(std::isfinite(state_.orbit_distance));
    // The middle presses came without a move between down and up, so they must not turn the view.
    EXPECT_FLOAT_EQ(state_.orbit_yaw, yaw);
    (void)dist;
    // None of the clicks created geometry or an undo step.
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 0u);
    EXPECT_EQ(state_.history.size(), 0u);
}

TEST_F(WindowInput, ARecentFileThatIsGoneIsReportedAndNothingOpens) {
    // The name is only put together; no such file is created in the test folder.
    const std::string gone = (root_ / "gone.zelk").string();
    recent_files() = {gone};
    // The ids run along the list of recent files: 3280 is the first entry, so 3285 would be the
    // sixth, and the list holds one.
    command(3280);
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    // The backend records a message box as its title, a bar and its text, so title and text are
    // checked together.
    EXPECT_EQ(backend_.message_boxes()[0], "Open|" + gone + "\n\nThis file has been moved or deleted.");
    // The path is still empty, so the failed attempt did not become the current document.
    EXPECT_TRUE(state_.document_path.empty());
    // Past the end of the list: nothing at all.
    command(3285);
    EXPECT_EQ(backend_.message_boxes().size(), 1u);
}

TEST_F(WindowInput, CaptureLossEndsTheMarquee) {
    // With the Select tool, a press over empty space starts the selection rectangle.
    press(400, 400);
    ASSERT_TRUE(input_state().marquee_active);
    move(420, 400, MK_LBUTTON);
    // 20 pixels are enough for the press to count as a drag and not as a click.
    EXPECT_TRUE(input_state().marquee_dragged);
    // Windows sends this when the window loses the mouse, and no button release need follow. The
    // rectangle has to end here, or it would go on following the cursor with no button down.
    send(WM_CAPTURECHANGED, 0, 0);
    EXPECT_FALSE(input_state().marquee_active);
    EXPECT_FALSE(state_.left_drag);
}

}  // namespace
}  // namespace zelkor
