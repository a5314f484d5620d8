// JSON values, the writer (compact or indented) and a strict recursive-descent
// parser that reports the first error with its byte position. Writing and
// parsing are linear in the text; nesting is capped at 64 levels.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

enum class JsonKind : std::uint8_t {
    Null = 0,
    Boolean = 1,
    Number = 2,
    String = 3,
    Array = 4,
    Object = 5,
};

// Every value carries all fields; only the one its kind selects is meaningful
// and the others stay empty. Objects keep their members ordered by byte-wise
// key comparison, so written files list members in key order.
struct JsonValue {
    JsonKind kind = JsonKind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string string;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool is_null() const { return kind == JsonKind::Null; }
    bool is_bool() const { return kind == JsonKind::Boolean; }
    bool is_number() const { return kind == JsonKind::Number; }
    bool is_string() const { return kind == JsonKind::String; }
    bool is_array() const { return kind == JsonKind::Array; }
    bool is_object() const { return kind == JsonKind::Object; }
};

using JsonMembers = std::map<std::string, JsonValue>;

JsonValue json_bool(bool value);
JsonValue json_number(double value);
JsonValue json_string(std::string value);
JsonValue json_array(std::vector<JsonValue> items);
JsonValue json_object(JsonMembers members);

// The member KEY of an object, or nullptr when VALUE is not an object or has
// no such member.
const JsonValue* json_member(const JsonValue& value, std::string_view key);

// The member's number rounded to the nearest integer (halves away from zero)
// when it exists, is a number and is finite; otherwise FALLBACK. Numbers
// beyond the int range saturate at its ends.
int json_int_member(const JsonValue& value, std::string_view key, int fallback);

// The member's number (NaN and infinities passed on) when it exists and is a
// number; otherwise FALLBACK.
double json_number_member(const JsonValue& value, std::string_view key, double fallback);

// A copy of the member's string when it exists and is a string; otherwise a
// copy of FALLBACK.
std::string json_string_member(const JsonValue& value, std::string_view key,
                               std::string_view fallback);

// Appends VALUE's text to OUT. INDENT 0 writes compact text with no line feeds
// or spaces; above 0 every array item and object member stands on its own
// line, indented by INDENT spaces per level below DEPTH.
void json_write(const JsonValue& value, int indent, int depth, std::string& out);

// json_write from depth 0 into a new string. The program writes its files
// with an indent width of 2.
std::string json_to_string(const JsonValue& value, int indent);

// When INDENT is above 0: a line feed and INDENT * DEPTH spaces.
void json_write_newline(int indent, int depth, std::string& out);

// The escaped body of a string literal, without the surrounding quote marks.
std::string json_escape_string(std::string_view bytes);

// Parses TEXT (an optional UTF-8 byte-order mark, one value, whitespace). On
// success moves the value into OUT and returns true. On failure OUT is left as
// it was and ERROR (when given) holds "at byte N: message". ERROR is cleared
// at the start of every call. Numbers beyond the double range are refused.
bool json_parse(std::string_view text, JsonValue& out, std::string* error = nullptr);

}  // namespace zelkor
