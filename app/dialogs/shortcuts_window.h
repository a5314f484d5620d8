// The Keyboard Shortcuts window: the fixed list of the program's shortcuts in
// two columns under bold headings, one window at a time, sized from the UI
// scale and the work area.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "platform/gui/list_window.h"

namespace zelkor {

struct ShortcutEntry {
    const char* command;
    const char* shortcut;  // null: a heading
};
// The 69 entries (62 shortcuts under 7 headings).
extern const std::array<ShortcutEntry, 69> kKeyboardShortcuts;

// The list's rows: a blank row before every heading but the first (75 rows).
std::vector<gui::ListRow> keyboard_shortcut_rows();
// The window's rectangle for a work area, the main window's rectangle and the UI scale.
gui::Rect shortcuts_window_rect(const gui::Rect& work, const gui::Rect& main, double scale);
// Column widths for a client width: three fifths and two fifths of what is
// left beside the scroll bar, at least 120 and 80 dip.
std::array<int, 2> shortcuts_column_widths(int client_width, double scale);

// F1: shows the window, or brings the open one to the front.
void show_keyboard_shortcuts(gui::WindowId window);
// The open window (null while closed) and the host it is made on (tests put a
// headless host in place; null makes one for the current backend).
gui::ListWindow* shortcuts_window();
void set_list_window_host(std::unique_ptr<gui::ListWindowHost> host);

}  // namespace zelkor
