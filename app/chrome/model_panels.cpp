/*
 * Paints three tray panels from top to bottom, with p.y as the cursor that each step moves down by
 * the height it used. Rows that can be clicked register a hit area with the same rectangle they
 * were painted in, so what is seen and what reacts stay together. The Outliner instead stores one
 * rectangle and a line height in the tray state, from which the click works out the line. Sizes go
 * through ts(), so heights added to p.y must be scaled the same way as the rectangles.
 */
#include "app/chrome/model_panels.h"

#include <algorithm>

#include "app/actions/tray_actions.h"
#include "app/app_state.h"
#include "app/chrome/model_info_texts.h"
#include "app/services/status_texts.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/chrome_mouse.h"
#include "core/foundation/units.h"

namespace zelkor {

namespace {

// The sum is made in 64 bits, so a cursor far down cannot overflow int. A row that ends exactly on
// the bottom still fits.
bool model_panel_fits(const PanelCursor& p, int h) {
    return static_cast<std::int64_t>(p.y) + h <= p.layout.bottom;
}

// The lines of TEXT split at line feeds; a final line feed adds no empty line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Empty lines inside the text are kept, which keeps line numbers in step with the
        // Outliner's rows: "a\n\nb\n" gives "a", "" and "b". An empty text gives no lines.
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string length_unit_row_text(std::int32_t unit) {
    const LengthUnit u = static_cast<LengthUnit>(unit);
    return std::string(length_unit_keyword(u)) + "   (3.72 m → " + format_length(3.72f, u) + ")";
}

void paint_model_info_panel(PanelCursor& p) {
    const gui::Rect& L = p.layout;
    const gui::FontDesc font = tray_font();
    int ty = p.y + ts(4);
    for (const std::string& line : split_lines(model_info_text())) {
        // A tab parts the label from its value, which is drawn right-aligned; a line without one
        // is drawn as a label alone.
        const std::size_t tab = line.find('\t');
        const std::string label = tab == std::string::npos ? line : line.substr(0, tab);
        draw_tray_text(p.dc, {L.left + ts(10), ty, L.right - ts(48), ty + ts(16)}, label,
                       kTrayDarkText, kTextSingleLine | kTextEllipsis, font);
        if (tab != std::string::npos)
            draw_tray_text(p.dc, {L.right - ts(56), ty, L.right - ts(10), ty + ts(16)},
                           line.substr(tab + 1), kTrayDarkText, kTextSingleLine | kTextRight, font);
        ty += ts(16);
    }
    p.y = ty + ts(4);
    if (model_panel_fits(p, ts(22))) {
        paint_subheading_line(p.dc, {L.left + ts(8), p.y, L.right - ts(8), p.y + ts(22)},
                              "Length Unit");
        p.y += ts(22);
    }
    const std::int32_t current = app().document.length_unit;
    // Stops at the first unit that does not fit, so a unit that is not painted has no hit area
    // either.
    for (std::int32_t unit = 0; unit < 6 && model_panel_fits(p, ts(22)); ++unit) {
        const std::string text = length_unit_row_text(unit);
        OptionRow row;
        row.rect = {L.left + ts(4), p.y, L.right - ts(4), p.y + ts(22)};
        row.box_width = ts(24);
        row.ticked = unit == current;
        row.radio = true;
        row.accent = true;
        // The row only borrows the characters, so the string must live until paint_option_row
        // returns.
        row.label = text.c_str();
        paint_option_row(p.dc, row);
        add_tray_hit_area(tray_hit::length_unit, row.rect, unit);
        p.y += ts(22);
    }
    if (model_panel_fits(p, ts(24))) {
        const gui::Rect link{L.left + ts(8), p.y + ts(2), L.right - ts(8), p.y + ts(24)};
        draw_tray_text(p.dc, link, "Model Info…  (precision, angles, snapping)", kTrayDarkText,
                       kTextSingleLine | kTextEllipsis, font);
        add_tray_hit_area(tray_hit::model_info_link, link, 0);
        p.y += ts(24);
    }
    p.y += ts(4);
}

void paint_scenes_panel(PanelCursor& p) {
    const gui::Rect& L = p.layout;
    const auto& scenes = app().document.scenes;
    const bool any = !scenes.empty();
    // The delete button is placed from the edges of the add button, so moving the latter moves
    // both.
    const gui::Rect add{L.left + ts(10), p.y + ts(4), L.left + ts(32), p.y + ts(26)};
    const gui::Rect del{add.right + ts(6), add.top, add.right + ts(28), add.bottom};
    paint_tray_button_frame(p.dc, add, true);
    paint_tray_button_frame(p.dc, del, any);
    draw_plus_minus_icon(p.dc, add, true, tsf(5), true);
    draw_plus_minus_icon(p.dc, del, false, tsf(5), any);
    add_tray_hit_area(tray_hit::scene_add, add, 0);
    // Without scenes the delete button is still drawn, in its disabled look, but gets no hit area
    // and cannot be clicked.
    if (any) add_tray_hit_area(tray_hit::scene_delete, del, 0);
    p.y = add.bottom + ts(4);
    const std::size_t shown = std::min<std::size_t>(scenes.size(), 16);
    const std::int32_t current = current_scene_index();
    for (std::size_t j = 0; j < shown; ++j) {
        const std::string name = scene_display_name(scenes[j], j);
        OptionRow row;
        row.rect = {L.left + ts(4), p.y, L.right - ts(4), p.y + ts(22)};
        row.box_width = ts(8);
        row.accent = true;
        row.glyph = false;
        row.label = name.c_str();
        // A current scene past the sixteenth has no row, so nothing is highlighted then.
        row.selected = static_cast<std::int32_t>(j) == current;
        row.right_inset = ts(6);
        paint_option_row(p.dc, row);
        add_tray_hit_area(tray_hit::scene_row, row.rect, static_cast<std::int32_t>(j));
        p.y += ts(22);
    }
    if (!any) {
        draw_tray_text(p.dc, {L.left + ts(12), p.y, L.right - ts(8), p.y + ts(22)},
                       "No scenes. Click + to add one.", kTrayGreyText,
                       kTextSingleLine | kTextEllipsis, tray_font());
        p.y += ts(22);
    }
    p.y += ts(4);
}

void paint_outliner_panel(PanelCursor& p) {
    TrayState& t = tray_state();
    // Must run before outliner_rows() is read below, since this call refills the rows to match the
    // text.
    const std::string text = build_outliner_text();
    t.last_outliner_text = text;
    const int h = ts(20);
    t.outliner_line_height = h;
    const std::vector<std::string> lines = split_lines(text);
    const gui::Rect& L = p.layout;
    // Computed in 64 bits and capped at 2^30 below, so that a long list cannot overflow the int
    // rectangle.
    const std::int64_t bottom =
        static_cast<std::int64_t>(p.y) + ts(3) + static_cast<std::int64_t>(lines.size()) * h;
    t.outliner_rect = {L.left + ts(4), p.y + ts(3), L.right - ts(4),
                       static_cast<int>(std::min<std::int64_t>(bottom, 1 << 30))};
    std::vector<char> node_line(lines.size(), 0);
    for (const OutlinerRow& row : outliner_rows())
        if (row.line >= 0 && static_cast<std::size_t>(row.line) < lines.size())
            node_line[static_cast<std::size_t>(row.line)] = 1;
    const gui::FontDesc font = tray_font();
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const int top = t.outliner_rect.top + h * static_cast<int>(j);
        const gui::Rect line{t.outliner_rect.left, top, t.outliner_rect.right, top + h};
        // Painted before the text, which would otherwise be covered.
        if (node_line[j]) paint_row_hover(p.dc, line, false);
        // Leading spaces become a pixel indent of ts(5) each, so 3 spaces shift the text by 3 *
        // ts(5). A line of spaces only has no first character; its full length is used and the
        // text drawn is empty.
        const std::size_t depth = lines[j].find_first_not_of(' ');
        const std::size_t spaces = depth == std::string::npos ? lines[j].size() : depth;
        const gui::Rect text_rect{
            line.left + ts(8) + ts(5) * static_cast<int>(std::min<std::size_t>(spaces, 4096)),
            line.top, line.right - ts(6), line.bottom};
        draw_tray_text(p.dc, text_rect, lines[j].substr(spaces),
                       node_line[j] || j == 0 ? kTrayDarkText : kTrayGreyText,
                       kTextSingleLine | kTextEllipsis, font);
    }
    // Continues from the capped rectangle, so the cursor stays within int as well.
    p.y = t.outliner_rect.bottom + ts(6);
}

}  // namespace zelkor
