// Zero-padded counter text.
#include "core/edit/padded_decimal.h"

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
    if (min_digits > 0 && count < static_cast<std::size_t>(min_digits))
        text.append(static_cast<std::size_t>(min_digits) - count, '0');
    text.append(digits, count);
    return text;
}

}  // namespace zelkor
