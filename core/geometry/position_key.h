// Quantised positions: a coordinate in steps of 1e-4, rounded half away from zero, so points
// that agree to that step compare equal as integers. Coordinates that are not finite or lie
// beyond the 64-bit range get a fixed value each way instead of an undefined conversion.
#pragma once
#include <cstdint>

namespace zelkor {

inline std::int64_t quantise_position(float c) {
    const double scaled = static_cast<double>(c) * 1e4;
    const double rounded = scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5;
    if (!(rounded == rounded)) return INT64_MIN;
    if (rounded >= 9223372036854775808.0) return INT64_MAX;
    if (rounded <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(rounded);
}

}  // namespace zelkor
