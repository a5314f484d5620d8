// The value parsers of the console front end. Numbers go through the C
// library's conversions bound to a private "C" locale, so the user's locale can
// never change the decimal point. Cost: linear in the text; no allocation
// beyond one small copy per item.
#include "cli/value_parsers.h"

#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>

#include "cli/commands/option_words.h"
#include "generators/panel_box.h"

namespace zelkor {
namespace {

// Turns typed option text into numbers, points, id lists, board words and cut-list rows, in
// layers. The item readers check spelling first, then convert and test the range; the parse
// functions split a text and hand each piece to an item reader. Success travels back as a bool,
// and single values and fixed-size groups are written only once the whole text has been accepted.
// The list parsers append as they read, so a refused list can leave its earlier items in the
// caller's vector. The functions given a stream also write the refusal line.
locale_t c_locale() {
    // Built once, on the first call, and kept until the process ends; nothing frees it, so the
    // handle stays valid for every conversion.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Converts with strtof semantics; returns false on no digits or range error.
// END receives how many characters were consumed.
bool convert_float(const std::string& s, float& out, std::size_t& end) {
    // The C library sets errno on a range error but does not reset it on success, so a stale
    // ERANGE from an earlier call would refuse a good number here.
    errno = 0;
    char* stop = nullptr;
    const float v = strtof_l(s.c_str(), &stop, c_locale());
    // A stop at the start means no digits were read. ERANGE covers both ends of the range: "1e99"
    // overflows a float and "1e-60" underflows it, so neither turns into infinity or zero
    // unnoticed.
    if (stop == s.c_str() || errno == ERANGE) return false;
    end = static_cast<std::size_t>(stop - s.c_str());
    out = v;
    return true;
}

bool convert_int64(const std::string& s, std::int64_t& out, std::size_t& end) {
    errno = 0;
    char* stop = nullptr;
    // The base is fixed at 10, so "010" reads as ten and not as octal eight.
    const long long v = strtoll_l(s.c_str(), &stop, 10, c_locale());
    if (stop == s.c_str() || errno == ERANGE) return false;
    end = static_cast<std::size_t>(stop - s.c_str());
    out = static_cast<std::int64_t>(v);
    return true;
}

// Compares characters directly, so neither the locale nor a negative char value (a UTF-8 byte
// where char is signed) can affect the answer, as they could with isspace.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number and nothing else: an optional sign, then digits (for a
// real, with an optional "." and fraction, at least one digit in all, and an
// optional exponent "e" or "E" with an optional sign and digits). No white
// space, no hexadecimal form, no infinity or not-a-number words.
bool is_decimal_text(std::string_view t, bool real) {
    // Trace of "-.5e3" as a real: the sign is skipped, no digit comes before the dot, one follows
    // it, the exponent has one digit, and the index ends on the text's size, so it passes.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (real && i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    // Digits on both sides of the dot share one count, so "5." and ".5" pass while "." and a lone
    // sign fail.
    if (digits == 0) return false;
    if (real && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    // The scan halts at the first character that does not fit, so anything left over refuses the
    // text: "1.5" read as an integer stops at the dot, index 1 of 3.
    return i == t.size();
}

std::string fold_board_word(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '_') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The first index 0..COUNT-1 whose NAME equals the folded text, as one byte.
template <typename Name>
bool match_word(std::string_view text, int count, Name name, std::uint8_t& out) {
    // Only the typed text is folded ("Length_Min" becomes "length-min"), so the names compared
    // with it must already be lower case and hyphenated or they can never match.
    const std::string folded = fold_board_word(text);
    for (int i = 0; i < count; ++i) {
        if (folded == name(i)) {
            out = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    return false;
}

// Splits TEXT at SEP into exactly N items, none empty.
template <std::size_t N>
bool split_exact(std::string_view text, char sep, std::string_view (&items)[N]) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // The last item takes the whole remainder. With N = 3, "1,2,3,4" gives "1", "2" and "3,4",
        // and the final check refuses the separator left in the third; "1,2" fails earlier, when
        // no second comma is found.
        const std::size_t pos = (i + 1 < N) ? text.find(sep, start) : text.size();
        if (pos == std::string_view::npos) return false;
        items[i] = text.substr(start, pos - start);
        if (items[i].empty()) return false;
        start = pos + 1;
    }
    // The last item must not hold another separator.
    return items[N - 1].find(sep) == std::string_view::npos;
}

}  // namespace

bool read_float_item(std::string_view text, float& out) {
    // The spelling check has to come first: strtof alone would skip leading blanks and accept
    // "0x10", "inf" and "nan".
    if (!is_decimal_text(text, true)) return false;
    // The C conversion needs a terminating NUL, which a view into a longer text does not have.
    const std::string s(text);
    float v = 0.0f;
    std::size_t end = 0;
    if (!convert_float(s, v, end) || end != s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool read_int64_item(std::string_view text, std::int64_t& out) {
    // Whole values written as "1.0" or "1e3" are refused too, because the integer form allows only
    // a sign and digits.
    if (!is_decimal_text(text, false)) return false;
    const std::string s(text);
    std::int64_t v = 0;
    std::size_t end = 0;
    if (!convert_int64(s, v, end) || end != s.size()) return false;
    out = v;
    return true;
}

bool read_int32_item(std::string_view text, std::int32_t& out) {
    std::int64_t v = 0;
    // The range is tested on the 64-bit value before narrowing, so 2147483648 is refused instead
    // of wrapping to a negative number.
    if (!read_int64_item(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool read_uint32_item(std::string_view text, std::uint32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Catches the empty text and a lone sign, which would otherwise come out as zero.
    if (i == text.size()) return false;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;  // the reading must use the whole text
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps the accumulator from overflowing however long the text
        // is: before the next step it is at most 4294967295, and ten times that plus 9 fits easily
        // in 64 bits.
        if (v > 4294967295ull) return false;
    }
    // Minus zero is zero; any other negative number wraps far above the range.
    if (negative && v != 0) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool parse_vec3(std::string_view text, float& x, float& y, float& z) {
    std::string_view items[3];
    // Items are not trimmed, so "1, 2,3" is refused for the blank before the 2.
    if (!split_exact(text, ',', items)) return false;
    // Reading into a local array leaves x, y and z untouched when a later item fails.
    float v[3];
    for (int i = 0; i < 3; ++i) {
        if (!read_float_item(items[i], v[i])) return false;
    }
    x = v[0];
    y = v[1];
    z = v[2];
    return true;
}

bool parse_float_pair(std::string_view text, char separator, float& first, float& second) {
    if (text.empty()) return false;
    const std::size_t pos = text.find(separator);
    // A separator at either end would leave one half empty.
    if (pos == std::string_view::npos || pos == 0 || pos + 1 >= text.size()) return false;
    if (text.find(separator, pos + 1) != std::string_view::npos) return false;
    float a = 0.0f, b = 0.0f;
    if (!read_float_item(text.substr(0, pos), a) || !read_float_item(text.substr(pos + 1), b)) {
        return false;
    }
    first = a;
    second = b;
    return true;
}

bool parse_xy(std::string_view text, float out[2]) {
    if (text.empty()) return false;
    const std::size_t pos = text.find(',');
    // Only the first comma is looked for; in "1,2,3" the second half is "2,3", which the float
    // reader refuses because of its comma.
    if (pos == std::string_view::npos || pos == 0 || pos + 1 >= text.size()) return false;
    float a = 0.0f, b = 0.0f;
    if (!read_float_item(text.substr(0, pos), a) || !read_float_item(text.substr(pos + 1), b)) {
        return false;
    }
    out[0] = a;
    out[1] = b;
    return true;
}

bool parse_int4(std::string_view text, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                std::int32_t& d) {
    std::string_view items[4];
    if (!split_exact(text, ',', items)) return false;
    std::int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        if (!read_int32_item(items[i], v[i])) return false;
    }
    a = v[0];
    b = v[1];
    c = v[2];
    d = v[3];
    return true;
}

bool parse_image_size(std::string_view text, std::int32_t& width, std::int32_t& height) {
    const std::size_t pos = text.find_first_of("xX");
    // The first x of either case splits the text, so "800x600x2" fails when "600x2" is read as an
    // integer.
    if (pos == std::string_view::npos || pos == 0 || pos + 1 >= text.size()) return false;
    std::int32_t w = 0, h = 0;
    if (!read_int32_item(text.substr(0, pos), w) || !read_int32_item(text.substr(pos + 1), h)) {
        return false;
    }
    // Both sides must be at least 1, so a size of zero or below never reaches the caller.
    if (w < 1 || h < 1) return false;
    width = w;
    height = h;
    return true;
}

bool parse_uint32_list(std::string_view text, std::vector<std::uint32_t>& ids) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(',', start);
        const std::string_view item = text.substr(
            start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        std::uint32_t id = 0;
        // A trailing comma is refused here: after "1,2," the search starts at the end of the text
        // and yields an empty item.
        if (item.empty() || !read_uint32_item(item, id)) return false;
        // Ids keep their typed order and duplicates, and are added after whatever the vector
        // already holds. "3,4,x" returns false with 3 and 4 appended.
        ids.push_back(id);
        if (pos == std::string_view::npos) return true;
        start = pos + 1;
    }
}

bool parse_point_path(std::string_view text, std::vector<Vec3>& points) {
    // This parser replaces the caller's points, whereas parse_point_list and parse_xy_list add to
    // them.
    points.clear();
    std::string token;
    auto flush = [&]() {
        // An empty token counts as success, so runs of separators are harmless: "0,0,0; 1,0,0"
        // meets the semicolon and then the blank, and still gives two points.
        if (token.empty()) return true;
        Vec3 p;
        const bool ok = parse_vec3(token, p.x, p.y, p.z);
        token.clear();
        if (!ok) return false;
        points.push_back(p);
        return true;
    };
    for (const char c : text) {
        // A blank ends a point, so none may stand inside one: "0, 0,0" becomes the tokens "0," and
        // "0,0", and the first is refused.
        if (c == ' ' || c == '\t' || c == ';') {
            if (!flush()) return false;
        } else {
            token.push_back(c);
        }
    }
    // The last point usually has no separator after it, so it is still waiting in the token when
    // the loop ends.
    if (!flush()) return false;
    return points.size() >= 2;
}

bool parse_point_list(std::string_view text, std::vector<Vec3>& points) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(';', start);
        const std::string_view item = text.substr(
            start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        Vec3 p;
        // Stricter than parse_point_path: blanks, empty items and a trailing semicolon are
        // refused, since each item must be exactly X,Y,Z.
        if (!parse_vec3(item, p.x, p.y, p.z)) return false;
        points.push_back(p);
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    // The whole vector is counted, including points present before the call, so the minimum of
    // three applies to this text only when the vector comes in empty.
    return points.size() >= 3;
}

bool parse_xy_list(std::string_view text, std::vector<Vec3>& points, std::string& bad_token) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !is_space(text[j])) ++j;
        const std::string_view token = text.substr(i, j - i);
        i = j;
        const std::size_t comma = token.find(',');
        float x = 0.0f, y = 0.0f;
        if (comma == std::string_view::npos || !read_float_item(token.substr(0, comma), x) ||
            !read_float_item(token.substr(comma + 1), y)) {
            // Set only for a token that cannot be read. A list with too few points also returns
            // false but leaves BAD_TOKEN as it was, which lets a caller that passes it in empty
            // tell the two apart.
            bad_token.assign(token);
            return false;
        }
        points.push_back(Vec3{x, y, 0.0f});
    }
    return points.size() >= 2;
}

bool parse_deform_kind(std::string_view text, std::int32_t& kind) {
    static const char* const kWords[] = {"bend",  "taper",        "twist",
                                         "shear", "radial-twist", "radial-bend"};
    for (std::int32_t i = 0; i < 6; ++i) {
        // The match is exact, with no folding, so "Bend" is refused. The index becomes the kind,
        // so reordering the table changes what each word selects.
        if (text == kWords[i]) {
            kind = i;
            return true;
        }
    }
    return false;
}

bool parse_float_arg(std::string_view text, float& value, std::string_view flag,
                     std::string_view hint, std::ostream& err) {
    if (read_float_item(text, value)) return true;
    err << flag << " must be a number (" << hint << ")\n";
    return false;
}

bool parse_int_arg(std::string_view text, std::int64_t& value, std::string_view flag,
                   std::string_view hint, std::int64_t min, std::int64_t max, std::ostream& err) {
    std::int64_t v = 0;
    // Both bounds are inclusive. Text that is no integer and a number out of range get the same
    // message, and VALUE keeps its old content.
    if (read_int64_item(text, v) && v >= min && v <= max) {
        value = v;
        return true;
    }
    err << flag << " must be an integer in [" << min << ", " << max << "] (" << hint << ")\n";
    return false;
}

bool parse_vec3_arg(std::string_view text, Vec3& point, std::string_view flag, std::ostream& err) {
    if (parse_vec3(text, point.x, point.y, point.z)) return true;
    err << flag << " must be X,Y,Z\n";
    return false;
}

bool parse_panel_hardware_kind(std::string_view text, std::uint8_t& out) {
    static constexpr std::string_view kWords[] = {"led-strip", "sliding-door-track",
                                                  "flush-handle"};
    // The count must follow the table's length, and the position in the table is the byte handed
    // out.
    return match_word(
        text, 3, [](int i) { return kWords[i]; }, out);
}

// The axis and side words are the ones result lines print back, so the
// parsers and the namers never drift apart.
bool parse_panel_axis(std::string_view text, std::uint8_t& out) {
    // The count is taken from the thickness axis as the last index, so an axis numbered after it
    // would not be recognised.
    return match_word(
        text, kPanelThickness + 1, [](int i) { return panel_axis_name(static_cast<PanelAxis>(i)); },
        out);
}

bool parse_board_side(std::string_view text, std::uint8_t& out) {
    return match_word(text, kBoardSideCount, board_side_name, out);
}

int refuse_panel_axis(std::string_view flag, std::ostream& err) {
    err << flag << ZELKOR_PANEL_AXIS_REFUSAL "\n";
    return 1;
}

int refuse_board_side(std::string_view flag, std::ostream& err) {
    err << flag << ZELKOR_BOARD_SIDE_REFUSAL "\n";
    return 1;
}

namespace {

// A number field may be typed with blanks before it, never after it.
std::string_view without_leading_blanks(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
    // A field of blanks alone comes back empty, which the number readers refuse.
    return field;
}

// One row of a cut list; false when any field is refused.
bool parse_cut_row(std::string_view row, float default_thickness, std::string_view default_material,
                   CutListPart& part) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = row.find(',', start);
        if (pos == std::string_view::npos) {
            // Empty fields are kept so that positions hold: in "Side,0.6,0.4,2,,,0.02" grain and
            // faces are empty and keep their defaults, and 0.02 is still read as the thickness.
            fields.push_back(row.substr(start));
            break;
        }
        fields.push_back(row.substr(start, pos - start));
        start = pos + 1;
    }
    // The lower limit also makes the unconditional reads of fields 0 to 3 valid.
    if (fields.size() < 4 || fields.size() > 8) return false;
    // The part is reset first, then given the caller's defaults, and only then overwritten by the
    // fields present, so nothing carries over from earlier use of PART.
    part = CutListPart{};
    part.name.assign(fields[0]);
    part.thickness = default_thickness;
    part.material.assign(default_material);
    // Only what the fields themselves need is checked here: whole-field numbers, finite
    // floats and a quantity the row can hold. Signs, sizes and thicknesses are the nesting's
    // to judge row by row, so one unusable row never costs the others their layout.
    if (!read_float_item(without_leading_blanks(fields[1]), part.width)) return false;
    if (!read_float_item(without_leading_blanks(fields[2]), part.height)) return false;
    if (!read_int32_item(without_leading_blanks(fields[3]), part.quantity)) return false;
    if (fields.size() > 4 && !fields[4].empty()) {
        // A field holding a NUL byte cannot be a grain word; the copy makes
        // the C text that the word parser reads.
        const std::string grain(fields[4]);
        if (grain.find('\0') != std::string::npos) return false;
        if (!parse_part_grain(grain.c_str(), part.grain)) return false;
    }
    if (fields.size() > 5 && !fields[5].empty()) {
        std::int64_t faces = 0;
        // The range is checked before the cast to one byte; otherwise 256 would be stored as 0.
        if (!read_int64_item(without_leading_blanks(fields[5]), faces) || faces < 0 || faces > 255)
            return false;
        part.finished_faces = static_cast<std::uint8_t>(faces);
    }
    if (fields.size() > 6 && !fields[6].empty()) {
        if (!read_float_item(without_leading_blanks(fields[6]), part.thickness)) return false;
    }
    // Unlike the other optional fields, the material is not tested for being empty, so a row that
    // ends in a comma after its thickness replaces the default material with an empty one.
    if (fields.size() > 7) part.material.assign(fields[7]);
    return true;
}

}  // namespace

bool parse_cut_list(std::string_view text, float default_thickness,
                    std::string_view default_material, std::vector<CutListPart>& parts,
                    std::string& bad_row) {
    bool any = false;
    std::size_t start = 0;
    // The start may equal the size: after a trailing semicolon one more pass sees an empty row,
    // skips it and leaves the loop.
    while (start <= text.size()) {
        const std::size_t pos = text.find(';', start);
        const std::string_view row = text.substr(
            start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        // Only a row with no characters is skipped. One holding just a blank, as after "; ",
        // counts as a row with a single field and is refused.
        if (!row.empty()) {
            CutListPart part;
            if (!parse_cut_row(row, default_thickness, default_material, part)) {
                // Rows accepted before this one stay in PARTS, so a caller must not treat the
                // vector as a complete list after a failure.
                bad_row.assign(row);
                return false;
            }
            parts.push_back(std::move(part));
            any = true;
        }
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return any;
}

std::string cut_list_refusal(const std::string& bad_row) {
    // The empty text stands for "no row was read". parse_cut_list does not clear BAD_ROW, so this
    // choice relies on the caller having passed it in empty.
    if (bad_row.empty()) return "--cut-list parsed no rows";
    return "--cut-list: bad row \"" + bad_row +
           "\", expected NAME,W,H,QTY[,GRAIN[,FACES[,THICKNESS[,MATERIAL]]]]";
}

std::int32_t preset_lighting_mood(const char* text) {
    LightingMood mood = LightingMood::exterior_sun;
    parse_lighting_mood(text, mood);  // an unknown word keeps exterior_sun
    return static_cast<std::int32_t>(mood);
}

bool is_finite(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // A float whose eight exponent bits are all set is an infinity or a NaN. 1.0f is 0x3f800000,
    // which differs under the mask, so it is finite; infinity is 0x7f800000 and matches.
    return (bits & 0x7f800000u) != 0x7f800000u;
}

float abs_float(float value) {
    // Clears just the sign bit: -2.0f, 0xc0000000, becomes 0x40000000, which is 2.0f. Minus zero
    // becomes plus zero, and a NaN stays a NaN.
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) & 0x7fffffffu);
}

}  // namespace zelkor
