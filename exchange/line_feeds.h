// Counting the line feeds of a text eight bytes at a time: the block readers of the text
// formats count the lines of every block of a file of tens of megabytes before they read it,
// which byte by byte took as long as reading the faces' words of a block.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelkor {

inline std::uint64_t count_line_feeds(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t x = word ^ (kOnes * '\n');
        // The high bit of each byte of X that is zero, and no other bit: adding 0x7F to the
        // low seven bits carries into the high bit unless they are all clear, never further.
        const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        // The bytes' 0/1 flags summed into the top byte (at most 8, so no overflow).
        count += ((zero >> 7) * kOnes) >> 56;
    }
    for (; i < n; ++i) count += p[i] == '\n' ? 1 : 0;
    return count;
}

}  // namespace zelkor
