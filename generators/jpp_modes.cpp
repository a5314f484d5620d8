/*
 * Turns a mode number, typed text and the last run's values into the parameters of the next
 * push-pull, along with the texts shown while the prompt is open. Typed text is split and read by
 * free functions, and the tool state fills whatever was not typed from the remembered values. The
 * armed flag ties the state together: remember sets it after a run, while begin, take_repeat_armed
 * and a click on empty space clear it. While it is set, a click on empty space does not run again
 * and the prompt text changes.
 */
#include "generators/jpp_modes.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>

namespace zelkor {

namespace {

// Row i must hold mode number i, since jpp_mode indexes the table directly with the number.
const JppMode kModes[7] = {
    {0, ":thicken", "Thickener", "Joined Push Pull", "Thicken a surface", "THICKEN", "Thickener", "JPP_icon_T.svg",
     'T'},
    {1, ":joint", "Joined Push Pull", "Joined Push Pull", "Push-pull or thicken a surface", "JOINT",
     "Joined Push Pull", "JPP_icon_J.svg", 'J'},
    {2, ":round", "Round Push Pull", "Round Push Pull",
     "Thicken a surface with possible rounding at sharp corners of faces", "ROUND", "Round Push Pull",
     "JPP_icon_R.svg", 'R'},
    {3, ":vector", "Vector Push Pull", "Vector Push Pull", "Push-pull along a direction", "VECTOR",
     "Vector Push Pull", "JPP_icon_V.svg", 'V'},
    {4, ":normal", "Normal Push Pull", "Normal Push Pull", "Push-pull multiple faces individually", "NORMAL",
     "Normal Push Pull", "JPP_icon_N.svg", 'N'},
    {5, ":extrude", "Extrude Push Pull", "Extrude Push Pull", "Compact Push-pull on average direction", "EXTRUDE",
     "Extrude Push Pull", "JPP_icon_X.svg", 'X'},
    {6, ":follow", "Follow Push Pull", "Follow Push Pull",
     "Push pull following the directions at borders (kind of multi-face 'Smart Push Pull')", "FOLLOW",
     "Follow Push Pull", "JPP_icon_F.svg", 'F'},
};

// std::isspace is undefined for negative values, which a plain char can hold for bytes above 127,
// hence the cast.
bool is_c_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string jpp_trimmed(const std::string& text) {
    // The kept range is [a, b); for text made of blanks alone a reaches b and the result is empty.
    std::size_t a = 0, b = text.size();
    while (a < b && is_c_space(text[a])) ++a;
    while (b > a && is_c_space(text[b - 1])) --b;
    return text.substr(a, b - a);
}

// Offsets are shown in millimetres, whatever the model's unit.
std::string offset_text(double offset) { return format_length_approx(static_cast<float>(offset), kUnitMillimetres); }

}  // namespace

const JppMode& jpp_mode(std::int32_t mode) { return mode >= 0 && mode < 7 ? kModes[mode] : kModes[1]; }

std::vector<std::int32_t> jpp_menu_modes() { return {0, 1, 2, 3, 4, 5, 6}; }

// With 0 as the default, modes 2 to 6 have nothing to repeat on an empty click until an offset has
// been remembered.
double jpp_default_offset(std::int32_t mode) { return mode == 0 ? -0.1 : mode == 1 ? 0.1 : 0.0; }

void JppToolState::begin(std::uint32_t new_mode, std::vector<std::uint32_t> targets) {
    mode = new_mode;
    faces = std::move(targets);
    // Cleared so that an earlier push in another mode or on other faces cannot stop the first
    // empty click from running.
    armed = false;
}

void JppToolState::remember(const JppParams& params, JppLastParams& last) {
    last.has_offset = true;
    last.offset = params.offset;
    last.segments = static_cast<std::uint32_t>(params.segments);
    armed = true;
}

// Reads and clears in one step, so one push arms at most one repeat.
bool JppToolState::take_repeat_armed() {
    const bool was = armed;
    armed = false;
    return was;
}

double JppToolState::repeat_offset(const JppLastParams& last) const {
    return last.has_offset ? last.offset : jpp_default_offset(static_cast<std::int32_t>(mode));
}

JppParams JppToolState::preview_params(const JppLastParams& last) const {
    JppParams params;
    params.mode = static_cast<std::int32_t>(mode);
    params.offset = repeat_offset(last);
    params.segments = static_cast<std::int32_t>(last.segments);
    // The state holds no direction, so the parameters it builds push along +X in Vector mode
    // unless the caller replaces the vector.
    params.vector = Vec3{1.0f, 0.0f, 0.0f};
    return params;
}

JppEmptyClick JppToolState::click_empty_space(const JppLastParams& last) {
    JppEmptyClick click;
    const JppParams params = preview_params(last);
    // Comparing with exactly 0.0 works because the missing default is the literal 0.0, not a
    // computed value.
    if (!armed && !faces.empty() && params.offset != 0.0) {
        click.run = true;
        click.params = params;
    }
    // Independent of run: in mode 0 one click can both start a push and close the prompt.
    click.exit = mode == 0;
    armed = false;
    return click;
}

LengthUnit jpp_default_unit(LengthUnit model_unit) { return model_unit == kUnitMetres ? kUnitMillimetres : model_unit; }

// Reads an optional sign, digits with at most one point, then a unit suffix that must fill the
// rest of the text. The output is written only on success, so a caller's value survives a failed
// read.
bool parse_jpp_length(const std::string& part, LengthUnit default_unit, double& metres) {
    std::size_t i = 0;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
    const std::size_t number_start = i;
    std::size_t digits = 0;
    bool point = false;
    while (i < part.size()) {
        const char c = part[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++i;
    }
    // Rejects a lone sign, a lone point and a bare unit; it also guarantees that part[0] exists
    // further down.
    if (digits == 0) return false;
    std::string suffix = part.substr(i);
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The factor counts units per metre, so the value is divided by it: "10cm" gives 10 / 100 =
    // 0.1 and "2ft" gives 2 / 3.2808 = 0.6096.
    double factor = 0.0;
    if (suffix.empty()) factor = units_per_metre(default_unit);
    else if (suffix == "mm") factor = 1000.0;
    else if (suffix == "cm") factor = 100.0;
    else if (suffix == "m") factor = 1.0;
    else if (suffix == "km") factor = 0.001;
    else if (suffix == "in" || suffix == "\"") factor = 39.37007874015748;
    else if (suffix == "ft" || suffix == "'") factor = 3.280839895013123;
    else return false;
    // from_chars takes no "+" and reads the point whatever the C locale says.
    double value = 0.0;
    const char* first = part.data() + number_start;
    const char* last = part.data() + i;
    const auto [end, error] = std::from_chars(first, last, value);
    // A number too large for a double fails here through the error code, and a factor that is not
    // positive is refused before it can divide.
    if (error != std::errc() || end != last || !std::isfinite(value) || !(factor > 0.0)) return false;
    // The sign was skipped before the conversion and is applied now: "-20" in millimetres becomes
    // -20 / 1000 = -0.02.
    if (part[0] == '-') value = -value;
    metres = value / factor;
    return true;
}

JppTypedText parse_jpp_text(const std::string& text, bool round, LengthUnit default_unit) {
    JppTypedText typed;
    const std::string whole = jpp_trimmed(text);
    if (whole.empty()) return typed;
    std::size_t start = 0;
    // The last piece ends at whole.size(), which moves start one past it and ends the loop. In
    // Round mode "20;8s" gives the pieces "20" and "8s"; a trailing ";" only adds an empty piece,
    // which is skipped.
    while (start <= whole.size()) {
        std::size_t end = whole.find(';', start);
        if (end == std::string::npos) end = whole.size();
        std::string part = whole.substr(start, end - start);
        start = end + 1;
        // Done after the split, so "2,5" reads as 2.5 while ";" remains the sole separator.
        std::replace(part.begin(), part.end(), ',', '.');
        part = jpp_trimmed(part);
        // The inner blank test also drops "10 cm"; the unit has to touch the number.
        if (part.empty() || std::any_of(part.begin(), part.end(), is_c_space)) continue;
        const char last_char = part.back();
        // Outside Round a piece such as "8s" goes on to the length reader, which knows no "s" unit
        // and refuses it.
        if (round && (last_char == 's' || last_char == 'S')) {
            const std::string count = part.substr(0, part.size() - 1);
            // At most four digits keeps the count within 9999, so the conversion cannot overflow;
            // "0s" passes this test but fails the one for a positive value.
            const bool digits = !count.empty() && count.size() <= 4 &&
                                count.find_first_not_of("0123456789") == std::string::npos;
            std::int32_t value = 0;
            if (digits) std::from_chars(count.data(), count.data() + count.size(), value);
            if (value > 0) {
                typed.segments = value;
                typed.has_segments = true;
            }
            continue;
        }
        double metres = 0.0;
        if (parse_jpp_length(part, default_unit, metres)) {
            typed.offset = metres;
            typed.has_offset = true;
        }
    }
    return typed;
}

JppTypedResult JppToolState::parse_typed(const std::string& text, LengthUnit default_unit,
                                         const JppLastParams& last) const {
    JppTypedResult result;
    const JppTypedText typed = parse_jpp_text(text, mode == 2, default_unit);
    if (!typed.has_offset && !typed.has_segments) return result;
    // A zero offset refuses the whole text, even when a valid segment count was typed beside it.
    if (typed.has_offset && std::fabs(typed.offset) < 1e-9) {
        result.kind = 1;
        return result;
    }
    result.kind = 2;
    result.params.mode = static_cast<std::int32_t>(mode);
    // With only a count typed, as in "8s", the offset comes from the remembered run or the mode's
    // default.
    result.params.offset = typed.has_offset ? typed.offset : repeat_offset(last);
    result.params.segments = typed.has_segments ? typed.segments : static_cast<std::int32_t>(last.segments);
    result.params.vector = Vec3{1.0f, 0.0f, 0.0f};
    return result;
}

std::string JppToolState::prompt(const JppLastParams& last) const {
    const JppMode& m = jpp_mode(static_cast<std::int32_t>(mode));
    if (armed)
        return std::string(m.code) +
               ": Modify parameters applicable to generated geometry or Select faces or click in empty space to exit";
    return jpp_status_text(static_cast<std::int32_t>(mode), offset_text(repeat_offset(last)));
}

std::string JppToolState::measurement_text(const JppLastParams& last) const {
    return jpp_measurement_text(static_cast<std::int32_t>(mode), repeat_offset(last),
                                static_cast<std::int32_t>(last.segments));
}

std::string jpp_status_text(std::int32_t mode, const std::string& offset) {
    std::string text = std::string(jpp_mode(mode).code) +
                       ": Hover faces and ClickDown-Drag-Release or Click-Release-Drag-Click to push-pull them - TAB "
                       "to cycle through selection modes [Surface]";
    if (mode == 3) text += " - Shift to lock / unlock the vector direction";
    return text + " - Double-click to repeat push pull [" + offset + "]";
}

const char* jpp_vcb_label(std::int32_t mode) { return mode == 2 ? "Offset ; seg" : "Offset"; }

std::string jpp_measurement_text(std::int32_t mode, double offset, std::int32_t segments) {
    std::string text = offset_text(offset);
    // The "s" matches the suffix the typed grammar expects for a count: 6 segments append " ; 6s".
    if (mode == 2) text += " ; " + std::to_string(segments) + "s";
    return text;
}

}  // namespace zelkor
