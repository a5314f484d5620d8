/*
 * Turns the live application state into menu check marks, greyed items and labels, and writes them
 * to a menu through the GUI backend. The functions that return marks and labels only read state;
 * update_menu_state and refresh_recent_files_menu apply the results. Check marks come from one
 * table that both menu_check_marks and menu_id_checkable walk, so a row added there reaches both.
 * The recent-file refresh is a separate path that deletes its old items by id before it inserts
 * new ones.
 */
#include "app/chrome/menu_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/actions/plan_view.h"
#include "app/actions/scene_playback.h"
#include "app/app_state.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/document/update_settings.h"
#include "app/input/window_input.h"
#include "core/foundation/utf8.h"
#include "platform/gui/dialog_template.h"

namespace zelkor {

namespace {

// The longest label the menu takes from the history or the recent-file list, in UTF-16
// units (the label buffers less their terminator).
constexpr std::size_t kHistoryLabelUnits = 255;
constexpr std::size_t kRecentLabelUnits = 275;

// The tolerance absorbs float rounding: 1.0005 still ticks the row for 1, while 0.5 ticks none of
// the rows for 0, 1, 2 and 4.
bool near(float value, float target) { return std::fabs(value - target) <= 0.001f; }

// An empty result stands both for a position without a command and for a command without a label;
// step_label shows the bare verb for either.
std::string history_label(const AppState& s, std::uint64_t position) {
    const Command* c = s.history.command_at(position);
    return c ? c->label() : std::string();
}

// Joins verb, label and shortcut. The tab at the start of KEYS moves the shortcut to the menu's
// right-hand column, so only the label in the middle is ever shortened.
std::pair<std::string, bool> step_label(const char* verb, const char* keys, const std::string& label, bool enabled) {
    std::string text = verb;
    if (!label.empty()) {
        // The label gets what the fixed pieces leave: "&Undo" takes 5 units, the space 1 and
        // "\tCtrl+Z" 7, which leaves 255 - 13 = 242. Verb and keys must together stay below 255,
        // because the subtraction is unsigned and would wrap.
        const std::size_t room = kHistoryLabelUnits - utf16_length(text) - 1 - utf16_length(keys);
        text += ' ' + gui::limit_utf16_units(repair_utf8(label), room);
    }
    return {text + keys, enabled};
}

// The check mark of each checkable id, as a function of the state.
struct StateView {
    const AppState& s;
    const WindowInputState& in;
};
struct CheckRow {
    int id;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    // What a test needs must come through StateView or a global accessor.
    bool (*on)(const StateView&);
};

// Rows that form a choice, such as 1510 to 1513, are independent tests of one value, so a value
// outside the set leaves the whole group unticked. Row 1610 has no flag of its own and is ticked
// when both ortho and two_point_perspective are off. Ids must be unique, since marks are applied
// in table order and a later duplicate would win.
const CheckRow kCheckRows[] = {
    {1008, [](const StateView& q) { return q.s.beauty; }},
    {1009, [](const StateView& q) { return q.s.ssaa >= 2; }},
    {1036, [](const StateView&) { return plan_state().plan_view; }},
    {1011, [](const StateView& q) { return q.s.guides_visible; }},
    {1012, [](const StateView& q) { return q.s.dims_visible; }},
    {1013, [](const StateView& q) { return q.s.show_edges; }},
    {1025, [](const StateView& q) { return q.s.gl_enabled && !q.s.gl_failed; }},
    {1020, [](const StateView& q) { return q.s.large_tool_set; }},
    {1021, [](const StateView& q) { return q.s.world_axes; }},
    {3300, [](const StateView& q) { return q.s.shadows_on; }},
    {3301, [](const StateView& q) { return q.s.fog > 0.0f; }},
    {1024, [](const StateView& q) { return q.s.scale_figure; }},
    {1027, [](const StateView& q) { return q.s.back_faces_tinted; }},
    {1028, [](const StateView& q) { return q.s.monochrome; }},
    {2023, [](const StateView& q) { return q.s.xray; }},
    {2024, [](const StateView& q) { return q.s.wireframe; }},
    {2025, [](const StateView& q) { return q.s.hidden_line; }},
    {2026, [](const StateView& q) { return q.s.profiles; }},
    {2027, [](const StateView& q) { return q.s.hidden_geometry; }},
    {2028, [](const StateView& q) { return q.s.back_edges; }},
    {2029, [](const StateView& q) { return q.s.extension; }},
    {2050, [](const StateView& q) { return q.s.depth_cue; }},
    {1022, [](const StateView& q) { return q.s.model_hud; }},
    {1023, [](const StateView& q) { return q.s.scene_tabs; }},
    {1507, [](const StateView&) { return scene_playback().scene_playing; }},
    {1508, [](const StateView& q) { return q.s.scene_loop; }},
    {1043, [](const StateView&) { return update_settings().report_crashes; }},
    {1510, [](const StateView& q) { return near(q.s.scene_transition_s, 0.0f); }},
    {1511, [](const StateView& q) { return near(q.s.scene_transition_s, 1.0f); }},
    {1512, [](const StateView& q) { return near(q.s.scene_transition_s, 2.0f); }},
    {1513, [](const StateView& q) { return near(q.s.scene_transition_s, 4.0f); }},
    {1514, [](const StateView& q) { return near(q.s.scene_delay_s, 0.0f); }},
    {1515, [](const StateView& q) { return near(q.s.scene_delay_s, 1.0f); }},
    {1516, [](const StateView& q) { return near(q.s.scene_delay_s, 2.0f); }},
    {1517, [](const StateView& q) { return near(q.s.scene_delay_s, 4.0f); }},
    {1301, [](const StateView& q) { return q.s.tray_instructor_open; }},
    {1302, [](const StateView& q) { return q.s.tray_docked; }},
    {1609, [](const StateView& q) { return q.s.view_camera.ortho; }},
    {1610, [](const StateView& q) { return !q.s.view_camera.ortho && !q.in.two_point_perspective; }},
    {1615, [](const StateView& q) { return q.in.two_point_perspective; }},
    {1618, [](const StateView& q) { return q.in.walk_mode; }},
    {1640, [](const StateView& q) { return q.s.text3d_font == "Arial"; }},
    {1641, [](const StateView& q) { return q.s.text3d_font == "Times New Roman"; }},
    {1642, [](const StateView& q) { return q.s.text3d_font == "Tahoma"; }},
    {1643, [](const StateView& q) { return q.s.text3d_font == "Courier New"; }},
    {1644, [](const StateView& q) { return q.s.text3d_font == "Verdana"; }},
    {1648, [](const StateView& q) { return q.in.text3d_filled; }},
    {1649, [](const StateView& q) { return q.in.text3d_extruded; }},
    {1645, [](const StateView& q) { return q.s.text3d_align == 0; }},
    {1646, [](const StateView& q) { return q.s.text3d_align == 1; }},
    {1647, [](const StateView& q) { return q.s.text3d_align == 2; }},
    {1623, [](const StateView& q) { return q.s.section_cut_on; }},
    {3309, [](const StateView& q) { return q.s.section_planes_shown; }},
    {1933, [](const StateView& q) { return q.s.align_axis == 0; }},
    {1934, [](const StateView& q) { return q.s.align_axis == 1; }},
    {1935, [](const StateView& q) { return q.s.align_axis == 2; }},
    {1960, [](const StateView& q) { return static_cast<int>(q.s.workspace) == 0; }},
    {1961, [](const StateView& q) { return static_cast<int>(q.s.workspace) == 1; }},
    {1962, [](const StateView& q) { return static_cast<int>(q.s.workspace) == 2; }},
    {1963, [](const StateView& q) { return static_cast<int>(q.s.workspace) == 3; }},
    {2056, [](const StateView& q) { return q.s.developer_info; }},
};

}  // namespace

std::vector<std::pair<int, bool>> menu_check_marks(const AppState& s, const WindowInputState& in) {
    std::vector<std::pair<int, bool>> out;
    out.reserve(std::size(kCheckRows));
    // Holds references to both arguments, so it must not outlive this call.
    const StateView view{s, in};
    for (const CheckRow& row : kCheckRows) out.emplace_back(row.id, row.on(view));
    return out;
}

std::vector<std::pair<int, bool>> menu_grayed_items(const AppState& s, const WindowInputState& in) {
    // Faces are read through a call that does not take S, so S has to be the live application
    // state for the list to agree with itself.
    const bool no_faces = target_faces().empty();
    // All four selections must be empty. One selected edge without a face leaves 1701 enabled,
    // while 1135 and 1136 stay greyed because they ask for faces.
    const bool nothing = no_faces && s.selected_edges.empty() && s.selected_vertices.empty() && s.node_selection.empty();
    const bool no_clipboard = !s.edit.face_clipboard;
    return {
        {1025, s.gl_failed},
        {1624, s.document.section_count() == 0},
        {1143, s.open_node == nullptr},
        {1701, nothing},
        {1703, nothing},
        {1705, nothing},
        {1707, nothing},
        {1141, nothing},
        {1135, no_faces},
        {1136, no_faces},
        {1137, no_clipboard},
        {1138, no_clipboard},
        {1725, s.node_selection.empty()},
        {1608, in.previous_views.empty()},
        {1612, in.next_views.empty()},
    };
}

bool menu_id_checkable(int id) {
    return std::any_of(std::begin(kCheckRows), std::end(kCheckRows), [id](const CheckRow& r) { return r.id == id; });
}

// The history index counts the commands in effect, so the one to undo sits just below it: index 3
// names position 2. At 0 the lookup is skipped, as k - 1 would wrap to the largest 64-bit value.
std::pair<std::string, bool> undo_menu_label(const AppState& s) {
    const std::uint64_t k = s.history.index();
    return step_label("&Undo", "\tCtrl+Z", k > 0 ? history_label(s, k - 1) : std::string(), k > 0);
}

// The command to redo sits at the index itself. With 5 commands and index 3 that is position 3; at
// index 5 nothing lies ahead and the item is greyed.
std::pair<std::string, bool> redo_menu_label(const AppState& s) {
    const std::uint64_t k = s.history.index();
    const bool can = k < s.history.size();
    return step_label("&Redo", "\tCtrl+Y", can ? history_label(s, k) : std::string(), can);
}

void set_menu_item_label(gui::MenuHandle menu, int id, const std::string& text, bool enabled) {
    if (!backend().set_menu_item_text(menu, id, text)) return;
    backend().enable_menu_item(menu, id, enabled);
}

void update_menu_state(gui::MenuHandle menu) {
    const AppState& s = app();
    const WindowInputState& in = input_state();
    for (const auto& [id, checked] : menu_check_marks(s, in)) backend().check_menu_item(menu, id, checked);
    // The list says greyed and the backend takes enabled, hence the negation. Id 1025 is in both
    // lists: gl_failed unticks it and greys it.
    for (const auto& [id, grayed] : menu_grayed_items(s, in)) backend().enable_menu_item(menu, id, !grayed);
    const auto undo = undo_menu_label(s);
    set_menu_item_label(menu, 1006, undo.first, undo.second);
    const auto redo = redo_menu_label(s);
    set_menu_item_label(menu, 1007, redo.first, redo.second);
}

// Index 0 with "C:\work\R&D.txt" gives "&1 R&&D.txt".
std::string recent_file_menu_label(std::size_t index, const std::string& path) {
    // Either slash ends the folder part. Both are ASCII and never occur inside a longer UTF-8
    // character, so the byte search cannot split one.
    const std::size_t cut = path.find_last_of("\\/");
    const std::string name = repair_utf8(cut == std::string::npos ? path : path.substr(cut + 1));
    std::string label = "&" + std::to_string(index + 1) + " ";
    for (const char c : name) {
        label += c;
        // A single '&' in a menu text marks the access key instead of being shown. The one before
        // the number stays single, which makes the digit that key.
        if (c == '&') label += '&';
    }
    return gui::limit_utf16_units(label, kRecentLabelUnits);
}

void refresh_recent_files_menu(gui::MenuHandle menu) {
    gui::Backend& b = backend();
    // Position 0 is refused as well, because the insertion point below is the item just above
    // 1005.
    if (b.menu_item_position(menu, 1005) <= 0) return;
    // Runs from the end, because a deletion shifts only the items after it, and those have been
    // visited. The range includes 3289, so an earlier placeholder goes too.
    for (int i = b.menu_item_count(menu) - 1; i >= 0; --i) {
        const int id = b.menu_item_id(menu, i);
        if (id >= 3280 && id <= 3289) b.delete_menu_item(menu, i);
    }
    // Looked up again, since the deletions may have moved 1005. At position 8 the insertion point
    // is 7; three entries take 7, 8 and 9 and push the item above 1005 down to 10.
    const int at = b.menu_item_position(menu, 1005) - 1;
    // Empty paths use up none of the nine places, and the numbers shown count this filtered list,
    // not recent_files(). The pointers need the strings to stay in place until the labels are
    // built.
    std::vector<const std::string*> entries;
    for (const std::string& path : recent_files()) {
        if (entries.size() == kRecentFilesShown) break;
        if (!path.empty()) entries.push_back(&path);
    }
    if (entries.empty()) {
        b.insert_menu_item(menu, at, gui::MenuItem{3289, "(no recent files)", {}, false, true});
        return;
    }
    // Nine entries end at id 3280 + 8 = 3288, which keeps 3289 free for the placeholder.
    for (std::size_t i = 0; i < entries.size(); ++i)
        b.insert_menu_item(menu, at + static_cast<int>(i),
                           gui::MenuItem{3280 + static_cast<int>(i), recent_file_menu_label(i, *entries[i])});
}

}  // namespace zelkor
