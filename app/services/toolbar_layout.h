// The order and visibility of the sixteen toolbars of the main window's top
// band, their text form in the settings ("principal:1,modify:1,..."), and the
// flow of the shown toolbars into rows. All O(number of toolbars).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

struct ToolbarInfo {
    std::int32_t id;
    const char* key;    // the text form's key
    const char* title;  // what the user sees
    bool shown_by_default;
};

inline constexpr int kToolbarCount = 16;
extern const ToolbarInfo kToolbarTable[kToolbarCount];

// The sixteen ids in table order.
std::vector<std::int32_t> default_toolbar_order();
// The title of the toolbar with that id; "Principal" for an unknown id.
std::string toolbar_title(std::int32_t id);

struct ToolbarPlacement {
    std::int32_t id = 0;
    std::int32_t row = 0;
    std::int32_t x = 0;
    std::int32_t width = 0;
};

struct ToolbarLayout {
    std::vector<std::int32_t> order;
    std::uint16_t visible = 0;  // bit i: the toolbar at table index i is shown

    // The default layout: table order, the table's visibility.
    ToolbarLayout();

    // "key:1,key:0,..." in order; an id outside the table is written as "principal".
    std::string to_text() const;
    // An id outside the table acts on the Principal toolbar's bit.
    bool is_visible(std::int32_t id) const;
    void set_visible(std::int32_t id, bool shown);
    // Puts ID at POSITION (past the end: last); false when ID is not in the
    // order or already stands there.
    bool move_toolbar(std::int32_t id, std::size_t position);
    // The largest row of PLACEMENTS plus one; 0 for none.
    static std::int32_t row_count(const std::vector<ToolbarPlacement>& placements);

    bool operator==(const ToolbarLayout&) const = default;
};

// Reads the text form; never fails. Unknown keys, repeats (the first mention
// wins) and malformed items are skipped; toolbars not named follow in table
// order with their defaults; a text with nothing usable gives the default.
ToolbarLayout parse_toolbar_layout(std::string_view text);

// Places the shown toolbars left to right, wrapping to a new row when the next
// one would pass MAX_WIDTH (the first one never wraps). WIDTHS is indexed by
// table index; a toolbar without a positive width is left out.
std::vector<ToolbarPlacement> flow_toolbar_rows(const ToolbarLayout& layout, const std::vector<std::int32_t>& widths,
                                                std::int32_t max_width, std::int32_t gap);

}  // namespace zelkor
