// Number-to-word tables of the console's result lines.
#include "cli/commands/option_words.h"

#include <array>

namespace zelkor {

std::string_view node_match_mode_name(std::int32_t mode) {
    switch (mode) {
        case 0:
            return "exact";
        case 2:
            return "prefix";
        case 3:
            return "suffix";
        default:
            return "contains";
    }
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
    static constexpr std::array<std::string_view, 6> kSides = {
        "length-min", "length-max", "width-min", "width-max", "thickness-min", "thickness-max"};
    return side >= 0 && side < 6 ? kSides[static_cast<std::size_t>(side)] : "?";
}

}  // namespace zelkor
