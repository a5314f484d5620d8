// Zero-padded counter text.
#include "core/edit/padded_decimal.h"

#include <algorithm>
#include <charconv>

namespace zelkor {

std::string zero_padded_decimal(std::int64_t value, int min_digits) {
    // The magnitude as unsigned: negating the most negative value would overflow.
    const std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value)
                                              : std::uint64_t(value);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const std::size_t count = static_cast<std::size_t>(end - digits);
    std::string text;
    if (value < 0) text.push_back('-');
    // The count comes from outside (settings, files): padding stops at 64 digits.
    const int pad = std::min(min_digits, kMaxPaddedDigits);
    if (pad > 0 && count < static_cast<std::size_t>(pad))
        text.append(static_cast<std::size_t>(pad) - count, '0');
    text.append(digits, count);
    return text;
}

}  // namespace zelkor
