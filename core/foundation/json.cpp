// JSON writer and strict parser. Both walk the text once; the parser recurses
// at most 64 levels deep and stops at the first error, reporting its byte
// position. Number text never depends on the process locale.
#include "core/foundation/json.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/foundation/decimal.h"
#include "core/foundation/utf8.h"

namespace zelkor {

// The builders below start from a default JsonValue, whose kind is Null, and set the kind together
// with the one field it selects. The two must change together: the readers and the writer test the
// kind first and then trust the matching field.
JsonValue json_bool(bool value) {
    JsonValue v;
    v.kind = JsonKind::Boolean;
    v.boolean = value;
    return v;
}

JsonValue json_number(double value) {
    JsonValue v;
    v.kind = JsonKind::Number;
    v.number = value;
    return v;
}

// Takes the string by value and moves it in, so a caller that passes a temporary or a moved string
// pays for no copy. The array and object builders do the same.
JsonValue json_string(std::string value) {
    JsonValue v;
    v.kind = JsonKind::String;
    v.string = std::move(value);
    return v;
}

JsonValue json_array(std::vector<JsonValue> items) {
    JsonValue v;
    v.kind = JsonKind::Array;
    v.items = std::move(items);
    return v;
}

JsonValue json_object(JsonMembers members) {
    JsonValue v;
    v.kind = JsonKind::Object;
    v.members = std::move(members);
    return v;
}

// The pointer leads into VALUE's own map, so it lasts only as long as that member does, and
// nothing is copied.
const JsonValue* json_member(const JsonValue& value, std::string_view key) {
    if (value.kind != JsonKind::Object) return nullptr;
    // The map compares std::string keys only, so a lookup has to build a temporary string from the
    // view.
    auto it = value.members.find(std::string(key));
    return it == value.members.end() ? nullptr : &it->second;
}

int json_int_member(const JsonValue& value, std::string_view key, int fallback) {
    const JsonValue* m = json_member(value, key);
    // NaN and infinities must be turned away here: NaN would fail both range tests below and reach
    // the cast.
    if (!m || m->kind != JsonKind::Number || !std::isfinite(m->number)) return fallback;
    const double r = std::round(m->number);
    // Clamping comes before the cast because converting a double outside the int range is
    // undefined behaviour. A member of 1e12 gives INT_MAX; -2.5 rounds to -3 and is cast as it is.
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(r);
}

double json_number_member(const JsonValue& value, std::string_view key, double fallback) {
    const JsonValue* m = json_member(value, key);
    return m && m->kind == JsonKind::Number ? m->number : fallback;
}

std::string json_string_member(const JsonValue& value, std::string_view key,
                               std::string_view fallback) {
    const JsonValue* m = json_member(value, key);
    return m && m->kind == JsonKind::String ? m->string : std::string(fallback);
}

// ---------------------------------------------------------------- writing

namespace {

// JSON has no text for NaN or infinity, so they are written as null and read back as a Null value,
// not as a number.
void write_number(double x, std::string& out) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    // 64 bytes hold either form: at most 16 digits and a sign for whole numbers, or 17 digits with
    // sign, point, leading zeros and exponent. That is why the result's error code is not looked
    // at.
    char buf[64];
    std::to_chars_result res;
    // Whole numbers below 9e15 lie under 2^53, where a double holds every integer exactly, so they
    // are written without point or exponent: 3.0 becomes 3.
    if (x == std::floor(x) && std::fabs(x) < 9e15) {
        res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
    } else {
        // 17 significant digits are enough for any double to read back as the same value, at the
        // price of longer text: 0.1 is written as 0.10000000000000001.
        res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
    }
    // std::to_chars writes no terminating zero, so the text's end comes from res.ptr.
    out.append(buf, res.ptr);
}

}  // namespace

// Compact output passes through here too and gets nothing, so json_write can call it without
// testing INDENT. DEPTH must not be negative, as the cast would turn it into a huge count.
void json_write_newline(int indent, int depth, std::string& out) {
    if (indent <= 0) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(depth), ' ');
}

namespace {

// Appends the escaped body of BYTES to OUT; plain runs are copied in one go.
void append_escaped(std::string_view bytes, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Start of the bytes not yet copied. For a"b the quote at index 1 flushes "a" and moves this
    // to 2, and the last append copies "b".
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up count as large and are copied as they stand; as a
        // signed char they would be negative and look like control characters.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(bytes.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 0x08:
                out += "\\b";
                break;
            case 0x0C:
                out += "\\f";
                break;
            case 0x0A:
                out += "\\n";
                break;
            case 0x0D:
                out += "\\r";
                break;
            case 0x09:
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
        }
    }
    // Copies what follows the last escaped byte, or the whole text when nothing needed escaping.
    out.append(bytes.data() + run, bytes.size() - run);
}

void append_quoted(std::string_view bytes, std::string& out) {
    out.push_back('"');
    append_escaped(bytes, out);
    out.push_back('"');
}

}  // namespace

std::string json_escape_string(std::string_view bytes) {
    std::string out;
    // Enough for text without escapes. One byte can grow to six, in which case the string grows as
    // it is appended to.
    out.reserve(bytes.size() + 2);
    append_escaped(bytes, out);
    return out;
}

// Writes VALUE from the current position and adds no line feed before or after it; the enclosing
// array or object has already placed the indentation. DEPTH is the level of the line on which
// VALUE begins. With INDENT 2 and DEPTH 0, an array holding 1 becomes "[", a line with two spaces
// and 1, and a line with "]".
void json_write(const JsonValue& value, int indent, int depth, std::string& out) {
    switch (value.kind) {
        case JsonKind::Boolean:
            out += value.boolean ? "true" : "false";
            return;
        case JsonKind::Number:
            write_number(value.number, out);
            return;
        case JsonKind::String:
            append_quoted(value.string, out);
            return;
        case JsonKind::Array: {
            // Returning early keeps an empty array on one line even in indented output; otherwise
            // the line feed before the closing bracket would split it.
            if (value.items.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            bool first = true;
            for (const JsonValue& item : value.items) {
                // The comma goes before every item but the first, so none is left after the last,
                // which the parser here would refuse.
                if (!first) out.push_back(',');
                first = false;
                json_write_newline(indent, depth + 1, out);
                json_write(item, indent, depth + 1, out);
            }
            // Back at DEPTH, so the closing bracket lines up with the line that opened the array.
            json_write_newline(indent, depth, out);
            out.push_back(']');
            return;
        }
        case JsonKind::Object: {
            if (value.members.empty()) {
                out += "{}";
                return;
            }
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.members) {
                if (!first) out.push_back(',');
                first = false;
                json_write_newline(indent, depth + 1, out);
                append_quoted(key, out);
                out += indent > 0 ? ": " : ":";
                json_write(member, indent, depth + 1, out);
            }
            json_write_newline(indent, depth, out);
            out.push_back('}');
            return;
        }
        // A kind outside the enum is written as null too, so the text stays well formed.
        case JsonKind::Null:
        default:
            out += "null";
            return;
    }
}

std::string json_to_string(const JsonValue& value, int indent) {
    std::string out;
    json_write(value, indent, 0, out);
    return out;
}

// ---------------------------------------------------------------- parsing

namespace {

// The top-level value has depth 0, so a value inside 64 arrays or objects is still read and one
// level more is refused. This bounds the stack that the recursion between parse_value, parse_array
// and parse_object can use.
constexpr int kMaxDepth = 64;

// A cursor, pos_, moves once through the text. A parse method that succeeds leaves it just past
// what it read; one that fails returns false through fail(), and its callers return false at once,
// so the first error is the one kept. The position is never reset, so one Parser serves one text.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool parse_document(JsonValue& out) {
        if (text_.size() > 2 && static_cast<unsigned char>(text_[0]) == 0xEF &&
            static_cast<unsigned char>(text_[1]) == 0xBB &&
            static_cast<unsigned char>(text_[2]) == 0xBF) {
            // The mark is stepped over, not cut off, so error positions still count from the first
            // byte of the caller's text.
            pos_ = 3;
        }
        skip_whitespace();
        if (!parse_value(out, 0)) return false;
        skip_whitespace();
        // A second value is refused here: "1 2" fails at byte 2.
        if (pos_ != text_.size()) return fail(pos_, "trailing characters after top-level value");
        return true;
    }

    std::size_t error_pos() const { return error_pos_; }
    const char* error_message() const { return error_message_; }

  private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Has no bounds check of its own, so at_end() must be tested first.
    char peek() const { return text_[pos_]; }

    // Always returns false, so a caller can record the error and leave in one statement. Only the
    // pointer to MESSAGE is kept; callers pass string literals, which outlive the parser.
    bool fail(std::size_t at, const char* message) {
        error_pos_ = at;
        error_message_ = message;
        return false;
    }

    // Accepts just the four whitespace characters of JSON; std::isspace would let others through
    // and depends on the locale.
    void skip_whitespace() {
        while (!at_end()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // The first character alone decides the kind. OUT should be a fresh value, because string text
    // is appended to whatever out.string already holds.
    bool parse_value(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return fail(pos_, "nesting too deep");
        if (at_end()) return fail(pos_, "unexpected end of input");
        switch (peek()) {
            case '"':
                ++pos_;
                out.kind = JsonKind::String;
                return parse_string_body(out.string);
            case '[':
                ++pos_;
                return parse_array(out, depth);
            case '{':
                ++pos_;
                return parse_object(out, depth);
            case 't':
                return parse_literal("true", "expected 'true'", out, JsonKind::Boolean, true);
            case 'f':
                return parse_literal("false", "expected 'false'", out, JsonKind::Boolean, false);
            case 'n':
                return parse_literal("null", "expected 'null'", out, JsonKind::Null, false);
            default:
                // Any other character is tried as a number, so a stray letter or a closing bracket
                // is reported as "expected number".
                return parse_number(out);
        }
    }

    bool parse_literal(std::string_view word, const char* message, JsonValue& out, JsonKind kind,
                       bool boolean) {
        // substr stops at the end of the text, so a cut-off "tru" simply differs. What follows the
        // word is left to the caller: in "truex" the x is refused as trailing.
        if (text_.substr(pos_, word.size()) != word) return fail(pos_, message);
        pos_ += word.size();
        out.kind = kind;
        out.boolean = boolean;
        return true;
    }

    bool is_digit_here() const { return !at_end() && peek() >= '0' && peek() <= '9'; }
    void skip_digits() {
        while (is_digit_here()) ++pos_;
    }

    // Checks the JSON grammar by hand before converting, which keeps out forms such as "+1", ".5"
    // and "1.".
    bool parse_number(JsonValue& out) {
        const std::size_t start = pos_;
        if (!at_end() && peek() == '-') ++pos_;
        if (!is_digit_here()) return fail(pos_, "expected number");
        // A leading zero must stand alone: "01" is read as 0, and the 1 left behind makes the
        // caller fail.
        if (peek() == '0') {
            ++pos_;
        } else {
            skip_digits();
        }
        if (!at_end() && peek() == '.') {
            ++pos_;
            if (!is_digit_here()) return fail(pos_, "expected digit after '.'");
            skip_digits();
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!is_digit_here()) return fail(pos_, "expected digit in exponent");
            skip_digits();
        }
        // A number beyond the double range would otherwise become an
        // infinity and be written back as null, losing the setting.
        std::size_t used = 0;
        auto value = read_c_double(text_.substr(start, pos_ - start), used);
        // Points at the number's first byte, since pos_ is already past its end.
        if (!value) return fail(start, "number out of range");
        out.kind = JsonKind::Number;
        out.number = *value;
        return true;
    }

    static int hex_value(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads the four hex digits at pos_ (just after "\u").
    bool read_hex4(unsigned& unit) {
        const std::size_t first = pos_;
        // pos_ never exceeds the text's size, so this subtraction cannot wrap round.
        if (text_.size() - pos_ < 4) return fail(first, "truncated \\u escape");
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hex_value(text_[pos_ + k]);
            if (h < 0) return fail(first, "bad hex digit in \\u escape");
            // For 00e9 the value goes 0, 0, 14, 233.
            unit = unit * 16 + static_cast<unsigned>(h);
        }
        // Moves only on success, so both errors above point at the first hex digit.
        pos_ += 4;
        return true;
    }

    // True when the six bytes at AT are "\u" and four hex digits giving a
    // low surrogate; stores it in LOW.
    bool low_surrogate_at(std::size_t at, unsigned& low) const {
        // A mismatch is only an answer here and records no error. LOW may be partly filled by
        // then, so it counts only when the result is true.
        if (text_.size() - at < 6 || text_[at] != '\\' || text_[at + 1] != 'u') return false;
        low = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hex_value(text_[at + 2 + k]);
            if (h < 0) return false;
            low = low * 16 + static_cast<unsigned>(h);
        }
        return low >= 0xDC00 && low <= 0xDFFF;
    }

    // After the opening quote mark.
    bool parse_string_body(std::string& out) {
        // Each turn takes the closing quote, a run of plain bytes or one escape. Member names and
        // string values both come through here.
        for (;;) {
            if (at_end()) return fail(pos_, "unterminated string");
            const char c = peek();
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Tabs and line feeds inside a string have to be written as escapes.
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail(pos_, "raw control character in string");
            }
            if (c != '\\') {
                // Copy the whole run of plain bytes at once.
                const std::size_t run = pos_;
                // Stops at exactly the bytes the tests above deal with. The first byte has already
                // passed them, so the run is never empty and the loop always moves on.
                while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\\' &&
                       static_cast<unsigned char>(text_[pos_]) >= 0x20) {
                    ++pos_;
                }
                out.append(text_.data() + run, pos_ - run);
                continue;
            }
            ++pos_;
            if (at_end()) return fail(pos_, "unterminated escape");
            const char e = peek();
            ++pos_;
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    unsigned unit = 0;
                    if (!read_hex4(unit)) return false;
                    unsigned low = 0;
                    if (unit >= 0xD800 && unit <= 0xDBFF && low_surrogate_at(pos_, low)) {
                        // read_hex4 has consumed the first escape; this steps over the second,
                        // which low_surrogate_at only looked at.
                        pos_ += 6;
                        unit = 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00);
                    }
                    append_utf8(unit, out);
                    break;
                }
                default:
                    return fail(pos_, "unknown escape");
            }
        }
    }

    // After '['.
    bool parse_array(JsonValue& out, int depth) {
        // Items gather in a local value, and OUT is assigned only after the closing bracket.
        JsonValue array = json_array({});
        skip_whitespace();
        // The empty array is handled before the loop because the loop demands a value on every
        // turn; for the same reason "[1,]" is refused.
        if (!at_end() && peek() == ']') {
            ++pos_;
            out = std::move(array);
            return true;
        }
        for (;;) {
            skip_whitespace();
            // The item is parsed in its final place. The reference stays good during the call,
            // because nested values grow their own vectors and not this one.
            array.items.emplace_back();
            if (!parse_value(array.items.back(), depth + 1)) return false;
            skip_whitespace();
            if (at_end()) return fail(pos_, "unterminated array");
            const char c = peek();
            ++pos_;
            if (c == ',') continue;
            if (c == ']') break;
            // pos_ has already passed the character, so one is taken off to point at it.
            return fail(pos_ - 1, "expected ',' or ']'");
        }
        out = std::move(array);
        return true;
    }

    // After '{'.
    bool parse_object(JsonValue& out, int depth) {
        JsonValue object = json_object({});
        skip_whitespace();
        if (!at_end() && peek() == '}') {
            ++pos_;
            out = std::move(object);
            return true;
        }
        for (;;) {
            skip_whitespace();
            // Also reached after a comma, so an object ending in ",}" fails here.
            if (at_end() || peek() != '"') return fail(pos_, "expected member name");
            ++pos_;
            // Declared inside the loop so that it starts empty: parse_string_body appends, and a
            // reused key would still hold old text.
            std::string key;
            if (!parse_string_body(key)) return false;
            skip_whitespace();
            if (at_end() || peek() != ':') return fail(pos_, "expected ':' after member name");
            ++pos_;
            skip_whitespace();
            JsonValue member;
            if (!parse_value(member, depth + 1)) return false;
            // When a name occurs twice the last one wins: {"a":1,"a":2} keeps 2.
            object.members.insert_or_assign(std::move(key), std::move(member));
            skip_whitespace();
            if (at_end()) return fail(pos_, "unterminated object");
            const char c = peek();
            ++pos_;
            if (c == ',') continue;
            if (c == '}') break;
            return fail(pos_ - 1, "expected ',' or '}'");
        }
        out = std::move(object);
        return true;
    }

    // A view only: the caller's text must stay alive and unchanged while the parser runs.
    std::string_view text_;
    std::size_t pos_ = 0;
    // Meaningful only after a method has returned false.
    std::size_t error_pos_ = 0;
    const char* error_message_ = "";
};

}  // namespace

bool json_parse(std::string_view text, JsonValue& out, std::string* error) {
    // Runs before TEXT is read, so ERROR must not be the string that TEXT views.
    if (error) error->clear();
    Parser parser(text);
    JsonValue value;
    if (!parser.parse_document(value)) {
        if (error) {
            *error =
                "at byte " + std::to_string(parser.error_pos()) + ": " + parser.error_message();
        }
        return false;
    }
    // OUT is first touched here, after the last read of TEXT, so TEXT may view a string held
    // inside OUT.
    out = std::move(value);
    return true;
}

}  // namespace zelkor
