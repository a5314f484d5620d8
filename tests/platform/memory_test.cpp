// Huge-page advice is only advice: any range, aligned or not, large or small, keeps its
// contents and stays usable.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zelkor::platform {
namespace {

TEST(HugePageAdvice, AnyRangeKeepsItsContents) {
    advise_huge_pages(nullptr, std::size_t(1) << 30);
    std::vector<std::uint32_t> small(100, 7);
    advise_huge_pages(small.data(), small.size() * sizeof(std::uint32_t));
    EXPECT_EQ(small[99], 7u);

    // 24 MiB starting at an odd address inside the buffer: only whole 2 MiB pages inside
    // the range are advised, the bytes around them are untouched.
    std::vector<std::uint8_t> big((std::size_t(24) << 20) + 4096, 0);
    for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<std::uint8_t>(i);
    advise_huge_pages(big.data() + 3, big.size() - 7);
    for (std::size_t i = 0; i < big.size(); i += 4093) {
        ASSERT_EQ(big[i], static_cast<std::uint8_t>(i)) << i;
    }
    big.back() = 1;
    EXPECT_EQ(big.back(), 1);
}

}  // namespace
}  // namespace zelkor::platform
