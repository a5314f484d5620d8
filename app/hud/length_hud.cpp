// The HUD's one-line boxes: the length the Tape, Dimensions and Wall tools measure, above
// and right of the cursor; and near the bottom left the component the Place component tool
// would place, "Place: [i/n] name (category)", between its neighbours in the library. A few
// text measurements per paint.
#include <cmath>
#include <string>

#include "app/actions/placement_queries.h"
#include "app/actions/tool_measures.h"
#include "app/app_state.h"
#include "app/hud/hud_labels.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/document/wide_texts.h"
#include "core/foundation/utf8.h"
#include "app/services/gui_services.h"
#include "tools/measure_tool.h"
#include "tools/opening_tools.h"
#include "tools/tape_tool.h"

namespace zelkor {

namespace {

// Rounds to the nearest pixel, with halves away from zero: at scale 1.25, px(14) is 17.5 and gives
// 18.
std::int32_t px(float n) {
    return static_cast<std::int32_t>(std::lround(n * g_ui_scale));
}

// The first N units of TEXT without splitting a surrogate pair.
std::u16string cut_units(std::u16string text, std::size_t n) {
    // With n at least the text's size nothing is cut, so the index n - 1 below is always inside
    // the text.
    if (text.size() <= n) return text;
    // A high surrogate in the last kept place would lose its partner, so it is dropped too: with n
    // = 24 and a pair at indexes 23 and 24, 23 units remain.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.resize(n);
    return text;
}

// The name a component shows: its display name, else its id.
std::u16string definition_label(const ComponentDefinition& d) {
    return utf8_to_utf16(d.name.empty() ? d.id : d.name);
}

}  // namespace

// The longest place line the stage writes, in UTF-16 units.
inline constexpr std::size_t kPlaceLineLimit = 287;

// Picks one length for the active tool and hands it to draw_boxed_text, which keeps the box inside
// the view even when the cursor is near an edge. Each state without a length to show returns
// early.
void GdiOverlay::draw_tape_measure_length_hud() {
    AppState& s = app();
    if (!s.active_tool) return;
    const int x = s.last_mouse[0] + px(14), y = s.last_mouse[1] - px(34);
    const ToolKind kind = s.active_tool_kind;
    if (kind == kToolWall) {
        const char* label = nullptr;
        float value = 0;
        if (!wall_tool_measure(label, value)) return;
        // A value being typed takes the place of the measured one, with an underscore as its
        // caret.
        const std::string* typed = tool_typed_value(kToolWall);
        const std::u16string text = typed && !typed->empty()
                                        ? utf8_to_utf16(*typed) + u"_"
                                        : utf8_to_utf16(wide_length_text(value));
        draw_boxed_text(*this, x, y, text, rgb_ref(40, 40, 40), s.view_width, s.view_height);
        return;
    }
    float length = 0;
    if (kind == kToolTape) {
        // The cast relies on active_tool_kind naming the real type of active_tool, so the two must
        // change together.
        const auto& tape = static_cast<const TapeTool&>(*s.active_tool);
        if (!tape.started) return;
        // The qualified name is needed because the local variable length hides the function.
        length = zelkor::length(tool_cursor_point() - tape.start);
    } else if (kind == kToolMeasure) {
        const auto& m = static_cast<const MeasureTool&>(*s.active_tool);
        if (m.angle_mode) return;
        // With both points set the stored length is shown, doubled for a circle's diameter: a
        // stored 1.5 shows as 3. With one point the length follows the cursor.
        if (m.has_second)
            length = m.circle_mode && m.diameter ? 2.0f * m.length : m.length;
        else if (m.has_first)
            length = zelkor::length(tool_cursor_point() - m.a);
        else
            return;
    } else {
        return;
    }
    if (!std::isfinite(length)) return;
    draw_boxed_text(*this, x, y, utf8_to_utf16(wide_length_text(length)), rgb_ref(34, 36, 40),
                    s.view_width, s.view_height);
}

// Lays the line out from left to right, moving x on by the measured width of each part: previous
// name, boxed current line, next name. The neighbours appear only when the library holds at least
// two definitions.
void GdiOverlay::draw_place_library_hud() {
    AppState& s = app();
    const bool placing = s.active_tool_kind == kToolPlaceComponent && s.active_tool;
    const auto& defs = s.document.definitions;
    const std::size_t n = defs.size();
    // Past this test an empty library implies placing, which is why the n == 0 branch may
    // dereference active_tool.
    if (!placing && n == 0) return;
    const int y0 = s.view_height - px(68);
    int x = px(112);
    const int right = s.view_width - px(240);
    // At scale 1 the line starts at 112 and must leave 40 pixels before view_width - 240, so a
    // view 392 wide or narrower shows nothing.
    if (!(x + px(40) < right)) return;
    const int y = y0 + px(2);
    const ColorRef strong = rgb_ref(34, 36, 40), neighbour = rgb_ref(84, 88, 96);
    if (n == 0) {
        const auto& tool = static_cast<const PlaceComponentTool&>(*s.active_tool);
        const std::u16string text = std::u16string(u"Place: [0/0] (") +
                                    (tool.place_kind != 0 ? u"Window" : u"Door") + u") \u2014 [ ]";
        draw_boxed_text(*this, x, y, text, strong, s.view_width, s.view_height);
        return;
    }
    // An index past the library (or one the signed store reads as negative) starts it again.
    if (s.edit.place_index < 0 || static_cast<std::size_t>(s.edit.place_index) >= n)
        s.edit.place_index = 0;
    // The stored index counts from zero and is shown from one: index 0 of 5 reads [1/5].
    const std::size_t i = static_cast<std::size_t>(s.edit.place_index);
    const ComponentDefinition& d = defs[i];
    std::u16string name = definition_label(d);
    truncate_with_ellipsis(name, 28);
    const std::optional<std::u16string> shown = category_display_name(d.category);
    const std::u16string category = shown ? *shown : utf8_to_utf16(d.category);
    std::u16string line = u"Place: [" + utf8_to_utf16(std::to_string(i + 1)) + u"/" +
                          utf8_to_utf16(std::to_string(n)) + u"] " + name;
    if (!d.id.empty() && s.developer_info)
        line += u" \u00b7 id=" + cut_units(utf8_to_utf16(d.id), 24);
    line += u" (" + category + u")";
    // Name and id have limits of their own but the category has none, so this cut bounds the whole
    // line.
    line = cut_units(std::move(line), kPlaceLineLimit);
    // The old mode is saved here because draw_boxed_text leaves the background transparent.
    const int old_mode = set_bk_mode(gdi::TRANSPARENT);
    if (n >= 2) {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero: with i =
        // 0 and n = 5 the previous entry is 4.
        std::u16string previous = definition_label(defs[(i + n - 1) % n]);
        truncate_with_ellipsis(previous, 16);
        const std::u16string text = u"\u2039 " + previous + u"   ";
        set_text_color(neighbour);
        text_out(x, y, text, static_cast<int>(text.size()));
        TextSize e;
        if (text_extent(text, static_cast<int>(text.size()), e)) x += e.cx;
    }
    draw_boxed_text(*this, x, y, line, placing ? strong : rgb_ref(96, 100, 108), s.view_width,
                    s.view_height);
    if (n >= 2) {
        TextSize e;
        // The extra px(4) clears the box's padding beyond the text. If measuring fails, only that
        // padding is added.
        x += px(4) + (text_extent(line, static_cast<int>(line.size()), e) ? e.cx : 0);
        if (x < right) {
            std::u16string next = definition_label(defs[(i + 1) % n]);
            truncate_with_ellipsis(next, 16);
            const std::u16string text = u"   " + next + u" \u203a";
            // The colour is set again because draw_boxed_text has left its own behind.
            set_text_color(neighbour);
            text_out(x, y, text, static_cast<int>(text.size()));
        }
    }
    set_bk_mode(old_mode);
}

}  // namespace zelkor
