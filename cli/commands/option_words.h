// The console's option words: for each option that takes one word from a fixed
// list, the parser (word to number) that the option scan and the cut-list
// reader call, and the namer (number to word) that result lines print. Each
// parser compares the whole text exactly, letter case included (the grain words
// alone also take '-' for '_'), and on any other text or a null text returns
// false and leaves its output untouched. Cost: a few short compares.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/cpu/lighting_mood.h"

namespace zelkor {

// "exact" 0, "contains" 1, "prefix" 2, "suffix" 3.
bool parse_node_match_mode(const char* text, std::uint8_t& mode);
// 0 "exact", 2 "prefix", 3 "suffix", any other number "contains".
std::string_view node_match_mode_name(std::int32_t mode);

// "x" 0, "y" 1, "z" 2 (printed back by axis_name).
bool parse_axis(const char* text, std::uint8_t& axis);
// "min" 0, "centre" 1, "center" 1, "max" 2, "distribute" 3 (printed back by
// align_mode_name, which always writes "centre").
bool parse_align_mode(const char* text, std::uint8_t& mode);

// A tile pattern number 0..16 from any of its accepted words, e.g. "stack" 0,
// "running_bond", "running-bond" or "runningbond" 1, "hopscotch2" 8 (printed
// back by tile_pattern_name).
bool parse_tile_pattern(const char* text, std::int32_t& pattern);

// True when TEXT equals WORD character by character, an input '-' matching a
// '_' of the word, and both end together. A null text or word is never equal.
bool grain_word_equals(const char* text, const char* word);
// "none" 0, "along_width" 1, "along_height" 2, compared by grain_word_equals,
// so "along-width" is accepted too.
bool parse_part_grain(const char* text, std::uint8_t& grain);

// "none" 0, "checker" 1, "brick" 2.
bool parse_uv_pattern(const char* text, std::uint8_t& pattern);
// 1 "checker", 2 "brick", any other number "none".
std::string_view uv_pattern_name(std::int32_t pattern);

// 1 "up", any other number "down".
std::string_view drape_direction_name(std::int32_t direction);
// 1 "along-normal", any other number "along-z".
std::string_view move_to_plane_mode_name(std::int32_t mode);

// The board sides 0..kBoardSideCount-1.
inline constexpr std::int32_t kBoardSideCount = 6;
// 0..5 "length-min", "length-max", "width-min", "width-max", "thickness-min",
// "thickness-max"; any other number "?".
std::string_view board_side_name(std::int32_t side);

// "exterior_sun", "overcast", "interior_warm", "dusk", "night" give the moods
// 0..4 (named back by lighting_mood_name).
bool parse_lighting_mood(const char* text, LightingMood& mood);

}  // namespace zelkor
