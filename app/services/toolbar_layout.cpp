/*
 * Translates between toolbar ids, a sixteen-bit visibility mask, the settings text and row
 * placements. The order vector holds ids while the mask is addressed by table index, so
 * toolbar_index stands between the two wherever a bit is read or written. parse_toolbar_layout
 * gives back a layout that names each table row exactly once, and flow_toolbar_rows reads order,
 * mask and widths without changing the layout.
 */
#include "app/services/toolbar_layout.h"

#include <algorithm>

namespace zelkor {

// A row's position is its bit in the visibility mask and its index into the widths given to
// flow_toolbar_rows, and sixteen rows fill the mask completely. Saved text is matched by key, so a
// renamed key makes its old entry be skipped.
const ToolbarInfo kToolbarTable[kToolbarCount] = {
    {0, "principal", "Principal", true},
    {1, "modify", "Modify", true},
    {2, "construction", "Construction", true},
    {3, "camera", "Camera", true},
    {4, "file", "File", false},
    {5, "edit", "Edit", false},
    {6, "views", "Views", true},
    {7, "styles", "Styles", false},
    {8, "solid", "Solid Tools", false},
    {9, "sections", "Sections", false},
    {10, "sandbox", "Sandbox", false},
    {11, "panel", "Panel", true},
    {12, "divodavu", "Divo Davu", true},
    {13, "kelvoscale", "KelvoScale", true},
    {14, "vorizuzeradoz", "Kelvo6_VorizUzerAdoz", true},
    {15, "didovovazov", "Didov Ovazov", true},
};

namespace {

// Position of the first row with that id; an unknown id maps to the Principal row.
int toolbar_index(std::int32_t id) {
    for (int i = 0; i < kToolbarCount; ++i)
        if (kToolbarTable[i].id == id) return i;
    return 0;
}

// Row i gives bit i: rows 0 to 3, 6 and 11 to 15 are shown, so the present table yields 0xF84F.
std::uint16_t default_visibility() {
    std::uint16_t bits = 0;
    for (int i = 0; i < kToolbarCount; ++i)
        if (kToolbarTable[i].shown_by_default) bits = static_cast<std::uint16_t>(bits | (1u << i));
    return bits;
}

}  // namespace

std::vector<std::int32_t> default_toolbar_order() {
    std::vector<std::int32_t> order;
    order.reserve(kToolbarCount);
    for (const ToolbarInfo& t : kToolbarTable) order.push_back(t.id);
    return order;
}

std::string toolbar_title(std::int32_t id) { return kToolbarTable[toolbar_index(id)].title; }

ToolbarLayout::ToolbarLayout() : order(default_toolbar_order()), visible(default_visibility()) {}

std::string ToolbarLayout::to_text() const {
    std::string out;
    for (std::int32_t id : order) {
        if (!out.empty()) out += ',';
        out += kToolbarTable[toolbar_index(id)].key;
        out += ':';
        out += is_visible(id) ? '1' : '0';
    }
    return out;
}

bool ToolbarLayout::is_visible(std::int32_t id) const { return (visible >> toolbar_index(id)) & 1u; }

void ToolbarLayout::set_visible(std::int32_t id, bool shown) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << toolbar_index(id));
    // The operands are promoted to int, so ~bit also has high bits set; the cast brings the result
    // back to sixteen bits.
    visible = static_cast<std::uint16_t>(shown ? (visible | bit) : (visible & ~bit));
}

bool ToolbarLayout::move_toolbar(std::int32_t id, std::size_t position) {
    const auto it = std::find(order.begin(), order.end(), id);
    if (it == order.end()) return false;
    // The order holds at least the id just found, so size() - 1 cannot wrap below zero.
    position = std::min(position, order.size() - 1);
    const auto from = static_cast<std::size_t>(it - order.begin());
    if (from == position) return false;
    // The position counts in the finished list, so the id is taken out before it is put back: in
    // 0,1,2,3 moving 0 to position 2 gives 1,2,0,3. With one element fewer, the clamped position
    // is at most end(), which insert accepts.
    order.erase(it);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), id);
    return true;
}

std::int32_t ToolbarLayout::row_count(const std::vector<ToolbarPlacement>& placements) {
    std::int32_t rows = 0;
    for (const ToolbarPlacement& p : placements) rows = std::max(rows, p.row + 1);
    return rows;
}

ToolbarLayout parse_toolbar_layout(std::string_view text) {
    if (text.empty()) return ToolbarLayout{};
    ToolbarLayout layout;
    layout.order.clear();
    layout.visible = default_visibility();
    bool seen[kToolbarCount] = {};
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(start, end - start);
        // After the last item this steps past the end of the text, which ends the loop.
        start = end + 1;
        const std::size_t colon = item.find(':');
        if (item.empty() || colon == std::string_view::npos) continue;
        const std::string_view key = item.substr(0, colon);
        int index = -1;
        for (int i = 0; i < kToolbarCount; ++i)
            if (key == kToolbarTable[i].key) index = i;
        if (index < 0 || seen[index]) continue;
        seen[index] = true;
        const std::int32_t id = kToolbarTable[index].id;
        // Exactly "1" shows the toolbar; another value, even an empty one, hides it but still
        // claims its place in the order.
        layout.set_visible(id, item.substr(colon + 1) == "1");
        layout.order.push_back(id);
    }
    if (layout.order.empty()) return ToolbarLayout{};
    // Toolbars the text did not name keep the default bits set above, because set_visible touched
    // only the named ones.
    for (int i = 0; i < kToolbarCount; ++i)
        if (!seen[i]) layout.order.push_back(kToolbarTable[i].id);
    return layout;
}

std::vector<ToolbarPlacement> flow_toolbar_rows(const ToolbarLayout& layout, const std::vector<std::int32_t>& widths,
                                                std::int32_t max_width, std::int32_t gap) {
    std::vector<ToolbarPlacement> out;
    // Kept in 64 bits so that adding a width and the gap cannot overflow before the comparison
    // with max_width.
    std::int64_t x = 0;
    std::int32_t row = 0;
    for (std::int32_t id : layout.order) {
        const auto index = static_cast<std::size_t>(toolbar_index(id));
        if (!layout.is_visible(id) || index >= widths.size() || widths[index] <= 0) continue;
        const std::int32_t width = widths[index];
        // The gap after the last toolbar does not count against the limit. With max_width 100, gap
        // 5 and widths 60, 35, 10, the second stands at 65 and ends exactly at 100, so it stays;
        // the third would start at 105 and opens row 1 at x 0.
        if (!out.empty() && x + width > max_width) {
            ++row;
            x = 0;
        }
        out.push_back({id, row, static_cast<std::int32_t>(x), width});
        x += static_cast<std::int64_t>(width) + gap;
    }
    return out;
}

}  // namespace zelkor
