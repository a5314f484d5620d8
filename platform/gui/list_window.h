// A plain owned window holding one two-column report list (a list view): rows
// of two texts with a kind each (0 a normal row, 1 a heading drawn bold in the
// heading colour, 2 a blank row); only normal rows can be selected. Esc and the
// close box destroy the window. The GTK host shows a GtkTreeView; the headless
// host keeps the rows for tests.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor::gui {

struct ListRow {
    std::array<std::string, 2> cells;
    int kind = 0;  // 0 row, 1 heading, 2 blank
};

struct ListWindowSpec {
    std::string title;
    int width = 0;  // outer size in pixels, centred on the owner
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::array<std::string, 2> columns;
    std::array<int, 2> column_widths{};
    std::vector<ListRow> rows;
    std::uint32_t heading_rgb = 0;  // 0xRRGGBB
    // New column widths for a client width (the window's WM_SIZE).
    std::function<std::array<int, 2>(int client_width)> column_widths_for;
};

class ListWindow {
  public:
    virtual ~ListWindow() = default;
    virtual bool alive() const = 0;
    virtual void bring_to_front() = 0;
    virtual void destroy() = 0;
    // What the list shows and which row is selected (-1 none).
    virtual int row_count() const = 0;
    virtual int selected_row() const = 0;
    // A click on row INDEX as the user makes it (headings and blanks refuse).
    virtual void click_row(int index) = 0;
    virtual std::array<int, 2> column_widths() const = 0;
    virtual void press_escape() = 0;
};

class ListWindowHost {
  public:
    virtual ~ListWindowHost() = default;
    // Creates and shows the window over OWNER; null when it cannot be made. The
    // host owns it; ON_DESTROY runs once when it goes.
    virtual ListWindow* create_list_window(WindowId owner, const ListWindowSpec& spec,
                                           std::function<void()> on_destroy) = 0;
};

// The GTK host on the GTK backend; otherwise the headless one.
std::unique_ptr<ListWindowHost> make_list_window_host(Backend& backend);
std::unique_ptr<ListWindowHost> make_headless_list_window_host();

}  // namespace zelkor::gui
