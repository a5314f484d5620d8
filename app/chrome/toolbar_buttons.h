// The buttons of the chrome as the shell places and explains them: the tool
// palette's order, every top-toolbar button in client pixels, the toolbar
// tooltip's text and anchor, and the row layout of the toolbar band. The
// buttons of each toolbar come from the source the window installs
// (toolbar_buttons_of, app/chrome/toolbars.h).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/tool.h"
#include "app/services/toolbar_layout.h"
#include "platform/gui/backend.h"

namespace zelkor {

struct ToolbarButton {
    std::uint32_t is_command = 0;  // 1 command button, 0 tool button
    std::int32_t tool_kind = 0;    // a split button's: its group's current tool
    std::int32_t command_id = 0;
    gui::Rect rect;
    bool first_in_toolbar = false;
    gui::Rect dropdown_rect;  // absent when its right edge is 0
    std::uint32_t group = 0;  // non-zero only on split buttons
};

// One palette button: its tool and its rectangle in client pixels.
struct PaletteButton {
    ToolKind tool = 0;
    gui::Rect rect;
};

// The 24 tools of the vertical palette, Select first and Place component last.
std::vector<ToolKind> tool_palette_order();

// Every button of the visible top toolbars in client pixels: each toolbar's
// buttons moved by (11 dip + its x offset, 44 dip x its row), the first of each
// toolbar marked.
std::vector<ToolbarButton> placed_toolbar_buttons(const std::vector<ToolbarPlacement>& rows,
                                                 const std::function<std::vector<ToolbarButton>(std::int32_t)>& buttons,
                                                 double ui_scale);
std::vector<ToolbarButton> placed_toolbar_buttons();

// The hover state the window keeps for the chrome.
struct ChromeHover {
    std::int32_t command = 0;
    bool is_tool = false;
    ToolKind tool = 0;
};
// What the toolbar tooltip shows: its text and its anchor in client pixels.
struct TooltipPlacement {
    std::string text;
    gui::Point anchor;
};
// No value with HIDE set: hide the tip (nothing hovered, or no text); no value
// with HIDE clear: the hovered button is in neither layout, the tip stays as it is.
std::optional<TooltipPlacement> toolbar_tooltip_placement(const ChromeHover& hover,
                                                          const std::vector<ToolbarButton>& toolbar,
                                                          const std::vector<PaletteButton>& palette,
                                                          const std::function<std::string(std::int32_t)>& command_tip,
                                                          const std::function<std::string(ToolKind)>& tool_tip,
                                                          double ui_scale, bool& hide);
// Timer 7's step: shows the hovered button's tip beside it (below a toolbar
// button, right of a palette button), or hides it.
void show_chrome_tooltip();

// --- the row layout ------------------------------------------------------------
// The buttons the window places per toolbar. It places none until a source is installed
// (toolbar_buttons_of of app/chrome/toolbars.h is the real one; tests install their own).
using ToolbarButtonsSource = std::function<std::vector<ToolbarButton>(std::int32_t)>;
void set_toolbar_buttons_source(ToolbarButtonsSource source);
std::vector<ToolbarButton> placed_toolbar_source(std::int32_t toolbar_id);
// True once a source is installed: the window lays out its toolbar band.
bool toolbar_band_placed();
// One toolbar's placed width: its rightmost button edge (a drop-down part's when it has
// one) plus the 11-dip grip; 0 for a toolbar without buttons.
std::int32_t toolbar_width(std::int32_t toolbar_id);
// The shown toolbars with buttons in layout order, wrapped into rows across the chrome's
// width less 8 dip, 14 dip apart. Kept until the width, the scale, the order or the
// visibility change (the reference is valid until then).
const std::vector<ToolbarPlacement>& toolbar_rows_layout();
// Where a toolbar dragged with its left edge at X drops: the index in the layout order,
// counted without the dragged toolbar (only x is compared with the centres of the shown
// toolbars).
std::size_t toolbar_drop_index(std::int32_t x, std::int32_t dragged_id);

}  // namespace zelkor
