// The palette order, the toolbar button layout and the toolbar tooltip.
#include "app/chrome/toolbar_buttons.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/chrome_layout.h"
#include "app/services/gui_services.h"
#include "app/chrome/icon_export.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"

namespace zelkor {
namespace {

// Rounds to the nearest pixel, halves away from zero: 11 at scale 1.5 is 16.5 and gives 17. The
// scale is a parameter, so the functions using it depend on their arguments and not on g_ui_scale.
std::int32_t scaled(double n, double s) { return static_cast<std::int32_t>(std::lround(n * s)); }

gui::Rect shifted(gui::Rect r, std::int32_t dx, std::int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

// The values are tool kinds. palette_buttons walks this list and opens a gap before each kind that
// palette_group_start names, so moving such a kind here moves the gap with it.
std::vector<ToolKind> tool_palette_order() {
    return {0, 7, 10, 1, 15, 17, 2, 12, 13, 3, 6, 25, 4, 5, 23, 26, 8, 9, 11, 27, 31, 30, 14, 24};
}

std::vector<ToolbarButton> placed_toolbar_buttons(const std::vector<ToolbarPlacement>& rows,
                                                 const std::function<std::vector<ToolbarButton>(std::int32_t)>& buttons,
                                                 double ui_scale) {
    std::vector<ToolbarButton> out;
    for (const ToolbarPlacement& row : rows) {
        // At scale 1.5 a toolbar at x 100 in row 1 moves its buttons by 17 + 100 = 117 across and
        // 66 down. The 11 units leave room for the grip left of the first button.
        const std::int32_t x0 = scaled(11, ui_scale) + row.x;
        const std::int32_t y0 = scaled(44, ui_scale) * row.row;
        bool first = true;
        for (ToolbarButton b : buttons(row.id)) {
            b.rect = shifted(b.rect, x0, y0);
            // A right edge of 0 means there is no drop-down part. Shifting that empty rectangle
            // would give it a positive edge, and it would then read as present.
            if (b.dropdown_rect.right > 0) b.dropdown_rect = shifted(b.dropdown_rect, x0, y0);
            b.first_in_toolbar = first;
            first = false;
            out.push_back(b);
        }
    }
    return out;
}

std::vector<ToolbarButton> placed_toolbar_buttons() {
    return placed_toolbar_buttons(toolbar_rows_layout(), placed_toolbar_source, g_ui_scale);
}

std::optional<TooltipPlacement> toolbar_tooltip_placement(const ChromeHover& hover,
                                                          const std::vector<ToolbarButton>& toolbar,
                                                          const std::vector<PaletteButton>& palette,
                                                          const std::function<std::string(std::int32_t)>& command_tip,
                                                          const std::function<std::string(ToolKind)>& tool_tip,
                                                          double ui_scale, bool& hide) {
    hide = false;
    std::string text;
    // A hovered command wins over a hovered tool, and the search below keeps the same precedence.
    if (hover.command != 0) {
        text = command_tip(hover.command);
    } else if (hover.is_tool) {
        text = tool_tip(hover.tool);
    } else {
        hide = true;
        return std::nullopt;
    }
    if (text.empty()) {
        hide = true;
        return std::nullopt;
    }
    for (const ToolbarButton& b : toolbar) {
        // Commands and tools are numbered separately, so each button is compared only with the
        // hover of its own sort; equal numbers across the two never match.
        const bool match = b.is_command == 1 ? hover.command != 0 && b.command_id == hover.command
                                       : hover.command == 0 && hover.is_tool && b.tool_kind == hover.tool;
        if (match) return TooltipPlacement{text, {b.rect.left, b.rect.bottom + scaled(6, ui_scale)}};
    }
    // The palette is searched only after the toolbars, so a tool placed in both gets the anchor
    // below its toolbar button.
    if (hover.command == 0 && hover.is_tool) {
        for (const PaletteButton& p : palette)
            if (p.tool == hover.tool) return TooltipPlacement{text, {p.rect.right + scaled(6, ui_scale), p.rect.top}};
    }
    return std::nullopt;
}

void show_chrome_tooltip() {
    AppState& s = app();
    if (!s.tooltip_window) return;
    const ChromeHover hover{s.hover_command, s.hover_is_tool, s.hover_tool_kind};
    bool hide = false;
    const std::optional<TooltipPlacement> tip = toolbar_tooltip_placement(
        hover, placed_toolbar_buttons(), palette_buttons(),
        [](std::int32_t id) { return wide_to_utf8(command_tooltip(id)); },
        [](ToolKind kind) { return std::string(tool_name_with_shortcut(kind)); }, g_ui_scale, hide);
    if (hide) {
        hide_tracking_tooltip(s.main_window);
        return;
    }
    // Without a placement and without the hide flag neither call is made, which leaves the tip as
    // it was.
    if (tip) backend().show_tooltip(s.main_window, tip->text, tip->anchor);
}

// --- the row layout ----------------------------------------------------------------

namespace {
// The function-local static is built on first use, so a source can be installed even during static
// initialisation.
ToolbarButtonsSource& buttons_source() {
    static ToolbarButtonsSource source;
    return source;
}
// Two std::function objects cannot be compared, so this counter stands for the source's identity
// in the row memo.
std::uint64_t g_source_generation = 0;

// The last row layout with what it was computed from: every hit test, hover and paint
// asks for the rows, so a repeat costs a comparison of a few integers.
struct RowsMemo {
    bool valid = false;
    std::uint64_t generation = 0;
    std::int32_t width = 0;
    float scale = 0.0f;
    ToolbarLayout layout;
    std::vector<ToolbarPlacement> rows;
};
RowsMemo g_rows_memo;
}  // namespace

// Every install counts as a change, even of an equal source, and forces the rows to be laid out
// again. An empty source takes the band away.
void set_toolbar_buttons_source(ToolbarButtonsSource source) {
    buttons_source() = std::move(source);
    ++g_source_generation;
}

bool toolbar_band_placed() { return static_cast<bool>(buttons_source()); }

std::vector<ToolbarButton> placed_toolbar_source(std::int32_t toolbar_id) {
    const ToolbarButtonsSource& source = buttons_source();
    return source ? source(toolbar_id) : std::vector<ToolbarButton>{};
}

// Button edges are relative to the toolbar, hence the grip is added at the end. For toolbar 0 at
// scale 1 the last drop-down ends at 169, so the width is 180.
std::int32_t toolbar_width(std::int32_t toolbar_id) {
    std::int32_t right = 0;
    for (const ToolbarButton& b : placed_toolbar_source(toolbar_id))
        right = std::max(right, b.dropdown_rect.right > 0 ? b.dropdown_rect.right : b.rect.right);
    return right > 0 ? right + ui_scaled(11) : 0;
}

const std::vector<ToolbarPlacement>& toolbar_rows_layout() {
    static const std::vector<ToolbarPlacement> none;
    if (!buttons_source()) return none;
    const std::int32_t client_width = chrome_client_width();
    const ToolbarLayout& layout = app().toolbar_layout;
    RowsMemo& memo = g_rows_memo;
    // Button widths are not part of the key: a source must give the same rectangles for the same
    // scale until it is installed again.
    if (memo.valid && memo.generation == g_source_generation && memo.width == client_width &&
        memo.scale == g_ui_scale && memo.layout == layout)
        return memo.rows;
    std::vector<std::int32_t> widths(kToolbarCount, 0);
    for (int i = 0; i < kToolbarCount; ++i)
        widths[static_cast<std::size_t>(i)] = toolbar_width(kToolbarTable[i].id);
    // The lower bound of 1 keeps the available width positive when the window is narrower than the
    // margin.
    memo.rows = flow_toolbar_rows(layout, widths, std::max(1, client_width - ui_scaled(8)), ui_scaled(14));
    memo.valid = true;
    memo.generation = g_source_generation;
    memo.width = client_width;
    memo.scale = g_ui_scale;
    memo.layout = layout;
    return memo.rows;
}

// With order 0, 1, 2, centres 100, 300, 500 and toolbar 1 dragged to x 350, toolbar 0 is passed, 1
// is skipped and 2 stops the walk, so the result is 1.
std::size_t toolbar_drop_index(std::int32_t x, std::int32_t dragged_id) {
    const ToolbarLayout& layout = app().toolbar_layout;
    const std::vector<ToolbarPlacement>& rows = toolbar_rows_layout();
    std::size_t index = 0;
    for (std::int32_t id : layout.order) {
        if (id == dragged_id) continue;
        if (layout.is_visible(id)) {
            // A visible toolbar without a row keeps centre 0, so any x from 0 up passes it.
            std::int32_t centre = 0;
            for (const ToolbarPlacement& r : rows)
                if (r.id == id) centre = r.x + r.width / 2;
            if (x < centre) break;
        }
        // Hidden toolbars are counted without a comparison, so the index fits the full order and
        // not just the shown toolbars.
        ++index;
    }
    return index;
}

}  // namespace zelkor
