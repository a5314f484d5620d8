// The typing state of the measurement box: which text a keystroke feeds, the character
// rules of each text, Backspace and Esc, and the reset when the tool changes.
#include "app/input/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/tool_measures.h"
#include "app/app_state.h"
#include "app/toolsets/divodavu_start.h"
#include "app/input/typing_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/input/typed_value_internal.h"
#include "app/input/window_input.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "platform/gui/messages.h"
#include "tools/annotation_tools.h"
#include "tools/arc_tools.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/measure_tool.h"
#include "tools/move_tool.h"
#include "tools/opening_tools.h"
#include "tools/protractor_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"
#include "tools/tape_tool.h"
#include "tools/wall_tool.h"

namespace zelkor {

using namespace typing_detail;

namespace typing_detail {

bool is_size_separator(char c) { return c == 'x' || c == 'X' || c == '*' || is_list_separator_char(c); }

// The kind test is what makes the cast valid: both kinds are treated as CentreArcBase, and no
// other tool reaches it. Once the centre and the start are set, the typed value may be negative.
bool arc_tool_angle_phase() {
    AppState& s = app();
    if (!s.active_tool || (s.active_tool_kind != kToolPie && s.active_tool_kind != kToolCenterArc)) return false;
    const auto* t = static_cast<const CentreArcBase*>(s.active_tool.get());
    return t->has_centre && t->has_start;
}

// True once the arc's end is placed; from then on a typed value may begin with a minus.
bool two_point_arc_bulge_phase() {
    const auto* t = active_as<TwoPointArcTool>(kToolTwoPointArc);
    return t && t->has_end;
}

std::string prompt_of_active_tool() {
    AppState& s = app();
    return s.active_tool ? s.active_tool->prompt() : std::string();
}

// Ctrl counts if it was held at the click, even when it has been released since, or if it is down
// now.
bool ctrl_modifier_active() { return input_state().ctrl_at_click || input_state().keys_down[gui::VK_CONTROL]; }

// Expects a direction of about unit length. One component must be above 0.9 and both others below
// 0.1, so at most one axis can match; (0.97, 0.2, 0) is too slanted and gets no note. A locked
// axis suppresses the note as well.
std::string along_axis_note(Vec3 d) {
    if (app().inference.locked_axis() != 0) return {};
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax > 0.9f && ay < 0.1f && az < 0.1f) return " Along the red axis.";
    if (ay > 0.9f && ax < 0.1f && az < 0.1f) return " Along the green axis.";
    if (az > 0.9f && ax < 0.1f && ay < 0.1f) return " Along the blue axis.";
    return {};
}

}  // namespace typing_detail

// True when the character is a decimal mark and this same character is already in the text: "1.5"
// refuses a second '.', while a digit is never refused here.
bool typed_number_has_mark(std::string_view text, char ch) {
    return is_decimal_mark_char(ch) && !text.empty() && text.find(ch) != std::string_view::npos;
}

namespace {

bool is_digit(std::uint32_t c) { return c >= '0' && c <= '9'; }
// The opening bracket alone marks a text as a coordinate, so the first character decides which
// rules apply to all that follow.
bool starts_coordinate(const std::string& t) { return !t.empty() && (t.front() == '[' || t.front() == '<'); }

bool field_of_view_typing() { return app().nav_mode == NavMode::FieldOfView; }

// The text after the last list separator (the value being typed in a list).
std::string_view current_value(const std::string& text) {
    // With ';' as a separator, "2;3.5" yields "3.5", and a text that ends in a separator yields an
    // empty view. The view points into the text and must not be used after the text has changed.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_list_separator_char(text[i])) from = i + 1;
    return std::string_view(text).substr(from);
}


// Tests the character alone. Where a minus may stand is decided by the functions that append it.
bool number_char(char c) { return is_digit(static_cast<unsigned char>(c)) || is_decimal_mark_char(c) || c == '-'; }

// One decimal mark, a leading minus, at most LIMIT characters; appended when all hold.
bool append_number_char(std::string& text, char c, std::size_t limit, bool minus_allowed = true) {
    if (typed_number_has_mark(text, c)) return false;
    if (c == '-' && (!minus_allowed || !text.empty())) return false;
    if (text.size() >= limit) return false;
    text.push_back(c);
    return true;
}

// The coordinate text of Line and Move: true when the character belongs to coordinate
// entry (whether or not it was appended).
bool accept_coordinate_char(std::string& text, char c) {
    // An empty text becomes a coordinate only through '[' or '<'. Any other first character
    // returns false and is left to the tool's number rules.
    if (text.empty()) {
        if (c != '[' && c != '<') return false;
        text.push_back(c);
        return true;
    }
    if (!starts_coordinate(text)) return false;
    const char closing = text.front() == '[' ? ']' : '>';
    // After the closing bracket, or at 48 characters, further input is swallowed. Returning true
    // stops the caller from trying the character as part of a plain length.
    if (text.back() == closing || text.size() >= 48) return true;
    if (c == ' ' || c == ',' || c == '-' || c == '.' || c == ';' || is_digit(static_cast<unsigned char>(c)) ||
        c == closing || is_unit_suffix_char(c))
        text.push_back(c);
    return true;
}

// The multiplier rule of Move and Rotate ("3x", "x3").
bool accept_multiplier_char(const std::string& text, char c, bool& in_multiplier) {
    // Gives two answers and appends nothing. IN_MULTIPLIER says the character belongs to the
    // multiplier form, so the caller must stop there; the return value says whether it may be
    // appended.
    const std::size_t x = text.find_first_of("xX");
    if (c == 'x' || c == 'X') {
        in_multiplier = true;
        if (x != std::string::npos) return false;
        // A multiplier counts whole copies, so an 'x' is accepted after "3" but refused after
        // "3.5" or "-3".
        for (char t : text)
            if (t == '.' || t == '/' || t == '-' || is_decimal_mark_char(t)) return false;
        return true;
    }
    if (x == std::string::npos) return false;
    in_multiplier = true;
    // Digits may follow only a leading x: "x3" can grow to "x31", while "3x" is complete and takes
    // nothing more.
    return x == 0 && is_digit(static_cast<unsigned char>(c));
}

bool enter_arc_char(std::string& text, char c) {
    const ToolKind k = app().active_tool_kind;
    if (c == 'S' || c == 's') {
        // The 's' needs a digit before it and closes the text; the check below refuses whatever
        // comes after it. It is stored in lower case, so that check needs just one comparison.
        if (text.empty() || !is_digit(static_cast<unsigned char>(text.back()))) return false;
        text.push_back('s');
        return true;
    }
    if (!text.empty() && text.back() == 's') return false;
    // Separators are handled before the decimal mark rule, so a character that is both counts as a
    // separator here. Only the rotated rectangle takes one, and only once, which limits its text
    // to two values.
    if (is_list_separator_char(c)) {
        if (k != kToolRotatedRectangle) return false;
        for (char t : text)
            if (is_list_separator_char(t)) return false;
        text.push_back(c);
        return true;
    }
    // The mark is looked for in the value being typed, so each of the two values can have its own.
    if (typed_number_has_mark(current_value(text), c)) return false;
    // A minus must be the first character, and it is allowed only in the phases where an angle or
    // a bulge is being typed.
    if (c == '-' && !(text.empty() && (arc_tool_angle_phase() || two_point_arc_bulge_phase()))) return false;
    if (text.size() >= 16) return false;
    text.push_back(c);
    return true;
}

// Scale takes a list of factors with signs, so the mark and the minus are checked per value: in
// "-1;2" a minus is refused now, but after one more separator it is accepted again. A separator
// cannot come first.
bool enter_scale_char(std::string& text, char c) {
    if (is_list_separator_char(c)) {
        if (text.empty() || text.size() > 31) return false;
        text.push_back(c);
        return true;
    }
    const std::string_view value = current_value(text);
    if (typed_number_has_mark(value, c)) return false;
    if (c == '-' && !value.empty()) return false;
    if (text.size() >= 32) return false;
    text.push_back(c);
    return true;
}

// Sizes have no sign and there are at most two of them, so a minus and a second separator are both
// refused. "3x4" is complete apart from further digits, a mark or a unit.
bool enter_rectangle_char(std::string& text, char c) {
    if (c == '-') return false;
    if (is_size_separator(c)) {
        if (text.empty() || std::any_of(text.begin(), text.end(), is_size_separator)) return false;
        text.push_back(c);
        return true;
    }
    std::string_view value = text;
    // Ends with the part after the separator, so in "3.5x4" the second size may still receive its
    // own decimal mark.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_size_separator(text[i])) value = std::string_view(text).substr(i + 1);
    if (typed_number_has_mark(value, c)) return false;
    if (text.size() >= 24) return false;
    text.push_back(c);
    return true;
}

bool enter_rotate_char(std::string& text, char c, bool protractor) {
    // The protractor has no multiplier form and no length limit; the check on repeated marks and
    // the leading minus still apply.
    if (protractor) return append_number_char(text, c, std::string::npos);
    bool in_multiplier = false;
    const bool accepted = accept_multiplier_char(text, c, in_multiplier);
    if (in_multiplier) {
        if (!accepted || text.size() >= 16) return false;
        // Stored in lower case, so "3X" and "3x" give the same text.
        text.push_back(c == 'X' ? 'x' : c);
        return true;
    }
    if (c == 'x' || c == 'X') return false;
    return append_number_char(text, c, 16);
}

// The architectural forms (5' 6 1/2, 5'-6): a space, a minus or a fraction bar after a
// number. True when the character was taken up here (appended or not).
bool architectural_char(char c) {
    // Runs before the tool's own rule. An empty text is passed on, so a leading minus is still
    // judged by the tool. Tools that active_typed_value leaves out, such as Rotate and Scale, are
    // passed on too.
    std::string* text = active_typed_value();
    if ((c != ' ' && c != '-' && c != '/') || !text || text->empty() || starts_coordinate(*text)) return false;
    const std::string& t = *text;
    bool appended = false;
    if (c == '/') {
        // The bar needs a digit before it and may occur once: "6 1" takes it, "6 1/2" does not.
        if (is_digit(static_cast<unsigned char>(t.back())) && t.find('/') == std::string::npos && t.size() < 24) {
            text->push_back(c);
            appended = true;
        }
    } else {
        // Without a foot mark, a space or minus has to follow a digit; after "5'" it is accepted
        // because of the mark. Two of them in a row, or one after the fraction bar, are refused,
        // so "5' 6 1/2" is as long as the form gets.
        const bool refused = (t.find('\'') == std::string::npos && !is_digit(static_cast<unsigned char>(t.back()))) ||
                             t.back() == ' ' || t.back() == '-' || t.find('/') != std::string::npos;
        if (!refused && t.size() < 24) {
            text->push_back(c);
            appended = true;
        }
    }
    if (appended) update_active_typing_status();
    // Returned for a refused character as well; otherwise the tool's rule could append what was
    // just refused here.
    return true;
}

// The tool's own rule for one character; true when it was appended.
bool tool_char(char c) {
    AppState& s = app();
    const ToolKind k = s.active_tool_kind;
    std::string* text = tool_typed_value(k);
    if (!text) return false;
    // A unit letter needs a number before it. Since a unit letter also counts as the end of a
    // number, a second letter can follow the first, as in "mm".
    const bool unit = is_unit_suffix_char(c) && typed_value_ends_in_number();
    const bool length_char = number_char(c) || unit;
    switch (k) {
        case kToolLine: {
            // Coordinates come first because they may be typed before a line is started. A plain
            // length needs a line in progress to give it a start and a direction.
            if (accept_coordinate_char(*text, c)) return true;
            const auto* line = active_as<LineTool>(kToolLine);
            return length_char && line && line->drawing && append_number_char(*text, c, 16);
        }
        case kToolMove: {
            if (accept_coordinate_char(*text, c)) return true;
            if (!length_char && c != 'x' && c != 'X' && c != '/') return false;
            if (typed_number_has_mark(*text, c)) return false;
            if (c == '-' && !text->empty()) return false;
            bool in_multiplier = false;
            // Asked before the plain length rules, since a digit after a leading x belongs to the
            // multiplier and not to a length.
            const bool accepted = accept_multiplier_char(*text, c, in_multiplier);
            if (in_multiplier) {
                if (!accepted || text->size() >= 16) return false;
                text->push_back(c == 'X' ? 'x' : c);
                return true;
            }
            // A '/' is accepted only as the first character, as in "/3". A bar after a number has
            // already been taken up by architectural_char.
            if (c == '/' && !text->empty()) return false;
            if (c == 'x' || c == 'X' || text->size() >= 16) return false;
            text->push_back(c);
            return true;
        }
        case kToolPushPull:
        case kToolOffset: return length_char && append_number_char(*text, c, 16);
        case kToolRectangle:
            return (is_digit(static_cast<unsigned char>(c)) || is_decimal_mark_char(c) || unit || is_size_separator(c)) &&
                   enter_rectangle_char(*text, c);
        case kToolRotate: return (number_char(c) || c == 'x' || c == 'X') && enter_rotate_char(*text, c, false);
        case kToolProtractor: return number_char(c) && enter_rotate_char(*text, c, true);
        case kToolTape: {
            const auto* tape = active_as<TapeTool>(kToolTape);
            // A typed length needs a measurement it can apply to: one in progress, or a finished
            // one longer than 1e-6.
            const bool measuring = tape && (tape->started || (tape->measured && tape->distance > 1e-6f));
            return length_char && measuring && append_number_char(*text, c, 16, false);
        }
        case kToolArray:
            // Four digits at most, so the count cannot exceed 9999.
            if (!is_digit(static_cast<unsigned char>(c)) || text->size() >= 4) return false;
            text->push_back(c);
            return true;
        case kToolCircle:
        case kToolPolygon:
            // The 's' keeps the case it was typed in, unlike in the arc text, so the check that
            // closes the text compares with both.
            if (c == 'S' || c == 's') {
                if (text->empty() || !is_digit(static_cast<unsigned char>(text->back()))) return false;
                if (text->size() >= 16) return false;
                text->push_back(c);
                return true;
            }
            if (!text->empty() && (text->back() == 's' || text->back() == 'S')) return false;
            return (is_digit(static_cast<unsigned char>(c)) || is_decimal_mark_char(c) || unit) &&
                   append_number_char(*text, c, 16, false);
        case kToolOpening:
            return (is_digit(static_cast<unsigned char>(c)) || is_decimal_mark_char(c) || unit) &&
                   append_number_char(*text, c, 16, false);
        case kToolPie:
        case kToolCenterArc:
        case kToolTwoPointArc:
        case kToolThreePointArc:
            return (number_char(c) || c == 'S' || c == 's') && enter_arc_char(*text, c);
        case kToolRotatedRectangle:
            return (number_char(c) || c == 'S' || c == 's' || c == ',' || c == ';') && enter_arc_char(*text, c);
        case kToolScale:
            return (number_char(c) || unit || c == ',' || c == ';') && enter_scale_char(*text, c);
        case kToolWall:
            if (!(length_char || c == ',' || c == ';') || text->size() >= 24) return false;
            text->push_back(c);
            return true;
        case kToolSectionPlane: return length_char && append_number_char(*text, c, 16, false);
        default: return false;
    }
}

}  // namespace

// --- helpers of the typed handlers ---------------------------------------------------------

// Toward the tool's cursor point, the point the marker shows (an axis snap lies on its axis,
// so the direction is that axis); the locked axis signed toward it.
std::optional<Vec3> typed_length_direction(Vec3 base) {
    AppState& s = app();
    // Without a valid cursor point there is nothing to aim at, so the locked axis is used in its
    // positive direction. With no axis locked, no direction can be given.
    if (!input_state().hover_valid) {
        const int axis = s.inference.locked_axis();
        if (axis < 1 || axis > 3) return std::nullopt;
        return Vec3{axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f};
    }
    Vec3 d;
    if (!cursor_direction_from(base, d)) return std::nullopt;
    return d;
}

// The key table is indexed directly, so codes from 256 up are answered with false instead of being
// looked up.
bool key_down_now(std::uint32_t vk) { return vk < 256 && input_state().keys_down[vk]; }

ToolContext& prepare_typing_context(bool copy) { return fill_tool_context_for_typing(copy); }

void refresh_typed_commit() {
    AppState& s = app();
    // The inference index is rebuilt from the active mesh after a typed commit, so snapping sees
    // the new geometry.
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
}

// Takes full copies before the undo and puts them back afterwards, because the undo may change the
// selection. The undo can also remove nodes, so the restored node list may hold stale pointers;
// drop_stale_nodes has to run last, after the list is back.
void undo_keeping_selection() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = s.selected_faces, edges = s.selected_edges, vertices = s.selected_vertices;
    const std::vector<SceneNode*> nodes = s.node_selection;
    const std::int32_t primary = s.primary_face, hovered = s.hovered_face;
    do_undo();
    s.selected_faces = faces;
    s.selected_edges = edges;
    s.selected_vertices = vertices;
    s.node_selection = nodes;
    s.primary_face = primary;
    s.hovered_face = hovered;
    drop_stale_nodes(s);
}

bool copy_modifier_active() { return ctrl_modifier_active() || input_state().copy_toggle != 0; }

// Uses the same limits as along_axis_note and adds the sign: (-1, 0, 0) gives "-X". A slanted
// direction gets the general wording.
std::string axis_direction_label(Vec3 v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax > 0.9f && ay < 0.1f && az < 0.1f) return v.x >= 0.0f ? "+X" : "-X";
    if (ay > 0.9f && ax < 0.1f && az < 0.1f) return v.y >= 0.0f ? "+Y" : "-Y";
    if (az > 0.9f && ax < 0.1f && ay < 0.1f) return v.z >= 0.0f ? "+Z" : "-Z";
    return "the rubber band";
}

// Accepts "x3" and "3x", both giving 3. Zero means the text is no multiplier, as with "3x4", a
// lone "x" or "3.5x"; "x0" gives zero too.
std::uint32_t multiplier_count(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return 0;
    std::string_view digits;
    if (x == 0)
        digits = std::string_view(text).substr(1);
    else if (x + 1 == text.size())
        digits = std::string_view(text).substr(0, x);
    else
        return 0;
    if (digits.empty()) return 0;
    std::uint32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
        // Stops at the first value above 9999, which prevents overflow and still lets the caller
        // see that the count is too large: "123456x" returns 12345.
        if (n > 9999) return n;
    }
    return n;
}

// --- buffers and predicates -----------------------------------------------------------

std::string* tool_typed_value(ToolKind kind) {
    // Rotate and Protractor share one buffer, and so do the five arc tools, so their text is
    // common to the group. The pointer leads into the application's typing state, so writing
    // through it changes what the tool later reads.
    switch (kind) {
        case kToolLine: return &typed_buffer(TypedBuffer::Line);
        case kToolRectangle: return &typed_buffer(TypedBuffer::Rectangle);
        case kToolPushPull: return &typed_buffer(TypedBuffer::PushPull);
        case kToolMove: return &typed_buffer(TypedBuffer::Move);
        case kToolRotate:
        case kToolProtractor: return &typed_buffer(TypedBuffer::Rotate);
        case kToolOffset: return &typed_buffer(TypedBuffer::Offset);
        case kToolTape: return &typed_buffer(TypedBuffer::Tape);
        case kToolArray: return &typed_buffer(TypedBuffer::Array);
        case kToolCircle: return &typed_buffer(TypedBuffer::Circle);
        case kToolPolygon: return &typed_buffer(TypedBuffer::Polygon);
        case kToolOpening: return &typed_buffer(TypedBuffer::Opening);
        case kToolPie:
        case kToolCenterArc:
        case kToolTwoPointArc:
        case kToolRotatedRectangle:
        case kToolThreePointArc: return &typed_buffer(TypedBuffer::Arc);
        case kToolScale: return &typed_buffer(TypedBuffer::Scale);
        case kToolWall: return &typed_buffer(TypedBuffer::Wall);
        case kToolSectionPlane: return &typed_buffer(TypedBuffer::Section);
        default: return nullptr;
    }
}

// Covers fewer tools than tool_typed_value: Rotate, Protractor, Array, Scale and the arc tools get
// null, and callers that need their text ask for it separately. An open prompt hides the tool's
// text altogether.
std::string* active_typed_value() {
    AppState& s = app();
    if (s.typing.prompt.kind != 0) return nullptr;
    switch (s.active_tool_kind) {
        case kToolLine:
        case kToolRectangle:
        case kToolPushPull:
        case kToolMove:
        case kToolOffset:
        case kToolTape:
        case kToolCircle:
        case kToolPolygon:
        case kToolOpening:
        case kToolWall:
        case kToolSectionPlane: return tool_typed_value(s.active_tool_kind);
        default: return nullptr;
    }
}

// Tells whether a value could be typed now, even if nothing has been typed yet. Prompts, sessions
// and the field of view come before the tool, since they receive the characters first.
bool tool_takes_typed_value() {
    AppState& s = app();
    if (s.typing.prompt.kind != 0) return true;
    if (divodavu_active() || kelvo_scale_session_valid()) return true;
    if (s.nav_mode == NavMode::FieldOfView) return true;
    switch (s.active_tool_kind) {
        case kToolRectangle:
        case kToolPushPull:
        case kToolMove:
        case kToolRotate:
        case kToolOffset:
        case kToolArray:
        case kToolCircle:
        case kToolPolygon:
        case kToolOpening:
        case kToolPie:
        case kToolCenterArc:
        case kToolTwoPointArc:
        case kToolScale:
        case kToolWall:
        case kToolRotatedRectangle:
        case kToolThreePointArc: return true;
        // Line qualifies only while it is being drawn or once a coordinate has been opened; at
        // other times its keys stay free for other uses.
        case kToolLine: return line_tool_mid_draw() || starts_coordinate(typed_buffer(TypedBuffer::Line));
        default: return false;
    }
}

// Looks at the open prompt, the running sessions and the active tool's own text. The Protractor's
// text and the field of view text do not count here.
bool typed_text_pending() {
    AppState& s = app();
    if (s.typing.prompt.kind != 0 && !s.typing.prompt.text.empty()) return true;
    if (divodavu_active() && !divodavu_session().typed_text.empty()) return true;
    if (kelvo_scale_session_valid() && !kelvo_scale_session().typed_text.empty()) return true;
    switch (s.active_tool_kind) {
        case kToolLine: case kToolRectangle: case kToolPushPull: case kToolMove: case kToolRotate:
        case kToolOffset: case kToolTape: case kToolArray: case kToolCircle: case kToolPolygon:
        case kToolOpening: case kToolScale: case kToolWall: case kToolSectionPlane: case kToolPie:
        case kToolCenterArc: case kToolTwoPointArc: case kToolRotatedRectangle: case kToolThreePointArc: {
            const std::string* text = tool_typed_value(s.active_tool_kind);
            return text && !text->empty();
        }
        default: return false;
    }
}

// Looks through the buffers of all tools, not just the active one. Text in a prompt or a session
// lies elsewhere and is not seen.
bool any_typed_value_pending() {
    for (const std::string& t : app().typing.buffers)
        if (!t.empty()) return true;
    return false;
}

bool line_or_move_typed_value_empty() {
    const ToolKind k = app().active_tool_kind;
    return (k == kToolLine && typed_buffer(TypedBuffer::Line).empty()) ||
           (k == kToolMove && typed_buffer(TypedBuffer::Move).empty());
}

bool typed_value_is_coordinate() {
    const ToolKind k = app().active_tool_kind;
    return (k == kToolLine && starts_coordinate(typed_buffer(TypedBuffer::Line))) ||
           (k == kToolMove && starts_coordinate(typed_buffer(TypedBuffer::Move)));
}

bool typed_value_ends_in_number() {
    AppState& s = app();
    const std::string* text = nullptr;
    // Prompts of kind 24 and 26 are read directly. Under a prompt of another kind no text is
    // chosen, because both branches below need the prompt closed, and the answer is false.
    if (s.typing.prompt.kind == 24 || s.typing.prompt.kind == 26)
        text = &s.typing.prompt.text;
    else if (std::string* active = active_typed_value())
        text = active;
    else if (s.typing.prompt.kind == 0 && s.active_tool_kind == kToolScale)
        text = &typed_buffer(TypedBuffer::Scale);
    if (!text || text->empty()) return false;
    const char last = text->back();
    // A mark or a unit letter also counts as the end of a number, so "2m" can still become "2mm".
    return is_digit(static_cast<unsigned char>(last)) || is_decimal_mark_char(last) || is_unit_suffix_char(last);
}

// Decides by key code, before the character arrives, whether a key belongs to typing. Digits and
// punctuation need just a context in which a value can be typed; Space, S and X need text that has
// already been started.
bool key_goes_to_typed_value(std::uint32_t key) {
    using namespace gui;
    AppState& s = app();
    const ToolKind k = s.active_tool_kind;
    const std::string* active = active_typed_value();
    const bool session_text = (divodavu_active() && !divodavu_session().typed_text.empty()) ||
                              (kelvo_scale_session_valid() && !kelvo_scale_session().typed_text.empty());
    const bool prompt_text = s.typing.prompt.kind != 0 && !s.typing.prompt.text.empty();
    // active_typed_value leaves out Rotate, Array, Scale and the arc tools, so their buffers are
    // checked one by one.
    const bool own_text = prompt_text || session_text || (active && !active->empty()) ||
                          (k == kToolRotate && !typed_buffer(TypedBuffer::Rotate).empty()) ||
                          (k == kToolArray && !typed_buffer(TypedBuffer::Array).empty()) ||
                          (tool_typed_value(k) == &typed_buffer(TypedBuffer::Arc) && !typed_buffer(TypedBuffer::Arc).empty()) ||
                          (k == kToolScale && !typed_buffer(TypedBuffer::Scale).empty());
    // A busy tool counts as a context too, which lets in tools that tool_takes_typed_value does
    // not list, such as Tape.
    const bool context = own_text || tool_takes_typed_value() || (s.active_tool && s.active_tool->is_busy());
    if (!context) return false;
    if ((key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)) return true;
    switch (key) {
        case VK_MULTIPLY:
        case VK_ADD:
        case VK_SUBTRACT:
        case VK_DECIMAL:
        case VK_DIVIDE:
        case VK_OEM_1:  // ;
        case VK_OEM_PLUS:  // =
        case VK_OEM_COMMA:
        case VK_OEM_MINUS:
        case VK_OEM_PERIOD:
        case VK_OEM_2:  // /
        case VK_OEM_4:  // [
        case VK_OEM_6:  // ]
        case VK_OEM_7:  // quote
            return true;
        case VK_SPACE:
        case 'S':
        case 'X': return own_text;
        default: return false;
    }
}

bool key_is_typed_unit(std::uint32_t key) {
    // The field of view text accepts an 'm', but typed_value_ends_in_number does not look at that
    // text, so this case is tested on its own.
    if (key == 'M' && app().nav_mode == NavMode::FieldOfView && !typed_buffer(TypedBuffer::FieldOfView).empty())
        return true;
    if (!typed_value_ends_in_number()) return false;
    // These letters count as units only after a number; before one, the function returns false and
    // the key keeps its other meaning.
    switch (key) {
        case 'C': case 'F': case 'I': case 'K': case 'M': case 'N': case 'T': case gui::VK_OEM_7: return true;
        default: return false;
    }
}

// --- character entry, Backspace, Esc ---------------------------------------------------

void typed_char_entry(std::uint32_t ch) {
    AppState& s = app();
    if (ch == 8 || ch > 126 || ch < 32) return;  // every accepted character is plain ASCII
    const char c = static_cast<char>(ch);
    // Receivers are tried in a fixed order: DivoDavu, Kelvo scale, the prompt, the field of view,
    // then the tool. The first active one ends the search even when it refuses the character, so a
    // stray key cannot reach the text behind it.
    if (divodavu_active()) {
        std::string& t = divodavu_session().typed_text;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Letters, spaces, quotes and the bar need a text that has already begun. A comma is
        // stored as a point, so "2,5" becomes "2.5".
        const bool takes = is_digit(ch) || c == ',' || c == '-' || c == '.' ||
                           (!t.empty() && (letter || c == ' ' || c == '"' || c == '\'' || c == '/'));
        if (takes && t.size() < 24) t.push_back(c == ',' ? '.' : c);
        s.scene_dirty = true;
        return;
    }
    if (kelvo_scale_session_valid()) {
        std::string& t = kelvo_scale_session().typed_text;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool sign = c == '+' || c == '-' || c == '.';
        // Here a comma keeps its own form and, like the semicolon, needs text before it. A plus,
        // minus or point may also open the text.
        const bool takes = is_digit(ch) || sign ||
                           (!t.empty() && (letter || c == ' ' || c == '%' || c == ',' || c == ';'));
        if (takes && t.size() < 40) t.push_back(c);
        s.scene_dirty = true;
        return;
    }
    TypedPrompt& prompt = s.typing.prompt;
    if (prompt.kind != 0) {
        if (prompt.kind == 26) {
            // This kind takes free text: printable characters of every sort, up to 40.
            if (prompt.text.size() < 40) prompt.text.push_back(c);
            s.scene_dirty = true;
            return;
        }
        const bool unit = prompt.kind == 24 && !prompt.text.empty() && is_unit_suffix_char(c);
        if (!(number_char(c) || unit)) return;
        // Both branches share the limit of 10 characters. The comma expression appends the unit
        // and yields true, so the status is refreshed only when something was added.
        if (unit ? prompt.text.size() < 10 && (prompt.text.push_back(c), true) : append_number_char(prompt.text, c, 10)) {
            update_modal_prompt_status();
            s.scene_dirty = true;
        }
        return;
    }
    if (field_of_view_typing()) {
        std::string& fov = typed_buffer(TypedBuffer::FieldOfView);
        if ((is_digit(ch) || c == ',' || c == '.' || c == 'M' || c == 'm') && fov.size() < 16) {
            fov.push_back(c == 'M' ? 'm' : c);
            update_fov_typing_status();
        }
        return;
    }
    if (architectural_char(c)) return;
    // The Protractor's text grows without a refresh of the typing status.
    if (tool_char(c) && s.active_tool_kind != kToolProtractor) update_active_typing_status();
}

void erase_last_typed_char() {
    AppState& s = app();
    TypedPrompt& prompt = s.typing.prompt;
    // An open prompt takes the Backspace even when it is empty, so the tool's text behind it stays
    // untouched. Session texts are not edited here.
    if (prompt.kind != 0) {
        if (!prompt.text.empty()) prompt.text.pop_back();
        update_modal_prompt_status();
        s.scene_dirty = true;
        return;
    }
    std::string& fov = typed_buffer(TypedBuffer::FieldOfView);
    // An empty field of view text lets the Backspace pass on to the tool's text.
    if (field_of_view_typing() && !fov.empty()) {
        fov.pop_back();
        update_fov_typing_status();
        return;
    }
    std::string* text = tool_typed_value(s.active_tool_kind);
    if (!text || text->empty() || s.active_tool_kind == kToolProtractor) return;
    text->pop_back();
    update_active_typing_status();
}

void clear_typed_values() {
    AppState& s = app();
    std::string* own = tool_typed_value(s.active_tool_kind);
    // Noted before the buffers are emptied; afterwards it could no longer be told whether the
    // status line shows text that is now gone.
    const bool refresh = own && !own->empty();
    for (std::string& t : s.typing.buffers) t.clear();
    s.typing.rectangle_size_armed = false;
    s.typing.pending_width = 0.0f;
    // The rectangle tool holds an armed flag of its own beside the one in the typing state. Both
    // are reset, or a size typed earlier could still count as armed in one of them.
    if (auto* r = active_as<RectangleTool>(kToolRectangle)) r->size_armed = false;
    if (refresh) update_active_typing_status();
    cancel_typed_prompt();
}

}  // namespace zelkor
