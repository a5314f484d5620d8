// The table of a model's fields and their ranges; see field_ranges.h.
#include "core/document/field_ranges.h"

#include <charconv>
#include <cmath>

namespace zelkor {

namespace {

// Holds one row of limits per field and answers three questions from it: whether a value fits,
// which sentence reports one that does not, and what value takes its place. field_range_fault and
// into_field_range both ask in_field_range first, so a fitting value gives an empty sentence or
// comes back unchanged. The table is constant and no other state is kept, so the calls need no
// order.
constexpr float kBound = kMaxModelCoordinate;

// One row per ModelField, in its order.
constexpr FieldRange kFieldRanges[] = {
    {"coordinate", -kBound, kBound, "m", false, false, true},
    {"placement entry", -kBound, kBound, "", false, false, true},
    {"texture coordinate", -kBound, kBound, "", false, false, true},
    {"direction component", -kBound, kBound, ""},
    {"length snap", 0.0f, kBound, "m", true},
    {"angle snap", 0.0f, 360.0f, "degrees", true},
    {"field of view", 0.0f, 180.0f, "degrees", true, true},
    {"ortho height", 0.0f, kBound, "m", true},
    {"fog", 0.0f, kBound, ""},
    {"photo match value", -kBound, kBound, ""},
    {"colour", 0.0f, 1.0f, ""},
    {"opacity", 0.0f, 1.0f, ""},
    {"roughness", 0.0f, 1.0f, ""},
    {"metalness", 0.0f, 1.0f, ""},
    {"tile size", 0.0f, kBound, "m", true},
    {"texture offset", -kBound, kBound, ""},
    {"texture rotation", -360.0f, 360.0f, "degrees", false, false, false, true},
    {"size", 0.0f, kBound, "m"},
    {"colour", 0.0f, 1.0f, ""},
    {"intensity", 0.0f, 1.0e6f, ""},
    {"cone angle", 0.0f, 90.0f, "degrees"},
    {"height", 0.0f, kBound, "m", true},
    {"screen position", 0.0f, 1.0f, ""},
    {"value", -kBound, kBound, ""},
    {"length", -kBound, kBound, "m"},
    {"parameter", 0.0f, 1.0f, ""},
};
// This checks the number of rows, not their order: two swapped rows still compile and give each
// field the other's limits. A field added after dimension_parameter needs this line moved on to
// the new last one.
static_assert(std::size(kFieldRanges) == static_cast<std::size_t>(ModelField::dimension_parameter) + 1,
              "one row per field");

// The range's ends as the sentences write them: 1e12 as "1e12", as the bound is named
// everywhere.
std::string end_text(float v) {
    // Exact comparison works because the rows use this same constant; field_number_text would
    // write "1e+12".
    if (v == kBound) return "1e12";
    if (v == -kBound) return "-1e12";
    return field_number_text(v);
}

std::string with_unit(std::string s, std::string_view unit) {
    if (!unit.empty()) {
        s += ' ';
        s.append(unit);
    }
    return s;
}

}  // namespace

const FieldRange& field_range(ModelField field) {
    return kFieldRanges[static_cast<std::size_t>(field)];
}

bool in_field_range(ModelField field, double v) {
    if (!std::isfinite(v)) return false;
    const FieldRange& r = field_range(field);
    // Geometry ignores the row's lo and hi, so about 1.00000095e12 still passes after rounding.
    if (r.places_geometry) return std::fabs(v) <= static_cast<double>(kModelBoundWithRounding);
    const bool above = r.lo_open ? v > r.lo : v >= r.lo;
    const bool below = r.hi_open ? v < r.hi : v <= r.hi;
    return above && below;
}

std::string field_number_text(double v) {
    char buffer[40];
    // A float 0.3 widened to double would print as 0.30000001192092896; going back through float
    // gives "0.3". NaN never equals itself, so the isfinite test is what sends it to the float
    // branch.
    const float f = static_cast<float>(v);
    // A value a float holds is written as the float's shortest text, as the file writes it.
    const auto r = static_cast<double>(f) == v || !std::isfinite(v)
                       ? std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::general)
                       : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general);
    return std::string(buffer, r.ptr);
}

std::string field_range_text(ModelField field) {
    const FieldRange& r = field_range(field);
    if (r.places_geometry) return with_unit("-1e12 to 1e12", r.unit);
    if (!r.lo_open && !r.hi_open) return with_unit(end_text(r.lo) + " to " + end_text(r.hi), r.unit);
    // Field of view reads "above 0 and below 180 degrees", tile size "above 0 and up to 1e12 m".
    std::string s = r.lo_open ? "above " + end_text(r.lo) : end_text(r.lo) + " or more";
    s += r.hi_open ? " and below " : " and up to ";
    return with_unit(s + end_text(r.hi), r.unit);
}

std::string field_range_fault(ModelField field, double v, std::string_view what) {
    if (in_field_range(field, v)) return {};
    const FieldRange& r = field_range(field);
    std::string s(what);
    s += " = " + field_number_text(v);
    if (!std::isfinite(v)) return s + " is not a finite number";
    s = with_unit(std::move(s), r.unit);
    if (r.places_geometry) return with_unit(s + " lies past the model's bound of 1e12", r.unit);
    const bool closed = !r.lo_open && !r.hi_open;
    return s + " lies outside its range" + (closed ? " of " : ", ") + field_range_text(field);
}

float into_field_range(ModelField field, float v, float fallback) {
    // NaN and the infinities come back unchanged, so the caller has to deal with them.
    if (in_field_range(field, v) || !std::isfinite(v)) return v;
    const FieldRange& r = field_range(field);
    // Texture rotation 725 becomes 5 and -725 becomes -5, since fmod keeps the sign.
    if (r.periodic) {
        // A turn is hi: fmod is exact, and its remainder is the same turn as the value.
        const float w = std::fmod(v, r.hi);
        return in_field_range(field, w) ? w : fallback;
    }
    // Opacity -0.2 becomes 0, but tile size 0 takes the fallback, because an open end is not
    // itself a legal value. The fallback is returned unchecked.
    if (v < r.lo || (r.lo_open && v <= r.lo)) return r.lo_open ? fallback : r.lo;
    return r.hi_open ? fallback : r.hi;
}

}  // namespace zelkor
