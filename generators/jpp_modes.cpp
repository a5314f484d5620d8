#include "generators/jpp_modes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zelkor {

namespace {

const JppMode kModes[7] = {
    {0, "Thickener", "THICKEN", "Thickener"},
    {1, "Joined Push Pull", "JOINT", "Joined Push Pull"},
    {2, "Round Push Pull", "ROUND", "Round Push Pull"},
    {3, "Vector Push Pull", "VECTOR", "Vector Push Pull"},
    {4, "Normal Push Pull", "NORMAL", "Normal Push Pull"},
    {5, "Extrude Push Pull", "EXTRUDE", "Extrude Push Pull"},
    {6, "Follow Push Pull", "FOLLOW", "Follow Push Pull"},
};

std::string trimmed(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

// Offsets are shown in millimetres, whatever the model's unit.
std::string offset_text(double offset) { return format_length_approx(static_cast<float>(offset), kUnitMillimetres); }

}  // namespace

const JppMode& jpp_mode(std::int32_t mode) { return mode >= 0 && mode < 7 ? kModes[mode] : kModes[1]; }

std::vector<std::int32_t> jpp_menu_modes() { return {0, 1, 2, 3, 4, 5, 6}; }

double jpp_default_offset(std::int32_t mode) { return mode == 0 ? -0.1 : mode == 1 ? 0.1 : 0.0; }

void JppToolState::begin(std::uint32_t new_mode, std::vector<std::uint32_t> targets) {
    mode = new_mode;
    faces = std::move(targets);
    armed = false;
}

void JppToolState::remember(const JppParams& params, JppLastParams& last) {
    last.has_offset = true;
    last.offset = params.offset;
    last.segments = static_cast<std::uint32_t>(params.segments);
    armed = true;
}

bool JppToolState::take_repeat_armed() {
    const bool was = armed;
    armed = false;
    return was;
}

double JppToolState::repeat_offset(const JppLastParams& last) const {
    return last.has_offset ? last.offset : jpp_default_offset(static_cast<std::int32_t>(mode));
}

JppEmptyClick JppToolState::click_empty_space(const JppLastParams& last) {
    JppEmptyClick click;
    const double offset = repeat_offset(last);
    if (!armed && !faces.empty() && offset != 0.0) {
        click.run = true;
        click.params.mode = static_cast<std::int32_t>(mode);
        click.params.offset = offset;
        click.params.segments = static_cast<std::int32_t>(last.segments);
        click.params.vector = Vec3{1.0f, 0.0f, 0.0f};
    }
    click.exit = mode == 0;
    armed = false;
    return click;
}

LengthUnit jpp_default_unit(LengthUnit model_unit) { return model_unit == kUnitMetres ? kUnitMillimetres : model_unit; }

bool parse_jpp_length(const std::string& part, LengthUnit default_unit, double& metres) {
    std::size_t i = 0;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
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
    if (digits == 0) return false;
    std::string suffix = part.substr(i);
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    double factor = 0.0;
    if (suffix.empty()) factor = units_per_metre(default_unit);
    else if (suffix == "mm") factor = 1000.0;
    else if (suffix == "cm") factor = 100.0;
    else if (suffix == "m") factor = 1.0;
    else if (suffix == "km") factor = 0.001;
    else if (suffix == "in" || suffix == "\"") factor = 39.37007874015748;
    else if (suffix == "ft" || suffix == "'") factor = 3.280839895013123;
    else return false;
    const double value = std::strtod(part.substr(0, i).c_str(), nullptr);
    if (!std::isfinite(value) || !(factor > 0.0)) return false;
    metres = value / factor;
    return true;
}

JppTypedResult JppToolState::parse_typed(const std::string& text, LengthUnit default_unit,
                                         const JppLastParams& last) const {
    JppTypedResult result;
    const std::string whole = trimmed(text);
    if (whole.empty()) return result;
    const bool round = mode == 2;
    bool has_offset = false, has_segments = false;
    double offset = 0.0;
    std::int32_t segments = 0;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find(';', start);
        if (end == std::string::npos) end = whole.size();
        std::string part = whole.substr(start, end - start);
        for (char& c : part)
            if (c == ',') c = '.';
        part = trimmed(part);
        start = end + 1;
        if (part.empty() || std::any_of(part.begin(), part.end(), [](char c) {
                return std::isspace(static_cast<unsigned char>(c)) != 0;
            }))
            continue;
        const char last_char = part.back();
        if (round && (last_char == 's' || last_char == 'S')) {
            const std::string count = part.substr(0, part.size() - 1);
            const bool digits = !count.empty() && count.size() <= 4 &&
                                count.find_first_not_of("0123456789") == std::string::npos;
            if (digits && std::atoi(count.c_str()) > 0) {
                segments = std::atoi(count.c_str());
                has_segments = true;
            }
            continue;
        }
        double metres = 0.0;
        if (parse_jpp_length(part, default_unit, metres)) {
            offset = metres;
            has_offset = true;
        }
    }
    if (!has_offset && !has_segments) return result;
    if (has_offset && std::fabs(offset) < 1e-9) {
        result.kind = 1;
        return result;
    }
    result.kind = 2;
    result.params.mode = static_cast<std::int32_t>(mode);
    result.params.offset = has_offset ? offset : repeat_offset(last);
    result.params.segments = has_segments ? segments : static_cast<std::int32_t>(last.segments);
    result.params.vector = Vec3{1.0f, 0.0f, 0.0f};
    return result;
}

std::string JppToolState::prompt(const JppLastParams& last) const {
    const JppMode& m = jpp_mode(static_cast<std::int32_t>(mode));
    if (armed)
        return std::string(m.code) +
               ": Modify parameters applicable to generated geometry or Select faces or click in empty space to exit";
    return jpp_status_text(m.number, offset_text(repeat_offset(last)));
}

std::string jpp_status_text(std::int32_t mode, const std::string& offset) {
    std::string text = std::string(jpp_mode(mode).code) +
                       ": Hover faces and ClickDown-Drag-Release or Click-Release-Drag-Click to push-pull them - TAB "
                       "to cycle through selection modes [Surface]";
    if (mode == 3) text += " - Shift to lock / unlock the vector direction";
    return text + " - Double-click to repeat push pull [" + offset + "]";
}

}  // namespace zelkor
