// The Keyboard Shortcuts window.
#include "app/dialogs/shortcuts_window.h"

#include <algorithm>
#include <cmath>

#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"

namespace zelkor {
namespace {

// Shows the shortcut table in a single list window that stays open beside the program.
// show_keyboard_shortcuts brings a living window to the front or builds a new one from a spec of
// size, columns and rows. Two function-local statics carry the state: the host, which is owned,
// and a plain pointer to the current window, which the callback handed to the host clears.
std::unique_ptr<gui::ListWindowHost>& shortcuts_host_slot() {
    static std::unique_ptr<gui::ListWindowHost> host;
    return host;
}
gui::ListWindow*& window_slot() {
    static gui::ListWindow* window = nullptr;
    return window;
}

// Rounds to the nearest pixel, halves away from zero: the scroll bar's 17 at scale 1.5 is 25.5 and
// becomes 26.
int lr(double v) { return static_cast<int>(std::lround(v)); }

// The scroll bar beside the list (SM_CXVSCROLL at 96 DPI).
constexpr int kScrollBarWidth = 17;

}  // namespace

// A null shortcut marks a section heading. The array size must follow the number of entries: a
// size too large would leave entries with null texts at the end, and one too small does not
// compile.
const std::array<ShortcutEntry, 69> kKeyboardShortcuts = {{
    {"Tools", nullptr},
    {"Select", "Space"},
    {"Lasso Select", "Shift+Space"},
    {"Eraser", "E"},
    {"Paint Bucket", "B"},
    {"Line", "L"},
    {"2 Point Arc", "A"},
    {"Pie", "`"},
    {"Rectangle", "R"},
    {"Circle", "C"},
    {"Polygon", "Shift+C"},
    {"Push/Pull", "P"},
    {"Offset", "F"},
    {"Follow Me", "U"},
    {"Move", "M"},
    {"Rotate", "Q"},
    {"Scale", "S"},
    {"Mirror", "J"},
    {"Tape Measure", "T"},
    {"Array", "Shift+A"},
    {"Split Edge", "F2"},
    {"Place Door / Window", "Y / Shift+Y"},
    {"Opening", "Shift+K"},
    {"Door Opening", "D"},
    {"Window Opening", "W"},
    {"While drawing", nullptr},
    {"Lock to the red / green / blue axis", "Right / Left / Up arrow"},
    {"Lock to the direction under the cursor", "Down arrow, or hold Shift"},
    {"Cancel the current operation", "Esc"},
    {"Camera", nullptr},
    {"Orbit", "O"},
    {"Pan", "H"},
    {"Zoom", "Z"},
    {"Zoom Extents", "Shift+Z"},
    {"Zoom Window", "Ctrl+Shift+W"},
    {"Walk", "Shift+W"},
    {"Previous View / Next View", "Alt+Left / Alt+Right"},
    {"Parallel Projection / Perspective", "F8"},
    {"Previous Scene / Next Scene", ", / ."},
    {"Edit", nullptr},
    {"Undo", "Ctrl+Z"},
    {"Redo", "Ctrl+Y"},
    {"Cut", "Ctrl+X"},
    {"Copy", "Ctrl+C"},
    {"Paste", "Ctrl+V"},
    {"Paste In Place", "Ctrl+Shift+V"},
    {"Erase Selected", "Delete"},
    {"Select All", "Ctrl+A"},
    {"Select None", "Ctrl+T"},
    {"Invert Selection", "Ctrl+Shift+I"},
    {"Make Group", "Ctrl+G"},
    {"Make Component", "G"},
    {"Explode", "Ctrl+Shift+G"},
    {"Hide", "Ctrl+H"},
    {"Unhide", "Ctrl+Shift+H"},
    {"Soften/Smooth Edges", "Ctrl+Shift+F"},
    {"View", nullptr},
    {"Back Edges", "K"},
    {"Guides", "Ctrl+\\"},
    {"Anti-aliasing", "F7"},
    {"File", nullptr},
    {"New", "Ctrl+N"},
    {"Open", "Ctrl+O"},
    {"Import", "Ctrl+Shift+O"},
    {"Save", "Ctrl+S"},
    {"Save As", "Ctrl+Shift+S"},
    {"Help", nullptr},
    {"Keyboard Shortcuts", "F1"},
    {"About Zelkor", "Alt+F1"},
}};

// The number in a row is its kind: 0 for a command, 1 for a heading, 2 for the blank row between
// sections. The 69 entries with their 7 headings give 75 rows, as the first heading gets no blank
// row before it.
std::vector<gui::ListRow> keyboard_shortcut_rows() {
    std::vector<gui::ListRow> rows;
    for (const ShortcutEntry& e : kKeyboardShortcuts) {
        if (e.shortcut) {
            rows.push_back({{e.command, e.shortcut}, 0});
            continue;
        }
        if (!rows.empty()) rows.push_back({{"", ""}, 2});
        rows.push_back({{e.command, ""}, 1});
    }
    return rows;
}

// Takes the scaled preferred size, or less on a small work area, centres it on MAIN and then
// shifts it inside WORK. With both at 0, 0, 1920, 1040 and scale 1 the size is 540 by 700 and the
// corner lies at 690, 170.
gui::Rect shortcuts_window_rect(const gui::Rect& work, const gui::Rect& main, double s) {
    const int width = std::min(work.width() - lr(40 * s), lr(540 * s));
    const int height = std::min(work.height() - lr(80 * s), lr(700 * s));
    int x = (main.left + main.right - width) / 2;
    int y = (main.top + main.bottom - height) / 2;
    if (x > work.right - width) x = work.right - width;
    else if (x < work.left) x = work.left;
    if (y > work.bottom - height) y = work.bottom - height;
    else if (y < work.top) y = work.top;
    return {x, y, x + width, y + height};
}

// Splits what the margin and the scroll bar leave in the ratio 3 to 2. A client width of 540 at
// scale 1 leaves 519, which gives 311 and 208. The second column takes the remainder, so no pixel
// is lost to integer division; in a very narrow window the minimum widths win, even if their sum
// no longer fits.
std::array<int, 2> shortcuts_column_widths(int client_width, double s) {
    const int avail = client_width - lr(4 * s) - lr(kScrollBarWidth * s);
    const int f = avail * 3 / 5;
    return {std::max(lr(120 * s), f), std::max(lr(80 * s), avail - f)};
}

gui::ListWindow* shortcuts_window() {
    gui::ListWindow* w = window_slot();
    return w && w->alive() ? w : nullptr;
}

// The window pointer is dropped first because it came from the host about to be destroyed. A null
// HOST makes the next show_keyboard_shortcuts create one for the backend.
void set_list_window_host(std::unique_ptr<gui::ListWindowHost> host) {
    window_slot() = nullptr;
    shortcuts_host_slot() = std::move(host);
}

void show_keyboard_shortcuts(gui::WindowId window) {
    if (gui::ListWindow* open = shortcuts_window()) {
        open->bring_to_front();
        return;
    }
    auto& host = shortcuts_host_slot();
    if (!host) host = gui::make_list_window_host(backend());
    const double s = g_ui_scale;
    const gui::Rect work = backend().work_area(window);
    // The work area is passed for both rectangles, so the window is centred on the screen's usable
    // area and not on the main window.
    const gui::Rect r = shortcuts_window_rect(work, work, s);
    gui::ListWindowSpec spec;
    spec.title = "Keyboard Shortcuts";
    spec.width = r.width();
    spec.height = r.height();
    spec.min_width = lr(360 * s);
    spec.min_height = lr(240 * s);
    spec.columns = {"Command", "Shortcut"};
    spec.column_widths = {lr(290 * s), lr(190 * s)};
    spec.rows = keyboard_shortcut_rows();
    spec.heading_rgb = 0x1E3C8C;  // red 30, green 60, blue 140
    // The scale is captured by value because the spec's callback may run after this function has
    // returned.
    spec.column_widths_for = [s](int w) { return shortcuts_column_widths(w, s); };
    // Clearing the slot in the callback makes the next call open a fresh window instead of using a
    // stale pointer.
    window_slot() = host->create_list_window(window, spec, [] { window_slot() = nullptr; });
}

}  // namespace zelkor
