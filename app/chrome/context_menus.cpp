/*
 * Builds the right-click menus as plain item lists and sends the chosen id to the window as
 * WM_COMMAND, so choosing an item takes the same road as any other command with that number. The
 * list builders are separate from the functions that show them and derive checked, grayed and
 * absent items from the application state at that moment. right_button_up picks the menu by the
 * region under the pointer. The toolbar functions at the end save a changed layout, rebuild the
 * menu bar and make the window lay itself out again.
 */
#include "app/chrome/context_menus.h"

#include <algorithm>

#include "app/chrome/chrome_layout.h"
#include "app/input/click_selection.h"
#include "app/chrome/chrome_mouse.h"
#include "app/toolsets/divodavu_start.h"
#include "app/chrome/menu_bar.h"
#include "generators/jpp_modes.h"
#include "generators/kelvo_scale.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/toolsets/toolset_tables.h"
#include "app/input/window_input.h"

namespace zelkor {

using gui::MenuItem;

namespace {

// The id is the command number that reaches the window. The empty braces are the children, which a
// plain item lacks.
MenuItem item(int id, const char* label, bool checked = false, bool grayed = false) {
    return MenuItem{id, label, {}, checked, grayed};
}

// A submenu's own id is 0, so it stands for no command; its label is what tells it from a
// separator.
MenuItem popup(const char* label, std::vector<MenuItem> children) { return MenuItem{0, label, std::move(children)}; }

bool is_separator(const MenuItem& m) { return m.id == 0 && m.label.empty() && m.children.empty(); }

// Never a separator at the top or two in a row, so optional groups can come and go.
void append_separator_once(std::vector<MenuItem>& menu) {
    // A separator at the very end is not prevented, so a caller has to add an item after its last
    // call.
    if (!menu.empty() && !is_separator(menu.back())) menu.push_back(MenuItem{});
}

// Tracks MENU at the client point; a chosen item goes to the window as WM_COMMAND.
void track_and_send(gui::WindowId window, const std::vector<MenuItem>& menu, std::int32_t x, std::int32_t y) {
    const int chosen = backend().track_popup_menu(window, menu, {x, y});
    // WM_COMMAND carries the id in the low 16 bits of its parameter, so a larger one would be
    // misread: 65536 would arrive as id 0 with notification code 1. A result of 0 or less sends
    // nothing.
    if (chosen > 0 && chosen <= 0xFFFF) backend().send_message(window, gui::WM_COMMAND, static_cast<gui::WPARAM>(chosen), 0);
}

// The tray's panels in their on-screen order.
constexpr std::int32_t kTrayOrder[14] = {0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 13, 11, 12};

}  // namespace

std::vector<MenuItem> scene_tab_menu_items(bool on_tab) {
    // Without a tab under the pointer, the four items that need a scene are grayed but keep their
    // places.
    const bool off = !on_tab;
    return {
        item(1501, "&Add Scene\tCtrl+Shift+,"),
        item(1502, "&Update Scene\tCtrl+Alt+.", false, off),
        MenuItem{},
        item(1503, "&Rename\tCtrl+Alt+,", false, off),
        item(1505, "&Duplicate\tCtrl+Alt+Q", false, off),
        item(1504, "De&lete\tCtrl+Alt+Bksp", false, off),
        MenuItem{},
        item(1506, "&Hide Scene Tabs"),
    };
}

std::vector<MenuItem> tray_menu_items(const AppState& s) {
    std::vector<MenuItem> menu;
    for (std::int32_t panel : kTrayOrder) {
        // The id follows the panel's number, not its place in the menu: panel 6 comes sixth but
        // has id 2066. Leaving out panel 10 therefore shifts no other id.
        if (panel == 10 && !s.developer_info) continue;
        menu.push_back(MenuItem{2060 + panel, tray_panel_name(panel), {}, tray_panel_open_flag(panel), false});
    }
    menu.push_back(MenuItem{});
    menu.push_back(item(2074, "Collapse All"));
    menu.push_back(item(1302, "Default Tray"));
    return menu;
}

std::vector<MenuItem> toolbar_menu_items(const AppState& s) {
    std::vector<MenuItem> menu;
    // Items follow the user's toolbar order while the ids follow the toolbar numbers, so moving a
    // toolbar does not change its command.
    for (std::int32_t id : s.toolbar_layout.order)
        menu.push_back(MenuItem{2030 + id, toolbar_title(id), {}, s.toolbar_layout.is_visible(id), false});
    menu.push_back(MenuItem{});
    menu.push_back(item(1020, "Zirev Erod Oro", s.large_tool_set));
    return menu;
}

// Cases are tried from the most specific: a section plane, then nothing usable selected, then a
// group or component, then loose faces and edges. The state is not const because a stale section
// index is reset here.
std::vector<MenuItem> viewport_context_menu_items(AppState& s) {
    std::vector<MenuItem> menu;
    // A selected section plane that no longer exists is forgotten for good.
    if (s.selected_section < 0 || static_cast<std::size_t>(s.selected_section) >= s.document.sections.size())
        s.selected_section = -1;
    // Only the first selected node counts. It is ignored when it is the node open for editing or
    // neither a group nor a component instance.
    SceneNode* node = s.node_selection.empty() ? nullptr : s.node_selection.front();
    if (node == s.open_node || (node && node->kind != SceneNode::Group && node->kind != SceneNode::ComponentInstance))
        node = nullptr;
    const std::vector<std::uint32_t> faces_list = target_faces();
    const bool faces = !faces_list.empty();
    const bool elements = faces || !s.selected_edges.empty();

    if (s.selected_section >= 0) {
        const SectionPlane* plane = &s.document.sections[static_cast<std::size_t>(s.selected_section)];
        // The check mark needs both: this plane is the document's active one and cutting is
        // switched on.
        const bool active_cut = s.document.active_section() == plane && s.section_cut_on;
        menu = {item(1401, "&Entity Info"), MenuItem{}, item(1402, "&Erase\tDel"), MenuItem{},
                item(3210, "&Move\tM"), item(3211, "&Rotate\tQ"), MenuItem{}, item(3212, "Re&verse"),
                item(3213, "&Active Cut", active_cut), MenuItem{}, item(3214, "&Zoom Selection")};
        return menu;
    }
    // Selected vertices alone also end up here, since only faces and edges count as elements.
    if (!node && !elements) {
        return {item(1702, "Select &All\tCtrl+A"), item(1404, "&Unhide All\tCtrl+Shift+H"), MenuItem{},
                item(1406, "&Zoom Extents\tShift+Z")};
    }
    menu.push_back(item(1401, "&Entity Info"));
    append_separator_once(menu);
    menu.push_back(item(1402, "&Erase\tDel"));
    menu.push_back(item(1403, "&Hide\tCtrl+H"));
    if (node) {
        menu.push_back(node->locked ? item(1146, "Un&lock") : item(1145, "&Lock"));
        append_separator_once(menu);
        // A locked node offers Unlock but no editing, exploding or conversion.
        if (!node->locked) {
            menu.push_back(item(3215, node->kind == SceneNode::ComponentInstance ? "Edit &Component" : "Edit &Group"));
            menu.push_back(item(1725, "E&xplode"));
            if (node->kind == SceneNode::Group) menu.push_back(item(1141, "Make &Component...\tG"));
        }
        // The second argument counts the loose faces, edges and vertices selected beside the
        // nodes.
        if (divodavu_applies(s.node_selection, faces_list.size() + s.selected_edges.size() + s.selected_vertices.size())) {
            append_separator_once(menu);
            menu.push_back(item(3520, "DivoDavu"));
        }
        // The four modes without separators between them (the bar's popup has them).
        std::vector<MenuItem> kelvo;
        // The ids are 3550 to 3553 by mode number. The temporary std::string lives until the
        // push_back ends, long enough for item to read its characters.
        for (std::int32_t mode = 0; mode < 4; ++mode) kelvo.push_back(item(3550 + mode, std::string(kelvo_scale_mode(mode).label).c_str()));
        menu.push_back(popup("KelvoScale", std::move(kelvo)));
    } else {
        append_separator_once(menu);
        // Here no node is usable, so faces or edges are selected; with edges alone, the items that
        // need a face drop out.
        std::vector<MenuItem> select = {item(1718, "&Bounding Edges")};
        if (faces) select.push_back(item(1708, "&Connected Faces"));
        select.push_back(item(1710, "&All Connected"));
        select.push_back(item(1713, "All on Same &Tag"));
        if (faces) select.push_back(item(1712, "All with Same &Material"));
        menu.push_back(popup("&Select", std::move(select)));
        if (faces) menu.push_back(item(3217, "&Area"));
        append_separator_once(menu);
        menu.push_back(item(1405, "Make &Group\tCtrl+G"));
        menu.push_back(item(1141, "Make &Component...\tG"));
    }
    append_separator_once(menu);
    std::vector<MenuItem> intersect = {item(1726, "With &Model"), item(1722, "With &Selection")};
    // Context is offered only while a node is open for editing.
    if (s.open_node) intersect.push_back(item(1727, "With &Context"));
    menu.push_back(popup("&Intersect Faces", std::move(intersect)));
    if (faces) {
        menu.push_back(item(3218, "&Reverse Faces"));
        menu.push_back(item(3219, "&Orient Faces"));
        std::vector<MenuItem> modes;
        // The id carries the position in jpp_menu_modes(), not the mode's own number, so a change
        // of order there changes which mode 3600 and its successors stand for.
        const std::vector<std::int32_t> order = jpp_menu_modes();
        for (std::size_t i = 0; i < order.size(); ++i)
            modes.push_back(item(3600 + static_cast<int>(i), jpp_mode(order[i]).menu_label));
        menu.push_back(popup("VorizUzerAdoz", std::move(modes)));
    }
    if (elements) menu.push_back(item(2091, "Soften/Smooth &Edges"));
    append_separator_once(menu);
    menu.push_back(item(3490, "ZodOd 101"));
    append_separator_once(menu);
    menu.push_back(item(3214, "&Zoom Selection"));
    menu.push_back(item(1209, "Mirror Selection"));
    return menu;
}

void show_toolbar_menu(gui::WindowId window, std::int32_t x, std::int32_t y) {
    track_and_send(window, toolbar_menu_items(app()), x, y);
}

void show_viewport_context_menu(gui::WindowId window, std::int32_t x, std::int32_t y) {
    // Has to come first, because the menu is built from the selection that this call may change.
    select_under_right_click(x, y);
    const std::vector<MenuItem> menu = viewport_context_menu_items(app());
    // The new selection is drawn before the menu opens.
    backend().invalidate(window);
    // Forces the pending repaint now, instead of leaving it until the menu has closed.
    backend().update_window(window);
    track_and_send(window, menu, x, y);
}

// Called after the layout has changed, both from toggle_toolbar_visible and at the end of a
// toolbar drag. The client size is read after the new menu bar is set, so a bar of another height
// is taken into account; WM_SIZE then reports that size to make the window arrange its contents
// anew.
void relayout_after_toolbars_changed(gui::WindowId window) {
    save_settings_if_changed();
    backend().set_menu_bar(window, create_menu_bar());
    const gui::Rect r = backend().client_rect(window);
    backend().send_message(window, gui::WM_SIZE, gui::SIZE_RESTORED, gui::make_lparam(r.width(), r.height()));
}

void toggle_toolbar_visible(gui::WindowId window, std::int32_t toolbar) {
    AppState& s = app();
    s.toolbar_layout.set_visible(toolbar, !s.toolbar_layout.is_visible(toolbar));
    relayout_after_toolbars_changed(window);
    backend().invalidate(window);
}

void right_button_up(gui::WindowId window, std::array<std::int32_t, 2> c) {
    const std::int32_t x = c[0], y = c[1];
    const bool tabs = in_scene_tab_strip(y), tray = in_tray_panel(x, y), toolbars = in_top_or_left_toolbar(x, y),
               status = in_status_bar(y);
    // An active session replaces the viewport's menu only; tabs, tray, toolbars and status bar
    // behave as usual.
    if (divodavu_session().active && !tabs && !tray && !toolbars && !status) {
        divodavu_context_menu(window, x, y);
    } else if (tabs) {
        const std::int32_t tab = scene_tab_at(x, y);
        // The clicked scene becomes current before the menu opens, so it already is when a chosen
        // command arrives. Beside the tabs no scene changes.
        if (tab >= 0) go_to_scene(window, tab);
        track_and_send(window, scene_tab_menu_items(tab >= 0), x, y);
    } else if (tray) {
        track_and_send(window, tray_menu_items(app()), x, y);
    } else if (toolbars) {
        show_toolbar_menu(window, x, y);
    } else if (!status) {
        show_viewport_context_menu(window, x, y);
    }
    backend().invalidate(window);
}

}  // namespace zelkor
