// The window's texts of lengths, points, angles and dates, and the readers of
// typed lengths and points, under both decimal marks and several units.
#include "app/document/wide_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/app_state.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"

namespace zelkor {
namespace {

// Fixture for the text functions, which read their settings from outside their arguments: the
// decimal mark and the length precision are global, the unit belongs to the document. Both globals
// are set before each test and put back after it, so that a test which changes them does not
// affect the next.
class WideTexts : public ::testing::Test {
  protected:
    WideTexts() : guard_(state_) {
        set_decimal_mark(kDecimalPoint);
        // -1 leaves the number of decimals to the unit: 2 for metres and 0 for millimetres in the
        // plain texts below.
        set_length_precision(-1);
        state_.document.length_unit = kUnitMetres;
    }
    ~WideTexts() override {
        set_decimal_mark(kDecimalPoint);
        set_length_precision(-1);
    }
    AppState state_;
    // Declared after state_, so it is built after the state it refers to and destroyed before it.
    ScopedAppState guard_;
};

TEST_F(WideTexts, LengthsInTheDocumentUnitWithTheRoundingMark) {
    // The fine text has one decimal more than the plain one. The mark "~" depends on the decimals
    // shown: 0.0126 m is "~ 13 mm" when plain but exactly "12.6 mm" when fine.
    struct Case {
        LengthUnit unit;
        int precision;
        float metres;
        const char* plain;
        const char* fine;
    };
    for (const Case& c : std::vector<Case>{
             {kUnitMetres, -1, 2.5f, "2.50 m", "2.500 m"},
             {kUnitMetres, -1, 1.0f / 3.0f, "~ 0.33 m", "~ 0.333 m"},
             {kUnitMillimetres, -1, 0.0126f, "~ 13 mm", "12.6 mm"},
             {kUnitCentimetres, 3, 0.5f, "50.000 cm", "50.0000 cm"},
             {kUnitMetres, 9, 1.0f, "1.000000 m", "1.0000000 m"},  // the override is held to 6
         }) {
        state_.document.length_unit = c.unit;
        set_length_precision(c.precision);
        EXPECT_EQ(wide_length_text(c.metres), c.plain) << c.metres;
        EXPECT_EQ(wide_length_text_fine(c.metres), c.fine) << c.metres;
    }
}

TEST_F(WideTexts, ListsAndPointsFollowTheDecimalMark) {
    const std::vector<float> two{1.5f, 2.0f};
    const std::vector<float> point{1.0f, 1.0f / 3.0f, 3.0f};
    EXPECT_EQ(wide_length_list_text(two), "1.50 m, 2.00 m");
    // A point uses the fine form with three decimals, while lists and bracketed coordinates use
    // the plain one with two.
    EXPECT_EQ(wide_point_text(point), "1.000 m, ~ 0.333 m, 3.000 m");  // each coordinate tested alone
    EXPECT_EQ(wide_coordinates_text({1, 2, 3}), "(1.00 m, 2.00 m, 3.00 m)");
    set_decimal_mark(kDecimalComma);
    // Once the comma is the decimal mark it can no longer part the items, so the list changes to
    // semicolons.
    EXPECT_EQ(wide_length_list_text(two), "1,50 m; 2,00 m");
    EXPECT_EQ(wide_coordinates_text({1, 2, 3}), "(1,00 m; 2,00 m; 3,00 m)");
    EXPECT_EQ(wide_length_list_text({}), "");
}

TEST_F(WideTexts, AnglesMillimetresAndDays) {
    EXPECT_EQ(format_radians(static_cast<float>(M_PI / 2)), "90.0\xc2\xb0");
    // A tiny negative angle rounds to zero and must lose its sign.
    EXPECT_EQ(format_radians(-1e-6f), "0.0\xc2\xb0");
    EXPECT_EQ(format_radians(-0.5f), "-28.6\xc2\xb0");
    set_decimal_mark(kDecimalComma);
    EXPECT_EQ(format_radians(0.5f), "28,6\xc2\xb0");
    // Millimetres keep a point whatever the mark.
    EXPECT_EQ(format_millimetres(0.0123456f), "12.35 mm");
    EXPECT_EQ(format_millimetres(1.0f), "1000 mm");
    EXPECT_EQ(format_millimetres(-0.0000051f), "-0.01 mm");  // half away from zero
    EXPECT_EQ(format_millimetres(-0.000001f), "0 mm");       // never "-0"
    set_decimal_mark(kDecimalPoint);
    struct Day {
        std::int32_t day;
        const char* text;
    };
    // Day 60 is 1 March, so the year has 365 days and no 29 February. Numbers outside 1 to 365 are
    // held to the nearest end: 400 gives 31 Dec, and 0, -7 and the smallest integer give 1 Jan.
    for (const Day& d : std::vector<Day>{{1, "1 Jan"},
                                         {59, "28 Feb"},
                                         {60, "1 Mar"},
                                         {334, "30 Nov"},
                                         {335, "1 Dec"},
                                         {365, "31 Dec"},
                                         {400, "31 Dec"},
                                         {0, "1 Jan"},
                                         {-7, "1 Jan"},
                                         {std::numeric_limits<std::int32_t>::min(), "1 Jan"}})
        EXPECT_EQ(format_day_of_year(d.day), d.text) << d.day;
}

TEST_F(WideTexts, SeparatorsAndCanonicalText) {
    // The comma parts dimensions only while the point is the decimal mark.
    EXPECT_EQ(dimension_separator_chars(), "xX*,;");
    // The same typed text has two readings: here the comma is a separator and becomes ";", giving
    // 1, 5 and 2. Under the comma mark below it is 1.5 by 2.
    EXPECT_EQ(canonical_typed_text("1,5x2"), "1;5x2");
    // Two decimal marks in one number cannot be read, and the answer is an empty text.
    EXPECT_EQ(canonical_typed_text("1.2.3"), "");
    set_decimal_mark(kDecimalComma);
    EXPECT_EQ(dimension_separator_chars(), "xX*;");
    EXPECT_EQ(canonical_typed_text("1,5x2"), "1.5x2");
    EXPECT_EQ(canonical_typed_text("1,5,5"), "");
}

TEST_F(WideTexts, TypedLengths) {
    float v = -7.0f;
    EXPECT_TRUE(parse_typed_length("2", v));
    EXPECT_FLOAT_EQ(v, 2.0f);
    // A typed unit wins over the document's metres.
    EXPECT_TRUE(parse_typed_length("250mm", v));
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_TRUE(parse_typed_length("5'6\"", v));
    // 5 feet 6 inches are 66 inches, and 66 x 0.0254 m is 1.6764 m.
    EXPECT_NEAR(v, 1.6764f, 1e-5f);
    state_.document.length_unit = kUnitMillimetres;
    EXPECT_TRUE(parse_typed_length("40", v));
    // A bare number counts in the document's unit, so 40 is now 40 mm.
    EXPECT_FLOAT_EQ(v, 0.04f);
    // A typographic quote is never a foot or inch mark: the number stays in the document's unit.
    EXPECT_TRUE(parse_typed_length("5\xe2\x80\x99", v));
    EXPECT_FLOAT_EQ(v, 0.005f);
    EXPECT_TRUE(parse_typed_length("6\xe2\x80\x9d", v));
    EXPECT_FLOAT_EQ(v, 0.006f);
    // Refused: nothing is stored.
    v = -7.0f;
    // Besides empty and malformed text, this covers numbers too large for a float, both with an
    // exponent and written out, and the words for not-a-number and infinity.
    for (const char* bad : {"", "abc", "1..2", "\xe2\x80\x99", "1e300", "nan", "inf",
                            "4000000000000000000000000000000000000000000000000000"})
        EXPECT_FALSE(parse_typed_length(bad, v)) << bad;
    EXPECT_EQ(v, -7.0f);
}

TEST_F(WideTexts, TypedPoints) {
    Vec3 p{9, 9, 9};
    bool relative = false;
    EXPECT_TRUE(parse_typed_point("[1, 2, 3]", nullptr, p, relative));
    EXPECT_FALSE(relative);
    EXPECT_EQ(p, (Vec3{1, 2, 3}));
    // Angle brackets mean an offset from a base point. Without one the call fails and leaves the
    // point alone.
    EXPECT_FALSE(parse_typed_point("<1, 0, 0>", nullptr, p, relative));
    EXPECT_TRUE(relative);  // stored all the same
    EXPECT_EQ(p, (Vec3{1, 2, 3}));
    const Vec3 base{1, 1, 1};
    // The closing bracket may be missing. The offset (1, 0, 0) is added to the base (1, 1, 1),
    // which gives (2, 1, 1).
    EXPECT_TRUE(parse_typed_point("<1, 0, 0", &base, p, relative));
    EXPECT_EQ(p, (Vec3{2, 1, 1}));
    relative = false;
    // Refused in turn: no text, no opening bracket, two coordinates only, letters, and a number
    // too large for a float.
    for (const char* bad : {"", "1, 2, 3", "[1, 2]", "[a, b, c]", "[1e300, 0, 0]"})
        EXPECT_FALSE(parse_typed_point(bad, &base, p, relative)) << bad;
    EXPECT_EQ(p, (Vec3{2, 1, 1}));
    set_decimal_mark(kDecimalComma);
    // Under the comma mark the semicolons part the coordinates, so "1,5" is read as 1.5.
    EXPECT_TRUE(parse_typed_point("[1,5; 2; 3]", nullptr, p, relative));
    EXPECT_EQ(p, (Vec3{1.5f, 2, 3}));
}

}  // namespace
}  // namespace zelkor
