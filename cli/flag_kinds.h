// Readers of the common flag value kinds, written once and instantiated per
// flag by the flag tables: numbers with their range tests, integers bounded to
// their member's type, indices, X,Y,Z points, texts, id lists and words. Used
// only by the flag table files of the console front end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "cli/flag_scan.h"
#include "cli/value_parsers.h"
#include "core/document/field_ranges.h"

namespace zelkor::flag_kinds {

// A field accessor for the table templates: ZF(stair.total_rise).
#define ZF(member) [](::zelkor::CliOptions& o) -> decltype(auto) { return (o.member); }
enum class Test : std::uint8_t { kAny, kPositive, kNonNegative, kOpenUnit };

inline bool passes(Test test, float v) {
    switch (test) {
        case Test::kAny:
            return true;
        case Test::kPositive:
            return v > 0.0f;
        case Test::kNonNegative:
            return v >= 0.0f;
        case Test::kOpenUnit:
            return v > 0.0f && v < 1.0f;
    }
    return false;
}

template <auto Given>
void mark(CliOptions& o) {
    if constexpr (!std::is_null_pointer_v<decltype(Given)>) Given(o) = true;
}

// A whole, finite 32-bit float passing TEST.
template <auto Field, auto Given = nullptr, Test T = Test::kAny>
bool number(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    float f = 0.0f;
    if (!read_float_item(v, f) || !passes(T, f)) return false;
    Field(o) = f;
    mark<Given>(o);
    return true;
}

// A whole signed integer within [Min, Max], stored in the member's own type.
// The bounds never exceed that type, so nothing is narrowed.
template <auto Field, std::int64_t Min, std::int64_t Max, auto Given = nullptr>
bool integer(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    using T = std::remove_reference_t<decltype(Field(o))>;
    static_assert(Min >= static_cast<std::int64_t>(std::numeric_limits<T>::min()));
    static_assert(Max <= static_cast<std::int64_t>(std::numeric_limits<T>::max()));
    std::int64_t n = 0;
    if (!read_int64_item(v, n) || n < Min || n > Max) return false;
    Field(o) = static_cast<T>(n);
    mark<Given>(o);
    return true;
}

// Like integer, with a separate refusal above CAP (a resource bound).
template <auto Field, std::int64_t Min, std::int64_t Cap, const char* CapMessage,
          auto Given = nullptr>
bool capped_integer(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    using T = std::remove_reference_t<decltype(Field(o))>;
    std::int64_t n = 0;
    if (!read_int64_item(v, n) || n < Min ||
        n > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        return false;
    }
    if (n > Cap) {
        m = CapMessage;
        return false;
    }
    Field(o) = static_cast<T>(n);
    mark<Given>(o);
    return true;
}

// An unsigned 32-bit index.
template <auto Field, auto Given = nullptr>
bool index(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    std::uint32_t n = 0;
    if (!read_uint32_item(v, n)) return false;
    Field(o) = n;
    mark<Given>(o);
    return true;
}

// Three floats X,Y,Z; only a complete point is stored.
template <auto Field, auto Given = nullptr>
bool xyz(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    Vec3 p;
    if (!parse_vec3(v, p.x, p.y, p.z)) return false;
    Field(o) = p;
    mark<Given>(o);
    return true;
}

// Three floats X,Y,Z that must name a direction (is_direction): a zero vector, or one too
// short or too long to normalise, leaves a plane, an axis or a facing undefined, and the
// edits would take it for none and report nothing done. Refused with NOT_DIRECTION.
template <auto Field, auto Given, const char* NotDirection>
bool direction(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    Vec3 p;
    if (!parse_vec3(v, p.x, p.y, p.z)) return false;
    if (!is_direction(p)) {
        m = NotDirection;
        return false;
    }
    Field(o) = p;
    mark<Given>(o);
    return true;
}
// The refusal of a direction flag's vector that names no direction, without "\n".
#define ZELKOR_NOT_DIRECTION(flag) \
    flag " must be a direction: X,Y,Z not all zero (a length from 1e-6 to 1e18)"

// True when every one of VALUES lies in the range the model keeps FIELD in (the one table the
// file's reader and its save's check read too); else M names FLAG, the first value past it
// and the range ("--roughness = 5 lies outside its range of 0 to 1").
inline bool in_field(ModelField field, std::initializer_list<float> values, std::string_view flag,
                     std::string& m) {
    for (const float v : values) {
        if (!in_field_range(field, v)) {
            m = field_range_fault(field, v, flag);
            return false;
        }
    }
    return true;
}

// A whole, finite 32-bit float within the range of the model's FIELD, refused naming FLAG.
template <auto Field, auto Given, ModelField F, const char* Flag>
bool field_number(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    float f = 0.0f;
    if (!read_float_item(v, f) || !in_field(F, {f}, Flag, m)) return false;
    Field(o) = f;
    mark<Given>(o);
    return true;
}

// Three floats X,Y,Z (or R,G,B), each within the range of the model's FIELD.
template <auto Field, auto Given, ModelField F, const char* Flag>
bool field_xyz(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    Vec3 p;
    if (!parse_vec3(v, p.x, p.y, p.z) || !in_field(F, {p.x, p.y, p.z}, Flag, m)) return false;
    Field(o) = p;
    mark<Given>(o);
    return true;
}

// A text (or path) taken unchanged.
template <auto Field, auto Given = nullptr>
bool text(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    Field(o) = v;
    mark<Given>(o);
    return true;
}

// The refusal of one_line_text after the flag's word.
#define ZELKOR_ONE_LINE \
    " must not hold a tab or a line break: a model file keeps each name and text on one line"

// A name or a label text, which a model file keeps on one line between tabs and cannot
// escape: refused when it holds a tab, a carriage return or a line feed, which the file
// could keep only as spaces.
template <auto Field, auto Given = nullptr>
bool one_line_text(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    if (v.find_first_of("\t\r\n") != std::string::npos) return false;
    Field(o) = v;
    mark<Given>(o);
    return true;
}

// A switch: sets its member to VALUE (and a given-marker when it has one).
template <auto Field, bool Value, auto Given = nullptr>
bool toggle(CliOptions& o, const ScanContext&, const std::string&, std::string&) {
    Field(o) = Value;
    mark<Given>(o);
    return true;
}

// One whole, finite float written into several members at once.
template <auto... Fields>
bool number_all(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    float f = 0.0f;
    if (!read_float_item(v, f)) return false;
    ((Fields(o) = f), ...);
    return true;
}

// An id list read into a fresh list that replaces the option's list.
template <auto Field, auto Given>
bool id_list_replace(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    std::vector<std::uint32_t> ids;
    if (!parse_uint32_list(v, ids)) return false;
    Field(o) = std::move(ids);
    mark<Given>(o);
    return true;
}

struct WordValue {
    std::string_view word;
    std::int32_t value;
};

inline constexpr WordValue kOnOffWords[] = {{"1", 1}, {"on", 1}, {"0", 0}, {"off", 0}};

inline constexpr DeferredGroup kNoGroup = DeferredGroup::kNone;
inline constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

// One of a fixed set of words, compared exactly in table order.
template <auto Field, const auto& Words, auto Given = nullptr>
bool word(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    for (const WordValue& w : Words) {
        if (v == w.word) {
            Field(o) = static_cast<std::remove_reference_t<decltype(Field(o))>>(w.value);
            mark<Given>(o);
            return true;
        }
    }
    return false;
}

// A word read by one of the option word parsers (a C-text parser that leaves
// its output alone on failure). A value holding a NUL byte is no word at all.
template <auto Field, auto Parse, auto Given = nullptr>
bool parsed_word(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    if (v.find('\0') != std::string::npos || !Parse(v.c_str(), Field(o))) return false;
    mark<Given>(o);
    return true;
}

// A text that names one of a fixed set of words (ACCEPTS tells), stored unchanged; any
// other text is refused, so a misspelt word never falls back to a default unannounced.
template <auto Field, auto Accepts, auto Given = nullptr>
bool listed_text(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    if (v.find('\0') != std::string::npos || !Accepts(v)) return false;
    Field(o) = v;
    mark<Given>(o);
    return true;
}

// The board words of the joinery flags (case and "_" folded).
template <auto Field>
bool board_side(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    return parse_board_side(v, Field(o));
}
template <auto Field>
bool panel_axis(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    return parse_panel_axis(v, Field(o));
}

}  // namespace zelkor::flag_kinds
