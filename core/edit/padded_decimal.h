// Decimal text of a counter padded with zeros to a minimum number of digits, as the
// {n} token of a batch rename writes it. Constant time.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

// The digits of |value| (the most negative value included), '0's in front up to
// `min_digits` when that is above 0, and '-' in front of a negative value; the sign is
// not counted as a digit. 7 and 3 give "007", -7 and 3 give "-007". Padding stops at
// kMaxPaddedDigits digits.
inline constexpr int kMaxPaddedDigits = 64;
std::string zero_padded_decimal(std::int64_t value, int min_digits);

}  // namespace zelkor
