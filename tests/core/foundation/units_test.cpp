// Length units: labels and keywords, length, area, volume and angle texts in
// both decimal modes, architectural feet and inches, and the parsers of typed
// lengths and coordinates, also under a comma-decimal process locale.
#include "core/foundation/units.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <vector>

#include "comma_locale.h"

namespace zelkor {
namespace {

// Every test starts from the defaults: point mode, automatic precision, one
// decimal for angles.
void reset_unit_settings() {
    // These settings are shared by the whole process and outlive a test, so each one is put back
    // explicitly. A length precision of -1 means no override: every unit then uses its own number
    // of decimals.
    set_decimal_mark(kDecimalPoint);
    set_length_precision(-1);
    set_angle_precision(1);
}

// Resets on both sides of a test, so neither an earlier test nor a failed assertion in this one
// leaks a setting into the next. The aliases below only give each group its own suite name over
// this one fixture.
class UnitsTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_unit_settings(); }
    void TearDown() override { reset_unit_settings(); }
};

using UnitTable = UnitsTest;
using LengthText = UnitsTest;
using Architectural = UnitsTest;
using MeasureText = UnitsTest;
using ParseLength = UnitsTest;
using ParsePoint = UnitsTest;

constexpr const char* kInch = "\"";

TEST_F(UnitTable, LabelsSymbolsKeywordsAndFactors) {
    // The last two rows lie just outside the valid range 0 to 5 and must behave as metres in every
    // column. Architectural shares the inch symbol and factor, but its 4 is an exponent:
    // sixteenths of an inch, not four decimals.
    const struct {
        LengthUnit unit;
        const char* label;
        const char* symbol;
        const char* keyword;
        double per_metre;
        int decimals;
    } cases[] = {
        {kUnitMillimetres, "Decimal - Millimeters (mm)", "mm", "mm", 1000.0, 0},
        {kUnitCentimetres, "Decimal - Centimeters (cm)", "cm", "cm", 100.0, 1},
        {kUnitMetres, "Decimal - Meters (m)", "m", "m", 1.0, 2},
        {kUnitInches, "Decimal - Inches (\")", "\"", "in", 39.37007874015748, 2},
        {kUnitFeet, "Decimal - Feet (')", "'", "ft", 3.2808398950131235, 2},
        {kUnitArchitectural, "Architectural (5' 6 1/2\")", "\"", "arch", 39.37007874015748, 4},
        {-1, "Decimal - Meters (m)", "m", "m", 1.0, 2},
        {6, "Decimal - Meters (m)", "m", "m", 1.0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(length_unit_label(c.unit), c.label) << c.unit;
        EXPECT_EQ(length_unit_symbol(c.unit), c.symbol) << c.unit;
        EXPECT_EQ(length_unit_keyword(c.unit), c.keyword) << c.unit;
        // Compared exactly, so the table holds the factors to full double precision: 1 / 0.0254 =
        // 39.37007874015748 and 1 / 0.3048 = 3.2808398950131235.
        EXPECT_EQ(units_per_metre(c.unit), c.per_metre) << c.unit;
        EXPECT_EQ(display_precision(c.unit), c.decimals) << c.unit;
    }
    EXPECT_EQ(parse_length_unit_keyword("arch"), kUnitArchitectural);
    EXPECT_EQ(parse_length_unit_keyword("mm"), kUnitMillimetres);
    EXPECT_EQ(parse_length_unit_keyword("ft"), kUnitFeet);
    // Keywords match exactly: a capital, a leading space or the display symbol in place of "in" is
    // refused rather than replaced by a default unit.
    EXPECT_EQ(parse_length_unit_keyword("Arch"), std::nullopt);
    EXPECT_EQ(parse_length_unit_keyword(" m"), std::nullopt);
    EXPECT_EQ(parse_length_unit_keyword("\""), std::nullopt);
}

TEST_F(UnitTable, PrecisionSettingsAreClamped) {
    // Length precision is held to -1 through 6, where -1 is itself a valid value, so -5 becomes
    // "automatic" and not zero decimals.
    set_length_precision(-5);
    EXPECT_EQ(length_precision(), -1);
    set_length_precision(9);
    EXPECT_EQ(length_precision(), 6);
    // An override replaces the unit's own count, which for millimetres is 0.
    EXPECT_EQ(display_precision(kUnitMillimetres), 6);
    set_length_precision(3);
    for (LengthUnit u = 0; u <= 5; ++u) EXPECT_EQ(display_precision(u), 3);
    // Angles have no automatic value: the range is 0 to 3, so a negative setting ends at 0.
    set_angle_precision(7);
    EXPECT_EQ(angle_precision(), 3);
    set_angle_precision(-2);
    EXPECT_EQ(angle_precision(), 0);
}

TEST_F(UnitTable, SuffixCharactersAndIntegers) {
    // The accepted letters are those of mm, cm, km, in and ft in either case, together with the
    // foot and inch marks.
    for (char c : std::string("\"'CFIKMNTcfikmnt")) EXPECT_TRUE(is_unit_suffix_char(c)) << c;
    for (char c : std::string("eEaAoOrRsS 0.-/")) EXPECT_FALSE(is_unit_suffix_char(c)) << c;
    EXPECT_EQ(format_integer(0), "0");
    EXPECT_EQ(format_integer(-42), "-42");
    // The smallest 64-bit integer has no positive counterpart, so code that negated the value
    // before printing it would overflow here.
    EXPECT_EQ(format_integer(INT64_MIN), "-9223372036854775808");
}

TEST_F(LengthText, DecimalUnitsInBothModes) {
    // The row of -0.001 m rounds to zero at two decimals and must lose its minus sign. Unit 42 is
    // unknown and is shown in metres.
    const struct {
        float length;
        LengthUnit unit;
        const char* point;
        const char* comma;
    } cases[] = {
        {1.0f, kUnitMillimetres, "1000 mm", "1000 mm"},
        {0.5f, kUnitMetres, "0.50 m", "0,50 m"},
        {0.0254f, kUnitInches, "1.00\"", "1,00\""},
        {0.3048f, kUnitFeet, "1.00'", "1,00'"},
        {0.123f, kUnitCentimetres, "12.3 cm", "12,3 cm"},
        {-0.001f, kUnitMetres, "0.00 m", "0,00 m"},
        {2.0f, 42, "2.00 m", "2,00 m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_length(c.length, c.unit), c.point) << c.length;
        set_decimal_mark(kDecimalComma);
        EXPECT_EQ(format_length(c.length, c.unit), c.comma) << c.length;
        // The next row starts with a point-mode check, so the mark has to be put back inside the
        // loop.
        set_decimal_mark(kDecimalPoint);
    }
    // An explicit precision is not bound by the limit of 6 that the setting has, but it has a
    // higher limit of its own: asking for 20 gives fewer decimals.
    EXPECT_EQ(format_length_with_precision(1.0f, kUnitMetres, 20), "1.000000000000000 m");
}

TEST_F(LengthText, OverrideSetsDecimalsForEveryUnit) {
    set_length_precision(3);
    EXPECT_EQ(format_length(1.0f, kUnitMillimetres), "1000.000 mm");
    EXPECT_EQ(format_length(1.0f, kUnitFeet), "3.281'");
    // Architectural lengths then use eighths of an inch.
    EXPECT_EQ(format_length(0.0254f * 1.125f, kUnitArchitectural), "1 1/8\"");
    // Clamped to 6, the setting gives six decimals in metres and a finest fraction of 1/2^6 = 1/64
    // inch in architectural texts.
    set_length_precision(9);
    EXPECT_EQ(format_length(1.0f, kUnitMetres), "1.000000 m");
    EXPECT_EQ(format_length(0.0254f / 64.0f, kUnitArchitectural), "1/64\"");
}

TEST_F(LengthText, ApproximateMarksRoundedValues) {
    // 0.0015 m is 1.5 mm, which zero decimals turn into 2; the half millimetre lost calls for the
    // mark.
    EXPECT_EQ(format_length_approx(0.0015f, kUnitMillimetres), "~ 2 mm");
    // Float noise of the stored length stays below the tolerance.
    EXPECT_EQ(format_length_approx(0.002f, kUnitMillimetres), "2 mm");
    EXPECT_EQ(format_length_approx(0.1f, kUnitMetres), "0.10 m");
    // Two decimals drop 0.003 m, hence the mark; with three decimals, as in the next check,
    // nothing is lost and the mark goes away.
    EXPECT_EQ(format_length_approx(0.123f, kUnitMetres), "~ 0.12 m");
    EXPECT_EQ(format_length_approx_with_precision(0.123f, kUnitMetres, 3), "0.123 m");
    // Architectural: rounded unless a whole number of 1/16 inches.
    EXPECT_EQ(format_length_approx(0.0254f * 66.5f, kUnitArchitectural), "5' 6 1/2\"");
    // 66.51 inches are 1064.16 sixteenths. They round to 1064, the same text as 66.5 inches, and
    // only the mark tells the two apart.
    EXPECT_EQ(format_length_approx(0.0254f * 66.51f, kUnitArchitectural), "~ 5' 6 1/2\"");
    // Precision 1 means halves of an inch: 0.7 is 1.4 halves, which rounds to one half.
    EXPECT_EQ(format_length_approx_with_precision(0.0254f * 0.7f, kUnitArchitectural, 1),
              "~ 1/2\"");
    EXPECT_TRUE(is_rounded(1.5, 0));
    // The 0.00005 is lost at four decimals but is itself the fifth decimal, so the next check,
    // with five, reports no rounding.
    EXPECT_TRUE(is_rounded(2.00005, 4));
    EXPECT_FALSE(is_rounded(2.00005, 5));
    EXPECT_TRUE(is_rounded(0.126, 2));
    // The tolerance is not one fixed amount: a difference of 0.0001 is passed over here, while the
    // smaller 0.00005 above counts as rounded.
    EXPECT_FALSE(is_rounded(123456.0001, 0));
}

TEST_F(LengthText, ListsUseTheModeSeparator) {
    const std::vector<float> lengths = {0.5f, 1.25f};
    EXPECT_EQ(format_length_list(lengths, kUnitMetres), "0.50 m, 1.25 m");
    set_decimal_mark(kDecimalComma);
    // With a comma inside the numbers, a comma between them would be ambiguous, so the separator
    // becomes a semicolon.
    EXPECT_EQ(format_length_list(lengths, kUnitMetres), "0,50 m; 1,25 m");
    set_decimal_mark(kDecimalPoint);
    const std::vector<float> rounded = {0.0015f};
    EXPECT_EQ(format_length_list(rounded, kUnitMillimetres), "~ 2 mm");
    EXPECT_EQ(format_length_list({}, kUnitMetres), "");
    const std::vector<float> mixed = {0.5f, 1.2549f};
    // The mark belongs to the single item, not to the list: 50 cm is exact, while 125.49 cm is
    // rounded to 125.
    EXPECT_EQ(format_length_list_with_precision(mixed, kUnitCentimetres, 0), "50 cm, ~ 125 cm");
}

TEST_F(Architectural, FeetInchesAndFractions) {
    // The exponent sets the finest fraction, 1/2^exponent inch, and fractions are reduced: 6.25
    // inches at 4 are 6 4/16, shown as 6 1/4. Rounding comes before the split into feet, so 11.99
    // becomes 12 inches and carries to 1' 0" instead of showing 12". Once there are feet, zero
    // inches are still written, and -0.01 rounds to zero without a sign.
    const struct {
        double inches;
        int exponent;
        const char* text;
    } cases[] = {
        {0.0, 4, "0\""},      {0.5, 4, "1/2\""},         {66.5, 4, "5' 6 1/2\""},
        {60.0, 4, "5' 0\""},  {60.5, 4, "5' 0 1/2\""},   {6.0, 4, "6\""},
        {6.25, 4, "6 1/4\""}, {-66.5, 4, "-5' 6 1/2\""}, {-0.01, 4, "0\""},
        {0.05, 4, "1/16\""},  {11.99, 4, "1' 0\""},      {6.25, 0, "6\""},
        {6.75, 0, "7\""},     {6.25, 9, "6 1/4\""},      {1.0 / 64.0, -1, "0\""},
        {24.0, 4, "2' 0\""},
    };
    for (const auto& c : cases) {
        // The table is in inches for easy reading, but the function takes metres.
        EXPECT_EQ(format_architectural(c.inches * 0.0254, c.exponent), c.text) << c.inches;
    }
    EXPECT_EQ(format_length(0.0254f * 66.5f, kUnitArchitectural), "5' 6 1/2\"");
}

TEST_F(MeasureText, AreasVolumesAndAngles) {
    // Values come in square metres and are scaled by the square of the length factor: 1.5 x 100 x
    // 100 = 15000.
    EXPECT_EQ(format_area(1.5, kUnitCentimetres), "15000.0 cm\u00B2");
    EXPECT_EQ(format_area(2.0, kUnitMillimetres), "2000000 mm\u00B2");
    EXPECT_EQ(format_area(1.0, kUnitMetres), "1.00 m\u00B2");
    // Measures write "in" and "ft" where lengths use the quote marks, since a squared quote mark
    // would be unreadable. Architectural areas are given in square feet, not square inches.
    EXPECT_EQ(format_area(1.0, kUnitInches), "1550.00 in\u00B2");
    EXPECT_EQ(format_area(1.0, kUnitFeet), "10.76 ft\u00B2");
    EXPECT_EQ(format_area(1.0, kUnitArchitectural), "10.76 ft\u00B2");
    // These volumes have decimal counts of their own, unlike those of lengths: none for
    // centimetres, one for inches and three for metres.
    EXPECT_EQ(format_volume(1.0, kUnitMillimetres), "1000000000 mm\u00B3");
    EXPECT_EQ(format_volume(1.0, kUnitCentimetres), "1000000 cm\u00B3");
    EXPECT_EQ(format_volume(1.0, kUnitInches), "61023.7 in\u00B3");
    EXPECT_EQ(format_volume(1.0, kUnitFeet), "35.31 ft\u00B3");
    EXPECT_EQ(format_volume(0.5, 17), "0.500 m\u00B3");
    EXPECT_EQ(format_area_m2(2.5), "2.50 m\u00B2");
    EXPECT_EQ(format_degrees(45.0), "45.0\u00B0");
    set_angle_precision(3);
    EXPECT_EQ(format_degrees(-12.34567), "-12.346\u00B0");
    set_angle_precision(0);
    // -0.4 rounds to zero, and the minus sign must go with it.
    EXPECT_EQ(format_degrees(-0.4), "0\u00B0");

    set_decimal_mark(kDecimalComma);
    set_angle_precision(2);
    EXPECT_EQ(format_area(1.5, kUnitCentimetres), "15000,0 cm\u00B2");
    EXPECT_EQ(format_area_m2(2.5), "2,50 m\u00B2");
    EXPECT_EQ(format_degrees(22.5), "22,50\u00B0");
    EXPECT_EQ(format_fixed_localized(-0.004, 2), "0,00");
}

// An area or a volume as the model shows it: in the unit's square or cube at the display
// precision (the model's setting, else the unit's), rounded to the six significant digits a
// float measure carries, so the noise of a float sum never shows: the 21.12 m³ that a float
// volume gives as 21.119989395 reads 21.12 m³ in metres and 21120000000 mm³ in millimetres.
TEST_F(MeasureText, AreasAndVolumesAtTheDisplayPrecision) {
    struct Case {
        double value;
        LengthUnit unit;
        int precision;  // the model's setting, -1 for the unit's own
        bool volume;
        const char* text;
    };
    // Rounding to six digits happens after conversion and before the decimals are written:
    // 61023.744 cubic inches become 61023.7 and read 61023.70. In the same way 24.3299987 m²
    // becomes 24330000 mm². The last row shows that architectural areas keep two decimals even
    // when the setting is 0.
    const Case cases[] = {
        {21.119989395, kUnitMillimetres, -1, true, "21120000000 mm\u00B3"},
        {21.119989395, kUnitCentimetres, -1, true, "21120000.0 cm\u00B3"},
        {21.119989395, kUnitMetres, -1, true, "21.12 m\u00B3"},
        {21.119989395, kUnitMetres, 3, true, "21.120 m\u00B3"},
        {21.119989395, kUnitMetres, 0, true, "21 m\u00B3"},
        {1.0, kUnitInches, -1, true, "61023.70 in\u00B3"},
        {1.0, kUnitFeet, -1, true, "35.31 ft\u00B3"},
        {1.0, kUnitArchitectural, -1, true, "35.31 ft\u00B3"},
        {0.0, kUnitMetres, -1, true, "0.00 m\u00B3"},
        {-2.5, kUnitMetres, -1, true, "-2.50 m\u00B3"},
        {24.33, kUnitMillimetres, -1, false, "24330000 mm\u00B2"},
        {24.3299987, kUnitMillimetres, -1, false, "24330000 mm\u00B2"},
        {1.5, kUnitCentimetres, -1, false, "15000.0 cm\u00B2"},
        {1.0, kUnitMetres, -1, false, "1.00 m\u00B2"},
        {1.0, kUnitFeet, 1, false, "10.8 ft\u00B2"},
        {1.0, kUnitArchitectural, 0, false, "10.76 ft\u00B2"},
    };
    for (const Case& c : cases) {
        // Set for every row, including -1, because the setting of the row before would otherwise
        // still apply.
        set_length_precision(c.precision);
        EXPECT_EQ(
            c.volume ? format_volume_shown(c.value, c.unit) : format_area_shown(c.value, c.unit),
            c.text)
            << c.value << " in unit " << c.unit << " at precision " << c.precision;
    }
    set_length_precision(-1);
    set_decimal_mark(kDecimalComma);
    EXPECT_EQ(format_volume_shown(21.119989395, kUnitMetres), "21,12 m\u00B3");
}

TEST_F(ParseLength, DefaultUnitAndSuffixes) {
    // An empty optional means the text is refused. An unknown suffix is ignored and the given unit
    // applies, so "3 metres" with millimetres is 0.003. A bare fraction is in inches whatever the
    // unit, but "1/0" is no fraction and reads as the plain number 1. A leading minus covers feet
    // and inches together, while the dash in "5'-6" merely separates them.
    const struct {
        const char* text;
        LengthUnit unit;
        std::optional<double> metres;
    } cases[] = {
        {"25", kUnitMillimetres, 0.025},
        {"2.5cm", kUnitMillimetres, 0.025},
        {"1 m", kUnitMillimetres, 1.0},
        {"3 metres", kUnitMillimetres, 0.003},
        {"12 xyz", kUnitMillimetres, 0.012},
        {"abc", kUnitMillimetres, std::nullopt},
        {"", kUnitMillimetres, std::nullopt},
        {"2 KM", kUnitMetres, 2000.0},
        {"4 in", kUnitMetres, 4 * 0.0254},
        {"2 ft", kUnitMetres, 2 * 0.3048},
        {"-1.5 MM", kUnitMetres, -0.0015},
        {" 7", kUnitCentimetres, 0.07},
        {"5'6", kUnitFeet, 5 * 0.3048 + 6 * 0.0254},
        {"5'", kUnitFeet, 5 * 0.3048},
        {"6\"", kUnitFeet, 6 * 0.0254},
        {"1/2", kUnitFeet, 0.5 * 0.0254},
        {"1/2", kUnitMetres, 0.5 * 0.0254},
        {"-5' 6 1/2\"", kUnitFeet, -(5 * 0.3048 + 6.5 * 0.0254)},
        {"5'-6", kUnitMetres, 5 * 0.3048 + 6 * 0.0254},
        {"10", kUnitInches, 0.254},
        {"1..2", kUnitMetres, std::nullopt},
        {"1/0", kUnitMetres, 1.0},
    };
    for (const auto& c : cases) {
        auto v = parse_length_text(c.text, c.unit);
        // Stops the test on a mismatch, so the expected value is never read from an empty optional
        // below.
        ASSERT_EQ(v.has_value(), c.metres.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.metres, 1e-12) << c.text;
        }
    }
    // The same texts against worked-out results: 5 feet are 1.524 m and 6 inches 0.1524 m,
    // together 1.6764.
    EXPECT_NEAR(*parse_length_text("5'6", kUnitFeet), 1.6764, 1e-12);
    EXPECT_NEAR(*parse_length_text("-5' 6 1/2\"", kUnitFeet), -1.6891, 1e-12);
}

TEST_F(ParseLength, CommaModeReadsDecimalCommas) {
    set_decimal_mark(kDecimalComma);
    EXPECT_DOUBLE_EQ(*parse_length_text("2,5 cm", kUnitMillimetres), 0.025);
    EXPECT_DOUBLE_EQ(*parse_length_text("1,5", kUnitMetres), 1.5);
    set_decimal_mark(kDecimalPoint);
    // In point mode the comma ends the number.
    EXPECT_DOUBLE_EQ(*parse_length_text("1,5", kUnitMetres), 1.0);
}

TEST_F(ParseLength, RefusesNonFiniteOutOfRangeAndHex) {
    // "1e308 km" is a finite number as typed and overflows only when multiplied by 1000, so the
    // result has to be checked after scaling as well as the number before it.
    for (const char* text : {"1e999", "-1e999 mm", "inf", "nan", "infinity m", "0x10", "0x1p4 mm",
                             "1e308 km", "2e308'6"}) {
        EXPECT_EQ(parse_length_text(text, kUnitMetres), std::nullopt) << text;
    }
    // Too small is not an error: the value underflows to zero and is accepted.
    EXPECT_EQ(parse_length_text("1e-400", kUnitMetres), 0.0);
}

TEST_F(ParseLength, Helpers) {
    // Accepts only a whole text that starts with a digit: no sign, no leading point, no trailing
    // blank, no hex and nothing that overflows.
    EXPECT_EQ(parse_plain_number("12.5"), 12.5);
    EXPECT_EQ(parse_plain_number(".5"), std::nullopt);
    EXPECT_EQ(parse_plain_number("-1"), std::nullopt);
    EXPECT_EQ(parse_plain_number("1 "), std::nullopt);
    EXPECT_EQ(parse_plain_number("0x10"), std::nullopt);
    EXPECT_EQ(parse_plain_number("1e999"), std::nullopt);
    EXPECT_EQ(parse_fraction("3/4"), 0.75);
    // A zero denominator gives no value instead of an infinity.
    EXPECT_EQ(parse_fraction("3/0"), std::nullopt);
    EXPECT_EQ(parse_fraction("34"), std::nullopt);
    EXPECT_EQ(parse_fraction("1/2/3"), std::nullopt);
    EXPECT_EQ(parse_inches(" 6 1/2\" "), 6.5);
    // Between whole inches and a fraction a dash is a separator, not a minus: 6 + 1/2 = 6.5.
    EXPECT_EQ(parse_inches("6-1/2"), 6.5);
    EXPECT_EQ(parse_inches("6 - 1/2"), 6.5);
    EXPECT_EQ(parse_inches("7 \""), 7.0);
    EXPECT_EQ(parse_inches("\""), std::nullopt);
    EXPECT_EQ(parse_inches("x 1/2"), std::nullopt);
    EXPECT_EQ(parse_architectural_length("5'"), 5 * 0.3048);
    EXPECT_EQ(parse_architectural_length("'6"), std::nullopt);
    // Without a foot mark, an inch mark or a fraction the text is not architectural; a bare number
    // is left to be read in the current unit.
    EXPECT_EQ(parse_architectural_length("5"), std::nullopt);
    EXPECT_EQ(parse_architectural_length("5' x"), std::nullopt);
    EXPECT_DOUBLE_EQ(*parse_architectural_length("-3/4"), -0.75 * 0.0254);
}

TEST_F(ParsePoint, BracketsPartsAndUnits) {
    // The opening bracket decides the kind of point: square for absolute, angle for relative.
    auto p = parse_point_text("[1, 2, 3]", kUnitMetres);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 1.0);
    EXPECT_EQ(p->y, 2.0);
    EXPECT_EQ(p->z, 3.0);
    EXPECT_FALSE(p->relative);

    // Blanks around the text are allowed and the closing bracket may be left out, although a wrong
    // one is refused further down.
    p = parse_point_text(" <0,0,1.5 ", kUnitMetres);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->z, 1.5);
    EXPECT_TRUE(p->relative);

    // Each part may carry its own unit, and the default applies only to parts without one: 3 ft =
    // 0.9144 m.
    p = parse_point_text("[1 m, 20 cm, 3 ft]", kUnitMillimetres);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->x, 1.0);
    EXPECT_DOUBLE_EQ(p->y, 0.2);
    EXPECT_DOUBLE_EQ(p->z, 0.9144);

    // Parts also take feet and inches; the 1/2 is half an inch, 0.0127 m, even though the default
    // is metres.
    p = parse_point_text("<-5'6, 1/2, 10 MM>", kUnitMetres);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->x, -1.6764);
    EXPECT_DOUBLE_EQ(p->y, 0.0127);
    EXPECT_DOUBLE_EQ(p->z, 0.01);

    // Semicolons separate parts in point mode too, and a plus sign is allowed.
    p = parse_point_text("[100; 200; +300]", kUnitMillimetres);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->z, 0.3);

    // Points are read more strictly than single lengths: an exponent or an unknown suffix such as
    // "meter" refuses the whole point, where a single length would take the exponent or ignore the
    // suffix. A wrong number of parts, an empty part and a closing bracket of the other kind or
    // doubled are refused as well.
    for (const char* text :
         {"[1, 2]", "[1, 2, 3, 4]", "[1e3, 0, 0]", "[1 meter, 0, 0]", "(1, 2, 3)", "1, 2, 3",
          "[1, , 3]", "[1, 2, 3>", "", "[", "[]", "[1 mi, 2, 3]", "[a, 2, 3]", "[., 2, 3]",
          "[1e999, 0, 0]", "[1, 2, 3]]"}) {
        EXPECT_EQ(parse_point_text(text, kUnitMetres), std::nullopt) << text;
    }
}

TEST_F(ParsePoint, CommaModeSeparatesWithSemicolons) {
    set_decimal_mark(kDecimalComma);
    auto p = parse_point_text("[1; 2; 3]", kUnitMetres);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->y, 2.0);
    p = parse_point_text("[1,5; 2; 3,25]", kUnitMetres);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 1.5);
    EXPECT_EQ(p->z, 3.25);
    // Its commas become decimal points.
    EXPECT_EQ(parse_point_text("[1, 2, 3]", kUnitMetres), std::nullopt);
}

// The process locale must not change any unit text or parse.
class UnitsUnderCommaLocale : public test_support::CommaLocaleTest {
  protected:
    // This override hides the base class's version, which therefore has to be called by hand.
    // Teardown runs the two steps in reverse order.
    void SetUp() override {
        reset_unit_settings();
        test_support::CommaLocaleTest::SetUp();
    }
    void TearDown() override {
        test_support::CommaLocaleTest::TearDown();
        reset_unit_settings();
    }
};

TEST_F(UnitsUnderCommaLocale, TextsAndParsesAreUnchanged) {
    // Guards the test itself: without a comma in the process locale, the checks below would pass
    // without proving anything.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    EXPECT_EQ(format_length(0.5f, kUnitMetres), "0.50 m");
    EXPECT_EQ(format_length_approx(0.0015f, kUnitMillimetres), "~ 2 mm");
    EXPECT_EQ(format_length_approx(0.002f, kUnitMillimetres), "2 mm");
    EXPECT_EQ(format_length(0.0254f * 66.5f, kUnitArchitectural), "5' 6 1/2\"");
    EXPECT_EQ(format_area(1.5, kUnitCentimetres), "15000.0 cm\u00B2");
    EXPECT_EQ(format_degrees(45.0), "45.0\u00B0");
    EXPECT_DOUBLE_EQ(*parse_length_text("2.5cm", kUnitMillimetres), 0.025);
    // The comma still ends the number at 2, and the rest, ",5cm", is no known suffix, so the
    // result is 2 mm. A parser that followed the locale would read 2.5 cm.
    EXPECT_EQ(parse_length_text("2,5cm", kUnitMillimetres), 0.002);
    auto p = parse_point_text("[1.5, 2, 3]", kUnitMetres);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 1.5);
    EXPECT_EQ(parse_length_text("1e999", kUnitMetres), std::nullopt);
}

}  // namespace
}  // namespace zelkor
