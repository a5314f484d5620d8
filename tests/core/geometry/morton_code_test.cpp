// Morton bit spreading: bit i of the kept low bits lands on bit 3i and nothing else is set.
#include "core/geometry/morton_code.h"

#include <gtest/gtest.h>

namespace zelkor {
namespace {

std::uint64_t spread_one_bit_at_a_time(std::uint64_t v, unsigned width) {
    std::uint64_t out = 0;
    for (unsigned i = 0; i < width; ++i) out |= ((v >> i) & 1u) << (3 * i);
    return out;
}

TEST(MortonCode, EachKeptBitMovesToThreeTimesItsPlace) {
    const std::uint64_t values[] = {0,          1,          0x3ff,      0x155555,   0xaaaaa,
                                    0x1fffff,   0xffffffff, ~0ull,      0x123456789abcdefull,
                                    0x8000000000000000ull};
    for (unsigned width = 1; width <= 21; ++width) {
        for (const std::uint64_t v : values) {
            EXPECT_EQ(spread_bits_to_thirds(v, width), spread_one_bit_at_a_time(v, width))
                << "width " << width << ", value " << v;
        }
    }
    // Every 10-bit value spreads into the low 30 bits: the three axes fit a 32-bit code.
    for (std::uint64_t v = 0; v < 1024; ++v) {
        ASSERT_EQ(spread_bits_to_thirds(v, 10), spread_one_bit_at_a_time(v, 10)) << v;
        ASSERT_LT(spread_bits_to_thirds(v, 10) << 2, std::uint64_t(1) << 30);
    }
}

}  // namespace
}  // namespace zelkor
