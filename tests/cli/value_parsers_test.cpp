// Value parsers of the console front end: grammars, refusals and the outputs
// they leave untouched on failure, including under a comma-decimal locale.
#include "cli/value_parsers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <sstream>

namespace zelkor {
namespace {

// The whole text must match: three numbers, two commas and nothing else. A point needs a digit on
// only one side, so .5 and 5. both pass. Leading blanks, hex floats, inf and nan, which strtof
// would take, are refused.
TEST(ParseVec3, AcceptsAndRefusesByTable) {
    struct Case {
        const char* text;
        bool ok;
    };
    // 1e40 is well formed but above the largest float, about 3.4e38, so it is refused instead of
    // turning into infinity.
    const Case cases[] = {
        {"1,2,3", true},      {" 1, 2, 3", false}, {"1e-3,+2,-3.5", true},
        {"0x1p3,0,0", false}, {"1,2,3 ", false},   {"1,,3", false},
        {".5,5.,-0", true},   {"1e,0,0", false},   {"1e+,0,0", false},
        {"+-1,0,0", false},   {"1.2.3,0,0", false}, {"-,0,0", false},
        {",1,2", false},     {"1,2,", false},    {"1,2,3,4", false},
        {"1,2", false},      {"", false},        {"1e40,0,0", false},
        {"inf,0,0", false},  {"0,nan,0", false}, {"1,2,3x", false},
        {"a,b,c", false},
    };
    for (const Case& c : cases) {
        // Three distinct sentinels. In 1,2,3x the first two numbers are good before the third
        // fails, so a parser that stored each number as it went would leave x at 1 and fail the
        // checks below.
        float x = 7, y = 8, z = 9;
        EXPECT_EQ(parse_vec3(c.text, x, y, z), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(x, 7.0f) << c.text;  // outputs untouched on failure
            EXPECT_EQ(y, 8.0f);
            EXPECT_EQ(z, 9.0f);
        }
    }
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(parse_vec3("1,2,3", x, y, z));
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, 3.0f);
}

TEST(ParseVec3, DecimalPointIgnoresTheUserLocale) {
    // A null locale only queries the current name. The returned pointer belongs to the C library
    // and a later setlocale may overwrite it, so the name is copied before the switch.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // Any comma-decimal locale will do; the test holds trivially when none exists.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                          std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
    // Under a comma locale strtof stops 0.5 at the point and yields 0, so both checked values have
    // a fractional part.
    float x = 0, y = 0, z = 0;
    // These are EXPECT checks because an ASSERT returns from the test at once: the locale would
    // not be put back, and later tests in the process would run under it.
    EXPECT_TRUE(parse_vec3("0.5,1.25,2", x, y, z));
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 1.25f);
    std::setlocale(LC_NUMERIC, saved.c_str());
    (void)switched;
}

TEST(ParseUint32List, RangeSignsAndEmptyItems) {
    std::vector<std::uint32_t> ids;
    EXPECT_TRUE(parse_uint32_list("0,4294967295", ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 4294967295u}));
    for (const char* bad : {"4294967296", "1,", ",1", "1,,2", "", "-1", "1.5", "0x10", "7 ", " 7"}) {
        std::vector<std::uint32_t> out;
        EXPECT_FALSE(parse_uint32_list(bad, out)) << bad;
    }
    std::vector<std::uint32_t> zero;
    // A sign is allowed as long as the value fits: -0 is still 0, while -1 above falls below the
    // range.
    EXPECT_TRUE(parse_uint32_list("-0,+3,4", zero));
    EXPECT_EQ(zero, (std::vector<std::uint32_t>{0, 3, 4}));
    // A minus is never a wrap-around: -18446744073709551615 is not 1.
    std::vector<std::uint32_t> wrap;
    // strtoull accepts this text and returns 1, because it negates modulo 2^64. A range check made
    // after such a conversion would pass, so the minus has to be judged first.
    EXPECT_FALSE(parse_uint32_list("-18446744073709551615", wrap));
}

TEST(ParseImageSize, Table) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    };
    const Case cases[] = {
        {"800x450", true, 800, 450}, {"800X450", true, 800, 450}, {"0x450", false, 0, 0},
        {"x450", false, 0, 0},       {"800x", false, 0, 0},       {"800x450x2", false, 0, 0},
        {"800*450", false, 0, 0},    {"800.5x450", false, 0, 0},  {"5000000000x1", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t w = -1, h = -1;
        EXPECT_EQ(parse_image_size(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        } else {
            EXPECT_EQ(w, -1);
        }
    }
}

TEST(ParseFloatPairAndXy, SeparatorRules) {
    float a = 0, b = 0;
    // The separator is the caller's character and is matched exactly: with 'x', the text 2X1 is
    // refused, although parse_image_size takes either case.
    EXPECT_TRUE(parse_float_pair("2x1", 'x', a, b));
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 1.0f);
    for (const char* bad : {"2X1", "x1", "2x", "2x1x3", "", "2,1"}) {
        EXPECT_FALSE(parse_float_pair(bad, 'x', a, b)) << bad;
    }
    float xy[2] = {9, 9};
    EXPECT_TRUE(parse_xy("4.5,2", xy));
    EXPECT_EQ(xy[0], 4.5f);
    for (const char* bad : {"4.5", "4.5,", ",2", "1,2,3", "inf,1"}) {
        EXPECT_FALSE(parse_xy(bad, xy)) << bad;
    }
}

TEST(ParseInt4, ExactlyFourWholeIntegers) {
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    EXPECT_TRUE(parse_int4("0,0,320,240", a, b, c, d));
    EXPECT_EQ(c, 320);
    EXPECT_TRUE(parse_int4("-10,0,5,5", a, b, c, d));
    EXPECT_EQ(a, -10);
    for (const char* bad :
         {"0,0,320,", "0,0,320,240,1", "0,,320,240", "0,0,3.5,1", "0,0,0,9999999999"}) {
        EXPECT_FALSE(parse_int4(bad, a, b, c, d)) << bad;
    }
}

TEST(ParsePointPathAndList, SeparatorsAndMinimums) {
    std::vector<Vec3> pts{{5, 5, 5}};
    EXPECT_TRUE(parse_point_path("0,0,0;1,0,0", pts));
    EXPECT_EQ(pts.size(), 2u);  // replaced, not appended
    // A run of blanks is one separator: the three spaces make no empty point, and a tab works as
    // well.
    EXPECT_TRUE(parse_point_path("0,0,0   1,0,0\t2,0,0", pts));
    EXPECT_EQ(pts.size(), 3u);
    EXPECT_FALSE(parse_point_path("0,0,0", pts));
    EXPECT_FALSE(parse_point_path("0,0,0 1,0", pts));

    std::vector<Vec3> list;
    EXPECT_TRUE(parse_point_list("0,0,0;1,0,0;0,1,0", list));
    EXPECT_EQ(list.size(), 3u);
    std::vector<Vec3> trailing;
    // Three good points do not save this text: the closing semicolon is refused, whereas
    // parse_cut_list skips empty rows.
    EXPECT_FALSE(parse_point_list("0,0,0;1,0,0;0,1,0;", trailing));
    std::vector<Vec3> gathered;
    // False here means too few points, yet the two that were read stay in the vector. The next
    // call adds one and reaches the minimum of three, so a list can be gathered over several
    // calls.
    EXPECT_FALSE(parse_point_list("0,0,0;1,0,0", gathered));  // two so far
    EXPECT_TRUE(parse_point_list("0,1,0", gathered));         // earlier points count
    EXPECT_EQ(gathered.size(), 3u);
}

TEST(ParseXyList, BadTokenIsReported) {
    std::vector<Vec3> pts;
    std::string bad;
    EXPECT_TRUE(parse_xy_list("0,0 4,0\n4,3", pts, bad));
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[2], (Vec3{4, 3, 0}));
    std::vector<Vec3> pts2;
    EXPECT_FALSE(parse_xy_list("0,0 4", pts2, bad));
    EXPECT_EQ(bad, "4");
    std::vector<Vec3> one;
    std::string none;
    // One well-formed point is too few, but no token is at fault, so the text stays empty. That
    // tells a short list from a bad token such as the 4 above.
    EXPECT_FALSE(parse_xy_list("1,2", one, none));
    EXPECT_TRUE(none.empty());
}

TEST(NamedReaders, PrintTheirOwnMessages) {
    std::ostringstream err;
    std::int64_t v = 5;
    // 2 is a proper integer but lies under the minimum of 3, so the message names the range.
    EXPECT_FALSE(parse_int_arg("2", v, "--dowel-segments", "sides", 3, 256, err));
    EXPECT_EQ(err.str(), "--dowel-segments must be an integer in [3, 256] (sides)\n");
    EXPECT_EQ(v, 5);
    std::ostringstream err2;
    float f = 1;
    EXPECT_FALSE(parse_float_arg("inf", f, "--x", "metres", err2));
    EXPECT_EQ(err2.str(), "--x must be a number (metres)\n");
    std::ostringstream err3;
    Vec3 p;
    EXPECT_FALSE(parse_vec3_arg("1,2", p, "--p1", err3));
    EXPECT_EQ(err3.str(), "--p1 must be X,Y,Z\n");
}

TEST(BoardWords, FoldCaseAndUnderscores) {
    std::uint8_t v = 99;
    EXPECT_TRUE(parse_board_side("Thickness_Max", v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(parse_board_side("thickness max", v));
    EXPECT_TRUE(parse_panel_axis("WIDTH", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(parse_panel_hardware_kind("Flush_Handle", v));
    EXPECT_EQ(v, 2);
    std::ostringstream err;
    EXPECT_EQ(refuse_panel_axis("--groove-run", err), 1);
    // rfind with position 0 can match only at the start, so this is a prefix test; the text after
    // the dashes may change without breaking it.
    EXPECT_EQ(err.str().rfind("--groove-run must be length, width or thickness -- ", 0), 0u);
}

TEST(ParseCutList, RowsDefaultsAndRefusals) {
    std::vector<CutListPart> parts;
    std::string bad;
    ASSERT_TRUE(parse_cut_list("Shelf,0.8,0.3,2", 0.018f, "Birch", parts, bad));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].quantity, 2);
    EXPECT_EQ(parts[0].thickness, 0.018f);
    EXPECT_EQ(parts[0].material, "Birch");

    parts.clear();
    // All eight fields are given, so neither default is used, and the empty rows after the
    // semicolons are skipped.
    ASSERT_TRUE(parse_cut_list("A,1,1,1,along-width,2,0.019,Oak;;", 0.018f, "", parts, bad));
    EXPECT_EQ(parts[0].grain, 1);
    EXPECT_EQ(parts[0].finished_faces, 2);
    EXPECT_EQ(parts[0].thickness, 0.019f);
    EXPECT_EQ(parts[0].material, "Oak");

    // Bad rows: fields that cannot hold what they name.
    for (const char* row : {"Shelf,0.8,0.3", "S,inf,0.3,1", "S,nan,0.3,1", "S,0.8,0.3,1,diagonal",
                            "S,0.8,0.3,1,,256", "S,0.8,0.3,1,,300", "S,1,1,1,,,,,extra",
                            "S,0.8,0.3,2147483648", "S,0.8,0.3,1099511627776", "S,0.8 ,0.3,1",
                            "S,0.8,0.3,1 ", "S,0.8,0.3,1,,,nan", "S,1 m,1,1", "S,1,1,1.5"}) {
        // The good row in front proves that the reported text is the failing row alone, not the
        // whole list. Among the bad quantities, 1099511627776 is 2^40, whose low 32 bits are all
        // zero: cut to 32 bits it would pass as 0.
        std::vector<CutListPart> p;
        std::string b;
        EXPECT_FALSE(parse_cut_list(std::string("Good,1,1,1;") + row, 0.018f, "", p, b)) << row;
        EXPECT_EQ(b, row);
        EXPECT_EQ(p.size(), 1u);  // parts before the bad row stay
    }
    std::vector<CutListPart> none;
    std::string empty;
    // Rows that are all empty give false with no bad text, and cut_list_refusal turns that empty
    // text into its message about no rows.
    EXPECT_FALSE(parse_cut_list(";;;", 0.018f, "", none, empty));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(cut_list_refusal(""), "--cut-list parsed no rows");
    EXPECT_EQ(cut_list_refusal("x"),
              "--cut-list: bad row \"x\", expected NAME,W,H,QTY[,GRAIN[,FACES[,THICKNESS[,"
              "MATERIAL]]]]");
}

// Quantities, sizes and thicknesses the nesting refuses or counts row by row reach it: the
// reader only checks that the field holds a number of its kind.
TEST(ParseCutList, RowsTheNestingJudgesAreRead) {
    struct Case {
        const char* row;
        float width, height, thickness;
        std::int32_t quantity;
    };
    // An explicit thickness of 0 is kept; an empty or absent field takes the default 0.018. The
    // last row has blanks in front of its numbers, which are skipped, although a blank behind a
    // number makes a row bad in the test above.
    const Case cases[] = {
        {"S,0.8,0.3,0", 0.8f, 0.3f, 0.018f, 0},
        {"S,0.8,0.3,-2", 0.8f, 0.3f, 0.018f, -2},
        {"S,0.8,0.3,100001", 0.8f, 0.3f, 0.018f, 100001},
        {"S,0.8,0.3,1000000000", 0.8f, 0.3f, 0.018f, 1000000000},
        {"S,0.8,0.3,2147483647", 0.8f, 0.3f, 0.018f, 2147483647},
        {"S,0,0.3,1", 0.0f, 0.3f, 0.018f, 1},
        {"S,0.8,-1,1", 0.8f, -1.0f, 0.018f, 1},
        {"S,0.8,0.3,1,,,0", 0.8f, 0.3f, 0.0f, 1},
        {"S,0.8,0.3,1,,,-0.005", 0.8f, 0.3f, -0.005f, 1},
        {"S, 0.8,  0.3, 3,none, 1, 0.019", 0.8f, 0.3f, 0.019f, 3},
    };
    for (const Case& c : cases) {
        std::vector<CutListPart> parts;
        std::string bad;
        ASSERT_TRUE(parse_cut_list(c.row, 0.018f, "", parts, bad)) << c.row;
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].width, c.width) << c.row;
        EXPECT_EQ(parts[0].height, c.height) << c.row;
        EXPECT_EQ(parts[0].thickness, c.thickness) << c.row;
        EXPECT_EQ(parts[0].quantity, c.quantity) << c.row;
    }
}

TEST(ParseCutList, GrainFieldTakesTheGrainWordsOnly) {
    struct Case {
        const char* grain;
        int expected;  // -1: the row is refused
    };
    // Unlike the board words, these are matched by exact case. A dash and an underscore are
    // interchangeable, and an empty field means 0, as none does.
    const Case cases[] = {{"none", 0},          {"along_width", 1},    {"along-width", 1},
                          {"along_height", 2},  {"along-height", 2},   {"", 0},
                          {"Along_height", -1}, {"along_height ", -1}, {"NONE", -1},
                          {"along", -1},        {"along__width", -1}};
    for (const Case& c : cases) {
        const std::string row = std::string("P,1,1,1,") + c.grain;
        std::vector<CutListPart> parts;
        std::string bad;
        const bool ok = parse_cut_list(row, 0.018f, "", parts, bad);
        EXPECT_EQ(ok, c.expected >= 0) << row;
        if (c.expected >= 0) {
            ASSERT_EQ(parts.size(), 1u) << row;
            EXPECT_EQ(parts[0].grain, c.expected) << row;
        } else {
            EXPECT_EQ(bad, row);
        }
    }
    // A NUL byte inside the field ends no word early.
    std::vector<CutListPart> parts;
    std::string bad;
    // The length is given because the constructor would otherwise stop at the NUL and make
    // P,1,1,1,none, which is a good row. The 14 counts 8 characters up to the last comma, 4 for
    // none, the NUL and the x.
    const std::string row("P,1,1,1,none\0x", 14);
    EXPECT_FALSE(parse_cut_list(row, 0.018f, "", parts, bad));
}

TEST(PresetLightingMood, MoodWordsOrExteriorSun) {
    struct Case {
        const char* text;
        std::int32_t mood;
    };
    // An unknown word gives 0, the same as exterior_sun, so the result does not tell the two
    // apart. A null pointer is accepted too.
    const Case cases[] = {
        {"exterior_sun", 0}, {"overcast", 1}, {"interior_warm", 2}, {"dusk", 3}, {"night", 4},
        {"sunset", 0},       {"Night", 0},    {"night ", 0},        {"", 0},     {nullptr, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(preset_lighting_mood(c.text), c.mood) << (c.text ? c.text : "(null)");
    }
}

TEST(SmallHelpers, FiniteAndAbs) {
    EXPECT_TRUE(is_finite(1.0f));
    EXPECT_FALSE(is_finite(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(is_finite(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(abs_float(-0.02f), 0.02f);
    // -0.0f compares equal to 0.0f, so signbit is needed to show that the sign is gone; negating
    // just the values below zero would return -0.0f here.
    EXPECT_EQ(std::signbit(abs_float(-0.0f)), false);
}

}  // namespace
}  // namespace zelkor
