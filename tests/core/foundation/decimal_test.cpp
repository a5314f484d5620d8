// Decimal mark mode: separators, canonical and display number text, typed
// numbers, fixed-point text, the mode chosen from the environment or locale,
// and the strict number reader.
#include "core/foundation/decimal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "comma_locale.h"
#include "platform/env.h"

namespace zelkor {
namespace {

// Restores the decimal mark after each test.
class DecimalTest : public ::testing::Test {
  protected:
    void TearDown() override { set_decimal_mark(kDecimalPoint); }
};

using DecimalMark = DecimalTest;
using CanonicalText = DecimalTest;
using DisplayText = DecimalTest;
using DisplayNumber = DecimalTest;
using FormatNumber = DecimalTest;

TEST_F(DecimalMark, QueriesFollowTheMode) {
    EXPECT_EQ(decimal_mark_mode(), kDecimalPoint);
    EXPECT_EQ(decimal_mark(), '.');
    EXPECT_EQ(list_separator_char(), ',');
    EXPECT_EQ(list_separator_text(), ", ");
    EXPECT_EQ(list_separator_chars(), ",;");
    EXPECT_TRUE(is_decimal_mark_char('.'));
    EXPECT_FALSE(is_decimal_mark_char(','));
    EXPECT_TRUE(is_list_separator_char(','));
    EXPECT_TRUE(is_list_separator_char(';'));
    EXPECT_FALSE(is_list_separator_char('.'));

    set_decimal_mark(kDecimalComma);
    EXPECT_EQ(decimal_mark_mode(), kDecimalComma);
    EXPECT_EQ(decimal_mark(), ',');
    EXPECT_EQ(list_separator_char(), ';');
    EXPECT_EQ(list_separator_text(), "; ");
    EXPECT_EQ(list_separator_chars(), ";");
    // Comma mode adds the comma as a decimal mark without giving up the point. In exchange the
    // comma stops being a list separator, which leaves the semicolon alone in that role.
    EXPECT_TRUE(is_decimal_mark_char('.'));
    EXPECT_TRUE(is_decimal_mark_char(','));
    EXPECT_FALSE(is_list_separator_char(','));
    EXPECT_TRUE(is_list_separator_char(';'));

    // Any value other than 1 behaves as point.
    set_decimal_mark(7);
    EXPECT_EQ(decimal_mark(), '.');
    EXPECT_EQ(list_separator_text(), ", ");
    EXPECT_FALSE(is_decimal_mark_char(','));
}

// White space is dropped inside the word as well as around it, and what remains must match as a
// whole: "p e r i o d" is a point, but "commas" is nothing.
TEST(DecimalMarkWord, KnownWordsIgnoringSpacesAndCase) {
    const struct {
        const char* text;
        std::optional<DecimalMarkMode> mode;
    } cases[] = {
        {"comma", kDecimalComma},  {" Comma ", kDecimalComma},
        {",", kDecimalComma},      {"C\tO\r\nMMA", kDecimalComma},
        {"dot", kDecimalPoint},    {".", kDecimalPoint},
        {"point", kDecimalPoint},  {"p e r i o d", kDecimalPoint},
        {"PERIOD", kDecimalPoint}, {"semicolon", std::nullopt},
        {"", std::nullopt},        {"commas", std::nullopt},
        {";", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_decimal_mark_word(c.text), c.mode) << c.text;
    }
}

// Runs init_decimal_mark with a chosen ZELKOR_DECIMAL and user locale, and
// puts the environment back afterwards.
class InitDecimalMark : public DecimalTest {
  protected:
    // All four values are saved before the first one is changed. A variable that was not set is
    // kept as nullopt, so that TearDown can unset it again instead of leaving it empty.
    void SetUp() override {
        for (const char* name : kNames) saved_.push_back(platform::get_env(name));
        platform::unset_env("LC_NUMERIC");
        platform::unset_env("LANG");
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                platform::set_env(kNames[i], *saved_[i]);
            } else {
                platform::unset_env(kNames[i]);
            }
        }
        // This override replaces the base version, so the decimal mark that init_decimal_mark
        // changed is reset only through this explicit call.
        DecimalTest::TearDown();
    }
    // Without a word the variable is removed, so the word of an earlier call in the same test
    // cannot carry over. The locale goes into LC_ALL, which takes precedence over LC_NUMERIC and
    // LANG.
    DecimalMarkMode init_with(std::optional<std::string> word, const char* locale) {
        if (word) {
            platform::set_env("ZELKOR_DECIMAL", *word);
        } else {
            platform::unset_env("ZELKOR_DECIMAL");
        }
        platform::set_env("LC_ALL", locale);
        init_decimal_mark();
        return decimal_mark_mode();
    }
    // The order ties the two arrays together: saved_[i] holds the earlier value of kNames[i].
    static constexpr const char* kNames[] = {"ZELKOR_DECIMAL", "LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

// Each word is paired with a locale whose own mark is the other one, so a result taken from the
// locale would show.
TEST_F(InitDecimalMark, EnvironmentWordWinsOverTheLocale) {
    EXPECT_EQ(init_with(" Comma ", "C"), kDecimalComma);
    EXPECT_EQ(init_with("p e r i o d", "de_DE.UTF-8"), kDecimalPoint);
    EXPECT_EQ(init_with(",", "en_US.UTF-8"), kDecimalComma);
}

TEST_F(InitDecimalMark, UnknownOrLongWordFallsBackToTheLocale) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    // The probe above changed the process's numeric locale. It has to go back to "C", or the last
    // check of this test would find a comma in localeconv.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(init_with(std::nullopt, "de_DE.UTF-8"), kDecimalComma);
    EXPECT_EQ(init_with(std::nullopt, "en_US.UTF-8"), kDecimalPoint);
    EXPECT_EQ(init_with("semicolon", "de_DE.UTF-8"), kDecimalComma);
    EXPECT_EQ(init_with("semicolon", "C"), kDecimalPoint);
    // 15 characters are read; 16 or more are ignored.
    EXPECT_EQ(init_with("dot" + std::string(12, ' '), "de_DE.UTF-8"), kDecimalPoint);
    // The spaces count towards the length although they would be dropped from the word. "dot" with
    // 12 spaces has 15 characters and beats the German locale; with 13 it has 16, so the locale's
    // comma decides.
    EXPECT_EQ(init_with("dot" + std::string(13, ' '), "de_DE.UTF-8"), kDecimalComma);
    EXPECT_EQ(init_with("comma" + std::string(11, ' '), "C"), kDecimalPoint);
    // Characters beyond ASCII never form a word.
    EXPECT_EQ(init_with("comm\xc3\xa1", "C"), kDecimalPoint);
    // A locale that cannot be found does not disturb a valid word, and without a word it leads to
    // the point.
    EXPECT_EQ(init_with("dot", "no_SUCH.locale"), kDecimalPoint);
    EXPECT_EQ(init_with(std::nullopt, "no_SUCH.locale"), kDecimalPoint);
    // Reading the user's locale leaves the process's own number text alone.
    EXPECT_EQ(*std::localeconv()->decimal_point, '.');
}

// In point mode a comma turns into a semicolon, in comma mode into a point. So "1,2.3" becomes
// "1;2.3" in the first, but would be "1.2.3" in the second, two points in one number, and is
// refused. A semicolon or a space starts a new number, which is why "1.2 3.4" passes, and points
// between letters are left alone.
TEST_F(CanonicalText, CommasFollowTheModeAndRunsHoldOnePoint) {
    const struct {
        const char* text;
        std::optional<std::string> point, comma;
    } cases[] = {
        {"1,5", "1;5", "1.5"},
        {"1,5;2,5", "1;5;2;5", "1.5;2.5"},
        {"1.2.3", std::nullopt, std::nullopt},
        {"1..2", std::nullopt, std::nullopt},
        {"1,2.3", "1;2.3", std::nullopt},
        {"1.2;3.4", "1.2;3.4", "1.2;3.4"},
        {"1.2 3.4", "1.2 3.4", "1.2 3.4"},
        {"a.b.c", "a.b.c", "a.b.c"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        set_decimal_mark(kDecimalPoint);
        EXPECT_EQ(canonical_number_text(c.text), c.point) << c.text;
        set_decimal_mark(kDecimalComma);
        EXPECT_EQ(canonical_number_text(c.text), c.comma) << c.text;
        EXPECT_EQ(canonical_number_text(std::string(c.text)), c.comma) << c.text;
    }
}

// A point is converted only with digits on both sides, so "12." and ".5" stay. A letter,
// underscore, colon or slash of either kind before the number marks it as part of a name or path.
// A further point blocks the change when text follows it, as in "2.5.txt", but not when it ends a
// sentence, as in "2.5. ".
TEST_F(DisplayText, CommaModeConvertsOnlyFreeStandingDecimals) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"1.5", "1,5"},
        {"12", "12"},
        {"12.", "12."},
        {"2.5. ", "2,5. "},
        {"ab1.5", "ab1.5"},
        {"file_2.5", "file_2.5"},
        {"C:1.5", "C:1.5"},
        {"2.5.txt", "2.5.txt"},
        {"1.2.3", "1.2.3"},
        {"a/1.5", "a/1.5"},
        {"x\\1.5", "x\\1.5"},
        {"-1.5 m", "-1,5 m"},
        {"w 1.25, h 2.5", "w 1,25, h 2,5"},
        {"", ""},
        {".5", ".5"},
    };
    for (const auto& c : cases) {
        set_decimal_mark(kDecimalComma);
        EXPECT_EQ(to_display_decimal(c.text), c.shown) << c.text;
        set_decimal_mark(kDecimalPoint);
        EXPECT_EQ(to_display_decimal(c.text), c.text) << c.text;
    }
}

// Once the decimals are shown with commas, a comma between numbers would be ambiguous. It becomes
// a semicolon only if a number stands before it and another, possibly signed, follows: "1.5, -2"
// gives "1,5; -2", while "1.5, x" keeps its comma.
TEST_F(DisplayText, ListsGetSemicolonsBetweenNumbersInCommaMode) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"1.5, 2.5", "1,5; 2,5"}, {"1.5, -2", "1,5; -2"}, {"1,+2", "1;+2"},
        {"1.5, x", "1,5, x"},     {"a, 2", "a, 2"},       {"3,", "3,"},
    };
    for (const auto& c : cases) {
        set_decimal_mark(kDecimalComma);
        EXPECT_EQ(to_display_number_list(c.text), c.shown) << c.text;
        set_decimal_mark(kDecimalPoint);
        EXPECT_EQ(to_display_number_list(c.text), c.text) << c.text;
    }
}

// Spaces and tabs at the ends are skipped, and the rest must be one complete number. "1,5" has a
// value only in comma mode, because in point mode its comma separates a list; "1.5" is read in
// both modes.
TEST_F(DisplayNumber, ParsesWholeTextOnly) {
    const struct {
        const char* text;
        std::optional<double> point, comma;
    } cases[] = {
        {" 2e3 ", 2000.0, 2000.0},
        {"\t-1.25\t", -1.25, -1.25},
        {"+4", 4.0, 4.0},
        {"1,5", std::nullopt, 1.5},
        {"1.5", 1.5, 1.5},
        {"1e", std::nullopt, std::nullopt},
        {"1.5 m", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"1-2", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        set_decimal_mark(kDecimalPoint);
        EXPECT_EQ(parse_display_number(c.text), c.point) << c.text;
        set_decimal_mark(kDecimalComma);
        EXPECT_EQ(parse_display_number(c.text), c.comma) << c.text;
    }
}

TEST_F(DisplayNumber, RefusesNonFiniteOutOfRangeAndHexForms) {
    for (const char* text :
         {"1e999", "-1e400", "inf", "-inf", "nan", "infinity", "0x10", "0x1p3", "1e+309"}) {
        // "1e+309" lies just past the largest double, about 1.8e308, so it is refused like the far
        // larger exponents instead of becoming infinity.
        EXPECT_EQ(parse_display_number(text), std::nullopt) << text;
    }
    // Too small for a double is no error: it reads as zero.
    EXPECT_EQ(parse_display_number("1e-400"), 0.0);
}

TEST_F(FormatNumber, FixedDecimalsWithoutNegativeZero) {
    const struct {
        double x;
        int precision;
        const char* text;
    } cases[] = {
        {-0.001, 2, "0.00"},
        {-0.01, 2, "-0.01"},
        {-0.0, 0, "0"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {1.0 / 3.0, 20, "0.333333333333333"},
        {1.7, -3, "2"},
        {1234.5678, 2, "1234.57"},
        {-1e-20, 15, "0.000000000000000"},
        {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_fixed(c.x, c.precision), c.text) << c.x << " " << c.precision;
        EXPECT_EQ(format_number(c.x, c.precision), c.text) << c.x << " " << c.precision;
    }
    // Only format_number follows the mark. format_fixed keeps the point in comma mode, so its text
    // does not depend on the setting.
    set_decimal_mark(kDecimalComma);
    EXPECT_EQ(format_number(-12.345, 2), "-12,35");
    EXPECT_EQ(format_number(-0.001, 2), "0,00");
    EXPECT_EQ(format_fixed(-12.345, 2), "-12.35");
    // The largest double still fits.
    EXPECT_EQ(format_fixed(std::numeric_limits<double>::max(), 15).size(), 309u + 16u);
}

// The count of used characters includes leading spaces, so "  -3e2x" uses 6. An exponent without
// digits is left unread: "1e" gives 1 and uses one character. "0x" without a hex digit after it
// reads as the zero alone, whereas "0x1A" is refused as a whole, and a refusal uses nothing.
TEST(ReadCDouble, ReadsLikeStrtodButRefusesNonFiniteAndHex) {
    const struct {
        const char* text;
        std::optional<double> value;
        std::size_t used;
    } cases[] = {
        {"12.5abc", 12.5, 4},
        {"  -3e2x", -300.0, 6},
        {"+.5", 0.5, 3},
        {"5.", 5.0, 2},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"7'", 7.0, 1},
        {"0x", 0.0, 1},
        {"0xg", 0.0, 1},
        {"1e-400", 0.0, 6},
        {"-0", -0.0, 2},
        {"", std::nullopt, 0},
        {".", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {"abc", std::nullopt, 0},
        {"inf", std::nullopt, 0},
        {"-nan", std::nullopt, 0},
        {"0x1A", std::nullopt, 0},
        {"0X.8p1", std::nullopt, 0},
        {"1e999", std::nullopt, 0},
        {"+-1", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a refusal that failed to write 0 would be noticed.
        std::size_t used = 99;
        EXPECT_EQ(read_c_double(c.text, used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    std::size_t used = 0;
    // The table cannot show the sign of zero, because -0.0 and 0.0 compare equal, so the sign bit
    // is tested here.
    EXPECT_TRUE(std::signbit(*read_c_double("-0", used)));
    // The smallest subnormal double must survive; only smaller values such as "1e-400" read as
    // zero.
    EXPECT_EQ(read_c_double("4.9e-324", used), std::numeric_limits<double>::denorm_min());
}

// The process's own locale must not leak into number text.
class DecimalUnderCommaLocale : public test_support::CommaLocaleTest {
  protected:
    // This fixture does not derive from DecimalTest, so it resets the mark itself. It runs after a
    // skipped SetUp too, where the base version returns without touching the locales.
    void TearDown() override {
        test_support::CommaLocaleTest::TearDown();
        set_decimal_mark(kDecimalPoint);
    }
};

TEST_F(DecimalUnderCommaLocale, NumberTextIsUnchanged) {
    // Proves that the comma locale is really in force; without it the checks below could pass
    // without testing anything.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    EXPECT_EQ(format_number(1234.5, 2), "1234.50");
    // A reader that followed the C locale would stop at the point here and would accept "2,5" in
    // the next line.
    EXPECT_EQ(parse_display_number("2.5"), 2.5);
    EXPECT_EQ(parse_display_number("2,5"), std::nullopt);
    set_decimal_mark(kDecimalComma);
    // The comma comes from the decimal mark, not from the locale, and the thousands stay ungrouped
    // although German number text groups them.
    EXPECT_EQ(format_number(1234.5, 2), "1234,50");
    EXPECT_EQ(parse_display_number("2,5"), 2.5);
}

}  // namespace
}  // namespace zelkor
