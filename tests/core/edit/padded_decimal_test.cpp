/*
 * Compares the exact text from zero_padded_decimal with expected strings, first over a table of
 * signs, widths and 64-bit limits, then at and far past the padding cap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/edit/padded_decimal.h"

namespace zelkor {
namespace {

TEST(ZeroPaddedDecimal, PadsTheMagnitudeAndPutsTheSignInFront) {
    struct Case {
        std::int64_t value;
        int digits;
        const char* text;
    };
    // The width counts digits without the sign, so -7 at 3 gives four characters. The 64-bit
    // minimum has no positive counterpart in its own type.
    const Case cases[] = {
        {7, 3, "007"},   {-7, 3, "-007"}, {1234, 2, "1234"}, {0, 0, "0"},  {0, 3, "000"},
        {-5, 0, "-5"},   {42, -4, "42"},  {5, 12, "000000000005"},
        {std::numeric_limits<std::int64_t>::min(), 0, "-9223372036854775808"},
        {std::numeric_limits<std::int64_t>::max(), 20, "09223372036854775807"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zero_padded_decimal(c.value, c.digits), c.text) << c.value << " " << c.digits;
    }
}

TEST(ZeroPaddedDecimal, PaddingStopsAtSixtyFourDigits) {
    EXPECT_EQ(zero_padded_decimal(5, 64), std::string(63, '0') + "5");
    EXPECT_EQ(zero_padded_decimal(5, 1000000), std::string(63, '0') + "5");
    EXPECT_EQ(zero_padded_decimal(-5, std::numeric_limits<int>::max()), "-" + std::string(63, '0') + "5");
}

}  // namespace
}  // namespace zelkor
