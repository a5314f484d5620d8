// In-process tests of the console support words: the result-line words of
// the option word tables.
#include <gtest/gtest.h>

#include "cli/commands/option_words.h"

namespace zelkor {
namespace {

// Each row pairs a naming function with a value and its word. Unlisted values have their own
// fallback per function: match mode 9 reads "contains" rather than "exact", pattern 7 reads
// "none", and a board side outside 0 to 5, negative included, reads "?".
TEST(OptionWords, NamesWithTheirFallbacks) {
    struct Case {
        std::string_view (*name)(std::int32_t);
        std::int32_t value;
        std::string_view word;
    };
    const Case cases[] = {
        {node_match_mode_name, 0, "exact"},
        {node_match_mode_name, 1, "contains"},
        {node_match_mode_name, 2, "prefix"},
        {node_match_mode_name, 3, "suffix"},
        {node_match_mode_name, 9, "contains"},
        {uv_pattern_name, 1, "checker"},
        {uv_pattern_name, 2, "brick"},
        {uv_pattern_name, 7, "none"},
        {drape_direction_name, 1, "up"},
        {drape_direction_name, 0, "down"},
        {move_to_plane_mode_name, 1, "along-normal"},
        {move_to_plane_mode_name, 5, "along-z"},
        {board_side_name, 0, "length-min"},
        {board_side_name, 5, "thickness-max"},
        {board_side_name, 6, "?"},
        {board_side_name, -1, "?"},
    };
    // The message prints only the value, and several rows share 1, so identify a failing row by
    // its word.
    for (const Case& c : cases) EXPECT_EQ(c.name(c.value), c.word) << c.value;
}

}  // namespace
}  // namespace zelkor
