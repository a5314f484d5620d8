// Texts over the view: the model counter row at the bottom (current layer, current tag and
// the definition and instance counts side by side, cut at the row's right limit), the
// two-point watermark, every text note with its leader and arrowhead, and the Text tool's
// edit box while a text is typed. Linear in the notes; the counts walk the node tree once.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/material_layers.h"
#include "app/actions/tag_actions.h"
#include "app/app_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/hud/gdi_overlay.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "app/input/window_input.h"
#include "core/foundation/utf8.h"
#include "tools/annotation_tools.h"

namespace zelkor {

namespace {

// The counter row: top, bottom and right limit; false when the view is too narrow for it.
struct CounterRow {
    std::int32_t top = 0, bottom = 0, right = 0;
};
// With ui_scaled leaving numbers unchanged, a 1000 by 700 view gives top 612, bottom 630 and right
// 760. The row is refused once its right limit is 52 or less, that is for a view up to 292 wide.
bool counter_row(CounterRow& row) {
    const AppState& s = app();
    row.top = s.view_height - ui_scaled(88);
    row.bottom = row.top + ui_scaled(18);
    row.right = s.view_width - ui_scaled(240);
    return ui_scaled(12) + ui_scaled(40) < row.right;
}

// Hands the two counts back as well, so the caller can choose its colour without walking the node
// tree a second time.
std::string defs_inst_text(std::size_t& definitions, std::size_t& instances) {
    const AppState& s = app();
    definitions = s.document.definitions.size();
    instances = s.document.count_instances();
    // The fixed text takes 25 bytes and three 64-bit numbers at most 60, so 86 with the terminator
    // fit. Longer wording needs this sum done again.
    char buf[96];
    std::snprintf(buf, sizeof buf, "Defs %zu \xC2\xB7 Inst %zu \xC2\xB7 unused=%zu", definitions, instances,
                  s.document.count_unused_definitions());
    return buf;
}

// The whole of TEXT measured in the painter's font.
bool measure(GdiOverlay& painter, const std::u16string& text, TextSize& out) {
    return painter.text_extent(text, static_cast<int>(text.size()), out);
}

}  // namespace

// Draws TEXT in the counter row from LEFT in COLOUR, cut at the row's right limit.
static void draw_counter_line(GdiOverlay& painter, const CounterRow& row, std::int32_t left,
                              const std::u16string& text, ColorRef colour) {
    // The previous colour is kept and put back, so the painter leaves with the text colour it came
    // with.
    const ColorRef old = painter.set_text_color(colour);
    gui::Rect box{left, row.top, row.right, row.bottom};
    painter.draw_text(text, static_cast<int>(text.size()), box, gdi::DT_SINGLELINE | gdi::DT_VCENTER);
    painter.set_text_color(old);
}

// First text of the row. The tag and count texts measure this same string to find their own start,
// so its text and left margin must stay in step with theirs.
void GdiOverlay::draw_layer_hud() {
    CounterRow row;
    if (!counter_row(row)) return;
    draw_counter_line(*this, row, ui_scaled(12), utf8_to_utf16(current_layer_text()), rgb_ref(180, 220, 255));
}

void GdiOverlay::draw_tag_hud() {
    CounterRow row;
    if (!counter_row(row)) return;
    TextSize layer;
    // A failed measurement counts as width 0, so the tag is still drawn, only closer to the left.
    if (!measure(*this, utf8_to_utf16(current_layer_text()), layer)) layer = TextSize{};
    // Left margin, layer text, gap: a layer text 90 wide puts the tag at 12 + 90 + 16 = 118 when
    // unscaled.
    const std::int32_t left = ui_scaled(12) + layer.cx + ui_scaled(16);
    if (left >= row.right) return;
    const bool tags = !app().document.tags.empty();
    draw_counter_line(*this, row, left, utf8_to_utf16(current_tag_text()),
                      tags ? rgb_ref(220, 200, 150) : rgb_ref(120, 120, 120));
}

// Measures both texts before it instead of reading positions stored by the other two methods, so
// it does not depend on them having run. With widths 90 and 60 it starts at 12 + 90 + 16 + 60 + 16
// = 194, unscaled.
void GdiOverlay::draw_defs_inst_hud() {
    CounterRow row;
    if (!counter_row(row)) return;
    TextSize layer, tag;
    if (!measure(*this, utf8_to_utf16(current_layer_text()), layer)) layer = TextSize{};
    if (!measure(*this, utf8_to_utf16(current_tag_text()), tag)) tag = TextSize{};
    const std::int32_t left = ui_scaled(12) + layer.cx + ui_scaled(16) + tag.cx + ui_scaled(16);
    // Leaves before the counts are taken, so a row without room does not pay for the tree walk.
    if (left >= row.right) return;
    std::size_t definitions = 0, instances = 0;
    const std::string text = defs_inst_text(definitions, instances);
    draw_counter_line(*this, row, left, utf8_to_utf16(text),
                      definitions || instances ? rgb_ref(160, 210, 170) : rgb_ref(120, 120, 120));
}

void GdiOverlay::draw_two_point_watermark() {
    if (!input_state().two_point_perspective) return;
    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    const ColorRef old_colour = set_text_color(rgb_ref(110, 110, 110));
    // Moves right by a further 48 scaled pixels when the large tool set is on.
    const std::int32_t x = ui_scaled(8) + (app().large_tool_set ? ui_scaled(48) : 0);
    const std::int32_t top = toolbar_area_height();
    // The last argument is the number of characters and must follow the literal: 9 here, 11 on the
    // next line.
    text_out(x, top + ui_scaled(6), u"Two Point", 9);
    text_out(x, top + ui_scaled(20), u"Perspective", 11);
    set_text_color(old_colour);
    set_bk_mode(old_mode);
}

namespace {

// Turns fractions of the view into pixels: (0.25, 0.5) in a 1200 by 800 view gives (300, 400).
gui::Point screen_fraction(float fx, float fy) {
    const AppState& s = app();
    const float x = static_cast<float>(s.view_width) * fx, y = static_cast<float>(s.view_height) * fy;
    // Fractions out of any sensible range (or not numbers) land at the view's corner.
    auto whole = [](float v) {
        // Converting a float outside the integer's range is undefined, so the bound is tested
        // before the cast. Each axis is tested by itself, and a bad one becomes 0.
        return std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<std::int32_t>(std::trunc(v)) : 0;
    };
    return {whole(x), whole(y)};
}

}  // namespace

// Draws the notes of the root mesh first and the Text tool's edit box last, so the box lies over
// them. One ViewFrame serves every projection in the call.
void GdiOverlay::draw_text_notes() {
    AppState& s = app();
    const float sc = g_ui_scale;
    const ViewFrame frame;
    const ColorRef grey = rgb_ref(70, 70, 70);
    if (s.root_mesh) {
        for (const TextNote& note : s.root_mesh->notes()) {
            if (!note.alive || note.text.empty()) continue;
            gui::Point p;
            // Screen notes keep their place in the view whatever the camera does; a model note
            // whose position does not project is skipped whole, leader included.
            if (note.screen_text)
                p = screen_fraction(note.screen_x, note.screen_y);
            else if (!frame.project(note.position, p.x, p.y))
                continue;
            gui::Point a;
            // The leader needs an anchor apart from the text position that also projects. Failing
            // that, the note's text is still drawn without it.
            if (!note.screen_text && length(note.anchor - note.position) > 1e-4f && frame.project(note.anchor, a.x, a.y)) {
                const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, ui_scaled(1), grey));
                move_to(a.x, a.y);
                line_to(p.x, p.y);
                select_object(old_pen);
                // Points from the text to the anchor, so the arrow's tip lies on the anchor.
                const float dx = static_cast<float>(a.x - p.x), dy = static_cast<float>(a.y - p.y);
                const float len = std::sqrt(dx * dx + dy * dy);
                // Short leaders get no arrowhead. The test also keeps a zero length, when both
                // points fall on one pixel, out of the division below.
                if (len > 10.0f * sc) {
                    const float ux = dx / len, uy = dy / len;
                    // The head's base lies 9 scaled pixels back from the tip, its corners 3.5 to
                    // either side. At scale 1, text at (0, 0) and anchor (30, 40) give the base
                    // (24.6, 32.8) and the corners (21, 34) and (27, 30).
                    const float bx = static_cast<float>(a.x) - 9.0f * sc * ux, by = static_cast<float>(a.y) - 9.0f * sc * uy;
                    const gui::Point head[3] = {
                        a,
                        {static_cast<int>(bx - 3.5f * sc * uy), static_cast<int>(by + 3.5f * sc * ux)},
                        {static_cast<int>(bx + 3.5f * sc * uy), static_cast<int>(by - 3.5f * sc * ux)},
                    };
                    const GdiObject old_brush = select_object(create_solid_brush(grey));
                    // THIN receives the pen that was selected before the one-pixel pen, which is
                    // why selecting it again below restores the painter.
                    const GdiObject thin = select_object(create_pen(gdi::PS_SOLID, 1, grey));
                    polygon(head, 3);
                    polyline(head, 3, true);
                    select_object(thin);
                    select_object(old_brush);
                }
            }
            const int old_mode = set_bk_mode(gdi::TRANSPARENT);
            const ColorRef old_colour = set_text_color(rgb_ref(30, 30, 30));
            const std::u16string text = utf8_to_utf16(note.text);
            text_out(p.x + ui_scaled(4), p.y - ui_scaled(8), text, static_cast<int>(text.size()));
            set_text_color(old_colour);
            set_bk_mode(old_mode);
        }
    }

    // Everything below belongs to the Text tool and returns early, so drawing meant for all tools
    // has to come before this line.
    if (s.active_tool_kind != kToolText) return;
    const TextTool* tool = dynamic_cast<const TextTool*>(s.active_tool.get());
    if (!tool || !tool->started) return;
    gui::Point p;
    if (tool->screen_text)
        p = screen_fraction(tool->screen_x, tool->screen_y);
    else if (!frame.project(tool->has_label_point ? tool->label_point : tool->anchor, p.x, p.y))
        return;
    const bool suggested = s.typing.text_suggested;
    // Typed text carries a trailing underscore as its caret. A suggestion has none and is shown as
    // highlighted instead.
    const std::u16string shown = utf8_to_utf16(s.typing.text) + (suggested ? u"" : u"_");
    TextSize size;
    // Only an empty suggestion leaves SHOWN empty; an underscore is then measured so that the box
    // keeps a usable size.
    if (!measure(*this, shown.empty() ? std::u16string(u"_") : shown, size)) size = TextSize{};
    const std::int32_t left = p.x + ui_scaled(2), top = p.y - ui_scaled(10), right = p.x + size.cx + ui_scaled(10);
    std::int32_t bottom = p.y + ui_scaled(8);
    // The box is 18 high unscaled and grows for taller text. With p.y 100 and text 20 high, top is
    // 90 and bottom moves from 108 to 90 + 20 + 4 = 114.
    if (bottom - top < size.cy + ui_scaled(2)) bottom = top + size.cy + ui_scaled(4);
    const GdiBrush white = create_solid_brush(rgb_ref(255, 255, 255));
    fill_rect(gui::Rect{left, top, right, bottom}, &white);
    const GdiObject old_pen = select_object(create_pen(gdi::PS_SOLID, ui_scaled(1), rgb_ref(184, 92, 46)));
    // The null brush makes the rectangle an outline only, so it does not paint over the white
    // fill.
    const GdiObject old_brush = select_object(stock_object(gdi::NULL_BRUSH));
    rectangle(left, top, right, bottom);
    select_object(old_brush);
    select_object(old_pen);
    // Opaque mode paints the blue background behind a suggestion. In transparent mode that colour
    // goes unused, so it can be set in both cases.
    const int old_mode = set_bk_mode(suggested ? gdi::OPAQUE : gdi::TRANSPARENT);
    const ColorRef old_bk = set_bk_color(rgb_ref(51, 153, 255));
    const ColorRef old_colour = set_text_color(suggested ? rgb_ref(255, 255, 255) : rgb_ref(30, 30, 30));
    // Centres the text in the box's height: top 90, bottom 114 and text 20 high put it at 92.
    text_out(left + ui_scaled(4), top + (bottom - size.cy - top) / 2, shown, static_cast<int>(shown.size()));
    set_text_color(old_colour);
    set_bk_color(old_bk);
    set_bk_mode(old_mode);
}

}  // namespace zelkor
