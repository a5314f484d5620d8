// Names of the axis and the mode of a node alignment, as the align command's
// label and the result and status texts print them. Constant time.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor {

// 1 "y", 2 "z", any other number "x".
std::string_view axis_name(std::int32_t axis);
// 0 "min", 1 "centre", 2 "max", 3 "distribute", any other number "min".
std::string_view align_mode_name(std::int32_t mode);

}  // namespace zelkor
