// Word tables of the console's options: one table per option, read in table
// order by one exact whole-text compare, and the number-to-word namers.
#include "cli/commands/option_words.h"

#include <array>

namespace zelkor {
namespace {

// One row of a word table. Several rows may share a number, which is how alternate spellings reach
// one value; the number is held as 32 bits for every table and narrowed only when parse_word
// stores it.
struct WordNumber {
    std::string_view word;
    std::int32_t number;
};

// The number of the first entry whose word equals TEXT (whole text, exact),
// written to OUT; OUT is left alone when nothing matches or TEXT is null.
template <typename T, std::size_t N>
bool parse_word(const char* text, const WordNumber (&table)[N], T& out) {
    // This test must come before the view is built, since making a string_view from a null pointer
    // is undefined.
    if (text == nullptr) return false;
    const std::string_view t(text);
    for (const WordNumber& entry : table) {
        if (t == entry.word) {
            // The cast is unchecked, so each number in a table must fit the output type. The axis
            // and mode tables go to a std::uint8_t and stay far below 255.
            out = static_cast<T>(entry.number);
            return true;
        }
    }
    return false;
}

// These numbers must stay in step with the switch in node_match_mode_name, which turns them back
// into words.
constexpr WordNumber kNodeMatchWords[] = {
    {"exact", 0}, {"contains", 1}, {"prefix", 2}, {"suffix", 3}};
constexpr WordNumber kAxisWords[] = {{"x", 0}, {"y", 1}, {"z", 2}};
// Both spellings of the middle give 1, so callers can't tell afterwards which one was typed.
constexpr WordNumber kAlignModeWords[] = {
    {"min", 0}, {"centre", 1}, {"center", 1}, {"max", 2}, {"distribute", 3}};
// clang-format off
constexpr WordNumber kTilePatternWords[] = {
    {"stack", 0},
    {"running_bond", 1}, {"running-bond", 1}, {"runningbond", 1},
    {"herringbone", 2},
    {"chevron", 3},
    {"basketweave", 4}, {"basket-weave", 4},
    {"hopscotch1", 5},
    {"hopscotch3", 6},
    {"hopscotch4", 7},
    {"hopscotch2", 8},
    {"wedge", 9}, {"wedges", 9},
    {"tweed", 10},
    {"wood", 11},
    {"hexagon", 12}, {"hexagons", 12},
    {"octagon", 13}, {"octagons", 13},
    {"diamonds", 14}, {"diamond", 14},
    {"i_block", 15}, {"i-block", 15}, {"iblock", 15},
    {"irregular", 16}, {"irregular_polygons", 16}, {"irregular-polygons", 16}};
// clang-format on
constexpr WordNumber kUvPatternWords[] = {{"none", 0}, {"checker", 1}, {"brick", 2}};
// The numbers are cast straight to LightingMood, so they have to follow that enum's values.
constexpr WordNumber kLightingMoodWords[] = {
    {"exterior_sun", 0}, {"overcast", 1}, {"interior_warm", 2}, {"dusk", 3}, {"night", 4}};

}  // namespace

bool parse_node_match_mode(const char* text, std::uint8_t& mode) {
    return parse_word(text, kNodeMatchWords, mode);
}

std::string_view node_match_mode_name(std::int32_t mode) {
    switch (mode) {
        case 0:
            return "exact";
        case 2:
            return "prefix";
        case 3:
            return "suffix";
        // Covers 1 as well as any number outside the table.
        default:
            return "contains";
    }
}

bool parse_axis(const char* text, std::uint8_t& axis) {
    return parse_word(text, kAxisWords, axis);
}

bool parse_align_mode(const char* text, std::uint8_t& mode) {
    return parse_word(text, kAlignModeWords, mode);
}

bool parse_tile_pattern(const char* text, std::int32_t& pattern) {
    return parse_word(text, kTilePatternWords, pattern);
}

bool grain_word_equals(const char* text, const char* word) {
    if (text == nullptr || word == nullptr) return false;
    // Stops at the end of the shorter text, so neither pointer runs past its terminator.
    for (; *text != '\0' && *word != '\0'; ++text, ++word) {
        // The leniency goes one way: "along-width" matches the word "along_width", but an input
        // '_' doesn't match a '-' in the word.
        if (*text != *word && !(*text == '-' && *word == '_')) return false;
    }
    // Both must have ended: "along" against "along_width" leaves the loop with '_' still unread in
    // the word and is refused.
    return *text == '\0' && *word == '\0';
}

bool parse_part_grain(const char* text, std::uint8_t& grain) {
    static constexpr const char* kGrainWords[] = {"none", "along_width", "along_height"};
    // The position in kGrainWords is the grain number itself, so reordering the words would change
    // what each one means.
    for (std::uint8_t g = 0; g < std::size(kGrainWords); ++g) {
        if (grain_word_equals(text, kGrainWords[g])) {
            grain = g;
            return true;
        }
    }
    return false;
}

bool parse_uv_pattern(const char* text, std::uint8_t& pattern) {
    return parse_word(text, kUvPatternWords, pattern);
}

std::string_view uv_pattern_name(std::int32_t pattern) {
    switch (pattern) {
        case 1:
            return "checker";
        case 2:
            return "brick";
        default:
            return "none";
    }
}

std::string_view drape_direction_name(std::int32_t direction) {
    return direction == 1 ? "up" : "down";
}

std::string_view move_to_plane_mode_name(std::int32_t mode) {
    return mode == 1 ? "along-normal" : "along-z";
}

std::string_view board_side_name(std::int32_t side) {
    static constexpr std::array<std::string_view, kBoardSideCount> kSides = {
        "length-min", "length-max", "width-min", "width-max", "thickness-min", "thickness-max"};
    // The range is tested before the cast, so -1 or 6 gives "?" instead of indexing outside
    // kSides.
    return side >= 0 && side < kBoardSideCount ? kSides[static_cast<std::size_t>(side)] : "?";
}

bool parse_lighting_mood(const char* text, LightingMood& mood) {
    return parse_word(text, kLightingMoodWords, mood);
}

}  // namespace zelkor
