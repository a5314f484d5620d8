// JSON values, writer and parser: exact texts, error messages with their byte
// positions, round trips, and number text under a comma-decimal locale.
#include "core/foundation/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "comma_locale.h"

namespace zelkor {
namespace {

// Checks the JSON value makers, member readers, writer and parser against exact expected results.
// Texts go through two helpers: one expects success and hands back the value, the other expects
// failure and hands back the message. Container, surrogate and nesting tests then inspect the
// returned value, while error tests compare whole messages, so wording and byte offset are both
// pinned. The round-trip test joins writer and parser, and the last test repeats number checks
// under a comma-decimal locale. The helpers use EXPECT rather than ASSERT because gtest's ASSERT
// macros need a function returning void.
JsonValue parse_ok(std::string_view text) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(json_parse(text, v, &error)) << text << ": " << error;
    EXPECT_EQ(error, "");
    return v;
}

// Both outputs start with marker contents, so a parser that clears or half-fills the value on
// failure is caught. The returned message replaces "stale"; if the parser left the string alone,
// the caller's comparison would fail.
std::string parse_error(std::string_view text) {
    JsonValue v = json_string("untouched");
    std::string error = "stale";
    EXPECT_FALSE(json_parse(text, v, &error)) << text;
    // A failed parse leaves the output as it was.
    EXPECT_EQ(v.kind, JsonKind::String);
    EXPECT_EQ(v.string, "untouched");
    return error;
}

// Puts the inner text inside the given number of arrays: 2 levels around "1" give [[1]]. With
// empty inner text the innermost array is empty.
std::string nested_arrays(int levels, std::string_view inner) {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(JsonValues, DefaultIsNullAndMakersSetTheirKind) {
    JsonValue v;
    EXPECT_EQ(v.kind, JsonKind::Null);
    EXPECT_EQ(json_bool(true).kind, JsonKind::Boolean);
    EXPECT_TRUE(json_bool(true).boolean);
    EXPECT_EQ(json_number(2.5).number, 2.5);
    EXPECT_EQ(json_string("x").string, "x");
    EXPECT_EQ(json_array({json_number(1)}).items.size(), 1u);
    EXPECT_EQ(json_object({{"a", JsonValue{}}}).members.size(), 1u);
}

// Only the target is checked, since the test makes no promise about what the moved-from value
// holds.
TEST(JsonValues, MovingTakesOverContainers) {
    JsonValue a = json_array({json_number(1), json_number(2)});
    JsonValue b = std::move(a);
    EXPECT_EQ(b.kind, JsonKind::Array);
    EXPECT_EQ(b.items.size(), 2u);
}

TEST(JsonMembers, ReadersFallBackOnMissingOrWrongKind) {
    JsonValue obj = json_object({{"n", json_number(2.5)},
                                 {"neg", json_number(-2.5)},
                                 {"s", json_string("text")},
                                 {"inf", json_number(std::numeric_limits<double>::infinity())},
                                 {"nan", json_number(std::nan(""))},
                                 {"big", json_number(1e12)},
                                 {"small", json_number(-1e12)}});
    // Lookup answers with a pointer, null both for an absent key and for a value that is not an
    // object.
    EXPECT_EQ(json_member(obj, "missing"), nullptr);
    EXPECT_EQ(json_member(json_array({}), "n"), nullptr);
    ASSERT_NE(json_member(obj, "s"), nullptr);

    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Truncation or rounding halves to
    // even would give 2 and -2.
    EXPECT_EQ(json_int_member(obj, "n", 7), 3);
    EXPECT_EQ(json_int_member(obj, "neg", 7), -3);
    EXPECT_EQ(json_int_member(obj, "s", 7), 7);
    // Infinity and NaN have no nearest int, so they yield the fallback 7. Finite values out of
    // range, such as 1e12 below, are clamped to the int limits instead.
    EXPECT_EQ(json_int_member(obj, "inf", 7), 7);
    EXPECT_EQ(json_int_member(obj, "nan", 7), 7);
    EXPECT_EQ(json_int_member(obj, "missing", 7), 7);
    EXPECT_EQ(json_int_member(obj, "big", 7), std::numeric_limits<int>::max());
    EXPECT_EQ(json_int_member(obj, "small", 7), std::numeric_limits<int>::min());

    EXPECT_EQ(json_number_member(obj, "n", 0.0), 2.5);
    // Unlike the int reader, the number reader passes an infinity through; its fallback is for a
    // missing member or a wrong kind.
    EXPECT_TRUE(std::isinf(json_number_member(obj, "inf", 0.0)));
    EXPECT_EQ(json_number_member(obj, "s", 9.0), 9.0);

    EXPECT_EQ(json_string_member(obj, "s", "d"), "text");
    EXPECT_EQ(json_string_member(obj, "n", "d"), "d");
    EXPECT_EQ(json_string_member(json_number(1), "s", "d"), "d");
}

TEST(JsonWrite, IndentedObjectListsMembersInKeyOrder) {
    // "b" is inserted before "a", yet the expected texts begin with "a": output order comes from
    // the key, not from insertion.
    JsonMembers members;
    members["b"] = json_number(1);
    members["a"] = json_array({json_bool(true), JsonValue{}});
    JsonValue obj = json_object(std::move(members));
    EXPECT_EQ(json_to_string(obj, 2), "{\n  \"a\": [\n    true,\n    null\n  ],\n  \"b\": 1\n}");
    // Indent 0 drops the line breaks and also the space after the colon.
    EXPECT_EQ(json_to_string(obj, 0), "{\"a\":[true,null],\"b\":1}");
}

TEST(JsonWrite, EmptyContainersAndNesting) {
    EXPECT_EQ(json_to_string(json_array({}), 2), "[]");
    EXPECT_EQ(json_to_string(json_object({}), 2), "{}");
    JsonValue nested = json_object({{"x", json_object({{"y", json_array({})}})}});
    EXPECT_EQ(json_to_string(nested, 2), "{\n  \"x\": {\n    \"y\": []\n  }\n}");
    std::string out = "prefix ";
    // The writer appends, so the prefix must survive. With indent 2 and starting depth 1, the item
    // sits at depth 2 (four spaces) and the closing bracket at depth 1 (two spaces); the opening
    // bracket gets no indentation, as the caller has already placed it on its line.
    json_write(json_array({json_number(1)}), 2, 1, out);
    EXPECT_EQ(out, "prefix [\n    1\n  ]");
}

// Non-finite values become null because JSON has no number text for them. Negative zero keeps its
// sign, and 0.1 takes 17 significant digits, enough to get the same double back.
TEST(JsonWrite, Numbers) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {3, "3"},
        {-0.0, "-0"},
        {2.5, "2.5"},
        {8999999999999999.0, "8999999999999999"},
        {9e15, "9000000000000000"},
        {1e17, "1e+17"},
        {0.1, "0.10000000000000001"},
        {-123456789.0, "-123456789"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_to_string(json_number(c.x), 2), c.text) << c.text;
    }
}

TEST(JsonWrite, StringEscapes) {
    EXPECT_EQ(json_escape_string(std::string("\x01", 1)), "\\u0001");
    // The explicit length keeps the zero byte; building from the bare literal would stop after
    // "a".
    EXPECT_EQ(json_escape_string(std::string("a\0b", 3)), "a\\u0000b");
    EXPECT_EQ(json_escape_string("\x1f"), "\\u001f");
    EXPECT_EQ(json_escape_string("q\"b\\s/\b\f\n\r\t"), "q\\\"b\\\\s/\\b\\f\\n\\r\\t");
    // 0x7f and the UTF-8 bytes are written as they are; the escapes above cover control bytes
    // below 0x20, the quote and the backslash.
    EXPECT_EQ(json_escape_string("\x7f\xc3\xa9"), "\x7f\xc3\xa9");
    EXPECT_EQ(json_to_string(json_string("\xc3\xa9"), 0), "\"\xc3\xa9\"");
}

TEST(JsonParse, Scalars) {
    EXPECT_EQ(parse_ok("null").kind, JsonKind::Null);
    EXPECT_TRUE(parse_ok(" true ").boolean);
    EXPECT_EQ(parse_ok("false").kind, JsonKind::Boolean);
    EXPECT_EQ(parse_ok("-12.5e1").number, -125.0);
    EXPECT_EQ(parse_ok("0").number, 0.0);
    EXPECT_EQ(parse_ok("1E+2").number, 100.0);
    EXPECT_EQ(parse_ok("\"a\\\"b\\/c\\\\\\b\\f\\n\\r\\t\"").string, "a\"b/c\\\b\f\n\r\t");
    // A leading UTF-8 byte order mark is skipped, though it still counts in error positions, as
    // the error table shows with byte 3.
    EXPECT_EQ(parse_ok("\xEF\xBB\xBF{}").kind, JsonKind::Object);
    // Bytes from 0x80 up are copied without a check of their UTF-8 form.
    EXPECT_EQ(parse_ok("\"\xff\xc3\xa9\"").string, "\xff\xc3\xa9");
}

TEST(JsonParse, ContainersAndDuplicateKeys) {
    JsonValue v = parse_ok(" { \"b\" : [1, {\"c\": null}] ,\"a\":1, \"a\":2 } ");
    ASSERT_EQ(v.kind, JsonKind::Object);
    // Three members are written but two remain: the repeated "a" keeps its last value, 2.
    ASSERT_EQ(v.members.size(), 2u);
    EXPECT_EQ(v.members.begin()->first, "a");
    EXPECT_EQ(json_int_member(v, "a", 0), 2);
    const JsonValue* b = json_member(v, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->items.size(), 2u);
    EXPECT_EQ(b->items[1].members.at("c").kind, JsonKind::Null);
    EXPECT_TRUE(parse_ok("[]").items.empty());
    EXPECT_TRUE(parse_ok("{ }").members.empty());
}

TEST(JsonParse, UnicodeEscapes) {
    EXPECT_EQ(parse_ok("\"\\u0041\\u00e9\\u20AC\"").string, "A\xc3\xa9\xe2\x82\xac");
    // The pair combines as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. A high
    // surrogate without its low half, as in the cases below, is encoded alone in three bytes
    // instead of being refused.
    EXPECT_EQ(parse_ok("\"\\ud83d\\ude00\"").string, "\xf0\x9f\x98\x80");
    EXPECT_EQ(parse_ok("\"\\ud83d\"").string, "\xed\xa0\xbd");
    EXPECT_EQ(parse_ok("\"\\ud83dx\"").string, "\xed\xa0\xbdx");
    // A high surrogate followed by a second high one: both stand alone.
    EXPECT_EQ(parse_ok("\"\\ud83d\\ud83d\"").string, "\xed\xa0\xbd\xed\xa0\xbd");
    // The expected string is built by count, since a literal "\0" would convert to an empty
    // string.
    EXPECT_EQ(parse_ok("\"\\u0000\"").string, std::string(1, '\0'));
}

TEST(JsonParse, ErrorsWithBytePositions) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "at byte 0: unexpected end of input"},
        {" \t\r\n", "at byte 4: unexpected end of input"},
        {"\xEF\xBB\xBF", "at byte 3: unexpected end of input"},
        {"[1,]", "at byte 3: expected number"},
        {"01", "at byte 1: trailing characters after top-level value"},
        {"+1", "at byte 0: expected number"},
        {"-", "at byte 1: expected number"},
        {"-x", "at byte 1: expected number"},
        {"1.", "at byte 2: expected digit after '.'"},
        {"1.e5", "at byte 2: expected digit after '.'"},
        {"1e", "at byte 2: expected digit in exponent"},
        {"1e+x", "at byte 3: expected digit in exponent"},
        {"tru", "at byte 0: expected 'true'"},
        {"[fals]", "at byte 1: expected 'false'"},
        {"nul", "at byte 0: expected 'null'"},
        {"\"abc", "at byte 4: unterminated string"},
        {"\"a\tb\"", "at byte 2: raw control character in string"},
        {"\"a\\", "at byte 3: unterminated escape"},
        {"\"\\q\"", "at byte 3: unknown escape"},
        {"\"\\u12\"", "at byte 3: truncated \\u escape"},
        {"\"\\u12x4\"", "at byte 3: bad hex digit in \\u escape"},
        {"\"\\ud83d\\u12\"", "at byte 9: truncated \\u escape"},
        {"[1", "at byte 2: unterminated array"},
        {"[1 2]", "at byte 3: expected ',' or ']'"},
        {"{", "at byte 1: expected member name"},
        {"{1:2}", "at byte 1: expected member name"},
        {"{\"a\" 1}", "at byte 5: expected ':' after member name"},
        {"{\"a\"", "at byte 4: expected ':' after member name"},
        {"{\"a\":1", "at byte 6: unterminated object"},
        {"{\"a\":1]", "at byte 6: expected ',' or '}'"},
        {"{\"a\":1,}", "at byte 7: expected member name"},
        {"[] x", "at byte 3: trailing characters after top-level value"},
        {"\x0b", "at byte 0: expected number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_error(c.text), c.error) << c.text;
    }
}

TEST(JsonParse, NestingIsCappedAt64LevelsBelowTheTop) {
    JsonValue v = parse_ok(nested_arrays(65, ""));
    int depth = 0;
    // Steps down through first items until an empty array: 65 brackets give 64 steps, the
    // outermost array being level 0.
    for (const JsonValue* p = &v; !p->items.empty(); p = &p->items[0]) ++depth;
    EXPECT_EQ(depth, 64);
    // The cap counts scalars too. The 65 brackets fill bytes 0 to 64, so the "1" at byte 65 is one
    // level too deep.
    EXPECT_EQ(parse_error(nested_arrays(65, "1")), "at byte 65: nesting too deep");
    // Deep input is refused at once, not walked to the end.
    EXPECT_EQ(parse_error(nested_arrays(100000, "")), "at byte 65: nesting too deep");
}

TEST(JsonParse, NumbersBeyondTheDoubleRangeAreRefused) {
    // They would otherwise become infinities and be written back as null.
    EXPECT_EQ(parse_error("1e999"), "at byte 0: number out of range");
    // The position is that of the number's first character, here the minus sign at byte 6.
    EXPECT_EQ(parse_error("{\"w\": -1e400}"), "at byte 6: number out of range");
    // 18e307 is 1.8e308, just above the largest double of about 1.797e308, so the check depends on
    // the value and not on the exponent alone.
    EXPECT_EQ(parse_error("[1, 18e307]"), "at byte 4: number out of range");
    // Values too small for a double are no loss of a setting: they read as 0.
    EXPECT_EQ(parse_ok("1e-400").number, 0.0);
    EXPECT_EQ(parse_ok("4.9e-324").number, std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(parse_ok("1.7976931348623157e308").number, std::numeric_limits<double>::max());
}

TEST(JsonParse, ErrorStringIsOptionalAndClearedOnSuccess) {
    JsonValue v;
    // A null error pointer must be accepted on the failing path, where a message would otherwise
    // be stored.
    EXPECT_FALSE(json_parse("[", v, nullptr));
    std::string error = "old";
    EXPECT_TRUE(json_parse("1", v, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(v.number, 1.0);
}

TEST(JsonRoundTrip, WrittenTextParsesBackToTheSameValue) {
    JsonValue v = json_object({
        {"name", json_string("Wall \"A\"\n\x01\xc3\xa9")},
        {"numbers",
         json_array({json_number(0.1), json_number(-0.0), json_number(1e300), json_number(5e-324),
                     json_number(123456789012345.0), json_number(1.0 / 3.0)})},
        {"flags", json_array({json_bool(false), JsonValue{}})},
        {"empty", json_object({})},
    });
    for (int indent : {0, 2, 4}) {
        const std::string text = json_to_string(v, indent);
        JsonValue back = parse_ok(text);
        // Equal text after a second writing covers the whole tree, including flags and the empty
        // object; the checks below look at the values directly, so a fault shared by both writings
        // would still show.
        EXPECT_EQ(json_to_string(back, indent), text);
        EXPECT_EQ(back.members.at("name").string, v.members.at("name").string);
        const auto& a = v.members.at("numbers").items;
        const auto& b = back.members.at("numbers").items;
        // Must stop the test on a mismatch, as the loop indexes both lists by the size of the
        // first.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].number, b[i].number) << i;
            // -0.0 == 0.0 holds, so the comparison above cannot notice a lost sign.
            EXPECT_EQ(std::signbit(a[i].number), std::signbit(b[i].number)) << i;
        }
    }
}

// Number text must not follow the process locale: a comma-decimal locale set
// globally (C and C++) must change neither written nor parsed numbers.
using CommaLocale = test_support::CommaLocaleTest;

TEST_F(CommaLocale, JsonNumbersAreUnchanged) {
    // Without a comma locale really in force, the checks below would pass and prove nothing.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    JsonValue v =
        json_array({json_number(2.5), json_number(0.1), json_number(1e17), json_number(1234567.0)});
    // A decimal comma would be more than a cosmetic change: 2.5 written as 2,5 would read back as
    // two array items.
    EXPECT_EQ(json_to_string(v, 0), "[2.5,0.10000000000000001,1e+17,1234567]");
    JsonValue back = parse_ok("[2.5, -0.125e1, 1e-400]");
    EXPECT_EQ(back.items[0].number, 2.5);
    EXPECT_EQ(back.items[1].number, -1.25);
    EXPECT_EQ(back.items[2].number, 0.0);
    EXPECT_EQ(parse_error("1e999"), "at byte 0: number out of range");
}

}  // namespace
}  // namespace zelkor
