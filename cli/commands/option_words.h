// The words that result lines print back for a few option values: node match
// mode, UV pattern, drape direction, move-to-plane mode and board side. Each
// maps a number to a fixed word, with a fallback for any other number. (The
// option scan reads these words through its own word tables.)
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor {

// 0 "exact", 2 "prefix", 3 "suffix", any other number "contains".
std::string_view node_match_mode_name(std::int32_t mode);
// 1 "checker", 2 "brick", any other number "none".
std::string_view uv_pattern_name(std::int32_t pattern);
// 1 "up", any other number "down".
std::string_view drape_direction_name(std::int32_t direction);
// 1 "along-normal", any other number "along-z".
std::string_view move_to_plane_mode_name(std::int32_t mode);
// 0..5 "length-min", "length-max", "width-min", "width-max", "thickness-min",
// "thickness-max"; any other number "?".
std::string_view board_side_name(std::int32_t side);

}  // namespace zelkor
