// Huge-page advice is only advice: any range, aligned or not, large or small, keeps its
// contents and stays usable. Arrays on huge-page room: large ones start on a 2 MiB page,
// every size holds what is written to all of it, and a size past the address space is
// refused as operator new refuses it.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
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

TEST(HugeArray, LargeArraysStartOnAHugePageAndEverySizeHoldsItsRecords) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(1) << 21;
    // Below 4 MiB, at it, and past it by less than a page.
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(1000),
                                std::size_t(1) << 20, (std::size_t(1) << 20) + 1001}) {
        SCOPED_TRACE(n);
        HugeArray<std::uint32_t> a = huge_array_for_overwrite<std::uint32_t>(n);
        ASSERT_NE(a.get(), nullptr);
        if (n * sizeof(std::uint32_t) >= 2 * kHugePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.get()) % kHugePage, 0u);
        }
        for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<std::uint32_t>(i * 7);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(a[i], static_cast<std::uint32_t>(i * 7));
    }
    EXPECT_THROW(
        huge_array_for_overwrite<std::uint64_t>(std::numeric_limits<std::size_t>::max() / 4),
        std::bad_alloc);
    EXPECT_THROW(
        huge_array_for_overwrite<std::uint8_t>(std::numeric_limits<std::size_t>::max() - 5),
        std::bad_alloc);
}

}  // namespace
}  // namespace zelkor::platform
