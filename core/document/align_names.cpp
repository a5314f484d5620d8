// Axis and alignment-mode names. "centre" is the one spelling written back,
// whichever of the accepted spellings the user typed.
#include "core/document/align_names.h"

namespace zelkor {

std::string_view axis_name(std::int32_t axis) {
    switch (axis) {
        case 1:
            return "y";
        case 2:
            return "z";
        default:
            return "x";
    }
}

std::string_view align_mode_name(std::int32_t mode) {
    switch (mode) {
        case 1:
            return "centre";
        case 2:
            return "max";
        case 3:
            return "distribute";
        default:
            return "min";
    }
}

}  // namespace zelkor
