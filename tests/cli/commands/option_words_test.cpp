// The option word parsers: every accepted word, the near misses (letter case,
// white space, a word cut short or run on, '-' against '_'), a null text, an
// output left untouched by every refusal, and that each namer's word reads
// back to its own number.
#include "cli/commands/option_words.h"

#include <gtest/gtest.h>

#include "cli/value_parsers.h"
#include "core/document/align_names.h"
#include "generators/panel_box.h"
#include "generators/tile_pattern_name.h"

namespace zelkor {
namespace {

// What a parser left in an output that started as kUntouched.
constexpr std::int32_t kUntouched = 77;
// Marks an expected refusal in the tables. The accepted words map to numbers from 0 up, so -1
// cannot be mistaken for one of them.
constexpr std::int32_t kRefused = -1;

// Carries both the returned flag and the output, so that a parser which refuses a word but still
// writes to its output is caught.
struct Outcome {
    bool ok;
    std::int32_t value;
};
using Runner = Outcome (*)(const char*);

// Wraps parsers with different output types in one function signature, so that a single table can
// hold them. The parser is a template argument, which leaves each instance a plain function that
// converts to Runner.
template <typename T, auto Parse>
Outcome run(const char* text) {
    // The output starts at 77, which fits the narrowest type used here and lies above the numbers
    // the tables expect, so a value that was written is distinct from one left alone.
    T out = static_cast<T>(kUntouched);
    const bool ok = Parse(text, out);
    return {ok, static_cast<std::int32_t>(out)};
}

// The type given to run must be the parser's own output type, because a non-const reference does
// not bind to a variable of another type.
constexpr Runner kNodeMatch = run<std::uint8_t, parse_node_match_mode>;
constexpr Runner kAxis = run<std::uint8_t, parse_axis>;
constexpr Runner kAlignMode = run<std::uint8_t, parse_align_mode>;
constexpr Runner kTile = run<std::int32_t, parse_tile_pattern>;
constexpr Runner kGrain = run<std::uint8_t, parse_part_grain>;
constexpr Runner kUv = run<std::uint8_t, parse_uv_pattern>;
constexpr Runner kMood = run<LightingMood, parse_lighting_mood>;

// One table row. The parser field is only a label for failure messages; the function called is the
// one in parse, so the two must be kept in step by hand.
struct Case {
    const char* parser;
    Runner parse;
    const char* text;
    std::int32_t expected;  // kRefused: false, output untouched
};

void check(const Case& c) {
    const Outcome got = c.parse(c.text);
    // A null text is replaced before the message is built, because making a std::string from a
    // null pointer is undefined.
    const std::string what = std::string(c.parser) + " \"" + (c.text ? c.text : "(null)") + "\"";
    if (c.expected == kRefused) {
        EXPECT_FALSE(got.ok) << what;
        EXPECT_EQ(got.value, kUntouched) << what << ": a refusal must leave the output alone";
    } else {
        EXPECT_TRUE(got.ok) << what;
        EXPECT_EQ(got.value, c.expected) << what;
    }
}

// Spellings that share a number are aliases, such as "centre" and "center" for 1. The hopscotch
// numbers do not follow their digits: 1, 3, 4 and 2 map to 5, 6, 7 and 8, so sorting the words
// would change what they mean.
TEST(OptionWordParsers, EveryAcceptedWord) {
    const Case cases[] = {
        {"node-match", kNodeMatch, "exact", 0},
        {"node-match", kNodeMatch, "contains", 1},
        {"node-match", kNodeMatch, "prefix", 2},
        {"node-match", kNodeMatch, "suffix", 3},
        {"axis", kAxis, "x", 0},
        {"axis", kAxis, "y", 1},
        {"axis", kAxis, "z", 2},
        {"align-mode", kAlignMode, "min", 0},
        {"align-mode", kAlignMode, "centre", 1},
        {"align-mode", kAlignMode, "center", 1},
        {"align-mode", kAlignMode, "max", 2},
        {"align-mode", kAlignMode, "distribute", 3},
        {"tile", kTile, "stack", 0},
        {"tile", kTile, "running_bond", 1},
        {"tile", kTile, "running-bond", 1},
        {"tile", kTile, "runningbond", 1},
        {"tile", kTile, "herringbone", 2},
        {"tile", kTile, "chevron", 3},
        {"tile", kTile, "basketweave", 4},
        {"tile", kTile, "basket-weave", 4},
        {"tile", kTile, "hopscotch1", 5},
        {"tile", kTile, "hopscotch3", 6},
        {"tile", kTile, "hopscotch4", 7},
        {"tile", kTile, "hopscotch2", 8},
        {"tile", kTile, "wedge", 9},
        {"tile", kTile, "wedges", 9},
        {"tile", kTile, "tweed", 10},
        {"tile", kTile, "wood", 11},
        {"tile", kTile, "hexagon", 12},
        {"tile", kTile, "hexagons", 12},
        {"tile", kTile, "octagon", 13},
        {"tile", kTile, "octagons", 13},
        {"tile", kTile, "diamonds", 14},
        {"tile", kTile, "diamond", 14},
        {"tile", kTile, "i_block", 15},
        {"tile", kTile, "i-block", 15},
        {"tile", kTile, "iblock", 15},
        {"tile", kTile, "irregular", 16},
        {"tile", kTile, "irregular_polygons", 16},
        {"tile", kTile, "irregular-polygons", 16},
        {"grain", kGrain, "none", 0},
        {"grain", kGrain, "along_width", 1},
        {"grain", kGrain, "along-width", 1},
        {"grain", kGrain, "along_height", 2},
        {"grain", kGrain, "along-height", 2},
        {"uv", kUv, "none", 0},
        {"uv", kUv, "checker", 1},
        {"uv", kUv, "brick", 2},
        {"mood", kMood, "exterior_sun", 0},
        {"mood", kMood, "overcast", 1},
        {"mood", kMood, "interior_warm", 2},
        {"mood", kMood, "dusk", 3},
        {"mood", kMood, "night", 4},
    };
    for (const Case& c : cases) check(c);
}

// The match is exact: nothing is trimmed, case is not folded and a number is not accepted in place
// of its word. The null rows also require each parser to test the pointer before reading it.
TEST(OptionWordParsers, NearMissesAreRefusedAndLeaveTheOutputAlone) {
    const Case cases[] = {
        {"node-match", kNodeMatch, "Exact", kRefused},
        {"node-match", kNodeMatch, "EXACT", kRefused},
        {"node-match", kNodeMatch, "exact ", kRefused},
        {"node-match", kNodeMatch, " exact", kRefused},
        {"node-match", kNodeMatch, "exac", kRefused},
        {"node-match", kNodeMatch, "containsx", kRefused},
        {"node-match", kNodeMatch, "", kRefused},
        {"node-match", kNodeMatch, nullptr, kRefused},
        {"axis", kAxis, "X", kRefused},
        {"axis", kAxis, "x ", kRefused},
        {"axis", kAxis, "w", kRefused},
        {"axis", kAxis, "0", kRefused},
        {"axis", kAxis, "", kRefused},
        {"axis", kAxis, nullptr, kRefused},
        {"align-mode", kAlignMode, "Centre", kRefused},
        {"align-mode", kAlignMode, "CENTER", kRefused},
        {"align-mode", kAlignMode, "centre ", kRefused},
        {"align-mode", kAlignMode, "mid", kRefused},
        {"align-mode", kAlignMode, "distrib", kRefused},
        {"align-mode", kAlignMode, nullptr, kRefused},
        {"tile", kTile, "Herringbone", kRefused},
        {"tile", kTile, "stack ", kRefused},
        {"tile", kTile, "running bond", kRefused},
        {"tile", kTile, "running_Bond", kRefused},
        {"tile", kTile, "basket_weave", kRefused},  // only the '-' spelling is an alias here
        {"tile", kTile, "i block", kRefused},
        {"tile", kTile, "irregular_polygon", kRefused},
        {"tile", kTile, "hopscotch", kRefused},
        {"tile", kTile, "hopscotch5", kRefused},
        {"tile", kTile, "0", kRefused},
        {"tile", kTile, "zigzag", kRefused},
        {"tile", kTile, "", kRefused},
        {"tile", kTile, nullptr, kRefused},
        {"grain", kGrain, "Along_height", kRefused},
        {"grain", kGrain, "NONE", kRefused},
        {"grain", kGrain, "along_height ", kRefused},
        {"grain", kGrain, " none", kRefused},
        {"grain", kGrain, "along_heigh", kRefused},
        {"grain", kGrain, "along_heightx", kRefused},
        {"grain", kGrain, "along__height", kRefused},
        {"grain", kGrain, "alongheight", kRefused},
        {"grain", kGrain, "along height", kRefused},
        {"grain", kGrain, "", kRefused},
        {"grain", kGrain, nullptr, kRefused},
        {"uv", kUv, "Brick", kRefused},
        {"uv", kUv, "brick ", kRefused},
        {"uv", kUv, "checkers", kRefused},
        {"uv", kUv, "", kRefused},
        {"uv", kUv, nullptr, kRefused},
        {"mood", kMood, "Night", kRefused},
        {"mood", kMood, "night ", kRefused},
        {"mood", kMood, "exterior-sun", kRefused},  // no '-' for '_' outside the grain words
        {"mood", kMood, "sunset", kRefused},
        {"mood", kMood, "", kRefused},
        {"mood", kMood, nullptr, kRefused},
    };
    for (const Case& c : cases) check(c);
}

// The folding works in one direction: '-' in the first argument matches '_' in the second, but a
// '-' in the second matches only itself. Swapping the arguments would therefore change the result.
// A null on either side is unequal, while two empty strings are equal.
TEST(GrainWordEquals, HyphenInTheInputStandsForAnUnderscoreOfTheWord) {
    struct EqCase {
        const char* text;
        const char* word;
        bool equal;
    };
    const EqCase cases[] = {
        {"along_width", "along_width", true},
        {"along-width", "along_width", true},
        {"along_width", "along-width", false},  // only the input's '-' is folded
        {"along-width", "along-width", true},
        {"a-b-c", "a_b_c", true},
        {"ab", "abc", false},
        {"abc", "ab", false},
        {"", "", true},
        {"", "a", false},
        {"Along_width", "along_width", false},
        {nullptr, "none", false},
        {"none", nullptr, false},
    };
    for (const EqCase& c : cases) {
        EXPECT_EQ(grain_word_equals(c.text, c.word), c.equal)
            << (c.text ? c.text : "(null)") << " vs " << (c.word ? c.word : "(null)");
    }
}

// The word a result line prints for a number reads back to that number, so a
// printed value can be typed back into the option that set it.
TEST(OptionWordParsers, PrintedWordsReadBackToTheirNumbers) {
    for (std::int32_t n = 0; n <= 3; ++n) {
        // Comparing the value alone is enough: a refused word leaves 77, which equals no n here.
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str() stays valid during the call.
        EXPECT_EQ(kNodeMatch(std::string(node_match_mode_name(n)).c_str()).value, n);
        EXPECT_EQ(kAlignMode(std::string(align_mode_name(n)).c_str()).value, n);
    }
    // These two have three words each, so they stop at 2, one short of the loop above.
    for (std::int32_t n = 0; n <= 2; ++n) {
        EXPECT_EQ(kAxis(std::string(axis_name(n)).c_str()).value, n);
        EXPECT_EQ(kUv(std::string(uv_pattern_name(n)).c_str()).value, n);
    }
    // Bounded by the generator's own count, so a pattern added there without a word that reads
    // back fails here.
    for (std::int32_t n = 0; n < kTilePatternCount; ++n) {
        EXPECT_EQ(kTile(std::string(tile_pattern_name(n)).c_str()).value, n) << n;
    }
    for (std::int32_t n = 0; n <= 4; ++n) {
        EXPECT_EQ(kMood(std::string(lighting_mood_name(n)).c_str()).value, n) << n;
    }
    // Calls the parser directly instead of through a Runner; the output starts at 99 so that a
    // parser which returns true without writing is noticed.
    for (std::int32_t side = 0; side < kBoardSideCount; ++side) {
        std::uint8_t out = 99;
        EXPECT_TRUE(parse_board_side(board_side_name(side), out)) << side;
        EXPECT_EQ(out, side);
    }
    // The bound is inclusive because kPanelThickness is itself an axis to be tested, not a count.
    for (int axis = 0; axis <= kPanelThickness; ++axis) {
        std::uint8_t out = 99;
        EXPECT_TRUE(parse_panel_axis(panel_axis_name(static_cast<PanelAxis>(axis)), out));
        EXPECT_EQ(out, axis);
    }
    // The unnamed fallbacks are no words of their options.
    EXPECT_FALSE(kTile("unknown").ok);
    // A namer may print "unknown" for a number it has no word for; if a parser took that word, an
    // invalid setting could be typed back in as a valid one.
    EXPECT_FALSE(kMood("unknown").ok);
    std::uint8_t out = 99;
    // Side 6 has no name of its own, so this feeds the namer's fallback text to the parser and
    // checks that the output keeps its 99.
    EXPECT_FALSE(parse_board_side(board_side_name(6), out));
    EXPECT_EQ(out, 99);
}

}  // namespace
}  // namespace zelkor
