// The typing state of the measurement box: which text a keystroke feeds, the character
// rules of each text, Backspace and Esc, and the status texts while typing.
#include "app/typed_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app_state.h"
#include "app/divodavu_start.h"
#include "app/interactive_ops.h"
#include "app/selection_ops.h"
#include "app/shell.h"
#include "app/toolset_sessions.h"
#include "app/typed_value_internal.h"
#include "app/window_input.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "platform/gui/messages.h"
#include "app/run_command.h"
#include "tools/annotation_tools.h"
#include "tools/arc_tools.h"
#include "tools/inference.h"
#include "tools/line_tool.h"
#include "tools/measure_tool.h"
#include "tools/protractor_tool.h"
#include "tools/opening_tools.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"
#include "tools/tape_tool.h"
#include "tools/wall_tool.h"

namespace zelkor {

namespace {

bool is_digit(std::uint32_t c) { return c >= '0' && c <= '9'; }
// The opening bracket alone decides: once it is there, the whole buffer counts as coordinate entry
// and the fraction and length rules keep away from it.
bool starts_coordinate(const std::string& t) { return !t.empty() && (t.front() == '[' || t.front() == '<'); }

template <class T>
T* active_as(ToolKind kind) {
    // The kind stands in for a run-time type check, so T must be the class that belongs to KIND.
    // Null means another tool is active or none is.
    AppState& s = app();
    return s.active_tool_kind == kind && s.active_tool ? static_cast<T*>(s.active_tool.get()) : nullptr;
}

bool field_of_view_typing() { return app().nav_mode == NavMode::FieldOfView; }

// The text after the last list separator (the value being typed in a list).
std::string_view current_value(const std::string& text) {
    // Where ';' separates, 1.5;2 has its separator at index 3, so the view starts at 4 and holds
    // 2; right after a separator it is empty. The view points into the text and must not be used
    // once the text has changed.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_list_separator_char(text[i])) from = i + 1;
    return std::string_view(text).substr(from);
}

bool is_size_separator(char c) { return c == 'x' || c == 'X' || c == '*' || is_list_separator_char(c); }

// A second copy of the same decimal-mark character in VALUE is refused.
bool second_mark(std::string_view value, char c) {
    return is_decimal_mark_char(c) && value.find(c) != std::string_view::npos;
}

bool number_char(char c) { return is_digit(static_cast<unsigned char>(c)) || is_decimal_mark_char(c) || c == '-'; }

// One decimal mark, a leading minus, at most LIMIT characters; appended when all hold.
bool append_number_char(std::string& text, char c, std::size_t limit, bool minus_allowed = true) {
    if (second_mark(text, c)) return false;
    // A minus is refused anywhere but at the start, so it can only be a sign and not a
    // subtraction.
    if (c == '-' && (!minus_allowed || !text.empty())) return false;
    if (text.size() >= limit) return false;
    text.push_back(c);
    return true;
}

// The coordinate text of Line and Move: true when the character belongs to coordinate
// entry (whether or not it was appended).
bool accept_coordinate_char(std::string& text, char c) {
    // An empty buffer enters coordinate mode only through an opening bracket; any other first
    // character is left to the tool's remaining rules.
    if (text.empty()) {
        if (c != '[' && c != '<') return false;
        text.push_back(c);
        return true;
    }
    if (!starts_coordinate(text)) return false;
    const char closing = text.front() == '[' ? ']' : '>';
    // After the closing bracket, or at 48 characters, further input is swallowed: returning true
    // stops the caller from trying it as a length. Typing 4 after [1,2,3] changes nothing.
    if (text.back() == closing || text.size() >= 48) return true;
    // A character outside this set is dropped as well, yet still reported as belonging to the
    // coordinate.
    if (c == ' ' || c == ',' || c == '-' || c == '.' || c == ';' || is_digit(static_cast<unsigned char>(c)) ||
        c == closing || is_unit_suffix_char(c))
        text.push_back(c);
    return true;
}

// The multiplier rule of Move and Rotate ("3x", "x3").
bool accept_multiplier_char(const std::string& text, char c, bool& in_multiplier) {
    // Gives two answers: in_multiplier tells whether this rule applies at all, the return value
    // whether the character may be added. The text itself is not changed, and in_multiplier is
    // only ever set to true, so the caller must start it at false.
    const std::size_t x = text.find_first_of("xX");
    if (c == 'x' || c == 'X') {
        in_multiplier = true;
        if (x != std::string::npos) return false;
        // The count must be whole and unsigned: an x is taken after 12 but refused after 1.5, 1/2
        // or -3.
        for (char t : text)
            if (t == '.' || t == '/' || t == '-' || is_decimal_mark_char(t)) return false;
        return true;
    }
    if (x == std::string::npos) return false;
    in_multiplier = true;
    // With the x in front, digits may follow, so x3 can grow to x34. With the x at the end, as in
    // 3x, the text is complete and takes nothing more.
    return x == 0 && is_digit(static_cast<unsigned char>(c));
}

bool arc_tool_angle_phase() {
    AppState& s = app();
    // The cast below holds only because both kinds let through here are built on CentreArcBase;
    // another kind must not be added without that base.
    if (!s.active_tool || (s.active_tool_kind != kToolPie && s.active_tool_kind != kToolCenterArc)) return false;
    const auto* t = static_cast<const CentreArcBase*>(s.active_tool.get());
    return t->has_centre && t->has_start;
}

bool two_point_arc_bulge_phase() {
    const auto* t = active_as<TwoPointArcTool>(kToolTwoPointArc);
    return t && t->has_end;
}

bool enter_arc_char(std::string& text, char c) {
    const ToolKind k = app().active_tool_kind;
    if (c == 'S' || c == 's') {
        // The suffix needs a digit in front of it and is stored in lower case, so the test for a
        // finished text below has one letter to look for.
        if (text.empty() || !is_digit(static_cast<unsigned char>(text.back()))) return false;
        text.push_back('s');
        return true;
    }
    if (!text.empty() && text.back() == 's') return false;
    // Separators are dealt with before decimal marks, so a character that is both counts as a
    // separator. Only the rotated rectangle takes one, and only once.
    if (is_list_separator_char(c)) {
        if (k != kToolRotatedRectangle) return false;
        for (char t : text)
            if (is_list_separator_char(t)) return false;
        text.push_back(c);
        return true;
    }
    // Looks at the value after the separator only, so both numbers of a pair may have a decimal
    // mark.
    if (second_mark(current_value(text), c)) return false;
    // A sign makes sense for an angle or a bulge, which have two directions; a radius or a chord
    // length takes none.
    if (c == '-' && !(text.empty() && (arc_tool_angle_phase() || two_point_arc_bulge_phase()))) return false;
    if (text.size() >= 16) return false;
    text.push_back(c);
    return true;
}

bool enter_scale_char(std::string& text, char c) {
    if (is_list_separator_char(c)) {
        // A separator cannot open the list, and it obeys the same total limit of 32 characters as
        // the digits.
        if (text.empty() || text.size() > 31) return false;
        text.push_back(c);
        return true;
    }
    const std::string_view value = current_value(text);
    if (second_mark(value, c)) return false;
    // The sign rule is applied to each value and not to the whole text, so -1;2;-3 can be typed
    // where ';' separates.
    if (c == '-' && !value.empty()) return false;
    if (text.size() >= 32) return false;
    text.push_back(c);
    return true;
}

bool enter_rectangle_char(std::string& text, char c) {
    // A size has no sign, so the minus is refused before the other rules are tried.
    if (c == '-') return false;
    if (is_size_separator(c)) {
        // One separator at most, and never in front: 3x2.5 passes, a second x does not.
        if (text.empty() || std::any_of(text.begin(), text.end(), is_size_separator)) return false;
        text.push_back(c);
        return true;
    }
    // The decimal mark is checked within the part after the separator, so width and height can
    // each have one.
    std::string_view value = text;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_size_separator(text[i])) value = std::string_view(text).substr(i + 1);
    if (second_mark(value, c)) return false;
    if (text.size() >= 24) return false;
    text.push_back(c);
    return true;
}

bool enter_rotate_char(std::string& text, char c, bool protractor) {
    // The protractor shares the buffer but knows no multiplier and sets no length limit.
    if (protractor) return append_number_char(text, c, std::string::npos);
    bool in_multiplier = false;
    const bool accepted = accept_multiplier_char(text, c, in_multiplier);
    if (in_multiplier) {
        if (!accepted || text.size() >= 16) return false;
        // Stored in lower case, so the buffer shows one spelling of the multiplier.
        text.push_back(c == 'X' ? 'x' : c);
        return true;
    }
    if (c == 'x' || c == 'X') return false;
    return append_number_char(text, c, 16);
}

// The architectural forms (5' 6 1/2, 5'-6): a space, a minus or a fraction bar after a
// number. True when the character was taken up here (appended or not).
bool architectural_char(char c) {
    // Runs before tool_char. Once one of its characters meets a started text of these tools it
    // returns true even when nothing was added, so a refused space or minus is not tried again by
    // the tool's own rule. With an empty text the character goes on to the tool.
    std::string* text = active_typed_value();
    if ((c != ' ' && c != '-' && c != '/') || !text || text->empty() || starts_coordinate(*text)) return false;
    const std::string& t = *text;
    bool appended = false;
    if (c == '/') {
        // The bar needs a digit before it and may occur once, so 1/2/3 cannot arise.
        if (is_digit(static_cast<unsigned char>(t.back())) && t.find('/') == std::string::npos && t.size() < 24) {
            text->push_back(c);
            appended = true;
        }
    } else {
        // A space or minus needs a foot mark somewhere or a digit just before it, may not follow
        // another one, and may not come after a fraction. So 5' takes a space, 5' 6 takes another
        // before 1/2, and 5' 6 1/2 takes none.
        const bool refused = (t.find('\'') == std::string::npos && !is_digit(static_cast<unsigned char>(t.back()))) ||
                             t.back() == ' ' || t.back() == '-' || t.find('/') != std::string::npos;
        if (!refused && t.size() < 24) {
            text->push_back(c);
            appended = true;
        }
    }
    if (appended) update_active_typing_status();
    return true;
}

// The tool's own rule for one character; true when it was appended.
bool tool_char(char c) {
    AppState& s = app();
    const ToolKind k = s.active_tool_kind;
    std::string* text = tool_typed_value(k);
    if (!text) return false;
    // A unit letter counts only after a number. For tools whose buffer typed_value_ends_in_number
    // does not look at, this stays false and unit letters are refused.
    const bool unit = is_unit_suffix_char(c) && typed_value_ends_in_number();
    const bool length_char = number_char(c) || unit;
    switch (k) {
        case kToolLine: {
            // Coordinates are tried first because a started one must swallow everything; a later
            // digit would otherwise be appended as a length.
            if (accept_coordinate_char(*text, c)) return true;
            const auto* line = active_as<LineTool>(kToolLine);
            // A plain length needs a line in progress, since without a start point there is
            // nothing to measure from. A coordinate can be typed without one.
            return length_char && line && line->drawing && append_number_char(*text, c, 16);
        }
        case kToolMove: {
            if (accept_coordinate_char(*text, c)) return true;
            if (!length_char && c != 'x' && c != 'X' && c != '/') return false;
            if (second_mark(*text, c)) return false;
            if (c == '-' && !text->empty()) return false;
            bool in_multiplier = false;
            // The multiplier rule sees the text before the plain number rule, since after x3 a
            // digit must extend the count and after 3x it must be refused.
            const bool accepted = accept_multiplier_char(*text, c, in_multiplier);
            if (in_multiplier) {
                if (!accepted || text->size() >= 16) return false;
                text->push_back(c == 'X' ? 'x' : c);
                return true;
            }
            // Only a leading bar gets this far and is stored; after other text architectural_char
            // or the coordinate rule has already taken it.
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
            // A typed length is taken while measuring, or after a finished measurement that is not
            // practically zero. A minus is not accepted.
            const bool measuring = tape && (tape->started || (tape->measured && tape->distance > 1e-6f));
            return length_char && measuring && append_number_char(*text, c, 16, false);
        }
        case kToolArray:
            // Digits only and four at most, so the count cannot go above 9999.
            if (!is_digit(static_cast<unsigned char>(c)) || text->size() >= 4) return false;
            text->push_back(c);
            return true;
        case kToolCircle:
        case kToolPolygon:
            if (c == 'S' || c == 's') {
                if (text->empty() || !is_digit(static_cast<unsigned char>(text->back()))) return false;
                if (text->size() >= 16) return false;
                // Kept in the case it was typed in, unlike in the arc tools, which is why the test
                // below looks for both letters.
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
            // The separators are listed here on top of the numbers because this is the one tool
            // for which enter_arc_char accepts them.
            return (number_char(c) || c == 'S' || c == 's' || c == ',' || c == ';') && enter_arc_char(*text, c);
        case kToolScale:
            return (number_char(c) || unit || c == ',' || c == ';') && enter_scale_char(*text, c);
        case kToolWall:
            // Only the kind of character and the length are limited; whether the whole text makes
            // sense is not judged while typing.
            if (!(length_char || c == ',' || c == ';') || text->size() >= 24) return false;
            text->push_back(c);
            return true;
        case kToolSectionPlane: return length_char && append_number_char(*text, c, 16, false);
        default: return false;
    }
}

std::string prompt_of_active_tool() {
    AppState& s = app();
    return s.active_tool ? s.active_tool->prompt() : std::string();
}

bool ctrl_held() { return input_state().ctrl_at_click || input_state().keys_down[gui::VK_CONTROL]; }

std::string along_axis_note(Vec3 d) {
    // With an axis locked no note is given, as the direction is then the user's own choice.
    if (app().inference.locked_axis() != 0) return {};
    // The limits expect a unit vector. A direction tilted by 10 degrees toward another axis has a
    // component of about 0.17 there and gets no note.
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax > 0.9f && ay < 0.1f && az < 0.1f) return " Along the red axis.";
    if (ay > 0.9f && ax < 0.1f && az < 0.1f) return " Along the green axis.";
    if (az > 0.9f && ax < 0.1f && ay < 0.1f) return " Along the blue axis.";
    return {};
}

}  // namespace

// --- helpers of the typed handlers ---------------------------------------------------------

std::string length_text(float metres) { return format_length(metres, app().document.length_unit); }

std::optional<float> parse_typed_length(const std::string& text) {
    const std::optional<double> v = parse_length_text(text, app().document.length_unit);
    // No value and a value that is not finite look the same to the caller, who has one failure to
    // handle.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return static_cast<float>(*v);
}

std::string coordinates_text(Vec3 p) {
    const std::string sep(list_separator_text());
    return "(" + length_text(p.x) + sep + length_text(p.y) + sep + length_text(p.z) + ")";
}

// A locked axis wins over the cursor, which then only picks the sign: with x locked and the cursor
// 2 to the left of the base, the result is (-1, 0, 0). Without a lock the direction runs from the
// base to the hover point.
std::optional<Vec3> typed_length_direction(Vec3 base) {
    AppState& s = app();
    const WindowInputState& in = input_state();
    // Without a hover point this is the zero vector; its dot product with a locked axis is 0, so
    // the positive direction is used.
    const Vec3 to = in.hover_valid ? in.hover_point - base : Vec3{};
    if (const int axis = s.inference.locked_axis(); axis >= 1 && axis <= 3) {
        const Vec3 d{axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f};
        return dot(to, d) < 0.0f ? d * -1.0f : d;
    }
    // A cursor practically on the base gives no direction, and normalizing such a short vector
    // would give a meaningless one.
    if (!in.hover_valid || length(to) < 1e-5f) return std::nullopt;
    return normalize(to);
}

// The range test comes first so that a larger code never reaches the array.
bool key_down_now(std::uint32_t vk) { return vk < 256 && input_state().keys_down[vk]; }

ToolContext& prepare_typing_context(bool copy) { return fill_tool_context_for_typing(copy); }

// To be called after a typed value has changed the model: the inference index has to match the new
// mesh before the next snap is looked up.
void refresh_typed_commit() {
    AppState& s = app();
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
}

void run_undo() {
    // The handler is looked up by its name; if none is registered, nothing happens.
    if (const CommandHandler* undo = find_handler("do_undo")) (*undo)(app().main_window, "");
}

bool copy_modifier_active() { return ctrl_held() || input_state().copy_toggle != 0; }

bool release_inference_lock() {
    AppState& s = app();
    // Read before both locks are cleared, so the answer tells whether there was one to release, be
    // it a direction or the held Shift lock.
    const bool locked = s.inference.locked_dir.has_value() || shell().shift_lock_held;
    shell().shift_lock_held = false;
    if (s.inference.locked_dir) {
        s.inference.lock_label.clear();
        s.inference.locked_dir.reset();
    }
    return locked;
}

// Uses the same limits as along_axis_note but keeps the sign, so (-1, 0, 0) becomes -X. A slanted
// direction falls back to the general wording.
std::string axis_direction_label(Vec3 v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax > 0.9f && ay < 0.1f && az < 0.1f) return v.x >= 0.0f ? "+X" : "-X";
    if (ay > 0.9f && ax < 0.1f && az < 0.1f) return v.y >= 0.0f ? "+Y" : "-Y";
    if (az > 0.9f && ax < 0.1f && ay < 0.1f) return v.z >= 0.0f ? "+Z" : "-Z";
    return "the rubber band";
}

// 3x gives 3 and x12 gives 12, while 3x4, a lone x and a text without x give 0. Zero therefore
// means that there is no multiplier, and x0 reads the same way.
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
        // Stops as soon as the count passes 9999, which keeps the sum from overflowing: x123456
        // returns 12345. The caller has to apply its own upper limit to what comes back.
        if (n > 9999) return n;
    }
    return n;
}

// --- buffers and predicates -----------------------------------------------------------

std::string& typed_buffer(TypedBuffer which) { return app().typing.buffers[static_cast<std::size_t>(which)]; }

// Maps a tool to its buffer. Rotate and Protractor share one and the five arc-like kinds another,
// so comparing the returned pointers tells whether two tools type into the same text. Null means
// that the tool has no typed value.
std::string* tool_typed_value(ToolKind kind) {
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

std::string* active_typed_value() {
    AppState& s = app();
    // An open prompt has its own text, so the tool's buffer must not be offered as the active one
    // meanwhile.
    if (s.typing.prompt.kind != 0) return nullptr;
    // A narrower set than tool_typed_value: Rotate, Protractor, Array, Scale and the arc kinds are
    // absent, which also keeps the architectural forms away from them.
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

// Says whether typing has a target at this moment, even before the first character. The order
// matters little for the answer, but the session checks are not free of effect: each cancels its
// session when that is no longer valid.
bool tool_takes_typed_value() {
    AppState& s = app();
    if (s.typing.prompt.kind != 0) return true;
    if (divodavu_session_valid() || kelvo_scale_session_valid()) return true;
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
        // Line claims typing only with a segment in progress or a coordinate begun; otherwise its
        // number keys are not taken.
        case kToolLine: {
            const auto* line = active_as<LineTool>(kToolLine);
            return (line && line->drawing) || starts_coordinate(typed_buffer(TypedBuffer::Line));
        }
        default: return false;
    }
}

// Looks at the tool buffers only; a prompt's text and the sessions' texts are kept elsewhere and
// do not count.
bool any_typed_value_pending() {
    for (const std::string& t : app().typing.buffers)
        if (!t.empty()) return true;
    return false;
}

// False for any tool other than these two, even if that tool's own buffer is empty.
bool typed_value_empty_for_line_or_move() {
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
    // Of the prompts, only kinds 24 and 26 are looked at. With any other prompt open all three
    // branches fail, since the tool branches need the kind to be 0, and the answer is false.
    if (s.typing.prompt.kind == 24 || s.typing.prompt.kind == 26)
        text = &s.typing.prompt.text;
    else if (std::string* active = active_typed_value())
        text = active;
    else if (s.typing.prompt.kind == 0 && s.active_tool_kind == kToolScale)
        text = &typed_buffer(TypedBuffer::Scale);
    if (!text || text->empty()) return false;
    const char last = text->back();
    // A unit letter counts as part of the number too; without that the second m of 12mm would be
    // refused.
    return is_digit(static_cast<unsigned char>(last)) || is_decimal_mark_char(last) || is_unit_suffix_char(last);
}

// Decides from the key code, before there is a character, whether a key belongs to the typed
// value. It first asks whether typing has a target at all and then whether the key could produce a
// usable character.
bool key_feeds_typed_value(std::uint32_t key) {
    using namespace gui;
    AppState& s = app();
    const ToolKind k = s.active_tool_kind;
    const std::string* active = active_typed_value();
    const bool session_text = (divodavu_session_valid() && !divodavu_typed_text().empty()) ||
                              (kelvo_scale_session_valid() && !kelvo_scale_session().typed_text.empty());
    // True once something has been typed for the current tool or session. It is gathered apart
    // from the general context because some keys are claimed only then.
    const bool own_text = session_text || (active && !active->empty()) ||
                          (k == kToolRotate && !typed_buffer(TypedBuffer::Rotate).empty()) ||
                          (k == kToolArray && !typed_buffer(TypedBuffer::Array).empty()) ||
                          (tool_typed_value(k) == &typed_buffer(TypedBuffer::Arc) && !typed_buffer(TypedBuffer::Arc).empty()) ||
                          (k == kToolScale && !typed_buffer(TypedBuffer::Scale).empty());
    // A busy tool counts as context too, which covers tools such as Tape that
    // tool_takes_typed_value does not list.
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
        // Space, S and X are taken only when a text has been started; before that they are left to
        // whatever else the keys do.
        case VK_SPACE:
        case 'S':
        case 'X': return own_text;
        default: return false;
    }
}

bool key_is_typed_unit(std::uint32_t key) {
    // The view angle accepts a focal length such as 35mm, and its buffer is not one that
    // typed_value_ends_in_number reads, so M is handled apart.
    if (key == 'M' && app().nav_mode == NavMode::FieldOfView && !typed_buffer(TypedBuffer::FieldOfView).empty())
        return true;
    if (!typed_value_ends_in_number()) return false;
    switch (key) {
        // These are the keys that can continue a unit after a number, the quote key included.
        // Without a number in front they are not claimed.
        case 'C': case 'F': case 'I': case 'K': case 'M': case 'N': case 'T': case gui::VK_OEM_7: return true;
        default: return false;
    }
}

// --- character entry, Backspace, Esc ---------------------------------------------------

void measurement_box_char(std::uint32_t ch) {
    // Hands the character to the first taker in a fixed order: the two sessions, an open prompt,
    // the view angle, the architectural forms, then the tool's own rule. Each of the first four
    // keeps the character even if it refuses it, so it cannot slip through into a tool's buffer
    // behind it.
    AppState& s = app();
    if (ch == 8 || ch > 126 || ch < 32) return;  // every accepted character is plain ASCII
    const char c = static_cast<char>(ch);
    if (divodavu_session_valid()) {
        std::string& t = divodavu_typed_text();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Digits, signs and marks may open the text; letters, spaces, quotes and the bar only
        // continue one, so a stray letter does not begin a value.
        const bool takes = is_digit(ch) || c == ',' || c == '-' || c == '.' ||
                           (!t.empty() && (letter || c == ' ' || c == '"' || c == '\'' || c == '/'));
        // A comma is stored as a point, so this session reads either one as the decimal mark.
        if (takes && t.size() < 24) t.push_back(c == ',' ? '.' : c);
        s.scene_dirty = true;
        return;
    }
    if (kelvo_scale_session_valid()) {
        std::string& t = kelvo_scale_session().typed_text;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool sign = c == '+' || c == '-' || c == '.';
        // Here a comma is kept as typed and, like the semicolon, accepted only after the first
        // character.
        const bool takes = is_digit(ch) || sign ||
                           (!t.empty() && (letter || c == ' ' || c == '%' || c == ',' || c == ';'));
        if (takes && t.size() < 40) t.push_back(c);
        s.scene_dirty = true;
        return;
    }
    TypedPrompt& prompt = s.typing.prompt;
    if (prompt.kind != 0) {
        // This kind takes any printable character up to 40 and leaves the status text alone.
        if (prompt.kind == 26) {
            if (prompt.text.size() < 40) prompt.text.push_back(c);
            s.scene_dirty = true;
            return;
        }
        const bool unit = prompt.kind == 24 && !prompt.text.empty() && is_unit_suffix_char(c);
        if (!(number_char(c) || unit)) return;
        // The comma expression appends the unit letter and yields true, so both branches answer
        // whether something was added. A unit skips the number rules but obeys the same limit of
        // 10 characters.
        if (unit ? prompt.text.size() < 10 && (prompt.text.push_back(c), true) : append_number_char(prompt.text, c, 10)) {
            update_modal_prompt_status();
            s.scene_dirty = true;
        }
        return;
    }
    if (field_of_view_typing()) {
        std::string& fov = typed_buffer(TypedBuffer::FieldOfView);
        if ((is_digit(ch) || c == ',' || c == '.' || c == 'M' || c == 'm') && fov.size() < 16) {
            // Stored in lower case, so 35MM and 35mm are the same text later on.
            fov.push_back(c == 'M' ? 'm' : c);
            update_fov_typing_status();
        }
        return;
    }
    if (architectural_char(c)) return;
    // The status is refreshed only when a character was really added. The protractor is left out,
    // and update_active_typing_status has no text for it either.
    if (tool_char(c) && s.active_tool_kind != kToolProtractor) update_active_typing_status();
}

void measurement_box_backspace() {
    AppState& s = app();
    TypedPrompt& prompt = s.typing.prompt;
    // An open prompt takes every Backspace, even with nothing left to erase, so that the tool's
    // buffer behind it is not shortened.
    if (prompt.kind != 0) {
        if (!prompt.text.empty()) prompt.text.pop_back();
        update_modal_prompt_status();
        s.scene_dirty = true;
        return;
    }
    std::string& fov = typed_buffer(TypedBuffer::FieldOfView);
    // With an empty view angle text the key falls through to the active tool's buffer.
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
    // Noted before the buffers are emptied. A refresh is worth doing only if the active tool had
    // text, and it must wait until that text is gone so the normal prompt comes back.
    const bool refresh = own && !own->empty();
    for (std::string& t : s.typing.buffers) t.clear();
    s.typing.rectangle_size_armed = false;
    s.typing.pending_width = 0.0f;
    // The armed size is held twice, in the typing state and in the tool. Clearing only the first
    // would leave the tool ready to place the old size.
    if (auto* r = active_as<RectangleTool>(kToolRectangle)) r->size_armed = false;
    if (refresh) update_active_typing_status();
    // Comes last, so that "Cancelled" is what remains in the status when a prompt was open.
    cancel_typed_prompt();
}

// --- the typed prompt (its status; opening and applying it are in typed_prompt.cpp) ----

void cancel_typed_prompt() {
    AppState& s = app();
    TypedPrompt& prompt = s.typing.prompt;
    if (prompt.kind == 0) return;
    // Has to be read before the kind is set to 0 below.
    const bool silent = prompt.kind == 26;
    prompt.kind = 0;
    prompt.text.clear();
    if (!silent) s.status_text = "Cancelled";
    s.scene_dirty = true;
}

void update_fov_typing_status() {
    AppState& s = app();
    // While something is typed the text with its caret is shown; otherwise the current angle and
    // the accepted forms.
    const std::string& t = typed_buffer(TypedBuffer::FieldOfView);
    char buf[128];
    if (!t.empty())
        std::snprintf(buf, sizeof buf, "Field of view %s_. Press Enter to set it.", t.c_str());
    else
        std::snprintf(buf, sizeof buf, "Field of view %s\xc2\xb0. Drag up or down, or type a value (60, or 35mm).",
                      format_fixed(s.view_camera.fov, 1).c_str());
    s.status_text = buf;
}

// --- status texts while typing ------------------------------------------------------------

std::string end_sentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // Compared as byte strings because the last ending takes three bytes in UTF-8. The underscore
    // is the typing caret and counts as an ending, so no period is put behind it. An empty text
    // comes back as a single period.
    static const char* const kEndings[] = {".", "!", "?", ":", "_", "\xe2\x80\xa6"};
    for (const char* e : kEndings) {
        const std::string_view end(e);
        if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) return text;
    }
    return text + ".";
}

void update_line_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Line);
    std::string text = t.empty() ? prompt_of_active_tool() : "Length " + t + "_. Press Enter to place the point.";
    // The direction matters only with a segment in progress. If none can be found, the hint
    // appears only once a length has been typed, since before that nothing depends on it.
    if (const auto* line = active_as<LineTool>(kToolLine); line && line->drawing) {
        if (const auto d = typed_length_direction(line->start))
            text = end_sentence(text) + along_axis_note(*d);
        else if (!t.empty())
            text = end_sentence(text) + " Point along an axis first, or lock one with an arrow key.";
    }
    s.status_text = text;
}

void update_move_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Move);
    std::string text = t.empty() ? prompt_of_active_tool() : "Distance " + t + "_. Press Enter to move; Esc clears it.";
    const auto* mv = active_as<MoveTool>(kToolMove);
    // Mode 1 is copying and mode 2 is stamping. Either shows its note at any time, while a held
    // Ctrl adds one only after the move has started.
    const int mode = input_state().copy_toggle;
    if (mode == 1 || mode == 2 || (ctrl_held() && mv && mv->started)) {
        text = end_sentence(text) + (mode == 2   ? " Stamp: each click drops a copy; Esc ends it."
                                     : mode == 1 ? " Copy is on; tap Ctrl for Stamp."
                                                 : " Copy (Ctrl).");
    }
    // Before the move has started there is no base point, so no direction is asked for.
    const std::optional<Vec3> d = mv && mv->started ? typed_length_direction(mv->start) : std::nullopt;
    if (d) {
        text = end_sentence(text) + along_axis_note(*d);
    } else if (!t.empty() && t.front() != '/' && t.find_first_of("xX") == std::string::npos && mv && mv->started) {
        text = end_sentence(text) + " Point along an axis first, or lock one with an arrow key.";
    }
    s.status_text = text;
}

void update_rotate_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Rotate);
    std::string text = t.empty() ? prompt_of_active_tool() : "Angle " + t + "_\xc2\xb0. Press Enter to rotate.";
    const auto* rt = active_as<RotateTool>(kToolRotate);
    if (rt && rt->started && (input_state().copy_toggle != 0 || ctrl_held()))
        text = end_sentence(text) + (input_state().copy_toggle != 0 ? " Copy is on; tap Ctrl to turn it off." : " Copy (Ctrl).");
    // The axis can come from a locked axis, a locked direction, the hovered snap or the last
    // remembered direction. Only when all four are absent and an angle has been typed does the
    // user get the hint.
    const bool axis = s.inference.locked_axis() != 0 || s.inference.locked_dir.has_value() ||
                      length_squared(s.hover_snap.direction) > 1e-12f || s.typing.last_direction_valid;
    if (s.inference.locked_axis() != 0)
        text = end_sentence(text);
    else if (!axis && !t.empty())
        text = end_sentence(text) + " Hover a face or lock an axis with an arrow key first.";
    s.status_text = text;
}

void update_pushpull_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::PushPull);
    // A typed distance replaces the whole text, so the note about Ctrl is seen only while nothing
    // is typed.
    if (!t.empty()) {
        s.status_text = "Distance " + t + "_. Press Enter to apply it; Esc clears it.";
        return;
    }
    std::string text = prompt_of_active_tool();
    if (ctrl_held()) text = end_sentence(text) + " Ctrl: a new face is made at the start.";
    s.status_text = text;
}

void update_offset_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Offset);
    s.status_text = t.empty() ? prompt_of_active_tool() : "Distance " + t + "_. Press Enter to apply it; Esc clears it.";
}

void update_rectangle_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Rectangle);
    // Typed text comes first, then a size that is armed and waits for its corner, and last the
    // tool's own prompt.
    if (!t.empty()) {
        const bool both = std::any_of(t.begin(), t.end(), is_size_separator);
        // A separator means that both sizes are in the text. Otherwise a pending width above 0
        // says that the width was entered on its own before, so this value is the height.
        const std::string label = both ? "Width \xc3\x97 height" : s.typing.pending_width > 0.0f ? "Height" : "Width";
        s.status_text = label + " " + t + "_. Press Enter to apply; Esc clears it.";
        return;
    }
    if (s.typing.rectangle_size_armed) {
        const float sizes[2] = {s.typing.rectangle_width, s.typing.rectangle_height};
        s.status_text = "Size " + format_length_list(sizes, s.document.length_unit) + " is set. Click a corner to place it.";
        return;
    }
    std::string text = end_sentence(prompt_of_active_tool()) + " Or type the width and height.";
    if (ctrl_held()) text = end_sentence(text) + " Ctrl: drawing from the center.";
    s.status_text = text;
}

void update_radius_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Circle);
    s.status_text = t.empty() ? prompt_of_active_tool() : "Radius " + t + "_. Press Enter to apply it; Esc clears it.";
}

void update_polygon_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Polygon);
    s.status_text = t.empty() ? prompt_of_active_tool()
                              : "Radius " + t + "_ (" + std::to_string(s.typing.polygon_sides) +
                                    " sides). Press Enter to apply it; Esc clears it.";
}

void update_array_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Array);
    s.status_text = t.empty() ? prompt_of_active_tool() : "Copies " + t + "_. Press Enter to apply; Esc clears it.";
}

void update_arc_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Arc);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    const ToolKind k = s.active_tool_kind;
    const std::string unit(length_unit_symbol(s.document.length_unit));
    // The typed value can mean more than one thing for these two, so the label stays general. The
    // remaining kinds name what is typed: a chord or bulge, an angle in degrees, or a length in
    // the document's unit.
    if (k == kToolRotatedRectangle || k == kToolThreePointArc)
        s.status_text = "Value " + t + "_. Press Enter to apply it; Esc clears it.";
    else if (k == kToolTwoPointArc)
        s.status_text = "2 Point Arc \xe2\x80\x94 typing " + t + "_ " + unit +
                        (two_point_arc_bulge_phase() ? " bulge" : " chord") + " \xe2\x86\x92 Enter \xc2\xb7 Esc clear";
    else if (arc_tool_angle_phase())
        s.status_text = std::string(k == kToolPie ? "Pie" : "Arc") + " \xe2\x80\x94 typing " + t +
                        "_ \xc2\xb0 \xe2\x86\x92 Enter apply \xc2\xb7 Esc clear";
    else
        s.status_text = std::string(k == kToolPie ? "Pie" : "Arc") + " \xe2\x80\x94 typing " + t + "_ " + unit +
                        " \xe2\x86\x92 Enter \xc2\xb7 Esc clear";
}

void update_tape_entry_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolTape) return;
    const std::string& t = typed_buffer(TypedBuffer::Tape);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    const auto* tape = active_as<TapeTool>(kToolTape);
    // After a finished measurement a typed length is announced as resizing the model; with a
    // measurement in progress, or none worth using, it is announced as placing the guide.
    const bool resize = tape && !tape->started && tape->measured && tape->distance > 1e-6f;
    s.status_text = "Tape \xe2\x80\x94 typing " + t +
                    (resize ? "_ \xe2\x86\x92 Enter resizes the model to it" : "_ \xe2\x86\x92 Enter lays the guide");
}

void update_scale_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Scale);
    if (!t.empty()) {
        s.status_text = "Scale \xe2\x80\x94 typing " + t +
                        "_ \xe2\x86\x92 Enter applies (a factor 1.5, one per axis 1.5,1,1, or a length 2m)";
        return;
    }
    s.status_text = prompt_of_active_tool();
}

void update_section_typing_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolSectionPlane || !s.active_tool) return;
    const std::string& t = typed_buffer(TypedBuffer::Section);
    s.status_text = t.empty() ? prompt_of_active_tool()
                              : "Section \xe2\x80\x94 typing " + t + "_ \xe2\x86\x92 Enter pushes the cut into the model";
}

void update_wall_typing_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolWall) return;
    const std::string& t = typed_buffer(TypedBuffer::Wall);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    const auto* wall = active_as<WallTool>(kToolWall);
    // Follows the wall's progress: thickness and height before the first point, the bulge while a
    // curved wall waits for its arc, and a length in all other cases.
    const std::string label = !wall || wall->points.empty() ? "Thickness; height "
                              : wall->curved && wall->arc_pending ? "Bulge "
                                                                       : "Length ";
    s.status_text = label + t + "_. Press Enter to apply it; Esc clears it.";
}

void update_soften_typing_status() {
    AppState& s = app();
    const std::string& t = typed_buffer(TypedBuffer::Soften);
    // Unlike a tool's text, this one has no prompt to fall back to, so an empty buffer leaves the
    // status as it is.
    if (t.empty()) return;
    char buf[96];
    std::snprintf(buf, sizeof buf, "_\xc2\xb0. Press Ctrl+Shift+F to soften; Esc clears it (default %g\xc2\xb0).",
                  static_cast<double>(s.soften_angle_deg));
    // The typed text is joined as a string and not printed into the buffer, so its length cannot
    // cut the message short.
    s.status_text = "Soften angle " + t + buf;
}

void update_opening_typing_status() {
    AppState& s = app();
    if (s.active_tool_kind != kToolOpening) return;
    const std::string& t = typed_buffer(TypedBuffer::Opening);
    if (t.empty()) {
        s.status_text = prompt_of_active_tool();
        return;
    }
    const auto* tool = active_as<OpeningTool>(kToolOpening);
    const TypedValueState& ty = s.typing;
    const char* name = tool && tool->opening_kind == 1 ? "Window" : "Door";
    // Field 1 is the height and 2 the depth; any other number is treated as the width.
    const char* field = ty.opening_field == 1 ? "height" : ty.opening_field == 2 ? "depth" : "width";
    const float sizes[2] = {ty.opening_width, ty.opening_height};
    std::string active = format_length_list(sizes, s.document.length_unit);
    // A depth of at most 0.0001 metres counts as not set and is left out of the active size.
    if (ty.opening_depth > 1e-4f) active += " d=" + length_text(ty.opening_depth);
    s.status_text = std::string("Opening ") + name + " \xe2\x80\x94 typing " + field + " " + t +
                    "_ \xe2\x86\x92 Enter \xc2\xb7 Esc clear \xc2\xb7 active " + active;
}

// Called after each change to a tool's buffer. A tool without a case here keeps its present status
// text.
void update_active_typing_status() {
    switch (app().active_tool_kind) {
        case kToolLine: update_line_typing_status(); break;
        case kToolRectangle: update_rectangle_typing_status(); break;
        case kToolPushPull: update_pushpull_typing_status(); break;
        case kToolMove: update_move_typing_status(); break;
        case kToolRotate: update_rotate_typing_status(); break;
        case kToolOffset: update_offset_typing_status(); break;
        case kToolTape: update_tape_entry_status(); break;
        case kToolArray: update_array_typing_status(); break;
        case kToolCircle: update_radius_typing_status(); break;
        case kToolPolygon: update_polygon_typing_status(); break;
        case kToolPie:
        case kToolCenterArc:
        case kToolTwoPointArc:
        case kToolRotatedRectangle:
        case kToolThreePointArc: update_arc_typing_status(); break;
        case kToolScale: update_scale_typing_status(); break;
        case kToolWall: update_wall_typing_status(); break;
        case kToolSectionPlane: update_section_typing_status(); break;
        case kToolOpening: update_opening_typing_status(); break;
        default: break;
    }
}

// --- the last typed commit --------------------------------------------------------------

void remember_tool_commit() {
    // To be called after the command has run, so that the stored stamp already includes it.
    AppState& s = app();
    s.typing.last_commit.kind = s.active_tool_kind;
    s.typing.last_commit.stamp = s.history.stamp();
}

bool is_last_tool_commit(ToolKind kind) {
    const AppState& s = app();
    // Equal stamps mean that the history has not moved since that commit. A later command or an
    // undo changes the stamp, and a new typed value can then no longer be applied to the old
    // commit.
    return s.typing.last_commit.kind == kind && s.typing.last_commit.stamp == s.history.stamp() && s.history.can_undo();
}

}  // namespace zelkor

namespace zelkor {

namespace {

MeasurementBoxContent typed_box(std::string label, const std::string& text) {
    // The underscore is shown as a caret. The final true marks the value as being typed, in
    // contrast to a plain reading.
    return {std::move(label), text + "_", true};
}

}  // namespace

// The Select tool's reading: the first selected vertex, else the first selected edge's
// length, else the selected faces' area.
MeasurementBoxContent selection_box_text(AppState& s) {
    MeasurementBoxContent box;
    const Mesh& mesh = active_mesh(s);
    if (!s.selected_vertices.empty()) {
        box.label = "Vertex";
        // An index beyond the mesh's present size leaves the label without a value. The edges
        // below are treated the same way.
        if (const std::uint32_t v = s.selected_vertices.front(); v < mesh.vertices().size())
            box.value = coordinates_text(mesh.vertices()[v].position());
    } else if (!s.selected_edges.empty()) {
        box.label = "Length";
        if (const std::uint32_t e = s.selected_edges.front(); e < mesh.edges().size())
            box.value = length_text(mesh.edge_length(e));
    } else if (!s.selected_faces.empty()) {
        box.label = "Area";
        // Summed in double so that many small faces do not get lost beside a large one. Faces no
        // longer alive, or out of range, are skipped.
        double area = 0.0;
        for (std::uint32_t f : s.selected_faces)
            if (f < mesh.faces().size() && mesh.faces()[f].alive) area += mesh.face_area(f);
        box.value = format_area(area, s.document.length_unit);
    }
    return box;
}

MeasurementBoxContent measurement_box_text() {
    // Works down a list of priorities: prompt, soften angle, view angle, other navigation,
    // selection, measuring, and last the drawing tools. Whatever is being typed is shown before a
    // live reading of the same tool.
    AppState& s = app();
    MeasurementBoxContent box;
    const TypedPrompt& prompt = s.typing.prompt;
    if (prompt.kind != 0) {
        box.label = modal_prompt_label(prompt.kind, prompt.argument);
        if (!prompt.text.empty()) return typed_box(box.label, prompt.text);
        char buf[64];
        // With nothing typed yet, the prompt shows the value it currently stands at.
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(modal_prompt_value(prompt.kind, prompt.argument)));
        box.value = buf;
        return box;
    }
    const std::string& soften = typed_buffer(TypedBuffer::Soften);
    // The soften angle belongs to no tool, so it gives way whenever a tool, prompt or session
    // could take the typing.
    if (!soften.empty() && !tool_takes_typed_value()) return typed_box("Soften \xc2\xb0", soften);
    if (s.nav_mode == NavMode::FieldOfView) {
        const std::string& fov = typed_buffer(TypedBuffer::FieldOfView);
        if (!fov.empty()) return typed_box("Field of View", fov);
        return {"Field of View", format_fixed(s.view_camera.fov, 1) + "\xc2\xb0", false};
    }
    // The other navigation modes leave the box empty, even if a drawing tool waits behind them.
    if (s.nav_mode != NavMode::None) return box;
    const ToolKind k = s.active_tool_kind;
    const WindowInputState& in = input_state();
    // Empty while the cursor has no valid point in the model, so an outdated distance is not
    // shown.
    const auto cursor_distance = [&](Vec3 from) { return in.hover_valid ? length_text(distance(from, in.hover_point)) : ""; };
    if (k == kToolSelect) return selection_box_text(s);
    if (k == kToolMeasure) {
        const auto* m = active_as<MeasureTool>(kToolMeasure);
        box.label = m && m->circle_mode ? (m->diameter ? "Diameter" : "Radius") : m && m->angle_mode ? "Angle" : "Length";
        if (m && !m->circle_mode && !m->angle_mode) {
            // Between the two points the distance follows the cursor; afterwards the stored length
            // is shown. The circle and angle modes get a label only.
            if (m->has_first && !m->has_second)
                box.value = cursor_distance(m->a);
            else if (m->length > 0.0f)
                box.value = length_text(m->length);
        }
        return box;
    }
    // This first switch only sets the label; a tool that is not listed leaves with an empty box.
    // The second switch adds the live value once it is clear that nothing is being typed.
    switch (k) {
        case kToolLine: box.label = "Length"; break;
        case kToolRectangle: box.label = "Dimensions"; break;
        case kToolPushPull:
        case kToolMove:
        case kToolOffset:
        case kToolSectionPlane: box.label = "Distance"; break;
        case kToolRotate:
        case kToolProtractor: box.label = "Angle"; break;
        case kToolTape: box.label = "Length"; break;
        case kToolArray: box.label = "Count"; break;
        case kToolCircle:
        case kToolPolygon: box.label = "Radius"; break;
        case kToolPie:
        case kToolCenterArc: box.label = arc_tool_angle_phase() ? "Angle" : "Radius"; break;
        case kToolTwoPointArc: box.label = two_point_arc_bulge_phase() ? "Bulge" : "Length"; break;
        case kToolScale: box.label = "Scale"; break;
        case kToolWall: {
            const auto* wall = active_as<WallTool>(kToolWall);
            box.label = !wall || wall->points.empty() ? "Thickness; Height"
                        : wall->curved && wall->arc_pending ? "Bulge"
                                                             : "Length";
            break;
        }
        case kToolRotatedRectangle: box.label = "Length"; break;
        case kToolThreePointArc: box.label = "Length"; break;
        default: return box;
    }
    if (const std::string* text = tool_typed_value(k); text && !text->empty()) return typed_box(box.label, *text);
    switch (k) {
        case kToolLine:
            if (const auto* line = active_as<LineTool>(kToolLine); line && line->drawing) box.value = cursor_distance(line->start);
            break;
        case kToolMove:
            if (const auto* mv = active_as<MoveTool>(kToolMove); mv && mv->started) box.value = cursor_distance(mv->start);
            break;
        case kToolRectangle:
            if (const auto* r = active_as<RectangleTool>(kToolRectangle)) {
                float w = 0.0f, h = 0.0f;
                // The size under the cursor comes first; an armed size is shown only while there
                // is no corner or no usable cursor point.
                if (r->has_corner && in.hover_valid && r->current_size(in.hover_point, w, h)) {
                    // Dragging toward the negative side gives negative sizes, but the box shows
                    // plain dimensions.
                    const float sizes[2] = {std::fabs(w), std::fabs(h)};
                    box.value = format_length_list(sizes, s.document.length_unit);
                } else if (s.typing.rectangle_size_armed) {
                    const float sizes[2] = {s.typing.rectangle_width, s.typing.rectangle_height};
                    box.value = format_length_list(sizes, s.document.length_unit);
                }
            }
            break;
        case kToolPushPull:
            if (s.typing.push_distance_set) box.value = length_text(s.typing.push_distance);
            break;
        case kToolOffset:
            if (s.typing.offset_distance_set) box.value = length_text(s.typing.offset_distance);
            break;
        case kToolCircle:
        case kToolPolygon:
            // The surrounding cases have already settled the kind and both kinds are ring tools,
            // so one cast serves them; only a missing tool has to be ruled out.
            if (const auto* ring = static_cast<const RingTool*>(s.active_tool.get()); ring && ring->has_centre)
                box.value = cursor_distance(ring->centre);
            break;
        case kToolTape:
            if (const auto* tape = active_as<TapeTool>(kToolTape)) {
                // The live distance is shown while measuring, and the last result stays visible
                // afterwards.
                if (tape->started)
                    box.value = cursor_distance(tape->start);
                else if (tape->distance > 0.0f)
                    box.value = length_text(tape->distance);
            }
            break;
        case kToolRotate:
        case kToolProtractor: {
            RotationFrame frame;
            bool ok = false;
            if (!in.hover_valid) break;
            if (const auto* rt = active_as<RotateTool>(kToolRotate)) ok = rt->rotation_frame(in.hover_point, frame);
            if (const auto* pr = active_as<ProtractorTool>(kToolProtractor)) ok = pr->rotation_frame(in.hover_point, frame);
            if (ok && frame.has_start) {
                // The frame holds radians: an angle of 1.5708 becomes 90 degrees.
                const double degrees = frame.angle * 57.29577951308232;
                // The protractor shows the size of the angle only, while Rotate keeps the sign,
                // which tells the direction of the turn.
                box.value = format_degrees(k == kToolProtractor ? std::fabs(degrees) : degrees);
            }
            break;
        }
        default: break;
    }
    return box;
}

}  // namespace zelkor

namespace zelkor {

namespace {

void update_text_status() {
    AppState& s = app();
    // This text has a store of its own apart from the tool buffers, so the functions that walk the
    // buffers do not see it.
    const std::string& t = s.typing.text;
    s.status_text = t.empty() ? prompt_of_active_tool() : "Text: " + t + "_ \xc2\xb7 Enter commits";
}

// Backspace in the Text tool: the last whole character goes.
void erase_last_text_char() {
    std::string& t = app().typing.text;
    while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
    // The loop above removes UTF-8 continuation bytes, which have the top bits 10, and this
    // removes the byte that begins the character. For the bytes C3 A9 the loop takes A9 and this
    // line takes C3.
    if (!t.empty()) t.pop_back();
}

}  // namespace

bool text_tool_typing() {
    const auto* tool = active_as<TextTool>(kToolText);
    // A started tool counts even with no text yet, so that the very first letter reaches the text.
    return tool && (!app().typing.text.empty() || tool->started);
}

bool key_types_text(std::uint32_t key) {
    // While a text is being written, letters, digits and these punctuation keys belong to it. Any
    // other key is judged by the rule for typed values.
    if (text_tool_typing() && (key == gui::VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
                               key == gui::VK_OEM_COMMA || key == gui::VK_OEM_MINUS || key == gui::VK_OEM_PERIOD))
        return true;
    return key_feeds_typed_value(key);
}

void typed_character(std::uint32_t ch) {
    AppState& s = app();
    if (text_tool_typing()) {
        TypedValueState& t = s.typing;
        if (ch == 8) {
            erase_last_text_char();
        } else if (ch > 31) {
            // The flag makes the next character replace the old text instead of extending it. It
            // is cleared at once, so only that one character has this effect.
            if (t.text_replace_next) t.text.clear();
            t.text_replace_next = false;
            // Characters outside the basic plane arrive as two UTF-16 units. The first half is
            // only stored, since it cannot be encoded on its own.
            if (ch >= 0xD800 && ch < 0xDC00) {
                t.text_high_surrogate = ch;
            } else if (ch >= 0xDC00 && ch < 0xE000) {
                // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A second
                // half without a stored first half is dropped.
                if (t.text_high_surrogate)
                    append_utf8(static_cast<char32_t>(0x10000 + ((t.text_high_surrogate - 0xD800) << 10) + (ch - 0xDC00)), t.text);
                // Cleared after use, so the stored half cannot pair up with a later unit.
                t.text_high_surrogate = 0;
            } else {
                append_utf8(static_cast<char32_t>(ch), t.text);
            }
        }
        update_text_status();
        return;
    }
    if (ch == 8)
        measurement_box_backspace();
    else
        measurement_box_char(ch);
}

void commit_text_tool() {
    AppState& s = app();
    auto* tool = active_as<TextTool>(kToolText);
    if (!tool) return;
    ToolContext& c = prepare_typing_context(false);
    // Taken before the commit, so that the history change can be reported against the state it
    // started from.
    const std::uint64_t stamp = s.history.stamp();
    const bool placed = tool->commit_text(c, s.typing.text);
    // Done whether or not the text was placed, so that nothing of this event is left in the shared
    // context.
    c.clear_event_fields();
    if (placed) {
        // The text is dropped only on success. After a failure it stays, so the user can click a
        // point and try again.
        s.typing.text.clear();
        s.scene_dirty = true;
        note_history_change(stamp);
        s.status_text = "Text placed";
    } else {
        s.status_text = "Text: click a point first, and type something";
    }
}

}  // namespace zelkor

namespace zelkor {

// Brings typing back to a clean start for the active tool. State kept between tools, such as the
// armed size and the side counts, is then copied into the new tool object, so the tool has to be
// in place before this runs.
void reset_typing_for_tool() {
    AppState& s = app();
    for (std::string& t : s.typing.buffers) t.clear();
    s.typing.pending_width = 0.0f;
    s.typing.text.clear();
    s.typing.text_replace_next = false;
    // The prompt is closed directly and not through cancel_typed_prompt, which would write
    // "Cancelled" over the status.
    s.typing.prompt.kind = 0;
    s.typing.prompt.text.clear();
    release_inference_lock();
    // Everything above is reset even without a tool; only the hand-over below needs one.
    if (!s.active_tool) return;
    // An armed size outlives the tool change, in contrast to a pending width, and is passed to the
    // new rectangle tool.
    if (auto* r = active_as<RectangleTool>(kToolRectangle); r && s.typing.rectangle_size_armed)
        r->arm_size(s.typing.rectangle_width, s.typing.rectangle_height);
    // Circle and Polygon share one class but have separate side counts: the circle takes the
    // general segment number, the polygon the count kept with the typing state.
    if (auto* c = active_as<RingTool>(kToolCircle)) c->sides = s.shape_segments;
    if (auto* p = active_as<RingTool>(kToolPolygon)) p->sides = s.typing.polygon_sides;
}

}  // namespace zelkor
